"""Paths: A* over one area's tiles, and routes across areas through teleporters.

Walking is 8-directional without cutting corners past blocked tiles. Searches
carry a node budget so one unreachable target cannot stall a tick.
"""

import heapq
from collections import deque

NEIGHBOURS = [(1, 0, 10), (-1, 0, 10), (0, 1, 10), (0, -1, 10),
              (1, 1, 14), (1, -1, 14), (-1, 1, 14), (-1, -1, 14)]
DEFAULT_BUDGET = 60000


def ring(area, e):
    """Passable tiles next to an entity's footprint (where one stands to work on it)."""
    p = e.pos
    w, h = e.footprint()
    out = set()
    for y in range(p["y"] - 1, p["y"] + h + 1):
        for x in range(p["x"] - 1, p["x"] + w + 1):
            inside = p["x"] <= x < p["x"] + w and p["y"] <= y < p["y"] + h
            if not inside and area.passable(x, y):
                out.add((x, y))
    return out


def approach(area, e):
    """Tiles from which a pawn can work on or pick up an entity."""
    stands_on = not e.blocks() and "buildable" not in e.c and "workshop" not in e.c
    if stands_on:
        own = {t for t in e.tiles() if area.passable(*t)}
        if own:
            return own
    return ring(area, e)


def find_path(area, start, goals, budget=DEFAULT_BUDGET):
    """Tiles to walk from start (exclusive) to the nearest goal, [] if already
    there, or None when no goal can be reached."""
    if not goals:
        return None
    if start in goals:
        return []
    gx = sum(g[0] for g in goals) / len(goals)
    gy = sum(g[1] for g in goals) / len(goals)
    spread = max(max(abs(g[0] - gx), abs(g[1] - gy)) for g in goals)

    def h(x, y):
        dx, dy = abs(x - gx), abs(y - gy)
        d = 10 * max(dx, dy) + 4 * min(dx, dy) - 14 * spread
        return d if d > 0 else 0

    passable = area.passable
    sx, sy = start
    openq = [(h(sx, sy), 0, sx, sy)]
    came = {start: None}
    cost = {start: 0}
    expanded = 0
    while openq:
        _, g, x, y = heapq.heappop(openq)
        if g > cost.get((x, y), 1 << 60):
            continue
        if (x, y) in goals:
            path = []
            node = (x, y)
            while node != start:
                path.append(node)
                node = came[node]
            path.reverse()
            return path
        expanded += 1
        if expanded > budget:
            return None
        for dx, dy, c in NEIGHBOURS:
            nx, ny = x + dx, y + dy
            if not passable(nx, ny):
                continue
            if dx and dy and not (passable(x + dx, y) and passable(x, y + dy)):
                continue
            ng = g + c
            if ng < cost.get((nx, ny), 1 << 60):
                cost[(nx, ny)] = ng
                came[(nx, ny)] = (x, y)
                heapq.heappush(openq, (ng + h(nx, ny), ng, nx, ny))
    return None


def gate_open(world, e):
    """Whether a teleporter entity can be passed now (both sides of a portal open)."""
    t = e.c.get("teleporter")
    if not t or not t["to_area"] or t["to_area"] not in world.areas:
        return False
    link = e.c.get("portal_link")
    if link is None:
        return True
    if not link["is_open"]:
        return False
    peer = world.entity(e.s.get("peer") or "")
    return peer is None or peer.c.get("portal_link", {}).get("is_open", True)


def gates(world, area):
    return [e for e in area.entities.values() if "teleporter" in e.c and gate_open(world, e)]


def arrival_tile(world, gate):
    from .worldgen import free_tile_near
    t = gate.c["teleporter"]
    dest = world.areas[t["to_area"]]
    if dest.passable(t["to_x"], t["to_y"]):
        return t["to_x"], t["to_y"]
    return free_tile_near(dest, t["to_x"], t["to_y"], avoid_entities=False)


def plan_route(world, area_id, start, dest_area_id, goals, budget=DEFAULT_BUDGET):
    """Segments [(area id, [(x, y), ...]), ...] from start to one of the goal
    tiles in dest_area_id, passing teleporters as needed; None if impossible.
    The first step of every later segment is the arrival tile of its gate."""
    if area_id == dest_area_id:
        path = find_path(world.areas[area_id], start, goals, budget)
        return None if path is None else [(area_id, path)]
    # Breadth-first over areas: fewest gates first.
    prev = {area_id: None}
    queue = deque([area_id])
    while queue and dest_area_id not in prev:
        a = queue.popleft()
        for g in gates(world, world.areas[a]):
            to = g.c["teleporter"]["to_area"]
            if to not in prev:
                prev[to] = (a, g)
                queue.append(to)
    if dest_area_id not in prev:
        return None
    hops = []
    a = dest_area_id
    while prev[a] is not None:
        hops.append(prev[a][1])
        a = prev[a][0]
    hops.reverse()
    segments = []
    here_area, here = area_id, start
    arrived = False
    for g in hops:
        gp = g.pos
        path = find_path(world.areas[here_area], here, {(gp["x"], gp["y"])}, budget)
        if path is None:
            return None
        segments.append((here_area, ([here] if arrived else []) + path))
        here_area = g.c["teleporter"]["to_area"]
        here = arrival_tile(world, g)
        if here is None:
            return None
        arrived = True
    path = find_path(world.areas[here_area], here, goals, budget)
    if path is None:
        return None
    segments.append((here_area, [here] + path))
    return segments
