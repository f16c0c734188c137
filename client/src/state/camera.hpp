// Window points <-> tiles: the one transform the renderer draws with and input picks tiles with.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/texture.hpp"
#include "state/input_mode.hpp"

namespace qm {

class GameState;

// Where the player looks: the zoom, and for each area the map point, in tiles, at the window centre.
struct Camera {
  std::map<std::string, std::pair<float, float>, std::less<>> centres;
  float zoom = 3.0f;
  // A right-button drag panning the map.
  bool pan_active = false;
  std::pair<float, float> pan_last_mouse{0.0f, 0.0f};
  float pan_travel = 0.0f;

  // Window points per tile.
  float tile_px() const { return static_cast<float>(kCellPixels) * zoom; }
  // The area's centre; the map's corner for an area never shown.
  std::pair<float, float> centre_of(std::string_view area_id) const;
};

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

// Window points <-> tiles for the active area's camera and the zoom.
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

}  // namespace qm
