// The order and zone tools, driven through the per-frame input with scripted frames.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

#include "fixtures.hpp"
#include "input/order_tools.hpp"
#include "input_harness.hpp"
#include "state/tools.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

// Runs each order and zone tool through whole gestures and checks what leaves the client. A test
// arms a mode with test::reach, feeds frames through press, move, release or key, then compares
// three results: the messages from sent(), the tool's mode and the text captured from stderr. A
// few tests skip the frame harness and call order_tool_pointer or cancel_tool_key directly, to
// pass extreme tiles or a bare frame. sent() hands over what was queued since its last call, so it
// has to be read once per gesture.
constexpr int32_t kMinI32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();

// Takes a drag as its two corners and forwards them as a two-point path. The qualified name is
// needed because this overload hides the base one.
struct Tools : test::MapInput {
  void drag(TileCoord from, TileCoord to) { MapInput::drag({from, to}); }
};

// Builds a one-tile candidate for chopping in area "a". With designated set it already carries a
// chop order, which must make the chop tool skip it.
SerializedEntity tree(std::string id, int32_t x, int32_t y, bool designated = false) {
  SerializedEntity e = test::entity(std::move(id), "a", x, y);
  e.choppable = Choppable{10};
  if (designated) e.designated = Designated{DesignationKind::Chop, "me"};
  return e;
}

// A zone counts both corner tiles, so each side is the difference plus one. Dragging (5,7) to
// (2,3) gives origin (2,3), width 5-2+1 = 4 and height 7-3+1 = 5, and the reverse drag must give
// the same zone.
TEST_F(Tools, AZoneSpansBothCornersWhicheverWayItIsDragged) {
  struct Case {
    TileCoord from, to;
    int32_t x, y;
    uint32_t width, height;
  };
  const Case cases[] = {
      {{3, 4}, {3, 4}, 3, 4, 1, 1},  // a click
      {{5, 7}, {2, 3}, 2, 3, 4, 5}, {{2, 3}, {5, 7}, 2, 3, 4, 5},
      {{1, 6}, {4, 2}, 1, 2, 4, 5}, {{-2, 0}, {1, 0}, -2, 0, 4, 1},  // left of the map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.first << "," << c.from.second << " -> " << c.to.first << ","
                                    << c.to.second);
    reset();
    test::reach(game.tools(), mode::ZoneArmed{});
    // The type is set after the tool is armed and before the press, since the message takes it
    // from the tool state when the drag ends.
    test::set_zone_type(game.tools(), ZoneType::Haul);
    test::StderrCapture log;
    press(c.from);
    // The press starts a drag whose two corners are the same tile, which is why a click without
    // movement yields a 1x1 zone.
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::ZoneDrag{c.from, c.from}));
    move(c.to);
    // While the drag runs, the corners stay in the order they were dragged. Sorting them into
    // origin and size shows up only in the message and in the log line for the created zone.
    EXPECT_EQ(drag_rect(game.interaction().tools.mode()),
              (std::array<int32_t, 4>{c.from.first, c.from.second, c.to.first, c.to.second}));
    release(c.to);
    EXPECT_EQ(sent(),
              (std::vector<ClientMessage>{msg::CreateZone{"a", c.x, c.y, c.width, c.height, ZoneType::Haul, false}}));
    // The start line prints the pressed tile and the created line the sorted origin, so the two
    // differ for a drag that runs up or left.
    EXPECT_EQ(log.text(), fmt::format("[input] Zone drag start: ({},{})\n[input] Zone created: ({},{}) {}x{}\n",
                                      c.from.first, c.from.second, c.x, c.y, c.width, c.height));
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  }
}

// The replant flag reaches the server only when the type is Forestry and the box is ticked. For
// another type the tick is dropped from the message instead of blocking the zone.
TEST_F(Tools, OnlyAForestryZoneAsksForReplanting) {
  struct Case {
    ZoneType type;
    bool ticked;
    bool sent_replant;
  };
  const Case cases[] = {
      {ZoneType::Forestry, true, true},
      {ZoneType::Forestry, false, false},
      {ZoneType::Stockpile, true, false},  // left set from an earlier tool
      {ZoneType::Harvest, true, false},
  };
  for (const Case& c : cases) {
    reset();
    test::reach(game.tools(), mode::ZoneArmed{});
    test::set_zone_type(game.tools(), c.type);
    test::tick_replant(game.tools(), c.ticked);
    drag({1, 1}, {2, 2});
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateZone{"a", 1, 1, 2, 2, c.type, c.sent_replant}}))
        << static_cast<int>(c.type) << " " << c.ticked;
    // Finishing a zone clears the tick, so the next zone does not inherit it. This holds for types
    // that ignored the flag as well.
    EXPECT_FALSE(game.interaction().tools.replant_trees());
  }
}

