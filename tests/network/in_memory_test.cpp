// The in-memory Network that the game-state tests use: the same queues as a real one, with the test
// holding the worker's ends, on one thread and without a runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "net/network.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::numbered_orders;

TEST(InMemoryNetwork, PeerTakesWhatWasSentInOrderAndOnlyOnce) {
  auto [network, peer] = Network::in_memory();
  const auto orders = numbered_orders(0, 10);
  for (const ClientMessage& order : orders) network.send(order);
  EXPECT_EQ(peer.take_sent(), orders);
  EXPECT_TRUE(peer.take_sent().empty());
}

TEST(InMemoryNetwork, DeliveredMessagesAreDrainedInOrderWithoutWaiting) {
  auto [network, peer] = Network::in_memory();
  EXPECT_FALSE(network.try_receive());
  ASSERT_TRUE(peer.deliver(msg::Error{"one"}));
  ASSERT_TRUE(peer.deliver(msg::Pong{}));
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Error{"one"}));
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Pong{}));
  EXPECT_FALSE(network.try_receive());
}

TEST(InMemoryNetwork, IncomingQueueHoldsExactlyItsCapacity) {
  auto [network, peer] = Network::in_memory();
  for (size_t i = 0; i < Network::kQueueCapacity; ++i) ASSERT_TRUE(peer.deliver(msg::Error{std::to_string(i)})) << i;
  EXPECT_FALSE(peer.deliver(msg::Error{"one too many"}));
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Error{"0"}));
  EXPECT_TRUE(peer.deliver(msg::Error{"room again"}));
}

// The byte bound: below it any message joins, however large; at it none does until the drain takes
// the queue below it again.
TEST(InMemoryNetwork, IncomingQueueStopsAtItsByteBoundAndTakesAnyMessageBelowIt) {
  constexpr size_t kBound = Network::kQueueByteCapacity;
  struct Case {
    const char* name;
    std::vector<size_t> held;  // wire sizes delivered first, all of which get in
    bool one_more_gets_in;
  };
  const Case cases[] = {
      {"one byte below the bound", {kBound - 1}, true},
      {"exactly at the bound", {kBound / 2, kBound / 2}, false},
      {"past it by the last message", {kBound - 1, Network::kMaxMessageBytes}, false},
      {"the largest message alone", {Network::kMaxMessageBytes}, false},
  };
  for (const Case& c : cases) {
    auto [network, peer] = Network::in_memory();
    for (size_t bytes : c.held) ASSERT_TRUE(peer.deliver(msg::Pong{}, bytes)) << c.name;
    EXPECT_EQ(peer.deliver(msg::Error{"one more"}, 1), c.one_more_gets_in) << c.name;
    // Once drained, the queue takes messages again.
    while (network.try_receive()) {
    }
    EXPECT_TRUE(peer.deliver(msg::Error{"after the drain"}, kBound - 1)) << c.name;
    EXPECT_EQ(network.try_receive(), ServerMessage(msg::Error{"after the drain"})) << c.name;
  }
}

TEST(InMemoryNetwork, SendPastCapacityWaitsUntilOneIsTaken) {
  auto [network, peer] = Network::in_memory();
  const auto orders = numbered_orders(0, Network::kQueueCapacity + 1);
  for (size_t i = 0; i < Network::kQueueCapacity; ++i) network.send(orders[i]);

  std::atomic<bool> returned{false};
  std::thread last([&, &net = network] {
    net.send(orders.back());
    returned = true;
  });
  EXPECT_TRUE(test::holds_within([&net = network] { return net.backlog().send_waiting; }, 10s))
      << "the send past capacity never waited";
  EXPECT_FALSE(returned) << "the send past capacity returned while it waited";

  auto taken = peer.take_sent();
  last.join();
  EXPECT_TRUE(returned);
  for (ClientMessage& message : peer.take_sent()) taken.push_back(std::move(message));
  EXPECT_EQ(taken, orders);
}

