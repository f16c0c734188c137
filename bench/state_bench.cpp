// Applying server messages to the game state, against decoding the same messages in the same run:
// a frame can afford to apply what it can afford to decode. And entity lookups by id, for areas of
// growing size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "app/app_context.hpp"
#include "fixtures.hpp"
#include "medians.hpp"
#include "net/network.hpp"
#include "state/state.hpp"
#include "sync/mirror_access.hpp"
#include "sync/net_messages.hpp"

namespace {

using namespace qm;

// What the snapshots ask of the server: a benchmark has nobody to send it to.
Requests ignored_requests;

struct Payloads {
  std::vector<uint8_t> area_state;
  std::vector<uint8_t> full_update;
  std::vector<uint8_t> position_update;
};

const Payloads& payloads() {
  static const Payloads p{encode_server_message(bench::make_area_state(256, 20000)),
                          encode_server_message(bench::make_full_update(10000)),
                          encode_server_message(bench::make_position_update(10000))};
  return p;
}

template <class M>
M decoded(const std::vector<uint8_t>& bytes) {
  return std::get<M>(*decode_server_message(bytes));
}

void decode(benchmark::State& state, const std::vector<uint8_t>* bytes) {
  for (auto _ : state) {
    auto m = decode_server_message(*bytes);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(decode, AreaState20000, &payloads().area_state)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Full10000, &payloads().full_update)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Position10000, &payloads().position_update)->Unit(benchmark::kMillisecond);

// An application connected in memory, playing in the area of the snapshot.
struct Playing {
  AppContext app;
  NetworkTestPeer peer;
  Playing() : Playing(Network::in_memory()) {}
  explicit Playing(std::pair<Network, NetworkTestPeer> pair) : peer(std::move(pair.second)) {
    app.network = std::move(pair.first);
    std::optional<ScreenTransition> none;
    apply_area_snapshot(none, app, decoded<msg::AreaState>(payloads().area_state), SnapshotMode::Playing,
                        ignored_requests);
    peer.take_sent();
  }
};

void apply_AreaState20000(benchmark::State& state) {
  Playing p;
  const auto message = decoded<msg::AreaState>(payloads().area_state);
  for (auto _ : state) {
    state.PauseTiming();
    msg::AreaState copy = message;
    p.peer.take_sent();
    state.ResumeTiming();
    std::optional<ScreenTransition> none;
    apply_area_snapshot(none, p.app, std::move(copy), SnapshotMode::Playing, ignored_requests);
    state.PauseTiming();
    mirror(p.app.game).retired.release(message.entities.size());
    state.ResumeTiming();
  }
}
BENCHMARK(apply_AreaState20000)->Unit(benchmark::kMillisecond);

// What the frames after a replaced snapshot pay to free its old entities, a budget at a time.
void release_retired_per_frame(benchmark::State& state) {
  Playing p;
  const auto message = decoded<msg::AreaState>(payloads().area_state);
  for (auto _ : state) {
    if (mirror(p.app.game).retired.size() == 0) {
      state.PauseTiming();
      std::optional<ScreenTransition> none;
      apply_area_snapshot(none, p.app, msg::AreaState(message), SnapshotMode::Playing, ignored_requests);
      p.peer.take_sent();
      state.ResumeTiming();
    }
    mirror(p.app.game).retired.release(kEntitiesFreedPerFrame);
  }
}
BENCHMARK(release_retired_per_frame)->Unit(benchmark::kMicrosecond);

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// A burst up to the bound of retired entities, as the server can cause it: Full deltas and replaced
// snapshots interleaved, then drained a frame's budget at a time. Each frame's release is timed
// against freeing as many entities that sit in a vector of their own, in the same frame (which goes
// first alternates), so both sides meet the machine in the same state.
void release_burst(benchmark::State& state) {
  Playing p;
  RetiredEntities& retired = mirror(p.app.game).retired;
  const auto snapshot = decoded<msg::AreaState>(payloads().area_state);
  const auto full = decoded<msg::StateUpdate>(payloads().full_update);
  std::vector<double> release_s;
  std::vector<double> peer_s;
  std::vector<double> ratios;
  for (auto _ : state) {
    state.PauseTiming();
    retired.release(RetiredEntities::kMaxHeld);
    for (const bool is_snapshot : {false, false, true, false, false, true, false, false}) {
      if (is_snapshot) {
        std::optional<ScreenTransition> none;
        apply_area_snapshot(none, p.app, msg::AreaState(snapshot), SnapshotMode::Playing, ignored_requests);
        p.peer.take_sent();
      } else {
        msg::StateUpdate copy = full;
        apply_state_update(p.app.game, copy);
      }
    }
    if (retired.size() != RetiredEntities::kMaxHeld) state.SkipWithError("the burst does not reach the bound");
    std::vector<std::vector<SerializedEntity>> peers(retired.size() / kEntitiesFreedPerFrame);
    size_t next = 0;
    for (auto& peer : peers) {
      for (size_t i = 0; i < kEntitiesFreedPerFrame; ++i, ++next)
        peer.push_back(snapshot.entities[next % snapshot.entities.size()]);
    }
    state.ResumeTiming();
    for (size_t frame = 0; frame < peers.size(); ++frame) {
      const size_t before = retired.size();
      double release = 0.0;
      double peer = 0.0;
      for (int side = 0; side < 2; ++side) {
        const double start = thread_seconds();
        if ((side + frame) % 2 == 0) {
          retired.release(kEntitiesFreedPerFrame);
          release = thread_seconds() - start;
        } else {
          peers[frame] = {};
          peer = thread_seconds() - start;
        }
      }
      if (before - retired.size() != kEntitiesFreedPerFrame) state.SkipWithError("a frame freed more than its budget");
      release_s.push_back(release);
      peer_s.push_back(peer);
      ratios.push_back(release / peer);
    }
  }
  state.counters["release_us_median"] = median(release_s) * 1e6;
  state.counters["release_us_max"] = *std::max_element(release_s.begin(), release_s.end()) * 1e6;
  state.counters["peer_us_median"] = median(peer_s) * 1e6;
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(release_burst)->Iterations(4)->Unit(benchmark::kMillisecond);

template <class Make>
void apply_update(benchmark::State& state, Make make) {
  Playing p;
  const msg::StateUpdate message = make();
  for (auto _ : state) {
    state.PauseTiming();
    msg::StateUpdate copy = message;
    mirror(p.app.game).retired.release(RetiredEntities::kMaxHeld);
    state.ResumeTiming();
    apply_state_update(p.app.game, copy);
    state.PauseTiming();
    copy = {};  // the spent message goes with the frame's batch, not with applying it
    state.ResumeTiming();
  }
}
void apply_Full10000(benchmark::State& state) {
  apply_update(state, [] { return decoded<msg::StateUpdate>(payloads().full_update); });
}
void apply_Position10000(benchmark::State& state) {
  apply_update(state, [] { return decoded<msg::StateUpdate>(payloads().position_update); });
}
BENCHMARK(apply_Full10000)->Unit(benchmark::kMillisecond);
BENCHMARK(apply_Position10000)->Unit(benchmark::kMillisecond);

// Decoding and applying the same message in turn, every iteration, each on the thread's clock. The
// machine's state drifts between benchmarks run one after another (on a shared 2-core machine decoding
// alone varies twofold from one process to the next) but hardly within one iteration, so the median of
// the per-iteration ratios holds steadier than the ratio of the two benchmarks above.
template <class Apply>
void decode_then_apply(benchmark::State& state, const std::vector<uint8_t>& bytes, Apply apply) {
  Playing p;
  std::vector<double> decode_s;
  std::vector<double> apply_s;
  std::vector<double> ratios;
  for (auto _ : state) {
    const double start = thread_seconds();
    auto message = decode_server_message(bytes);
    const double decoded_at = thread_seconds();
    apply(p, *message);
    decode_s.push_back(decoded_at - start);
    apply_s.push_back(thread_seconds() - decoded_at);
    ratios.push_back(apply_s.back() / decode_s.back());
    state.PauseTiming();
    message.reset();  // the spent message goes with the frame's batch
    mirror(p.app.game).retired.release(RetiredEntities::kMaxHeld);
    p.peer.take_sent();
    state.ResumeTiming();
  }
  state.counters["decode_ms"] = median(decode_s) * 1e3;
  state.counters["apply_ms"] = median(apply_s) * 1e3;
  state.counters["apply_per_decode"] = median(ratios);
}
void paired_AreaState20000(benchmark::State& state) {
  decode_then_apply(state, payloads().area_state, [](Playing& p, ServerMessage& m) {
    std::optional<ScreenTransition> none;
    apply_area_snapshot(none, p.app, std::move(std::get<msg::AreaState>(m)), SnapshotMode::Playing, ignored_requests);
  });
}
void paired_Full10000(benchmark::State& state) {
  decode_then_apply(state, payloads().full_update, [](Playing& p, ServerMessage& m) {
    apply_state_update(p.app.game, std::get<msg::StateUpdate>(m));
  });
}
void paired_Position10000(benchmark::State& state) {
  decode_then_apply(state, payloads().position_update, [](Playing& p, ServerMessage& m) {
    apply_state_update(p.app.game, std::get<msg::StateUpdate>(m));
  });
}
BENCHMARK(paired_AreaState20000)->Unit(benchmark::kMillisecond);
BENCHMARK(paired_Full10000)->Unit(benchmark::kMillisecond);
BENCHMARK(paired_Position10000)->Unit(benchmark::kMillisecond);

// find_entity in the active area, against a bare lookup in the same hash map: the lookup is all it
// does, whatever the size of the area (what grows with the size is the cache misses of any map).
struct Lookups {
  GameState game;
  std::vector<std::string> ids;
  explicit Lookups(uint32_t n) {
    mirror(game).active_area_id = std::string(1, 'a');  // not a literal: GCC 12 misreads that assignment (-Wrestrict)
    AreaCache& area = mirror(game).areas[mirror(game).active_area_id];
    for (uint32_t i = 0; i < n; ++i) {
      SerializedEntity e = bench::make_tree(i, 256);
      ids.push_back(e.id);
      area.entities.put(ids.back(), std::move(e));
    }
  }
};

void find_entity(benchmark::State& state) {
  Lookups l(static_cast<uint32_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.game.find_entity(l.ids[i]));
    i = (i + 7919) % l.ids.size();
  }
}
void hash_map_find(benchmark::State& state) {
  Lookups l(static_cast<uint32_t>(state.range(0)));
  const auto& entities = mirror(l.game).areas["a"].entities;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entities.find(l.ids[i]));
    i = (i + 7919) % l.ids.size();
  }
}
BENCHMARK(find_entity)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(hash_map_find)->RangeMultiplier(10)->Range(1000, 100000);

