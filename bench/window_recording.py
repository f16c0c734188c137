#!/usr/bin/python3
"""Frames of the real window while the client records its session, against the same window not recording.

Each run opens the client (the README's build, or --client) under an Xvfb display of its own twice,
once with --record into a temporary file and once without, each time against a fresh sandbox world of
the same seed on the full-size island, ticking at the game's normal 10 ticks a second so the colonists
work as in a real game. Each time it plays a first session, lets the world run a second, and then
watches the playing screen through --frame-stats for --seconds. The order of the two alternates from
run to run, so neither always gets the machine warmer. The first line of each window, which may
straddle its start, is left out.

Per run it prints the longest frame recording and not recording in frame periods and the difference,
the 99th percentile and frames a second of each, and the size of the recording, which holds the whole
session from Connect on. Then the range of each over the runs.

    bench/window_recording.py [--runs N] [--seconds S] [--client PATH]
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

TICK_HZ = 10.0   # the game's own pace: a faster tick would give the recorder more to write than a player's session
SEED = 7


def summary(lines):
    body = lines[1:]  # the first may straddle the window's start
    assert body, "no frame statistics in the window: is the client drawing?"
    seconds = len(body)
    return {"longest": max(line["longest"] for line in body) / FRAME_PERIOD_MS,
            "p99": max(line["p99"] for line in body) / FRAME_PERIOD_MS,
            "fps": sum(line["frames"] for line in body) / seconds}


async def one_window(client, seconds, name, recording):
    """The playing screen's frames over `seconds` of a live game, with the recording's size in bytes
    (None when `recording` is None)."""
    display = Display()
    with tempfile.TemporaryDirectory(prefix="window_recording") as scratch:
        stats = os.path.join(scratch, "frames.txt")
        args = ["--frame-stats", stats] + (["--record", recording] if recording else [])
        server = Server(os.path.join(scratch, "world"), tick_hz=TICK_HZ, island_size=ISLAND_SIZE, seed=SEED)
        await server.start("127.0.0.1", 0)
        received = Orders()
        record_orders(server, received)
        try:
            async with ClientRun(display, client, name, args=args) as c:
                await c.first_session(server.port, "Ada", "Testholm", received)
                await asyncio.sleep(1.0)
                start = len(frame_lines(stats))
                await asyncio.sleep(seconds)
                window = summary(frame_lines(stats)[start:])
                # Read while the client still runs: the recorder flushes every batch it writes, and the
                # size is then that of the session just watched, not of how the client was ended.
                size = os.path.getsize(recording) if recording else None
                assert c.running(), "the client ended while the world ran"
        finally:
            await server.stop()
            display.close()
    if recording:
        assert size > 0, f"the client recorded nothing into {recording}"
    return window, size


async def one_run(client, seconds, index):
    windows = {}
    with tempfile.TemporaryDirectory(prefix="window_recording") as scratch:
        recording = os.path.join(scratch, "session.qmrec")
        for recorded in ((True, False) if index % 2 == 0 else (False, True)):
            tag = "recorded" if recorded else "plain"
            windows[recorded] = await one_window(client, seconds, f"window_recording{index}_{tag}",
                                                 recording if recorded else None)
    (on, size), (off, _) = windows[True], windows[False]
    return {"recorded": on["longest"], "plain": off["longest"], "added": on["longest"] - off["longest"],
            "p99_recorded": on["p99"], "p99_plain": off["p99"], "fps_recorded": on["fps"], "fps_plain": off["fps"],
            "kb": size / 1000.0, "first": "recording" if index % 2 == 0 else "not recording"}


COLUMNS = [("recorded", "longest recording (periods)", "{:.2f}"), ("plain", "longest not recording (periods)", "{:.2f}"),
           ("added", "added by recording (periods)", "{:.2f}"),
           ("p99_recorded", "p99 recording (periods)", "{:.2f}"), ("p99_plain", "p99 not recording (periods)", "{:.2f}"),
           ("fps_recorded", "frames/s recording", "{:.1f}"), ("fps_plain", "frames/s not recording", "{:.1f}"),
           ("kb", "recording (kB)", "{:.0f}")]


def main():
    args, client = arguments(__doc__.split("\n\n")[0], 20.0)
    setup = (f"{args.runs} runs of {args.seconds:g} s recording and {args.seconds:g} s not, "
             f"island {ISLAND_SIZE}, seed {SEED}, {TICK_HZ:g} ticks/s")
    report(client, args, setup, one_run, COLUMNS, label=lambda index, row: f" ({row['first']} first)")


if __name__ == "__main__":
    main()
