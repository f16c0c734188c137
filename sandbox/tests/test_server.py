"""The server over real WebSocket connections, driven the way the game client
drives it; every message received is decoded strictly."""

import asyncio
import os

import msgpack
import pytest
import websockets

from conftest import Client
from quillmere_sandbox import codec
from quillmere_sandbox.worldgen import COMMONS_ID


def far_grass(client, area_id, origin, distance):
    """A free grass tile `distance` tiles from origin, so a walk there takes a while."""
    taken = {(e["position"]["x"], e["position"]["y"]) for e in client.entities(area_id).values()}
    grid = client.meta[area_id]["grid"]
    for d in range(distance, distance + 10):
        for x, y in sorted((origin["x"] + dx, origin["y"] + dy) for dx in (-d, 0, d) for dy in (-d, 0, d)):
            if 0 <= y < len(grid) and 0 <= x < len(grid[0]) and grid[y][x] == "Grass" and (x, y) not in taken:
                return x, y
    raise AssertionError("no free grass tile")


def near(e, x, y):
    p = e["position"]
    return max(abs(p["x"] - x), abs(p["y"] - y))


@pytest.mark.parametrize("forms", ["positional", "named", "mixed"])
def test_first_session_from_connect_to_the_map(world_server, forms):
    async def body(server):
        c = await Client.open(server.port, "ada")
        assert c.player_id == "ada"
        area = await c.new_colony("Brumeveil")
        meta = c.meta[area]
        assert (meta["map_display_name"], meta["map_owner_id"]) == ("Brumeveil", "ada")
        assert len(meta["grid"]) == meta["map_height"] and all(len(r) == meta["map_width"] for r in meta["grid"])
        kinds = {k for row in meta["grid"] for k in row}
        assert {"Water", "Grass", "Sand"} <= kinds
        types = {e.get("entity_type") for e in c.entities(area).values()}
        assert {"Tree", "Berry bush", "Log", "Teleporter", "Portal", "Colonist"} <= types
        pawns = c.mine(area)
        assert [p["name"]["full"] for p in pawns] == ["Ada Reed", "Bram Oakes", "Cleo Pike"]
        for i, p in enumerate(pawns):
            assert (p["render"]["sprite_x"], p["render"]["sprite_y"]) == (10 + i, 1)
            assert p["hunger"] and p["tiredness"] and p["mood"] and p["skills"]["xp"]
            assert set(p["work_preferences"]["preferences"]) == {
                "Harvest", "Chop", "Mine", "Haul", "Construction", "Growing", "Craft"}
        await c.send("GetMyColonists")
        got = await c.expect("MyColonists")
        assert sorted(e["id"] for e in got["colonists"]) == [p["id"] for p in pawns]
        await c.expect("WorldClock", timeout=3)

        state = next(r[0][1] for r in c.raw if isinstance(r, codec.Pairs) and r[0][0] in (4, "AreaState", b"AreaState"))
        if forms == "positional":
            assert isinstance(state, list) and isinstance(state[1][0], list)
        elif forms == "named":
            assert isinstance(state, codec.Pairs)
        await c.close()

        again = await Client.open(server.port, "ada")
        await again.send("CheckPlayer")
        assert await again.expect("PlayerStatus") == {"is_new": False, "starting_area_id": area}
        await again.close()

    world_server(body, forms=forms)


