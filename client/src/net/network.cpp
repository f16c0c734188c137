// The connection to the game server: one detached worker thread per Network running an Asio runtime,
// Beast WebSocket over TCP or TLS, and the two bounded queues that are all it shares with the frame loop.
//
// The queues are Asio concurrent channels. In Boost 1.81 close() neither wakes a blocked sender nor
// keeps buffered items readable, and cancel() after close() completes a blocked send as if it had
// succeeded. So each queue is closed only from the side that can never be blocked in it:
//   outgoing: the handle closes it on drop (its only sender is the handle's own thread). The worker,
//             when it stops taking, sets writer_gone and cancels, which wakes a blocked send; a send
//             that joins the queue after that cancel sees writer_gone and cancels for itself.
//   incoming: never closed, so what is queued stays readable after the worker has gone. The handle,
//             on drop, sets handle_dropped and cancels, which wakes a reader blocked on a full queue;
//             a reader that joins after that is woken by the worker's own cancel when it finishes,
//             which runs on the connection's strand, after which the reader never sends again.
//   room:     the incoming queue's byte bound. The frame loop puts a token in it (capacity one, so
//             a token is never lost) when its drain takes the queue's bytes below the bound; the
//             reader waits for one while the bound is reached. Cancelled as `incoming` is.
// A third channel, `dropped`, carries nothing: the handle closes it on drop to wake the worker
// wherever it waits, and the worker cancels it when it finishes.
// Every operation a worker starts on a channel is therefore completed before its runtime runs out of
// work, so none outlives the io_context it would complete on.
//
// A connection's last item in `incoming` is how it ended. The reader finds most ends (a close frame, a
// reset, the liveness timeout); the writer finds failed writes; whichever is first stops the writer
// from taking orders, and the connection task reports the end only once the reader has stopped, so the
// end follows every message. The handle refuses, with a log line each, the orders the writer never took.
#include "net/network.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "address_text.hpp"
#include "base/log.hpp"
#include "connection_target.hpp"
#include "shared/json_codec.hpp"

namespace qm {

namespace net_worker {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
namespace ssl = asio::ssl;
using boost::system::error_code;
using tcp = asio::ip::tcp;

using OutgoingQueue = asio::experimental::concurrent_channel<void(error_code, ClientMessage)>;

// The last thing a connection puts into the incoming queue: how it ended, with the order whose write
// failed, if one did.
struct Ending {
  ConnectionEnd end;
  std::optional<ClientMessage> unwritten;
};

// What the worker puts into the incoming queue, with the size a message had on the wire, which the
// queue's byte bound counts.
struct Arrival {
  std::variant<ServerMessage, ConnectStep, Ending> item;
  size_t bytes = 0;
};

using IncomingQueue = asio::experimental::concurrent_channel<void(error_code, Arrival)>;
using Signal = asio::experimental::concurrent_channel<void(error_code)>;

// The queues outlive every worker's runtime, so their own executor belongs to a context that never
// runs and is never destroyed: no completion is ever posted to it, and no worker still in flight at
// process exit can find it gone.
asio::io_context& queue_home() {
  static auto* home = new asio::io_context(1);
  return *home;
}

// Runs a completion in the thread that completes the operation. Used only for the frame loop's
// blocking send, whose handler does nothing but wake the frame loop, so it needs no thread of its own.
struct WakeExecutor {
  template <class F>
  void execute(F&& f) const {
    std::forward<F>(f)();
  }
  WakeExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }
  friend bool operator==(const WakeExecutor&, const WakeExecutor&) noexcept { return true; }
  friend bool operator!=(const WakeExecutor&, const WakeExecutor&) noexcept { return false; }
};

}  // namespace net_worker

struct Network::Queues {
  net_worker::OutgoingQueue outgoing{net_worker::queue_home().get_executor(), kQueueCapacity};
  net_worker::IncomingQueue incoming{net_worker::queue_home().get_executor(), kQueueCapacity};
  // The wire bytes of what `incoming` holds, and of a message the reader is about to put in it.
  std::atomic<size_t> incoming_bytes{0};
  // A token when the drain has taken `incoming_bytes` below kQueueByteCapacity (see the top of the file).
  net_worker::Signal room{net_worker::queue_home().get_executor(), 1};
  std::atomic<bool> handle_dropped{false};   // the Network is gone: nobody drains `incoming`
  std::atomic<bool> writer_gone{false};      // nobody takes from `outgoing` any more
  std::atomic<bool> peer_closed{false};      // the in-memory peer has ended its side
  std::atomic<bool> send_waiting{false};     // a send waits for room in `outgoing`
  std::atomic<bool> receive_waiting{false};  // the reader waits for room in `incoming`
  // Closed when the handle is dropped. Nothing is ever sent on it: it exists to wake the worker, which
  // may be waiting on the socket rather than on a queue when the handle goes.
  net_worker::Signal dropped{net_worker::queue_home().get_executor(), 0};

