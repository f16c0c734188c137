// The fault relay between a plain TCP client and a plain TCP server: bytes pass both ways intact, and each
// fault reaches the client the way a real network would show it.
#include "fault_relay.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::FaultRelay;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Owns one descriptor and closes it on destruction. A negative value means none, which is how the
// helpers below report failure, so callers test the object itself. Declaring the moves removes the
// copies, so no two objects close the same descriptor.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping leaves the old descriptor with `other`, which closes it when it dies. With a
  // temporary, as in `client_ = Socket()`, that is at the end of the statement, so the assignment
  // hangs up.
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Port 0 lets the kernel pick a free port, read back with port_of(). The kernel completes
// handshakes for a listening socket by itself, so a test can connect first and accept afterwards
// on the same thread.
Socket listen_on_loopback() {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback(0);
  if (!listener || ::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd(), 4) != 0) {
    return Socket();
  }
  return listener;
}

uint16_t port_of(const Socket& socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

Socket connect_to(uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback(port);
  if (!socket || ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Socket();
  }
  return socket;
}

// Polls first because accept4 on this blocking socket would otherwise wait without limit. A
// timeout, a failed poll and a failed accept all give an empty Socket.
Socket accept_within(const Socket& listener, milliseconds deadline) {
  pollfd ready{listener.fd(), POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(deadline.count())) != 1) return Socket();
  return Socket(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
}

// False once the peer has gone or the socket was shut down, which is how a blocked writer is let go.
bool send_all(const Socket& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing to a
    // peer that has gone would raise SIGPIPE and kill the test process instead of returning an
    // error.
    const ssize_t n = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// How the stream stood when receive() stopped. Open also covers an end not yet read: once `want`
// bytes are in, receive() returns without looking further, so seeing the end takes another call.
enum class End { Open, Eof, Reset, OtherError };

struct Received {
  std::string bytes;
  End end = End::Open;
};

// Reads until `want` bytes came, the stream ended or the deadline passed; never past `want`.
Received receive(const Socket& socket, size_t want, milliseconds deadline) {
  Received received;
  const auto end = Clock::now() + deadline;
  while (received.bytes.size() < want) {
    // Rounded up, so a remainder of 0.3 ms polls for 1 ms instead of spinning on zero timeouts.
    // Just past the deadline it rounds to 0, which allows one last look without waiting.
    const auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
    if (left < 0ms) break;
    pollfd ready{socket.fd(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[16 * 1024];
    // Capped at what is still wanted, so later bytes stay in the socket for the next call: after
    // "a" is taken alone, "bc" can still be read.
    const ssize_t n = ::recv(socket.fd(), chunk, std::min(sizeof chunk, want - received.bytes.size()), 0);
    if (n > 0) {
      received.bytes.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      received.end = End::Eof;
      break;
    } else if (errno != EINTR && errno != EAGAIN) {
      received.end = errno == ECONNRESET ? End::Reset : End::OtherError;
      break;
    }
  }
  return received;
}

// A count no stream reaches, so receive() goes on until the stream ends or the deadline passes.
// Tests use it to learn how a connection ended and that no stray bytes came first.
constexpr size_t kAll = SIZE_MAX;

// Polls for a state the relay's thread reaches on its own.
bool eventually(const std::function<bool()>& condition, milliseconds deadline = 10s) {
  // The condition is tested before the clock, so it is checked at least once, and once more after
  // the last sleep.
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Bytes whose position shows in their value, so a lost, doubled or reordered stretch shows too.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  // Steps of 7 run through all 26 letters before repeating, and the i / 251 term shifts the
  // sequence by one letter every 251 bytes. Byte 251 is thus 'q' where the plain steps would give
  // 'p', and a slip of 26 bytes still shows in a long message. The whole repeats after 251 * 26 =
  // 6526 bytes.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

// A writer on its own thread, for messages larger than the sockets' buffers; it is let go by shutting the
// server's socket down, as the relay may have stopped reading.
class BackgroundWriter {
 public:
  BackgroundWriter(const Socket& socket, std::string bytes)
      : socket_(socket), thread_([this, bytes = std::move(bytes)] { send_all(socket_, bytes); }) {}
  // Shutting down rather than closing wakes a blocked send while the descriptor stays valid for
  // the thread still using it. It has to come before the join, which could otherwise wait forever.
  // The peer also sees the stream end.
  ~BackgroundWriter() {
    ::shutdown(socket_.fd(), SHUT_RDWR);
    thread_.join();
  }

 private:
  // Only a reference, so the socket must outlive the writer. Declared before `thread_` because
  // members are initialised in this order and the thread uses it as soon as it starts.
  const Socket& socket_;
  std::thread thread_;
};

// Gives each test a fresh chain of client, relay and server with one connection already
// established. A failed assertion in SetUp keeps the test body from running on empty sockets.
class Relayed : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener_);
    ASSERT_NE(relay_.port(), 0);
    client_ = connect_to(relay_.port());
    ASSERT_TRUE(client_);
    server_ = accept_within(listener_, 10s);
    ASSERT_TRUE(server_) << "the relay did not connect upstream";
    // Both ends can be connected before the relay reports the connection as current, so wait for
    // that too; tests then start from a settled state.
    ASSERT_TRUE(eventually([&] { return relay_.connected(); }));
  }

  // The order matters: `relay_` is built from this listener's port, so the listener must be
  // initialised first.
  Socket listener_ = listen_on_loopback();
  FaultRelay relay_{port_of(listener_)};
  Socket client_;
  Socket server_;
};

TEST_F(Relayed, PassesBytesBothWaysAndTheServersEnd) {
  ASSERT_TRUE(send_all(client_, "hello"));
  EXPECT_EQ(receive(server_, 5, 10s).bytes, "hello");

  // Several times what the relay holds, so it has to wait on the client and on the server.
  const std::string message = pattern(1024 * 1024);
  {
    // The message has to be written on another thread: this one must be reading meanwhile, or both
    // sides would stall once the buffers are full.
    BackgroundWriter writer(server_, message);
    const Received received = receive(client_, message.size(), 30s);
    EXPECT_EQ(received.bytes.size(), message.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of a megabyte
    // each.
    EXPECT_TRUE(received.bytes == message);
  }  // the writer shuts the server's socket down
  // Equal to the message alone: "hello" went towards the server and is not counted.
  EXPECT_TRUE(eventually([&] { return relay_.forwarded_to_client() == message.size(); }));
  EXPECT_EQ(receive(client_, kAll, 10s).end, End::Eof);
}

struct EndCase {
  std::string_view name;
  void (*fault)(FaultRelay&);
  End client_sees;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FaultThatEnds : public Relayed, public testing::WithParamInterface<EndCase> {};

TEST_P(FaultThatEnds, ReachesTheClientWhileNothingFlowsAndTheServerSeesAFin) {
  // Passing a message and reading it whole first leaves nothing in transit, so the empty read
  // after the fault is exact and the fault itself has to reach an idle client.
  ASSERT_TRUE(send_all(server_, "before"));
  ASSERT_EQ(receive(client_, 6, 10s).bytes, "before");

  GetParam().fault(relay_);
  const Received received = receive(client_, kAll, 10s);
  EXPECT_EQ(received.bytes, "");
  EXPECT_EQ(received.end, GetParam().client_sees);
  // The same for both faults: even when the client is reset, the server reads an orderly end.
  EXPECT_EQ(receive(server_, kAll, 10s).end, End::Eof);
  EXPECT_TRUE(eventually([&] { return !relay_.connected(); }));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultThatEnds,
                         testing::Values(EndCase{"close", [](FaultRelay& r) { r.close(); }, End::Eof},
                                         EndCase{"reset", [](FaultRelay& r) { r.reset(); }, End::Reset}),
                         [](const testing::TestParamInfo<EndCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(Relayed, SilenceHoldsBothWaysWithTheConnectionOpenUntilForward) {
  relay_.silence();
  ASSERT_TRUE(send_all(server_, "late"));
  ASSERT_TRUE(send_all(client_, "early"));

  // This wait is spent in full when the relay behaves. It also gives the client's bytes time to
  // arrive wrongly, so 10 ms is enough for the server's side below.
  const Received at_client = receive(client_, 1, 300ms);
  EXPECT_EQ(at_client.bytes, "");
  EXPECT_EQ(at_client.end, End::Open);
  const Received at_server = receive(server_, 1, 10ms);
  EXPECT_EQ(at_server.bytes, "");
  EXPECT_EQ(at_server.end, End::Open);
  EXPECT_TRUE(relay_.connected());

  relay_.forward();
  EXPECT_EQ(receive(client_, 4, 10s).bytes, "late");
  EXPECT_EQ(receive(server_, 5, 10s).bytes, "early");
}

TEST_F(Relayed, DripSendsOneByteAtATimeWhileTheClientsBytesFlow) {
  // A pace no test outlives: exactly one byte may come, whatever the machine's load.
  relay_.drip(1h);
  ASSERT_TRUE(send_all(server_, "abc"));
  EXPECT_EQ(receive(client_, 1, 10s).bytes, "a");
  ASSERT_TRUE(send_all(client_, "up"));
  EXPECT_EQ(receive(server_, 2, 10s).bytes, "up");
  EXPECT_EQ(receive(client_, 1, 300ms).bytes, "");
  EXPECT_TRUE(eventually([&] { return relay_.forwarded_to_client() == 1; }));

  // Has to cut short the hour's wait already under way, or "bc" would miss the 10 s deadline.
  relay_.forward();
  EXPECT_EQ(receive(client_, 2, 10s).bytes, "bc");

  // The relay can be late but never early, so the pace sets a floor on the time the trickle takes.
  relay_.drip(10ms);
  const std::string trickle = pattern(20);
  const auto start = Clock::now();
  ASSERT_TRUE(send_all(server_, trickle));
  EXPECT_EQ(receive(client_, trickle.size(), 30s).bytes, trickle);
  // Twenty bytes have 19 gaps between them, as the first goes at once: at least 190 ms.
  EXPECT_GE(Clock::now() - start, 19 * 10ms);
}

struct CutCase {
  std::string_view name;
  FaultRelay::Then then;
  End client_sees;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutAfter : public Relayed, public testing::WithParamInterface<CutCase> {};

TEST_P(CutAfter, PassesExactlyThatManyBytesOfALargeMessageThenActs) {
  // Mid-way through one of the relay's reads and one of the client's.
  constexpr size_t kCut = 100'003;
  // Set before the writer starts, so the count begins at the message's first byte.
  relay_.cut_after(kCut, GetParam().then);
  const std::string message = pattern(400'000);
  BackgroundWriter writer(server_, message);

  const Received head = receive(client_, kCut, 30s);
  EXPECT_EQ(head.bytes.size(), kCut);
  EXPECT_TRUE(head.bytes == message.substr(0, kCut));
  // After a close or a reset this returns as soon as the end is read. After a silence it runs the
  // full 300 ms and reports Open.
  const Received rest = receive(client_, kAll, 300ms);
  EXPECT_EQ(rest.bytes.size(), 0U);
  EXPECT_EQ(rest.end, GetParam().client_sees);
  EXPECT_TRUE(eventually([&] { return relay_.forwarded_to_client() == kCut; }));
}

INSTANTIATE_TEST_SUITE_P(Thens, CutAfter,
                         testing::Values(CutCase{"close", FaultRelay::Then::Close, End::Eof},
                                         CutCase{"reset", FaultRelay::Then::Reset, End::Reset},
                                         CutCase{"silence", FaultRelay::Then::Silence, End::Open}),
                         [](const testing::TestParamInfo<CutCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(Relayed, NextClientIsRelayedPlainlyAfterTheFirstGaveUpOnASilence) {
  relay_.silence();
  // Hangs up the first client. The server must see the end even though the silence is still on.
  client_ = Socket();
  EXPECT_EQ(receive(server_, kAll, 10s).end, End::Eof);
  EXPECT_TRUE(eventually([&] { return !relay_.connected(); }));

  const Socket second = connect_to(relay_.port());
  ASSERT_TRUE(second);
  const Socket second_upstream = accept_within(listener_, 10s);
  ASSERT_TRUE(second_upstream);
  // The count of 2 shows that the new client is the current one, not a leftover of the first.
  EXPECT_TRUE(eventually([&] { return relay_.connected() && relay_.connections() == 2; }));
  ASSERT_TRUE(send_all(second, "again"));
  EXPECT_EQ(receive(second_upstream, 5, 10s).bytes, "again");
  ASSERT_TRUE(send_all(second_upstream, "welcome"));
  EXPECT_EQ(receive(second, 7, 10s).bytes, "welcome");
}

// Does without the fixture, whose SetUp would already have connected a client before the fault
// could be set.
TEST(FaultRelayWithoutClient, FaultWaitsForTheNextClient) {
  const Socket listener = listen_on_loopback();
  ASSERT_TRUE(listener);
  FaultRelay relay(port_of(listener));
  relay.reset();

  const Socket client = connect_to(relay.port());
  ASSERT_TRUE(client);
  EXPECT_EQ(receive(client, kAll, 10s).end, End::Reset);
}

TEST(FaultRelayWithoutClient, RefusedUpstreamResetsTheClient) {
  // The temporary listener dies at the end of this statement, leaving a port number on which it no
  // longer listens.
  const uint16_t refused = port_of(listen_on_loopback());  // closed again at once
  ASSERT_NE(refused, 0);
  FaultRelay relay(refused);
  const Socket client = connect_to(relay.port());
  // Connecting still succeeds, because the relay itself is listening; the failure upstream only
  // shows afterwards, as a reset.
  ASSERT_TRUE(client);
  EXPECT_EQ(receive(client, kAll, 10s).end, End::Reset);
}

}  // namespace
}  // namespace qm
