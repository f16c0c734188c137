// Everything the playing screen lays out around the map, in drawing order.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui {

// Draws the chrome's panels inside the current GUI pass, each in its turn; later panels lie on top.
void draw_game_chrome(PanelContext& context);

}  // namespace qm::ui
