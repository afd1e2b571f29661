#!/usr/bin/env python3
"""Draws the two pictures of the sign-in screens (pure Python, no imaging
library): the 40 x 40 Steam-style badge (drawn at 20 x 20) and the manual
screen's dark background with a soft blue glow. Run from the repository root;
writes into src/assets."""
import math
import struct
import zlib


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


def steam_badge(x, y):
    # A dark disc with a light ring and a small hub: reads as the Steam mark at 20 px.
    cx, cy, r = 19.5, 19.5, 19.5
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return (0, 0, 0, 0)
    hub = math.hypot(x - 25, y - 15)
    if 4 <= hub <= 7 or (hub < 2.5):
        return (0xF1, 0xF5, 0xF9, 255)
    small = math.hypot(x - 13, y - 26)
    if small < 4:
        return (0xF1, 0xF5, 0xF9, 255)
    if abs((y - 26) - (-11 / 12) * (x - 13)) < 2 and 13 <= x <= 25:
        return (0xF1, 0xF5, 0xF9, 255)
    return (0x17, 0x1A, 0x21, 255)


def background(x, y):
    w, h = 480, 300
    g = math.exp(-(((x - w * 0.5) / (w * 0.45)) ** 2 + ((y - h * 0.35) / (h * 0.5)) ** 2))
    return (int(4 + 10 * g), int(8 + 22 * g), int(14 + 44 * g), 255)


write_png("src/assets/icons/steam-seeklogo.png", 40, 40, steam_badge)
write_png("src/assets/images/Background Image.png", 480, 300, background)
