// Keyboard and mouse on the map, driven by scripted frames and an in-memory network.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/panel_access.hpp"
#include "fixtures.hpp"
#include "input_harness.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

// Scripted frames go through handle_input, or straight to escape_key for the Escape key, against a
// 16 x 16 area in memory. Each test sets up entities and selection in the mirror, builds one or
// more FrameInputs, runs them, and then reads the game state, the messages taken from the network
// peer and, in some tests, what was logged. The GUI flags over_gui and typing are copied into a
// frame when it is built, so they must be set before that. Taking the sent messages empties the
// queue, so each check sees only what was sent since the last one.
constexpr float kWindow = test::kInputWindow;

struct Input : test::MapInput {
  // Ownership is recorded in two places, the pawn's owner id and the player's colonist list, and
  // this fills both. The list is sorted again after each insertion, so it stays in id order
  // whatever order a test adds pawns in.
  void own_pawn(const std::string& id, int32_t x, int32_t y) {
    add(test::pawn(id, "a", x, y, "me"));
    mirror(game).my_colonist_ids.push_back(id);
    std::sort(mirror(game).my_colonist_ids.begin(), mirror(game).my_colonist_ids.end());
  }
  // Leaving `open` out sets no portal link at all, which is a third case beside an open and a
  // closed portal: the travel test expects such a plain teleporter to work like an open one.
  static SerializedEntity teleporter(const std::string& id, int32_t x, int32_t y, std::string to,
                                     std::optional<bool> open = std::nullopt) {
    SerializedEntity e = test::entity(id, "a", x, y);
    e.teleporter = Teleporter{std::move(to), 0, 0, "gate"};
    if (open) e.portal_link = PortalLink{*open};
    return e;
  }
  // The layer is the part that matters here: where things share a tile, those on a higher layer
  // are offered first.
  static SerializedEntity thing(const std::string& id, int32_t x, int32_t y, uint32_t layer) {
    SerializedEntity e = test::entity(id, "a", x, y);
    e.render = Render{0, 0, 1, 1, layer};
    return e;
  }

  // A click is a single frame with a press in it. No release frame follows, so the tests rely on
  // selection and travel happening at the press.
  void left_click(TileCoord t) {
    FrameInput in = at(centre_of(t));
    in.press(MouseButton::Left);
    run(in);
  }
  // A right press at `from`, moves through `path`, and a release where the path ends.
  void right_drag(Vec2f from, std::vector<Vec2f> path = {}, float scale = 1.0f) {
    FrameInput press = at(from);
    press.scale_factor = scale;
    press.press(MouseButton::Right);
    run(press);
    // With an empty path the release lands on the press point, which makes the gesture a still
    // right click.
    Vec2f last = from;
    for (const Vec2f p : path) {
      FrameInput move = at(p);
      move.scale_factor = scale;
      // A frame from at() has no button down, so the held button has to be set again on each move
      // or the drag would seem to have ended.
      move.buttons_held.set(static_cast<size_t>(MouseButton::Right));
      run(move);
      last = p;
    }
    FrameInput release = at(last);
    release.scale_factor = scale;
    release.release(MouseButton::Right);
    run(release);
  }
};

