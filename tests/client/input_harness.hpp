// Scripted frames of the map's input: a 16 x 16 area "a" with its camera at the centre, at zoom 3
// (24 points a tile) in an 800-point window, so tile (0, 0)'s corner is at window point (208, 208).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/frame_input.hpp"
#include "fixtures.hpp"
#include "input/handle_input.hpp"
#include "net/network.hpp"
#include "state/camera.hpp"
#include "state/game_state.hpp"
#include "sync/mirror_access.hpp"

namespace qm::test {

inline constexpr float kInputWindow = 800.0f;

struct MapInput : ::testing::Test {
  GameState game;
  std::pair<Network, NetworkTestPeer> net = Network::in_memory();
  bool left_held = false;  // as the last frame left the left button
  // As the last GUI pass would have left them.
  bool over_gui = false;
  bool typing = false;

  MapInput() { reset(); }

  void reset() {
    game = GameState{};
    mirror(game).my_player_id = "me";
    mirror(game).active_area_id = "a";
    mirror(game).areas["a"] = area_with({});
    game.camera().centre_on("a", {8.0f, 8.0f});
    left_held = false;
    over_gui = typing = false;
    net.second.take_sent();
  }
  void add(SerializedEntity e) { mirror(game).areas["a"].entities.put(e.id, std::move(e)); }

  // A frame with the pointer at `point` and no button down.
  FrameInput at(Vec2f point) const {
    FrameInput in;
    in.window_width = in.window_height = kInputWindow;
    in.mouse_x = point.x;
    in.mouse_y = point.y;
    in.pointer_over_gui = over_gui;
    in.typing_in_gui = typing;
    return in;
  }
  Vec2f centre_of(TileCoord t) const {
    const ScreenMapping m = ScreenMapping::of(game, {kInputWindow, kInputWindow}, 1.0f);
    return {m.tile_x(t.first) + m.tile_px / 2.0f, m.tile_y(t.second) + m.tile_px / 2.0f};
  }
  // A frame with the pointer over tile `t` and the left button as the last frame left it.
  FrameInput over(TileCoord t) const {
    FrameInput in = at(centre_of(t));
    if (left_held) in.buttons_held.set(static_cast<size_t>(MouseButton::Left));
    return in;
  }
  void run(const FrameInput& in) {
    left_held = in.held(MouseButton::Left);
    handle_input(game, net.first, in);
  }
  void key(Key k) {
    FrameInput in = over({0, 0});
    in.press(k);
    run(in);
  }
  void press(TileCoord t) {
    FrameInput in = over(t);
    in.press(MouseButton::Left);
    run(in);
  }
  void move(TileCoord t) { run(over(t)); }
  void release(TileCoord t) {
    FrameInput in = over(t);
    in.release(MouseButton::Left);
    run(in);
  }
  // A left press on the first tile, moves over the others, a release on the last.
  void drag(const std::vector<TileCoord>& path) {
    press(path.front());
    for (size_t i = 1; i < path.size(); ++i) move(path[i]);
    release(path.back());
  }
  std::vector<ClientMessage> sent() { return net.second.take_sent(); }
};

}  // namespace qm::test
