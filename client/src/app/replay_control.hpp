// A replay's controls: its keys and its bar (play, pause, speed, seeks, markers), the marker key while
// recording, and how a seek is done. The loop carries out the seeks, since a seek far enough builds
// the whole game anew.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/app_context.hpp"
#include "app/screens.hpp"
#include "base/frame_input.hpp"
#include "net/replay.hpp"
#include "ui/asks.hpp"

namespace qm {

// The replay a connection plays, if it plays one.
Replay* replay_of(AppContext& app);

class ReplayControl {
 public:
  // While recording, the marker key calls `mark`, which drops a marker and gives its time in seconds
  // (none when nothing is being recorded).
  void mark_with(std::function<std::optional<double>()> mark) { mark_ = std::move(mark); }

  // The frame's keys, unless they are typed into a field: the marker key drops a marker (the HUD
  // flashes its time); Space pauses or plays; J and L, and the marker keys, ask for a seek, given back.
  std::optional<double> keys(AppContext& app, const FrameInput& input, bool typing, double now);
  // What the panels asked of the replay: pause and speed at once; a seek given back.
  static std::optional<double> carry_out(AppContext& app, const ui::AppAsks& asked);
  // The replay bar over the screens before the map, last of their panels: a seek can land there, and
  // leads back. What the player asked of it.
  static ui::AppAsks bar_before_map(ScreenFrame& f, const FrameInput& input);

  // A seek that a new replay must make: from the last keyframe before the moment, as fast and as
  // paused as the one it replaces.
  struct Restart {
    std::shared_ptr<const ReplayFile> file;
    double speed = 1.0;
    double at = 0.0;
    bool paused = false;
    Network network() const;
  };
  // Moves `replay` to `seconds`, clamped to the recording: forward with no keyframe on the way it moves
  // on itself (the records between are then due); otherwise the restart to make.
  static std::optional<Restart> seek(Replay& replay, double seconds);

 private:
  std::function<std::optional<double>()> mark_;
};

}  // namespace qm
