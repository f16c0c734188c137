#!/usr/bin/python3
"""A long, busy recording of one player's session against the sandbox world, made without a window.

The benchmarks that replay recordings need something heavier than a hand-played session: this starts
the sandbox server in-process on the full island, logs in as a new player the way the game client
does, and keeps the colony at work (trees to chop, rocks to mine, a stockpile, buildings) for the
whole run, writing every message both ways into a version 2 recording.

The server ticks faster than the game's 10 ticks a second so that an hour of play does not take an
hour; the recorded times are scaled back, so the file replays as if played at the normal pace.

    /usr/bin/python3 bench/record_sandbox_session.py OUT.qmrec [--minutes 60] [--tick-hz 100] [--seed 7]
"""

import argparse
import asyncio
import os
import struct
import sys
import tempfile
import time

import websockets

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "sandbox"))

from quillmere_sandbox import codec  # noqa: E402
from quillmere_sandbox.server import Server  # noqa: E402

MAGIC = b"\x89QMREC\r\n"
IN, OUT, BEGAN, ENDED = 0, 1, 2, 3
NORMAL_HZ = 10.0
TICKS_PER_MINUTE = int(NORMAL_HZ * 60)
CLIENT_STYLE = codec.Style(positional=True, key="str", tag="name")  # as the game client writes
COLONISTS = [("Ada", "Reed"), ("Bram", "Oakes"), ("Cleo", "Pike"), ("Dara", "Brook"), ("Emil", "Gale")]
# One construction a game-minute, in turn. Cheap walls between the dearer pieces keep a site that the
# colonists can finish even while logs run short.
BUILDINGS = ["bed", "wall", "workbench", "wall", "stove", "bed", "wall", "hut"]
FOREST_SIDE = 16
CHOPS, MINES, SITES = 12, 4, 3  # the work kept waiting for the colonists
STOCKPILE_EVERY = 10  # game-minutes
SIZES = {"bed": (1, 2), "wall": (1, 1), "workbench": (2, 1), "stove": (1, 1), "hut": (2, 2)}


class Recording:
    """The version 2 file: records one after another, timed as if the server ran at 10 ticks a second."""

    def __init__(self, path, speedup):
        self.file = open(path, "wb")
        self.file.write(MAGIC + struct.pack("<I", 2))
        self.speedup = speedup
        self.start = time.monotonic()
        self.last = 0
        self.counts = {IN: 0, OUT: 0}
        self.write(BEGAN)

    def write(self, kind, data=b""):
        micros = int((time.monotonic() - self.start) * self.speedup * 1e6)
        self.last = max(self.last, micros)  # a record never goes back in time, whatever the clock does
        self.file.write(struct.pack("<BQI", kind, self.last, len(data)) + data)
        if kind in self.counts:
            self.counts[kind] += 1

    def close(self):
        self.write(ENDED, "Left\nthe player left".encode())
        self.file.close()


