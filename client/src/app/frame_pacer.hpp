// Frame pacing: whether a frame is due, the frame's duration, the frame clock, and what the frame's
// work cost, on a monotonic clock passed in.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/frame_stats.hpp"

namespace qm {

// The monotonic clock the loop paces itself with; tests pass a fake one.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual std::chrono::nanoseconds now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class SteadyFrameClock final : public FrameClock {
 public:
  std::chrono::nanoseconds now() override;
  void sleep_for(std::chrono::nanoseconds duration) override;
};

inline constexpr std::chrono::nanoseconds kFramePeriod{16'666'667};  // 60 frames per second

class FramePacer {
 public:
  explicit FramePacer(FrameClock& clock);

  // Where a line of frame statistics goes each second (--frame-stats); none by default.
  void report_frame_stats(std::function<void(std::string line)> sink) { stats_sink_ = std::move(sink); }

  // Before each frame: sleeps out the rest of the frame period, then records the frame's start. The
  // time from the last start is the frame's duration that input and the HUD read.
  void pace();
  // The frame's duration, in seconds; 0 for the first.
  double frame_seconds() const { return frame_seconds_; }
  // Seconds since the loop started: the clock of toasts, reconnects and replays.
  double now() const;

  // The time spent applying server messages is measured apart from drawing: `work` runs, and counts
  // as this frame's draining.
  void drain(const std::function<void()>& work);
  // After the frame has been rendered: its drawing was the frame's work less the draining.
  void frame_drawn();

 private:
  FrameClock& clock_;
  std::chrono::nanoseconds loop_start_;
  std::optional<std::chrono::nanoseconds> frame_start_;
  std::chrono::nanoseconds drain_time_{0};
  std::chrono::nanoseconds draw_time_{0};
  double frame_seconds_ = 0.0;
  FrameStats stats_;
  std::function<void(std::string)> stats_sink_;
};

}  // namespace qm
