// The title screen's form and the connecting box.
#pragma once

#include <optional>
#include <string>

#include "net/orders.hpp"
#include "state/state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::title {

// Splash images, the address and name fields and, when both hold acceptable values, Connect.
// Its only effects: the two fields (the name cut to its byte limit) and `connect_requested`.
void draw(Gui& gui, AppState& app);

// What the connecting box shows of the connection: whether it has ended (or there is none), and the
// step opening it is on, none once it has ended and in a replay.
struct ConnectionShown {
  bool ended = true;
  std::optional<ConnectStep> step;
};

// The step opening the connection is on ("Resolving the address...", "Logging in..."), while it opens
// or logs in.
std::optional<std::string> step_line(const ConnectionShown& connection);

// The small box shown while logging in: "Connecting", the status line, the step, how to cancel; once
// the connection has ended (or there is none), "Not connected" and how to go back.
void draw_connecting(Gui& gui, const AppState& app, const ConnectionShown& connection);

}  // namespace qm::ui::title
