// The "Interior" window: the wall and door layout of a building about to be placed.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::interior_editor {

void draw(PanelContext& context);

}  // namespace qm::ui::interior_editor
