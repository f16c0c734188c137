// Draining the incoming queue into the state, a frame's share at a time.
#include "app/poll_phase.hpp"

#include <utility>

#include "sync/mirror_access.hpp"

namespace qm {

void poll_phase(std::optional<ScreenTransition>& transition, AppContext& app, Phase phase, double now) {
  if (!app.network) return;
  Requests requests;
  // One message at a time: what is not taken stays queued, in order, for the next frame, and the
  // next screen's handlers after a transition.
  for (size_t work = 0; work < kEntitiesAppliedPerFrame;) {
    std::optional<ServerMessage> message = app.network->try_receive();
    if (!message) return;
    work += work_of(*message);
    std::optional<ScreenTransition> yielded = apply_message(app, phase, *message, now, requests);
    app.network->send_all(std::exchange(requests, {}));
    if (yielded) {
      transition = std::move(yielded);
      return;
    }
  }
}

Drained drain(AppContext& app, Phase phase, FramePacer& pacer) {
  Drained drained;
  pacer.drain([&] {
    poll_phase(drained.transition, app, phase, pacer.now());
    if (phase == Phase::Playing || phase == Phase::Reconnecting)
      mirror(app.game).retired.release_frame(kEntitiesFreedPerFrame);
    if (app.network) drained.end = app.network->take_end();
  });
  return drained;
}

}  // namespace qm
