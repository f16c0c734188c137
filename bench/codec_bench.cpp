// Codec benchmarks: our typed, validating decoder against two decoders we did not write, on the same
// bytes in the same run, plus encoding and the memory an entity takes once decoded.
//
// Peers: msgpuck's mp_check walks and validates a buffer without allocating or building anything (the
// practical ceiling of any decoder); nlohmann-json's from_msgpack builds a general object model.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <msgpuck.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "fixtures.hpp"
#include "medians.hpp"
#include "shared/messages.hpp"

// ---- heap accounting: every allocation of this process passes through here -----------------------

namespace {
// Counting is switched on only around the memory measurement, so it costs the timed runs nothing.
bool g_counting = false;
size_t g_heap_bytes = 0;
}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (g_counting) g_heap_bytes += malloc_usable_size(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p && g_counting) g_heap_bytes -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace qm;

// Memory of one decoded entity: the record itself plus everything it owns on the heap, as the
// allocator hands it out (malloc_usable_size, so rounding and bookkeeping of small blocks count).
size_t entity_bytes(const SerializedEntity& e) {
  g_counting = true;
  g_heap_bytes = 0;
  auto* copy = new SerializedEntity(e);
  const size_t total = g_heap_bytes;
  delete copy;
  g_counting = false;
  return total;
}

SerializedEntity decoded(const SerializedEntity& e) {
  msg::StateUpdate u{"a", {{e.id, delta::Full{e}}}};
  auto m = decode_server_message(encode_server_message(u));
  return std::get<delta::Full>(std::get<msg::StateUpdate>(*m).events[0].delta).entity;
}

struct Payload {
  std::vector<uint8_t> bytes;
  size_t entities;
};

const Payload& area_state() {
  static const Payload p{encode_server_message(bench::make_area_state(256, 20000)), 20000};
  return p;
}
const Payload& full_update() {
  static const Payload p{encode_server_message(bench::make_full_update(1000)), 1000};
  return p;
}

void decode_ours(benchmark::State& state, const Payload& p) {
  // Only decoding is timed: the decoded messages are freed between batches with the clock stopped.
  std::vector<std::optional<ServerMessage>> kept;
  kept.reserve(1);
  for (auto _ : state) {
    kept.push_back(decode_server_message(p.bytes));
    if (!kept.back()) state.SkipWithError("decode failed");
    if (kept.size() == 1) {
      state.PauseTiming();
      kept.clear();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
  state.counters["entities/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * p.entities), benchmark::Counter::kIsRate);
}

// The same, with freeing each message counted: what one message costs a client end to end.
void decode_and_free_ours(benchmark::State& state, const Payload& p) {
  for (auto _ : state) {
    auto m = decode_server_message(p.bytes);
    if (!m) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}

void decode_msgpuck_check(benchmark::State& state, const Payload& p) {
  const char* begin = reinterpret_cast<const char*>(p.bytes.data());
  const char* end = begin + p.bytes.size();
  for (auto _ : state) {
    const char* cursor = begin;
    if (mp_check(&cursor, end) != 0) state.SkipWithError("mp_check failed");
    benchmark::DoNotOptimize(cursor);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}

void decode_nlohmann(benchmark::State& state, const Payload& p) {
  for (auto _ : state) {
    auto j = nlohmann::json::from_msgpack(p.bytes, true, false);
    if (j.is_discarded()) state.SkipWithError("from_msgpack failed");
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes.size()));
}

BENCHMARK_CAPTURE(decode_ours, AreaState, area_state())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_and_free_ours, AreaState, area_state())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_msgpuck_check, AreaState, area_state())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_nlohmann, AreaState, area_state())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_ours, StateUpdate1000Full, full_update())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decode_and_free_ours, StateUpdate1000Full, full_update())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decode_msgpuck_check, StateUpdate1000Full, full_update())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decode_nlohmann, StateUpdate1000Full, full_update())->Unit(benchmark::kMicrosecond);

void encode_every_client_message(benchmark::State& state) {
  const auto messages = bench::every_client_message();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& m : messages) {
      auto b = encode_client_message(m);
      bytes += b.size();
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["messages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * messages.size()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(encode_every_client_message);

// Prints each benchmark as usual, then our decoder's throughput as a ratio of each peer's on the same bytes.
struct BytesPerSecond {
  std::optional<double> operator()(const benchmark::BenchmarkReporter::Run& run) const {
    const auto it = run.counters.find("bytes_per_second");
    if (it == run.counters.end()) return std::nullopt;
    return it->second.value;
  }
};

class RatioReporter : public bench::MedianReporter<BytesPerSecond> {
 public:
  RatioReporter() : MedianReporter(BytesPerSecond{}) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nThroughput of our decoder as a ratio of each peer's, same bytes, same run:\n");
    for (const std::string payload : {"AreaState", "StateUpdate1000Full"}) {
      auto of = [&](const char* benchmark) { return value(std::string(benchmark).append("/").append(payload)); };
      const double ours = of("decode_ours");
      const double check = of("decode_msgpuck_check");
      std::printf("  %-20s decode / mp_check = %.2f   decode+free / mp_check = %.2f   decode / nlohmann = %.1f\n",
                  payload.c_str(), ours / check, of("decode_and_free_ours") / check, ours / of("decode_nlohmann"));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("Payloads: AreaState 256x256, 20000 entities = %zu bytes; StateUpdate of 1000 Full = %zu bytes\n",
              area_state().bytes.size(), full_update().bytes.size());
  std::printf("Memory of one decoded entity (record %zu bytes + everything it owns on the heap):\n",
              sizeof(SerializedEntity));
  std::printf("  tree %zu bytes, item stack %zu bytes, colonist with needs, skills and preferences %zu bytes\n\n",
              entity_bytes(decoded(bench::make_tree(1, 256))), entity_bytes(decoded(bench::make_item_stack(1, 256))),
              entity_bytes(decoded(bench::make_colonist(1))));
  RatioReporter reporter;
  return bench::run_for_medians(argc, argv, reporter);
}
