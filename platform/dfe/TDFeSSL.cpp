/*
 * Keeps the settings for signing, validating and sending fiscal XML documents, and routes each
 * operation to the interno helpers with the right certificate and connection data. The certificate
 * is the central shared state: it is loaded on first use from the configured source, cached in
 * Impl, and dropped when a setting that identifies or opens it changes. Signing, signed hashes,
 * the Cert getters and, when enabled, HTTP posts all go through that cache, so they can throw
 * certificate errors. Verification and schema validation need no certificate. Two free functions
 * at the end of the namespace work without any of these settings.
 */
#include "platform/dfe/TDFeSSL.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/dfe/DFeInterno.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace platform::dfe {

// Holds the settings and the one cached certificate behind TDFeSSL. References handed out by
// Carregar point into this object, so they last only until the certificate is reset or replaced.
struct TDFeSSL::Impl {
  std::string arquivoPFX, dadosPFX, urlPFX, numeroSerie, senha, nameSpaceURI;
  std::string proxyHost, proxyPort, proxyUser, proxyPass, arquivoCA;
  int timeOut = 5000;
  bool timeOutPorThread = false;
  bool useCertificateHTTP = true;
  TSSLCryptLib cryptLib = TSSLCryptLib::cryNone;
  TSSLHttpLib httpLib = TSSLHttpLib::httpNone;
  TSSLXmlSignLib xmlSignLib = TSSLXmlSignLib::xsNone;
  TSSLType sslType = TSSLType::LT_all;
  int httpResultCode = 0;
  int internalErrorCode = 0;
  std::string respostaHTTP;
  // Null means not loaded yet. A setting change returns it to null, and the next Carregar fills it
  // again.
  std::unique_ptr<interno::Certificado> certificado;

  // A serial alone names a certificate of the machine's store.
  bool TemFonte() const {
    // These are the same four sources that Carregar accepts, so a source added there must be added
    // here too. A password alone does not count as a source.
    return !dadosPFX.empty() || !arquivoPFX.empty() || !urlPFX.empty() || !numeroSerie.empty();
  }

  // Returns the cached certificate or loads it. The sources are tried by precedence: PFX bytes in
  // memory, then the file, then the URL, and the machine's store only when the other three are
  // empty. With both a file and a URL set, for instance, the URL is never fetched. Throws when
  // nothing is configured or the load fails.
  const interno::Certificado& Carregar() {
    if (certificado) return *certificado;
    std::string dados = dadosPFX;
    if (dados.empty()) {
      if (arquivoPFX.empty() && !urlPFX.empty()) {
        dados = BaixarPFX();
      } else if (arquivoPFX.empty()) {
        // In this branch the serial is the search key. When the PFX comes from one of the other
        // sources, the serial is instead a check on what was read.
        if (numeroSerie.empty()) throw EDFeCertificadoException("Certificado não informado");
        certificado = DoRepositorio();
        return *certificado;
      } else {
        // Binary mode matters because a PFX is not text, and newline translation would corrupt it.
        std::ifstream f(platform::rtl::MapWindowsPath(arquivoPFX), std::ios::binary);
        if (!f) throw EDFeCertificadoException("Arquivo do certificado não encontrado: " + arquivoPFX);
        dados.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (f.bad()) throw EDFeCertificadoException("Erro ao ler o arquivo do certificado: " + arquivoPFX);
      }
    }
    auto c = interno::Certificado::DePFX(dados, senha);
    // An empty serial accepts whatever certificate the PFX holds. The certificate stays in a local
    // until this check passes, so a mismatch leaves the cache empty and the next call tries again.
    if (!numeroSerie.empty() && c->NumeroSerie() != numeroSerie) {
      throw EDFeCertificadoException("O certificado lido (série " + c->NumeroSerie() +
                                     ") não é o configurado (série " + numeroSerie + ")");
    }
    certificado = std::move(c);
    return *certificado;
  }

