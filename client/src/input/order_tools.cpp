// Designating work and laying out zones.
#include "input/order_tools.hpp"

namespace qm {

void order_tool_keys(GameState&, const Network&, const FrameInput&) {}

void cancel_tool_key(GameState&, const FrameInput&) {}

void order_tool_pointer(GameState&, const Network&, const FrameInput&, TileCoord) {}

}  // namespace qm
