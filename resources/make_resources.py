#!/usr/bin/env python3
"""Generate the bitmap resources of both games.

Every image is drawn here from shapes and small pixel maps, then written as
XPM3 that doubles as C++ (so it can be #included), plus one SVG icon. For
packaging, the four-block icon is also written as PNG at the desktop's icon
sizes, both icons as Windows .ico files, the logo and the glyph strips as
.bmp files for the Windows programs' resources, and the window's pictures as
plain pixel arrays (pictures.h) for the Qt programs.
Standard library only; the output is byte-for-byte deterministic.

    python3 resources/make_resources.py [OUT_DIR]   # default: next to this script
"""

import math
import os
import struct
import sys
import zlib

TRANSPARENT = "None"

# Standard 16-colour palette. The glyphs and small icons use only these.
BLACK = "#000000"
MAROON = "#800000"
GREEN = "#008000"
OLIVE = "#808000"
NAVY = "#000080"
PURPLE = "#800080"
TEAL = "#008080"
GREY = "#7F7F7F"
SILVER = "#BFBFBF"
RED = "#FF0000"
LIME = "#00FF00"
YELLOW = "#FFFF00"
BLUE = "#0000FF"
FUCHSIA = "#FF00FF"
CYAN = "#00FFFF"
WHITE = "#FFFFFF"

PALETTE16 = {BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GREY,
             SILVER, RED, LIME, YELLOW, BLUE, FUCHSIA, CYAN, WHITE}

# Speed-button glyphs: the toolkit masks the bottom-left pixel's colour.
GLYPH_SIZE = 16
GLYPH_BACKGROUND = OLIVE


# --------------------------------------------------------------------------
# Canvas and drawing helpers

class Canvas:
    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, colour):
        # Clipped, so shapes may overhang the edge.
        if self.inside(x, y):
            self.px[y][x] = colour

    def fill_rect(self, x0, y0, x1, y1, colour):
        """Fill the inclusive rectangle x0..x1, y0..y1."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def hline(self, x0, x1, y, colour):
        self.fill_rect(x0, y, x1, y, colour)

    def vline(self, x, y0, y1, colour):
        self.fill_rect(x, y0, x, y1, colour)

    def frame(self, x0, y0, x1, y1, colour):
        """One-pixel outline of the inclusive rectangle."""
        self.hline(x0, x1, y0, colour)
        self.hline(x0, x1, y1, colour)
        self.vline(x0, y0, y1, colour)
        self.vline(x1, y0, y1, colour)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """Raised edge: light along top and left, dark along bottom and right."""
        self.hline(x0, x1, y0, light)
        self.vline(x0, y0, y1, light)
        self.hline(x0, x1, y1, dark)
        self.vline(x1, y0 + 1, y1, dark)

    def blit_map(self, x0, y0, rows, key):
        """Paint a pixel map; characters missing from key are left untouched."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in key:
                    self.set(x0 + dx, y0 + dy, key[ch])

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.set(x0 + x, y0 + y, other.get(x, y))

    def colours(self):
        return {c for row in self.px for c in row}


def hex_colour(r, g, b):
    return "#%02X%02X%02X" % (r, g, b)


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def mix(a, b, t):
    """Blend colour a towards b by t in 0..1."""
    ca, cb = rgb(a), rgb(b)
    return hex_colour(*(round(p + (q - p) * t) for p, q in zip(ca, cb)))


def luminance(colour):
    r, g, b = rgb(colour)
    return 0.299 * r + 0.587 * g + 0.114 * b


