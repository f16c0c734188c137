// Reading the ws:// or wss:// URL a Network is given into what opening the connection needs.
#include "connection_target.hpp"

#include "address_text.hpp"

#include <cstddef>

namespace qm {
namespace {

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

  const size_t end = authority_end(rest);
  const std::string_view authority = rest.substr(0, end);
  const std::string_view path_and_query = rest.substr(end);
  if (authority.find('@') != std::string_view::npos) return std::string("credentials in the URL are not supported");

  const auto read = read_authority(authority);
  if (const auto* error = std::get_if<AuthorityError>(&read)) {
    switch (*error) {
      case AuthorityError::NoHost: return std::string("no host name in the URL");
      case AuthorityError::InvalidHostName: return std::string("invalid host name");
      case AuthorityError::InvalidIpv6: return std::string("invalid IPv6 address");
      case AuthorityError::InvalidPort: return std::string("invalid port number");
    }
  }
  const Authority& parts = std::get<Authority>(read);
  result.host = std::string(parts.host);
  result.port = std::to_string(parts.port.value_or(result.tls ? 443 : 80));
  result.host_header = std::string(parts.written_host);
  if (parts.port) result.host_header += ":" + result.port;
  result.target = request_target(path_and_query);
  return result;
}

}  // namespace qm
