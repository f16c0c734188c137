// The real window: an OpenGL context under SDL, the world painted under the GUI, pixels read back,
// textures, input and closing. Runs under SDL's offscreen driver (no X server) and on Xvfb.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/embedded_sheet.hpp"
#include "platform/icon.hpp"
#include "platform/window.hpp"
#include "sdl_events.hpp"
#include "ui/gui_draw.hpp"

namespace qm::platform {
namespace {

constexpr Rgba kClear{8, 27, 27, 255};
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
Rgb rgb(Rgba c) { return {c.r, c.g, c.b}; }

// Straight alpha over an opaque background, as the GL blend computes it (to within rounding).
Rgb over(Rgba src, Rgb dst) {
  const auto mix = [&](int s, int d) { return int(s * src.a / 255.0 + d * (255 - src.a) / 255.0 + 0.5); };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b)};
}

bool near(Rgb a, Rgb b, int tolerance = 1) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Screenshot {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgb at(int x, int y) const {
    const uint8_t* p = &rgba.at((size_t(y) * width + size_t(x)) * 4);
    return {p[0], p[1], p[2]};
  }
  bool save(const std::string& path) const {
    return stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4) != 0;
  }
};

std::string video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr ? driver : "none";
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    font_ = io.Fonts->AddFontFromFileTTF(kFontFile, 20.0f);
    ASSERT_NE(font_, nullptr) << kFontFile << " (fonts-dejavu-core)";
    io.Fonts->Build();

    WindowConfig config;
    config.icon = window_icon_from_sheet();
    auto opened = Window::open(config);
    if (auto* reason = std::get_if<std::string>(&opened)) FAIL() << "no GL window here: " << *reason;
    window_ = std::move(std::get<std::unique_ptr<Window>>(opened));
  }

  void TearDown() override {
    textures_.clear();
    window_.reset();
    ImGui::DestroyContext();
  }

  TextureRef texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    TextureRef t = window_->textures().create(width, height, rgba, "test");
    EXPECT_NE(t, nullptr);
    textures_.push_back(t);
    return t;
  }

  // Runs `frames` frames of `draw` and reads the last one back.
  Screenshot run(const std::function<void(Painter&)>& draw, int frames = 3) {
    FrameInput input;
    for (int i = 0; i < frames; ++i) {
      EXPECT_TRUE(window_->begin_frame(input));
      window_->clear(kClear);
      draw(window_->world_painter());
      window_->end_frame();
    }
    Screenshot shot;
    shot.rgba = window_->read_pixels(shot.width, shot.height);
    return shot;
  }

  std::unique_ptr<Window> window_;
  ImFont* font_ = nullptr;
  std::vector<TextureRef> textures_;
};

