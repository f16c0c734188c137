// The areas window (debug): every area the server knows, and a way to look at any of them.
#pragma once

#include <string>
#include <string_view>

#include "ui/components/panel_context.hpp"

namespace qm::ui::areas_window {

// A row's text: the active area is pointed at ("> {id}"), the others read as their ids, exactly as
// the server sent them.
std::string row_label(std::string_view area_id, bool active);

// Shown while the debug tools are on and the window is open.
void draw(PanelContext& context);

}  // namespace qm::ui::areas_window
