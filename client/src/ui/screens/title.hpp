// The title screen's form and the connecting box.
#pragma once

#include <optional>
#include <string>

#include "net/network.hpp"
#include "state/state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::title {

// Splash images, the address and name fields and, when both hold acceptable values, Connect.
// Its only effects: the two fields (the name cut to its byte limit) and `connect_requested`.
void draw(Gui& gui, AppState& app);

// The step opening the connection is on ("Resolving the address...", "Logging in..."), while it opens
// or logs in; none without a connection, once it has ended, and in a replay.
std::optional<std::string> step_line(const Network* network);

// The small box shown while logging in: "Connecting", the status line, the step, how to cancel; once
// the connection has ended (or there is none), "Not connected" and how to go back.
void draw_connecting(Gui& gui, const AppState& app, const Network* network);

}  // namespace qm::ui::title
