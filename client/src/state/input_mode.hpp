// The armed tool: what a click or drag on the map means right now.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "shared/messages.hpp"

namespace qm {

using TileCoord = std::pair<int32_t, int32_t>;

// Where a selection came from: a clicked tile, or no tile (a list, a panel, a snapshot).
using SelectionOrigin = std::optional<TileCoord>;

namespace mode {
struct Normal {
  bool operator==(const Normal&) const = default;
};
struct ZoneArmed {
  bool operator==(const ZoneArmed&) const = default;
};
// A drag keeps both of its corners: where the press was, and the tile under the pointer now.
struct ZoneDrag {
  TileCoord start;
  TileCoord current;
  bool operator==(const ZoneDrag&) const = default;
};
struct BulkDesignate {
  DesignationKind kind = DesignationKind::Harvest;
  bool operator==(const BulkDesignate&) const = default;
};
struct BulkDrag {
  DesignationKind kind = DesignationKind::Harvest;
  TileCoord start;
  TileCoord current;
  bool operator==(const BulkDrag&) const = default;
};
// The tiles a placement drag has painted, and the one the pointer was last on: the pointer may cross
// several tiles between two frames, and the tiles between are painted too.
struct PaintedTiles {
  std::set<TileCoord> tiles;
  TileCoord last;
  bool operator==(const PaintedTiles&) const = default;
};
struct PlaceBuilding {
  std::string building_type;
  std::optional<PaintedTiles> dragged;
  bool operator==(const PlaceBuilding&) const = default;
};
struct PlacePlant {
  std::string plant_type;
  std::optional<PaintedTiles> dragged;
  bool operator==(const PlacePlant&) const = default;
};
struct EditInterior {
  std::string building_type;
  InteriorLayout layout;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool door_tool = false;  // false: the wall tool is armed
  bool operator==(const EditInterior&) const = default;
};
struct DebugGoblin {
  bool operator==(const DebugGoblin&) const = default;
};
}  // namespace mode

using InputMode = std::variant<mode::Normal, mode::ZoneArmed, mode::ZoneDrag, mode::BulkDesignate, mode::BulkDrag,
                               mode::PlaceBuilding, mode::PlacePlant, mode::EditInterior, mode::DebugGoblin>;

}  // namespace qm
