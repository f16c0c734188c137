"""Sprite cells by name, read from the artists' cell map (assets/cells.json).

The map is read lazily and re-read when the file changes, so the server picks up
new art without a restart and still runs (on fallback cells) when the file is
missing or broken. Cells are in 8-pixel units of the sprite sheet.
"""

import json
import logging
import os
import time

log = logging.getLogger("sandbox.sprites")

DEFAULT_PATH = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "assets", "cells.json"))

# Used when the cell map is missing or lacks a name: cells of the sheet's known layout.
FALLBACK = {
    "missing": (0, 0, 1, 1),
    "wall": (2, 1, 1, 1), "wood_wall": (3, 1, 1, 1), "door": (26, 4, 1, 1),
    "tree_stage_0": (5, 1, 1, 1), "tree_stage_1": (6, 1, 1, 1), "tree_stage_2": (4, 1, 1, 1),
    "bush": (4, 3, 1, 1), "berry_bush": (4, 2, 1, 1), "rock": (7, 2, 1, 1), "rock_mossy": (7, 3, 1, 1),
    "goblin": (19, 1, 1, 1), "log_stack": (16, 1, 1, 1), "plank_stack": (17, 1, 1, 1),
    "stone_blocks": (16, 2, 1, 1), "berries": (16, 3, 1, 1), "wheat_sheaf": (17, 2, 1, 1),
    "cabbage": (17, 3, 1, 1), "meal": (26, 3, 1, 1), "teleporter": (24, 1, 1, 1),
    "portal": (24, 2, 2, 2), "portal_small": (28, 1, 1, 1), "placement_ghost": (28, 2, 1, 1),
    "workbench": (29, 1, 1, 1), "carpenter_bench": (29, 2, 2, 1), "stove": (22, 3, 1, 1),
    "wheat_stage_0": (8, 20, 1, 1), "wheat_stage_1": (9, 20, 1, 1), "wheat_stage_2": (10, 20, 1, 1),
    "cabbage_stage_0": (8, 21, 1, 1), "cabbage_stage_1": (9, 21, 1, 1), "cabbage_stage_2": (10, 21, 1, 1),
    "hut": (16, 8, 2, 2), "house": (18, 8, 3, 2), "bed": (21, 8, 1, 2),
    "construction_frame": (22, 8, 1, 1), "tree_stump": (7, 1, 1, 1),
}


def colonist_cell(appearance):
    """The sheet cell of colonist appearance 0..34 (columns 10-14, rows 1-7)."""
    return (10 + appearance % 5, 1 + appearance // 5)


class SpriteCells:
    def __init__(self, path=DEFAULT_PATH, recheck_seconds=1.0):
        self.path = path
        self.recheck_seconds = recheck_seconds
        self._cells = {}
        self._stamp = None
        self._checked_at = -1e9
        self._warned = set()

    def _refresh(self):
        now = time.monotonic()
        if now - self._checked_at < self.recheck_seconds:
            return
        self._checked_at = now
        try:
            st = os.stat(self.path)
        except OSError:
            if self._stamp is not None:
                log.warning("sprite cell map %s disappeared; using fallback cells", self.path)
            self._cells, self._stamp = {}, None
            return
        stamp = (st.st_mtime_ns, st.st_size)
        if stamp == self._stamp:
            return
        self._stamp = stamp
        try:
            with open(self.path, encoding="utf-8") as f:
                raw = json.load(f)
            cells = {}
            for name, c in raw.items():
                cell = (int(c["x"]), int(c["y"]), int(c.get("w", 1)), int(c.get("h", 1)))
                if all(0 <= v < 64 for v in cell):
                    cells[name] = cell
            self._cells = cells
            self._warned.clear()
            log.info("read %d sprite cells from %s", len(cells), self.path)
        except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
            log.warning("cannot read sprite cell map %s (%s); using fallback cells", self.path, e)
            self._cells = {}

    def cell(self, name):
        """(x, y, w, h) for a sprite name; never fails."""
        self._refresh()
        found = self._cells.get(name) or FALLBACK.get(name)
        if found:
            return found
        if name not in self._warned:
            self._warned.add(name)
            log.warning("no sprite cell named %r; drawing the 'missing' cell", name)
        return self._cells.get("missing") or FALLBACK["missing"]
