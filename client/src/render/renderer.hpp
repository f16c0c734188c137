// Drawing the active area: terrain, grid, zones, entities with their marks, the selected pawn's path
// and placement previews. Reads the game state, changes nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/texture.hpp"
#include "render/painter.hpp"
#include "state/camera.hpp"

namespace qm {

class GameState;

struct KeptArea;  // one area's sprites in drawing order, its marks and zones (renderer.cpp)

// The labels a frame has placed over the map. One that would overlap them is raised above them
// instead, so colonists sharing a tile, or standing close with long names, keep readable names.
class LabelStack {
 public:
  void clear() { placed_.clear(); }
  // Where a label of `rect` goes, now taken: raised just above each placed label it would overlap,
  // until it overlaps none. It only rises, past each placed label at most once.
  RectF place(RectF rect);

 private:
  std::vector<RectF> placed_;
};

// Draws the world, keeping each cached area's sprites in drawing order from frame to frame: a frame
// rebuilds only the places the area's entity map reports changed since the last one (or, when the map
// cannot list them, every entity). Whoever shows the world owns one for as long as it shows it.
class WorldRenderer {
 public:
  WorldRenderer();
  ~WorldRenderer();
  WorldRenderer(WorldRenderer&&) noexcept;
  WorldRenderer& operator=(WorldRenderer&&) noexcept;

  // Draws the active area in layers: terrain, grid, zone overlays, the selected workshop's pickup
  // radius, the drag rectangle, entities with their marks, the selected pawn's path, dragged tiles, the
  // ghost. Forgets what it kept of areas that have left the cache. `window` is in points, `scale` the
  // physical pixels per point (see ScreenMapping::of). `pointer` is where the pointer is over the map;
  // none while it is over a window.
  void draw(Painter& painter, const GameState& game, const SpriteSheet& sheet, Vec2f window, float scale,
            std::optional<Vec2f> pointer);
  // The areas whose drawing order it keeps.
  size_t kept_areas() const { return kept_.size(); }

 private:
  std::map<std::string, std::unique_ptr<KeptArea>, std::less<>> kept_;  // by area id
  LabelStack labels_;  // kept for its capacity: a frame's labels are placed anew
};

// A label centred just above the thing at (x, y) of `width` points; with `stack`, raised above the
// labels placed before it that it would overlap.
void draw_label(Painter& painter, std::string_view text, Rgba background, float x, float y, float width, float tile_px,
                LabelStack* stack = nullptr);

// A progress bar: the background, then the fill for `fraction` of the width when it is above 0.
void draw_bar(Painter& painter, Rgba fill, Rgba background, float x, float y, float width, float height,
              float fraction);

}  // namespace qm
