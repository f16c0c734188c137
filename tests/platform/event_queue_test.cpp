// The window's events cut into frames, and the one pointer the map and the GUI read from them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_queue.hpp"
#include "platform/sdl_input.hpp"
#include "sdl_events.hpp"

namespace qm::platform {
namespace {

using test::window_event;

// These short makers let the cases below read as a script of what the player did, in the order the
// window would deliver it.
SDL_Event move(int x, int y) { return test::motion_event(x, y); }
// The button defaults to the left one, so only cases about other buttons name it.
SDL_Event down(int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
  return test::button_event(SDL_MOUSEBUTTONDOWN, which, x, y);
}
SDL_Event up(int x, int y, Uint8 which = SDL_BUTTON_LEFT) { return test::button_event(SDL_MOUSEBUTTONUP, which, x, y); }
SDL_Event wheel(int notches) { return test::wheel_event(notches, float(notches)); }
SDL_Event key_down(SDL_Keycode code) { return test::key_event(SDL_KEYDOWN, code); }
SDL_Event key_up(SDL_Keycode code) { return test::key_event(SDL_KEYUP, code); }
SDL_Event text(char c) { return test::text_event(c); }

// Turns an event into text so that whole frames compare as lists of strings and a failure prints
// readably. Buttons appear under SDL's numbers, 1 for left, 2 for middle and 3 for right, so
// "down3 0,0" is a right press. Types without a case of their own, such as window events, all
// become "other"; a test that must tell them apart needs a new case here.
std::string describe(const SDL_Event& e) {
  const auto at = [](int x, int y) { return " " + std::to_string(x) + "," + std::to_string(y); };
  switch (e.type) {
    case SDL_MOUSEMOTION: return "move" + at(e.motion.x, e.motion.y);
    case SDL_MOUSEBUTTONDOWN: return "down" + std::to_string(e.button.button) + at(e.button.x, e.button.y);
    case SDL_MOUSEBUTTONUP: return "up" + std::to_string(e.button.button) + at(e.button.x, e.button.y);
    case SDL_MOUSEWHEEL: return "wheel " + std::to_string(e.wheel.y);
    case SDL_KEYDOWN: return std::string("key down ") + SDL_GetKeyName(e.key.keysym.sym);
    case SDL_KEYUP: return std::string("key up ") + SDL_GetKeyName(e.key.keysym.sym);
    case SDL_TEXTINPUT: return std::string("text ") + e.text.text;
    default: return "other";
  }
}

// What the map and the GUI read in one frame.
struct Seen {
  FrameInput input;
  GuiPointer gui;
  // The events in the order they were applied, including any motion the queue added itself.
  std::vector<std::string> events;
};

// Delivers `events` as if they all arrived before the first frame, and runs `frames` frames over
// them as the window does: the queue cuts, the tracker applies.
std::vector<Seen> run(const std::vector<SDL_Event>& events, int frames) {
  EventQueue queue;
  InputTracker tracker;
  for (const SDL_Event& e : events) queue.push(e);
  std::vector<Seen> seen;
  for (int i = 0; i < frames; ++i) {
    // Comes before the queue is asked, so that presses, releases and wheel turns of the last frame
    // do not show again in this one, while the pointer's place carries over.
    tracker.start_frame();
    Seen frame;
    // The arguments are evaluated once, before the loop body runs, so the queue is told where the
    // last frame left the pointer. It needs that place to decide whether a press may go at once or
    // the pointer must move there first.
    for (const SDL_Event& e : queue.take_frame(tracker.input().mouse_x, tracker.input().mouse_y)) {
      tracker.apply(e);
      frame.events.push_back(describe(e));
    }
    // Read after the frame's last event, so each entry holds the state the map and the GUI would
    // act on.
    frame.input = tracker.input();
    frame.gui = tracker.gui_pointer();
    seen.push_back(std::move(frame));
  }
  return seen;
}

// The queue hands out events in order and stops at the first that must wait, so everything behind
// it waits too. A press, release or wheel turn waits if the pointer moved in the same frame, and a
// button or key changes only once a frame. For a press and release at 40,50 the pointer starts at
// 0,0, so frame 0 gets a motion that was never pushed, frame 1 the press and frame 2 the release.
TEST(EventQueue, EachFrameTakesWhatTheGuiAndTheMapCanBothSeeAsItHappened) {
  using Frames = std::vector<std::vector<std::string>>;
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    Frames want;
  } cases[] = {
      {"motion alone goes through at once",
       {move(1, 2), move(3, 4), move(5, 6)},
       {{"move 1,2", "move 3,4", "move 5,6"}}},
      {"an absolute move and a press: the pointer first, the press where the last frame left it",
       {move(300, 200), down(300, 200), up(300, 200)},
       {{"move 300,200"}, {"down1 300,200"}, {"up1 300,200"}}},
      {"a press with no motion before it brings its own",
       {down(40, 50), up(40, 50)},
       {{"move 40,50"}, {"down1 40,50"}, {"up1 40,50"}}},
      {"a press where the pointer rests goes at once; its release waits a frame",
       {move(0, 0), down(0, 0), up(0, 0), move(9, 9)},
       {{"move 0,0", "down1 0,0"}, {"up1 0,0"}, {"move 9,9"}}},
      {"a drag: the motion after the press waits, the release waits for the pointer to get there",
       {down(0, 0), move(10, 0), move(20, 0), up(20, 0)},
       {{"down1 0,0"}, {"move 10,0", "move 20,0"}, {"up1 20,0"}}},
      {"a release away from the last motion moves the pointer first",
       {down(0, 0), move(10, 0), up(30, 0)},
       {{"down1 0,0"}, {"move 10,0", "move 30,0"}, {"up1 30,0"}}},
      {"two buttons at once go together; each one changes once a frame",
       {down(0, 0, SDL_BUTTON_RIGHT), down(0, 0), up(0, 0, SDL_BUTTON_RIGHT), up(0, 0)},
       {{"down3 0,0", "down1 0,0"}, {"up3 0,0", "up1 0,0"}}},
      {"the wheel where the pointer rests goes at once, after a move it waits",
       {wheel(1), wheel(2), move(5, 5), wheel(1)},
       {{"wheel 1", "wheel 2"}, {"move 5,5"}, {"wheel 1"}}},
      {"a key tapped within a frame: the release waits, and everything behind it",
       {key_down(SDLK_x), text('x'), key_up(SDLK_x), move(3, 3), key_down(SDLK_y), key_up(SDLK_y)},
       {{"key down X", "text x"}, {"key up X", "move 3,3", "key down Y"}, {"key up Y"}}},
      {"a click behind typing waits for it",
       {key_down(SDLK_x), key_up(SDLK_x), move(3, 3), down(3, 3), up(3, 3)},
       {{"key down X"}, {"key up X", "move 3,3"}, {"down1 3,3"}, {"up1 3,3"}}},
      {"a quick ctrl+a: ctrl's release waits with the letter's",
       {key_down(SDLK_LCTRL), key_down(SDLK_a), key_up(SDLK_LCTRL), key_up(SDLK_a)},
       {{"key down Left Ctrl", "key down A"}, {"key up Left Ctrl", "key up A"}}},
      {"keys go with a click where the pointer rests", {key_down(SDLK_c), down(0, 0)}, {{"key down C", "down1 0,0"}}},
      {"other events go through in their place",
       {window_event(SDL_WINDOWEVENT_FOCUS_LOST), move(1, 1)},
       {{"other", "move 1,1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs one frame more than the row lists: three expected frames mean four are run, and the
    // fourth has to be empty.
    const std::vector<Seen> seen = run(c.events, int(c.want.size()) + 1);
    Frames got;
    for (const Seen& s : seen) got.push_back(s.events);
    Frames want = c.want;
    want.emplace_back();  // nothing is left behind
    EXPECT_EQ(got, want);
  }
}

// The case of a player who clicks a toolbar button, then moves to the map and presses there, with
// each move and its click arriving within one frame: in every frame the map and the GUI read the
// pointer at the same place, and each press there before the frame that acts on it.
TEST(EventQueue, ThePointerOfEveryFrameIsOneForTheMapAndTheGui) {
  // Six events take six frames, since each press or release follows a change it may not share a
  // frame with. The seventh frame has no events and shows that the pointer stays at 600,500 with
  // no press or release left over.
  const auto seen = run({move(40, 300), down(40, 300), up(40, 300), move(600, 500), down(600, 500), up(600, 500)}, 7);
  const struct {
    float x, y;
    bool pressed, released;
  } want[] = {{40, 300, false, false}, {40, 300, true, false},  {40, 300, false, true},  {600, 500, false, false},
              {600, 500, true, false}, {600, 500, false, true}, {600, 500, false, false}};
  // Stops here on a mismatch, because the loop runs over seen and indexes want with the same
  // number.
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Seen& s = seen[i];
    EXPECT_EQ(s.input.mouse_x, want[i].x);
    EXPECT_EQ(s.input.mouse_y, want[i].y);
    EXPECT_EQ(s.input.pressed(MouseButton::Left), want[i].pressed);
    EXPECT_EQ(s.input.released(MouseButton::Left), want[i].released);
    ASSERT_TRUE(s.gui.position.has_value());
    EXPECT_EQ(*s.gui.position, std::pair(want[i].x, want[i].y));
    EXPECT_EQ(s.gui.down[0], s.input.held(MouseButton::Left));
    if (want[i].pressed || want[i].released) {
      // The index cannot fall below zero: frame 0 expects neither a press nor a release.
      EXPECT_EQ(seen[i - 1].gui.position, s.gui.position) << "a press or release where the last frame did not look";
    }
  }
}

// ImGui reads each button as down or up once a frame: a click within one frame is down for one frame,
// then up, for every button it knows.
TEST(EventQueue, AClickWithinAFrameIsDownForOneFrameForTheGui) {
  for (const Uint8 which : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
    SCOPED_TRACE("button " + std::to_string(which));
    // Four frames hold the motion, the press, the release and one idle frame, which shows that the
    // button stays up.
    const auto seen = run({move(5, 5), down(5, 5, which), up(5, 5, which)}, 4);
    // The GUI's order is left, right, middle, while SDL numbers them left, middle, right, so SDL's
    // number less one would swap the last two.
    const size_t index = which == SDL_BUTTON_LEFT ? 0 : which == SDL_BUTTON_RIGHT ? 1 : 2;
    const bool want[] = {false, true, false, false};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].gui.down[index], want[i]) << "frame " << i;
  }
}

// Leaving clears the position, but a held button keeps it, even at -30, outside the window.
// Letting go out there clears it without a second leave event, so the earlier one must be
// remembered. Entering brings back the last place, 10,10, with no new motion.
TEST(EventQueue, TheGuiLosesThePointerWhenItLeavesUnlessAButtonHoldsIt) {
  const SDL_Event leave = window_event(SDL_WINDOWEVENT_LEAVE);
  const SDL_Event enter = window_event(SDL_WINDOWEVENT_ENTER);
  using Position = std::optional<std::pair<float, float>>;
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    Position want;  // after the last of them
  } cases[] = {
      {"not come yet", {}, std::nullopt},
      {"in the window", {move(10, 10)}, std::pair(10.0f, 10.0f)},
      {"gone", {move(10, 10), leave}, std::nullopt},
      {"back", {move(10, 10), leave, enter}, std::pair(10.0f, 10.0f)},
      {"dragged out", {move(12, 12), down(12, 12), leave, move(-30, 12)}, std::pair(-30.0f, 12.0f)},
      {"let go outside", {move(12, 12), down(12, 12), leave, move(-30, 12), up(-30, 12)}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Five frames are enough to use up the longest row, so the last one shows the state after all
    // of its events.
    EXPECT_EQ(run(c.events, 5).back().gui.position, c.want) << c.name;
  }
}

TEST(EventQueue, TheWheelReachesTheGuiBothWaysInNotches) {
  // The whole and the precise amounts differ on purpose, 1 against 0.5: the 0.5 expected below
  // shows that the precise one is read.
  SDL_Event sideways = wheel(0);
  sideways.wheel.x = 1;
  sideways.wheel.preciseX = 0.5f;
  SDL_Event flipped = wheel(2);
  // SDL marks a wheel whose values are reversed with this flag, so the 2 notches must arrive as
  // -2.
  flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // The pointer never moves, so both wheel events go in frame 0 and add up there: 0.5 sideways
  // from the first and -2 upright from the second.
  const auto seen = run({sideways, flipped}, 2);
  EXPECT_FLOAT_EQ(seen[0].gui.wheel_x, 0.5f);
  EXPECT_FLOAT_EQ(seen[0].gui.wheel_y, -2.0f);
  EXPECT_FLOAT_EQ(seen[0].gui.wheel_y, seen[0].input.wheel_y);
  EXPECT_EQ(seen[1].gui.wheel_x, 0.0f) << "the wheel starts every frame at rest";
}

}  // namespace
}  // namespace qm::platform
