"""What the server does with each message a player sends.

Every handler checks that the player may do what it asks (its own colonists,
buildings, zones, portals and maps; unowned things only on its own map or on
neutral ground) and raises Refused with a text for the player otherwise.
Handlers return the messages to send back to the asking connection; world
changes reach subscribers through the next tick's deltas.
"""

from . import defs
from .pathfinding import DEFAULT_BUDGET
from .sim import HOLD_AFTER_MOVE
from .worldgen import found_colony, free_tile_near, make_colonist, rng_for, slug
from .world import Player, WATER

MAX_NAME_BYTES = 64
MAX_ISLAND_BYTES = 60


class Refused(Exception):
    pass


OK = ("Ok", None)


def _text(value, what, limit):
    value = value.strip()
    if not value:
        raise Refused(f"{what} must not be empty")
    if len(value.encode()) > limit:
        raise Refused(f"{what} is longer than {limit} bytes")
    return value


class Orders:
    def __init__(self, server):
        self.server = server

    @property
    def world(self):
        return self.server.world

    @property
    def sim(self):
        return self.server.sim

    # ------------------------------------------------------------------
    # Lookups with checks

    def area(self, area_id):
        a = self.world.areas.get(area_id)
        if a is None:
            raise Refused(f"There is no area '{area_id}'")
        return a

    def entity(self, eid):
        e = self.world.entity(eid)
        if e is None:
            raise Refused(f"There is no entity '{eid}'")
        return e

    def own_entity(self, conn, eid, what="entity"):
        e = self.entity(eid)
        if e.owner != conn.player_id:
            raise Refused(f"You do not own {what} '{eid}'")
        return e

    def actable(self, conn, e):
        """Unowned things may be handled on the player's own map or neutral ground."""
        area = self.world.area_of(e)
        if e.owner not in (None, conn.player_id):
            raise Refused(f"'{e.id}' belongs to {e.owner}")
        if area.owner_id not in (None, conn.player_id):
            raise Refused(f"'{e.id}' lies on {area.owner_id}'s map")

    def own_area(self, conn, area_id):
        a = self.area(area_id)
        if a.owner_id != conn.player_id:
            raise Refused(f"You do not own the map '{area_id}'")
        return a

    def in_bounds(self, area, x, y):
        if not area.inside(x, y):
            raise Refused(f"({x}, {y}) lies outside {area.id} ({area.width}x{area.height})")

    def need_colony(self, conn):
        p = self.world.players.get(conn.player_id)
        if p is None or p.home_area is None:
            raise Refused("You have no colony yet: embark first")
        return p

    # ------------------------------------------------------------------
    # Login and viewing

    def CheckPlayer(self, conn, m):
        p = self.world.players.get(conn.player_id)
        if p is None or p.home_area is None:
            return [("PlayerStatus", {"is_new": True, "starting_area_id": None})]
        return [("PlayerStatus", {"is_new": False, "starting_area_id": p.home_area})]

    def InitializeNewPlayer(self, conn, m):
        w = self.world
        p = w.players.get(conn.player_id)
        if p is not None and p.home_area is not None:
            raise Refused("You already have a colony")
        island = _text(m["island_name"], "The island name", MAX_ISLAND_BYTES)
        if not 1 <= len(m["colonists"]) <= 5:
            raise Refused("A colony starts with one to five colonists")
        colonists = []
        for i, c in enumerate(m["colonists"]):
            first = _text(c["name_first"], f"Colonist {i + 1}'s first name", MAX_NAME_BYTES)
            last = c["name_last"].strip()
            if len(last.encode()) > MAX_NAME_BYTES:
                raise Refused(f"Colonist {i + 1}'s last name is longer than {MAX_NAME_BYTES} bytes")
            if c["sprite_x"] >= 32 or c["sprite_y"] >= 32:
                raise Refused(f"Colonist {i + 1}'s appearance lies outside the sprite sheet")
            colonists.append((first, last, (c["sprite_x"], c["sprite_y"])))
        if p is None:
            p = w.players[conn.player_id] = Player(conn.player_id, conn.player_id)
        area = found_colony(w, p, island, colonists, self.server.island_size)
        self.server.log.info("%s founded %s on %s", p.id, island, area.id)
        return [("PlayerInitialized", {"starting_area_id": area.id})]

    def SubscribeToArea(self, conn, m):
        self.server.subscribe(conn, self.area(m["area_id"]))
        return [OK]

    def UnsubscribeFromArea(self, conn, m):
        self.server.unsubscribe(conn, m["area_id"])
        return [OK]

    def FetchAreaState(self, conn, m):
        area = self.area(m["area_id"])
        return [("AreaState", self.world.area_state(area))]

    def GoToArea(self, conn, m):
        area = self.area(m["area_id"])
        self.server.subscribe(conn, area)
        return [("AreaState", self.world.area_state(area))]

    def GetMyColonists(self, conn, m):
        w = self.world
        return [("MyColonists", {"colonists": [w.snapshot(e) for e in w.colonists_of(conn.player_id)]})]

    def GetBuildables(self, conn, m):
        cells = self.world.cells
        items = []
        for bid, b in defs.BUILDINGS.items():
            x, y, _, _ = cells.cell(b["sprite"])
            w_, h_ = b["size"]
            interior = b.get("interior", (0, 0))
            items.append({"id": bid, "name": b["name"], "requirements": list(b["requirements"]),
                          "width": w_, "height": h_, "creates_interior": "interior" in b,
                          "interior_w": interior[0], "interior_h": interior[1],
                          "sprite_x": x, "sprite_y": y, "render_w": w_, "render_h": h_,
                          "drag_to_build": bool(b.get("drag_to_build"))})
        return [("BuildableList", {"items": items})]

    def GetPlantables(self, conn, m):
        cells = self.world.cells
        items = []
        for pid, p in defs.PLANTS.items():
            x, y, w_, h_ = cells.cell(p["stages"][-1])
            items.append({"id": pid, "name": p["name"], "requirements": list(p["requirements"]),
                          "width": 1, "height": 1, "sprite_x": x, "sprite_y": y,
                          "render_w": w_, "render_h": h_, "drag_to_build": bool(p.get("drag_to_build"))})
        return [("PlantableList", {"items": items})]

    def GetRecipes(self, conn, m):
        shop = self.entity(m["workshop_entity_id"])
        if "workshop" not in shop.c:
            raise Refused(f"'{shop.id}' is not a workshop")
        kind = shop.c["workshop"]["workshop_type"]
        cells = self.world.cells

        def line(item, n):
            x, y, w_, h_ = cells.cell(defs.ITEMS[item]["sprite"])
            return {"entity_type": item, "count": n, "sprite_x": x, "sprite_y": y, "render_w": w_, "render_h": h_}

        recipes = [{"id": rid, "name": r["name"], "inputs": [line(i, n) for i, n in r["inputs"]],
                    "outputs": [line(i, n) for i, n in r["outputs"]], "work_required": r["work"]}
                   for rid, r in defs.RECIPES.items() if r["workshop"] == kind]
        return [("RecipeList", {"recipes": recipes})]

    # ------------------------------------------------------------------
    # Colonists

    def Move(self, conn, m):
        w, sim = self.world, self.sim
        e = self.own_entity(conn, m["entity_id"], "colonist")
        if "pawn" not in e.c:
            raise Refused(f"'{e.id}' cannot walk")
        if e.s.get("downed"):
            raise Refused(f"{e.c['name']['first']} is downed and cannot walk")
        dest = self.area(m["area_id"])
        x, y = m["x"], m["y"]
        self.in_bounds(dest, x, y)
        goals = {(x, y)} if dest.passable(x, y) else set(_ring_tiles(dest, x, y))
        if not goals:
            raise Refused(f"({x}, {y}) cannot be reached: nothing walkable there")
        segs = sim.route_to(e, dest.id, goals, DEFAULT_BUDGET)
        if segs is None:
            raise Refused(f"No path for {e.c['name']['first']} to ({x}, {y}) in {dest.id}")
        sim.release(e)
        sim.begin(e, {"kind": "move"})
        sim.start_walk(e, segs)
        e.s["hold_until"] = w.tick + sum(len(s) for _, s in segs) * 4 + HOLD_AFTER_MOVE
        sim.activity(e, "Walking")
        return [OK]

    def SetWorkPreferences(self, conn, m):
        e = self.own_entity(conn, m["entity_id"], "colonist")
        if "work_preferences" not in e.c:
            raise Refused(f"'{e.id}' has no work preferences")
        prefs = m["preferences"]
        for k, v in prefs.items():
            if k not in defs.WORK_KINDS:
                raise Refused(f"Unknown work kind '{k}'")
            if v > 5:
                raise Refused(f"Work preference levels go from 0 to 5, not {v}")
        self.world.set(e, "work_preferences", {"preferences": dict(prefs)})
        return [OK]

    # ------------------------------------------------------------------
    # Designations, leisure, zones

    def CreateDesignation(self, conn, m):
        self.need_colony(conn)
        kind = m["kind"]
        if kind not in defs.DESIGNATION_KINDS:
            raise Refused(f"Unknown designation kind '{kind}'")
        e = self.entity(m["entity_id"])
        self.actable(conn, e)
        ok = {"Chop": "choppable" in e.c, "Mine": "mineable" in e.c,
              "Harvest": "harvestable" in e.c and "growable" in e.c,
              "Haul": e.c.get("haulable") is True}[kind]
        if not ok:
            what = e.c.get("entity_type") or e.id
            raise Refused(f"{what} cannot be designated for {kind.lower()}")
        d = e.c.get("designated")
        if d and d["owner_id"] not in (conn.player_id,):
            raise Refused(f"'{e.id}' is already designated by {d['owner_id']}")
        self.world.set(e, "designated", {"kind": kind, "owner_id": conn.player_id})
        return [OK]

    def TagLeisure(self, conn, m):
        e = self.entity(m["entity_id"])
        self.actable(conn, e)
        q = m["quality"]
        if q is None:
            q = 0.5
        if not 0.0 <= q <= 1.0:
            raise Refused("Leisure quality goes from 0 to 1")
        self.world.set(e, "leisure_item", {"quality": float(q)})
        return [OK]

    def UntagLeisure(self, conn, m):
        e = self.entity(m["entity_id"])
        self.actable(conn, e)
        if "leisure_item" not in e.c:
            raise Refused(f"'{e.id}' is not tagged for leisure")
        self.world.set(e, "leisure_item", None)
        return [OK]

    def CreateZone(self, conn, m):
        area = self.own_area(conn, m["area_id"])
        x, y, width, height = m["x"], m["y"], m["width"], m["height"]
        if width < 1 or height < 1:
            raise Refused("A zone is at least one tile wide and high")
        self.in_bounds(area, x, y)
        if x + width > area.width or y + height > area.height:
            raise Refused(f"The zone reaches outside {area.id} ({area.width}x{area.height})")
        if width * height > 128 * 128:
            raise Refused("A zone covers at most 128x128 tiles")
        replant = m["replant_trees"] and m["zone_type"] == "Forestry"
        self.sim.make_zone(area, x, y, width, height, m["zone_type"], replant, conn.player_id)
        return [OK]

    def RemoveZone(self, conn, m):
        e = self.own_entity(conn, m["entity_id"], "zone")
        if "zone" not in e.c:
            raise Refused(f"'{e.id}' is not a zone")
        self.world.remove(e)
        return [OK]

    # ------------------------------------------------------------------
    # Building and planting

    def footprint_free(self, area, x, y, width, height):
        for j in range(height):
            for i in range(width):
                tx, ty = x + i, y + j
                if not area.inside(tx, ty):
                    raise Refused(f"The footprint reaches outside {area.id}")
                if area.kind_at(tx, ty) == WATER:
                    raise Refused(f"({tx}, {ty}) is water")
                for t in area.entities_at(tx, ty):
                    if "zone" in t.c or "pawn" in t.c:
                        continue
                    raise Refused(f"({tx}, {ty}) is taken by {t.c.get('entity_type') or t.id}")

    def CreateConstruction(self, conn, m):
        area = self.own_area(conn, m["area_id"])
        b = defs.BUILDINGS.get(m["building_type"])
        if b is None:
            raise Refused(f"Unknown building type '{m['building_type']}'")
        x, y = m["x"], m["y"]
        self.in_bounds(area, x, y)
        self.footprint_free(area, x, y, *b["size"])
        layout = m["interior_layout"]
        if layout is not None:
            if "interior" not in b:
                raise Refused(f"A {b['name']} has no interior")
            iw, ih = b["interior"]
            walls = layout["walls"]
            if len(walls) != ih or any(len(r) != iw for r in walls):
                raise Refused(f"The interior of a {b['name']} is {iw}x{ih} tiles")
            if layout["door_x"] >= iw or layout["door_y"] >= ih:
                raise Refused("The door lies outside the interior")
        self.sim.new_site(area, m["building_type"], x, y, conn.player_id, layout)
        return [OK]

    def CancelConstruction(self, conn, m):
        e = self.own_entity(conn, m["entity_id"], "construction")
        if "under_construction" not in e.c:
            raise Refused(f"'{e.id}' is not under construction")
        self.refund_and_remove(e, e.c["buildable"]["requirements"], e.c["under_construction"]["needed"])
        return [OK]

    def CreatePlanting(self, conn, m):
        area = self.own_area(conn, m["area_id"])
        plant = m["plant_type"]
        if plant not in defs.PLANTS:
            raise Refused(f"Unknown plant type '{plant}'")
        x, y = m["x"], m["y"]
        self.in_bounds(area, x, y)
        self.footprint_free(area, x, y, 1, 1)
        if area.kind_at(x, y) not in (1, 4):
            raise Refused(f"Nothing grows on ({x}, {y}): plant on grass or dirt")
        self.sim.new_planting(area, plant, x, y, conn.player_id)
        return [OK]

    def CancelPlanting(self, conn, m):
        e = self.own_entity(conn, m["entity_id"], "planting")
        if "being_planted" not in e.c:
            raise Refused(f"'{e.id}' is not being planted")
        self.refund_and_remove(e, e.c["plantable"]["requirements"], e.c["being_planted"]["needed"])
        return [OK]

    def refund_and_remove(self, e, requirements, needed):
        w = self.world
        area = w.area_of(e)
        p = e.pos
        left = dict(needed)
        for pawn in w.having("pawn", area.id):
            if pawn.s.get("job", {}).get("target") == e.id:
                self.sim.release(pawn)
        w.remove(e)
        for item, n in requirements:
            delivered = n - left.get(item, 0)
            if delivered > 0:
                self.sim.drop_items(area, p["x"], p["y"], item, delivered, e.owner, designate_haul=False)

    # ------------------------------------------------------------------
    # Workshops and suspended work

    def own_workshop(self, conn, eid):
        e = self.own_entity(conn, eid, "workshop")
        if "workshop" not in e.c:
            raise Refused(f"'{e.id}' is not a workshop")
        return e

    def QueueRecipe(self, conn, m):
        shop = self.own_workshop(conn, m["workshop_entity_id"])
        r = defs.RECIPES.get(m["recipe_id"])
        if r is None or r["workshop"] != shop.c["workshop"]["workshop_type"]:
            raise Refused(f"A {shop.c.get('entity_type', 'workshop')} has no recipe '{m['recipe_id']}'")
        st = shop.c["workshop_state"]
        if len(st["queue"]) >= defs.MAX_QUEUE:
            raise Refused(f"The queue holds at most {defs.MAX_QUEUE} recipes")
        st["queue"].append(m["recipe_id"])
        if len(st["queue"]) == 1:
            st["work_required"] = r["work"]
        shop.c["workshop"]["queue_count"] = len(st["queue"])
        self.world.touch(shop)
        return [OK]

    def UpdateWorkshopRadius(self, conn, m):
        shop = self.own_workshop(conn, m["entity_id"])
        r = m["pickup_radius"]
        if r > defs.MAX_PICKUP_RADIUS:
            raise Refused(f"The pickup radius goes from 0 to {defs.MAX_PICKUP_RADIUS}")
        shop.c["workshop"]["pickup_radius"] = r
        self.world.touch(shop)
        return [OK]

    def ResumeSuspendedWork(self, conn, m):
        e = self.own_entity(conn, m["entity_id"])
        if "suspended_work_order" not in e.c:
            raise Refused(f"'{e.id}' has no suspended work")
        self.world.set(e, "suspended_work_order", None)
        return [OK]

    # ------------------------------------------------------------------
    # Portals

    def own_portal(self, conn, pid):
        e = self.own_entity(conn, pid, "portal")
        if "portal_link" not in e.c:
            raise Refused(f"'{e.id}' is not a portal")
        return e

    def portal(self, pid):
        e = self.entity(pid)
        if "portal_link" not in e.c:
            raise Refused(f"'{e.id}' is not a portal")
        return e

    def offers(self, e):
        return e.c["pending_portal_offers"]

    def set_offers(self, e, incoming=None, outgoing="keep"):
        o = self.offers(e)
        new = {"incoming": list(o["incoming"] if incoming is None else incoming),
               "outgoing": o["outgoing"] if outgoing == "keep" else outgoing}
        self.world.set(e, "pending_portal_offers", new)

    def status_for(self, conn, e):
        if e.s.get("peer"):
            return "Linked"
        out = self.offers(e)["outgoing"]
        if out and self.world.entity(out["portal_id"]) and out["player_id"] == conn.player_id:
            return "PendingOutgoingToMe"
        if any(i["player_id"] == conn.player_id for i in self.offers(e)["incoming"]):
            return "PendingIncomingFromMe"
        return "Free"

    def ListAvailablePortals(self, conn, m):
        w = self.world
        out = []
        for e in sorted(w.having("teleporter"), key=lambda e: e.id):
            if "portal_link" not in e.c or e.owner == conn.player_id:
                continue
            area = w.area_of(e)
            out.append({"portal_id": e.id, "owner_player_id": e.owner or "", "area_id": area.id,
                        "area_display_name": area.display_name, "x": e.pos["x"], "y": e.pos["y"],
                        "status": self.status_for(conn, e)})
        return [("PortalList", {"portals": out})]

    def OfferPortalLink(self, conn, m):
        mine = self.own_portal(conn, m["from_portal_id"])
        other = self.portal(m["to_portal_id"])
        if other.owner == conn.player_id:
            raise Refused("Both portals are yours: offer a link to another player's portal")
        if mine.s.get("peer"):
            raise Refused(f"Portal '{mine.id}' is already linked")
        if other.s.get("peer"):
            raise Refused(f"Portal '{other.id}' is already linked")
        if self.offers(mine)["outgoing"]:
            raise Refused(f"Portal '{mine.id}' already has an offer out; cancel it first")
        self.set_offers(mine, outgoing={"portal_id": other.id, "player_id": other.owner or ""})
        incoming = [i for i in self.offers(other)["incoming"] if i["portal_id"] != mine.id]
        self.set_offers(other, incoming=incoming + [{"portal_id": mine.id, "player_id": conn.player_id}])
        return [OK]

    def drop_offer(self, from_portal, to_portal):
        if from_portal is not None and "pending_portal_offers" in from_portal.c:
            out = self.offers(from_portal)["outgoing"]
            if out and (to_portal is None or out["portal_id"] == to_portal.id):
                self.set_offers(from_portal, outgoing=None)
        if to_portal is not None and from_portal is not None and "pending_portal_offers" in to_portal.c:
            self.set_offers(to_portal, incoming=[i for i in self.offers(to_portal)["incoming"]
                                                 if i["portal_id"] != from_portal.id])

    def CancelPortalOffer(self, conn, m):
        mine = self.own_portal(conn, m["from_portal_id"])
        out = self.offers(mine)["outgoing"]
        if not out:
            raise Refused(f"Portal '{mine.id}' has no offer out")
        self.drop_offer(mine, self.world.entity(out["portal_id"]))
        self.set_offers(mine, outgoing=None)
        return [OK]

    def incoming_offer(self, mine, from_id):
        if not any(i["portal_id"] == from_id for i in self.offers(mine)["incoming"]):
            raise Refused(f"Portal '{mine.id}' has no offer from '{from_id}'")
        other = self.world.entity(from_id)
        if other is None or "portal_link" not in other.c:
            self.set_offers(mine, incoming=[i for i in self.offers(mine)["incoming"] if i["portal_id"] != from_id])
            raise Refused(f"The portal '{from_id}' no longer exists")
        return other

    def AcceptPortalLink(self, conn, m):
        w = self.world
        mine = self.own_portal(conn, m["my_portal_id"])
        other = self.incoming_offer(mine, m["from_portal_id"])
        if mine.s.get("peer") or other.s.get("peer"):
            raise Refused("One of the two portals is already linked")
        self.drop_offer(other, mine)
        own_out = self.offers(mine)["outgoing"]
        if own_out:
            self.drop_offer(mine, w.entity(own_out["portal_id"]))
        for a, b in ((mine, other), (other, mine)):
            a.s["peer"] = b.id
            barea = w.area_of(b)
            bp = b.pos
            arrive = free_tile_near(barea, bp["x"], bp["y"] + 1, avoid_entities=False) or (bp["x"], bp["y"])
            w.set(a, "teleporter", {"to_area": barea.id, "to_x": arrive[0], "to_y": arrive[1],
                                    "label": f"Portal to {barea.display_name or barea.id}"})
            w.set(a, "portal_link", {"is_open": True})
        return [OK]

    def RejectPortalLink(self, conn, m):
        mine = self.own_portal(conn, m["my_portal_id"])
        other = self.incoming_offer(mine, m["from_portal_id"])
        self.drop_offer(other, mine)
        return [OK]

    def unlink(self, e):
        w = self.world
        e.s.pop("peer", None)
        w.set(e, "teleporter", {"to_area": "", "to_x": 0, "to_y": 0, "label": "Unlinked portal"})
        w.set(e, "portal_link", {"is_open": True})

    def BreakPortalLink(self, conn, m):
        mine = self.own_portal(conn, m["portal_id"])
        peer = self.world.entity(mine.s.get("peer") or "")
        if not mine.s.get("peer"):
            raise Refused(f"Portal '{mine.id}' is not linked")
        self.unlink(mine)
        if peer is not None:
            self.unlink(peer)
        return [OK]

    def SetPortalOpen(self, conn, m):
        mine = self.own_portal(conn, m["portal_id"])
        if not mine.s.get("peer"):
            raise Refused(f"Portal '{mine.id}' is not linked")
        self.world.set(mine, "portal_link", {"is_open": m["is_open"]})
        return [OK]

    # ------------------------------------------------------------------
    # Goals, debug, maps, saving

    def AddFactionGoal(self, conn, m):
        p = self.need_colony(conn)
        if m["def_id"] not in defs.GOAL_DEFS:
            raise Refused(f"Unknown goal '{m['def_id']}'")
        self.own_area(conn, m["area_id"])
        goal = (m["def_id"], m["area_id"])
        if goal in p.goals:
            raise Refused(f"The goal {goal[0]} is already set for {goal[1]}")
        p.goals.append(goal)
        return [self.my_goals(p)]

    def RemoveFactionGoal(self, conn, m):
        p = self.need_colony(conn)
        goal = (m["def_id"], m["area_id"])
        if goal not in p.goals:
            raise Refused(f"There is no goal {goal[0]} for {goal[1]}")
        p.goals.remove(goal)
        return [self.my_goals(p)]

    def my_goals(self, p):
        return ("MyFactionGoals", {"goals": [{"def_id": d, "area_id": a} for d, a in sorted(p.goals)]})

    def GetMyFactionGoals(self, conn, m):
        p = self.world.players.get(conn.player_id)
        if p is None:
            return [("MyFactionGoals", {"goals": []})]
        return [self.my_goals(p)]

    def DebugSpawnGoblin(self, conn, m):
        area = self.area(m["area_id"])
        if area.owner_id not in (None, conn.player_id):
            raise Refused(f"You cannot spawn goblins on {area.owner_id}'s map")
        x, y = m["x"], m["y"]
        self.in_bounds(area, x, y)
        if not area.passable(x, y):
            raise Refused(f"({x}, {y}) is not walkable")
        self.sim.spawn_goblin(area, x, y)
        return [OK]

    def DebugSpawnFaction(self, conn, m):
        w = self.world
        count = m["colonist_count"] or 3
        if count > 10:
            raise Refused("A faction spawns with at most 10 colonists")
        fid = m["faction_id"].strip()
        if len(fid.encode()) > MAX_NAME_BYTES:
            raise Refused(f"A faction id is at most {MAX_NAME_BYTES} bytes")
        rng = rng_for(w.seed, "faction", w.count("faction"))
        if not fid:
            fid = "faction_" + slug(rng.choice(defs.FACTION_NAMES)) + f"_{w.counters['faction']}"
        p = w.players.get(fid)
        if p is not None and not p.is_faction:
            raise Refused(f"'{fid}' is a player, not a faction")
        names = [(rng.choice(defs.FIRST_NAMES), rng.choice(defs.LAST_NAMES),
                  (10 + k % 5, 1 + k // 5)) for k in (rng.randrange(35) for _ in range(count))]
        if p is None:
            p = w.players[fid] = Player(fid, fid, is_faction=True)
            title = fid.replace("faction_", "").replace("_", " ").title()
            area = found_colony(w, p, f"{title} Isle", names, self.server.island_size)
            for goal in defs.GOAL_DEFS:
                p.goals.append((goal, area.id))
        else:
            area = w.areas[p.home_area]
            hx, hy = area.meta["home"]
            for first, last, cell in names:
                x, y = free_tile_near(area, hx, hy)
                make_colonist(w, area.id, x, y, fid, first, last, cell, rng)
        self.server.log.info("faction %s now has colonists on %s", fid, p.home_area)
        return [OK]

    def GetDebugWorldMeta(self, conn, m):
        return [("DebugWorldMeta", self.server.debug_meta())]

    def RenameOwnedMap(self, conn, m):
        area = self.own_area(conn, m["area_id"])
        area.display_name = _text(m["display_name"], "The map name", MAX_ISLAND_BYTES)
        # Gates that lead here are labelled with the map's name.
        for gate in self.world.having("teleporter"):
            t = gate.c["teleporter"]
            if t["to_area"] == area.id:
                prefix = "Portal to " if "portal_link" in gate.c else "To "
                self.world.set(gate, "teleporter", dict(t, label=prefix + area.display_name))
        self.server.broadcast_meta(area)
        return [OK]

    def SaveGame(self, conn, m):
        self.server.save()
        return [("SaveComplete", None)]

    # The handler of each order, by message name: every client message but
    # Connect and Ping, which the server answers before any order.
    HANDLERS = {
        "CheckPlayer": CheckPlayer, "InitializeNewPlayer": InitializeNewPlayer,
        "SubscribeToArea": SubscribeToArea, "UnsubscribeFromArea": UnsubscribeFromArea,
        "FetchAreaState": FetchAreaState, "GoToArea": GoToArea, "GetMyColonists": GetMyColonists,
        "GetBuildables": GetBuildables, "GetPlantables": GetPlantables, "GetRecipes": GetRecipes,
        "Move": Move, "SetWorkPreferences": SetWorkPreferences,
        "CreateDesignation": CreateDesignation, "TagLeisure": TagLeisure, "UntagLeisure": UntagLeisure,
        "CreateZone": CreateZone, "RemoveZone": RemoveZone,
        "CreateConstruction": CreateConstruction, "CancelConstruction": CancelConstruction,
        "CreatePlanting": CreatePlanting, "CancelPlanting": CancelPlanting,
        "QueueRecipe": QueueRecipe, "UpdateWorkshopRadius": UpdateWorkshopRadius,
        "ResumeSuspendedWork": ResumeSuspendedWork,
        "ListAvailablePortals": ListAvailablePortals, "OfferPortalLink": OfferPortalLink,
        "CancelPortalOffer": CancelPortalOffer, "AcceptPortalLink": AcceptPortalLink,
        "RejectPortalLink": RejectPortalLink, "BreakPortalLink": BreakPortalLink, "SetPortalOpen": SetPortalOpen,
        "AddFactionGoal": AddFactionGoal, "RemoveFactionGoal": RemoveFactionGoal,
        "GetMyFactionGoals": GetMyFactionGoals,
        "DebugSpawnGoblin": DebugSpawnGoblin, "DebugSpawnFaction": DebugSpawnFaction,
        "GetDebugWorldMeta": GetDebugWorldMeta, "RenameOwnedMap": RenameOwnedMap, "SaveGame": SaveGame,
    }


def _ring_tiles(area, x, y):
    return [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
            if (dx or dy) and area.passable(x + dx, y + dy)]


# Orders that need no colony: looking around, asking and saving.
OPEN_ORDERS = {"CheckPlayer", "InitializeNewPlayer", "SubscribeToArea", "UnsubscribeFromArea", "FetchAreaState",
               "GoToArea", "GetMyColonists", "GetBuildables", "GetPlantables", "GetRecipes",
               "ListAvailablePortals", "GetMyFactionGoals", "GetDebugWorldMeta", "SaveGame", "DebugSpawnFaction"}
