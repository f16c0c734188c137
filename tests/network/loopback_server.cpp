// A WebSocket server on 127.0.0.1 for the network tests. Each peer has an io_context of its own that
// only the thread driving the peer runs, one step at a time, so steps can time out and a flooding
// peer can live on a thread of its own.
#include "loopback_server.hpp"

#include <openssl/ssl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <stdexcept>
#include <type_traits>

namespace qm::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// Starts one operation, runs `ioc` until it completes or the deadline passes, and then interrupts it.
template <class Initiate, class Interrupt>
error_code run_step(asio::io_context& ioc, std::chrono::milliseconds deadline, Initiate&& initiate,
                    Interrupt&& interrupt) {
  // The handler writes through a reference to this local, so run_step must not return while the
  // operation is still pending.
  std::optional<error_code> result;
  initiate([&result](error_code ec, auto&&...) { result = ec; });
  // An io_context that ran out of work in an earlier step stays stopped, and run_for would then
  // return at once without running anything.
  ioc.restart();
  ioc.run_for(deadline);
  // Still empty means the deadline passed first. The interrupt makes the pending operation finish
  // with an error, and the second run, which has no deadline, delivers its handler before `result`
  // goes away. The caller then usually sees the error of the interrupted operation.
  if (!result) {
    interrupt();
    ioc.restart();
    ioc.run();
  }
  // timed_out stands in only when the handler never ran at all.
  return result.value_or(asio::error::timed_out);
}

// Before accept_upgrade the connection lives in stream_, afterwards in ws_. read_upgrade and
// send_raw dereference stream_, while read, the writes, ping and close dereference ws_, all
// without a check, so calling one in the wrong phase is undefined behaviour.
template <class Stream>
class PeerImpl final : public Peer {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  // `ioc` must be the context the socket was accepted on, because step runs no other. `tls` may be
  // null only for a plain stream.
  PeerImpl(std::unique_ptr<asio::io_context> ioc, tcp::socket socket, ssl::context* tls)
      : ioc_(std::move(ioc)), stream_(make_stream(std::move(socket), tls)) {}

  std::optional<UpgradeRequest> read_upgrade() override {
    UpgradeRequest request;
    if constexpr (kTls) {
      // step returns an error code, so a true condition means failure. Handshake and request each
      // get their own deadline of 10 seconds, so this method can take up to about 20.
      if (step([&](auto h) { stream_->async_handshake(ssl::stream_base::server, h); })) return std::nullopt;
      const char* name = SSL_get_servername(stream_->native_handle(), TLSEXT_NAMETYPE_host_name);
      if (name != nullptr) request.server_name = name;
    }
    // Beast expects a message without earlier contents. The request stays in a member because
    // accept_upgrade builds its answer from it.
    request_ = {};
    if (step([&](auto h) { http::async_read(*stream_, buffer_, request_, h); })) return std::nullopt;
    request.method = std::string(request_.method_string());
    request.target = std::string(request_.target());
    for (const auto& field : request_) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    return request;
  }

  bool accept_upgrade() override {
    // The move comes before the step, so that a timeout closes the socket through ws_. The switch
    // is final even when the handshake fails: send_raw has no stream to write to from here on.
    ws_.emplace(std::move(*stream_));
    stream_.reset();
    return !step([&](auto h) { ws_->async_accept(request_, h); });
  }

  bool send_raw(std::string_view bytes) override {
    return !step([&](auto h) { asio::async_write(*stream_, asio::buffer(bytes.data(), bytes.size()), h); });
  }

  std::optional<Frame> read(std::chrono::milliseconds deadline) override {
    beast::flat_buffer buffer;
    // A timeout closes the socket, so a read that finds nothing within its deadline also ends the
    // connection. Only a close frame from the client updates close_code_; other failures leave it
    // as it was.
    if (const error_code ec = step([&](auto h) { ws_->async_read(buffer, h); }, deadline)) {
      if (ec == websocket::error::closed) close_code_ = static_cast<uint16_t>(ws_->reason().code);
      return std::nullopt;
    }
    // A flat_buffer is contiguous, so one pointer and a size cover the whole message. The bytes
    // are copied because the buffer ends with this call.
    const auto data = buffer.cdata();
    const auto* bytes = static_cast<const uint8_t*>(data.data());
    return Frame{ws_->got_binary(), std::vector<uint8_t>(bytes, bytes + data.size())};
  }

  bool write_binary(std::span<const uint8_t> bytes) override {
    // The mode sticks to the stream for later messages, so each write sets its own.
    ws_->binary(true);
    return !step([&](auto h) { ws_->async_write(asio::buffer(bytes.data(), bytes.size()), h); });
  }

  bool write_text(std::string_view text) override {
    ws_->text(true);
    return !step([&](auto h) { ws_->async_write(asio::buffer(text.data(), text.size()), h); });
  }

  bool ping() override {
    // True means the ping was written. The client's pong is taken in only while a later read runs.
    return !step([&](auto h) { ws_->async_ping({}, h); });
  }

