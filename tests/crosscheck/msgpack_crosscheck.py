#!/usr/bin/python3
"""Checks the client's codec against python3-msgpack, a MessagePack implementation we did not write.

The message model is declared a second time here, independently of the C++ declarations, straight from
the protocol tables. Random server messages of every kind are packed by msgpack in positional and named
form (keys by str, bin or index; tags by name or index) and must decode, through `qm-wire decode`, to
exactly the JSON this script expects. Random client messages of every kind go through `qm-wire encode`
and must unpack to the expected structure and repack to the very same bytes (so every form is the
smallest one msgpack would pick).

usage: msgpack_crosscheck.py PATH/TO/qm-wire [--seed N] [--rounds N]
"""

import argparse
import json
import random
import subprocess
import sys

import msgpack

# ---- the model -----------------------------------------------------------------------------------
# A type is a string ('str', 'i32', 'u32', 'u64', 'f64', 'bool', 'et' for EntityType) or a tuple:
# ('opt', T), ('list', T), ('pair', A, B), ('map', K, V), ('enum', Name), ('rec', Name).
# A field is (name, type, status) with status 'req', 'opt' or 'def'.

ENUMS = {
    'TileKind': ['Water', 'Grass', 'Sand', 'Stone', 'DirtPath'],
    'ZoneType': ['Harvest', 'Haul', 'Stockpile', 'Forestry'],
    'DesignationKind': ['Harvest', 'Haul', 'Chop', 'Mine'],
    'CombatDisposition': ['Brave', 'Timid'],
    'PortalStatus': ['Free', 'Linked', 'PendingIncomingFromMe', 'PendingOutgoingToMe'],
}

REQ_LIST = ('list', ('pair', 'et', 'u32'))


def R(*fields):
    return [f if len(f) == 3 else (f[0], f[1], 'req') for f in fields]