  // Builds the connection part shared by posts and by the PFX download: URL, CA file, proxy,
  // timeout and TLS choice. No client certificate is set here. Enviar adds it, while BaixarPFX
  // cannot, since the certificate is what it is fetching.
  interno::PedidoHttp Pedido(const std::string& url) const {
    interno::PedidoHttp p;
    p.url = url;
    p.arquivoCA = arquivoCA.empty() ? std::string() : platform::rtl::MapWindowsPath(arquivoCA);
    p.proxyHost = proxyHost;
    p.proxyPort = proxyPort;
    p.proxyUser = proxyUser;
    p.proxyPass = proxyPass;
    p.timeOutMs = timeOut;
    // Only an explicit LT_TLSv1_3 turns this on. The default LT_all and the other values leave it
    // false.
    p.tls13 = sslType == TSSLType::LT_TLSv1_3;
    return p;
  }

  // The PFX named by URLPFX, over https with the server checked as for the web services.
  std::string BaixarPFX() const {
    try {
      return interno::ObterHttps(Pedido(urlPFX));
    } catch (const EDFeHTTPException& e) {
      // An HTTP failure is rethrown as a certificate error, so callers of Carregar see a failed
      // download in the same way as an absent file.
      throw EDFeCertificadoException("Erro ao obter o certificado de " + urlPFX + ": " + e.what());
    }
  }

  // The store's certificate whose serial is numeroSerie.
  std::unique_ptr<interno::Certificado> DoRepositorio() const {
    // Files are opened in turn with the configured password, and the first whose serial matches
    // wins. A null result is passed over, so one file that does not open does not end the search.
    for (const std::string& arquivo : interno::ArquivosRepositorio(TDFeSSL::PastaCertificados())) {
      std::unique_ptr<interno::Certificado> c = interno::AbrirDoRepositorio(arquivo, senha);
      if (c && c->NumeroSerie() == numeroSerie) return c;
    }
    throw EDFeCertificadoException("Certificado " + numeroSerie + " não encontrado em " +
                                   TDFeSSL::PastaCertificados());
  }

  // Setter for the fields that decide which certificate is loaded or how it is opened. Assigning
  // the same value keeps the cached certificate, which avoids reading or downloading it again. A
  // different value destroys it and ends the life of references obtained from Carregar.
  void Trocar(std::string& campo, const std::string& v) {
    if (campo == v) return;
    campo = v;
    certificado.reset();
  }
};

TDFeSSL::TDFeSSL() : impl_(std::make_unique<Impl>()) {}
// Defined here rather than in the header because unique_ptr can delete Impl only where the type is
// complete.
TDFeSSL::~TDFeSSL() = default;

const std::string& TDFeSSL::ArquivoPFX() const { return impl_->arquivoPFX; }
void TDFeSSL::SetArquivoPFX(const std::string& v) { impl_->Trocar(impl_->arquivoPFX, v); }
const std::string& TDFeSSL::DadosPFX() const { return impl_->dadosPFX; }
void TDFeSSL::SetDadosPFX(const std::string& v) { impl_->Trocar(impl_->dadosPFX, v); }
const std::string& TDFeSSL::URLPFX() const { return impl_->urlPFX; }
void TDFeSSL::SetURLPFX(const std::string& v) { impl_->Trocar(impl_->urlPFX, v); }
const std::string& TDFeSSL::NumeroSerie() const { return impl_->numeroSerie; }
// Stores the serial without whitespace and in upper case, because it is later compared as an exact
// string. For example, "0a 1b" becomes "0A1B", and setting "0A1B" afterwards counts as no change
// and keeps the certificate.
void TDFeSSL::SetNumeroSerie(const std::string& v) {
  std::string n;
  for (unsigned char c : v)
    if (!std::isspace(c)) n.push_back(static_cast<char>(std::toupper(c)));
  impl_->Trocar(impl_->numeroSerie, n);
}
// The password goes through Trocar as well, since a certificate opened with the old one must not
// outlive the change.
void TDFeSSL::SetSenha(const std::string& v) { impl_->Trocar(impl_->senha, v); }