TEST_F(Input, RightClickMovesOnlyAnOwnColonistAndOnlyWhenItIsAClick) {
  struct Case {
    const char* what;
    const char* selected;
    std::vector<Vec2f> path;  // offsets from the press
    bool tool_armed = false;
    bool over_gui = false;
    bool moves = false;
  };
  // Travel adds up along the way and is not measured from press to release. The offset (2.0, 2.9)
  // is 4.9 points summed over both axes and still a click, while 2.5 out and 2.5 back makes 5 and
  // is a drag, although the pointer ends where it began.
  const Case cases[] = {
      {"own colonist, still", "own", {}, false, false, true},
      {"own colonist, 4.9 points", "own", {{2.0f, 2.9f}}, false, false, true},
      {"own colonist, 5 points and back", "own", {{2.5f, 0.0f}, {0.0f, 0.0f}}, false, false, false},
      {"foreign colonist", "foreign", {}, false, false, false},
      {"a tree", "tree", {}, false, false, false},
      {"nothing selected", nullptr, {}, false, false, false},
      {"tool armed", "own", {}, true, false, false},
      {"over the GUI", "own", {}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    own_pawn("own", 1, 1);
    add(test::pawn("foreign", "a", 2, 2, "them"));
    mirror(game).my_colonist_ids = {"foreign", "own"};  // listed, but not owned: still no order
    add(thing("tree", 3, 3, 1));
    if (c.selected) (void)game.select_entity(c.selected, std::nullopt);
    if (c.tool_armed) test::reach(game.tools(), mode::BulkDesignate{DesignationKind::Chop});
    // Set after reset(), which clears it, and before the drag, whose frames copy it.
    over_gui = c.over_gui;
    // Tile (5, 6) has its centre at window point (340, 364): 208 + 5 * 24 + 12 and 208 + 6 * 24 +
    // 12. The largest offset above is 2.9 points, well within the 12 to the tile's edge, so a
    // click that counts must name this tile.
    const Vec2f from = centre_of({5, 6});
    std::vector<Vec2f> path;
    for (const Vec2f d : c.path) path.push_back({from.x + d.x, from.y + d.y});
    // Started after the setup, so that only what the drag itself writes is compared. Calling
    // text() ends the capture before the next case starts its own.
    test::StderrCapture log;
    right_drag(from, path);
    const std::string logged = log.text();
    const auto messages = sent();
    if (c.moves) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], (ClientMessage{msg::Move{"own", 5, 6, "a"}}));
      EXPECT_EQ(logged, "[input] Move own -> (5, 6)\n");
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(logged, "");
    }
    // The release must end the drag in all cases, including those where the press was over the GUI
    // or a tool was armed; otherwise later pointer moves would go on panning.
    EXPECT_FALSE(game.interaction().camera.dragging());
  }
}

TEST_F(Input, RightDragPansTheMapUnderThePointer) {
  right_drag({400.0f, 400.0f}, {{448.0f, 376.0f}});
  EXPECT_FLOAT_EQ(game.interaction().camera.centre_of("a").first, 6.0f);  // 48 points right = 2 tiles
  // The map follows the pointer, so the centre moves the other way: 48 points right takes x from 8
  // to 6, and 24 points up takes y from 8 to 9.
  EXPECT_FLOAT_EQ(game.interaction().camera.centre_of("a").second, 9.0f);
  EXPECT_TRUE(sent().empty());
}

