"""The codec against byte sequences written by hand from the wire rules, so a
field or variant out of order fails here and not only in the game client."""

import random

import msgpack
import pytest

from quillmere_sandbox import codec

H = bytes.fromhex


@pytest.mark.parametrize("data, expected", [
    (H("a450696e67"), ("Ping", None)),
    (H("81a7436f6e6e65637491a3616461"), ("Connect", {"player_name": "ada"})),
    (H("81a44d6f766594a26537fdccc8a26131"), ("Move", {"entity_id": "e7", "x": -3, "y": 200, "area_id": "a1"})),
    (H("81aa5461674c656973757265 92 a26537 cb3fe0000000000000".replace(" ", "")),
     ("TagLeisure", {"entity_id": "e7", "quality": 0.5})),
    (H("81aa5461674c656973757265 92 a26537 c0".replace(" ", "")),
     ("TagLeisure", {"entity_id": "e7", "quality": None})),
    (H("81aa4372656174655a6f6e6597a2613104fe0302a953746f636b70696c65c2"),
     ("CreateZone", {"area_id": "a1", "x": 4, "y": -2, "width": 3, "height": 2, "zone_type": "Stockpile",
                     "replant_trees": False})),
    (msgpack.packb({"SetWorkPreferences": ["e1", {}]}),
     ("SetWorkPreferences", {"entity_id": "e1", "preferences": {}})),
    # The same message by variant index and with named, bin and index keys.
    (msgpack.packb({5: {"entity_id": "e7", b"x": -3, 2: 200, "area_id": "a1"}}),
     ("Move", {"entity_id": "e7", "x": -3, "y": 200, "area_id": "a1"})),
    (msgpack.packb({"CreateConstruction": ["a1", "hut", 1, 2, [[[True, False], [False, False]], 1, 1]]}),
     ("CreateConstruction", {"area_id": "a1", "building_type": "hut", "x": 1, "y": 2,
                             "interior_layout": {"walls": [[True, False], [False, False]], "door_x": 1,
                                                 "door_y": 1}})),
])
def test_reads_client_messages(data, expected):
    assert codec.decode_client(data) == expected


@pytest.mark.parametrize("data, complaint", [
    (H("c1"), "not a MessagePack value"),
    (H("81a44d6f766593a26537fda26131"), "Move needs at least 4"),
    (msgpack.packb({"Move": ["e7", "x", 1, "a1"]}), "Move.x"),
    (msgpack.packb({"Move": ["e7", 2 ** 31, 1, "a1"]}), "outside"),
    (msgpack.packb({"Move": ["e7", True, 1, "a1"]}), "expected an integer"),
    (msgpack.packb({"UpdateWorkshopRadius": ["e1", -1]}), "outside"),
    (msgpack.packb({"Teleport": ["e1"]}), "unknown variant 'Teleport'"),
    (msgpack.packb({41: ["e1"]}), "out of range"),
    (msgpack.packb({"Ping": None, "SaveGame": None}), "exactly one entry"),
    (msgpack.packb("Move"), "needs its fields"),
    (msgpack.packb({"SaveGame": 0}), "carries no data"),
    (msgpack.packb({"Connect": {"player_name": "a", 0: "b"}}), "given twice"),
    (msgpack.packb({"Connect": {}}), "player_name is missing"),
    (msgpack.packb({"SetPortalOpen": ["p1", 1]}), "true or false"),
    (msgpack.packb({"Connect": [b"\xff\xfe"]}), "UTF-8"),
    (H("81a7436f6e6e65637491a2ff41"), "UTF-8"),
    (msgpack.packb({"CreateZone": ["a1", 0, 0, 1, 1, "stockpile", False]}), "unknown variant 'stockpile'"),
    (H("91" * 5000 + "c0"), "not a MessagePack value"),
    (H("a450696e67a450696e67"), "more than one"),
])
def test_refuses_bad_client_messages_with_a_reason(data, complaint):
    with pytest.raises(codec.DecodeError) as err:
        codec.decode_client(data)
    assert complaint in str(err.value)


def pawn():
    return {"id": "e9", "position": {"x": 3, "y": -4, "area": "map_ada"},
            "render": {"sprite_x": 10, "sprite_y": 1, "width": 1, "height": 1, "layer": 2},
            "name": {"full": "Ada Reed", "first": "Ada", "last": "Reed"},
            "pawn": {"energy": 80.0, "activity": "Idle"}, "owner_id": "ada",
            "hunger": {"current": 10.0, "max": 100.0}, "sleeping": True,
            "move_path": {"segments": [{"area": "map_ada", "steps": [(4, -4), (5, -4)]}],
                          "seg_idx": 0, "step_idx": 1},
            "designated": {"kind": "Chop", "owner_id": "ada"},
            "buildable": {"requirements": [("Log", 2)], "work_required": 3.0, "creates_interior": False,
                          "door_offset": None, "interior_size": (3, 2), "portal_offset": None}}


