#!/usr/bin/env python3
"""Checks a compiled resource file (windres -O res) of one game.

    inspect_res.py PROGRAM RES_FILE RESOURCES_DIR
    inspect_res.py --section RSRC_BIN      # a linked object's .rsrc section

Looks at what Windows itself reads: the version record, the manifest, the
icon order, and the bitmaps the window shows. Prints what it found; exits non-zero with the reasons otherwise.
The second form only makes sure the version record made it into the object
file that the linker gets.
"""

import struct
import sys
import xml.etree.ElementTree as ET

RT_BITMAP, RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 3, 14, 16, 24
# The window's pictures by their numbers in src/win32/ResourceIds.h.
BITMAPS = {101: "logo.bmp", 102: "start_glyph.bmp", 103: "padlock_glyph.bmp"}

problems = []


def expect(condition, message):
    if not condition:
        problems.append(message)
    return condition


def align4(n):
    return (n + 3) & ~3


def read_name(data, pos):
    """A type or name field: 0xFFFF and a number, or a NUL-ended UTF-16 text."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def read_res(path):
    """{(type, name): data} of a .res file."""
    with open(path, "rb") as f:
        data = f.read()
    resources, pos = {}, 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from("<II", data, pos)
        kind, p = read_name(data, pos + 8)
        name, p = read_name(data, p)
        start = pos + header_size
        if size:  # the file opens with an empty entry
            resources[(kind, name)] = data[start:start + size]
        pos = align4(start + size)
    return resources


def version_tree(data, pos=0):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, children)."""
    length, value_length, text = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    value_pos = align4(key_end + 2)
    value_size = value_length * 2 if text else value_length
    value = data[value_pos:value_pos + value_size]
    children, child = [], align4(value_pos + value_size)
    while child < end:
        node = version_tree(data, child)
        children.append(node)
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, value, children


def check_version(program, data):
    key, fixed, children = version_tree(data)
    expect(key == "VS_VERSION_INFO", "version record key is %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    expect(signature == 0xFEEF04BD, "no fixed file information in the version record")
    file_version = (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF)
    product_version = (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)
    expect(file_version == (1, 0, 0, 0), "file version is %s" % (file_version,))
    expect(product_version == (1, 0, 0, 0), "product version is %s" % (product_version,))

    wanted = {"CompanyName": "Tivaro", "ProductName": program, "FileDescription": program,
              "FileVersion": "1.0.0.0", "ProductVersion": "1.0.0.0",
              "OriginalFilename": program + ".exe", "InternalName": program}
    tables, translations = [], []
    for name, value, nodes in children:
        if name == "StringFileInfo":
            tables = nodes
        elif name == "VarFileInfo":
            for var, pairs, _ in nodes:
                if var == "Translation":
                    translations = ["%04X%04X" % struct.unpack_from("<HH", pairs, i)
                                    for i in range(0, len(pairs), 4)]
    expect(tables, "no string table in the version record")
    expect(sorted(t[0].upper() for t in tables) == sorted(translations),
           "string tables %s do not match the translations %s"
           % ([t[0] for t in tables], translations))
    for table, _, strings in tables:
        found = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in strings}
        for k, v in wanted.items():
            expect(found.get(k) == v, "%s: %s is %r, not %r" % (table, k, found.get(k), v))
        print("  %s: %s" % (table, "; ".join("%s=%s" % kv for kv in sorted(found.items()))))


def check_manifest(data):
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3"}
    root = ET.fromstring(data)
    controls = [e.attrib for e in root.findall(
        "v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)]
    expect({"name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0"}.items()
           <= (controls[0].items() if controls else {}.items()),
           "manifest does not ask for common controls 6.0.0.0: %s" % controls)
    levels = [e.get("level") for e in root.iter("{%s}requestedExecutionLevel" % ns["v3"])]
    expect(levels == ["asInvoker"], "manifest execution level is %s" % levels)


def ico_image(path):
    """The image of a one-image .ico, as it is stored in an RT_ICON resource."""
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data)
    size, offset = struct.unpack_from("<II", data, 6 + 8)
    expect(count == 1, "%s holds %d images" % (path, count))
    return data[offset:offset + size]


def check_icons(resources, resources_dir):
    groups = sorted(name for kind, name in resources if kind == RT_GROUP_ICON)
    expect(groups == [1, 2], "icon groups are %s, expected [1, 2]" % groups)
    for group, source in zip(groups, ("cog_icon.ico", "blocks_icon.ico")):
        data = resources[(RT_GROUP_ICON, group)]
        _, _, count = struct.unpack_from("<HHH", data)
        # GRPICONDIRENTRY: 12 bytes of the .ico entry, then the RT_ICON id.
        ids = [struct.unpack_from("<H", data, 6 + 14 * i + 12)[0] for i in range(count)]
        images = [resources.get((RT_ICON, i)) for i in ids]
        expect(images == [ico_image("%s/%s" % (resources_dir, source))],
               "icon group %d is not %s" % (group, source))
        print("  icon group %d: %s" % (group, source))


def check_bitmaps(resources, resources_dir):
    for number, source in sorted(BITMAPS.items()):
        with open("%s/%s" % (resources_dir, source), "rb") as f:
            expected = f.read()[14:]  # a resource holds the file without its header
        expect(resources.get((RT_BITMAP, number)) == expected, "bitmap %d is not %s" % (number, source))
        print("  bitmap %d: %s" % (number, source))


def check_section(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if expect(at >= 0, "no version record in %s" % path):
        versions = struct.unpack_from("<4I", data, at + 8)
        expect(versions == (0x10000, 0, 0x10000, 0),
               "file and product versions in the object are %s" % (versions,))


def main(argv):
    if argv[1] == "--section":
        check_section(argv[2])
        return report()
    program, res_path, resources_dir = argv[1:4]
    resources = read_res(res_path)
    if expect((RT_VERSION, 1) in resources, "no version record"):
        check_version(program, resources[(RT_VERSION, 1)])
    if expect((RT_MANIFEST, 1) in resources, "no manifest with id 1"):
        check_manifest(resources[(RT_MANIFEST, 1)])
    check_icons(resources, resources_dir)
    check_bitmaps(resources, resources_dir)
    return report()


def report():
    for message in problems:
        print("  FAULT: " + message, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
