// The small readings a server address is made of: ASCII letter case, IP literals and port numbers.
#include "address_text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstring>

namespace qm {
namespace {

// inet_pton wants a terminated string; a text longer than any address text is no address.
template <size_t N>
bool terminated_copy(std::string_view text, std::array<char, N>& out) {
  if (text.size() >= N) return false;
  text.copy(out.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

}  // namespace

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::optional<std::array<uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<char, INET_ADDRSTRLEN> buffer{};
  in_addr address{};
  if (!terminated_copy(text, buffer) || inet_pton(AF_INET, buffer.data(), &address) != 1) return std::nullopt;
  std::array<uint8_t, 4> octets{};
  static_assert(sizeof(address) == octets.size());
  std::memcpy(octets.data(), &address, octets.size());
  return octets;
}

std::optional<std::array<uint8_t, 16>> parse_ipv6(std::string_view text) {
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  in6_addr address{};
  if (!terminated_copy(text, buffer) || inet_pton(AF_INET6, buffer.data(), &address) != 1) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  static_assert(sizeof(address) == bytes.size());
  std::memcpy(bytes.data(), &address, bytes.size());
  return bytes;
}

bool is_ip_literal(std::string_view text) { return parse_ipv4(text) || parse_ipv6(text); }

std::optional<uint16_t> parse_port(std::string_view text) {
  // Just one sign is dropped: "+80" reads as 80, "++80" fails on its second plus in the loop, and
  // a lone "+" is left empty and refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so value is at most 65535 before the next one and 655359 after it:
    // a long run of digits ends here and cannot wrap round. Leading zeros do no harm, "0080" is
    // 80.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::variant<HostAndPort, HostPortError> read_host_port(std::string_view authority) {
  if (authority.empty()) return HostPortError::Host;

  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return HostPortError::Host;
    if (close + 1 == authority.size()) return HostAndPort{authority, std::nullopt};
    if (authority[close + 1] != ':') return HostPortError::Host;
    // For "[::1]:" close + 2 equals the size, which substr allows; parse_port then refuses the
    // empty text, so a colon with nothing after it is a Port error.
    const auto port = parse_port(authority.substr(close + 2));
    if (!port) return HostPortError::Port;
    // What stands between the brackets is not judged here; parse_connection_target runs parse_ipv6
    // on it afterwards.
    return HostAndPort{authority.substr(0, close + 1), port};
  }

  const size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return HostAndPort{authority, std::nullopt};
  if (authority.find(':', colon + 1) == std::string_view::npos) {
    const auto port = parse_port(authority.substr(colon + 1));
    if (!port) return HostPortError::Port;
    // Coming after the port check, this makes ":80" a Host error but ":99999" a Port error.
    if (colon == 0) return HostPortError::Host;
    return HostAndPort{authority.substr(0, colon), port};
  }
  // With two or more colons none is taken as the port's: "::1:8080" is an address whose last group
  // is 8080. A port after an IPv6 address needs the brackets.
  if (!parse_ipv6(authority)) return HostPortError::Host;
  return HostAndPort{authority, std::nullopt};
}

}  // namespace qm
