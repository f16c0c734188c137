// Frame times summed up once a second.
#include "app/frame_stats.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace qm {

namespace {

// Turns frame starts into one text line per second or more, and writes such lines to a file from a
// separate thread. FrameStats gathers durations until a start lies a second past the last closing
// one, then formats and resets them. FrameStatsFile shares a queue and two counters with its
// thread under one mutex, and a single condition variable signals both new lines and finished
// writes.
constexpr FrameStats::Duration kSecond = std::chrono::seconds(1);

double ms(FrameStats::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value at `fraction` of the sorted values, nearest rank.
double rank(std::vector<double>& values, double fraction) {
  // Of 60 values, 0.99 gives ceil(59.4) - 1 = index 59 and 0.5 gives index 29. The values must not
  // be empty, or size() - 1 wraps around.
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(std::ceil(fraction * double(values.size()))) - 1);
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return values[at];
}

}  // namespace

std::string frame_stats_line(double seconds, std::vector<double>& frame_ms, double drain_ms, double draw_ms) {
  if (frame_ms.empty()) {
    return fmt::format("t={:.0f} frames=0 drain_ms={:.1f} draw_ms={:.1f}", seconds, drain_ms, draw_ms);
  }
  const double longest = *std::max_element(frame_ms.begin(), frame_ms.end());
  const double p99 = rank(frame_ms, 0.99);
  const double median = rank(frame_ms, 0.5);
  return fmt::format(
      "t={:.0f} frames={} median_ms={:.2f} p99_ms={:.2f} longest_ms={:.2f} drain_ms={:.1f} draw_ms={:.1f}", seconds,
      frame_ms.size(), median, p99, longest, drain_ms, draw_ms);
}

std::optional<std::string> FrameStats::frame_started(Duration start, Duration drain, Duration draw) {
  // The first start has no frame before it, so it only opens the second and its drain and draw
  // times are dropped.
  if (!last_start_) {
    second_start_ = last_start_ = start;
    return std::nullopt;
  }
  frame_ms_.push_back(ms(std::max(start - *last_start_, Duration{0})));
  drain_ms_ += ms(drain);
  draw_ms_ += ms(draw);
  last_start_ = start;
  if (start - *second_start_ < kSecond) return std::nullopt;

  // A frame that took several seconds closes one line, not one for each second it spanned.
  seconds_ += std::chrono::duration<double>(start - *second_start_).count();
  std::string line = frame_stats_line(seconds_, frame_ms_, drain_ms_, draw_ms_);
  second_start_ = start;
  frame_ms_.clear();
  drain_ms_ = draw_ms_ = 0;
  return line;
}

struct FrameStatsFile::Writer {
  std::FILE* file;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queued;  // appended, not yet taken by the thread
  uint64_t appended = 0;
  uint64_t written = 0;
  bool stopping = false;
  // Declared last so that the mutex, condition and queue exist before run() starts using them.
  std::thread thread;

  explicit Writer(std::FILE* f) : file(f), thread([this] { run(); }) {}
  ~Writer() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    // The thread still uses the file until it ends, so closing comes after the join.
    thread.join();
    std::fclose(file);
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || !queued.empty(); });
      // A stop with lines still queued falls through and writes them first.
      if (queued.empty()) return;  // stopping, with everything written
      // Taking the whole queue lets the lock go during the disk writes, so append() need not wait
      // for them.
      std::deque<std::string> taken = std::exchange(queued, {});
      lock.unlock();
      for (const std::string& line : taken) {
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
        std::fflush(file);
      }
      lock.lock();
      // Raised only after the flushes, since sync() takes this count as proof that the lines are
      // out.
      written += taken.size();
      changed.notify_all();
    }
  }
};

std::variant<FrameStatsFile, std::string> FrameStatsFile::open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return path + ": " + std::strerror(errno);
  return FrameStatsFile(std::make_unique<Writer>(file));
}

FrameStatsFile::FrameStatsFile(std::unique_ptr<Writer> writer) : writer_(std::move(writer)) {}
FrameStatsFile::FrameStatsFile(FrameStatsFile&& other) noexcept = default;
FrameStatsFile& FrameStatsFile::operator=(FrameStatsFile&& other) noexcept = default;
FrameStatsFile::~FrameStatsFile() = default;

void FrameStatsFile::append(std::string line) {
  // A moved-from object has no writer.
  if (!writer_) return;
  {
    const std::lock_guard lock(writer_->mutex);
    writer_->queued.push_back(std::move(line));
    ++writer_->appended;
  }
  writer_->changed.notify_all();
}

void FrameStatsFile::sync() {
  if (!writer_) return;
  std::unique_lock lock(writer_->mutex);
  // Fixed here, so lines appended during the wait do not prolong it.
  const uint64_t target = writer_->appended;
  writer_->changed.wait(lock, [&] { return writer_->written >= target; });
}

}  // namespace qm