  // The taking side of `outgoing` has stopped: wake a blocked send and make every later one a no-op.
  void stop_taking() {
    writer_gone.store(true);
    outgoing.cancel();
  }

  // The drain took a message of `bytes` out of `incoming`: if that brings the queue below its byte
  // bound, a waiting reader may go on.
  void taken(size_t bytes) {
    const size_t before = incoming_bytes.fetch_sub(bytes);
    if (before >= kQueueByteCapacity && before - bytes < kQueueByteCapacity) room.try_send(net_worker::error_code{});
  }
  // Whether a message may join `incoming` now as far as its bytes go: while the queue is below its
  // bound, whatever the message's size, so one as large as the largest the socket accepts still gets in.
  bool below_byte_bound() const { return incoming_bytes.load() < kQueueByteCapacity; }
};

namespace net_worker {

using Queues = Network::Queues;
using asio::use_awaitable;
constexpr auto use_tuple = asio::as_tuple(use_awaitable);

// ---- failure texts ---------------------------------------------------------------------------------

std::string tls_failure(const error_code& ec, SSL* ssl) {
  std::string text = "TLS error: " + ec.message();
  // OpenSSL's own error says only "certificate verify failed"; the verify result says why.
  if (ssl != nullptr) {
    const long result = SSL_get_verify_result(ssl);
    if (result != X509_V_OK) {
      text += ": ";
      text += X509_verify_cert_error_string(result);
    }
  }
  return text;
}

// The text of a failure to open the connection, in the forms the title screen shows.
std::string open_failure(const error_code& ec, const websocket::response_type& response, SSL* ssl) {
  const auto& category = ec.category();
  if (category == asio::error::get_ssl_category() || category == ssl::error::get_stream_category()) {
    return tls_failure(ec, ssl);
  }
  if (category == websocket::make_error_code(websocket::error::closed).category()) {
    switch (static_cast<websocket::error>(ec.value())) {
      case websocket::error::upgrade_declined: {
        std::string text = "HTTP error: " + std::to_string(response.result_int());
        const auto reason = response.reason().empty() ? http::obsolete_reason(response.result()) : response.reason();
        if (!reason.empty() && reason != "<unknown-status>") text += " " + std::string(reason);
        return text;
      }
      case websocket::error::closed: return "Connection closed normally";
      case websocket::error::buffer_overflow:
      case websocket::error::message_too_big: return "Space limit exceeded: " + ec.message();
      default: return "WebSocket protocol error: " + ec.message();
    }
  }
  if (category == http::make_error_code(http::error::end_of_stream).category()) {
    switch (static_cast<http::error>(ec.value())) {
      case http::error::end_of_stream:
      case http::error::partial_message: return "IO error: " + ec.message();
      case http::error::header_limit:
      case http::error::body_limit:
      case http::error::buffer_overflow: return "Space limit exceeded: " + ec.message();
      default: return "HTTP format error: " + ec.message();
    }
  }
  return "IO error: " + ec.message();
}

// ---- how an open connection ended ------------------------------------------------------------------

// "15 s", "0.4 s": durations as the player reads them.
std::string seconds_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return fmt::format("{} s", duration.count() / 1000);
  return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

std::string_view close_code_name(uint16_t code) {
  switch (code) {
    case 1000: return "normal";
    case 1001: return "going away";
    case 1002: return "protocol error";
    case 1003: return "unknown data";
    case 1007: return "bad payload";
    case 1008: return "policy violation";
    case 1009: return "too big";
    case 1010: return "needs extension";
    case 1011: return "internal error";
    case 1012: return "service restart";
    case 1013: return "try again later";
    default: return {};
  }
}

// "the server closed the connection (1001 going away: restarting)"
std::string closed_by_server(const websocket::close_reason& close) {
  std::string text = "the server closed the connection";
  if (close.code == websocket::close_code::none) return text;
  const auto code = static_cast<uint16_t>(close.code);
  text += " (" + std::to_string(code);
  if (const std::string_view name = close_code_name(code); !name.empty()) text += " " + std::string(name);
  if (!close.reason.empty()) text += ": " + std::string(close.reason.data(), close.reason.size());
  return text + ")";
}

// How an open connection ended, from the error the read (or, when `writing`, the write) met.
ConnectionEnd lost(const error_code& ec, const websocket::close_reason& close, bool writing, SSL* ssl) {
  if (ec == websocket::error::closed) return {EndCause::ClosedByServer, closed_by_server(close)};
  if (ec == asio::error::connection_reset || ec == asio::error::connection_aborted) {
    return {EndCause::Reset, "the connection was reset"};
  }
  if (ec == asio::error::eof || ec == ssl::error::stream_truncated) {
    return {EndCause::EndOfStream, "the server ended the connection without closing it"};
  }
  if (ec.category() == asio::error::get_ssl_category()) return {EndCause::Tls, tls_failure(ec, ssl)};
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) {
    return {EndCause::ReadError,
            "the server sent a message larger than " + std::to_string(Network::kMaxMessageBytes >> 20) + " MB"};
  }
  if (writing) return {EndCause::WriteError, "write error: " + ec.message()};
  return {EndCause::ReadError, "read error: " + ec.message()};
}

