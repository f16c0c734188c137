// The playing screen's step.
#include "app/playing_screen.hpp"

#include "app/panel_access.hpp"
#include "app/poll_phase.hpp"
#include "input/handle_input.hpp"
#include "net/replay.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/panel_context.hpp"

namespace qm {

void PlayingScreen::apply(ScreenFrame& f) {
  AppContext& app = f.app;
  if (app.loss) return reconnect_.step(f);
  Drained drained = drain(app, Phase::Playing, f.pacer);
  // Only a recording holds a connection the player left; its replay just plays on.
  if (drained.end && drained.end->cause != EndCause::Left) reconnect_.lose(app, std::move(*drained.end), f.pacer.now());
}

ui::AppAsks PlayingScreen::step(ScreenFrame& f, const FrameInput& input, Painter& painter) {
  AppContext& app = f.app;
  GameState& game = app.game;
  ui::hud::advance(frame_rate_, input.frame_seconds);

  Escape escape = Escape::Ignored;
  if (Network* orders = app.order_network()) escape = handle_input(game, *orders, input);
  apply(f);
  if (escape == Escape::LeavesGame) {
    app.leave_game();
    f.transition = transition::ToTitle{};
  }

  // The world first, then the panels over it; the map view stands in for the world while it shows.
  ui::update_panel_views(views_, game, app.atlas, app.textures);
  if (!game.panels().layout.map_view) {
    std::optional<Vec2f> over_map;
    if (!input.pointer_over_gui) over_map = Vec2f{input.mouse_x, input.mouse_y};
    world_.draw(painter, game, app.atlas, {input.window_width, input.window_height}, input.scale_factor, over_map);
  }

  ui::AppAsks asked;
  Network* orders = app.order_network();
  if (!orders) return asked;
  ui::Asks ask{game, *orders, asked};
  ui::PanelContext context{f.gui, game, app.diagnostics, *orders, ask, app.atlas, input, f.pacer.now()};
  if (app.loss) {
    context.loss = &*app.loss;
    context.reconnecting = Reconnect::step_shown(app);
  }
  context.replay = app.network ? app.network->replay() : nullptr;
  context.frames_per_second = frame_rate_.shown;
  ui::draw_game_chrome(context, PanelAccess::of(game), views_);
  after_panels(f, asked);
  return asked;
}

void PlayingScreen::after_panels(ScreenFrame& f, const ui::AppAsks& asked) {
  AppContext& app = f.app;
  if (asked.leave && app.loss) {
    app.leave_game();
    f.transition = transition::ToTitle{};
    return;
  }
  if (asked.reconnect) reconnect_.try_now(app);
  // An order refused this frame says so in the window; the log and the Messages window have a line
  // for each.
  bool refused = false;
  for (Network* network : {app.network ? &*app.network : nullptr, app.ended_network ? &*app.ended_network : nullptr}) {
    if (!network) continue;
    for (std::string& line : network->take_refused()) {
      app.diagnostics.keep(DiagnosticKind::RefusedOrder, std::move(line), wall_clock_time());
      refused = true;
    }
  }
  if (refused) app.game.show_toast("Not sent: the connection is lost", f.pacer.now());
}

}  // namespace qm
