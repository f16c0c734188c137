// The server's errors while playing, each for a few seconds under the HUD bar, newest last, in the
// server's own words.
#pragma once

#include "ui/components/panel_context.hpp"

namespace qm::ui::notices {

void draw(PanelContext& context);

}  // namespace qm::ui::notices