const std::string& TDFeSSL::NameSpaceURI() const { return impl_->nameSpaceURI; }
void TDFeSSL::SetNameSpaceURI(const std::string& v) { impl_->nameSpaceURI = v; }

const std::string& TDFeSSL::ProxyHost() const { return impl_->proxyHost; }
void TDFeSSL::SetProxyHost(const std::string& v) { impl_->proxyHost = v; }
const std::string& TDFeSSL::ProxyPort() const { return impl_->proxyPort; }
void TDFeSSL::SetProxyPort(const std::string& v) { impl_->proxyPort = v; }
const std::string& TDFeSSL::ProxyUser() const { return impl_->proxyUser; }
void TDFeSSL::SetProxyUser(const std::string& v) { impl_->proxyUser = v; }
const std::string& TDFeSSL::ProxyPass() const { return impl_->proxyPass; }
void TDFeSSL::SetProxyPass(const std::string& v) { impl_->proxyPass = v; }

int TDFeSSL::TimeOut() const { return impl_->timeOut; }
// Zero and negative values fall back to 5000 ms, so the stored timeout is always positive.
void TDFeSSL::SetTimeOut(int ms) { impl_->timeOut = ms > 0 ? ms : 5000; }
bool TDFeSSL::TimeOutPorThread() const { return impl_->timeOutPorThread; }
void TDFeSSL::SetTimeOutPorThread(bool v) { impl_->timeOutPorThread = v; }

TSSLCryptLib TDFeSSL::SSLCryptLib() const { return impl_->cryptLib; }
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) { impl_->cryptLib = v; }
TSSLHttpLib TDFeSSL::SSLHttpLib() const { return impl_->httpLib; }
void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) { impl_->httpLib = v; }
TSSLXmlSignLib TDFeSSL::SSLXmlSignLib() const { return impl_->xmlSignLib; }
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) { impl_->xmlSignLib = v; }
TSSLType TDFeSSL::SSLType() const { return impl_->sslType; }
void TDFeSSL::SetSSLType(TSSLType v) { impl_->sslType = v; }

const std::string& TDFeSSL::ArquivoCA() const { return impl_->arquivoCA; }
void TDFeSSL::SetArquivoCA(const std::string& v) { impl_->arquivoCA = v; }
bool TDFeSSL::UseCertificateHTTP() const { return impl_->useCertificateHTTP; }
void TDFeSSL::SetUseCertificateHTTP(bool v) { impl_->useCertificateHTTP = v; }

// Folder searched for store certificates. The environment variable wins when it is set and not
// empty. Otherwise it is Certificados beside the executable. Both results end in a delimiter.
std::string TDFeSSL::PastaCertificados() {
  const char* pasta = std::getenv("LUMIVENDO_PASTA_CERTIFICADOS");
  if (pasta != nullptr && *pasta != '\0') return platform::rtl::IncludeTrailingPathDelimiter(pasta);
  return platform::rtl::ExecFolder(platform::rtl::ParamStr0()) + "Certificados/";
}

// Lists the store's certificates without touching the cached one. Files that yield no certificate
// with the current password, or whose certificate has no CNPJ, are left out, so the result can
// differ after SetSenha.
std::vector<TDFeCertificadoInfo> TDFeSSL::LerCertificados() {
  std::vector<TDFeCertificadoInfo> lista;
  for (const std::string& arquivo : interno::ArquivosRepositorio(PastaCertificados())) {
    std::unique_ptr<interno::Certificado> c = interno::AbrirDoRepositorio(arquivo, impl_->senha);
    if (!c || c->CNPJ().empty()) continue;
    std::string nome = c->CommonName();
    // Cuts the name at its last colon, so "EMPRESA LTDA:12345678000195" becomes "EMPRESA LTDA". A
    // name without a colon is kept whole.
    const auto dp = nome.rfind(':');
    if (dp != std::string::npos) nome.erase(dp);
    lista.push_back({c->NumeroSerie(), nome, c->CNPJ(), c->Fim(), c->IssuerCommonName(), arquivo});
  }
  return lista;
}

