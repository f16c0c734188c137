// The window beside the toolbar with the open section: zones, orders, the build list or the plant list.
#include "ui/components/tool_flyout.hpp"

namespace qm::ui::tool_flyout {

void draw(PanelContext&) {}

}  // namespace qm::ui::tool_flyout
