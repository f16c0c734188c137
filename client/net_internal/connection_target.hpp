// Reading the ws:// or wss:// URL a Network is given into what opening the connection needs.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace qm {

struct ConnectionTarget {
  bool tls = false;
  std::string host;         // for resolving, SNI and the certificate check: an IPv6 literal without brackets
  std::string port;         // decimal; the scheme's default when the URL names none
  std::string host_header;  // the Host header: the host as written, with the port when the URL names one
  std::string target;       // path and query, at least "/", with bytes HTTP cannot carry percent-encoded
};

// The target, or why the URL cannot be opened (the text that follows "URL error: ").
std::variant<ConnectionTarget, std::string> parse_connection_target(std::string_view url);

}  // namespace qm
