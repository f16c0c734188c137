// The tool flyout's zones and orders sections.
#include "ui/components/order_sections.hpp"

namespace qm::ui::order_sections {

void draw_zones(PanelContext&) {}
void draw_orders(PanelContext&) {}

}  // namespace qm::ui::order_sections
