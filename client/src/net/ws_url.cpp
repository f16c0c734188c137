// Turning the server address a player typed into a WebSocket URL.
#include "net/ws_url.hpp"

#include "address_text.hpp"
#include "base/text.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace qm {
namespace {

// The player's own machine or private network, where a server is reached without TLS.
bool is_local_host(std::string_view host) {
  if (equals_ignoring_ascii_case(host, "localhost")) return true;
  if (const auto v4 = parse_ipv4(host)) {
    const auto& o = *v4;
    return o[0] == 10 || o[0] == 127 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
  }
  if (const auto v6 = parse_ipv6(host)) {
    const auto& b = *v6;
    static constexpr std::array<uint8_t, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const bool unique_local = (b[0] & 0xFE) == 0xFC;
    const bool link_local = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
    return b == kLoopback || unique_local || link_local;
  }
  return false;
}

std::string url(std::string_view scheme, std::string_view host, std::optional<uint16_t> port, std::string_view path) {
  std::string out;
  out.reserve(scheme.size() + host.size() + 6 + path.size() + 1);
  out += scheme;
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  if (path.empty() || path.front() != '/') out += '/';
  out += path;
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

std::variant<std::string, ServerAddressError> server_url_from_input(std::string_view typed) {
  const std::string_view text = trim_white_space(typed);
  if (text.empty()) return ServerAddressError::Empty;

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

  const size_t end = authority_end(rest);
  std::string authority(rest.substr(0, end));
  const std::string_view path = rest.substr(end);
  // An IPv6 literal typed without brackets gets them: "ws://::1:8080/" would put the port inside the
  // address.
  if (parse_ipv6(authority)) authority = "[" + authority + "]";
  const auto read = read_authority(authority);
  if (const auto* error = std::get_if<AuthorityError>(&read)) {
    return *error == AuthorityError::InvalidPort ? ServerAddressError::InvalidPort : ServerAddressError::InvalidHost;
  }
  const Authority& parts = std::get<Authority>(read);

  if (explicit_scheme) return url(scheme, parts.written_host, parts.port, path);
  if (is_local_host(parts.host)) return url("ws://", parts.written_host, parts.port.value_or(8080), path);
  return url("wss://", parts.written_host, parts.port, path);
}

}  // namespace qm