// Tiles are drawn a whole number of pixels wide, not always the zoom's exact size: the map must move
// by the tiles as drawn, or it slips from under the pointer a little more with every tile dragged.
TEST_F(Input, RightDragKeepsThePointOfTheMapUnderThePointerAtAnyZoomAndScale) {
  const Vec2f from{100.0f, 120.0f};
  // The path runs 600 points right and 530 down, which at zoom 3 and scale 1 is 25 tiles and about
  // 22. The centre ends far outside the 16 x 16 area, so stopping the pan at the map's edge would
  // fail this test.
  const std::vector<Vec2f> path{{300.0f, 250.0f}, {700.0f, 650.0f}};
  for (const float zoom : {3.0f, 3.3f, 5.7f}) {
    for (const float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", scale " << scale);
      game.camera().zoom_to(zoom);
      // There is no reset between passes, so each one starts again from the same centre instead of
      // where the last drag ended.
      game.camera().centre_on("a", {8.0f, 8.0f});
      // The inverse of the drawing: a window point back to map coordinates in tiles. The mapping
      // is made anew in each call, so the second call sees the camera as the drag left it.
      const auto map_point_at = [&](Vec2f p) {
        const ScreenMapping m = ScreenMapping::of(game, {test::kInputWindow, test::kInputWindow}, scale);
        return Vec2f{(p.x - m.origin_x) / m.tile_px, (p.y - m.origin_y) / m.tile_px};
      };
      const Vec2f before = map_point_at(from);
      right_drag(from, path, scale);
      const Vec2f after = map_point_at(path.back());
      // Within the pixel by which the map's corner snaps at either end.
      const float pixels_per_tile =
          ScreenMapping::of(game, {test::kInputWindow, test::kInputWindow}, scale).tile_px * scale;
      // The mapping works in points, and multiplying by the scale turns the error into screen
      // pixels. At scale 2 the allowed slip is therefore half a point.
      EXPECT_LE(std::abs(after.x - before.x) * pixels_per_tile, 1.0f);
      EXPECT_LE(std::abs(after.y - before.y) * pixels_per_tile, 1.0f);
    }
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(Input, WheelZoomsWithinItsRangeButNotOverTheGui) {
  struct Case {
    float zoom, wheel;
    bool over_gui;
    float expected;
  };
  // The wheel adds to the zoom and the sum is held within 3 to 8: 7.5 + 1 gives 8, and 3.5 - 2
  // gives 3. Fractions count, as in 5 + 0.25. A NaN must leave the zoom alone, since once stored
  // it would spoil whatever is computed from it.
  const Case cases[] = {
      {3.0f, 1.0f, false, 4.0f},   {7.5f, 1.0f, false, 8.0f},
      {3.5f, -2.0f, false, 3.0f},  {3.0f, 1.0f, true, 3.0f},
      {5.0f, 0.25f, false, 5.25f}, {5.0f, std::numeric_limits<float>::quiet_NaN(), false, 5.0f},
  };
  for (const Case& c : cases) {
    game.camera().zoom_to(c.zoom);
    over_gui = c.over_gui;
    // The pointer is in the window's corner, far from the centre, so zooming about the pointer
    // would shift the camera. Nothing re-centres it between cases, and the check after the loop
    // therefore covers them all.
    FrameInput in = at({0, 0});
    in.wheel_y = c.wheel;
    run(in);
    EXPECT_FLOAT_EQ(game.interaction().camera.zoom(), c.expected) << c.zoom << " + " << c.wheel;
  }
  EXPECT_EQ(game.interaction().camera.centre_of("a"), (std::pair{8.0f, 8.0f}));  // zoom keeps the centre
}

TEST_F(Input, ArrowsPanTwelveTilesASecondAndOppositeKeysCancel) {
  FrameInput in = at({0, 0});
  // A quarter of a second at twelve tiles a second is 3 tiles, so Up takes y from 8 to 5. Left and
  // Right together leave x at 8.
  in.frame_seconds = 0.25;
  in.keys_held.set(static_cast<size_t>(Key::Up));
  in.keys_held.set(static_cast<size_t>(Key::Left));
  in.keys_held.set(static_cast<size_t>(Key::Right));
  run(in);
  EXPECT_FLOAT_EQ(game.interaction().camera.centre_of("a").first, 8.0f);
  EXPECT_FLOAT_EQ(game.interaction().camera.centre_of("a").second, 5.0f);
}

TEST_F(Input, ClicksOnOneTileCycleColonistsThenTeleportersAndWrap) {
  own_pawn("p2", 4, 4);
  add(test::pawn("p1", "a", 4, 4, "them"));
  add(teleporter("t1", 4, 4, "elsewhere", false));
  add(thing("tree", 4, 4, 5));  // a tile with a teleporter offers no others
  // p1 comes before p2 although it was added later and belongs to someone else: neither insertion
  // order nor ownership decides. On the third click the player's own p2 is selected, and had the
  // portal been open that click would have travelled instead of selecting t1.
  const char* expected[] = {"p1", "p2", "t1", "p1"};
  for (const char* id : expected) {
    left_click({4, 4});
    EXPECT_EQ(game.selected_id(), std::optional<std::string>(id));
  }
  EXPECT_TRUE(sent().empty());  // the closed portal is never travelled through
}

TEST_F(Input, OthersAreOfferedTopmostFirstAndAnotherTileStartsAgain) {
  add(thing("low", 2, 2, 0));
  add(thing("high-b", 2, 2, 3));
  add(thing("high-a", 2, 2, 3));
  SerializedEntity tall = thing("tall", 2, 1, 3);  // two tiles high, standing higher on the map
  // With this size it covers (2, 1) and (2, 2), so it is found from a tile other than the one it
  // is placed on.
  tall.size = Size{1, 2};
  add(std::move(tall));
  // Layer 3 comes before layer 0. Within layer 3 high-a precedes high-b, although it was added
  // second, and tall follows both.
  const char* expected[] = {"high-a", "high-b", "tall", "low", "high-a"};
  for (const char* id : expected) {
    left_click({2, 2});
    EXPECT_EQ(game.selected_id(), std::optional<std::string>(id));
  }
  // Only tall covers this tile. The next click on (2, 2) has to start again at high-a; carrying on
  // from the selected tall would give low.
  left_click({2, 1});
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("tall"));
  left_click({2, 2});
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("high-a"));
  // An empty tile clears the selection, yet it is still remembered as the tile last clicked.
  left_click({9, 9});
  EXPECT_EQ(game.selected_id(), std::nullopt);
  EXPECT_EQ(game.interaction().selection.last_click_tile(), (TileCoord{9, 9}));
}

