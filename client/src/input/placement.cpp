// Placing buildings and plants.
#include "input/placement.hpp"

namespace qm {

void placement_keys(GameState&, const Network&, const FrameInput&) {}

void placement_pointer(GameState&, const Network&, const FrameInput&, TileCoord) {}

}  // namespace qm
