// Everything the playing screen lays out around the map, in drawing order.
#pragma once

#include "state/panel_state.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/components/panel_views.hpp"

namespace qm::ui {

// Draws the chrome's panels inside the current GUI pass, each in its turn; later panels lie on top.
// Each panel is handed its own part of `panels` and `views`, and nothing else to write.
void draw_game_chrome(PanelContext& context, PanelState& panels, PanelViews& views);

}  // namespace qm::ui
