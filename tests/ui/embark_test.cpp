// The embark screen on a headless GUI.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "state/state.hpp"
#include "support.hpp"
#include "ui/screens/embark.hpp"

namespace qm {
namespace {

struct EmbarkScreen : ::testing::Test {
  test::HeadlessGui gui;
  SpriteSheet sheet = test::patterned_sheet(gui.textures);
  Pcg32 rng{11};
  EmbarkState embark{"Brumeveil", {{{"Ash", "Beaucart", 0}, {"Sage", "Joliot", 34}, {"Rowan", "", 5}}}};
  bool requested = false;
  std::function<void()> draw = [this] {
    ui::begin_full_window("##embark", true);
    ui::embark::draw(gui.gui, embark, sheet, rng, requested);
    ui::end_full_window();
  };
};

TEST_F(EmbarkScreen, BoxIsCentred) {
  gui.frame(draw);
  EXPECT_FLOAT_EQ(gui.rect("embark_box").min.x, 220.0f);
  EXPECT_FLOAT_EQ(gui.rect("embark_box").max.x, 980.0f);
  EXPECT_FLOAT_EQ(gui.rect("embark_box").min.y, 260.0f);
  EXPECT_FLOAT_EQ(gui.rect("embark_box").max.y, 940.0f);
}

TEST_F(EmbarkScreen, EachSpaceLeavesExactlyItsAmountBetweenTwoItems) {
  gui.frame(draw);
  const struct {
    const char* above;
    const char* below;
    float gap;
  } spaces[] = {
      {"heading", "island_label", 8.0f},
      {"separator", "columns", 16.0f},
      {"columns", "Embark!", 28.0f},
  };
  for (const auto& s : spaces) {
    EXPECT_FLOAT_EQ(gui.rect(s.below).min.y - gui.rect(s.above).max.y, s.gap) << s.above << " to " << s.below;
  }
}

TEST_F(EmbarkScreen, ArrowsWrapAroundTheThirtyFiveLooks) {
  gui.click("colonist0:previous", draw);
  EXPECT_EQ(embark.colonists[0].appearance, 34u);
  gui.click("colonist1:next", draw);
  EXPECT_EQ(embark.colonists[1].appearance, 0u);
  gui.click("colonist2:next", draw);
  EXPECT_EQ(embark.colonists[2].appearance, 6u);
}

TEST_F(EmbarkScreen, PreviewsShowEachColonistsLook) {
  const auto preview = [&](int i) {
    std::vector<test::SheetImage> found;
    for (const test::SheetImage& image : test::sheet_images(sheet))
      if (image.inside(gui.rect("colonist" + std::to_string(i) + ":preview"))) found.push_back(image);
    return found;
  };
  gui.frame(draw);
  // Appearances 0, 34 and 5 are cells (10, 1), (14, 7) and (10, 2), each shown 48 points square.
  const std::array<float, 4> looks[] = {{80, 8, 88, 16}, {112, 56, 120, 64}, {80, 16, 88, 24}};
  for (int i = 0; i < 3; ++i) {
    const std::vector<test::SheetImage> shown = preview(i);
    ASSERT_EQ(shown.size(), 1u) << i;
    EXPECT_EQ(shown[0].source, looks[i]) << i;
    EXPECT_EQ(shown[0].max.x - shown[0].min.x, 48.0f);
    EXPECT_EQ(shown[0].max.y - shown[0].min.y, 48.0f);
  }
  // The next look, 6, is cell (11, 2).
  gui.click("colonist2:next", draw);
  gui.frame(draw);
  EXPECT_EQ(preview(2).at(0).source, (std::array<float, 4>{88, 16, 96, 24}));
}

TEST_F(EmbarkScreen, DiceReRollAColonistWholeOrOnlyTheIsland) {
  Pcg32 mirror = rng;
  gui.click("colonist1:randomize", draw);
  EXPECT_EQ(embark.colonists[1], ColonistInput::random(mirror));
  const ColonistInput second = embark.colonists[1];
  gui.click("island:randomize", draw);
  EXPECT_EQ(embark.island_name, roll_island_name(mirror));
  EXPECT_EQ(embark.colonists[1], second);
}

TEST_F(EmbarkScreen, FieldsAreCutToTheirLimits) {
  embark.island_name.clear();
  gui.type("island", std::string(35, 'i'), draw);
  EXPECT_EQ(embark.island_name, std::string(30, 'i'));
  embark.colonists[0].first_name.clear();
  gui.type("colonist0:first", std::string(25, 'f'), draw);
  EXPECT_EQ(embark.colonists[0].first_name, std::string(20, 'f'));
}

TEST_F(EmbarkScreen, EmbarkNeedsTheIslandAndEveryFirstName) {
  gui.frame(draw);
  EXPECT_TRUE(gui.has("Embark!"));
  embark.colonists[2].last_name = "   ";
  gui.frame(draw);
  EXPECT_TRUE(gui.has("Embark!"));
  embark.colonists[1].first_name = "  ";
  gui.frame(draw);
  EXPECT_FALSE(gui.has("Embark!"));
  EXPECT_TRUE(gui.has("embark_hint"));
  embark.colonists[1].first_name = "Sage";
  embark.island_name = " \t";
  gui.frame(draw);
  EXPECT_FALSE(gui.has("Embark!"));
  embark.island_name = "Brumeveil";
  gui.click("Embark!", draw);
  EXPECT_TRUE(requested);
}

TEST(EmbarkMessage, NamesAreTrimmedAndLooksBecomeCells) {
  const EmbarkState e{" Île-Moraine ", {{{" Ash", "Beaucart ", 0}, {"Sage", "   ", 6}, {"Mérose", "Joliot", 34}}}};
  const msg::InitializeNewPlayer m = ui::embark::initialize_message(e);
  EXPECT_EQ(m.island_name, "Île-Moraine");
  EXPECT_EQ(m.colonists,
            (std::vector<ColonistSetup>{{"Ash", "Beaucart", 10, 1}, {"Sage", "", 11, 2}, {"Mérose", "Joliot", 14, 7}}));
}

TEST(EmbarkLayout, ColumnsHaveLowerBounds) {
  const auto narrow = ui::embark::column_layout(200.0f, 8.0f);
  EXPECT_FLOAT_EQ(narrow.column, 80.0f);
  EXPECT_FLOAT_EQ(narrow.name_field, 40.0f);
  const auto wide = ui::embark::column_layout(744.0f, 8.0f);
  EXPECT_FLOAT_EQ(wide.column, 242.666672f);
  EXPECT_FLOAT_EQ(wide.name_field, wide.column - 36.0f - 8.0f);
}

}  // namespace
}  // namespace qm