// A 24 x 8 sheet: cell 0 in four opaque quadrants, cell 1 transparent, cell 2 opaque white.
std::vector<uint8_t> quadrant_sheet() {
  std::vector<uint8_t> rgba(24 * 8 * 4, 0);
  const std::array<Rgba, 4> quadrants = {Rgba{230, 20, 20, 255}, Rgba{20, 230, 20, 255}, Rgba{20, 20, 230, 255},
                                         Rgba{230, 230, 20, 255}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 24; ++x) {
      uint8_t* p = &rgba[size_t(y * 24 + x) * 4];
      Rgba c{0, 0, 0, 0};
      if (x < 8) c = quadrants[size_t((y / 4) * 2 + x / 4)];
      if (x >= 16) c = kWhite;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  return rgba;
}

TEST_F(WindowTest, WorldUnderTheGuiPixelForPixel) {
  const TextureRef sheet = texture(24, 8, quadrant_sheet());
  const Rgba red{200, 40, 40, 255};
  const Rgba yellow{250, 250, 0, 255};
  const Rgba teal{90, 220, 210, 255};
  const Rgba half_white{255, 255, 255, 128};
  const Rgba tint{40, 200, 120, 255};
  const Rgba cover{10, 20, 200, 255};
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(10 / 255.0f, 20 / 255.0f, 200 / 255.0f, 1.0f);
  float text_width = 0;
  float text_height = 0;

  const Screenshot shot = run([&](Painter& p) {
    p.image(*sheet, {0, 0, 8, 8}, {100, 100, 80, 80}, kWhite);  // cell 0 ten times enlarged
    p.image(*sheet, {8, 0, 8, 8}, {200, 100, 40, 40}, kWhite);  // transparent: nothing shows
    p.image(*sheet, {16, 0, 8, 8}, {260, 100, 40, 40}, tint);   // white times the tint
    p.fill_rect({320, 100, 60, 40}, red);
    p.fill_rect({400, 100, 50, 50}, half_white);
    p.outline_rect({100, 300, 100, 60}, yellow, 2);
    p.line(300, 320, 500, 320, teal, 4);
    p.line(600, 300, 600, 400, teal, 2);
    p.text(100, 500, 40, kWhite, "HHH");
    std::tie(text_width, text_height) = p.measure_text(40, "HHH");
    p.fill_rect({650, 650, 200, 200}, red);  // half of it under the GUI window

    ImGui::SetNextWindowPos(ImVec2(700, 700));
    ImGui::SetNextWindowSize(ImVec2(300, 300));
    ImGui::Begin("cover", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
  });
  ASSERT_EQ(shot.width, 1200u);
  ASSERT_EQ(shot.height, 1200u);
  EXPECT_TRUE(shot.save(std::string(QM_SCREENSHOT_DIR) + "/platform_window_" + video_driver() + ".png"));

  EXPECT_EQ(shot.at(5, 5), rgb(kClear)) << "the clear colour";
  // Nearest-neighbour: every enlarged texel is a solid 10 x 10 block up to its last pixel.
  const struct {
    int x, y;
    Rgb want;
  } pixels[] = {
      {100, 100, {230, 20, 20}},
      {139, 139, {230, 20, 20}},
      {140, 100, {20, 230, 20}},
      {179, 139, {20, 230, 20}},
      {100, 140, {20, 20, 230}},
      {139, 179, {20, 20, 230}},
      {140, 140, {230, 230, 20}},
      {179, 179, {230, 230, 20}},
      {99, 120, rgb(kClear)},
      {180, 120, rgb(kClear)},
      {120, 99, rgb(kClear)},
      {120, 180, rgb(kClear)},
      {220, 120, rgb(kClear)},
      {260, 100, rgb(tint)},
      {299, 139, rgb(tint)},
      {320, 100, rgb(red)},
      {379, 139, rgb(red)},
      {380, 120, rgb(kClear)},
      // The outline: 2 points centred on the edges at x 100 and 200, y 300 and 360.
      {99, 299, rgb(yellow)},
      {100, 300, rgb(yellow)},
      {200, 360, rgb(yellow)},
      {150, 299, rgb(yellow)},
      {150, 300, rgb(yellow)},
      {150, 359, rgb(yellow)},
      {150, 360, rgb(yellow)},
      {99, 330, rgb(yellow)},
      {200, 330, rgb(yellow)},
      {150, 298, rgb(kClear)},
      {150, 301, rgb(kClear)},
      {101, 330, rgb(kClear)},
      {98, 330, rgb(kClear)},
      {150, 361, rgb(kClear)},
      {201, 330, rgb(kClear)},
      // Lines: 4 points about y 320, 2 points about x 600.
      {400, 318, rgb(teal)},
      {400, 321, rgb(teal)},
      {400, 316, rgb(kClear)},
      {400, 323, rgb(kClear)},
      {599, 350, rgb(teal)},
      {600, 350, rgb(teal)},
      {597, 350, rgb(kClear)},
      {602, 350, rgb(kClear)},
      // The GUI window covers the world; the world shows beside it.
      {660, 660, rgb(red)},
      {750, 750, rgb(cover)},
      {840, 840, rgb(cover)},
      {900, 900, rgb(cover)},
  };
  for (const auto& px : pixels) EXPECT_EQ(shot.at(px.x, px.y), px.want) << "pixel (" << px.x << ", " << px.y << ")";
  EXPECT_TRUE(near(shot.at(425, 125), over(half_white, rgb(kClear)))) << shot.at(425, 125);

  // "HHH" at baseline 500, 40 points: the letters stand on the baseline and rise to the cap height
  // (0.729 em in DejaVu Sans), within the measured width. ImGui sizes a font by its line height
  // (ascent + descent, 1.164 em in DejaVu Sans), not by its em.
  const double em = 40 * 2048.0 / (1901 + 483);
  int top = 10000, bottom = -1, left = 10000, right = -1;
  for (int y = 420; y < 560; ++y) {
    for (int x = 90; x < 260; ++x) {
      if (shot.at(x, y).r < 160) continue;  // the inked core, not the soft edge
      top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_GE(bottom, 497);
  EXPECT_LE(bottom, 500);
  EXPECT_NEAR(top, 500 - 0.729 * em, 2.0);
  EXPECT_GE(left, 100);
  EXPECT_LE(right, 100 + text_width);
  EXPECT_NEAR(text_width, 3 * 0.752 * em, 1.0);  // three advances of H
  EXPECT_FLOAT_EQ(text_height, 40);
}

TEST_F(WindowTest, SheetCellDrawnEnlargedIsTheWindowIcon) {
  const auto png = embedded::gfx_png();
  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  const TextureRef sheet = texture(uint32_t(w), uint32_t(h), std::vector<uint8_t>(decoded, decoded + w * h * 4));
  stbi_image_free(decoded);
  const auto icon = window_icon_from_sheet();
  ASSERT_EQ(icon.size(), 3u);

  const Screenshot shot = run([&](Painter& p) { p.image(*sheet, {80, 8, 8, 8}, {300, 200, 64, 64}, kWhite); });
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t* c = &icon[2].rgba[size_t(y * 64 + x) * 4];
      const Rgb want = over({c[0], c[1], c[2], c[3]}, rgb(kClear));
      ASSERT_TRUE(near(shot.at(300 + x, 200 + y), want))
          << "(" << x << ", " << y << "): " << shot.at(300 + x, 200 + y) << " want " << want;
    }
  }
}

TEST_F(WindowTest, MoreSpritesThanSixteenBitIndicesReach) {
  // 20 000 sprites are 80 000 vertices: past 65 536 the list must start counting from a new offset.
  const TextureRef two = texture(2, 1, {255, 0, 255, 255, 0, 255, 0, 255});
  const int columns = 160, rows = 125, side = 7;
  const Screenshot shot = run([&](Painter& p) {
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        const float texel = float((x + y) % 2);
        p.image(*two, {texel, 0, 1, 1}, {float(x * side), float(y * side), float(side), float(side)}, kWhite);
      }
    }
  });
  for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {80, 60}, {158, 124}, {159, 124}}) {
    const Rgb want = (x + y) % 2 == 0 ? Rgb{255, 0, 255} : Rgb{0, 255, 0};
    EXPECT_EQ(shot.at(x * side + 3, y * side + 3), want) << "sprite (" << x << ", " << y << ")";
  }
}

