// Server messages from the wire: both record forms, tags by name or index, defaults, and every way a
// payload can be wrong.
#include <gtest/gtest.h>

#include "mp.hpp"
#include "shared/messages.hpp"

namespace qm {
namespace {

using test::hex;
using test::Mp;

std::optional<ServerMessage> decode(const std::vector<uint8_t>& bytes) { return decode_server_message(bytes); }
// Lets a test pass a built value directly. The hand-written byte vectors and the truncation loop
// use the overload above, so both routes end in the same decode_server_message call.
std::optional<ServerMessage> decode(const Mp& value) { return decode(value.bytes()); }

// For payloads that ought to decode. A missing message or a wrong variant is recorded as a
// non-fatal failure and a default T comes back, so the caller runs on. That is why callers check
// sizes with ASSERT before they index into the result.
template <class T>
T decode_as(const Mp& value) {
  const auto m = decode(value);
  EXPECT_TRUE(m.has_value());
  if (!m || !std::holds_alternative<T>(*m)) {
    ADD_FAILURE() << "wrong or no message";
    return T{};
  }
  return std::get<T>(*m);
}

// A positional entity with all 35 elements that may not be left out.
Mp::Array entity_elements(const std::string& id) {
  // Every slot starts as nil, which an optional component reads as absent, so a test overwrites
  // only the slots it is about. Slot 0 is the id and must hold text.
  Mp::Array e(35, Mp(nullptr));
  e[0] = id;
  return e;
}
// Takes the items by value: a caller can pass a named array, keep it, and derive the next case
// from it, as the snapshot test does with e35 and e34.
Mp array_of(Mp::Array items) {
  Mp m;
  m.v = std::move(items);
  return m;
}
// Wraps an entity in the smallest message that carries one: area "a1" with a single Full event.
// The event's own id is "e" whatever id the entity holds, so the two need not match.
Mp entity_update(Mp entity) {
  return Mp::map({{"StateUpdate", Mp::array({"a1", Mp::array({Mp::array({"e", Mp::map({{"Full", entity}})})})})}});
}
// Gives a default entity when the update does not hold exactly one Full event, including after a
// failed decode. Nothing is dereferenced in that case, but the caller's own check must tell the
// default from what it expected.
SerializedEntity entity_of(const Mp& entity) {
  const auto update = decode_as<msg::StateUpdate>(entity_update(entity));
  if (update.events.size() != 1 || !std::holds_alternative<delta::Full>(update.events[0].delta)) return {};
  return std::get<delta::Full>(update.events[0].delta).entity;
}
SerializedEntity only_id(std::string id) {
  SerializedEntity e;
  e.id = std::move(id);
  return e;
}
// For payloads that ought to be refused. entity_of would record a test failure on those, because
// decode_as expects a message.
bool entity_decodes(const Mp& entity) { return decode(entity_update(entity)).has_value(); }

TEST(DecodeServerMessage, KnownByteVectors) {
  // Literal bytes, written without the encoder or the value builder, so an error shared by encoder
  // and decoder cannot cancel out here.
  const auto update = decode(hex("81 ab 53 74 61 74 65 55 70 64 61 74 65 92 a2 61 31 91 92 a2 65 37 a7 44 65 73 74 72 6f 79"));
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(*update, ServerMessage(msg::StateUpdate{"a1", {{"e7", delta::Destroy{}}}}));

  const auto clock = decode(hex("81 aa 57 6f 72 6c 64 43 6c 6f 63 6b 91 cd 12 c0"));
  ASSERT_TRUE(clock.has_value());
  // The clock value is big-endian: 0x12c0 is 18 * 256 + 192 = 4800.
  EXPECT_EQ(*clock, ServerMessage(msg::WorldClock{4800}));
}

TEST(DecodeServerMessage, VariantTagsByNameOrIndex) {
  const ServerMessage welcome = msg::Welcome{"p1"};
  // Each row is a payload and its result, with nullopt meaning refused. Welcome is index 0 and
  // Pong index 1. As 18 is one past the end, valid tags run from 0 to 17. The form of the tag and
  // the form of the record inside vary independently.
  const std::pair<Mp, std::optional<ServerMessage>> cases[] = {
      {"Pong", msg::Pong{}},
      {1, msg::Pong{}},
      {Mp::raw("cc 01"), msg::Pong{}},                       // an index in uint 8 form
      {Mp::raw("d0 01"), std::nullopt},                      // signed forms are never tags
      {Mp::map({{"Pong", nullptr}}), msg::Pong{}},
      {Mp::map({{"Pong", 0}}), std::nullopt},                // a variant without data carries nil only
      {Mp::bin("SaveComplete"), msg::SaveComplete{}},
      {"pong", std::nullopt},                                // names are case-sensitive
      {18, std::nullopt},                                    // one past the last variant
      {"Welcome", std::nullopt},                             // a variant with fields needs them
      {Mp::map({{"Welcome", Mp::array({"p1"})}}), welcome},
      {Mp::map({{"Welcome", Mp::map({{"player_id", "p1"}})}}), welcome},
      {Mp::map({{0, Mp::array({"p1"})}}), welcome},
      {Mp::map({{"Welcome", Mp::map({{0, "p1"}})}}), welcome},
      {Mp::map({{Mp::bin("Welcome"), Mp::map({{Mp::bin("player_id"), "p1"}})}}), welcome},
      {Mp::map({{"Welcome", Mp::map({{Mp::raw("d0 00"), "p1"}})}}), std::nullopt},  // signed key form
      {Mp::map({{"Welcome", Mp::map({{nullptr, "p1"}})}}), std::nullopt},          // a key of no usable kind
      {Mp::map({{"Pong", nullptr}, {"Ok", nullptr}}), std::nullopt},                // two entries at the top
      {Mp::map({}), std::nullopt},
      {Mp::array({"Pong"}), std::nullopt},
      {Mp::raw(""), std::nullopt},
  };
  for (const auto& [payload, expected] : cases) {
    // The payload is printed as hex on a mismatch, since the rows carry no names to tell them
    // apart.
    EXPECT_EQ(decode(payload), expected) << test::to_hex(payload.bytes());
  }
}

TEST(DecodeServerMessage, NamedRecordsSkipUnknownKeysAndRejectDuplicates) {
  const ServerMessage welcome = msg::Welcome{"p1"};
  // Skipping has to consume the junk value exactly, nested map, array and extension included. One
  // byte too few or too many and player_id would no longer be read as the next key.
  const Mp extra = Mp::map({{"Welcome", Mp::map({{"junk", Mp::map({{"deep", Mp::array({1, Mp::raw("c7 01 01 ff")})}})},
                                                 {"player_id", "p1"},
                                                 {7, "an index the record does not have"}})}});
  EXPECT_EQ(decode(extra), welcome);
  // Unknown keys are skipped whatever they hold, even text that is not UTF-8.
  EXPECT_EQ(decode(Mp::map({{"Welcome", Mp::map({{"x", Mp::raw("a1 ff")}, {"player_id", "p1"}})}})), welcome);
  // The repeated value is identical, and it is still refused: a duplicate is judged by its field,
  // not by whether the values conflict.
  EXPECT_EQ(decode(Mp::map({{"Welcome", Mp::map({{"player_id", "p1"}, {"player_id", "p1"}})}})), std::nullopt);
  // A name and an index can point at the same field. Index 0 is player_id here, so this is a
  // duplicate although the two keys differ on the wire.
  EXPECT_EQ(decode(Mp::map({{"Welcome", Mp::map({{"player_id", "p1"}, {0, "p1"}})}})), std::nullopt);
  EXPECT_EQ(decode(Mp::map({{"Welcome", Mp::map({})}})), std::nullopt);  // required field missing
}

TEST(DecodeServerMessage, ScalarsMustMatchTheirModelType) {
  // Puts one value in the only field of WorldClock, so the result depends on that value alone.
  auto tick = [](Mp value) { return decode(Mp::map({{"WorldClock", Mp::array({value})}})); };
  auto work = [](Mp value) {  // a u32 and an f64 inside a recipe
    return decode(Mp::map({{"RecipeList", Mp::array({Mp::array({Mp::array(
                                              {"r", "Planks", Mp::array({Mp::array({"log", value})}), Mp::array({}), 3})})})}}));
  };
  // The largest uint 64, 18446744073709551615, must be accepted, so the field cannot go through a
  // signed or floating type on the way.
  EXPECT_TRUE(tick(Mp::raw("cf ff ff ff ff ff ff ff ff")).has_value());
  EXPECT_FALSE(tick(-1).has_value());
  // Integers are not taken from floats even when the number is whole. The reverse is allowed:
  // work_required below is an f64 filled from the integer 3.
  EXPECT_FALSE(tick(1.0).has_value());
  EXPECT_FALSE(tick(true).has_value());
  EXPECT_FALSE(tick(nullptr).has_value());
  EXPECT_TRUE(work(3).has_value());
  EXPECT_FALSE(work(3.0).has_value());   // a u32 sent as a float
  EXPECT_FALSE(work(-1).has_value());
  EXPECT_FALSE(work(Mp::raw("ce 00 00 00 01 00")).has_value());  // stray byte after the message

  const auto recipes = decode_as<msg::RecipeList>(
      Mp::map({{"RecipeList", Mp::array({Mp::array({Mp::array({"r", "Planks", Mp::array({}), Mp::array({}), 3})})})}}));
  // A failed decode_as leaves this list empty, so the test has to stop here before it reads
  // element 0.
  ASSERT_EQ(recipes.recipes.size(), 1u);
  EXPECT_EQ(recipes.recipes[0].work_required, 3.0);  // an f64 sent as an integer

  const auto portals = decode_as<msg::PortalList>(Mp::map(
      {{"PortalList", Mp::array({Mp::array({Mp::array({"p", "o", "a", "A", Mp::raw("cd ff ff"), -7, "Free"})})})}}));
  ASSERT_EQ(portals.portals.size(), 1u);
  // The wire form does not fix the sign or width of the field. The bytes ff ff in unsigned form
  // mean 65535, not -1, and that fits an i32.
  EXPECT_EQ(portals.portals[0].x, 65535);  // an i32 sent as uint 16
  EXPECT_EQ(portals.portals[0].y, -7);
}

TEST(DecodeServerMessage, TextIsUtf8FromStrOrBin) {
  EXPECT_EQ(decode(Mp::map({{"Error", Mp::array({Mp::bin("caf\xc3\xa9")})}})), ServerMessage(msg::Error{"café"}));
  // c3 opens a two-byte sequence and the text ends before the second byte. The next case has a
  // second byte, 28, but a continuation byte must lie in 80 to bf. Text is checked the same way in
  // bin and str form.
  EXPECT_EQ(decode(Mp::map({{"Error", Mp::array({Mp::bin("caf\xc3")})}})), std::nullopt);
  EXPECT_EQ(decode(Mp::map({{"Error", Mp::array({Mp::raw("a2 c3 28")})}})), std::nullopt);
}

TEST(DecodeServerMessage, RequiredOptionalAndDefaultedFields) {
  // A positional record may stop early when the fields left over are optional or have defaults.
  // The first field here is neither, so the empty array below is refused.
  EXPECT_EQ(decode(Mp::map({{"PlayerStatus", Mp::array({true})}})),
            ServerMessage(msg::PlayerStatus{true, std::nullopt}));
  EXPECT_EQ(decode(Mp::map({{"PlayerStatus", Mp::array({false, "a1"})}})),
            ServerMessage(msg::PlayerStatus{false, "a1"}));
  EXPECT_EQ(decode(Mp::map({{"PlayerStatus", Mp::array({})}})), std::nullopt);
  EXPECT_EQ(decode(Mp::map({{"PlayerStatus", Mp::array({true, nullptr, 1})}})), std::nullopt);  // too long

  // Five of the eight fields are sent. The last three fall back to empty text, nullopt and 0.
  const auto area = decode_as<msg::AreaState>(Mp::map({{"AreaState", Mp::array({"a1", Mp::array({}), Mp::array({}), 0, 0})}}));
  EXPECT_EQ(area, (msg::AreaState{"a1", {}, {}, 0, 0, "", std::nullopt, 0}));

  // The display name has no default, so the area id alone is not enough. The third field is
  // optional and may be missing, as the next case shows.
  EXPECT_EQ(decode(Mp::map({{"MapMetaUpdated", Mp::array({"a1"})}})), std::nullopt);
  EXPECT_EQ(decode(Mp::map({{"MapMetaUpdated", Mp::map({{"area_id", "a1"}, {"map_display_name", "Home"}})}})),
            ServerMessage(msg::MapMetaUpdated{"a1", "Home", std::nullopt}));

  const auto meta = decode_as<msg::DebugWorldMeta>(
      Mp::map({{"DebugWorldMeta", Mp::array({9, Mp::array({"a", "b"}), 1, 2, 3, Mp::array({})})}}));
  EXPECT_EQ(meta.area_ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(meta.connected_players, 0u);
  EXPECT_EQ(meta.perf, DebugServerPerf{});

  // A defaulted field in the middle of a record may be left out by name, but not by position.
  const Mp perf_named = Mp::map({{"tick_budget_ms", 1}, {"window_ticks", 2}, {"tick_wall_avg_ms", 0.5},
                                 {"tick_wall_max_ms", 1}, {"tick_over_budget_count", 0},
                                 {"broadcast_ticks_with_deltas_per_tick", 0}, {"broadcast_areas_per_tick", 0},
                                 {"broadcast_sends_per_tick", 0}, {"broadcast_serialize_calls_per_tick", 0},
                                 {"broadcast_payload_bytes_per_tick", 0}, {"process_cpu_percent", 0},
                                 {"process_memory_mb", 12.5}});
  // Seven scalars and lists come first, then the perf record in its named form inside a positional
  // one: the two forms can be mixed at each level.
  const auto with_perf = decode_as<msg::DebugWorldMeta>(
      Mp::map({{"DebugWorldMeta", Mp::array({9, Mp::array({}), 1, 2, 3, Mp::array({}), 4, perf_named})}}));
  EXPECT_EQ(with_perf.perf.process_memory_mb, 12.5);
  EXPECT_TRUE(with_perf.perf.systems_ms_per_tick.empty());
  // Position is all that identifies an element, so a gap in the middle moves every later value one
  // field forward. A positional record can only be shortened from its end.
  const Mp perf_short = Mp::array({1, 2, 0.5, 1, 0, 0, 0, 0, 0, 0, 0, 12.5});  // 12 of 13: one missing
  EXPECT_EQ(decode(Mp::map({{"DebugWorldMeta", Mp::array({9, Mp::array({}), 1, 2, 3, Mp::array({}), 4, perf_short})}})),
            std::nullopt);
}

TEST(DecodeServerMessage, DeltaKindsAndNestedEnums) {
  // Sends the event as a named record, while entity_update sends it by position, so the file
  // covers both forms of an event.
  auto event = [](Mp delta) { return decode(Mp::map({{"StateUpdate", Mp::array({"a1", Mp::array({Mp::map({{"id", "e"}, {"delta", delta}})})})}})); };
  const ServerMessage destroyed = msg::StateUpdate{"a1", {{"e", delta::Destroy{}}}};
  EXPECT_EQ(event("Destroy"), destroyed);
  EXPECT_EQ(event(1), destroyed);
  EXPECT_EQ(event(Mp::map({{"Destroy", nullptr}})), destroyed);
  EXPECT_EQ(event(Mp::map({{"Position", Mp::array({3, -4, "a1"})}})),
            ServerMessage(msg::StateUpdate{"a1", {{"e", delta::Position{{3, -4, "a1"}}}}}));
  // The keys come as area, x, y, although by position the order is x, y, area. In a named record
  // the order of keys does not matter.
  EXPECT_EQ(event(Mp::map({{2, Mp::map({{"area", "a1"}, {"x", 3}, {"y", -4}})}})),
            ServerMessage(msg::StateUpdate{"a1", {{"e", delta::Position{{3, -4, "a1"}}}}}));
  EXPECT_EQ(event("Position"), std::nullopt);  // a variant with a value must carry it
  EXPECT_EQ(event("Full"), std::nullopt);
  EXPECT_EQ(event(Mp::map({{"Full", Mp::map({{"id", "e"}})}})),
            ServerMessage(msg::StateUpdate{"a1", {{"e", delta::Full{only_id("e")}}}}));

  auto status = [](Mp s) {
    return decode(Mp::map({{"PortalList", Mp::array({Mp::array({Mp::array({"p", "o", "a", "A", 1, 2, s})})})}}));
  };
  EXPECT_EQ(status("Linked"), status(1));
  EXPECT_EQ(status(Mp::map({{"Linked", nullptr}})), status(1));
  // Status indices run from 0 to 3, so 4 is the first one refused.
  EXPECT_TRUE(status(3).has_value());
  EXPECT_FALSE(status(4).has_value());
  EXPECT_FALSE(status("linked").has_value());

  // Slot 26 of a positional entity is the zone component. It lies within the 35 required slots, so
  // it can be assigned without growing the array.
  auto zone = [](Mp type) {
    Mp::Array e = entity_elements("z");
    e[26] = Mp::array({type, 2, 2});
    return entity_of(array_of(std::move(e)));
  };
  EXPECT_EQ(zone(3).zone->zone_type, ZoneType::Forestry);
  EXPECT_EQ(zone("Forestry").zone->zone_type, ZoneType::Forestry);
  Mp::Array lower = entity_elements("z");
  lower[26] = Mp::array({"forestry", 2, 2});
  // A bad name deep inside one component fails the whole message. The component is not quietly
  // treated as absent.
  EXPECT_FALSE(entity_decodes(array_of(lower)));
}

TEST(DecodeServerMessage, EntitySnapshotFormsAndAbsentComponents) {
  Mp::Array e35 = entity_elements("e1");
  const auto full = entity_of(array_of(e35));
  EXPECT_EQ(full, only_id("e1"));
  Mp::Array e34 = e35;
  e34.pop_back();  // growable, index 34, may not be left out
  EXPECT_FALSE(entity_decodes(array_of(e34)));
  // 46 is the full length. Indices 35 to 45 may be left out from the end, so 35 and 46 elements
  // give the same entity, while 34 and 47 are refused.
  Mp::Array e46(46, Mp(nullptr));
  e46[0] = "e1";
  EXPECT_EQ(entity_of(array_of(e46)), only_id("e1"));
  Mp::Array e47 = e46;
  e47.push_back(nullptr);
  EXPECT_FALSE(entity_decodes(array_of(e47)));

  // The 35-element minimum belongs to the positional form. By name, the id alone is a complete
  // entity.
  EXPECT_EQ(entity_of(Mp::map({{"id", "e1"}})), only_id("e1"));
  EXPECT_FALSE(entity_decodes(Mp::map({{"position", nullptr}})));  // no id

  // blocking: nil is absent, not false.
  Mp::Array blocking = entity_elements("b");
  // Slot 6 is blocking. A false sent here has to stay distinct from the nil in the neighbouring
  // slots.
  blocking[6] = false;
  EXPECT_EQ(entity_of(array_of(blocking)).blocking, std::optional<bool>(false));
  EXPECT_EQ(entity_of(Mp::map({{"id", "b"}, {"blocking", nullptr}})).blocking, std::nullopt);

  // sleeping: an empty array is present; nil or left out is absent; anything else fails.
  EXPECT_TRUE(entity_of(Mp::map({{"id", "s"}, {"sleeping", Mp::array({})}})).sleeping.has_value());
  EXPECT_FALSE(entity_of(Mp::map({{"id", "s"}, {"sleeping", nullptr}})).sleeping.has_value());
  EXPECT_FALSE(entity_decodes(Mp::map({{"id", "s"}, {"sleeping", Mp::array({1})}})));
  // Records elsewhere may come as maps, but this component takes only the empty array, so even an
  // empty map is refused.
  EXPECT_FALSE(entity_decodes(Mp::map({{"id", "s"}, {"sleeping", Mp::map({})}})));
  EXPECT_FALSE(entity_decodes(Mp::map({{"id", "s"}, {"sleeping", true}})));
}

TEST(DecodeServerMessage, ComponentFieldRules) {
  // Builds a named entity with one component besides the id, so a refusal comes from that
  // component.
  auto with = [](const char* name, Mp value) { return Mp::map({{"id", "e"}, {name, value}}); };

  const auto designated = entity_of(with("designated", Mp::map({{"kind", "Chop"}, {"player_id", "p1"}})));
  ASSERT_TRUE(designated.designated.has_value());
  EXPECT_EQ(*designated.designated, (Designated{DesignationKind::Chop, "p1"}));
  // An unknown key would be skipped and this would decode. It is refused because owner_id and
  // player_id fill the same field, which makes the pair a duplicate.
  EXPECT_FALSE(entity_decodes(with("designated", Mp::map({{"kind", "Chop"}, {"owner_id", "p1"}, {"player_id", "p1"}}))));

  const auto buildable =
      entity_of(with("buildable", Mp::array({Mp::array({Mp::array({"log", 4})}), 10, true, nullptr, Mp::array({3, 2}), nullptr})));
  ASSERT_TRUE(buildable.buildable.has_value());
  // The pair comes from a two-element array of u32. The cases below break each half of that rule:
  // -2 is not unsigned, and one element is not a pair.
  EXPECT_EQ(buildable.buildable->interior_size, std::make_optional(std::pair<uint32_t, uint32_t>{3, 2}));
  EXPECT_EQ(buildable.buildable->requirements, (Requirements{{EntityType("log"), 4}}));
  // Only six elements were sent, so this trailing field takes its default.
  EXPECT_FALSE(buildable.buildable->drag_to_build);
  EXPECT_FALSE(entity_decodes(with("buildable", Mp::array({Mp::array({}), 10, true, nullptr, Mp::array({3, -2}), nullptr}))));
  EXPECT_FALSE(entity_decodes(with("buildable", Mp::array({Mp::array({}), 10, true, nullptr, Mp::array({3}), nullptr}))));

  // Decoding checks kinds, not whether the fields agree with each other.
  const auto path = entity_of(with("move_path", Mp::array({Mp::array({Mp::array({"a1", Mp::array({Mp::array({1, 2})})})}), 5, 9})));
  ASSERT_TRUE(path.move_path.has_value());
  // The path has a single segment, yet 5 is kept as sent. Code that uses seg_idx cannot take a
  // successful decode as proof that it is in range.
  EXPECT_EQ(path.move_path->seg_idx, 5u);

  const auto type = entity_of(with("entity_type", ""));
  ASSERT_TRUE(type.entity_type.has_value());
  EXPECT_EQ(type.entity_type->display(), "");

  const auto workshop = entity_of(with("workshop_state", Mp::array({Mp::array({"r1"}), 1.5, 3, Mp::map({{"log", 2}, {"plank", 1}})})));
  ASSERT_TRUE(workshop.workshop_state.has_value());
  // This map is data, not a record: "log" and "plank" become entity type keys, so they are not
  // matched against field names or skipped as unknown.
  EXPECT_EQ(workshop.workshop_state->craft_inputs_delivered.at(EntityType("log")), 2u);
}

TEST(DecodeServerMessage, BinStandsForAnArrayOfItsBytes) {
  // A row of tiles as bin: each byte is a TileKind index.
  const auto area = decode_as<msg::AreaState>(
      Mp::map({{"AreaState", Mp::array({"a", Mp::array({}), Mp::array({Mp::bin(std::string("\x00\x01\x04", 3))}), 3, 1})}}));
  ASSERT_EQ(area.grid.size(), 1u);
  // The bytes 0, 1 and 4 map to Water, Grass and DirtPath. The string above needs its explicit
  // length of 3, because building it from the literal alone would stop at the leading zero byte.
  EXPECT_EQ(area.grid[0], (std::vector<TileKind>{TileKind::Water, TileKind::Grass, TileKind::DirtPath}));
  // 4 was the last valid tile index, so 5 is refused, just as an out-of-range number in an
  // ordinary array would be.
  EXPECT_FALSE(decode(Mp::map({{"AreaState", Mp::array({"a", Mp::array({}), Mp::array({Mp::bin("\x05")}), 1, 1})}})));

  // A record of numbers as bin.
  const auto render = entity_of(Mp::map({{"id", "e"}, {"render", Mp::bin(std::string("\x02\x03\x01\x01\x00", 5))}}));
  ASSERT_TRUE(render.render.has_value());
  EXPECT_EQ(*render.render, (Render{2, 3, 1, 1, 0}));
  // A pair of u32 from two bytes; a list of pairs cannot come from bytes.
  EXPECT_TRUE(entity_decodes(Mp::map({{"id", "e"}, {"growth_sprites", Mp::array({Mp::array({Mp::bin("\x04\x01")})})}})));
  // With one array level fewer, the bin stands for the list itself. Its elements are then the
  // numbers 4 and 1, and a number is not a pair.
  EXPECT_FALSE(entity_decodes(Mp::map({{"id", "e"}, {"growth_sprites", Mp::array({Mp::bin("\x04\x01")})}})));
  // A record that needs text cannot come from bytes.
  EXPECT_FALSE(entity_decodes(Mp::map({{"id", "e"}, {"position", Mp::bin("\x01\x02\x03")}})));
}

TEST(DecodeServerMessage, NestingBeyondTheLimitFails) {
  // Builds the message by hand around a chain of one-element arrays. The first array is at level 2
  // and the nil inside the last is at levels + 2, so kMaxNesting - 2 puts the nil exactly at
  // kMaxNesting and one more array takes it past.
  auto nested_in_unknown_key = [](int levels) {
    std::vector<uint8_t> deep(static_cast<size_t>(levels), 0x91);
    deep.push_back(0xc0);
    // {"Welcome": {"junk": [[[...]]], "player_id": "p1"}}: the record map is level 1, "junk" starts at 2.
    std::vector<uint8_t> b = Mp::raw("81 a7 57 65 6c 63 6f 6d 65 82 a4 6a 75 6e 6b").bytes();
    b.insert(b.end(), deep.begin(), deep.end());
    // The required player_id follows the junk, so success also proves that the whole chain was
    // skipped and reading resumed at the right byte.
    const auto tail = Mp::raw("a9 70 6c 61 79 65 72 5f 69 64 a2 70 31").bytes();
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  EXPECT_TRUE(decode(nested_in_unknown_key(wire::kMaxNesting - 2)).has_value());
  EXPECT_FALSE(decode(nested_in_unknown_key(wire::kMaxNesting - 1)).has_value());
  // Depth this far past the limit must still end in an ordinary refusal. A reader that recursed
  // once per level with no limit could run out of stack.
  EXPECT_FALSE(decode(nested_in_unknown_key(100000)).has_value());
}

TEST(DecodeServerMessage, EveryTruncationOfAValidMessageFails) {
  // Fills optional and defaulted fields, non-ASCII text, a nested entity and a list of pairs, so
  // that the cuts below fall inside many kinds of value.
  msg::AreaState area{"a1", {}, {{TileKind::Sand, TileKind::Stone}}, 2, 1, "Île", "p1", 99};
  SerializedEntity e = only_id("e1");
  e.position = Position{1, 0, "a1"};
  e.name = Name{"Ash Beaucart", "Ash", "Beaucart"};
  e.skills = Skills{{{"Chop", 300}}};
  area.entities.push_back(e);
  const auto bytes = encode_server_message(area);
  // The whole message must decode to the same value first. Otherwise the refusals below could come
  // from a bad message and not from the cut.
  ASSERT_EQ(decode(bytes), ServerMessage(area));
  // Runs from the empty prefix to one byte short of the full message. Even a cut just before a
  // defaulted trailing field must fail, because the array header has already announced that
  // element.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Copies the prefix into a vector of exactly n bytes, so the missing bytes are not sitting
    // just past the end of the input.
    EXPECT_FALSE(decode({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)}).has_value()) << n;
  }
}

}  // namespace
}  // namespace qm
