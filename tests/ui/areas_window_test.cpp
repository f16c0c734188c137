// The areas window on a headless GUI: its rows, and looking at an area from the cache or the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"
#include "ui/components/areas_window.hpp"

namespace qm {
namespace {

// What drawn_text reads of `text`: no underscores, which sit on the bottom edge of the line where
// it does not look.
std::string seen(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '_') out += c;
  return out;
}

struct AreasWindow : test::PanelHarness {
  std::function<void()> draw = drawing(ui::areas_window::draw);
  AreasWindow() {
    PanelAccess::of(game).layout.debug_tools = true;
    PanelAccess::of(game).layout.areas = true;
    mirror(game).debug_area_ids = {"map_a", "map_b", "c"};
    mirror(game).active_area_id = "map_b";
    mirror(game).areas["map_a"] = test::area_with({});
    mirror(game).areas["map_b"] = test::area_with({});
  }
  void open() {
    gui.frame(draw);
    gui.frame(draw);
  }
};

TEST_F(AreasWindow, ShownOnlyWhileTheDebugToolsAreOnAndItIsOpen) {
  struct Case {
    bool debug, open, shown;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    PanelAccess::of(game).layout.debug_tools = c.debug;
    PanelAccess::of(game).layout.areas = c.open;
    gui.frame(draw);
    gui.frame(draw);  // a window appearing lays out its rows from its second frame
    EXPECT_EQ(gui.has("areas.refresh"), c.shown) << c.debug << c.open;
    EXPECT_EQ(gui.has("areas.row:c"), c.shown) << c.debug << c.open;
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(AreasWindow, RefreshAsksForTheAreas) {
  mirror(game).debug_area_ids.clear();
  open();
  EXPECT_FALSE(gui.has("areas.row:c"));
  gui.click("areas.refresh", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GetDebugWorldMeta{}}));
}

TEST_F(AreasWindow, TheActiveAreaIsPointedAtAndHasNoViewButton) {
  open();
  EXPECT_EQ(gui.drawn_text("areas.row:map_b"), seen(">map_b"));
  EXPECT_FALSE(gui.has("areas.view:map_b"));
  EXPECT_EQ(gui.drawn_text("areas.row:map_a"), seen("map_a"));  // ids as the server sent them
  EXPECT_TRUE(gui.has("areas.view:map_a"));
  EXPECT_TRUE(gui.has("areas.view:c"));
}

TEST_F(AreasWindow, WithoutAnActiveAreaEveryRowHasAView) {
  mirror(game).active_area_id.clear();
  mirror(game).debug_area_ids.push_back("");
  open();
  for (const std::string& id : mirror(game).debug_area_ids) {
    EXPECT_TRUE(gui.has("areas.view:" + id)) << id;
    EXPECT_EQ(gui.drawn_text("areas.row:" + id), seen(id));
  }
}

TEST_F(AreasWindow, ViewOnACachedAreaSwitchesAtOnce) {
  (void)game.select_clicked(TileCoord{2, 3}, game.selected_id());
  (void)game.select_entity("x", std::nullopt);
  test::reach(game.tools(), mode::EditInterior{"house", {}, 4, 5, 8, 10, false});  // its tile is on map_b
  open();
  gui.click("areas.view:map_a", draw);
  EXPECT_EQ(game.world().active_area_id, "map_a");
  EXPECT_EQ(game.interaction().tools.mode(), InputMode(mode::Normal{}));
  EXPECT_FALSE(game.interaction().selection.last_click_tile());
  EXPECT_EQ(game.selected_id(), std::optional<std::string>("x"));
  EXPECT_TRUE(sent().empty());
  // The rows follow in the next frame.
  gui.frame(draw);
  EXPECT_EQ(gui.drawn_text("areas.row:map_a"), seen(">map_a"));
  EXPECT_TRUE(gui.has("areas.view:map_b"));
}

TEST_F(AreasWindow, ViewOnAnAreaNotCachedAsksTheServer) {
  (void)game.select_clicked(TileCoord{2, 3}, game.selected_id());
  open();
  gui.click("areas.view:c", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GoToArea{"c"}}));
  EXPECT_EQ(game.world().active_area_id, "map_b");
  EXPECT_TRUE(game.interaction().selection.last_click_tile());
}

// Ids are whatever the server sent: empty, huge, alike, or holding ImGui's own "##".
TEST_F(AreasWindow, AnyIdGetsARowAndAButtonOfItsOwn) {
  const std::string huge(1000, 'x');
  mirror(game).debug_area_ids = {"", "a##b", "a##c", huge, "dup", "dup"};
  mirror(game).active_area_id.clear();
  open();
  for (const std::string& id : {std::string(""), std::string("a##c"), huge, std::string("dup")}) {
    gui.click("areas.view:" + id, draw);
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GoToArea{id}})) << id.substr(0, 8);
  }
  // The long id is cut so its button stays inside the window.
  EXPECT_LT(gui.rect("areas.view:" + huge).max.x, gui.rect("areas.refresh").min.x + 260.0f);
}

TEST_F(AreasWindow, TenThousandAreasLayOutOnlyTheShownRows) {
  mirror(game).debug_area_ids.clear();
  for (int i = 0; i < 10'000; ++i) mirror(game).debug_area_ids.push_back(fmt::format("map_{:05}", i));
  mirror(game).active_area_id = "map_00001";
  open();
  int shown = 0;
  float bottom = 0.0f;
  for (const std::string& id : mirror(game).debug_area_ids) {
    if (!gui.has("areas.row:" + id)) continue;
    ++shown;
    bottom = std::max(bottom, gui.rect("areas.row:" + id).max.y);
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 40);
  EXPECT_LT(bottom - gui.rect("areas.refresh").min.y, 480.0f);  // the list scrolls rather than grows
  EXPECT_EQ(gui.drawn_text("areas.row:map_00001"), seen(">map_00001"));
  gui.click("areas.view:map_00002", draw);
  EXPECT_EQ(sent(), (std::vector<ClientMessage>{msg::GoToArea{"map_00002"}}));
}

}  // namespace
}  // namespace qm
