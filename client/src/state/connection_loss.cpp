// The waits between automatic reconnects.
#include "state/connection_loss.hpp"

#include <algorithm>

namespace qm {

std::chrono::milliseconds reconnect_wait(unsigned failed_tries, const ConnectionSettings& settings) {
  std::chrono::milliseconds wait = std::max(settings.first_retry, std::chrono::milliseconds{0});
  // Doubling stops at the cap, however many tries failed: 1 s with a 5 s cap reaches 8 s after
  // three, cut to 5 below.
  for (unsigned i = 0; i < failed_tries && wait < settings.max_retry; ++i) wait *= 2;
  return std::min(wait, settings.max_retry);
}

}  // namespace qm
