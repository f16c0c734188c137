// Certificates made on the spot for the TLS tests: a certificate authority of the test's own, and
// server identities it issues or that sign themselves.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test {

struct TlsIdentity {
  std::string certificate_chain_pem;
  std::string private_key_pem;
};

// What a server certificate names: "DNS:localhost", "IP:127.0.0.1", as in subjectAltName.
using SubjectNames = std::vector<std::string>;

class ThrowawayCa {
 public:
  explicit ThrowawayCa(std::string_view common_name);
  ~ThrowawayCa();
  ThrowawayCa(const ThrowawayCa&) = delete;
  ThrowawayCa& operator=(const ThrowawayCa&) = delete;

  std::string certificate_pem() const;
  TlsIdentity issue(const SubjectNames& names) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A server certificate that no authority vouches for.
TlsIdentity self_signed(const SubjectNames& names);

}  // namespace qm::test
