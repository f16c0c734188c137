// The playing screen: the frame's input, its messages (or the reconnect's), the world, and the panels
// over it, in that order.
#pragma once

#include <optional>

#include "app/app_context.hpp"
#include "app/reconnect.hpp"
#include "app/screens.hpp"
#include "base/frame_input.hpp"
#include "render/painter.hpp"
#include "render/renderer.hpp"
#include "ui/asks.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/panel_views.hpp"

namespace qm {

class PlayingScreen {
 public:
  explicit PlayingScreen(Reconnect& reconnect) : reconnect_(reconnect) {}

  // The frame's messages, or the reconnect's while the connection is lost, and the connection's end;
  // nothing drawn, for a seek's catching up.
  void apply(ScreenFrame& f);
  // A whole frame. `input` carries what the last GUI pass left (the pointer over a window, a field
  // typed into). What the panels asked of the replay is given back for the loop to carry out.
  ui::AppAsks step(ScreenFrame& f, const FrameInput& input, Painter& painter);

  // What the screen kept for the world it drew goes with the screen: a new game starts without
  // anything an old one left.
  void left() { world_ = WorldRenderer{}; }
  // The panels' pictures go with the game.
  void game_left() { views_ = ui::PanelViews{}; }

 private:
  void after_panels(ScreenFrame& f, const ui::AppAsks& asked);

  Reconnect& reconnect_;
  // The world's drawing order, kept between frames.
  WorldRenderer world_;
  ui::PanelViews views_;
  ui::hud::FrameRateMeter frame_rate_;
};

}  // namespace qm
