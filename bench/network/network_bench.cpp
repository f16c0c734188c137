// Network worker benchmarks against a WebSocket server in this process, each beside a peer measured
// in the same run:
//   keep-alive    our worker's round trips with its liveness timeout (idle timer, pings) against the
//                 same worker without one;
//   round trips   our worker (queues, codec, worker thread) against a bare Beast client on the same
//                 server writing the same bytes and reading the replies without decoding them; the
//                 same client decoding them too; and a bare client decoding them with Beast's
//                 asynchronous operations on one thread, which leaves our queues, strand and thread
//                 hop as the difference;
//   main thread   one Network::send and one drain against a std::mutex + std::deque (with a
//                 condition variable for the waiting consumer), the plainest queue two threads share;
//   memory        peak RSS while a server floods a slowly drained client: our bounded queues against
//                 a reader that queues without bound.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.hpp"
#include "loopback_server.hpp"
#include "machine.hpp"
#include "net/network.hpp"
#include "shared/messages.hpp"

namespace {

using namespace qm;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// ---- payloads ------------------------------------------------------------------------------------

const ClientMessage& order() {
  static const ClientMessage o = msg::CreateDesignation{"tree-1234", "Chop"};
  return o;
}

// A small reply, as the server sends for most orders: one entity moved.
const std::vector<uint8_t>& small_reply() {
  static const auto bytes = encode_server_message(bench::make_position_update(1));
  return bytes;
}

// An area snapshot of about 1 MB.
const std::vector<uint8_t>& snapshot_reply() {
  static const auto bytes = [] {
    for (uint32_t entities = 1000;; entities += 250) {
      auto b = encode_server_message(bench::make_area_state(128, entities));
      if (b.size() >= 1024 * 1024) return b;
    }
  }();
  return bytes;
}

const std::vector<uint8_t>& reply_for(int64_t kind) { return kind == 0 ? small_reply() : snapshot_reply(); }

// ---- the server ------------------------------------------------------------------------------------

// Serves one client on a thread of its own: answers every message after the first (Connect) with
// `reply`, or with nothing when `reply` is empty, and counts what it received.
class Responder {
 public:
  explicit Responder(std::vector<uint8_t> reply) : reply_(std::move(reply)), thread_([this] { run(); }) {}
  ~Responder() { thread_.join(); }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  std::string url() const { return server_.url(); }
  uint16_t port() const { return server_.port(); }
  size_t received() const { return received_.load(); }

 private:
  void run() {
    auto peer = server_.accept();
    if (!peer || !peer->read_upgrade() || !peer->accept_upgrade()) return;
    bool first = true;
    while (peer->read(60s)) {
      ++received_;
      if (!first && !reply_.empty() && !peer->write_binary(reply_)) return;
      first = false;
    }
  }

  test::LoopbackServer server_;
  std::vector<uint8_t> reply_;
  std::atomic<size_t> received_{0};
  std::thread thread_;
};

// Writes `count` messages of `bytes` as fast as the client takes them, then waits for it to go.
class Flooder {
 public:
  Flooder(std::vector<uint8_t> bytes, int count)
      : bytes_(std::move(bytes)), count_(count), thread_([this] { run(); }) {}
  ~Flooder() { thread_.join(); }
  Flooder(const Flooder&) = delete;
  Flooder& operator=(const Flooder&) = delete;
  std::string url() const { return server_.url(); }
  uint16_t port() const { return server_.port(); }

 private:
  void run() {
    auto peer = server_.accept();
    if (!peer || !peer->read_upgrade() || !peer->accept_upgrade() || !peer->read()) return;
    for (int i = 0; i < count_; ++i) {
      if (!peer->write_binary(bytes_)) return;
    }
    peer->read(60s);  // until the client goes
  }

