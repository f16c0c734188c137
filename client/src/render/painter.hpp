// The world layer's drawing interface: the renderer draws through it, the window implements it and
// tests record it.
#pragma once

#include <string_view>
#include <utility>

#include "base/draw_types.hpp"
#include "base/texture.hpp"

namespace qm {

class Painter {
 public:
  virtual ~Painter() = default;
  // The pixels `source` (in texture pixels) of `texture`, scaled into `dest`, multiplied by `tint`.
  virtual void image(const Texture& texture, RectF source, RectF dest, Rgba tint) = 0;
  virtual void fill_rect(RectF rect, Rgba colour) = 0;
  // An outline whose stroke is centred on the rectangle's edges.
  virtual void outline_rect(RectF rect, Rgba colour, float thickness) = 0;
  virtual void line(float x0, float y0, float x1, float y1, Rgba colour, float thickness) = 0;
  // Text whose baseline starts at (x, baseline_y), `size` points high.
  virtual void text(float x, float baseline_y, float size, Rgba colour, std::string_view text) = 0;
  // Width and height of `text` at `size` points.
  virtual std::pair<float, float> measure_text(float size, std::string_view text) = 0;
};

}  // namespace qm
