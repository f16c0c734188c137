// The window beside the toolbar with the open section: zones, orders, the build list or the plant list.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::tool_flyout {

// Just right of the toolbar and below the HUD bar.
inline constexpr float kLeft = 154.0f;
inline constexpr float kTop = 38.0f;

// Shown while a toolbar flyout is open, at (kLeft, kTop) whatever happened to it last frame.
void draw(PanelContext& context);

}  // namespace qm::ui::tool_flyout
