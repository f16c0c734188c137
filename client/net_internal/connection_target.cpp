// Reading the ws:// or wss:// URL a Network is given into what opening the connection needs.
#include "connection_target.hpp"

#include "address_text.hpp"

#include <algorithm>
#include <cstddef>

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

  const size_t authority_end = std::min(rest.find_first_of("/?"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path_and_query = rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return std::string("credentials in the URL are not supported");

  // Host and port are read as the title screen reads a typed address's, so that every URL it makes
  // opens at the host and port it read; a URL then asks more of the host than a typed address does.
  const auto read = read_host_port(authority);
  if (const auto* error = std::get_if<HostPortError>(&read)) {
    if (*error == HostPortError::Port) return std::string("invalid port number");
    if (authority.empty() || authority.front() == ':') return std::string("no host name in the URL");
    if (authority.front() == '[') return std::string("invalid IPv6 address");
    return std::string("invalid host name");
  }
  const HostAndPort& parts = std::get<HostAndPort>(read);
  std::string_view host = parts.host;
  if (host.front() == '[') {
    host = host.substr(1, host.size() - 2);
    if (!parse_ipv6(host)) return std::string("invalid IPv6 address");
  } else if (!std::all_of(host.begin(), host.end(), is_host_name_char)) {
    return std::string("invalid host name");
  }
  result.host = std::string(host);
  result.port = std::to_string(parts.port.value_or(result.tls ? 443 : 80));
  result.host_header = std::string(parts.host);
  if (parts.port) result.host_header += ":" + result.port;
  result.target = request_target(path_and_query);
  return result;
}

}  // namespace qm
