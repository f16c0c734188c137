// The worker against a network that fails the way real ones do, through a relay between it and a
// loopback server: a link gone silent is found dead within the liveness timeout while a slow one is
// not, a server that never answers the opening gives up within the connect timeout, a message cut in
// the middle ends the connection, and leaving is bounded when the server never answers the close.
// The durations are the settings' own, run short.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fault_relay.hpp"
#include "loopback_server.hpp"
#include "net/network.hpp"
#include "test_support.hpp"
#include "throwaway_pki.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::Clock;
using test::FaultRelay;
using test::LoopbackServer;
using Liveness = test::WorkerTest;

ConnectionSettings short_settings() {
  ConnectionSettings settings;
  settings.connect_timeout = 500ms;
  settings.liveness_timeout = 400ms;
  settings.close_timeout = 300ms;
  return settings;
}

// The server's side of a connection opened through `relay`, greeted with Connect.
std::unique_ptr<test::Peer> greeted(LoopbackServer& server) {
  auto peer = server.accept();
  if (!peer || !peer->read_upgrade() || !peer->accept_upgrade() || !peer->read()) return nullptr;
  return peer;
}

// A connection through a relay to a loopback server, greeted with Connect.
struct Relayed {
  explicit Relayed(ConnectionSettings connection_settings = short_settings())
      : settings(connection_settings),
        relay(server.port()),
        network(Network::connect(relay.url(), "Ada", nullptr, settings)),
        peer(greeted(server)) {}
  LoopbackServer server;
  const ConnectionSettings settings;
  FaultRelay relay;
  std::optional<Network> network;
  std::unique_ptr<test::Peer> peer;  // the server's side; none when the client did not get that far
};

// Reads on the server's side, as a live server does, so Beast answers the client's pings, until the
// client goes.
struct ServerReading {
  explicit ServerReading(test::Peer& peer)
      : thread([&peer] {
          while (peer.read(60s)) {
          }
        }) {}
  ~ServerReading() { thread.join(); }
  std::thread thread;
};

TEST_F(Liveness, AQuietLinkIsProbedAndKeptWhileTheServerAnswersThenFoundDeadOnceSilent) {
  Relayed r;
  ASSERT_TRUE(r.peer);
  const ServerReading reading(*r.peer);
  // Three liveness timeouts without a message: only the answers to the pings arrive.
  const size_t before = r.relay.forwarded_to_client();
  const auto quiet_until = Clock::now() + 3 * r.settings.liveness_timeout;
  while (Clock::now() < quiet_until) {
    EXPECT_EQ(r.network->try_receive(), std::nullopt);
    ASSERT_EQ(r.network->take_end(), std::nullopt) << "a link whose server answers its pings was given up";
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GT(r.relay.forwarded_to_client(), before) << "no pong came back: the quiet link was not probed";

  r.relay.silence();
  const auto silent_since = Clock::now();
  const auto end = test::end_within(*r.network, 10s);
  const auto found_after = Clock::now() - silent_since;
  EXPECT_EQ(end, (ConnectionEnd{EndCause::TimedOut, "no answer from the server for 0.4 s"}));
  EXPECT_LT(found_after, r.settings.liveness_timeout + 1s);
  r.network.reset();
  r.relay.close();  // lets the server's reading end
}

// A message trickling in one byte at a time, far slower than the liveness timeout allows for a whole
// message, still counts as the server being there.
TEST_F(Liveness, ASlowLinkStillDeliveringBytesIsAlive) {
  Relayed r;
  ASSERT_TRUE(r.peer);
  r.relay.drip(10ms);
  // 150 bytes at 10 ms each: about four liveness timeouts.
  const ServerMessage slow = msg::Error{std::string(140, 'x')};
  ASSERT_TRUE(r.peer->write_binary(encode_server_message(slow)));
  const auto started = Clock::now();
  const auto received = test::receive_within(*r.network, 30s);
  EXPECT_EQ(received, slow) << "ended with: " << r.network->take_end().value_or(ConnectionEnd{}).reason;
  EXPECT_GE(Clock::now() - started, 3 * r.settings.liveness_timeout) << "the message did not trickle";
}

// However the opening hangs, it gives up within the connect timeout, saying on which step.
TEST_F(Liveness, AServerThatNeverAnswersTheOpeningIsGivenUp) {
  struct Case {
    const char* name;
    bool tls;
    ConnectStep step;
    std::string reason;
  };
  const Case cases[] = {
      {"upgrade", false, ConnectStep::Upgrading, "IO error: timed out after 0.5 s while upgrading to WebSocket"},
      {"TLS handshake", true, ConnectStep::Securing, "IO error: timed out after 0.5 s while securing the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test::TlsIdentity> identity;
    if (c.tls) identity = test::self_signed({"IP:127.0.0.1"});
    LoopbackServer server(identity);
    const ConnectionSettings settings = short_settings();
    const auto started = Clock::now();
    Network network = Network::connect(server.url(), "Ada", nullptr, settings);
    // Accepted, and then nothing: no TLS handshake, no answer to the upgrade.
    auto peer = server.accept();
    ASSERT_TRUE(peer);
    const auto end = test::end_within(network, 10s);
    EXPECT_GE(Clock::now() - started, settings.connect_timeout);
    EXPECT_EQ(end, (ConnectionEnd{EndCause::OpenFailed, c.reason}));
    EXPECT_EQ(network.step(), c.step);
  }
}

TEST_F(Liveness, AMessageCutInTheMiddleEndsTheConnectionWithoutDeliveringIt) {
  ConnectionSettings settings = short_settings();
  settings.liveness_timeout = 600s;  // the cut ends it, not the silence after
  Relayed r(settings);
  ASSERT_TRUE(r.peer);
  r.relay.cut_after(500'000, FaultRelay::Then::Reset);
  std::thread writer([&r] { r.peer->write_binary(encode_server_message(msg::Error{std::string(1'000'000, 'x')})); });
  EXPECT_EQ(test::end_within(*r.network, 10s), (ConnectionEnd{EndCause::Reset, "the connection was reset"}));
  EXPECT_EQ(r.network->try_receive(), std::nullopt);
  r.peer->drop();
  writer.join();
}

// Leaving waits for the close frame's answer only as long as the close timeout: a server that never
// answers does not hold the player, nor the process at its end.
TEST_F(Liveness, LeavingIsBoundedByTheCloseTimeout) {
  Relayed r;
  ASSERT_TRUE(r.peer);
  r.relay.silence();
  const auto started = Clock::now();
  r.network->leave_and_wait(30s);
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, r.settings.close_timeout);
  EXPECT_LT(waited, 10s);
}

}  // namespace
}  // namespace qm
