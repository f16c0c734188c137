"""Wire codec: every record, enum and message is declared once here, and both
the writer (positional or named forms) and the strict reader work from those
declarations, so a field can never be encoded one way and decoded another.

Model values: a record is a dict keyed by field name (missing keys are absent or
default); an enum without data is its variant name; a message or other tagged
union is a pair (variant name, payload); a pair is a 2-sequence; a unit record
is any non-None value (written as an empty array).
"""

import random

import msgpack

I32_MIN, I32_MAX = -(2 ** 31), 2 ** 31 - 1
U32_MAX = 2 ** 32 - 1
U64_MAX = 2 ** 64 - 1


class EncodeError(Exception):
    """The server tried to write a value that does not fit its declaration (a bug)."""


class DecodeError(Exception):
    """A received value does not fit the declaration; the text says where and why."""


class Pairs(list):
    """A MessagePack map as read: the (key, value) pairs in wire order, so that
    duplicate keys stay visible and any key kind can be read."""


# ---------------------------------------------------------------------------
# Writing styles


class Style:
    """How one message is written.

    positional: records as arrays, else as maps.
    key: map keys by 'str' name, 'bin' name, integer 'index', or 'any' (per key).
    tag: variant tags by 'name' (str), 'bin' name, 'index', or 'any' (per tag).
    unit_map: write a variant without data as {tag: nil} instead of the tag alone.
    omit: in named form, leave out optional and defaulted fields holding nothing.
    text: text values as 'str', as 'bin' holding UTF-8, or 'any' (per value).
    """

    __slots__ = ("positional", "key", "tag", "unit_map", "omit", "text", "rng")

    def __init__(self, positional=True, key="str", tag="name", unit_map=False, omit=True, text="str", rng=None):
        self.positional = positional
        self.key = key
        self.tag = tag
        self.unit_map = unit_map
        self.omit = omit
        self.text = text
        self.rng = rng or random.Random(0)

    def key_kind(self):
        if self.key == "any":
            return self.rng.choice(("str", "bin", "index"))
        return self.key

    def tag_kind(self):
        if self.tag == "any":
            return self.rng.choice(("name", "bin", "index"))
        return self.tag

    def unit_as_map(self):
        if self.unit_map is None:
            return self.rng.random() < 0.5
        return self.unit_map


POSITIONAL = Style(positional=True, key="str", tag="index")


def style_for(forms, rng):
    """The style of the next message for a connection configured with `forms`."""
    if forms == "positional":
        return POSITIONAL
    if forms == "named":
        return Style(positional=False, key=rng.choice(("str", "bin", "index", "any")),
                     tag=rng.choice(("name", "bin", "index", "any")), unit_map=None,
                     omit=rng.random() < 0.7, text=rng.choice(("str", "str", "bin", "any")), rng=rng)
    if forms == "mixed":
        if rng.random() < 0.5:
            return Style(positional=True, tag=rng.choice(("name", "bin", "index", "any")),
                         unit_map=None, rng=rng)
        return style_for("named", rng)
    raise ValueError(f"unknown forms {forms!r}")


def _tag(name, index, style):
    kind = style.tag_kind()
    if kind == "index":
        return index
    if kind == "bin":
        return name.encode()
    return name


def _key(name, index, style):
    kind = style.key_kind()
    if kind == "index":
        return index
    if kind == "bin":
        return name.encode()
    return name


def _describe(obj):
    text = repr(obj)
    return text if len(text) <= 40 else text[:37] + "..."


def _variant_key(obj, names, what):
    """Index of the variant named by a tag (str, bin or unsigned index)."""
    if isinstance(obj, bytes):
        try:
            obj = obj.decode()
        except UnicodeDecodeError:
            raise DecodeError(f"{what}: tag is not valid UTF-8") from None
    if isinstance(obj, str):
        try:
            return names.index(obj)
        except ValueError:
            raise DecodeError(f"{what}: unknown variant {obj!r}") from None
    if isinstance(obj, int) and not isinstance(obj, bool):
        if 0 <= obj < len(names):
            return obj
        raise DecodeError(f"{what}: variant index {obj} out of range")
    raise DecodeError(f"{what}: expected a variant tag, got {_describe(obj)}")


# ---------------------------------------------------------------------------
# Types


class Type:
    default = None

    def encode(self, value, style):
        raise NotImplementedError

    def decode(self, obj, where):
        raise NotImplementedError