def test_move_walks_step_by_step_and_through_the_teleporter(world_server):
    """A walk reaches subscribers one tile per update, in both areas of a walk
    through a gate. Updates are read in the order they arrived: one taken out
    of turn (an update sent before the order, say) would put an old position
    after a newer one."""
    async def body(server):
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        ada = c.mine(area)[0]
        # What came before this point is already in the mirror.
        c.inbox = [(n, m) for n, m in c.inbox if n != "StateUpdate"]
        x, y = c.entities(area)[ada["id"]]["position"]["x"], c.entities(area)[ada["id"]]["position"]["y"]
        seen = []   # (area, delta kind, position, move_path or None) of ada, in arrival order

        def take(cl):
            for n, m in cl.inbox:
                if n == "StateUpdate":
                    for ev in m["events"]:
                        kind, value = ev["delta"]
                        if ev["id"] == ada["id"] and kind == "Position":
                            seen.append((m["area_id"], kind, value, None))
                        elif ev["id"] == ada["id"] and kind == "Full":
                            seen.append((m["area_id"], kind, value["position"], value.get("move_path")))
            cl.inbox = [(n, m) for n, m in cl.inbox if n != "StateUpdate"]

        def at(area_id, tx, ty):
            def pred(cl):
                take(cl)
                p = cl.entities(area_id).get(ada["id"], {}).get("position")
                return p is not None and (p["x"], p["y"]) == (tx, ty)
            return pred

        def tiles(area_id, start):
            """The distinct tiles ada was seen on in one area, from `start`."""
            out = [start]
            for a, _, p, _ in seen:
                if a == area_id and (p["x"], p["y"]) != out[-1]:
                    out.append((p["x"], p["y"]))
            return out

        def one_apart(steps):
            return all(max(abs(a[0] - b[0]), abs(a[1] - b[1])) == 1 for a, b in zip(steps, steps[1:]))

        assert await c.answer("Move", entity_id=ada["id"], x=x - 3, y=y + 3, area_id=area) == ("Ok", None)
        await c.until(at(area, x - 3, y + 3))
        paths = [mp for _, _, _, mp in seen if mp]
        assert paths and paths[0]["segments"][0]["steps"][-1] == (x - 3, y + 3)
        steps = tiles(area, (x, y))
        assert steps[-1] == (x - 3, y + 3) and len(steps) >= 4 and one_apart(steps), steps

        # Across areas: walk into the commons through the island's teleporter.
        gate = next(e for e in c.entities(area).values()
                    if e.get("teleporter") and e["teleporter"]["to_area"] == COMMONS_ID)
        await c.ok("SubscribeToArea", area_id=COMMONS_ID)
        await c.send("FetchAreaState", area_id=COMMONS_ID)
        await c.expect("AreaState", lambda m: m["area_id"] == COMMONS_ID)
        del seen[:]
        await c.ok("Move", entity_id=ada["id"], x=30, y=34, area_id=COMMONS_ID)
        await c.until(at(COMMONS_ID, 30, 34), timeout=30)
        assert ada["id"] not in c.entities(area)
        on_island = tiles(area, (x - 3, y + 3))
        t = gate["teleporter"]
        arrival = next((p["x"], p["y"]) for a, _, p, _ in seen if a == COMMONS_ID)
        in_commons = tiles(COMMONS_ID, arrival)
        assert on_island[-1] == (gate["position"]["x"], gate["position"]["y"]) and one_apart(on_island), on_island
        assert arrival == (t["to_x"], t["to_y"]) and in_commons[-1] == (30, 34) and one_apart(in_commons), in_commons
        # Plain steps travel as Position deltas, not whole snapshots (a step
        # is sent in full only when something else about ada changed with it).
        assert [k for _, k, _, _ in seen].count("Position") >= 2

    world_server(body)


def test_designated_tree_is_chopped_into_logs(world_server):
    async def body(server):
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        pawns = c.mine(area)
        home = pawns[0]["position"]
        tree = min((e for e in c.entities(area).values() if e.get("choppable") and not e.get("designated")),
                   key=lambda e: (near(e, home["x"], home["y"]), e["id"]))
        for p in pawns:
            await c.ok("SetWorkPreferences", entity_id=p["id"], preferences={
                "Chop": 5, "Harvest": 0, "Mine": 0, "Haul": 0, "Construction": 0, "Growing": 0, "Craft": 0})
        await c.ok("CreateDesignation", entity_id=tree["id"], kind="Chop")
        await c.until(lambda cl: cl.entities(area).get(tree["id"], {}).get("designated") is not None)
        tx, ty = tree["position"]["x"], tree["position"]["y"]

        def logs_where_the_tree_stood(cl):
            ents = cl.entities(area)
            return tree["id"] not in ents and any(
                e.get("entity_type") == "Log" and near(e, tx, ty) <= 1 for e in ents.values())

        await c.until(logs_where_the_tree_stood, timeout=30)

    world_server(body)


