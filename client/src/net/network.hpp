// The connection to the game server: a worker thread of its own, met only through two bounded queues.
// A recorded session played back is met through the same interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/orders.hpp"
#include "shared/messages.hpp"

namespace qm {

class NetworkTestPeer;
class Replay;

// How long the connection waits on the server, and on itself. One record, so tests run them short.
struct ConnectionSettings {
  // Opening a connection gives up after this long: resolving, TCP, TLS and the upgrade together.
  std::chrono::milliseconds connect_timeout{15'000};
  // An open connection on which nothing at all arrives for this long, neither data nor the answer to
  // a ping, is dead; one quiet for a quarter to a half of it gets a ping. Zero: never (a benchmark's
  // peer without keep-alive).
  std::chrono::milliseconds liveness_timeout{15'000};
  // Leaving waits this long for the server to answer the close frame.
  std::chrono::milliseconds close_timeout{2'000};
  // After a lost connection, the waits before the automatic reconnects: the first, doubled after each
  // failed try, up to the last.
  std::chrono::milliseconds first_retry{1'000};
  std::chrono::milliseconds max_retry{30'000};
};

// The wait before automatic reconnect number `failed_tries` + 1: the first wait, doubled for each
// failed try, never above the last.
std::chrono::milliseconds reconnect_wait(unsigned failed_tries, const ConnectionSettings& settings);

// Why a connection ended.
enum class EndCause : uint8_t {
  OpenFailed,      // it never opened; the reason is in the title screen's forms ("IO error: ...")
  ClosedByServer,  // the server's close frame
  Reset,           // the connection was reset
  EndOfStream,     // the stream ended without a close frame
  ReadError,
  WriteError,
  Tls,
  TimedOut,  // nothing arrived within the liveness timeout
  Left,      // the player left (the handle was dropped); only a tap hears of it
};

// The cause's name as written here ("ClosedByServer"), for recordings and logs; and back, none for a
// name this client does not know.
std::string_view end_cause_name(EndCause cause);
std::optional<EndCause> end_cause_named(std::string_view name);

struct ConnectionEnd {
  EndCause cause = EndCause::OpenFailed;
  std::string reason;  // for a person: "the server closed the connection (1001 going away: restarting)"
  bool operator==(const ConnectionEnd&) const = default;
};

// Sees every binary WebSocket message of one connection as it crosses the wire, on the worker's
// threads: a sent message just before it is written, a received one before it is decoded; and how
// the connection ended, once. This is how a session is recorded without the frame loop taking part.
class WireTap {
 public:
  virtual ~WireTap() = default;
  virtual void sent(std::span<const uint8_t> message) = 0;
  virtual void received(std::span<const uint8_t> message) = 0;
  virtual void ended(const ConnectionEnd& end) { (void)end; }
};

// One connection. The frame loop holds it, queues orders with send() and drains what arrived with
// try_receive(), then how it ended with take_end(). Dropping it closes the connection with a close
// frame when it is open, and both queues; the worker then winds down by itself and is never joined.
// Every connection gets a new Network, thread and socket: a reconnect is a new Network.
// Draining takes what it drains: only a holder of a Network that may change it receives, and the GUI
// and the input see it only as Orders.
class Network final : public Orders {
 public:
  static constexpr size_t kQueueCapacity = 256;
  // The largest message the worker reads; a larger one ends the connection.
  static constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
  // The incoming queue also stops taking messages once those it holds came in this many bytes: a
  // decoded update takes several times its wire size, so 256 large ones would hold hundreds of
  // megabytes. Below the bound any message gets in, even one of kMaxMessageBytes; the bound leaves
  // room for a 256 x 256 snapshot of 20 000 entities (2.7 MB) and the updates right behind it.
  static constexpr size_t kQueueByteCapacity = 4 * 1024 * 1024;

  // What waits in the queues between the main thread and the worker.
  struct Backlog {
    size_t incoming_bytes = 0;     // wire bytes of messages arrived and not yet taken
    bool send_waiting = false;     // a send waits for room in the outgoing queue
    bool receive_waiting = false;  // the reader waits for room in the incoming queue
  };

  // What a Network is met through: the worker's queues, or a recording played back.
  class Link {
   public:
    virtual ~Link() = default;
    virtual void send(ClientMessage message) = 0;
    virtual std::optional<ServerMessage> try_receive() = 0;
    virtual std::optional<ConnectionEnd> take_end() { return std::nullopt; }
    virtual ConnectStep step() const { return ConnectStep::LoggingIn; }
    virtual bool ended() const { return false; }
    virtual std::vector<std::string> take_refused() { return {}; }
    // Ready once the connection has wound down; invalid where there is nothing to wait for.
    virtual std::shared_future<void> finished() { return {}; }
    virtual Replay* replay() { return nullptr; }
    virtual Backlog backlog() const { return {}; }
  };

  // Starts the worker for `url`, which first sends Connect with `player_name`, and returns at once.
  // How opening went arrives later: steps, then messages, or the end. A `tap` sees every message the
  // connection sends and receives, and how it ended.
  static Network connect(std::string url, std::string player_name, std::shared_ptr<WireTap> tap = nullptr,
                         ConnectionSettings settings = {});

  // A Network whose far ends are held by a test instead of a worker: the test sees every message
  // sent, in order, and delivers server messages, steps and the end, without a socket.
  static std::pair<Network, NetworkTestPeer> in_memory();

  explicit Network(std::unique_ptr<Link> link);
  // Out of line: inlined where a caller holds an optional Network, GCC 12 warns of a link that may be
  // uninitialized, which it never is.
  Network(Network&&) noexcept;
  Network& operator=(Network&&) noexcept;
  ~Network();

  // Queues one message for the writer. Waits while kQueueCapacity messages are queued. Once the
  // connection has ended the message is refused: one log line "[client] Not sent: the connection is
  // lost: {message}", which take_refused() then gives. Main thread only.
  void send(ClientMessage message) override;

  // The next received message, without waiting; none when nothing is queued or the connection ended.
  std::optional<ServerMessage> try_receive();

  // How the connection ended, once every message before the end has been taken; given once.
  std::optional<ConnectionEnd> take_end();

  // Where opening the connection has got to, as far as the drain has taken.
  ConnectStep step() const;
  // Whether the drain has met the connection's end.
  bool ended() const;

  // The log lines of the orders refused since the last call because the connection had ended,
  // including those still queued for the writer when it ended (refused as its end is taken).
  std::vector<std::string> take_refused();

  // Drops the connection, with a close frame when it is open, and waits at most `wait` for the
  // worker to have closed it: for the end of the process, which would otherwise cut the close short.
  void leave_and_wait(std::chrono::milliseconds wait);

  // The recording this Network plays back, if it plays one.
  Replay* replay();
  const Replay* replay() const;

  // What waits in the queues now. Any thread: another thread's send may be the one waiting.
  Backlog backlog() const;

  struct Queues;

 private:
  std::unique_ptr<Link> link_;
};

// The worker's side of an in-memory Network, for tests.
class NetworkTestPeer {
 public:
  // Messages sent so far and not yet taken, oldest first.
  std::vector<ClientMessage> take_sent();
  // Queues a server message for try_receive, counted as `wire_bytes` against the queue's byte bound;
  // false when the incoming queue is full, by count or by bytes, or closed.
  bool deliver(ServerMessage message, size_t wire_bytes = 0);
  // Ends the worker's side without a word, as a worker that stopped taking: later sends are refused.
  void close();
  // Reports a step of opening the connection.
  bool step(ConnectStep step);
  // Ends the worker's side as a worker does: stops taking orders, then reports how the connection
  // ended, after everything delivered before.
  void end(ConnectionEnd end);

 private:
  friend class Network;
  explicit NetworkTestPeer(std::shared_ptr<Network::Queues> queues);
  std::shared_ptr<Network::Queues> queues_;
};

}  // namespace qm
