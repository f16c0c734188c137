// Where the player looks, and window points <-> tiles: the one transform the renderer draws with and
// input picks tiles with.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/texture.hpp"
#include "state/input_mode.hpp"

namespace qm {

class GameState;

struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
};

// A point of a map, in tiles: (0, 0) is the map's corner, (0.5, 0.5) the middle of its first tile.
using MapPoint = std::pair<float, float>;

// The zoom and, for each area, the map point at the window's centre. Its functions are the only ways
// the view moves: centring on a point, panning by keys or by a drag, zooming.
class Camera {
 public:
  static constexpr float kMinZoom = 3.0f;
  static constexpr float kMaxZoom = 8.0f;

  float zoom() const { return zoom_; }
  // Window points per tile with `scale` physical pixels to a point: the zoom's, made a whole number of
  // physical pixels (at least one), so that tiles meet on pixel boundaries.
  float tile_px(float scale) const;
  // The area's centre; the map's corner for an area never shown.
  MapPoint centre_of(std::string_view area_id) const;
  // A right-button drag is panning the map.
  bool dragging() const { return drag_.has_value(); }

  // Puts `point` of the area at the window's centre.
  void centre_on(std::string_view area_id, MapPoint point);
  // Puts the middle of `tile` at the window's centre.
  void centre_on_tile(std::string_view area_id, TileCoord tile);
  // Moves the area's centre by whole and part tiles.
  void pan_by(std::string_view area_id, float dx, float dy);
  // Zooms about the window's centre, which stays on the same map point, within kMinZoom .. kMaxZoom. A
  // NaN step (a broken device) changes nothing.
  void zoom_by(float step);
  // The same to `zoom`, within the limits.
  void zoom_to(float zoom);
  // An area new to the cache is first seen from `middle`.
  void first_look(std::string_view area_id, MapPoint middle) { centre_on(area_id, middle); }

  // A drag pans the map under the pointer: the press starts it, every move moves the map with the
  // pointer, and the release ends it, telling how far the pointer travelled in all (a short one is a
  // click, not a drag).
  void start_drag(Vec2f pointer);
  // `area_id`: the area in view, whose map moves; none when no area is in view. `scale`: physical
  // pixels per point, the same the map is drawn at.
  void drag_to(Vec2f pointer, std::optional<std::string_view> area_id, float scale);
  float end_drag();

  // The area leaves the cache: where the player looked in it is forgotten.
  void forget(std::string_view area_id);
  // After a replay's seek built the world anew: the zoom as `before` had it, and its centres of the
  // areas `cached` still holds.
  void keep_view_of(const Camera& before, const std::function<bool(std::string_view)>& cached);

 private:
  MapPoint& centre(std::string_view area_id);

  struct Drag {
    Vec2f last;
    float travel = 0.0f;
  };
  std::map<std::string, MapPoint, std::less<>> centres_;
  float zoom_ = kMinZoom;
  std::optional<Drag> drag_;
};

// Window points <-> tiles for the active area's camera and the zoom. Tiles are a whole number of
// physical pixels and tile (0, 0)'s corner lies on a pixel corner, so every tile edge falls between
// two rows or columns of pixels: one through pixel centres samples the sprite sheet exactly on the
// boundary between two cells, where the neighbouring cell shows as often as not.
struct ScreenMapping {
  float tile_px = 24.0f;  // points per tile
  float origin_x = 0.0f;  // window position of tile (0, 0)'s corner
  float origin_y = 0.0f;

  // `window` in points, `scale` physical pixels per point (FrameInput::scale_factor); a scale that is
  // not a positive number counts as 1. Drawing and picking tiles must pass the same.
  static ScreenMapping of(const GameState& game, Vec2f window, float scale);
  float tile_x(int64_t tx) const { return static_cast<float>(tx) * tile_px + origin_x; }
  float tile_y(int64_t ty) const { return static_cast<float>(ty) * tile_px + origin_y; }
  // The tile under a window point, saturated to 32 bits.
  TileCoord tile_at(Vec2f point) const;
};

// Converts to i32 the way tile arithmetic wants: saturating, NaN as 0.
int32_t saturate_to_i32(float value);

}  // namespace qm
