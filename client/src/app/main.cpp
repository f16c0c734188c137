// The Quillmere client: one window, one frame loop, until the window is closed.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.hpp"
#include "app/frame_loop.hpp"
#include "app/frame_stats.hpp"
#include "app/startup.hpp"
#include "base/log.hpp"
#include "net/recorder.hpp"
#include "net/replay.hpp"
#include "platform/embedded_sheet.hpp"
#include "platform/window.hpp"
#include "state/terrain.hpp"
#include "sync/mirror_file.hpp"
#include "ui/item_log_file.hpp"
#include "ui/style.hpp"

namespace {

using namespace qm;

// The files an option names, opened before the window: whoever asked hears at once when one fails.
struct Files {
  std::shared_ptr<const ReplayFile> replay;
  std::optional<Recorder> recorder;
  std::optional<FrameStatsFile> frame_stats;
};

std::optional<std::filesystem::path> executable_path() {
  char* base = SDL_GetBasePath();
  if (!base) return std::nullopt;
  std::filesystem::path path = std::filesystem::path(base) / "quillmere";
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

// The options, or the exit code of a run that ends here: --help and --version print and end, and
// what is not understood is said in one line.
std::variant<Options, int> read_command_line(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  auto parsed = parse_command_line(arguments);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "quillmere: %s\n", error->c_str());
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.request == Request::play) return options;
  const std::string text = options.request == Request::help ? help_text() : version_text();
  std::fputs(text.c_str(), stdout);
  return 0;
}

// False, said in one line, when one cannot be opened.
bool open_files(const Options& options, Files& files) {
  if (options.replay) {
    auto loaded = load_replay_file(*options.replay);
    if (const auto* reason = std::get_if<std::string>(&loaded)) {
      std::fprintf(stderr, "quillmere: %s: %s\n", options.replay->c_str(), reason->c_str());
      return false;
    }
    files.replay = std::move(std::get<std::shared_ptr<const ReplayFile>>(loaded));
    if (const auto note = ending_note(*files.replay)) log_line(*note);
  }
  if (options.record) {
    auto output = Recorder::open_file(*options.record);
    if (const auto* reason = std::get_if<std::string>(&output)) {
      std::fprintf(stderr, "quillmere: %s: %s\n", options.record->c_str(), reason->c_str());
      return false;
    }
    files.recorder.emplace(std::move(std::get<std::unique_ptr<Recorder::Output>>(output)), *options.record);
  }
  if (options.frame_stats) {
    auto opened = FrameStatsFile::open(*options.frame_stats);
    if (const auto* reason = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "quillmere: %s\n", reason->c_str());
      return false;
    }
    files.frame_stats.emplace(std::move(std::get<FrameStatsFile>(opened)));
  }
  return true;
}

// The GUI's context, fonts and style, before the window's backends take it up.
ui::Fonts start_gui() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the client keeps no files between runs
  const ui::Fonts fonts = ui::load_fonts(io);
  ui::apply_style(ImGui::GetStyle());
  return fonts;
}

std::unique_ptr<platform::Window> open_window() {
  platform::WindowConfig config;
  config.icon = platform::window_icon_from_sheet();
  auto opened = platform::Window::open(config);
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "quillmere: cannot open the window: %s\n", error->c_str());
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<platform::Window>>(opened));
}

// The sprite sheet beside the executable, else the copy built into the program.
std::optional<SpriteSheet> load_sheet(TextureFactory& textures) {
  const SheetSource source = find_sprite_sheet(executable_path(), source_tree(), [](const std::filesystem::path& p) {
    std::error_code ignored;
    return std::filesystem::exists(p, ignored);
  });
  const auto* sheet_path = std::get_if<std::filesystem::path>(&source);
  if (!sheet_path)
    std::fprintf(stderr, "quillmere: gfx.png not found; drawing from the sheet built into the program\n");
  auto sheet = sheet_path ? load_sprite_sheet(*sheet_path, textures)
                          : decode_sprite_sheet(embedded::gfx_png(), "gfx.png built into the program", textures);
  if (auto* error = std::get_if<std::string>(&sheet)) {
    std::fprintf(stderr, "quillmere: %s\n", error->c_str());
    return std::nullopt;
  }
  return std::move(std::get<SpriteSheet>(sheet));
}