def fill_rounded_rect(c, x0, y0, x1, y1, radius, colour):
    """Rectangle with the corners cut on a circle of the given radius."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            # Distance of the pixel centre from the nearest corner centre.
            cx = min(max(x + 0.5, x0 + radius), x1 + 1 - radius)
            cy = min(max(y + 0.5, y0 + radius), y1 + 1 - radius)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                c.set(x, y, colour)


def emboss_disabled(normal, background):
    """Disabled look of a glyph: its black line work in grey over a white
    copy shifted one pixel down-right; everything else becomes background.
    Shading greys are left out, or the result turns to mush at 16 px."""
    out = Canvas(normal.width, normal.height, background)
    ink = [(x, y) for y in range(normal.height) for x in range(normal.width)
           if luminance(normal.get(x, y)) < 64]
    for x, y in ink:
        out.set(x + 1, y + 1, WHITE)
    for x, y in ink:
        out.set(x, y, GREY)
    return out


def glyph_pair(normal):
    """Normal and disabled glyph side by side, as speed buttons expect."""
    pair = Canvas(2 * GLYPH_SIZE, GLYPH_SIZE, GLYPH_BACKGROUND)
    pair.paste(normal, 0, 0)
    pair.paste(emboss_disabled(normal, GLYPH_BACKGROUND), GLYPH_SIZE, 0)
    return pair


# --------------------------------------------------------------------------
# Pixel fonts for the logo. '#' is ink; every glyph of a font has the same
# number of rows, widths vary.

FONT_LARGE = {  # 11 rows, bold; lower case sits on rows 4..10
    "T": ["########",
          "########",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##..."],
    "i": ["..",
          "##",
          "##",
          "..",
          "##",
          "##",
          "##",
          "##",
          "##",
          "##",
          "##"],
    "v": [".......",
          ".......",
          ".......",
          ".......",
          "##...##",
          "##...##",
          "##...##",
          ".##.##.",
          ".##.##.",
          "..###..",
          "..###.."],
    "a": ["......",
          "......",
          "......",
          "......",
          ".####.",
          "....##",
          ".#####",
          "##..##",
          "##..##",
          "##..##",
          ".#####"],
    "r": ["......",
          "......",
          "......",
          "......",
          "##.###",
          "######",
          "###...",
          "##....",
          "##....",
          "##....",
          "##...."],
    "o": [".......",
          ".......",
          ".......",
          ".......",
          ".#####.",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          "##...##",
          ".#####."],
}

FONT_SMALL = {  # 5 rows, capitals
    "G": [".##",
          "#..",
          "#.#",
          "#.#",
          ".##"],
    "A": [".#.",
          "#.#",
          "###",
          "#.#",
          "#.#"],
    "M": ["#...#",
          "##.##",
          "#.#.#",
          "#...#",
          "#...#"],
    "E": ["###",
          "#..",
          "##.",
          "#..",
          "###"],
    "S": [".##",
          "#..",
          ".#.",
          "..#",
          "##."],
    " ": ["..",
          "..",
          "..",
          "..",
          ".."],
}


def text_width(font, text, scale, spacing):
    widths = [len(font[ch][0]) for ch in text]
    return (sum(widths) + spacing * (len(text) - 1)) * scale


def draw_text(c, font, text, x, y, scale, spacing, colour):
    """Draw text with its top-left at x, y; each font pixel is a scale-square."""
    for ch in text:
        rows = font[ch]
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "#":
                    c.fill_rect(x + gx * scale, y + gy * scale,
                                x + gx * scale + scale - 1,
                                y + gy * scale + scale - 1, colour)
        x += (len(rows[0]) + spacing) * scale


# --------------------------------------------------------------------------
# The images

def draw_logo():
    """145 x 55 publisher banner: block mark and the name on a dark band."""
    w, h = 145, 55
    top, bottom = "#24406E", "#101B33"
    accent = "#F2A93B"
    c = Canvas(w, h, top)
    for y in range(h):
        c.hline(0, w - 1, y, mix(top, bottom, y / (h - 1)))
    # Thin accent rule along the bottom edge anchors the band.
    c.hline(0, w - 1, h - 3, accent)
    c.hline(0, w - 1, h - 2, mix(accent, bottom, 0.5))

    # The mark: four rounded tiles, each with a lit top edge.
    mark_x, mark_y, tile, gap = 10, 11, 14, 3
    tiles = ["#E8553E", accent, "#3FB58C", "#4AA3E8"]
    for i, colour in enumerate(tiles):
        tx = mark_x + (i % 2) * (tile + gap)
        ty = mark_y + (i // 2) * (tile + gap)
        fill_rounded_rect(c, tx, ty, tx + tile - 1, ty + tile - 1, 3,
                          mix(colour, "#000000", 0.35))
        fill_rounded_rect(c, tx, ty, tx + tile - 1, ty + tile - 2, 3, colour)
        c.hline(tx + 3, tx + tile - 4, ty + 1, mix(colour, WHITE, 0.45))

    # The name, with a one-pixel drop shadow for contrast on the gradient.
    text_x, text_y, scale = 52, 11, 2
    draw_text(c, FONT_LARGE, "Tivaro", text_x + 1, text_y + 1, scale, 1,
              "#0A1020")
    draw_text(c, FONT_LARGE, "Tivaro", text_x, text_y, scale, 1, WHITE)

    # Letter-spaced tag line, right-aligned under the name.
    tag = "GAMES"
    name_right = text_x + text_width(FONT_LARGE, "Tivaro", scale, 1)
    tag_x = name_right - text_width(FONT_SMALL, tag, 1, 2)
    draw_text(c, FONT_SMALL, tag, tag_x, 38, 1, 2, accent)
    return c


def draw_start_glyph():
    """Play sign in a framed button face; normal and disabled glyphs."""
    g = Canvas(GLYPH_SIZE, GLYPH_SIZE, GLYPH_BACKGROUND)
    last = GLYPH_SIZE - 1
    # Cyan outer ring with its corners cut, so the corner pixels stay
    # background (the bottom-left one is the transparency key).
    g.frame(0, 0, last, last, CYAN)
    for x, y in ((0, 0), (last, 0), (0, last), (last, last)):
        g.set(x, y, GLYPH_BACKGROUND)
    g.frame(1, 1, last - 1, last - 1, BLACK)
    g.fill_rect(2, 2, last - 2, last - 2, SILVER)
    g.bevel(2, 2, last - 2, last - 2, WHITE, GREY)
    # Right-pointing play sign on the face (rows 3..12): two columns per
    # step keeps it close to equilateral.
    for x, (y0, y1) in enumerate([(4, 11), (4, 11), (5, 10), (5, 10),
                                  (6, 9), (6, 9), (7, 8)], start=5):
        g.vline(x, y0, y1, BLACK)
    return glyph_pair(g)


PADLOCK_MAP = [
    # k black, s silver, g grey, w white; '.' is background. The last row
    # stays free for the white edge of the disabled glyph.
    ".....kkkkkk.....",
    "....kswsssgk....",
    "...kwskkkkggk...",
    "...ksk....kgk...",
    "...ksk....kgk...",
    "...ksk....kgk...",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwgk.",
    ".kwsssskkssssgk.",
    ".kwssskkkksssgk.",
    ".kwsssskkssssgk.",
    ".kwsssskkssssgk.",
    ".kwssssssssssgk.",
    ".kggggggggggggk.",
    ".kkkkkkkkkkkkkk.",
    "................",
]


def draw_padlock_glyph():
    """Closed padlock; normal and disabled glyphs."""
    g = Canvas(GLYPH_SIZE, GLYPH_SIZE, GLYPH_BACKGROUND)
    g.blit_map(0, 0, PADLOCK_MAP,
               {"k": BLACK, "s": SILVER, "g": GREY, "w": WHITE})
    return glyph_pair(g)


# Window icon: the four blocks as inclusive pixel rectangles (x0, y0, x1, y1).
BLOCKS = [
    (12, 7, 20, 14, YELLOW),
    (4, 15, 11, 23, RED),
    (12, 15, 20, 23, BLUE),
    (21, 15, 27, 23, CYAN),
]


def draw_blocks_icon():
    c = Canvas(32, 32, TRANSPARENT)
    for x0, y0, x1, y1, colour in BLOCKS:
        c.fill_rect(x0, y0, x1, y1, colour)
    return c


def draw_blocks_icon_at(size):
    """The four blocks redrawn on a size x size grid. Edges snap to whole
    pixels, as the SVG's crispEdges does, so small sizes stay sharp instead
    of blurring; at 32 this is draw_blocks_icon() exactly."""
    def edge(v):
        return (v * size + 16) // 32

    c = Canvas(size, size, TRANSPARENT)
    for x0, y0, x1, y1, colour in BLOCKS:
        c.fill_rect(edge(x0), edge(y0), edge(x1 + 1) - 1, edge(y1 + 1) - 1,
                    colour)
    return c


def draw_cog_icon():
    """Grey cog: teeth round a rim, a hole in the hub, lit from the top-left."""
    size, teeth = 32, 8
    centre = size / 2
    r_root, r_tip, r_hole = 10.5, 14.6, 4.6
    tooth_half_width = 2.9   # in pixels, across the tooth

    def solid(x, y):
        dx, dy = x + 0.5 - centre, y + 0.5 - centre
        r = math.hypot(dx, dy)
        if r <= r_hole or r > r_tip:
            return False
        if r <= r_root:
            return True
        # Straight-sided teeth: distance from the nearest tooth axis.
        step = 2 * math.pi / teeth
        a = math.atan2(dy, dx)
        a -= round(a / step) * step
        return abs(r * math.sin(a)) <= tooth_half_width

    c = Canvas(size, size, TRANSPARENT)
    shape = {(x, y) for y in range(size) for x in range(size) if solid(x, y)}
    for x, y in shape:
        edge = any((x + dx, y + dy) not in shape
                   for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        if edge:
            colour = BLACK
        else:
            # Light falls from the top-left: pixels next to the outline on
            # that side are lit, those on the far side are shaded.
            lit = ((x - 1, y) not in shape or (x, y - 1) not in shape
                   or (x - 1, y - 1) not in shape
                   or (x - 2, y) not in shape or (x, y - 2) not in shape)
            colour = SILVER if lit else GREY
        c.set(x, y, colour)
    return c


# --------------------------------------------------------------------------
# Writers

# Pixel characters: printable, no quote or backslash (C string), no '?'
# (trigraphs in older C compilers); ' ' is reserved for None.
PIXEL_CHARS = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
               "0123456789.#+@$%&*=-;>,')!~{]^/(_:<[}|`")


def colour_keys(colours, cpp):
    """Deterministic colour-to-key map: None first, then by hex value."""
    ordered = sorted(c for c in colours if c != TRANSPARENT)
    keys = {}
    if TRANSPARENT in colours:
        keys[TRANSPARENT] = " " * cpp
    n = len(PIXEL_CHARS)
    for i, colour in enumerate(ordered):
        if cpp == 1:
            keys[colour] = PIXEL_CHARS[i]
        else:
            keys[colour] = PIXEL_CHARS[i // n] + PIXEL_CHARS[i % n]
    return keys


def xpm_text(name, canvas):
    colours = canvas.colours()
    opaque = len(colours - {TRANSPARENT})
    cpp = 1 if opaque <= len(PIXEL_CHARS) else 2
    if cpp == 2 and opaque > len(PIXEL_CHARS) ** 2:
        raise ValueError("%s: too many colours" % name)
    keys = colour_keys(colours, cpp)
    lines = ['"%d %d %d %d",' % (canvas.width, canvas.height, len(keys), cpp)]
    for colour, key in keys.items():
        lines.append('"%s c %s",' % (key, colour))
    for row in canvas.px:
        lines.append('"%s",' % "".join(keys[c] for c in row))
    lines[-1] = lines[-1].rstrip(",")
    return ("/* XPM */\n"
            "/* Generated by make_resources.py; edit that, not this. */\n"
            "static const char *const %s_xpm[] = {\n" % name
            + "\n".join(lines) + "\n};\n")


def pixels_text(images):
    """The pictures as C++ arrays of 0xAARRGGBB pixels, top row first: the
    Qt programs wrap them as images at start-up, with nothing to decode."""
    out = ["/* Generated by make_resources.py; edit that, not this. */",
           "#pragma once", "#include <cstdint>", ""]
    for name, canvas in images:
        values = ["0x00000000" if c == TRANSPARENT
                  else "0xff%02x%02x%02x" % rgb(c)
                  for row in canvas.px for c in row]
        out.append("inline constexpr int %s_width = %d, %s_height = %d;"
                   % (name, canvas.width, name, canvas.height))
        out.append("alignas(4) inline constexpr uint32_t %s_pixels[] = {"
                   % name)
        for i in range(0, len(values), 8):
            out.append("    " + ", ".join(values[i:i + 8]) + ",")
        out.append("};")
        out.append("")
    return "\n".join(out)


def blocks_svg():
    rects = "\n".join(
        '  <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
        % (x0, y0, x1 - x0 + 1, y1 - y0 + 1, colour)
        for x0, y0, x1, y1, colour in BLOCKS)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- Generated by make_resources.py; edit that, not this. -->\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"'
            ' viewBox="0 0 32 32" shape-rendering="crispEdges">\n'
            + rects + "\n</svg>\n")


def png_bytes(canvas):
    """8-bit RGBA PNG, unfiltered rows; None becomes fully transparent."""
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    raw = bytearray()
    for row in canvas.px:
        raw.append(0)  # filter type None
        for colour in row:
            raw += (bytes(4) if colour == TRANSPARENT
                    else bytes(rgb(colour)) + b"\xff")
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


# Windows' standard 16-colour order, with this project's two greys.
ICO_PALETTE = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
               GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, CYAN, WHITE]


def ico_bytes(canvas):
    """One-image .ico: a 16-colour bitmap with its transparency mask, the
    icons' own format, which every Windows version shows."""
    w, h = canvas.width, canvas.height
    if w > 256 or h > 256 or w % 8:
        raise ValueError("unsupported icon size %dx%d" % (w, h))
    index = {colour: i for i, colour in enumerate(ICO_PALETTE)}
    xor_stride = (w * 4 + 31) // 32 * 4
    and_stride = (w + 31) // 32 * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(canvas.px):  # bitmaps are stored bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, colour in enumerate(row):
            if colour == TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                line[x // 2] |= index[colour] << (0 if x % 2 else 4)
        xor += line
        mask += bits
    palette = b"".join(bytes(reversed(rgb(c))) + b"\0" for c in ICO_PALETTE)
    # The header's height counts the colour bitmap and the mask together.
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, 16, 0)
    image = info + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", w % 256, h % 256, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


