// A connection that cannot be opened reaches the frame loop as one Error whose text says why, in the
// forms the title screen shows; the worker then ends and later sends are dropped.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "loopback_server.hpp"
#include "net/network.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using OpeningFailure = test::WorkerTest;

struct AnswerCase {
  std::string_view name;
  std::string answer;    // what the server writes after reading the upgrade request, then it hangs up
  std::string expected;  // the whole text, or its beginning when `whole` is false
  bool whole;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class UpgradeAnswer : public test::WorkerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(UpgradeAnswer, BecomesTheErrorText) {
  const AnswerCase& c = GetParam();
  LoopbackServer server;
  Network network = Network::connect(server.url(), "Ada");
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read_upgrade());
  if (!c.answer.empty()) {
    ASSERT_TRUE(peer->send_raw(c.answer));
  }
  peer->drop();

  const std::string text = test::error_text_within(network, 10s);
  if (c.whole) {
    EXPECT_EQ(text, c.expected);
  } else {
    EXPECT_TRUE(text.starts_with(c.expected)) << text;
    EXPECT_GT(text.size(), c.expected.size()) << "no inner text: " << text;
  }
  EXPECT_EQ(network.try_receive(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpgradeAnswer,
    testing::Values(
        AnswerCase{"not_found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "HTTP error: 404 Not Found",
                   true},
        AnswerCase{"reason_as_sent", "HTTP/1.1 503 Come Back Later\r\nContent-Length: 0\r\n\r\n",
                   "HTTP error: 503 Come Back Later", true},
        AnswerCase{"no_reason", "HTTP/1.1 403 \r\nContent-Length: 0\r\n\r\n", "HTTP error: 403 Forbidden", true},
        AnswerCase{"redirect_not_followed",
                   "HTTP/1.1 301 Moved Permanently\r\nLocation: ws://elsewhere/\r\nContent-Length: 0\r\n\r\n",
                   "HTTP error: 301 Moved Permanently", true},
        AnswerCase{"wrong_accept_key",
                   "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
                   "WebSocket protocol error: ", false},
        AnswerCase{"not_http", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "HTTP format error: ", false},
        AnswerCase{"header_too_large",
                   "HTTP/1.1 101 Switching Protocols\r\nX-Filler: " + std::string(16 * 1024, 'a') + "\r\n\r\n",
                   "Space limit exceeded: ", false},
        AnswerCase{"hung_up", "", "IO error: ", false}),
    [](const testing::TestParamInfo<AnswerCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(OpeningFailure, RefusedPortIsAnIoErrorAndLaterSendsAreDropped) {
  Network network = Network::connect("ws://127.0.0.1:" + std::to_string(test::refused_port()) + "/", "Ada");
  EXPECT_EQ(test::error_text_within(network, 10s), "IO error: Connection refused");
  // More than the queue holds: none may wait once the worker has gone.
  for (const ClientMessage& order : test::numbered_orders(0, 3 * Network::kQueueCapacity)) network.send(order);
  EXPECT_EQ(network.try_receive(), std::nullopt);
}

TEST_F(OpeningFailure, UnusableUrlIsAUrlError) {
  // Passed on unchanged by the address parsing: an explicit ws:// URL is used as typed.
  Network network = Network::connect("ws://anything at all", "Ada");
  EXPECT_EQ(test::error_text_within(network, 10s), "URL error: invalid host name");
}

}  // namespace
}  // namespace qm
