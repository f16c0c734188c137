// Placing buildings and plants: the B and P lists' keys, single and dragged placement, the ghost.
#pragma once

#include "frame_input.hpp"
#include "network.hpp"
#include "state/game_state.hpp"

namespace qm {

// B and P: open or close the build and plant lists, leaving a placement.
void placement_keys(GameState& game, const Network& network, const FrameInput& input);

// The mouse while a building, a plant or a building's interior is being placed; `tile` is under the
// pointer.
void placement_pointer(GameState& game, const Network& network, const FrameInput& input, TileCoord tile);

}  // namespace qm
