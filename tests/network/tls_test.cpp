// wss:// against TLS servers on loopback. The tests trust an authority of their own through
// SSL_CERT_FILE, which OpenSSL reads in place of the system's bundle; the system store is untouched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loopback_server.hpp"
#include "net/network.hpp"
#include "test_support.hpp"
#include "throwaway_pki.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::SubjectNames;

test::ThrowawayCa* trusted_ca = nullptr;

// Before any test, and so before any thread reads the environment.
class TrustedAuthority : public testing::Environment {
 public:
  void SetUp() override {
    ca_ = std::make_unique<test::ThrowawayCa>("Quillmere test authority");
    char pattern[] = "/tmp/qm-test-ca-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
    std::ofstream(path_) << ca_->certificate_pem();
    ASSERT_EQ(setenv("SSL_CERT_FILE", path_.c_str(), 1), 0);
    trusted_ca = ca_.get();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::unique_ptr<test::ThrowawayCa> ca_;
  std::string path_;
};

[[maybe_unused]] testing::Environment* const kTrustedAuthority =
    testing::AddGlobalTestEnvironment(new TrustedAuthority);

using SecureConnection = test::WorkerTest;

struct Accepted {
  SubjectNames names;
  std::string_view host;         // as written in the URL
  std::string_view server_name;  // the SNI the server must see
};

TEST_F(SecureConnection, TrustedCertificateForTheHostConnects) {
  const Accepted cases[] = {
      {{"DNS:localhost"}, "localhost", "localhost"},
      // An address is checked against the certificate's IP entries, and is never sent as SNI.
      {{"DNS:example.invalid", "IP:127.0.0.1"}, "127.0.0.1", ""},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.host);
    LoopbackServer server(trusted_ca->issue(c.names));
    Network network = Network::connect(server.url(c.host), "Ada");
    auto peer = server.accept();
    ASSERT_TRUE(peer);
    const auto request = peer->read_upgrade();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->server_name, c.server_name);
    ASSERT_TRUE(peer->accept_upgrade());
    const auto hello = peer->read();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->bytes, encode_client_message(msg::Connect{"Ada"}));

    ASSERT_TRUE(peer->write_binary(encode_server_message(msg::Pong{})));
    EXPECT_EQ(test::receive_within(network, 10s), ServerMessage(msg::Pong{}));
  }
}

struct Refused {
  std::string_view name;
  bool trusted;  // issued by the trusted authority, else self-signed
  SubjectNames names;
  std::string_view host;
  std::string_view detail;  // what the verification says
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class UntrustedCertificate : public test::WorkerTest, public testing::WithParamInterface<Refused> {};

TEST_P(UntrustedCertificate, IsATlsError) {
  const Refused& c = GetParam();
  LoopbackServer server(c.trusted ? trusted_ca->issue(c.names) : test::self_signed(c.names));
  Network network = Network::connect(server.url(c.host), "Ada");
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  EXPECT_FALSE(peer->read_upgrade()) << "the client went on with a certificate it must not accept";
  const std::string text = test::error_text_within(network, 10s);
  EXPECT_TRUE(text.starts_with("TLS error: ")) << text;
  EXPECT_NE(text.find(c.detail), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, UntrustedCertificate,
    testing::Values(Refused{"self_signed", false, {"DNS:localhost"}, "localhost", "self-signed certificate"},
                    Refused{"other_host_name", true, {"DNS:other.example"}, "localhost", "hostname mismatch"},
                    Refused{"name_for_an_address", true, {"DNS:localhost"}, "127.0.0.1", "IP address mismatch"}),
    [](const testing::TestParamInfo<Refused>& param_info) { return std::string(param_info.param.name); });

TEST_F(SecureConnection, TlsToAPlainServerIsATlsError) {
  LoopbackServer server;
  std::string url = server.url();
  url.insert(2, "s");  // wss://
  Network network = Network::connect(url, "Ada");
  auto peer = server.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->send_raw("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"));
  const std::string text = test::error_text_within(network, 10s);
  EXPECT_TRUE(text.starts_with("TLS error: ")) << text;
  peer->drop();
}

}  // namespace
}  // namespace qm
