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
// way. `frame_clock` is the loop's clock in seconds.
void draw(Gui& gui, AppState& app, const Network* orders, std::optional<ConnectStep> reconnecting,
          const FrameInput& input, double frame_clock);

}  // namespace qm::ui::playing
