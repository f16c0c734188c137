// Frames under a flooding server. A loopback server sends one area snapshot, then StateUpdates of 750
// Full deltas for that area as fast as the socket takes them, to a real Network. The main thread runs
// frames as the playing screen does: the drain (poll_phase) and the release of retired entities are
// timed; the rest of each period stands in for drawing, and is where the peer is measured: one such
// update decoded, applied and freed by itself, on the same thread, between the same frames. Frames are
// timed by the wall clock, which is what a player sees, and by the thread's CPU clock, which leaves out
// the time the scheduler gave to other threads (the worker, the server, whatever else the machine runs).
//
// Every update carries its sequence number in the position of its first entity, so each frame knows
// how many updates it applied and that they arrived in order.
//
// With --recording DIR every run is made twice, in alternating order: once as above, and once with the
// session recorded to a file in DIR as --record does. The plain run is the recorded one's peer: the
// drain's time per applied update, by the wall clock and by the main thread's CPU clock, compared.
//
//   flood_bench [--seconds S] [--runs N] [--recording DIR]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/poll_phase.hpp"
#include "fixtures.hpp"
#include "loopback_server.hpp"
#include "machine.hpp"
#include "net/network.hpp"
#include "net/recorder.hpp"
#include "shared/recording_file.hpp"
#include "state/state.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"

