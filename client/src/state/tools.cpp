// Arming, disarming and leaving tools.
#include "state/tools.hpp"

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

const DesignationTool& designation_tool(DesignationKind kind) {
  for (const DesignationTool& tool : kDesignationTools) {
    if (tool.kind == kind) return tool;
  }
  return kDesignationTools.back();
}

bool zone_tool_armed(const InputMode& mode) {
  return std::holds_alternative<mode::ZoneArmed>(mode) || std::holds_alternative<mode::ZoneDrag>(mode);
}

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

std::optional<std::array<int32_t, 4>> drag_rect(const InputMode& mode) {
  const auto corners = [](const TileCoord& start, const TileCoord& current) {
    return std::array<int32_t, 4>{start.first, start.second, current.first, current.second};
  };
  if (const auto* zone = std::get_if<mode::ZoneDrag>(&mode)) return corners(zone->start, zone->current);
  if (const auto* bulk = std::get_if<mode::BulkDrag>(&mode)) return corners(bulk->start, bulk->current);
  return std::nullopt;
}

void disarm(GameState& game) {
  game.input_mode = mode::Normal{};
  game.placement_hover.reset();
  game.replant_trees = false;
}

void leave_tool(GameState& game) {
  disarm(game);
  game.open_panel = OpenPanel::None;
}

void try_arm_zone_placement(GameState& game, ZoneType type) {
  const bool same_type_armed = zone_tool_armed(game.input_mode) && game.zone_type == type;
  if (same_type_armed) {
    disarm(game);
    return;
  }
  // Placement, the interior editor and the goblin tool keep the tool they have.
  if (!std::holds_alternative<mode::Normal>(game.input_mode) && !zone_tool_armed(game.input_mode) &&
      !bulk_tool_armed(game.input_mode))
    return;
  game.show_zone_overlays = true;
  if (type != ZoneType::Forestry) game.replant_trees = false;
  game.zone_type = type;
  game.input_mode = mode::ZoneArmed{};
}

void try_bulk_designate_tool(GameState& game, DesignationKind kind) {
  const InputMode& current = game.input_mode;
  if (zone_tool_armed(current)) {
    disarm(game);
  } else if (const auto* armed = std::get_if<mode::BulkDesignate>(&current)) {
    if (armed->kind == kind) {
      disarm(game);
      return;
    }
  } else if (!std::holds_alternative<mode::Normal>(current)) {
    // A drag in progress, placement and the goblin tool keep what they have.
    return;
  }
  game.input_mode = mode::BulkDesignate{kind};
}

bool toggle_debug_goblin(GameState& game) {
  if (std::holds_alternative<mode::Normal>(game.input_mode)) {
    game.input_mode = mode::DebugGoblin{};
    return true;
  }
  if (std::holds_alternative<mode::DebugGoblin>(game.input_mode)) {
    disarm(game);
    return true;
  }
  return false;
}

void arm_placement(GameState& game, InputMode placement) {
  game.input_mode = std::move(placement);
  game.open_panel = OpenPanel::None;
}

}  // namespace qm
