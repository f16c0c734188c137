// The column of tool and display buttons along the left edge of the playing screen.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::toolbar {

void draw(PanelContext& context);

}  // namespace qm::ui::toolbar