RECORDS = {
    'Position': R(('x', 'i32'), ('y', 'i32'), ('area', 'str')),
    'Render': R(('sprite_x', 'u32'), ('sprite_y', 'u32'), ('width', 'u32'), ('height', 'u32'), ('layer', 'u32')),
    'Name': R(('full', 'str'), ('first', 'str'), ('last', 'str')),
    'Tile': R(('kind', ('enum', 'TileKind'))),
    'Pawn': R(('energy', 'f64'), ('activity', 'str', 'def')),
    'Teleporter': R(('to_area', 'str'), ('to_x', 'i32'), ('to_y', 'i32'), ('label', 'str')),
    'Hunger': R(('current', 'f64'), ('max', 'f64')),
    'Tiredness': R(('current', 'f64'), ('max', 'f64')),
    'Mood': R(('current', 'f64')),
    'Vitality': R(('current', 'f64'), ('max', 'f64')),
    'Edible': R(('nutrition', 'f64')),
    'Perishable': R(('expires_at_tick', 'u64')),
    'LeisureItem': R(('quality', 'f64')),
    'Sleepable': R(('recovery_rate', 'f64')),
    'Sleeping': [],
    'Inventory': R(('items', ('list', 'str')), ('capacity', 'u32')),
    'ItemStack': R(('count', 'u32'), ('max', 'u32')),
    'Harvestable': R(('harvestable', 'bool'), ('work_required', 'u32')),
    'Choppable': R(('work_required', 'u32')),
    'Mineable': R(('work_required', 'u32')),
    'Designated': R(('kind', ('enum', 'DesignationKind')), ('owner_id', 'str')),
    'Zone': R(('zone_type', ('enum', 'ZoneType')), ('width', 'u32'), ('height', 'u32'), ('replant_trees', 'bool', 'def')),
    'Size': R(('width', 'u32'), ('height', 'u32')),
    'Buildable': R(('requirements', REQ_LIST), ('work_required', 'f64'), ('creates_interior', 'bool'),
                   ('door_offset', ('opt', ('pair', 'i32', 'i32')), 'opt'),
                   ('interior_size', ('opt', ('pair', 'u32', 'u32')), 'opt'),
                   ('portal_offset', ('opt', ('pair', 'i32', 'i32')), 'opt'), ('drag_to_build', 'bool', 'def')),
    'UnderConstruction': R(('work_done', 'f64'), ('needed', REQ_LIST)),
    'Plantable': R(('requirements', REQ_LIST), ('work_required', 'f64')),
    'BeingPlanted': R(('work_done', 'f64'), ('needed', REQ_LIST)),
    'InteriorLayout': R(('walls', ('list', ('list', 'bool'))), ('door_x', 'u32'), ('door_y', 'u32')),
    'Workshop': R(('workshop_type', 'str'), ('queue_count', 'u32'), ('pickup_radius', 'u32', 'def')),
    'WorkshopState': R(('queue', ('list', 'str')), ('work_done', 'f64'), ('work_required', 'f64'),
                       ('craft_inputs_delivered', ('map', 'et', 'u32'))),
    'Growable': R(('current', 'f64'), ('max', 'f64'), ('stage', 'u32'), ('stages', 'u32')),
    'GrowthSprites': R(('stages', ('list', ('pair', 'u32', 'u32')))),
    'WorkPreferences': R(('preferences', ('map', 'str', 'u32'))),
    'Skills': R(('xp', ('map', 'str', 'u32'))),
    'MovePath': R(('segments', ('list', ('rec', 'AreaStep'))), ('seg_idx', 'u64'), ('step_idx', 'u64')),
    'AreaStep': R(('area', 'str'), ('steps', ('list', ('pair', 'i32', 'i32')))),
    'SuspendedWorkOrder': R(('paused_at_tick', 'u64'), ('reason', 'str')),
    'PortalLink': R(('is_open', 'bool')),
    'PendingPortalOffers': R(('incoming', ('list', ('rec', 'PortalOfferRef'))),
                             ('outgoing', ('opt', ('rec', 'PortalOfferRef')), 'opt')),
    'PortalOfferRef': R(('portal_id', 'str'), ('player_id', 'str')),
    'FactionGoal': R(('def_id', 'str'), ('area_id', 'str')),
    'InventorySlotSnapshot': R(('item_id', 'str'), ('entity_type', 'et'), ('count', 'u32'), ('max', 'u32'),
                               ('perishable_expires_at_tick', ('opt', 'u64'), 'def')),
    'EntityDelta': R(('id', 'str'), ('delta', ('delta',))),
    'RecipeItemLine': R(('entity_type', 'et'), ('count', 'u32'), ('sprite_x', 'u32', 'def'), ('sprite_y', 'u32', 'def'),
                        ('render_w', 'u32', 'def'), ('render_h', 'u32', 'def')),
    'RecipeInfo': R(('id', 'str'), ('name', 'str'), ('inputs', ('list', ('rec', 'RecipeItemLine'))),
                    ('outputs', ('list', ('rec', 'RecipeItemLine'))), ('work_required', 'f64')),
    'BuildableInfo': R(('id', 'str'), ('name', 'str'), ('requirements', REQ_LIST), ('width', 'u32'), ('height', 'u32'),
                       ('creates_interior', 'bool', 'def'), ('interior_w', 'u32', 'def'), ('interior_h', 'u32', 'def'),
                       ('sprite_x', 'u32', 'def'), ('sprite_y', 'u32', 'def'), ('render_w', 'u32', 'def'),
                       ('render_h', 'u32', 'def'), ('drag_to_build', 'bool', 'def')),
    'PlantableInfo': R(('id', 'str'), ('name', 'str'), ('requirements', REQ_LIST), ('width', 'u32'), ('height', 'u32'),
                       ('sprite_x', 'u32', 'def'), ('sprite_y', 'u32', 'def'), ('render_w', 'u32', 'def'),
                       ('render_h', 'u32', 'def'), ('drag_to_build', 'bool', 'def')),
    'PortalSummary': R(('portal_id', 'str'), ('owner_player_id', 'str'), ('area_id', 'str'), ('area_display_name', 'str'),
                       ('x', 'i32'), ('y', 'i32'), ('status', ('enum', 'PortalStatus'))),
    'DebugConnectionInfo': R(('player_name', 'str'), ('conn_id', 'u64'), ('subscribed_areas', ('list', 'str'))),
    'DebugServerPerf': R(('tick_budget_ms', 'u64'), ('window_ticks', 'u64'), ('tick_wall_avg_ms', 'f64'),
                         ('tick_wall_max_ms', 'f64'), ('tick_over_budget_count', 'u32'),
                         ('systems_ms_per_tick', ('map', 'str', 'f64'), 'def'),
                         ('broadcast_ticks_with_deltas_per_tick', 'f64'), ('broadcast_areas_per_tick', 'f64'),
                         ('broadcast_sends_per_tick', 'f64'), ('broadcast_serialize_calls_per_tick', 'f64'),
                         ('broadcast_payload_bytes_per_tick', 'f64'), ('process_cpu_percent', 'f64'),
                         ('process_memory_mb', 'f64')),
    'ColonistSetup': R(('name_first', 'str'), ('name_last', 'str'), ('sprite_x', 'u32'), ('sprite_y', 'u32')),
}

