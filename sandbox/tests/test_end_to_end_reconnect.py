"""End to end: the sandbox world goes away while the player is on the map, and comes back.

The real client plays (a new player founds a colony) with --record. Then the world stops, as its
process does when it is stopped: the client shows "Connection lost: ..." over the map within a
second, keeps the map, refuses an order saying so, and tries to reconnect by itself, each failed
try saying why. The world starts again on the same port from what it saved, and "Reconnect" brings
the same player back to the same area, where a right click sends a colonist off and the order
reaches the new world. Closing the window then ends the connection with a close frame (code 1000).
The recording holds every connection of the run in order, with a mark where each began and how the
one before it ended."""

import asyncio
import json
import subprocess
import time

from quillmere_sandbox.server import Server

from e2e_support import (ClientRun, Camera, Display, Orders, client_under_test, colonist_set_to_walk, fresh_shots,
                         qm_wire_under_test, record_orders, until_done, wait_for)

FAILED_TRIES = 3  # the world stays away until this many automatic tries have failed: the next waits 8 s


def test_the_world_goes_away_and_reconnect_brings_the_player_back(world_server, tmp_path):
    client, qm_wire = client_under_test(), qm_wire_under_test()
    (recording,) = fresh_shots("reconnect.qmrec")
    display = Display()
    received, received_again = Orders(), Orders()
    close_codes = []
    worlds = []
    seen = {}

    async def body(server):
        record_orders(server, received)
        port = server.port
        async with ClientRun(display, client, "reconnect", args=["--record", recording]) as c:
            items, log = c.items, c.log
            await c.first_session(port, "Ada", "Testholm", received)
            home = server.world.players["Ada"].home_area

            # A colonist is selected, so a click that reached the map would show in the log.
            first_area = server.world.areas[home]
            first_camera = Camera(first_area)
            first, first_start, _ = colonist_set_to_walk(server, first_area, first_camera, "Ada")
            await until_done(lambda: c.hand.click_at(*first_camera.centre(first_start)),
                             lambda: f'[input] Selected: Some("{first.id}")' in log(), "the first selection",
                             patience=3.0)

            # The world stops (and saves, as its process does when stopped).
            stopping = time.monotonic()
            await server.stop()
            server.save()
            await wait_for(lambda: items.texts("Connection lost: "), "the banner", timeout=10)
            seen["banner_after"] = time.monotonic() - stopping
            assert items.texts("Connection lost: ") == ["Connection lost: the server closed the connection "
                                                        "(1001 going away)"], items.texts("Connection lost: ")
            assert "[client] Connection lost: the server closed the connection (1001 going away)" in log()

            # An order now goes nowhere, and says so: B opens the build list, which asks for it.
            await c.hand.key("b")
            await wait_for(lambda: '[client] Not sent: the connection is lost: "GetBuildables"' in log(),
                           "the refused order")
            await c.hand.key("b")  # closes the list again

            # Each automatic try fails while the world is away, and the banner says why.
            await wait_for(lambda: log().count("[client] Reconnect failed: ") >= FAILED_TRIES,
                           "the automatic tries", timeout=60)
            assert any(t.startswith("Reconnect failed: IO error: ") for t in items.texts("Reconnect failed: "))

            # The world starts again on the same port from what it saved.
            again = Server(server.data_dir, tick_hz=100.0, island_size=64, seed=7)
            record_orders(again, received_again)
            serve = again.serve_connection

            async def serving(ws):
                await serve(ws)
                close_codes.append(ws.close_code)

            again.serve_connection = serving
            await again.start("127.0.0.1", port)
            worlds.append(again)
            before_click = len(log())
            await c.click_item("banner.reconnect")
            await wait_for(lambda: "[client] Reconnected" in log(), "the reconnect", timeout=30)
            await wait_for(lambda: "banner" not in items.now(), "the banner gone")
            # The click was the banner's: nothing on the map under the button was selected by it.
            assert "[input] Selected" not in log()[before_click:], log()[before_click:]
            assert not items.texts("Connection lost: ")
            names = [n for n, _ in received_again]
            assert names[:4] == ["Connect", "CheckPlayer", "SubscribeToArea", "FetchAreaState"], names
            assert received_again.named("SubscribeToArea") == [{"area_id": home}]

            # The same player, back on the same map: a right click sends a colonist off.
            area = again.world.areas[home]
            camera = Camera(area)
            colonist, start, goal = colonist_set_to_walk(again, area, camera, "Ada")
            selected = f'[input] Selected: Some("{colonist.id}")'
            await until_done(lambda: c.hand.click_at(*camera.centre(start)), lambda: selected in log(),
                             "the colonist's selection", patience=3.0)
            await c.hand.click_at(*camera.centre(goal), button=3)
            await wait_for(lambda: received_again.named("Move"), "the Move order")
            assert received_again.named("Move")[0]["entity_id"] == colonist.id
            assert c.running(), log()
        # Leaving the block closes the window: the client leaves, and the server hears a close frame.
        try:
            await wait_for(lambda: close_codes, "the client's close", timeout=10)
        finally:
            for world in worlds:
                await world.stop()

    try:
        world_server(body)
    finally:
        display.close()

    print(f"banner shown {seen['banner_after']:.2f} s after the world stopped")
    assert seen["banner_after"] < 1.0, seen
    assert close_codes == [1000]

    # The recording keeps every connection of the run, each begun with a mark and ended with another.
    dump = subprocess.run([qm_wire, "dump", recording], capture_output=True, text=True, check=True)
    records = [json.loads(line) for line in dump.stdout.splitlines()]
    marks = [(r["dir"], r.get("cause")) for r in records if r["dir"] in ("began", "ended")]
    assert marks[:2] == [("began", None), ("ended", "ClosedByServer")], marks
    assert marks[2:2 + 2 * FAILED_TRIES] == [("began", None), ("ended", "OpenFailed")] * FAILED_TRIES, marks
    assert marks[2 + 2 * FAILED_TRIES:] == [("began", None), ("ended", "Left")], marks
    times = [r["t"] for r in records]
    assert times == sorted(times)