  test::LoopbackServer server_;
  std::vector<uint8_t> bytes_;
  int count_;
  std::thread thread_;
};

// ---- the bare Beast client -------------------------------------------------------------------------

class BareClient {
 public:
  explicit BareClient(uint16_t port) {
    tcp::resolver resolver(ioc_);
    beast::get_lowest_layer(ws_).connect(resolver.resolve("127.0.0.1", std::to_string(port)));
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/");
    ws_.binary(true);
    ws_.auto_fragment(false);
    write(encode_client_message(msg::Connect{"bench"}));
  }
  void write(const std::vector<uint8_t>& bytes) { ws_.write(asio::buffer(bytes)); }
  std::span<const uint8_t> read() {
    buffer_.clear();
    ws_.read(buffer_);
    const auto data = buffer_.cdata();
    return {static_cast<const uint8_t*>(data.data()), data.size()};
  }

 private:
  asio::io_context ioc_;
  websocket::stream<beast::tcp_stream> ws_{ioc_};
  beast::flat_buffer buffer_;
};

// The plainest queue two threads can share.
struct MutexDeque {
  std::mutex mutex;
  std::deque<ClientMessage> outgoing;
  std::deque<ServerMessage> incoming;
};

// ---- memory under a flood ----------------------------------------------------------------------------
// First in the run, before the other benchmarks leave freed memory in the allocator.

// Updates of 750 Full deltas, as a busy server sends them: each about 100 kB on the wire and several
// times that decoded, which is what a queue bounded only by its count lets grow.
constexpr int kFloodMessages = 400;
constexpr uint32_t kFloodDeltas = 750;

const std::vector<uint8_t>& flood_message() {
  static const auto bytes = encode_server_message(bench::make_full_update(kFloodDeltas));
  return bytes;
}

// Resident set sizes from /proc (Linux); the peak can be reset, so each run measures its own.
std::optional<double> status_mb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return std::nullopt;
}

// Hands freed memory back to the system first, so the baseline is what is really in use.
bool reset_peak_rss() {
  malloc_trim(0);
  return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
}

// Drains one message every 5 ms, far slower than the server writes and the reader decodes, until all
// have arrived.
template <class TryReceive>
void drain_slowly(TryReceive&& try_receive) {
  for (int drained = 0; drained < kFloodMessages;) {
    if (try_receive()) {
      ++drained;
      std::this_thread::sleep_for(5ms);
    } else {
      std::this_thread::sleep_for(100us);
    }
  }
}

void report_memory(benchmark::State& state, double baseline, bool peak_reset) {
  state.counters["peak_rss_growth_MB"] = status_mb("VmHWM").value_or(0) - baseline;
  state.counters["peak_reset"] = peak_reset ? 1 : 0;
  state.counters["flood_MB"] = kFloodMessages * static_cast<double>(flood_message().size()) / (1024 * 1024);
  state.counters["message_kB"] = static_cast<double>(flood_message().size()) / 1024;
  state.counters["queue_byte_bound_MB"] = static_cast<double>(Network::kQueueByteCapacity) / (1024 * 1024);
}

void BM_FloodSlowDrain_Worker(benchmark::State& state) {
  for (auto _ : state) {
    Flooder server(flood_message(), kFloodMessages);
    const bool peak_reset = reset_peak_rss();
    const double baseline = status_mb("VmRSS").value_or(0);
    {
      Network network = Network::connect(server.url(), "bench");
      drain_slowly([&] { return network.try_receive().has_value(); });
    }
    report_memory(state, baseline, peak_reset);
  }
}
BENCHMARK(BM_FloodSlowDrain_Worker)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A reader that decodes and queues whatever arrives, without bound.
void BM_FloodSlowDrain_Unbounded(benchmark::State& state) {
  for (auto _ : state) {
    Flooder server(flood_message(), kFloodMessages);
    const bool peak_reset = reset_peak_rss();
    const double baseline = status_mb("VmRSS").value_or(0);
    {
      BareClient client(server.port());
      MutexDeque q;
      std::thread reader([&] {
        for (int i = 0; i < kFloodMessages; ++i) {
          auto message = decode_server_message(client.read());
          const std::lock_guard lock(q.mutex);
          q.incoming.push_back(std::move(*message));
        }
      });
      drain_slowly([&] {
        const std::lock_guard lock(q.mutex);
        if (q.incoming.empty()) return false;
        q.incoming.pop_front();
        return true;
      });
      reader.join();
    }
    report_memory(state, baseline, peak_reset);
  }
}
BENCHMARK(BM_FloodSlowDrain_Unbounded)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- round trips -----------------------------------------------------------------------------------

