// The connecting screen's step.
#include "app/poll_phase.hpp"
#include "app/screens.hpp"
#include "base/key_bindings.hpp"
#include "net/replay.hpp"
#include "ui/screens/title.hpp"

namespace qm {

// Kept apart from the drawing and the keys because FrameLoop::catch_up calls it repeatedly,
// without a step, while a replay seeks.
void connecting_apply(ScreenFrame& f) {
  Drained drained = drain(f.app, Phase::Connecting, f.pacer);
  if (drained.transition) f.transition = std::move(drained.transition);
  if (drained.end) on_error(f.app, std::move(drained.end->reason), false, f.pacer.now());
}

void connecting_step(ScreenFrame& f, const FrameInput& input) {
  AppContext& app = f.app;
  connecting_apply(f);
  // A transition the messages have just asked for wins over Back pressed in the same frame.
  if (!f.transition && input.pressed(key_of(Command::Back))) {
    app.drop_connection();
    app.attempt_left();
    f.transition = transition::ToTitle{};
  }
  ui::title::ConnectionShown shown;
  // Read after Back may have dropped the connection; when this is false, network is known to be
  // set for the next line.
  shown.ended = !app.network || app.network->ended();
  if (!shown.ended && !app.network->replay()) shown.step = app.network->step();
  ui::begin_full_window("##connecting", true);
  ui::title::draw_connecting(f.gui, app, shown);
  ui::end_full_window();
}

}  // namespace qm
