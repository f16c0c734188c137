// The reconnect schedule.
#include "app/reconnect.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "app/poll_phase.hpp"
#include "base/log.hpp"
#include "net/replay.hpp"
#include "sync/mirror_access.hpp"

namespace qm {

namespace {

// Keeps the fraction, so a wait of 1500 ms gives 1.5 and can be added straight to the frame clock,
// which counts in seconds.
double seconds(std::chrono::milliseconds wait) { return std::chrono::duration<double>(wait).count(); }

bool in_replay(const AppContext& app) { return app.network && app.network->replay(); }

}  // namespace

void Reconnect::lose(AppContext& app, ConnectionEnd end, double now) {
  app.diagnostics.report(DiagnosticKind::ConnectionEnded, fmt::format("[client] Connection lost: {}", end.reason),
                         wall_clock_time());
  ConnectionLoss& loss = app.loss.emplace();
  loss.reason = std::move(end.reason);
  // Read while app.network is still in place: after the move below, in_replay would answer false
  // even for a replay.
  loss.replayed = in_replay(app);
  if (!loss.replayed) {
    // The ended connection is kept aside until reconnected drops it, and app.network is left
    // empty, which is how step and try_now tell that no try is running.
    app.ended_network = std::move(app.network);
    app.network.reset();
    // The first wait is number 0. failed counts its try before it asks, so the waits after it are
    // numbers 1, 2 and so on.
    loss.next_try = now + seconds(reconnect_wait(0, settings_));
  }
  // Nothing is pretended: a tool armed for orders that cannot go is left, and nothing waits for an
  // answer that will not come.
  app.game.connection_lost();
}

void Reconnect::step(ScreenFrame& f) {
  AppContext& app = f.app;
  ConnectionLoss& loss = *app.loss;
  if (!app.network) {
    // An empty next_try means no automatic try is due, as after a refusal; then only try_now opens
    // a connection.
    if (loss.next_try && f.pacer.now() >= *loss.next_try) start(app);
    return;
  }
  Drained drained = drain(app, Phase::Reconnecting, f.pacer);
  if (drained.end) failed(app, std::move(*drained.end), f.pacer.now());
  // Looked up in app again, since `loss` above would dangle if the loss had been cleared during
  // the drain.
  if (!app.loss) return;
  // A refused player is not let in by asking again: the try ends, and so do the automatic ones.
  if (app.loss->refusal && !in_replay(app)) app.network.reset();
  if (!drained.transition) return;
  if (std::holds_alternative<transition::ToPlaying>(*drained.transition)) {
    reconnected(app, f.pacer.now());
  } else if (std::holds_alternative<transition::ToEmbark>(*drained.transition)) {
    start_afresh(f);
  }
}

void Reconnect::try_now(AppContext& app) {
  // A running try holds app.network, so pressing again neither replaces nor doubles it.
  if (app.loss && !app.network) start(app);
}

std::optional<ConnectStep> Reconnect::step_shown(const AppContext& app) {
  if (!app.loss || !app.network || in_replay(app)) return std::nullopt;
  return app.network->step();
}

void Reconnect::start(AppContext& app) {
  if (!app.last_connect || !app.loss) return;
  ConnectionLoss& loss = *app.loss;
  // What the last try left is wiped before the new one. With next_try empty, nothing more is
  // scheduled until failed sets it again.
  loss.next_try.reset();
  loss.refusal.reset();
  loss.starting_area.reset();
  loss.asked_area.clear();
  log_line(fmt::format("[client] Reconnecting as '{}'", app.last_connect->player_name));
  app.network = connect_(app.last_connect->url, app.last_connect->player_name);
}

void Reconnect::failed(AppContext& app, ConnectionEnd end, double now) {
  ConnectionLoss& loss = *app.loss;
  app.diagnostics.report(DiagnosticKind::ConnectionEnded, fmt::format("[client] Reconnect failed: {}", end.reason),
                         wall_clock_time());
  loss.last_failure = std::move(end.reason);
  ++loss.failed_tries;
  // A replay keeps its connection, since the recorded tries go on arriving through it, and it has
  // no schedule of its own.
  if (in_replay(app)) return;
  app.network.reset();
  if (!loss.refusal) loss.next_try = now + seconds(reconnect_wait(loss.failed_tries, settings_));
}

void Reconnect::reconnected(AppContext& app, double now) {
  log_line("[client] Reconnected");
  app.loss.reset();
  app.ended_network.reset();
  app.game.show_toast("Reconnected", now);
  app.network->send_all(app.game.ask_again());
}

void Reconnect::start_afresh(ScreenFrame& f) {
  AppContext& app = f.app;
  // The live connection, the embark state and the player's id are taken out before leave_game and
  // put back after it, so the embark screen goes on with the login already made.
  Network network = std::move(*app.network);
  std::optional<EmbarkState> embark = std::move(app.embark);
  std::string player_id = app.game.world().my_player_id;
  app.leave_game();
  app.network = std::move(network);
  app.embark = std::move(embark);
  mirror(app.game).my_player_id = std::move(player_id);
  f.transition = transition::ToEmbark{};
}

}  // namespace qm
