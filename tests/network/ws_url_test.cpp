// The typed server address becomes the URL the network worker opens, or one of three errors.
#include "net/ws_url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qm {
namespace {

// Folds both alternatives into one string, so a table row can hold a URL or an error's text in the
// same column and be checked with a single comparison. The error is looked for first; once get_if
// has found none, the variant holds the string and std::get cannot throw.
std::string outcome(const std::variant<std::string, ServerAddressError>& result) {
  if (const auto* error = std::get_if<ServerAddressError>(&result)) return std::string(message_of(*error));
  return std::get<std::string>(result);
}

// Both views point at string literals, which live as long as the program, so gtest may keep and
// copy the rows freely. In a literal with a hex escape, the next character must not be a hex
// digit, or the escape would swallow it: "host\x85/" works because the slash ends it.
struct UrlCase {
  std::string_view typed;
  std::string_view expected;  // the URL, or the error's text
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// UrlCase. Without it a failing row would be shown as the raw bytes of its two views instead of
// the address typed.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class ServerUrlFromInput : public testing::TestWithParam<UrlCase> {};

// Runs once for each row of the table below as a test of its own, so one failing address does not
// keep the others from being checked.
TEST_P(ServerUrlFromInput, GivesUrlOrError) {
  EXPECT_EQ(outcome(server_url_from_input(GetParam().typed)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AddressTable, ServerUrlFromInput,
    testing::Values(
        UrlCase{"", "server address is empty"}, UrlCase{" \t\r\n", "server address is empty"},
        // U+3000 IDEOGRAPHIC SPACE and U+00A0 NO-BREAK SPACE are Unicode white space.
        UrlCase{"\u3000\u00a0", "server address is empty"}, UrlCase{"\u3000 localhost\u00a0", "ws://localhost:8080/"},
        // A stray byte that is no UTF-8 is kept, not mistaken for U+0085 or U+00A0.
        UrlCase{"host\x85", "wss://host\x85/"}, UrlCase{"127.0.0.1", "ws://127.0.0.1:8080/"},
        UrlCase{"  127.0.0.1  ", "ws://127.0.0.1:8080/"}, UrlCase{"localhost:9000/game", "ws://localhost:9000/game"},
        UrlCase{"LOCALHOST", "ws://LOCALHOST:8080/"}, UrlCase{"[::1]", "ws://[::1]:8080/"},
        UrlCase{"[fd00::5]:7000/x", "ws://[fd00::5]:7000/x"}, UrlCase{"10.1.2.3:4000", "ws://10.1.2.3:4000/"},
        UrlCase{"172.31.0.1", "ws://172.31.0.1:8080/"}, UrlCase{"172.16.0.1", "ws://172.16.0.1:8080/"},
        UrlCase{"192.168.1.1", "ws://192.168.1.1:8080/"}, UrlCase{"172.32.0.1", "wss://172.32.0.1/"},
        UrlCase{"172.15.0.1", "wss://172.15.0.1/"}, UrlCase{"169.254.1.1", "wss://169.254.1.1/"},
        UrlCase{"192.169.0.1", "wss://192.169.0.1/"}, UrlCase{"203.0.113.7", "wss://203.0.113.7/"},
        UrlCase{"203.0.113.7:9443", "wss://203.0.113.7:9443/"},
        // Only dotted decimal counts as IPv4: these are host names, so not local.
        UrlCase{"127.1", "wss://127.1/"}, UrlCase{"0x7f.0.0.1", "wss://0x7f.0.0.1/"},
        UrlCase{"010.0.0.1", "wss://010.0.0.1/"}, UrlCase{"127.0.0.1.", "wss://127.0.0.1./"},
        UrlCase{"[fe80::1]", "ws://[fe80::1]:8080/"}, UrlCase{"[febf::1]", "ws://[febf::1]:8080/"},
        UrlCase{"[fec0::1]", "wss://[fec0::1]/"}, UrlCase{"[fc00::1]", "ws://[fc00::1]:8080/"},
        UrlCase{"[fe00::1]", "wss://[fe00::1]/"}, UrlCase{"[2001:db8::1]:443", "wss://[2001:db8::1]:443/"},
        UrlCase{"[::ffff:127.0.0.1]", "wss://[::ffff:127.0.0.1]/"}, UrlCase{"[]", "wss://[]/"},
        // An IPv6 literal typed without brackets is bracketed in the URL so its port stays apart.
        UrlCase{"::1", "ws://[::1]:8080/"}, UrlCase{"fe80::1/x", "ws://[fe80::1]:8080/x"},
        UrlCase{"2001:db8::1", "wss://[2001:db8::1]/"}, UrlCase{"http://::1", "ws://[::1]/"},
        UrlCase{"game.example.org", "wss://game.example.org/"},
        UrlCase{"game.example.org:+8443/a/b?c=d", "wss://game.example.org:8443/a/b?c=d"},
        UrlCase{"host:0", "wss://host:0/"}, UrlCase{"host:00080", "wss://host:80/"},
        UrlCase{"HTTP://Host:81/x", "ws://Host:81/x"}, UrlCase{"https://Host", "wss://Host/"},
        UrlCase{"http://localhost", "ws://localhost/"}, UrlCase{"hTTpS://10.0.0.1:5/p", "wss://10.0.0.1:5/p"},
        UrlCase{"ws://anything at all", "ws://anything at all"}, UrlCase{"WSS://Host:1/x ", "WSS://Host:1/x"},
        UrlCase{"ws:/", "invalid port"}, UrlCase{"http:/", "invalid port"}, UrlCase{"host:", "invalid port"},
        UrlCase{"host:70000", "invalid port"}, UrlCase{"host:65536", "invalid port"},
        UrlCase{"host:65535", "wss://host:65535/"}, UrlCase{"host:-1", "invalid port"},
        UrlCase{"host:+", "invalid port"}, UrlCase{"host:-", "invalid port"}, UrlCase{"host:++1", "invalid port"},
        UrlCase{"host:99999999999", "invalid port"}, UrlCase{"[::1]:+80", "ws://[::1]:80/"},
        UrlCase{"[::1]:065535", "ws://[::1]:65535/"}, UrlCase{"[::1]: 80", "invalid port"},
        UrlCase{"[::1]:-1", "invalid port"}, UrlCase{"host:1 ", "wss://host:1/"}, UrlCase{"host: 1", "invalid port"},
        UrlCase{":80", "invalid server host"}, UrlCase{":x", "invalid port"}, UrlCase{"[::1", "invalid server host"},
        UrlCase{"[::1]x", "invalid server host"}, UrlCase{"[::1]:", "invalid port"},
        UrlCase{"a:b:c", "invalid server host"}, UrlCase{"/path", "invalid server host"},
        UrlCase{"https:///x", "invalid server host"}, UrlCase{"http://a:b:c", "invalid server host"},
        UrlCase{"[::1]:80/a:b", "ws://[::1]:80/a:b"}, UrlCase{"[::1]:8o", "invalid port"}));

struct SplitCase {
  std::string_view text;
  std::string_view authority;
  std::string_view path;
};

// A slash splits only at bracket depth 0. In "[[x]/y]/z" the depth rises to 2, is 1 at the first
// slash, which is passed over, and 0 at the second, which starts the path. The path keeps its
// slash, so "host/" and "host" give different results.
TEST(SplitAuthorityAndPath, SplitsAtFirstSlashOutsideBrackets) {
  const SplitCase cases[] = {
      {"", "", ""},
      {"host", "host", ""},
      {"host/", "host", "/"},
      {"host:1/a/b", "host:1", "/a/b"},
      {"/a", "", "/a"},
      {"[a/b]/c", "[a/b]", "/c"},
      {"[[x]/y]/z", "[[x]/y]", "/z"},
      {"]]/x", "]]", "/x"},  // a "]" at depth 0 does not go negative
      {"][/x", "][/x", ""},  // the "[" opens a bracket that never closes
      {"h\xc3\xa9/\xc3\xa9", "h\xc3\xa9", "/\xc3\xa9"},
  };
  for (const SplitCase& c : cases) {
    const AuthorityAndPath parts = split_authority_and_path(c.text);
    EXPECT_EQ(parts.authority, c.authority) << c.text;
    EXPECT_EQ(parts.path, c.path) << c.text;
    // Both parts are slices of the input, not copies.
    if (!c.text.empty()) {
      // Comparing views compares characters only, so an equal copy would pass the checks above;
      // the address tells them apart. For "/a" the authority is empty and must still point at the
      // start of the text.
      EXPECT_EQ(parts.authority.data(), c.text.data()) << c.text;
    }
  }
}

TEST(ParseHostPort, HostIsASliceAndPortIsOptional) {
  struct Case {
    std::string_view authority;
    std::string_view host;
    // No value means that no port was typed, which differs from a typed port of 0.
    std::optional<uint16_t> port;
  };
  // One colon separates host and port, but with two or more outside brackets the whole text is the
  // host: the final 8 of "1:2:3:4:5:6:7:8" is its last group, not a port. What stands inside
  // brackets is not checked here, as "[x]:+7" shows.
  const Case cases[] = {
      {"h", "h", std::nullopt},
      {"h:1", "h", 1},
      {"[::1]", "[::1]", std::nullopt},
      {"[::1]:65535", "[::1]", 65535},
      {"[x]:+7", "[x]", 7},
      {"::", "::", std::nullopt},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8", std::nullopt},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = parse_host_port(c.authority);
    // Has to be an ASSERT: std::get below would throw if the result held an error.
    ASSERT_TRUE(std::holds_alternative<HostPort>(result)) << c.authority;
    const HostPort& hp = std::get<HostPort>(result);
    EXPECT_EQ(hp.host, c.host) << c.authority;
    // The host begins where the authority begins, so a bracketed host keeps its opening bracket.
    EXPECT_EQ(hp.host.data(), c.authority.data()) << c.authority;
    EXPECT_EQ(hp.port, c.port) << c.authority;
  }
}

// With two or more colons the whole authority must be RFC 4291 text: no brackets, no zone, no port.
TEST(ParseHostPort, BareIpv6MustBeExactlyAnAddress) {
  const std::string_view accepted[] = {"::",
                                       "::1",
                                       "1::",
                                       "fe80::1",
                                       "1:2:3:4:5:6:7:8",
                                       "1:2:3:4:5:6:1.2.3.4",
                                       "::ffff:1.2.3.4",
                                       "ABCD:ef01::",
                                       "0:0:0:0:0:0:0:1"};
  // Among the rules broken here are nine groups, a second "::", a group of five digits, a quad
  // with three parts, a quad part with a leading zero and a quad that is not at the end.
  const std::string_view rejected[] = {"1:2:3:4:5:6:7:8:9",
                                       ":::",
                                       "1::2::3",
                                       "fe80::1%eth0",
                                       "12345::1",
                                       "::1.2.3",
                                       "g::1",
                                       "::1:",
                                       ":1:2",
                                       "::1.2.3.04",
                                       "1.2.3.4::",
                                       "::1]",
                                       "fe80::1%25eth0",
                                       "0:0:0:0:0:0:0:0:0"};
  for (std::string_view text : accepted) {
    EXPECT_TRUE(std::holds_alternative<HostPort>(parse_host_port(text))) << text;
  }
  for (std::string_view text : rejected) {
    const auto result = parse_host_port(text);
    ASSERT_TRUE(std::holds_alternative<ServerAddressError>(result)) << text;
    // The error must blame the host even where the text ends in a colon: "::1:" is a bad host,
    // while "host:" in the table above is a bad port, because only a single colon introduces one.
    EXPECT_EQ(std::get<ServerAddressError>(result), ServerAddressError::InvalidHost) << text;
  }
}

}  // namespace
}  // namespace qm