// Forces a fresh load even when the settings are unchanged, for instance after the file at the
// same path was replaced. Because the reset comes first, a failed load leaves no certificate
// rather than the old one.
void TDFeSSL::CarregarCertificado() {
  impl_->certificado.reset();
  impl_->Carregar();
}
void TDFeSSL::DescarregarCertificado() { impl_->certificado.reset(); }
bool TDFeSSL::CertificadoLido() const { return impl_->certificado != nullptr; }

// This and the following Cert getters load the certificate when needed, so the first call may read
// a file or use the network, and may throw.
std::string TDFeSSL::CertNumeroSerie() { return impl_->Carregar().NumeroSerie(); }
std::string TDFeSSL::CertSubjectName() { return impl_->Carregar().Subject(); }
std::string TDFeSSL::CertRazaoSocial() {
  std::string cn = impl_->Carregar().CommonName();
  const auto dp = cn.rfind(':');
  return dp == std::string::npos ? cn : cn.substr(0, dp);
}
std::string TDFeSSL::CertCNPJ() { return impl_->Carregar().CNPJ(); }
std::string TDFeSSL::CertIssuerName() { return impl_->Carregar().Issuer(); }
std::string TDFeSSL::CertCertificadora() { return impl_->Carregar().IssuerCommonName(); }
platform::rtl::TDateTime TDFeSSL::CertDataVenc() { return impl_->Carregar().Fim(); }
platform::rtl::TDateTime TDFeSSL::CertDataInicial() { return impl_->Carregar().Inicio(); }
std::string TDFeSSL::CertX509Base64() { return impl_->Carregar().DerBase64(); }

// Checks that the issuer and the certificate belong to the same company by comparing only the
// first 8 digits, the CNPJ root. Thus 12345678000195 accepts a certificate for 12345678000276,
// another branch. If either number does not have 14 characters, no comparison is made and the call
// returns normally. The certificate is loaded before that test, so a load error still throws.
void TDFeSSL::ValidarCNPJCertificado(const std::string& cnpj) {
  std::string doc;
  // Drops punctuation, so "12.345.678/0001-95" is compared as 12345678000195.
  for (unsigned char c : cnpj)
    if (std::isdigit(c)) doc.push_back(static_cast<char>(c));
  const std::string doCert = CertCNPJ();
  if (doc.size() != 14 || doCert.size() != 14) return;
  if (doc.compare(0, 8, doCert, 0, 8) != 0) {
    throw EDFeCertificadoException("O CNPJ do emitente (" + doc + ") não corresponde ao CNPJ do certificado (" +
                                   doCert + ")");
  }
}

TDocumentoXML::TDocumentoXML(std::string texto) : doc_(std::make_unique<interno::DocumentoXml>(std::move(texto))) {}
TDocumentoXML::~TDocumentoXML() = default;
const std::string& TDocumentoXML::Texto() const { return doc_->texto; }
// Name of the root element, or an empty string when there is no parsed tree or the tree has no
// root.
std::string TDocumentoXML::Raiz() const {
  const xmlNode* raiz = doc_->doc ? xmlDocGetRootElement(doc_->doc) : nullptr;
  return raiz && raiz->name ? reinterpret_cast<const char*>(raiz->name) : "";
}

// Signs a copy of the text and returns the signed XML, leaving the caller's string alone.
// OnAntesDeAssinar may edit that copy first, so its changes are covered by the signature.
std::string TDFeSSL::Assinar(const std::string& conteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& signatureNode,
                             const std::string& /*selectionNamespaces*/, const std::string& idSignature,
                             const std::string& idAttr) {
  std::string xml = conteudoXML;
  if (OnAntesDeAssinar) OnAntesDeAssinar(xml, docElement, infElement);
  // Taken after the handler has run. A handler that changes the certificate settings would
  // otherwise destroy the object this reference points to.
  const interno::Certificado& c = impl_->Carregar();
  interno::DocumentoXml documento(std::move(xml));
  interno::AssinarXml(c, documento, docElement, infElement, signatureNode, idSignature, idAttr);
  // The explicit move is needed because a member of a local object is not moved automatically on
  // return.
  return std::move(documento.texto);
}

