// GUI textures cut out of the sprite sheet, cached under string keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "texture.hpp"
#include "ui/gui.hpp"

namespace qm::ui {

inline constexpr uint32_t kCellPixels = 8;

// Straight RGBA to the GUI's premultiplied colour: alpha 0 is transparent black, alpha 255 keeps the
// colour, anything else scales each channel by alpha / 255.
void premultiply(uint8_t* rgba, size_t pixels);

struct CutImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // premultiplied
};

// The region (cx, cy, w, h) in cells, clipped to the sheet: a region that reaches past the sheet's
// edge yields only the part inside it, so nothing outside the sheet's pixels is ever read, and a
// region wholly outside yields an empty image.
CutImage cut_region(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// The GUI texture of a region, made on first use of `key` and cached under it; the first region loaded
// under a key wins while the entry lives. None for a region without width or height, or one that
// lies wholly outside the sheet.
TextureRef texture_for_atlas_region(Gui& gui, const SpriteSheet& sheet, SpriteCache& cache, std::string_view key,
                                    uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// "et:{}:{}:{}:{}:{}": the cache key of an entity type's sprite region (type text, x, y, width, height).
std::string entity_sprite_key(std::string_view entity_type, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// A texture made the same way but not cached (embark previews, the interior editor's whole sheet).
TextureRef uncached_region_texture(Gui& gui, const SpriteSheet& sheet, std::string_view name, uint32_t cx,
                                   uint32_t cy, uint32_t w, uint32_t h);

}  // namespace qm::ui
