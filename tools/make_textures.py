#!/usr/bin/env python3
"""Writes the scenery textures of assets/textures/*.png: bark, two leaf greens, rock, red and
blue roof tiles, the road and its marking, 32x32 RGBA each. Each keeps the colour its object had as
a plain material, with a little pattern over it, so a group combined into one atlas (whose
material carries no colour) looks as the plain objects did. Deterministic: the same PNGs on
every run. Run from the repository root; the output is committed."""
import random
import struct
import zlib

SIZE = 32

def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))

def rgb(hex_colour):
    return [int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)]

def shade(c, f):
    return tuple(max(0, min(255, round(v * f))) for v in c) + (255,)

def texture(name, colour, pattern, seed):
    rnd = random.Random(seed)
    base = rgb(colour)
    png(f"assets/textures/{name}.png",
        [[shade(base, pattern(x, y, rnd)) for x in range(SIZE)] for y in range(SIZE)])

def bark(x, y, rnd):  # vertical grain
    return 0.9 + 0.12 * ((x * 7 + (y // 6)) % 5 == 0) - 0.1 * ((x * 3) % 7 == 0) + rnd.uniform(-0.03, 0.03)

def leaves(x, y, rnd):  # speckles of light and shade
    return 1.0 + rnd.choice([-0.08, 0, 0, 0.06])

def rock(x, y, rnd):
    return 1.0 + rnd.uniform(-0.06, 0.06)

def tiles(x, y, rnd):  # rows of tiles, each row's lower edge darker
    offset = 4 if (y // 8) % 2 else 0
    return 0.8 if y % 8 == 7 or (x + offset) % 8 == 0 else 1.0 + rnd.uniform(-0.03, 0.03)

def marking(x, y, rnd):
    return 1.0 - rnd.uniform(0, 0.04)

if __name__ == "__main__":
    texture("bark", "#8a5a33", bark, 1)
    texture("leaves", "#3fae4a", leaves, 2)
    texture("leaves_light", "#5cc95a", leaves, 3)
    texture("rock", "#9aa3ad", rock, 4)
    texture("roof_tiles_red", "#d9534f", tiles, 5)
    texture("roof_tiles_blue", "#5a4fcf", tiles, 6)
    texture("road_marking", "#f7f7f7", marking, 7)
    texture("road", "#8d8d96", rock, 8)
