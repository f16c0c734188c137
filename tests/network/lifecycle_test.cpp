// Dropping a Network at any point ends its worker by itself: nothing is joined, nothing leaks, and
// nothing touches a queue or a runtime that has gone. Run under ASan and TSan in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "loopback_server.hpp"
#include "net/network.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using DroppingTheNetwork = test::WorkerTest;

enum class DropPoint { BeforeAccept, MidUpgrade, MidTlsHandshake, AfterConnect, WithWriteBlocked };

// Opens a connection, brings it to `point`, drops the handle and returns the server's side, which
// stays open so that only the client can end the worker.
std::unique_ptr<test::Peer> open_and_drop(LoopbackServer& server, DropPoint point) {
  std::optional<Network> network = Network::connect(server.url(), "Ada");
  std::unique_ptr<test::Peer> peer;
  switch (point) {
    case DropPoint::BeforeAccept: break;
    case DropPoint::MidUpgrade:
    case DropPoint::MidTlsHandshake:  // a TLS server that never starts its handshake
      peer = server.accept();
      EXPECT_TRUE(peer);
      break;
    case DropPoint::AfterConnect:
    case DropPoint::WithWriteBlocked:
      peer = server.accept();
      EXPECT_TRUE(peer && peer->read_upgrade() && peer->accept_upgrade() && peer->read());
      break;
  }
  if (point == DropPoint::WithWriteBlocked) {
    // 16 MB that the server never reads: the socket's buffers fill and the writer waits in a write.
    for (int i = 0; i < 64; ++i) network->send(msg::SubscribeToArea{std::string(256 * 1024, 'a')});
  }
  network.reset();
  return peer;
}

TEST_F(DroppingTheNetwork, MidUpgradeEndsTheWorkerWhileTheServerStaysSilent) {
  LoopbackServer server;
  const auto peer = open_and_drop(server, DropPoint::MidUpgrade);
  EXPECT_TRUE(test::threads_fall_to(baseline_, 10s));
}

TEST_F(DroppingTheNetwork, MidTlsHandshakeEndsTheWorker) {
  LoopbackServer server(test::self_signed({"DNS:localhost"}));
  const auto peer = open_and_drop(server, DropPoint::MidTlsHandshake);
  EXPECT_TRUE(test::threads_fall_to(baseline_, 10s));
}

TEST_F(DroppingTheNetwork, WhileTheWriterWaitsOnAServerThatStoppedReadingEndsTheWorker) {
  LoopbackServer server;
  const auto peer = open_and_drop(server, DropPoint::WithWriteBlocked);
  EXPECT_TRUE(test::threads_fall_to(baseline_, 10s));
}

TEST_F(DroppingTheNetwork, WhileTheReaderWaitsOnAFullQueueEndsTheWorker) {
  LoopbackServer server;
  std::optional<Network> network = Network::connect(server.url(), "Ada");
  auto peer = server.accept();
  ASSERT_TRUE(peer && peer->read_upgrade() && peer->accept_upgrade() && peer->read());
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const auto bytes = encode_server_message(msg::Error{std::string(16 * 1024, 'x')});
    while (peer->write_binary(bytes)) {
    }
    flooding = false;
  });
  EXPECT_TRUE(test::holds_within([&] { return network->backlog().receive_waiting; }, 10s));
  network.reset();
  flood.join();
  EXPECT_FALSE(flooding);
}

TEST_F(DroppingTheNetwork, FiftyConnectionsOpenedAndDroppedInARow) {
  constexpr DropPoint kPoints[] = {DropPoint::BeforeAccept, DropPoint::MidUpgrade, DropPoint::MidTlsHandshake,
                                   DropPoint::AfterConnect, DropPoint::WithWriteBlocked};
  std::vector<std::unique_ptr<LoopbackServer>> servers;
  std::vector<std::unique_ptr<test::Peer>> peers;
  for (int i = 0; i < 50; ++i) {
    const DropPoint point = kPoints[i % std::size(kPoints)];
    std::optional<test::TlsIdentity> tls;
    if (point == DropPoint::MidTlsHandshake) tls = test::self_signed({"DNS:localhost"});
    auto& server = servers.emplace_back(std::make_unique<LoopbackServer>(tls));
    peers.push_back(open_and_drop(*server, point));
  }
  EXPECT_TRUE(test::threads_fall_to(baseline_, 20s));
}

}  // namespace
}  // namespace qm