def test_mirror_built_from_deltas_matches_a_fresh_snapshot(world_server):
    async def body(server):
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        pawns = c.mine(area)
        home = pawns[0]["position"]
        await c.ok("CreateZone", area_id=area, x=home["x"] - 6, y=home["y"] + 3, width=4, height=4,
                   zone_type="Stockpile", replant_trees=False)
        trees = sorted((e for e in c.entities(area).values() if e.get("choppable")),
                       key=lambda e: (near(e, home["x"], home["y"]), e["id"]))[:3]
        for t in trees:
            await c.ok("CreateDesignation", entity_id=t["id"], kind="Chop")
        await c.ok("Move", entity_id=pawns[2]["id"], x=home["x"] + 2, y=home["y"] - 4, area_id=area)
        await c.ok("DebugSpawnGoblin", area_id=area, x=home["x"] + 8, y=home["y"])
        end = asyncio.get_running_loop().time() + 4
        while asyncio.get_running_loop().time() < end:
            await c.pump(5)
        mirror = c.entities(area)
        await c.send("FetchAreaState", area_id=area)
        fresh = await c.expect("AreaState", lambda m: m["area_id"] == area)
        # Orders are handled between ticks, so every delta sent before the
        # snapshot describes the same instant the snapshot does.
        fresh_ids = {e["id"]: e for e in fresh["entities"]}
        assert set(fresh_ids) == set(mirror)
        for eid, e in fresh_ids.items():
            assert mirror[eid] == e, eid

    world_server(body, tick_hz=50.0)


def test_refusals_protect_other_players_things(world_server):
    async def body(server):
        a = await Client.open(server.port, "ada")
        area_a = await a.new_colony()
        b = await Client.open(server.port, "bo")
        area_b = await b.new_colony("Other")
        ents = a.entities(area_a)
        pawn_a = a.mine(area_a)[0]
        tree_a = next(e for e in ents.values() if e.get("choppable"))
        portal_a = next(e for e in ents.values() if e.get("portal_link"))
        portal_b = next(e for e in b.entities(area_b).values() if e.get("portal_link"))
        await a.ok("CreateConstruction", area_id=area_a, building_type="wall", x=pawn_a["position"]["x"] + 2,
                   y=pawn_a["position"]["y"] - 4, interior_layout=None)
        await a.until(lambda cl: any(e.get("under_construction") for e in cl.entities(area_a).values()))
        site_a = next(e for e in a.entities(area_a).values() if e.get("under_construction"))
        cases = [
            ("Move", dict(entity_id=pawn_a["id"], x=1, y=1, area_id=area_a), "do not own"),
            ("SetWorkPreferences", dict(entity_id=pawn_a["id"], preferences={"Chop": 1}), "do not own"),
            ("CreateDesignation", dict(entity_id=tree_a["id"], kind="Chop"), "map"),
            ("TagLeisure", dict(entity_id=tree_a["id"], quality=None), "map"),
            ("CreateZone", dict(area_id=area_a, x=1, y=1, width=2, height=2, zone_type="Haul",
                                replant_trees=False), "do not own"),
            ("CreateConstruction", dict(area_id=area_a, building_type="wall", x=3, y=3, interior_layout=None),
             "do not own"),
            ("CancelConstruction", dict(entity_id=site_a["id"]), "do not own"),
            ("CreatePlanting", dict(area_id=area_a, plant_type="tree", x=3, y=3), "do not own"),
            ("RenameOwnedMap", dict(area_id=area_a, display_name="Mine now"), "do not own"),
            ("AddFactionGoal", dict(def_id="LogReserve", area_id=area_a), "do not own"),
            ("DebugSpawnGoblin", dict(area_id=area_a, x=3, y=3), "ada's map"),
            ("SetPortalOpen", dict(portal_id=portal_a["id"], is_open=False), "do not own"),
            ("OfferPortalLink", dict(from_portal_id=portal_a["id"], to_portal_id=portal_b["id"]), "do not own"),
            ("BreakPortalLink", dict(portal_id=portal_a["id"]), "do not own"),
            ("ResumeSuspendedWork", dict(entity_id=site_a["id"]), "do not own"),
            # Plain mistakes by the owner of the things.
            ("RemoveZone", dict(entity_id=portal_b["id"]), "not a zone"),
            ("CreateDesignation", dict(entity_id=portal_b["id"], kind="Chop"), "cannot be designated"),
            ("CreateDesignation", dict(entity_id=portal_b["id"], kind="Burn"), "Unknown designation"),
            ("CreateConstruction", dict(area_id=area_b, building_type="castle", x=3, y=3,
                                        interior_layout=None), "Unknown building"),
            ("CreateZone", dict(area_id=area_b, x=60, y=60, width=10, height=10, zone_type="Haul",
                                replant_trees=False), "outside"),
            ("Move", dict(entity_id="e999999", x=1, y=1, area_id=area_b), "no entity"),
            ("GoToArea", dict(area_id="map_nowhere"), "no area"),
            ("SetWorkPreferences", dict(entity_id=b.mine(area_b)[0]["id"], preferences={"Chop": 9}), "0 to 5"),
            ("InitializeNewPlayer", dict(island_name="Again", colonists=[]), "already have a colony"),
            ("AddFactionGoal", dict(def_id="WorldPeace", area_id=area_b), "Unknown goal"),
        ]
        before = await a.ok("FetchAreaState", area_id=area_a)
        for name, fields, text in cases:
            n, m = await b.answer(name, **fields)
            assert n == "Error" and text in m["message"], (name, n, m)
        after = await a.ok("FetchAreaState", area_id=area_a)
        owned = lambda st: {e["id"]: (e.get("owner_id"), e.get("designated"), e.get("portal_link"))  # noqa: E731
                            for e in st["entities"]}
        assert owned(after) == owned(before)
        assert after["map_display_name"] == before["map_display_name"]

    world_server(body)