ENTITY_COMPONENTS = [
    ('position', 'Position', 'opt'), ('render', 'Render', 'opt'), ('name', 'Name', 'opt'), ('tile', 'Tile', 'opt'),
    ('pawn', 'Pawn', 'opt'), ('blocking', 'bool', 'opt'), ('owner_id', 'str', 'def'),
    ('teleporter', 'Teleporter', 'opt'), ('hunger', 'Hunger', 'opt'), ('tiredness', 'Tiredness', 'opt'),
    ('mood', 'Mood', 'opt'), ('edible', 'Edible', 'opt'), ('perishable', 'Perishable', 'def'),
    ('leisure_item', 'LeisureItem', 'def'), ('sleepable', 'Sleepable', 'opt'), ('sleeping', 'Sleeping', 'def'),
    ('inventory', 'Inventory', 'opt'), ('inventory_slots', ('list', ('rec', 'InventorySlotSnapshot')), 'def'),
    ('item_stack', 'ItemStack', 'def'), ('entity_type', 'et', 'def'), ('harvestable', 'Harvestable', 'def'),
    ('choppable', 'Choppable', 'def'), ('mineable', 'Mineable', 'def'), ('haulable', 'bool', 'def'),
    ('designated', 'Designated', 'opt'), ('zone', 'Zone', 'opt'), ('size', 'Size', 'def'),
    ('buildable', 'Buildable', 'opt'), ('under_construction', 'UnderConstruction', 'opt'),
    ('plantable', 'Plantable', 'def'), ('being_planted', 'BeingPlanted', 'def'),
    ('interior_layout', 'InteriorLayout', 'def'), ('workshop', 'Workshop', 'opt'), ('growable', 'Growable', 'opt'),
    ('growth_sprites', 'GrowthSprites', 'def'), ('work_preferences', 'WorkPreferences', 'def'),
    ('skills', 'Skills', 'def'), ('move_path', 'MovePath', 'def'), ('workshop_state', 'WorkshopState', 'def'),
    ('vitality', 'Vitality', 'def'), ('combat_disposition', ('enum', 'CombatDisposition'), 'def'),
    ('hostile', 'bool', 'def'), ('suspended_work_order', 'SuspendedWorkOrder', 'def'),
    ('portal_link', 'PortalLink', 'def'), ('pending_portal_offers', 'PendingPortalOffers', 'def'),
]
RECORDS['SerializedEntity'] = [('id', 'str', 'req')] + [
    (name, ('opt', ('rec', t) if isinstance(t, str) and t in RECORDS else t), status)
    for name, t, status in ENTITY_COMPONENTS]
assert len(RECORDS['SerializedEntity']) == 46

