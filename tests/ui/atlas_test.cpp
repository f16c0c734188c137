// The sheet's GUI copy, regions of it, and the sprite widgets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support.hpp"
#include "ui/gui_draw.hpp"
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

TEST(SheetUpload, TheWorldGetsThePixelsAsTheyAreAndTheGuiPremultiplied) {
  test::FakeTextures textures;
  const std::vector<uint8_t> rgba{255, 0, 0, 0, 10, 20, 30, 255, 200, 100, 50, 128, 1, 2, 3, 4};
  const std::optional<SpriteSheet> sheet = ui::upload_sprite_sheet(textures, 2, 2, rgba);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(textures.created, 2);
  EXPECT_EQ(sheet->width, 2u);
  EXPECT_EQ(sheet->height, 2u);
  EXPECT_EQ(fake(sheet->texture).pixels, rgba);
  EXPECT_EQ(fake(sheet->gui_texture).pixels,
            (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 255, 100, 50, 25, 128, 0, 0, 0, 4}));
  EXPECT_EQ(fake(sheet->gui_texture).w, 2u);
  EXPECT_EQ(fake(sheet->gui_texture).h, 2u);

  // Too few pixels for the size: nothing is uploaded at all.
  EXPECT_FALSE(ui::upload_sprite_sheet(textures, 2, 3, rgba));
  EXPECT_EQ(textures.created, 2);
}

// The region's pixels in the sheet (left, top, right, bottom), or none.
std::optional<std::array<float, 4>> pixels_of(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w,
                                              uint32_t h) {
  const std::optional<ui::SheetRegion> region = ui::sheet_region(sheet, cx, cy, w, h);
  if (!region) return std::nullopt;
  EXPECT_EQ(region->texture, ui::texture_id(*sheet.gui_texture));
  const std::array<float, 4> exact{
      region->uv_min.x * static_cast<float>(sheet.width), region->uv_min.y * static_cast<float>(sheet.height),
      region->uv_max.x * static_cast<float>(sheet.width), region->uv_max.y * static_cast<float>(sheet.height)};
  std::array<float, 4> pixels{};
  for (size_t i = 0; i < 4; ++i) {
    pixels[i] = std::round(exact[i]);
    // A hair inside the region's pixels, so nearest-neighbour sampling never reaches its neighbours.
    const float inwards = i < 2 ? exact[i] - pixels[i] : pixels[i] - exact[i];
    EXPECT_GT(inwards, 0.0f) << i;
    EXPECT_LE(inwards, 1.0f / 64.0f) << i;
  }
  return pixels;
}

TEST(SheetRegions, CellsOfEightPixelsClippedToTheSheet) {
  test::FakeTextures textures;
  const SpriteSheet sheet = test::patterned_sheet(textures);  // 32 x 32 cells, 256 pixels square
  using Pixels = std::optional<std::array<float, 4>>;
  const struct {
    uint32_t cx, cy, w, h;
    Pixels pixels;
  } cases[] = {
      {3, 5, 2, 3, std::array<float, 4>{24, 40, 40, 64}},
      {0, 0, 32, 32, std::array<float, 4>{0, 0, 256, 256}},
      // Reaching past the edge: only the part inside.
      {30, 31, 4000000000u, 4000000000u, std::array<float, 4>{240, 248, 256, 256}},
      // Without width or height, wholly outside, or far enough out to wrap in 32 bits: nothing.
      {1, 1, 0, 1, std::nullopt},
      {1, 1, 1, 0, std::nullopt},
      {32, 0, 1, 1, std::nullopt},
      {0, 32, 1, 1, std::nullopt},
      {0x20000000, 0, 4, 4, std::nullopt},
      {0, 0x20000000, 4, 4, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixels_of(sheet, c.cx, c.cy, c.w, c.h), c.pixels) << c.cx << "," << c.cy << " " << c.w << "x" << c.h;
  }
  // A sheet without its GUI copy has no regions.
  SpriteSheet bare = sheet;
  bare.gui_texture.reset();
  EXPECT_FALSE(ui::sheet_region(bare, 0, 0, 1, 1));
}

