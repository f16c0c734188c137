// The fault relay. One thread runs a poll() loop over non-blocking sockets and a pipe that wakes it for a
// fault, so it never sits in a read or a write a fault would have to wait out, and all connection state
// stays on that thread: the test thread only hands it commands.
#include "fault_relay.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Past this many bytes held one way, the relay stops reading that way, and TCP slows the sender down.
constexpr size_t kHeldLimit = 64 * 1024;
// read() checks the held limit before each recv, not after, so one way can hold up to a chunk more
// than the limit: 65535 bytes held still allow a read of 16384, which makes 81919.
constexpr size_t kChunk = 16 * 1024;

enum class Kind { Close, Reset, Silence, Drip, Cut, Forward };

// The public methods fill this by position, so the order of the fields matters. Only Drip uses
// `every`, and only Cut uses `bytes` and `then`.
struct Command {
  Kind kind;
  milliseconds every{0};
  size_t bytes = 0;
  FaultRelay::Then then = FaultRelay::Then::Close;
};

// A queue of bytes on their way from one socket to the other. Those before `sent` have gone
// already, and `sent` never passes the size of `bytes`.
struct Direction {
  std::vector<char> bytes;
  size_t sent = 0;
  bool eof = false;      // nothing more will come from the source
  bool failed = false;   // ... because it failed; passed on as a reset once the bytes held have gone
  bool fin = false;      // the destination was shut for writing, or is gone
  bool discard = false;  // the connection was ended: read on only to see the peer hang up

  size_t pending() const { return bytes.size() - sent; }
  const char* next() const { return bytes.data() + sent; }
  void consumed(size_t n) {
    sent += n;
    if (sent == bytes.size()) clear();
  }
  void append(const char* data, size_t n) {
    // The sent front is dropped only once it makes up half the buffer, so an erase never moves
    // more bytes than it frees. With 100 bytes held and 50 sent, 50 move; with 49 sent, the buffer
    // just grows.
    if (sent > 0 && sent >= bytes.size() / 2) {
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(sent));
      sent = 0;
    }
    bytes.insert(bytes.end(), data, data + n);
  }
  void clear() {
    bytes.clear();
    sent = 0;
  }
};

// A socket is -1 once closed, and tidy() removes the entry when both are. A connection that is no
// longer live can stay in the list for a while to drain, alongside the next client's.
struct Connection {
  int client = -1;
  int upstream = -1;
  bool connecting = false;
  bool live = true;  // faults still act on it
  Direction up;      // client to upstream
  Direction down;    // upstream to client
  bool silenced = false;
  std::optional<milliseconds> drip;
  Clock::time_point next_drip;
  // Bytes the client may still get before the cut. Zero does not stay here: whoever reaches it
  // calls finish_cut(), which empties the optional.
  std::optional<size_t> cut_left;
  FaultRelay::Then cut_then = FaultRelay::Then::Close;
  bool reset_when_flushed = false;
  int client_slot = -1;  // in this round's poll set
  int upstream_slot = -1;
};

void set_no_delay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

// The test thread queues commands under the mutex and wakes the loop through the pipe; run() takes
// them, acts on the connections, and reports back through `applied`. The connections themselves
// have no lock, so nothing but the loop thread may touch them until stop() has joined it.
struct FaultRelay::Impl {
  explicit Impl(uint16_t upstream) : upstream_port(upstream) {}

  const uint16_t upstream_port;
  uint16_t port = 0;
  int listener = -1;
  int wake_read = -1;
  int wake_write = -1;
  std::thread thread;

  std::mutex mutex;
  std::condition_variable applied_changed;
  std::vector<Command> commands;  // guarded by mutex, as are the three below
  uint64_t requested = 0;
  uint64_t applied = 0;
  bool stopping = false;
  bool running = false;

  // These three are written by the loop thread and read by the test thread without the mutex,
  // hence atomic.
  std::atomic<size_t> forwarded{0};
  std::atomic<bool> connected{false};
  std::atomic<size_t> accepted{0};

  // The loop thread's alone.
  std::list<Connection> connections;
  // Points into `connections`, a std::list, so it stays valid while other entries come and go.
  // Null means there is no client for faults to act on, and the listener is polled.
  Connection* current = nullptr;
  std::vector<Command> armed;  // for the next client

