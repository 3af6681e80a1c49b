// The store's certificate from PKCS#12 bytes, and the facts the e-document code reads from it.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include "platform/dfe/DFeInterno.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"

namespace platform::dfe::interno {

namespace {

// ICP-Brasil subject alternative names: the company's CNPJ and the person's data (birth date
// then CPF).
constexpr const char* kOidCNPJ = "2.16.76.1.3.3";
constexpr const char* kOidPessoaFisica = "2.16.76.1.3.1";

// Drops everything but digits. The loop variable is unsigned because std::isdigit is undefined for
// negative values, which bytes above 0x7F would be in a signed char.
std::string Digitos(std::string_view s) {
  std::string r;
  for (unsigned char c : s)
    if (std::isdigit(c)) r.push_back(static_cast<char>(c));
  return r;
}

// Copies the text out, since the memory belongs to the BIO and goes away with BIO_free.
std::string TextoBio(BIO* bio) {
  char* dados = nullptr;
  const long n = BIO_get_mem_data(bio, &dados);
  return n > 0 ? std::string(dados, static_cast<std::size_t>(n)) : std::string();
}

std::string NomeRFC2253(const X509_NAME* nome) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return {};
  // Without ESC_MSB, accented letters stay as UTF-8 bytes instead of becoming escapes such as
  // \C3\A9.
  X509_NAME_print_ex(bio, nome, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  std::string r = TextoBio(bio);
  BIO_free(bio);
  return r;
}

std::string CampoCN(const X509_NAME* nome) {
  const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
  if (i < 0) return {};
  const ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i));
  unsigned char* utf8 = nullptr;
  // The name may be stored in another ASN.1 string type; this converts it to UTF-8 in a buffer
  // OpenSSL allocates, which must be freed after the copy.
  const int n = ASN1_STRING_to_UTF8(&utf8, s);
  if (n < 0) return {};
  std::string r(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
  OPENSSL_free(utf8);
  return r;
}

// Value of an otherName of the subject alternative names, as text.
std::string OutroNome(X509* cert, const char* oid) {
  // Returns a decoded copy that the caller owns, hence GENERAL_NAMES_free below.
  auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (!nomes) return {};
  std::string r;
  ASN1_OBJECT* procurado = OBJ_txt2obj(oid, 1);
  // Stops at the first match with a non-empty value. If the identifier could not be parsed, the
  // loop is skipped and the result is empty.
  for (int i = 0; procurado && i < sk_GENERAL_NAME_num(nomes) && r.empty(); ++i) {
    const GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes, i);
    if (gn->type != GEN_OTHERNAME || OBJ_cmp(gn->d.otherName->type_id, procurado) != 0) continue;
    const ASN1_TYPE* v = gn->d.otherName->value;
    // Only these string types are accepted; their bytes are taken as they are, with no conversion.
    if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_PRINTABLESTRING || v->type == V_ASN1_UTF8STRING ||
        v->type == V_ASN1_IA5STRING) {
      const ASN1_STRING* s = v->value.asn1_string;
      r.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<std::size_t>(ASN1_STRING_length(s)));
    }
  }
  ASN1_OBJECT_free(procurado);
  GENERAL_NAMES_free(nomes);
  return r;
}

// Certificate times are UTC; the result is in the machine's time zone. At UTC-3, 02:00 on the 10th
// becomes 23:00 on the 9th. A missing or unreadable time gives 0.
platform::rtl::TDateTime HoraLocal(const ASN1_TIME* t) {
  std::tm utc{};
  if (!t || ASN1_TIME_to_tm(t, &utc) != 1) return 0;
  const std::time_t segundos = timegm(&utc);
  std::tm local{};
  localtime_r(&segundos, &local);
  return platform::rtl::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec, 0);
}

}  // namespace

void IniciarProvedores() {
  // Loading one provider by hand stops the default one from loading by itself: load both. They are
  // given back at exit, before the library's own cleanup (which was set up by the first load).
  struct Provedores {
    OSSL_PROVIDER* padrao = OSSL_PROVIDER_load(nullptr, "default");
    // Older PFX files are often encrypted with RC2, which OpenSSL 3 keeps in this provider. It may
    // be missing; the pointer is then null and the destructor skips it.
    OSSL_PROVIDER* legado = OSSL_PROVIDER_load(nullptr, "legacy");
    // A failed load leaves errors in the thread's queue, where they would show up in the message
    // of some later failure.
    Provedores() { ERR_clear_error(); }
    ~Provedores() {
      if (legado) OSSL_PROVIDER_unload(legado);
      if (padrao) OSSL_PROVIDER_unload(padrao);
    }
  };
  // A static local, so the providers load once, at the first call, even when several threads
  // arrive together.
  static const Provedores provedores;
}

