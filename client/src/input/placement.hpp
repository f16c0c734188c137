// Placing buildings and plants: the B and P lists' keys, single and dragged placement, the ghost.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "state/input_mode.hpp"

namespace qm {

struct FrameInput;
class GameState;
class Orders;

// The largest interior side the editor opens with. The server's size is trusted for nothing more:
// a building that big is already far past anything a player edits by hand, and a corrupt size must
// not make the client allocate billions of cells.
inline constexpr uint32_t kMaxInteriorSide = 64;

struct InteriorSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const InteriorSize&) const = default;
};

// The grid the interior editor opens with for `info`: its own size, 8 x 10 when either side is 0,
// none when either side is larger than kMaxInteriorSide.
std::optional<InteriorSize> interior_size(const BuildableInfo& info);

// The first entry of the received list with this id; none while the list is absent.
const BuildableInfo* find_buildable(const GameState& game, std::string_view id);
const PlantableInfo* find_plantable(const GameState& game, std::string_view id);

// B and P: open or close the build and plant lists, leaving a placement.
void placement_keys(GameState& game, Orders& orders, const FrameInput& input);

// The mouse while a building, a plant or a building's interior is being placed; `tile` is under the
// pointer.
void placement_pointer(GameState& game, Orders& orders, const FrameInput& input, TileCoord tile);

}  // namespace qm
