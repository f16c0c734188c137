// The playing screen after its connection was lost: the reconnect schedule. The picture stays; a
// new connection logs in again without leaving the screen, and its first snapshot ends the loss.
#pragma once

#include <optional>

#include "app/app_context.hpp"
#include "app/screens.hpp"
#include "net/network.hpp"

namespace qm {

class Reconnect {
 public:
  // `connect` opens each try; `settings` times the automatic ones.
  Reconnect(const Connector& connect, ConnectionSettings settings) : connect_(connect), settings_(settings) {}

  // The playing screen's connection ended. The player is told; a replay plays on, its next connection
  // coming when the recorded player's did; otherwise the first automatic try is set.
  void lose(AppContext& app, ConnectionEnd end, double now);
  // A frame without a live connection: a running try's messages and end, or the wait for the next. A
  // world that no longer knows the player starts a new colony: the transition to embark.
  void step(ScreenFrame& f);
  // The banner's Reconnect: a try at once, unless one runs.
  void try_now(AppContext& app);
  // Where the running try has got to, for the banner; none while none runs, and in a replay.
  static std::optional<ConnectStep> step_shown(const AppContext& app);

 private:
  void start(AppContext& app);
  void failed(AppContext& app, ConnectionEnd end, double now);
  void reconnected(AppContext& app, double now);
  void start_afresh(ScreenFrame& f);

  const Connector& connect_;
  ConnectionSettings settings_;
};

}  // namespace qm
