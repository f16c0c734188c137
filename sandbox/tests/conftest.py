"""Shared helpers: an in-process server on a free port and a test client that
speaks like the game client (positional records, variant names) and keeps a
mirror of every area it receives, built only from snapshots and deltas."""

import asyncio
import os
import sys

import pytest
import websockets

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from quillmere_sandbox import codec  # noqa: E402
from quillmere_sandbox.server import Server  # noqa: E402

SMALL_ISLAND = 64
CLIENT_STYLE = codec.Style(positional=True, key="str", tag="name")


def client_bytes(name, **fields):
    return codec.pack(codec.ClientMessage, (name, fields or None), CLIENT_STYLE)


class Client:
    def __init__(self, ws):
        self.ws = ws
        self.areas = {}        # area id -> {entity id: snapshot}
        self.meta = {}         # area id -> AreaState without entities
        self.inbox = []        # (name, payload) not yet taken by expect()
        self.raw = []          # every payload as parsed MessagePack, for form checks
        self.player_id = None

    @classmethod
    async def open(cls, port, name=None):
        ws = await websockets.connect(f"ws://127.0.0.1:{port}", max_size=None, compression=None)
        c = cls(ws)
        if name is not None:
            await c.send("Connect", player_name=name)
            c.player_id = (await c.expect("Welcome"))["player_id"]
        return c

    async def close(self):
        await self.ws.close()

    async def send(self, name, **fields):
        await self.ws.send(client_bytes(name, **fields))

    async def send_raw(self, data):
        await self.ws.send(data)

    def apply(self, name, m):
        if name == "AreaState":
            self.areas[m["area_id"]] = {e["id"]: e for e in m["entities"]}
            self.meta[m["area_id"]] = {k: v for k, v in m.items() if k != "entities"}
        elif name == "StateUpdate" and m["area_id"] in self.areas:
            ents = self.areas[m["area_id"]]
            for ev in m["events"]:
                kind, value = ev["delta"]
                if kind == "Full":
                    ents[ev["id"]] = value
                elif kind == "Destroy":
                    ents.pop(ev["id"], None)
                elif ev["id"] in ents:
                    ents[ev["id"]]["position"] = value
        elif name == "MapMetaUpdated" and m["area_id"] in self.meta:
            self.meta[m["area_id"]]["map_display_name"] = m["map_display_name"]

    async def pump(self, timeout):
        data = await asyncio.wait_for(self.ws.recv(), timeout)
        assert isinstance(data, bytes), "the server sends binary messages only"
        self.raw.append(codec.unpack(data))
        name, m = codec.decode_server(data)   # strict: fails the test on any shape error
        self.apply(name, m)
        self.inbox.append((name, m))

    async def expect(self, name, pred=None, timeout=10.0):
        """The first message of kind `name` (matching pred) not taken yet."""
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        i = 0
        while True:
            while i < len(self.inbox):
                n, m = self.inbox[i]
                if n == name and (pred is None or pred(m)):
                    del self.inbox[i]
                    return m
                i += 1
            left = end - loop.time()
            if left <= 0:
                raise AssertionError(f"no {name} within {timeout} s; got {[n for n, _ in self.inbox][-20:]}")
            await self.pump(left)

    async def answer(self, name, **fields):
        """Send an order and return its direct answer (Ok, Error or a reply)."""
        self.inbox = [(n, m) for n, m in self.inbox if n not in ("Ok", "Error")]
        await self.send(name, **fields)
        loop = asyncio.get_running_loop()
        end = loop.time() + 10
        while True:
            for n, m in self.inbox:
                if n not in ("StateUpdate", "WorldClock", "MapMetaUpdated"):
                    self.inbox.remove((n, m))
                    return n, m
            await self.pump(end - loop.time())

    async def ok(self, name, **fields):
        n, m = await self.answer(name, **fields)
        assert n != "Error", f"{name} refused: {m['message']}"
        return m

    async def until(self, pred, timeout=20.0):
        """Keep receiving until pred(self) holds."""
        loop = asyncio.get_running_loop()
        end = loop.time() + timeout
        while not pred(self):
            left = end - loop.time()
            if left <= 0:
                raise AssertionError("condition not reached in time")
            try:
                await self.pump(left)
            except asyncio.TimeoutError:
                raise AssertionError("condition not reached in time") from None
        self.inbox = [(n, m) for n, m in self.inbox if n in ("Ok", "Error") or n not in ("StateUpdate", "WorldClock")]

    async def new_colony(self, island="Testholm", names=(("Ada", "Reed"), ("Bram", "Oakes"), ("Cleo", "Pike"))):
        await self.send("CheckPlayer")
        assert (await self.expect("PlayerStatus"))["is_new"] is True
        colonists = [{"name_first": f, "name_last": l, "sprite_x": 10 + i, "sprite_y": 1}
                     for i, (f, l) in enumerate(names)]
        await self.send("InitializeNewPlayer", island_name=island, colonists=colonists)
        area_id = (await self.expect("PlayerInitialized"))["starting_area_id"]
        await self.send("SubscribeToArea", area_id=area_id)
        await self.send("FetchAreaState", area_id=area_id)
        await self.expect("AreaState", lambda m: m["area_id"] == area_id)
        return area_id

    def entities(self, area_id):
        return self.areas.get(area_id, {})

    def mine(self, area_id):
        return sorted((e for e in self.entities(area_id).values()
                       if e.get("pawn") and e.get("owner_id") == self.player_id), key=lambda e: e["id"])


@pytest.fixture
def world_server(tmp_path):
    """run(body, **options): start a server, await body(server), stop it."""

    def run(body, **options):
        options.setdefault("tick_hz", 100.0)
        options.setdefault("island_size", SMALL_ISLAND)
        options.setdefault("seed", 7)
        data_dir = options.pop("data_dir", str(tmp_path / "data"))

        async def main():
            server = Server(data_dir, **options)
            await server.start("127.0.0.1", 0)
            try:
                await body(server)
            finally:
                await server.stop()

        asyncio.run(main())

    return run
