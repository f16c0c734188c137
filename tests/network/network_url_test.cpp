// A Network is given a URL as text; this is what opening the connection reads from it.
#include "network_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace qm {
namespace {

TEST(ParseWebSocketUrl, ReadsHostPortHostHeaderAndTarget) {
  struct Case {
    std::string_view url;
    bool tls;
    std::string_view host, port, host_header, target;
  };
  // A missing or empty port becomes 80 or 443 and stays out of the Host header, while a written
  // one appears there even when it is the default: "h:0080" gives port "80" and header "h:80".
  // IPv6 brackets are dropped from the host but kept in the header, and a query without a path
  // gets a leading slash.
  const Case cases[] = {
      {"ws://127.0.0.1:8080/", false, "127.0.0.1", "8080", "127.0.0.1:8080", "/"},
      {"wss://Game.Example.org", true, "Game.Example.org", "443", "Game.Example.org", "/"},
      {"WS://h", false, "h", "80", "h", "/"},
      {"wSs://h:9443/a/b?c=d&e", true, "h", "9443", "h:9443", "/a/b?c=d&e"},
      {"ws://h?x=1", false, "h", "80", "h", "/?x=1"},
      {"ws://[::1]:9/p", false, "::1", "9", "[::1]:9", "/p"},
      {"wss://[fe80::1]", true, "fe80::1", "443", "[fe80::1]", "/"},
      {"ws://h:/", false, "h", "80", "h", "/"},
      {"ws://h:0080/", false, "h", "80", "h:80", "/"},
      // A request line cannot carry these bytes as they are.
      {"ws://h/a b/\xc3\xbc\"", false, "h", "80", "h", "/a%20b/%C3%BC%22"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_websocket_url(c.url);
    // The message after the assertion is evaluated only on failure, when the variant does hold the
    // error text. On success that std::get would throw.
    ASSERT_TRUE(std::holds_alternative<WebSocketTarget>(parsed)) << c.url << ": " << std::get<std::string>(parsed);
    const auto& t = std::get<WebSocketTarget>(parsed);
    EXPECT_EQ(t.tls, c.tls) << c.url;
    EXPECT_EQ(t.host, c.host) << c.url;
    EXPECT_EQ(t.port, c.port) << c.url;
    EXPECT_EQ(t.host_header, c.host_header) << c.url;
    EXPECT_EQ(t.target, c.target) << c.url;
  }
}

TEST(ParseWebSocketUrl, SaysWhyAUrlCannotBeOpened) {
  struct Case {
    std::string_view url;
    std::string_view reason;
  };
  // Several rows pin down which reason wins. "ws:/h" lacks a slash and counts as a scheme error,
  // text after the closing bracket as an address error, and "user:secret@h" is reported as
  // credentials, not as a bad port. 99999 lies above the largest port, 65535, and a sign as in
  // "+80" is refused too.
  const Case cases[] = {
      {"http://h/", "URL scheme not supported"},
      {"ws:/h", "URL scheme not supported"},
      {"", "URL scheme not supported"},
      {"ws://", "no host name in the URL"},
      {"ws://:80/", "no host name in the URL"},
      {"ws://anything at all", "invalid host name"},
      {"ws://h\xc3\xa9/", "invalid host name"},
      {"ws://[::1/", "invalid IPv6 address"},
      {"ws://[zz]/", "invalid IPv6 address"},
      {"ws://[::1]x/", "invalid IPv6 address"},
      {"ws://[fe80::1%25eth0]/", "invalid IPv6 address"},
      {"ws://h:99999/", "invalid port number"},
      {"ws://h:8x/", "invalid port number"},
      {"ws://h:+80/", "invalid port number"},
      {"ws://user:secret@h/", "credentials in the URL are not supported"},
      {"ws://h/#part", "WebSocket URLs cannot have a fragment"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_websocket_url(c.url);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.url;
    // The reasons are compared word for word, so rewording one in the parser means changing it
    // here.
    EXPECT_EQ(std::get<std::string>(parsed), c.reason) << c.url;
  }
}

}  // namespace
}  // namespace qm
