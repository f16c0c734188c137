"""Command line: start the sandbox world server and run it until interrupted."""

import argparse
import asyncio
import logging
import os
import signal
import sys

from . import persistence, sprites
from .server import Server
from .worldgen import ISLAND_SIZE


def default_data_dir():
    if sys.platform == "darwin":
        base = os.path.expanduser("~/Library/Application Support")
    else:
        base = os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")
    return os.path.join(base, "quillmere-sandbox")


def parse_args(argv):
    p = argparse.ArgumentParser(prog="quillmere-sandbox",
                                description="Local Quillmere game server for play and end-to-end tests.")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=8080, help="port to listen on (default 8080; 0 picks a free one)")
    p.add_argument("--data-dir", default=None, help=f"folder of the saved world (default {default_data_dir()})")
    p.add_argument("--forms", choices=["positional", "named", "mixed"], default="mixed",
                   help="how records and variant tags are written (default mixed)")
    p.add_argument("--tick-hz", type=float, default=10.0, help="simulation ticks per second (default 10)")
    p.add_argument("--seed", type=int, default=0, help="world generation seed for a new world (default 0)")
    p.add_argument("--island-size", type=int, default=ISLAND_SIZE,
                   help=f"side of a new player's island in tiles (default {ISLAND_SIZE})")
    p.add_argument("--cells", default=None, help=f"sprite cell map (default {sprites.DEFAULT_PATH})")
    p.add_argument("--autosave", type=float, default=300.0, help="seconds between saves; 0 saves only on request "
                   "and at exit (default 300)")
    args = p.parse_args(argv)
    if not 0 < args.tick_hz <= 1000:
        p.error("--tick-hz must be above 0 and at most 1000")
    if not 0 <= args.port <= 65535:
        p.error("--port must be 0..65535")
    if not 16 <= args.island_size <= 1024:
        p.error("--island-size must be 16..1024")
    return args


async def run(args):
    log = logging.getLogger("sandbox")
    data_dir = args.data_dir or default_data_dir()
    try:
        server = Server(data_dir, forms=args.forms, tick_hz=args.tick_hz, seed=args.seed,
                        island_size=args.island_size, cells_path=args.cells, autosave_seconds=args.autosave)
    except persistence.LoadError as e:
        log.error("cannot load the saved world: %s (move it away to start a new world)", e)
        return 2
    try:
        await server.start(args.host, args.port)
    except OSError as e:
        log.error("cannot listen on %s:%d: %s", args.host, args.port, e)
        return 1
    log.info("listening on ws://%s:%d (forms %s, %g ticks/s, data in %s)",
             args.host, server.port, args.forms, args.tick_hz, data_dir)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        try:
            loop.add_signal_handler(sig, stop.set)
        except (NotImplementedError, RuntimeError):
            pass
    await stop.wait()
    log.info("stopping")
    await server.stop()
    try:
        server.save()
    except OSError as e:
        log.error("could not save at exit: %s", e)
        return 1
    return 0


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    logging.basicConfig(level=logging.INFO, format="[sandbox] %(message)s", stream=sys.stderr)
    return asyncio.run(run(args))
