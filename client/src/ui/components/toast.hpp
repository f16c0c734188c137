// A short status line under the HUD bar, such as "Save complete", while it lasts.
#pragma once

#include "state/game_state.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::toast {

void draw(PanelContext& context);

}  // namespace qm::ui::toast
