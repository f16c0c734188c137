// The window's input events, held in arrival order and handed out a frame's worth at a time.
#pragma once

#include <SDL.h>

#include <deque>
#include <vector>

namespace qm::platform {

// The GUI and the map both read the input once a frame, as a state: what is held, where the pointer
// is. And the map tells its presses from the GUI's by where the last GUI pass left the pointer. So a
// frame takes the events in order and stops before the first that would be lost in that state, or
// land where the last pass did not look:
// - a key let go after a key went down this frame (the press would be missed, or seen without a
//   modifier let go just after it: a quick ctrl+a arrives as ctrl up, then a up);
// - a second change of one mouse button (a click within one frame would be no click for the GUI);
// - a button or the wheel away from where the last frame left the pointer: the pointer moves there
//   this frame, and the button follows in the next;
// - a motion after a button or the wheel this frame (a press belongs where it was made).
// Everything behind a waiting event waits with it, so a click never overtakes the typing before it.
class EventQueue {
 public:
  void push(const SDL_Event& event);
  // The events the next frame takes, oldest first, given where the last frame left the pointer (in
  // window points); may hold a motion of its own to where a button waits.
  std::vector<SDL_Event> take_frame(float pointer_x, float pointer_y);

 private:
  std::deque<SDL_Event> waiting_;
};

}  // namespace qm::platform
