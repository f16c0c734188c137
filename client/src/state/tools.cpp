// Arming, disarming and leaving tools.
#include "state/tools.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <variant>

namespace qm {

const ZoneTool& zone_tool(ZoneType type) {
  for (const ZoneTool& tool : kZoneTools) {
    if (tool.type == type) return tool;
  }
  // Every type has its row: the enum and the table are declared together.
  return kZoneTools.back();
}

const ZoneColours& zone_overlay(const Zone& zone) {
  // The replant flag changes the colours of forestry zones only; on another type it is ignored.
  if (zone.zone_type == ZoneType::Forestry && zone.replant_trees) return kReplantingForestryOverlay;
  return zone_tool(zone.zone_type).overlay;
}

const DesignationTool& designation_tool(DesignationKind kind) {
  for (const DesignationTool& tool : kDesignationTools) {
    if (tool.kind == kind) return tool;
  }
  // A kind without a row gets the last one, Mine's, so the returned reference is valid for
  // whatever value comes in.
  return kDesignationTools.back();
}

bool zone_tool_armed(const InputMode& mode) {
  return std::holds_alternative<mode::ZoneArmed>(mode) || std::holds_alternative<mode::ZoneDrag>(mode);
}

// Holds during a drag as well, since armed_designation also reads the kind of a BulkDrag.
bool bulk_tool_armed(const InputMode& mode) { return armed_designation(mode).has_value(); }

bool placing(const InputMode& mode) {
  return std::holds_alternative<mode::PlaceBuilding>(mode) || std::holds_alternative<mode::PlacePlant>(mode) ||
         std::holds_alternative<mode::EditInterior>(mode);
}

std::optional<DesignationKind> armed_designation(const InputMode& mode) {
  if (const auto* armed = std::get_if<mode::BulkDesignate>(&mode)) return armed->kind;
  if (const auto* drag = std::get_if<mode::BulkDrag>(&mode)) return drag->kind;
  return std::nullopt;
}

// The corners come in drag order, not sorted: a drag from (5, 7) to (2, 3) gives {5, 7, 2, 3}.
std::optional<std::array<int32_t, 4>> drag_rect(const InputMode& mode) {
  const auto corners = [](const TileCoord& start, const TileCoord& current) {
    return std::array<int32_t, 4>{start.first, start.second, current.first, current.second};
  };
  if (const auto* zone = std::get_if<mode::ZoneDrag>(&mode)) return corners(zone->start, zone->current);
  if (const auto* bulk = std::get_if<mode::BulkDrag>(&mode)) return corners(bulk->start, bulk->current);
  return std::nullopt;
}

// ---- the armed tool ------------------------------------------------------------------------------

void Tools::disarm() {
  // zone_type_ is left alone, so zone_type() goes on reporting the type last armed.
  mode_ = mode::Normal{};
  placement_hover_.reset();
  replant_trees_ = false;
}

bool Tools::try_arm_zone(ZoneType type) {
  // A running drag counts as armed here: choosing its own type again drops the rectangle along
  // with the tool.
  if (zone_tool_armed(mode_) && zone_type_ == type) {
    disarm();
    return false;
  }
  // Placement, the interior editor and the goblin tool keep the tool they have.
  if (armed() && !zone_tool_armed(mode_) && !bulk_tool_armed(mode_)) return false;
  if (type != ZoneType::Forestry) replant_trees_ = false;
  zone_type_ = type;
  mode_ = mode::ZoneArmed{};
  return true;
}

void Tools::try_bulk_designate(DesignationKind kind) {
  if (zone_tool_armed(mode_)) {
    // Disarming first clears the forestry replant option; control then falls through to the last
    // line, which arms the bulk tool.
    disarm();
  } else if (const auto* armed = std::get_if<mode::BulkDesignate>(&mode_)) {
    // A different kind skips this return and is armed by the last line, in place of the old one.
    if (armed->kind == kind) {
      disarm();
      return;
    }
  } else if (this->armed()) {
    // A drag in progress, placement and the goblin tool keep what they have.
    return;
  }
  mode_ = mode::BulkDesignate{kind};
}

bool Tools::toggle_debug_goblin() {
  if (!armed()) {
    mode_ = mode::DebugGoblin{};
    return true;
  }
  if (std::holds_alternative<mode::DebugGoblin>(mode_)) {
    disarm();
    return true;
  }
  return false;
}

void Tools::arm(mode::PlaceBuilding placement) { mode_ = std::move(placement); }

void Tools::arm(mode::PlacePlant placement) { mode_ = std::move(placement); }

void Tools::set_replant_trees(bool replant) {
  if (zone_tool_armed(mode_) && zone_type_ == ZoneType::Forestry) replant_trees_ = replant;
}

void Tools::start_drag(TileCoord tile) {
  if (std::holds_alternative<mode::ZoneArmed>(mode_)) {
    // Both corners start on the pressed tile, so a press without movement already covers that one
    // tile.
    mode_ = mode::ZoneDrag{tile, tile};
  } else if (const auto* armed = std::get_if<mode::BulkDesignate>(&mode_)) {
    // The whole BulkDrag, its kind included, is built before the assignment destroys the
    // BulkDesignate that armed points into.
    mode_ = mode::BulkDrag{armed->kind, tile, tile};
  }
}

void Tools::drag_to(TileCoord tile) {
  if (auto* zone = std::get_if<mode::ZoneDrag>(&mode_)) zone->current = tile;
  if (auto* bulk = std::get_if<mode::BulkDrag>(&mode_)) bulk->current = tile;
}

namespace {

// The painted tiles of a placement mode, mutable or not as the mode is.
template <class Mode>
auto painted_of(Mode& mode) -> decltype(&std::get_if<mode::PlaceBuilding>(&mode)->dragged) {
  // Two kinds of nothing come back from here: a null pointer means that no placement is armed, a
  // pointer to an empty optional that one is armed but not yet pressed.
  if (auto* building = std::get_if<mode::PlaceBuilding>(&mode)) return &building->dragged;
  if (auto* plant = std::get_if<mode::PlacePlant>(&mode)) return &plant->dragged;
  return nullptr;
}

}  // namespace

void Tools::start_painting(TileCoord tile) {
  // A new press starts a fresh set and drops the tiles of an earlier drag.
  if (auto* painted = painted_of(mode_)) *painted = mode::PaintedTiles{{tile}, tile};
}

// Paints every tile from the last one painted to `tile`, each a step of one tile (diagonals too): a
// quick hand, or a slow frame, moves the pointer over several tiles between two frames.
void Tools::paint_to(TileCoord tile) {
  auto* dragged = painted_of(mode_);
  // Movement paints nothing until start_painting has set the first tile.
  if (!dragged || !*dragged) return;
  mode::PaintedTiles& painted = **dragged;
  const auto [x0, y0] = painted.last;
  // Widened before subtracting, because the difference of two int32_t coordinates may not fit in
  // 32 bits.
  const int64_t dx = int64_t{tile.first} - x0;
  const int64_t dy = int64_t{tile.second} - y0;
  // The longer axis sets the count, so neither coordinate moves more than one tile per step. When
  // the pointer has not moved, steps is 0 and the loop, with its division by steps, is skipped.
  const int64_t steps = std::max(std::abs(dx), std::abs(dy));
  for (int64_t i = 1; i <= steps; ++i) {
    // Rounded to the nearest tile, halves away from the start.
    const auto along = [&](int64_t from, int64_t d) {
      // Integer division truncates towards zero, so half a step is added in the direction of
      // travel first. From (0, 0) to (4, 2), steps is 4 and y becomes 8/8, 12/8, 16/8 and 20/8,
      // painting (1, 1), (2, 1), (3, 2) and (4, 2). With dy at -2 the same values come out
      // negated.
      const int64_t scaled = 2 * i * d + (d < 0 ? -steps : steps);
      return static_cast<int32_t>(from + scaled / (2 * steps));
    };
    painted.tiles.insert({along(x0, dx), along(y0, dy)});
  }
  painted.tiles.insert(tile);
  // The next call continues from here, which keeps the painted line unbroken between frames.
  painted.last = tile;
}

const mode::PaintedTiles* Tools::painted() const {
  const auto* dragged = painted_of(mode_);
  // The pointer leads into mode_ itself, so it must not be kept across a call that changes the
  // mode.
  return dragged && *dragged ? &**dragged : nullptr;
}

// Replacing the mode also discards the placement it came from, painted tiles included.
void Tools::open_interior_editor(mode::EditInterior editor) { mode_ = std::move(editor); }

void Tools::set_door_tool(bool door_tool) {
  if (auto* editor = std::get_if<mode::EditInterior>(&mode_)) editor->door_tool = door_tool;
}

void Tools::set_interior_layout(InteriorLayout layout) {
  // Only the layout is replaced; the building's position, its size and the chosen wall or door
  // tool stay.
  if (auto* editor = std::get_if<mode::EditInterior>(&mode_)) editor->layout = std::move(layout);
}

// ---- the tool with the windows around it ------------------------------------------------------------

void disarm(GameState& game) { game.tools().disarm(); }

void leave_tool(GameState& game) {
  disarm(game);
  game.close_flyout();
}

void try_arm_zone_placement(GameState& game, ZoneType type) {
  // The overlays are switched on only if the zone tool ended up armed; a disarm or a refusal
  // leaves them as the player set them.
  if (game.tools().try_arm_zone(type)) game.show_zone_overlays();
}

void try_bulk_designate_tool(GameState& game, DesignationKind kind) { game.tools().try_bulk_designate(kind); }

bool toggle_debug_goblin(GameState& game) { return game.tools().toggle_debug_goblin(); }

void arm_placement(GameState& game, std::variant<mode::PlaceBuilding, mode::PlacePlant> placement) {
  // The alternative held picks the matching arm overload, and the placement is moved out of this
  // function's own copy.
  std::visit([&](auto& p) { game.tools().arm(std::move(p)); }, placement);
  game.close_flyout();
}

}  // namespace qm
