// Test support for the playing screen's panels: a headless GUI, a game state, an in-memory network
// and the context every panel draws with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/panel_access.hpp"
#include "net/network.hpp"
#include "support.hpp"
#include "ui/asks.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/panel_context.hpp"
#include "ui/components/panel_views.hpp"

namespace qm::test {

struct PanelHarness : ::testing::Test {
  HeadlessGui gui;
  GameState game;
  Diagnostics diagnostics;
  std::pair<Network, NetworkTestPeer> net = Network::in_memory();
  SpriteSheet sheet = patterned_sheet(gui.textures);
  FrameInput input = [] {
    FrameInput in;
    in.window_width = in.window_height = 1200.0f;
    return in;
  }();
  uint32_t frames_per_second = 0;  // as the frame loop would hand it to the HUD
  double frame_clock = 0.0;
  // What the panels asked of the application, gathered over the frames drawn.
  ui::AppAsks app_asks;
  // The pictures and counts the panels draw from, as the playing screen keeps them.
  ui::PanelViews views;

  // The panel state through the application's door, as the chrome hands each panel its part.
  PanelState& panels() { return PanelAccess::of(game); }

  // Draws `body` with a context over this harness's state.
  void with_context(const std::function<void(ui::PanelContext&)>& body) {
    ui::Asks ask{game, net.first, app_asks};
    ui::PanelContext context{gui.gui, game, diagnostics, net.first, ask, sheet, input, frame_clock};
    context.frames_per_second = frames_per_second;
    body(context);
  }

  // A frame's drawing of `panel` over this harness's state, for HeadlessGui::frame and click.
  std::function<void()> drawing(std::function<void(ui::PanelContext&)> panel) {
    return [this, panel = std::move(panel)] { with_context(panel); };
  }
  std::function<void()> drawing(void (*panel)(ui::PanelContext&)) {
    return drawing(std::function<void(ui::PanelContext&)>(panel));
  }
  // The whole chrome, each panel handed its part.
  std::function<void()> drawing(void (*chrome)(ui::PanelContext&, PanelState&, ui::PanelViews&)) {
    return drawing([this, chrome](ui::PanelContext& c) { chrome(c, panels(), views); });
  }
  // A panel with a part of its own.
  std::function<void()> drawing(void (*panel)(ui::PanelContext&, InfoPanelState&)) {
    return drawing([this, panel](ui::PanelContext& c) { panel(c, panels().info); });
  }
  std::function<void()> drawing(void (*panel)(ui::PanelContext&, GoalsPanelState&)) {
    return drawing([this, panel](ui::PanelContext& c) { panel(c, panels().goals); });
  }
  std::function<void()> drawing(void (*panel)(ui::PanelContext&, const Overview&)) {
    return drawing([this, panel](ui::PanelContext& c) { panel(c, views.overview); });
  }
  std::function<void()> drawing(void (*panel)(ui::PanelContext&, std::optional<MapView>&, const Overview&)) {
    return drawing([this, panel](ui::PanelContext& c) { panel(c, panels().layout.map_view, views.overview); });
  }
  std::vector<ClientMessage> sent() { return net.second.take_sent(); }
};

}  // namespace qm::test
