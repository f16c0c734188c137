// The one door to the world mirror for writing. Only the layers that apply what the server says, and
// the application that owns them, link this library and so can open it.
#pragma once

#include "state/game_state.hpp"

namespace qm {

class MirrorAccess {
 public:
  static WorldMirror& of(GameState& game) { return game.world_; }
};

inline WorldMirror& mirror(GameState& game) { return MirrorAccess::of(game); }

}  // namespace qm
