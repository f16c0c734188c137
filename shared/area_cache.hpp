// The mirror of one subscribed area: its terrain as received and its entities by id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/entity_map.hpp"
#include "shared/messages.hpp"

namespace qm {

struct AreaCache {
  // Terrain rows exactly as received: row y, column x. A malformed snapshot may hold fewer rows or
  // shorter rows than map_width x map_height say, so read it only through tile_at.
  std::vector<std::vector<TileKind>> grid;
  std::string map_display_name;
  std::optional<std::string> map_owner_id;
  EntityMap entities;
  uint32_t map_width = 0;
  uint32_t map_height = 0;

  // The terrain of a tile; none outside the map or where the snapshot left the grid short.
  std::optional<TileKind> tile_at(int64_t x, int64_t y) const;
};

}  // namespace qm
