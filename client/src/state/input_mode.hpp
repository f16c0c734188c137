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

// The armed tool and what it has drawn so far. Its methods are the only way the mode changes: a tool
// moves only along the steps a player can take, whoever asks.
class Tools {
 public:
  const InputMode& mode() const { return mode_; }
  bool armed() const { return !std::holds_alternative<mode::Normal>(mode_); }
  // The zone tool's type, armed now or last.
  ZoneType zone_type() const { return zone_type_; }
  // Whether a forestry zone drawn with the armed tool replants its trees.
  bool replant_trees() const { return replant_trees_; }
  // Where the placement ghost stands.
  const std::optional<TileCoord>& placement_hover() const { return placement_hover_; }

  // Back to the plain pointer: the armed tool, its drag and previews, and the zone tool's option go.
  void disarm();
  // Arms the zone tool for `type`, or disarms it when that type is already armed; a bulk tool gives
  // way to it. Placement, the interior editor and the goblin tool keep what they have. Returns whether
  // the zone tool is armed now.
  bool try_arm_zone(ZoneType type);
  // Arms the bulk designation tool for `kind`, switches it to that kind, or disarms it when that kind
  // is already armed; a zone tool gives way to it. A drag, placement or the goblin tool keeps what it has.
  void try_bulk_designate(DesignationKind kind);
  // Arms the goblin spawn from the plain pointer, or disarms it. Returns whether anything changed.
  bool toggle_debug_goblin();
  // A building or plant picked from its list, placed from the next click whatever was armed.
  void arm(mode::PlaceBuilding placement);
  void arm(mode::PlacePlant placement);
  // Only while the zone tool is armed for forestry.
  void set_replant_trees(bool replant);

  // A zone or bulk drag: the press turns the armed tool into a drag from `tile`; the drag then follows
  // the pointer. Other tools ignore both.
  void start_drag(TileCoord tile);
  void drag_to(TileCoord tile);

  // A placement drag paints from the pressed tile on through every tile the pointer crosses.
  void start_painting(TileCoord tile);
  void paint_to(TileCoord tile);
  // The tiles painted so far; none before a press.
  const mode::PaintedTiles* painted() const;
  void hover(TileCoord tile) { placement_hover_ = tile; }

  // A building with an interior, placed: its walls and door are edited before the order goes.
  void open_interior_editor(mode::EditInterior editor);
  void set_door_tool(bool door_tool);
  void set_interior_layout(InteriorLayout layout);

 private:
  InputMode mode_ = mode::Normal{};
  ZoneType zone_type_ = ZoneType::Stockpile;
  bool replant_trees_ = false;
  std::optional<TileCoord> placement_hover_;
};

}  // namespace qm
