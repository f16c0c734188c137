// Brings the tools to a wanted state by the steps a player takes, for tests that start from one.
#pragma once

#include <optional>
#include <type_traits>
#include <variant>

#include "state/input_mode.hpp"
#include "state/tools.hpp"

namespace qm::test {

// `zone_type`: the zone tool is armed for it on the way; `replant`: the forestry box is ticked on the
// way. A flag the steps themselves clear (another zone type clears the box) stays cleared.
inline void reach(Tools& tools, InputMode mode, std::optional<ZoneType> zone_type = std::nullopt,
                  bool replant = false) {
  tools.disarm();
  if (replant) {
    tools.try_arm_zone(ZoneType::Forestry);
    tools.set_replant_trees(true);
  }
  if (zone_type && !(zone_tool_armed(tools.mode()) && tools.zone_type() == *zone_type)) tools.try_arm_zone(*zone_type);
  const auto arm_zone = [&] {
    if (!zone_tool_armed(tools.mode())) tools.try_arm_zone(tools.zone_type());
  };
  std::visit(
      [&](auto& target) {
        using T = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<T, mode::Normal>) {
          tools.disarm();
        } else if constexpr (std::is_same_v<T, mode::ZoneArmed>) {
          arm_zone();
        } else if constexpr (std::is_same_v<T, mode::ZoneDrag>) {
          arm_zone();
          tools.start_drag(target.start);
          tools.drag_to(target.current);
        } else if constexpr (std::is_same_v<T, mode::BulkDesignate>) {
          tools.try_bulk_designate(target.kind);
        } else if constexpr (std::is_same_v<T, mode::BulkDrag>) {
          tools.try_bulk_designate(target.kind);
          tools.start_drag(target.start);
          tools.drag_to(target.current);
        } else if constexpr (std::is_same_v<T, mode::PlaceBuilding> || std::is_same_v<T, mode::PlacePlant>) {
          std::optional<mode::PaintedTiles> painted = std::move(target.dragged);
          target.dragged.reset();
          tools.arm(std::move(target));
          if (painted) {
            for (const TileCoord& tile : painted->tiles) {
              if (tools.painted()) {
                tools.paint_to(tile);
              } else {
                tools.start_painting(tile);
              }
            }
          }
        } else if constexpr (std::is_same_v<T, mode::EditInterior>) {
          tools.open_interior_editor(std::move(target));
        } else if constexpr (std::is_same_v<T, mode::DebugGoblin>) {
          tools.disarm();
          tools.toggle_debug_goblin();
        }
      },
      mode);
}

inline void set_zone_type(Tools& tools, ZoneType type) { reach(tools, tools.mode(), type, tools.replant_trees()); }

// The box is ticked on the forestry tool; a tool armed afterwards keeps it only where a player's would.
inline void tick_replant(Tools& tools, bool replant) {
  std::optional<ZoneType> zone_type;
  if (zone_tool_armed(tools.mode())) zone_type = tools.zone_type();
  reach(tools, tools.mode(), zone_type, replant);
}

}  // namespace qm::test
