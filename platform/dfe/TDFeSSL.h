// The signing and transport service of the e-document components: the store's certificate (from a
// PKCS#12 file or data), enveloped XML signatures and their check, schema validation, and SOAP
// posting over HTTPS with the client certificate. Texts are UTF-8; PFX data are raw bytes.
// Every failure raises an EDFeSSLException-derived class (DFeSSLErros.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dfe/TDFeSSLTipos.h"
#include "platform/rtl/SysUtils.h"

namespace platform::dfe {

// The back-end choices (TDFeSSLTipos.h) are kept so that settings read back as stored; this
// service always works on OpenSSL, libxml2 and xmlsec, and libcurl. TLS: LT_all and every older
// choice mean TLS 1.2 or later, LT_TLSv1_3 means 1.3 only.
enum class TSSLHashOutput { outBinary, outHexa, outBase64 };

// A certificate of the machine's store, as the certificate choice lists it.
struct TDFeCertificadoInfo {
  std::string NumeroSerie;    // upper-case hexadecimal
  std::string RazaoSocial;    // common name without the ":CNPJ" ending
  std::string CNPJ;           // 14 digits (e-CNPJ) or 11 (e-CPF)
  platform::rtl::TDateTime DataVenc = 0;
  std::string Certificadora;  // common name of the issuer
  std::string Arquivo;        // the PKCS#12 file
};

// Called before each signature with the text about to be signed, which it may change.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& conteudoXML, const std::string& docElement, const std::string& infElement)>;

namespace interno {
struct DocumentoXml;
}

// The four values of an enveloped signature, as they stand in its Signature element.
struct TAssinaturaXML {
  std::string URI, DigestValue, SignatureValue, X509Certificate;
};

// An XML text parsed once, to be signed in its tree, checked against a schema and handed on as
// text without being parsed again. A text that is not well-formed is kept with the parser's
// reason; signing it raises and validating it fails with that reason.
class TDocumentoXML {
 public:
  explicit TDocumentoXML(std::string texto);
  ~TDocumentoXML();
  TDocumentoXML(const TDocumentoXML&) = delete;
  TDocumentoXML& operator=(const TDocumentoXML&) = delete;

  // The text as given, or as signed after TDFeSSL::Assinar; always the text of the tree.
  const std::string& Texto() const;
  // The local name of the root element; empty when the text did not parse.
  std::string Raiz() const;

 private:
  friend class TDFeSSL;
  std::unique_ptr<interno::DocumentoXml> doc_;
};

class TDFeSSL {
 public:
  TDFeSSL();
  ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // Certificate source: PFX data, else the file, else the https address (fetched with the server
  // checked against ArquivoCA). Changing a source or the password unloads the certificate; it is
  // loaded again on first use.
  const std::string& ArquivoPFX() const;
  void SetArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const;
  void SetDadosPFX(const std::string& v);
  const std::string& URLPFX() const;
  void SetURLPFX(const std::string& v);
  // Serial number of a certificate of the machine's store (below): with no other source it loads
  // the store's certificate of that serial; with another source it is checked against it.
  const std::string& NumeroSerie() const;
  void SetNumeroSerie(const std::string& v);
  // Held only in memory, never logged or shown; no getter.
  void SetSenha(const std::string& v);

  const std::string& NameSpaceURI() const;
  void SetNameSpaceURI(const std::string& v);

  const std::string& ProxyHost() const;
  void SetProxyHost(const std::string& v);
  const std::string& ProxyPort() const;
  void SetProxyPort(const std::string& v);
  const std::string& ProxyUser() const;
  void SetProxyUser(const std::string& v);
  const std::string& ProxyPass() const;
  void SetProxyPass(const std::string& v);

  // Whole-call time-out in milliseconds (0 or less: 5000).
  int TimeOut() const;
  void SetTimeOut(int ms);
  bool TimeOutPorThread() const;
  void SetTimeOutPorThread(bool v);

  TSSLCryptLib SSLCryptLib() const;
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const;
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const;
  void SetSSLXmlSignLib(TSSLXmlSignLib v);
  TSSLType SSLType() const;
  void SetSSLType(TSSLType v);

  // PEM file of the authorities that may sign a server's certificate. Empty: the system's
  // bundle. The server is always verified (chain and host name); there is no switch to stop it.
  const std::string& ArquivoCA() const;
  void SetArquivoCA(const std::string& v);
  // Present the client certificate in the HTTPS exchange (on by default).
  bool UseCertificateHTTP() const;
  void SetUseCertificateHTTP(bool v);

  TDFeSSLAntesDeAssinar OnAntesDeAssinar;

  // The machine's certificate store: the PKCS#12 files (".pfx", ".p12") of a folder, the setting
  // LUMIVENDO_PASTA_CERTIFICADOS, else the folder "Certificados" beside the executable.
  static std::string PastaCertificados();
  // The store's certificates that carry a CNPJ (or CPF), in file-name order: each file is opened
  // with the service's password or with none; a file that opens with neither is left out.
  std::vector<TDFeCertificadoInfo> LerCertificados();

