// The areas window (debug): every area the server knows, and a way to look at any of them.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::areas_window {

void draw(PanelContext& context);

}  // namespace qm::ui::areas_window
