#!/usr/bin/env python3
"""Writes the loading screen's two background pictures, assets/textures/loading_a.png (the base
on a sunny day: sky, hills, the road with its walking workers and the base's slots) and
loading_b.png (the same land at dusk, with the houses lit and the stealers about), painted from
simple shapes with the standard library only (zlib for the PNG stream).
Run from the repository root; the output is committed."""
import math
import struct
import zlib

W, H = 960, 540

def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))

def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))

class Canvas:
    def __init__(self, top, bottom):
        top, bottom = hexrgb(top), hexrgb(bottom)
        self.px = [list(mix(top, bottom, y / (H - 1))) * 1 for y in range(H) for _ in range(W)]

    def put(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y * W + x] = list(c)

    def rect(self, x0, y0, x1, y1, color):
        c = hexrgb(color)
        for y in range(max(0, int(y0)), min(H, int(y1))):
            row = y * W
            for x in range(max(0, int(x0)), min(W, int(x1))):
                self.px[row + x] = list(c)

    def disc(self, cx, cy, r, color, glow=0):
        c = hexrgb(color)
        for y in range(int(cy - r - glow), int(cy + r + glow) + 1):
            for x in range(int(cx - r - glow), int(cx + r + glow) + 1):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, c)
                elif glow and d <= r + glow and 0 <= x < W and 0 <= y < H:
                    t = 0.45 * (1 - (d - r) / glow)
                    self.px[y * W + x] = list(mix(self.px[y * W + x], c, t))

    def hill(self, base, amp, freq, phase, color):
        c = hexrgb(color)
        for x in range(W):
            top = int(base - amp * (0.6 + 0.4 * math.sin(x * freq + phase)))
            for y in range(max(0, top), H):
                self.px[y * W + x] = list(c)

    def figure(self, x, ground, body, head="#ffd7b0", s=1.0):
        self.rect(x - 7 * s, ground - 30 * s, x + 7 * s, ground, body)
        self.disc(x, ground - 37 * s, 7 * s, head)

    def house(self, x, ground, wall, roof, window):
        self.rect(x - 40, ground - 60, x + 40, ground, wall)
        for i in range(24):  # a roof of shrinking rows
            self.rect(x - 46 + i * 1.9, ground - 60 - i * 1.6, x + 46 - i * 1.9, ground - 58 - i * 1.6, roof)
        self.rect(x - 10, ground - 30, x + 10, ground, "#2b1d14")
        self.rect(x + 18, ground - 48, x + 32, ground - 34, window)

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * W:(y + 1) * W] for v in p) for y in range(H))
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def day():
    c = Canvas("#5db8f5", "#d6f1ff")
    c.disc(800, 95, 46, "#fff3b0", glow=40)
    for cx, cy in [(180, 110), (240, 95), (300, 115), (560, 70), (615, 60), (670, 78)]:
        c.disc(cx, cy, 32, "#ffffff")
    c.hill(330, 70, 0.011, 0.5, "#8fd46c")
    c.hill(390, 45, 0.017, 2.0, "#6cc24a")
    c.rect(0, 410, W, 450, "#8d8d96")           # the road
    for x in range(0, W, 60):
        c.rect(x + 10, 428, x + 40, 432, "#f7f7f7")
    for i, x in enumerate([120, 260, 420, 600, 780]):
        c.figure(x, 440, ["#ff8c42", "#2fa84f", "#8e44ad", "#e53935", "#1e90ff"][i])
    c.rect(200, 470, 760, 530, "#6a8fd6")       # the base with its slots
    for i in range(7):
        c.rect(225 + i * 76, 482, 285 + i * 76, 518, "#e9eef5")
        c.rect(240 + i * 76, 490, 270 + i * 76, 510, "#ffd34a")
    return c

def dusk():
    c = Canvas("#2b2d6e", "#f29b5b")
    c.disc(150, 90, 34, "#fdf6d8", glow=30)
    for i in range(40):
        c.put((i * 137) % W, (i * 59) % 200, hexrgb("#ffffff"))
    c.hill(340, 60, 0.013, 1.2, "#3f6b3a")
    c.hill(400, 40, 0.02, 0.3, "#2f5530")
    c.house(230, 450, "#f2c14e", "#d9534f", "#ffe08a")
    c.house(720, 450, "#9b7ede", "#5a4fcf", "#ffe08a")
    c.rect(0, 450, W, 540, "#35603a")
    c.rect(380, 470, 580, 500, "#b03a2e")       # an enemy base
    for x, body in [(430, "#3d3d3d"), (520, "#3d3d3d")]:
        c.figure(x, 470, body, head="#9aa3ad", s=1.2)
    c.figure(480, 520, "#1e90ff", s=1.3)
    return c

if __name__ == "__main__":
    day().png("assets/textures/loading_a.png")
    dusk().png("assets/textures/loading_b.png")
