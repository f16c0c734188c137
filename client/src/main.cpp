// The Quillmere client: one window, one frame loop, until the window is closed.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "embedded.hpp"
#include "frame_loop.hpp"
#include "platform/window.hpp"
#include "startup.hpp"
#include "ui/item_log_file.hpp"
#include "ui/style.hpp"

namespace {

// Builds the path from SDL's base directory and a fixed file name, so it doesn't follow a renamed
// program. None when SDL cannot tell the directory.
std::optional<std::filesystem::path> executable_path() {
  char* base = SDL_GetBasePath();
  if (!base) return std::nullopt;
  std::filesystem::path path = std::filesystem::path(base) / "quillmere";
  // SDL hands over ownership of the string; `path` holds its own copy by now.
  SDL_free(base);
  return path;
}

// The source tree this client was built from, when the build asked it to read the sheet there.
std::optional<std::filesystem::path> source_tree() {
#ifdef QM_SOURCE_TREE
  return std::filesystem::path(QM_SOURCE_TREE);
#else
  return std::nullopt;
#endif
}

}  // namespace

// Exit status: 2 for a bad command line, 1 when the window or the sprite sheet fails, 0 otherwise.
int main(int argc, char** argv) {
  using namespace qm;
  // Skips the program's name. With argc 3 this holds two arguments; with argc 0 the min keeps the
  // start from passing the end, and the list is empty.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const auto request = parse_command_line(arguments);
  if (const auto* error = std::get_if<std::string>(&request)) {
    std::fprintf(stderr, "quillmere: %s\n", error->c_str());
    return 2;
  }
  // Answered before ImGui is set up or a window opened, so help and version need no display.
  if (std::get<Request>(request) != Request::play) {
    const std::string text = std::get<Request>(request) == Request::help ? help_text() : version_text();
    std::fputs(text.c_str(), stdout);
    return 0;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the client keeps no files between runs
  const ui::Fonts fonts = ui::load_fonts(io);
  ui::apply_style(ImGui::GetStyle());

  platform::WindowConfig config;
  config.icon = platform::window_icon_from_sheet();
  auto opened = platform::Window::open(config);
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "quillmere: cannot open the window: %s\n", error->c_str());
    return 1;
  }
  std::unique_ptr<platform::Window> window = std::move(std::get<std::unique_ptr<platform::Window>>(opened));

  {
    AppContext app;
    app.rng = Pcg32(wall_clock_seed());
    // The error_code overload doesn't throw: a path that cannot be examined counts as absent.
    const SheetSource source = find_sprite_sheet(executable_path(), source_tree(), [](const std::filesystem::path& p) {
      std::error_code ignored;
      return std::filesystem::exists(p, ignored);
    });
    const auto* sheet_path = std::get_if<std::filesystem::path>(&source);
    if (!sheet_path)
      std::fprintf(stderr, "quillmere: gfx.png not found; drawing from the sheet built into the program\n");
    // The built-in sheet stands in only for a file that wasn't found. One that was found but fails
    // to load ends the program below.
    auto sheet = sheet_path
                     ? load_sprite_sheet(*sheet_path, window->textures())
                     : decode_sprite_sheet(embedded::gfx_png(), "gfx.png built into the program", window->textures());
    if (auto* error = std::get_if<std::string>(&sheet)) {
      std::fprintf(stderr, "quillmere: %s\n", error->c_str());
      return 1;
    }
    app.atlas = std::move(std::get<SpriteSheet>(sheet));
    // Draws from `rng`, so it must follow the seeding above.
    app.title_splash = roll_title_splash(app.rng);

    ui::Gui gui{fonts};
    SteadyFrameClock clock;
    FrameLoop loop(app, gui, clock, &Network::connect);
    std::optional<ui::ItemLogFile> item_log;
    // A variable that is set but empty counts as unset, and no log is opened.
    if (const char* path = std::getenv("QM_ITEM_LOG"); path && *path) item_log.emplace(path);
    FrameInput input;
    for (;;) {
      loop.pace();
      // Leaving here skips the whole frame, so each log begin_frame is paired with its end_frame.
      if (!window->begin_frame(input)) break;
      window->clear(kClearColour);
      if (item_log) item_log->begin_frame();
      loop.step(input, window->world_painter());
      if (item_log) item_log->end_frame();
      window->end_frame();
      loop.finish_frame();
    }
  }  // textures held by the game go before the window and its GL context
  // Left to its own scope, the window would outlive the ImGui context destroyed next.
  window.reset();
  ImGui::DestroyContext();
  return 0;
}
