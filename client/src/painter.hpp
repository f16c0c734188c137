// The world layer's drawing interface: the renderer draws through it, the window implements it and
// tests record it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "texture.hpp"

namespace qm {

// 8 bits per channel, straight (not premultiplied) alpha.
struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba kWhite{255, 255, 255, 255};

struct RectF {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const RectF&) const = default;
};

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
