// The HUD bar: its texts, the frame-rate meter, and the rename button on a headless GUI.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/network.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/hud.hpp"

namespace qm {
namespace {

// Works out as 200 ticks an hour, 4800 a day, 72000 a season of 15 days and 288000 a year. Minutes
// stay at 00 because the label counts whole hours, so 199 still reads 00:00. In the last case only
// the year is capped; season, day and hour still come from the remainder, 111615 ticks into the
// year.
TEST(HudTexts, ClockLabel) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "Y1 Spring 1 00:00"},
      {199, "Y1 Spring 1 00:00"},
      {200, "Y1 Spring 1 01:00"},
      {4800, "Y1 Spring 2 00:00"},
      {72000, "Y1 Summer 1 00:00"},
      {287999, "Y1 Winter 15 23:00"},
      {288000, "Y2 Spring 1 00:00"},
      // The year saturates instead of wrapping.
      {std::numeric_limits<uint64_t>::max(), "Y4294967295 Summer 9 06:00"},
  };
  for (const auto& [tick, text] : cases) EXPECT_EQ(ui::hud::clock_label(tick), text) << tick;
}

// Seconds are cut, not rounded (59.99 gives 0:59), and minutes run on past an hour (4000 s gives
// 66:40). Ended wins over paused. A negative time reads as 0:00, and an infinite duration is held
// at 1e15 seconds.
TEST(HudTexts, ReplayLabelSaysHowFarOfHowLongAndWhetherPausedOrEnded) {
  struct Case {
    double seconds, duration;
    bool paused, ended;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 0.0, false, false, "Replay 0:00 / 0:00"},
      {59.99, 61.0, false, false, "Replay 0:59 / 1:01"},
      {125.0, 4000.0, true, false, "Replay 2:05 / 66:40 (paused)"},
      {61.0, 61.0, false, true, "Replay ended"},
      {61.0, 61.0, true, true, "Replay ended"},
      {-3.0, std::numeric_limits<double>::infinity(), false, false, "Replay 0:00 / 16666666666666:40"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::hud::replay_label(c.seconds, c.duration, c.paused, c.ended), c.text);
}

// The steps build on each other: the area is first missing from the cache, then cached without a
// name, then named. The last id has no cached area, so the label comes from the id again.
TEST(HudTexts, AreaLabelPrefersTheDisplayNameElseStripsEveryMapPrefix) {
  GameState game;
  mirror(game).active_area_id = "map_abc_map_7";
  EXPECT_EQ(ui::hud::area_label(game), "abc_7");  // no cached area
  mirror(game).areas[mirror(game).active_area_id] = {};
  EXPECT_EQ(ui::hud::area_label(game), "abc_7");  // cached, no name
  mirror(game).areas[mirror(game).active_area_id].map_display_name = "Brumeveil";
  EXPECT_EQ(ui::hud::area_label(game), "Brumeveil");
  mirror(game).active_area_id = "mmap__";  // a removal must not join the rest into a new "map_"
  EXPECT_EQ(ui::hud::area_label(game), "m_");
}

// The rate is padded to three characters and held at 999, so its width stays the same. 7.25 is an
// exact tie in binary and prints as 7.2.
TEST(HudTexts, StatisticsLabel) {
  EXPECT_EQ(ui::hud::statistics_label(0, 3.0f, 0), "0 ent | 3.0x |   0fps");
  EXPECT_EQ(ui::hud::statistics_label(12345, 7.25f, 60), "12345 ent | 7.2x |  60fps");
  EXPECT_EQ(ui::hud::statistics_label(1, 8.0f, 1000), "1 ent | 8.0x | 999fps");
}

// The third frame brings the sum to 0.065 s, and 1 / 0.025 gives 40, where an average over the
// three frames would give about 46. The sum then goes back to zero with no remainder carried over.
TEST(HudTexts, FrameRateChangesOnlyOnceAFifthOfATenthHasGathered) {
  ui::hud::FrameRateMeter meter;
  ui::hud::advance(meter, 0.02);
  ui::hud::advance(meter, 0.02);
  EXPECT_EQ(meter.shown, 0u);  // 0.04 s gathered
  ui::hud::advance(meter, 0.025);
  EXPECT_EQ(meter.shown, 40u);  // the rate of the last frame, not the average
  EXPECT_EQ(meter.accumulator, 0.0f);

  const std::pair<double, uint32_t> odd[] = {
      {0.1, 10u},
      {-0.1, 0u},
      {std::numeric_limits<double>::quiet_NaN(), 0u},
      {std::numeric_limits<double>::infinity(), 0u},
  };
  for (const auto& [seconds, rate] : odd) {
    ui::hud::FrameRateMeter m;
    // Starts with a full second gathered, so a single call is enough to update: 0.1 s gives 10. A
    // negative, NaN or infinite frame time leaves 0 on show.
    m.accumulator = 1.0f;
    ui::hud::advance(m, seconds);
    EXPECT_EQ(m.shown, rate) << seconds;
  }
}

// The player is known and the active area has a name but no owner, so each test decides whose map
// it is.
struct HudBar : test::PanelHarness {
  std::function<void()> draw = drawing(ui::hud::draw);
  HudBar() {
    mirror(game).my_player_id = "p1";
    mirror(game).active_area_id = "map_1";
    mirror(game).areas["map_1"].map_display_name = "Brumeveil";
  }
};

TEST_F(HudBar, RenameButtonOnlyOnAnOwnMapAndItOpensTheDialogWithTheName) {
  gui.frame(draw);
  EXPECT_FALSE(gui.has("hud.rename"));
  mirror(game).areas["map_1"].map_owner_id = "someone else";
  gui.frame(draw);
  EXPECT_FALSE(gui.has("hud.rename"));

  // Ownership is compared with my_player_id, so neither an unset owner nor another player's id
  // brings up the button; only this assignment does.
  mirror(game).areas["map_1"].map_owner_id = "p1";
  gui.click("hud.rename", draw);
  ASSERT_TRUE(game.panels().rename_dialog);
  // The dialog opens with the area's id and its present name already filled in.
  EXPECT_EQ(*game.panels().rename_dialog, (RenameDialog{"map_1", "Brumeveil"}));
  EXPECT_FLOAT_EQ(gui.rect("hud.rename").max.y - gui.rect("hud.rename").min.y, ImGui::GetFrameHeight());
  EXPECT_LE(gui.rect("hud.rename").max.y, ui::hud::kHeight);
}

}  // namespace
}  // namespace qm