@pytest.mark.parametrize("data", [
    b"\xc1",
    b"\x81\xa4Move\x93\xa2e7\xfd\xa2a1",
    msgpack.packb({"Move": ["e7", "x", 1, "a1"]}),
    msgpack.packb({"Teleport": ["e1"]}),
    msgpack.packb({77: None}),
    msgpack.packb({"CreateZone": ["a", 0, 0, 2 ** 40, 1, "Haul", False]}),
    msgpack.packb([1, 2, 3]),
    b"\x91" * 3000 + b"\xc0",
    b"\xdd\xff\xff\xff\xff",
    "Ping",
])
def test_bad_input_is_answered_and_the_connection_lives_on(world_server, data):
    async def body(server):
        c = await Client.open(server.port, "ada")
        await c.send_raw(data)
        assert "message" in await c.expect("Error")
        await c.send("Ping")
        await c.expect("Pong")

    world_server(body)


def test_oversized_message_closes_only_that_connection(world_server):
    async def body(server):
        c = await Client.open(server.port, "ada")
        await c.send_raw(msgpack.packb({"Connect": ["x" * (2 << 20)]}))
        with pytest.raises(websockets.ConnectionClosed):
            for _ in range(3):
                await c.pump(5)
        other = await Client.open(server.port, "bo")
        await other.send("Ping")
        await other.expect("Pong")

    world_server(body)


def test_orders_before_connect_and_a_second_connect_are_refused(world_server):
    async def body(server):
        ws = await websockets.connect(f"ws://127.0.0.1:{server.port}")
        c = Client(ws)
        n, m = await c.answer("CheckPlayer")
        assert n == "Error" and "Connect first" in m["message"]
        await c.send("Connect", player_name="ada")
        await c.expect("Welcome")
        await c.send("Connect", player_name="eve")
        assert "Already connected" in (await c.expect("Error"))["message"]
        n, m = await c.answer("CreateZone", area_id=COMMONS_ID, x=1, y=1, width=1, height=1, zone_type="Haul",
                              replant_trees=False)
        assert n == "Error" and "embark first" in m["message"]

    world_server(body)


def test_save_and_load_keep_players_maps_and_names(world_server, tmp_path):
    data_dir = str(tmp_path / "kept")

    async def first(server):
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        await c.ok("RenameOwnedMap", area_id=area, display_name="  Havre Lointain  ")
        await c.expect("MapMetaUpdated")
        assert c.meta[area]["map_display_name"] == "Havre Lointain"
        assert await c.answer("SaveGame") == ("SaveComplete", None)
        assert os.path.exists(os.path.join(data_dir, "world.json"))
        first.counts = {a: len(x.entities) for a, x in server.world.areas.items()}
        first.area = area

    async def second(server):
        assert {a: len(x.entities) for a, x in server.world.areas.items()} == first.counts
        c = await Client.open(server.port, "ada")
        await c.send("CheckPlayer")
        assert (await c.expect("PlayerStatus"))["starting_area_id"] == first.area
        state = await c.ok("GoToArea", area_id=first.area)
        assert state["map_display_name"] == "Havre Lointain"
        assert len(c.mine(first.area)) == 3
        commons = await c.ok("GoToArea", area_id=COMMONS_ID)
        assert [e["teleporter"]["label"] for e in commons["entities"] if e.get("teleporter")] == [
            "To Havre Lointain"]

    world_server(first, data_dir=data_dir)
    world_server(second, data_dir=data_dir, seed=12345)


