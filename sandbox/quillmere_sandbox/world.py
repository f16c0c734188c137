"""The world model: areas with terrain and entities, players, and change tracking.

Entities hold their components as the same plain values the codec writes, so a
snapshot is a shallow copy plus the sprite cells resolved at that moment. Every
mutation goes through World so that each area knows which entities changed this
tick and how (full snapshot, position only, or gone); that is all the broadcast
needs to send deltas for what changed and nothing else.
"""

from . import defs

WATER, GRASS, SAND, STONE, DIRT = range(5)
TILE_NAMES = ["Water", "Grass", "Sand", "Stone", "DirtPath"]

FULL, POS, GONE = "full", "pos", "destroy"

# Components whose holders the simulation looks up often, indexed world-wide.
INDEXED = ("pawn", "designated", "under_construction", "being_planted", "workshop", "item_stack",
           "leisure_item", "sleepable", "zone", "growable", "perishable", "teleporter")


class Entity:
    __slots__ = ("id", "c", "s", "sprite")

    def __init__(self, eid, components=None, state=None, sprite=None):
        self.id = eid
        self.c = components or {}   # wire components, keyed by field name
        self.s = state or {}        # server-only state, persisted with the world
        self.sprite = sprite        # (sprite name, layer) resolved at snapshot time, or None

    @property
    def pos(self):
        return self.c.get("position")

    @property
    def owner(self):
        return self.c.get("owner_id")

    @property
    def area_id(self):
        p = self.c.get("position")
        return p["area"] if p else None

    def footprint(self):
        """Width and height in tiles, each at least 1."""
        z = self.c.get("zone")
        if z:
            return max(1, z["width"]), max(1, z["height"])
        s = self.c.get("size")
        if s:
            return max(1, s["width"]), max(1, s["height"])
        return 1, 1

    def tiles(self):
        p = self.c.get("position")
        if not p:
            return []
        w, h = self.footprint()
        return [(p["x"] + dx, p["y"] + dy) for dy in range(h) for dx in range(w)]

    def blocks(self):
        return self.c.get("blocking") is True and "zone" not in self.c


class Area:
    def __init__(self, area_id, width, height, grid, display_name="", owner_id=None, kind="island"):
        self.id = area_id
        self.width, self.height = width, height
        self.grid = grid                    # list of bytearray rows of tile kinds
        self.display_name = display_name
        self.owner_id = owner_id
        self.kind = kind                    # island, commons or interior
        self.entities = {}
        self.at = {}                        # (x, y) -> set of ids whose footprint covers it
        self.blocked = {}                   # (x, y) -> number of blocking entities there
        self.pending = {}                   # id -> FULL / POS / GONE, in order of first change
        self.subscribers = set()
        self.meta = {}                      # home/arrival tiles and the like, persisted

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def kind_at(self, x, y):
        return self.grid[y][x]

    def passable(self, x, y):
        return (0 <= x < self.width and 0 <= y < self.height and self.grid[y][x] != WATER
                and (x, y) not in self.blocked)

    def ids_at(self, x, y):
        return self.at.get((x, y), ())

    def entities_at(self, x, y):
        return [self.entities[i] for i in self.at.get((x, y), ()) if i in self.entities]

    def _index(self, e, add):
        blocks = e.blocks()
        for t in e.tiles():
            if add:
                self.at.setdefault(t, set()).add(e.id)
                if blocks:
                    self.blocked[t] = self.blocked.get(t, 0) + 1
            else:
                s = self.at.get(t)
                if s is not None:
                    s.discard(e.id)
                    if not s:
                        del self.at[t]
                if blocks:
                    n = self.blocked.get(t, 0) - 1
                    if n > 0:
                        self.blocked[t] = n
                    else:
                        self.blocked.pop(t, None)

    def mark(self, eid, kind):
        prev = self.pending.get(eid)
        if kind == POS and prev in (FULL, GONE):
            return
        self.pending[eid] = kind


class Player:
    def __init__(self, pid, name, is_faction=False):
        self.id = pid
        self.name = name
        self.is_faction = is_faction
        self.home_area = None
        self.island_name = ""
        self.goals = []             # [(def_id, area_id)]

    def to_json(self):
        return {"id": self.id, "name": self.name, "is_faction": self.is_faction,
                "home_area": self.home_area, "island_name": self.island_name,
                "goals": [list(g) for g in self.goals]}

    @classmethod
    def from_json(cls, d):
        p = cls(d["id"], d["name"], d.get("is_faction", False))
        p.home_area = d.get("home_area")
        p.island_name = d.get("island_name", "")
        p.goals = [tuple(g) for g in d.get("goals", [])]
        return p


