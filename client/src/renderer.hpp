// Drawing the active area: terrain, grid, zones, entities with their marks, the selected pawn's path
// and placement previews. Reads the game state, changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "painter.hpp"
#include "state.hpp"

namespace qm {

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

// Window points <-> tiles for the active area's camera and the zoom. Input uses the same mapping.
struct ScreenMapping {
  float tile_px = 24.0f;  // points per tile
  float origin_x = 0.0f;  // window position of tile (0, 0)'s corner
  float origin_y = 0.0f;

  static ScreenMapping of(const GameState& game, Vec2f window);
  float tile_x(int64_t tx) const { return static_cast<float>(tx) * tile_px + origin_x; }
  float tile_y(int64_t ty) const { return static_cast<float>(ty) * tile_px + origin_y; }
  // The tile under a window point, saturated to 32 bits.
  TileCoord tile_at(Vec2f point) const;
};

// Converts to i32 the way tile arithmetic wants: saturating, NaN as 0.
int32_t saturate_to_i32(float value);

void draw_world(Painter& painter, const GameState& game, const SpriteSheet& sheet, Vec2f window, Vec2f mouse);

// A label centred just above the thing at (x, y) of `width` points.
void draw_label(Painter& painter, std::string_view text, Rgba background, float x, float y, float width,
                float tile_px);

// A progress bar: the background, then the fill for `fraction` of the width when it is above 0.
void draw_bar(Painter& painter, Rgba fill, Rgba background, float x, float y, float width, float height,
              float fraction);

}  // namespace qm
