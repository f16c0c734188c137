"""Plants growing and food spoiling."""

from .. import defs
from ..worldgen import plant_stage

GROW_EVERY = 20
SPOIL_EVERY = 50


class Growth:
    def set_growth(self, t, current):
        w = self.world
        plant = t.s["plant"]
        d = defs.PLANTS[plant]
        g = t.c["growable"]
        g["current"] = float(min(current, defs.GROWTH_MAX))
        t.s.pop("grown", None)
        stage = plant_stage(plant, g["current"])
        if stage != g["stage"]:
            g["stage"] = stage
            t.sprite = (d["stages"][stage], t.sprite[1] if t.sprite else defs.LAYER_FLAT)
            if "harvestable" in t.c:
                t.c["harvestable"]["harvestable"] = stage == len(d["stages"]) - 1
        w.touch(t)

    def grow(self):
        """Each plant grows every GROW_EVERY ticks; a twentieth of them each tick
        keeps the cost of a tick even."""
        w = self.world
        phase = w.tick % GROW_EVERY
        if phase == 0 or self.growing is None:
            self.growing = sorted(w.index["growable"])
        for pid in self.growing[phase::GROW_EVERY]:
            t = w.entity(pid)
            if t is None or "plant" not in t.s:
                continue
            g = t.c["growable"]
            if g["current"] >= g["max"]:
                continue
            # Growth reaches players in steps of 5 points; the rest is kept here.
            rate = defs.GROWTH_MAX * GROW_EVERY / defs.PLANTS[t.s["plant"]]["grow_ticks"]
            new = min(g["max"], t.s.get("grown", g["current"]) + rate)
            if int(new / 5) != int(g["current"] / 5) or plant_stage(t.s["plant"], new) != g["stage"]:
                self.set_growth(t, new)
            else:
                t.s["grown"] = new

    def spoil(self):
        w = self.world
        for sid in list(w.index["perishable"]):
            s = w.entity(sid)
            if s is not None and "item_stack" in s.c and s.c["perishable"]["expires_at_tick"] <= w.tick:
                w.remove(s)