TEST_F(WindowTest, PremultipliedTexturesBlendAsPremultipliedAndStraightDrawsAfterAsStraight) {
  // Straight (255, 0, 0, 128) premultiplied.
  const TextureRef half_red = texture(1, 1, {128, 0, 0, 128});
  const auto id = reinterpret_cast<ImTextureID>(uintptr_t(half_red->native_handle()));
  const Screenshot shot = run([&](Painter&) {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    ui::premultiplied_image(list, id, {800, 100}, {840, 140});
    list->AddRectFilled({900, 100}, {940, 140}, IM_COL32(255, 255, 255, 128));
  });
  EXPECT_TRUE(near(shot.at(820, 120), over({255, 0, 0, 128}, rgb(kClear)))) << shot.at(820, 120);
  EXPECT_TRUE(near(shot.at(920, 120), over({255, 255, 255, 128}, rgb(kClear)))) << shot.at(920, 120);
}

TEST_F(WindowTest, TextureDroppedDuringAFrameIsStillDrawnThenDeleted) {
  TextureRef green = window_->textures().create(1, 1, std::vector<uint8_t>{0, 255, 0, 255}, "green");
  ASSERT_NE(green, nullptr);
  const auto name = GLuint(green->native_handle());
  const Screenshot shot = run(
      [&](Painter& p) {
        p.image(*green, {0, 0, 1, 1}, {10, 10, 20, 20}, kWhite);
        green.reset();  // a cache entry replaced in the middle of the frame
      },
      1);
  EXPECT_EQ(shot.at(15, 15), (Rgb{0, 255, 0}));
  EXPECT_TRUE(glIsTexture(name));
  run([](Painter&) {}, 1);
  EXPECT_FALSE(glIsTexture(name)) << "freed once no frame can draw it";
}