TEST_F(Tools, ATapWithinOneFrameStillEndsTheDrag) {
  // Press and release in one frame: the button is no longer held at the end of it.
  test::reach(game.tools(), mode::ZoneArmed{});
  // One frame carries both button edges. The tool has to handle the press before the release
  // within it, or the drag would never start.
  FrameInput tap = over({6, 6});
  tap.press(MouseButton::Left);
  tap.release(MouseButton::Left);
  run(tap);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateZone{"a", 6, 6, 1, 1, ZoneType::Stockpile, false}}));
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));

  // The bulk tool sends nothing for an empty tile, so a tree must stand under the tap to make the
  // result visible.
  add(tree("t", 6, 6));
  test::reach(game.tools(), mode::BulkDesignate{DesignationKind::Chop});
  // The same frame object is replayed for the second tool, and only the new designation may come
  // back from sent().
  run(tap);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateDesignation{"t", "Chop"}}));
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
}

// Covers both ends of a drag for both rectangle tools: a press over a window must not start one,
// and a release over a window must end it without an order.
TEST_F(Tools, ADragReleasedOverTheGuiIsCancelledAndPressesThereAreIgnored) {
  const InputMode armed[] = {mode::ZoneArmed{}, mode::BulkDesignate{DesignationKind::Chop}};
  for (const InputMode& m : armed) {
    reset();
    // The tree lies inside the rectangle dragged below, so an empty result for the bulk tool comes
    // from the cancel and not from a lack of candidates.
    add(tree("t", 1, 1));
    test::reach(game.tools(), m);
    over_gui = true;
    press({1, 1});
    EXPECT_EQ(game.interaction().tools.mode(), m) << m.index();  // the press belonged to a window

    over_gui = false;
    press({1, 1});
    move({2, 2});
    over_gui = true;
    // The cancelled drag drops back to Normal rather than to the armed mode, so another attempt
    // has to arm the tool again.
    release({2, 2});
    EXPECT_TRUE(sent().empty()) << m.index();
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{})) << m.index();
  }
}

// Fills one 3x3 area with an entity for each reason to accept or skip, then runs all four kinds
// over it. Ids are ordered by byte value: 'T' is 0x54 and 't' is 0x74, so "Tree-Z" goes out before
// "tree-a".
TEST_F(Tools, EachBulkKindTakesOnlyWhatQualifiesInByteOrder) {
  // Inserted out of order: the map's iteration order must not decide the order sent.
  add(tree("tree-a", 1, 1));
  add(tree("Tree-Z", 2, 1));
  add(tree("tree-designated", 3, 1, true));
  // Harvest differs from chop and mine: this plant already has a harvest designation and is still
  // expected in the result.
  SerializedEntity plant = test::entity("plant-designated", "a", 1, 2);
  plant.harvestable = Harvestable{true, 5};
  plant.growable = Growable{1.0, 1.0, 2, 2};
  plant.designated = Designated{DesignationKind::Harvest, "me"};
  add(plant);
  // Harvestable alone is not enough. Without a Growable part the bush is left out.
  SerializedEntity bush = test::entity("bush-not-growing", "a", 2, 2);
  bush.harvestable = Harvestable{true, 5};
  add(bush);
  SerializedEntity rock = test::entity("rock", "a", 3, 2);
  rock.mineable = Mineable{20};
  add(rock);
  // Copied from the plain rock, so the id and the existing designation are the only differences
  // that can explain why it is skipped.
  SerializedEntity mined = rock;
  mined.id = "rock-designated";
  mined.designated = Designated{DesignationKind::Mine, "me"};
  add(mined);
  SerializedEntity log_ = test::entity("log", "a", 1, 3);
  log_.haulable = true;
  add(log_);
  SerializedEntity fixed = test::entity("log-fixed", "a", 2, 3);
  fixed.haulable = false;  // present, but the server says no
  add(fixed);
  // Its coordinates fall inside the rectangle, which leaves the area name as the only reason to
  // skip it.
  SerializedEntity elsewhere = tree("tree-elsewhere", 2, 2);
  elsewhere.position->area = "b";  // cached here, standing in another area
  add(elsewhere);
  add(tree("tree-outside", 4, 4));

  const std::pair<DesignationKind, std::vector<const char*>> cases[] = {
      {DesignationKind::Chop, {"Tree-Z", "tree-a"}},
      {DesignationKind::Harvest, {"plant-designated"}},
      {DesignationKind::Mine, {"rock"}},
      {DesignationKind::Haul, {"log"}},
  };
  for (const auto& [designation, ids] : cases) {
    const std::string kind(display_name(designation));
    test::reach(game.tools(), mode::BulkDesignate{designation});
    test::StderrCapture log;
    // Dragged from the bottom right to the top left, so the start line logs (3,3) while the
    // summary logs the sorted range (1,1)-(3,3).
    drag({3, 3}, {1, 1});
    std::vector<ClientMessage> expected;
    for (const char* id : ids) expected.push_back(msg::CreateDesignation{id, kind});
    // Compared as an ordered list, so both a wrong order and an extra entity fail.
    EXPECT_EQ(sent(), expected) << kind;
    EXPECT_EQ(log.text(), fmt::format("[input] Bulk designate drag start: (3,3)\n"
                                      "[input] Bulk designate {}: {} entities in (1,1)-(3,3)\n",
                                      kind, ids.size()));
    // One drag designates once.
    EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{})) << kind;
  }
}