// Signs a document that is already parsed, in place, which spares the parse that the text overload
// does on each call.
TAssinaturaXML TDFeSSL::Assinar(TDocumentoXML& documento, const std::string& docElement, const std::string& infElement,
                                const std::string& signatureNode, const std::string& idSignature,
                                const std::string& idAttr) {
  interno::DocumentoXml& d = *documento.doc_;
  if (OnAntesDeAssinar) {
    // The handler works on a copy so that an edit can be detected. The document is read again only
    // when the text really changed, and this must happen before signing so that the tree and the
    // text agree.
    std::string xml = d.texto;
    OnAntesDeAssinar(xml, docElement, infElement);
    if (xml != d.texto) {
      d.texto = std::move(xml);
      d.Ler();
    }
  }
  const interno::Certificado& c = impl_->Carregar();
  return interno::AssinarXml(c, d, docElement, infElement, signatureNode, idSignature, idAttr);
}

bool TDFeSSL::VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                                  const std::string& infElement, const std::string& signatureNode,
                                  const std::string& /*selectionNamespaces*/, const std::string& /*idSignature*/,
                                  const std::string& idAttr) {
  return interno::VerificarAssinaturaXml(conteudoXML, msgErro, infElement, signatureNode, idAttr);
}

// Free function for callers that have no TDFeSSL object, since verifying uses none of its
// settings.
bool VerificarAssinaturaXML(const std::string& conteudoXML, std::string& msgErro, const std::string& infElement) {
  return interno::VerificarAssinaturaXml(conteudoXML, msgErro, infElement, "", "");
}

bool TDFeSSL::Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro) {
  return interno::ValidarXml(interno::DocumentoXml(conteudoXML), arqSchema, msgErro);
}

// Reuses the parsed tree. The overload above builds a temporary document from the text on each
// call, so this one suits a document that is both signed and validated.
bool TDFeSSL::Validar(const TDocumentoXML& documento, const std::string& arqSchema, std::string& msgErro) {
  return interno::ValidarXml(*documento.doc_, arqSchema, msgErro);
}

// Posts the XML and returns what PostarHttps gives back. The status and error codes, and the
// response text, are left in Impl for the getters below to read after the call.
std::string TDFeSSL::Enviar(const std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                            const std::string& mimeType, const std::string& authorizationHeader) {
  // Cleared before anything that can throw, so a failure while loading the certificate does not
  // leave the codes of an earlier request.
  impl_->httpResultCode = 0;
  impl_->internalErrorCode = 0;
  interno::PedidoHttp p = impl_->Pedido(url);
  p.corpo = conteudoXML;
  p.soapAction = soapAction;
  p.mimeType = mimeType;
  p.authorization = authorizationHeader;
  // Without a configured source the post goes out with no client certificate, whereas calling
  // Carregar would throw. The request only borrows the pointer, and Impl remains the owner.
  if (impl_->useCertificateHTTP && impl_->TemFonte()) p.certificado = &impl_->Carregar();
  return interno::PostarHttps(p, impl_->httpResultCode, impl_->internalErrorCode, &impl_->respostaHTTP);
}

const std::string& TDFeSSL::RespostaHTTP() const { return impl_->respostaHTTP; }

int TDFeSSL::HTTPResultCode() const { return impl_->httpResultCode; }
int TDFeSSL::InternalErrorCode() const { return impl_->internalErrorCode; }

