// A TCP relay between the client under test and a loopback server, which a test can switch at any moment into
// the faults a real network has: a hang-up, a reset, a host gone silent, a trickle, a message cut short.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qm::test {

// Relays bytes, knowing nothing of WebSocket, between one client at a time and 127.0.0.1:upstream_port.
//
// A fault call returns once the fault is in effect: whatever reaches the relay afterwards is already treated
// the new way, so a test can write on the server right after it without racing the relay. A fault acts on the
// current connection; called while there is none, it waits for the next client, which then starts with it.
// A connection stops being the current one when its client hangs up (or only stops sending) or a fault ends
// it; the next client is then accepted and relayed plainly, as after forward(), for reconnection tests. What
// is left of an ended connection runs its course on the side: the relay reads on until each peer hangs up,
// so they see a clean end rather than a reset.
//
// Nothing here throws. A relay that could not start has port() 0, so a test using it fails.
class FaultRelay {
 public:
  enum class Then { Close, Reset, Silence };

  // Listens on an ephemeral port of 127.0.0.1; connects each accepted client to 127.0.0.1:upstream_port. A client
  // whose upstream connection is refused gets a reset: the nearest a relay comes to a refused connection.
  explicit FaultRelay(uint16_t upstream_port);
  ~FaultRelay();  // ends everything: closes sockets, joins its thread
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;

  uint16_t port() const;
  // "ws://127.0.0.1:<port><path>"
  std::string url(std::string_view path = "/") const;

  // Bytes the relay holds but has not passed on are lost to every fault that ends a connection, as they are
  // when a real connection breaks; a test that needs them delivered first waits on forwarded_to_client().

  // Ends both sides with a FIN: the client reads the end of the stream, without any WebSocket close frame.
  void close();
  // Resets the client's side (SO_LINGER 0, then close, so the client gets a TCP RST) and ends upstream with a FIN.
  void reset();
  // Forwards nothing more either way, both sockets staying open: a half-open connection, a hung host. What
  // arrives meanwhile is held back, intact, for forward(). A client that gives up ends the connection.
  void silence();
  // From now on forwards server-to-client bytes one per write, `every` apart, the first at once; the client's
  // bytes still flow at once. Lifts a silence.
  void drip(std::chrono::milliseconds every);
  // Forwards exactly `bytes` more server-to-client bytes, then does `then`. Keeps a drip's pace; lifts a
  // silence. Before a reset the relay waits until the client's side has taken in those bytes, so a reset
  // cannot throw them away on their way.
  void cut_after(size_t bytes, Then then);
  // Back to forwarding everything at once: undoes silence(), drip() and a cut_after() still counting; a
  // connection that was ended stays ended.
  void forward();

  // For tests to wait on. Bytes written to clients so far, over every connection of the relay's life.
  size_t forwarded_to_client() const;
  // Whether there is a current connection (see above).
  bool connected() const;
  // Clients accepted so far.
  size_t connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::test