namespace {

using namespace qm;
using namespace std::chrono_literals;

// What the snapshots ask of the server: the flood has nobody to send it to.
Requests ignored_requests;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDeltas = 750;
constexpr std::chrono::nanoseconds kFramePeriod{16'666'667};  // the frame loop's, 60 frames a second
// Sequence numbers from here on are all written as 4-byte uints, so one encoded update can carry any
// of them; the sentinel marks their place in it.
constexpr int32_t kSequenceBase = 0x10000000;
constexpr int32_t kSentinel = 0x7a5a5a5a;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The main thread's own CPU time: a frame's work without the time the scheduler gave to others.
double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double periods(double milliseconds) { return milliseconds / ms(kFramePeriod); }

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The update as bytes, with the offset of the 4 bytes that hold its sequence number.
struct Update {
  std::vector<uint8_t> bytes;
  size_t sequence_at = 0;
};

Update make_update() {
  msg::StateUpdate update = bench::make_full_update(kDeltas);
  std::get<delta::Full>(update.events.front().delta).entity.position->x = kSentinel;
  Update u{encode_server_message(update), 0};
  const uint8_t pattern[] = {0xce, 0x7a, 0x5a, 0x5a, 0x5a};
  const auto at = std::search(u.bytes.begin(), u.bytes.end(), std::begin(pattern), std::end(pattern));
  if (at == u.bytes.end() ||
      std::search(at + 1, u.bytes.end(), std::begin(pattern), std::end(pattern)) != u.bytes.end()) {
    std::fprintf(stderr, "the sequence number's place in the update is not unique\n");
    std::exit(1);
  }
  u.sequence_at = static_cast<size_t>(at - u.bytes.begin()) + 1;
  return u;
}

void put_sequence(Update& u, uint32_t sequence) {
  const uint32_t v = static_cast<uint32_t>(kSequenceBase) + sequence;
  for (int i = 0; i < 4; ++i) u.bytes[u.sequence_at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The first entity of every update: where its sequence number shows once applied.
const std::string& marker_id() {
  static const std::string id = bench::make_full_update(1).events.front().id;
  return id;
}

// After the client's Connect: the snapshot, then updates until told to stop or the client goes.
class FloodServer {
 public:
  FloodServer(std::vector<uint8_t> snapshot, Update update)
      : snapshot_(std::move(snapshot)), update_(std::move(update)), thread_([this] { run(); }) {}
  ~FloodServer() {
    stop_ = true;
    thread_.join();
  }
  FloodServer(const FloodServer&) = delete;
  FloodServer& operator=(const FloodServer&) = delete;
  std::string url() const { return server_.url(); }
  void stop() { stop_ = true; }

 private:
  void run() {
    auto peer = server_.accept();
    if (!peer || !peer->read_upgrade() || !peer->accept_upgrade() || !peer->read()) return;
    if (!peer->write_binary(snapshot_)) return;
    for (uint32_t sequence = 0; !stop_; ++sequence) {
      put_sequence(update_, sequence);
      if (!peer->write_binary(update_.bytes)) return;
    }
  }

  test::LoopbackServer server_;
  std::vector<uint8_t> snapshot_;
  Update update_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::optional<int64_t> applied_sequence(const GameState& game) {
  const AreaCache* area = game.active_area();
  if (!area) return std::nullopt;
  const auto it = area->entities.find(marker_id());
  if (it == area->entities.end() || !it->second.position || it->second.position->x < kSequenceBase) return std::nullopt;
  return it->second.position->x - kSequenceBase;
}

// The peer: one update decoded, applied and freed, in a state of its own that holds the same area.
struct Peer {
  AppContext app;
  NetworkTestPeer network_peer;
  std::vector<double> decode_ms, apply_ms, apply_cpu_ms;

  explicit Peer(const std::vector<uint8_t>& snapshot) : Peer(Network::in_memory(), snapshot) {}
  Peer(std::pair<Network, NetworkTestPeer> pair, const std::vector<uint8_t>& snapshot)
      : network_peer(std::move(pair.second)) {
    app.network = std::move(pair.first);
    std::optional<ScreenTransition> none;
    apply_area_snapshot(none, app, std::get<msg::AreaState>(*decode_server_message(snapshot)), SnapshotMode::Playing,
                        ignored_requests);
    network_peer.take_sent();
  }

  // Applying includes what a frame pays for the update besides: dropping the spent message and
  // freeing the entities it replaced.
  void measure(const std::vector<uint8_t>& bytes) {
    const auto start = Clock::now();
    auto message = decode_server_message(bytes);
    const auto decoded = Clock::now();
    const double cpu_start = thread_ms();
    apply_state_update(app.game, std::get<msg::StateUpdate>(*message));
    message.reset();
    mirror(app.game).retired.release(RetiredEntities::kMaxHeld);
    apply_cpu_ms.push_back(thread_ms() - cpu_start);
    apply_ms.push_back(ms(Clock::now() - decoded));
    decode_ms.push_back(ms(decoded - start));
  }
};

struct RunResult {
  std::string load;
  size_t frames = 0, over_two_periods = 0;
  int64_t updates = 0, most_updates = 0, longest_updates = 0;
  double longest_ms = 0, p99_ms = 0, median_ms = 0, longest_cpu_ms = 0;
  double drain_ms = 0, drain_cpu_ms = 0;  // summed over the frames
  double peer_apply_ms = 0, peer_apply_cpu_ms = 0, peer_decode_ms = 0;
};

// With a `recorder`, the session is recorded as the client records it.
std::optional<RunResult> run_once(double seconds, Recorder* recorder = nullptr) {
  const auto snapshot = encode_server_message(bench::make_area_state(256, kDeltas));
  Update update = make_update();
  Peer peer(snapshot);
  FloodServer server(snapshot, update);

  AppContext app;
  app.network = Network::connect(server.url(), "bench", recorder ? recorder->begin_connection() : nullptr);
  const auto poll = [&app] {
    std::optional<ScreenTransition> ignored;
    poll_phase(ignored, app, Phase::Playing, 0.0);
    mirror(app.game).retired.release_frame(kEntitiesFreedPerFrame);
  };

  // Untimed: until the area is cached and the flood has reached the frames.
  for (const auto deadline = Clock::now() + 20s; !applied_sequence(app.game);) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "no update arrived\n");
      return std::nullopt;
    }
    poll();
    std::this_thread::sleep_for(1ms);
  }

  RunResult r;
  r.load = load_average();
  std::vector<double> frame_ms, frame_cpu_ms;
  int64_t last = *applied_sequence(app.game);
  const int64_t first = last;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    const auto start = Clock::now();
    const double cpu_start = thread_ms();
    poll();
    frame_ms.push_back(ms(Clock::now() - start));
    frame_cpu_ms.push_back(thread_ms() - cpu_start);

    const int64_t now_at = applied_sequence(app.game).value_or(-1);
    if (now_at < last) {
      std::fprintf(stderr, "updates applied out of order: %lld after %lld\n", static_cast<long long>(now_at),
                   static_cast<long long>(last));
      return std::nullopt;
    }
    r.most_updates = std::max(r.most_updates, now_at - last);
    if (frame_ms.back() > r.longest_ms) {
      r.longest_ms = frame_ms.back();
      r.longest_updates = now_at - last;
    }
    last = now_at;

    // The rest of the period stands in for drawing; the peer takes part of it.
    put_sequence(update, 0);
    peer.measure(update.bytes);
    const auto elapsed = Clock::now() - start;
    if (elapsed < kFramePeriod) std::this_thread::sleep_for(kFramePeriod - elapsed);
  }
  server.stop();
  app.network.reset();  // the worker aborts the socket, which ends the server's write

