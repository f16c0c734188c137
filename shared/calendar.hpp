// The game calendar as the player reads it.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// World ticks per in-game hour.
inline constexpr uint64_t kTicksPerHour = 200;

// "<1h", "5h", "2d", "2d 3h".
std::string format_remaining_hours(uint64_t hours);

}  // namespace qm
