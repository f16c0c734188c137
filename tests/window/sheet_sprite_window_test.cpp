// GUI sprites in a real window: a region of the sheet's GUI copy, drawn at scales and offsets that put
// its edges between pixels, shows exactly what a texture of that region alone shows, pixel for
// pixel, so no texel of a neighbouring cell ever bleeds in.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.hpp"
#include "ui/gui_draw.hpp"
#include "ui/spritesheet_atlas.hpp"
#include "ui/style.hpp"

namespace qm {
namespace {

constexpr uint32_t kSheetSide = 64;  // 8 x 8 cells

// Every texel its own colour, so any texel shown in the wrong place shows.
std::vector<uint8_t> distinct_texels() {
  std::vector<uint8_t> rgba(size_t{kSheetSide} * kSheetSide * 4);
  for (uint32_t y = 0; y < kSheetSide; ++y) {
    for (uint32_t x = 0; x < kSheetSide; ++x) {
      uint8_t* p = &rgba[(size_t{y} * kSheetSide + x) * 4];
      p[0] = static_cast<uint8_t>(x * 4 + 2);
      p[1] = static_cast<uint8_t>(y * 4 + 2);
      p[2] = static_cast<uint8_t>((x / 8 + y / 8) * 16 + 100);
      p[3] = 255;
    }
  }
  return rgba;
}

// The pixels of cells (cx, cy, w, h) alone, as the GUI used to give each sprite a texture of its own.
std::vector<uint8_t> cut(const std::vector<uint8_t>& rgba, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out;
  for (uint32_t y = cy * 8; y < (cy + h) * 8; ++y) {
    const uint8_t* row = &rgba[(size_t{y} * kSheetSide + cx * 8) * 4];
    out.insert(out.end(), row, row + size_t{w} * 8 * 4);
  }
  return out;
}

struct Case {
  uint32_t cx, cy, w, h;
  float scale;   // screen pixels per texel
  float offset;  // the fraction of a pixel past a whole pixel where the sprite's left and top edges fall
};

TEST(SheetSpritesInARealWindow, ARegionShowsWhatItsOwnTextureShowsAtAnyScaleAndOffset) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ui::load_fonts(ImGui::GetIO());
  auto opened = platform::Window::open({});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<platform::Window>>(opened))
      << "no GL window here: " << std::get<std::string>(opened);
  auto window = std::move(std::get<std::unique_ptr<platform::Window>>(opened));

  const std::vector<uint8_t> rgba = distinct_texels();
  const std::optional<SpriteSheet> sheet = ui::upload_sprite_sheet(window->textures(), kSheetSide, kSheetSide, rgba);
  ASSERT_TRUE(sheet);

  // Scales at which no pixel centre inside a sprite comes within 1/40 of a texel of a boundary
  // between two of its texels, where correct renderers may round either way. The offsets put the
  // left and top edges on a whole pixel, a quarter past, through pixel centres, and (the last) the
  // right and bottom edges through pixel centres.
  std::vector<Case> cases;
  for (const auto& [cx, cy, w, h] : {std::array<uint32_t, 4>{3, 2, 1, 1}, std::array<uint32_t, 4>{6, 5, 1, 1}}) {
    for (const float scale : {1.187f, 2.187f}) {
      const float span = static_cast<float>(w * 8) * scale;
      const float far_edge_on_centre = 0.5f - (span - std::floor(span));
      for (const float offset :
           {0.0f, 0.25f, 0.5f, far_edge_on_centre < 0.0f ? far_edge_on_centre + 1.0f : far_edge_on_centre}) {
        cases.push_back({cx, cy, w, h, scale, offset});
      }
    }
  }
  std::vector<TextureRef> own;
  for (const Case& c : cases)
    own.push_back(window->textures().create(c.w * 8, c.h * 8, cut(rgba, c.cx, c.cy, c.w, c.h), "own"));

  // Row by row: the sprite from the sheet at the left, from its own texture 200 pixels to the right.
  constexpr float kRowPitch = 50.0f;
  constexpr float kOwnShift = 200.0f;
  const auto placed = [&](size_t i) {
    const Case& c = cases[i];
    const float x = 20.0f + static_cast<float>(i % 2) * 500.0f + c.offset;
    const float y = 20.0f + static_cast<float>(i / 2) * kRowPitch + c.offset;
    return std::pair{ImVec2{x, y},
                     ImVec2{x + static_cast<float>(c.w * 8) * c.scale, y + static_cast<float>(c.h * 8) * c.scale}};
  };
  ASSERT_LT(placed(cases.size() - 1).second.y, 1180.0f);
  FrameInput input;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(window->begin_frame(input));
    window->clear(Rgba{0, 0, 0, 255});
    ImDrawList* list = ImGui::GetForegroundDrawList();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const auto [min, max] = placed(i);
      const std::optional<ui::SheetRegion> region = ui::sheet_region(*sheet, c.cx, c.cy, c.w, c.h);
      ASSERT_TRUE(region);
      ui::draw_region(list, *region, min, max);
      ui::premultiplied_image(list, ui::texture_id(*own[i]), {min.x + kOwnShift, min.y}, {max.x + kOwnShift, max.y});
    }
    window->end_frame();
  }
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = window->read_pixels(width, height);
  ASSERT_EQ(width, 1200u);
  const auto at = [&](int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "cells " << c.cx << "," << c.cy << " " << c.w << "x" << c.h << " at scale "
                                    << c.scale << ", offset " << c.offset);
    const auto [min, max] = placed(i);
    int differences = 0;
    int covered = 0;
    for (int y = static_cast<int>(min.y) - 2; y < static_cast<int>(max.y) + 2; ++y) {
      for (int x = static_cast<int>(min.x) - 2; x < static_cast<int>(max.x) + 2; ++x) {
        const auto from_sheet = at(x, y);
        const auto from_own = at(x + static_cast<int>(kOwnShift), y);
        covered += from_sheet != std::array<int, 3>{0, 0, 0} ? 1 : 0;
        if (from_sheet != from_own && differences++ < 3) {
          ADD_FAILURE() << "pixel " << x - static_cast<int>(min.x) << "," << y - static_cast<int>(min.y)
                        << " of the sprite: (" << from_sheet[0] << ", " << from_sheet[1] << ", " << from_sheet[2]
                        << ") from the sheet, (" << from_own[0] << ", " << from_own[1] << ", " << from_own[2]
                        << ") from its own texture";
        }
      }
    }
    EXPECT_EQ(differences, 0);
    // Something was drawn: about the sprite's area in pixels.
    EXPECT_NEAR(covered, (max.x - min.x) * (max.y - min.y), (max.x - min.x) + (max.y - min.y) + 1.0f);
  }
  own.clear();
  window.reset();
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace qm