def test_portals_link_two_players_islands(world_server):
    async def body(server):
        a = await Client.open(server.port, "ada")
        area_a = await a.new_colony()
        b = await Client.open(server.port, "bo")
        area_b = await b.new_colony("Bo Isle")
        pa = next(e for e in a.entities(area_a).values() if e.get("portal_link"))
        pb = next(e for e in b.entities(area_b).values() if e.get("portal_link"))

        listed = (await a.ok("ListAvailablePortals"))["portals"]
        assert [(p["portal_id"], p["status"], p["owner_player_id"]) for p in listed] == [(pb["id"], "Free", "bo")]
        def offers(cl, area, portal):
            return cl.entities(area)[portal["id"]]["pending_portal_offers"]

        # An offer can be withdrawn or turned down; both sides then forget it.
        for undo in ("cancel", "reject"):
            await a.ok("OfferPortalLink", from_portal_id=pa["id"], to_portal_id=pb["id"])
            await b.until(lambda cl: offers(cl, area_b, pb)["incoming"])
            if undo == "cancel":
                await a.ok("CancelPortalOffer", from_portal_id=pa["id"])
            else:
                await b.ok("RejectPortalLink", my_portal_id=pb["id"], from_portal_id=pa["id"])
            await b.until(lambda cl: not offers(cl, area_b, pb)["incoming"])
            await a.until(lambda cl: offers(cl, area_a, pa)["outgoing"] is None)

        await a.ok("OfferPortalLink", from_portal_id=pa["id"], to_portal_id=pb["id"])
        assert (await a.ok("ListAvailablePortals"))["portals"][0]["status"] == "PendingIncomingFromMe"
        assert (await b.ok("ListAvailablePortals"))["portals"][0]["status"] == "PendingOutgoingToMe"
        await b.until(lambda cl: cl.entities(area_b)[pb["id"]]["pending_portal_offers"]["incoming"])
        assert b.entities(area_b)[pb["id"]]["pending_portal_offers"]["incoming"] == [
            {"portal_id": pa["id"], "player_id": "ada"}]
        n, m = await a.answer("AcceptPortalLink", my_portal_id=pa["id"], from_portal_id=pb["id"])
        assert n == "Error" and "no offer" in m["message"]
        await b.ok("AcceptPortalLink", my_portal_id=pb["id"], from_portal_id=pa["id"])
        await a.until(lambda cl: cl.entities(area_a)[pa["id"]]["teleporter"]["to_area"] == area_b)
        assert a.entities(area_a)[pa["id"]]["pending_portal_offers"]["outgoing"] is None

        # A colonist of ada walks over to bo's island.
        ada = a.mine(area_a)[0]
        await a.ok("GoToArea", area_id=area_b)
        far = far_grass(b, area_b, pb["position"], 9)
        await a.ok("Move", entity_id=ada["id"], x=far[0], y=far[1], area_id=area_b)
        await a.until(lambda cl: ada["id"] in cl.entities(area_b), timeout=30)

        def route_home():
            # Read where the order left it: a Move plans its route at once, and the walker may be
            # several steps further by the time an update about it arrives on a busy machine.
            path = server.world.entity(ada["id"]).c.get("move_path")
            return path and [s["area"] for s in path["segments"]]

        def stand_still():
            here = server.world.entity(ada["id"]).pos
            return a.ok("Move", entity_id=ada["id"], x=here["x"], y=here["y"], area_id=here["area"])

        # The way home goes through the portal while it is open, and round by
        # the commons once bo has closed its side. She is stopped in between, so
        # she is still on bo's island when the second route is planned; the world
        # does not tick until she is, since a busy machine may give this test its
        # turn only after the server has caught up on enough ticks to walk her home.
        home_a = a.mine(area_a)[1]["position"]
        ticking = server.step
        server.step = lambda: None
        try:
            await a.ok("Move", entity_id=ada["id"], x=home_a["x"], y=home_a["y"] - 3, area_id=area_a)
            assert route_home() == [area_b, area_a]
            await stand_still()
        finally:
            server.step = ticking
        assert server.world.entity(ada["id"]).pos["area"] == area_b
        await b.ok("SetPortalOpen", portal_id=pb["id"], is_open=False)
        await a.ok("Move", entity_id=ada["id"], x=home_a["x"], y=home_a["y"] - 3, area_id=area_a)
        assert route_home() == [area_b, COMMONS_ID, area_a]
        await b.ok("BreakPortalLink", portal_id=pb["id"])
        await a.until(lambda cl: cl.entities(area_a)[pa["id"]]["teleporter"]["to_area"] == "")

    world_server(body)


