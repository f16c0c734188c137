// Turning the server address a player typed into a WebSocket URL.
#include "net/ws_url.hpp"

#include "address_text.hpp"
#include "base/text.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace qm {
namespace {

// The player's own machine or private network, where a server is reached without TLS.
bool is_local_host(std::string_view host) {
  // The address parsers are given the bare literal, so "[::1]" is tested as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (equals_ignoring_ascii_case(host, "localhost")) return true;
  if (const auto v4 = parse_ipv4(host)) {
    const auto& o = *v4;
    return o[0] == 10 || o[0] == 127 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
  }
  if (const auto v6 = parse_ipv6(host)) {
    const auto& b = *v6;
    static constexpr std::array<uint8_t, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The mask drops the lowest bit, so first bytes FC and FD both match (fc00::/7).
    const bool unique_local = (b[0] & 0xFE) == 0xFC;
    // Only the top two bits of the second byte count, so fe80 to febf match (fe80::/10).
    const bool link_local = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
    return b == kLoopback || unique_local || link_local;
  }
  return false;
}

// An IPv6 literal typed without brackets gets them in the URL: "ws://::1:8080/" would put the
// port inside the address.
std::string url(std::string_view scheme, std::string_view host, std::optional<uint16_t> port, std::string_view path) {
  // A colon in the host can only mean IPv6 here, as the port is passed separately. A host that
  // already has its brackets does not get a second pair.
  const bool bracket = host.find(':') != std::string_view::npos && host.front() != '[';
  std::string out;
  // 2 is for the brackets, 6 for a colon and up to five digits, as in ":65535".
  out.reserve(scheme.size() + host.size() + 2 + 6 + path.size());
  out += scheme;
  if (bracket) out += '[';
  out += host;
  if (bracket) out += ']';
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  out += path.empty() ? std::string_view("/") : path;
  return out;
}

}  // namespace

std::string_view message_of(ServerAddressError error) {
  switch (error) {
    case ServerAddressError::Empty: return "server address is empty";
    case ServerAddressError::InvalidHost: return "invalid server host";
    case ServerAddressError::InvalidPort: return "invalid port";
  }
  return "invalid server host";
}

// Splits at the first slash outside brackets and leaves that slash in the path: "[::1]:8080/play"
// gives "[::1]:8080" and "/play". Without such a slash the path is empty.
AuthorityAndPath split_authority_and_path(std::string_view text) {
  // Only ASCII bytes matter here, and UTF-8 never uses them inside a longer sequence, so walking
  // bytes is walking code points.
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      // depth is unsigned, so a stray "]" must not take it below zero, or no later slash would
      // split the text.
      if (depth > 0) --depth;
    } else if (c == '/' && depth == 0) {
      return {text.substr(0, i), text.substr(i)};
    }
  }
  return {text, {}};
}

std::variant<HostPort, ServerAddressError> parse_host_port(std::string_view authority) {
  const auto read = read_host_port(authority);
  if (const auto* error = std::get_if<HostPortError>(&read)) {
    return *error == HostPortError::Port ? ServerAddressError::InvalidPort : ServerAddressError::InvalidHost;
  }
  const HostAndPort& parts = std::get<HostAndPort>(read);
  return HostPort{parts.host, parts.port};
}

std::variant<std::string, ServerAddressError> server_url_from_input(std::string_view typed) {
  const std::string_view text = trim_white_space(typed);
  if (text.empty()) return ServerAddressError::Empty;

  // A WebSocket URL is returned as typed, apart from the trimmed white space: its host and port
  // are not checked and no default port is added.
  if (starts_with_ignoring_ascii_case(text, "ws://") || starts_with_ignoring_ascii_case(text, "wss://")) {
    return std::string(text);
  }

  std::string_view scheme = "ws://";
  std::string_view rest = text;
  bool explicit_scheme = true;
  if (starts_with_ignoring_ascii_case(text, "http://")) {
    rest.remove_prefix(7);
  } else if (starts_with_ignoring_ascii_case(text, "https://")) {
    scheme = "wss://";
    rest.remove_prefix(8);
  } else {
    explicit_scheme = false;
  }

  const AuthorityAndPath parts = split_authority_and_path(rest);
  const auto parsed = parse_host_port(parts.authority);
  if (const auto* error = std::get_if<ServerAddressError>(&parsed)) return *error;
  const HostPort& host_port = std::get<HostPort>(parsed);

  if (explicit_scheme) return url(scheme, host_port.host, host_port.port, parts.path);
  if (is_local_host(host_port.host)) return url("ws://", host_port.host, host_port.port.value_or(8080), parts.path);
  return url("wss://", host_port.host, host_port.port, parts.path);
}

}  // namespace qm
