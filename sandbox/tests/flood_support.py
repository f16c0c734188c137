"""A server that sends faster than the client draws, for the real window: the test that floods it and
bench/window_flood.py share what is here.

The sandbox world's tick is stopped, so the player's area changes only by what the flood sends:
StateUpdates of 750 Full deltas, each moving 375 pairs of trees onto each other's tiles and the next
one moving them back, queued for the socket a few at a time so they go as fast as the client reads.
The last update leaves the trees swapped, so a client that applied every update in order ends with the
mirror `expected_mirror` gives, and one that lost or reordered any does not.

The client writes its frame times with --frame-stats; `frame_lines` reads them, and `Memory` follows
the client's resident memory through /proc."""

import asyncio
import os
import re

from quillmere_sandbox import codec

DELTAS = 750
ISLAND = 192          # the player's island then holds about 3 000 trees
FRAME_PERIOD_MS = 1000.0 / 60.0

LINE = re.compile(r"t=(?P<t>\d+) frames=(?P<frames>\d+) median_ms=(?P<median>\d+\.\d+) "
                  r"p99_ms=(?P<p99>\d+\.\d+) longest_ms=(?P<longest>\d+\.\d+) "
                  r"drain_ms=(?P<drain>\d+\.\d+) draw_ms=(?P<draw>\d+\.\d+)")


def still_world(server):
    """Stops the world's tick and sends what changed since the last one."""
    server.tick_task.cancel()
    server.broadcast_deltas()


class Flood:
    """The two updates the flood alternates, built once from the area's first 750 trees."""

    def __init__(self, server, area):
        trees = sorted((e for e in area.entities.values() if e.s.get("plant") == "tree"), key=lambda e: e.id)
        assert len(trees) >= DELTAS, f"the area has {len(trees)} trees, the flood moves {DELTAS}"
        self.area, self.trees = area, trees[:DELTAS]
        back, swapped = [], []
        for a, b in zip(self.trees[0::2], self.trees[1::2]):
            for tree, other in ((a, b), (b, a)):
                snapshot = server.world.snapshot(tree)
                moved = dict(snapshot, position=dict(other.pos))
                back.append({"id": tree.id, "delta": ("Full", snapshot)})
                swapped.append({"id": tree.id, "delta": ("Full", moved)})
        self.updates = [self.encode(back), self.encode(swapped)]
        self.sent = 0

    def encode(self, events):
        return codec.pack(codec.ServerMessage, ("StateUpdate", {"area_id": self.area.id, "events": events}))

    def update_bytes(self):
        return len(self.updates[1])

    async def run(self, conn, seconds, backlog=4):
        """Sends the updates in turn for `seconds`, never more than `backlog` of them waiting for the
        socket, and stops on the one that leaves the trees swapped."""
        loop = asyncio.get_running_loop()
        end = loop.time() + seconds
        while loop.time() < end or self.sent % len(self.updates):
            if conn.queue.qsize() < backlog:
                conn.send(None, self.updates[self.sent % len(self.updates)])
                self.sent += 1
            else:
                await asyncio.sleep(0.001)

    def expected_mirror(self):
        """The area as the client must mirror it after the flood: each entity's [x, y, area]."""
        mirror = {e.id: [e.pos["x"], e.pos["y"], self.area.id] for e in self.area.entities.values() if e.pos}
        for a, b in zip(self.trees[0::2], self.trees[1::2]):
            mirror[a.id], mirror[b.id] = mirror[b.id], mirror[a.id]
        return mirror


def frame_lines(path):
    """The --frame-stats file as one dict per line; a line of any other form fails."""
    if not os.path.exists(path):
        return []
    lines = []
    with open(path, encoding="utf-8") as f:
        for text in f.read().splitlines():
            match = LINE.fullmatch(text)
            assert match, f"not a frame statistics line: {text!r}"
            lines.append({k: (int(v) if k in ("t", "frames") else float(v)) for k, v in match.groupdict().items()})
    return lines


class Memory:
    """The client's resident memory, from /proc: now, and the highest since `reset_peak`."""

    def __init__(self, pid):
        self.pid = pid

    def field_mb(self, name):
        with open(f"/proc/{self.pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1]) / 1024.0
        raise AssertionError(f"no {name} in /proc/{self.pid}/status")

    def resident_mb(self):
        return self.field_mb("VmRSS")

    def peak_mb(self):
        return self.field_mb("VmHWM")

    def reset_peak(self):
        # Writing 5 sets the process's peak resident size back to its present one (Linux 4.0 on).
        with open(f"/proc/{self.pid}/clear_refs", "w", encoding="ascii") as f:
            f.write("5")
