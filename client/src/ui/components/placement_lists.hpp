// The tool flyout's build and plant lists.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::placement_lists {

void draw_build_list(PanelContext& context);
void draw_plant_list(PanelContext& context);

}  // namespace qm::ui::placement_lists
