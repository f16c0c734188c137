// Test support for the playing screen's panels: a headless GUI, a game state, an in-memory network
// and the context every panel draws with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "net/network.hpp"
#include "support.hpp"
#include "ui/components/panel_context.hpp"

namespace qm::test {

struct PanelHarness : ::testing::Test {
  HeadlessGui gui;
  GameState game;
  std::pair<Network, NetworkTestPeer> net = Network::in_memory();
  SpriteSheet sheet = patterned_sheet(gui.textures);
  FrameInput input = [] {
    FrameInput in;
    in.window_width = in.window_height = 1200.0f;
    return in;
  }();
  uint32_t frames_per_second = 0;  // as the frame loop would hand it to the HUD

  // A frame's drawing of `panel` over this harness's state, for HeadlessGui::frame and click.
  std::function<void()> drawing(void (*panel)(ui::PanelContext&)) {
    return [this, panel] {
      ui::PanelContext context{gui.gui, game, net.first, sheet, input, 0.0};
      context.frames_per_second = frames_per_second;
      panel(context);
    };
  }
  std::vector<ClientMessage> sent() { return net.second.take_sent(); }
};

}  // namespace qm::test
