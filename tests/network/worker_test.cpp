// The worker against a WebSocket server on loopback: what goes on the wire, what reaches the frame
// loop, and how both queues push back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "loopback_server.hpp"
#include "net/network.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::numbered_orders;
using test::receive_within;
using NetworkWorker = test::WorkerTest;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Accepts the client, completes the upgrade and checks that Connect comes first.
std::unique_ptr<test::Peer> accept_and_greet(LoopbackServer& server, std::string_view player) {
  auto peer = server.accept();
  if (!peer || !peer->read_upgrade() || !peer->accept_upgrade()) {
    ADD_FAILURE() << "the client did not complete the upgrade";
    return nullptr;
  }
  const auto hello = peer->read();
  if (!hello || !hello->binary || hello->bytes != encode_client_message(msg::Connect{std::string(player)})) {
    ADD_FAILURE() << "the first message was not Connect";
    return nullptr;
  }
  return peer;
}

TEST_F(NetworkWorker, UpgradesWithStandardHeadersOnlyThenSendsConnectAndOrdersInSendOrder) {
  LoopbackServer server;
  Network network = Network::connect(server.url("127.0.0.1", "/world?seat=2"), "Ada");
  // Orders queued before the connection is open still follow Connect.
  const auto early = numbered_orders(0, 5);
  for (const ClientMessage& order : early) network.send(order);

  auto peer = server.accept();
  ASSERT_TRUE(peer);
  const auto request = peer->read_upgrade();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->target, "/world?seat=2");
  std::map<std::string, std::string> headers;
  for (const auto& [name, value] : request->headers) {
    EXPECT_TRUE(headers.emplace(lower(name), value).second) << "repeated header " << name;
  }
  const std::map<std::string, std::string> expected_without_key{{"connection", "upgrade"},
                                                                {"host", "127.0.0.1:" + std::to_string(server.port())},
                                                                {"sec-websocket-version", "13"},
                                                                {"upgrade", "websocket"}};
  const std::string key = headers["sec-websocket-key"];
  headers.erase("sec-websocket-key");
  headers["connection"] = lower(headers["connection"]);
  headers["upgrade"] = lower(headers["upgrade"]);
  EXPECT_EQ(headers, expected_without_key);
  // Sixteen random bytes in base64.
  EXPECT_EQ(key.size(), 24u);
  EXPECT_TRUE(key.ends_with("==")) << key;
  ASSERT_TRUE(peer->accept_upgrade());

  const auto late = numbered_orders(5, 5);
  for (const ClientMessage& order : late) network.send(order);

  std::vector<ClientMessage> expected{msg::Connect{"Ada"}};
  expected.insert(expected.end(), early.begin(), early.end());
  expected.insert(expected.end(), late.begin(), late.end());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto frame = peer->read();
    ASSERT_TRUE(frame) << "message " << i << " did not arrive";
    EXPECT_TRUE(frame->binary) << i;
    EXPECT_EQ(frame->bytes, encode_client_message(expected[i])) << "message " << i;
  }
}

TEST_F(NetworkWorker, SkipsWhatDoesNotDecodeAndIgnoresTextThenGoesOn) {
  LoopbackServer server;
  Network network = Network::connect(server.url(), "Ada");
  auto peer = accept_and_greet(server, "Ada");
  ASSERT_TRUE(peer);

  const ServerMessage first = msg::Error{"first"};
  const ServerMessage second = msg::Pong{};
  auto with_trailing_byte = encode_server_message(first);
  with_trailing_byte.push_back(0xC0);
  const std::vector<uint8_t> unknown_variant{0x81, 0xA5, 'B', 'o', 'g', 'u', 's', 0xC0};  // {"Bogus": nil}

  ASSERT_TRUE(peer->write_text("{\"Pong\": null}"));
  ASSERT_TRUE(peer->write_binary(std::vector<uint8_t>{0xC1}));  // a byte MessagePack never uses
  ASSERT_TRUE(peer->write_binary(unknown_variant));
  ASSERT_TRUE(peer->write_binary(with_trailing_byte));  // two values in one message
  ASSERT_TRUE(peer->write_binary(std::vector<uint8_t>{}));
  ASSERT_TRUE(peer->write_binary(encode_server_message(first)));
  ASSERT_TRUE(peer->ping());
  ASSERT_TRUE(peer->write_binary(encode_server_message(second)));

  EXPECT_EQ(receive_within(network, 10s), first);
  EXPECT_EQ(receive_within(network, 10s), second);
  EXPECT_EQ(receive_within(network, 200ms), std::nullopt);
}

