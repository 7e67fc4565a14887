#!/usr/bin/env python3
"""Draws the character's picture and the application icon, and writes them in the formats the build uses.

Run by hand from the repository root when the art changes; the outputs are committed:
  Arquivos/Imagens/Objeto1.bmp  100 x 100, 24-bit BMP with a 40-byte info header (what Allegro 4 reads)
  resources/icone.xpm           32 x 32, the X11 icon, as C source assigned to allegro_icon
  resources/icone.ico           32 x 32, 256 colours, the Windows ICON resource
  resources/icone.png           32 x 32, RGBA, the same icon for the desktop's menu (the hicolor icon theme)
  resources/icone_64.png        64 x 64 and 128 x 128, RGBA, drawn anew at each size: the larger icons that
  resources/icone_128.png       software centres list a game with
Every pixel is either a solid colour or the exact mask colour (255, 0, 255): no antialiasing, so transparency
shows cleanly.
"""
import struct
import zlib
from pathlib import Path

MASK = (255, 0, 255)
OUTLINE = (20, 60, 30)
BODY = (60, 190, 90)
BELLY = (170, 235, 150)
EYE = (250, 250, 250)
PUPIL = (30, 30, 110)
MOUTH = (150, 30, 40)


def character(size):
    """A round green creature looking to the right, drawn on a size x size grid of RGB tuples."""
    s = size / 100.0
    cx, cy = 50 * s, 54 * s

    def inside(x, y, ex, ey, rx, ry):
        return ((x - ex) / rx) ** 2 + ((y - ey) / ry) ** 2 <= 1.0

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            colour = MASK
            if inside(px, py, cx, cy, 46 * s, 42 * s):
                colour = OUTLINE
            if inside(px, py, cx, cy, 42 * s, 38 * s):
                colour = BODY
            if inside(px, py, cx, cy + 14 * s, 26 * s, 18 * s):
                colour = BELLY
            for ex in (40 * s, 66 * s):
                if inside(px, py, ex, 38 * s, 10 * s, 12 * s):
                    colour = EYE
                if inside(px, py, ex + 4 * s, 40 * s, 5 * s, 6 * s):
                    colour = PUPIL
            if inside(px, py, 58 * s, 66 * s, 12 * s, 5 * s) and py > 66 * s:
                colour = MOUTH
            row.append(colour)
        rows.append(row)
    return rows


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # bottom-up, as BMP stores rows
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    path.write_bytes(header + info + data)


def palette_of(pixels):
    colours = []
    for row in pixels:
        for c in row:
            if c not in colours:
                colours.append(c)
    return colours


def write_xpm(path, pixels):
    colours = palette_of(pixels)
    symbols = ".#abcdefghijklmnopqrstuvwxyz"
    key = {c: symbols[i] for i, c in enumerate(colours)}
    lines = ["/* XPM */", "/* The application icon for X11: a 32 x 32 picture of the character. */",
             "static const char *icone_xpm[] = {",
             f'"{len(pixels[0])} {len(pixels)} {len(colours)} 1",']
    for c in colours:
        value = "None" if c == MASK else "#%02X%02X%02X" % c
        lines.append(f'"{key[c]} c {value}",')
    for i, row in enumerate(pixels):
        end = "" if i == len(pixels) - 1 else ","
        lines.append('"' + "".join(key[c] for c in row) + '"' + end)
    lines.append("};")
    path.write_text("\n".join(lines) + "\n")


def write_ico(path, pixels):
    height, width = len(pixels), len(pixels[0])
    colours = palette_of(pixels)
    index = {c: i for i, c in enumerate(colours)}
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours) + bytes(4 * (256 - len(colours)))
    xor = b"".join(bytes(index[c] for c in row) for row in reversed(pixels))
    mask_stride = ((width + 31) // 32) * 4
    and_mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, c in enumerate(row):
            if c == MASK:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0, len(xor) + len(and_mask), 0, 0, 256, 0)
    image = info + palette + xor + bytes(and_mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 8, len(image), 22)
    path.write_bytes(directory + image)


def write_png(path, pixels):
    """An 8-bit RGBA PNG; the mask colour becomes fully transparent. No time or text chunks, so it is reproducible."""
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c == MASK else bytes(c + (255,))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    path.write_bytes(png + chunk(b"IEND", b""))


if __name__ == "__main__":
    root = Path(__file__).resolve().parent.parent
    write_bmp(root / "Arquivos" / "Imagens" / "Objeto1.bmp", character(100))
    icon = character(32)
    write_xpm(root / "resources" / "icone.xpm", icon)
    write_ico(root / "resources" / "icone.ico", icon)
    write_png(root / "resources" / "icone.png", icon)
    for size in (64, 128):
        write_png(root / "resources" / f"icone_{size}.png", character(size))
