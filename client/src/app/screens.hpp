// The screens before the map, each a step of its own, and what every screen's step works with.
#pragma once

#include <optional>

#include "app/app_context.hpp"
#include "app/frame_pacer.hpp"
#include "base/frame_input.hpp"
#include "state/app_state.hpp"
#include "ui/gui.hpp"

namespace qm {

// One frame of one screen: the application, the GUI, the pacer (the frame clock, and the time spent
// draining), and the frame's screen transition, which the loop applies once the frame is over: at most one.
struct ScreenFrame {
  AppContext& app;
  ui::Gui& gui;
  FramePacer& pacer;
  std::optional<ScreenTransition>& transition;
};

// The title screen: the form, and a Connect transition once the player connects to a valid address.
void title_step(ScreenFrame& f);

// The connecting screen: its messages and its connection's end are applied (none drawn, for a seek's
// catching up), then, in a frame, Escape leads back and the box shows how far the connection got.
void connecting_apply(ScreenFrame& f);
void connecting_step(ScreenFrame& f, const FrameInput& input);

// The embark screen: the form, then its messages, its connection's end, and the player's decision
// (the recorded player's in a replay): "Embark!" founds the island; Escape (`back`) leads back.
void embark_apply(ScreenFrame& f, bool back);
void embark_step(ScreenFrame& f, const FrameInput& input);

}  // namespace qm
