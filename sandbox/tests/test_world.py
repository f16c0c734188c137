"""The simulation on small hand-made maps: each test sets up just what one
behaviour needs and runs ticks until the colonists have done it."""

import math
import random
import time

import pytest

from quillmere_sandbox import defs, persistence
from quillmere_sandbox.sim import Sim
from quillmere_sandbox.sprites import SpriteCells
from quillmere_sandbox.world import DIRT, GRASS, WATER, Area, Player, World
from quillmere_sandbox.worldgen import found_colony, make_colonist, make_goblin, make_plant, make_stack

ONLY = {k: 0 for k in defs.WORK_KINDS}


class Flat:
    """A walled-off grass map owned by 'ada' with colonists of chosen preferences."""

    def __init__(self, size=20, colonists=({"Haul": 5},), water_column=None):
        self.world = World(seed=3, cells=SpriteCells())
        self.sim = Sim(self.world)
        grid = [bytearray([GRASS] * size) for _ in range(size)]
        if water_column is not None:
            for row in grid:
                row[water_column] = WATER
        self.area = self.world.add_area(Area("map_ada", size, size, grid, "Flat", "ada"))
        self.area.meta["home"] = [size // 2, size // 2]
        self.player = self.world.players["ada"] = Player("ada", "ada")
        self.player.home_area = "map_ada"
        self.pawns = []
        for i, prefs in enumerate(colonists):
            p = make_colonist(self.world, "map_ada", 2 + i, 2, "ada", f"C{i}", "Test", (10, 1), random.Random(i))
            p.c["work_preferences"]["preferences"] = dict(ONLY, **prefs)
            p.c["combat_disposition"] = "Brave"
            self.pawns.append(p)

    def run(self, ticks, until=None):
        for _ in range(ticks):
            self.sim.step()
            if until is not None and until():
                return True
        return until() if until else True

    def of_type(self, t):
        return [e for e in self.area.entities.values() if e.c.get("entity_type") == t]

    def count(self, item):
        return sum(e.c["item_stack"]["count"] for e in self.of_type(item) if "item_stack" in e.c)


def test_hauled_items_end_on_the_stockpile_and_nowhere_else():
    f = Flat()
    zone = f.sim.make_zone(f.area, 12, 12, 3, 3, "Stockpile", False, "ada")
    for x, n in ((5, 20), (6, 9)):
        s = make_stack(f.world, "map_ada", x, 8, "Log", n, "ada")
        f.world.set(s, "designated", {"kind": "Haul", "owner_id": "ada"})

    def stored():
        logs = f.of_type("Log")
        return f.count("Log") == 29 and all(12 <= e.pos["x"] < 15 and 12 <= e.pos["y"] < 15 for e in logs)

    assert f.run(2000, stored)
    assert all("designated" not in e.c for e in f.of_type("Log"))
    assert zone.id in f.area.entities


def test_chopping_mining_and_harvesting_yield_their_items():
    f = Flat(colonists=({"Chop": 5, "Mine": 4, "Harvest": 3},))
    tree = make_plant(f.world, "map_ada", 8, 5, "tree", 100.0)
    bush = make_plant(f.world, "map_ada", 9, 9, "berry_bush", 100.0)
    from quillmere_sandbox.worldgen import make_rock
    rock = make_rock(f.world, "map_ada", 12, 4, random.Random(1))
    for thing, kind in ((tree, "Chop"), (rock, "Mine"), (bush, "Harvest")):
        f.world.set(thing, "designated", {"kind": kind, "owner_id": "ada"})
    assert f.run(3000, lambda: f.count("Berries") > 0 and f.count("Stone") > 0 and f.count("Log") > 0)
    assert tree.id not in f.area.entities and rock.id not in f.area.entities
    assert f.count("Log") == defs.PLANTS["tree"]["logs_by_stage"][2]
    assert f.count("Stone") == defs.ROCK["stone"]
    # A berry bush regrows instead of disappearing; its fruit is no longer ready.
    assert bush.id in f.area.entities and bush.c["harvestable"]["harvestable"] is False
    assert f.pawns[0].c["skills"]["xp"]["Chop"] > 0


def test_construction_waits_for_materials_and_resumes():
    f = Flat(colonists=({"Construction": 5},))
    site = f.sim.new_site(f.area, "workbench", 10, 10, "ada", None)
    f.run(100)
    reason = site.c.get("suspended_work_order", {}).get("reason", "")
    assert "Waiting for materials" in reason and "4x Log" in reason
    make_stack(f.world, "map_ada", 4, 12, "Log", 10, "ada")
    f.run(300)
    assert "under_construction" in site.c, "suspended work stays suspended until resumed"
    f.world.set(site, "suspended_work_order", None)
    assert f.run(3000, lambda: "under_construction" not in site.c)
    assert site.c["workshop"]["workshop_type"] == "Carpentry" and site.c["blocking"] is True
    assert f.count("Log") == 6
    assert not f.area.passable(10, 10) and not f.area.passable(11, 10)


def test_workshop_crafts_from_inputs_within_its_pickup_radius():
    f = Flat(colonists=({"Craft": 5},))
    shop = f.sim.new_site(f.area, "workbench", 10, 10, "ada", None)
    f.sim.complete_building(shop)
    shop.c["workshop_state"]["queue"] += ["planks", "planks"]
    shop.c["workshop"]["queue_count"] = 2
    far = make_stack(f.world, "map_ada", 18, 18, "Log", 5, "ada")
    f.run(200)
    assert "in any stockpile" in shop.c["suspended_work_order"]["reason"]
    f.world.set(shop, "suspended_work_order", None)
    shop.c["workshop"]["pickup_radius"] = 3
    make_stack(f.world, "map_ada", 12, 12, "Log", 5, "ada")
    assert f.run(3000, lambda: not shop.c["workshop_state"]["queue"])
    assert f.count("Plank") == 4 and shop.c["workshop"]["queue_count"] == 0
    assert far.c["item_stack"]["count"] == 5, "logs outside the radius are left alone"


def test_plantings_are_planted_and_grow_through_their_stages():
    f = Flat(colonists=({"Growing": 5},))
    site = f.sim.new_planting(f.area, "cabbage", 9, 9, "ada")
    assert f.run(500, lambda: site.id not in f.area.entities)
    [crop] = f.of_type("Cabbage")
    stages = [crop.c["growable"]["stage"]]
    f.run(defs.PLANTS["cabbage"]["grow_ticks"] + 100,
          lambda: stages.append(crop.c["growable"]["stage"]) or crop.c["harvestable"]["harvestable"])
    assert sorted(set(stages)) == [0, 1, 2] and stages == sorted(stages)
    assert crop.c["harvestable"]["harvestable"] and crop.sprite[0] == "cabbage_stage_2"


def test_building_with_an_interior_opens_onto_a_new_area():
    f = Flat(colonists=({},))
    walls = [[False] * 6 for _ in range(6)]
    walls[2][3] = True
    site = f.sim.new_site(f.area, "hut", 6, 6, "ada", {"walls": walls, "door_x": 1, "door_y": 5})
    f.sim.complete_building(site)
    inner = f.world.areas[site.s["interior"]]
    assert (inner.width, inner.height, inner.owner_id) == (6, 6, "ada")
    wall_tiles = {tuple(e.tiles()[0]) for e in inner.entities.values() if e.c.get("entity_type") == "Wall"}
    assert (3, 2) in wall_tiles and (0, 0) in wall_tiles and (1, 5) not in wall_tiles
    [exit_] = [e for e in inner.entities.values() if "teleporter" in e.c]
    assert exit_.pos["x"] == 1 and exit_.pos["y"] == 5 and exit_.c["teleporter"]["to_area"] == "map_ada"
    [door] = [e for e in f.area.entities.values() if e.c.get("teleporter", {}).get("to_area") == inner.id]
    assert (door.pos["x"], door.pos["y"]) == (6, 7)
    # A colonist can walk in through the door.
    p = f.pawns[0]
    segs = f.sim.route_to(p, inner.id, {(2, 2)})
    assert [a for a, _ in segs] == ["map_ada", inner.id]


def test_needs_drive_eating_and_sleeping():
    f = Flat(colonists=({},))
    p = f.pawns[0]
    p.c["hunger"]["current"] = 70.0
    make_stack(f.world, "map_ada", 9, 3, "Berries", 10, "ada")
    assert f.run(600, lambda: p.c["hunger"]["current"] < 20)
    assert f.count("Berries") < 10
    p.c["tiredness"]["current"] = 90.0
    assert f.run(200, lambda: "sleeping" in p.c)
    assert f.run(2000, lambda: "sleeping" not in p.c)
    assert p.c["tiredness"]["current"] <= 6


def test_goblins_and_colonists_fight_until_one_side_gives_way():
    f = Flat(colonists=({},))
    p = f.pawns[0]
    g = make_goblin(f.world, "map_ada", 6, 2, random.Random(2))
    g.c["combat_disposition"] = "Brave"
    assert f.run(2000, lambda: g.id not in f.area.entities or p.s.get("downed"))
    assert p.c["vitality"]["current"] < 100.0


def test_zones_designate_what_lies_in_them():
    f = Flat(colonists=())
    tree = make_plant(f.world, "map_ada", 3, 3, "tree", 100.0)
    young = make_plant(f.world, "map_ada", 4, 3, "tree", 10.0)
    outside = make_plant(f.world, "map_ada", 9, 9, "tree", 100.0)
    f.sim.make_zone(f.area, 2, 2, 4, 4, "Forestry", True, "ada")
    f.run(60)
    assert tree.c["designated"] == {"kind": "Chop", "owner_id": "ada"}
    assert "designated" not in young.c and "designated" not in outside.c
    sown = [e for e in f.area.entities.values() if e.s.get("planting") == "tree"]
    assert sown and all(2 <= e.pos["x"] < 6 and 2 <= e.pos["y"] < 6 for e in sown)


def test_goals_plan_work_for_a_faction():
    f = Flat(colonists=())
    f.player.goals = [("LogReserve", "map_ada"), ("WorkbenchInfrastructure", "map_ada")]
    for x in range(3, 9):
        make_plant(f.world, "map_ada", x, 15, "tree", 100.0)
    f.run(60)
    chop = [e for e in f.area.entities.values() if e.c.get("designated", {}).get("kind") == "Chop"]
    assert len(chop) == 4
    assert any(e.s.get("building") == "workbench" for e in f.area.entities.values())
    assert f.sim.stockpile_tiles("map_ada", "ada")


def test_deltas_say_what_changed_and_nothing_more():
    f = Flat(colonists=({},))
    f.world.take_deltas()
    p = f.pawns[0]
    f.sim.start_walk(p, [("map_ada", [(3, 3), (4, 4), (5, 5)])])
    f.world.take_deltas()
    f.world.move(p, 3, 3)
    stack = make_stack(f.world, "map_ada", 7, 7, "Log", 3)
    f.world.remove(stack)
    tree = make_plant(f.world, "map_ada", 8, 8, "tree", 100.0)
    f.world.move(tree, 8, 9)
    assert f.world.take_deltas() == {"map_ada": [(p.id, "pos"), (stack.id, "destroy"), (tree.id, "full")]}
    assert f.world.take_deltas() == {}


def test_save_is_atomic_and_round_trips(tmp_path, monkeypatch):
    world = World(seed=11, cells=SpriteCells())
    player = world.players["ada"] = Player("ada", "ada")
    found_colony(world, player, "Isle", [("A", "B", (10, 1))], size=48)
    world.tick = 1234
    persistence.save(world, str(tmp_path))
    before = (tmp_path / "world.json").read_bytes()
    back = persistence.load(str(tmp_path), SpriteCells())
    for area_id, area in world.areas.items():
        assert {e.id: world.snapshot(e) for e in area.entities.values()} == \
            {e.id: back.snapshot(e) for e in back.areas[area_id].entities.values()}
        assert back.areas[area_id].grid == area.grid
    assert back.tick == 1234 and back.players["ada"].home_area == player.home_area

    def disk_full(fd):
        raise OSError(28, "No space left on device")

    world.tick = 99999
    monkeypatch.setattr(persistence.os, "fsync", disk_full)
    with pytest.raises(OSError):
        persistence.save(world, str(tmp_path))
    assert (tmp_path / "world.json").read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["world.json"]


@pytest.mark.parametrize("content, complaint", [
    (b"{not json", "damaged"),
    (b'{"format": "something-else"}', "not a sandbox world"),
    (b'{"format": "quillmere-sandbox-world", "version": 1}', "damaged"),
])
def test_a_damaged_save_is_refused_not_replaced(tmp_path, content, complaint):
    (tmp_path / "world.json").write_bytes(content)
    with pytest.raises(persistence.LoadError) as err:
        persistence.load(str(tmp_path), SpriteCells())
    assert complaint in str(err.value)
    assert (tmp_path / "world.json").read_bytes() == content


def test_a_full_size_island_ticks_well_within_budget():
    world = World(seed=5, cells=SpriteCells())
    sim = Sim(world)
    for name in ("ada", "bo"):
        p = world.players[name] = Player(name, name)
        area = found_colony(world, p, name, [("A", "", (10, 1)), ("B", "", (11, 1)), ("C", "", (12, 1))])
        p.goals = [("LogReserve", area.id), ("FoodStockpile", area.id), ("WorkbenchInfrastructure", area.id)]
    entities = sum(len(a.entities) for a in world.areas.values())
    assert entities > 5000
    for _ in range(100):
        sim.step()
    world.take_deltas()
    times = []
    for _ in range(300):
        # The tick's own processor time: on a loaded machine the wall clock
        # also counts the time other processes had the processor.
        start = time.thread_time()
        sim.step()
        world.take_deltas()
        times.append((time.thread_time() - start) * 1000)
    mean = sum(times) / len(times)
    # On a loaded machine a tick's processor time now and then reads many times what the tick does (108
    # ms once, against 2 ms on average): the slowest ticks but three speak for the simulation.
    p99 = sorted(times)[len(times) * 99 // 100]
    # 10 ticks a second leave 100 ms each; the rest of the time goes to players.
    assert mean < 25 and p99 < 100, f"mean {mean:.1f} ms, 99th percentile {p99:.1f} ms per tick"


def test_a_new_colony_starts_on_open_grass_with_trees_berries_and_rocks_in_sight():
    # The first screen at zoom 3 shows about 16 tiles each way of the landing site, past the toolbar.
    sight = 16
    wanted = {"tree": 8, "berry_bush": 3, "rock": 3}
    for seed in range(20):
        world = World(seed=seed, cells=SpriteCells())
        player = world.players["ada"] = Player("ada", "ada")
        area = found_colony(world, player, "Isle", [("A", "", (10, 1)), ("B", "", (11, 1)), ("C", "", (12, 1))])
        cx, cy = area.meta["home"]
        seen = {kind: 0 for kind in wanted}
        for e in area.entities.values():
            p = e.pos
            if not p or max(abs(p["x"] - cx), abs(p["y"] - cy)) > sight:
                continue
            kind = "rock" if e.s.get("rock") else e.s.get("plant")
            if e.s.get("colonist"):
                assert area.kind_at(p["x"], p["y"]) == GRASS, f"seed {seed}: a colonist starts off the grass"
            if kind in seen:
                seen[kind] += 1
        assert all(seen[k] >= n for k, n in wanted.items()), f"seed {seed}: only {seen} in sight"
        # Open: no stone walls in the landing site's first ten tiles around.
        stone = [(x, y) for y in range(cy - 10, cy + 11) for x in range(cx - 10, cx + 11)
                 if math.hypot(x - cx, y - cy) <= 10 and area.kind_at(x, y) not in (GRASS, DIRT)]
        assert not stone, f"seed {seed}: {len(stone)} tiles of other ground than grass near the start"
