// The ground in a real window: an area of one repeated ground sprite, seen in windows of odd sizes and
// at zooms whose tiles are not a whole number of pixels, shows nothing but that sprite's own colours,
// and no row or column of pixels darker than the sprite's darkest row or column. A tile edge that
// fell through pixel centres sampled the sheet's cell beside the sprite there (or the clear colour
// through that cell's transparent pixels): dark lines between the rows of tiles.
#include <gtest/gtest.h>
#include <imgui.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/startup.hpp"
#include "platform/window.hpp"
#include "render/renderer.hpp"
#include "state/game_state.hpp"
#include "state/terrain.hpp"
#include "sync/mirror_access.hpp"
#include "ui/style.hpp"

namespace qm {
namespace {

constexpr TileKind kGround = TileKind::Sand;
constexpr int kMapTiles = 90;  // wider and taller than any window below shows at the smallest zoom

using Colour = std::array<int, 3>;

int luminance(const Colour& c) { return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000; }

// The ground sprite's pixels as the window shows them over the clear colour.
std::array<std::array<Colour, kCellPixels>, kCellPixels> sprite_as_shown(const SpriteSheet& sheet) {
  const RectF source = *terrain_source(kGround);
  std::array<std::array<Colour, kCellPixels>, kCellPixels> shown{};
  for (uint32_t y = 0; y < kCellPixels; ++y) {
    for (uint32_t x = 0; x < kCellPixels; ++x) {
      const size_t at = ((static_cast<size_t>(source.y) + y) * sheet.width + static_cast<size_t>(source.x) + x) * 4;
      const int a = sheet.pixels[at + 3];
      const std::array<int, 3> clear{kClearColour.r, kClearColour.g, kClearColour.b};
      for (int c = 0; c < 3; ++c) shown[y][x][c] = (sheet.pixels[at + c] * a + clear[c] * (255 - a) + 127) / 255;
    }
  }
  return shown;
}

struct Case {
  int width, height;
  float zoom;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.width << "x" << c.height << " at zoom " << c.zoom; }

class GroundInARealWindow : public testing::TestWithParam<Case> {};

TEST_P(GroundInARealWindow, ShowsOnlyTheSpriteWithNoDarkRowOrColumnBetweenTiles) {
  const Case c = GetParam();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ui::load_fonts(ImGui::GetIO());
  platform::WindowConfig config;
  config.width = c.width;
  config.height = c.height;
  auto opened = platform::Window::open(config);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    ImGui::DestroyContext();
    FAIL() << "no GL window here: " << *reason;
  }
  auto window = std::move(std::get<std::unique_ptr<platform::Window>>(opened));

  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<std::array<Colour, kCellPixels>, kCellPixels> sprite{};
  {
    auto loaded = load_sprite_sheet(QM_SOURCE_DIR "/assets/gfx.png", window->textures());
    ASSERT_TRUE(std::holds_alternative<SpriteSheet>(loaded)) << std::get<std::string>(loaded);
    const SpriteSheet sheet = std::get<SpriteSheet>(std::move(loaded));
    sprite = sprite_as_shown(sheet);

    GameState game;
    AreaCache area;
    area.map_width = area.map_height = kMapTiles;
    area.grid.assign(kMapTiles, std::vector<TileKind>(kMapTiles, kGround));
    mirror(game).areas["a"] = std::move(area);
    mirror(game).active_area_id = "a";
    game.camera().centre_on_tile("a", {kMapTiles / 2, kMapTiles / 2});
    game.camera().zoom_to(c.zoom);

    WorldRenderer world;
    FrameInput input;
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(window->begin_frame(input));
      window->clear(kClearColour);
      world.draw(window->world_painter(), game, sheet, {input.window_width, input.window_height}, input.scale_factor,
                 std::nullopt);
      window->end_frame();
    }
    pixels = window->read_pixels(width, height);
  }
  window.reset();
  ImGui::DestroyContext();
  ASSERT_EQ(width, static_cast<uint32_t>(c.width));
  ASSERT_EQ(height, static_cast<uint32_t>(c.height));
  const std::string shot = std::string(QM_SCREENSHOT_DIR "/ground_") + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + "_zoom" + std::to_string(static_cast<int>(c.zoom * 10)) + ".png";
  stbi_write_png(shot.c_str(), c.width, c.height, 4, pixels.data(), c.width * 4);

  const auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
    return Colour{p[0], p[1], p[2]};
  };
  std::set<Colour> own;
  int darkest_row = 255;
  int darkest_column = 255;
  for (uint32_t i = 0; i < kCellPixels; ++i) {
    int row = 0;
    int column = 0;
    for (uint32_t j = 0; j < kCellPixels; ++j) {
      own.insert(sprite[i][j]);
      row += luminance(sprite[i][j]);
      column += luminance(sprite[j][i]);
    }
    darkest_row = std::min(darkest_row, row / static_cast<int>(kCellPixels));
    darkest_column = std::min(darkest_column, column / static_cast<int>(kCellPixels));
  }

  int foreign = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (!own.contains(at(x, y)) && foreign++ < 3) {
        const Colour seen = at(x, y);
        ADD_FAILURE() << "pixel " << x << "," << y << " is (" << seen[0] << ", " << seen[1] << ", " << seen[2]
                      << "), none of the ground sprite's colours";
      }
    }
  }
  EXPECT_EQ(foreign, 0) << "see " << shot;

  // Whole rows and columns average over many tiles, so a seam shows even where single pixels vary.
  // The margin is far smaller than any seam against a neighbouring cell or the clear colour.
  constexpr int kMargin = 6;
  std::vector<uint32_t> dark_rows;
  for (uint32_t y = 0; y < height; ++y) {
    long sum = 0;
    for (uint32_t x = 0; x < width; ++x) sum += luminance(at(x, y));
    if (sum / static_cast<long>(width) < darkest_row - kMargin) dark_rows.push_back(y);
  }
  std::vector<uint32_t> dark_columns;
  for (uint32_t x = 0; x < width; ++x) {
    long sum = 0;
    for (uint32_t y = 0; y < height; ++y) sum += luminance(at(x, y));
    if (sum / static_cast<long>(height) < darkest_column - kMargin) dark_columns.push_back(x);
  }
  EXPECT_EQ(dark_rows, std::vector<uint32_t>{}) << "rows darker than the sprite's darkest, see " << shot;
  EXPECT_EQ(dark_columns, std::vector<uint32_t>{}) << "columns darker than the sprite's darkest, see " << shot;
}

// Odd heights and widths put the window's centre, and so the tiles' edges, on half pixels; 3.3 and
// 3.7 make tiles of 26.4 and 29.6 points. All below zoom 4, where the grid's lines darken the edges
// on purpose.
INSTANTIATE_TEST_SUITE_P(OddSizesAndZooms, GroundInARealWindow,
                         testing::Values(Case{1400, 901, 3.0f}, Case{1400, 901, 3.3f}, Case{1023, 767, 3.0f},
                                         Case{1023, 767, 3.7f}),
                         [](const testing::TestParamInfo<Case>& shown) {
                           const Case& c = shown.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_zoom" +
                                  std::to_string(static_cast<int>(c.zoom * 10));
                         });

}  // namespace
}  // namespace qm