class Text(Type):
    default = ""

    def encode(self, value, style):
        if not isinstance(value, str):
            raise EncodeError(f"expected text, got {_describe(value)}")
        if style.text == "str" or (style.text == "any" and style.rng.random() < 0.5):
            return value
        return value.encode()

    def decode(self, obj, where):
        if isinstance(obj, str):
            return obj
        if isinstance(obj, bytes):
            try:
                return obj.decode()
            except UnicodeDecodeError:
                raise DecodeError(f"{where}: text is not valid UTF-8") from None
        raise DecodeError(f"{where}: expected text, got {_describe(obj)}")


class Bool(Type):
    default = False

    def encode(self, value, style):
        if not isinstance(value, bool):
            raise EncodeError(f"expected bool, got {_describe(value)}")
        return value

    def decode(self, obj, where):
        if isinstance(obj, bool):
            return obj
        raise DecodeError(f"{where}: expected true or false, got {_describe(obj)}")


class Int(Type):
    default = 0

    def __init__(self, name, lo, hi):
        self.name, self.lo, self.hi = name, lo, hi

    def encode(self, value, style):
        if isinstance(value, bool) or not isinstance(value, int) or not self.lo <= value <= self.hi:
            raise EncodeError(f"expected {self.name}, got {_describe(value)}")
        return value

    def decode(self, obj, where):
        if isinstance(obj, bool) or not isinstance(obj, int):
            raise DecodeError(f"{where}: expected an integer, got {_describe(obj)}")
        if not self.lo <= obj <= self.hi:
            raise DecodeError(f"{where}: {obj} is outside {self.lo}..{self.hi}")
        return obj


class F64(Type):
    default = 0.0

    def encode(self, value, style):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise EncodeError(f"expected a number, got {_describe(value)}")
        return float(value)

    def decode(self, obj, where):
        if isinstance(obj, bool) or not isinstance(obj, (int, float)):
            raise DecodeError(f"{where}: expected a number, got {_describe(obj)}")
        return float(obj)


TEXT = Text()
BOOL = Bool()
I32 = Int("i32", I32_MIN, I32_MAX)
U32 = Int("u32", 0, U32_MAX)
U64 = Int("u64", 0, U64_MAX)
F64_ = F64()


class Opt(Type):
    default = None

    def __init__(self, inner):
        self.inner = inner

    def encode(self, value, style):
        return None if value is None else self.inner.encode(value, style)

    def decode(self, obj, where):
        return None if obj is None else self.inner.decode(obj, where)


class List(Type):
    def __init__(self, inner):
        self.inner = inner

    @property
    def default(self):
        return []

    def encode(self, value, style):
        if isinstance(value, (bytes, bytearray)) and isinstance(self.inner, Enum) \
                and style.tag == "index" and style.unit_map is False:
            return list(value)  # terrain rows: already variant indices
        if not isinstance(value, (list, tuple, bytes, bytearray)):
            raise EncodeError(f"expected a list, got {_describe(value)}")
        enc = self.inner.encode
        return [enc(v, style) for v in value]

    def decode(self, obj, where):
        if isinstance(obj, bytes):
            obj = list(obj)
        if not isinstance(obj, list) or isinstance(obj, Pairs):
            raise DecodeError(f"{where}: expected a list, got {_describe(obj)}")
        dec = self.inner.decode
        return [dec(v, f"{where}[{i}]") for i, v in enumerate(obj)]


class Map(Type):
    def __init__(self, key, value):
        self.key, self.value = key, value

    @property
    def default(self):
        return {}

    def encode(self, value, style):
        if not isinstance(value, dict):
            raise EncodeError(f"expected a map, got {_describe(value)}")
        return {self.key.encode(k, style): self.value.encode(v, style) for k, v in value.items()}

    def decode(self, obj, where):
        if not isinstance(obj, Pairs):
            raise DecodeError(f"{where}: expected a map, got {_describe(obj)}")
        out = {}
        for k, v in obj:
            key = self.key.decode(k, f"{where} key")
            out[key] = self.value.decode(v, f"{where}[{key!r}]")
        return out


