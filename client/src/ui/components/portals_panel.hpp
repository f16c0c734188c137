// The selected portal's block at the end of the info panel's Info tab: its link, the offers made to
// it, and the requests that negotiate a link with another player's portal.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::portals_panel {

// `e` is the info panel's copy of the selected entity for this frame.
void draw(PanelContext& context, const SerializedEntity& e);

}  // namespace qm::ui::portals_panel
