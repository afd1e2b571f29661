#!/usr/bin/env python3
"""Draws the lane-lesson banner's picture (pure Python, no imaging library):
a dark green stretch of lane map with a river, two lanes and tree clumps,
written as a baseline JPEG. Run from the repository root; writes
src/assets/lessons/map741_green_clip.jpg."""
import math
import random
import struct

WIDTH, HEIGHT = 960, 320
QUALITY = 80

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17,
          22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87,
          103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
            99, 99, 99, 99, 99, 99] + [99] * 32
# The standard Huffman tables (counts per code length, then symbols).
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435"
    "363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798"
    "999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4"
    "f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a"
    "35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a9293949596"
    "9798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4"
    "f5f6f7f8f9fa"))


def scaled(table):
    scale = 5000 / QUALITY if QUALITY < 50 else 200 - 2 * QUALITY
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


def codes(table):
    counts, symbols = table
    out, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            out[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return out


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1) / 2 for x in range(8)]
       for u in range(8)]


def dct(block):
    rows = [[sum(COS[u][x] * block[y * 8 + x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [sum(COS[v][y] * rows[y][u] for y in range(8)) for v in range(8) for u in range(8)]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def encode_block(bits, block, quant, dc_codes, ac_codes, previous):
    coeffs = dct([v - 128 for v in block])
    zz = [int(round(coeffs[ZIGZAG[i]] / quant[i])) for i in range(64)]
    size, value = magnitude(zz[0] - previous)
    bits.put(*dc_codes[size])
    if size:
        bits.put(value, size)
    run = 0
    for coefficient in zz[1:]:
        if coefficient == 0:
            run += 1
            continue
        while run > 15:
            bits.put(*ac_codes[0xF0])
            run -= 16
        size, value = magnitude(coefficient)
        bits.put(*ac_codes[(run << 4) | size])
        bits.put(value, size)
        run = 0
    if run:
        bits.put(*ac_codes[0x00])
    return zz[0]


def write_jpeg(path, width, height, pixel):
    image = [[pixel(x, y) for x in range(width)] for y in range(height)]
    planes = [[], [], []]
    for row in image:
        for plane in planes:
            plane.append([])
        for r, g, b in row:
            planes[0][-1].append(0.299 * r + 0.587 * g + 0.114 * b)
            planes[1][-1].append(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2][-1].append(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)
    luma_q, chroma_q = scaled(LUMA_Q), scaled(CHROMA_Q)
    tables = [(luma_q, codes(DC_LUMA), codes(AC_LUMA)), (chroma_q, codes(DC_CHROMA), codes(AC_CHROMA)),
              (chroma_q, codes(DC_CHROMA), codes(AC_CHROMA))]
    bits = Bits()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = [planes[c][min(by + j, height - 1)][min(bx + i, width - 1)] for j in range(8) for i in range(8)]
                previous[c] = encode_block(bits, block, *tables[c], previous[c])
    bits.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    def dht(kind_id, table):
        counts, symbols = table
        return bytes([kind_id]) + bytes(counts) + bytes(symbols)

    out = bytearray(b"\xff\xd8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, bytes([0]) + bytes(luma_q) + bytes([1]) + bytes(chroma_q))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    out += segment(0xC4, dht(0x00, DC_LUMA) + dht(0x10, AC_LUMA) + dht(0x01, DC_CHROMA) + dht(0x11, AC_CHROMA))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bits.out + b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


rng = random.Random(741)
CLUMPS = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(14, 46)) for _ in range(70)]


def near_curve(x, y, points, width):
    best = 1e9
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return max(0.0, 1 - best / width)


RIVER = [(0, 40), (260, 120), (520, 170), (760, 210), (960, 300)]
LANE_A = [(0, 290), (300, 250), (560, 200), (960, 150)]
LANE_B = [(420, 0), (470, 160), (540, 320)]


def map_pixel(x, y):
    grain = math.sin(x * 0.09 + math.sin(y * 0.05) * 3) * math.sin(y * 0.11 + x * 0.013) * 0.5 + 0.5
    r, g, b = 18 + 10 * grain, 40 + 22 * grain, 22 + 8 * grain
    trees = 0.0
    for cx, cy, radius in CLUMPS:
        d = math.hypot(x - cx, y - cy)
        if d < radius:
            trees = max(trees, 1 - d / radius)
    r, g, b = r * (1 - 0.5 * trees), g * (1 - 0.25 * trees), b * (1 - 0.45 * trees)
    for lane in (LANE_A, LANE_B):
        k = near_curve(x, y, lane, 10)
        r, g, b = r + (96 - r) * k * 0.8, g + (88 - g) * k * 0.8, b + (58 - b) * k * 0.8
    k = near_curve(x, y, RIVER, 26)
    r, g, b = r + (26 - r) * k, g + (64 - g) * k, b + (92 - b) * k
    return (min(255, int(r)), min(255, int(g)), min(255, int(b)))


write_jpeg("src/assets/lessons/map741_green_clip.jpg", WIDTH, HEIGHT, map_pixel)