class Pair(Type):
    def __init__(self, a, b):
        self.a, self.b = a, b

    def encode(self, value, style):
        if not isinstance(value, (list, tuple)) or len(value) != 2:
            raise EncodeError(f"expected a pair, got {_describe(value)}")
        return [self.a.encode(value[0], style), self.b.encode(value[1], style)]

    def decode(self, obj, where):
        if isinstance(obj, bytes):
            obj = list(obj)
        if not isinstance(obj, list) or isinstance(obj, Pairs) or len(obj) != 2:
            raise DecodeError(f"{where}: expected a pair, got {_describe(obj)}")
        return (self.a.decode(obj[0], f"{where}[0]"), self.b.decode(obj[1], f"{where}[1]"))


class UnitRecord(Type):
    """A record without fields (the sleeping mark): an empty array when present."""

    def encode(self, value, style):
        return []

    def decode(self, obj, where):
        if isinstance(obj, (list, bytes)) and not isinstance(obj, Pairs) and len(obj) == 0:
            return True
        if isinstance(obj, Pairs) and len(obj) == 0:
            return True
        raise DecodeError(f"{where}: expected an empty record, got {_describe(obj)}")


class Enum(Type):
    """An enum whose variants carry no data; the model value is the variant name."""

    def __init__(self, name, variants):
        self.name, self.variants = name, list(variants)

    @property
    def default(self):
        return self.variants[0]

    def encode(self, value, style):
        if isinstance(value, int) and not isinstance(value, bool) and 0 <= value < len(self.variants):
            index, value = value, self.variants[value]
        else:
            try:
                index = self.variants.index(value)
            except ValueError:
                raise EncodeError(f"{self.name}: unknown variant {value!r}") from None
        tag = _tag(value, index, style)
        return {tag: None} if style.unit_as_map() else tag

    def decode(self, obj, where):
        where = f"{where} ({self.name})"
        if isinstance(obj, Pairs):
            if len(obj) != 1:
                raise DecodeError(f"{where}: a tagged value has exactly one entry")
            tag, payload = obj[0]
            if payload is not None:
                raise DecodeError(f"{where}: variant carries no data")
            obj = tag
        return self.variants[_variant_key(obj, self.variants, where)]


REQ, OPT, DEF = "required", "optional", "defaulted"


class Field:
    __slots__ = ("name", "type", "status", "default", "aliases")

    def __init__(self, name, type_, status=REQ, default=None, aliases=()):
        self.name, self.type, self.status, self.aliases = name, type_, status, aliases
        self.default = default

    def default_value(self):
        if self.status == OPT:
            return None
        if self.status == DEF:
            d = self.default
            return list(d) if isinstance(d, list) else dict(d) if isinstance(d, dict) else d
        raise KeyError(self.name)


def req(name, t, aliases=()):
    return Field(name, t, REQ, aliases=aliases)


def opt(name, t):
    return Field(name, Opt(t), OPT)


def dflt(name, t, default):
    return Field(name, t, DEF, default)


