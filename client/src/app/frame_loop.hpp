// The frame loop: pacing, the screen state machine, and at most one screen transition per frame.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/frame_stats.hpp"
#include "app/poll_phase.hpp"
#include "base/frame_input.hpp"
#include "render/painter.hpp"
#include "render/renderer.hpp"
#include "state/overview.hpp"
#include "state/state.hpp"
#include "ui/components/hud.hpp"
#include "ui/gui.hpp"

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

class FrameLoop {
 public:
  // Opens the connection a Connect transition asks for; the real one is Network::connect.
  using Connector = std::function<Network(std::string url, std::string player_name)>;

  // `settings` times the automatic reconnects after a lost connection.
  FrameLoop(AppContext& app, ui::Gui& gui, FrameClock& clock, Connector connect, ConnectionSettings settings = {});

  // Where a line of frame statistics goes each second (--frame-stats); none by default.
  void report_frame_stats(std::function<void(std::string line)> sink) { stats_sink_ = std::move(sink); }

  // Before each frame: sleeps out the rest of the frame period, then records the frame's start. The
  // time from the last start is the frame's duration that input and the HUD read.
  void pace();
  // The current screen's step, inside the frame's GUI pass (between the GUI's new frame and its
  // rendering). The world layer is drawn through `painter`.
  void step(const FrameInput& input, Painter& painter);
  // After the frame has been rendered: measures its drawing, then applies the pending transition.
  void finish_frame();
  // Applies a transition before the first frame: a replay starts on the connecting screen.
  void start_with(ScreenTransition transition);
  // Moves a replay to `seconds` of its recording, clamped to it: the world, the HUD and the lists as
  // playing through to there gave them, applied at once, before the next frame is drawn. The
  // camera, the zoom and the open windows stay as the player left them. Nothing without a replay.
  void seek_replay(double seconds);
  // While recording, the marker key calls `mark`, which drops a marker and gives its time in
  // seconds (none when nothing is being recorded).
  void mark_with(std::function<std::optional<double>()> mark) { mark_ = std::move(mark); }

  Screen screen() const { return screen_; }
  // Seconds since the loop started, on the monotonic clock: the clock of toasts.
  double frame_clock() const;

 private:
  // The recording being played, when the connection is a replay.
  Replay* replay() const;
  void replay_step(const FrameInput& input);
  void title_step();
  void connecting_step(const FrameInput& input);
  void embark_step(const FrameInput& input);
  // The embark screen's decision once its messages are in: the recorded player's "Embark!", the
  // player's, or Escape (`back`).
  void embark_decided(bool back);
  // Applies every record a seek made due, screen by screen, as frames would, without drawing.
  void catch_up();
  // The replay bar's requests of this frame.
  void replay_bar_requests();
  void playing_step(const FrameInput& input, Painter& painter);
  // Takes this frame's share of server messages for `phase` (and, playing, frees retired entities),
  // then how the connection ended, if it has.
  void drain(std::optional<ScreenTransition>& transition, Phase phase);
  // The one place a connection's end is handled, whatever the screen.
  void connection_ended(ConnectionEnd end, Phase phase);
  void lose_connection(ConnectionEnd end);
  // The playing screen without a live connection: a reconnect logging in, or the wait for the next.
  void reconnect_step();
  void start_reconnect();
  void reconnect_failed(ConnectionEnd end);
  void reconnected();
  // The reconnect found a world that no longer knows the player: a new colony, from the embark screen.
  void start_afresh();
  // The banner's buttons, and the note on orders refused this frame.
  void after_playing_frame();
  void apply(ScreenTransition transition);
  // The connecting screen for the connection just put in app_.network.
  void begin_connection(const transition::Connect& connect);

  AppContext& app_;
  ui::Gui& gui_;
  FrameClock& clock_;
  Connector connect_;
  ConnectionSettings settings_;
  // The address and player name of the last Connect: a reconnect uses them again.
  std::optional<transition::Connect> last_connect_;
  Screen screen_ = Screen::Title;
  std::optional<ScreenTransition> pending_;
  std::chrono::nanoseconds loop_start_;
  std::optional<std::chrono::nanoseconds> frame_start_;
  std::chrono::nanoseconds drain_time_{0};
  std::chrono::nanoseconds draw_time_{0};
  double frame_seconds_ = 0.0;
  FrameStats stats_;
  std::function<void(std::string)> stats_sink_;
  std::function<std::optional<double>()> mark_;
  // What the last GUI pass left, for the next frame's input.
  struct GuiFacts {
    bool pointer_over_gui = false;
    bool typing_in_gui = false;
  } gui_facts_;
  ui::hud::FrameRateMeter frame_rate_;
  // The playing screen's world, with the drawing order it keeps between frames: it lasts as long as
  // the screen shows, so a new game starts without anything an old one left.
  WorldRenderer world_;
};

}  // namespace qm
