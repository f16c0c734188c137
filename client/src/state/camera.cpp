// Where the player looks, and window points <-> tiles.
#include "state/camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "state/game_state.hpp"

namespace qm {
namespace {

float usable_scale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

// Whole physical pixels per tile at `zoom`.
float tile_pixels(float zoom, float scale) {
  return std::max(std::round(static_cast<float>(kCellPixels) * zoom * scale), 1.0f);
}

}  // namespace

float Camera::tile_px(float scale) const {
  const float s = usable_scale(scale);
  return tile_pixels(zoom_, s) / s;
}

MapPoint Camera::centre_of(std::string_view area_id) const {
  const auto it = centres_.find(area_id);
  return it == centres_.end() ? MapPoint{0.0f, 0.0f} : it->second;
}

MapPoint& Camera::centre(std::string_view area_id) {
  auto it = centres_.find(area_id);
  if (it == centres_.end()) it = centres_.emplace(std::string(area_id), MapPoint{0.0f, 0.0f}).first;
  return it->second;
}

void Camera::centre_on(std::string_view area_id, MapPoint point) { centre(area_id) = point; }

void Camera::centre_on_tile(std::string_view area_id, TileCoord tile) {
  centre_on(area_id, {static_cast<float>(tile.first) + 0.5f, static_cast<float>(tile.second) + 0.5f});
}

void Camera::pan_by(std::string_view area_id, float dx, float dy) {
  MapPoint& at = centre(area_id);
  at.first += dx;
  at.second += dy;
}

void Camera::zoom_by(float step) {
  // NaN would stay in the zoom through any clamp.
  if (std::isnan(step)) return;
  zoom_ = std::clamp(zoom_ + step, kMinZoom, kMaxZoom);
}

void Camera::zoom_to(float zoom) {
  if (std::isnan(zoom)) return;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void Camera::start_drag(Vec2f pointer) { drag_ = Drag{pointer, 0.0f}; }

void Camera::drag_to(Vec2f pointer, std::optional<std::string_view> area_id, float scale) {
  if (!drag_) return;
  const float dx = pointer.x - drag_->last.x;
  const float dy = pointer.y - drag_->last.y;
  drag_->travel += std::abs(dx) + std::abs(dy);
  drag_->last = pointer;
  // In the tiles as drawn, so the map keeps pace with the pointer at any zoom.
  const float tp = tile_px(scale);
  if (area_id) pan_by(*area_id, -dx / tp, -dy / tp);
}

float Camera::end_drag() {
  const float travel = drag_ ? drag_->travel : 0.0f;
  drag_.reset();
  return travel;
}

void Camera::forget(std::string_view area_id) {
  if (const auto it = centres_.find(area_id); it != centres_.end()) centres_.erase(it);
}

void Camera::keep_view_of(const Camera& before, const std::function<bool(std::string_view)>& cached) {
  zoom_ = before.zoom_;
  for (const auto& [area, at] : before.centres_)
    if (cached(area)) centres_.insert_or_assign(area, at);
}

int32_t saturate_to_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

ScreenMapping ScreenMapping::of(const GameState& game, Vec2f window, float scale) {
  const float s = usable_scale(scale);
  const Camera& view = game.interaction().camera;
  const float tile = tile_pixels(view.zoom(), s);
  const MapPoint camera = game.active_area() ? view.centre_of(game.world().active_area_id) : MapPoint{0.0f, 0.0f};
  // Worked out in physical pixels: the window's centre is a half pixel when its size is odd, and the
  // camera may stand anywhere in a tile, so the corner is moved to the nearest pixel corner.
  ScreenMapping m;
  m.tile_px = tile / s;
  m.origin_x = std::round(window.x * s / 2.0f - camera.first * tile) / s;
  m.origin_y = std::round(window.y * s / 2.0f - camera.second * tile) / s;
  return m;
}

TileCoord ScreenMapping::tile_at(Vec2f point) const {
  return {saturate_to_i32(std::floor((point.x - origin_x) / tile_px)),
          saturate_to_i32(std::floor((point.y - origin_y) / tile_px))};
}

}  // namespace qm