class Record(Type):
    def __init__(self, name, fields):
        self.name = name
        self.fields = list(fields)
        self.by_key = {}
        for i, f in enumerate(self.fields):
            self.by_key[f.name] = i
            for alias in f.aliases:
                self.by_key[alias] = i
        self.index = {f.name: i for i, f in enumerate(self.fields)}
        self.required = [f.name for f in self.fields if f.status == REQ and not isinstance(f.type, Opt)]
        self.filled_defaults = [(i, f) for i, f in enumerate(self.fields)
                                if f.status == DEF and f.default is not None]
        # Positional arrays may end before trailing defaulted fields only.
        self.min_len = 0
        for i, f in enumerate(self.fields):
            if f.status != DEF:
                self.min_len = i + 1

    def _holds_default(self, f, v):
        if f.status == OPT:
            return v is None
        if f.status == DEF:
            return v is None or v == f.default
        return False

    def encode(self, value, style):
        if not isinstance(value, dict):
            raise EncodeError(f"{self.name}: expected a dict, got {_describe(value)}")
        try:
            if style.positional:
                # Only the fields present are visited: an entity holds a few of its 46.
                for name in self.required:
                    if value.get(name) is None:
                        raise EncodeError(f"required field {name} is missing")
                fields = self.fields
                out = [None] * len(fields)
                for i, f in self.filled_defaults:
                    if value.get(f.name) is None:
                        out[i] = f.type.encode(f.default, style)
                last = self.min_len
                index = self.index
                for k, v in value.items():
                    i = index.get(k)
                    if i is None or v is None:
                        continue
                    f = fields[i]
                    out[i] = f.type.encode(v, style)
                    if i >= last and not (f.status == DEF and v == f.default):
                        last = i + 1
                return out[:last]
            out = {}
            for i, f in enumerate(self.fields):
                v = value.get(f.name)
                if v is None and f.status == REQ and not isinstance(f.type, Opt):
                    raise EncodeError(f"required field {f.name} is missing")
                if f.status != REQ and style.omit and self._holds_default(f, v):
                    continue
                if v is None and f.status == DEF:
                    v = f.default
                out[_key(f.name, i, style)] = f.type.encode(v, style) if v is not None else None
            return out
        except EncodeError as e:
            raise EncodeError(f"{self.name}: {e}") from None

    def decode(self, obj, where):
        if isinstance(obj, bytes):
            obj = list(obj)
        out = {}
        if isinstance(obj, Pairs):
            for k, v in obj:
                if isinstance(k, bytes):
                    try:
                        k = k.decode()
                    except UnicodeDecodeError:
                        continue
                if isinstance(k, bool):
                    continue
                if isinstance(k, str):
                    i = self.by_key.get(k)
                elif isinstance(k, int):
                    i = k if 0 <= k < len(self.fields) else None
                else:
                    i = None
                if i is None:
                    continue
                f = self.fields[i]
                if f.name in out:
                    raise DecodeError(f"{where}: field {f.name} given twice")
                out[f.name] = f.type.decode(v, f"{where}.{f.name}")
            for f in self.fields:
                if f.name not in out:
                    if f.status == REQ:
                        raise DecodeError(f"{where}: required field {f.name} is missing")
                    out[f.name] = f.default_value()
            return out
        if isinstance(obj, list):
            if len(obj) < self.min_len:
                raise DecodeError(f"{where}: {self.name} needs at least {self.min_len} "
                                  f"elements, got {len(obj)}")
            for i, f in enumerate(self.fields):
                if i < len(obj):
                    out[f.name] = f.type.decode(obj[i], f"{where}.{f.name}")
                else:
                    out[f.name] = f.default_value()
            return out
        raise DecodeError(f"{where}: expected a {self.name} record, got {_describe(obj)}")


class Variant:
    __slots__ = ("name", "payload")

    def __init__(self, name, payload=None):
        # payload: None (no data), a Record (named fields) or another Type (one value)
        self.name, self.payload = name, payload


class Union(Type):
    """A tagged union: messages and delta kinds. Model value: (variant name, payload)."""

    def __init__(self, name, variants):
        self.name = name
        self.variants = list(variants)
        self.names = [v.name for v in self.variants]
        self.index = {v.name: i for i, v in enumerate(self.variants)}

    def encode(self, value, style):
        name, payload = value
        i = self.index.get(name)
        if i is None:
            raise EncodeError(f"{self.name}: unknown variant {name!r}")
        v = self.variants[i]
        tag = _tag(name, i, style)
        if v.payload is None:
            return {tag: None} if style.unit_as_map() else tag
        try:
            return {tag: v.payload.encode(payload, style)}
        except EncodeError as e:
            raise EncodeError(f"{name}: {e}") from None

    def decode(self, obj, where):
        if isinstance(obj, Pairs):
            if len(obj) != 1:
                raise DecodeError(f"{where}: a {self.name} is a map of exactly one entry, "
                                  f"got {len(obj)}")
            tag, payload = obj[0]
            i = _variant_key(tag, self.names, f"{where} ({self.name})")
            v = self.variants[i]
            if v.payload is None:
                if payload is not None:
                    raise DecodeError(f"{where}: {v.name} carries no data")
                return (v.name, None)
            return (v.name, v.payload.decode(payload, f"{where}{v.name}"))
        i = _variant_key(obj, self.names, f"{where} ({self.name})")
        v = self.variants[i]
        if v.payload is not None:
            raise DecodeError(f"{where}: {v.name} needs its fields")
        return (v.name, None)


# ---------------------------------------------------------------------------
# Declarations


def rec(name, *fields):
    return Record(name, fields)


TileKind = Enum("TileKind", ["Water", "Grass", "Sand", "Stone", "DirtPath"])
ZoneType = Enum("ZoneType", ["Harvest", "Haul", "Stockpile", "Forestry"])
DesignationKind = Enum("DesignationKind", ["Harvest", "Haul", "Chop", "Mine"])
CombatDisposition = Enum("CombatDisposition", ["Brave", "Timid"])
PortalStatus = Enum("PortalStatus", ["Free", "Linked", "PendingIncomingFromMe", "PendingOutgoingToMe"])

