// Reading the ws:// or wss:// URL a Network is given into what opening the connection needs.
#include "connection_target.hpp"

#include "address_text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qm {
namespace {

// RFC 3986 reg-name without percent-encoding: what a resolver can be asked for.
bool is_host_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Bytes that cannot stand in an HTTP request line as they are (the URL standard's path set).
bool needs_percent_encoding(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string request_target(std::string_view path_and_query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (path_and_query.empty() || path_and_query.front() != '/') out += '/';
  for (char c : path_and_query) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_percent_encoding(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::variant<ConnectionTarget, std::string> parse_connection_target(std::string_view url) {
  ConnectionTarget result;
  std::string_view rest;
  if (starts_with_ignoring_ascii_case(url, "ws://")) {
    rest = url.substr(5);
  } else if (starts_with_ignoring_ascii_case(url, "wss://")) {
    result.tls = true;
    rest = url.substr(6);
  } else {
    return std::string("URL scheme not supported");
  }
  // RFC 6455 forbids fragments in WebSocket URIs.
  if (rest.find('#') != std::string_view::npos) return std::string("WebSocket URLs cannot have a fragment");

  const size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path_and_query = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return std::string("credentials in the URL are not supported");

  std::string_view host;
  std::string_view written_host;  // with its brackets
  std::string_view port_text;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || !parse_ipv6(authority.substr(1, close - 1))) {
      return std::string("invalid IPv6 address");
    }
    host = authority.substr(1, close - 1);
    written_host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::string("invalid IPv6 address");
      has_port = true;
      port_text = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    written_host = host;
    if (colon != std::string_view::npos) {
      has_port = true;
      port_text = authority.substr(colon + 1);
    }
    if (host.empty()) return std::string("no host name in the URL");
    for (char c : host) {
      if (!is_host_name_char(c)) return std::string("invalid host name");
    }
  }

  // Read exactly as the title screen reads ports ("+80" and "0080" are 80; "", "-1" and " 80" are
  // refused), so no URL it made from a typed address fails here for its port.
  uint16_t port = result.tls ? 443 : 80;
  if (has_port) {
    const std::optional<uint16_t> named = parse_port(port_text);
    if (!named) return std::string("invalid port number");
    port = *named;
  }

  result.host = std::string(host);
  result.port = std::to_string(port);
  result.host_header = std::string(written_host);
  if (has_port) result.host_header += ":" + result.port;
  result.target = request_target(path_and_query);
  return result;
}

}  // namespace qm