SERVER_MESSAGES = [
    ('Welcome', R(('player_id', 'str'))),
    ('Pong', None),
    ('Ok', None),
    ('Error', R(('message', 'str'))),
    ('AreaState', R(('area_id', 'str'), ('entities', ('list', ('rec', 'SerializedEntity'))),
                    ('grid', ('list', ('list', ('enum', 'TileKind')))), ('map_width', 'u32'), ('map_height', 'u32'),
                    ('map_display_name', 'str', 'def'), ('map_owner_id', ('opt', 'str'), 'def'),
                    ('world_tick', 'u64', 'def'))),
    ('StateUpdate', R(('area_id', 'str'), ('events', ('list', ('rec', 'EntityDelta'))))),
    ('PlayerInitialized', R(('starting_area_id', 'str'))),
    ('PlayerStatus', R(('is_new', 'bool'), ('starting_area_id', ('opt', 'str'), 'def'))),
    ('BuildableList', R(('items', ('list', ('rec', 'BuildableInfo'))))),
    ('PlantableList', R(('items', ('list', ('rec', 'PlantableInfo'))))),
    ('RecipeList', R(('recipes', ('list', ('rec', 'RecipeInfo'))))),
    ('MyColonists', R(('colonists', ('list', ('rec', 'SerializedEntity'))))),
    ('MyFactionGoals', R(('goals', ('list', ('rec', 'FactionGoal'))))),
    ('PortalList', R(('portals', ('list', ('rec', 'PortalSummary'))))),
    ('DebugWorldMeta', R(('tick', 'u64'), ('area_ids', ('list', 'str')), ('registry_entity_defs', 'u64'),
                         ('registry_recipes', 'u64'), ('ecs_entities', 'u32'),
                         ('connections', ('list', ('rec', 'DebugConnectionInfo'))), ('connected_players', 'u64', 'def'),
                         ('perf', ('rec', 'DebugServerPerf'), 'def'))),
    ('SaveComplete', None),
    ('WorldClock', R(('tick', 'u64'))),
    ('MapMetaUpdated', R(('area_id', 'str'), ('map_display_name', 'str'), ('map_owner_id', ('opt', 'str'), 'def'))),
]
assert len(SERVER_MESSAGES) == 18

CLIENT_MESSAGES = [
    ('Connect', R(('player_name', 'str'))), ('Ping', None), ('SubscribeToArea', R(('area_id', 'str'))),
    ('UnsubscribeFromArea', R(('area_id', 'str'))), ('FetchAreaState', R(('area_id', 'str'))),
    ('Move', R(('entity_id', 'str'), ('x', 'i32'), ('y', 'i32'), ('area_id', 'str'))), ('CheckPlayer', None),
    ('InitializeNewPlayer', R(('island_name', 'str'), ('colonists', ('list', ('rec', 'ColonistSetup'))))),
    ('GoToArea', R(('area_id', 'str'))), ('CreateDesignation', R(('entity_id', 'str'), ('kind', 'str'))),
    ('TagLeisure', R(('entity_id', 'str'), ('quality', ('opt', 'f64')))), ('UntagLeisure', R(('entity_id', 'str'))),
    ('CreateZone', R(('area_id', 'str'), ('x', 'i32'), ('y', 'i32'), ('width', 'u32'), ('height', 'u32'),
                     ('zone_type', ('enum', 'ZoneType')), ('replant_trees', 'bool'))),
    ('CreateConstruction', R(('area_id', 'str'), ('building_type', 'str'), ('x', 'i32'), ('y', 'i32'),
                             ('interior_layout', ('opt', ('rec', 'InteriorLayout'))))),
    ('CancelConstruction', R(('entity_id', 'str'))),
    ('CreatePlanting', R(('area_id', 'str'), ('plant_type', 'str'), ('x', 'i32'), ('y', 'i32'))),
    ('CancelPlanting', R(('entity_id', 'str'))), ('GetBuildables', None), ('GetPlantables', None),
    ('GetMyColonists', None), ('QueueRecipe', R(('workshop_entity_id', 'str'), ('recipe_id', 'str'))),
    ('GetRecipes', R(('workshop_entity_id', 'str'))),
    ('SetWorkPreferences', R(('entity_id', 'str'), ('preferences', ('map', 'str', 'u32')))),
    ('UpdateWorkshopRadius', R(('entity_id', 'str'), ('pickup_radius', 'u32'))), ('RemoveZone', R(('entity_id', 'str'))),
    ('DebugSpawnGoblin', R(('area_id', 'str'), ('x', 'i32'), ('y', 'i32'))),
    ('DebugSpawnFaction', R(('faction_id', 'str'), ('colonist_count', 'u32'))),
    ('AddFactionGoal', R(('def_id', 'str'), ('area_id', 'str'))), ('GetMyFactionGoals', None),
    ('RemoveFactionGoal', R(('def_id', 'str'), ('area_id', 'str'))), ('ListAvailablePortals', None),
    ('OfferPortalLink', R(('from_portal_id', 'str'), ('to_portal_id', 'str'))),
    ('CancelPortalOffer', R(('from_portal_id', 'str'))),
    ('AcceptPortalLink', R(('my_portal_id', 'str'), ('from_portal_id', 'str'))),
    ('RejectPortalLink', R(('my_portal_id', 'str'), ('from_portal_id', 'str'))),
    ('BreakPortalLink', R(('portal_id', 'str'))), ('SetPortalOpen', R(('portal_id', 'str'), ('is_open', 'bool'))),
    ('GetDebugWorldMeta', None), ('SaveGame', None), ('RenameOwnedMap', R(('area_id', 'str'), ('display_name', 'str'))),
    ('ResumeSuspendedWork', R(('entity_id', 'str'))),
]
assert len(CLIENT_MESSAGES) == 41