// ---- one connection --------------------------------------------------------------------------------

template <bool Tls>
using Transport = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

using Strand = asio::strand<asio::io_context::executor_type>;
// Carries nothing: a task waits on it for another task to have ended.
using Done = asio::experimental::channel<void(error_code)>;

// Everything the connection task, the reader and the drop watch share. All three run on one strand
// (Beast allows one read and one write at a time, but not from two threads at once), so the plain
// fields need no synchronisation.
template <bool Tls>
struct Session : std::enable_shared_from_this<Session<Tls>> {
  Session(Strand executor, std::shared_ptr<Queues> q, std::unique_ptr<ssl::context> context,
          std::shared_ptr<WireTap> wire_tap, ConnectionSettings connection_settings)
      : queues(std::move(q)),
        tap(std::move(wire_tap)),
        settings(connection_settings),
        tls_context(std::move(context)),
        ws(make_stream(executor, tls_context.get())),
        resolver(executor),
        resolve_limit(executor),
        drop_limit(executor),
        liveness_check(executor),
        reader_done(executor, 1) {}

  static websocket::stream<Transport<Tls>, false> make_stream(const asio::any_io_executor& executor,
                                                              ssl::context* context) {
    if constexpr (Tls) {
      return websocket::stream<Transport<Tls>, false>(executor, *context);
    } else {
      (void)context;
      return websocket::stream<Transport<Tls>, false>(executor);
    }
  }

  SSL* ssl_handle() {
    if constexpr (Tls) {
      return ws.next_layer().native_handle();
    } else {
      return nullptr;
    }
  }

  // Interrupts whatever the connection waits for on the network; it completes with operation_aborted.
  void abort() {
    resolver.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }

  // The first way the connection was found to end is the one reported. Once the handle is dropped,
  // whatever fails next fails because the player left.
  void found(ConnectionEnd how) {
    if (end) return;
    if (queues->handle_dropped.load()) how = {EndCause::Left, "the player left"};
    end = std::move(how);
  }

  // Tells the frame loop where opening has got to; a step that finds no room is simply not told.
  void tell(ConnectStep step) {
    if (!queues->handle_dropped.load()) queues->incoming.try_send(error_code{}, Arrival{step, 0});
  }

  std::shared_ptr<Queues> queues;
  std::shared_ptr<WireTap> tap;  // may be null
  const ConnectionSettings settings;
  std::unique_ptr<ssl::context> tls_context;
  websocket::stream<Transport<Tls>, false> ws;
  tcp::resolver resolver;
  asio::steady_timer resolve_limit;  // the resolver has no deadline of its own
  bool resolve_timed_out = false;
  asio::steady_timer drop_limit;  // how long a dropped handle's connection may take to close
  asio::steady_timer liveness_check;
  uint64_t arrivals = 0;  // pieces of messages and control frames read so far: the server is there
  bool pinging = false;   // a ping of the liveness watch is on its way out
  Done reader_done;
  bool open = false;            // the upgrade has been answered
  bool reader_running = false;  // the reader task has started and not yet ended
  bool finished = false;
  std::optional<ConnectionEnd> end;
  std::optional<ClientMessage> unwritten;  // the order whose write failed
};

// A dropped handle ends the connection. One still opening is cut at once: a server that answers
// nothing would otherwise hold the worker for as long as the operating system keeps the connection.
// An open one is closed by the writer with a close frame, after the write under way, if any; a server
// that stopped reading would hold that write, and the close behind it, for ever, so both together get
// the close timeout.
template <bool Tls>
asio::awaitable<void> watch_for_drop(std::shared_ptr<Session<Tls>> s) {
  if (s->finished) co_return;
  co_await s->queues->dropped.async_receive(use_tuple);
  if (s->finished || !s->queues->handle_dropped.load()) co_return;
  if (!s->open) {
    s->abort();
    co_return;
  }
  s->drop_limit.expires_after(s->settings.close_timeout);
  auto [cancelled] = co_await s->drop_limit.async_wait(use_tuple);
  if (!cancelled && !s->finished) s->abort();
}