def test_writes_positional_records_in_declaration_order():
    assert codec.pack(codec.ServerMessage, ("WorldClock", {"tick": 4800})) == H("811091cd12c0")
    assert codec.pack(codec.ServerMessage, ("StateUpdate", {"area_id": "a1", "events": [
        {"id": "e7", "delta": ("Destroy", None)}]})) == H("810592a2613191 92a2653701".replace(" ", ""))
    assert codec.pack(codec.ServerMessage, ("SaveComplete", None)) == H("0f")
    snap = msgpack.unpackb(strict_map_key=False, packed=codec.pack(codec.ServerMessage, ("MyColonists", {"colonists": [pawn()]})))
    [[arr]] = snap[11]
    # Trailing defaulted fields are left off; everything before stays in place.
    assert len(arr) == 39
    assert arr[0] == "e9" and arr[1] == [3, -4, "map_ada"] and arr[2] == [10, 1, 1, 1, 2]
    assert arr[3] == ["Ada Reed", "Ada", "Reed"] and arr[5] == [80.0, "Idle"] and arr[7] == "ada"
    assert arr[9] == [10.0, 100.0] and arr[16] == [] and arr[25] == [2, "ada"]
    assert arr[28] == [[["Log", 2]], 3.0, False, None, [3, 2], None]
    assert arr[38] == [[["map_ada", [[4, -4], [5, -4]]]], 0, 1]
    assert all(arr[i] is None for i in (4, 6, 8, 10, 11, 12, 13, 14, 15, 17, 26, 27, 29, 33, 34, 37))


def test_f64_is_never_shortened():
    data = codec.pack(codec.ServerMessage, ("MyColonists", {"colonists": [
        {"id": "e1", "pawn": {"energy": 3, "activity": ""}}]}))
    assert H("cb4008000000000000") in data


MESSAGES = [
    ("Welcome", {"player_id": "ada"}),
    ("Pong", None),
    ("Error", {"message": "Ünïcode refusal"}),
    ("AreaState", {"area_id": "map_ada", "entities": [pawn(), {"id": "z1", "zone": {
        "zone_type": "Forestry", "width": 3, "height": 4, "replant_trees": True}}],
        "grid": [bytearray([0, 1, 2]), bytearray([3, 4, 1])], "map_width": 3, "map_height": 2,
        "map_display_name": "Isle", "map_owner_id": "ada", "world_tick": 2 ** 40}),
    ("StateUpdate", {"area_id": "a", "events": [{"id": "e9", "delta": ("Full", pawn())},
                                                {"id": "e8", "delta": ("Position", {"x": -1, "y": 2, "area": "a"})},
                                                {"id": "e7", "delta": ("Destroy", None)}]}),
    ("PlayerStatus", {"is_new": False, "starting_area_id": "map_ada"}),
    ("RecipeList", {"recipes": [{"id": "planks", "name": "Saw", "inputs": [{"entity_type": "Log", "count": 1}],
                                 "outputs": [{"entity_type": "Plank", "count": 2, "sprite_x": 17, "sprite_y": 1,
                                              "render_w": 1, "render_h": 1}], "work_required": 25.0}]}),
    ("PortalList", {"portals": [{"portal_id": "p", "owner_player_id": "bo", "area_id": "map_bo",
                                 "area_display_name": "B", "x": 1, "y": 2, "status": "PendingOutgoingToMe"}]}),
    ("DebugWorldMeta", {"tick": 5, "area_ids": ["a", "b"], "registry_entity_defs": 3, "registry_recipes": 2,
                        "ecs_entities": 9, "connections": [{"player_name": "ada", "conn_id": 1,
                                                            "subscribed_areas": ["a"]}]}),
    ("MapMetaUpdated", {"area_id": "a", "map_display_name": "New", "map_owner_id": None}),
]


@pytest.mark.parametrize("forms", ["positional", "named", "mixed"])
def test_every_form_reads_back_the_same(forms):
    canonical = [codec.decode_server(codec.pack(codec.ServerMessage, m)) for m in MESSAGES]
    rng = random.Random(1)
    seen_kinds = set()
    for _ in range(40):
        for msg, want in zip(MESSAGES, canonical):
            style = codec.style_for(forms, rng)
            wire = codec.to_wire(codec.ServerMessage, msg, style)
            seen_kinds.add(type(wire).__name__ if not isinstance(wire, dict) else
                           type(next(iter(wire))).__name__)
            assert codec.decode_server(msgpack.packb(wire, use_bin_type=True)) == want
    if forms == "positional":
        assert seen_kinds == {"int"}
    else:
        assert {"str", "bytes", "int"} <= seen_kinds


def test_named_form_keys_and_texts_come_in_every_kind():
    rng = random.Random(5)
    keys, texts = set(), set()
    for _ in range(40):
        wire = codec.to_wire(codec.ServerMessage, ("Welcome", {"player_id": "ada"}), codec.style_for("named", rng))
        [payload] = wire.values()
        assert isinstance(payload, dict)
        keys.update(payload)
        texts.update(payload.values())
    assert keys == {"player_id", b"player_id", 0}
    assert texts == {"ada", b"ada"}


def test_writing_a_value_that_does_not_fit_is_a_bug_caught_early():
    with pytest.raises(codec.EncodeError):
        codec.pack(codec.ServerMessage, ("WorldClock", {"tick": -1}))
    with pytest.raises(codec.EncodeError):
        codec.pack(codec.ServerMessage, ("Welcome", {}))
