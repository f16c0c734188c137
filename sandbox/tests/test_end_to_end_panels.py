"""End to end with the real game client in a window (see e2e_support): the panels a player inspects
and manages the colony with. Click a tree and read what it is; select an own workshop, queue one of
its recipes and widen its pickup radius; change a colonist's work preference on its Work tab. The
test checks the orders the server received, what they did to the world, and what the client's panel
shows once the server's answer is back, through the client's item log (the widgets and text lines of
its last frame)."""

import os
import shutil

import pytest

from e2e_support import (MAP_SPOTS, SHOTS, Camera, ClientRun, Display, client_binary, free_block,
                         hold_colonists_still, record_orders, run, until_done, wait_for)

WORKSHOP = os.path.join(SHOTS, "workshop.png")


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


def needs_client():
    client = client_binary()
    if client is None:
        pytest.skip("the game client has not been built")
    if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("import")):
        pytest.skip("Xvfb, xdotool and ImageMagick's import are needed")
    return client


def test_inspect_and_manage_in_the_real_client(world_server):
    client = needs_client()
    display = Display()
    received = []

    def orders(name):
        return [m for n, m in received if n == name]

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
            await until_done(lambda: hand.click_at(*camera.centre(tree)), lambda: items.shows("Type: Tree"),
                             "the tree's info panel", patience=3.0)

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