// Configures the server name for SNI and the certificate check before the TLS handshake.
bool prepare_tls(SSL* ssl, const std::string& host) {
  if (is_ip_literal(host)) {
    // SNI carries names only; an address is checked against the certificate's IP entries.
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

// Resolves, connects, runs the TLS handshake for wss:// and the upgrade, all within the connect
// timeout. The failure's text, or none. The drop watch interrupts a step under way; the checks between
// steps catch a drop that came while no step was, such as before the socket exists.
template <bool Tls>
asio::awaitable<std::optional<std::string>> open(std::shared_ptr<Session<Tls>> s, const ConnectionTarget& target) {
  const auto dropped = [&] { return s->queues->handle_dropped.load(); };
  // Never destroyed: a detached worker may still be finishing this while the process exits.
  static const std::string& kAborted =
      *new std::string("IO error: " + error_code(asio::error::operation_aborted).message());
  const auto timed_out = [&](std::string_view doing) {
    return fmt::format("IO error: timed out after {} while {}", seconds_text(s->settings.connect_timeout), doing);
  };
  const auto deadline = std::chrono::steady_clock::now() + s->settings.connect_timeout;

  s->tell(ConnectStep::Resolving);
  s->resolve_limit.expires_at(deadline);
  s->resolve_limit.async_wait([s](error_code ec) {
    if (ec) return;
    s->resolve_timed_out = true;
    s->resolver.cancel();
  });
  auto [resolve_error, endpoints] = co_await s->resolver.async_resolve(target.host, target.port, use_tuple);
  s->resolve_limit.cancel();
  if (s->resolve_timed_out) co_return timed_out("resolving the address");
  if (resolve_error) co_return "IO error: " + resolve_error.message();
  if (dropped()) co_return kAborted;

  // The TCP stream's expiry bounds connecting and the TLS handshake; Beast's own handshake timeout
  // bounds the upgrade, as the two must not be mixed.
  s->tell(ConnectStep::Connecting);
  beast::tcp_stream& stream = beast::get_lowest_layer(s->ws);
  stream.expires_at(deadline);
  auto [connect_error, endpoint] = co_await stream.async_connect(endpoints, use_tuple);
  if (connect_error == beast::error::timeout) co_return timed_out("connecting");
  if (connect_error) co_return "IO error: " + connect_error.message();
  if (dropped()) co_return kAborted;

  if constexpr (Tls) {
    s->tell(ConnectStep::Securing);
    if (!prepare_tls(s->ssl_handle(), target.host)) co_return "TLS error: the server name cannot be used";
    auto [tls_error] = co_await s->ws.next_layer().async_handshake(ssl::stream_base::client, use_tuple);
    if (tls_error == beast::error::timeout) co_return timed_out("securing the connection");
    if (tls_error) co_return open_failure(tls_error, {}, s->ssl_handle());
    if (dropped()) co_return kAborted;
  }
  stream.expires_never();

  s->tell(ConnectStep::Upgrading);
  const auto left =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now());
  if (left <= std::chrono::steady_clock::duration::zero()) co_return timed_out("upgrading to WebSocket");
  s->ws.set_option(websocket::stream_base::timeout{left, websocket::stream_base::none(), false});
  websocket::response_type response;
  auto [upgrade_error] = co_await s->ws.async_handshake(response, target.host_header, target.target, use_tuple);
  if (upgrade_error == beast::error::timeout) co_return timed_out("upgrading to WebSocket");
  if (upgrade_error) co_return open_failure(upgrade_error, response, s->ssl_handle());
  if (dropped()) co_return kAborted;
  co_return std::nullopt;
}

// Puts the connection's end into the incoming queue, unless nobody is left to read it.
asio::awaitable<void> report(Queues& queues, Ending ending) {
  if (queues.handle_dropped.load()) co_return;
  // The last item of a connection, and a few bytes: it never waits for the byte bound.
  Arrival arrival{std::move(ending), 0};
  if (queues.incoming.try_send(error_code{}, std::move(arrival))) co_return;
  co_await queues.incoming.async_send(error_code{}, std::move(arrival), use_tuple);
}

// A message is read a piece at a time, so that every piece counts as the server being there, however
// slowly a large one arrives.
constexpr size_t kReadPiece = 64 * 1024;

template <bool Tls>
asio::awaitable<void> read_messages(std::shared_ptr<Session<Tls>> s) {
  beast::flat_buffer buffer;
  for (;;) {
    error_code read_error;
    size_t size = 0;
    do {
      auto [piece_error, piece] = co_await s->ws.async_read_some(buffer, kReadPiece, use_tuple);
      ++s->arrivals;
      read_error = piece_error;
      size += piece;
    } while (!read_error && !s->ws.is_message_done());
    if (s->finished || s->end) co_return;
    if (read_error) {
      s->found(lost(read_error, s->ws.reason(), false, s->ssl_handle()));
      co_return;
    }
    std::optional<ServerMessage> message;
    // Text messages are not part of the protocol; Beast has already answered pings and closes.
    if (s->ws.got_binary()) {
      const auto data = buffer.cdata();
      const std::span<const uint8_t> bytes{static_cast<const uint8_t*>(data.data()), data.size()};
      if (s->tap) s->tap->received(bytes);
      message = decode_server_message(bytes);
    }
    buffer.clear();
    if (!message) continue;
    Queues& queues = *s->queues;
    if (queues.handle_dropped.load()) co_return;
    // A full queue, by count or by bytes, holds back reading, so a slow frame loop slows the socket
    // instead of growing memory.
    while (!queues.below_byte_bound()) {
      queues.receive_waiting.store(true);
      auto [room_error] = co_await queues.room.async_receive(use_tuple);
      queues.receive_waiting.store(false);
      if (room_error || queues.handle_dropped.load() || s->end) co_return;
    }
    queues.incoming_bytes += size;
    Arrival arrival{std::move(*message), size};
    if (queues.incoming.try_send(error_code{}, std::move(arrival))) continue;
    queues.receive_waiting.store(true);
    auto [send_error] = co_await queues.incoming.async_send(error_code{}, std::move(arrival), use_tuple);
    queues.receive_waiting.store(false);
    if (send_error) co_return;
  }
}

// Liveness: a quiet link gets a ping, and one on which nothing at all has arrived for the liveness
// timeout is dead. This is Beast's own keep-alive, kept by counting what the reader takes in and looking
// every quarter of the timeout: Beast's idle timeout re-arms a timer for every piece it reads, which
// cost the worker 5 to 37 % of its time on bursts of replies (network_bench). Something last arrived
// within the quarter before the last look that saw it, so a link quiet for one whole quarter since
// (3.75 to 7.5 s of 15) is pinged, and one quiet for three (11.25 to 15 s) is dead: a ping answered
// within two quarters keeps it.
template <bool Tls>
asio::awaitable<void> ping(std::shared_ptr<Session<Tls>> s) {
  co_await s->ws.async_ping({}, use_tuple);
  s->pinging = false;
}

template <bool Tls>
asio::awaitable<void> watch_liveness(std::shared_ptr<Session<Tls>> s) {
  const auto quarter = s->settings.liveness_timeout / 4;
  uint64_t seen = s->arrivals;
  // Whole quarters since the quarter in which something last arrived.
  int quiet = 0;
  for (;;) {
    s->liveness_check.expires_after(quarter);
    auto [cancelled] = co_await s->liveness_check.async_wait(use_tuple);
    if (cancelled || s->finished || s->end) co_return;
    if (s->arrivals != seen) {
      seen = s->arrivals;
      quiet = 0;
      continue;
    }
    ++quiet;
    if (quiet >= 3) {
      s->found({EndCause::TimedOut, "no answer from the server for " + seconds_text(s->settings.liveness_timeout)});
      s->abort();
      co_return;
    }
    if (!s->pinging) {
      // Apart from the watch: a ping waits behind a write under way.
      s->pinging = true;
      asio::co_spawn(s->ws.get_executor(), ping(s), asio::detached);
    }
  }
}

// The reader: every message in arrival order into the incoming queue. When it finds the connection
// ended, the writer stops taking orders, and the connection task reports the end once this has ended,
// so the end comes after every message.
template <bool Tls>
asio::awaitable<void> reader_task(std::shared_ptr<Session<Tls>> s) {
  co_await read_messages(s);
  s->reader_running = false;
  if (s->end) s->queues->stop_taking();
  s->reader_done.try_send(error_code{});
}

// Ends the connection: whatever step the tasks are in completes, and nothing is left waiting in a queue.
template <bool Tls>
struct Finish {
  explicit Finish(Session<Tls>& session) : s(session) {}
  Finish(const Finish&) = delete;
  Finish& operator=(const Finish&) = delete;
  ~Finish() {
    s.finished = true;
    s.queues->stop_taking();
    s.queues->incoming.cancel();
    s.queues->room.cancel();
    s.queues->dropped.cancel();
    s.drop_limit.cancel();
    s.liveness_check.cancel();
    s.abort();
  }
  Session<Tls>& s;
};

std::variant<std::unique_ptr<ssl::context>, std::string> make_tls_context() {
  std::unique_ptr<ssl::context> context;
  try {
    context = std::make_unique<ssl::context>(ssl::context::tls_client);
  } catch (const boost::system::system_error& e) {
    return "TLS error: " + e.code().message();
  }
  error_code ec;
  // The system's trust store: OpenSSL's default paths, which SSL_CERT_FILE and SSL_CERT_DIR can replace.
  context->set_default_verify_paths(ec);
  if (!ec) context->set_verify_mode(ssl::verify_peer, ec);
  if (ec) return "TLS error: " + ec.message();
  return context;
}

// Writes one message; false when the write failed, which has then ended the connection.
template <bool Tls>
asio::awaitable<bool> write_message(Session<Tls>& s, std::vector<uint8_t> bytes) {
  // Tapped before writing: the answer to a message may be read before its write's completion has run,
  // and a recording must hold every request before its answer.
  if (s.tap) s.tap->sent(bytes);
  auto [write_error, n] = co_await s.ws.async_write(asio::buffer(bytes), use_tuple);
  if (!write_error) co_return true;
  s.found(lost(write_error, s.ws.reason(), true, s.ssl_handle()));
  co_return false;
}

// Writes Connect, then every order in send order, until the connection ends or the handle is dropped.
// (No temporary lives across a co_await here: GCC 12 destroys some of them twice.)
template <bool Tls>
asio::awaitable<void> write_orders(Session<Tls>& s, std::string player_name) {
  Queues& queues = *s.queues;
  std::vector<uint8_t> hello = encode_client_message(msg::Connect{std::move(player_name)});
  const bool greeted = co_await write_message(s, std::move(hello));
  if (!greeted) co_return;
  s.reader_running = true;
  asio::co_spawn(s.ws.get_executor(), reader_task(s.shared_from_this()), asio::detached);

  for (;;) {
    auto [receive_error, message] = co_await queues.outgoing.async_receive(use_tuple);
    if (receive_error) co_return;  // the handle was dropped, or the reader found the end
    if (s.end) {
      s.unwritten = std::move(message);
      co_return;
    }
    std::vector<uint8_t> bytes = encode_client_message(message);
    const bool written = co_await write_message(s, std::move(bytes));
    if (!written) {
      s.unwritten = std::move(message);
      co_return;
    }
  }
}

template <bool Tls>
asio::awaitable<Ending> run_connection(Strand strand, std::shared_ptr<Queues> queues, ConnectionTarget target,
                                       std::string player_name, std::shared_ptr<WireTap> tap,
                                       ConnectionSettings settings) {
  std::unique_ptr<ssl::context> tls_context;
  if constexpr (Tls) {
    auto made = make_tls_context();
    if (auto* failure = std::get_if<std::string>(&made)) co_return Ending{{EndCause::OpenFailed, *failure}, {}};
    tls_context = std::move(std::get<std::unique_ptr<ssl::context>>(made));
  }

  auto s = std::make_shared<Session<Tls>>(strand, queues, std::move(tls_context), std::move(tap), settings);
  const Finish<Tls> finish(*s);
  asio::co_spawn(strand, watch_for_drop(s), asio::detached);
  std::optional<std::string> failure = co_await open(s, target);
  if (failure) co_return Ending{{EndCause::OpenFailed, std::move(*failure)}, {}};

  s->open = true;
  s->tell(ConnectStep::LoggingIn);
  s->ws.binary(true);
  s->ws.read_message_max(Network::kMaxMessageBytes);
  // One frame per message: there is nothing to interleave, and servers see whole messages at once.
  s->ws.auto_fragment(false);
  // Beast's handshake timeout now bounds the close; the liveness watch keeps the link.
  s->ws.set_option(websocket::stream_base::timeout{settings.close_timeout, websocket::stream_base::none(), false});
  // A pong, or the server's own ping or close, shows the server is there as much as a message does.
  s->ws.control_callback([weak = std::weak_ptr<Session<Tls>>(s)](websocket::frame_type, beast::string_view) {
    if (const auto session = weak.lock()) ++session->arrivals;
  });
  if (settings.liveness_timeout > std::chrono::milliseconds::zero()) {
    asio::co_spawn(strand, watch_liveness(s), asio::detached);
  }

  co_await write_orders(*s, std::move(player_name));

  if (!s->end && queues->handle_dropped.load()) {
    s->found({EndCause::Left, "the player left"});
    // The server learns at once that the player has gone. Bounded by the drop watch.
    co_await s->ws.async_close(websocket::close_code::normal, use_tuple);
  }
  queues->stop_taking();
  s->abort();
  if (s->reader_running) co_await s->reader_done.async_receive(use_tuple);
  // A write can end without the read having failed: a server that stopped reading but still sends.
  if (!s->end) s->found({EndCause::WriteError, "write error"});
  co_return Ending{std::move(*s->end), std::move(s->unwritten)};
}

asio::awaitable<void> connection_task(Strand strand, std::shared_ptr<Queues> queues, std::string url,
                                      std::string player_name, std::shared_ptr<WireTap> tap,
                                      ConnectionSettings settings) {
  Ending ending;
  auto parsed = parse_connection_target(url);
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    ending = Ending{{EndCause::OpenFailed, "URL error: " + *reason}, {}};
  } else if (ConnectionTarget& target = std::get<ConnectionTarget>(parsed); target.tls) {
    ending = co_await run_connection<true>(strand, queues, std::move(target), std::move(player_name), tap, settings);
  } else {
    ending = co_await run_connection<false>(strand, queues, std::move(target), std::move(player_name), tap, settings);
  }
  queues->stop_taking();
  if (tap) tap->ended(ending.end);
  co_await report(*queues, std::move(ending));
}

