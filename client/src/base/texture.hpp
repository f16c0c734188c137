// Handles to textures owned by the platform layer, so the game state can hold them without knowing
// the graphics API.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/draw_types.hpp"

namespace qm {

// A texture in the window's graphics context. It is freed when its last handle is dropped.
class Texture {
 public:
  virtual ~Texture() = default;
  // What the GUI toolkit and the drawing layer pass to the graphics API.
  virtual uint64_t native_handle() const = 0;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  // Replaces `rows` whole rows from `first_row` with `rgba` (rows x width() pixels), for a picture that
  // changes a little at a time. False when it cannot.
  virtual bool replace_rows(uint32_t first_row, uint32_t rows, std::span<const uint8_t> rgba) = 0;
};

using TextureRef = std::shared_ptr<Texture>;

// Makes textures from RGBA pixels, sampled nearest-neighbour, clamped at the edges, without mipmaps.
class TextureFactory {
 public:
  virtual ~TextureFactory() = default;
  // `rgba` holds width x height pixels, row by row from the top. `name` only helps debugging.
  virtual TextureRef create(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, std::string_view name) = 0;
};

// The sheet is a grid of square cells of this many pixels; sprites are addressed in cells, and a
// tile at zoom 1 is one cell's pixels in window points.
inline constexpr uint32_t kCellPixels = 8;

// The sheet pixels of `w` x `h` cells from cell (`x`, `y`).
constexpr RectF sheet_cells(uint32_t x, uint32_t y, uint32_t w = 1, uint32_t h = 1) {
  constexpr auto px = [](uint32_t cells) { return static_cast<float>(cells) * static_cast<float>(kCellPixels); };
  return {px(x), px(y), px(w), px(h)};
}

// The sprite sheet, uploaded twice at load: as it is (straight colour) for the world, and premultiplied
// for the GUI, which blends its textures that way and draws each sprite as a region of this copy.
struct SpriteSheet {
  TextureRef texture;
  TextureRef gui_texture;
  uint32_t width = 0;  // of both textures, in pixels
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // straight RGBA, for what the client derives from the sheet's colours
};

}  // namespace qm
