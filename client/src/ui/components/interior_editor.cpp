// The "Interior" window: the wall and door layout of a building about to be placed.
#include "ui/components/interior_editor.hpp"

namespace qm::ui::interior_editor {

void draw(PanelContext&) {}

}  // namespace qm::ui::interior_editor
