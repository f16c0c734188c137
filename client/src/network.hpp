// The connection to the game server: a worker thread of its own, met only through two bounded queues.
// A recorded session played back is met through the same interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shared/messages.hpp"

namespace qm {

class NetworkTestPeer;
class Replay;

// Sees every binary WebSocket message of one connection as it crosses the wire, on the worker's
// threads: a sent message just before it is written, a received one before it is decoded. This is how
// a session is recorded without the frame loop taking any part.
class WireTap {
 public:
  virtual ~WireTap() = default;
  virtual void sent(std::span<const uint8_t> message) = 0;
  virtual void received(std::span<const uint8_t> message) = 0;
};

// One connection. The frame loop holds it, queues orders with send() and drains what arrived with
// try_receive(). Dropping it closes both queues; the worker then winds down by itself and is never
// joined. There is no reconnect: every connection gets a new Network, thread and socket.
class Network {
 public:
  static constexpr size_t kQueueCapacity = 256;
  // The largest message the worker reads; a larger one ends the connection.
  static constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
  // The incoming queue also stops taking messages once those it holds came in this many bytes: a
  // decoded update takes several times its wire size, so 256 large ones would hold hundreds of
  // megabytes. Below the bound any message gets in, even one of kMaxMessageBytes; the bound leaves
  // room for a 256 x 256 snapshot of 20 000 entities (2.7 MB) and the updates right behind it.
  static constexpr size_t kQueueByteCapacity = 4 * 1024 * 1024;

  // What a Network is met through: the worker's queues, or a recording played back.
  class Link {
   public:
    virtual ~Link() = default;
    virtual void send(ClientMessage message) = 0;
    virtual std::optional<ServerMessage> try_receive() = 0;
    virtual Replay* replay() { return nullptr; }
  };

  // Starts the worker for `url`, which first sends Connect with `player_name`, and returns at once.
  // A failure to connect arrives later as a msg::Error in the incoming queue. A `tap` sees every
  // message the connection sends and receives.
  static Network connect(std::string url, std::string player_name, std::shared_ptr<WireTap> tap = nullptr);

  // A Network whose far ends are held by a test instead of a worker: the test sees every message
  // sent, in order, and delivers server messages, without a socket.
  static std::pair<Network, NetworkTestPeer> in_memory();

  explicit Network(std::unique_ptr<Link> link);
  // Out of line: inlined where a caller holds an optional Network, GCC 12 warns of a link that may be
  // uninitialized, which it never is.
  Network(Network&&) noexcept;
  Network& operator=(Network&&) noexcept;
  ~Network();

  // Queues one message for the writer. Waits while kQueueCapacity messages are queued; once the
  // worker has ended the message is discarded without a word. Main thread only.
  void send(ClientMessage message) const;

  // The next received message, without waiting; none when nothing is queued or the worker is gone.
  std::optional<ServerMessage> try_receive() const;

  // The recording this Network plays back, if it plays one.
  Replay* replay() const;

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
  // Ends the worker's side, as when the connection is gone: later sends are discarded.
  void close();

 private:
  friend class Network;
  explicit NetworkTestPeer(std::shared_ptr<Network::Queues> queues);
  std::shared_ptr<Network::Queues> queues_;
};

}  // namespace qm
