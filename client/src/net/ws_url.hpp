// Turning the server address a player typed into a WebSocket URL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace qm {

enum class ServerAddressError : uint8_t { Empty, InvalidHost, InvalidPort };

// The text the title screen shows for each error.
std::string_view message_of(ServerAddressError error);

struct AuthorityAndPath {
  std::string_view authority;
  std::string_view path;  // empty, or starts with "/"
};
AuthorityAndPath split_authority_and_path(std::string_view text);

struct HostPort {
  std::string_view host;  // a bracketed IPv6 literal keeps its brackets
  std::optional<uint16_t> port;
};
std::variant<HostPort, ServerAddressError> parse_host_port(std::string_view authority);

std::variant<std::string, ServerAddressError> server_url_from_input(std::string_view typed);

}  // namespace qm
