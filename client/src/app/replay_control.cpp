// A replay's controls.
#include "app/replay_control.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "shared/recording.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/components/replay_bar.hpp"

namespace qm {

Replay* replay_of(AppContext& app) { return app.network ? app.network->replay() : nullptr; }

std::optional<double> ReplayControl::keys(AppContext& app, const FrameInput& input, bool typing, double now) {
  if (typing) return std::nullopt;
  // Comes before the replay check because marking belongs to a recording, when there may be no
  // replay. Without mark_with, mark_ is empty and the key does nothing.
  if (mark_ && input.pressed(key_of(Command::MarkRecording))) {
    if (const std::optional<double> at = mark_()) {
      log_line(fmt::format("[record] Marked {}", recording::minutes_seconds(*at)));
      app.game.flash_hud("Marked " + recording::minutes_seconds(*at), now);
    }
  }
  Replay* replay = replay_of(app);
  if (!replay) return std::nullopt;
  const double time = replay->time();
  // One seek at most leaves a frame, and a later key overrides an earlier one: at 12 s, J asks for
  // 7 and L for 17, and both together give 17. A time below zero may leave here, since seek clamps
  // it.
  std::optional<double> to;
  if (input.pressed(key_of(Command::ReplayBack))) to = time - kReplayStepSeconds;
  if (input.pressed(key_of(Command::ReplayForward))) to = time + kReplayStepSeconds;
  // With no marker behind, the seek goes to the start; with none ahead, the next-marker key leaves
  // `to` as it was.
  if (input.pressed(key_of(Command::PreviousMarker))) to = replay->marker_before(time).value_or(0.0);
  if (input.pressed(key_of(Command::NextMarker))) {
    if (const auto marker = replay->marker_after(time)) to = marker;
  }
  if (input.pressed(key_of(Command::PauseReplay))) replay->toggle_pause();
  return to;
}

std::optional<double> ReplayControl::carry_out(AppContext& app, const ui::AppAsks& asked) {
  Replay* replay = replay_of(app);
  if (!replay) return std::nullopt;
  if (asked.toggle_pause) replay->toggle_pause();
  if (asked.speed_steps != 0) replay->set_speed(stepped_speed(replay->speed(), asked.speed_steps));
  return asked.seek;
}

ui::AppAsks ReplayControl::bar_before_map(ScreenFrame& f, const FrameInput& input) {
  ui::AppAsks asked;
  Replay* replay = replay_of(f.app);
  if (!replay) return asked;
  // The connection can be dereferenced here because replay_of has just found a replay in it.
  ui::Asks ask{f.app.game, *f.app.network, asked};
  ui::PanelContext context{f.gui, f.app.game, f.app.diagnostics, *f.app.network, ask, f.app.atlas, input, f.pacer.now()};
  context.replay = replay;
  ui::replay_bar::draw(context);
  return asked;
}

Network ReplayControl::Restart::network() const {
  Network network = Replay::network(file, speed, at);
  // Replay::network takes no pause, so it is set on the new replay before the connection is handed
  // out.
  network.replay()->set_paused(paused);
  return network;
}

std::optional<ReplayControl::Restart> ReplayControl::seek(Replay& replay, double seconds) {
  const double target = std::clamp(seconds, 0.0, replay.duration());
  // In a recording of 60 s standing at 20, a seek to 25 moves on in place unless a keyframe lies
  // between, a seek to 15 needs a restart, and one to 70 is first cut to 60.
  if (target >= replay.time() && !replay.keyframe_between(replay.time(), target)) {
    replay.move_forward_to(target);
    return std::nullopt;
  }
  return Restart{replay.file(), replay.speed(), target, replay.paused()};
}

}  // namespace qm
