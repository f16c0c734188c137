// What a replay's seek costs, and what compression saves, on a recorded session.
//
//   replay_bench RECORDING [--runs N]
//
// RECORDING is a session of any version (bench/record_sandbox_session.py writes an hour of a busy
// sandbox island). It is written again as the recorder writes it now, compressed with keyframes, and
// once more without keyframes: the peer, a replay that can only play from the start. Each run then
// times, through the frame loop's own seek:
//   - jumps to 100 moments spread over the whole recording, in a scrambled order;
//   - 60 steps of 5 s back from the middle, as a player holding J makes them;
//   - jumps to a few moments of the first minutes, against the peer reaching the same moments.
// It prints the sizes, then each run's figures, then the range of each over the runs.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/frame_loop.hpp"
#include "base/key_bindings.hpp"
#include "machine.hpp"
#include "net/replay.hpp"
#include "shared/recording_file.hpp"
#include "shared/session_state.hpp"
#include "ui/style.hpp"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path write_temporary(const std::string& name, const std::vector<uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".qmrec");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The records of `file` written again: as the recorder does (keyframes), or without keyframes.
std::vector<uint8_t> rewritten(const recording::File& file, bool keyframes) {
  recording::SessionWriter with;
  recording::Writer without;
  std::vector<uint8_t> out;
  keyframes ? with.start(out) : without.start(out);
  file.for_each_record([&](const recording::Record& r) {
    if (r.kind == recording::Kind::Key) return;
    if (keyframes) {
      with.append(r, out);
      with.keyframe(r.time, out);
    } else {
      without.append(r.kind, r.time, r.bytes, out);
    }
  });
  keyframes ? with.finish(out) : without.finish(out);
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[at];
}

// A replay in a frame loop, as the window runs one, without drawing.
struct Player {
  AppContext app;
  ui::Gui& gui;
  SteadyFrameClock clock;
  std::shared_ptr<const ReplayFile> file;
  FrameLoop loop;

  Player(ui::Gui& g, std::shared_ptr<const ReplayFile> f)
      : gui(g), file(std::move(f)), loop(app, gui, clock, [this](std::string, std::string) { return Replay::network(file, 1.0); }) {
    loop.start_with(transition::Connect{file->name, file->player_name});
    app.network->replay()->set_paused(true);
  }
  // Milliseconds the seek took.
  double seek(double seconds) {
    const auto start = Clock::now();
    loop.seek_replay(seconds);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

std::shared_ptr<const ReplayFile> load(const std::filesystem::path& path) {
  auto loaded = load_replay_file(path);
  if (auto* reason = std::get_if<std::string>(&loaded)) {
    std::fprintf(stderr, "replay_bench: %s: %s\n", path.c_str(), reason->c_str());
    std::exit(1);
  }
  return std::get<std::shared_ptr<const ReplayFile>>(loaded);
}

struct Range {
  double low = 1e300;
  double high = -1e300;
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

int run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: replay_bench RECORDING [--runs N]\n");
    return 2;
  }
  int runs = 5;
  if (argc == 4 && std::string(argv[2]) == "--runs") runs = std::max(1, std::atoi(argv[3]));
  const std::vector<uint8_t> original = read_file(argv[1]);
  auto opened = recording::File::open(original);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "replay_bench: %s: %s\n", argv[1], reason->c_str());
    return 1;
  }
  const auto& source = std::get<recording::File>(opened);
  const std::vector<uint8_t> compressed = rewritten(source, true);
  const std::vector<uint8_t> plain = rewritten(source, false);
  const auto compressed_path = write_temporary("replay-bench-keyframes", compressed);
  const auto plain_path = write_temporary("replay-bench-plain", plain);
  const auto file = load(compressed_path);
  const auto peer_file = load(plain_path);
  const double duration = std::chrono::duration<double>(file->duration).count();
  size_t keyframes = 0;
  for (const auto& b : file->index().blocks) keyframes += b.keyframe ? 1 : 0;
  const double uncompressed = static_cast<double>(recording::kHeaderBytes + source.index().raw_bytes);
  std::printf("recording: %s, %.1f minutes, %llu messages in, %llu out\n", argv[1], duration / 60.0,
              static_cast<unsigned long long>(source.index().messages_in),
              static_cast<unsigned long long>(source.index().messages_out));
  std::printf("size: uncompressed (version 2) %.1f MB; compressed with keyframes %.1f MB (1/%.1f, %zu keyframes); "
              "compressed without %.1f MB (1/%.1f)\n",
              uncompressed / 1e6, static_cast<double>(compressed.size()) / 1e6,
              uncompressed / static_cast<double>(compressed.size()), keyframes,
              static_cast<double>(plain.size()) / 1e6, uncompressed / static_cast<double>(plain.size()));

  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ui::Gui gui;
  gui.fonts = ui::load_fonts(ImGui::GetIO());
  ui::apply_style(ImGui::GetStyle());

  Range p50, p95, worst, back95, back_worst, ratio;
  for (int r = 0; r < runs; ++r) {
    Player player(gui, file);
    std::vector<double> moments;
    for (int i = 0; i < 100; ++i) moments.push_back(duration * (static_cast<double>((i * 37) % 100) + 0.5) / 100.0);
    std::vector<double> jumps;
    for (const double m : moments) jumps.push_back(player.seek(m));
    std::vector<double> steps;
    player.seek(duration / 2.0);
    for (int i = 0; i < 60; ++i) steps.push_back(player.seek(player.app.network->replay()->time() - kReplayStepSeconds));
    // Against the peer, which plays from the start: moments of the first minutes, where it can.
    Player peer(gui, peer_file);
    double ours = 0.0;
    double theirs = 0.0;
    for (const double m : {60.0, 120.0, 180.0, 240.0, 300.0}) {
      if (m > duration) break;
      player.seek(0.0);
      ours += player.seek(m);
      peer.seek(0.0);
      theirs += peer.seek(m);
    }
    const double run_ratio = theirs > 0.0 ? ours / theirs : 0.0;
    std::printf("run %d: jumps p50 %.1f ms, p95 %.1f ms, longest %.1f ms; 5 s back p95 %.1f ms, longest %.1f ms; "
                "jumps into the first minutes / the peer playing from the start %.3f\n",
                r + 1, percentile(jumps, 0.5), percentile(jumps, 0.95), percentile(jumps, 1.0),
                percentile(steps, 0.95), percentile(steps, 1.0), run_ratio);
    p50.add(percentile(jumps, 0.5));
    p95.add(percentile(jumps, 0.95));
    worst.add(percentile(jumps, 1.0));
    back95.add(percentile(steps, 0.95));
    back_worst.add(percentile(steps, 1.0));
    ratio.add(run_ratio);
  }
  std::printf("\nover %d runs: jumps p50 %.1f-%.1f ms, p95 %.1f-%.1f ms (goal: at most 150), longest %.1f-%.1f ms; "
              "5 s back p95 %.1f-%.1f ms, longest %.1f-%.1f ms (a frame is 16.7); to the peer %.3f-%.3f\n",
              runs, p50.low, p50.high, p95.low, p95.high, worst.low, worst.high, back95.low, back95.high,
              back_worst.low, back_worst.high, ratio.low, ratio.high);
  bench::print_machine();
  ImGui::DestroyContext();
  std::filesystem::remove(compressed_path);
  std::filesystem::remove(plain_path);
  return 0;
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) { return qm::run(argc, argv); }
