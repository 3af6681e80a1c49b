// Internal to platform/dfe: the loaded certificate on OpenSSL and the routines the service calls.
// Only platform/dfe sources include this header.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"

namespace platform::dfe::interno {

using platform::dfe::ErrosOpenSSL;

// Loads OpenSSL's default and legacy providers once, so that old PKCS#12 files (RC2, 3DES) open.
void IniciarProvedores();

class Certificado {
 public:
  // Reads PKCS#12 bytes; raises EDFeCertificadoException saying why it could not.
  static std::unique_ptr<Certificado> DePFX(std::string_view dados, const std::string& senha);
  ~Certificado();
  Certificado(const Certificado&) = delete;
  Certificado& operator=(const Certificado&) = delete;

  EVP_PKEY* Chave() const { return chave_; }
  X509* Cert() const { return cert_; }
  STACK_OF(X509)* Cadeia() const { return cadeia_; }

  std::string NumeroSerie() const;
  std::string Subject() const;
  std::string Issuer() const;
  std::string CommonName() const;
  std::string IssuerCommonName() const;
  std::string CNPJ() const;
  std::string DerBase64() const;
  platform::rtl::TDateTime Inicio() const;
  platform::rtl::TDateTime Fim() const;

 private:
  Certificado() = default;
  EVP_PKEY* chave_ = nullptr;
  X509* cert_ = nullptr;
  STACK_OF(X509)* cadeia_ = nullptr;
};

// A text and the tree parsed from it: no tree, with the parser's reason, when the text is not
// one well-formed document.
struct DocumentoXml {
  explicit DocumentoXml(std::string t);
  ~DocumentoXml();
  DocumentoXml(const DocumentoXml&) = delete;
  DocumentoXml& operator=(const DocumentoXml&) = delete;
  // Parses texto again (after the text was changed from outside).
  void Ler();

  std::string texto;
  xmlDoc* doc = nullptr;
  std::string motivo;
};

// The PKCS#12 files (".pfx", ".p12", any case) of a store folder, in name order; none when the
// folder is missing.
std::vector<std::string> ArquivosRepositorio(const std::string& pasta);
// The store file opened with senha, else with no password; null when neither opens it.
std::unique_ptr<Certificado> AbrirDoRepositorio(const std::string& arquivo, const std::string& senha);

// Signs infElement in the tree (see TDFeSSL::Assinar); the document's text becomes the signed one.
TAssinaturaXML AssinarXml(const Certificado& cert, DocumentoXml& documento, const std::string& docElement,
                          const std::string& infElement, const std::string& signatureNode,
                          const std::string& idSignature, const std::string& idAttr);
bool VerificarAssinaturaXml(const std::string& xml, std::string& msgErro, const std::string& infElement,
                            const std::string& signatureNode, const std::string& idAttr);
bool ValidarXml(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro);

// Parses the text as UTF-8 without reaching the network; null with the parser's reason (and line)
// in motivo when it is not one well-formed document. The caller frees the document. compacto: short
// texts are kept inside their nodes (fewer allocations); libxml2's and xmlsec's own calls handle
// such nodes, but no code may write or free a text node's content field itself.
xmlDoc* LerXml(std::string_view texto, std::string& motivo, bool compacto = false);

struct PedidoHttp {
  std::string url, corpo, soapAction, mimeType, authorization;
  std::string arquivoCA;
  std::string proxyHost, proxyPort, proxyUser, proxyPass;
  int timeOutMs = 5000;
  bool tls13 = false;
  const Certificado* certificado = nullptr;  // client certificate, or none
};
// Posts and returns the body; fills the codes whether it succeeds or raises EDFeHTTPException, and
// corpoRecebido, when given, with the body of a reply that came (an HTTP error status included).
std::string PostarHttps(const PedidoHttp& pedido, int& httpCode, int& codigoInterno,
                        std::string* corpoRecebido = nullptr);
// Fetches a file of at most 1 MiB (a PFX) from an https address, the server checked the same way.
std::string ObterHttps(const PedidoHttp& pedido);

}  // namespace platform::dfe::interno