// How a Connect opens its connection: to the server, recorded when asked; or, replaying, the
// recording again (so Connect on the title screen plays it anew).
Connector connector(Files& files, const Options& options, const ConnectionSettings& settings) {
  if (files.replay) {
    return
        [file = files.replay, speed = options.speed](std::string, std::string) { return Replay::network(file, speed); };
  }
  return [&recorder = files.recorder, settings](std::string url, std::string player_name) {
    return Network::connect(std::move(url), std::move(player_name), recorder ? recorder->begin_connection() : nullptr,
                            settings);
  };
}

// The frame loop wired to what the options asked for: a replay started where a connection would, at
// --at; the marker key while recording; the frame statistics.
void prepare_loop(FrameLoop& loop, AppContext& app, Files& files, const Options& options) {
  if (files.replay) {
    app.player_name = files.replay->player_name;
    loop.start_with(transition::Connect{files.replay->name, files.replay->player_name});
    if (options.at > 0.0) loop.seek_replay(options.at);
  }
  if (files.recorder) {
    loop.mark_with([&recorder = *files.recorder]() -> std::optional<double> {
      const auto at = recorder.mark();
      if (!at) return std::nullopt;
      return std::chrono::duration<double>(*at).count();
    });
  }
  if (files.frame_stats)
    loop.report_frame_stats([&stats = *files.frame_stats](std::string line) { stats.append(std::move(line)); });
}

// Frames until the window is closed.
void run_frames(FrameLoop& loop, platform::Window& window, std::optional<ui::ItemLogFile>& item_log) {
  FrameInput input;
  for (;;) {
    loop.pace();
    if (!window.begin_frame(input)) break;
    window.clear(kClearColour);
    if (item_log) item_log->begin_frame();
    loop.step(input, window.world_painter());
    if (item_log) item_log->end_frame();
    window.end_frame();
    loop.finish_frame();
  }
}

// A game in the window, from the title screen until the window is closed. The game's textures go
// before the window and its GL context.
int play(const Options& options, Files& files, const ui::Fonts& fonts, platform::Window& window) {
  AppContext app;
  app.rng = Pcg32(wall_clock_seed());
  std::optional<SpriteSheet> sheet = load_sheet(window.textures());
  if (!sheet) return 1;
  app.atlas = std::move(*sheet);
  app.textures = &window.textures();
  app.title_splash = roll_title_splash(app.rng);

  ui::Gui gui{fonts};
  SteadyFrameClock clock;
  const ConnectionSettings settings;
  FrameLoop loop(app, gui, clock, connector(files, options, settings), settings);
  prepare_loop(loop, app, files, options);
  std::optional<ui::ItemLogFile> item_log;
  if (options.item_log) item_log.emplace(*options.item_log);
  run_frames(loop, window, item_log);

  if (options.mirror_log) {
    if (const auto failure = write_mirror_file(*options.mirror_log, app.game))
      std::fprintf(stderr, "quillmere: %s\n", failure->c_str());
  }
  // Closing the window leaves the game: the server hears it from a close frame, which the end of the
  // process would otherwise cut short.
  if (app.network) app.network->leave_and_wait(settings.close_timeout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Options, int> read = read_command_line(argc, argv);
  if (const int* exit_code = std::get_if<int>(&read)) return *exit_code;
  const Options& options = std::get<Options>(read);
  Files files;
  if (!open_files(options, files)) return 1;
  const ui::Fonts fonts = start_gui();
  std::unique_ptr<platform::Window> window = open_window();
  if (!window) return 1;
  const int exit_code = play(options, files, fonts, *window);
  window.reset();
  ImGui::DestroyContext();
  return exit_code;
}
