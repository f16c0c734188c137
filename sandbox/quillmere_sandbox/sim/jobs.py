"""Taking, running and giving up jobs, and the work each kind of job does once
its colonist has walked there.

A job reserves the things it works on (its target and source) until it is
released, so two colonists never chop the same tree; a thing a colonist could
not reach is left alone by that colonist for a while.
"""

from .. import defs
from ..pathfinding import approach
from ..worldgen import make_stack

THINK_EVERY = 15
UNREACHABLE_FOR = 600


class Jobs:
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
        do = self.JOBS.get(kind)
        if do is None:
            # Not a KeyError: colonist_tick takes those for things gone missing.
            raise ValueError(f"no work is known for a job of kind {kind!r}")
        do(self, e, job)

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

    # What each kind of job does once its colonist is there. Every kind a
    # planner or an order starts needs an entry (see test_dispatch).
    JOBS = {"move": job_move, "work": job_work, "haul": job_haul, "dropoff": job_dropoff,
            "deliver": job_deliver, "build": job_build, "craft": job_craft, "eat": job_eat,
            "sleep": job_sleep, "relax": job_relax}
