// The playing screen's points that the end-to-end test clicks: each must lie on its widget.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../client/fixtures.hpp"
#include "network.hpp"
#include "panel_harness.hpp"
#include "ui/components/game_chrome.hpp"

namespace qm {
namespace {

struct PlayingChrome : test::PanelHarness {
  nlohmann::json points = nlohmann::json::parse(std::ifstream(QM_SOURCE_DIR "/tests/e2e/click_points.json"));
  std::function<void()> draw = drawing(ui::draw_game_chrome);

  PlayingChrome() {
    // As on the end-to-end test's first map: the player's own island with its three colonists.
    game.my_player_id = "Ada";
    game.active_area_id = "map_ada";
    game.areas["map_ada"] = test::area_with({test::pawn("e1", "map_ada", 32, 32, "Ada"),
                                             test::pawn("e2", "map_ada", 33, 32, "Ada"),
                                             test::pawn("e3", "map_ada", 32, 33, "Ada")});
    game.areas["map_ada"].map_owner_id = "Ada";
    game.areas["map_ada"].map_display_name = "Testholm";
    game.my_colonist_ids = {"e1", "e2", "e3"};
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
  AreaCache& area = game.areas["map_ada"];
  for (const size_t entities : {3u, 99u, 314u, 999u, 1000u, 9999u}) {
    for (size_t i = area.entities.size(); i < entities; ++i) {
      const std::string id = "f" + std::to_string(i);
      area.entities.emplace(id, test::entity(id, "map_ada", 0, 0));
    }
    for (const float zoom : {3.0f, 4.0f, 8.0f}) {
      for (const uint32_t fps : {0u, 1u, 44u, 111u, 888u, 999u}) {
        game.zoom = zoom;
        game.frame_rate.shown = fps;
        gui.frame(draw);
        gui.frame(draw);
        EXPECT_TRUE(on_widget("hud.rename", "hud.rename")) << entities << " entities, zoom " << zoom << ", " << fps
                                                            << " fps";
      }
    }
  }
}

TEST_F(PlayingChrome, RenameDialogPointsLieOnTheFieldAndApply) {
  gui.click("hud.rename", draw);
  ASSERT_TRUE(game.rename_dialog);
  gui.frame(draw);  // an auto-sized window takes a frame to find its size
  gui.frame(draw);
  EXPECT_TRUE(on_widget("rename.name", "rename.name"));
  EXPECT_TRUE(on_widget("rename.apply", "rename.apply"));
}

}  // namespace
}  // namespace qm
