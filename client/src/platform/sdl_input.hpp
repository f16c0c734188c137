// Turns SDL events into the per-frame input snapshot.
#pragma once

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

#include "base/frame_input.hpp"

namespace qm::platform {

// The game's key for an SDL key, by the key's meaning rather than its place, so that the letters
// follow the keyboard layout; none for keys the game does not read.
std::optional<Key> key_from_sdl(SDL_Keycode key);

// The pointer as the GUI reads it each frame, from the same events as the frame input.
struct GuiPointer {
  std::optional<std::pair<float, float>> position;  // window points; none while the pointer is elsewhere
  std::array<bool, 3> down{};                       // left, right, middle, as ImGui counts them
  float wheel_x = 0.0f;                             // notches this frame, positive to the right
  float wheel_y = 0.0f;                             // notches this frame, positive away from the player
};

// Keeps what is held between frames and collects what happened during one.
class InputTracker {
 public:
  // Forgets this frame's presses, releases and wheel; held keys, buttons and the pointer carry over.
  void start_frame();
  void apply(const SDL_Event& event);
  // The snapshot of the frame so far; the window adds its size, scale factor and frame duration.
  const FrameInput& input() const { return input_; }
  GuiPointer gui_pointer() const;

 private:
  FrameInput input_;
  bool middle_held_ = false;  // the GUI's, not the game's
  float wheel_x_ = 0.0f;      // the GUI's, not the game's
  // From the pointer's first motion in the window (or its entry) until it leaves.
  bool pointer_in_window_ = false;
};

}  // namespace qm::platform