# ---- random values -------------------------------------------------------------------------------

TEXTS = ['', 'a1', 'e7', 'Île-Moraine', 'Mérose', 'log', '🌲 tree', 'x' * 31, 'y' * 32, 'z' * 300]


class Gen:
    def __init__(self, rng, depth=0):
        self.rng = rng
        self.depth = depth

    def text(self):
        return self.rng.choice(TEXTS)

    def value(self, t):
        """A random value: (python value for msgpack, expected JSON value)."""
        r = self.rng
        if t in ('str', 'et'):
            s = self.text()
            return s, s
        if t == 'i32':
            v = r.choice([0, 1, -1, -32, -33, 127, 128, -129, 65535, -32769, 2**31 - 1, -2**31, r.randint(-2**31, 2**31 - 1)])
            return v, v
        if t == 'u32':
            v = r.choice([0, 1, 127, 128, 255, 256, 65535, 65536, 2**32 - 1, r.randint(0, 2**32 - 1)])
            return v, v
        if t == 'u64':
            v = r.choice([0, 200, 2**32, 2**63, 2**64 - 1, r.randint(0, 2**64 - 1)])
            return v, v
        if t == 'f64':
            v = r.choice([0.0, 0.5, -1.25, 1e300, 3.0, r.uniform(-1e6, 1e6)])
            return v, v
        if t == 'bool':
            v = r.random() < 0.5
            return v, v
        kind = t[0]
        if kind == 'opt':
            if r.random() < 0.4:
                return None, None
            return self.value(t[1])
        if kind == 'list':
            n = 0 if self.depth > 3 else r.choice([0, 1, 2, 3])
            sub = Gen(r, self.depth + 1)
            pairs = [sub.value(t[1]) for _ in range(n)]
            return [p for p, _ in pairs], [j for _, j in pairs]
        if kind == 'pair':
            a, ja = self.value(t[1])
            b, jb = self.value(t[2])
            return [a, b], [ja, jb]
        if kind == 'map':
            out, js = {}, {}
            for _ in range(r.choice([0, 1, 2, 3])):
                k, jk = self.value(t[1])
                v, jv = self.value(t[2])
                out[k] = v
                js[jk] = jv
            return out, js
        if kind == 'enum':
            names = ENUMS[t[1]]
            i = r.randrange(len(names))
            return self.tag(names, i, allow_map=True), names[i]
        if kind == 'rec':
            return self.record(RECORDS[t[1]])
        if kind == 'delta':
            which = r.choice(['Full', 'Destroy', 'Position'])
            if which == 'Destroy':
                return self.tag(['Full', 'Destroy', 'Position'], 1, allow_map=True), 'Destroy'
            inner, jinner = self.record(RECORDS['SerializedEntity' if which == 'Full' else 'Position'])
            return {self.tag(['Full', 'Destroy', 'Position'], ['Full', 'Destroy', 'Position'].index(which)): inner}, {which: jinner}
        raise ValueError(t)

    def tag(self, names, i, allow_map=False):
        style = self.rng.choice(['str', 'bin', 'index', 'map'] if allow_map else ['str', 'bin', 'index'])
        if style == 'str':
            return names[i]
        if style == 'bin':
            return names[i].encode()
        if style == 'index':
            return i
        return {names[i]: None}

    def key(self, name, index):
        style = self.rng.choice(['str', 'bin', 'index'])
        return name if style == 'str' else name.encode() if style == 'bin' else index

    def record(self, fields):
        """A record in positional or named form, and its expected JSON object."""
        r = self.rng
        values, expected = [], {}
        for name, t, status in fields:
            v, j = self.value(t)
            values.append(v)
            expected[name] = j
        if not fields:
            return [], {}
        if r.random() < 0.5:
            # Positional: optionally stop early where only defaulted fields follow.
            last_needed = max([i for i, (_, _, s) in enumerate(fields) if s != 'def'], default=-1)
            n = len(fields)
            if r.random() < 0.5:
                n = r.randint(last_needed + 1, len(fields))
            for i in range(n, len(fields)):
                expected[fields[i][0]] = default_json(fields[i][1])
            return values[:n], expected
        # Named: any order; defaulted and optional fields may be left out; unknown keys are noise.
        entries = []
        for i, (name, t, status) in enumerate(fields):
            if status != 'req' and r.random() < 0.3:
                expected[name] = default_json(t)
                continue
            if name == 'owner_id' and fields is RECORDS['Designated'] and r.random() < 0.5:
                entries.append(('player_id', values[i]))
            else:
                entries.append((self.key(name, i), values[i]))
        if r.random() < 0.3:
            entries.append(('not_a_field', {'nested': [1, {'x': b'\xff'}]}))
        r.shuffle(entries)
        return dict(entries), expected