void fatal(const char* what, const std::exception& e) { std::fprintf(stderr, "[network] %s: %s\n", what, e.what()); }

// The worker thread: a runtime with one thread per logical processor (this one among them), the
// connection task on it, and nothing more once the runtime has run out of work.
void run_worker(std::shared_ptr<Queues> queues, std::string url, std::string player_name, std::shared_ptr<WireTap> tap,
                ConnectionSettings settings, std::promise<void> finished) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::optional<asio::io_context> runtime;
  std::vector<std::thread> helpers;
  try {
    runtime.emplace(static_cast<int>(threads));
    const auto work = asio::make_work_guard(*runtime);
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([&runtime] { runtime->run(); });
    const Strand strand = asio::make_strand(*runtime);
    asio::co_spawn(strand,
                   connection_task(strand, queues, std::move(url), std::move(player_name), std::move(tap), settings),
                   [](std::exception_ptr failure) {
                     if (!failure) return;
                     try {
                       std::rethrow_exception(failure);
                     } catch (const std::exception& e) {
                       fatal("the connection task failed", e);
                     }
                   });
  } catch (const std::exception& e) {
    // The interface hears nothing: its queue ends are dropped as they are.
    fatal("cannot start the network runtime", e);
    if (runtime) runtime->stop();
    for (std::thread& helper : helpers) helper.join();
    queues->stop_taking();
    finished.set_value();
    return;
  }
  runtime->run();
  for (std::thread& helper : helpers) helper.join();
  queues->stop_taking();
  finished.set_value();
}

}  // namespace net_worker

