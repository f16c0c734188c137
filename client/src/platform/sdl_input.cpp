// SDL events to the game's frame input.
#include "platform/sdl_input.hpp"

namespace qm::platform {
namespace {

// Translates SDL events into a running input state that the game and the GUI both read. For each
// frame start_frame() clears what lasts one frame only, apply() takes the events in order, and
// then input() and gui_pointer() report the outcome. Calling start_frame() after apply() would
// lose that frame's presses and wheel movement. The middle button and horizontal wheel are kept
// beside the game's input and reach only the GUI's view.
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
    case SDLK_e: return Key::E;
    case SDLK_f: return Key::F;
    case SDLK_g: return Key::G;
    case SDLK_h: return Key::H;
    case SDLK_j: return Key::J;
    case SDLK_k: return Key::K;
    case SDLK_l: return Key::L;
    case SDLK_m: return Key::M;
    case SDLK_n: return Key::N;
    case SDLK_o: return Key::O;
    case SDLK_p: return Key::P;
    case SDLK_v: return Key::V;
    case SDLK_x: return Key::X;
    case SDLK_z: return Key::Z;
    case SDLK_SPACE: return Key::Space;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_TAB: return Key::Tab;
    default: return std::nullopt;
  }
}

void InputTracker::start_frame() {
  input_.keys_pressed.reset();
  input_.buttons_pressed.reset();
  input_.buttons_released.reset();
  input_.wheel_y = 0.0f;
  wheel_x_ = 0.0f;
}

void InputTracker::apply(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Auto-repeat is not a new press: holding Escape must not leave two screens at once.
      if (auto key = key_from_sdl(event.key.keysym.sym); key && event.key.repeat == 0) input_.press(*key);
      break;
    case SDL_KEYUP:
      // Only the held state ends here; keys_pressed keeps its bits until the next start_frame().
      if (auto key = key_from_sdl(event.key.keysym.sym)) input_.keys_held.reset(static_cast<size_t>(*key));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (auto button = button_from_sdl(event.button.button)) input_.press(*button);
      if (event.button.button == SDL_BUTTON_MIDDLE) middle_held_ = true;
      // The position is taken from the button event too, so a press counts where it was made even
      // if no motion came before it.
      input_.mouse_x = float(event.button.x);
      input_.mouse_y = float(event.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (auto button = button_from_sdl(event.button.button)) input_.release(*button);
      if (event.button.button == SDL_BUTTON_MIDDLE) middle_held_ = false;
      input_.mouse_x = float(event.button.x);
      input_.mouse_y = float(event.button.y);
      break;
    case SDL_MOUSEMOTION:
      input_.mouse_x = float(event.motion.x);
      input_.mouse_y = float(event.motion.y);
      // SDL sends motion outside the window only while a button holds the pointer.
      if (input_.buttons_held.none() && !middle_held_) pointer_in_window_ = true;
      break;
    case SDL_MOUSEWHEEL: {
      // Touchpads scroll by fractions of a notch; precise values carry them, x and y only whole notches.
      const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // Movements add up, so several wheel events in one frame all count. A flipped event is
      // negated: a preciseY of 0.5 adds -0.5. When the precise value is zero the whole-notch value
      // is used.
      input_.wheel_y += sign * (event.wheel.preciseY != 0.0f ? event.wheel.preciseY : float(event.wheel.y));
      wheel_x_ += sign * (event.wheel.preciseX != 0.0f ? event.wheel.preciseX : float(event.wheel.x));
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A button let go while another window had the focus never reports its release here.
          input_.buttons_held.reset();
          middle_held_ = false;
          break;
        case SDL_WINDOWEVENT_ENTER: pointer_in_window_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: pointer_in_window_ = false; break;
        default: break;
      }
      break;
    default: break;
  }
}

GuiPointer InputTracker::gui_pointer() const {
  GuiPointer pointer;
  // A held button keeps the position reported outside the window, so a drag across the edge goes
  // on in the GUI. Once nothing is held, the position is none until the pointer enters or moves in
  // the window again.
  if (pointer_in_window_ || input_.buttons_held.any() || middle_held_) {
    pointer.position = std::pair{input_.mouse_x, input_.mouse_y};
  }
  // The order must match the GUI's button numbers: 0 left, 1 right, 2 middle.
  pointer.down = {input_.held(MouseButton::Left), input_.held(MouseButton::Right), middle_held_};
  pointer.wheel_x = wheel_x_;
  pointer.wheel_y = input_.wheel_y;
  return pointer;
}

}  // namespace qm::platform
