"""World generation and the entity factories it shares with the simulation.

Islands are made from seeded value noise with a radial fall-off, so the same
seed and player name always give the same island; the landing site at the
centre is kept clear for the colonists, their first supplies and the two gates
(the teleporter to the commons and an unlinked portal).
"""

import hashlib
import math
import random

from . import defs
from .world import DIRT, GRASS, SAND, STONE, WATER, Area, Entity

ISLAND_SIZE = 256
COMMONS_ID = "map_commons"
COMMONS_SIZE = 64

# The landing site: a square kept free for the colonists and their supplies, a meadow around it (the
# noise may raise stone anywhere, and a colony that starts walled in by rock has nothing to do), and
# what the first screen shows of it: at zoom 3 a 1200-point window shows 25 tiles each way, less the
# toolbar and the HUD bar.
LANDING_CLEAR = 5
LANDING_MEADOW = 12
LANDING_SIGHT = 16
# What a new player finds in sight at the start, at the least: something to chop, to gather and to mine.
FIRST_SIGHTS = (("tree", 8), ("berry_bush", 3), ("rock", 3))


def rng_for(seed, *parts):
    h = hashlib.sha256(repr((seed,) + parts).encode()).digest()
    return random.Random(int.from_bytes(h[:8], "big"))


def slug(text):
    out = "".join(ch.lower() if ch.isascii() and ch.isalnum() else "_" for ch in text).strip("_")
    while "__" in out:
        out = out.replace("__", "_")
    return out[:24] or "player"


# ---------------------------------------------------------------------------
# Entity factories


def plant_stage(plant, current):
    n = len(defs.PLANTS[plant]["stages"])
    if current >= defs.GROWTH_MAX:
        return n - 1
    return min(n - 2, int(current / defs.GROWTH_MAX * (n - 1)))


def make_plant(world, area_id, x, y, plant, current, owner=None):
    d = defs.PLANTS[plant]
    stage = plant_stage(plant, current)
    n = len(d["stages"])
    c = {"entity_type": d["name"],
         "growable": {"current": float(current), "max": defs.GROWTH_MAX, "stage": stage, "stages": n}}
    if "chop_work" in d:
        c["choppable"] = {"work_required": d["chop_work"]}
    if "harvest" in d:
        c["harvestable"] = {"harvestable": stage == n - 1, "work_required": d["harvest_work"]}
    if d.get("blocking"):
        c["blocking"] = True
    if owner:
        c["owner_id"] = owner
    layer = defs.LAYER_STANDING if plant in ("tree", "berry_bush") else defs.LAYER_FLAT
    e = Entity(world.new_id(), c, {"plant": plant}, (d["stages"][stage], layer))
    return world.add(e, area_id, x, y)


def make_rock(world, area_id, x, y, rng):
    c = {"entity_type": defs.ROCK["name"], "mineable": {"work_required": defs.ROCK["mine_work"]},
         "blocking": True}
    e = Entity(world.new_id(), c, {"rock": True}, (rng.choice(defs.ROCK["sprites"]), defs.LAYER_STANDING))
    return world.add(e, area_id, x, y)


def stack_components(world, item, count, owner=None):
    d = defs.ITEMS[item]
    c = {"entity_type": item, "item_stack": {"count": count, "max": d["max"]}, "haulable": True}
    if "nutrition" in d:
        c["edible"] = {"nutrition": d["nutrition"]}
    if "shelf_ticks" in d:
        c["perishable"] = {"expires_at_tick": world.tick + d["shelf_ticks"]}
    if owner:
        c["owner_id"] = owner
    return c


def make_stack(world, area_id, x, y, item, count, owner=None):
    e = Entity(world.new_id(), stack_components(world, item, count, owner), {"item": item},
               (defs.ITEMS[item]["sprite"], defs.LAYER_STANDING))
    return world.add(e, area_id, x, y)