TEST_F(WindowTest, TexturesRefusedForSizesTheyCannotHave) {
  const std::vector<uint8_t> four_pixels(16, 255);
  EXPECT_EQ(window_->textures().create(0, 4, four_pixels, "empty"), nullptr);
  EXPECT_EQ(window_->textures().create(4, 2, four_pixels, "short of pixels"), nullptr);
  EXPECT_EQ(window_->textures().create(1u << 20, 1, four_pixels, "too wide"), nullptr);
  const TextureRef fine = window_->textures().create(2, 2, four_pixels, "fine");
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->width(), 2u);
  EXPECT_EQ(fine->height(), 2u);
}

TEST_F(WindowTest, TexturesDroppedAfterTheWindowClosedAreHarmless) {
  TextureRef kept = window_->textures().create(2, 2, std::vector<uint8_t>(16, 255), "kept");
  TextureRef dropped_before = window_->textures().create(2, 2, std::vector<uint8_t>(16, 255), "dropped");
  run([&](Painter& p) { p.image(*kept, {0, 0, 2, 2}, {0, 0, 8, 8}, kWhite); }, 1);
  dropped_before.reset();  // waits for the next frame, which never comes
  window_.reset();
  EXPECT_EQ(kept->width(), 2u);
  kept.reset();
}

TEST_F(WindowTest, EventsReachTheFrameInputAndImGui) {
  FrameInput input;
  ASSERT_TRUE(window_->begin_frame(input));
  window_->end_frame();

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_b;
  key.key.keysym.scancode = SDL_SCANCODE_B;
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.x = 50;
  click.button.y = 60;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  SDL_Delay(2);

  // The click came with no motion before it: the pointer goes there first, and the press follows
  // in the next frame, when the last GUI pass has looked where it is.
  ASSERT_TRUE(window_->begin_frame(input));
  EXPECT_TRUE(input.pressed(Key::B));
  EXPECT_FALSE(input.pressed(MouseButton::Left));
  EXPECT_EQ(input.mouse_x, 50.0f);
  EXPECT_EQ(input.mouse_y, 60.0f);
  EXPECT_EQ(input.window_width, 1200.0f);
  EXPECT_EQ(input.window_height, 1200.0f);
  EXPECT_EQ(input.scale_factor, 1.0f) << "no high-DPI backing store";
  EXPECT_TRUE(ImGui::GetIO().KeysDown[SDL_SCANCODE_B]);
  EXPECT_EQ(ImGui::GetIO().MousePos.x, 50.0f);
  EXPECT_EQ(ImGui::GetIO().MousePos.y, 60.0f);
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  window_->end_frame();

  ASSERT_TRUE(window_->begin_frame(input));
  EXPECT_FALSE(input.pressed(Key::B)) << "a press belongs to one frame";
  EXPECT_TRUE(input.held(Key::B));
  EXPECT_TRUE(input.pressed(MouseButton::Left));
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
  window_->end_frame();
}

// A quick ctrl+a, all four events within one frame and ctrl let go before the letter, as typists
// and xdotool send it: the GUI still sees "a" pressed with ctrl held, and both releases come later.
TEST_F(WindowTest, AQuickShortcutReachesTheGuiWithItsModifier) {
  auto key = [](Uint32 type, SDL_Scancode code, Uint16 mod) {
    return test::key_event(type, SDL_GetKeyFromScancode(code), mod);
  };
  for (SDL_Event e : {key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL), key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL),
                      key(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE), key(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE)}) {
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  FrameInput input;
  ASSERT_TRUE(window_->begin_frame(input));
  EXPECT_TRUE(ImGui::IsKeyPressed(SDL_SCANCODE_A));
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
  window_->end_frame();
  ASSERT_TRUE(window_->begin_frame(input));
  EXPECT_FALSE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
  window_->end_frame();
}

