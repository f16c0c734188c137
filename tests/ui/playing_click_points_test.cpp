// The playing screen's points that the end-to-end test clicks: each must lie on its widget.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../client/fixtures.hpp"
#include "app/panel_access.hpp"
#include "net/network.hpp"
#include "panel_harness.hpp"
#include "shared/interior_layout.hpp"
#include "sync/mirror_access.hpp"
#include "tool_steps.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/interior_editor.hpp"

namespace qm {
namespace {

struct PlayingChrome : test::PanelHarness {
  nlohmann::json points = nlohmann::json::parse(std::ifstream(QM_SOURCE_DIR "/tests/e2e/click_points.json"));
  std::function<void()> draw = drawing(ui::draw_game_chrome);

  PlayingChrome() {
    // As on the end-to-end test's first map: the player's own island with its three colonists.
    mirror(game).my_player_id = "Ada";
    mirror(game).active_area_id = "map_ada";
    mirror(game).areas["map_ada"] =
        test::area_with({test::pawn("e1", "map_ada", 32, 32, "Ada"), test::pawn("e2", "map_ada", 33, 32, "Ada"),
                         test::pawn("e3", "map_ada", 32, 33, "Ada")});
    mirror(game).areas["map_ada"].map_owner_id = "Ada";
    mirror(game).areas["map_ada"].map_display_name = "Testholm";
    mirror(game).my_colonist_ids = {"e1", "e2", "e3"};
  }

  // Whether the named point of the end-to-end test lies inside the marked widget of the last frame.
  ::testing::AssertionResult on_widget(const char* point, const char* widget) const {
    if (!gui.has(widget)) return ::testing::AssertionFailure() << "no widget marked " << widget;
    const ui::ItemRect r = gui.rect(widget);
    const float x = points[point][0];
    const float y = points[point][1];
    if (x > r.min.x && x < r.max.x && y > r.min.y && y < r.max.y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << point << " (" << x << ", " << y << ") lies outside (" << r.min.x << ", "
                                         << r.min.y << ") to (" << r.max.x << ", " << r.max.y << ")";
  }
};

// The button sits left of the statistics label, whose width changes with the entity count, the
// zoom and the frame rate: the point must hit it whatever they show.
TEST_F(PlayingChrome, RenameButtonPointHoldsForEveryStatisticsWidth) {
  AreaCache& area = mirror(game).areas["map_ada"];
  for (const size_t entities : {3u, 99u, 314u, 999u, 1000u, 9999u}) {
    for (size_t i = area.entities.size(); i < entities; ++i) {
      const std::string id = "f" + std::to_string(i);
      area.entities.put(id, test::entity(id, "map_ada", 0, 0));
    }
    for (const float zoom : {3.0f, 4.0f, 8.0f}) {
      for (const uint32_t fps : {0u, 1u, 44u, 111u, 888u, 999u}) {
        game.camera().zoom_to(zoom);
        frames_per_second = fps;
        gui.frame(draw);
        gui.frame(draw);
        EXPECT_TRUE(on_widget("hud.rename", "hud.rename"))
            << entities << " entities, zoom " << zoom << ", " << fps << " fps";
      }
    }
  }
}

TEST_F(PlayingChrome, RenameDialogPointsLieOnTheFieldAndApply) {
  gui.click("hud.rename", draw);
  ASSERT_TRUE(game.panels().rename_dialog);
  gui.frame(draw);  // an auto-sized window takes a frame to find its size
  gui.frame(draw);
  EXPECT_TRUE(on_widget("rename.name", "rename.name"));
  EXPECT_TRUE(on_widget("rename.apply", "rename.apply"));
}

// The toolbar's buttons stand still whatever the flyout shows.
TEST_F(PlayingChrome, ToolbarAndZoneToolPointsLieOnTheirButtons) {
  PanelAccess::of(game).layout.flyout = OpenPanel::Zones;
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_TRUE(on_widget("toolbar.zones", "toolbar.tb:zones"));
  EXPECT_TRUE(on_widget("toolbar.save", "toolbar.tb:save"));
  EXPECT_TRUE(on_widget("zones.stockpile", "fly:zone:stockpile"));
}

// The build list as the sandbox world sends it, sorted by name: Bed, House, Hut, Portal, Stone
// wall, Stove, Wooden wall, Workbench.
TEST_F(PlayingChrome, BuildListPointsLieOnTheirRows) {
  const std::vector<std::tuple<const char*, const char*, uint32_t, uint32_t, bool, bool>> sandbox = {
      {"wall", "Wooden wall", 1, 1, false, true}, {"stone_wall", "Stone wall", 1, 1, false, true},
      {"bed", "Bed", 1, 2, false, false},         {"workbench", "Workbench", 2, 1, false, false},
      {"stove", "Stove", 1, 1, false, false},     {"hut", "Hut", 2, 2, true, false},
      {"house", "House", 3, 2, true, false},      {"portal", "Portal", 1, 1, false, false}};
  std::vector<BuildableInfo> list;
  for (const auto& [id, name, w, h, interior, drag] : sandbox) {
    BuildableInfo info;
    info.id = id;
    info.name = name;
    info.requirements = {{EntityType{"Log"}, 12}, {EntityType{"Plank"}, 8}};
    info.width = info.render_w = w;
    info.height = info.render_h = h;
    info.creates_interior = interior;
    info.sprite_x = 3;
    info.sprite_y = 3;
    info.drag_to_build = drag;
    list.push_back(info);
  }
  mirror(game).buildables = list;
  PanelAccess::of(game).layout.flyout = OpenPanel::BuildList;
  gui.frame(draw);
  gui.frame(draw);
  EXPECT_TRUE(on_widget("build.wall", "build:wall"));
  EXPECT_TRUE(on_widget("build.house", "build:house"));
}

// The house's 8 x 10 interior, its editor in the place it first takes on a 1200-point screen.
TEST_F(PlayingChrome, InteriorEditorPointsLieOnTheirWidgetsAndCells) {
  test::reach(game.tools(), mode::EditInterior{"house", default_interior_layout(8, 10), 40, 40, 8, 10, false});
  const auto editor = drawing(ui::interior_editor::draw);
  gui.frame(editor);
  gui.frame(editor);
  EXPECT_TRUE(on_widget("interior.door", "interior.door"));
  EXPECT_TRUE(on_widget("interior.place", "interior.place"));
  ASSERT_TRUE(gui.has("interior.grid"));
  const ui::ItemRect grid = gui.rect("interior.grid");
  const auto cell = ui::interior_editor::cell_at(points["interior.cell_0_4"][0], points["interior.cell_0_4"][1],
                                                 grid.min.x, grid.min.y, 8, 10);
  EXPECT_EQ(cell, (std::optional<ui::interior_editor::Cell>(ui::interior_editor::Cell{0, 4})))
      << "grid at (" << grid.min.x << ", " << grid.min.y << ")";
}

}  // namespace
}  // namespace qm