def make_colonist(world, area_id, x, y, owner, first, last, cell, rng):
    prefs = {k: rng.randint(1, 5) for k in defs.WORK_KINDS}
    skills = {k: rng.randint(0, 4) * 100 + rng.randint(0, 99) for k in defs.WORK_KINDS}
    full = f"{first} {last}".strip()
    c = {"name": {"full": full, "first": first, "last": last},
         "pawn": {"energy": 90.0, "activity": "Idle"},
         "owner_id": owner,
         "render": {"sprite_x": cell[0], "sprite_y": cell[1], "width": 1, "height": 1,
                    "layer": defs.LAYER_PAWN},
         "entity_type": "Colonist",
         "hunger": {"current": 10.0, "max": 100.0},
         "tiredness": {"current": 10.0, "max": 100.0},
         "mood": {"current": 60.0},
         "vitality": {"current": 100.0, "max": 100.0},
         "inventory": {"items": [], "capacity": 20},
         "inventory_slots": [],
         "work_preferences": {"preferences": prefs},
         "skills": {"xp": skills},
         "combat_disposition": rng.choice(["Brave", "Timid"])}
    e = Entity(world.new_id(), c, {"colonist": True})
    return world.add(e, area_id, x, y)


def make_goblin(world, area_id, x, y, rng):
    name = rng.choice(defs.GOBLIN_NAMES)
    n = world.count("goblin")
    c = {"name": {"full": f"{name} the Goblin", "first": name, "last": "the Goblin"},
         "pawn": {"energy": 100.0, "activity": "Prowling"},
         "entity_type": "Goblin", "hostile": True,
         "vitality": {"current": 40.0, "max": 40.0},
         "combat_disposition": rng.choice(["Brave", "Timid"])}
    e = Entity(world.new_id(), c, {"goblin": n}, ("goblin", defs.LAYER_PAWN))
    return world.add(e, area_id, x, y)


def make_teleporter(world, area_id, x, y, to_area, to_x, to_y, label):
    c = {"entity_type": "Teleporter", "name": {"full": label, "first": label, "last": ""},
         "teleporter": {"to_area": to_area, "to_x": to_x, "to_y": to_y, "label": label}}
    e = Entity(world.new_id(), c, {}, ("teleporter", defs.LAYER_FLAT))
    return world.add(e, area_id, x, y)


def portal_components(owner):
    return {"entity_type": "Portal", "owner_id": owner,
            "teleporter": {"to_area": "", "to_x": 0, "to_y": 0, "label": "Unlinked portal"},
            "portal_link": {"is_open": True},
            "pending_portal_offers": {"incoming": [], "outgoing": None}}


def make_portal(world, area_id, x, y, owner):
    e = Entity(world.new_id(), portal_components(owner), {"portal": True},
               ("portal_small", defs.LAYER_FLAT))
    return world.add(e, area_id, x, y)


# ---------------------------------------------------------------------------
# Terrain


def _value_noise(rng, w, h, cell):
    gw, gh = w // cell + 2, h // cell + 2
    g = [[rng.random() for _ in range(gw)] for _ in range(gh)]
    out = []
    for y in range(h):
        fy = y / cell
        y0 = int(fy)
        ty = fy - y0
        ty = ty * ty * (3 - 2 * ty)
        r0, r1 = g[y0], g[y0 + 1]
        row = []
        for x in range(w):
            fx = x / cell
            x0 = int(fx)
            tx = fx - x0
            tx = tx * tx * (3 - 2 * tx)
            a = r0[x0] + (r0[x0 + 1] - r0[x0]) * tx
            b = r1[x0] + (r1[x0 + 1] - r1[x0]) * tx
            row.append(a + (b - a) * ty)
        out.append(row)
    return out


def _noise(rng, w, h, cells):
    layers = [(_value_noise(rng, w, h, c), wt) for c, wt in cells]
    total = sum(wt for _, wt in layers)
    return [[sum(layer[y][x] * wt for layer, wt in layers) / total for x in range(w)] for y in range(h)]