def default_json(t):
    if t in ('str', 'et'):
        return ''
    if t in ('i32', 'u32', 'u64'):
        return 0
    if t == 'f64':
        return 0.0
    if t == 'bool':
        return False
    kind = t[0]
    if kind == 'opt':
        return None
    if kind == 'list':
        return []
    if kind == 'map':
        return {}
    if kind == 'rec':
        return {name: default_json(ft) for name, ft, _ in RECORDS[t[1]]}
    raise ValueError(t)


# ---- the checks ----------------------------------------------------------------------------------

def run(tool, command, data):
    return subprocess.run([tool, command], input=data, capture_output=True, timeout=30)


def check_server_messages(tool, rng, rounds):
    failures = 0
    names = [n for n, _ in SERVER_MESSAGES]
    for _ in range(rounds):
        for i, (name, fields) in enumerate(SERVER_MESSAGES):
            g = Gen(rng)
            if fields is None:
                payload = g.tag(names, i, allow_map=True)
                expected = name
            else:
                body, jbody = g.record(fields)
                payload = {g.tag(names, i): body}
                expected = {name: jbody}
            data = msgpack.packb(payload, use_bin_type=True)
            result = run(tool, 'decode', data)
            got = json.loads(result.stdout) if result.returncode == 0 else None
            if got != expected:
                failures += 1
                print(f'server {name}: bytes {data.hex()}\n  expected {json.dumps(expected)[:400]}\n'
                      f'  got      {json.dumps(got)[:400]} {result.stderr.decode()}', file=sys.stderr)
    return failures


