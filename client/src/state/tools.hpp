// The armed tool: the one place that arms, disarms and leaves tools, and the tables of the zone and
// designation tools that the keys, the flyout and the renderer all read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/draw_types.hpp"
#include "base/frame_input.hpp"
#include "base/key_bindings.hpp"
#include "shared/components.hpp"
#include "state/game_state.hpp"

namespace qm {

// Colours of a zone's overlay on the map.
struct ZoneColours {
  Rgba fill, outline, text;
};

// Colours of the rectangle a tool's drag covers.
struct DragColours {
  Rgba fill, outline;
};

struct ZoneTool {
  ZoneType type;
  uint32_t cell_x, cell_y;  // the flyout button's sprite, in sheet cells
  std::string_view mark;    // the flyout button's name for tests
  std::string_view hover;
  DragColours drag;
  ZoneColours overlay;
};

// In the flyout's order.
inline constexpr std::array<ZoneTool, 4> kZoneTools{{
    {ZoneType::Harvest,
     1,
     30,
     "fly:zone:harvest",
     "Harvest zone",
     {{200, 160, 40, 50}, {200, 160, 40, 200}},
     {{200, 160, 40, 40}, {200, 160, 40, 120}, {200, 160, 40, 180}}},
    {ZoneType::Haul,
     2,
     30,
     "fly:zone:haul",
     "Haul zone",
     {{160, 80, 200, 50}, {160, 80, 200, 200}},
     {{160, 80, 200, 40}, {160, 80, 200, 120}, {160, 80, 200, 180}}},
    {ZoneType::Stockpile,
     0,
     30,
     "fly:zone:stockpile",
     "Stockpile zone",
     {{60, 120, 200, 50}, {60, 120, 200, 200}},
     {{60, 120, 200, 40}, {60, 120, 200, 120}, {60, 120, 200, 180}}},
    {ZoneType::Forestry,
     2,
     31,
     "fly:zone:forestry",
     "Forestry zone (chop + haul; optional replant)",
     {{200, 120, 60, 50}, {200, 120, 60, 200}},
     {{200, 120, 60, 40}, {200, 120, 60, 120}, {200, 120, 60, 180}}},
}};

// A forestry zone that replants its trees shows green instead.
inline constexpr ZoneColours kReplantingForestryOverlay{{80, 160, 80, 45}, {80, 180, 90, 130}, {80, 200, 100, 190}};

struct DesignationTool {
  DesignationKind kind;
  Key key;                // designates the selection, or arms the bulk tool with nothing selected
  std::string_view verb;  // as the log line says it
  uint32_t cell_x, cell_y;
  std::string_view mark;
  std::string_view hover;
  DragColours drag;
};

// In the flyout's order.
inline constexpr std::array<DesignationTool, 4> kDesignationTools{{
    {DesignationKind::Harvest,
     key_of(Command::DesignateHarvest),
     "harvest",
     3,
     31,
     "fly:order:harvest",
     "Drag rectangle to designate plants",
     {{80, 180, 90, 55}, {80, 200, 100, 210}}},
    {DesignationKind::Haul,
     key_of(Command::DesignateHaul),
     "haul",
     1,
     31,
     "fly:order:haul",
     "Drag rectangle to designate ground haulables",
     {{160, 80, 200, 55}, {180, 100, 220, 210}}},
    {DesignationKind::Chop,
     key_of(Command::DesignateChop),
     "chop",
     2,
     31,
     "fly:order:chop",
     "Drag rectangle to mark trees to chop",
     {{200, 120, 60, 55}, {220, 140, 70, 210}}},
    {DesignationKind::Mine,
     key_of(Command::DesignateMine),
     "mine",
     4,
     31,
     "fly:order:mine",
     "Drag rectangle to mark rocks to mine",
     {{140, 140, 160, 55}, {170, 170, 190, 210}}},
}};

const ZoneTool& zone_tool(ZoneType type);
// The colours a zone is overlaid in: its type's, or the replanting forestry's.
const ZoneColours& zone_overlay(const Zone& zone);
const DesignationTool& designation_tool(DesignationKind kind);

bool zone_tool_armed(const InputMode& mode);
bool bulk_tool_armed(const InputMode& mode);
// A building or plant being placed, or a building's interior being edited.
bool placing(const InputMode& mode);
// The bulk tool's kind while it is armed or dragging.
std::optional<DesignationKind> armed_designation(const InputMode& mode);

// The rectangle of a zone or bulk drag: start x, start y, current x, current y. The drag itself keeps
// both corners; this is only what the renderer previews.
std::optional<std::array<int32_t, 4>> drag_rect(const InputMode& mode);

// Arms the zone tool for `type`, or disarms it when that type is already armed; a bulk tool gives
// way to it. Placement, the interior editor and the goblin tool keep what they have.
void try_arm_zone_placement(GameState& game, ZoneType type);

// Arms the bulk designation tool for `kind`, switches it to that kind, or disarms it when that kind
// is already armed; a zone tool gives way to it. A drag, placement or the goblin tool keeps what it has.
void try_bulk_designate_tool(GameState& game, DesignationKind kind);

// G: arms the goblin spawn from the plain pointer, or disarms it. Returns whether anything changed.
bool toggle_debug_goblin(GameState& game);

// A building or plant picked from its list: placed from the next click, with the list closed.
void arm_placement(GameState& game, std::variant<mode::PlaceBuilding, mode::PlacePlant> placement);

// Back to the plain pointer: the armed tool, its drag and previews, and the zone tool's option go. The
// flyout stays as it is.
void disarm(GameState& game);

// As Escape leaves a tool: disarms, and closes the flyout too.
void leave_tool(GameState& game);

}  // namespace qm
