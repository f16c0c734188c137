// SDL events built by hand, as the window system would deliver them, for the platform layer's tests.
#pragma once

#include <SDL.h>

namespace qm::test {

// The scancode is looked up from the keycode through SDL's current layout, so both describe the
// same key. A `repeat` other than 0 marks an auto-repeat.
inline SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mod;
  return e;
}

// Fills a single byte of the UTF-8 text, so `c` has to be an ASCII character.
inline SDL_Event text_event(char c) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.text[0] = c;
  return e;
}

inline SDL_Event button_event(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  // Derived from the type, so the two cannot contradict each other.
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event motion_event(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The whole notches and the precise value are separate parameters, so a test can imitate a
// touchpad (0 and 0.25) or a source without precise values (1 and 0).
inline SDL_Event wheel_event(int y, float precise_y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.preciseY = precise_y;
  e.wheel.direction = direction;
  return e;
}

inline SDL_Event window_event(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = Uint8(id);
  return e;
}

}  // namespace qm::test
