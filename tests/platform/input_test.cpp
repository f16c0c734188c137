// SDL events to the frame input: presses, holds, releases, repeats, the wheel and the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl_input.hpp"
#include "sdl_events.hpp"

namespace qm::platform {
namespace {

using test::button_event;
using test::key_event;
using test::motion_event;
using test::wheel_event;
using test::window_event;

// Runs frames of events through one tracker and returns the snapshot after each frame.
std::vector<FrameInput> run(const std::vector<std::vector<SDL_Event>>& frames) {
  // One tracker serves all the frames, so a key or button that goes down in one is still held in
  // the next. Each call of run starts with a fresh one.
  InputTracker tracker;
  std::vector<FrameInput> out;
  for (const auto& events : frames) {
    // Called for frames without events too, because that is where the last frame's presses,
    // releases and wheel movement end while held keys stay.
    tracker.start_frame();
    for (const SDL_Event& e : events) tracker.apply(e);
    // The vector stores its own copy, so later frames do not change the earlier snapshots.
    out.push_back(tracker.input());
  }
  return out;
}

TEST(SdlInput, EveryGameKeyByItsMeaning) {
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_ESCAPE, Key::Escape}, {SDLK_LEFT, Key::Left}, {SDLK_RIGHT, Key::Right}, {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},     {SDLK_b, Key::B},       {SDLK_c, Key::C},         {SDLK_f, Key::F},
      {SDLK_g, Key::G},           {SDLK_h, Key::H},       {SDLK_m, Key::M},         {SDLK_o, Key::O},
      {SDLK_p, Key::P},           {SDLK_v, Key::V},       {SDLK_x, Key::X},         {SDLK_z, Key::Z},
      {SDLK_SPACE, Key::Space},   {SDLK_n, Key::N},       {SDLK_TAB, Key::Tab},     {SDLK_j, Key::J},
      {SDLK_k, Key::K},           {SDLK_l, Key::L},       {SDLK_COMMA, Key::Comma}, {SDLK_PERIOD, Key::Period},
      {SDLK_e, Key::E}};
  for (const auto& [sdl, key] : table) EXPECT_EQ(key_from_sdl(sdl), key) << SDL_GetKeyName(sdl);
  // Keys outside the table give no value, among them the keypad's 4, which must not pass for the
  // left arrow.
  for (SDL_Keycode other : {SDLK_a, SDLK_RETURN, SDLK_q, SDLK_1, SDLK_LSHIFT, SDLK_KP_4}) {
    EXPECT_EQ(key_from_sdl(other), std::nullopt) << SDL_GetKeyName(other);
  }
}

TEST(SdlInput, KeyPressedInItsFrameHeldUntilReleased) {
  const auto frames = run({
      {key_event(SDL_KEYDOWN, SDLK_b)},
      {key_event(SDL_KEYDOWN, SDLK_b, KMOD_NONE, 1)},  // auto-repeat while held
      {},
      {key_event(SDL_KEYUP, SDLK_b)},
      {key_event(SDL_KEYDOWN, SDLK_ESCAPE), key_event(SDL_KEYUP, SDLK_ESCAPE)},  // tapped within one frame
  });
  // One row per frame above, in the same order; a new frame needs a new row, since the loop below
  // runs over the frames. Row 1 shows that an auto-repeat is no new press, and row 4 that a tap
  // within one frame counts as pressed though the key is no longer held at its end.
  const struct {
    bool b_pressed, b_held, escape_pressed, escape_held;
  } want[] = {{true, true, false, false},
              {false, true, false, false},
              {false, true, false, false},
              {false, false, false, false},
              {false, false, true, false}};
  for (size_t i = 0; i < frames.size(); ++i) {
    // Names the frame in each failure message of this pass.
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(frames[i].pressed(Key::B), want[i].b_pressed);
    EXPECT_EQ(frames[i].held(Key::B), want[i].b_held);
    EXPECT_EQ(frames[i].pressed(Key::Escape), want[i].escape_pressed);
    EXPECT_EQ(frames[i].held(Key::Escape), want[i].escape_held);
  }
}