// Args: reply kind (0 small, 1 snapshot), orders in flight.
void round_trip_args(benchmark::internal::Benchmark* b) {
  b->Args({0, 1})->Args({0, 64})->Args({1, 1})->Args({1, 8})->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void set_labels(benchmark::State& state) {
  const int64_t window = state.range(1);
  state.SetItemsProcessed(state.iterations() * window);
  state.SetBytesProcessed(state.iterations() * window * static_cast<int64_t>(reply_for(state.range(0)).size()));
  state.SetLabel(state.range(0) == 0 ? "small reply" : "1 MB snapshot");
}

// Round trips through our worker with the given settings.
void round_trips(benchmark::State& state, const ConnectionSettings& settings) {
  Responder server(reply_for(state.range(0)));
  Network network = Network::connect(server.url(), "bench", nullptr, settings);
  const int64_t window = state.range(1);
  for (auto _ : state) {
    for (int64_t i = 0; i < window; ++i) network.send(order());
    for (int64_t received = 0; received < window;) {
      if (auto reply = network.try_receive()) {
        benchmark::DoNotOptimize(reply);
        ++received;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(1));
      }
    }
  }
  set_labels(state);
}

// With the keep-alive, as the client plays: Beast restarts its idle timer at every read.
void BM_RoundTrip_Worker(benchmark::State& state) { round_trips(state, ConnectionSettings{}); }
BENCHMARK(BM_RoundTrip_Worker)->Apply(round_trip_args);

// The same worker without liveness: no idle timer, no pings. The keep-alive's cost is the ratio of
// the two.
void BM_RoundTrip_Worker_NoKeepAlive(benchmark::State& state) {
  ConnectionSettings settings;
  settings.liveness_timeout = std::chrono::milliseconds::zero();
  round_trips(state, settings);
}
BENCHMARK(BM_RoundTrip_Worker_NoKeepAlive)->Apply(round_trip_args);

void BM_RoundTrip_BareBeast(benchmark::State& state) {
  Responder server(reply_for(state.range(0)));
  BareClient client(server.port());
  const auto bytes = encode_client_message(order());
  const int64_t window = state.range(1);
  for (auto _ : state) {
    for (int64_t i = 0; i < window; ++i) client.write(bytes);
    for (int64_t i = 0; i < window; ++i) benchmark::DoNotOptimize(client.read().size());
  }
  set_labels(state);
}
BENCHMARK(BM_RoundTrip_BareBeast)->Apply(round_trip_args);

void BM_RoundTrip_BareBeastDecoding(benchmark::State& state) {
  Responder server(reply_for(state.range(0)));
  BareClient client(server.port());
  const int64_t window = state.range(1);
  for (auto _ : state) {
    for (int64_t i = 0; i < window; ++i) client.write(encode_client_message(order()));
    for (int64_t i = 0; i < window; ++i) benchmark::DoNotOptimize(decode_server_message(client.read()));
  }
  set_labels(state);
}
BENCHMARK(BM_RoundTrip_BareBeastDecoding)->Apply(round_trip_args);

// The same with Beast's asynchronous operations and a coroutine on one thread, as our worker reads
// and writes, but without our queues, strand and second thread: the difference to our worker is ours.
void BM_RoundTrip_BareBeastAsyncDecoding(benchmark::State& state) {
  Responder server(reply_for(state.range(0)));
  asio::io_context ioc(1);
  websocket::stream<beast::tcp_stream, false> ws(ioc);
  tcp::resolver resolver(ioc);
  beast::get_lowest_layer(ws).connect(resolver.resolve("127.0.0.1", std::to_string(server.port())));
  ws.handshake("127.0.0.1:" + std::to_string(server.port()), "/");
  ws.binary(true);
  ws.auto_fragment(false);
  ws.write(asio::buffer(encode_client_message(msg::Connect{"bench"})));
  const int64_t window = state.range(1);
  beast::flat_buffer buffer;
  const auto round = [&]() -> asio::awaitable<void> {
    for (int64_t i = 0; i < window; ++i) {
      const auto bytes = encode_client_message(order());
      co_await ws.async_write(asio::buffer(bytes), asio::use_awaitable);
    }
    for (int64_t i = 0; i < window; ++i) {
      buffer.clear();
      co_await ws.async_read(buffer, asio::use_awaitable);
      const auto data = buffer.cdata();
      benchmark::DoNotOptimize(decode_server_message({static_cast<const uint8_t*>(data.data()), data.size()}));
    }
  };
  for (auto _ : state) {
    asio::co_spawn(ioc, round, asio::detached);
    ioc.restart();
    ioc.run();
  }
  set_labels(state);
}
BENCHMARK(BM_RoundTrip_BareBeastAsyncDecoding)->Apply(round_trip_args);

