// Placing buildings and plants through the frame's input: keys, clicks, drags and the interior editor's entry.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "app/panel_access.hpp"
#include "fixtures.hpp"
#include "input/placement.hpp"
#include "input_harness.hpp"
#include "shared/interior_layout.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"

namespace qm {
namespace {

// Drives building and plant placement from an armed tool to the messages it sends. The catalogue
// lists in the mirror decide the path: a 1x1 type with drag_to_build paints tiles and sends them
// on release, a building with an interior opens the editor, and the rest are placed by the press
// itself. The tests arm a mode, replay pointer or key frames, then compare the messages, the log
// and the state left behind. Mode, open flyout and hover tile must be cleared together when a
// placement ends.
BuildableInfo buildable(std::string id, uint32_t w, uint32_t h, bool drag) {
  BuildableInfo info;
  info.id = std::move(id);
  info.name = info.id;
  info.width = w;
  info.height = h;
  info.drag_to_build = drag;
  return info;
}

// Always one tile in size, so the drag flag alone decides between painting and a single click.
PlantableInfo plantable(std::string id, bool drag) {
  PlantableInfo info;
  info.id = std::move(id);
  info.name = info.id;
  info.width = info.height = 1;
  info.drag_to_build = drag;
  return info;
}

// The 3x3 footprint without dragging puts the building on the one-click path. The interior sides
// are stored as given, so tests can pass zero or huge values.
BuildableInfo with_interior(std::string id, uint32_t w, uint32_t h) {
  BuildableInfo info = buildable(std::move(id), 3, 3, false);
  info.creates_interior = true;
  info.interior_w = w;
  info.interior_h = h;
  return info;
}

// Stocks one type for each outcome: "wall" and "carrot" can be painted, "table" and "oak" lack the
// flag, and "big_wall" has the flag but is too large to paint.
struct Placement : test::MapInput {
  Placement() {
    mirror(game).buildables = std::vector<BuildableInfo>{buildable("wall", 1, 1, true), buildable("table", 1, 1, false),
                                                         buildable("big_wall", 2, 2, true)};
    mirror(game).plantables = std::vector<PlantableInfo>{plantable("carrot", true), plantable("oak", false)};
  }
  // A placement has ended only when all three are gone: the mode, the flyout it was picked from
  // and the ghost under the pointer.
  void expect_left_tool() const {
    EXPECT_TRUE(std::holds_alternative<mode::Normal>(game.interaction().tools.mode()));
    EXPECT_EQ(game.panels().layout.flyout, OpenPanel::None);
    EXPECT_FALSE(game.interaction().tools.placement_hover());
  }
};

// Collects the ordered tiles without regard to their order. The set hides duplicates, so a caller
// that cares about them must compare the message count as well.
std::set<TileCoord> construction_tiles(const std::vector<ClientMessage>& sent, const std::string& type) {
  std::set<TileCoord> tiles;
  for (const ClientMessage& m : sent) {
    const auto* c = std::get_if<msg::CreateConstruction>(&m);
    EXPECT_TRUE(c) << "only constructions are sent";
    // EXPECT_TRUE does not stop the function, so a message of another type has to be skipped
    // before the pointer is used.
    if (!c) continue;
    EXPECT_EQ(c->area_id, "a");
    EXPECT_EQ(c->building_type, type);
    EXPECT_FALSE(c->interior_layout);
    tiles.insert({c->x, c->y});
  }
  return tiles;
}

// Painted tiles form a set, so crossing a tile again adds nothing. The second path visits eight
// positions but only five different tiles, and five orders are expected.
TEST_F(Placement, ADragSendsEveryPaintedTileOnce) {
  struct Case {
    const char* what;
    std::vector<TileCoord> path;
    std::set<TileCoord> expected;
  };
  const Case cases[] = {
      {"five tiles in a row", {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {"back over painted tiles",
       {{1, 2}, {2, 2}, {3, 2}, {2, 2}, {1, 2}, {1, 3}, {1, 4}, {1, 3}},
       {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {1, 4}}},
      {"pressed and released on one tile", {{6, 6}}, {{6, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::reach(game.tools(), mode::PlaceBuilding{"wall", std::nullopt});
    // Opened by hand so that the closing check at the end of the case has something to close.
    PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
    test::StderrCapture err;
    drag(c.path);
    const std::vector<ClientMessage> messages = sent();
    // This count is what catches a tile ordered twice, because the set built below would merge the
    // two.
    EXPECT_EQ(messages.size(), c.expected.size());
    EXPECT_EQ(construction_tiles(messages, "wall"), c.expected);
    EXPECT_EQ(err.text(), fmt::format("[input] Drag-build 'wall' on {} tiles\n", c.expected.size()));
    expect_left_tool();
  }
}

TEST_F(Placement, ADragOfPlantsPlantsEveryPaintedTileOnce) {
  test::reach(game.tools(), mode::PlacePlant{"carrot", std::nullopt});
  test::StderrCapture err;
  // The path ends on the tile it began with, so three positions must give two plantings.
  drag({{1, 1}, {2, 1}, {1, 1}});
  std::set<TileCoord> tiles;
  const std::vector<ClientMessage> messages = sent();
  for (const ClientMessage& m : messages) {
    // std::get throws when the message is of another type, which fails the test without a separate
    // check.
    const auto& p = std::get<msg::CreatePlanting>(m);
    EXPECT_EQ(p.plant_type, "carrot");
    EXPECT_EQ(p.area_id, "a");
    tiles.insert({p.x, p.y});
  }
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(tiles, (std::set<TileCoord>{{1, 1}, {2, 1}}));
  EXPECT_EQ(err.text(), "[input] Drag-plant 'carrot' on 2 tiles\n");
  expect_left_tool();
}

// The ghost moves with the pointer before the press and during the drag. Painted tiles gather
// inside the mode, and no order leaves the client until the button is released.
TEST_F(Placement, TheGhostFollowsThePointerWhileADragPaints) {
  test::reach(game.tools(), mode::PlaceBuilding{"wall", std::nullopt});
  move({4, 5});
  EXPECT_EQ(game.interaction().tools.placement_hover(), (TileCoord{4, 5}));
  press({4, 5});
  move({5, 5});
  EXPECT_EQ(game.interaction().tools.placement_hover(), (TileCoord{5, 5}));
  // dragged is empty until the press, so reading through it is valid only once a drag has begun.
  EXPECT_EQ(std::get<mode::PlaceBuilding>(game.interaction().tools.mode()).dragged->tiles,
            (std::set<TileCoord>{{4, 5}, {5, 5}}));
  EXPECT_TRUE(sent().empty());
}

// Between two frames the pointer may cross several tiles: a quick hand, or a slow frame. The tiles it
// crossed are painted as if each frame had seen one.
TEST_F(Placement, ADragPaintsTheTilesThePointerCrossedBetweenFrames) {
  struct Case {
    const char* name;
    std::vector<TileCoord> frames;  // where the pointer is in each frame, from the press to the release
    std::set<TileCoord> painted;
  };
  // The line takes one step per tile of the longer axis and rounds the other. From (0,0) to (4,1)
  // the exact heights are 0, 0.25, 0.5, 0.75 and 1, and the half at x 2 goes to row 1. A diagonal
  // therefore paints no tiles beside it.
  const Case cases[] = {
      {"a row in one jump", {{4, 5}, {8, 5}}, {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}},
      {"back again", {{8, 5}, {5, 5}}, {{5, 5}, {6, 5}, {7, 5}, {8, 5}}},
      {"a column", {{2, 1}, {2, 4}}, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {"a diagonal", {{1, 1}, {4, 4}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"a shallow slope", {{0, 0}, {4, 1}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {"a turn, each leg in one jump", {{1, 1}, {3, 1}, {3, 3}}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    // The previous case never released its button; reaching a fresh mode with no drag discards the
    // tiles it had painted.
    test::reach(game.tools(), mode::PlaceBuilding{"wall", std::nullopt});
    press(c.frames.front());
    // Starts at 1 because the press has already used the first tile. Each move draws from the tile
    // of the frame before, so a turn follows both legs instead of cutting the corner.
    for (size_t i = 1; i < c.frames.size(); ++i) move(c.frames[i]);
    EXPECT_EQ(std::get<mode::PlaceBuilding>(game.interaction().tools.mode()).dragged->tiles, c.painted) << c.name;
  }
}

// Letting go over a window throws away every painted tile, for buildings and plants alike, and
// leaves the tool instead of keeping it armed.
TEST_F(Placement, ADragReleasedOverTheGuiIsAbandoned) {
  for (const bool plant : {false, true}) {
    SCOPED_TRACE(plant ? "plant" : "building");
    if (plant)
      test::reach(game.tools(), mode::PlacePlant{"carrot", std::nullopt});
    else
      test::reach(game.tools(), mode::PlaceBuilding{"wall", std::nullopt});
    press({1, 1});
    move({2, 1});
    over_gui = true;
    release({3, 1});
    // Cleared before the next round, whose press would otherwise land on a window and start no
    // drag.
    over_gui = false;
    EXPECT_TRUE(sent().empty());
    expect_left_tool();
  }
}

// Painting needs a listed type that is 1x1 and has drag_to_build. If any of these is absent,
// including the whole list, the press places one building and the tool is done.
TEST_F(Placement, ATypeThatCannotBeDraggedIsPlacedByOneClick) {
  struct Case {
    const char* what;
    const char* type;
    std::optional<std::vector<BuildableInfo>> list;
  };
  const std::vector<BuildableInfo> listed{buildable("big_wall", 2, 2, true), buildable("table", 1, 1, false)};
  const Case cases[] = {
      {"2 x 2 with drag_to_build", "big_wall", listed},
      {"1 x 1 without drag_to_build", "table", listed},
      {"not in the list", "statue", listed},
      {"no list yet", "wall", std::nullopt},
      // The first entry of a repeated id decides.
      {"repeated id", "fence", std::vector{buildable("fence", 1, 1, false), buildable("fence", 1, 1, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // nullopt stands for a list that has not arrived. Placement must still work then, so the type
    // is ordered by its id alone.
    mirror(game).buildables = c.list;
    test::reach(game.tools(), mode::PlaceBuilding{c.type, std::nullopt});
    test::StderrCapture err;
    press({3, 4});
    // The pointer moves on and the button is released elsewhere. Neither may add a second order or
    // shift the first away from (3,4).
    move({4, 4});
    release({5, 4});
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateConstruction{"a", c.type, 3, 4, std::nullopt}}));
    EXPECT_EQ(err.text(), fmt::format("[input] Place '{}' at (3,4)\n", c.type));
    expect_left_tool();
  }
}

// A plant without the flag and one that is not listed behave the same. The negative column shows
// that tiles left of the origin are passed on unchanged.
TEST_F(Placement, APlantThatCannotBeDraggedIsPlantedByOneClick) {
  for (const char* type : {"oak", "unknown"}) {
    SCOPED_TRACE(type);
    test::reach(game.tools(), mode::PlacePlant{type, std::nullopt});
    test::StderrCapture err;
    press({-2, 7});
    release({-1, 7});
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreatePlanting{"a", type, -2, 7}}));
    EXPECT_EQ(err.text(), fmt::format("[input] Plant '{}' at (-2,7)\n", type));
    expect_left_tool();
  }
}

// The press belongs to the window, so the mode must compare equal to the armed one, with no drag
// started.
TEST_F(Placement, AClickOverTheGuiPlacesNothingAndKeepsTheToolArmed) {
  test::reach(game.tools(), mode::PlaceBuilding{"table", std::nullopt});
  over_gui = true;
  press({3, 4});
  release({3, 4});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(game.interaction().tools.mode(), (InputMode{mode::PlaceBuilding{"table", std::nullopt}}));
}

// The right press itself ends the placement; it does not wait for the release. Tiles painted so
// far are dropped.
TEST_F(Placement, RightClickCancelsWithoutSendingOrPanning) {
  struct Case {
    const char* what;
    InputMode mode;
    bool dragging;
  };
  const Case cases[] = {
      {"a building, before the click", mode::PlaceBuilding{"table", std::nullopt}, false},
      {"a wall, mid-drag", mode::PlaceBuilding{"wall", std::nullopt}, true},
      {"a plant, mid-drag", mode::PlacePlant{"carrot", std::nullopt}, true},
      {"a plant, before the click", mode::PlacePlant{"oak", std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::reach(game.tools(), c.mode);
    PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
    // Pressed only for the types that can be painted. For the others this press would already
    // place something.
    if (c.dragging) press({2, 2});
    FrameInput right = over({3, 2});
    right.press(MouseButton::Right);
    run(right);
    expect_left_tool();
    FrameInput up = over({3, 2});
    up.release(MouseButton::Right);
    // The left button is still held when the cancel comes. Its later release must not send the
    // tiles painted before it.
    if (c.dragging) up.release(MouseButton::Left);
    run(up);
    EXPECT_FALSE(game.interaction().camera.dragging());
    EXPECT_TRUE(sent().empty());
  }
}

// A tap can go down and up between two frames; the drag must still end with it.
TEST_F(Placement, APressAndReleaseInOneFramePaintsOneTile) {
  test::reach(game.tools(), mode::PlaceBuilding{"wall", std::nullopt});
  FrameInput tap = over({4, 4});
  tap.press(MouseButton::Left);
  tap.release(MouseButton::Left);
  run(tap);
  // The order carries the tapped tile, so the press was painted before the release in the same
  // frame closed the drag.
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateConstruction{"a", "wall", 4, 4, std::nullopt}}));
  expect_left_tool();
}

// From Normal, B and P open their own list, replace another flyout or close their list if it is
// already open. During a placement or in the interior editor the key only leaves, without opening
// a list. An armed zone tool makes B do nothing.
TEST_F(Placement, KeysBAndPToggleTheListsAndLeaveAPlacement) {
  struct Case {
    const char* what;
    Key key;
    InputMode mode;
    OpenPanel open;
    // Decides whether opening a list also asks the server for it. Closing a list never asks, even
    // when none has been received.
    bool lists_received;
    InputMode mode_after;
    OpenPanel open_after;
    std::vector<ClientMessage> sends;
  };
  const InputMode normal = mode::Normal{};
  const Case cases[] = {
      {"B opens the build list and asks for it",
       Key::B,
       normal,
       OpenPanel::None,
       false,
       normal,
       OpenPanel::BuildList,
       {msg::GetBuildables{}}},
      {"B with the list at hand", Key::B, normal, OpenPanel::None, true, normal, OpenPanel::BuildList, {}},
      {"B closes the build list", Key::B, normal, OpenPanel::BuildList, false, normal, OpenPanel::None, {}},
      {"B over the zones flyout",
       Key::B,
       normal,
       OpenPanel::Zones,
       false,
       normal,
       OpenPanel::BuildList,
       {msg::GetBuildables{}}},
      {"P switches from the build list",
       Key::P,
       normal,
       OpenPanel::BuildList,
       false,
       normal,
       OpenPanel::PlantList,
       {msg::GetPlantables{}}},
      {"P closes the plant list", Key::P, normal, OpenPanel::PlantList, true, normal, OpenPanel::None, {}},
      {"B leaves a building placement",
       Key::B,
       mode::PlaceBuilding{"wall", mode::PaintedTiles{{{1, 1}}, {1, 1}}},
       OpenPanel::None,
       true,
       normal,
       OpenPanel::None,
       {}},
      {"P leaves a building placement",
       Key::P,
       mode::PlaceBuilding{"wall", std::nullopt},
       OpenPanel::BuildList,
       true,
       normal,
       OpenPanel::None,
       {}},
      {"B leaves a plant placement",
       Key::B,
       mode::PlacePlant{"oak", std::nullopt},
       OpenPanel::None,
       false,
       normal,
       OpenPanel::None,
       {}},
      {"P leaves the interior editor",
       Key::P,
       mode::EditInterior{"hut", default_interior_layout(2, 2), 1, 1, 2, 2, true},
       OpenPanel::None,
       true,
       normal,
       OpenPanel::None,
       {}},
      {"B does nothing with a zone tool armed",
       Key::B,
       mode::ZoneArmed{},
       OpenPanel::Zones,
       false,
       mode::ZoneArmed{},
       OpenPanel::Zones,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::reach(game.tools(), c.mode);
    PanelAccess::of(game).layout.flyout = c.open;
    // Gives the placement a ghost, so that the check at the end of the loop can show it was
    // removed.
    game.tools().hover(TileCoord{1, 1});
    if (!c.lists_received) {
      mirror(game).buildables.reset();
      mirror(game).plantables.reset();
    } else {
      // emplace creates an empty list, which still counts as received: what matters is whether the
      // optional is set, not how many entries it holds.
      mirror(game).buildables.emplace();
      mirror(game).plantables.emplace();
    }
    key(c.key);
    EXPECT_EQ(game.interaction().tools.mode(), c.mode_after);
    EXPECT_EQ(game.panels().layout.flyout, c.open_after);
    EXPECT_EQ(sent(), c.sends);
    // The ghost is checked only where the key had a placement or the editor to leave; Normal and
    // the zone tool are left out.
    if (!std::holds_alternative<mode::ZoneArmed>(c.mode) && !std::holds_alternative<mode::Normal>(c.mode)) {
      EXPECT_FALSE(game.interaction().tools.placement_hover());
    }
  }
}

// The press opens the editor instead of ordering the building, and the clicked tile is kept in the
// mode.
TEST_F(Placement, ABuildingWithAnInteriorOpensTheEditorAtTheClickedTile) {
  struct Case {
    uint32_t w, h;
    uint32_t opened_w, opened_h;
  };
  // If either side is 0, both fall back to 8x10: 6x0 opens as 8x10 and not as 6x10. Sides from 1
  // up to and including 64 are used as given.
  const Case cases[] = {{0, 6, 8, 10}, {6, 0, 8, 10}, {0, 0, 8, 10}, {5, 4, 5, 4}, {1, 1, 1, 1}, {64, 64, 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    mirror(game).buildables = std::vector{with_interior("hut", c.w, c.h)};
    test::reach(game.tools(), mode::PlaceBuilding{"hut", std::nullopt});
    test::StderrCapture err;
    press({7, 3});
    const mode::EditInterior expected{
        "hut", default_interior_layout(c.opened_w, c.opened_h), 7, 3, c.opened_w, c.opened_h, false};
    EXPECT_EQ(game.interaction().tools.mode(), InputMode{expected});
    EXPECT_EQ(err.text(), "[input] Place 'hut' at (7,3)\n");
    EXPECT_TRUE(sent().empty());
  }
}

// A side above 64 gives up the layout but not the building, which is ordered at once with no
// interior layout.
TEST_F(Placement, AnOversizedInteriorIsRefusedAndTheBuildingOrderedPlain) {
  struct Case {
    uint32_t w, h;
  };
  // 65x1 is small in area and still refused, so each side is checked by itself. The huge pairs
  // would overflow a 32-bit product, so a limit on the area computed that way could let them
  // through.
  const Case cases[] = {{65, 1}, {1, 65}, {4'000'000'000u, 4'000'000'000u}, {UINT32_MAX, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FALSE(interior_size(with_interior("hut", c.w, c.h)));
    mirror(game).buildables = std::vector{with_interior("hut", c.w, c.h)};
    test::reach(game.tools(), mode::PlaceBuilding{"hut", std::nullopt});
    test::StderrCapture err;
    press({7, 3});
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::CreateConstruction{"a", "hut", 7, 3, std::nullopt}}));
    // The placing line comes first and the refusal second, with the requested sides printed in
    // full.
    EXPECT_EQ(err.text(), fmt::format("[input] Place 'hut' at (7,3)\n"
                                      "[input] Interior {}x{} of 'hut' is larger than 64x64: placing it without a "
                                      "layout\n",
                                      c.w, c.h));
    expect_left_tool();
  }
}

// The ghost marks where the building will stand, so it stays on (7,3) while the pointer clicks
// elsewhere. The mode must compare equal afterwards, which means the clicks changed neither the
// tile nor the layout.
TEST_F(Placement, WhileTheInteriorIsEditedTheGhostStaysAndTheMapTakesNoClicks) {
  const mode::EditInterior editing{"hut", default_interior_layout(8, 10), 7, 3, 8, 10, false};
  test::reach(game.tools(), editing);
  for (const TileCoord& t : {TileCoord{1, 1}, TileCoord{12, 9}}) {
    press(t);
    release(t);
    EXPECT_EQ(game.interaction().tools.placement_hover(), (TileCoord{7, 3}));
  }
  EXPECT_EQ(game.interaction().tools.mode(), InputMode{editing});
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qm