def bmp_bytes(canvas, bits):
    """A .bmp file for the Windows programs' bitmap resources: the logo as
    24-bit colour, the glyph strips as 16 colours with the palette above."""
    w, h = canvas.width, canvas.height
    index = {colour: i for i, colour in enumerate(ICO_PALETTE)}
    stride = (w * bits + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(canvas.px):  # bottom-up
        line = bytearray(stride)
        for x, colour in enumerate(row):
            if bits == 24:
                line[3 * x:3 * x + 3] = bytes(reversed(rgb(colour)))
            else:
                line[x // 2] |= index[colour] << (0 if x % 2 else 4)
        pixels += line
    palette = (b"".join(bytes(reversed(rgb(c))) + b"\0" for c in ICO_PALETTE)
               if bits == 4 else b"")
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels),
                       3780, 3780, 16 if bits == 4 else 0, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def check_palette16(name, canvas):
    stray = canvas.colours() - PALETTE16 - {TRANSPARENT}
    if stray:
        raise ValueError("%s uses colours outside the 16-colour palette: %s"
                         % (name, sorted(stray)))


def write(path, text):
    # Fixed newline so the output is identical on every platform.
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def write_binary(path, data):
    with open(path, "wb") as f:
        f.write(data)


# The sizes of the desktop's hicolor icon theme that get a PNG.
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(
        os.path.abspath(__file__))
    images = [
        ("logo", draw_logo(), False),
        ("start_glyph", draw_start_glyph(), True),
        ("padlock_glyph", draw_padlock_glyph(), True),
        ("blocks_icon", draw_blocks_icon(), True),
        ("cog_icon", draw_cog_icon(), True),
    ]
    for name, canvas, small_palette in images:
        if small_palette:
            check_palette16(name, canvas)
        write(os.path.join(out_dir, name + ".xpm"), xpm_text(name, canvas))
    write(os.path.join(out_dir, "blocks_icon.svg"), blocks_svg())
    write(os.path.join(out_dir, "pictures.h"), pixels_text(
        [(name, canvas) for name, canvas, _ in images
         if name != "cog_icon"]))
    for size in HICOLOR_SIZES:
        write_binary(os.path.join(out_dir, "blocks_icon_%d.png" % size),
                     png_bytes(draw_blocks_icon_at(size)))
    for name, canvas, small_palette in images:
        if not name.endswith("_icon"):
            write_binary(os.path.join(out_dir, name + ".bmp"),
                         bmp_bytes(canvas, 4 if small_palette else 24))
    for name, canvas, _ in images:
        if name.endswith("_icon"):
            write_binary(os.path.join(out_dir, name + ".ico"),
                         ico_bytes(canvas))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