def island_terrain(rng, size):
    height = _noise(rng, size, size, [(max(4, size // 4), 0.6), (max(3, size // 12), 0.3), (4, 0.1)])
    c = (size - 1) / 2
    grid = []
    for y in range(size):
        row = bytearray(size)
        for x in range(size):
            d = math.hypot(x - c, y - c) / (size / 2)
            h = height[y][x] * 0.9 + 0.35 - d * d * 1.1
            if h < 0.0:
                row[x] = WATER
            elif h < 0.06:
                row[x] = SAND
            elif h > 0.6:
                row[x] = STONE
            else:
                row[x] = GRASS
        grid.append(row)
    cx = cy = size // 2
    for y in range(max(0, cy - LANDING_MEADOW), min(size, cy + LANDING_MEADOW + 1)):
        for x in range(max(0, cx - LANDING_MEADOW), min(size, cx + LANDING_MEADOW + 1)):
            d = math.hypot(x - cx, y - cy)
            if d <= 7 or (d <= LANDING_MEADOW and grid[y][x] == STONE):
                grid[y][x] = GRASS
    # Dirt paths wander out from the landing site.
    for _ in range(4):
        x, y = cx, cy
        ang = rng.random() * math.tau
        for _ in range(size // 3):
            ang += rng.uniform(-0.5, 0.5)
            x = min(size - 2, max(1, x + round(math.cos(ang))))
            y = min(size - 2, max(1, y + round(math.sin(ang))))
            if grid[y][x] == WATER:
                break
            # The colonists land on grass: the paths begin a step beyond where they stand.
            if grid[y][x] in (GRASS, SAND) and max(abs(x - cx), abs(y - cy)) > 2:
                grid[y][x] = DIRT
    return grid


def generate_island(world, area_id, owner, display_name, size=ISLAND_SIZE):
    rng = rng_for(world.seed, "island", area_id)
    grid = island_terrain(rng, size)
    area = world.add_area(Area(area_id, size, size, grid, display_name, owner, "island"))
    cx = cy = size // 2
    area.meta["home"] = [cx, cy]
    forest = _noise(rng, size, size, [(max(4, size // 8), 1.0)])
    for y in range(size):
        for x in range(size):
            if abs(x - cx) <= LANDING_CLEAR and abs(y - cy) <= LANDING_CLEAR:
                continue
            k = grid[y][x]
            r = rng.random()
            if k == GRASS:
                if (forest[y][x] > 0.55 and r < 0.35) or r < 0.015:
                    make_plant(world, area_id, x, y, "tree", rng.choice([40.0, 100.0, 100.0, 100.0]))
                elif r < 0.022:
                    make_plant(world, area_id, x, y, "berry_bush", rng.choice([50.0, 100.0]))
            elif k == STONE and r < 0.2:
                make_rock(world, area_id, x, y, rng)
    _fill_first_sights(world, area, rng)
    for item, count, dx, dy in (("Log", 12, -2, -2), ("Stone", 8, -1, -2), ("Berries", 15, 0, -2),
                                ("Plank", 6, 1, -2)):
        make_stack(world, area_id, cx + dx, cy + dy, item, count, owner)
    return area


def first_sight_kind(e):
    """"tree", "berry_bush" or "rock" for what a new player looks for first; None for anything else."""
    return "rock" if e.s.get("rock") else e.s.get("plant")


def first_sights(area):
    """How many of each FIRST_SIGHTS kind stand within LANDING_SIGHT of the landing site."""
    cx, cy = area.meta["home"]
    counts = {kind: 0 for kind, _ in FIRST_SIGHTS}
    for e in area.entities.values():
        p = e.pos
        kind = first_sight_kind(e)
        if p and kind in counts and max(abs(p["x"] - cx), abs(p["y"] - cy)) <= LANDING_SIGHT:
            counts[kind] += 1
    return counts


def _fill_first_sights(world, area, rng):
    """Adds what the scatter left short of FIRST_SIGHTS, on free grass between the cleared square and
    the edge of the first screen."""
    cx, cy = area.meta["home"]
    spots = [(x, y)
             for y in range(cy - LANDING_SIGHT, cy + LANDING_SIGHT + 1)
             for x in range(cx - LANDING_SIGHT, cx + LANDING_SIGHT + 1)
             if max(abs(x - cx), abs(y - cy)) > LANDING_CLEAR + 1 and area.inside(x, y)
             and area.kind_at(x, y) == GRASS and not area.ids_at(x, y)]
    rng.shuffle(spots)
    counts = first_sights(area)
    for kind, wanted in FIRST_SIGHTS:
        while counts[kind] < wanted and spots:
            x, y = spots.pop()
            if kind == "rock":
                make_rock(world, area.id, x, y, rng)
            else:
                make_plant(world, area.id, x, y, kind, 100.0)
            counts[kind] += 1


def ensure_commons(world):
    if COMMONS_ID in world.areas:
        return world.areas[COMMONS_ID]
    rng = rng_for(world.seed, "commons")
    size = COMMONS_SIZE
    grid = []
    for y in range(size):
        row = bytearray(size)
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            row[x] = WATER if edge < 2 else SAND if edge < 4 else GRASS
        grid.append(row)
    for x in range(6, size - 6):
        grid[size // 2 + 1][x] = DIRT
    area = world.add_area(Area(COMMONS_ID, size, size, grid, "The Commons", None, "commons"))
    area.meta["home"] = [size // 2, size // 2]
    for y in range(5, size - 5):
        for x in range(5, size - 5):
            if abs(y - size // 2) > 6 and rng.random() < 0.06:
                make_plant(world, COMMONS_ID, x, y, "tree", 100.0)
            elif abs(y - size // 2) > 6 and rng.random() < 0.01:
                make_plant(world, COMMONS_ID, x, y, "berry_bush", 100.0)
    return area


def free_tile_near(area, x, y, radius=12, avoid_entities=True):
    """The nearest passable tile to (x, y), preferring tiles with nothing on them."""
    best = None
    for r in range(radius + 1):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                if max(abs(dx), abs(dy)) != r:
                    continue
                tx, ty = x + dx, y + dy
                if not area.passable(tx, ty):
                    continue
                if not avoid_entities or not area.ids_at(tx, ty):
                    return tx, ty
                if best is None:
                    best = (tx, ty)
    return best


def found_colony(world, player, island_name, colonists, size=ISLAND_SIZE):
    """Make the player's island with its colonists and gates; returns the area."""
    base = "map_" + slug(player.id)
    area_id, n = base, 1
    while area_id in world.areas:
        n += 1
        area_id = f"{base}_{n}"
    area = generate_island(world, area_id, player.id, island_name, size)
    player.home_area = area_id
    player.island_name = island_name
    rng = rng_for(world.seed, "colonists", player.id)
    cx, cy = area.meta["home"]
    spots = [(cx, cy), (cx + 1, cy), (cx, cy + 1), (cx + 1, cy + 1), (cx - 1, cy)]
    for (first, last, cell), (x, y) in zip(colonists, spots):
        make_colonist(world, area_id, x, y, player.id, first, last, cell, rng)
    link_to_commons(world, area)
    make_portal(world, area_id, cx - 3, cy + 2, player.id)
    return area


def link_to_commons(world, area):
    commons = ensure_commons(world)
    cx, cy = area.meta["home"]
    slot = world.count("commons_gate") - 1
    per_row = (commons.width - 12) // 3
    gx = 6 + (slot % per_row) * 3
    gy = commons.height // 2 - 1 - 3 * ((slot // per_row) % 3)
    gx, gy = free_tile_near(commons, gx, gy)
    island_gate = (cx + 3, cy + 2)
    make_teleporter(world, area.id, island_gate[0], island_gate[1], COMMONS_ID, gx, gy + 1,
                    "To The Commons")
    label = f"To {area.display_name}" if area.display_name else f"To {area.id}"
    make_teleporter(world, COMMONS_ID, gx, gy, area.id, island_gate[0], island_gate[1] + 1, label)
