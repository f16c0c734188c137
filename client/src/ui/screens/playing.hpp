// The playing screen: the world of the active area, with the game's GUI over it.
#pragma once

#include "frame_input.hpp"
#include "painter.hpp"
#include "state.hpp"
#include "ui/gui.hpp"

namespace qm::ui::playing {

void draw(Gui& gui, AppContext& app, const FrameInput& input, Painter& painter);

}  // namespace qm::ui::playing
