// Seeding the client's pseudo-random source.
#include "base/random.hpp"

#include <bit>

namespace qm {

uint64_t Pcg32::seed_from_wall_clock(int64_t seconds, uint32_t nanoseconds) {
  return std::bit_cast<uint64_t>(static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9);
}

}  // namespace qm
