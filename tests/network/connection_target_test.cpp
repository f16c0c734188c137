// A Network is given a URL as text; this is what opening the connection reads from it.
#include "connection_target.hpp"
#include "net/ws_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace qm {
namespace {

TEST(ParseConnectionTarget, ReadsHostPortHostHeaderAndTarget) {
  struct Case {
    std::string_view url;
    bool tls;
    // The port is compared as text in plain decimal, so 0080 and +80 are both expected as "80".
    // Without a port in the URL it is 80 for ws and 443 for wss.
    std::string_view host, port, host_header, target;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:8080/", false, "127.0.0.1", "8080", "127.0.0.1:8080", "/"},
      {"wss://Game.Example.org", true, "Game.Example.org", "443", "Game.Example.org", "/"},
      {"WS://h", false, "h", "80", "h", "/"},
      {"wSs://h:9443/a/b?c=d&e", true, "h", "9443", "h:9443", "/a/b?c=d&e"},
      {"ws://h?x=1", false, "h", "80", "h", "/?x=1"},
      {"ws://[::1]:9/p", false, "::1", "9", "[::1]:9", "/p"},
      {"wss://[fe80::1]", true, "fe80::1", "443", "[fe80::1]", "/"},
      {"ws://h:0080/", false, "h", "80", "h:80", "/"},
      // Ports read as the title screen reads them; the Host header carries the number, not the text.
      {"ws://h:+80/", false, "h", "80", "h:80", "/"},
      {"wss://[::1]:+0/", true, "::1", "0", "[::1]:0", "/"},
      {"ws://h:65535", false, "h", "65535", "h:65535", "/"},
      {"ws://h:0", false, "h", "0", "h:0", "/"},
      // A request line cannot carry these bytes as they are.
      {"ws://h/a b/\xc3\xbc\"", false, "h", "80", "h", "/a%20b/%C3%BC%22"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_connection_target(c.url);
    // The streamed message is evaluated only when the assertion fails, so std::get<std::string> is
    // not reached for a parsed target, where it would throw std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<ConnectionTarget>(parsed)) << c.url << ": " << std::get<std::string>(parsed);
    const auto& t = std::get<ConnectionTarget>(parsed);
    EXPECT_EQ(t.tls, c.tls) << c.url;
    EXPECT_EQ(t.host, c.host) << c.url;
    EXPECT_EQ(t.port, c.port) << c.url;
    EXPECT_EQ(t.host_header, c.host_header) << c.url;
    EXPECT_EQ(t.target, c.target) << c.url;
  }
}

TEST(ParseConnectionTarget, SaysWhyAUrlCannotBeOpened) {
  struct Case {
    std::string_view url;
    std::string_view reason;
  };
  const Case cases[] = {
      {"http://h/", "URL scheme not supported"},
      {"ws:/h", "URL scheme not supported"},
      {"", "URL scheme not supported"},
      {"ws://", "no host name in the URL"},
      {"ws://:80/", "no host name in the URL"},
      {"ws://:x/", "invalid port number"},
      {"ws://anything at all", "invalid host name"},
      {"ws://h\xc3\xa9/", "invalid host name"},
      {"ws://[::1/", "invalid IPv6 address"},
      {"ws://[zz]/", "invalid IPv6 address"},
      {"ws://[::1]x/", "invalid IPv6 address"},
      {"ws://[fe80::1%25eth0]/", "invalid IPv6 address"},
      {"ws://h:99999/", "invalid port number"},
      {"ws://h:65536/", "invalid port number"},
      {"ws://h:8x/", "invalid port number"},
      {"ws://h:-1/", "invalid port number"},
      {"ws://h: 80/", "invalid port number"},
      {"ws://h:/", "invalid port number"},
      {"wss://[::1]:?q", "invalid port number"},
      {"ws://h:+/", "invalid port number"},
      {"ws://h:++80/", "invalid port number"},
      {"ws://user:secret@h/", "credentials in the URL are not supported"},
      {"ws://h/#part", "WebSocket URLs cannot have a fragment"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_connection_target(c.url);
    // This has to be an ASSERT: it leaves the test on a URL that parsed after all, before the
    // std::get below could throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.url;
    EXPECT_EQ(std::get<std::string>(parsed), c.reason) << c.url;
  }
}

// Whatever URL the title screen makes from a typed address, the worker opens, at the host and port
// the title screen read from it.
TEST(ParseConnectionTarget, OpensEveryUrlTheTitleScreenMakes) {
  struct Case {
    std::string_view typed;
    std::string_view host, port;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", "8080"},
      {"localhost:9000/game", "localhost", "9000"},
      {"LOCALHOST", "LOCALHOST", "8080"},
      {"[::1]", "::1", "8080"},
      {"::1", "::1", "8080"},
      {"fe80::1/x", "fe80::1", "8080"},
      {"2001:db8::1", "2001:db8::1", "443"},
      {"[fd00::5]:+07000/x?y=1", "fd00::5", "7000"},
      {"10.1.2.3:00000", "10.1.2.3", "0"},
      {"203.0.113.7:65535", "203.0.113.7", "65535"},
      {"game.example.org", "game.example.org", "443"},
      {"game.example.org:+8443/a/b?c=d", "game.example.org", "8443"},
      {"HTTP://Host:+81/x", "Host", "81"},
      {"https://Host", "Host", "443"},
      {"http://::1", "::1", "80"},
      {"ws://h:+80/", "h", "80"},
      {"WSS://Host:0443/x ", "Host", "443"},
  };
  for (const Case& c : cases) {
    const auto url = server_url_from_input(c.typed);
    ASSERT_TRUE(std::holds_alternative<std::string>(url)) << c.typed;
    // The URL goes from one function straight into the other, so the rows fix only where the
    // connection ends up. The URL's own spelling may change without breaking them; it shows only
    // in the failure message.
    const auto parsed = parse_connection_target(std::get<std::string>(url));
    ASSERT_TRUE(std::holds_alternative<ConnectionTarget>(parsed))
        << c.typed << " -> " << std::get<std::string>(url) << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<ConnectionTarget>(parsed).host, c.host) << c.typed;
    EXPECT_EQ(std::get<ConnectionTarget>(parsed).port, c.port) << c.typed;
  }
}

}  // namespace
}  // namespace qm
