// Leaving screens and the game.
#include "state/app_context.hpp"

namespace qm {

void AppContext::drop_connection() {
  network.reset();
  embark.reset();
  loss.reset();
}

void AppContext::leave_game() {
  drop_connection();
  game = GameState{};
  status_line.clear();
}

const Network* AppContext::order_network() const {
  // Checked first because during a loss `network` may already hold the reconnect, which is still
  // logging in and must not receive orders.
  if (loss && loss->ended) return &*loss->ended;
  return network ? &*network : nullptr;
}

}  // namespace qm
