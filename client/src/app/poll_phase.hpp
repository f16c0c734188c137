// The frame's share of server messages, taken from the connection and applied to the state.
#pragma once

#include <optional>

#include "app/app_context.hpp"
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

}  // namespace qm