TEST_F(Input, TeleportersTakeAnOwnColonistOrTheirOwnSelectionAcrossOnlyWhenOpen) {
  own_pawn("me1", 1, 1);
  add(teleporter("open", 3, 3, "north", true));
  add(teleporter("plain", 5, 5, "south"));
  add(teleporter("shut", 7, 7, "west", false));

  (void)game.select_entity("me1", std::nullopt);
  test::StderrCapture log;
  // Travelling leaves the selection as it was, so me1 is still selected for the second click and
  // takes the shortcut twice, to north and then to south.
  left_click({3, 3});
  left_click({5, 5});
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("me1"));
  left_click({7, 7});  // closed: selects instead
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("shut"));
  left_click({7, 7});  // the selected closed teleporter does not travel either: cycling
  (void)game.select_entity("plain", std::nullopt);
  left_click({5, 5});  // the selected teleporter itself
  // The two clicks on the closed portal add nothing. The last message is from the teleporter that
  // was itself selected.
  EXPECT_EQ(sent(),
            (std::vector<ClientMessage>{msg::GoToArea{"north"}, msg::GoToArea{"south"}, msg::GoToArea{"south"}}));
  const std::string text = log.text();
  // The line break in the searched text matters for south: the colonist's trip there logs a "(pawn
  // shortcut)" ending, so only the trip made from the selected teleporter can match the shorter
  // line.
  EXPECT_NE(text.find("[input] Traveling to area 'north' (pawn shortcut)\n"), std::string::npos);
  EXPECT_NE(text.find("[input] Traveling to area 'south'\n"), std::string::npos);
}

TEST_F(Input, AClickAsksForTheSelectedWorkshopsRecipesOnceUntilTheyArrive) {
  SerializedEntity bench = thing("bench", 1, 1, 0);
  bench.workshop = Workshop{"saw", 0, 0};
  add(std::move(bench));
  (void)game.select_entity("bench", std::nullopt);
  left_click({1, 1});  // asks, then the click selects the bench again (unchanged)
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetRecipes{"bench"}}));
  mirror(game).recipes.emplace();  // an empty list counts as an answer
  left_click({1, 1});
  EXPECT_TRUE(sent().empty());
}

TEST_F(Input, ClickingTheSelectedWorkshopAgainKeepsItsRecipes) {
  SerializedEntity bench = thing("bench", 1, 1, 0);
  bench.workshop = Workshop{"saw", 0, 0};
  add(std::move(bench));
  // Nothing was selected before, so this one click both selects the bench and asks for its recipes
  // within a single frame.
  left_click({1, 1});
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetRecipes{"bench"}}));
  mirror(game).recipes = std::vector<RecipeInfo>{{"r1", "Planks", {}, {}, 1.0}};
  // The bench is alone on its tile, so cycling comes back to it. Treating that as a new selection
  // would drop the recipes and ask for them again on each click.
  for (int click = 0; click < 2; ++click) {
    left_click({1, 1});
    ASSERT_TRUE(game.world().recipes.has_value()) << click;
    EXPECT_EQ(game.world().recipes->size(), 1u);
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(Input, TilesLeftOfAndAboveTheMapAreNegativeAndFarPointsSaturate) {
  own_pawn("me1", 1, 1);
  (void)game.select_entity("me1", std::nullopt);
  // Tiles are rounded down, not towards zero: (207 - 208) / 24 is about -0.04 and (185 - 208) / 24
  // about -0.96, and both must give -1. Cutting off the fraction would give tile 0 for both.
  right_drag({207.0f, 185.0f});  // one point left of tile 0, just under one tile above it
  game.camera().zoom_to(3.0f);
  // Three thousand million is beyond int32_t, and converting such a float to it directly is
  // undefined, so the value has to be limited before the conversion. The expected tiles are the
  // largest and the smallest int32_t.
  game.camera().centre_on("a", {3.0e9f, -3.0e9f});
  right_drag({400.0f, 400.0f});
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::Move{"me1", -1, -1, "a"},
                                                msg::Move{"me1", 2147483647, -2147483647 - 1, "a"}}));
}