  void close() override { close(static_cast<uint16_t>(websocket::close_code::normal), ""); }

  void close(uint16_t code, std::string_view reason) override {
    // A control frame holds at most 125 bytes and the code takes two of them, so `reason` may have
    // at most 123.
    const websocket::close_reason why(static_cast<websocket::close_code>(code),
                                      beast::string_view(reason.data(), reason.size()));
    if (step([&](auto h) { ws_->async_close(why, h); })) return;
    // Reading on lets the client's answer arrive; the read ends with "closed".
    beast::flat_buffer buffer;
    step([&](auto h) { ws_->async_read(buffer, h); });
  }

  void drop() override {
    error_code ignored;
    // This goes straight to the TCP socket, so a TLS client gets no close_notify either. Errors
    // are ignored because the client may already be gone.
    lowest_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest_layer().socket().close(ignored);
  }

  void reset() override {
    error_code ignored;
    // The option must be set before the close, which otherwise ends the connection in the normal
    // way instead of with a reset.
    lowest_layer().socket().set_option(asio::socket_base::linger(true, 0), ignored);
    lowest_layer().socket().close(ignored);
  }

  std::optional<uint16_t> close_code() const override { return close_code_; }

 private:
  static Stream make_stream(tcp::socket socket, ssl::context* tls) {
    if constexpr (kTls) {
      return Stream(beast::tcp_stream(std::move(socket)), *tls);
    } else {
      (void)tls;
      return Stream(std::move(socket));
    }
  }

  beast::tcp_stream& lowest_layer() {
    return ws_ ? beast::get_lowest_layer(*ws_) : beast::get_lowest_layer(*stream_);
  }

  template <class Initiate>
  error_code step(Initiate&& initiate, std::chrono::milliseconds deadline = 10s) {
    // Closing the socket completes whatever is pending on it, which is what lets run_step finish.
    // A peer whose step timed out cannot be used again.
    return run_step(*ioc_, deadline, initiate, [this] {
      error_code ignored;
      lowest_layer().socket().close(ignored);
    });
  }

  // Declared first and so destroyed last: the sockets in stream_ and ws_ refer to this context
  // until they are gone.
  std::unique_ptr<asio::io_context> ioc_;
  std::optional<Stream> stream_;
  std::optional<websocket::stream<Stream>> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::optional<uint16_t> close_code_;
};

}  // namespace

// The acceptor is built on `ioc`, so `ioc` has to come first. Port 0 lets the kernel choose a free
// one, and since the acceptor listens from construction, a client may connect before accept() is
// called.
struct LoopbackServer::Impl {
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::optional<ssl::context> tls;
};

LoopbackServer::LoopbackServer(std::optional<TlsIdentity> tls) : impl_(std::make_unique<Impl>()) {
  if (tls) {
    auto& context = impl_->tls.emplace(ssl::context::tls_server);
    // The chain must begin with the server's own certificate, and the key must belong to that one.
    // Both calls throw when the PEM cannot be used.
    context.use_certificate_chain(asio::buffer(tls->certificate_chain_pem));
    context.use_private_key(asio::buffer(tls->private_key_pem), ssl::context::pem);
  }
}

LoopbackServer::~LoopbackServer() = default;

uint16_t LoopbackServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string LoopbackServer::url(std::string_view host, std::string_view path) const {
  return std::string(impl_->tls ? "wss://" : "ws://") + std::string(host) + ":" + std::to_string(port()) +
         std::string(path);
}

std::unique_ptr<Peer> LoopbackServer::accept(std::chrono::milliseconds deadline) {
  // The peer's socket belongs to an io_context of its own, so the peer can move to another thread.
  auto peer_ioc = std::make_unique<asio::io_context>(1);
  std::optional<tcp::socket> socket;
  const error_code ec = run_step(
      impl_->ioc, deadline,
      [&](auto done) {
        // The accept itself completes on the server's context, but the new socket is bound to the
        // peer's. It is stored before `done` reports the result.
        impl_->acceptor.async_accept(*peer_ioc, [&socket, done](error_code e, tcp::socket accepted) mutable {
          if (!e) socket.emplace(std::move(accepted));
          done(e);
        });
      },
      [&] { impl_->acceptor.cancel(); });
  if (ec || !socket) return nullptr;
  // Without this, small frames could be held back until earlier data is acknowledged.
  socket->set_option(tcp::no_delay(true));
  if (impl_->tls) {
    return std::make_unique<PeerImpl<beast::ssl_stream<beast::tcp_stream>>>(std::move(peer_ioc), std::move(*socket),
                                                                            &*impl_->tls);
  }
  return std::make_unique<PeerImpl<beast::tcp_stream>>(std::move(peer_ioc), std::move(*socket), nullptr);
}

uint16_t refused_port() {
  // Bound and closed again: the kernel refuses connections to it until someone else takes it.
  asio::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace qm::test
