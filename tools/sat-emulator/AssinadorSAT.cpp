// Key, certificate, digests and signatures of the emulated device, on OpenSSL.
#include "tools/sat-emulator/AssinadorSAT.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <ctime>
#include <stdexcept>

#include "platform/rtl/Files.h"

namespace satemulador {

namespace {

// Keeps one RSA key with its X.509 certificate and signs with it, on OpenSSL. Carregar is the way
// in: it reads a PEM text from disk, or has NovoPar make one and saves it, then parses key and
// certificate out of that text and checks that they belong together. Assinar and the certificate
// getters work on the loaded Impl, so they need an object that was not moved from. Where a failure
// is raised with OpenSSL's reasons, ErroOpenSSL empties the error queue into the message, so a
// later failure does not repeat old entries.
std::string ErroOpenSSL(const std::string& contexto) {
  std::string texto = contexto;
  unsigned long e = 0;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    texto += std::string("; ") + buf;
  }
  return texto;
}

std::string Tempo14(const ASN1_TIME* t) {
  struct tm tm {};
  // A null or unreadable time gives fourteen zeros instead of an error, so the result keeps its
  // fixed width.
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return "00000000000000";
  char buf[32];
  // struct tm counts years from 1900 and months from 0: March 2025 is held as 125 and 2 and comes
  // out as "202503...".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string Base64(std::string_view dados) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes: 4 bytes need 8 + 1, and the resize below drops the NUL.
  std::string saida(4 * ((dados.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
  saida.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return saida;
}

bool DecodificarBase64(std::string_view texto, std::string& dados) {
  if (texto.size() % 4 != 0) return false;
  dados.assign(texto.size() / 4 * 3 + 1, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(dados.data()),
                                reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
  if (n < 0) return false;
  std::size_t tamanho = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as data.
  if (!texto.empty() && texto.back() == '=') --tamanho;
  // A second '=' takes off one more byte: "TQ==" is counted as 3 bytes and ends as 1.
  if (texto.size() > 1 && texto[texto.size() - 2] == '=') --tamanho;
  dados.resize(tamanho);
  return true;
}

std::string Sha256(std::string_view dados) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(dados.data(), dados.size(), d, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error(ErroOpenSSL("SHA-256"));
  // Built with an explicit length because the digest is raw bytes and may hold a NUL.
  return std::string(reinterpret_cast<const char*>(d), n);
}

std::string BytesAleatorios(std::size_t n) {
  std::string b(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error(ErroOpenSSL("gerador aleatório"));
  return b;
}

// Owns both handles. The OpenSSL free functions accept null, so an Impl that Carregar filled only
// in part can still be destroyed.
struct AssinadorSAT::Impl {
  EVP_PKEY* chave = nullptr;
  X509* certificado = nullptr;
  ~Impl() {
    EVP_PKEY_free(chave);
    X509_free(certificado);
  }
};

AssinadorSAT::AssinadorSAT(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AssinadorSAT::AssinadorSAT(AssinadorSAT&&) noexcept = default;
AssinadorSAT& AssinadorSAT::operator=(AssinadorSAT&&) noexcept = default;
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
AssinadorSAT::~AssinadorSAT() = default;

namespace {

// A new key and self-signed certificate in one PEM text.
std::string NovoPar(const std::string& nomeComum) {
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  if (chave == nullptr) throw std::runtime_error(ErroOpenSSL("geração da chave do SAT"));
  X509* cert = X509_new();
  std::string pem;
  bool ok = cert != nullptr;
  if (ok) {
    const std::string serie = BytesAleatorios(8);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serie.data()), static_cast<int>(serie.size()), nullptr);
    ok = bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
  }
  if (ok) {
    // The field counts from zero, so 2 means an X.509 v3 certificate.
    X509_set_version(cert, 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Offsets are seconds from now: 5 × 365 = 1825 days, leap days not added.
    X509_gmtime_adj(X509_getm_notAfter(cert), 5L * 365 * 24 * 3600);
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SAT EMULADO"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(nomeComum.c_str()), -1, -1, 0);
    // Issuer equal to subject makes it self-signed. Names, key and dates must all be set before
    // X509_sign, which covers them.
    X509_set_issuer_name(cert, nome);
    X509_set_pubkey(cert, chave);
    ok = X509_sign(cert, chave, EVP_sha256()) > 0;
  }
  if (ok) {
    BIO* bio = BIO_new(BIO_s_mem());
    ok = bio != nullptr && PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
         PEM_write_bio_X509(bio, cert) == 1;
    if (ok) {
      char* dados = nullptr;
      // dados points into the BIO's own memory, so it is copied to pem before BIO_free.
      const long n = BIO_get_mem_data(bio, &dados);
      pem.assign(dados, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
  }
  // ok carries the outcome down to here so that both handles are released before the throw.
  X509_free(cert);
  EVP_PKEY_free(chave);
  if (!ok) throw std::runtime_error(ErroOpenSSL("certificado do SAT"));
  return pem;
}

}  // namespace

AssinadorSAT AssinadorSAT::Carregar(const std::string& arquivoPem, const std::string& nomeComum, bool criar) {
  std::string pem;
  if (!platform::rtl::LoadFileBytes(arquivoPem, pem)) {
    if (!criar) throw std::runtime_error("certificado do SAT não encontrado: " + arquivoPem);
    pem = NovoPar(nomeComum);
    platform::rtl::SaveFileAtomic(arquivoPem, pem, true);
  }
  auto impl = std::make_unique<Impl>();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio != nullptr) {
    impl->chave = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  }
  // A fresh BIO starts again at the top of the text, and the PEM readers skip blocks of other
  // types, so key and certificate may come in either order.
  bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio != nullptr) {
    impl->certificado = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  }
  // Failed PEM reads leave entries in the error queue; they are dropped because the exception
  // below names the file instead.
  ERR_clear_error();
  if (impl->chave == nullptr || impl->certificado == nullptr ||
      X509_check_private_key(impl->certificado, impl->chave) != 1) {
    ERR_clear_error();
    throw std::runtime_error("o arquivo " + arquivoPem + " não tem a chave e o certificado do SAT em PEM");
  }
  return AssinadorSAT(std::move(impl));
}

std::string AssinadorSAT::Assinar(std::string_view dados) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // EVP_PKEY_get_size gives the largest signature (256 bytes for RSA 2048). n goes in as the room
  // available and comes back as the length written, to which the string is then cut.
  std::string assinatura(static_cast<std::size_t>(EVP_PKEY_get_size(impl_->chave)), '\0');
  std::size_t n = assinatura.size();
  const bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, impl_->chave) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                                 reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error(ErroOpenSSL("assinatura do SAT"));
  assinatura.resize(n);
  return assinatura;
}

std::string AssinadorSAT::CertificadoBase64() const {
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the buffer itself, hence the OPENSSL_free once the bytes are
  // copied.
  const int n = i2d_X509(impl_->certificado, &der);
  if (n <= 0) throw std::runtime_error(ErroOpenSSL("certificado do SAT"));
  std::string b(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  return Base64(b);
}

// The get0 getters lend a pointer that stays the certificate's, so nothing is freed here.
std::string AssinadorSAT::InicioValidade() const { return Tempo14(X509_get0_notBefore(impl_->certificado)); }
std::string AssinadorSAT::FimValidade() const { return Tempo14(X509_get0_notAfter(impl_->certificado)); }

}  // namespace satemulador