TEST(SdlInput, ButtonsPressedHeldAndReleasedWithThePointer) {
  const auto frames = run({
      {motion_event(10, 20)},
      {button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 11, 21)},
      {motion_event(300, 400)},
      {button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 301, 401)},
      {button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6),
       button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6),
       button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8)},
  });
  // One row per frame above. In the last, the right button goes down and up within the frame, so
  // it is pressed and released but not held. The pointer ends at (7, 8), where the middle button's
  // event came, so button events move it as motion does.
  const struct {
    bool left_pressed, left_held, left_released, right_pressed, right_held, right_released;
    float x, y;
  } want[] = {{false, false, false, false, false, false, 10, 20},
              {true, true, false, false, false, false, 11, 21},
              {false, true, false, false, false, false, 300, 400},
              {false, false, true, false, false, false, 301, 401},
              {false, false, false, true, false, true, 7, 8}};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const FrameInput& f = frames[i];
    EXPECT_EQ(f.pressed(MouseButton::Left), want[i].left_pressed);
    EXPECT_EQ(f.held(MouseButton::Left), want[i].left_held);
    EXPECT_EQ(f.released(MouseButton::Left), want[i].left_released);
    EXPECT_EQ(f.pressed(MouseButton::Right), want[i].right_pressed);
    EXPECT_EQ(f.held(MouseButton::Right), want[i].right_held);
    EXPECT_EQ(f.released(MouseButton::Right), want[i].right_released);
    // Exact comparison is fine here, because small whole numbers have exact floats.
    EXPECT_EQ(f.mouse_x, want[i].x);
    EXPECT_EQ(f.mouse_y, want[i].y);
  }
}

TEST(SdlInput, LosingTheFocusLetsGoOfTheButtons) {
  const auto frames =
      run({{button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1)}, {window_event(SDL_WINDOWEVENT_FOCUS_LOST)}});
  // Without this check the next one would also pass if the button had never registered.
  EXPECT_TRUE(frames[0].held(MouseButton::Left));
  EXPECT_FALSE(frames[1].held(MouseButton::Left));
  EXPECT_FALSE(frames[1].released(MouseButton::Left));  // nothing was let go over this window
}

TEST(SdlInput, WheelNotchesAddUpWithinAFrameAwayFromThePlayerPositive) {
  // The whole-number count and the precise value are given separately so that they can disagree.
  // With 0 and 0.25 the precise value has to win, with 1 and 0 the count has to step in, and a
  // flipped direction turns 2 into -2.
  const struct {
    std::vector<SDL_Event> events;
    float want;
  } cases[] = {
      {{wheel_event(1, 1.0f)}, 1.0f},
      {{wheel_event(1, 1.0f), wheel_event(2, 2.0f)}, 3.0f},
      {{wheel_event(-1, -1.0f)}, -1.0f},
      {{wheel_event(0, 0.25f), wheel_event(0, 0.5f)}, 0.75f},   // a touchpad's fractions
      {{wheel_event(1, 0.0f)}, 1.0f},                           // a source without precise values
      {{wheel_event(2, 2.0f, SDL_MOUSEWHEEL_FLIPPED)}, -2.0f},  // "natural" scrolling reports flipped
      {{}, 0.0f},
  };
  for (const auto& c : cases) {
    // The second, empty frame shows that the sum is cleared: 1 + 2 gives 3 in the first frame and
    // 0 in the next.
    const auto frames = run({c.events, {}});
    EXPECT_FLOAT_EQ(frames[0].wheel_y, c.want);
    EXPECT_EQ(frames[1].wheel_y, 0.0f) << "the wheel starts every frame at rest";
  }
}

}  // namespace
}  // namespace qm::platform