ENTITY_TYPE = TEXT
REQUIREMENTS = List(Pair(ENTITY_TYPE, U32))

Position = rec("Position", req("x", I32), req("y", I32), req("area", TEXT))
Render = rec("Render", req("sprite_x", U32), req("sprite_y", U32), req("width", U32),
             req("height", U32), req("layer", U32))
Name = rec("Name", req("full", TEXT), req("first", TEXT), req("last", TEXT))
Tile = rec("Tile", req("kind", TileKind))
Pawn = rec("Pawn", req("energy", F64_), dflt("activity", TEXT, ""))
Teleporter = rec("Teleporter", req("to_area", TEXT), req("to_x", I32), req("to_y", I32),
                 req("label", TEXT))
Hunger = rec("Hunger", req("current", F64_), req("max", F64_))
Tiredness = rec("Tiredness", req("current", F64_), req("max", F64_))
Mood = rec("Mood", req("current", F64_))
Vitality = rec("Vitality", req("current", F64_), req("max", F64_))
Edible = rec("Edible", req("nutrition", F64_))
Perishable = rec("Perishable", req("expires_at_tick", U64))
LeisureItem = rec("LeisureItem", req("quality", F64_))
Sleepable = rec("Sleepable", req("recovery_rate", F64_))
Inventory = rec("Inventory", req("items", List(TEXT)), req("capacity", U32))
ItemStack = rec("ItemStack", req("count", U32), req("max", U32))
Harvestable = rec("Harvestable", req("harvestable", BOOL), req("work_required", U32))
Choppable = rec("Choppable", req("work_required", U32))
Mineable = rec("Mineable", req("work_required", U32))
Designated = rec("Designated", req("kind", DesignationKind),
                 req("owner_id", TEXT, aliases=("player_id",)))
Zone = rec("Zone", req("zone_type", ZoneType), req("width", U32), req("height", U32),
           dflt("replant_trees", BOOL, False))
Size = rec("Size", req("width", U32), req("height", U32))
Buildable = rec("Buildable", req("requirements", REQUIREMENTS), req("work_required", F64_),
                req("creates_interior", BOOL), req("door_offset", Opt(Pair(I32, I32))),
                req("interior_size", Opt(Pair(U32, U32))), req("portal_offset", Opt(Pair(I32, I32))),
                dflt("drag_to_build", BOOL, False))
UnderConstruction = rec("UnderConstruction", req("work_done", F64_), req("needed", REQUIREMENTS))
Plantable = rec("Plantable", req("requirements", REQUIREMENTS), req("work_required", F64_))
BeingPlanted = rec("BeingPlanted", req("work_done", F64_), req("needed", REQUIREMENTS))
InteriorLayout = rec("InteriorLayout", req("walls", List(List(BOOL))), req("door_x", U32),
                     req("door_y", U32))
Workshop = rec("Workshop", req("workshop_type", TEXT), req("queue_count", U32),
               dflt("pickup_radius", U32, 0))
WorkshopState = rec("WorkshopState", req("queue", List(TEXT)), req("work_done", F64_),
                    req("work_required", F64_), req("craft_inputs_delivered", Map(ENTITY_TYPE, U32)))
Growable = rec("Growable", req("current", F64_), req("max", F64_), req("stage", U32), req("stages", U32))
GrowthSprites = rec("GrowthSprites", req("stages", List(Pair(U32, U32))))
WorkPreferences = rec("WorkPreferences", req("preferences", Map(TEXT, U32)))
Skills = rec("Skills", req("xp", Map(TEXT, U32)))
AreaStep = rec("AreaStep", req("area", TEXT), req("steps", List(Pair(I32, I32))))
MovePath = rec("MovePath", req("segments", List(AreaStep)), req("seg_idx", U64), req("step_idx", U64))
SuspendedWorkOrder = rec("SuspendedWorkOrder", req("paused_at_tick", U64), req("reason", TEXT))
PortalLink = rec("PortalLink", req("is_open", BOOL))
PortalOfferRef = rec("PortalOfferRef", req("portal_id", TEXT), req("player_id", TEXT))
PendingPortalOffers = rec("PendingPortalOffers", req("incoming", List(PortalOfferRef)),
                          req("outgoing", Opt(PortalOfferRef)))
