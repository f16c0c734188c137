// Drawing the active area: terrain, grid, zones, entities with their marks, the selected pawn's path
// and placement previews. Reads the game state, changes nothing.
#pragma once

#include <string_view>

#include "input/camera.hpp"
#include "painter.hpp"
#include "state/game_state.hpp"
#include "texture.hpp"

namespace qm {

// Draws the active area in layers: terrain, grid, zone overlays, the selected workshop's pickup radius,
// the drag rectangle, entities with their marks, the selected pawn's path, dragged tiles, the ghost.
void draw_world(Painter& painter, const GameState& game, const SpriteSheet& sheet, Vec2f window, Vec2f mouse);

// A label centred just above the thing at (x, y) of `width` points.
void draw_label(Painter& painter, std::string_view text, Rgba background, float x, float y, float width, float tile_px);

// A progress bar: the background, then the fill for `fraction` of the width when it is above 0.
void draw_bar(Painter& painter, Rgba fill, Rgba background, float x, float y, float width, float height,
              float fraction);

}  // namespace qm