// Two quick taps and then a click, all within one frame, as a typist on a slow frame sends them:
// the taps reach the GUI over the next frames, and the click must not overtake them (a click on
// "Connect" would otherwise send the name without its last letters). It lands where it was made.
TEST_F(WindowTest, AClickWaitsForTheTypingBeforeIt) {
  auto key = [](Uint32 type, SDL_Scancode code) { return test::key_event(type, SDL_GetKeyFromScancode(code)); };
  auto text = test::text_event;
  auto button = [](Uint32 type) { return test::button_event(type, SDL_BUTTON_LEFT, 50, 60); };
  for (SDL_Event e :
       {key(SDL_KEYDOWN, SDL_SCANCODE_X), text('x'), key(SDL_KEYUP, SDL_SCANCODE_X), key(SDL_KEYDOWN, SDL_SCANCODE_Y),
        text('y'), key(SDL_KEYUP, SDL_SCANCODE_Y), button(SDL_MOUSEBUTTONDOWN), button(SDL_MOUSEBUTTONUP)}) {
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  std::string typed;
  int clicked_in = -1;
  int last_letter_in = -1;
  FrameInput input;
  for (int frame = 0; frame < 6; ++frame) {
    ASSERT_TRUE(window_->begin_frame(input));
    const ImGuiIO& io = ImGui::GetIO();
    for (const ImWchar c : io.InputQueueCharacters) typed += static_cast<char>(c);
    if (typed.size() == 2 && last_letter_in < 0) last_letter_in = frame;
    if (io.MouseClicked[0]) {
      clicked_in = frame;
      EXPECT_EQ(io.MousePos.x, 50.0f);
      EXPECT_EQ(io.MousePos.y, 60.0f);
    }
    window_->end_frame();
  }
  EXPECT_EQ(typed, "xy");
  ASSERT_GE(clicked_in, 0) << "the click never reached the GUI";
  EXPECT_GT(clicked_in, last_letter_in) << "the click came before the typing that preceded it";
}

// The GUI reads the pointer from the very events the frame input comes from, not from SDL's own
// idea of where it is, which pushed events (like absolute moves from tablets and remote desktops)
// never change: each frame both see the pointer at one place, so a click on a GUI button and a press
// beside it each reach only their own side, also when a move and its click come within one frame.
TEST_F(WindowTest, TheGuiAndTheMapReadOnePointer) {
  int gui_clicks = 0;
  int map_presses = 0;
  bool over_gui = false;
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      FrameInput input;
      ASSERT_TRUE(window_->begin_frame(input));
      const ImGuiIO& io = ImGui::GetIO();
      EXPECT_EQ(io.MousePos.x, input.mouse_x);
      EXPECT_EQ(io.MousePos.y, input.mouse_y);
      EXPECT_EQ(io.MouseDown[0], input.held(MouseButton::Left));
      if (input.pressed(MouseButton::Left) && !over_gui) ++map_presses;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
      if (ImGui::Button("button", ImVec2(200, 100))) ++gui_clicks;
      ImGui::End();
      over_gui = ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
      window_->end_frame();
    }
  };
  const auto move_to = [](int x, int y) {
    SDL_Event e = test::motion_event(x, y);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  const auto click_at = [&](int x, int y) {
    move_to(x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e = test::button_event(type, SDL_BUTTON_LEFT, x, y);
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
  };
  move_to(600, 600);
  frames(2);
  click_at(100, 50);
  frames(5);
  EXPECT_EQ(gui_clicks, 1);
  EXPECT_EQ(map_presses, 0);
  click_at(600, 600);
  frames(5);
  EXPECT_EQ(gui_clicks, 1);
  EXPECT_EQ(map_presses, 1);
  click_at(120, 60);
  frames(5);
  EXPECT_EQ(gui_clicks, 2);
  EXPECT_EQ(map_presses, 1);
}

TEST_F(WindowTest, ClosingEndsTheFrames) {
  FrameInput input;
  ASSERT_TRUE(window_->begin_frame(input));
  window_->end_frame();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_FALSE(window_->begin_frame(input));
  EXPECT_FALSE(window_->begin_frame(input)) << "closed stays closed";
}

TEST_F(WindowTest, OneWindowPerGuiContext) {
  auto second = Window::open(WindowConfig{});
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_FALSE(std::get<std::string>(second).empty());
  const Screenshot shot = run([](Painter& p) { p.fill_rect({0, 0, 10, 10}, {1, 2, 3, 255}); }, 1);
  EXPECT_EQ(shot.at(5, 5), (Rgb{1, 2, 3})) << "the first window still works";
}

TEST_F(WindowTest, ReadingBackDuringAFrameGivesNothing) {
  FrameInput input;
  ASSERT_TRUE(window_->begin_frame(input));
  uint32_t w = 1, h = 1;
  EXPECT_TRUE(window_->read_pixels(w, h).empty());
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  window_->end_frame();
}

// Asks the X server, through xprop, for a property of the window titled "Quillmere".
std::optional<std::string> x_property(const std::string& property, const std::string& format = "") {
  const std::string command =
      "xprop -name Quillmere -notype " + (format.empty() ? "" : "-f " + property + " " + format + " ") + property;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

TEST_F(WindowTest, WindowSystemSeesTheTitleAndTheIcon) {
  ASSERT_EQ(video_driver(), "x11") << "asks an X server";
  run([](Painter&) {}, 2);
  const auto name = x_property("WM_NAME");
  ASSERT_TRUE(name.has_value()) << "xprop (x11-utils) found no window titled Quillmere";
  EXPECT_NE(name->find("\"Quillmere\""), std::string::npos) << *name;

  // _NET_WM_ICON: width, height, then one ARGB value per pixel.
  const auto icon_text = x_property("_NET_WM_ICON", "32c");
  ASSERT_TRUE(icon_text.has_value());
  std::vector<unsigned long> values;
  for (const char* p = icon_text->c_str() + icon_text->find('=') + 1; *p != '\0';) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 0);
    if (end == p) break;
    values.push_back(v);
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  ASSERT_GE(values.size(), 2u);
  ASSERT_EQ(values[0], 64u);
  ASSERT_EQ(values[1], 64u);
  ASSERT_EQ(values.size(), 2u + 64 * 64);
  const auto icon = window_icon_from_sheet();
  for (size_t i = 0; i < 64 * 64; ++i) {
    const uint8_t* c = &icon[2].rgba[i * 4];
    const unsigned long argb = (unsigned long)c[3] << 24 | (unsigned long)c[0] << 16 | (unsigned long)c[1] << 8 | c[2];
    ASSERT_EQ(values[2 + i], argb) << "pixel " << i;
  }
}

// Without any display the window does not open, and says why; SDL's own fallback to its offscreen
// driver does not count as a display.
TEST(WindowWithoutDisplay, OpenFailsWithTheReason) {
  const struct {
    const char* driver;  // SDL_VIDEODRIVER, null: unset
  } cases[] = {{"x11"}, {nullptr}};
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  };
  const auto display = saved("DISPLAY"), wayland = saved("WAYLAND_DISPLAY"), driver = saved("SDL_VIDEODRIVER");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver != nullptr ? c.driver : "SDL_VIDEODRIVER unset");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    restore("SDL_VIDEODRIVER", c.driver != nullptr ? std::optional<std::string>(c.driver) : std::nullopt);
    ImGui::CreateContext();
    auto opened = Window::open(WindowConfig{});
    if (auto* window = std::get_if<std::unique_ptr<Window>>(&opened)) {
      // A machine may still have a display without X or Wayland (a console's KMS/DRM): fine, as
      // long as it is one somebody can see.
      const std::string used = SDL_GetCurrentVideoDriver();
      EXPECT_TRUE(used != "offscreen" && used != "dummy" && used != "evdev") << used;
      window->reset();
    } else {
      EXPECT_NE(std::get<std::string>(opened).find("display"), std::string::npos) << std::get<std::string>(opened);
    }
    ImGui::DestroyContext();
  }
  restore("DISPLAY", display);
  restore("WAYLAND_DISPLAY", wayland);
  restore("SDL_VIDEODRIVER", driver);
}

}  // namespace
}  // namespace qm::platform
