// The embark screen's step.
#include "app/poll_phase.hpp"
#include "app/screens.hpp"
#include "base/key_bindings.hpp"
#include "net/replay.hpp"
#include "ui/screens/embark.hpp"

namespace qm {

namespace {

// The player's decision, once the frame's messages are in: the recorded player's "Embark!", the
// player's, or Escape (`back`).
void decide(ScreenFrame& f, bool back) {
  AppContext& app = f.app;
  if (const Replay* replay = app.network ? app.network->replay() : nullptr; replay && replay->reached_recorded_embark())
    app.embark_requested = true;
  if (app.embark_requested) {
    app.embark_requested = false;
    if (app.embark) {
      if (app.network) app.network->send(ui::embark::initialize_message(*app.embark));
      app.embark.reset();
      f.transition = transition::ToConnecting{"Creating your island..."};
    }
  } else if (back) {
    app.drop_connection();
    app.attempt_left();
    f.transition = transition::ToTitle{};
  }
}

}  // namespace

void embark_apply(ScreenFrame& f, bool back) {
  AppContext& app = f.app;
  if (Drained drained = drain(app, Phase::Embark, f.pacer); drained.end) {
    // The island can no longer be founded: the connecting box says why, and Escape leads back.
    on_error(app, std::move(drained.end->reason), false, f.pacer.now());
    app.embark.reset();
    f.transition = transition::ToConnecting{app.status_line};
  }
  decide(f, back);
}

void embark_step(ScreenFrame& f, const FrameInput& input) {
  AppContext& app = f.app;
  ui::begin_full_window("##embark", true);
  if (app.embark) {
    bool requested = false;
    ui::embark::draw(f.gui, *app.embark, app.atlas, app.rng, requested);
    if (requested) app.embark_requested = true;
  }
  ui::end_full_window();
  embark_apply(f, input.pressed(key_of(Command::Back)));
}

}  // namespace qm
