"""Zones (harvest, haul, stockpile, forestry) designating the work in them,
and faction goals keeping a colony supplied."""

from .. import defs
from ..world import Entity

ZONES_EVERY = 25
GOALS_EVERY = 50


class Zones:
    # ------------------------------------------------------------------
    # Zones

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

    def make_zone(self, area, x, y, width, height, zone_type, replant, owner):
        c = {"zone": {"zone_type": zone_type, "width": width, "height": height, "replant_trees": replant},
             "owner_id": owner, "entity_type": f"{zone_type} zone"}
        return self.world.add(Entity(self.world.new_id("z"), c), area.id, x, y)

    # ------------------------------------------------------------------
    # Goals

    def goals(self):
        w = self.world
        for player in sorted(w.players.values(), key=lambda p: p.id):
            for def_id, area_id in list(player.goals):
                area = w.areas.get(area_id)
                if area is not None:
                    self.GOALS[def_id](self, player, area)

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

    def designate_nearest(self, player, area, want, kind, limit):
        w = self.world
        outstanding = sum(1 for t in w.having("designated", area.id)
                          if t.c["designated"]["kind"] == kind and t.c["designated"]["owner_id"] == player.id)
        if outstanding >= limit:
            return
        hx, hy = area.meta.get("home", [area.width // 2, area.height // 2])
        needed = limit - outstanding
        # The nearest first, ties by id: ring by ring outwards from home, which stops as soon as a ring
        # completes the count instead of sorting every tree of the island each time.
        chosen = []
        reach = max(hx, hy, area.width - 1 - hx, area.height - 1 - hy)
        for r in range(reach + 1):
            ring = []
            for y in range(hy - r, hy + r + 1):
                step = 1 if y in (hy - r, hy + r) else max(2 * r, 1)
                for x in range(hx - r, hx + r + 1, step):
                    for i in area.ids_at(x, y):
                        t = area.entities.get(i)
                        # Counted at its own tile only: a footprint may cover tiles of other rings.
                        if (t is not None and (t.pos["x"], t.pos["y"]) == (x, y) and want(t)
                                and "designated" not in t.c and self.usable_by(t, player.id)):
                            ring.append(t)
            chosen.extend(sorted(ring, key=lambda t: t.id))
            if len(chosen) >= needed:
                break
        for t in chosen[:needed]:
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

    # What each faction goal (defs.GOAL_DEFS) does for its area.
    GOALS = {"FoodStockpile": goal_foodstockpile, "LogReserve": goal_logreserve,
             "WorkbenchInfrastructure": goal_workbenchinfrastructure, "PlankReserve": goal_plankreserve}
