// How the ground is drawn: the sheet cell of each tile kind, and the colour under them all.
#pragma once

#include <optional>

#include "base/draw_types.hpp"
#include "shared/components.hpp"

namespace qm {

// The colour the window is cleared to: grass has no sprite, and shows it.
inline constexpr Rgba kClearColour{8, 27, 27, 255};

// The sheet cell a tile kind is drawn from; none for grass, which the cleared window shows.
std::optional<RectF> terrain_source(TileKind kind);

}  // namespace qm
