// The frame loop on a headless GUI with a fake clock, whose every connection is an in-memory network
// the test holds the far end of.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_loop.hpp"
#include "shared/messages.hpp"
#include "support.hpp"

namespace qm::test {

struct FakeClock final : FrameClock {
  std::chrono::nanoseconds t{1'000'000'000};
  std::vector<std::chrono::nanoseconds> sleeps;
  std::chrono::nanoseconds now() override { return t; }
  void sleep_for(std::chrono::nanoseconds d) override {
    sleeps.push_back(d);
    t += d;
  }
};

struct LoopHarness : ::testing::Test {
  HeadlessGui gui;
  AppContext app;
  FakeClock clock;
  std::vector<std::pair<std::string, std::string>> connects;
  std::vector<NetworkTestPeer> peers;
  RecordingPainter painter;
  FrameLoop loop{app, gui.gui, clock, [this](std::string url, std::string name) {
                   connects.emplace_back(url, name);
                   auto [network, peer] = Network::in_memory();
                   peers.push_back(std::move(peer));
                   return std::move(network);
                 }};

  LoopHarness() {
    app.atlas = patterned_sheet(gui.textures);
    app.title_splash = roll_title_splash(app.rng);
  }

  void frame(const FrameInput& input = {}) {
    loop.pace();
    gui.frame([&] { loop.step(input, painter); });
    loop.finish_frame();
  }
  static FrameInput pressing(Key key) {
    FrameInput input;
    input.press(key);
    return input;
  }
  static FrameInput escape() { return pressing(Key::Escape); }
  void connect_as(const std::string& name) {
    app.player_name = name;
    app.connect_requested = true;
    frame();
  }
  // A 32 x 24 grass area holding `entities`.
  static msg::AreaState snapshot(std::string id, std::vector<SerializedEntity> entities = {}) {
    msg::AreaState s;
    s.area_id = std::move(id);
    s.entities = std::move(entities);
    s.map_width = 32;
    s.map_height = 24;
    s.grid.assign(24, std::vector<TileKind>(32, TileKind::Grass));
    return s;
  }
  // The way onto the playing screen: Ada connects, logs in as the returning player "p-ada" whose
  // starting area is `area`, and its snapshot arrives. What the client sent on the way is taken.
  void play_in(msg::AreaState area) {
    connect_as("Ada");
    ASSERT_TRUE(peers.back().deliver(msg::Welcome{"p-ada"}));
    ASSERT_TRUE(peers.back().deliver(msg::PlayerStatus{false, area.area_id}));
    ASSERT_TRUE(peers.back().deliver(std::move(area)));
    frame();
    ASSERT_EQ(loop.screen(), Screen::Playing);
    peers.back().take_sent();
  }
  // A full click on the widget marked `name`, as the player makes it: two frames to lay it out (a
  // window is hidden in the frame it first appears), a hover frame, a press and a release.
  void click(const std::string& name) {
    ImGuiIO& io = ImGui::GetIO();
    frame();
    frame();
    if (!gui.has(name)) {
      ADD_FAILURE() << "no widget marked " << name << " to click";
      return;
    }
    io.MousePos = gui.rect(name).centre();
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = {-1.0f, -1.0f};
  }
};

}  // namespace qm::test
