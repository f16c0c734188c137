// The client's one pseudo-random source: PCG-32 with XSH-RR output.
#pragma once

#include <cstdint>

namespace qm {

class Pcg32 {
 public:
  static constexpr uint64_t kMultiplier = 6364136223846793005ull;
  static constexpr uint64_t kIncrement = 1442695040888963407ull;

  // State 0, one step, add the seed, one more step.
  explicit Pcg32(uint64_t seed = 0) {
    step();
    state_ += seed;
    step();
  }

  // The seed the client starts with: the bit pattern of the wall-clock time in seconds since the Unix
  // epoch, as a double with the nanoseconds as its fraction.
  static uint64_t seed_from_wall_clock(int64_t seconds, uint32_t nanoseconds);

  // The output of the current state, then one step.
  uint32_t next() {
    const uint64_t old = state_;
    step();
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

  // A uniformly random index below n: floor(n * r / 2^32).
  uint32_t index_below(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(n) * next()) >> 32); }

  uint64_t state() const { return state_; }

 private:
  void step() { state_ = state_ * kMultiplier + kIncrement; }
  uint64_t state_ = 0;
};

}  // namespace qm
