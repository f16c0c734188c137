// The frame's share of server messages, taken from the connection and applied to the state, and how
// the connection ended.
#pragma once

#include <optional>

#include "app/app_context.hpp"
#include "app/frame_pacer.hpp"
#include "sync/net_messages.hpp"

namespace qm {

// Takes queued messages without waiting and applies each in arrival order with the phase's handlers,
// sending what each asks of the server before the next is applied, until they held
// kEntitiesAppliedPerFrame entities and deltas or the queue is empty. What is left stays queued for the
// next frames, in order; meanwhile the full queue holds back the socket, so a server that sends faster
// than frames apply is slowed instead of stalling the frame. A message that yields a screen transition
// writes it into `transition` and ends the frame's drain: the messages after it stay queued for the
// next screen's handlers. `now` is the frame clock, in seconds.
void poll_phase(std::optional<ScreenTransition>& transition, AppContext& app, Phase phase, double now);

// What a frame's drain met: the transition a message yielded, and how the connection ended once
// everything before the end was taken.
struct Drained {
  std::optional<ScreenTransition> transition;
  std::optional<ConnectionEnd> end;
};

// The frame's drain for `phase`, timed as the frame's draining: poll_phase, then (playing) a frame's
// share of the retired entities freed, then the connection's end if it has come.
Drained drain(AppContext& app, Phase phase, FramePacer& pacer);

}  // namespace qm
