"""End to end with the real game client in a window (see e2e_support): the panels a player inspects
and manages the colony with. Click a tree and read what it is; select an own workshop, queue one of
its recipes and widen its pickup radius; change a colonist's work preference on its Work tab. Then,
with a second player played by the test itself: link the two players' portals, close and open a side,
add and remove a faction goal, view the other island from the areas window and send a colonist there
through the link. The tests check the orders the server received, what they did to the world, and what the client's panel
shows once the server's answer is back, through the client's item log (the widgets and text lines of
its last frame)."""

import asyncio
import os

from conftest import Client

from e2e_support import (MAP_SPOTS, SHOTS, Camera, ClientRun, Display, Orders, client_under_test, free_block,
                         hold_colonists_still, record_orders, run, until_done, wait_for)

WORKSHOP = os.path.join(SHOTS, "workshop.png")
PORTAL = os.path.join(SHOTS, "portal.png")
RESTING = (80, 600)  # the empty middle of the toolbar, where the pointer lights nothing up


def lone_tree(area, camera, avoid):
    """A tile inside MAP_SPOTS on which a tree stands alone, away from `avoid`."""
    left, top, right, bottom = MAP_SPOTS
    for y in range(area.height):
        for x in range(area.width):
            cx, cy = camera.centre((x, y))
            if not (left <= cx <= right and top <= cy <= bottom):
                continue
            here = area.entities_at(x, y)
            if (len(here) == 1 and here[0].c.get("entity_type") == "Tree"
                    and all(max(abs(x - a), abs(y - b)) >= 2 for a, b in avoid)):
                return x, y
    raise AssertionError("no lone tree in view")


def test_inspect_and_manage_in_the_real_client(world_server):
    client = client_under_test()
    display = Display()
    received = Orders()
    orders = received.named

    async def body(server):
        record_orders(server, received)
        async with ClientRun(display, client, "panels") as c:
            hand, items = c.hand, c.items
            await c.first_session(server.port, "Ada", "Testholm", received)
            world = server.world
            area = world.areas[world.players["Ada"].home_area]
            camera = Camera(area)
            hold_colonists_still(server, "Ada")
            colonist = sorted(world.colonists_of("Ada"), key=lambda e: e.id)[0]
            busy = [(e.pos["x"], e.pos["y"]) for e in world.colonists_of("Ada")]

            # A tree: one click, and the info panel says what it is.
            tree = lone_tree(area, camera, busy)
            await hand.click_at(*camera.centre(tree))
            await wait_for(lambda: items.shows("Type: Tree"), "the tree's info panel")

            # An own workbench, finished: selecting it asks for its recipes, and their buttons appear.
            at = free_block(area, camera, 2, 1, busy + [tree])
            shop = server.sim.new_site(area, "workbench", at[0], at[1], "Ada", None)
            server.sim.complete_building(shop)
            await until_done(lambda: hand.click_at(*camera.centre(at)),
                             lambda: items.shows("Pickup: any stockpile"), "the workbench's info panel", patience=3.0)
            await wait_for(lambda: orders("GetRecipes") == [{"workshop_entity_id": shop.id}], "GetRecipes")

            # Queue a recipe: one order, and "Queue:" lists it once the server has it.
            await c.click_item("info.recipe:planks")
            await wait_for(lambda: shop.c["workshop_state"]["queue"] == ["planks"], "the queued recipe")
            await wait_for(lambda: items.shows("Queue:\nplanks"), "the queue in the panel")
            assert orders("QueueRecipe") == [{"workshop_entity_id": shop.id, "recipe_id": "planks"}]

            # Widen the pickup radius by one.
            await c.click_item("recipe.increase")
            await wait_for(lambda: shop.c["workshop"]["pickup_radius"] == 1, "the new radius")
            await wait_for(lambda: items.shows("Pickup radius: 1"), "the radius in the panel")
            assert orders("UpdateWorkshopRadius") == [{"entity_id": shop.id, "pickup_radius": 1}]
            await hand.rest_at(*RESTING)  # no button lit up under the pointer in the screenshot
            await run(display, "import", "-window", "root", WORKSHOP)

            # A colonist's Work tab: Mine at 5. The level shows selected once the server's update is in.
            spot = free_block(area, camera, 1, 1, busy + [tree, at, (at[0] + 1, at[1])])
            world.move(colonist, *spot)
            world.set(colonist, "work_preferences", {"preferences": {"Chop": 4, "Mine": 1}})
            await until_done(lambda: hand.click_at(*camera.centre(spot)),
                             lambda: f'[input] Selected: Some("{colonist.id}")' in c.log(),
                             "the colonist's selection", patience=3.0)
            await c.click_item("info.tab.Work")
            await c.click_item("recipe.preference:Mine:5")
            await wait_for(lambda: colonist.c["work_preferences"]["preferences"].get("Mine") == 5,
                           "the new preference in the world")
            await wait_for(lambda: items.now().get("recipe.preference_selected:Mine")
                           == items.now().get("recipe.preference:Mine:5"), "level 5 selected for Mine")
            sent = orders("SetWorkPreferences")
            assert sent == [{"entity_id": colonist.id, "preferences": {"Chop": 4, "Mine": 5}}], sent
            assert c.running(), "the client ended during the session"

    try:
        world_server(body)
    finally:
        display.close()


def portal_of(world, area_id, player):
    return next(e for e in world.having("teleporter", area_id) if "portal_link" in e.c and e.owner == player)