TEST_F(Tools, ABulkRectangleCatchesEveryFootprintThatOverlapsIt) {
  // The rectangle covers tiles 5..7 on both axes.
  auto sized = [](std::string id, int32_t x, int32_t y, uint32_t w, uint32_t h) {
    SerializedEntity e = tree(std::move(id), x, y);
    e.size = Size{w, h};
    return e;
  };
  add(sized("a-wide-one-left", 4, 6, 2, 1));
  add(sized("b-wide-two-left", 3, 6, 2, 1));
  add(sized("c-tall-above", 6, 3, 1, 3));
  // A width of zero must not stretch the footprint to the right: starting at column 4, it stays
  // outside the rectangle.
  add(sized("d-zero-width-left", 4, 6, 0, 1));
  add(sized("e-right-edge", 7, 7, 1, 1));
  add(sized("f-past-right", 8, 7, 1, 1));
  SerializedEntity drawn_wide = tree("g-render-wide-left", 4, 5);
  drawn_wide.render = Render{0, 0, 2, 1, 0};  // no size: the sprite's width counts
  add(drawn_wide);
  test::reach(game.tools(), mode::BulkDesignate{DesignationKind::Chop});
  drag({5, 5}, {7, 7});
  EXPECT_EQ(sent(),
            (std::vector<ClientMessage>{
                msg::CreateDesignation{"a-wide-one-left", "Chop"}, msg::CreateDesignation{"c-tall-above", "Chop"},
                msg::CreateDesignation{"e-right-edge", "Chop"}, msg::CreateDesignation{"g-render-wide-left", "Chop"}}));
}

// Calls the pointer handler directly, because these tiles are given as an argument and need no
// position on the screen.
TEST_F(Tools, RectanglesAtTheEndsOfTheCoordinateRangeNeitherWrapNorOverflow) {
  // Its footprint reaches past the largest coordinate; 32-bit sums would wrap and miss it.
  SerializedEntity edge = tree("edge", kMaxI32 - 1, 0);
  // From 2147483646 a width of 3 ends at 2147483648, one past the largest int32_t. The overlap
  // test needs wider arithmetic to see that column 2147483647 is covered.
  edge.size = Size{3, 1};
  add(edge);
  FrameInput up;
  up.release(MouseButton::Left);
  test::StderrCapture log;
  test::reach(game.tools(), mode::BulkDrag{DesignationKind::Chop, {kMaxI32, 0}, {kMaxI32, 0}});
  order_tool_pointer(game, net.first, up, {kMaxI32, 0});
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateDesignation{"edge", "Chop"}}));

  // Corner to corner of the whole range: the sides are as wide as the message can carry.
  test::reach(game.tools(), mode::ZoneDrag{{kMinI32, kMaxI32}, {kMinI32, kMaxI32}});
  order_tool_pointer(game, net.first, up, {kMaxI32, kMinI32});
  // The true side is 2147483647 + 2147483648 + 1 = 4294967296, one more than uint32_t holds. The
  // size must stop at 4294967295, since wrapping would turn it into 0.
  const uint32_t widest = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(
      sent(),
      (std::vector<ClientMessage>{msg::CreateZone{"a", kMinI32, kMinI32, widest, widest, ZoneType::Stockpile, false}}));
  // The capture spans both drags, so the zone line is searched for instead of comparing the whole
  // text.
  EXPECT_NE(log.text().find("[input] Zone created: (-2147483648,-2147483648) 4294967295x4294967295\n"),
            std::string::npos);
}

