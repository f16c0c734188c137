// A short status line under the HUD bar, such as "Save complete", until it expires.
#pragma once

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::toast {

// True while there is a text and its expiry lies after `now` (frame-clock seconds). The frame loop
// clears an expired toast, but only before the frame's messages are applied.
bool showing(const GameState& game, double now);

void draw(PanelContext& context);

}  // namespace qm::ui::toast
