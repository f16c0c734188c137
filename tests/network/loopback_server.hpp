// A WebSocket server on 127.0.0.1 for the network tests, plain or TLS, driven step by step from the
// test: accept a client, read its upgrade request, answer it (or not), exchange frames, close or drop.
// Every step gives up after a deadline, so a faulty client fails a test instead of hanging it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "throwaway_pki.hpp"

namespace qm::test {

using namespace std::chrono_literals;

struct UpgradeRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string server_name;                                   // the TLS server name indication, if any
};

struct Frame {
  bool binary = false;
  std::vector<uint8_t> bytes;
};

// One accepted client. Not thread-safe: one thread drives a peer at a time.
class Peer {
 public:
  virtual ~Peer() = default;
  // For a TLS server, runs the TLS handshake first. None when it or the read fails.
  virtual std::optional<UpgradeRequest> read_upgrade() = 0;
  // Answers the request read last with 101 Switching Protocols.
  virtual bool accept_upgrade() = 0;
  // Writes bytes as they are, for answers that are not an upgrade.
  virtual bool send_raw(std::string_view bytes) = 0;
  // The next message; none on a close, an error or when nothing arrives within `deadline`.
  virtual std::optional<Frame> read(std::chrono::milliseconds deadline = 10s) = 0;
  virtual bool write_binary(std::span<const uint8_t> bytes) = 0;
  virtual bool write_text(std::string_view text) = 0;
  virtual bool ping() = 0;
  // A close frame, then the client's answer is read.
  virtual void close() = 0;
  // A close frame with this code and reason, then the client's answer is read.
  virtual void close(uint16_t code, std::string_view reason) = 0;
  // Closes the TCP connection without a close frame.
  virtual void drop() = 0;
  // Resets the TCP connection (SO_LINGER 0): the client reads "connection reset".
  virtual void reset() = 0;
  // The code of the client's close frame, once a read has ended with it.
  virtual std::optional<uint16_t> close_code() const = 0;
};

class LoopbackServer {
 public:
  // Listens on an ephemeral port; with an identity, speaks TLS.
  explicit LoopbackServer(std::optional<TlsIdentity> tls = std::nullopt);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const;
  // "ws://host:port/path", or wss:// for a TLS server.
  std::string url(std::string_view host = "127.0.0.1", std::string_view path = "/") const;
  // The next client that connected, or none after the deadline.
  std::unique_ptr<Peer> accept(std::chrono::milliseconds deadline = 10s);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t refused_port();

}  // namespace qm::test
