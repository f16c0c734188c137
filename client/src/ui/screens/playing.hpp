// The playing screen: the world of the active area, with the game's GUI over it.
#pragma once

#include "frame_input.hpp"
#include "painter.hpp"
#include "renderer.hpp"
#include "state/app_context.hpp"
#include "ui/gui.hpp"

namespace qm::ui::playing {

// The world first, through `world`, which keeps the world's drawing order from frame to frame; then
// the chrome over it, with the banner while the connection is lost. `frame_clock` is the loop's clock in
// seconds.
void draw(Gui& gui, AppContext& app, WorldRenderer& world, const FrameInput& input, Painter& painter,
          double frame_clock);

}  // namespace qm::ui::playing