// ---- the handle ------------------------------------------------------------------------------------

namespace {

// The worker's queues, as the frame loop meets them.
class QueueLink final : public Network::Link {
 public:
  explicit QueueLink(std::shared_ptr<Network::Queues> queues, std::shared_future<void> finished = {})
      : queues_(std::move(queues)), finished_(std::move(finished)) {}
  QueueLink(const QueueLink&) = delete;
  QueueLink& operator=(const QueueLink&) = delete;

  ~QueueLink() override {
    queues_->handle_dropped.store(true);
    // This thread is the only sender, and it is here, so no send is blocked and close() is safe.
    queues_->outgoing.close();
    queues_->incoming.cancel();
    queues_->room.cancel();
    queues_->dropped.close();
  }

  void send(ClientMessage message) override {
    Network::Queues& queues = *queues_;
    if (ended_ || queues.writer_gone.load()) return refuse(message);
    if (queues.outgoing.try_send(net_worker::error_code{}, message)) return;

    std::promise<bool> woken;
    std::future<bool> done = woken.get_future();
    queues.send_waiting.store(true);
    queues.outgoing.async_send(
        net_worker::error_code{}, message,
        boost::asio::bind_executor(
            net_worker::WakeExecutor{},
            [woken = std::move(woken)](net_worker::error_code ec) mutable { woken.set_value(!ec); }));
    // The writer may have stopped between the check above and this send joining the queue, after its
    // own cancel; then nobody else would wake us.
    if (queues.writer_gone.load()) queues.outgoing.cancel();
    const bool queued = done.get();
    queues.send_waiting.store(false);
    // A send the writer's end cancelled was never queued.
    if (!queued) refuse(message);
  }

