// The replay bar along the bottom of the window while a recording plays: play or pause, the speed, the
// time, and a timeline across the window with the recording's markers, which a click or a drag seeks.
// What the player asks goes into the panels' ReplayBarRequests, which the frame loop carries out once
// the frame's GUI is drawn.
#pragma once

#include <string>

#include "ui/components/chrome_layout.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::ui::replay_bar {

inline constexpr float kHeight = kReplayBarHeight;

// "m:ss / m:ss": the time played and the recording's length.
std::string time_label(double seconds, double duration);
// "0.25x", "1x", "64x": the speed as the bar shows it.
std::string speed_label(double speed);
// The recording's time at window x `x` on a timeline from `left`, `width` wide, for a recording
// `duration` seconds long; clamped to the recording.
double time_at(float x, float left, float width, double duration);
// Where the time `seconds` lies on that timeline.
float x_of(double seconds, float left, float width, double duration);

void draw(PanelContext& context);

}  // namespace qm::ui::replay_bar
