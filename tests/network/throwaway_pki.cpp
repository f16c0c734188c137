// Certificates made on the spot for the TLS tests, with the OpenSSL API rather than the command line,
// so the tests need nothing but the library.
#include "throwaway_pki.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace qm::test {
namespace {

// These deleters let unique_ptr own the OpenSSL objects, so they are freed when check throws
// halfway through.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// OpenSSL reports failure through return values; this turns one into an exception that names the
// step, such as "making a test certificate: serial".
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making a test certificate: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EC key");
  return key;
}

std::string join(const SubjectNames& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Signed by `issuer` (key and certificate), or by itself when there is none.
Cert make_certificate(EVP_PKEY* key, const std::string& common_name,
                      const std::vector<std::pair<int, std::string>>& extensions, X509* issuer_cert,
                      EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  X509* x = cert.get();
  check(X509_set_version(x, X509_VERSION_3) == 1, "version");
  uint64_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial)) == 1, "serial");
  // The shift clears the top bit of the eight random bytes, so the serial fits in 63 bits.
  check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), serial >> 1) == 1, "serial");
  // Starting an hour in the past tolerates small clock differences; the certificate is valid for
  // 25 hours in all.
  check(X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr, "not before");
  check(X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600) != nullptr, "not after");
  check(X509_set_pubkey(x, key) == 1, "public key");
  X509_NAME* subject = X509_get_subject_name(x);
  check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0) == 1,
        "subject");
  // The issuer must equal the authority's subject name, or a client cannot link the two. A
  // self-signed certificate copies its own subject, which therefore has to be filled in by now.
  check(X509_set_issuer_name(x, issuer_cert != nullptr ? X509_get_subject_name(issuer_cert) : subject) == 1,
        "issuer");

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context gives extension values access to both certificates: "hash" computes the key
  // identifier from the public key of `x`, so that key must be set earlier.
  X509V3_set_ctx(&context, issuer_cert != nullptr ? issuer_cert : x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    const int added = X509_add_ext(x, extension, -1);
    // X509_add_ext stores a copy, so ours is freed here, before the check can throw.
    X509_EXTENSION_free(extension);
    check(added == 1, "extension");
  }
  // Signing comes last because the signature covers everything set above. On success the call
  // returns the signature's size, not 1. The issuer's key and certificate must be passed together,
  // or the name and the signature disagree.
  check(X509_sign(x, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signature");
  return cert;
}

std::string pem_of(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check(bio != nullptr && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  char* data = nullptr;
  // `data` points into the BIO's own memory and has no terminating null, so the text is copied by
  // size before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // Without a cipher the key is written unencrypted, so the server can load it without a password.
  check(bio != nullptr && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::vector<std::pair<int, std::string>> server_extensions(const SubjectNames& names) {
  // The common name of these certificates is just "test server", so the host a client connects to
  // has to be among the alternative names.
  return {{NID_basic_constraints, "critical,CA:FALSE"},
          {NID_key_usage, "critical,digitalSignature"},
          {NID_ext_key_usage, "serverAuth"},
          {NID_subject_alt_name, join(names)}};
}

}  // namespace

struct ThrowawayCa::Impl {
  Key key;
  Cert cert;
};

ThrowawayCa::ThrowawayCa(std::string_view common_name) : impl_(std::make_unique<Impl>()) {
  impl_->key = new_key();
  // With no issuer given, the authority signs itself. CA:TRUE and keyCertSign are what allow its
  // key to sign the certificates from issue().
  impl_->cert = make_certificate(impl_->key.get(), std::string(common_name),
                                 {{NID_basic_constraints, "critical,CA:TRUE"},
                                  {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                  {NID_subject_key_identifier, "hash"}},
                                 nullptr, nullptr);
}

ThrowawayCa::~ThrowawayCa() = default;

std::string ThrowawayCa::certificate_pem() const { return pem_of(impl_->cert.get()); }

TlsIdentity ThrowawayCa::issue(const SubjectNames& names) const {
  Key key = new_key();
  Cert cert = make_certificate(key.get(), "test server", server_extensions(names), impl_->cert.get(),
                               impl_->key.get());
  // The server's certificate goes first and the authority's after it, the order a TLS chain needs.
  return {pem_of(cert.get()) + certificate_pem(), pem_of(key.get())};
}

TlsIdentity self_signed(const SubjectNames& names) {
  Key key = new_key();
  // The extensions match those of an issued certificate, so only the missing authority sets the
  // two apart.
  Cert cert = make_certificate(key.get(), "test server", server_extensions(names), nullptr, nullptr);
  return {pem_of(cert.get()), pem_of(key.get())};
}

}  // namespace qm::test
