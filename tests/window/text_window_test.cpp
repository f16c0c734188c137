// Text in a real window: names in other scripts drawn once the window has uploaded the atlas that
// holds them, and typing the fields cannot hold, refused as the window system delivers it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.hpp"
#include "state/terrain.hpp"
#include "ui/style.hpp"
#include "ui/text_fields.hpp"

namespace qm {
namespace {

// Fixture that gives each test its own ImGui context, loaded fonts, real window and item log. A
// test passes its drawing code to `frame`, which runs it between the window's begin and end; marks
// made while drawing land in `log`, and the test then looks up rectangles there by name.
struct TextWindow : ::testing::Test {
  std::unique_ptr<platform::Window> window;
  ui::ItemLog log;

  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ui::load_fonts(ImGui::GetIO());
    ui::apply_style(ImGui::GetStyle());
    auto opened = platform::Window::open({});
    // FAIL returns from SetUp, so the test body is skipped, yet TearDown still runs: resetting the
    // empty `window` does nothing and the context is still destroyed.
    if (auto* reason = std::get_if<std::string>(&opened)) FAIL() << "no GL window here: " << *reason;
    window = std::move(std::get<std::unique_ptr<platform::Window>>(opened));
    ui::set_item_log(&log);
  }
  void TearDown() override {
    ui::set_item_log(nullptr);
    window.reset();
    ImGui::DestroyContext();
  }

  void frame(const std::function<void()>& draw) {
    FrameInput input;
    ASSERT_TRUE(window->begin_frame(input));
    // Emptied each frame, so after the call the log holds just what this frame marked.
    log.rects.clear();
    window->clear(kClearColour);
    draw();
    window->end_frame();
  }
};

// A window of lines, each marked with its name.
std::function<void()> lines(std::vector<std::pair<std::string, std::string>> marked) {
  // The closure owns its strings, so it can be drawn again frame after frame.
  return [marked = std::move(marked)] {
    ImGui::SetNextWindowPos({20.0f, 20.0f});
    ImGui::Begin("lines", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    for (const auto& [mark, text] : marked) {
      ImGui::TextUnformatted(text.data(), text.data() + text.size());
      ui::mark_item(mark);
    }
    ImGui::End();
  };
}

TEST_F(TextWindow, NamesInOtherScriptsAreDrawnOnceTheAtlasHoldsThem) {
  const auto draw = lines({{"tokyo", "東京"}, {"questions", "??"}, {"emoji", "😀"}, {"box", "\u25A1"},
                           {"others", "Ελένη Светлана שלום سلام 서울 さくら Zoe\u0308"}});
  for (int i = 0; i < 4; ++i) frame(draw);
  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> pixels = window->read_pixels(width, height);
  ASSERT_EQ(width, 1200u);
  EXPECT_TRUE(stbi_write_png(QM_SCREENSHOT_DIR "/names.png", int(width), int(height), 4, pixels.data(), int(width) * 4));
  // The red channel of a `w` x `h` block from the top-left of the line marked `mark`.
  const auto block = [&](const std::string& mark, int w, int h) {
    const ui::ItemRect r = log.rects.at(mark);
    std::vector<uint8_t> red;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Pixel index, row by row: with the corner at (20.5, 30.2), x = 3 and y = 2 in a 1200-wide
        // image it is 32 * 1200 + 23 = 38423, and its red byte is at four times that.
        const size_t at = (size_t(std::floor(r.min.y)) + size_t(y)) * width + size_t(std::floor(r.min.x)) + size_t(x);
        red.push_back(pixels[at * 4]);
      }
    }
    return red;
  };
  const int w = 32;
  const int h = 16;
  const std::vector<uint8_t> tokyo = block("tokyo", w, h);
  EXPECT_GT(std::count_if(tokyo.begin(), tokyo.end(), [](uint8_t v) { return v > 160; }), 30) << "nothing drawn";
  // Two characters against two question marks: had both fallen back, the blocks would match.
  EXPECT_NE(tokyo, block("questions", w, h)) << "drawn as the fallback";
  EXPECT_EQ(block("emoji", w, h), block("box", w, h)) << "beyond U+FFFF is the box";
}

TEST_F(TextWindow, TypingTheFieldsCannotHoldIsRefusedAsTheWindowSystemDeliversIt) {
  std::string name;
  bool focus = true;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({20.0f, 20.0f});
    ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    // Asks for focus on the first frame alone; `focus` is false from then on.
    if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(200.0f);
    ui::text_field("##name", name, ui::kPlayerNameLimit);
    ui::mark_item("name");
    ImGui::End();
  };
  // ImGui grants the requested focus on a later frame, so the field must be drawn again before the
  // text arrives.
  frame(draw);
  frame(draw);
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  SDL_strlcpy(typed.text.text, "Zoë😀", sizeof typed.text.text);
  ASSERT_EQ(SDL_PushEvent(&typed), 1);
  const std::string refusal = "text:" + ui::refusal_text("😀");
  // Stops at the first frame that shows the refusal, since another frame would clear the log;
  // gives up after ten.
  for (int i = 0; i < 10 && !log.rects.contains(refusal); ++i) frame(draw);
  EXPECT_EQ(name, "Zoë");
  EXPECT_TRUE(log.rects.contains(refusal));
}

}  // namespace
}  // namespace qm