class Player:
    """One connection: sends orders, and keeps a mirror of its area built only from what it received."""

    def __init__(self, ws, recording):
        self.ws, self.rec = ws, recording
        self.area_id, self.entities, self.grid = None, {}, []
        self.tick, self.clock = 0, asyncio.Event()
        self.waiting = {}  # reply name -> future
        self.refused = 0

    async def send(self, name, **fields):
        data = codec.pack(codec.ClientMessage, (name, fields or None), CLIENT_STYLE)
        self.rec.write(OUT, data)
        await self.ws.send(data)

    async def ask(self, name, reply, **fields):
        future = self.waiting[reply] = asyncio.get_running_loop().create_future()
        await self.send(name, **fields)
        return await asyncio.wait_for(future, 60)

    async def read(self):
        try:
            async for data in self.ws:
                self.rec.write(IN, data)
                name, m = codec.decode_server(data)
                self.apply(name, m)
                future = self.waiting.pop(name, None)
                if future is not None and not future.done():
                    future.set_result(m)
        except websockets.ConnectionClosed:
            pass

    def apply(self, name, m):
        if name == "AreaState" and m["area_id"] == self.area_id:
            self.entities = {e["id"]: e for e in m["entities"]}
            self.grid, self.tick = m["grid"], m["world_tick"]
        elif name == "StateUpdate" and m["area_id"] == self.area_id and self.grid:
            for ev in m["events"]:
                kind, value = ev["delta"]
                if kind == "Full":
                    self.entities[ev["id"]] = value
                elif kind == "Destroy":
                    self.entities.pop(ev["id"], None)
                elif ev["id"] in self.entities:
                    self.entities[ev["id"]]["position"] = value
        elif name == "WorldClock":
            self.tick = m["tick"]
            self.clock.set()
        elif name == "Error":
            # Orders are fire-and-forget: a tree taken meanwhile or a site no longer free is no reason to stop.
            self.refused += 1

    async def log_in(self, name):
        """Connect, embark and look at the island, in the order the game client asks."""
        await self.ask("Connect", "Welcome", player_name=name)
        if not (await self.ask("CheckPlayer", "PlayerStatus"))["is_new"]:
            raise SystemExit(f"{name} already has a colony in a fresh world?")
        colonists = [{"name_first": f, "name_last": l, "sprite_x": 10 + i, "sprite_y": 1}
                     for i, (f, l) in enumerate(COLONISTS)]
        self.area_id = (await self.ask("InitializeNewPlayer", "PlayerInitialized", island_name="Benchholm",
                                       colonists=colonists))["starting_area_id"]
        await self.send("SubscribeToArea", area_id=self.area_id)
        await self.ask("FetchAreaState", "AreaState", area_id=self.area_id)
        await self.send("GetMyColonists")
        await self.send("GetBuildables")
        await self.send("GetMyFactionGoals")

    def designated(self, kind):
        return sum(1 for e in self.entities.values() if (e.get("designated") or {}).get("kind") == kind)

    def sites(self):
        return sum(1 for e in self.entities.values() if e.get("under_construction"))

    def colonists(self):
        return [e for e in self.entities.values() if e.get("pawn") and not e.get("hostile") and e.get("position")]


def centre(entities):
    xs = [e["position"]["x"] for e in entities] or [0]
    ys = [e["position"]["y"] for e in entities] or [0]
    return sum(xs) // len(xs), sum(ys) // len(ys)


def nearest(player, component, near, count):
    """Undesignated things having `component` (grown trees only), nearest first."""
    def ready(e):
        grown = e.get("growable") or {"stage": 0, "stages": 1}  # snapshots carry absent parts as None
        return e.get(component) and not e.get("designated") and e.get("position") \
            and grown["stage"] + 1 >= grown["stages"]
    things = [e for e in player.entities.values() if ready(e)]
    things.sort(key=lambda e: abs(e["position"]["x"] - near[0]) + abs(e["position"]["y"] - near[1]))
    return things[:max(0, count)]


def taken_tiles(player):
    taken = set()
    for e in player.entities.values():
        if not e.get("position") or e.get("pawn"):
            continue
        extent = e.get("zone") or e.get("size") or {"width": 1, "height": 1}
        w, h = extent["width"], extent["height"]
        x, y = e["position"]["x"], e["position"]["y"]
        taken.update((x + i, y + j) for i in range(w) for j in range(h))
    return taken


def free_spot(player, home, size, margin=1):
    """The nearest place to home where `size` with a tile of room around it is dry and empty."""
    taken, grid = taken_tiles(player), player.grid
    for r in range(3, 40):
        for dx in range(-r, r + 1):
            for dy in (-r, r) if abs(dx) != r else range(-r, r + 1):
                x, y = home[0] + dx, home[1] + dy
                tiles = [(x + i, y + j) for i in range(-margin, size[0] + margin)
                         for j in range(-margin, size[1] + margin)]
                if all(0 <= ty < len(grid) and 0 <= tx < len(grid[ty]) and grid[ty][tx] != "Water"
                       and (tx, ty) not in taken for tx, ty in tiles):
                    return x, y
    return None


