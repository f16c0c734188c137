"""The simulation tick: colonists' needs and jobs, goblins, growth, spoilage,
zones and faction goals.

Colonists are autonomous: an idle colonist first looks after its needs, then
takes the nearest job of the kind it prefers most (work preferences 5 down to
1; 0 means never). Jobs reserve the things they work on so two colonists never
chop the same tree. Work that cannot go on (no materials, no stockpile to take
inputs from) is suspended with a reason, and stays so until its owner resumes it.

Sim is put together from one part per concern, each a module of this package;
the parts reach one another through self.
"""

from ..worldgen import rng_for
from .building import Building
from .growth import GROW_EVERY, SPOIL_EVERY, Growth
from .items import Items
from .jobs import THINK_EVERY, UNREACHABLE_FOR, Jobs
from .needs import Needs
from .planning import HOLD_AFTER_MOVE, Planning
from .walking import JOB_SEARCH_BUDGET, PUBLISH_PATH_EVERY, TICKS_PER_STEP, Walking
from .zones import GOALS_EVERY, ZONES_EVERY, Zones

__all__ = ["Sim", "GOALS_EVERY", "GROW_EVERY", "HOLD_AFTER_MOVE", "JOB_SEARCH_BUDGET", "PUBLISH_PATH_EVERY",
           "SPOIL_EVERY", "THINK_EVERY", "TICKS_PER_STEP", "UNREACHABLE_FOR", "ZONES_EVERY"]


class Sim(Items, Walking, Jobs, Planning, Needs, Growth, Building, Zones):
    def __init__(self, world):
        self.world = world
        self.rng = rng_for(world.seed, "sim")
        self.growing = None

    # ------------------------------------------------------------------
    # The tick

    def step(self, timings=None):
        w = self.world
        w.tick += 1
        systems = [("pawns", self.pawns), ("growth", self.grow)]
        if w.tick % SPOIL_EVERY == 0:
            systems.append(("spoilage", self.spoil))
        if w.tick % ZONES_EVERY == 0:
            systems.append(("zones", self.zones))
        if w.tick % GOALS_EVERY == 0:
            systems.append(("goals", self.goals))
        for name, fn in systems:
            if timings is None:
                fn()
            else:
                import time
                t0 = time.perf_counter()
                fn()
                timings[name] = timings.get(name, 0.0) + (time.perf_counter() - t0) * 1000.0

    def pawns(self):
        w = self.world
        for pid in sorted(w.index["pawn"]):
            e = w.entity(pid)
            if e is None:
                continue
            if e.c.get("hostile"):
                self.goblin_tick(e)
            elif e.c.get("owner_id"):
                self.colonist_tick(e)