  r.frames = frame_ms.size();
  for (size_t i = 0; i < r.frames; ++i) {
    r.drain_ms += frame_ms[i];
    r.drain_cpu_ms += frame_cpu_ms[i];
  }
  r.updates = last - first;
  r.p99_ms = quantile(frame_ms, 0.99);
  r.median_ms = quantile(frame_ms, 0.5);
  r.longest_cpu_ms = *std::max_element(frame_cpu_ms.begin(), frame_cpu_ms.end());
  r.over_two_periods =
      static_cast<size_t>(std::count_if(frame_ms.begin(), frame_ms.end(), [](double f) { return periods(f) > 2.0; }));
  r.peer_apply_ms = quantile(peer.apply_ms, 0.5);
  r.peer_apply_cpu_ms = quantile(peer.apply_cpu_ms, 0.5);
  r.peer_decode_ms = quantile(peer.decode_ms, 0.5);
  return r;
}

// Each run plain and recorded, in alternating order, so a drift of the machine's load falls on both.
int compare_recording(double seconds, int runs, const std::filesystem::path& dir) {
  const std::string path = (dir / "flood_bench.qmrec").string();
  std::printf(
      "StateUpdates of %u Full deltas, as fast as the socket takes them; %.0f s of frames a run, each run\n"
      "once plain and once recorded to %s. The drain (poll_phase and the release of retired entities)\n"
      "per update applied, by the wall clock and the main thread's CPU clock; ratios recorded / plain.\n\n",
      kDeltas, seconds, path.c_str());
  std::printf("%-4s %-15s %12s %12s   %9s %9s %7s   %9s %9s %7s   %9s\n", "run", "load average", "updates/s",
              "updates/s", "ms/update", "ms/update", "ratio", "cpu ms", "cpu ms", "ratio", "recorded");
  std::printf("%-4s %-15s %12s %12s   %9s %9s %7s   %9s %9s %7s   %9s\n", "", "", "plain", "recorded", "plain",
              "recorded", "", "plain", "recorded", "", "MB");
  std::vector<double> wall_ratios, cpu_ratios;
  for (int run = 0; run < runs; ++run) {
    std::optional<RunResult> plain, recorded;
    uintmax_t bytes = 0;
    double compression = 0.0;
    bool stopped = false;
    for (int half = 0; half < 2; ++half) {
      if ((half == 0) == (run % 2 == 0)) {
        plain = run_once(seconds);
        continue;
      }
      auto output = Recorder::open_file(path);
      if (auto* reason = std::get_if<std::string>(&output)) {
        std::fprintf(stderr, "cannot record to %s: %s\n", path.c_str(), reason->c_str());
        return 1;
      }
      {
        Recorder recorder(std::move(std::get<std::unique_ptr<Recorder::Output>>(output)), path);
        recorded = run_once(seconds, &recorder);
      }
      bytes = std::filesystem::file_size(path);
      // What compression saved: the records' bytes, as the uncompressed format held them, over the file's.
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (auto opened = recording::File::open(file); std::holds_alternative<recording::File>(opened)) {
        const auto& index = std::get<recording::File>(opened).index();
        compression = static_cast<double>(recording::kHeaderBytes + index.raw_bytes) / static_cast<double>(file.size());
        stopped = static_cast<int64_t>(index.messages_in) < recorded->updates;
      }
    }
    if (!plain || !recorded) return 1;
    const auto per_update = [](double total, const RunResult& r) { return total / static_cast<double>(r.updates); };
    const double wall_plain = per_update(plain->drain_ms, *plain),
                 wall_recorded = per_update(recorded->drain_ms, *recorded);
    const double cpu_plain = per_update(plain->drain_cpu_ms, *plain);
    const double cpu_recorded = per_update(recorded->drain_cpu_ms, *recorded);
    std::printf("%-4d %-15s %12.0f %12.0f   %9.3f %9.3f %7.3f   %9.3f %9.3f %7.3f   %9.1f  1/%.1f%s\n", run + 1,
                recorded->load.c_str(), static_cast<double>(plain->updates) / seconds,
                static_cast<double>(recorded->updates) / seconds, wall_plain, wall_recorded, wall_recorded / wall_plain,
                cpu_plain, cpu_recorded, cpu_recorded / cpu_plain, static_cast<double>(bytes) / 1e6, compression,
                stopped ? " (the recording stopped before the flood did)" : "");
    wall_ratios.push_back(wall_recorded / wall_plain);
    cpu_ratios.push_back(cpu_recorded / cpu_plain);
  }
  const auto [wall_min, wall_max] = std::minmax_element(wall_ratios.begin(), wall_ratios.end());
  const auto [cpu_min, cpu_max] = std::minmax_element(cpu_ratios.begin(), cpu_ratios.end());
  std::printf("\nrecorded / plain, median (range): wall %.3f (%.3f to %.3f), cpu %.3f (%.3f to %.3f)\n",
              quantile(wall_ratios, 0.5), *wall_min, *wall_max, quantile(cpu_ratios, 0.5), *cpu_min, *cpu_max);
  std::filesystem::remove(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10.0;
  int runs = 3;
  std::optional<std::filesystem::path> recording_dir;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 < argc && std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--runs") == 0) {
      runs = std::atoi(argv[i + 1]);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--recording") == 0) {
      recording_dir = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--runs N] [--recording DIR]\n", argv[0]);
      return 2;
    }
  }
  if (recording_dir) return compare_recording(seconds, runs, *recording_dir);
  std::printf(
      "StateUpdates of %u Full deltas, as fast as the socket takes them; %.0f s of frames a run; the drain\n"
      "takes at most %zu entities and deltas a frame (plus one message). A frame is the drain and the\n"
      "release of retired entities. One update, the peer, measured between the same frames: decoded, then\n"
      "applied with its spent message dropped and its replaced entities freed (medians).\n\n",
      kDeltas, seconds, kEntitiesAppliedPerFrame);
  std::vector<RunResult> results;
  for (int run = 0; run < runs; ++run) {
    const auto r = run_once(seconds);
    if (!r) return 1;
    results.push_back(*r);
  }

  std::printf("%-4s %-15s %7s %8s %14s %14s %12s   %s\n", "run", "load average", "frames", "updates", "updates/frame",
              "in the longest", "frames over", "one update, ms:");
  std::printf("%-4s %-15s %7s %8s %14s %14s %12s   %s\n", "", "", "", "", "most", "frame", "2 periods",
              "apply (cpu) | decode");
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    std::printf("%-4zu %-15s %7zu %8lld %14lld %14lld %12zu   %.3f (%.3f) | %.3f\n", i + 1, r.load.c_str(), r.frames,
                static_cast<long long>(r.updates), static_cast<long long>(r.most_updates),
                static_cast<long long>(r.longest_updates), r.over_two_periods, r.peer_apply_ms, r.peer_apply_cpu_ms,
                r.peer_decode_ms);
  }
  std::printf("\nFrames in periods of 16.67 ms (goal: the longest under 2), and as ratios of one update applied:\n");
  std::printf("%-4s %9s %9s %9s %14s   %9s %9s %14s %14s\n", "run", "longest", "p99", "median", "longest cpu",
              "longest /", "p99 /", "longest /", "longest cpu /");
  std::printf("%-4s %9s %9s %9s %14s   %9s %9s %14s %14s\n", "", "", "", "", "", "apply", "apply", "decode+apply",
              "apply cpu");
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    std::printf("%-4zu %9.2f %9.2f %9.2f %14.2f   %9.1f %9.1f %14.1f %14.1f\n", i + 1, periods(r.longest_ms),
                periods(r.p99_ms), periods(r.median_ms), periods(r.longest_cpu_ms), r.longest_ms / r.peer_apply_ms,
                r.p99_ms / r.peer_apply_ms, r.longest_ms / (r.peer_apply_ms + r.peer_decode_ms),
                r.longest_cpu_ms / r.peer_apply_cpu_ms);
  }
  bench::print_machine();
  return 0;
}