  std::optional<ServerMessage> try_receive() override {
    while (!ended_) {
      std::optional<net_worker::Arrival> arrival;
      queues_->incoming.try_receive([&](net_worker::error_code ec, net_worker::Arrival a) {
        if (!ec) arrival = std::move(a);
      });
      if (!arrival) return std::nullopt;
      queues_->taken(arrival->bytes);
      if (auto* message = std::get_if<ServerMessage>(&arrival->item)) return std::move(*message);
      if (const auto* step = std::get_if<ConnectStep>(&arrival->item)) {
        step_ = *step;
        continue;
      }
      finish(std::get<net_worker::Ending>(std::move(arrival->item)));
    }
    return std::nullopt;
  }

  std::optional<ConnectionEnd> take_end() override { return std::exchange(end_, std::nullopt); }
  ConnectStep step() const override { return step_; }
  bool ended() const override { return ended_; }
  std::vector<std::string> take_refused() override { return std::exchange(refused_, {}); }
  std::shared_future<void> finished() override { return finished_; }
  Network::Backlog backlog() const override {
    return {queues_->incoming_bytes.load(), queues_->send_waiting.load(), queues_->receive_waiting.load()};
  }

 private:
  void refuse(const ClientMessage& message) {
    std::string line = "[client] Not sent: the connection is lost: " + json_codec::message_text(message);
    log_line(line);
    refused_.push_back(std::move(line));
  }

  // The end has come out of the queue: everything the server sent before it has been taken. Orders
  // the writer never wrote are refused now, in the order they were sent; the writer takes no more.
  void finish(net_worker::Ending ending) {
    ended_ = true;
    end_ = std::move(ending.end);
    if (ending.unwritten) refuse(*ending.unwritten);
    while (queues_->outgoing.try_receive([this](net_worker::error_code ec, ClientMessage message) {
      if (!ec) refuse(message);
    })) {
    }
  }

  std::shared_ptr<Network::Queues> queues_;
  std::shared_future<void> finished_;
  bool ended_ = false;
  std::optional<ConnectionEnd> end_;
  ConnectStep step_ = ConnectStep::Resolving;
  std::vector<std::string> refused_;  // each as the log has it, until taken
};

}  // namespace

std::string_view end_cause_name(EndCause cause) {
  switch (cause) {
    case EndCause::OpenFailed: return "OpenFailed";
    case EndCause::ClosedByServer: return "ClosedByServer";
    case EndCause::Reset: return "Reset";
    case EndCause::EndOfStream: return "EndOfStream";
    case EndCause::ReadError: return "ReadError";
    case EndCause::WriteError: return "WriteError";
    case EndCause::Tls: return "Tls";
    case EndCause::TimedOut: return "TimedOut";
    case EndCause::Left: return "Left";
  }
  return "ReadError";
}

