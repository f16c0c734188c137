"""Saving and loading the world as one JSON file in the data folder.

A save is written to a temporary file beside the real one, flushed to disk and
then renamed over it, so a crash or a full disk mid-save leaves the previous
save whole. A save that cannot be read stops the server instead of being
silently replaced by a fresh world.
"""

import json
import os
import tempfile

from .world import Area, Entity, Player, World

FORMAT = "quillmere-sandbox-world"
VERSION = 1
FILE_NAME = "world.json"

# Work in progress is not saved: colonists pick their jobs again after a load.
TRANSIENT_STATE = ("job", "walk", "unreach", "think_at", "xp")
TRANSIENT_COMPONENTS = ("move_path", "sleeping")


class LoadError(Exception):
    pass


def save_path(data_dir):
    return os.path.join(data_dir, FILE_NAME)


def world_to_json(world):
    areas = []
    for a in world.areas.values():
        areas.append({
            "id": a.id, "width": a.width, "height": a.height, "display_name": a.display_name,
            "owner_id": a.owner_id, "kind": a.kind, "meta": a.meta,
            "grid": ["".join(map(str, row)) for row in a.grid],
            "entities": [{"id": e.id, "c": {k: v for k, v in e.c.items() if k not in TRANSIENT_COMPONENTS},
                          "s": {k: v for k, v in e.s.items() if k not in TRANSIENT_STATE},
                          "sprite": list(e.sprite) if e.sprite else None}
                         for e in a.entities.values()],
        })
    return {"format": FORMAT, "version": VERSION, "seed": world.seed, "tick": world.tick,
            "next_id": world.next_id, "counters": world.counters,
            "players": [p.to_json() for p in world.players.values()], "areas": areas}


def world_from_json(d, cells):
    if d.get("format") != FORMAT:
        raise LoadError("not a sandbox world file")
    if d.get("version") != VERSION:
        raise LoadError(f"world file version {d.get('version')} is not {VERSION}")
    w = World(d["seed"], cells)
    w.tick = d["tick"]
    w.next_id = d["next_id"]
    w.counters = dict(d.get("counters", {}))
    for p in d["players"]:
        player = Player.from_json(p)
        w.players[player.id] = player
    for a in d["areas"]:
        grid = [bytearray(int(ch) for ch in row) for row in a["grid"]]
        if len(grid) != a["height"] or any(len(r) != a["width"] for r in grid) \
                or any(k > 4 for r in grid for k in r):
            raise LoadError(f"terrain of area {a['id']} does not match its size")
        area = Area(a["id"], a["width"], a["height"], grid, a["display_name"], a["owner_id"], a["kind"])
        area.meta = a.get("meta", {})
        w.add_area(area)
        for ed in a["entities"]:
            c = ed["c"]
            pos = c.get("position")
            if not pos or pos.get("area") != area.id:
                raise LoadError(f"entity {ed['id']} of area {area.id} has no position there")
            e = Entity(ed["id"], c, ed.get("s", {}), tuple(ed["sprite"]) if ed.get("sprite") else None)
            if "pawn" in c:
                c["pawn"]["activity"] = "Idle"
            w.add(e, area.id, pos["x"], pos["y"])
    w.take_deltas()
    return w


def save(world, data_dir):
    """Write the world atomically; returns the file's path."""
    os.makedirs(data_dir, exist_ok=True)
    path = save_path(data_dir)
    data = json.dumps(world_to_json(world), separators=(",", ":")).encode()
    fd, tmp = tempfile.mkstemp(prefix=".world-", suffix=".tmp", dir=data_dir)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise
    try:
        dfd = os.open(data_dir, os.O_RDONLY)
        try:
            os.fsync(dfd)
        finally:
            os.close(dfd)
    except OSError:
        pass  # not every platform can sync a directory; the rename itself is atomic
    return path


def load(data_dir, cells):
    """The saved world, or None when there is no save yet. Raises LoadError."""
    path = save_path(data_dir)
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        return None
    except OSError as e:
        raise LoadError(f"cannot read {path}: {e}") from None
    try:
        return world_from_json(json.loads(raw), cells)
    except LoadError as e:
        raise LoadError(f"{path}: {e}") from None
    except (ValueError, KeyError, TypeError, AttributeError) as e:
        raise LoadError(f"{path} is damaged ({type(e).__name__}: {e})") from None