// ---- the main thread's share -------------------------------------------------------------------------

constexpr int64_t kBurst = 64;

// Bursts of sends with room in the queue; between bursts, untimed, the server catches up.
void BM_MainThread_Send(benchmark::State& state) {
  Responder server({});
  Network network = Network::connect(server.url(), "bench");
  size_t sent = 1;  // Connect
  for (auto _ : state) {
    for (int64_t i = 0; i < kBurst; ++i) network.send(order());
    sent += kBurst;
    state.PauseTiming();
    while (server.received() < sent) std::this_thread::yield();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MainThread_Send);

// The same bursts into a mutex-guarded deque whose consumer thread waits on a condition variable
// and takes everything there is, as our writer does.
void BM_MainThread_Send_MutexDeque(benchmark::State& state) {
  MutexDeque q;
  std::condition_variable ready;
  std::atomic<size_t> taken{0};
  bool stop = false;
  std::thread consumer([&] {
    std::unique_lock lock(q.mutex);
    for (;;) {
      ready.wait(lock, [&] { return stop || !q.outgoing.empty(); });
      if (stop) return;
      taken += q.outgoing.size();
      q.outgoing.clear();
    }
  });
  size_t sent = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < kBurst; ++i) {
      ClientMessage message = order();  // Network::send takes its message by value too
      {
        const std::lock_guard lock(q.mutex);
        q.outgoing.push_back(std::move(message));
      }
      ready.notify_one();
    }
    sent += kBurst;
    state.PauseTiming();
    while (taken < sent) std::this_thread::yield();
    state.ResumeTiming();
  }
  {
    const std::lock_guard lock(q.mutex);
    stop = true;
  }
  ready.notify_one();
  consumer.join();
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MainThread_Send_MutexDeque);

// Draining a queued position update: the same queue as a connected Network, filled by the test peer.
void BM_MainThread_Drain(benchmark::State& state) {
  auto [network, peer] = Network::in_memory();
  const ServerMessage update = bench::make_position_update(1);
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < kBurst; ++i) peer.deliver(update);
    state.ResumeTiming();
    for (int64_t i = 0; i < kBurst; ++i) benchmark::DoNotOptimize(network.try_receive());
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MainThread_Drain);

void BM_MainThread_Drain_MutexDeque(benchmark::State& state) {
  MutexDeque q;
  const ServerMessage update = bench::make_position_update(1);
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < kBurst; ++i) q.incoming.push_back(update);
    state.ResumeTiming();
    for (int64_t i = 0; i < kBurst; ++i) {
      std::optional<ServerMessage> message;
      const std::lock_guard lock(q.mutex);
      if (!q.incoming.empty()) {
        message = std::move(q.incoming.front());
        q.incoming.pop_front();
      }
      benchmark::DoNotOptimize(message);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_MainThread_Drain_MutexDeque);

// The frame loop drains once a frame, and most frames find nothing.
void BM_MainThread_DrainEmpty(benchmark::State& state) {
  auto [network, peer] = Network::in_memory();
  for (auto _ : state) benchmark::DoNotOptimize(network.try_receive());
}
BENCHMARK(BM_MainThread_DrainEmpty);

void BM_MainThread_DrainEmpty_MutexDeque(benchmark::State& state) {
  MutexDeque q;
  for (auto _ : state) {
    const std::lock_guard lock(q.mutex);
    benchmark::DoNotOptimize(q.incoming.empty());
  }
}
BENCHMARK(BM_MainThread_DrainEmpty_MutexDeque);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  qm::bench::print_machine();
  benchmark::Shutdown();
  return 0;
}