// Every binary message each way, in the order they crossed, as a recording keeps them.
struct TapLog final : WireTap {
  struct Seen {
    bool sent;
    std::vector<uint8_t> bytes;
    bool operator==(const Seen&) const = default;
  };
  std::mutex mutex;
  std::vector<Seen> seen;
  std::optional<ConnectionEnd> ended_with;
  void sent(std::span<const uint8_t> m) override { add(true, m); }
  void received(std::span<const uint8_t> m) override { add(false, m); }
  void ended(const ConnectionEnd& end) override {
    const std::lock_guard lock(mutex);
    ended_with = end;
  }
  std::optional<ConnectionEnd> end() {
    const std::lock_guard lock(mutex);
    return ended_with;
  }
  void add(bool out, std::span<const uint8_t> m) {
    const std::lock_guard lock(mutex);
    seen.push_back({out, {m.begin(), m.end()}});
  }
  std::vector<Seen> taken() {
    const std::lock_guard lock(mutex);
    return seen;
  }
};

TEST_F(NetworkWorker, ATapSeesEveryBinaryMessageEachWayRequestsBeforeTheirAnswers) {
  LoopbackServer server;
  const auto tap = std::make_shared<TapLog>();
  Network network = Network::connect(server.url(), "Ada", tap);
  auto peer = accept_and_greet(server, "Ada");
  ASSERT_TRUE(peer);

  const std::vector<uint8_t> undecodable{0xC1};
  const auto answer = encode_server_message(msg::PlayerStatus{false, "home"});
  network.send(msg::CheckPlayer{});
  const auto request = peer->read();
  ASSERT_TRUE(request);
  ASSERT_TRUE(peer->write_text("{\"Pong\": null}"));  // not part of the protocol, not recorded
  ASSERT_TRUE(peer->write_binary(undecodable));
  ASSERT_TRUE(peer->write_binary(answer));
  EXPECT_EQ(receive_within(network, 10s), ServerMessage(msg::PlayerStatus{false, "home"}));

  const std::vector<TapLog::Seen> expected{{true, encode_client_message(msg::Connect{"Ada"})},
                                           {true, encode_client_message(msg::CheckPlayer{})},
                                           {false, undecodable},
                                           {false, answer}};
  EXPECT_EQ(tap->taken(), expected);
}

TEST_F(NetworkWorker, SendPastTheQueuesCapacityWaitsForTheWriter) {
  LoopbackServer server;
  Network network = Network::connect(server.url(), "Ada");
  // The client connects, but the upgrade is not answered yet, so the writer takes nothing.
  auto peer = server.accept();
  ASSERT_TRUE(peer);

  const auto orders = numbered_orders(0, 300);
  std::atomic<size_t> returned{0};
  std::thread frame_loop([&] {
    for (const ClientMessage& order : orders) {
      network.send(order);
      ++returned;
    }
  });
  // The queue holds its capacity; the next send waits, and only it.
  EXPECT_TRUE(test::holds_within([&] { return network.backlog().send_waiting; }, 10s));
  EXPECT_EQ(returned, Network::kQueueCapacity);

  ASSERT_TRUE(peer->read_upgrade());
  ASSERT_TRUE(peer->accept_upgrade());
  const auto hello = peer->read();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->bytes, encode_client_message(msg::Connect{"Ada"}));
  for (size_t i = 0; i < orders.size(); ++i) {
    const auto frame = peer->read();
    ASSERT_TRUE(frame) << "order " << i << " did not arrive";
    EXPECT_EQ(frame->bytes, encode_client_message(orders[i])) << "order " << i;
  }
  frame_loop.join();
  EXPECT_EQ(returned, orders.size());
}

// A server writing `count` numbered Error messages of `padding` bytes each as fast as the client
// takes them, from a thread of its own.
class Flood {
 public:
  Flood(test::Peer& peer, int count, size_t padding) : count_(count) {
    writer_ = std::thread([this, &peer, padding = std::string(padding, 'x')] {
      for (int i = 0; i < count_; ++i) {
        if (!peer.write_binary(encode_server_message(msg::Error{std::to_string(i) + ":" + padding}))) return;
        ++written_;
      }
    });
  }
  ~Flood() {
    if (writer_.joinable()) writer_.join();
  }

  // How many were written once the server could write no more, with nothing drained meanwhile.
  int stalled() {
    int last = -1;
    for (auto deadline = test::Clock::now() + 30s; test::Clock::now() < deadline;) {
      std::this_thread::sleep_for(500ms);
      if (written_ == last) break;
      last = written_;
    }
    return last;
  }

  // Drains them all and checks that none was lost or reordered.
  void expect_all_in_order(Network& network) {
    for (int i = 0; i < count_; ++i) {
      const auto message = receive_within(network, 10s);
      ASSERT_TRUE(message) << "message " << i << " did not arrive";
      const auto* error = std::get_if<msg::Error>(&*message);
      ASSERT_TRUE(error);
      ASSERT_EQ(error->message.substr(0, error->message.find(':')), std::to_string(i));
    }
    writer_.join();
    EXPECT_EQ(written_, count_);
  }

