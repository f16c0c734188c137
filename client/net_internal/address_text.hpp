// The small readings a server address is made of: ASCII letter case, IP literals and port numbers.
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

// The host and port of an address's authority, read one way for a typed address and for a URL:
// "[...]" with an optional ":port" after the "]", "host" or "host:port" with one colon (the port is
// judged before the host is found missing), or a bare IPv6 address with two or more colons and no
// port. The host is a slice of `authority`, brackets kept.
struct HostAndPort {
  std::string_view host;
  std::optional<uint16_t> port;
};
enum class HostPortError : uint8_t { Host, Port };
std::variant<HostAndPort, HostPortError> read_host_port(std::string_view authority);

}  // namespace qm
