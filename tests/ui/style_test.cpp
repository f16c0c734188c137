// The one GUI style's fonts, as the rest of the client finds them.
#include <gtest/gtest.h>

#include "support.hpp"
#include "ui/gui_draw.hpp"

namespace qm {
namespace {

TEST(Fonts, WorldTextFindsTheFontBakedLargeForIt) {
  test::HeadlessGui gui;
  ASSERT_NE(gui.gui.fonts.world, nullptr);
  EXPECT_EQ(ui::world_font(), gui.gui.fonts.world);
  EXPECT_EQ(ui::world_font()->FontSize, ui::kWorldTextSize);
  EXPECT_NE(ui::world_font(), ImGui::GetIO().FontDefault);
}

}  // namespace
}  // namespace qm
