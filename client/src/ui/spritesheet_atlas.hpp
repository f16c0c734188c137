// The GUI's premultiplied copy of the sprite sheet, and its sprites as regions of that one texture.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/texture.hpp"

namespace qm::ui {

// Straight RGBA to the GUI's premultiplied colour: alpha 0 is transparent black, alpha 255 keeps the
// colour, anything else scales each channel by alpha / 255.
void premultiply(uint8_t* rgba, size_t pixels);

// The sheet from its straight RGBA pixels (width x height, row by row from the top): the world's
// texture as they are and the GUI's premultiplied. None when the pixels are too few for the size or
// either texture cannot be made.
std::optional<SpriteSheet> upload_sprite_sheet(TextureFactory& textures, uint32_t width, uint32_t height,
                                               std::span<const uint8_t> rgba);

// A sprite as the GUI draws it: a rectangle of the sheet's GUI texture, in texture coordinates, held
// a hair inside the region's pixels so that nearest-neighbour sampling never reaches past them.
struct SheetRegion {
  ImTextureID texture = nullptr;
  ImVec2 uv_min;
  ImVec2 uv_max;
};

// The region (cx, cy, w, h) in cells, clipped to the sheet: a region that reaches past the sheet's
// edge yields only the part inside it, so nothing outside the sheet's pixels is ever shown, and a
// region without width or height, or wholly outside, yields none.
std::optional<SheetRegion> sheet_region(const SpriteSheet& sheet, uint32_t cx, uint32_t cy, uint32_t w, uint32_t h);

// The region drawn into [p_min, p_max] as a premultiplied image.
void draw_region(ImDrawList* list, const SheetRegion& region, ImVec2 p_min, ImVec2 p_max);

}  // namespace qm::ui