 private:
  const int count_;
  std::atomic<int> written_{0};
  std::thread writer_;
};

TEST_F(NetworkWorker, FullIncomingQueueHoldsBackReadingWithoutLosingAnything) {
  LoopbackServer server;
  Network network = Network::connect(server.url(), "Ada");
  auto peer = accept_and_greet(server, "Ada");
  ASSERT_TRUE(peer);

  // 600 messages of 64 kB: far more than the queue and the socket buffers hold together.
  constexpr int kMessages = 600;
  Flood flood(*peer, kMessages, 64 * 1024);
  EXPECT_LT(flood.stalled(), kMessages) << "the client kept reading although nothing was drained";
  flood.expect_all_in_order(network);
}

// Large messages stop the reading at the queue's byte bound, long before its count: what the client
// takes off the socket is the bound, one message past it, and what the kernel buffers on both sides.
TEST_F(NetworkWorker, LargeMessagesHoldBackReadingAtTheQueuesByteBound) {
  LoopbackServer server;
  Network network = Network::connect(server.url(), "Ada");
  auto peer = accept_and_greet(server, "Ada");
  ASSERT_TRUE(peer);

  constexpr int kMessages = 64;
  constexpr size_t kPadding = 2 * 1024 * 1024;
  Flood flood(*peer, kMessages, kPadding);
  // The queue's count alone would have taken all 64 (128 MB); the kernel's buffers on loopback hold
  // at most 36 MB here (tcp_rmem and tcp_wmem), 18 of these messages.
  const int bound_messages = int(Network::kQueueByteCapacity / kPadding) + 1;
  EXPECT_LE(flood.stalled(), bound_messages + 18 + 1) << "the client read on past its byte bound";
  flood.expect_all_in_order(network);
}

// However the server goes, the frame loop hears it as the last thing of the connection, after every
// message the server sent, with a reason a person can read; every send after that is refused without
// waiting, however many there are. The liveness timeout is far off: what ends the connection here is
// the server's doing, found as it happens.
TEST_F(NetworkWorker, EveryWayTheServerGoesIsReportedLastWithItsReason) {
  struct Case {
    const char* name;
    void (*act)(test::Peer&);
    ConnectionEnd expected;
  };
  const Case cases[] = {
      {"close frame with a reason",
       [](test::Peer& p) { p.close(1001, "restarting"); },
       {EndCause::ClosedByServer, "the server closed the connection (1001 going away: restarting)"}},
      {"close frame, code only",
       [](test::Peer& p) { p.close(4000, ""); },
       {EndCause::ClosedByServer, "the server closed the connection (4000)"}},
      {"end of stream",
       [](test::Peer& p) { p.drop(); },
       {EndCause::EndOfStream, "the server ended the connection without closing it"}},
      {"reset", [](test::Peer& p) { p.reset(); }, {EndCause::Reset, "the connection was reset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    ConnectionSettings settings;
    settings.liveness_timeout = 600s;
    Network network = Network::connect(server.url(), "Ada", nullptr, settings);
    auto peer = accept_and_greet(server, "Ada");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->write_binary(encode_server_message(msg::Pong{})));
    c.act(*peer);

    EXPECT_EQ(receive_within(network, 10s), ServerMessage(msg::Pong{}));
    EXPECT_EQ(test::end_within(network, 10s), c.expected);
    EXPECT_EQ(network.take_end(), std::nullopt) << "the end is given once";

    const auto orders = numbered_orders(0, 3 * Network::kQueueCapacity);
    for (const ClientMessage& order : orders) network.send(order);
    EXPECT_EQ(network.take_refused().size(), orders.size());
    EXPECT_EQ(network.try_receive(), std::nullopt);
    // The worker has ended although the handle is still held.
    EXPECT_TRUE(test::threads_fall_to(baseline_, 10s));
  }
}

// Leaving closes the connection with a close frame, so the server learns at once that the player has
// gone; a tap hears that the player left.
TEST_F(NetworkWorker, DroppingAnOpenConnectionSendsACloseFrame) {
  LoopbackServer server;
  const auto tap = std::make_shared<TapLog>();
  std::optional<Network> network = Network::connect(server.url(), "Ada", tap);
  auto peer = accept_and_greet(server, "Ada");
  ASSERT_TRUE(peer);
  network.reset();
  EXPECT_EQ(peer->read(), std::nullopt);
  EXPECT_EQ(peer->close_code(), 1000);
  EXPECT_TRUE(test::threads_fall_to(baseline_, 10s));
  EXPECT_EQ(tap->end(), (ConnectionEnd{EndCause::Left, "the player left"}));
}

}  // namespace
}  // namespace qm
