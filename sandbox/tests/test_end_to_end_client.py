"""End to end with the real game client in a window: the client runs under Xvfb against a sandbox
server, and xdotool plays with real mouse and keyboard events. First a whole first session (type the
address and a name, connect, name the island, embark, reach the map), then a little play on the map:
rename the map through the HUD, select a colonist by clicking it, send it somewhere with a right
click, and zoom in with the wheel. Then the colony's work: drag a stockpile zone, designate trees for
chopping with C and a drag, drag a wall over four tiles, place a house after moving the door of its
interior, and save. The test checks the orders the server received and what they did to the world,
reads the selection, the zone and the designations back from screenshots and the toast from the
client's item log, and keeps screenshots of the map, the flyout and the interior editor.

The points clicked on the chrome are those of the client's fixed layout in its 1200 x 1200 window;
the GUI tests check that each point lies on its widget (tests/e2e/click_points.json). Points on the
map are computed from the client's camera rules: an area is first shown centred on its middle, a tile
is 8 points wide per zoom step, and the zoom starts at 3."""

import asyncio
import os
import subprocess
import time

from quillmere_sandbox import defs

from e2e_support import (SHOTS, ClientRun, Camera, Display, Orders, Screen, chebyshev, client_under_test, free_block,
                         colonist_set_to_walk, outline_on_screen, outlined, record_orders, run,
                         tree_block, until_done, wait_for)

SCREENSHOT = os.path.join(SHOTS, "first_session.png")
PLAYING = os.path.join(SHOTS, "playing.png")
FLYOUT = os.path.join(SHOTS, "flyout.png")
INTERIOR = os.path.join(SHOTS, "interior.png")
LIST_IN_FRONT = os.path.join(SHOTS, "build_list_over_stockpile.png")
TOOL_HINT = os.path.join(SHOTS, "tool_hint.png")

DESIGNATION = (255, 140, 0)    # the outline of an entity designated for work (drawn at alpha 200)
NEW_NAME = "  Sunlit Isle  "   # no letter of it is a key of the map (H, C, M, X, G, F, V, O, Z, B, P)


