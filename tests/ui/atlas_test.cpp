// Cutting GUI sprites out of the sheet, the sprite cache, and the sprite widgets.
#include <gtest/gtest.h>

#include "support.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/widgets/atlas_sprite.hpp"

namespace qm {
namespace {

const test::FakeTexture& fake(const TextureRef& t) { return dynamic_cast<const test::FakeTexture&>(*t); }

TEST(Premultiply, ScalesColourByAlpha) {
  std::vector<uint8_t> pixels{255, 0, 0, 0, 10, 20, 30, 255, 200, 100, 50, 128};
  ui::premultiply(pixels.data(), 3);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 255, 100, 50, 25, 128}));
}

struct Atlas : ::testing::Test {
  test::FakeTextures textures;
  ui::Gui gui{textures, {}, {}};
  SpriteSheet sheet = test::patterned_sheet(textures);
  SpriteCache cache;
  int created_before = textures.created;
};

TEST_F(Atlas, ARegionBecomesAnEightPixelPerCellTexture) {
  const TextureRef t = ui::texture_for_atlas_region(gui, sheet, cache, "et:hut", 3, 5, 2, 3);
  ASSERT_TRUE(t);
  EXPECT_EQ(fake(t).w, 16u);
  EXPECT_EQ(fake(t).h, 24u);
  EXPECT_EQ(fake(t).name, "et:hut");
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &fake(t).pixels[(y * 16 + x) * 4];
    return std::vector<uint8_t>(p, p + 4);
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{3, 5, 7, 255}));
  EXPECT_EQ(pixel(15, 23), (std::vector<uint8_t>{4, 7, 7, 255}));
}

TEST_F(Atlas, TheCacheServesAKeyOnceAndKeepsItsFirstRegion) {
  const TextureRef first = ui::texture_for_atlas_region(gui, sheet, cache, "tb:save", 0, 30, 1, 1);
  const TextureRef again = ui::texture_for_atlas_region(gui, sheet, cache, "tb:save", 5, 5, 1, 1);
  EXPECT_EQ(first, again);
  EXPECT_EQ(textures.created, created_before + 1);
  const TextureRef other = ui::texture_for_atlas_region(gui, sheet, cache, "fly:zone:stockpile", 0, 30, 1, 1);
  EXPECT_NE(first, other);
  EXPECT_EQ(fake(first).pixels, fake(other).pixels);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(Atlas, EmptyOrOutsideRegionsYieldNothing) {
  EXPECT_FALSE(ui::texture_for_atlas_region(gui, sheet, cache, "w0", 1, 1, 0, 1));
  EXPECT_FALSE(ui::texture_for_atlas_region(gui, sheet, cache, "h0", 1, 1, 1, 0));
  EXPECT_FALSE(ui::texture_for_atlas_region(gui, sheet, cache, "far", 32, 0, 1, 1));
  EXPECT_FALSE(ui::texture_for_atlas_region(gui, sheet, cache, "wrap", 0x20000000, 0, 4, 4));
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(textures.created, created_before);
}

TEST_F(Atlas, ARegionReachingPastTheEdgeIsClippedToTheSheet) {
  const TextureRef t = ui::texture_for_atlas_region(gui, sheet, cache, "edge", 30, 31, 4000000000u, 4000000000u);
  ASSERT_TRUE(t);
  EXPECT_EQ(fake(t).w, 16u);
  EXPECT_EQ(fake(t).h, 8u);
  EXPECT_EQ(fake(t).pixels.size(), 16u * 8u * 4u);
}

TEST(SpriteWidgets, ImageSizeFollowsTheRegionAndButtonsKeepTheirSquare) {
  test::HeadlessGui h;
  SpriteSheet sheet = test::patterned_sheet(h.textures);
  SpriteCache cache;
  ImVec2 image{};
  ImVec2 button{};
  ImVec2 placeholder{};
  bool placeholder_clicked = false;
  auto draw = [&] {
    ImGui::Begin("w");
    ui::sprite_image(h.gui, sheet, cache, "et:x", 1, 1, 2, 3);
    image = ImGui::GetItemRectSize();
    ui::toggleable_sprite_button(h.gui, sheet, cache, "tb:list", 24.0f, 3, 31, true, "Population list");
    button = ImGui::GetItemRectSize();
    if (ui::toggleable_sprite_button(h.gui, sheet, cache, "tb:none", 24.0f, 40, 40, false, "no sprite"))
      placeholder_clicked = true;
    placeholder = ImGui::GetItemRectSize();
    ui::mark_item("placeholder");
    ImGui::End();
  };
  h.frame(draw);
  EXPECT_FLOAT_EQ(image.x, 16.0f);
  EXPECT_FLOAT_EQ(image.y, 24.0f);
  EXPECT_FLOAT_EQ(button.x, 40.0f);  // 24 plus twice the 8-point horizontal padding
  EXPECT_FLOAT_EQ(button.y, 40.0f);
  EXPECT_FLOAT_EQ(placeholder.x, 24.0f);
  h.click("placeholder", draw);
  EXPECT_TRUE(placeholder_clicked);
}

TEST(SpriteWidgets, LabelledButtonsAreKnownByTheirKeysAndShowTheirWholeLabels) {
  test::HeadlessGui h;
  SpriteSheet sheet = test::patterned_sheet(h.textures);
  SpriteCache cache;
  const struct {
    const char* key;
    const char* label;
  } rows[] = {{"et:berry:1", "Take"}, {"et:berry:2", "Take"}, {"et:rock", "Rock##2"}, {"et:log", "Log###3"}};
  std::vector<int> clicks(std::size(rows));
  auto draw = [&] {
    ImGui::Begin("list");
    for (size_t i = 0; i < std::size(rows); ++i) {
      if (ui::button_with_label(h.gui, sheet, cache, rows[i].key, 1, 1, 1, 1, rows[i].label)) ++clicks[i];
      ui::mark_item(rows[i].key);
    }
    ImGui::End();
  };
  std::vector<int> expected(std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    h.click(rows[i].key, draw);
    ++expected[i];
    EXPECT_EQ(clicks, expected) << "after clicking " << rows[i].key;
    EXPECT_EQ(h.drawn_text(rows[i].key), rows[i].label);
  }
}

}  // namespace
}  // namespace qm
