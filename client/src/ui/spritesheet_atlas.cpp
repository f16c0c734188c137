// The GUI's copy of the sprite sheet and regions of it.
#include "ui/spritesheet_atlas.hpp"

#include <algorithm>
#include <vector>

#include "ui/gui_draw.hpp"

namespace qm::ui {
namespace {

// How far inside its pixels a region's texture coordinates stay, in texels, at its near (left, top)
// and far (right, bottom) ends. A sprite edge through a pixel centre covers that pixel and samples it
// exactly on the edge, where rounding picks the neighbouring cell's texel as often as not; a texture
// of its own was clamped there. The near inset is the larger, so a pixel centre that falls exactly
// between two texels inside a region of up to 16 texels takes the later one, as exact arithmetic
// does (the interior editor's 26-point cells have such centres); only samples within 1/64 texel of a
// boundary can move.
constexpr float kNearInsetTexels = 1.0f / 64.0f;
constexpr float kFarInsetTexels = 1.0f / 1024.0f;

}  // namespace

void premultiply(uint8_t* rgba, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, rgba += 4) {
    const uint32_t a = rgba[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>((rgba[c] * a + 127) / 255);
  }
}

std::optional<SpriteSheet> upload_sprite_sheet(TextureFactory& textures, uint32_t width, uint32_t height,
                                               std::span<const uint8_t> rgba) {
  const size_t pixels = size_t{width} * height;
  if (rgba.size() < pixels * 4) return std::nullopt;
  SpriteSheet sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.texture = textures.create(width, height, rgba.first(pixels * 4), "gfx.png");
  std::vector<uint8_t> premultiplied(rgba.begin(), rgba.begin() + static_cast<ptrdiff_t>(pixels * 4));
  premultiply(premultiplied.data(), pixels);
  sheet.gui_texture = textures.create(width, height, premultiplied, "gfx.png (GUI)");
  if (!sheet.texture || !sheet.gui_texture) return std::nullopt;
  sheet.pixels.assign(rgba.begin(), rgba.begin() + static_cast<ptrdiff_t>(pixels * 4));
  return sheet;
}

std::optional<SheetRegion> sheet_region(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  // In 64 bits, so cells far outside the sheet cannot wrap around into it.
  const uint64_t x0 = uint64_t{cx} * kCellPixels;
  const uint64_t y0 = uint64_t{cy} * kCellPixels;
  const uint64_t x1 = std::min<uint64_t>(x0 + uint64_t{w} * kCellPixels, sheet.width);
  const uint64_t y1 = std::min<uint64_t>(y0 + uint64_t{h} * kCellPixels, sheet.height);
  if (!sheet.gui_texture || x0 >= x1 || y0 >= y1) return std::nullopt;
  const auto u = [&](uint64_t x, float inset) {
    return (static_cast<float>(x) + inset) / static_cast<float>(sheet.width);
  };
  const auto v = [&](uint64_t y, float inset) {
    return (static_cast<float>(y) + inset) / static_cast<float>(sheet.height);
  };
  return SheetRegion{texture_id(*sheet.gui_texture),
                     {u(x0, kNearInsetTexels), v(y0, kNearInsetTexels)},
                     {u(x1, -kFarInsetTexels), v(y1, -kFarInsetTexels)}};
}

void draw_region(ImDrawList* list, const SheetRegion& region, ImVec2 p_min, ImVec2 p_max) {
  premultiplied_image(list, region.texture, p_min, p_max, region.uv_min, region.uv_max);
}

}  // namespace qm::ui
