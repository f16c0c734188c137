// Turning the server address a player typed into a WebSocket URL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

enum class ServerAddressError : uint8_t { Empty, InvalidHost, InvalidPort };

// The text the title screen shows for each error.
std::string_view message_of(ServerAddressError error);

// The URL for what a player typed: a ws:// or wss:// URL as it is; "http://" and "https://" become
// "ws://" and "wss://"; without a scheme, a host on this machine or a private network is reached
// without TLS on port 8080 by default, any other with TLS. Host and port are read as the connection
// reads a URL's, so every URL made here opens.
std::variant<std::string, ServerAddressError> server_url_from_input(std::string_view typed);

}  // namespace qm
