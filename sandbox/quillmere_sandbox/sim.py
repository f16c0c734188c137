"""The simulation tick: colonists' needs and jobs, goblins, growth, spoilage,
zones and faction goals.

Colonists are autonomous: an idle colonist first looks after its needs, then
takes the nearest job of the kind it prefers most (work preferences 5 down to
1; 0 means never). Jobs reserve the things they work on so two colonists never
chop the same tree. Work that cannot go on (no materials, no stockpile to take
inputs from) is suspended with a reason, and stays so until its owner resumes it.
"""

from . import defs
from .pathfinding import approach, find_path, gate_open, plan_route
from .worldgen import (free_tile_near, make_goblin, make_plant, make_stack, plant_stage, portal_components,
                       rng_for)
from .world import Area, Entity, DIRT, WATER

TICKS_PER_STEP = 3
THINK_EVERY = 15
PUBLISH_PATH_EVERY = 5
UNREACHABLE_FOR = 600
HOLD_AFTER_MOVE = 100
GROW_EVERY = 20
SPOIL_EVERY = 50
ZONES_EVERY = 25
GOALS_EVERY = 50
JOB_SEARCH_BUDGET = 3000


class Sim:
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

    # ------------------------------------------------------------------
    # Small helpers

    def activity(self, e, text):
        pawn = e.c["pawn"]
        if pawn.get("activity") != text:
            pawn["activity"] = text
            self.world.touch(e)

    def skill_rate(self, e, kind):
        xp = e.c.get("skills", {}).get("xp", {}).get(kind, 0)
        return 1.0 + 0.1 * min(xp // 100, 20)

    def gain_xp(self, e, kind, amount=1):
        skills = e.c.get("skills")
        if skills is None:
            return
        # Experience is credited when the piece of work ends (see release).
        acc = e.s.setdefault("xp", {})
        acc[kind] = acc.get(kind, 0) + amount

    def credit_xp(self, e):
        acc = e.s.pop("xp", None)
        skills = e.c.get("skills")
        if not acc or skills is None:
            return
        for kind, n in acc.items():
            skills["xp"][kind] = min(skills["xp"].get(kind, 0) + n, 2 ** 32 - 1)
        self.world.touch(e)

    def dist(self, e, other):
        a, b = e.pos, other.pos
        return max(abs(a["x"] - b["x"]), abs(a["y"] - b["y"]))

    def usable_by(self, thing, owner):
        """Whether a colonist of `owner` may take or use a loose thing."""
        o = thing.c.get("owner_id")
        return o is None or o == owner

    def stockpile_tiles(self, area_id, owner):
        tiles = set()
        for z in self.world.having("zone", area_id):
            zc = z.c["zone"]
            if zc["zone_type"] == "Stockpile" and z.owner == owner:
                p = z.pos
                for y in range(p["y"], p["y"] + max(1, zc["height"])):
                    for x in range(p["x"], p["x"] + max(1, zc["width"])):
                        tiles.add((x, y))
        return tiles

    def on_stockpile(self, stack, owner):
        p = stack.pos
        return (p["x"], p["y"]) in self.stockpile_tiles(p["area"], owner)

    # ------------------------------------------------------------------
    # Items on the ground and in hands

    def stack_at(self, area, x, y, item=None):
        for e in area.entities_at(x, y):
            if "item_stack" in e.c and (item is None or e.c.get("entity_type") == item):
                return e
        return None

    def drop_items(self, area, x, y, item, count, owner=None, designate_haul=True, expires=None):
        """Put items on the ground at or near (x, y), merging into stacks of the
        same kind; returns the stacks touched."""
        w = self.world
        touched = []
        cap = defs.ITEMS[item]["max"]
        for r in range(0, 12):
            if count <= 0:
                break
            for dy in range(-r, r + 1):
                for dx in range(-r, r + 1):
                    if count <= 0 or max(abs(dx), abs(dy)) != r:
                        continue
                    tx, ty = x + dx, y + dy
                    if not area.inside(tx, ty) or area.kind_at(tx, ty) == WATER or (tx, ty) in area.blocked:
                        continue
                    s = self.stack_at(area, tx, ty)
                    if s is not None:
                        st = s.c["item_stack"]
                        if s.c.get("entity_type") != item or st["count"] >= cap:
                            continue
                        n = min(count, cap - st["count"])
                        st["count"] += n
                        w.touch(s)
                    else:
                        n = min(count, cap)
                        s = make_stack(w, area.id, tx, ty, item, n, owner)
                        if expires is not None and "perishable" in s.c:
                            s.c["perishable"]["expires_at_tick"] = expires
                        if designate_haul and owner and not self.on_stockpile(s, owner):
                            w.set(s, "designated", {"kind": "Haul", "owner_id": owner})
                    count -= n
                    touched.append(s)
        return touched

    def take_from_stack(self, s, n):
        st = s.c["item_stack"]
        n = min(n, st["count"])
        st["count"] -= n
        if st["count"] <= 0:
            self.world.remove(s)
        else:
            self.world.touch(s)
        return n

    def carrying(self, e):
        return e.s.get("carry")

    def set_carry(self, e, item, count, expires=None):
        if count <= 0 or item is None:
            e.s.pop("carry", None)
            e.c["inventory"] = {"items": [], "capacity": e.c["inventory"]["capacity"]}
            e.c["inventory_slots"] = []
        else:
            e.s["carry"] = {"item": item, "count": count, "expires": expires}
            e.c["inventory"] = {"items": [item] * count, "capacity": e.c["inventory"]["capacity"]}
            e.c["inventory_slots"] = [{"item_id": f"{e.id}-slot0", "entity_type": item, "count": count,
                                       "max": defs.ITEMS[item]["max"],
                                       "perishable_expires_at_tick": expires}]
        self.world.touch(e)

    def capacity(self, e):
        return e.c["inventory"]["capacity"]

    # ------------------------------------------------------------------
    # Walking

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

    # ------------------------------------------------------------------
    # Jobs

    def release(self, e):
        self.credit_xp(e)
        job = e.s.pop("job", None)
        if job:
            for key in ("target", "source"):
                t = job.get(key)
                if t and self.world.reserved.get(t) == e.id:
                    del self.world.reserved[t]
        self.stop_walk(e)
        if "sleeping" in e.c:
            self.world.set(e, "sleeping", None)

    def begin(self, e, job, goals_area=None, goals=None):
        """Take a job: reserve its things and walk towards it. False if unreachable."""
        w = self.world
        if goals is not None:
            segs = self.route_to(e, goals_area, goals)
            if segs is None:
                t = job.get("source") or job.get("target")
                if t:
                    e.s.setdefault("unreach", {})[t] = w.tick + UNREACHABLE_FOR
                return False
        for key in ("target", "source"):
            if job.get(key):
                w.reserved[job[key]] = e.id
        e.s["job"] = job
        if goals is not None:
            self.start_walk(e, segs)
        return True

    def free(self, e, thing):
        r = self.world.reserved.get(thing.id)
        if r is not None and r != e.id:
            return False
        until = e.s.get("unreach", {}).get(thing.id)
        return until is None or until <= self.world.tick

    def colonist_tick(self, e):
        w = self.world
        self.needs(e)
        if e.s.get("downed"):
            return
        if w.tick % 5 == 0 and self.threats(e):
            return
        job = e.s.get("job")
        if job is not None:
            try:
                self.run_job(e, job)
            except KeyError:
                # A thing the job refers to has gone in a way the job did not expect.
                self.release(e)
            return
        if w.tick < e.s.get("think_at", 0):
            return
        e.s["think_at"] = w.tick + THINK_EVERY
        if not self.choose_job(e):
            self.activity(e, "Idle")

    def run_job(self, e, job):
        kind = job["kind"]
        if e.s.get("walk") is not None:
            status = self.walk_tick(e)
            if status == "failed":
                t = job.get("source") or job.get("target")
                if t:
                    e.s.setdefault("unreach", {})[t] = self.world.tick + UNREACHABLE_FOR
                self.release(e)
                self.activity(e, "Path blocked")
                return
            if status == "walking":
                return
        getattr(self, "job_" + kind)(e, job)

    # -- choosing ------------------------------------------------------------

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
                if getattr(self, "plan_" + kind.lower())(e):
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

    # -- doing ----------------------------------------------------------------

    def target(self, job):
        t = self.world.entity(job.get("target") or "")
        return t

    def near_enough(self, e, t):
        return self.distance_to_footprint(t, e.pos["x"], e.pos["y"]) <= 1 and e.area_id == t.area_id

    def job_move(self, e, job):
        self.release(e)
        self.activity(e, "Idle")

    def job_work(self, e, job):
        w = self.world
        t = self.target(job)
        kind = job["work"]
        d = t.c.get("designated") if t else None
        if t is None or not d or d["kind"] != kind or not self.near_enough(e, t):
            self.release(e)
            return
        required = {"Chop": lambda: t.c["choppable"]["work_required"],
                    "Mine": lambda: t.c["mineable"]["work_required"],
                    "Harvest": lambda: t.c["harvestable"]["work_required"]}[kind]()
        verb = {"Chop": "Chopping", "Mine": "Mining", "Harvest": "Harvesting"}[kind]
        self.activity(e, f"{verb} {t.c.get('entity_type', '')}".strip())
        job["done"] += self.skill_rate(e, kind)
        self.gain_xp(e, kind)
        if job["done"] < required:
            return
        self.release(e)
        area = w.area_of(t)
        p = t.pos
        owner = e.owner
        if kind == "Chop":
            stage = t.c.get("growable", {}).get("stage", 0)
            logs = defs.PLANTS["tree"]["logs_by_stage"][min(stage, 2)]
            replant = self.replant_zone_at(area, p["x"], p["y"], owner)
            w.remove(t)
            self.drop_items(area, p["x"], p["y"], "Log", logs, owner)
            if replant:
                self.new_planting(area, "tree", p["x"], p["y"], owner)
        elif kind == "Mine":
            w.remove(t)
            self.drop_items(area, p["x"], p["y"], "Stone", defs.ROCK["stone"], owner)
        else:
            plant = defs.PLANTS[t.s["plant"]]
            item, n = plant["harvest"]
            if "regrow_stage" in plant:
                n_st = len(plant["stages"])
                self.set_growth(t, defs.GROWTH_MAX * plant["regrow_stage"] / (n_st - 1))
                w.set(t, "designated", None)
            else:
                w.remove(t)
            self.drop_items(area, p["x"], p["y"], item, n, owner)

    def job_haul(self, e, job):
        w = self.world
        area = w.area_of(e)
        if job["stage"] == "fetch":
            s = w.entity(job["source"])
            if s is None or not self.near_enough(e, s) or "item_stack" not in s.c:
                self.release(e)
                return
            item = s.c["entity_type"]
            expires = s.c.get("perishable", {}).get("expires_at_tick")
            n = self.take_from_stack(s, self.capacity(e))
            if s.id in w.where and s.c.get("designated"):
                w.set(s, "designated", None)
            self.set_carry(e, item, n, expires)
            self.activity(e, f"Hauling {item}")
            spot = self.stockpile_spot(area, e.owner, item, (e.pos["x"], e.pos["y"]))
            job["stage"] = "store"
            w.reserved.pop(job["source"], None)
            segs = None if spot is None else self.route_to(e, area.id, {spot})
            if segs is None:
                self.release(e)
                return
            self.start_walk(e, segs)
            return
        self.release(e)
        self.store_carry(e)

    def store_carry(self, e):
        """Put what the colonist carries onto stockpile tiles within reach; what
        does not fit stays carried for another trip."""
        w = self.world
        carry = self.carrying(e)
        if not carry:
            return
        area = w.area_of(e)
        item, left = carry["item"], carry["count"]
        here = (e.pos["x"], e.pos["y"])
        cap = defs.ITEMS[item]["max"]
        while left > 0:
            spot = self.stockpile_spot(area, e.owner, item, here)
            if spot is None or max(abs(spot[0] - here[0]), abs(spot[1] - here[1])) > 1:
                break
            s = self.stack_at(area, *spot)
            if s is not None:
                n = min(left, cap - s.c["item_stack"]["count"])
                s.c["item_stack"]["count"] += n
                w.touch(s)
            else:
                n = min(left, cap)
                s = make_stack(w, area.id, spot[0], spot[1], item, n, e.owner)
                if carry.get("expires") is not None and "perishable" in s.c:
                    s.c["perishable"]["expires_at_tick"] = carry["expires"]
            left -= n
        self.set_carry(e, item if left > 0 else None, left, carry.get("expires"))

    def job_dropoff(self, e, job):
        self.release(e)
        self.store_carry(e)

    def job_deliver(self, e, job):
        w = self.world
        site = w.entity(job["target"])
        if site is None:
            self.release(e)
            return
        if job["stage"] == "fetch":
            s = w.entity(job["source"])
            if s is None or not self.near_enough(e, s):
                self.release(e)
                return
            need = self.still_needed(site, job)
            if need <= 0:
                self.release(e)
                return
            expires = s.c.get("perishable", {}).get("expires_at_tick")
            n = self.take_from_stack(s, min(need, self.capacity(e)))
            self.set_carry(e, job["item"], n, expires)
            self.activity(e, f"Carrying {job['item']}")
            w.reserved.pop(job["source"], None)
            job["stage"] = "bring"
            segs = self.route_to(e, site.area_id, approach(w.area_of(site), site))
            if segs is None:
                self.release(e)
                return
            self.start_walk(e, segs)
            return
        carry = self.carrying(e)
        self.release(e)
        if not carry or not self.near_enough(e, site):
            return
        n = min(carry["count"], self.still_needed(site, job))
        if n > 0:
            if job["comp"] == "workshop_state":
                st = site.c["workshop_state"]
                st["craft_inputs_delivered"][job["item"]] = st["craft_inputs_delivered"].get(job["item"], 0) + n
            else:
                comp = site.c[job["comp"]]
                comp["needed"] = [(i, c - n if i == job["item"] else c) for i, c in comp["needed"]]
            w.touch(site)
        left = carry["count"] - n
        self.set_carry(e, job["item"] if left > 0 else None, left, carry.get("expires"))

    def still_needed(self, site, job):
        if job["comp"] == "workshop_state":
            st = site.c.get("workshop_state")
            if not st or not st["queue"]:
                return 0
            recipe = defs.RECIPES.get(st["queue"][0], {"inputs": []})
            want = dict(recipe["inputs"]).get(job["item"], 0)
            return want - st["craft_inputs_delivered"].get(job["item"], 0)
        comp = site.c.get(job["comp"])
        if comp is None:
            return 0
        return sum(c for i, c in comp["needed"] if i == job["item"])

    def job_build(self, e, job):
        w = self.world
        site = self.target(job)
        comp = job["comp"]
        if site is None or comp not in site.c or not self.near_enough(e, site) \
                or self.missing(site.c[comp]["needed"]) or "suspended_work_order" in site.c:
            self.release(e)
            return
        required = (site.c["buildable"]["work_required"] if comp == "under_construction"
                    else site.c["plantable"]["work_required"])
        verb = "Building" if comp == "under_construction" else "Planting"
        self.activity(e, f"{verb} {site.c.get('entity_type', '')}".strip())
        site.c[comp]["work_done"] += self.skill_rate(e, job["work"])
        self.gain_xp(e, job["work"])
        w.touch(site)
        if site.c[comp]["work_done"] >= required:
            self.release(e)
            if comp == "under_construction":
                self.complete_building(site)
            else:
                self.complete_planting(site)

    def job_craft(self, e, job):
        w = self.world
        shop = self.target(job)
        if shop is None or not self.near_enough(e, shop) or "suspended_work_order" in shop.c:
            self.release(e)
            return
        st = shop.c["workshop_state"]
        if not st["queue"]:
            self.release(e)
            return
        recipe = defs.RECIPES[st["queue"][0]]
        if any(st["craft_inputs_delivered"].get(i, 0) < n for i, n in recipe["inputs"]):
            self.release(e)
            return
        self.activity(e, f"Crafting: {recipe['name']}")
        st["work_done"] += self.skill_rate(e, "Craft")
        st["work_required"] = recipe["work"]
        self.gain_xp(e, "Craft")
        w.touch(shop)
        if st["work_done"] < recipe["work"]:
            return
        self.release(e)
        st["queue"].pop(0)
        st["work_done"] = 0.0
        st["craft_inputs_delivered"] = {}
        nxt = defs.RECIPES.get(st["queue"][0]) if st["queue"] else None
        st["work_required"] = nxt["work"] if nxt else 0.0
        shop.c["workshop"]["queue_count"] = len(st["queue"])
        p = shop.pos
        w_, h_ = shop.footprint()
        for item, n in recipe["outputs"]:
            self.drop_items(w.area_of(shop), p["x"], p["y"] + h_, item, n, shop.owner)

    def job_eat(self, e, job):
        w = self.world
        food = self.target(job)
        if food is None or not self.near_enough(e, food) or "edible" not in food.c:
            self.release(e)
            return
        self.activity(e, f"Eating {food.c.get('entity_type', '')}".strip())
        job["cd"] -= 1
        if job["cd"] > 0:
            return
        job["cd"] = 10
        nutrition = food.c["edible"]["nutrition"]
        self.take_from_stack(food, 1)
        h = e.c["hunger"]
        h["current"] = max(0.0, h["current"] - nutrition)
        w.touch(e)
        if h["current"] < 15 or food.id not in w.where:
            self.release(e)

    def job_sleep(self, e, job):
        w = self.world
        bed = self.target(job)
        if job.get("target") and (bed is None or not self.near_enough(e, bed)):
            self.release(e)
            return
        if "sleeping" not in e.c:
            w.set(e, "sleeping", True)
        self.activity(e, "Sleeping" + (" in bed" if bed else ""))
        rate = bed.c["sleepable"]["recovery_rate"] if bed else 0.15
        self.drift(e, "tiredness", -rate)
        if e.c["tiredness"]["current"] <= 5:
            self.release(e)

    def job_relax(self, e, job):
        thing = self.target(job)
        if thing is None or "leisure_item" not in thing.c or not self.near_enough(e, thing):
            self.release(e)
            return
        self.activity(e, "Relaxing")
        job["left"] -= 1
        if job["left"] <= 0:
            e.s["bonus"] = e.s.get("bonus", 0.0) + 30.0 * thing.c["leisure_item"]["quality"]
            self.release(e)

    # ------------------------------------------------------------------
    # Needs and fights

    def drift(self, e, comp, amount, lo=0.0, hi=None):
        """Change a need by a small amount. Small changes gather in the server's
        own state and reach the component (and so the players) once they add up
        to a whole point, so a snapshot always equals what the deltas said."""
        c = e.c[comp]
        hi = c.get("max", 100.0) if hi is None else hi
        acc = e.s.setdefault("drift", {}).get(comp, 0.0) + amount
        new = min(hi, max(lo, c["current"] + acc))
        if int(new) != int(c["current"]) or abs(acc) >= 1.0:
            c["current"] = new
            e.s["drift"][comp] = 0.0
            if comp == "tiredness":
                e.c["pawn"]["energy"] = c["max"] - new
            self.world.touch(e)
        else:
            e.s["drift"][comp] = acc

    def needs(self, e):
        hunger, tired, mood = e.c["hunger"], e.c["tiredness"], e.c["mood"]
        vit = e.c.get("vitality")
        self.drift(e, "hunger", 0.025)
        if "sleeping" not in e.c:
            self.drift(e, "tiredness", 0.02)
        bonus = e.s.get("bonus", 0.0) * 0.999
        e.s["bonus"] = bonus
        target = 70.0 - max(0.0, hunger["current"] - 50) * 0.8 - max(0.0, tired["current"] - 60) * 0.8 + bonus
        if vit:
            target -= (vit["max"] - vit["current"]) * 0.2
            self.drift(e, "vitality", 0.1 if e.s.get("downed") else 0.01)
            if e.s.get("downed") and vit["current"] >= 30:
                e.s.pop("downed")
                self.activity(e, "Idle")
        target = max(0.0, min(100.0, target))
        self.drift(e, "mood", (target - mood["current"]) * 0.002, hi=100.0)

    def hostiles_near(self, e, radius):
        area = self.world.area_of(e)
        return [g for g in self.world.having("pawn", area.id)
                if g.c.get("hostile") and self.dist(e, g) <= radius]

    def threats(self, e):
        foes = self.hostiles_near(e, 3)
        if not foes:
            return False
        foe = min(foes, key=lambda g: (self.dist(e, g), g.id))
        if e.c.get("combat_disposition") == "Timid":
            self.release(e)
            self.activity(e, f"Fleeing {foe.c['name']['first']}")
            self.step_away(e, foe)
            return True
        if self.dist(e, foe) <= 1:
            self.release(e)
            self.activity(e, f"Fighting {foe.c['name']['first']}")
            self.hurt(foe, 8.0)
            return True
        return False

    def hurt(self, e, amount):
        w = self.world
        vit = e.c["vitality"]
        vit["current"] = max(0.0, vit["current"] - amount)
        w.touch(e)
        if vit["current"] > 0:
            return
        if e.c.get("hostile"):
            w.remove(e)
        else:
            self.release(e)
            e.s["downed"] = True
            self.activity(e, "Downed")

    def step_away(self, e, foe):
        area = self.world.area_of(e)
        p, f = e.pos, foe.pos
        best = None
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                x, y = p["x"] + dx, p["y"] + dy
                if (dx or dy) and area.passable(x, y):
                    d = max(abs(x - f["x"]), abs(y - f["y"]))
                    if best is None or d > best[0]:
                        best = (d, x, y)
        if best:
            self.world.move(e, best[1], best[2])

    def goblin_tick(self, e):
        w = self.world
        area = w.area_of(e)
        if area is None:
            return
        if e.s.get("walk") is not None:
            if self.walk_tick(e) == "walking" and w.tick % 10:
                return
        if w.tick % 10 != e.s.get("goblin", 0) % 10:
            return
        prey = [p for p in w.having("pawn", area.id)
                if p.owner and not p.c.get("hostile") and not p.s.get("downed") and self.dist(e, p) <= 12]
        if not prey:
            self.activity(e, "Prowling")
            if self.rng.random() < 0.5:
                self.stop_walk(e)
                x, y = e.pos["x"] + self.rng.randint(-3, 3), e.pos["y"] + self.rng.randint(-3, 3)
                path = find_path(area, (e.pos["x"], e.pos["y"]), {(x, y)}, budget=400)
                if path:
                    self.start_walk(e, [(area.id, path)])
            return
        target = min(prey, key=lambda p: (self.dist(e, p), p.id))
        if e.c.get("combat_disposition") == "Timid":
            if self.dist(e, target) <= 5:
                self.stop_walk(e)
                self.activity(e, "Skulking away")
                self.step_away(e, target)
            return
        if self.dist(e, target) <= 1:
            self.stop_walk(e)
            self.activity(e, f"Attacking {target.c['name']['first']}")
            self.hurt(target, 6.0)
            return
        self.activity(e, f"Stalking {target.c['name']['first']}")
        path = find_path(area, (e.pos["x"], e.pos["y"]), approach(area, target), budget=3000)
        if path:
            self.start_walk(e, [(area.id, path)])

    # ------------------------------------------------------------------
    # Plants, buildings, spoilage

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

    def complete_building(self, site):
        w = self.world
        b = defs.BUILDINGS[site.s["building"]]
        w.set(site, "under_construction", None)
        w.set(site, "suspended_work_order", None)
        if b.get("blocking") and "interior" not in b:
            w.reindex(site, lambda: site.c.__setitem__("blocking", True))
        if "workshop" in b:
            w.set(site, "workshop", {"workshop_type": b["workshop"], "queue_count": 0, "pickup_radius": 0})
            w.set(site, "workshop_state", {"queue": [], "work_done": 0.0, "work_required": 0.0,
                                           "craft_inputs_delivered": {}})
        if "sleepable" in b:
            w.set(site, "sleepable", {"recovery_rate": b["sleepable"]})
        if "portal_offset" in b:
            for k, v in portal_components(site.owner).items():
                w.set(site, k, v)
            site.s["portal"] = True
        if "interior" in b:
            self.make_interior(site, b)

    def make_interior(self, site, b):
        from .worldgen import make_teleporter
        w = self.world
        outer = w.area_of(site)
        iw, ih = b["interior"]
        layout = site.c.get("interior_layout")
        area_id = f"{outer.id}_in_{site.id}"
        grid = [bytearray([DIRT] * iw) for _ in range(ih)]
        name = f"{site.c.get('entity_type', 'Building')} ({outer.display_name or outer.id})"
        inner = w.add_area(Area(area_id, iw, ih, grid, name, site.owner, "interior"))
        door_x, door_y = (layout["door_x"], layout["door_y"]) if layout else (iw // 2, ih - 1)
        walls = layout["walls"] if layout else []
        for y in range(ih):
            for x in range(iw):
                border = x in (0, iw - 1) or y in (0, ih - 1)
                inner_wall = y < len(walls) and x < len(walls[y]) and walls[y][x]
                if (x, y) != (door_x, door_y) and (border or inner_wall):
                    e = Entity(w.new_id(), {"entity_type": "Wall", "blocking": True, "owner_id": site.owner},
                               {}, ("wall", defs.LAYER_STANDING))
                    w.add(e, area_id, x, y)
        p = site.pos
        dx, dy = b.get("door_offset", (0, 0))
        out_door = (p["x"] + dx, p["y"] + dy)
        out_arrival = free_tile_near(outer, out_door[0], out_door[1] + 1, avoid_entities=False) or out_door
        in_arrival = free_tile_near(inner, door_x, door_y, avoid_entities=False) or (door_x, door_y)
        make_teleporter(w, area_id, door_x, door_y, outer.id, out_arrival[0], out_arrival[1], "Exit")
        door = make_teleporter(w, outer.id, out_door[0], out_door[1], area_id, in_arrival[0], in_arrival[1],
                               f"Enter {site.c.get('entity_type', 'building')}")
        door.sprite = ("door", defs.LAYER_STANDING)
        door.c["owner_id"] = site.owner
        site.s["interior"] = area_id
        inner.meta["home"] = list(in_arrival)

    def new_planting(self, area, plant, x, y, owner):
        d = defs.PLANTS[plant]
        c = {"entity_type": d["name"], "owner_id": owner,
             "plantable": {"requirements": list(d["requirements"]), "work_required": d["plant_work"]},
             "being_planted": {"work_done": 0.0, "needed": list(d["requirements"])}}
        e = Entity(self.world.new_id(), c, {"planting": plant}, (d["stages"][0], defs.LAYER_FLAT))
        return self.world.add(e, area.id, x, y)

    def complete_planting(self, site):
        w = self.world
        plant = site.s.pop("planting")
        p = site.pos
        owner = site.owner
        w.remove(site)
        make_plant(w, p["area"], p["x"], p["y"], plant, 0.0, owner)

    def replant_zone_at(self, area, x, y, owner):
        for z in self.world.having("zone", area.id):
            zc = z.c["zone"]
            if zc["zone_type"] == "Forestry" and zc.get("replant_trees") and z.owner == owner:
                p = z.pos
                if p["x"] <= x < p["x"] + zc["width"] and p["y"] <= y < p["y"] + zc["height"]:
                    return True
        return False

    # ------------------------------------------------------------------
    # Zones and goals

    def zones(self):
        w = self.world
        for zid in sorted(w.index["zone"]):
            z = w.entity(zid)
            if z is None:
                continue
            area = w.area_of(z)
            zc = z.c["zone"]
            kind, owner = zc["zone_type"], z.owner
            if kind == "Stockpile":
                continue
            p = z.pos
            sown = 0
            for y in range(p["y"], min(area.height, p["y"] + zc["height"])):
                for x in range(p["x"], min(area.width, p["x"] + zc["width"])):
                    things = area.entities_at(x, y)
                    for t in things:
                        if "designated" in t.c or not self.usable_by(t, owner) or t.id == z.id:
                            continue
                        if kind == "Harvest" and t.c.get("harvestable", {}).get("harvestable"):
                            w.set(t, "designated", {"kind": "Harvest", "owner_id": owner})
                        elif kind == "Haul" and "item_stack" in t.c and not self.on_stockpile(t, owner):
                            w.set(t, "designated", {"kind": "Haul", "owner_id": owner})
                        elif kind == "Forestry" and "choppable" in t.c \
                                and t.c["growable"]["current"] >= defs.GROWTH_MAX:
                            w.set(t, "designated", {"kind": "Chop", "owner_id": owner})
                    if kind == "Forestry" and zc.get("replant_trees") and sown < 3:
                        if not [t for t in things if t.id != z.id] and area.passable(x, y) \
                                and area.kind_at(x, y) in (1, 4):
                            self.new_planting(area, "tree", x, y, owner)
                            sown += 1

    def goals(self):
        w = self.world
        for player in sorted(w.players.values(), key=lambda p: p.id):
            for def_id, area_id in list(player.goals):
                area = w.areas.get(area_id)
                if area is not None:
                    getattr(self, "goal_" + def_id.lower())(player, area)

    def count_items(self, area, item):
        return sum(s.c["item_stack"]["count"] for s in self.world.having("item_stack", area.id)
                   if s.c.get("entity_type") == item)

    def ensure_stockpile(self, player, area):
        if self.stockpile_tiles(area.id, player.id):
            return
        hx, hy = area.meta.get("home", [area.width // 2, area.height // 2])
        for r in range(3, 30, 3):
            for x, y in ((hx - r - 5, hy - 2), (hx + r, hy - 2), (hx - 2, hy + r), (hx - 2, hy - r - 5)):
                if all(area.passable(x + i, y + j) and not area.ids_at(x + i, y + j)
                       for i in range(5) for j in range(5)):
                    self.make_zone(area, x, y, 5, 5, "Stockpile", False, player.id)
                    return

    def make_zone(self, area, x, y, width, height, zone_type, replant, owner):
        c = {"zone": {"zone_type": zone_type, "width": width, "height": height, "replant_trees": replant},
             "owner_id": owner, "entity_type": f"{zone_type} zone"}
        return self.world.add(Entity(self.world.new_id("z"), c), area.id, x, y)

    def designate_nearest(self, player, area, want, kind, limit):
        w = self.world
        outstanding = sum(1 for t in w.having("designated", area.id)
                          if t.c["designated"]["kind"] == kind and t.c["designated"]["owner_id"] == player.id)
        if outstanding >= limit:
            return
        hx, hy = area.meta.get("home", [area.width // 2, area.height // 2])
        cands = [t for t in area.entities.values() if want(t) and "designated" not in t.c
                 and self.usable_by(t, player.id)]
        cands.sort(key=lambda t: (max(abs(t.pos["x"] - hx), abs(t.pos["y"] - hy)), t.id))
        for t in cands[:limit - outstanding]:
            w.set(t, "designated", {"kind": kind, "owner_id": player.id})

    def goal_logreserve(self, player, area):
        self.ensure_stockpile(player, area)
        if self.count_items(area, "Log") < 40:
            self.designate_nearest(player, area, lambda t: "choppable" in t.c
                                   and t.c["growable"]["current"] >= defs.GROWTH_MAX, "Chop", 4)

    def goal_foodstockpile(self, player, area):
        self.ensure_stockpile(player, area)
        food = sum(s.c["item_stack"]["count"] for s in self.world.having("item_stack", area.id)
                   if "edible" in s.c)
        if food < 30:
            self.designate_nearest(player, area, lambda t: t.c.get("harvestable", {}).get("harvestable"),
                                   "Harvest", 4)

    def goal_workbenchinfrastructure(self, player, area):
        for s in area.entities.values():
            if s.s.get("building") == "workbench" and s.owner == player.id:
                return
        hx, hy = area.meta.get("home", [area.width // 2, area.height // 2])
        for r in range(2, 20):
            for x, y in ((hx + r, hy + r), (hx - r, hy + r), (hx + r, hy - r), (hx - r, hy - r)):
                if self.site_fits(area, x, y, 2, 1):
                    self.new_site(area, "workbench", x, y, player.id, None)
                    return

    def goal_plankreserve(self, player, area):
        if self.count_items(area, "Plank") >= 20:
            return
        for s in self.world.having("workshop", area.id):
            st = s.c.get("workshop_state")
            if s.owner == player.id and s.c["workshop"]["workshop_type"] == "Carpentry" and len(st["queue"]) < 2:
                st["queue"].append("planks")
                s.c["workshop"]["queue_count"] = len(st["queue"])
                if len(st["queue"]) == 1:
                    st["work_required"] = defs.RECIPES["planks"]["work"]
                self.world.touch(s)
                return

    def site_fits(self, area, x, y, width, height):
        for j in range(height):
            for i in range(width):
                tx, ty = x + i, y + j
                if not area.passable(tx, ty):
                    return False
                for t in area.entities_at(tx, ty):
                    if "zone" not in t.c:
                        return False
        return True

    def new_site(self, area, building, x, y, owner, layout):
        b = defs.BUILDINGS[building]
        bw, bh = b["size"]
        c = {"entity_type": b["name"], "owner_id": owner, "size": {"width": bw, "height": bh},
             "buildable": {"requirements": list(b["requirements"]), "work_required": b["work"],
                           "creates_interior": "interior" in b,
                           "door_offset": tuple(b["door_offset"]) if "door_offset" in b else None,
                           "interior_size": tuple(b["interior"]) if "interior" in b else None,
                           "portal_offset": tuple(b["portal_offset"]) if "portal_offset" in b else None,
                           "drag_to_build": bool(b.get("drag_to_build"))},
             "under_construction": {"work_done": 0.0, "needed": list(b["requirements"])}}
        if layout is not None:
            c["interior_layout"] = layout
        e = Entity(self.world.new_id(), c, {"building": building}, (b["sprite"], defs.LAYER_STANDING))
        return self.world.add(e, area.id, x, y)

    def spawn_goblin(self, area, x, y):
        return make_goblin(self.world, area.id, x, y, self.rng)