def test_first_session_and_play_in_the_real_client(world_server):
    client = client_under_test()
    display = Display()
    received = Orders()

    async def body(server):
        record_orders(server, received)
        async with ClientRun(display, client, "client") as c:
            hand, screen = c.hand, c.screen
            click_at, click, replace_text, client_log = hand.click_at, hand.click, hand.replace_text, c.log

            orders = received.named
            await c.first_session(server.port, "Ada", "Testholm", received)
            await run(display, "import", "-window", "root", SCREENSHOT)
            assert c.running(), "the client ended during the session"

            # Play on the map.
            world = server.world
            home = world.players["Ada"].home_area
            area = world.areas[home]
            camera = Camera(area)

            # Rename the map through the HUD's button and its dialog.
            await click("hud.rename")
            await replace_text("rename.name", NEW_NAME)
            await run(display, "xdotool", "key", "Return")
            await wait_for(lambda: orders("RenameOwnedMap"), "RenameOwnedMap")

            # Hold the colonists, and put one on a free tile away from the others.
            colonist, start, goal = colonist_set_to_walk(server, area, camera, "Ada")

            # Select it with a left click on its tile; until the client has its new position, a
            # click there selects nothing and is tried again.
            selected = f'[input] Selected: Some("{colonist.id}")'
            await until_done(lambda: click_at(*camera.centre(start)), lambda: selected in client_log(),
                             "the colonist's selection", patience=3.0)
            await outline_on_screen(screen, outlined(camera, start), os.path.join(SHOTS, "selected.png"))

            # Send it to the goal with a right click, and watch it walk there on the server.
            await click_at(*camera.centre(goal), button=3)
            await wait_for(lambda: orders("Move"), "the Move order")
            trail = [start]

            def walked():
                p = (colonist.pos["x"], colonist.pos["y"])
                if p != trail[-1]:
                    trail.append(p)
                return p == goal

            await wait_for(walked, "the colonist's walk to the goal")

            # One notch of the wheel over the map zooms in one step about the window's middle.
            await run(display, "xdotool", "mousemove", "--window", c.window, *map(str, camera.centre(goal)),
                      "click", "4")
            camera.zoom = 4.0
            await outline_on_screen(screen, outlined(camera, goal), PLAYING)
            assert c.running(), "the client ended during the session"

            # The colony's work, at zoom 4.
            key = hand.key

            async def drag(tiles):
                await hand.drag([camera.centre(t) for t in tiles])

            colonist_tiles = [(e.pos["x"], e.pos["y"]) for e in world.colonists_of("Ada")]

            # A stockpile zone of 3 x 2 tiles, dragged from one corner to the other.
            zone_at = free_block(area, camera, 3, 2, colonist_tiles)
            zone_end = (zone_at[0] + 2, zone_at[1] + 1)
            zx0, zy0 = camera.corner(zone_at)
            inside = (round(zx0 + 4), round(zy0 + 4), round(zx0 + 3 * camera.tile - 4),
                      round(zy0 + 2 * camera.tile - 4))
            before = Screen.mean(await screen.shot(os.path.join(SHOTS, "before_zone.png")), inside)
            await click("toolbar.zones")
            await click("zones.stockpile")
            await run(display, "import", "-window", "root", FLYOUT)
            await drag([zone_at, (zone_at[0] + 1, zone_at[1] + 1), zone_end])
            await wait_for(lambda: orders("CreateZone"), "the CreateZone order")
            assert orders("CreateZone") == [{"area_id": home, "x": zone_at[0], "y": zone_at[1], "width": 3,
                                             "height": 2, "zone_type": "Stockpile", "replant_trees": False}]
            await wait_for(lambda: any("zone" in e.c for e in area.entities_at(*zone_at)), "the zone in the world")

            # The overlay tints the zone's tiles blue once the zone has come back to the client.
            async def tinted():
                after = Screen.mean(await screen.shot(os.path.join(SHOTS, "zone.png")), inside)
                return (after[2] - after[0]) - (before[2] - before[0]) >= 10

            end = time.monotonic() + 30
            while not await tinted():
                assert time.monotonic() < end, "the stockpile's overlay is not drawn"
                await asyncio.sleep(0.2)
            await click("toolbar.zones")  # closes the flyout

            # With nothing selected, C arms the bulk Chop tool (with a selection it would designate
            # that), and a drag designates every tree the rectangle touches. A click on free ground
            # clears the selection first.
            (tx, ty), trees = tree_block(area, camera)
            ground = free_block(area, camera, 1, 1, colonist_tiles + [zone_at, zone_end])
            await click_at(*camera.centre(ground))
            await wait_for(lambda: client_log().rstrip().endswith("[input] Selected: None at ({}, {})".format(*ground)),
                           "the selection cleared")
            await key("c")
            await wait_for(lambda: "[input] Bulk Chop: drag rectangle on map" in client_log(), "the Chop tool")
            await drag([(tx, ty), (tx + 1, ty + 1), (tx + 2, ty + 2)])
            await wait_for(lambda: len(orders("CreateDesignation")) >= len(trees), "the designations")
            chops = orders("CreateDesignation")
            assert sorted(m["entity_id"] for m in chops) == sorted(trees), (chops, trees)
            assert all(m["kind"] == "Chop" for m in chops), chops
            await wait_for(lambda: all("designated" in world.entity(t).c for t in trees), "designated trees")
            bx0, by0 = camera.corner((tx, ty))
            block = (round(bx0 - 4), round(by0 - 4), round(bx0 + 3 * camera.tile + 4),
                     round(by0 + 3 * camera.tile + 4))
            end = time.monotonic() + 30
            while Screen.count(await screen.shot(os.path.join(SHOTS, "designated.png")), block, DESIGNATION, 60) < 40:
                assert time.monotonic() < end, "the designation outlines are not drawn"
                await asyncio.sleep(0.2)

            # B opens the build list; its "Wooden wall" row arms the wall, and a drag over four
            # tiles orders a wall on each, once.
            busy = colonist_tiles + [zone_at, zone_end] + [(tx + 1, ty + 1)]
            wall_at = free_block(area, camera, 4, 1, busy)
            walls = [(wall_at[0] + i, wall_at[1]) for i in range(4)]
            await key("b")
            await wait_for(lambda: orders("GetBuildables"), "GetBuildables")
            await asyncio.sleep(0.5)  # the list arrives and is laid out
            await click("build.wall")
            await wait_for(lambda: "[input] Build place mode: Wooden wall" in client_log(), "the wall tool")
            await drag(walls)
            await wait_for(lambda: len(orders("CreateConstruction")) >= 4, "the wall orders")
            sites = orders("CreateConstruction")
            assert sorted((m["x"], m["y"]) for m in sites) == walls, sites
            assert all(m["building_type"] == "wall" and m["interior_layout"] is None for m in sites), sites
            await wait_for(lambda: all(any("under_construction" in e.c for e in area.entities_at(*w)) for w in walls),
                           "the wall sites in the world")

            # One more wall on a tile a site already takes: the server refuses, and the window shows
            # its words under the HUD, as the log does.
            await key("b")
            await click("build.wall")
            await wait_for(lambda: client_log().count("[input] Build place mode: Wooden wall") >= 2, "the wall tool again")
            await click_at(*camera.centre(walls[0]))
            refusal = "({}, {}) is taken by ".format(*walls[0])
            await wait_for(lambda: c.items.texts(refusal), "the refusal's notice")
            assert "[client] Server error: " + refusal in client_log()
            assert len(orders("CreateConstruction")) == 5, orders("CreateConstruction")

            # A house: its interior opens in the editor; the door moves to the left wall before
            # the building is placed.
            house_at = free_block(area, camera, 3, 2, busy + walls)
            await key("b")
            await click("build.house")
            await wait_for(lambda: "[input] Build place mode: House" in client_log(), "the house tool")
            await click_at(*camera.centre(house_at))
            await asyncio.sleep(0.5)  # the editor's window takes a frame to find its size
            await click("interior.door")
            await click("interior.cell_0_4")
            await run(display, "import", "-window", "root", INTERIOR)
            await click("interior.place")
            await wait_for(lambda: len(orders("CreateConstruction")) == 6, "the house order")
            house = orders("CreateConstruction")[5]
            layout = house["interior_layout"]
            assert (house["building_type"], house["x"], house["y"]) == ("house", *house_at), house
            assert (layout["door_x"], layout["door_y"]) == (0, 4), layout
            assert len(layout["walls"]) == 10 and all(len(row) == 8 for row in layout["walls"]), layout
            assert layout["walls"][4][0] is False, layout
            await wait_for(lambda: any("under_construction" in e.c for e in area.entities_at(*house_at)),
                           "the house site in the world")

            # Stockpile, opened over the build list, leaves the list in front: every entry still arms its
            # building, and the bottom of the map says which and how to leave it.
            for bid, building in defs.BUILDINGS.items():
                await key("b")
                await c.items.rect("build:" + bid)
                await c.click_item("toolbar.tb:stockpile")
                await c.items.rect("stockpile.filter")
                if bid == "portal":
                    await run(display, "import", "-window", "root", LIST_IN_FRONT)
                await c.click_item("build:" + bid)
                hint = f"Build {building['name']}: click or drag over tiles, Esc to cancel"
                await wait_for(lambda: c.items.shows(hint), f"the hint of the {bid} tool")
                if bid == "portal":
                    await run(display, "import", "-window", "root", TOOL_HINT)
                await key("Escape")
                await wait_for(lambda: not c.items.shows(hint), "the tool left")
                await c.click_item("toolbar.tb:stockpile")
                await wait_for(lambda: "stockpile.filter" not in c.items.now(), "the stockpile window closed")

            # Save: the button waits for the server, then the toast says so under the HUD bar for two
            # seconds. The item log shows where the client draws it: a screenshot can take longer than
            # the toast stays on a busy machine.
            await click("toolbar.save")
            drawn = {}

            def toast_drawn():
                drawn.update(c.items.now())
                return "toast" in drawn

            await wait_for(toast_drawn, "the toast")
            assert "[client] Save complete" in client_log()
            left, top, right, bottom = drawn["toast"]
            assert left < 600 < right and 34 < top < bottom < 80, (left, top, right, bottom)
            assert len(orders("SaveGame")) == 1, orders("SaveGame")
            assert c.running(), "the client ended during the session"

        names = [n for n, _ in received]
        assert names[:2] == ["Connect", "CheckPlayer"], names
        assert received[0][1] == {"player_name": "Ada"}
        founding = dict(received)["InitializeNewPlayer"]
        assert founding["island_name"] == "Testholm"
        assert len(founding["colonists"]) == 3
        for c in founding["colonists"]:
            assert c["name_first"] and 10 <= c["sprite_x"] <= 14 and 1 <= c["sprite_y"] <= 7
        home = server.world.players["Ada"].home_area
        assert names[names.index("InitializeNewPlayer") + 1:][:3] == ["SubscribeToArea", "FetchAreaState", "GetMyColonists"]
        assert dict(received)["FetchAreaState"] == {"area_id": home}
        assert server.world.players["Ada"].island_name == "Testholm"

        # The rename went out trimmed, for the player's own map, and the world holds the new name.
        renames = [m for n, m in received if n == "RenameOwnedMap"]
        assert renames and all(m == {"area_id": home, "display_name": "Sunlit Isle"} for m in renames), renames
        assert server.world.areas[home].display_name == "Sunlit Isle"

        # The right click ordered the selected colonist to the clicked tile, and it walked there one
        # tile nearer with every step.
        moves = [m for n, m in received if n == "Move"]
        assert moves and all(m == {"entity_id": colonist.id, "x": goal[0], "y": goal[1], "area_id": home}
                             for m in moves), moves
        assert trail[0] == start and trail[-1] == goal, trail
        distances = [chebyshev(p, goal) for p in trail]
        assert all(a > b for a, b in zip(distances, distances[1:])), trail

    try:
        world_server(body)
    finally:
        display.close()

    # The map is on screen: many colours of terrain and sprites, not the single colour of an empty window.
    for shot in (SCREENSHOT, PLAYING, FLYOUT, INTERIOR):
        histogram = subprocess.run(["convert", shot, "-format", "%k", "info:"],
                                   capture_output=True, text=True, check=True).stdout
        assert int(histogram) > 20, f"{shot} shows only {histogram} colours"

