// SDL events to the game's frame input.
#include "platform/sdl_input.hpp"

namespace qm::platform {
namespace {

std::optional<MouseButton> button_from_sdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Key> key_from_sdl(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_b: return Key::B;
    case SDLK_c: return Key::C;
    case SDLK_f: return Key::F;
    case SDLK_g: return Key::G;
    case SDLK_h: return Key::H;
    case SDLK_m: return Key::M;
    case SDLK_o: return Key::O;
    case SDLK_p: return Key::P;
    case SDLK_v: return Key::V;
    case SDLK_x: return Key::X;
    case SDLK_z: return Key::Z;
    default: return std::nullopt;
  }
}

void InputTracker::start_frame() {
  input_.keys_pressed.reset();
  input_.buttons_pressed.reset();
  input_.buttons_released.reset();
  input_.wheel_y = 0.0f;
}

void InputTracker::apply(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Auto-repeat is not a new press: holding Escape must not leave two screens at once.
      if (auto key = key_from_sdl(event.key.keysym.sym); key && event.key.repeat == 0) input_.press(*key);
      break;
    case SDL_KEYUP:
      if (auto key = key_from_sdl(event.key.keysym.sym)) input_.keys_held.reset(static_cast<size_t>(*key));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (auto button = button_from_sdl(event.button.button)) input_.press(*button);
      input_.mouse_x = float(event.button.x);
      input_.mouse_y = float(event.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (auto button = button_from_sdl(event.button.button)) input_.release(*button);
      input_.mouse_x = float(event.button.x);
      input_.mouse_y = float(event.button.y);
      break;
    case SDL_MOUSEMOTION:
      input_.mouse_x = float(event.motion.x);
      input_.mouse_y = float(event.motion.y);
      break;
    case SDL_MOUSEWHEEL: {
      // Touchpads scroll by fractions of a notch; preciseY carries them, y only whole notches.
      float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : float(event.wheel.y);
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input_.wheel_y += notches;
      break;
    }
    case SDL_WINDOWEVENT:
      // A button let go while another window had the focus never reports its release here.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.buttons_held.reset();
      break;
    default: break;
  }
}

}  // namespace qm::platform