std::unique_ptr<Certificado> Certificado::DePFX(std::string_view dados, const std::string& senha) {
  IniciarProvedores();
  // Starts with an empty queue, so the detail added to the parse error below is about this file.
  ERR_clear_error();
  if (dados.empty()) throw EDFeCertificadoException("Certificado não informado: arquivo PFX vazio");
  // The BIO reads dados in place, so the bytes must stay valid until the PKCS#12 structure is
  // decoded.
  BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
  PKCS12* p12 = bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr;
  BIO_free(bio);
  if (!p12) {
    ERR_clear_error();
    throw EDFeCertificadoException("Dados do certificado inválidos: não é um arquivo PFX (PKCS#12)");
  }
  // An empty password may have been stored either as "" or as none.
  const char* pass = senha.c_str();
  if (PKCS12_mac_present(p12)) {
    // Checked apart from the parse so that a wrong password gets its own message.
    if (PKCS12_verify_mac(p12, pass, static_cast<int>(senha.size())) != 1) {
      if (senha.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1) {
        // PKCS12_parse must use the form of the empty password that the MAC accepted, because the
        // two forms derive different keys.
        pass = nullptr;
      } else {
        ERR_clear_error();
        PKCS12_free(p12);
        throw EDFeCertificadoException("Senha do certificado inválida");
      }
    }
  }
  // The object exists before the parse so that each throw below releases, through the destructor,
  // what the parse had filled in.
  std::unique_ptr<Certificado> c(new Certificado);
  const int ok = PKCS12_parse(p12, pass, &c->chave_, &c->cert_, &c->cadeia_);
  PKCS12_free(p12);
  if (ok != 1) {
    const std::string detalhe = ErrosOpenSSL();
    throw EDFeCertificadoException("Não foi possível ler o certificado PFX" +
                                   (detalhe.empty() ? std::string() : ": " + detalhe));
  }
  if (!c->cert_) throw EDFeCertificadoException("O arquivo PFX não contém certificado");
  if (!c->chave_) throw EDFeCertificadoException("O arquivo PFX não contém a chave privada do certificado");
  if (X509_check_private_key(c->cert_, c->chave_) != 1) {
    ERR_clear_error();
    throw EDFeCertificadoException("A chave privada do arquivo PFX não pertence ao certificado");
  }
  return c;
}

// Also runs on a partly filled object: these OpenSSL functions accept null.
Certificado::~Certificado() {
  EVP_PKEY_free(chave_);
  X509_free(cert_);
  sk_X509_pop_free(cadeia_, X509_free);
}

// Upper-case hexadecimal in whole bytes: serial 10 gives "0A". Code that compares serials must use
// the same form.
std::string Certificado::NumeroSerie() const {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert_), nullptr);
  if (!bn) return {};
  char* hex = BN_bn2hex(bn);
  std::string r = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(bn);
  return r;
}

std::string Certificado::Subject() const { return NomeRFC2253(X509_get_subject_name(cert_)); }
std::string Certificado::Issuer() const { return NomeRFC2253(X509_get_issuer_name(cert_)); }
std::string Certificado::CommonName() const { return CampoCN(X509_get_subject_name(cert_)); }
std::string Certificado::IssuerCommonName() const { return CampoCN(X509_get_issuer_name(cert_)); }

// Tries three sources in turn: the company's alternative name, the person's, then the common name.
// The result may therefore be an 11-digit CPF instead of a 14-digit CNPJ, or empty when none fits.
std::string Certificado::CNPJ() const {
  std::string cnpj = Digitos(OutroNome(cert_, kOidCNPJ));
  if (cnpj.size() == 14) return cnpj;
  const std::string pf = Digitos(OutroNome(cert_, kOidPessoaFisica));
  // 8 digits of birth date, then 11 of CPF, hence the minimum of 19: "0102198011122233344" gives
  // "11122233344".
  if (pf.size() >= 19) return pf.substr(8, 11);
  // Otherwise the common name "NAME:CNPJ" the authorities also use.
  const std::string cn = CommonName();
  // The last colon counts, since the name itself may hold one: "LOJA A:B:" followed by 14 digits
  // still yields those digits. A tail with any other character is refused.
  const auto dp = cn.rfind(':');
  if (dp != std::string::npos) {
    const std::string fim = cn.substr(dp + 1);
    if ((fim.size() == 14 || fim.size() == 11) && Digitos(fim) == fim) return fim;
  }
  return {};
}

std::string Certificado::DerBase64() const {
  unsigned char* der = nullptr;
  // With a null pointer, i2d_X509 allocates the buffer itself, and it must be freed here.
  const int n = i2d_X509(cert_, &der);
  if (n <= 0) return {};
  std::string r = EncodeBase64(std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(n)));
  OPENSSL_free(der);
  return r;
}

platform::rtl::TDateTime Certificado::Inicio() const { return HoraLocal(X509_get0_notBefore(cert_)); }
platform::rtl::TDateTime Certificado::Fim() const { return HoraLocal(X509_get0_notAfter(cert_)); }

std::vector<std::string> ArquivosRepositorio(const std::string& pasta) {
  std::vector<std::string> arquivos;
  std::error_code erro;
  // With the error code passed in, a folder that is missing or cannot be opened gives an empty
  // list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(pasta, erro)) {
    std::string ext = e.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if ((ext == ".pfx" || ext == ".p12") && e.is_regular_file(erro)) arquivos.push_back(e.path().string());
  }
  // The file system lists entries in no fixed order; sorting makes the result repeatable.
  std::sort(arquivos.begin(), arquivos.end());
  return arquivos;
}

std::unique_ptr<Certificado> AbrirDoRepositorio(const std::string& arquivo, const std::string& senha) {
  std::string dados;
  if (!platform::rtl::LoadFileBytes(arquivo, dados)) return nullptr;
  // The given password first, then the empty one; when the given one is empty, the break below
  // avoids trying it twice. Null tells the caller only that the file did not open, not why.
  for (const std::string& tentativa : {senha, std::string()}) {
    try {
      return Certificado::DePFX(dados, tentativa);
    } catch (const EDFeCertificadoException&) {
      // Another password, or a file that is no certificate of the store.
    }
    if (senha.empty()) break;
  }
  return nullptr;
}

}  // namespace platform::dfe::interno
