// Window points <-> tiles.
#include "state/camera.hpp"

#include <cmath>
#include <limits>

#include "state/game_state.hpp"

namespace qm {

std::pair<float, float> Camera::centre_of(std::string_view area_id) const {
  const auto it = centres.find(area_id);
  return it == centres.end() ? std::pair{0.0f, 0.0f} : it->second;
}

int32_t saturate_to_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

ScreenMapping ScreenMapping::of(const GameState& game, Vec2f window) {
  ScreenMapping m;
  const Camera& view = game.interaction.camera;
  m.tile_px = view.tile_px();
  const auto camera = game.active_area() ? view.centre_of(game.world().active_area_id) : std::pair{0.0f, 0.0f};
  m.origin_x = window.x / 2.0f - camera.first * m.tile_px;
  m.origin_y = window.y / 2.0f - camera.second * m.tile_px;
  return m;
}

TileCoord ScreenMapping::tile_at(Vec2f point) const {
  return {saturate_to_i32(std::floor((point.x - origin_x) / tile_px)),
          saturate_to_i32(std::floor((point.y - origin_y) / tile_px))};
}

}  // namespace qm
