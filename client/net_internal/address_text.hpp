// The small readings a server address is made of: ASCII letter case, IP literals, port numbers, and
// the host and port of an address, read one way for a typed address and for a URL alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qm {

char ascii_lower(char c);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// Dotted decimal only: exactly four decimal octets, none with a leading zero ("127.1" and
// "010.0.0.1" are host names, not addresses).
std::optional<std::array<uint8_t, 4>> parse_ipv4(std::string_view text);

// The text forms of RFC 4291 section 2.2, without brackets and without a zone index.
std::optional<std::array<uint8_t, 16>> parse_ipv6(std::string_view text);

bool is_ip_literal(std::string_view text);

// A decimal number from 0 to 65535, optionally after one "+". The title screen and the worker both
// read ports with this, so an address one of them accepts the other does too.
std::optional<uint16_t> parse_port(std::string_view text);

enum class AuthorityError : uint8_t { NoHost, InvalidHostName, InvalidIpv6, InvalidPort };

struct Authority {
  std::string_view host;          // for resolving: an IPv6 literal without its brackets
  std::string_view written_host;  // as written, an IPv6 literal in brackets
  std::optional<uint16_t> port;   // none when the address names none
};

// The host and port of "host", "host:port", "[ipv6]" or "[ipv6]:port". A host name holds only what a
// resolver can be asked for (RFC 3986 reg-name, no percent-encoding). The port is judged before the
// host, so ":x" is a bad port rather than a missing host. Both fields are slices of `authority`.
std::variant<Authority, AuthorityError> read_authority(std::string_view authority);

// Where an address's authority ends: at its path or query.
size_t authority_end(std::string_view after_scheme);

}  // namespace qm
