// The playing screen's GUI, over the world the frame loop has drawn first.
#pragma once

#include <optional>

#include "base/frame_input.hpp"
#include "net/network.hpp"
#include "state/app_state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::playing {

// The chrome over the map, with the banner while the connection is lost; nothing but the pointer's
// place before any connection. Orders go to `orders`; `reconnecting` is the step of a reconnect under
// way. `frame_clock` is the loop's clock in seconds; `frames_per_second` the rate the HUD shows.
void draw(Gui& gui, AppState& app, const Network* orders, std::optional<ConnectStep> reconnecting,
          const FrameInput& input, double frame_clock, uint32_t frames_per_second);

}  // namespace qm::ui::playing
