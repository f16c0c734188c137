// The column of tool and display buttons along the left edge of the playing screen.
#include "ui/components/toolbar.hpp"

namespace qm::ui::toolbar {

void draw(PanelContext&) {}

}  // namespace qm::ui::toolbar
