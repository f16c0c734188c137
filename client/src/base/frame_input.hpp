// What the player did during one frame, as the game logic reads it. The platform layer fills it from
// window events; tests write it by hand.
#pragma once

#include <bitset>
#include <cstdint>

namespace qm {

enum class Key : uint8_t {
  Escape, Left, Right, Up, Down, B, C, E, F, G, H, J, K, L, M, N, O, P, V, X, Z, Space, Comma, Period, Tab, Count
};

enum class MouseButton : uint8_t { Left, Right };

struct FrameInput {
  std::bitset<static_cast<size_t>(Key::Count)> keys_held;
  std::bitset<static_cast<size_t>(Key::Count)> keys_pressed;  // went down this frame
  std::bitset<2> buttons_held;
  std::bitset<2> buttons_pressed;   // went down this frame
  std::bitset<2> buttons_released;  // went up this frame
  float mouse_x = 0.0f;             // window points
  float mouse_y = 0.0f;
  float wheel_y = 0.0f;       // notches this frame, positive away from the player
  float window_width = 0.0f;  // window points
  float window_height = 0.0f;
  float scale_factor = 1.0f;   // physical pixels per window point
  double frame_seconds = 0.0;  // duration of the previous frame, as the frame loop paces them
  // As the last GUI pass left them: the pointer was over a window; a text field had the keyboard.
  bool pointer_over_gui = false;
  bool typing_in_gui = false;

  bool held(Key k) const { return keys_held.test(static_cast<size_t>(k)); }
  bool pressed(Key k) const { return keys_pressed.test(static_cast<size_t>(k)); }
  bool held(MouseButton b) const { return buttons_held.test(static_cast<size_t>(b)); }
  bool pressed(MouseButton b) const { return buttons_pressed.test(static_cast<size_t>(b)); }
  bool released(MouseButton b) const { return buttons_released.test(static_cast<size_t>(b)); }

  void press(Key k) {
    keys_pressed.set(static_cast<size_t>(k));
    keys_held.set(static_cast<size_t>(k));
  }
  void press(MouseButton b) {
    buttons_pressed.set(static_cast<size_t>(b));
    buttons_held.set(static_cast<size_t>(b));
  }
  void release(MouseButton b) {
    buttons_released.set(static_cast<size_t>(b));
    buttons_held.reset(static_cast<size_t>(b));
  }
};

}  // namespace qm