def test_goals_debug_meta_and_spawns(world_server):
    async def body(server):
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        got = await c.ok("AddFactionGoal", def_id="LogReserve", area_id=area)
        assert got == {"goals": [{"def_id": "LogReserve", "area_id": area}]}
        n, m = await c.answer("AddFactionGoal", def_id="LogReserve", area_id=area)
        assert n == "Error" and "already" in m["message"]
        await c.until(lambda cl: any(e.get("designated", {}) and e["designated"]["kind"] == "Chop"
                                     for e in cl.entities(area).values()))
        assert (await c.ok("RemoveFactionGoal", def_id="LogReserve", area_id=area)) == {"goals": []}

        await c.ok("DebugSpawnFaction", faction_id="", colonist_count=0)
        meta = await c.ok("GetDebugWorldMeta")
        assert area in meta["area_ids"] and COMMONS_ID in meta["area_ids"] and len(meta["area_ids"]) == 3
        assert meta["connections"] == [{"player_name": "ada", "conn_id": 1, "subscribed_areas": [area]}]
        assert meta["ecs_entities"] == sum(len(a.entities) for a in server.world.areas.values())
        faction_area = next(a for a in meta["area_ids"] if a not in (area, COMMONS_ID))
        state = await c.ok("GoToArea", area_id=faction_area)
        assert len([e for e in state["entities"] if e.get("pawn")]) == 3

        home = c.mine(area)[0]["position"]
        await c.ok("DebugSpawnGoblin", area_id=area, x=home["x"] + 3, y=home["y"] + 3)
        await c.until(lambda cl: any(e.get("hostile") for e in cl.entities(area).values()))

    world_server(body)


def arbitrary(t, rng, words):
    """A well-formed but arbitrary value of a declared type."""
    if isinstance(t, codec.Opt):
        return None if rng.random() < 0.3 else arbitrary(t.inner, rng, words)
    if isinstance(t, codec.Text):
        return rng.choice(words)
    if isinstance(t, codec.Bool):
        return rng.random() < 0.5
    if isinstance(t, codec.Int):
        return rng.choice([t.lo, t.hi, 0, 1, 2, 5, 30, 33, 50, 63, 64, t.hi // 2])
    if isinstance(t, codec.F64):
        return rng.choice([0.0, 0.5, 1.0, -3.0, 1e300, float("inf"), float("nan")])
    if isinstance(t, codec.List):
        return [arbitrary(t.inner, rng, words) for _ in range(rng.randint(0, 3))]
    if isinstance(t, codec.Map):
        return {arbitrary(t.key, rng, words): arbitrary(t.value, rng, words) for _ in range(rng.randint(0, 3))}
    if isinstance(t, codec.Enum):
        return rng.choice(t.variants)
    if isinstance(t, codec.Record):
        return {f.name: arbitrary(f.type, rng, words) for f in t.fields}
    raise AssertionError(t)


def test_arbitrary_orders_never_break_the_server(world_server, caplog):
    async def body(server):
        import random
        rng = random.Random(9)
        c = await Client.open(server.port, "ada")
        area = await c.new_colony()
        words = (["", "x", area, COMMONS_ID, "Chop", "Haul", "Stockpile", "LogReserve", "planks", "wall", "hut",
                  "tree", "Log"] + rng.sample(sorted(c.entities(area)), 40))
        variants = [v for v in codec.ClientMessage.variants if v.name not in ("Connect", "SaveGame")]
        for _ in range(600):
            v = rng.choice(variants)
            fields = arbitrary(v.payload, rng, words) if v.payload else {}
            n, m = await c.answer(v.name, **fields)
            assert not (n == "Error" and "failed" in m["message"]), (v.name, fields, m)
        await c.send("Ping")
        await c.expect("Pong")
        tick = server.world.tick
        await c.expect("WorldClock", lambda m: m["tick"] > tick, timeout=5)

    world_server(body)
    assert not [r for r in caplog.records if r.levelname in ("ERROR", "CRITICAL")]
