"""Small helpers every part of the simulation uses, and items: stacks on the
ground (merged up to their kind's limit), stockpile tiles, and what a colonist
carries."""

from .. import defs
from ..worldgen import make_stack
from ..world import WATER


class Items:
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
