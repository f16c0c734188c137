// The selected entity's window.
#include "ui/components/info_panel.hpp"

namespace qm::ui::info_panel {

void draw(PanelContext&) {}

}  // namespace qm::ui::info_panel
