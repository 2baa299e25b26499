#!/usr/bin/python3
"""Orca for the screen reader test: run_orca.py <orca's command> <its arguments>...

Orca refuses to start while another Orca of the same user runs, even one on
another display. The test's Orca has its own X server, buses and settings and
disturbs no other, so this runs Orca's own command without that check.
"""
import runpy
import sys

command = sys.argv[1]
sys.argv = [command] + sys.argv[2:]
main = runpy.run_path(command, run_name="orca_for_a_test")["main"]
for check in ("otherOrcas", "other_orcas"):  # Orca 43, Orca 46 and later
    if check in main.__globals__:
        main.__globals__[check] = lambda: []
sys.exit(main())
