// Frame pacing.
#include "app/frame_pacer.hpp"

#include <algorithm>
#include <thread>

namespace qm {

// Holds each frame to a fixed period on a monotonic clock and splits its work into draining and
// drawing. pace() sleeps, passes the previous frame's two times to the statistics and marks the
// new start. Within the frame, drain() calls add up before frame_drawn() subtracts them.
std::chrono::nanoseconds SteadyFrameClock::now() { return std::chrono::steady_clock::now().time_since_epoch(); }

void SteadyFrameClock::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

FramePacer::FramePacer(FrameClock& clock) : clock_(clock), loop_start_(clock.now()) {}

void FramePacer::pace() {
  if (frame_start_) {
    // A clock that went backwards counts as no time passed.
    const auto elapsed = std::max(clock_.now() - *frame_start_, std::chrono::nanoseconds{0});
    if (elapsed < kFramePeriod) clock_.sleep_for(kFramePeriod - elapsed);
  }
  const std::chrono::nanoseconds start = clock_.now();
  frame_seconds_ =
      frame_start_ ? std::chrono::duration<double>(std::max(start - *frame_start_, std::chrono::nanoseconds{0})).count()
                   : 0.0;
  if (stats_sink_) {
    if (auto line = stats_.frame_started(start, drain_time_, draw_time_)) stats_sink_(std::move(*line));
  }
  frame_start_ = start;
  // Cleared only after the statistics have read the finished frame's total.
  drain_time_ = std::chrono::nanoseconds{0};
}

double FramePacer::now() const { return std::chrono::duration<double>(clock_.now() - loop_start_).count(); }

void FramePacer::drain(const std::function<void()>& work) {
  const auto start = clock_.now();
  work();
  drain_time_ += clock_.now() - start;
}

void FramePacer::frame_drawn() {
  // The start was taken after the sleep, so no pacing time counts: 9 ms since it with 2 ms drained
  // gives 7 ms.
  if (frame_start_) draw_time_ = clock_.now() - *frame_start_ - drain_time_;
}

}  // namespace qm