// With something selected, C, M, X and H order chop, mine, haul and harvest for that one entity.
// The armed tool must come out unchanged whether or not the order goes through.
TEST_F(Tools, AnOrderKeyWithASelectionDesignatesItAndLeavesTheToolAlone) {
  add(tree("tree-0123456789", 1, 1));
  add(tree("tree-designated", 2, 1, true));
  SerializedEntity bush = test::entity("bush", "a", 3, 1);
  bush.harvestable = Harvestable{true, 5};  // not growable
  add(bush);
  // The log shortens an id to eight characters, counted as UTF-8 characters and not bytes. Nine
  // two-byte characters must become eight, or sixteen bytes; cutting at byte eight would keep only
  // four of them.
  SerializedEntity rock = test::entity("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "a",
                                       4, 1);  // nine characters, eighteen bytes
  rock.mineable = Mineable{5};
  add(rock);
  SerializedEntity crate = test::entity("c1", "a", 5, 1);
  crate.haulable = true;
  add(crate);
  // Put straight into area "b", so the id exists in the mirror but not in the area being viewed.
  mirror(game).areas["b"].entities.put("tree-b", tree("tree-b", 1, 1));

  struct Case {
    const char* selected;
    Key key;
    InputMode before;
    std::optional<ClientMessage> message;
    const char* log;
  };
  // One row borrows rock.id through c_str(), so rock must stay alive and unmodified until the loop
  // is done. Messages carry the full id even where the log shows the short form.
  const Case cases[] = {
      {"tree-0123456789", Key::C, mode::BulkDesignate{DesignationKind::Mine},
       msg::CreateDesignation{"tree-0123456789", "Chop"}, "[input] Designating 'tree-012' for chop\n"},
      {rock.id.c_str(), Key::M, mode::ZoneArmed{}, msg::CreateDesignation{rock.id, "Mine"},
       "[input] Designating '\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9' for mine\n"},
      {"c1", Key::X, mode::DebugGoblin{}, msg::CreateDesignation{"c1", "Haul"}, "[input] Designating 'c1' for haul\n"},
      // The selection does not qualify: nothing, and the armed tool of that very kind stays armed.
      {"tree-0123456789", Key::H, mode::BulkDesignate{DesignationKind::Harvest}, std::nullopt, ""},
      {"tree-designated", Key::C, mode::Normal{}, std::nullopt, ""},
      {"bush", Key::H, mode::Normal{}, std::nullopt, ""},
      {"tree-b", Key::C, mode::Normal{}, std::nullopt, ""},  // not in the active area
      {"vanished", Key::C, mode::Normal{}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    (void)game.select_entity(c.selected, std::nullopt);
    test::reach(game.tools(), c.before);
    test::StderrCapture log;
    key(c.key);
    EXPECT_EQ(log.text(), c.log);
    const auto messages = sent();
    if (c.message) {
      EXPECT_EQ(messages, (std::vector<ClientMessage>{*c.message}));
    } else {
      // Silence is checked on both sides: a selection that does not qualify gives neither a
      // message nor a log line.
      EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(game.interaction().tools.mode(), c.before);
  }
}

// Without a selection the order keys act on the bulk tool: from Normal they arm it, another kind's
// key switches it, and the same kind's key disarms it. A running drag or any other tool listed
// here makes them do nothing.
TEST_F(Tools, AnOrderKeyWithoutASelectionArmsSwitchesOrDisarmsTheBulkTool) {
  struct Case {
    InputMode before;
    Key key;
    InputMode after;
    const char* log;
  };
  const Case cases[] = {
      {mode::Normal{}, Key::H, mode::BulkDesignate{DesignationKind::Harvest},
       "[input] Bulk Harvest: drag rectangle on map\n"},
      {mode::Normal{}, Key::X, mode::BulkDesignate{DesignationKind::Haul},
       "[input] Bulk Haul: drag rectangle on map\n"},
      {mode::BulkDesignate{DesignationKind::Chop}, Key::M, mode::BulkDesignate{DesignationKind::Mine},
       "[input] Bulk Mine: drag rectangle on map\n"},
      {mode::BulkDesignate{DesignationKind::Chop}, Key::C, mode::Normal{}, "[input] Bulk designate cancelled\n"},
      // Busy elsewhere: the keys wait.
      {mode::ZoneArmed{}, Key::C, mode::ZoneArmed{}, ""},
      {mode::BulkDrag{DesignationKind::Chop, {1, 1}, {0, 0}}, Key::M,
       mode::BulkDrag{DesignationKind::Chop, {1, 1}, {0, 0}}, ""},
      {mode::PlaceBuilding{"hut", std::nullopt}, Key::H, mode::PlaceBuilding{"hut", std::nullopt}, ""},
      {mode::DebugGoblin{}, Key::H, mode::DebugGoblin{}, ""},
  };
  for (const Case& c : cases) {
    // Rows where the key is ignored share an empty log text, so the trace does not tell them
    // apart; the mode comparison does.
    SCOPED_TRACE(c.log);
    reset();
    test::reach(game.tools(), c.before);
    test::StderrCapture log;
    key(c.key);
    EXPECT_EQ(game.interaction().tools.mode(), c.after);
    EXPECT_EQ(log.text(), c.log);
    EXPECT_TRUE(sent().empty());
  }
}

// Z ends the armed and the dragging state of the bulk and zone tools alike. Other tools keep their
// mode and log nothing, as the goblin and plant rows show.
TEST_F(Tools, ZLeavesOnlyTheOrderAndZoneTools) {
  struct Case {
    InputMode before;
    bool leaves;
    const char* log;
  };
  const Case cases[] = {
      {mode::BulkDesignate{DesignationKind::Chop}, true, "[input] Bulk designate cancelled\n"},
      {mode::BulkDrag{DesignationKind::Haul, {1, 2}, {1, 2}}, true, "[input] Bulk designate cancelled\n"},
      {mode::ZoneArmed{}, true, "[input] Zone cancelled\n"},
      {mode::ZoneDrag{{3, 4}, {3, 4}}, true, "[input] Zone cancelled\n"},
      {mode::DebugGoblin{}, false, ""},
      {mode::PlacePlant{"wheat", std::nullopt}, false, ""},
  };
  for (const Case& c : cases) {
    test::reach(game.tools(), c.before);
    // Ticked in every mode, even those that never use it, so the check below proves that leaving
    // the tool cleared it.
    test::tick_replant(game.tools(), true);
    test::StderrCapture log;
    FrameInput in;  // no window: the pointer's tile does not matter here
    in.press(Key::Z);
    cancel_tool_key(game, in);
    EXPECT_EQ(log.text(), c.log);
    EXPECT_EQ(game.interaction().tools.mode(), c.leaves ? InputMode(mode::Normal{}) : c.before) << c.before.index();
    // Leaving a tool forgets the zone tool's replanting choice with it.
    if (c.leaves) {
      EXPECT_FALSE(game.interaction().tools.replant_trees()) << c.before.index();
    }
  }
}

// G arms the tool from Normal and a second G disarms it. One click on the map spends it, while a
// click over a window leaves it armed for the next.
TEST_F(Tools, TheGoblinToolSpawnsOnceAndGWaitsWhileAnotherToolIsArmed) {
  test::StderrCapture log;
  test::reach(game.tools(), mode::ZoneArmed{});
  key(Key::G);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::ZoneArmed{}));
  test::reach(game.tools(), mode::Normal{});
  key(Key::G);
  key(Key::G);
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  key(Key::G);
  over_gui = true;
  press({4, 5});
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::DebugGoblin{}));
  over_gui = false;
  press({4, 5});
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::DebugSpawnGoblin{"a", 4, 5}}));
  // The whole text is compared at the end. That also proves that the G pressed under the zone tool
  // and the press over the window logged nothing.
  EXPECT_EQ(log.text(),
            "[input] Debug goblin: click a tile (G again to cancel)\n"
            "[input] Debug goblin cancelled\n"
            "[input] Debug goblin: click a tile (G again to cancel)\n"
            "[input] DebugSpawnGoblin (4,5)\n");
}

// Unlike the other keys, F does not look at the mode: the request goes out from Normal, in the
// middle of a zone drag and while a building is being placed.
TEST_F(Tools, FAsksForAFactionWhateverIsArmed) {
  const InputMode modes[] = {mode::Normal{}, mode::ZoneDrag{{1, 1}, {1, 1}}, mode::PlaceBuilding{"hut", std::nullopt}};
  for (const InputMode& m : modes) {
    test::reach(game.tools(), m);
    test::StderrCapture log;
    key(Key::F);
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::DebugSpawnFaction{"", 0}})) << m.index();
    EXPECT_EQ(log.text(), "[input] DebugSpawnFaction requested\n");
  }
}

}  // namespace
}  // namespace qm
