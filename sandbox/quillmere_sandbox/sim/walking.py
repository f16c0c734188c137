"""Walking: a colonist or goblin follows a route of per-area steps, one tile
every few ticks, passing gates between areas. The route is published as
`move_path` when it starts, when it enters another area and every few steps, so
players can draw the way ahead of a walker; each step itself is a position change."""

from ..pathfinding import gate_open, plan_route

TICKS_PER_STEP = 3
PUBLISH_PATH_EVERY = 5
JOB_SEARCH_BUDGET = 3000


class Walking:
    def start_walk(self, e, segments):
        e.s["walk"] = {"segs": [[a, [list(t) for t in steps]] for a, steps in segments],
                       "seg": 0, "step": 0, "cd": 0, "pub": 0}
        self.publish_path(e)

    def publish_path(self, e):
        wk = e.s.get("walk")
        if wk is None:
            self.world.set(e, "move_path", None)
            return
        wk["pub"] = 0
        self.world.set(e, "move_path", {
            "segments": [{"area": a, "steps": [tuple(t) for t in steps]} for a, steps in wk["segs"]],
            "seg_idx": wk["seg"], "step_idx": wk["step"]})

    def stop_walk(self, e):
        if e.s.pop("walk", None) is not None:
            self.world.set(e, "move_path", None)

    def walk_tick(self, e):
        """Advance along the current walk: 'walking', 'arrived' or 'failed'."""
        w = self.world
        wk = e.s.get("walk")
        if wk is None:
            return "arrived"
        if wk["cd"] > 0:
            wk["cd"] -= 1
            return "walking"
        segs = wk["segs"]
        seg, step = wk["seg"], wk["step"]
        while seg < len(segs) and step >= len(segs[seg][1]):
            seg, step = seg + 1, 0
        if seg >= len(segs):
            self.stop_walk(e)
            return "arrived"
        area_id, steps = segs[seg]
        x, y = steps[step]
        here = e.pos
        if area_id != here["area"]:
            gate = next((g for g in w.areas[here["area"]].entities_at(here["x"], here["y"])
                         if "teleporter" in g.c and g.c["teleporter"]["to_area"] == area_id), None)
            if gate is None or not gate_open(w, gate) or area_id not in w.areas:
                self.stop_walk(e)
                return "failed"
            w.transfer(e, area_id, x, y)
        else:
            area = w.areas[area_id]
            if not area.passable(x, y):
                self.stop_walk(e)
                return "failed"
            diagonal = x != here["x"] and y != here["y"]
            w.move(e, x, y)
            wk["cd"] = TICKS_PER_STEP + (1 if diagonal else 0) - 1
        changed_segment = seg != wk["seg"]
        wk["seg"], wk["step"] = seg, step + 1
        wk["pub"] += 1
        if changed_segment or wk["pub"] >= PUBLISH_PATH_EVERY:
            self.publish_path(e)
        return "walking"

    def route_to(self, e, target_area_id, goals, budget=JOB_SEARCH_BUDGET):
        """A route for a colonist. Jobs search only near by (they are picked
        nearest first, and an unreachable one must not stall the tick); the
        player's own orders may search the whole map."""
        p = e.pos
        return plan_route(self.world, p["area"], (p["x"], p["y"]), target_area_id, goals, budget)
