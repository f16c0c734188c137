// The title screen's form and the connecting box.
#pragma once

#include "state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::title {

// Splash images, the address and name fields and, when both hold acceptable values, Connect.
// Its only effects: the two fields (the name cut to its byte limit) and `connect_requested`.
void draw(Gui& gui, AppContext& app);

// The small box shown while logging in: "Connecting", the status line, how to cancel.
void draw_connecting(Gui& gui, const AppContext& app);

}  // namespace qm::ui::title
