// The frame loop: the rooms of a frame in order, and at most one screen transition per frame.
#include "app/frame_loop.hpp"

#include "app/screens.hpp"
#include "net/replay.hpp"
#include "state/embark.hpp"
#include "sync/mirror_access.hpp"
#include "ui/pointer_over_gui.hpp"

namespace qm {

FrameLoop::FrameLoop(AppContext& app, ui::Gui& gui, FrameClock& clock, Connector connect, ConnectionSettings settings)
    : app_(app),
      gui_(gui),
      pacer_(clock),
      connect_(std::move(connect)),
      reconnect_(connect_, settings),
      playing_(reconnect_) {}

void FrameLoop::step(const FrameInput& platform_input, Painter& painter) {
  FrameInput input = platform_input;
  input.frame_seconds = pacer_.frame_seconds();
  // Asked of the new pass: a field that went last frame has let go of the keyboard by now.
  if (auto to = replay_.keys(app_, input, ui::typing_in_gui(), pacer_.now())) seek_replay(*to);
  if (Replay* replay = replay_of(app_)) replay->advance(pacer_.now());

  ScreenFrame frame = screen_frame();
  switch (screen_) {
    case Screen::Title: title_step(frame); break;
    case Screen::Connecting: connecting_step(frame, input); break;
    case Screen::Embark: embark_step(frame, input); break;
    case Screen::Playing: {
      // Input reads what the last GUI pass left, before this pass has laid anything out.
      FrameInput playing = input;
      playing.pointer_over_gui = gui_facts_.pointer_over_gui;
      playing.typing_in_gui = gui_facts_.typing_in_gui;
      replay_asked(playing_.step(frame, playing, painter));
      break;
    }
  }
  if ((screen_ == Screen::Connecting || screen_ == Screen::Embark) && replay_of(app_))
    replay_asked(ReplayControl::bar_before_map(frame, input));
  gui_facts_ = {ui::pointer_over_gui(), ui::typing_in_gui()};
}

void FrameLoop::replay_asked(const ui::AppAsks& asked) {
  if (const std::optional<double> seek = ReplayControl::carry_out(app_, asked)) seek_replay(*seek);
}

void FrameLoop::finish_frame() {
  pacer_.frame_drawn();
  if (!pending_) return;
  ScreenTransition transition = std::move(*pending_);
  pending_.reset();
  apply(std::move(transition));
}

void FrameLoop::start_with(ScreenTransition transition) { apply(std::move(transition)); }

void FrameLoop::seek_replay(double seconds) {
  Replay* replay = replay_of(app_);
  if (!replay || !app_.last_connect) return;
  const std::optional<ReplayControl::Restart> restart = ReplayControl::seek(*replay, seconds);
  if (!restart) return catch_up();
  // What the player set up for watching is kept; the game itself is built anew.
  const Camera camera = app_.game.interaction().camera;
  const PanelState panels = app_.game.panels();
  app_.leave_game();
  app_.network = restart->network();
  pending_.reset();
  begin_connection(*app_.last_connect);
  catch_up();
  app_.game.keep_view_of(camera, panels);
}

void FrameLoop::catch_up() {
  if (Replay* replay = replay_of(app_)) replay->set_quiet(true);
  for (;;) {
    Replay* replay = replay_of(app_);
    if (!replay) return;
    replay->pass_embark();
    ScreenFrame frame = screen_frame();
    switch (screen_) {
      case Screen::Title: return;
      case Screen::Connecting: connecting_apply(frame); break;
      case Screen::Embark: embark_apply(frame, false); break;
      case Screen::Playing: playing_.apply(frame); break;
    }
    if (pending_) {
      ScreenTransition transition = std::move(*pending_);
      pending_.reset();
      apply(std::move(transition));
      continue;
    }
    if (!replay_of(app_) || !replay_of(app_)->has_due()) break;
  }
  if (Replay* replay = replay_of(app_)) replay->set_quiet(false);
}

void FrameLoop::begin_connection(const transition::Connect& connect) {
  app_.loss.reset();
  app_.last_connect = connect;
  mirror(app_.game).my_player_id = connect.player_name;
  app_.status_line = "Connecting as '" + connect.player_name + "'...";
  screen_ = Screen::Connecting;
  playing_.left();
}

void FrameLoop::apply(ScreenTransition transition) {
  std::visit(
      [&](auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, transition::Connect>) {
          // The new connection starts before the old one is dropped.
          Network network = connect_(t.url, t.player_name);
          app_.network = std::move(network);
          playing_.game_left();
          begin_connection(t);
        } else if constexpr (std::is_same_v<T, transition::ToEmbark>) {
          // A replay shows the island and colonists the recorded player sent, not a new roll.
          if (const Replay* replay = replay_of(app_); replay && app_.embark) {
            if (auto sent = replay->recorded_embark()) app_.embark = embark_sent(*sent, std::move(*app_.embark));
          }
          screen_ = Screen::Embark;
        } else if constexpr (std::is_same_v<T, transition::ToPlaying>) {
          screen_ = Screen::Playing;
        } else if constexpr (std::is_same_v<T, transition::ToTitle>) {
          app_.title_splash = roll_title_splash(app_.rng);
          playing_.game_left();
          screen_ = Screen::Title;
        } else {
          app_.status_line = std::move(t.message);
          screen_ = Screen::Connecting;
        }
      },
      transition);
  if (screen_ != Screen::Playing) playing_.left();
}

}  // namespace qm