TEST(InMemoryNetwork, ClosingWakesAWaitingSendAndDiscardsLaterOnes) {
  auto [network, peer] = Network::in_memory();
  const auto orders = numbered_orders(0, Network::kQueueCapacity);
  for (const ClientMessage& order : orders) network.send(order);

  std::thread waiting([&net = network] { net.send(msg::Ping{}); });
  EXPECT_TRUE(test::holds_within([&net = network] { return net.backlog().send_waiting; }, 10s));
  peer.close();
  waiting.join();
  // Far more than the queue holds: each would wait forever if it were not discarded.
  for (const ClientMessage& order : numbered_orders(1000, 1000)) network.send(order);
  EXPECT_EQ(peer.take_sent(), orders);
}

TEST(InMemoryNetwork, ClosingKeepsWhatWasDeliveredUntilDrained) {
  auto [network, peer] = Network::in_memory();
  ASSERT_TRUE(peer.deliver(msg::Error{"last words"}));
  peer.close();
  EXPECT_FALSE(peer.deliver(msg::Pong{}));
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Error{"last words"}));
  EXPECT_FALSE(network.try_receive());
}

// The end comes after every message delivered before it, once. Orders the writer never took are
// refused then, each with a line of its own, and so is every order after it: none is lost in silence.
TEST(InMemoryNetwork, TheEndComesLastOnceAndRefusesWhatWasNeverWritten) {
  auto [network, peer] = Network::in_memory();
  ASSERT_TRUE(peer.step(ConnectStep::Upgrading));
  ASSERT_TRUE(peer.deliver(msg::Pong{}));
  network.send(msg::Ping{});
  network.send(msg::CheckPlayer{});
  peer.end({EndCause::Reset, "the connection was reset"});
  EXPECT_EQ(network.take_end(), std::nullopt) << "not before the message ahead of it";
  EXPECT_TRUE(network.take_refused().empty());

  test::StderrLines log;
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Pong{}));
  EXPECT_EQ(network.step(), ConnectStep::Upgrading);
  EXPECT_EQ(network.try_receive(), std::nullopt);
  EXPECT_EQ(network.take_end(), (ConnectionEnd{EndCause::Reset, "the connection was reset"}));
  EXPECT_EQ(network.take_end(), std::nullopt);
  network.send(msg::GetMyColonists{});
  const std::vector<std::string> refused{"[client] Not sent: the connection is lost: \"Ping\"",
                                         "[client] Not sent: the connection is lost: \"CheckPlayer\"",
                                         "[client] Not sent: the connection is lost: \"GetMyColonists\""};
  EXPECT_EQ(network.take_refused(), refused);
  EXPECT_TRUE(network.take_refused().empty());
  EXPECT_EQ(log.lines(), refused);
  EXPECT_TRUE(peer.take_sent().empty());
}

TEST(InMemoryNetwork, DroppingTheNetworkClosesBothQueues) {
  auto pair = Network::in_memory();
  NetworkTestPeer peer = std::move(pair.second);
  pair.first.send(msg::Ping{});
  { const Network dropped = std::move(pair.first); }
  EXPECT_FALSE(peer.deliver(msg::Pong{}));
  EXPECT_TRUE(peer.take_sent().empty());
}

TEST(InMemoryNetwork, AssigningOverANetworkDropsTheOldOne) {
  auto [network, old_peer] = Network::in_memory();
  auto [replacement, new_peer] = Network::in_memory();
  network = std::move(replacement);
  EXPECT_FALSE(old_peer.deliver(msg::Pong{}));
  ASSERT_TRUE(new_peer.deliver(msg::Pong{}));
  EXPECT_EQ(network.try_receive(), ServerMessage(msg::Pong{}));
  network.send(msg::Ping{});
  EXPECT_EQ(new_peer.take_sent(), std::vector<ClientMessage>{msg::Ping{}});
}

}  // namespace
}  // namespace qm
