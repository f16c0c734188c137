"""Needs and fights: hunger, tiredness, mood and vitality drifting each tick;
colonists fleeing or fighting goblins; goblins prowling and stalking."""

from ..pathfinding import approach, find_path
from ..worldgen import make_goblin


class Needs:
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

    # ------------------------------------------------------------------
    # Goblins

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

    def spawn_goblin(self, area, x, y):
        return make_goblin(self.world, area.id, x, y, self.rng)
