// The selected entity's window: what it is, how it is doing, and what can be done with it.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::info_panel {

void draw(PanelContext& context);

}  // namespace qm::ui::info_panel
