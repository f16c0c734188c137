"""Connections, the tick loop and broadcasting.

Everything runs on one asyncio loop, so orders and ticks never interleave in
the middle of a change. Each connection has its own outgoing queue and writer
task: a slow client delays only itself, and one that falls far behind is
dropped rather than allowed to grow the server's memory.
"""

import asyncio
import collections
import logging
import os
import random
import resource
import time

import websockets

from . import codec, defs, persistence
from .orders import OPEN_ORDERS, Orders, Refused
from .sim import Sim
from .sprites import SpriteCells
from .world import FULL, GONE, World
from .worldgen import ISLAND_SIZE, ensure_commons

MAX_MESSAGE_BYTES = 1 << 20
MAX_QUEUED_MESSAGES = 4096
PERF_WINDOW = 100


class Connection:
    def __init__(self, server, ws, conn_id):
        self.server = server
        self.ws = ws
        self.id = conn_id
        self.player_id = None
        self.subscriptions = set()
        self.queue = asyncio.Queue()
        self.rng = random.Random(server.seed * 1000003 + conn_id)
        self.closing = False

    def send(self, msg, data=None):
        """Queue one message; `data` may carry bytes already encoded for it."""
        if self.closing:
            return
        if self.queue.qsize() >= MAX_QUEUED_MESSAGES:
            self.closing = True
            self.server.log.warning("connection %d (%s) is too far behind; closing it", self.id, self.player_id)
            asyncio.ensure_future(self.ws.close(1013, "too far behind"))
            return
        if data is None:
            data = self.server.encode(msg, self)
        self.server.stats["sends"] += 1
        self.server.stats["bytes"] += len(data)
        self.queue.put_nowait(data)

    async def write_loop(self):
        while True:
            data = await self.queue.get()
            if data is None:
                return
            try:
                await self.ws.send(data)
            except websockets.ConnectionClosed:
                return


