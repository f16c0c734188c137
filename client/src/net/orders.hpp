// What the GUI and the input act on the connection through: orders go out, and a screen may show how
// far opening the connection has got. Nothing here receives: what arrives is the frame loop's alone.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "shared/messages.hpp"

namespace qm {

// Where opening a connection has got to. LoggingIn: the connection is open and Connect has gone out.
enum class ConnectStep : uint8_t { Resolving, Connecting, Securing, Upgrading, LoggingIn };

// Where orders to the server go: a connection, or a replay, which sends nothing.
class Orders {
 public:
  // Queues one order. Once the connection has ended the order is refused, and the refusal is said.
  virtual void send(ClientMessage message) = 0;
  // Each of `messages`, in order, as send() does.
  void send_all(std::vector<ClientMessage> messages) {
    for (ClientMessage& message : messages) send(std::move(message));
  }

 protected:
  Orders() = default;
  Orders(const Orders&) = default;
  Orders& operator=(const Orders&) = default;
  ~Orders() = default;
};

}  // namespace qm