TEST_F(Input, WithoutAnActiveAreaAClickOnlyClearsTheSelection) {
  // This id names no cached area, so neither the pan, the selection nor the move order in the
  // frame below has a map to work on.
  mirror(game).active_area_id = "gone";
  (void)game.select_entity("ghost", std::nullopt);
  mirror(game).my_colonist_ids = {"ghost"};
  FrameInput in = at({10.0f, 10.0f});
  in.frame_seconds = 1.0;
  in.keys_held.set(static_cast<size_t>(Key::Up));
  in.press(MouseButton::Left);
  in.press(MouseButton::Right);
  in.release(MouseButton::Right);
  run(in);
  EXPECT_EQ(game.selected_id(), std::nullopt);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Input, DebugKeysOpenTheirWindowsAndAskForTheWorldOnlyWhenOpening) {
  test::StderrCapture log;
  for (int i = 0; i < 2; ++i) {
    FrameInput in = at({0, 0});
    in.press(Key::V);
    in.press(Key::O);
    run(in);
  }
  // Two presses leave the tools open but both windows closed, and the single request comes from
  // opening: closing must not ask again.
  EXPECT_TRUE(game.panels().layout.debug_tools);
  EXPECT_FALSE(game.panels().layout.areas);
  EXPECT_FALSE(game.panels().layout.goals);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetDebugWorldMeta{}}));
  EXPECT_EQ(log.text(), "[input] Faction goals panel open (O to close)\n[input] Faction goals panel closed\n");
}

// Escape takes one step at a time: the rename dialog, then (unless a text field has the keyboard) the
// tool, then the flyout, and only then the game.
TEST_F(Input, EscapeClosesOneThingAtATimeAndLeavesTheGameLast) {
  struct Case {
    bool dialog, typing;
    InputMode mode;
    OpenPanel panel;
    Escape expected;
    InputMode mode_after;
    OpenPanel panel_after;
  };
  // The dialog goes first, even while typing, and leaves tool and flyout alone. The fifth row is
  // the one where a single press clears two things: the armed zone tool and the Zones flyout.
  const Case cases[] = {
      {true, true, mode::ZoneArmed{}, OpenPanel::Zones, Escape::Closed, mode::ZoneArmed{}, OpenPanel::Zones},
      {true, false, mode::ZoneArmed{}, OpenPanel::Zones, Escape::Closed, mode::ZoneArmed{}, OpenPanel::Zones},
      {false, true, mode::ZoneArmed{}, OpenPanel::Zones, Escape::Ignored, mode::ZoneArmed{}, OpenPanel::Zones},
      {false, true, mode::Normal{}, OpenPanel::None, Escape::Ignored, mode::Normal{}, OpenPanel::None},
      {false, false, mode::ZoneArmed{}, OpenPanel::Zones, Escape::Closed, mode::Normal{}, OpenPanel::None},
      {false, false, mode::Normal{}, OpenPanel::BuildList, Escape::Closed, mode::Normal{}, OpenPanel::None},
      {false, false, mode::Normal{}, OpenPanel::None, Escape::LeavesGame, mode::Normal{}, OpenPanel::None},
  };
  for (const Case& c : cases) {
    reset();
    if (c.dialog) PanelAccess::of(game).rename_dialog = RenameDialog{"a", "Half typed"};
    test::reach(game.tools(), c.mode);
    // Set after the tool mode, so the panel is the one the case names whatever reaching that mode
    // did to the flyout.
    PanelAccess::of(game).layout.flyout = c.panel;
    typing = c.typing;
    FrameInput in = at({0, 0});
    // The same state is used for the real press below, so this call must also leave dialog, tool
    // and flyout untouched.
    EXPECT_EQ(escape_key(game, in), Escape::Ignored);  // without the key nothing happens
    in.press(Key::Escape);
    EXPECT_EQ(escape_key(game, in), c.expected) << c.dialog << c.typing << c.mode.index();
    EXPECT_FALSE(game.panels().rename_dialog.has_value());
    EXPECT_EQ(game.interaction().tools.mode(), c.mode_after) << c.dialog << c.typing << c.mode.index();
    EXPECT_EQ(game.panels().layout.flyout, c.panel_after) << c.dialog << c.typing << c.mode.index();
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(Input, KeysTypedIntoATextFieldAreNotShortcutsButTheMouseStillWorks) {
  typing = true;
  add(thing("tree", 3, 3, 1));
  FrameInput in = at(centre_of({3, 3}));
  // A full second of frame time makes a pan that got through plain to see in the camera's centre.
  in.frame_seconds = 1.0;
  in.press(Key::V);
  in.press(Key::O);
  in.press(Key::Up);
  in.press(MouseButton::Left);
  run(in);
  EXPECT_FALSE(game.panels().layout.debug_tools);
  EXPECT_EQ(game.interaction().camera.centre_of("a"), (std::pair{8.0f, 8.0f}));
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("tree"));
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qm