TEST(SpriteWidgets, ImageSizeFollowsTheRegionAndButtonsKeepTheirSquare) {
  test::HeadlessGui h;
  SpriteSheet sheet = test::patterned_sheet(h.textures);
  ImVec2 image{};
  ImVec2 button{};
  ImVec2 placeholder{};
  bool placeholder_clicked = false;
  auto draw = [&] {
    ImGui::Begin("w");
    ui::sprite_image(sheet, 1, 1, 2, 3);
    image = ImGui::GetItemRectSize();
    ui::mark_item("image");
    ui::toggleable_sprite_button(sheet, "tb:list", 24.0f, 3, 31, true, "Population list");
    button = ImGui::GetItemRectSize();
    ui::mark_item("button");
    if (ui::toggleable_sprite_button(sheet, "tb:none", 24.0f, 40, 40, false, "no sprite")) placeholder_clicked = true;
    placeholder = ImGui::GetItemRectSize();
    ui::mark_item("placeholder");
    ImGui::End();
  };
  h.frame(draw);
  h.frame(draw);  // a new window shows from its second frame
  EXPECT_FLOAT_EQ(image.x, 16.0f);
  EXPECT_FLOAT_EQ(image.y, 24.0f);
  EXPECT_FLOAT_EQ(button.x, 40.0f);  // 24 plus twice the 8-point horizontal padding
  EXPECT_FLOAT_EQ(button.y, 40.0f);
  EXPECT_FLOAT_EQ(placeholder.x, 24.0f);

  // Each sprite is its region of the sheet's GUI copy, untinted and blended premultiplied: the image
  // over its whole item, the button's centred in its square; the placeholder draws none.
  const std::vector<test::SheetImage> drawn = test::sheet_images(sheet);
  ASSERT_EQ(drawn.size(), 2u);
  const ui::ItemRect image_rect = h.rect("image");
  EXPECT_EQ(drawn[0].source, (std::array<float, 4>{8, 8, 24, 32}));
  EXPECT_EQ(drawn[0].min.x, image_rect.min.x);
  EXPECT_EQ(drawn[0].min.y, image_rect.min.y);
  EXPECT_EQ(drawn[0].max.x, image_rect.max.x);
  EXPECT_EQ(drawn[0].max.y, image_rect.max.y);
  const ui::ItemRect button_rect = h.rect("button");
  EXPECT_EQ(drawn[1].source, (std::array<float, 4>{24, 248, 32, 256}));
  EXPECT_EQ(drawn[1].min.x, button_rect.min.x + 8.0f);
  EXPECT_EQ(drawn[1].min.y, button_rect.min.y + 8.0f);
  EXPECT_EQ(drawn[1].max.x, button_rect.max.x - 8.0f);
  EXPECT_EQ(drawn[1].max.y, button_rect.max.y - 8.0f);
  for (const test::SheetImage& d : drawn) {
    EXPECT_EQ(d.tint, IM_COL32_WHITE);
    EXPECT_TRUE(d.premultiplied);
  }

  h.click("placeholder", draw);
  EXPECT_TRUE(placeholder_clicked);
}

TEST(SpriteWidgets, LabelledButtonsAreKnownByTheirIdsAndShowTheirWholeLabels) {
  test::HeadlessGui h;
  SpriteSheet sheet = test::patterned_sheet(h.textures);
  const struct {
    const char* id;
    const char* label;
  } rows[] = {{"et:berry:1", "Take"}, {"et:berry:2", "Take"}, {"et:rock", "Rock##2"}, {"et:log", "Log###3"}};
  std::vector<int> clicks(std::size(rows));
  auto draw = [&] {
    ImGui::Begin("list");
    for (size_t i = 0; i < std::size(rows); ++i) {
      if (ui::button_with_label(sheet, rows[i].id, 1, 1, 1, 1, rows[i].label)) ++clicks[i];
      ui::mark_item(rows[i].id);
    }
    ImGui::End();
  };
  std::vector<int> expected(std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    h.click(rows[i].id, draw);
    ++expected[i];
    EXPECT_EQ(clicks, expected) << "after clicking " << rows[i].id;
    EXPECT_EQ(h.drawn_text(rows[i].id), rows[i].label);
  }
}

}  // namespace
}  // namespace qm
