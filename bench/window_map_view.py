#!/usr/bin/python3
"""Frames of the real window showing the full map view (Tab) and the Map window (N), against the same
window showing the map.

Each run opens the client (the README's build, or --client) under an Xvfb display of its own, against
a fresh sandbox world on the full-size island ticking at the game's normal 10 ticks a second, so the
colonists work and the overview keeps changing. After a first session it watches the playing screen
through --frame-stats for --seconds in each of three states, in an order that turns from run to run:
the map alone; the map with the Map window open; the full map view. The first line of each window,
which may straddle the change of state, is left out.

Per run it prints frames a second and the longest frame (in frame periods) of each state, and the
longest frame of the map view and the Map window less the map's own. Then the range of each over the
runs. Goals: the map view at least 59 frames a second, and a longest frame no worse than the map's.

    bench/window_map_view.py [--runs N] [--seconds S] [--client PATH]
"""

import asyncio
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "bench"), os.path.join(ROOT, "sandbox", "tests"), os.path.join(ROOT, "sandbox")]

from e2e_support import ClientRun, Display, Orders, record_orders  # noqa: E402
from flood_support import FRAME_PERIOD_MS, frame_lines  # noqa: E402
from quillmere_sandbox.server import Server  # noqa: E402
from window_runs import arguments, report  # noqa: E402
from quillmere_sandbox.worldgen import ISLAND_SIZE  # noqa: E402

TICK_HZ = 10.0
SEED = 7
STATES = ["map", "map window", "map view"]
SETTLE = 1.0  # seconds after a change of state before watching


def summary(lines):
    body = lines[1:]
    assert body, "no frame statistics in the window: is the client drawing?"
    return {"longest": max(line["longest"] for line in body) / FRAME_PERIOD_MS,
            "fps": sum(line["frames"] for line in body) / len(body)}


async def enter(hand, state, current):
    """From the state `current` to `state`, by the keys a player presses."""
    if current == "map window":
        await hand.key("n")
    if current == "map view":
        await hand.key("Tab")
    if state == "map window":
        await hand.key("n")
    if state == "map view":
        await hand.key("Tab")


async def one_run(client, seconds, index):
    order = STATES[index % 3:] + STATES[:index % 3]
    display = Display()
    results = {}
    with tempfile.TemporaryDirectory(prefix="window_map_view") as scratch:
        stats = os.path.join(scratch, "frames.txt")
        server = Server(os.path.join(scratch, "world"), tick_hz=TICK_HZ, island_size=ISLAND_SIZE, seed=SEED)
        await server.start("127.0.0.1", 0)
        received = Orders()
        record_orders(server, received)
        try:
            async with ClientRun(display, client, f"window_map_view{index}", args=["--frame-stats", stats]) as c:
                await c.first_session(server.port, "Ada", "Testholm", received)
                await c.hand.rest_at(700, 600)
                current = "map"
                for state in order:
                    await enter(c.hand, state, current)
                    current = state
                    if state == "map view":
                        await c.items.rect("map_view.picture")
                    if state == "map window":
                        await c.items.rect("overview.picture")
                    await asyncio.sleep(SETTLE)
                    start = len(frame_lines(stats))
                    await asyncio.sleep(seconds)
                    results[state] = summary(frame_lines(stats)[start:])
                assert c.running(), "the client ended while the world ran"
        finally:
            await server.stop()
            display.close()
    return {"order": " > ".join(order),
            "fps_map": results["map"]["fps"], "fps_window": results["map window"]["fps"],
            "fps_view": results["map view"]["fps"],
            "longest_map": results["map"]["longest"], "longest_window": results["map window"]["longest"],
            "longest_view": results["map view"]["longest"],
            "view_added": results["map view"]["longest"] - results["map"]["longest"],
            "window_added": results["map window"]["longest"] - results["map"]["longest"]}


COLUMNS = [("fps_map", "frames/s map", "{:.1f}"), ("fps_window", "frames/s Map window", "{:.1f}"),
           ("fps_view", "frames/s map view", "{:.1f}"), ("longest_map", "longest map (periods)", "{:.2f}"),
           ("longest_window", "longest Map window (periods)", "{:.2f}"),
           ("longest_view", "longest map view (periods)", "{:.2f}"),
           ("window_added", "Map window less map (periods)", "{:+.2f}"),
           ("view_added", "map view less map (periods)", "{:+.2f}")]


def main():
    args, client = arguments(__doc__.split("\n\n")[0], 15.0)
    setup = (f"{args.runs} runs of {args.seconds:g} s in each state, island {ISLAND_SIZE}, "
             f"seed {SEED}, {TICK_HZ:g} ticks/s")
    report(client, args, setup, one_run, COLUMNS, label=lambda index, row: f" ({row['order']})")


if __name__ == "__main__":
    main()
