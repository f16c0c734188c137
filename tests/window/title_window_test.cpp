// The title screen in a real window: the frame loop draws it through the platform layer and the
// pixels read back show the game's name and the six splash sprites, cell for cell.
#include <gtest/gtest.h>
#include <imgui.h>

#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <memory>

#include "app/frame_loop.hpp"
#include "app/startup.hpp"
#include "platform/window.hpp"
#include "ui/style.hpp"

namespace qm {
namespace {

TEST(TitleInARealWindow, ShowsTheNameAndTheSplashSpritesPixelForPixel) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  const ui::Fonts fonts = ui::load_fonts(ImGui::GetIO());
  ui::apply_style(ImGui::GetStyle());
  auto opened = platform::Window::open({});
  if (auto* reason = std::get_if<std::string>(&opened)) {
    ImGui::DestroyContext();
    FAIL() << "no GL window here: " << *reason;
  }
  auto window = std::move(std::get<std::unique_ptr<platform::Window>>(opened));
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  ui::ItemLog log;
  std::array<Cell, 6> splash{};
  {
    AppContext app;
    auto loaded = load_sprite_sheet(QM_SOURCE_DIR "/assets/gfx.png", window->textures());
    ASSERT_TRUE(std::holds_alternative<SpriteSheet>(loaded));
    app.atlas = std::get<SpriteSheet>(loaded);
    app.title_splash = roll_title_splash(app.rng);
    splash = app.title_splash;
    ui::Gui gui{fonts};
    SteadyFrameClock clock;
    FrameLoop loop(app, gui, clock, [](std::string, std::string) { return Network::in_memory().first; });
    ui::set_item_log(&log);
    FrameInput input;
    for (int i = 0; i < 4; ++i) {
      loop.pace();
      ASSERT_TRUE(window->begin_frame(input));
      window->clear(kClearColour);
      loop.step(input, window->world_painter());
      window->end_frame();
      loop.finish_frame();
    }
    ui::set_item_log(nullptr);
    pixels = window->read_pixels(width, height);
  }
  ASSERT_EQ(width, 1200u);
  ASSERT_EQ(height, 1200u);
  EXPECT_TRUE(stbi_write_png(QM_SCREENSHOT_DIR "/title_screen.png", 1200, 1200, 4, pixels.data(), 1200 * 4));
  auto at = [&](float x, float y) {
    const uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> panel{49, 49, 49};

  // Each sheet pixel of a splash cell is a 6 x 6 block on screen: opaque ones show their colour,
  // transparent ones the panel behind.
  int sheet_width = 0;
  int sheet_height = 0;
  int channels = 0;
  const std::unique_ptr<stbi_uc, void (*)(void*)> sheet(
      stbi_load(QM_SOURCE_DIR "/assets/gfx.png", &sheet_width, &sheet_height, &channels, 4), stbi_image_free);
  ASSERT_TRUE(sheet);
  for (size_t i = 0; i < splash.size(); ++i) {
    const ui::ItemRect r = log.rects.at("splash" + std::to_string(i));
    ASSERT_FLOAT_EQ(r.max.x - r.min.x, 48.0f);
    for (uint32_t py = 0; py < 8; ++py) {
      for (uint32_t px = 0; px < 8; ++px) {
        const uint8_t* s =
            &sheet.get()[((splash[i].second * 8 + py) * size_t(sheet_width) + splash[i].first * 8 + px) * 4];
        if (s[3] != 0 && s[3] != 255) continue;
        const auto expected = s[3] == 255 ? std::array<int, 3>{s[0], s[1], s[2]} : panel;
        const auto seen = at(r.min.x + static_cast<float>(px * 6 + 3), r.min.y + static_cast<float>(py * 6 + 3));
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(seen[c], expected[c], 1) << "splash " << i << " pixel " << px << "," << py;
      }
    }
  }

  // The game's name: light text on the panel, centred on the window.
  const ui::ItemRect title = log.rects.at("title");
  int light = 0;
  for (float y = title.min.y; y < title.max.y; ++y)
    for (float x = title.min.x; x < title.max.x; ++x)
      if (at(x, y)[0] > 200) ++light;
  EXPECT_GT(light, 300);
  EXPECT_EQ(at(title.min.x - 4, title.min.y), panel);
  EXPECT_EQ(at(100, 100), panel);
  window.reset();
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace qm
