// The banner over the map while the connection is lost: why, the reconnects, "Reconnect" and "Leave".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/connection_loss.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::connection_banner {

// What opening a connection is doing at `step`, as the connecting box and the banner say it:
// "resolving the address", "connecting", "securing the connection", "upgrading to WebSocket", "logging in".
std::string_view step_text(ConnectStep step);

// The banner's lines: "Connection lost: {reason}"; "Reconnect failed: {why}" after a failed try; then
// "The server refused the player: {what it said}", "Reconnecting: {step}..." while a try runs, or
// "Reconnecting in {n} s" (whole seconds, rounded up) while waiting for the next. `now` is the frame clock.
std::vector<std::string> lines(const ConnectionLoss& loss, std::optional<ConnectStep> reconnecting, double now);

// "Reconnect" is offered while no try runs, except in a replay, which reconnects when the recording did.
bool offers_reconnect(const ConnectionLoss& loss, std::optional<ConnectStep> reconnecting);

// Below the HUD bar and the toast, over the map. Sets the loss's reconnect or leave request.
void draw(PanelContext& context);

}  // namespace qm::ui::connection_banner
