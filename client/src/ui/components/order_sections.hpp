// The tool flyout's zones and orders sections.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::order_sections {

void draw_zones(PanelContext& context);
void draw_orders(PanelContext& context);

}  // namespace qm::ui::order_sections
