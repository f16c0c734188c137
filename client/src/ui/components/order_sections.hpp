// The tool flyout's zones and orders sections.
#pragma once

#include <string_view>

#include "ui/components/panel_context.hpp"

namespace qm::ui::order_sections {

// The zones row and the orders row show the tools' tables (state/tools.hpp), left to right.

// Whether the zone tool for `type` is armed or being dragged.
bool zone_button_selected(const GameState& game, ZoneType type);
// Whether the bulk tool for `kind` is armed or being dragged.
bool order_button_selected(const GameState& game, DesignationKind kind);

inline constexpr std::string_view kReplantLabel = "Replant trees";
inline constexpr std::string_view kReplantHover = "Auto-sow tree seeds on empty tiles inside this zone";
inline constexpr std::string_view kCancelLabel = "Cancel";
inline constexpr std::string_view kZoneCancelHover = "Cancel zone placement (Z / Esc)";
inline constexpr std::string_view kOrderCancelHover = "Cancel bulk designate";

// Heading "Zones", the zone tools, and while one is armed its replanting choice and "Cancel".
void draw_zones(PanelContext& context);
// Heading "Orders", the bulk designation tools, and while one is armed "Cancel".
void draw_orders(PanelContext& context);

}  // namespace qm::ui::order_sections
