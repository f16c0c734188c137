// The frame loop: calls the rooms of a frame in order (the replay's keys and clock, the screen's step,
// the replay's asks) and applies the frame's one screen transition. Pacing, each screen, the reconnect
// schedule and the replay's controls are units of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/frame_pacer.hpp"
#include "app/playing_screen.hpp"
#include "app/reconnect.hpp"
#include "app/replay_control.hpp"
#include "base/frame_input.hpp"
#include "render/painter.hpp"
#include "state/app_state.hpp"
#include "ui/gui.hpp"

namespace qm {

class FrameLoop {
 public:
  using Connector = qm::Connector;

  // `settings` times the automatic reconnects after a lost connection.
  FrameLoop(AppContext& app, ui::Gui& gui, FrameClock& clock, Connector connect, ConnectionSettings settings = {});
  // Its rooms hold on to each other (the playing screen to the reconnect, the reconnect to the
  // connector): a loop stays where it was made.
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Where a line of frame statistics goes each second (--frame-stats); none by default.
  void report_frame_stats(std::function<void(std::string line)> sink) { pacer_.report_frame_stats(std::move(sink)); }
  // While recording, the marker key calls `mark`, which drops a marker and gives its time in
  // seconds (none when nothing is being recorded).
  void mark_with(std::function<std::optional<double>()> mark) { replay_.mark_with(std::move(mark)); }

  // Before each frame: sleeps out the rest of the frame period (see FramePacer).
  void pace() { pacer_.pace(); }
  // The frame, inside its GUI pass (between the GUI's new frame and its rendering). The world layer is
  // drawn through `painter`.
  void step(const FrameInput& input, Painter& painter);
  // After the frame has been rendered: measures its drawing, then applies the pending transition.
  void finish_frame();
  // Applies a transition before the first frame: a replay starts on the connecting screen.
  void start_with(ScreenTransition transition);
  // Moves a replay to `seconds` of its recording, clamped to it: the world, the HUD and the lists as
  // playing through to there gave them, applied at once, before the next frame is drawn. The
  // camera, the zoom and the open windows stay as the player left them. Nothing without a replay.
  void seek_replay(double seconds);

  Screen screen() const { return screen_; }
  // Seconds since the loop started, on the monotonic clock: the clock of toasts.
  double frame_clock() const { return pacer_.now(); }

 private:
  ScreenFrame screen_frame() { return {app_, gui_, pacer_, pending_}; }
  // What the panels asked of the replay, carried out.
  void replay_asked(const ui::AppAsks& asked);
  // Applies every record a seek made due, screen by screen, as frames would, without drawing.
  void catch_up();
  void apply(ScreenTransition transition);
  // The connecting screen for the connection just put in app_.network.
  void begin_connection(const transition::Connect& connect);

  AppContext& app_;
  ui::Gui& gui_;
  FramePacer pacer_;
  Connector connect_;
  Reconnect reconnect_;
  ReplayControl replay_;
  PlayingScreen playing_;
  Screen screen_ = Screen::Title;
  std::optional<ScreenTransition> pending_;
  // What the last GUI pass left, for the next frame's input.
  struct GuiFacts {
    bool pointer_over_gui = false;
    bool typing_in_gui = false;
  } gui_facts_;
};

}  // namespace qm
