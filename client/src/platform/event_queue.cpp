// Cutting the window's events into frames.
#include "platform/event_queue.hpp"

#include <bitset>
#include <limits>

namespace qm::platform {
namespace {

// Splits the queued SDL events into per-frame portions without reordering them. take_frame moves
// events from the front of waiting_ until one clashes with what the frame already holds, and that
// one stays queued with everything behind it. The caller has to apply each portion and pass the
// resulting pointer position to the next call, because wheel and button events are compared with
// it.
bool is_button(const SDL_Event& event) { return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP; }

// A motion to where `button` was pressed or let go, for a button that comes without one.
SDL_Event motion_to(const SDL_Event& button) {
  SDL_Event motion{};
  motion.motion.type = SDL_MOUSEMOTION;
  motion.motion.timestamp = button.button.timestamp;
  motion.motion.windowID = button.button.windowID;
  motion.motion.which = button.button.which;
  motion.motion.x = button.button.x;
  motion.motion.y = button.button.y;
  return motion;
}

}  // namespace

void EventQueue::push(const SDL_Event& event) { waiting_.push_back(event); }

std::vector<SDL_Event> EventQueue::take_frame(float pointer_x, float pointer_y) {
  std::vector<SDL_Event> frame;
  const float start_x = pointer_x;
  const float start_y = pointer_y;
  bool key_went_down = false;
  bool pointer_acted = false;  // a button or the wheel
  // One bit for each Uint8 value, 256 in all, so test() and set() cannot be out of range whatever
  // button number arrives.
  std::bitset<std::numeric_limits<Uint8>::max() + 1> buttons_changed;
  // A break skips pop_front, so the event that stopped the frame is the first one the next call
  // looks at.
  for (; !waiting_.empty(); waiting_.pop_front()) {
    const SDL_Event& event = waiting_.front();
    if (event.type == SDL_KEYUP && key_went_down) break;
    if (event.type == SDL_KEYDOWN) key_went_down = true;
    if (event.type == SDL_MOUSEMOTION) {
      if (pointer_acted) break;
      pointer_x = float(event.motion.x);
      pointer_y = float(event.motion.y);
    }
    if (event.type == SDL_MOUSEWHEEL) {
      if (pointer_x != start_x || pointer_y != start_y) break;
      pointer_acted = true;
    }
    if (is_button(event)) {
      if (buttons_changed.test(event.button.button)) break;
      const float x = float(event.button.x);
      const float y = float(event.button.y);
      if (x != pointer_x || y != pointer_y) {
        if (pointer_acted) break;
        frame.push_back(motion_to(event));
        pointer_x = x;
        pointer_y = y;
      }
      // With the pointer left at (10, 10) and a press at (50, 20), this frame ends with the motion
      // to (50, 20); the next call starts there and takes the press.
      if (x != start_x || y != start_y) break;
      buttons_changed.set(event.button.button);
      pointer_acted = true;
    }
    frame.push_back(event);
  }
  return frame;
}

}  // namespace qm::platform