  // Loads the certificate from the configured source; raises EDFeCertificadoException with the
  // reason (no source, unreadable file, wrong password or damaged data, no private key).
  void CarregarCertificado();
  void DescarregarCertificado();
  bool CertificadoLido() const;

  // Facts of the certificate, loading it first when needed.
  std::string CertNumeroSerie();    // serial in upper-case hexadecimal
  std::string CertSubjectName();    // subject, RFC 2253 form
  std::string CertRazaoSocial();    // common name without the ":CNPJ" ending
  std::string CertCNPJ();           // 14 digits (e-CNPJ) or 11 (e-CPF); empty when none
  std::string CertIssuerName();     // issuer, RFC 2253 form
  std::string CertCertificadora();  // common name of the issuer
  platform::rtl::TDateTime CertDataVenc();     // end of validity, local time
  platform::rtl::TDateTime CertDataInicial();  // start of validity, local time
  // The DER certificate in Base64.
  std::string CertX509Base64();

  // Compares a document's CNPJ with the certificate's: when both are 14-digit CNPJs their first
  // 8 digits (the company root) must match. Raises EDFeCertificadoException when they differ.
  void ValidarCNPJCertificado(const std::string& cnpj);

  // Enveloped signature of the element infElement (found inside docElement when given) by its
  // identifier attribute idAttr (default "Id"): C14N 1.0, RSA-SHA1, SHA-1 digest, the
  // certificate in KeyInfo. The Signature element goes after infElement inside its parent (an
  // empty Signature already there is filled). signatureNode names that element when it is not
  // "Signature"; idSignature, when given, becomes its Id attribute; selectionNamespaces is kept
  // for the callers' signature and not needed here. Returns the signed text; raises
  // EDFeAssinaturaException (or EDFeCertificadoException) on failure.
  std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& signatureNode = "",
                      const std::string& selectionNamespaces = "", const std::string& idSignature = "",
                      const std::string& idAttr = "");
  // The same in the tree of a parsed text, which becomes the signed text (OnAntesDeAssinar, when
  // set and it changes the text, has it parsed again). Returns the values the signature carries.
  // The canonical forms are made from the tree, each node asked once whether it is in the signed
  // element (a mark left by one walk of that element).
  TAssinaturaXML Assinar(TDocumentoXML& documento, const std::string& docElement, const std::string& infElement,
                         const std::string& signatureNode = "", const std::string& idSignature = "",
                         const std::string& idAttr = "");

  // Checks the signature of infElement with the certificate it carries: the reference must point
  // to that element's identifier, the digest and the signature value must match. A bad signature
  // returns false with the reason in msgErro; only an unreadable text also returns false.
  bool VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                           const std::string& infElement = "", const std::string& signatureNode = "",
                           const std::string& selectionNamespaces = "", const std::string& idSignature = "",
                           const std::string& idAttr = "");

  // Validates the XML against the schema file (its name found ignoring letter case when the exact
  // name is absent; compiled once and kept). False with the schema's messages in msgErro.
  // Raises EDFeSchemaException when the schema file is missing or does not compile.
  bool Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro);
  // The same on the tree of a parsed text, as it stands (signed or not): no second parse.
  bool Validar(const TDocumentoXML& documento, const std::string& arqSchema, std::string& msgErro);

  // Posts the SOAP envelope to an https address and returns the reply body. mimeType empty means
  // "application/soap+xml; charset=utf-8"; a non-empty soapAction goes as its action parameter (a
  // "text/xml" type, SOAP 1.1, sends it as the SOAPAction header instead, even when empty);
  // authorizationHeader, when given, is sent as the Authorization header. Raises
  // EDFeHTTPException saying which check failed (connection, server certificate, client
  // certificate refused, time-out, HTTP status). HTTPResultCode and InternalErrorCode (the
  // transport's own code) are left from the last call, success or failure.
  std::string Enviar(const std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                     const std::string& mimeType = "", const std::string& authorizationHeader = "");
  int HTTPResultCode() const;
  int InternalErrorCode() const;
  // The body of the last reply received, also when its HTTP status raised (a SOAP 1.1 fault comes
  // with status 500); empty when none came.
  const std::string& RespostaHTTP() const;

  // Digest of the data, optionally signed with the certificate's key (RSA PKCS#1 v1.5), in the
  // chosen output form. MD2/MD4 and "SHA" (SHA-0) are not offered: EDFeSSLException.
  std::string CalcHash(const std::string& dados, TSSLDgst digest, TSSLHashOutput saida = TSSLHashOutput::outBase64,
                       bool assinar = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The check of TDFeSSL::VerificarAssinatura, for callers that hold no signing service: it needs
// no certificate of the store (the key comes from the signature's own certificate).
bool VerificarAssinaturaXML(const std::string& conteudoXML, std::string& msgErro, const std::string& infElement = "");

// A schema file in the folder of `arquivo` whose name matches it ignoring letter case; the path
// itself when it exists; empty when none.
std::string LocalizarArquivoIgnorandoCaixa(const std::string& arquivo);

}  // namespace platform::dfe
