// The one door to the panels' own parts of the game, for writing. The application opens it to hand
// each panel its own part as it draws, and to restore windows after a seek; panels get only their
// part, and input and the application of server messages change the panels only through the game's
// functions. Only the application's layer can include this.
#pragma once

#include "state/game_state.hpp"

namespace qm {

class PanelAccess {
 public:
  static PanelState& of(GameState& game) { return game.panels_; }
};

}  // namespace qm
