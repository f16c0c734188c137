// The interior a new building starts with.
#pragma once

#include <cstdint>

#include "shared/components.hpp"

namespace qm {

// Interior size used when a building names none.
inline constexpr uint32_t kDefaultInteriorWidth = 8;
inline constexpr uint32_t kDefaultInteriorHeight = 10;

// No walls; the door in the middle of the bottom row.
InteriorLayout default_interior_layout(uint32_t width, uint32_t height);

}  // namespace qm
