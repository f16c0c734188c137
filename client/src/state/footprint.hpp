// The tiles an entity covers on its map, for clicks, drags and hovers alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/messages.hpp"
#include "shared/world_mirror.hpp"
#include "state/input_mode.hpp"

namespace qm {

// A rectangle of tiles, in 64 bits: a footprint reaching past the largest i32 coordinate must neither
// wrap around nor be missed.
struct Footprint {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 1;
  int64_t height = 1;

  bool contains(TileCoord tile) const {
    return x <= tile.first && tile.first < x + width && y <= tile.second && tile.second < y + height;
  }
  // Whether it shares a tile with the inclusive rectangle from `low` to `high`.
  bool overlaps(TileCoord low, TileCoord high) const {
    return x <= high.first && x + width > low.first && y <= high.second && y + height > low.second;
  }
  bool operator==(const Footprint&) const = default;
};

// What `entity` covers in `area_id`: from its position, as wide and high as its zone, else its size,
// else its sprite, else one tile, each side at least one. None unless it stands in that area.
std::optional<Footprint> footprint_in(const SerializedEntity& entity, std::string_view area_id);

// Ids of the active area's entities whose footprint holds the tile, topmost first: colonists, then
// teleporters, or with no teleporter there everything else by layer and depth.
std::vector<std::string> entities_at(const WorldMirror& mirror, TileCoord tile);

}  // namespace qm
