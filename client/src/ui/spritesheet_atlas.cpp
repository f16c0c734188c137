// GUI textures cut out of the sprite sheet.
#include "ui/spritesheet_atlas.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace qm::ui {

void premultiply(uint8_t* rgba, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, rgba += 4) {
    const uint32_t a = rgba[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>((rgba[c] * a + 127) / 255);
  }
}

CutImage cut_region(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  // In 64 bits, so cells far outside the sheet cannot wrap around into it.
  const uint64_t x0 = uint64_t{cx} * kCellPixels;
  const uint64_t y0 = uint64_t{cy} * kCellPixels;
  const uint64_t x1 = std::min<uint64_t>(x0 + uint64_t{w} * kCellPixels, sheet.width);
  const uint64_t y1 = std::min<uint64_t>(y0 + uint64_t{h} * kCellPixels, sheet.height);
  CutImage out;
  if (x0 >= x1 || y0 >= y1 || sheet.rgba.size() < size_t{sheet.width} * sheet.height * 4) return out;
  out.width = static_cast<uint32_t>(x1 - x0);
  out.height = static_cast<uint32_t>(y1 - y0);
  out.rgba.resize(size_t{out.width} * out.height * 4);
  for (uint32_t row = 0; row < out.height; ++row) {
    const uint8_t* from = sheet.rgba.data() + ((y0 + row) * sheet.width + x0) * 4;
    std::copy_n(from, size_t{out.width} * 4, out.rgba.data() + size_t{row} * out.width * 4);
  }
  premultiply(out.rgba.data(), size_t{out.width} * out.height);
  return out;
}

std::string entity_sprite_key(std::string_view entity_type, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  return fmt::format("et:{}:{}:{}:{}:{}", entity_type, cx, cy, w, h);
}

TextureRef uncached_region_texture(Gui& gui, const SpriteSheet& sheet, std::string_view name, uint32_t cx,
                                   uint32_t cy, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return nullptr;
  const CutImage image = cut_region(sheet, cx, cy, w, h);
  if (image.rgba.empty()) return nullptr;
  return gui.textures.create(image.width, image.height, image.rgba, name);
}

TextureRef texture_for_atlas_region(Gui& gui, const SpriteSheet& sheet, SpriteCache& cache, std::string_view key,
                                    uint32_t cx, uint32_t cy, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return nullptr;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  TextureRef texture = uncached_region_texture(gui, sheet, key, cx, cy, w, h);
  if (texture) cache.insert_or_assign(std::string(key), texture);
  return texture;
}

}  // namespace qm::ui
