#!/usr/bin/env python3
"""Writes preview images of the sprite sheet for eyeballing the art.

    preview.py [--dir /tmp]

sheet_preview.png: the sheet scaled 4x over the grass colour with a faint
cell grid.  scene_preview.png: a small mock map the way the client draws it
(terrain tiles, grass left as the clear colour, sprites on top) at 4x.
Neither image belongs in the repository.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from generate_gfx import encode_png  # noqa: E402
from sprites import CELL, SHEET_CELLS, build_sheet, cell_table  # noqa: E402

GRASS = (8, 27, 27)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = bytearray(bytes(bg + (255,)) * (w * h))

    def blend(self, x, y, rgba):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = rgba[3]
        if a == 0:
            return
        i = (y * self.w + x) * 4
        for c in range(3):
            self.px[i + c] = (rgba[c] * a + self.px[i + c] * (255 - a)) // 255


def sheet_pixel(sheet, x, y):
    i = (y * CELL * SHEET_CELLS + x) * 4
    return tuple(sheet[i:i + 4])


def blit(canvas, sheet, cx, cy, w, h, dx, dy, scale):
    for y in range(h * CELL):
        for x in range(w * CELL):
            p = sheet_pixel(sheet, cx * CELL + x, cy * CELL + y)
            for sy in range(scale):
                for sx in range(scale):
                    canvas.blend(dx + x * scale + sx, dy + y * scale + sy, p)


def sheet_preview(sheet, scale=4):
    size = CELL * SHEET_CELLS * scale
    canvas = Canvas(size, size, GRASS)
    blit(canvas, sheet, 0, 0, SHEET_CELLS, SHEET_CELLS, 0, 0, scale)
    for i in range(SHEET_CELLS + 1):
        for t in range(size):
            canvas.blend(min(i * CELL * scale, size - 1), t, (255, 255, 255, 40))
            canvas.blend(t, min(i * CELL * scale, size - 1), (255, 255, 255, 40))
    return canvas


SCENE = [
    "uuuuuuuuss............pppppp....",
    "uuuuuuuss.............p.........",
    "uuuuuuss..............p.........",
    "uuuuuss...............p.....rrrr",
    "uuuuss................p....rrrrr",
    "uuuss.................p...rrrrrr",
    "usss..................p...rrrrrr",
    "ss....................pppppprrrr",
    "s.....................p.....rrrr",
    "......................p......rrr",
    "......................p.........",
    "pppppppppppppppppppppppppppppppp",
    "................................",
    "................................",
    "................................",
    "................................",
]

TILE = {"u": "water", "s": "sand", "p": "dirt_path", "r": "stone"}

# (sprite name, tile x, tile y)
PROPS = [
    ("tree_large", 10, 0), ("tree_tall", 13, 0), ("pine_tree", 15, 1), ("tree_stage_2", 17, 2),
    ("tree_stage_1", 19, 3), ("tree_stage_0", 20, 4), ("tree_stump", 16, 4), ("pine_tree", 8, 3),
    ("berry_bush", 12, 4), ("bush", 13, 5), ("flowers", 9, 7), ("grass_tuft", 11, 8),
    ("rock", 28, 4), ("rock_mossy", 30, 6), ("boulder", 26, 8), ("rock", 24, 5),
    ("house", 1, 12), ("hut", 5, 12), ("bed", 8, 12), ("construction_frame", 9, 13),
    ("construction_frame", 10, 13), ("workbench", 12, 13), ("carpenter_bench", 13, 13), ("stove", 16, 13),
    ("portal", 25, 12), ("teleporter", 28, 13), ("portal_small", 30, 13),
    ("wood_wall", 0, 15), ("wood_wall", 1, 15), ("wood_wall", 2, 15), ("wall", 3, 15), ("door", 4, 15),
    ("wall", 5, 15), ("wall", 6, 15),
    ("stockpile_marker", 18, 12), ("log_stack", 19, 12), ("plank_stack", 20, 12), ("stone_blocks", 19, 13),
    ("berries", 20, 13), ("wheat_sheaf", 21, 13), ("cabbage", 21, 12), ("meal", 22, 13),
    ("wheat_stage_0", 4, 8), ("wheat_stage_1", 5, 8), ("wheat_stage_2", 6, 8), ("wheat_stage_2", 7, 8),
    ("cabbage_stage_0", 4, 9), ("cabbage_stage_1", 5, 9), ("cabbage_stage_2", 6, 9), ("cabbage_stage_2", 7, 9),
    ("colonist_0", 14, 10), ("colonist_1", 16, 11), ("colonist_7", 20, 9), ("colonist_13", 23, 11),
    ("colonist_22", 2, 10), ("colonist_30", 18, 14),
    ("goblin", 29, 10), ("goblin_brute", 30, 11), ("goblin_shaman", 31, 9),
    ("missing", 31, 15), ("placement_ghost", 30, 15),
]


def scene_preview(sheet, table, scale=4):
    w, h = len(SCENE[0]), len(SCENE)
    tile = CELL * scale
    canvas = Canvas(w * tile, h * tile, GRASS)
    for ty, row in enumerate(SCENE):
        for tx, ch in enumerate(row):
            if ch in TILE:
                e = table[TILE[ch]]
                blit(canvas, sheet, e["x"], e["y"], 1, 1, tx * tile, ty * tile, scale)
    for name, tx, ty in sorted(PROPS, key=lambda p: p[2] + table[p[0]]["h"]):
        e = table[name]
        blit(canvas, sheet, e["x"], e["y"], e["w"], e["h"], tx * tile, ty * tile, scale)
    return canvas


def splash_preview(sheet, scale=6):
    cells = [(4, 1), (4, 2), (7, 2), (10, 1), (14, 2), (19, 1), (16, 1), (16, 2), (17, 1), (16, 3),
             (24, 1), (29, 1), (10, 20), (7, 4), (22, 3), (26, 3), (28, 1), (1, 2), (1, 3)]
    side = CELL * scale
    gap = 8
    canvas = Canvas(len(cells) * (side + gap) + gap, side + 2 * gap, (30, 30, 34))
    for i, (cx, cy) in enumerate(cells):
        blit(canvas, sheet, cx, cy, 1, 1, gap + i * (side + gap), gap, scale)
    return canvas


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", default="/tmp")
    args = parser.parse_args()
    sheet = build_sheet()
    table = cell_table()
    for name, canvas in (("sheet_preview.png", sheet_preview(sheet)),
                         ("scene_preview.png", scene_preview(sheet, table)),
                         ("splash_preview.png", splash_preview(sheet))):
        path = os.path.join(args.dir, name)
        with open(path, "wb") as f:
            f.write(encode_png(canvas.w, canvas.h, canvas.px))
        print(path)


if __name__ == "__main__":
    main()
