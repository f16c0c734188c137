"""End to end under a flooding server: the real client, on the playing screen of an island of about
3 000 trees, takes StateUpdates of 750 Full deltas for ten seconds, as fast as its socket reads them
(tests/flood_support.py). Meanwhile the player takes up the Chop tool. Then one last message marks the
end of the flood.

The client must come through it whole: the tool answers its key during the flood, every update is
applied in order (the mirror the client writes when it is closed holds the trees where the last
update put them), its resident memory rises by at most 100 MB above the idle playing screen (the
incoming queue is bounded by the bytes it holds), and --frame-stats wrote well-formed lines while the
flood lasted. How long the frames took is reported, not tested: bench/window_flood.py measures it
against the same window without the flood."""

import asyncio
import json

from e2e_support import ClientRun, Display, Orders, client_under_test, fresh_shots, record_orders, wait_for
from flood_support import FRAME_PERIOD_MS, ISLAND, Flood, Memory, frame_lines, still_world

MARK = "the flood ends here"
FLOOD_SECONDS = 10
MEMORY_BOUND_MB = 100


def test_the_client_comes_through_a_flood_whole_and_within_its_memory_bound(world_server):
    client = client_under_test()
    stats, mirror = fresh_shots("flood.frames.txt", "flood.mirror.json")
    display = Display()
    received = Orders()
    seen = {}

    async def body(server):
        record_orders(server, received)
        async with ClientRun(display, client, "flood", args=["--frame-stats", stats, "--mirror-log", mirror]) as c:
            await c.first_session(server.port, "Ada", "Testholm", received)
            home = server.world.players["Ada"].home_area
            still_world(server)
            flood = Flood(server, server.world.areas[home])
            conn = next(k for k in server.conns.values() if k.player_id == "Ada")
            memory = Memory(c.proc.pid)
            idle_mb = memory.resident_mb()
            memory.reset_peak()
            before = len(frame_lines(stats))

            flooding = asyncio.create_task(flood.run(conn, FLOOD_SECONDS))
            await c.hand.key("c")
            await wait_for(lambda: "[input] Bulk Chop: drag rectangle on map" in c.log(), "the Chop tool in the flood")
            await flooding
            conn.send(("Error", {"message": MARK}))
            await wait_for(lambda: f"[client] Server error: {MARK}" in c.log(), "the end of the flood applied")
            seen.update(home=home, expected=flood.expected_mirror(), sent=flood.sent, update_kb=flood.update_bytes() / 1024,
                        idle_mb=idle_mb, rise_mb=memory.peak_mb() - idle_mb, lines=frame_lines(stats)[before:])
        # Closed as a window is: the client writes its mirror on the way out.
        assert c.proc.returncode == 0, c.log()

    try:
        world_server(body, island_size=ISLAND)
    finally:
        display.close()

    lines = seen["lines"]
    longest = max((line["longest"] for line in lines), default=0.0)
    print(f"flood: {seen['sent']} updates of {seen['update_kb']:.0f} KiB; resident {seen['idle_mb']:.0f} MB idle, "
          f"peak {seen['rise_mb']:.0f} MB above it; longest frame {longest / FRAME_PERIOD_MS:.1f} periods")

    with open(mirror, encoding="utf-8") as f:
        state = json.load(f)
    assert state["active_area_id"] == seen["home"]
    assert state["areas"][seen["home"]] == seen["expected"]

    assert seen["rise_mb"] <= MEMORY_BOUND_MB, seen["rise_mb"]

    assert lines, "no frame statistics were written during the flood"
    times = [line["t"] for line in lines]
    assert times == sorted(set(times)), times
    for line in lines:
        assert line["frames"] >= 1 and line["median"] <= line["p99"] <= line["longest"], line
