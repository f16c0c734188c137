// The Map window (N, or the toolbar's Map): the whole active area at a glance, the view's rectangle on
// it, a legend; a click or a drag moves the view there. Also what the full-window map view (Tab)
// draws its picture with.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <utility>

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/overview.hpp"

namespace qm::ui::overview_window {

// The side of the square the picture is fitted into, in points: the sandbox's island a point a tile.
inline constexpr float kPictureSide = 256.0f;

// The tiles the map's view shows in a window of `window` points at `scale` physical pixels a point:
// (x, y, width, height).
RectF view_in_tiles(const GameState& game, Vec2f window, float scale);

// The camera's centre for the map point (x, y), kept on the area of `size`.
std::pair<float, float> kept_on_map(const OverviewSize& size, float x, float y);

// Draws the overview's picture into `mapping`'s frame, and the view's rectangle over it, on `list`.
// Gives the view's rectangle, in window points.
RectF draw_picture(ImDrawList* list, const PanelContext& context, const Overview& overview,
                   const OverviewMapping& mapping);

void draw(PanelContext& context, const Overview& overview);

}  // namespace qm::ui::overview_window
