// The window beside the toolbar with the open section: zones, orders, the build list or the plant list.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::tool_flyout {

void draw(PanelContext& context);

}  // namespace qm::ui::tool_flyout
