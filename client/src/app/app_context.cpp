// Leaving screens and the game.
#include "app/app_context.hpp"

namespace qm {

void AppContext::drop_connection() {
  network.reset();
  ended_network.reset();
  embark.reset();
  loss.reset();
}

void AppContext::leave_game() {
  drop_connection();
  game = GameState{};
  status_line.clear();
}

Network* AppContext::order_network() {
  // A replay's loss leaves ended_network empty, so its orders fall through to the recording still
  // held in network.
  if (loss && ended_network) return &*ended_network;
  return network ? &*network : nullptr;
}

}  // namespace qm
