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

#include "app/command_line.hpp"
#include "app/frame_loop.hpp"
#include "app/frame_stats.hpp"
#include "app/startup.hpp"
#include "base/log.hpp"
#include "net/recorder.hpp"
#include "net/replay.hpp"
#include "platform/embedded_sheet.hpp"
#include "platform/window.hpp"
#include "sync/mirror_file.hpp"
#include "ui/item_log_file.hpp"
#include "ui/style.hpp"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  using namespace qm;
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const auto parsed = parse_command_line(arguments);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "quillmere: %s\n", error->c_str());
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.request != Request::play) {
    const std::string text = options.request == Request::help ? help_text() : version_text();
    std::fputs(text.c_str(), stdout);
    return 0;
  }

  // The files to replay or record to are tried before the window opens: whoever asked hears at once.
  std::shared_ptr<const ReplayFile> replay_file;
  if (options.replay) {
    auto loaded = load_replay_file(*options.replay);
    if (const auto* reason = std::get_if<std::string>(&loaded)) {
      std::fprintf(stderr, "quillmere: %s: %s\n", options.replay->c_str(), reason->c_str());
      return 1;
    }
    replay_file = std::move(std::get<std::shared_ptr<const ReplayFile>>(loaded));
    if (const auto note = ending_note(*replay_file)) log_line(*note);
  }
  std::optional<Recorder> recorder;
  if (options.record) {
    auto output = Recorder::open_file(*options.record);
    if (const auto* reason = std::get_if<std::string>(&output)) {
      std::fprintf(stderr, "quillmere: %s: %s\n", options.record->c_str(), reason->c_str());
      return 1;
    }
    recorder.emplace(std::move(std::get<std::unique_ptr<Recorder::Output>>(output)), *options.record);
  }
  std::optional<FrameStatsFile> stats_file;
  if (options.frame_stats) {
    auto opened = FrameStatsFile::open(*options.frame_stats);
    if (const auto* reason = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "quillmere: %s\n", reason->c_str());
      return 1;
    }
    stats_file.emplace(std::move(std::get<FrameStatsFile>(opened)));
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
    const SheetSource source = find_sprite_sheet(executable_path(), source_tree(), [](const std::filesystem::path& p) {
      std::error_code ignored;
      return std::filesystem::exists(p, ignored);
    });
    const auto* sheet_path = std::get_if<std::filesystem::path>(&source);
    if (!sheet_path)
      std::fprintf(stderr, "quillmere: gfx.png not found; drawing from the sheet built into the program\n");
    auto sheet = sheet_path
                     ? load_sprite_sheet(*sheet_path, window->textures())
                     : decode_sprite_sheet(embedded::gfx_png(), "gfx.png built into the program", window->textures());
    if (auto* error = std::get_if<std::string>(&sheet)) {
      std::fprintf(stderr, "quillmere: %s\n", error->c_str());
      return 1;
    }
    app.atlas = std::move(std::get<SpriteSheet>(sheet));
    app.textures = &window->textures();
    app.title_splash = roll_title_splash(app.rng);

    ui::Gui gui{fonts};
    SteadyFrameClock clock;
    const ConnectionSettings settings;
    FrameLoop::Connector connect = [&recorder, &settings](std::string url, std::string player_name) {
      return Network::connect(std::move(url), std::move(player_name), recorder ? recorder->begin_connection() : nullptr,
                              settings);
    };
    // A replay starts where a connection would, and Connect on the title screen plays it again.
    if (replay_file) {
      connect = [replay_file, speed = options.speed](std::string, std::string) {
        return Replay::network(replay_file, speed);
      };
      app.player_name = replay_file->player_name;
    }
    FrameLoop loop(app, gui, clock, connect, settings);
    if (replay_file) {
      loop.start_with(transition::Connect{replay_file->name, replay_file->player_name});
      if (options.at > 0.0) loop.seek_replay(options.at);
    }
    if (recorder) {
      loop.mark_with([&recorder]() -> std::optional<double> {
        const auto at = recorder->mark();
        if (!at) return std::nullopt;
        return std::chrono::duration<double>(*at).count();
      });
    }
    std::optional<ui::ItemLogFile> item_log;
    if (options.item_log) item_log.emplace(*options.item_log);
    if (stats_file) loop.report_frame_stats([&](std::string line) { stats_file->append(std::move(line)); });
    FrameInput input;
    for (;;) {
      loop.pace();
      if (!window->begin_frame(input)) break;
      window->clear(kClearColour);
      if (item_log) item_log->begin_frame();
      loop.step(input, window->world_painter());
      if (item_log) item_log->end_frame();
      window->end_frame();
      loop.finish_frame();
    }
    if (options.mirror_log) {
      if (const auto failure = write_mirror_file(*options.mirror_log, app.game))
        std::fprintf(stderr, "quillmere: %s\n", failure->c_str());
    }
    // Closing the window leaves the game: the server hears it from a close frame, which the end of
    // the process would otherwise cut short.
    if (app.network) app.network->leave_and_wait(settings.close_timeout);
  }  // textures held by the game go before the window and its GL context
  window.reset();
  ImGui::DestroyContext();
  return 0;
}
