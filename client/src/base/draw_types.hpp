// Colours and rectangles: what the world painter, the tools' colour table and the GUI all draw with.
#pragma once

#include <cstdint>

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

}  // namespace qm