class Server:
    def __init__(self, data_dir, forms="mixed", tick_hz=10.0, seed=0, island_size=ISLAND_SIZE,
                 cells_path=None, autosave_seconds=0.0, world=None):
        self.log = logging.getLogger("sandbox")
        self.data_dir = data_dir
        self.forms = forms
        self.tick_hz = tick_hz
        self.island_size = island_size
        self.autosave_seconds = autosave_seconds
        cells = SpriteCells(cells_path) if cells_path else SpriteCells()
        if world is None:
            world = persistence.load(data_dir, cells)
            if world is not None:
                self.log.info("loaded the world from %s (tick %d, %d areas)",
                              persistence.save_path(data_dir), world.tick, len(world.areas))
        if world is None:
            world = World(seed, cells)
            ensure_commons(world)
            world.take_deltas()
        self.world = world
        self.seed = world.seed
        self.sim = Sim(world)
        self.orders = Orders(self)
        self.conns = {}
        self.next_conn = 1
        self.ws_server = None
        self.tick_task = None
        self.started = time.monotonic()
        self.tick_times = collections.deque(maxlen=PERF_WINDOW)
        self.over_budget = 0
        self.systems = {}
        self.stats = collections.Counter()
        self.cpu_mark = (time.monotonic(), time.process_time())
        self.last_save = time.monotonic()

    # ------------------------------------------------------------------
    # Encoding

    def encode(self, msg, conn):
        return codec.pack(codec.ServerMessage, msg, codec.style_for(self.forms, conn.rng))

    # ------------------------------------------------------------------
    # Messages from a connection

    def handle(self, conn, data):
        """Answer one received WebSocket message; returns the messages to send back."""
        if isinstance(data, str):
            self.log.warning("conn %d: text message dropped (binary MessagePack only)", conn.id)
            return [("Error", {"message": "Send binary MessagePack messages, not text"})]
        try:
            name, m = codec.decode_client(data)
        except codec.DecodeError as e:
            self.log.warning("conn %d: unreadable message dropped: %s", conn.id, e)
            return [("Error", {"message": f"Cannot read that message: {e}"})]
        if name == "Connect":
            return self.connect(conn, m["player_name"])
        if name == "Ping":
            return [("Pong", None)]
        if conn.player_id is None:
            return [("Error", {"message": f"{name} before Connect: send Connect first"})]
        try:
            if name not in OPEN_ORDERS:
                self.orders.need_colony(conn)
            return self.orders.HANDLERS[name](self.orders, conn, m)
        except Refused as e:
            self.log.info("conn %d (%s): %s refused: %s", conn.id, conn.player_id, name, e)
            return [("Error", {"message": str(e)})]
        except Exception:
            self.log.exception("conn %d (%s): %s failed", conn.id, conn.player_id, name)
            return [("Error", {"message": f"The server failed to carry out {name}"})]

    def connect(self, conn, name):
        if conn.player_id is not None:
            return [("Error", {"message": f"Already connected as {conn.player_id}"})]
        name = name.strip()
        if not name:
            return [("Error", {"message": "The player name must not be empty"})]
        if len(name.encode()) > 64:
            return [("Error", {"message": "The player name is longer than 64 bytes"})]
        p = self.world.players.get(name)
        if p is not None and p.is_faction:
            return [("Error", {"message": f"'{name}' is the name of a faction; choose another"})]
        conn.player_id = name
        self.log.info("conn %d: %s connected", conn.id, name)
        return [("Welcome", {"player_id": name})]

    def subscribe(self, conn, area):
        conn.subscriptions.add(area.id)
        area.subscribers.add(conn)

    def unsubscribe(self, conn, area_id):
        conn.subscriptions.discard(area_id)
        area = self.world.areas.get(area_id)
        if area is not None:
            area.subscribers.discard(conn)

    def broadcast_meta(self, area):
        msg = ("MapMetaUpdated", {"area_id": area.id, "map_display_name": area.display_name,
                                  "map_owner_id": area.owner_id})
        for conn in list(self.conns.values()):
            if conn.player_id is not None:
                conn.send(msg)

    # ------------------------------------------------------------------
    # The tick

    def step(self):
        t0 = time.perf_counter()
        timings = {}
        self.sim.step(timings)
        t1 = time.perf_counter()
        self.broadcast_deltas()
        t2 = time.perf_counter()
        timings["broadcast"] = (t2 - t1) * 1000.0
        for k, v in timings.items():
            self.systems[k] = self.systems.get(k, 0.0) * 0.99 + v * 0.01
        ms = (t2 - t0) * 1000.0
        self.tick_times.append(ms)
        if ms > 1000.0 / self.tick_hz:
            self.over_budget += 1
        self.stats["ticks"] += 1
        if self.world.tick % max(1, round(self.tick_hz)) == 0:
            clock = ("WorldClock", {"tick": self.world.tick})
            for conn in list(self.conns.values()):
                if conn.player_id is not None:
                    conn.send(clock)
        if self.autosave_seconds and time.monotonic() - self.last_save >= self.autosave_seconds:
            try:
                self.save()
            except OSError as e:
                self.log.error("autosave failed: %s", e)

    def broadcast_deltas(self):
        w = self.world
        any_sent = False
        for area_id, changes in w.take_deltas().items():
            area = w.areas.get(area_id)
            if area is None or not area.subscribers:
                continue
            events = []
            for eid, kind in changes:
                if kind == GONE:
                    if eid not in area.entities:
                        events.append({"id": eid, "delta": ("Destroy", None)})
                    continue
                e = area.entities.get(eid)
                if e is None:
                    continue
                if kind == FULL:
                    events.append({"id": eid, "delta": ("Full", w.snapshot(e))})
                else:
                    events.append({"id": eid, "delta": ("Position", dict(e.c["position"]))})
            if not events:
                continue
            any_sent = True
            self.stats["areas"] += 1
            msg = ("StateUpdate", {"area_id": area_id, "events": events})
            shared = None
            if self.forms == "positional":
                shared = codec.pack(codec.ServerMessage, msg)
                self.stats["serialize"] += 1
            for conn in list(area.subscribers):
                if shared is None:
                    self.stats["serialize"] += 1
                conn.send(msg, shared)
        if any_sent:
            self.stats["delta_ticks"] += 1

    async def tick_loop(self):
        loop = asyncio.get_running_loop()
        period = 1.0 / self.tick_hz
        next_at = loop.time()
        while True:
            try:
                self.step()
            except Exception:
                self.log.exception("tick %d failed", self.world.tick)
            next_at += period
            delay = next_at - loop.time()
            if delay < -1.0:
                self.log.warning("the tick fell %.1f s behind; skipping ahead", -delay)
                next_at = loop.time()
                delay = 0.0
            await asyncio.sleep(max(0.0, delay))

    # ------------------------------------------------------------------
    # Statistics and saving

    def debug_meta(self):
        w = self.world
        now, cpu = time.monotonic(), time.process_time()
        wall0, cpu0 = self.cpu_mark
        self.cpu_mark = (now, cpu)
        cpu_percent = 100.0 * (cpu - cpu0) / (now - wall0) if now > wall0 else 0.0
        rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        mem_mb = rss / (1024.0 * 1024.0) if os.uname().sysname == "Darwin" else rss / 1024.0
        ticks = max(1, self.stats["ticks"])
        times = list(self.tick_times)
        conns = [c for c in self.conns.values() if c.player_id is not None]
        return {
            "tick": w.tick,
            "area_ids": sorted(w.areas),
            "registry_entity_defs": defs.ENTITY_DEF_COUNT,
            "registry_recipes": len(defs.RECIPES),
            "ecs_entities": sum(len(a.entities) for a in w.areas.values()),
            "connections": [{"player_name": c.player_id, "conn_id": c.id,
                             "subscribed_areas": sorted(c.subscriptions)} for c in conns],
            "connected_players": len({c.player_id for c in conns}),
            "perf": {
                "tick_budget_ms": round(1000.0 / self.tick_hz), "window_ticks": len(times),
                "tick_wall_avg_ms": sum(times) / len(times) if times else 0.0,
                "tick_wall_max_ms": max(times) if times else 0.0,
                "tick_over_budget_count": self.over_budget,
                "systems_ms_per_tick": dict(self.systems),
                "broadcast_ticks_with_deltas_per_tick": self.stats["delta_ticks"] / ticks,
                "broadcast_areas_per_tick": self.stats["areas"] / ticks,
                "broadcast_sends_per_tick": self.stats["sends"] / ticks,
                "broadcast_serialize_calls_per_tick": self.stats["serialize"] / ticks,
                "broadcast_payload_bytes_per_tick": self.stats["bytes"] / ticks,
                "process_cpu_percent": cpu_percent,
                "process_memory_mb": mem_mb,
            },
        }

    def save(self):
        t0 = time.perf_counter()
        path = persistence.save(self.world, self.data_dir)
        self.last_save = time.monotonic()
        self.log.info("saved the world to %s in %.0f ms", path, (time.perf_counter() - t0) * 1000)
        return path

    # ------------------------------------------------------------------
    # Serving

    async def serve_connection(self, ws):
        conn = Connection(self, ws, self.next_conn)
        self.next_conn += 1
        self.conns[conn.id] = conn
        writer = asyncio.create_task(conn.write_loop())
        self.log.info("conn %d: opened from %s", conn.id, ws.remote_address)
        try:
            async for data in ws:
                for msg in self.handle(conn, data):
                    conn.send(msg)
        except websockets.ConnectionClosed as e:
            self.log.info("conn %d: closed (%s)", conn.id, e)
        finally:
            for area_id in list(conn.subscriptions):
                self.unsubscribe(conn, area_id)
            self.conns.pop(conn.id, None)
            conn.queue.put_nowait(None)
            try:
                await asyncio.wait_for(writer, 5)
            except (asyncio.TimeoutError, asyncio.CancelledError):
                writer.cancel()
            self.log.info("conn %d: gone", conn.id)

    async def start(self, host="127.0.0.1", port=8080):
        self.ws_server = await websockets.serve(self.serve_connection, host, port, max_size=MAX_MESSAGE_BYTES,
                                                compression=None)
        self.tick_task = asyncio.create_task(self.tick_loop())
        return self.ws_server

    @property
    def port(self):
        return self.ws_server.sockets[0].getsockname()[1]

    async def stop(self):
        if self.tick_task is not None:
            self.tick_task.cancel()
            try:
                await self.tick_task
            except asyncio.CancelledError:
                pass
        if self.ws_server is not None:
            self.ws_server.close()
            await self.ws_server.wait_closed()