struct CpuTime {
  std::optional<double> operator()(const benchmark::BenchmarkReporter::Run& run) const {
    return run.GetAdjustedCPUTime();
  }
};

class RatioReporter : public bench::MedianReporter<CpuTime> {
 public:
  RatioReporter() : MedianReporter(CpuTime{}) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nApplying a message as a ratio of decoding it (same message, same run; below 0.5 is the goal):\n");
    for (const std::string m : {"AreaState20000", "Full10000", "Position10000"})
      std::printf("  %-16s apply / decode = %.2f   in turn each iteration: %.2f\n", m.c_str(),
                  value(std::string("apply_").append(m)) / value(std::string("decode/").append(m)),
                  counter(std::string("paired_").append(m), "apply_per_decode"));
    const auto burst = [&](const char* which) { return counter("release_burst/iterations:4", which); };
    std::printf(
        "Each frame's release of retired entities after a burst of %zu, as a ratio of freeing as many\n"
        "entities held in a vector of their own in the same frame: median %.2f, max %.2f\n"
        "(release %.0f us median, %.0f us max; the vector %.0f us median)\n",
        RetiredEntities::kMaxHeld, burst("ratio_median"), burst("ratio_max"), burst("release_us_median"),
        burst("release_us_max"), burst("peer_us_median"));
    std::printf("find_entity as a ratio of a bare lookup in the same hash map:\n");
    for (const std::string n : {"1000", "10000", "100000"})
      std::printf("  %6s entities: %.2f\n", n.c_str(),
                  value(std::string("find_entity/").append(n)) / value(std::string("hash_map_find/").append(n)));
  }
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return bench::run_for_medians(argc, argv, reporter);
}
