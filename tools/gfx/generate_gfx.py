#!/usr/bin/env python3
"""Draws the Quillmere sprite sheet and writes its cell map.

The sheet is 256 x 256 RGBA, cut into 8 x 8 pixel cells (a 32 x 32 grid).
Some cells are addressed directly by the client (terrain, colonist
appearances, toolbar and embark icons, wall, door, placement fallback and
the title splash candidates); the rest are world sprites whose positions the
sandbox server reads from assets/cells.json.  This file is the single source
of truth for all three outputs: gfx.png, cells.json and CELLS.md.

Standard library only, deterministic: the same bytes on every run.

Usage:
    generate_gfx.py [--out PATH]   write the sheet (default assets/gfx.png)
                                   and, with the default path, cells.json
                                   and CELLS.md beside it
    generate_gfx.py --check        exit 1 if any committed output differs
    generate_gfx.py --check --out PATH
                                   exit 1 if the PNG at PATH differs
"""

import argparse
import json
import os
import struct
import sys
import zlib

from sprites import CELL, SHEET_CELLS, build_sheet, cell_table

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_PNG = os.path.join(REPO, "assets", "gfx.png")
DEFAULT_JSON = os.path.join(REPO, "assets", "cells.json")
DEFAULT_MD = os.path.join(REPO, "assets", "CELLS.md")


def encode_png(width, height, rgba):
    """Encodes straight-alpha 8-bit RGBA rows as a PNG.

    Fixed zlib level and no timestamp or text chunks, so the bytes depend on
    the pixels alone.
    """
    if len(rgba) != width * height * 4:
        raise ValueError("pixel buffer is %d bytes, expected %d" % (len(rgba), width * height * 4))
    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type None: simple and reproducible
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def cells_json(table):
    """One entry per line keeps diffs of the map readable."""
    lines = []
    for name, entry in table.items():
        lines.append('  "%s": {"x": %d, "y": %d, "w": %d, "h": %d}'
                     % (name, entry["x"], entry["y"], entry["w"], entry["h"]))
    text = "{\n" + ",\n".join(lines) + "\n}\n"
    json.loads(text)  # the hand-built form must stay valid JSON
    return text.encode("utf-8")


def cells_markdown(table):
    out = []
    out.append("# Sprite sheet cell map\n")
    out.append("`assets/gfx.png` is 256 x 256 pixels, 8-bit RGBA with straight alpha, "
               "cut into 8 x 8 pixel cells: a 32 x 32 grid. Cell (x, y) covers pixels "
               "8x..8x+7 across and 8y..8y+7 down; a w x h sprite occupies the block of "
               "cells starting at its top-left cell (x, y).\n")
    out.append("This file, `assets/cells.json` and the sheet are all written by "
               "`tools/gfx/generate_gfx.py`; edit the generator (the art lives in "
               "`tools/gfx/sprites.py`), never the outputs. Regenerate with "
               "`/usr/bin/python3 tools/gfx/generate_gfx.py` and verify with "
               "`--check` or `/usr/bin/python3 -m unittest tests/assets/test_gfx.py`.\n")
    out.append("Grass is not a tile: the client clears the window to RGB (8, 27, 27) "
               "and leaves grass tiles undrawn, so every sprite is drawn to read on that "
               "dark teal.\n")
    out.append("Who addresses a cell:\n")
    out.append("- **client**: the client draws this exact cell itself; moving it breaks the client.")
    out.append("- **client, splash**: one of the 19 title-screen splash candidates, shown 1 x 1 at 48 x 48 points.")
    out.append("- **server**: a world sprite; the sandbox server looks its cell up by name in `cells.json`. "
               "Names are stable; add new sprites under new names.\n")
    out.append("Notes for sprite users:\n")
    out.append("- A building under construction is drawn as the single top-left cell of its sprite "
               "stretched over its footprint. For multi-cell buildings that cell is only a corner of the "
               "picture, so a server may prefer to show `construction_frame` until the building is done.")
    out.append("- Growth stages (`tree_stage_*`, `wheat_stage_*`, `cabbage_stage_*`) are 1 x 1 each so that "
               "a plant's render size stays the same while only its cell changes.")
    out.append("- Unused cells are fully transparent; `missing` at (0, 0) makes an unset sprite position "
               "visible instead of invisible.")
    out.append("- To look at the art, `/usr/bin/python3 tools/gfx/preview.py --dir /tmp` writes the sheet "
               "at 4x with a grid, a mock map scene and the splash row.\n")
    groups = {}
    order = []
    for name, entry in table.items():
        g = entry["group"]
        if g not in groups:
            groups[g] = []
            order.append(g)
        groups[g].append((name, entry))
    for g in order:
        out.append("## %s\n" % g)
        out.append("| name | cell (x, y) | size (w x h) | shows | addressed by |")
        out.append("|---|---|---|---|---|")
        for name, e in groups[g]:
            out.append("| `%s` | (%d, %d) | %d x %d | %s | %s |"
                       % (name, e["x"], e["y"], e["w"], e["h"], e["desc"], e["user"]))
        out.append("")
    return ("\n".join(out).rstrip("\n") + "\n").encode("utf-8")


def outputs():
    pixels = build_sheet()
    size = CELL * SHEET_CELLS
    table = cell_table()
    return {
        "png": encode_png(size, size, pixels),
        "json": cells_json(table),
        "md": cells_markdown(table),
    }


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draw the Quillmere sprite sheet.")
    parser.add_argument("--out", help="where to write the PNG (default: assets/gfx.png, "
                                      "which also rewrites assets/cells.json and assets/CELLS.md)")
    parser.add_argument("--check", action="store_true",
                        help="exit 1 if assets/gfx.png, cells.json or CELLS.md (or, with --out, "
                             "that PNG alone) differ from what would be generated")
    args = parser.parse_args(argv)

    data = outputs()
    targets = {"png": DEFAULT_PNG, "json": DEFAULT_JSON, "md": DEFAULT_MD}
    if args.out:
        targets = {"png": args.out}

    if args.check:
        stale = []
        for key, path in targets.items():
            try:
                with open(path, "rb") as f:
                    current = f.read()
            except OSError as err:
                stale.append("%s (%s)" % (path, err.strerror))
                continue
            if current != data[key]:
                stale.append(path)
        if stale:
            for path in stale:
                print("generate_gfx: out of date: %s" % path, file=sys.stderr)
            print("generate_gfx: run tools/gfx/generate_gfx.py to regenerate", file=sys.stderr)
            return 1
        return 0

    for key, path in targets.items():
        try:
            with open(path, "wb") as f:
                f.write(data[key])
        except OSError as err:
            print("generate_gfx: cannot write %s: %s" % (path, err.strerror), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
