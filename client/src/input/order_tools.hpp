// Designating work and laying out zones: the order keys, bulk and zone drags, the debug spawns.
#pragma once

#include "state/input_mode.hpp"

namespace qm {

struct FrameInput;
class GameState;
class Orders;

// H, C, M and X (designate the selection, or arm the bulk tool), then G and F (debug spawns).
void order_tool_keys(GameState& game, Orders& orders, const FrameInput& input);

// Z: leaves a bulk designation or a zone placement.
void cancel_tool_key(GameState& game, const FrameInput& input);

// The mouse while a zone, bulk designation or debug goblin tool is armed; `tile` is under the pointer.
void order_tool_pointer(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile);

// Whether `entity` may be designated for `kind`: harvesting needs a plant that grows, the other
// kinds skip what already carries a designation.
bool qualifies_for_designation(const SerializedEntity& entity, DesignationKind kind);

}  // namespace qm