class World:
    def __init__(self, seed=0, cells=None):
        self.seed = seed
        self.cells = cells
        self.tick = 0
        self.next_id = 1
        self.areas = {}
        self.players = {}
        self.where = {}             # entity id -> area id
        self.reserved = {}          # entity id -> pawn id working on it (not persisted)
        self.counters = {}          # persisted sequence numbers (factions, goblins, ...)
        self.index = {name: set() for name in INDEXED}

    # -- identity -----------------------------------------------------------

    def new_id(self, prefix="e"):
        n = self.next_id
        self.next_id += 1
        return f"{prefix}{n}"

    def count(self, key):
        self.counters[key] = self.counters.get(key, 0) + 1
        return self.counters[key]

    def entity(self, eid):
        a = self.where.get(eid)
        if a is None:
            return None
        return self.areas[a].entities.get(eid)

    def area_of(self, e):
        return self.areas.get(self.where.get(e.id))

    # -- mutation -----------------------------------------------------------

    def add_area(self, area):
        self.areas[area.id] = area
        return area

    def add(self, e, area_id, x, y):
        area = self.areas[area_id]
        e.c["position"] = {"x": x, "y": y, "area": area_id}
        area.entities[e.id] = e
        area._index(e, True)
        self.where[e.id] = area_id
        area.mark(e.id, FULL)
        for name in INDEXED:
            if name in e.c:
                self.index[name].add(e.id)
        return e

    def remove(self, e):
        area = self.areas.get(self.where.pop(e.id, None))
        if area is None:
            return
        area._index(e, False)
        del area.entities[e.id]
        area.mark(e.id, GONE)
        self.reserved.pop(e.id, None)
        for ids in self.index.values():
            ids.discard(e.id)

    def move(self, e, x, y):
        area = self.areas[self.where[e.id]]
        area._index(e, False)
        e.c["position"] = {"x": x, "y": y, "area": area.id}
        area._index(e, True)
        area.mark(e.id, POS)

    def transfer(self, e, area_id, x, y):
        """Move an entity into another area: gone from the old one, new in the other."""
        self.remove(e)
        self.add(e, area_id, x, y)

    def touch(self, e):
        area = self.areas.get(self.where.get(e.id))
        if area is not None:
            area.mark(e.id, FULL)

    def reindex(self, e, change):
        """Apply a change that alters an entity's footprint or blocking."""
        area = self.areas[self.where[e.id]]
        area._index(e, False)
        change()
        area._index(e, True)
        area.mark(e.id, FULL)

    def set(self, e, name, value):
        """Set or (with None) drop a component, recording the change."""
        if value is None:
            if name in e.c:
                del e.c[name]
                self.touch(e)
                if name in self.index:
                    self.index[name].discard(e.id)
        else:
            if e.c.get(name) != value:
                e.c[name] = value
                self.touch(e)
            if name in self.index and e.id in self.where:
                self.index[name].add(e.id)

    def having(self, name, area_id=None):
        """Entities holding an indexed component, optionally in one area."""
        out = []
        for i in self.index[name]:
            if area_id is None or self.where.get(i) == area_id:
                e = self.entity(i)
                if e is not None:
                    out.append(e)
        return out

    # -- views --------------------------------------------------------------

    def snapshot(self, e):
        d = dict(e.c)
        d["id"] = e.id
        if e.sprite is not None and self.cells is not None:
            name, layer = e.sprite
            x, y, w, h = self.cells.cell(name)
            size = e.c.get("size")
            if size:
                w, h = size["width"], size["height"]
            d["render"] = {"sprite_x": x, "sprite_y": y, "width": w, "height": h, "layer": layer}
        plant = e.s.get("plant")
        if plant and self.cells is not None:
            d["growth_sprites"] = {"stages": [tuple(self.cells.cell(n)[:2])
                                              for n in defs.PLANTS[plant]["stages"]]}
        return d

    def area_state(self, area):
        return {"area_id": area.id,
                "entities": [self.snapshot(e) for e in area.entities.values()],
                "grid": area.grid, "map_width": area.width, "map_height": area.height,
                "map_display_name": area.display_name, "map_owner_id": area.owner_id,
                "world_tick": self.tick}

    def take_deltas(self):
        """Per area, the (id, kind) changes since the last call, in order."""
        out = {}
        for area in self.areas.values():
            if area.pending:
                out[area.id] = list(area.pending.items())
                area.pending = {}
        return out

    def colonists_of(self, player_id):
        return [e for a in self.areas.values() for e in a.entities.values()
                if "pawn" in e.c and e.c.get("owner_id") == player_id and not e.c.get("hostile")]

    def owned_areas(self, player_id):
        return [a for a in self.areas.values() if a.owner_id == player_id]
