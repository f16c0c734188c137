// The window beside the toolbar with the open section: zones, orders, the build list or the plant list.
#pragma once

#include "ui/components/chrome_layout.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::tool_flyout {

// Just right of the toolbar and below the HUD bar.
inline const ImVec2 kOrigin = beside_toolbar(4.0f, 4.0f);

// Shown while a toolbar flyout is open, at kOrigin whatever happened to it last frame.
void draw(PanelContext& context);

}  // namespace qm::ui::tool_flyout