std::optional<EndCause> end_cause_named(std::string_view name) {
  for (uint8_t i = 0; i <= static_cast<uint8_t>(EndCause::Left); ++i) {
    if (end_cause_name(static_cast<EndCause>(i)) == name) return static_cast<EndCause>(i);
  }
  return std::nullopt;
}

Network Network::connect(std::string url, std::string player_name, std::shared_ptr<WireTap> tap,
                         ConnectionSettings settings) {
  // Workers are never joined, so one may still be inside OpenSSL when the process exits. OpenSSL's
  // clean-up at exit would free its state under that worker; the system reclaims it anyway. This
  // only takes effect as the process's first use of OpenSSL, which it is in the client.
  static const bool openssl_ready = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  (void)openssl_ready;
  auto queues = std::make_shared<Queues>();
  std::promise<void> finished;
  std::shared_future<void> wound_down = finished.get_future().share();
  try {
    std::thread(net_worker::run_worker, queues, std::move(url), std::move(player_name), std::move(tap), settings,
                std::move(finished))
        .detach();
  } catch (const std::system_error& e) {
    net_worker::fatal("cannot start the network thread", e);
    std::abort();
  }
  return Network(std::make_unique<QueueLink>(std::move(queues), std::move(wound_down)));
}

std::pair<Network, NetworkTestPeer> Network::in_memory() {
  auto queues = std::make_shared<Queues>();
  return {Network(std::make_unique<QueueLink>(queues)), NetworkTestPeer(queues)};
}

Network::Network(std::unique_ptr<Link> link) : link_(std::move(link)) {}
Network::Network(Network&&) noexcept = default;
Network& Network::operator=(Network&&) noexcept = default;
Network::~Network() = default;

void Network::send(ClientMessage message) {
  if (link_) link_->send(std::move(message));
}

std::chrono::milliseconds reconnect_wait(unsigned failed_tries, const ConnectionSettings& settings) {
  std::chrono::milliseconds wait = std::max(settings.first_retry, std::chrono::milliseconds{0});
  for (unsigned i = 0; i < failed_tries && wait < settings.max_retry; ++i) wait *= 2;
  return std::min(wait, settings.max_retry);
}

std::optional<ServerMessage> Network::try_receive() {
  if (!link_) return std::nullopt;
  return link_->try_receive();
}

std::optional<ConnectionEnd> Network::take_end() { return link_ ? link_->take_end() : std::nullopt; }

ConnectStep Network::step() const { return link_ ? link_->step() : ConnectStep::Resolving; }

bool Network::ended() const { return !link_ || link_->ended(); }

std::vector<std::string> Network::take_refused() {
  return link_ ? link_->take_refused() : std::vector<std::string>{};
}

void Network::leave_and_wait(std::chrono::milliseconds wait) {
  if (!link_) return;
  const std::shared_future<void> finished = link_->finished();
  link_.reset();
  if (finished.valid()) finished.wait_for(wait);
}

Replay* Network::replay() { return link_ ? link_->replay() : nullptr; }

const Replay* Network::replay() const { return link_ ? link_->replay() : nullptr; }

Network::Backlog Network::backlog() const { return link_ ? link_->backlog() : Backlog{}; }

NetworkTestPeer::NetworkTestPeer(std::shared_ptr<Network::Queues> queues) : queues_(std::move(queues)) {}

std::vector<ClientMessage> NetworkTestPeer::take_sent() {
  std::vector<ClientMessage> sent;
  while (queues_->outgoing.try_receive([&sent](net_worker::error_code ec, ClientMessage message) {
    if (!ec) sent.push_back(std::move(message));
  })) {
  }
  return sent;
}

bool NetworkTestPeer::deliver(ServerMessage message, size_t wire_bytes) {
  if (queues_->peer_closed.load() || queues_->handle_dropped.load() || !queues_->below_byte_bound()) return false;
  queues_->incoming_bytes += wire_bytes;
  if (queues_->incoming.try_send(net_worker::error_code{}, net_worker::Arrival{std::move(message), wire_bytes})) {
    return true;
  }
  queues_->incoming_bytes -= wire_bytes;
  return false;
}

bool NetworkTestPeer::step(ConnectStep step) {
  if (queues_->peer_closed.load() || queues_->handle_dropped.load()) return false;
  return queues_->incoming.try_send(net_worker::error_code{}, net_worker::Arrival{step, 0});
}

void NetworkTestPeer::close() {
  queues_->peer_closed.store(true);
  queues_->stop_taking();
}

void NetworkTestPeer::end(ConnectionEnd end) {
  const bool open = !queues_->peer_closed.load() && !queues_->handle_dropped.load();
  close();
  if (open) {
    queues_->incoming.try_send(net_worker::error_code{},
                               net_worker::Arrival{net_worker::Ending{std::move(end), std::nullopt}, 0});
  }
}

}  // namespace qm
