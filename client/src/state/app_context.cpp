// Leaving screens and the game.
#include "state/app_context.hpp"

namespace qm {

void AppContext::drop_connection() {
  network.reset();
  embark.reset();
}

void AppContext::leave_game() {
  drop_connection();
  game = GameState{};
  status_line.clear();
}

}  // namespace qm
