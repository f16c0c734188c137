// The faction goals window (debug): the player's faction's planner goals.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::faction_goals_panel {

// Asks the server for the goals once each time the window opens (whether or not the debug tools
// are on to show it), never once a frame.
void draw(PanelContext& context);

}  // namespace qm::ui::faction_goals_panel