  bool start() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) return false;
    // Port 0 lets the kernel choose a free port; getsockname() then writes the chosen one back
    // into `address`, where it is read once the thread is up.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return false;
    }
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    wake_read = wake[0];
    wake_write = wake[1];
    // Set before the thread exists, so a submit() right after start() does not take the relay for
    // stopped.
    running = true;
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      running = false;
      return false;
    }
    port = ntohs(address.sin_port);
    return true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      wake();
    }
    // The join must come before the closing below: until then the loop may still be polling or
    // using these descriptors.
    if (thread.joinable()) thread.join();
    for (Connection& c : connections) {
      if (c.client >= 0) ::close(c.client);
      if (c.upstream >= 0) ::close(c.upstream);
    }
    for (int fd : {listener, wake_read, wake_write}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void wake() {
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const auto ignored = ::write(wake_write, &byte, 1);
  }

  // Returns once the loop has taken the command up, so a test can rely on the fault being in
  // place, or being armed for the next client. It also returns if the loop ends first. Calling it
  // on the loop thread would wait forever.
  void submit(const Command& command) {
    std::unique_lock lock(mutex);
    if (!running) return;
    commands.push_back(command);
    const uint64_t ticket = ++requested;
    wake();
    applied_changed.wait(lock, [&] { return applied >= ticket || !running; });
  }

  bool take_commands() {
    std::vector<Command> batch;
    uint64_t upto = 0;
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      batch.swap(commands);
      // Read under the same lock as the swap, so it covers exactly this batch. If tickets 4 and 5
      // are taken and 6 arrives while they are applied, `applied` becomes 5 and the sender of 6
      // keeps waiting for the next round.
      upto = requested;
    }
    for (const Command& command : batch) {
      // Checked anew for each command: after a Close in the batch, the ones behind it are armed
      // for the next client.
      if (current != nullptr && current->live) {
        apply(*current, command);
      } else {
        armed.push_back(command);
      }
    }
    {
      std::lock_guard lock(mutex);
      applied = upto;
    }
    applied_changed.notify_all();
    return true;
  }

  void run() {
    std::vector<pollfd> set;
    while (take_commands()) {
      // Commands and the last round's reads can leave work that no socket will signal, so it is
      // done before sleeping. progress() may close sockets but leaves the list alone; removal
      // waits for tidy().
      for (Connection& c : connections) progress(c);
      tidy();

      const auto now = Clock::now();
      set.clear();
      set.push_back({wake_read, POLLIN, 0});
      // One live client at a time; another waits in the listen backlog. The answer is kept because
      // set[1] is the listener only if it was added here, whatever happens to `current` later in
      // the round.
      const bool accepting = current == nullptr;
      if (accepting) set.push_back({listener, POLLIN, 0});
      int timeout = -1;
      for (Connection& c : connections) {
        c.client_slot = add(set, c.client, client_events(c, now));
        c.upstream_slot = add(set, c.upstream, upstream_events(c));
        const int wait = wait_for(c, now);
        if (wait >= 0 && (timeout < 0 || wait < timeout)) timeout = wait;
      }
      if (::poll(set.data(), set.size(), timeout) < 0) continue;

      if (set[0].revents != 0) {
        char drained[64];
        // Emptied before take_commands() runs again. A command is queued before its byte is
        // written, so any byte swallowed here belongs to a command that the next round will find.
        while (::read(wake_read, drained, sizeof drained) > 0) {
        }
      }
      // The new connection was not in this poll set. Its slots are still -1, so pump() sees no
      // events for it this round.
      if (accepting && set[1].revents != 0) accept_client();
      for (Connection& c : connections) pump(c, revents(set, c.client_slot), revents(set, c.upstream_slot));
    }
    std::lock_guard lock(mutex);
    running = false;
    applied_changed.notify_all();
  }

  static int add(std::vector<pollfd>& set, int fd, short events) {
    // A descriptor with nothing to wait for is left out altogether, because poll() reports
    // hang-ups and errors even when not asked, and the loop would spin on them.
    if (fd < 0 || events == 0) return -1;
    set.push_back({fd, events, 0});
    return static_cast<int>(set.size()) - 1;
  }

  static short revents(const std::vector<pollfd>& set, int slot) { return slot < 0 ? 0 : set[slot].revents; }

  void accept_client() {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Without it a drip would reach the client in clumps.
    set_no_delay(fd);
    Connection& c = connections.emplace_back();
    c.client = fd;
    current = &c;
    connected = true;
    ++accepted;
    connect_upstream(c);
    std::vector<Command> waiting;
    waiting.swap(armed);
    for (const Command& command : waiting) {
      // An armed command that ends the connection makes the rest of the armed ones void; they are
      // not kept for a later client.
      if (c.live) apply(c, command);
    }
  }

  void connect_upstream(Connection& c) {
    c.upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.upstream < 0) return close_client(c, true);
    set_no_delay(c.upstream);
    const sockaddr_in address = loopback(upstream_port);
    if (::connect(c.upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return;
    // The usual outcome for a non-blocking socket. pump() learns how the attempt ended when the
    // socket becomes writable.
    if (errno == EINPROGRESS) {
      c.connecting = true;
      return;
    }
    abort(c);
  }

  void tidy() {
    // Must come before the removal below, which may destroy the entry `current` points to.
    if (current != nullptr && !current->live) current = nullptr;
    connected = current != nullptr;
    connections.remove_if([](const Connection& c) { return c.client < 0 && c.upstream < 0; });
  }

  // The fault commands.

  void apply(Connection& c, const Command& command) {
    switch (command.kind) {
      case Kind::Close: end_cleanly(c); break;
      case Kind::Reset:
        close_client(c, true);
        end_upstream(c);
        settle(c);
        break;
      case Kind::Silence: c.silenced = true; break;
      case Kind::Drip:
        c.silenced = false;
        c.drip = command.every;
        // The first byte is due at once: with 100 ms, bytes go at about 0, 100 and 200 ms.
        c.next_drip = Clock::now();
        break;
      case Kind::Cut:
        c.silenced = false;
        // Counted from now, not from the start of the connection. A drip in force stays on, so the
        // bytes up to the cut can be dripped.
        c.cut_left = command.bytes;
        c.cut_then = command.then;
        if (command.bytes == 0) finish_cut(c);
        break;
      case Kind::Forward:
        c.silenced = false;
        c.drip.reset();
        c.cut_left.reset();
        break;
    }
  }

  void finish_cut(Connection& c) {
    c.cut_left.reset();
    switch (c.cut_then) {
      case Then::Close: end_cleanly(c); break;
      case Then::Reset:
        // Held still until the client's side has acknowledged what went, then reset by progress().
        c.silenced = true;
        // Closing with a zero linger throws away whatever is still in the send queue, so an
        // immediate reset could cost the client bytes from before the cut.
        c.reset_when_flushed = true;
        c.live = false;
        break;
      case Then::Silence: c.silenced = true; break;
    }
  }

  // Ending a connection.

  static void settle(Connection& c) {
    // pump() does not read a silenced connection, so an ended one has to leave silence for its
    // sockets to be drained and closed.
    c.silenced = false;
    c.drip.reset();
    c.cut_left.reset();
    c.reset_when_flushed = false;
  }

  static void close_client(Connection& c, bool with_reset) {
    if (c.client < 0) return;
    if (with_reset) {
      // Linger on with zero seconds makes close() send a reset in place of a FIN.
      const linger now{1, 0};
      ::setsockopt(c.client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    ::close(c.client);
    c.client = -1;
    c.live = false;
    // Bytes already taken from the client are kept: progress() passes the end on to upstream only
    // after they have gone.
    c.up.eof = true;
    c.down.fin = true;
    c.down.clear();
  }

  static void close_upstream(Connection& c, bool with_reset) {
    if (c.upstream < 0) return;
    if (with_reset) {
      const linger now{1, 0};
      ::setsockopt(c.upstream, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    ::close(c.upstream);
    c.upstream = -1;
    c.connecting = false;
    c.down.eof = true;
    c.up.fin = true;
    c.up.clear();
  }

  // A FIN, then the client's socket is read, and what comes dropped, until the client hangs up: closing it
  // at once would answer bytes still on their way in with a reset.
  static void end_client(Connection& c) {
    if (c.client < 0) return;
    ::shutdown(c.client, SHUT_WR);
    c.live = false;
    c.down.fin = true;
    c.down.clear();
    c.up.discard = true;
    c.up.clear();
  }

  static void end_upstream(Connection& c) {
    if (c.upstream < 0) return;
    // There is no connection yet to send a FIN on, so the socket is simply closed.
    if (c.connecting) return close_upstream(c, false);
    ::shutdown(c.upstream, SHUT_WR);
    c.up.fin = true;
    c.up.clear();
    c.down.discard = true;
    c.down.clear();
  }

  static void end_cleanly(Connection& c) {
    end_client(c);
    end_upstream(c);
    settle(c);
  }

  // A failure on one side is passed on to the other as a reset.
  static void abort(Connection& c) {
    close_client(c, true);
    close_upstream(c, true);
    settle(c);
  }

  // One round of the loop.

  static bool can_read(const Connection& c, const Direction& d, int source) {
    if (source < 0 || d.eof) return false;
    // Draining goes on whatever the held limit says, since nothing read is stored.
    if (d.discard) return true;
    return !c.silenced && d.pending() < kHeldLimit;
  }

  static bool can_write_up(const Connection& c) {
    return c.upstream >= 0 && !c.connecting && !c.silenced && !c.up.discard && !c.up.fin && c.up.pending() > 0;
  }

  static bool can_write_down(const Connection& c, Clock::time_point now) {
    return c.client >= 0 && !c.silenced && !c.down.discard && !c.down.fin && c.down.pending() > 0 &&
           (!c.drip || now >= c.next_drip);
  }

  static short client_events(const Connection& c, Clock::time_point now) {
    if (c.client < 0) return 0;
    // A silent relay still notices a client that gives up.
    if (c.silenced) return POLLRDHUP;
    short events = 0;
    if (can_read(c, c.up, c.client)) events |= POLLIN;
    if (can_write_down(c, now)) events |= POLLOUT;
    return events;
  }

  static short upstream_events(const Connection& c) {
    if (c.upstream < 0) return 0;
    if (c.connecting) return POLLOUT;
    short events = 0;
    if (can_read(c, c.down, c.upstream)) events |= POLLIN;
    if (can_write_up(c)) events |= POLLOUT;
    return events;
  }

  // Milliseconds until the connection needs a turn that no socket will signal; -1 for none.
  static int wait_for(const Connection& c, Clock::time_point now) {
    // No poll event tells when the client has acknowledged everything, so progress() gets to look
    // every millisecond.
    if (c.reset_when_flushed) return 1;
    if (c.drip && c.client >= 0 && !c.silenced && !c.down.discard && !c.down.fin && c.down.pending() > 0 &&
        now < c.next_drip) {
      // Rounded up: 0.4 ms cut down to 0 would have poll() return at once, again and again, until
      // the byte is due.
      return static_cast<int>(std::chrono::ceil<milliseconds>(c.next_drip - now).count());
    }
    return -1;
  }

  void pump(Connection& c, short client_revents, short upstream_revents) {
    if (c.connecting && upstream_revents != 0) {
      int error = 0;
      socklen_t size = sizeof error;
      if (::getsockopt(c.upstream, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return abort(c);
      c.connecting = false;
    }
    if (c.silenced) {
      // Only a hang-up or an error can show here, since client_events() does not ask for input
      // during silence.
      if (client_revents != 0) {
        // The client gave up on the silent host; upstream hears no more than a FIN.
        close_client(c, false);
        end_upstream(c);
        settle(c);
      }
      return;
    }
    if ((client_revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      read(c, c.client, c.up);
      // A client that has finished sending is out of reach of further faults and makes room for
      // the next, but upstream's answer still flows to it.
      if (c.up.eof) c.live = false;
      if (c.up.failed && !c.up.discard) return abort(c);
    }
    // Unlike the client's, a failure of upstream is not acted on here; progress() passes it on
    // after the bytes held for the client have gone.
    if ((upstream_revents & (POLLIN | POLLHUP | POLLERR)) != 0) read(c, c.upstream, c.down);
    write_up(c);
    write_down(c);
  }

  static void read(const Connection& c, int fd, Direction& d) {
    char chunk[kChunk];
    size_t taken = 0;
    // The cap on `taken` ends the turn after about 64 KiB, so a fast sender cannot keep the loop
    // from commands. When discarding it is the only bound, as nothing is pending then.
    while (can_read(c, d, fd) && taken < kHeldLimit) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        if (!d.discard) d.append(chunk, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
      } else if (n == 0) {
        d.eof = true;
      } else if (errno != EINTR) {
        if (would_block()) return;
        d.eof = true;
        d.failed = true;
      }
    }
  }

  void write_up(Connection& c) {
    while (can_write_up(c)) {
      // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and by default
      // end the test process.
      const ssize_t n = ::send(c.upstream, c.up.next(), c.up.pending(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (!would_block()) abort(c);
        return;
      }
      c.up.consumed(static_cast<size_t>(n));
    }
  }

  void write_down(Connection& c) {
    for (;;) {
      const auto now = Clock::now();
      if (!can_write_down(c, now)) return;
      size_t size = c.drip ? 1 : c.down.pending();
      // With 500 bytes pending and 120 left before the cut, 120 are sent and the cut follows;
      // under a drip it is still one byte at a time.
      if (c.cut_left) size = std::min(size, *c.cut_left);
      const ssize_t n = ::send(c.client, c.down.next(), size, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (!would_block()) abort(c);
        return;
      }
      const auto written = static_cast<size_t>(n);
      c.down.consumed(written);
      forwarded += written;
      if (c.drip) c.next_drip = now + *c.drip;
      // Each way a cut can end makes can_write_down() false, which ends the loop on its next turn.
      if (c.cut_left && (*c.cut_left -= written) == 0) finish_cut(c);
    }
  }

  // What follows from the state alone: ends passed on, sockets closed, a pending reset done.
  static void progress(Connection& c) {
    if (c.reset_when_flushed && c.client >= 0) {
      int unacknowledged = 0;
      // Counts bytes the client's side has not acknowledged, sent or not. If the call fails, the
      // reset goes ahead instead of waiting forever.
      if (::ioctl(c.client, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) {
        close_client(c, true);
        end_upstream(c);
        settle(c);
      }
    }
    if (!c.silenced) {
      // The end of the stream goes on only behind the last held byte, and not while the connect is
      // still under way.
      if (c.up.eof && !c.up.fin && c.up.pending() == 0 && c.upstream >= 0 && !c.connecting) {
        ::shutdown(c.upstream, SHUT_WR);
        c.up.fin = true;
      }
      if (c.down.eof && !c.down.fin && c.down.pending() == 0 && c.client >= 0) {
        if (c.down.failed) return abort(c);
        ::shutdown(c.client, SHUT_WR);
        c.down.fin = true;
      }
    }
    // Both ways are finished on this socket: nothing more will come from it and nothing more may
    // go to it.
    if (c.client >= 0 && c.up.eof && c.down.fin) close_client(c, false);
    if (c.upstream >= 0 && c.down.eof && c.up.fin) close_upstream(c, false);
  }
};

FaultRelay::FaultRelay(uint16_t upstream_port) : impl_(std::make_unique<Impl>(upstream_port)) { impl_->start(); }

FaultRelay::~FaultRelay() { impl_->stop(); }

uint16_t FaultRelay::port() const { return impl_->port; }

std::string FaultRelay::url(std::string_view path) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

void FaultRelay::close() { impl_->submit({Kind::Close}); }

void FaultRelay::reset() { impl_->submit({Kind::Reset}); }

void FaultRelay::silence() { impl_->submit({Kind::Silence}); }

void FaultRelay::drip(std::chrono::milliseconds every) { impl_->submit({Kind::Drip, every}); }

void FaultRelay::cut_after(size_t bytes, Then then) { impl_->submit({Kind::Cut, {}, bytes, then}); }

void FaultRelay::forward() { impl_->submit({Kind::Forward}); }

// The total over all clients so far, counting bytes the kernel took for sending, which the client
// may not have read yet.
size_t FaultRelay::forwarded_to_client() const { return impl_->forwarded; }

// Updated once per round in tidy(), after commands are acknowledged, so it can still be true for a
// moment after close() returns.
bool FaultRelay::connected() const { return impl_->connected; }

size_t FaultRelay::connections() const { return impl_->accepted; }

}  // namespace qm::test
