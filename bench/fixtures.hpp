// Realistic server messages for benchmarks: an island of trees, rocks, bushes, item stacks, buildings
// and colonists, with the components a real server gives each kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/messages.hpp"

namespace qm::bench {

SerializedEntity make_tree(uint32_t n, uint32_t width);
SerializedEntity make_item_stack(uint32_t n, uint32_t width);
SerializedEntity make_colonist(uint32_t n);

// `entities` entities on a `side` x `side` map, mixed as on a real island.
msg::AreaState make_area_state(uint32_t side, uint32_t entities);

// `count` Full deltas of entities like those of make_area_state.
msg::StateUpdate make_full_update(uint32_t count);
// `count` Position deltas.
msg::StateUpdate make_position_update(uint32_t count);

// One value of every ClientMessage variant, with typical field contents.
std::vector<ClientMessage> every_client_message();

}  // namespace qm::bench
