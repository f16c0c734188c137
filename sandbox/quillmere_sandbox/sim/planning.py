"""Choosing what an idle colonist does next: its needs first, then the nearest
job of the kind it prefers most. Work that cannot go on (no materials, no
stockpile to take inputs from) is suspended with a reason for its owner."""

from .. import defs
from ..pathfinding import approach

# A colonist its player has just sent somewhere stays there this many ticks
# after the walk before taking up work again, rather than walking straight off.
HOLD_AFTER_MOVE = 100


class Planning:
    def choose_job(self, e):
        w = self.world
        hunger = e.c["hunger"]["current"]
        tired = e.c["tiredness"]["current"]
        if hunger >= 60 and self.plan_eat(e):
            return True
        if tired >= 80:
            return self.plan_sleep(e)
        if e.c["mood"]["current"] < 35 and w.tick >= e.s.get("relax_at", 0) and self.plan_relax(e):
            return True
        if self.carrying(e) and self.plan_dropoff(e):
            return True
        if w.tick < e.s.get("hold_until", 0):
            return False
        prefs = e.c.get("work_preferences", {}).get("preferences", {})
        levels = {}
        for kind in defs.WORK_KINDS:
            lvl = prefs.get(kind, 3)
            if lvl > 0:
                levels.setdefault(lvl, []).append(kind)
        for lvl in sorted(levels, reverse=True):
            for kind in levels[lvl]:
                if self.PLANNERS[kind](self, e):
                    return True
        return False

    def nearest(self, e, things, limit=3):
        things = sorted(things, key=lambda t: (self.dist(e, t), t.id))
        return things[:limit]

    def try_targets(self, e, things, make_job):
        area = self.world.area_of(e)
        for t in self.nearest(e, things):
            job = make_job(t)
            if self.begin(e, job, area.id, approach(area, t)):
                return True
        return False

    def designated_for(self, e, kind):
        owner = e.owner
        area_id = e.area_id
        out = []
        for t in self.world.having("designated", area_id):
            d = t.c["designated"]
            if d["kind"] == kind and d["owner_id"] == owner and self.free(e, t) \
                    and "suspended_work_order" not in t.c:
                out.append(t)
        return out

    def plan_chop(self, e):
        trees = [t for t in self.designated_for(e, "Chop") if "choppable" in t.c]
        return self.try_targets(e, trees, lambda t: {"kind": "work", "work": "Chop", "target": t.id,
                                                     "done": 0.0})

    def plan_mine(self, e):
        rocks = [t for t in self.designated_for(e, "Mine") if "mineable" in t.c]
        return self.try_targets(e, rocks, lambda t: {"kind": "work", "work": "Mine", "target": t.id,
                                                     "done": 0.0})

    def plan_harvest(self, e):
        plants = [t for t in self.designated_for(e, "Harvest")
                  if t.c.get("harvestable", {}).get("harvestable")]
        return self.try_targets(e, plants, lambda t: {"kind": "work", "work": "Harvest", "target": t.id,
                                                      "done": 0.0})

    def stockpile_spot(self, area, owner, item, near):
        """A stockpile tile of `owner` where `item` can be put, nearest first."""
        tiles = self.stockpile_tiles(area.id, owner)
        best = None
        for (x, y) in tiles:
            if not area.passable(x, y):
                continue
            s = self.stack_at(area, x, y)
            if s is not None and (s.c.get("entity_type") != item
                                  or s.c["item_stack"]["count"] >= s.c["item_stack"]["max"]):
                continue
            d = max(abs(x - near[0]), abs(y - near[1]))
            if best is None or (d, (x, y)) < best[0]:
                best = ((d, (x, y)), (x, y))
        return best[1] if best else None

    def plan_haul(self, e):
        area = self.world.area_of(e)
        stacks = [t for t in self.designated_for(e, "Haul") if "item_stack" in t.c]
        stacks = [s for s in stacks if self.stockpile_spot(area, e.owner, s.c["entity_type"],
                                                           (s.pos["x"], s.pos["y"])) is not None]
        return self.try_targets(e, stacks, lambda t: {"kind": "haul", "source": t.id, "stage": "fetch"})

    def missing(self, needed):
        return [(item, n) for item, n in needed if n > 0]

    def sources(self, e, item, area_id, near=None, radius=0, stockpile_only=False):
        owner = e.owner
        out = []
        piles = self.stockpile_tiles(area_id, owner) if stockpile_only else None
        for s in self.world.having("item_stack", area_id):
            if s.c.get("entity_type") != item or not self.usable_by(s, owner) or not self.free(e, s):
                continue
            p = s.pos
            if piles is not None and (p["x"], p["y"]) not in piles:
                continue
            if near is not None and radius > 0:
                if self.distance_to_footprint(near, p["x"], p["y"]) > radius:
                    continue
            out.append(s)
        return out

    def distance_to_footprint(self, e, x, y):
        p = e.pos
        w, h = e.footprint()
        dx = max(p["x"] - x, 0, x - (p["x"] + w - 1))
        dy = max(p["y"] - y, 0, y - (p["y"] + h - 1))
        return max(dx, dy)

    def any_of(self, item, area_id):
        return any(s.c.get("entity_type") == item for s in self.world.having("item_stack", area_id))

    def suspend(self, site, reason):
        if "suspended_work_order" not in site.c:
            self.world.set(site, "suspended_work_order", {"paused_at_tick": self.world.tick, "reason": reason})

    def plan_site(self, e, comp, work_kind):
        """Deliver materials to, or work on, sites (constructions or plantings)."""
        w = self.world
        area = w.area_of(e)
        sites = [s for s in w.having(comp, area.id)
                 if s.owner == e.owner and "suspended_work_order" not in s.c]
        for site in self.nearest(e, sites, limit=6):
            needed = self.missing(site.c[comp]["needed"])
            if needed:
                for item, n in needed:
                    carried = sum(1 for p in w.having("pawn", area.id)
                                  if p.s.get("job", {}).get("target") == site.id
                                  and p.s.get("job", {}).get("item") == item)
                    if carried:
                        continue
                    srcs = self.sources(e, item, area.id)
                    if not srcs:
                        if not self.any_of(item, area.id):
                            self.suspend(site, "Waiting for materials: " +
                                         ", ".join(f"{c}x {i}" for i, c in needed))
                        continue
                    for src in self.nearest(e, srcs, limit=2):
                        job = {"kind": "deliver", "source": src.id, "target": site.id, "item": item,
                               "stage": "fetch", "comp": comp}
                        if self.begin(e, job, area.id, approach(area, src)):
                            return True
                continue
            if not self.free(e, site):
                continue
            job = {"kind": "build", "target": site.id, "comp": comp, "work": work_kind}
            if self.begin(e, job, area.id, approach(area, site)):
                return True
        return False

    def plan_construction(self, e):
        return self.plan_site(e, "under_construction", "Construction")

    def plan_growing(self, e):
        return self.plan_site(e, "being_planted", "Growing")

    def plan_craft(self, e):
        w = self.world
        area = w.area_of(e)
        shops = [s for s in w.having("workshop", area.id)
                 if s.owner == e.owner and s.c.get("workshop_state", {}).get("queue")
                 and "suspended_work_order" not in s.c]
        for shop in self.nearest(e, shops, limit=4):
            st = shop.c["workshop_state"]
            recipe = defs.RECIPES.get(st["queue"][0])
            if recipe is None:
                continue
            lacking = [(item, n - st["craft_inputs_delivered"].get(item, 0)) for item, n in recipe["inputs"]]
            lacking = [(i, n) for i, n in lacking if n > 0]
            if lacking:
                radius = shop.c["workshop"].get("pickup_radius", 0)
                for item, n in lacking:
                    if any(p.s.get("job", {}).get("target") == shop.id for p in w.having("pawn", area.id)
                           if p is not e):
                        break
                    srcs = self.sources(e, item, area.id, near=shop, radius=radius,
                                        stockpile_only=radius == 0)
                    if not srcs:
                        where = f"within {radius} tiles" if radius else "in any stockpile"
                        self.suspend(shop, f"Missing {item} {where} for {recipe['name']}")
                        break
                    src = self.nearest(e, srcs, limit=1)[0]
                    job = {"kind": "deliver", "source": src.id, "target": shop.id, "item": item,
                           "stage": "fetch", "comp": "workshop_state"}
                    if self.begin(e, job, area.id, approach(area, src)):
                        return True
                continue
            if not self.free(e, shop):
                continue
            job = {"kind": "craft", "target": shop.id}
            if self.begin(e, job, area.id, approach(area, shop)):
                return True
        return False

    def plan_eat(self, e):
        area = self.world.area_of(e)
        food = [s for s in self.world.having("item_stack", area.id)
                if "edible" in s.c and self.usable_by(s, e.owner) and self.free(e, s)]
        return self.try_targets(e, food, lambda t: {"kind": "eat", "target": t.id, "cd": 0})

    def plan_sleep(self, e):
        area = self.world.area_of(e)
        beds = [b for b in self.world.having("sleepable", area.id)
                if self.usable_by(b, e.owner) and self.free(e, b)]
        if beds and self.try_targets(e, beds, lambda t: {"kind": "sleep", "target": t.id}):
            return True
        return self.begin(e, {"kind": "sleep"})

    def plan_relax(self, e):
        area = self.world.area_of(e)
        items = [t for t in self.world.having("leisure_item", area.id)
                 if self.usable_by(t, e.owner) and self.free(e, t)]
        e.s["relax_at"] = self.world.tick + 400
        return self.try_targets(e, items, lambda t: {"kind": "relax", "target": t.id, "left": 80})

    def plan_dropoff(self, e):
        area = self.world.area_of(e)
        carry = self.carrying(e)
        p = e.pos
        spot = self.stockpile_spot(area, e.owner, carry["item"], (p["x"], p["y"]))
        if spot is not None and self.begin(e, {"kind": "dropoff"}, area.id, {spot}):
            return True
        self.drop_items(area, p["x"], p["y"], carry["item"], carry["count"], e.owner,
                        expires=carry.get("expires"))
        self.set_carry(e, None, 0)
        return False

    # The planner of each kind of work a colonist may prefer (defs.WORK_KINDS).
    PLANNERS = {"Harvest": plan_harvest, "Chop": plan_chop, "Mine": plan_mine, "Haul": plan_haul,
                "Construction": plan_construction, "Growing": plan_growing, "Craft": plan_craft}
