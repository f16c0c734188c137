// The game calendar as the player reads it.
#include "shared/calendar.hpp"

namespace qm {

std::string format_remaining_hours(uint64_t hours) {
  if (hours == 0) return "<1h";
  const uint64_t days = hours / 24;
  const uint64_t rest = hours % 24;
  if (hours < 24) return std::to_string(rest) + "h";
  if (rest > 0) return std::to_string(days) + "d " + std::to_string(rest) + "h";
  return std::to_string(days) + "d";
}

}  // namespace qm