// Digests the data or, with assinar, signs that digest with the certificate's private key. The
// result is then returned raw, in hexadecimal or in Base64. A plain digest needs no certificate.
// An unsupported algorithm throws before any context is allocated.
std::string TDFeSSL::CalcHash(const std::string& dados, TSSLDgst digest, TSSLHashOutput saida, bool assinar) {
  interno::IniciarProvedores();
  const EVP_MD* md = nullptr;
  switch (digest) {
    case TSSLDgst::dgstMD5: md = EVP_md5(); break;
    case TSSLDgst::dgstRMD160: md = EVP_ripemd160(); break;
    case TSSLDgst::dgstSHA1: md = EVP_sha1(); break;
    case TSSLDgst::dgstSHA256: md = EVP_sha256(); break;
    case TSSLDgst::dgstSHA512: md = EVP_sha512(); break;
    default: break;
  }
  if (!md) throw EDFeSSLException("Algoritmo de resumo não suportado");
  std::string bruto;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) throw EDFeSSLException("Memória insuficiente para calcular o resumo");
  bool ok = false;
  if (assinar) {
    const interno::Certificado& c = impl_->Carregar();
    size_t n = 0;
    // The first DigestSignFinal, with a null buffer, only reports the largest size the signature
    // can have.
    if (EVP_DigestSignInit(ctx, nullptr, md, nullptr, c.Chave()) == 1 &&
        EVP_DigestSignUpdate(ctx, dados.data(), dados.size()) == 1 && EVP_DigestSignFinal(ctx, nullptr, &n) == 1) {
      bruto.resize(n);
      ok = EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(bruto.data()), &n) == 1;
      // The second call sets n to the length actually written, which can be below the reported
      // maximum for some key types. Without this resize, padding bytes would end up in the output.
      bruto.resize(n);
    }
  } else {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, dados.data(), dados.size()) == 1 &&
         EVP_DigestFinal_ex(ctx, buf, &n) == 1;
    // The buffer has room for the largest digest, and n is the real length: 20 bytes for SHA-1, 32
    // for SHA-256.
    if (ok) bruto.assign(reinterpret_cast<char*>(buf), n);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) throw EDFeSSLException("Erro ao calcular o resumo: " + interno::ErrosOpenSSL());
  switch (saida) {
    case TSSLHashOutput::outBinary: return bruto;
    case TSSLHashOutput::outHexa: return BytesToHex(bruto);
    case TSSLHashOutput::outBase64: break;
  }
  return EncodeBase64(bruto);
}

// Finds a file whose name may differ in case from the one asked for, as happens with names written
// for Windows. An exact match on a regular file returns at once, otherwise the folder is scanned.
// Returns an empty string when the path is empty, the folder cannot be opened or nothing matches.
std::string LocalizarArquivoIgnorandoCaixa(const std::string& arquivo) {
  struct stat st {};
  if (arquivo.empty()) return {};
  if (stat(arquivo.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return arquivo;
  const auto barra = arquivo.rfind('/');
  // Only the last component is matched without case, so the folder must be spelled exactly.
  // "Schemas/NFe.xsd" splits into "Schemas" and "NFe.xsd". A bare name searches the current
  // folder, and "/x.xsd" searches the root.
  const std::string pasta = barra == std::string::npos ? "." : (barra == 0 ? "/" : arquivo.substr(0, barra));
  const std::string nome = barra == std::string::npos ? arquivo : arquivo.substr(barra + 1);
  auto minusculo = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string procurado = minusculo(nome);
  DIR* d = opendir(pasta.c_str());
  if (!d) return {};
  std::string achado;
  while (dirent* e = readdir(d)) {
    if (minusculo(e->d_name) == procurado) {
      // Keeps the caller's folder prefix and takes the name as stored on disk, so a file nfe.xsd
      // gives "Schemas/nfe.xsd". If several names differ only in case, the first one readdir
      // returns wins, and that order is not defined.
      achado = (barra == std::string::npos ? std::string() : arquivo.substr(0, barra + 1)) + e->d_name;
      break;
    }
  }
  closedir(d);
  return achado;
}

}  // namespace platform::dfe
