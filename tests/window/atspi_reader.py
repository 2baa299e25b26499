#!/usr/bin/python3
"""A screen reader's view of one application, through AT-SPI.

Started by the accessibility window test with a socket as descriptor 3. It
listens for focus, name and description events from the start, and answers
one command per line with one line of JSON:

  tree     every object of the application, depth first: path, role, name,
           description, states; a table also gives its cells' names by row
           and column, and whether its children lie in row order
  focused  the deepest object with the focused state, or null
  events   the events heard since the last asking
"""
import json
import socket
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APP_NAME = sys.argv[1]
events = []


def role_name(obj):
    # at-spi2-core 2.53 names the push button role "button": one name for the
    # same role on every version.
    return "push button" if obj.get_role() == Atspi.Role.PUSH_BUTTON else obj.get_role_name()


def describe(obj):
    try:
        return {"role": role_name(obj), "name": obj.get_name()}
    except GLib.Error as e:
        return {"role": "?", "name": "? " + str(e)}


def on_event(event):
    entry = {"type": event.type, "detail1": event.detail1}
    entry.update(describe(event.source))
    if event.type.startswith("object:property-change:accessible-description"):
        entry["description"] = event.source.get_description()
    events.append(entry)


listener = Atspi.EventListener.new(on_event)
for kind in ("focus:", "object:state-changed:focused", "object:property-change:accessible-name",
             "object:property-change:accessible-description"):
    listener.register(kind)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP_NAME:
            app.clear_cache()
            return app
    return None


def states(obj):
    return sorted(Atspi.StateType(s).value_nick for s in obj.get_state_set().get_states())


def table_of(obj, path):
    rows, cols = Atspi.Table.get_n_rows(obj), Atspi.Table.get_n_columns(obj)
    cells = [[Atspi.Table.get_accessible_at(obj, r, c).get_name() for c in range(cols)] for r in range(rows)]
    # Child i is table cell (i / cols, i % cols).
    in_order = obj.get_child_count() == rows * cols and all(
        obj.get_child_at_index(i).get_name() == cells[i // cols][i % cols] for i in range(rows * cols))
    roles = sorted({role_name(obj.get_child_at_index(i)) for i in range(obj.get_child_count())})
    return {"path": path, "rows": rows, "columns": cols, "cells": cells, "rowOrder": in_order,
            "cellRoles": roles}


def tree():
    app = application()
    if app is None:
        return {"error": "no application " + APP_NAME}
    nodes, tables = [], []

    def walk(obj, path):
        node = {"path": path, "role": role_name(obj), "name": obj.get_name(),
                "description": obj.get_description(), "states": states(obj)}
        nodes.append(node)
        if node["role"] == "table":
            tables.append(table_of(obj, path))
            return
        for i in range(obj.get_child_count()):
            child = obj.get_child_at_index(i)
            if child is not None:
                walk(child, f"{path}/{i}")

    walk(app, "")
    return {"nodes": nodes, "tables": tables}


def focused():
    app = application()
    found = None

    def walk(obj, path):
        nonlocal found
        if obj.get_state_set().contains(Atspi.StateType.FOCUSED):
            found = {"path": path, "role": role_name(obj), "name": obj.get_name()}
        for i in range(obj.get_child_count()):
            child = obj.get_child_at_index(i)
            if child is not None:
                walk(child, f"{path}/{i}")

    if app is not None:
        walk(app, "")
    return found


def answer(command):
    global events
    try:
        if command == "tree":
            return tree()
        if command == "focused":
            return {"focused": focused()}
        if command == "events":
            heard, events = events, []
            return {"events": heard}
        return {"error": "unknown command " + command}
    except GLib.Error as e:
        return {"error": str(e)}


channel = socket.socket(fileno=3)
pending = b""
loop = GLib.MainLoop()


def on_command(_fd, condition):
    global pending
    data = channel.recv(65536) if condition & GLib.IO_IN else b""
    if not data:
        loop.quit()
        return False
    pending += data
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        reply = json.dumps(answer(line.decode().strip()), ensure_ascii=False) + "\n"
        channel.sendall(reply.encode())
    return True


GLib.io_add_watch(3, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_command)
channel.sendall(b'{"ready": true}\n')
loop.run()
