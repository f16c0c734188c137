// What a replay shows the player: where it has got to, how fast it plays, and its markers. Reading
// only: pausing, speeds and seeks are asked of the frame loop, which owns the replay.
#pragma once

#include <chrono>
#include <span>

namespace qm {

class ReplayView {
 public:
  virtual double time() const = 0;  // recorded seconds played
  virtual double duration() const = 0;
  virtual bool paused() const = 0;
  virtual double speed() const = 0;
  // Every record has been played.
  virtual bool ended() const = 0;
  // The markers dropped while recording, in order, from the recording's start.
  virtual std::span<const std::chrono::microseconds> markers() const = 0;

 protected:
  ReplayView() = default;
  ReplayView(const ReplayView&) = default;
  ReplayView& operator=(const ReplayView&) = default;
  ~ReplayView() = default;
};

}  // namespace qm
