"""Checks the committed sprite sheet against what the client and the sandbox
server expect of it.

Run from the repository root:
    /usr/bin/python3 -m unittest tests/assets/test_gfx.py

The PNG is decoded here with the standard library, independently of the
generator, so a broken encoder cannot hide behind its own decoder.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHEET = os.path.join(REPO, "assets", "gfx.png")
CELLS_JSON = os.path.join(REPO, "assets", "cells.json")
GENERATOR = os.path.join(REPO, "tools", "gfx", "generate_gfx.py")

CELL = 8
GRID = 32

# Cells the client draws by fixed position (they are part of its contract,
# written out here rather than taken from the generator).
TERRAIN = {"water": (1, 2), "sand": (1, 3), "stone": (3, 4), "dirt_path": (1, 4)}
APPEARANCES = [(10 + i % 5, 1 + i // 5) for i in range(35)]
SPLASH = [(4, 1), (4, 2), (7, 2), (10, 1), (14, 2), (19, 1), (16, 1), (16, 2), (17, 1), (16, 3),
          (24, 1), (29, 1), (10, 20), (7, 4), (22, 3), (26, 3), (28, 1), (1, 2), (1, 3)]
ICONS = [(0, 29), (1, 29), (2, 29), (0, 30), (1, 30), (2, 30), (1, 31), (2, 31), (3, 31), (4, 31)]
WALL, DOOR, GHOST = (2, 1), (26, 4), (28, 2)
CLIENT_CELLS = sorted(set(TERRAIN.values()) | set(APPEARANCES) | set(SPLASH) | set(ICONS) | {WALL, DOOR, GHOST})


def decode_png(data):
    """Returns (width, height, colour type, bit depth, interlace, RGBA rows)
    for 8-bit RGBA images; raises ValueError on anything malformed."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG signature")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(tag + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in %r chunk" % tag)
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, ctype, _, _, interlace = header
    if (depth, ctype, interlace) != (8, 6, 0):
        return width, height, ctype, depth, interlace, None
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                raise ValueError("unknown filter %d on row %d" % (kind, y))
        rows.append(bytes(line))
        prev = line
    return width, height, ctype, depth, interlace, rows


def load_sheet():
    with open(SHEET, "rb") as f:
        return decode_png(f.read())


def cell_pixels(rows, cx, cy):
    """The 64 RGBA pixels of one cell, row by row."""
    return b"".join(rows[cy * CELL + y][cx * CELL * 4:(cx + 1) * CELL * 4] for y in range(CELL))


def opaque_count(pixels):
    return sum(1 for i in range(3, len(pixels), 4) if pixels[i] == 255)


def run_generator(*args):
    return subprocess.run([sys.executable, GENERATOR] + list(args), capture_output=True, text=True)


class SheetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        width, height, ctype, depth, interlace, rows = load_sheet()
        cls.format = (width, height, ctype, depth, interlace)
        cls.rows = rows

    def test_sheet_is_256_square_8bit_rgba(self):
        self.assertEqual(self.format, (256, 256, 6, 8, 0))
        self.assertEqual(len(self.rows), 256)

    def test_every_client_cell_holds_art(self):
        empty = [c for c in CLIENT_CELLS if opaque_count(cell_pixels(self.rows, *c)) == 0]
        self.assertEqual(empty, [], "client cells without opaque pixels")

    def test_terrain_tiles_are_fully_opaque(self):
        # A transparent pixel in a tile would let the grass colour show through.
        for name, cell in TERRAIN.items():
            with self.subTest(name):
                self.assertEqual(opaque_count(cell_pixels(self.rows, *cell)), CELL * CELL)

    def test_appearances_are_pairwise_distinct(self):
        seen = {}
        for i, cell in enumerate(APPEARANCES):
            pixels = cell_pixels(self.rows, *cell)
            self.assertNotIn(pixels, seen, "appearance %d repeats appearance %s" % (i, seen.get(pixels)))
            seen[pixels] = i

    def test_every_named_region_is_inside_the_grid_and_drawn_in_every_cell(self):
        with open(CELLS_JSON, encoding="utf-8") as f:
            cells = json.load(f)
        self.assertTrue(cells)
        owner = {}
        for name, r in cells.items():
            with self.subTest(name):
                self.assertRegex(name, r"^[a-z][a-z0-9_]*$")
                x, y, w, h = r["x"], r["y"], r["w"], r["h"]
                self.assertTrue(w >= 1 and h >= 1 and x >= 0 and y >= 0 and x + w <= GRID and y + h <= GRID,
                                "region %r leaves the 32 x 32 grid" % r)
                for cx in range(x, x + w):
                    for cy in range(y, y + h):
                        self.assertNotIn((cx, cy), owner, "cell shared with %s" % owner.get((cx, cy)))
                        owner[(cx, cy)] = name
                        self.assertGreater(opaque_count(cell_pixels(self.rows, cx, cy)), 0,
                                           "cell (%d, %d) is empty" % (cx, cy))
        for name, cell in TERRAIN.items():
            self.assertEqual((cells[name]["x"], cells[name]["y"]), cell)


class GeneratorTest(unittest.TestCase):
    def test_generator_reproduces_the_committed_outputs(self):
        with tempfile.TemporaryDirectory() as tmp:
            first, second = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
            for path in (first, second):
                result = run_generator("--out", path)
                self.assertEqual(result.returncode, 0, result.stderr)
            with open(SHEET, "rb") as f:
                committed = f.read()
            for path in (first, second):
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), committed, "regenerate assets/gfx.png")
        result = run_generator("--check")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_check_reports_a_stale_sheet(self):
        with tempfile.TemporaryDirectory() as tmp:
            stale = os.path.join(tmp, "gfx.png")
            shutil.copyfile(SHEET, stale)
            with open(stale, "r+b") as f:
                f.seek(-20, os.SEEK_END)
                byte = f.read(1)
                f.seek(-20, os.SEEK_END)
                f.write(bytes([byte[0] ^ 0xFF]))
            result = run_generator("--check", "--out", stale)
            self.assertEqual(result.returncode, 1)
            self.assertIn("out of date", result.stderr)
            missing = run_generator("--check", "--out", os.path.join(tmp, "absent.png"))
            self.assertEqual(missing.returncode, 1)


if __name__ == "__main__":
    unittest.main()
