// The full-window map view (Tab): the overview over the whole map area of the window, with a zoom of
// its own on the wheel; hovering names the tile and what stands there, a click takes the map there.
#pragma once

#include <optional>
#include <string>

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/overview.hpp"

namespace qm::ui::map_view {

// The closest the view comes, in points per tile; an area too big to fit at this stays whole.
inline constexpr float kMaxPxPerTile = 4.0f;
// Each notch of the wheel zooms by this much.
inline constexpr float kWheelStep = 1.25f;

// The map area of the window: below the HUD, right of the toolbar, above the replay bar.
RectF box(const PanelContext& context);
// The points per tile of `view` for an area of `size` in `box`: from the whole area fitting down to
// kMaxPxPerTile, 0 meaning the fit.
float px_per_tile(const OverviewSize& size, RectF box, const MapView& view);
// Where the picture stands for `view`: zoomed as px_per_tile says, centred on its centre (the area's
// middle when it has none), kept on the map.
OverviewMapping mapping(const OverviewSize& size, RectF box, const MapView& view);
// `view` after `notches` of the wheel with the pointer at `pointer`: the map point under the pointer
// stays under it.
MapView zoomed(const OverviewSize& size, RectF box, const MapView& view, float notches, Vec2f pointer);
// What hovering `tile` says: "x, y", then the name or kind of the topmost thing standing there, or
// the ground's kind.
std::string hover_text(const GameState& game, TileCoord tile);

// `view`, the view's own zoom and centre, is written here; the picture is `overview`'s.
void draw(PanelContext& context, std::optional<MapView>& view, const Overview& overview);

}  // namespace qm::ui::map_view
