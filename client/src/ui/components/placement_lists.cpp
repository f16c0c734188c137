// The tool flyout's build and plant lists.
#include "ui/components/placement_lists.hpp"

namespace qm::ui::placement_lists {

void draw_build_list(PanelContext&) {}
void draw_plant_list(PanelContext&) {}

}  // namespace qm::ui::placement_lists