def client_value(g, t):
    """A random client-side value: (JSON for qm-wire encode, python value msgpack should unpack)."""
    if isinstance(t, tuple) and t[0] == 'enum':
        name = g.rng.choice(ENUMS[t[1]])
        return name, name
    if isinstance(t, tuple) and t[0] == 'opt':
        if g.rng.random() < 0.4:
            return None, None
        return client_value(g, t[1])
    if isinstance(t, tuple) and t[0] == 'list':
        pairs = [client_value(g, t[1]) for _ in range(g.rng.choice([0, 1, 3, 17]))]
        return [p for p, _ in pairs], [q for _, q in pairs]
    if isinstance(t, tuple) and t[0] == 'rec':
        fields = RECORDS[t[1]]
        pairs = [client_value(g, ft) for _, ft, _ in fields]
        return {n: p for (n, _, _), (p, _) in zip(fields, pairs)}, [q for _, q in pairs]
    if isinstance(t, tuple) and t[0] == 'map':
        js = {}
        for _ in range(g.rng.choice([0, 1, 5, 20])):
            js[g.text() + str(g.rng.randrange(1000))] = g.value(t[2])[0]
        return js, js
    v, _ = g.value(t)
    return v, v


def check_client_messages(tool, rng, rounds):
    failures = 0
    for _ in range(rounds):
        for name, fields in CLIENT_MESSAGES:
            g = Gen(rng)
            if fields is None:
                source, expected = name, name
            else:
                values = [client_value(g, t) for _, t, _ in fields]
                source = {name: {n: v for (n, _, _), (v, _) in zip(fields, values)}}
                expected = {name: [e for _, e in values]}
            result = run(tool, 'encode', json.dumps(source).encode())
            ok = result.returncode == 0
            if ok:
                data = bytes.fromhex(result.stdout.decode().strip())
                unpacked = msgpack.unpackb(data, raw=False, strict_map_key=False)
                ok = unpacked == expected and msgpack.packb(unpacked, use_bin_type=True) == data
            if not ok:
                failures += 1
                print(f'client {name}: {json.dumps(source)[:300]}\n  {result.stdout[:300]} {result.stderr.decode()}',
                      file=sys.stderr)
    return failures


def check_rejections(tool):
    """Whatever msgpack can produce that is not a message must fail cleanly, never crash."""
    failures = 0
    bad = [msgpack.packb(x, use_bin_type=True) for x in
           [{'Welcome': ['p1'], 'Ok': None}, {'Pong': 0}, 'Welcome', {'WorldClock': [-1]}, {'WorldClock': [1.0]},
            {'Error': [b'\xc3\x28']}, {-1: None}, [1, 2, 3], {'PlayerStatus': []}, {'MapMetaUpdated': ['a']}]]
    for data in bad:
        result = run(tool, 'decode', data)
        if result.returncode != 1 or result.stderr != b'decode failure\n':
            failures += 1
            print(f'expected a decode failure for {data.hex()}: {result}', file=sys.stderr)
    for text in [b'{"Move": {"entity_id": "e", "x": 1}}', b'{"Move": {"entity_id": "e", "x": 2147483648, "y": 0, "area_id": ""}}',
                 b'"Welcome"', b'{"Nope": {}}', b'not json', b'{"Ping": {"x": 1}}']:
        result = run(tool, 'encode', text)
        if result.returncode != 2 or not result.stderr:
            failures += 1
            print(f'expected exit 2 for {text!r}: {result}', file=sys.stderr)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('tool')
    parser.add_argument('--seed', type=int, default=20261216)
    parser.add_argument('--rounds', type=int, default=12)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    failures = check_server_messages(args.tool, rng, args.rounds)
    failures += check_client_messages(args.tool, rng, args.rounds)
    failures += check_rejections(args.tool)
    print(f'{failures} mismatches')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
