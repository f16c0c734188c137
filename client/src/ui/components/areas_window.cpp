#include "ui/components/areas_window.hpp"

namespace qm::ui::areas_window {

void draw(PanelContext&) {}

}  // namespace qm::ui::areas_window
