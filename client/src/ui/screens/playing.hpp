// The playing screen: the world of the active area, with the game's GUI over it.
#pragma once

#include "frame_input.hpp"
#include "painter.hpp"
#include "state/app_context.hpp"
#include "ui/gui.hpp"

namespace qm::ui::playing {

// The world first, then, while connected, the chrome over it. `frame_clock` is the loop's clock in
// seconds.
void draw(Gui& gui, AppContext& app, const FrameInput& input, Painter& painter, double frame_clock);

}  // namespace qm::ui::playing