InventorySlotSnapshot = rec("InventorySlotSnapshot", req("item_id", TEXT), req("entity_type", ENTITY_TYPE),
                            req("count", U32), req("max", U32),
                            dflt("perishable_expires_at_tick", Opt(U64), None))

SerializedEntity = rec(
    "SerializedEntity",
    req("id", TEXT),
    opt("position", Position),
    opt("render", Render),
    opt("name", Name),
    opt("tile", Tile),
    opt("pawn", Pawn),
    opt("blocking", BOOL),
    dflt("owner_id", Opt(TEXT), None),
    opt("teleporter", Teleporter),
    opt("hunger", Hunger),
    opt("tiredness", Tiredness),
    opt("mood", Mood),
    opt("edible", Edible),
    dflt("perishable", Opt(Perishable), None),
    dflt("leisure_item", Opt(LeisureItem), None),
    opt("sleepable", Sleepable),
    dflt("sleeping", Opt(UnitRecord()), None),
    opt("inventory", Inventory),
    dflt("inventory_slots", Opt(List(InventorySlotSnapshot)), None),
    dflt("item_stack", Opt(ItemStack), None),
    dflt("entity_type", Opt(ENTITY_TYPE), None),
    dflt("harvestable", Opt(Harvestable), None),
    dflt("choppable", Opt(Choppable), None),
    dflt("mineable", Opt(Mineable), None),
    dflt("haulable", Opt(BOOL), None),
    opt("designated", Designated),
    opt("zone", Zone),
    dflt("size", Opt(Size), None),
    opt("buildable", Buildable),
    opt("under_construction", UnderConstruction),
    dflt("plantable", Opt(Plantable), None),
    dflt("being_planted", Opt(BeingPlanted), None),
    dflt("interior_layout", Opt(InteriorLayout), None),
    opt("workshop", Workshop),
    opt("growable", Growable),
    dflt("growth_sprites", Opt(GrowthSprites), None),
    dflt("work_preferences", Opt(WorkPreferences), None),
    dflt("skills", Opt(Skills), None),
    dflt("move_path", Opt(MovePath), None),
    dflt("workshop_state", Opt(WorkshopState), None),
    dflt("vitality", Opt(Vitality), None),
    dflt("combat_disposition", Opt(CombatDisposition), None),
    dflt("hostile", Opt(BOOL), None),
    dflt("suspended_work_order", Opt(SuspendedWorkOrder), None),
    dflt("portal_link", Opt(PortalLink), None),
    dflt("pending_portal_offers", Opt(PendingPortalOffers), None),
)

COMPONENTS = [f.name for f in SerializedEntity.fields[1:]]

DeltaKind = Union("DeltaKind", [Variant("Full", SerializedEntity), Variant("Destroy"),
                                Variant("Position", Position)])
EntityDelta = rec("EntityDelta", req("id", TEXT), req("delta", DeltaKind))
RecipeItemLine = rec("RecipeItemLine", req("entity_type", ENTITY_TYPE), req("count", U32),
                     dflt("sprite_x", U32, 0), dflt("sprite_y", U32, 0),
                     dflt("render_w", U32, 0), dflt("render_h", U32, 0))
RecipeInfo = rec("RecipeInfo", req("id", TEXT), req("name", TEXT), req("inputs", List(RecipeItemLine)),
                 req("outputs", List(RecipeItemLine)), req("work_required", F64_))
BuildableInfo = rec("BuildableInfo", req("id", TEXT), req("name", TEXT), req("requirements", REQUIREMENTS),
                    req("width", U32), req("height", U32), dflt("creates_interior", BOOL, False),
                    dflt("interior_w", U32, 0), dflt("interior_h", U32, 0),
                    dflt("sprite_x", U32, 0), dflt("sprite_y", U32, 0),
                    dflt("render_w", U32, 0), dflt("render_h", U32, 0),
                    dflt("drag_to_build", BOOL, False))
PlantableInfo = rec("PlantableInfo", req("id", TEXT), req("name", TEXT), req("requirements", REQUIREMENTS),
                    req("width", U32), req("height", U32),
                    dflt("sprite_x", U32, 0), dflt("sprite_y", U32, 0),
                    dflt("render_w", U32, 0), dflt("render_h", U32, 0),
                    dflt("drag_to_build", BOOL, False))
PortalSummary = rec("PortalSummary", req("portal_id", TEXT), req("owner_player_id", TEXT),
                    req("area_id", TEXT), req("area_display_name", TEXT), req("x", I32), req("y", I32),
                    req("status", PortalStatus))
