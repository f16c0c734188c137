#include "ui/components/portals_panel.hpp"

namespace qm::ui::portals_panel {

void draw(PanelContext&, const SerializedEntity&) {}

}  // namespace qm::ui::portals_panel
