"""End to end with the real game client in a window (see e2e_support), on the sandbox's full-size
island: the overview. N opens the Map window; a click on a far corner of its picture takes the view
there, and the white rectangle of the view follows; the picture shows the island against the sea and
a dot for each colonist. Then Tab: the full-window map view, where a click on a colonist's tile takes
the map there and leaves the view. Screenshots of both are kept (docs/overview.png and
docs/map_view.png come from them)."""

import os

from quillmere_sandbox.worldgen import ISLAND_SIZE

from e2e_support import SHOTS, ClientRun, Display, Orders, Screen, client_under_test, record_orders, wait_for

OVERVIEW = os.path.join(SHOTS, "overview.png")
MAP_VIEW = os.path.join(SHOTS, "map_view.png")
OWN_DOT = (255, 236, 64)  # the Map's colour for the player's own colonists
RESTING = (80, 600)       # the empty middle of the toolbar


def centre(rect):
    x0, y0, x1, y1 = rect
    return (x0 + x1) / 2, (y0 + y1) / 2


def near(a, b, within):
    return abs(a[0] - b[0]) <= within and abs(a[1] - b[1]) <= within


def test_the_overview_and_the_map_view_take_the_view_where_they_are_clicked(world_server):
    client = client_under_test()
    display = Display()
    received = Orders()

    async def body(server):
        record_orders(server, received)
        async with ClientRun(display, client, "map") as c:
            hand, items, screen = c.hand, c.items, c.screen
            await c.first_session(server.port, "Ada", "Testholm", received)
            world = server.world
            area = world.areas[world.players["Ada"].home_area]
            assert (area.width, area.height) == (ISLAND_SIZE, ISLAND_SIZE)

            # N: the Map window, the whole island a point a tile.
            await hand.key("n")
            x0, y0, x1, y1 = await items.rect("overview.picture")
            assert (x1 - x0, y1 - y0) == (ISLAND_SIZE, ISLAND_SIZE)
            await hand.rest_at(*RESTING)
            raw = await screen.shot(OVERVIEW)
            # The sea all round, land in the middle; the colonists are dots of their own colour.
            sea = Screen.mean(raw, (round(x0) + 1, round(y0) + 1, round(x0) + 5, round(y0) + 5))
            land = Screen.mean(raw, (round(x0) + 118, round(y0) + 118, round(x0) + 138, round(y0) + 138))
            assert sum(abs(a - b) for a, b in zip(sea, land)) > 60, f"sea {sea} and land {land} look alike"
            picture = (round(x0), round(y0), round(x1), round(y1))
            assert Screen.count(raw, picture, OWN_DOT, 30) >= 1, "no colonist's dot on the Map"

            # A click on a far corner: the view goes there, and its rectangle with it.
            corner = (x1 - 6, y1 - 6)
            await hand.click_at(*corner)
            await wait_for(lambda: near(centre(items.now().get("overview.view", (0, 0, 0, 0))), corner, 2.0),
                           "the view's rectangle at the corner clicked")

            # Tab: the map view. A click on a colonist's tile takes the map there and leaves the view.
            await hand.key("Tab")
            fx0, fy0, fx1, fy1 = await items.rect("map_view.frame")
            colonist = sorted(world.colonists_of("Ada"), key=lambda e: e.id)[0]
            per_tile = (fx1 - fx0) / area.width
            await hand.rest_at(*RESTING)
            await screen.shot(MAP_VIEW)
            tile = (colonist.pos["x"], colonist.pos["y"])
            point = (fx0 + (tile[0] + 0.5) * per_tile, fy0 + (tile[1] + 0.5) * per_tile)
            wx0, wy0, wx1, wy1 = items.now()["overview.window"]
            assert not (wx0 <= point[0] <= wx1 and wy0 <= point[1] <= wy1), "the Map window covers the colonist"
            await hand.click_at(*point)
            await wait_for(lambda: "map_view.picture" not in items.now(), "the map view left")
            # The view's rectangle in the Map window now stands round that tile.
            want = (x0 + tile[0] + 0.5, y0 + tile[1] + 0.5)
            await wait_for(lambda: near(centre(items.now().get("overview.view", (0, 0, 0, 0))), want, 2.0),
                           "the view on the colonist's tile")
            assert c.running(), "the client ended during the session"

    world_server(body, island_size=ISLAND_SIZE)