FactionGoal = rec("FactionGoal", req("def_id", TEXT), req("area_id", TEXT))
DebugConnectionInfo = rec("DebugConnectionInfo", req("player_name", TEXT), req("conn_id", U64),
                          req("subscribed_areas", List(TEXT)))
PERF_DEFAULT = {"tick_budget_ms": 0, "window_ticks": 0, "tick_wall_avg_ms": 0.0,
                "tick_wall_max_ms": 0.0, "tick_over_budget_count": 0, "systems_ms_per_tick": {},
                "broadcast_ticks_with_deltas_per_tick": 0.0, "broadcast_areas_per_tick": 0.0,
                "broadcast_sends_per_tick": 0.0, "broadcast_serialize_calls_per_tick": 0.0,
                "broadcast_payload_bytes_per_tick": 0.0, "process_cpu_percent": 0.0,
                "process_memory_mb": 0.0}
DebugServerPerf = rec("DebugServerPerf", req("tick_budget_ms", U64), req("window_ticks", U64),
                      req("tick_wall_avg_ms", F64_), req("tick_wall_max_ms", F64_),
                      req("tick_over_budget_count", U32), dflt("systems_ms_per_tick", Map(TEXT, F64_), {}),
                      req("broadcast_ticks_with_deltas_per_tick", F64_), req("broadcast_areas_per_tick", F64_),
                      req("broadcast_sends_per_tick", F64_), req("broadcast_serialize_calls_per_tick", F64_),
                      req("broadcast_payload_bytes_per_tick", F64_), req("process_cpu_percent", F64_),
                      req("process_memory_mb", F64_))


def _msg(name, *fields):
    return Variant(name, Record(name, fields) if fields else None)


ServerMessage = Union("ServerMessage", [
    _msg("Welcome", req("player_id", TEXT)),
    _msg("Pong"),
    _msg("Ok"),
    _msg("Error", req("message", TEXT)),
    _msg("AreaState", req("area_id", TEXT), req("entities", List(SerializedEntity)),
         req("grid", List(List(TileKind))), req("map_width", U32), req("map_height", U32),
         dflt("map_display_name", TEXT, ""), dflt("map_owner_id", Opt(TEXT), None),
         dflt("world_tick", U64, 0)),
    _msg("StateUpdate", req("area_id", TEXT), req("events", List(EntityDelta))),
    _msg("PlayerInitialized", req("starting_area_id", TEXT)),
    _msg("PlayerStatus", req("is_new", BOOL), dflt("starting_area_id", Opt(TEXT), None)),
    _msg("BuildableList", req("items", List(BuildableInfo))),
    _msg("PlantableList", req("items", List(PlantableInfo))),
    _msg("RecipeList", req("recipes", List(RecipeInfo))),
    _msg("MyColonists", req("colonists", List(SerializedEntity))),
    _msg("MyFactionGoals", req("goals", List(FactionGoal))),
    _msg("PortalList", req("portals", List(PortalSummary))),
    _msg("DebugWorldMeta", req("tick", U64), req("area_ids", List(TEXT)), req("registry_entity_defs", U64),
         req("registry_recipes", U64), req("ecs_entities", U32), req("connections", List(DebugConnectionInfo)),
         dflt("connected_players", U64, 0), dflt("perf", DebugServerPerf, PERF_DEFAULT)),
    _msg("SaveComplete"),
    _msg("WorldClock", req("tick", U64)),
    _msg("MapMetaUpdated", req("area_id", TEXT), req("map_display_name", TEXT),
         dflt("map_owner_id", Opt(TEXT), None)),
])

ColonistSetup = rec("ColonistSetup", req("name_first", TEXT), req("name_last", TEXT),
                    req("sprite_x", U32), req("sprite_y", U32))

