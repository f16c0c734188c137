// Turns SDL events into the per-frame input snapshot.
#pragma once

#include <SDL.h>

#include <optional>

#include "frame_input.hpp"

namespace qm::platform {

// The game's key for an SDL key, by the key's meaning rather than its place, so that the letters
// follow the keyboard layout; none for keys the game does not read.
std::optional<Key> key_from_sdl(SDL_Keycode key);

// Keeps what is held between frames and collects what happened during one.
class InputTracker {
 public:
  // Forgets this frame's presses, releases and wheel; held keys, buttons and the pointer carry over.
  void start_frame();
  void apply(const SDL_Event& event);
  // The snapshot of the frame so far; the window adds its size, scale factor and frame duration.
  const FrameInput& input() const { return input_; }

 private:
  FrameInput input_;
};

}  // namespace qm::platform
