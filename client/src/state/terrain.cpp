// How the ground is drawn.
#include "state/terrain.hpp"

#include "base/texture.hpp"

namespace qm {

std::optional<RectF> terrain_source(TileKind kind) {
  switch (kind) {
    case TileKind::Water: return sheet_cells(1, 2);
    case TileKind::Sand: return sheet_cells(1, 3);
    case TileKind::Stone: return sheet_cells(3, 4);
    case TileKind::DirtPath: return sheet_cells(1, 4);
    case TileKind::Grass: break;  // the window's clear colour shows through
  }
  return std::nullopt;
}

}  // namespace qm
