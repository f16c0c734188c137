// The playing screen after its connection ended: what the player is told, and the reconnects.
#pragma once

#include <optional>
#include <string>

namespace qm {

// While the playing screen has no live connection. The picture stays as it was; orders go to the
// ended connection, which refuses each, saying so. A reconnect is a new connection in
// AppContext::network that logs in again without leaving the screen; its first snapshot ends the loss.
// The ended connection itself is the frame loop's (AppContext::ended_network).
struct ConnectionLoss {
  std::string reason;  // how the connection ended
  // Lost in a replay: the recording goes on playing and reconnects when the recorded player did, so
  // no try of the player's runs.
  bool replayed = false;
  unsigned failed_tries = 0;  // reconnects that failed since the loss
  std::string last_failure;   // why the last one failed
  // Frame-clock seconds of the next automatic reconnect; none while one runs, in a replay (which
  // reconnects when the recorded player did), and once the server has refused the player.
  std::optional<double> next_try;
  std::optional<std::string> refusal;  // the server refused the player: what it said
  // The login of the running reconnect: the area asked for (the one in view), and the player's
  // starting area once the server has named it, to fall back to if the one in view is refused.
  std::string asked_area;
  std::optional<std::string> starting_area;
};

}  // namespace qm
