// The frame loop: pacing, the screen state machine, and at most one screen transition per frame.
#include "app/frame_loop.hpp"

#include <thread>

#include <fmt/format.h>

#include "app/poll_phase.hpp"
#include "base/key_bindings.hpp"
#include "base/log.hpp"
#include "input/handle_input.hpp"
#include "net/replay.hpp"
#include "net/ws_url.hpp"
#include "state/tools.hpp"
#include "state/windows.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/replay_bar.hpp"
#include "ui/pointer_over_gui.hpp"
#include "ui/screens/embark.hpp"
#include "ui/screens/playing.hpp"
#include "ui/screens/title.hpp"

namespace qm {

std::chrono::nanoseconds SteadyFrameClock::now() { return std::chrono::steady_clock::now().time_since_epoch(); }

void SteadyFrameClock::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

FrameLoop::FrameLoop(AppContext& app, ui::Gui& gui, FrameClock& clock, Connector connect, ConnectionSettings settings)
    : app_(app),
      gui_(gui),
      clock_(clock),
      connect_(std::move(connect)),
      settings_(settings),
      loop_start_(clock.now()) {}

void FrameLoop::pace() {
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
}

double FrameLoop::frame_clock() const { return std::chrono::duration<double>(clock_.now() - loop_start_).count(); }

void FrameLoop::step(const FrameInput& platform_input, Painter& painter) {
  FrameInput input = platform_input;
  input.frame_seconds = frame_seconds_;
  drain_time_ = std::chrono::nanoseconds{0};
  replay_step(input);
  switch (screen_) {
    case Screen::Title: title_step(); break;
    case Screen::Connecting: connecting_step(input); break;
    case Screen::Embark: embark_step(input); break;
    case Screen::Playing: playing_step(input, painter); break;
  }
  // The replay bar stays on the screens before the map too: a seek can land there, and leads back.
  if ((screen_ == Screen::Connecting || screen_ == Screen::Embark) && replay()) {
    ui::PanelContext context{gui_, app_.game, *app_.network, app_.atlas, input, frame_clock()};
    ui::replay_bar::draw(context);
    replay_bar_requests();
  }
  gui_facts_ = {ui::pointer_over_gui(), ui::typing_in_gui()};
}

void FrameLoop::finish_frame() {
  // Drawing is the frame's work less the drain: the GUI, the world, and handing the picture over.
  if (frame_start_) draw_time_ = clock_.now() - *frame_start_ - drain_time_;
  if (!pending_) return;
  ScreenTransition transition = std::move(*pending_);
  pending_.reset();
  apply(std::move(transition));
}

void FrameLoop::start_with(ScreenTransition transition) { apply(std::move(transition)); }

Replay* FrameLoop::replay() const { return app_.network ? app_.network->replay() : nullptr; }

// A replay's own keys and clock, on every screen it plays through; a recording's marker key. Space
// in a text field is a space.
void FrameLoop::replay_step(const FrameInput& input) {
  // Asked of the new pass: a field that went last frame has let go of the keyboard by now.
  const bool typing = ui::typing_in_gui();
  if (mark_ && !typing && input.pressed(key_of(Command::MarkRecording))) {
    if (const std::optional<double> at = mark_()) {
      log_line(fmt::format("[record] Marked {}", recording::minutes_seconds(*at)));
      app_.game.panels.hud_flash.show("Marked " + recording::minutes_seconds(*at), frame_clock());
    }
  }
  Replay* replay = this->replay();
  if (!replay) return;
  if (!typing) {
    const double now = replay->time();
    std::optional<double> to;
    if (input.pressed(key_of(Command::ReplayBack))) to = now - kReplayStepSeconds;
    if (input.pressed(key_of(Command::ReplayForward))) to = now + kReplayStepSeconds;
    if (input.pressed(key_of(Command::PreviousMarker))) to = replay->marker_before(now).value_or(0.0);
    if (input.pressed(key_of(Command::NextMarker))) {
      if (const auto marker = replay->marker_after(now)) to = marker;
    }
    if (input.pressed(key_of(Command::PauseReplay))) replay->toggle_pause();
    if (to) {
      seek_replay(*to);
      replay = this->replay();
      if (!replay) return;
    }
  }
  replay->advance(frame_clock());
}

void FrameLoop::replay_bar_requests() {
  const ReplayBarRequests asked = std::exchange(app_.game.panels.replay_bar, {});
  Replay* replay = this->replay();
  if (!replay) return;
  if (asked.toggle_pause) replay->toggle_pause();
  if (asked.speed_steps != 0) replay->set_speed(stepped_speed(replay->speed(), asked.speed_steps));
  if (asked.seek) seek_replay(*asked.seek);
}

namespace {

// What the player watching a replay set up, kept through a seek.
struct ViewerSetup {
  Camera camera;
  PanelState panels;
};

void restore(GameState& game, ViewerSetup& kept) {
  game.interaction.camera.zoom = kept.camera.zoom;
  for (const auto& [area, centre] : kept.camera.centres)
    if (game.world().areas.contains(area)) game.interaction.camera.centres.insert_or_assign(area, centre);
  PanelState& p = game.panels;
  p.open_panel = kept.panels.open_panel;
  p.show_zone_overlays = kept.panels.show_zone_overlays;
  p.population_list_open = kept.panels.population_list_open;
  p.stockpile_panel_open = kept.panels.stockpile_panel_open;
  p.stockpile_area_filter = kept.panels.stockpile_area_filter;
  p.debug_windows_enabled = kept.panels.debug_windows_enabled;
  p.debug_meta_open = kept.panels.debug_meta_open;
  p.faction_goals_open = kept.panels.faction_goals_open;
  p.overview_open = kept.panels.overview_open;
  p.map_view = kept.panels.map_view;
  // Its texture is kept; the picture, of a mirror built anew, is painted anew.
  p.overview = std::move(kept.panels.overview);
}

}  // namespace

void FrameLoop::seek_replay(double seconds) {
  Replay* replay = this->replay();
  if (!replay || !last_connect_) return;
  const double target = std::clamp(seconds, 0.0, replay->duration());
  // Forward with no keyframe on the way: the records between are applied to what is shown.
  if (target >= replay->time() && !replay->keyframe_between(replay->time(), target)) {
    replay->move_forward_to(target);
    catch_up();
    return;
  }
  const std::shared_ptr<const ReplayFile> file = replay->file();
  const bool paused = replay->paused();
  const double speed = replay->speed();
  // The panels are left behind by leaving the game: taken, not copied, with the overview's picture.
  ViewerSetup kept{app_.game.interaction.camera, std::move(app_.game.panels)};
  app_.leave_game();
  app_.network = Replay::network(file, speed, target);
  app_.network->replay()->set_paused(paused);
  pending_.reset();
  begin_connection(*last_connect_);
  catch_up();
  restore(app_.game, kept);
}

void FrameLoop::catch_up() {
  if (Replay* replay = this->replay()) replay->set_quiet(true);
  for (;;) {
    Replay* replay = this->replay();
    if (!replay) return;
    replay->pass_embark();
    std::optional<ScreenTransition> ignored;
    switch (screen_) {
      case Screen::Title: return;
      case Screen::Connecting: drain(pending_, Phase::Connecting); break;
      case Screen::Embark:
        drain(ignored, Phase::Embark);
        embark_decided(false);
        break;
      case Screen::Playing:
        if (app_.loss) {
          reconnect_step();
        } else {
          drain(ignored, Phase::Playing);
        }
        break;
    }
    if (pending_) {
      ScreenTransition transition = std::move(*pending_);
      pending_.reset();
      apply(std::move(transition));
      continue;
    }
    if (!this->replay() || !this->replay()->has_due()) break;
  }
  if (Replay* replay = this->replay()) replay->set_quiet(false);
}

void FrameLoop::title_step() {
  ui::begin_full_window("##title", true);
  ui::title::draw(gui_, app_);
  ui::end_full_window();
  if (!app_.connect_requested) return;
  app_.connect_requested = false;
  auto url = server_url_from_input(app_.server_address);
  if (const auto* error = std::get_if<ServerAddressError>(&url)) {
    app_.status_line = std::string(message_of(*error));
    return;
  }
  pending_ = transition::Connect{std::move(std::get<std::string>(url)), app_.player_name};
}

void FrameLoop::drain(std::optional<ScreenTransition>& transition, Phase phase) {
  const auto start = clock_.now();
  poll_phase(transition, app_, phase, frame_clock());
  if (phase == Phase::Playing || phase == Phase::Reconnecting)
    mirror(app_.game).retired.release_frame(kEntitiesFreedPerFrame);
  if (app_.network) {
    if (std::optional<ConnectionEnd> end = app_.network->take_end()) connection_ended(std::move(*end), phase);
  }
  drain_time_ += clock_.now() - start;
}

void FrameLoop::connection_ended(ConnectionEnd end, Phase phase) {
  switch (phase) {
    case Phase::Connecting: on_error(app_, std::move(end.reason), false, frame_clock()); return;
    case Phase::Embark:
      // The island can no longer be founded: the connecting box says why, and Escape leads back.
      on_error(app_, std::move(end.reason), false, frame_clock());
      app_.embark.reset();
      pending_ = transition::ToConnecting{app_.status_line};
      return;
    case Phase::Playing:
      // Only a recording holds a connection the player left; its replay just plays on.
      if (end.cause == EndCause::Left) return;
      return lose_connection(std::move(end));
    case Phase::Reconnecting: return reconnect_failed(std::move(end));
  }
}

void FrameLoop::lose_connection(ConnectionEnd end) {
  log_line(fmt::format("[client] Connection lost: {}", end.reason));
  ConnectionLoss& loss = app_.loss.emplace();
  loss.reason = std::move(end.reason);
  // A replay plays on: its next connection comes when the recorded player's did.
  loss.replayed = replay() != nullptr;
  if (!loss.replayed) {
    app_.ended_network = std::move(app_.network);
    app_.network.reset();
    loss.next_try = frame_clock() + std::chrono::duration<double>(reconnect_wait(0, settings_)).count();
  }
  // Nothing is pretended: a tool armed for orders that cannot go is left, and nothing waits for an
  // answer that will not come.
  GameState& game = app_.game;
  if (game.interaction.tools.armed()) leave_tool(game);
  game.panels.save_pending = false;
}

void FrameLoop::reconnect_step() {
  ConnectionLoss& loss = *app_.loss;
  if (!app_.network) {
    if (loss.next_try && frame_clock() >= *loss.next_try) start_reconnect();
    return;
  }
  std::optional<ScreenTransition> outcome;
  drain(outcome, Phase::Reconnecting);
  if (!app_.loss) return;
  // A refused player is not let in by asking again: the try ends, and so do the automatic ones.
  if (app_.loss->refusal && !replay()) app_.network.reset();
  if (!outcome) return;
  if (std::holds_alternative<transition::ToPlaying>(*outcome)) {
    reconnected();
  } else if (std::holds_alternative<transition::ToEmbark>(*outcome)) {
    start_afresh();
  }
}

void FrameLoop::start_reconnect() {
  if (!last_connect_ || !app_.loss) return;
  ConnectionLoss& loss = *app_.loss;
  loss.next_try.reset();
  loss.refusal.reset();
  loss.starting_area.reset();
  loss.asked_area.clear();
  log_line(fmt::format("[client] Reconnecting as '{}'", last_connect_->player_name));
  app_.network = connect_(last_connect_->url, last_connect_->player_name);
}

void FrameLoop::reconnect_failed(ConnectionEnd end) {
  ConnectionLoss& loss = *app_.loss;
  log_line(fmt::format("[client] Reconnect failed: {}", end.reason));
  loss.last_failure = std::move(end.reason);
  ++loss.failed_tries;
  if (replay()) return;
  app_.network.reset();
  if (!loss.refusal) {
    loss.next_try = frame_clock() + std::chrono::duration<double>(reconnect_wait(loss.failed_tries, settings_)).count();
  }
}

void FrameLoop::reconnected() {
  log_line("[client] Reconnected");
  app_.loss.reset();
  app_.ended_network.reset();
  GameState& game = app_.game;
  game.panels.toast.show("Reconnected", frame_clock());
  app_.network->send_all(ask_again(game));
}

void FrameLoop::start_afresh() {
  Network network = std::move(*app_.network);
  std::optional<EmbarkState> embark = std::move(app_.embark);
  std::string player_id = std::move(mirror(app_.game).my_player_id);
  app_.leave_game();
  app_.network = std::move(network);
  app_.embark = std::move(embark);
  mirror(app_.game).my_player_id = std::move(player_id);
  pending_ = transition::ToEmbark{};
}

void FrameLoop::after_playing_frame() {
  if (app_.loss && app_.loss->leave_requested) {
    app_.leave_game();
    pending_ = transition::ToTitle{};
    return;
  }
  if (app_.loss && std::exchange(app_.loss->reconnect_requested, false) && !app_.network) start_reconnect();
  // An order refused this frame says so in the window; the log has a line for each.
  size_t refused = 0;
  if (app_.network) refused += app_.network->take_refused();
  if (app_.ended_network) refused += app_.ended_network->take_refused();
  if (refused > 0) {
    app_.game.panels.toast.show("Not sent: the connection is lost", frame_clock());
  }
}

void FrameLoop::connecting_step(const FrameInput& input) {
  drain(pending_, Phase::Connecting);
  if (!pending_ && input.pressed(key_of(Command::Back))) {
    app_.drop_connection();
    pending_ = transition::ToTitle{};
  }
  ui::begin_full_window("##connecting", true);
  ui::title::draw_connecting(gui_, app_, app_.network ? &*app_.network : nullptr);
  ui::end_full_window();
}

void FrameLoop::embark_step(const FrameInput& input) {
  ui::begin_full_window("##embark", true);
  if (app_.embark) {
    bool requested = false;
    ui::embark::draw(gui_, *app_.embark, app_.atlas, app_.rng, requested);
    if (requested) app_.embark_requested = true;
  }
  ui::end_full_window();

  std::optional<ScreenTransition> ignored;
  drain(ignored, Phase::Embark);
  embark_decided(input.pressed(key_of(Command::Back)));
}

void FrameLoop::embark_decided(bool back) {
  if (const Replay* replay = this->replay(); replay && replay->reached_recorded_embark()) app_.embark_requested = true;
  if (app_.embark_requested) {
    app_.embark_requested = false;
    if (app_.embark) {
      if (app_.network) app_.network->send(ui::embark::initialize_message(*app_.embark));
      app_.embark.reset();
      pending_ = transition::ToConnecting{"Creating your island..."};
    }
  } else if (back) {
    app_.drop_connection();
    pending_ = transition::ToTitle{};
  }
}

void FrameLoop::playing_step(const FrameInput& platform_input, Painter& painter) {
  // Input reads what the last GUI pass left, before this pass has laid anything out.
  FrameInput input = platform_input;
  input.pointer_over_gui = gui_facts_.pointer_over_gui;
  input.typing_in_gui = gui_facts_.typing_in_gui;
  advance(frame_rate_, input.frame_seconds);

  GameState& game = app_.game;
  if (const Network* orders = app_.order_network()) handle_input(game, *orders, input);
  if (app_.loss) {
    reconnect_step();
  } else {
    std::optional<ScreenTransition> ignored;
    drain(ignored, Phase::Playing);
  }
  if (escape_key(game, input) == Escape::LeavesGame) {
    app_.leave_game();
    pending_ = transition::ToTitle{};
  }
  if ((game.panels.overview_open || game.panels.map_view) && app_.textures)
    update_overview(game, app_.atlas, *app_.textures);
  // The world first, then the GUI over it; the map view stands in for the world while it shows.
  std::optional<Vec2f> over_map;
  if (!input.pointer_over_gui) over_map = Vec2f{input.mouse_x, input.mouse_y};
  if (!game.panels.map_view)
    world_.draw(painter, app_.game, app_.atlas, {input.window_width, input.window_height}, over_map);
  // A replay's next connection is the recording's: no try of ours runs.
  std::optional<ConnectStep> reconnecting;
  if (app_.loss && app_.network && !replay()) reconnecting = app_.network->step();
  ui::playing::draw(gui_, app_, app_.order_network(), reconnecting, input, frame_clock(), frame_rate_.shown);
  after_playing_frame();
  replay_bar_requests();
}

void FrameLoop::begin_connection(const transition::Connect& connect) {
  app_.loss.reset();
  last_connect_ = connect;
  mirror(app_.game).my_player_id = connect.player_name;
  app_.status_line = fmt::format("Connecting as '{}'...", connect.player_name);
  screen_ = Screen::Connecting;
  world_ = WorldRenderer{};
}

void FrameLoop::apply(ScreenTransition transition) {
  std::visit(
      [&](auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, transition::Connect>) {
          // The new connection starts before the old one is dropped.
          Network network = connect_(t.url, t.player_name);
          app_.network = std::move(network);
          begin_connection(t);
        } else if constexpr (std::is_same_v<T, transition::ToEmbark>) {
          screen_ = Screen::Embark;
        } else if constexpr (std::is_same_v<T, transition::ToPlaying>) {
          screen_ = Screen::Playing;
        } else if constexpr (std::is_same_v<T, transition::ToTitle>) {
          app_.title_splash = roll_title_splash(app_.rng);
          screen_ = Screen::Title;
        } else {
          app_.status_line = std::move(t.message);
          screen_ = Screen::Connecting;
        }
      },
      transition);
  if (screen_ != Screen::Playing) world_ = WorldRenderer{};  // what it kept goes with the screen
}

}  // namespace qm