async def keep_reading(client):
    """Takes whatever the server sends a player the test plays without a window, so its connection
    never falls behind; the test reads that player's world from the server."""
    try:
        while True:
            await client.ws.recv()
    except Exception:
        pass


def test_portals_goals_and_areas_between_two_players(world_server):
    client = client_under_test()
    display = Display()
    received = Orders()
    orders = received.named

    async def body(server):
        world = server.world
        # Player B plays through a WebSocket client of the test's own.
        bea = await Client.open(server.port, "Bea")
        bea_home = await bea.new_colony(island="Brightholm")
        reader = asyncio.create_task(keep_reading(bea))
        bea_portal = portal_of(world, bea_home, "Bea")

        record_orders(server, received)
        try:
            async with ClientRun(display, client, "portals") as c:
                hand, items = c.hand, c.items
                await c.first_session(server.port, "Ada", "Testholm", received)
                home = world.players["Ada"].home_area
                area = world.areas[home]
                camera = Camera(area)
                hold_colonists_still(server, "Ada")
                portal = portal_of(world, home, "Ada")
                at = (portal.pos["x"], portal.pos["y"])
                for e in world.colonists_of("Ada"):
                    if max(abs(e.pos["x"] - at[0]), abs(e.pos["y"] - at[1])) < 2:
                        world.move(e, *free_block(area, camera, 1, 1, [at]))

                # A's portal, unlinked: offer it to B's from the picker.
                await until_done(lambda: hand.click_at(*camera.centre(at)), lambda: items.shows("Status: Unlinked"),
                                 "the portal's block", patience=3.0)
                await c.click_item("portal.picker")
                await c.click_item(f"portal.row:{bea_portal.id}")
                await wait_for(lambda: orders("OfferPortalLink"), "the offer")
                assert len(orders("ListAvailablePortals")) == 1, orders("ListAvailablePortals")
                assert orders("OfferPortalLink") == [{"from_portal_id": portal.id, "to_portal_id": bea_portal.id}]
                await wait_for(lambda: any(i["portal_id"] == portal.id
                                           for i in bea_portal.c["pending_portal_offers"]["incoming"]),
                               "the offer at B's portal")
                await wait_for(lambda: items.shows(f"Offer pending to {bea_portal.id[:8]} (Bea)"), "A's pending offer")

                # B accepts; A's panel shows the link, and "Close" closes A's side.
                await bea.send("AcceptPortalLink", my_portal_id=bea_portal.id, from_portal_id=portal.id)
                await wait_for(lambda: items.shows("Status: Portal to Brightholm") and items.shows("This side: Open"),
                               "the link in A's panel")
                await hand.rest_at(*RESTING)
                await run(display, "import", "-window", "root", PORTAL)
                await c.click_item("portal.close")
                await wait_for(lambda: portal.c["portal_link"]["is_open"] is False, "A's side closed")
                await wait_for(lambda: items.shows("This side: Closed"), "the closed side in A's panel")
                await c.click_item("portal.open")
                await wait_for(lambda: portal.c["portal_link"]["is_open"] is True, "A's side open again")
                assert orders("SetPortalOpen") == [{"portal_id": portal.id, "is_open": False},
                                                   {"portal_id": portal.id, "is_open": True}]

                # A faction goal for A's island, added and removed from the goals window (O).
                await hand.key("o")
                await c.click_item("goals.add")
                await wait_for(lambda: world.players["Ada"].goals == [("FoodStockpile", home)], "the goal added")
                await c.click_item(f"goals.remove:FoodStockpile@{home}")
                await wait_for(lambda: world.players["Ada"].goals == [], "the goal removed")
                assert orders("AddFactionGoal") == [{"def_id": "FoodStockpile", "area_id": home}]
                assert orders("RemoveFactionGoal") == [{"def_id": "FoodStockpile", "area_id": home}]
                await hand.key("o")  # closes the window, which would lie over the map

                # A colonist of A, selected at home, is sent to B's island viewed from the areas
                # window (V): it walks through the open link.
                colonist = sorted(world.colonists_of("Ada"), key=lambda e: e.id)[0]
                busy = [(e.pos["x"], e.pos["y"]) for e in world.colonists_of("Ada")] + [at]
                spot = free_block(area, camera, 1, 1, busy)
                world.move(colonist, *spot)
                await until_done(lambda: hand.click_at(*camera.centre(spot)),
                                 lambda: f'[input] Selected: Some("{colonist.id}")' in c.log(),
                                 "the colonist's selection", patience=3.0)
                await hand.key("v")
                await c.click_item(f"areas.view:{bea_home}")
                await wait_for(lambda: items.shows(f"> {bea_home}"), "B's island in view")
                assert orders("GoToArea") == [{"area_id": bea_home}]
                bea_area = world.areas[bea_home]
                there = free_block(bea_area, Camera(bea_area), 1, 1, [])
                await hand.click_at(*Camera(bea_area).centre(there), button=3)
                await wait_for(lambda: orders("Move"), "the Move order")
                assert orders("Move")[0] == {"entity_id": colonist.id, "x": there[0], "y": there[1],
                                             "area_id": bea_home}
                await wait_for(lambda: colonist.area_id == bea_home, "the colonist on B's island", timeout=60)

                # Back home from the areas window: the island is still cached, so no message.
                await c.click_item(f"areas.view:{home}")
                await wait_for(lambda: items.shows(f"> {home}"), "A's island in view again")
                assert orders("GoToArea") == [{"area_id": bea_home}]
                assert c.running(), "the client ended during the session"
        finally:
            reader.cancel()
            await bea.close()

    try:
        world_server(body)
    finally:
        display.close()
