#!/usr/bin/python3
"""Frames of the real window under a flooding server, against the same window without the flood.

Each run opens the client (the README's build, or --client) under an Xvfb display of its own, plays a
first session against the sandbox world on an island of about 3 000 trees, stops the world's tick and
then watches the playing screen through --frame-stats for two windows of the same length: first
without any traffic, then flooded with StateUpdates of 750 Full deltas as fast as the client's socket
takes them (sandbox/tests/flood_support.py, shared with the end-to-end test). The first line of each
window, which may straddle its start, is left out.

Per run it prints the longest frame of each window in frame periods and the difference, the flood's
99th percentile, updates a second, the drain's and drawing's milliseconds per second in each window,
and the client's resident memory: idle, and its peak during the flood above that. Then the range of
each over the runs. Goal: the flood adds at most 2 periods to the longest frame, and at most 100 MB to
resident memory.

    bench/window_flood.py [--runs N] [--seconds S] [--client PATH]
"""

import asyncio
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "bench"), os.path.join(ROOT, "sandbox", "tests"), os.path.join(ROOT, "sandbox")]

from e2e_support import ClientRun, Display, Orders, record_orders  # noqa: E402
from flood_support import FRAME_PERIOD_MS, ISLAND, Flood, Memory, frame_lines, still_world  # noqa: E402
from quillmere_sandbox.server import Server  # noqa: E402
from window_runs import arguments, report  # noqa: E402


def summary(lines):
    body = lines[1:]  # the first may straddle the window's start
    assert body, "no frame statistics in the window: is the client drawing?"
    seconds = len(body)
    return {"longest": max(line["longest"] for line in body) / FRAME_PERIOD_MS,
            "p99": max(line["p99"] for line in body) / FRAME_PERIOD_MS,
            "fps": sum(line["frames"] for line in body) / seconds,
            "drain": sum(line["drain"] for line in body) / seconds,
            "draw": sum(line["draw"] for line in body) / seconds}


async def one_run(client, seconds, index):
    display = Display()
    stats = os.path.join(tempfile.mkdtemp(prefix="window_flood"), "frames.txt")
    server = Server(tempfile.mkdtemp(prefix="window_flood"), tick_hz=100.0, island_size=ISLAND, seed=7)
    await server.start("127.0.0.1", 0)
    received = Orders()
    record_orders(server, received)
    try:
        async with ClientRun(display, client, f"window_flood{index}", args=["--frame-stats", stats]) as c:
            await c.first_session(server.port, "Ada", "Testholm", received)
            still_world(server)
            flood = Flood(server, server.world.areas[server.world.players["Ada"].home_area])
            conn = next(k for k in server.conns.values() if k.player_id == "Ada")
            memory = Memory(c.proc.pid)
            await asyncio.sleep(1.0)

            start = len(frame_lines(stats))
            await asyncio.sleep(seconds)
            idle_mb = memory.resident_mb()
            memory.reset_peak()
            middle = len(frame_lines(stats))
            await flood.run(conn, seconds)
            peak_mb = memory.peak_mb()
            lines = frame_lines(stats)
            quiet, flooded = summary(lines[start:middle]), summary(lines[middle:])
            assert c.running(), "the client ended under the flood"
    finally:
        await server.stop()
        display.close()
    return {"idle": quiet["longest"], "flood": flooded["longest"], "added": flooded["longest"] - quiet["longest"],
            "p99": flooded["p99"], "fps": flooded["fps"], "updates": flood.sent / seconds,
            "drain_idle": quiet["drain"], "drain": flooded["drain"], "draw_idle": quiet["draw"], "draw": flooded["draw"],
            "idle_mb": idle_mb, "rise_mb": peak_mb - idle_mb}


COLUMNS = [("idle", "longest idle (periods)", "{:.2f}"), ("flood", "longest flooded (periods)", "{:.2f}"),
           ("added", "added by the flood (periods, goal <= 2)", "{:.2f}"), ("p99", "flooded p99 (periods)", "{:.2f}"),
           ("fps", "flooded frames/s", "{:.1f}"), ("updates", "updates sent/s", "{:.0f}"),
           ("drain_idle", "drain ms/s idle", "{:.1f}"), ("drain", "drain ms/s flooded", "{:.1f}"),
           ("draw_idle", "draw ms/s idle", "{:.0f}"), ("draw", "draw ms/s flooded", "{:.0f}"),
           ("idle_mb", "resident idle (MB)", "{:.0f}"), ("rise_mb", "peak above idle (MB, goal <= 100)", "{:.0f}")]


def main():
    args, client = arguments(__doc__.split("\n\n")[0], 10.0)
    report(client, args, f"{args.runs} runs of {args.seconds:g} s idle then {args.seconds:g} s flooded", one_run, COLUMNS)


if __name__ == "__main__":
    main()
