// Frame times as a player sees them, summed up once a second: for --frame-stats, and for the tests and
// benchmarks that flood the real window.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qm {

// Collects frames and closes a second's worth at a time. A frame's time runs from its start to the
// next frame's start, so it includes the pacing sleep and whatever kept the loop from coming back.
class FrameStats {
 public:
  using Duration = std::chrono::nanoseconds;

  // The frame that starts at `start` (on the monotonic clock); `drain` and `draw` are the times the
  // frame before it spent taking server messages and drawing. Returns the line for the second that
  // this start closes, if it closes one.
  std::optional<std::string> frame_started(Duration start, Duration drain, Duration draw);

 private:
  std::optional<Duration> second_start_;
  std::optional<Duration> last_start_;
  std::vector<double> frame_ms_;
  double drain_ms_ = 0;
  double draw_ms_ = 0;
  double seconds_ = 0;  // since the first frame, at the start of the second being collected
};

// One line for a second of frames: "t=<s> frames=<n> median_ms= p99_ms= longest_ms= drain_ms= draw_ms="
// (the drain and drawing times are the second's totals). `frame_ms` is reordered.
std::string frame_stats_line(double seconds, std::vector<double>& frame_ms, double drain_ms, double draw_ms);

// The file the lines are appended to, by a thread of its own so the frame never waits on the disk;
// each line is flushed as it is written, so a killed client leaves all but the last moment's.
class FrameStatsFile {
 public:
  // The file opened for appending, or why it cannot be.
  static std::variant<FrameStatsFile, std::string> open(const std::string& path);
  FrameStatsFile(FrameStatsFile&& other) noexcept;
  FrameStatsFile& operator=(FrameStatsFile&& other) noexcept;
  FrameStatsFile(const FrameStatsFile&) = delete;
  FrameStatsFile& operator=(const FrameStatsFile&) = delete;
  // Writes what is still queued, then closes the file.
  ~FrameStatsFile();

  // Queues `line` for the writing thread.
  void append(std::string line);
  // Waits until every line appended so far has been written and flushed.
  void sync();

 private:
  struct Writer;
  explicit FrameStatsFile(std::unique_ptr<Writer> writer);
  std::unique_ptr<Writer> writer_;
};

}  // namespace qm