async def give_orders(player, home, minute):
    """What a player does each game-minute to keep the colony busy."""
    if minute % STOCKPILE_EVERY == 0:
        # The logs outrun a single stockpile; once it is full, every loose log is searched for room
        # again and again, which is as slow for the server as it is dull to watch.
        spot = free_spot(player, home, (6, 6), margin=0)
        if spot:
            await player.send("CreateZone", area_id=player.area_id, x=spot[0], y=spot[1], width=6, height=6,
                              zone_type="Stockpile", replant_trees=False)
    if minute == 1:
        # A replanted forest near home keeps chopping, planting and hauling going between the orders.
        x, y = centre(nearest(player, "choppable", home, 20))
        side = FOREST_SIDE
        x = min(max(0, x - side // 2), len(player.grid[0]) - side)
        y = min(max(0, y - side // 2), len(player.grid) - side)
        await player.send("CreateZone", area_id=player.area_id, x=x, y=y, width=side, height=side,
                          zone_type="Forestry", replant_trees=True)
    # Topping the work up rather than piling it on: a backlog that only grows makes every colonist's
    # planning slower until the server no longer keeps its pace, and the session would stop looking played.
    near = centre(player.colonists())
    for kind, component, wanted in (("Chop", "choppable", CHOPS), ("Mine", "mineable", MINES)):
        for thing in nearest(player, component, near, wanted - player.designated(kind)):
            await player.send("CreateDesignation", entity_id=thing["id"], kind=kind)
    building = BUILDINGS[minute % len(BUILDINGS)]
    spot = free_spot(player, home, SIZES[building])
    if spot and player.sites() < SITES:
        await player.send("CreateConstruction", area_id=player.area_id, building_type=building,
                          x=spot[0], y=spot[1], interior_layout=None)
    if minute % 5 == 4:
        bench = next((e for e in player.entities.values()
                      if (e.get("workshop") or {}).get("workshop_type") == "Carpentry"
                      and not e.get("under_construction")), None)
        if bench:
            await player.send("QueueRecipe", workshop_entity_id=bench["id"], recipe_id="planks")
        await player.send("GetMyColonists")


async def session(out, minutes, tick_hz, seed):
    with tempfile.TemporaryDirectory(prefix="record_sandbox_session") as data_dir:
        server = Server(data_dir, tick_hz=tick_hz, island_size=256, seed=seed)
        await server.start("127.0.0.1", 0)
        try:
            ws = await websockets.connect(f"ws://127.0.0.1:{server.port}", max_size=None, compression=None)
            rec = Recording(out, tick_hz / NORMAL_HZ)
            player = Player(ws, rec)
            reader = asyncio.create_task(player.read())
            await player.log_in("Ada")
            home, first = centre(player.colonists()), player.tick
            since, played = time.monotonic(), server.world.tick
            end = first + minutes * TICKS_PER_MINUTE
            minute = 0
            while player.tick < end:
                if player.tick >= first + minute * TICKS_PER_MINUTE:
                    if minute == 1:
                        # The pace is judged from here: the server catches up at first after the long
                        # snapshot of the island stalled both ends.
                        since, played = time.monotonic(), server.world.tick
                    await give_orders(player, home, minute)
                    minute += 1
                player.clock.clear()
                await asyncio.wait_for(player.clock.wait(), 30)
            await ws.close()
            await reader
            rec.close()
            ticks = player.tick - first
            pace = (server.world.tick - played) / ((time.monotonic() - since) * tick_hz)
            return rec, player, ticks, pace, len(server.world.areas[player.area_id].entities)
        finally:
            await server.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out", help="the recording to write")
    ap.add_argument("--minutes", type=float, default=60, help="game-minutes at 10 ticks a second (60)")
    ap.add_argument("--tick-hz", type=float, default=100.0, help="the server's ticks a second (100)")
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    t0 = time.monotonic()
    rec, player, ticks, pace, server_count = asyncio.run(session(args.out, args.minutes, args.tick_hz, args.seed))
    wall = time.monotonic() - t0
    print(f"game-minutes recorded: {rec.last / 60e6:.2f} ({ticks} ticks played, "
          f"the server kept up with {100 * pace:.1f}% of its {args.tick_hz:g} ticks a second)")
    print(f"wall-clock: {wall:.1f} s at {args.tick_hz:g} ticks a second")
    print(f"messages: {rec.counts[IN]} from the server, {rec.counts[OUT]} from the client "
          f"({player.refused} orders refused)")
    print(f"file: {args.out}, {os.path.getsize(args.out)} bytes")
    print(f"entities in {player.area_id} at the end: {len(player.entities)} (the server holds {server_count})")


if __name__ == "__main__":
    main()
