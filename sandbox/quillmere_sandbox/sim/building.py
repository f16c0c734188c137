"""Construction and planting sites: placing them, and what a finished one
becomes (a blocking building, a workshop, a bed, a portal, a building with an
interior area behind its door, or a young plant)."""

from .. import defs
from ..worldgen import free_tile_near, make_plant, portal_components
from ..world import Area, Entity, DIRT


class Building:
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
        from ..worldgen import make_teleporter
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