ClientMessage = Union("ClientMessage", [
    _msg("Connect", req("player_name", TEXT)),
    _msg("Ping"),
    _msg("SubscribeToArea", req("area_id", TEXT)),
    _msg("UnsubscribeFromArea", req("area_id", TEXT)),
    _msg("FetchAreaState", req("area_id", TEXT)),
    _msg("Move", req("entity_id", TEXT), req("x", I32), req("y", I32), req("area_id", TEXT)),
    _msg("CheckPlayer"),
    _msg("InitializeNewPlayer", req("island_name", TEXT), req("colonists", List(ColonistSetup))),
    _msg("GoToArea", req("area_id", TEXT)),
    _msg("CreateDesignation", req("entity_id", TEXT), req("kind", TEXT)),
    _msg("TagLeisure", req("entity_id", TEXT), req("quality", Opt(F64_))),
    _msg("UntagLeisure", req("entity_id", TEXT)),
    _msg("CreateZone", req("area_id", TEXT), req("x", I32), req("y", I32), req("width", U32),
         req("height", U32), req("zone_type", ZoneType), req("replant_trees", BOOL)),
    _msg("CreateConstruction", req("area_id", TEXT), req("building_type", TEXT), req("x", I32),
         req("y", I32), req("interior_layout", Opt(InteriorLayout))),
    _msg("CancelConstruction", req("entity_id", TEXT)),
    _msg("CreatePlanting", req("area_id", TEXT), req("plant_type", TEXT), req("x", I32), req("y", I32)),
    _msg("CancelPlanting", req("entity_id", TEXT)),
    _msg("GetBuildables"),
    _msg("GetPlantables"),
    _msg("GetMyColonists"),
    _msg("QueueRecipe", req("workshop_entity_id", TEXT), req("recipe_id", TEXT)),
    _msg("GetRecipes", req("workshop_entity_id", TEXT)),
    _msg("SetWorkPreferences", req("entity_id", TEXT), req("preferences", Map(TEXT, U32))),
    _msg("UpdateWorkshopRadius", req("entity_id", TEXT), req("pickup_radius", U32)),
    _msg("RemoveZone", req("entity_id", TEXT)),
    _msg("DebugSpawnGoblin", req("area_id", TEXT), req("x", I32), req("y", I32)),
    _msg("DebugSpawnFaction", req("faction_id", TEXT), req("colonist_count", U32)),
    _msg("AddFactionGoal", req("def_id", TEXT), req("area_id", TEXT)),
    _msg("GetMyFactionGoals"),
    _msg("RemoveFactionGoal", req("def_id", TEXT), req("area_id", TEXT)),
    _msg("ListAvailablePortals"),
    _msg("OfferPortalLink", req("from_portal_id", TEXT), req("to_portal_id", TEXT)),
    _msg("CancelPortalOffer", req("from_portal_id", TEXT)),
    _msg("AcceptPortalLink", req("my_portal_id", TEXT), req("from_portal_id", TEXT)),
    _msg("RejectPortalLink", req("my_portal_id", TEXT), req("from_portal_id", TEXT)),
    _msg("BreakPortalLink", req("portal_id", TEXT)),
    _msg("SetPortalOpen", req("portal_id", TEXT), req("is_open", BOOL)),
    _msg("GetDebugWorldMeta"),
    _msg("SaveGame"),
    _msg("RenameOwnedMap", req("area_id", TEXT), req("display_name", TEXT)),
    _msg("ResumeSuspendedWork", req("entity_id", TEXT)),
])


# ---------------------------------------------------------------------------
# Whole messages


def to_wire(union, value, style=POSITIONAL):
    """The MessagePack-ready object for one message (see `pack`)."""
    return union.encode(value, style)


def pack(union, value, style=POSITIONAL):
    return msgpack.packb(to_wire(union, value, style), use_bin_type=True)


def unpack(data):
    """Parse one MessagePack value, keeping maps as `Pairs`. Raises DecodeError."""
    if not isinstance(data, (bytes, bytearray)):
        raise DecodeError("expected a binary message")
    try:
        return msgpack.unpackb(bytes(data), raw=False, strict_map_key=False,
                               object_pairs_hook=Pairs, use_list=True)
    except UnicodeDecodeError:
        raise DecodeError("text is not valid UTF-8") from None
    except msgpack.exceptions.ExtraData:
        raise DecodeError("more than one MessagePack value in the message") from None
    except (ValueError, TypeError, msgpack.exceptions.UnpackException) as e:
        raise DecodeError(f"not a MessagePack value ({e or type(e).__name__})") from None
    except Exception as e:  # the C unpacker raises a few odd kinds (StackError, ...)
        raise DecodeError(f"not a MessagePack value ({type(e).__name__})") from None


def decode(union, data):
    """Decode the bytes of one message into (variant name, payload dict or None)."""
    return union.decode(unpack(data), "")


def decode_client(data):
    return decode(ClientMessage, data)


def decode_server(data):
    return decode(ServerMessage, data)
