// Enveloped signatures and schema validation (libxml2) of e-document texts. A signature is made
// in the parsed tree: xmlsec's template gives its elements, the canonical forms (C14N 1.0) of the
// signed element and of SignedInfo come from libxml2 with a visibility test of one mark per
// element, and OpenSSL makes the digest and the RSA value. Checking a signature is xmlsec's own.
#include <sys/stat.h>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "platform/dfe/DFeInterno.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/TDFeSSL.h"

namespace platform::dfe::interno {

namespace {

constexpr const char* kDSigNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::size_t kMaxMensagensSchema = 20;

// The first xmlsec error of the current call on this thread, for the message of a failed call.
thread_local std::string ultimoErroXmlSec;

void ErroXmlSec(const char*, int, const char* func, const char* objeto, const char* sujeito, int razao,
                const char* msg) noexcept {
  try {
    std::string t;
    for (int i = 0; xmlSecErrorsGetMsg(static_cast<xmlSecSize>(i)) != nullptr; ++i) {
      if (xmlSecErrorsGetCode(static_cast<xmlSecSize>(i)) == razao) {
        t = xmlSecErrorsGetMsg(static_cast<xmlSecSize>(i));
        break;
      }
    }
    std::string linha = t;
    if (msg && *msg) linha += (linha.empty() ? "" : ": ") + std::string(msg);
    if (sujeito && *sujeito) linha += " [" + std::string(sujeito) + "]";
    (void)func;
    (void)objeto;
    // The first error of a call is the cause; the later ones are its callers giving up.
    if (ultimoErroXmlSec.empty()) ultimoErroXmlSec = linha;
  } catch (...) {
    // Nothing may leave a C callback; the call that failed reports its own text.
  }
}

void IniciarBibliotecas() {
  static std::once_flag once;
  static std::string falha;
  std::call_once(once, [] {
    IniciarProvedores();
    xmlInitParser();
    // Schemas and documents never reach the network.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
      falha = "Não foi possível iniciar a biblioteca de assinatura XML";
      return;
    }
    xmlSecErrorsSetCallback(ErroXmlSec);
    // The signature is written on one line, as the documents are.
    xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
    xmlSecBase64SetDefaultLineSize(1 << 30);
  });
  if (!falha.empty()) throw EDFeAssinaturaException(falha);
}

struct DocLivre {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, DocLivre>;

// Parses the text; raises E with the parser's reason.
template <class E>
Documento LerDocumento(const std::string& xml) {
  std::string motivo;
  Documento doc(LerXml(xml, motivo));
  if (!doc) throw E("XML inválido: " + motivo);
  return doc;
}

bool Nome(const xmlNode* n, const std::string& nome) {
  return n && n->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(n->name);
}

bool EhAssinatura(const xmlNode* n, const std::string& nome) {
  return Nome(n, nome) && n->ns && n->ns->href && std::string(reinterpret_cast<const char*>(n->ns->href)) == kDSigNs;
}

std::string SemPrefixo(const std::string& nome, const char* padrao) {
  if (nome.empty()) return padrao;
  const auto p = nome.rfind(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

// Next element in document order below raiz.
xmlNode* Proximo(xmlNode* n, xmlNode* raiz) {
  if (n->children) {
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) return c;
  }
  while (n && n != raiz) {
    for (xmlNode* s = n->next; s; s = s->next)
      if (s->type == XML_ELEMENT_NODE) return s;
    n = n->parent;
  }
  return nullptr;
}

// First element named nome (whose parent is named pai, when given).
xmlNode* Procurar(xmlDoc* doc, const std::string& nome, const std::string& pai) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  for (xmlNode* n = raiz; n; n = Proximo(n, raiz)) {
    if (!Nome(n, nome)) continue;
    if (pai.empty() || (n->parent && Nome(n->parent, pai))) return n;
  }
  return nullptr;
}

// First element whose attribute atributo has the value valor.
xmlNode* ProcurarPorId(xmlDoc* doc, const std::string& atributo, const std::string& valor) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  for (xmlNode* n = raiz; n; n = Proximo(n, raiz)) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(atributo.c_str()));
    const bool igual = v && valor == reinterpret_cast<const char*>(v);
    xmlFree(v);
    if (igual) return n;
  }
  return nullptr;
}

xmlNode* FilhoAssinatura(xmlNode* pai, const std::string& nome) {
  for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
    if (EhAssinatura(c, nome)) return c;
  return nullptr;
}

// Registers the element's identifier so that "#value" resolves; returns the value.
std::string RegistrarId(xmlDoc* doc, xmlNode* elemento, const std::string& atributo) {
  xmlAttr* attr = xmlHasProp(elemento, reinterpret_cast<const xmlChar*>(atributo.c_str()));
  if (!attr) return {};
  xmlChar* valor = xmlNodeListGetString(doc, attr->children, 1);
  std::string id = valor ? reinterpret_cast<const char*>(valor) : "";
  if (valor) {
    xmlAttr* existente = xmlGetID(doc, valor);
    if (!existente) xmlAddID(nullptr, doc, valor, attr);
    xmlFree(valor);
  }
  return id;
}

// The value of the element's attribute of that name; empty when absent.
std::string ValorDoAtributo(xmlNode* elemento, const std::string& atributo) {
  xmlAttr* attr = xmlHasProp(elemento, reinterpret_cast<const xmlChar*>(atributo.c_str()));
  if (!attr) return {};
  xmlChar* valor = xmlNodeListGetString(elemento->doc, attr->children, 1);
  std::string r = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return r;
}

// The nodes a canonical form takes in: the elements below raiz (itself included) but not those
// below fora, marked by one walk; any other node (attribute, namespace, text) goes with its
// element. Each node is then asked in constant time. The marks go with the object.
class Subarvore {
 public:
  Subarvore(xmlNode* raiz, xmlNode* fora) : raiz_(raiz) { Marcar(this, fora); }
  ~Subarvore() { Marcar(nullptr, nullptr); }
  Subarvore(const Subarvore&) = delete;
  Subarvore& operator=(const Subarvore&) = delete;

  static int Visivel(void* contexto, xmlNode* no, xmlNode* pai) {
    const xmlNode* e = no;
    if (e && e->type == XML_NAMESPACE_DECL)
      e = pai;  // a namespace node is seen from the element it is in scope for
    else if (e && e->type != XML_ELEMENT_NODE)
      e = e->parent;
    return e && e->type == XML_ELEMENT_NODE && e->_private == contexto ? 1 : 0;
  }

 private:
  void Marcar(void* marca, xmlNode* fora) {
    for (xmlNode* n = raiz_; n;) {
      if (n == fora) {
        n = Depois(n);
        continue;
      }
      n->_private = marca;
      xmlNode* filho = n->children;
      while (filho && filho->type != XML_ELEMENT_NODE) filho = filho->next;
      n = filho ? filho : Depois(n);
    }
  }
  // The next element after n's subtree, staying below raiz_.
  xmlNode* Depois(xmlNode* n) const {
    for (; n && n != raiz_; n = n->parent)
      for (xmlNode* s = n->next; s; s = s->next)
        if (s->type == XML_ELEMENT_NODE) return s;
    return nullptr;
  }
  xmlNode* raiz_;
};

// The canonical form (C14N 1.0, without comments) of raiz's subtree less fora's, fed to a digest
// as it is made; assinar adds the RSA value of the certificate's key. Base64 of the result.
std::string ResumoCanonico(xmlDoc* doc, xmlNode* raiz, xmlNode* fora, EVP_PKEY* assinar) {
  struct Contexto {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    bool assinar = false;
    bool ok = true;
    ~Contexto() { EVP_MD_CTX_free(md); }
  } c;
  c.assinar = assinar != nullptr;
  if (!c.md || (assinar ? EVP_DigestSignInit(c.md, nullptr, EVP_sha1(), nullptr, assinar)
                        : EVP_DigestInit_ex(c.md, EVP_sha1(), nullptr)) != 1)
    throw EDFeAssinaturaException("Não foi possível calcular o resumo: " + ErrosOpenSSL());
  auto escrever = [](void* contexto, const char* dados, int n) -> int {
    auto* k = static_cast<Contexto*>(contexto);
    const std::size_t t = static_cast<std::size_t>(n);
    if (k->ok) k->ok = (k->assinar ? EVP_DigestSignUpdate(k->md, dados, t) : EVP_DigestUpdate(k->md, dados, t)) == 1;
    return n;
  };
  xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escrever, nullptr, &c, nullptr);
  if (!saida) throw EDFeAssinaturaException("Memória insuficiente para assinar");
  int r = 0;
  {
    Subarvore visiveis(raiz, fora);
    r = xmlC14NExecute(doc, Subarvore::Visivel, &visiveis, XML_C14N_1_0, nullptr, 0, saida);
  }
  if (xmlOutputBufferClose(saida) < 0 || r < 0 || !c.ok)
    throw EDFeAssinaturaException("Não foi possível obter a forma canônica de " +
                                  std::string(reinterpret_cast<const char*>(raiz->name)));
  std::string bruto;
  if (assinar) {
    std::size_t n = 0;
    if (EVP_DigestSignFinal(c.md, nullptr, &n) == 1) {
      bruto.resize(n);
      if (EVP_DigestSignFinal(c.md, reinterpret_cast<unsigned char*>(bruto.data()), &n) != 1) bruto.clear();
      bruto.resize(bruto.empty() ? 0 : n);
    }
  } else {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(c.md, md, &n) == 1) bruto.assign(reinterpret_cast<char*>(md), n);
  }
  if (bruto.empty()) throw EDFeAssinaturaException("Não foi possível calcular o resumo: " + ErrosOpenSSL());
  return EncodeBase64(bruto);
}

void Preencher(xmlNode* no, const std::string& valor) {
  xmlNodeSetContent(no, reinterpret_cast<const xmlChar*>(valor.c_str()));
}

// The XML declaration the text begins with, kept as the caller wrote it.
std::string Declaracao(const std::string& xml) {
  std::size_t i = 0;
  if (xml.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  if (xml.compare(i, 5, "<?xml") != 0) return {};
  const auto fim = xml.find("?>", i);
  return fim == std::string::npos ? std::string() : xml.substr(i, fim + 2 - i);
}

std::string Serializar(xmlDoc* doc, const std::string& declaracao) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
  if (!save) {
    xmlBufferFree(buf);
    throw EDFeAssinaturaException("Não foi possível gerar o XML assinado");
  }
  xmlSaveDoc(save, doc);
  xmlSaveClose(save);
  std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  while (!texto.empty() && texto.back() == '\n') texto.pop_back();
  return declaracao + texto;
}

// From pos: optional blanks, ">", then only blanks to the end of the text.
bool SoFechoAteOFim(const std::string& xml, std::size_t pos) {
  auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (pos < xml.size() && branco(xml[pos])) ++pos;
  if (pos >= xml.size() || xml[pos] != '>') return false;
  for (++pos; pos < xml.size(); ++pos)
    if (!branco(xml[pos])) return false;
  return true;
}

struct ContextoLivre {
  void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};

// Process-wide keys manager for checking: the key comes from the signature's own certificate.
xmlSecKeysMngrPtr GerenteDeChaves() {
  static xmlSecKeysMngrPtr gerente = [] {
    xmlSecKeysMngrPtr g = xmlSecKeysMngrCreate();
    if (g && xmlSecCryptoAppDefaultKeysMngrInit(g) < 0) {
      xmlSecKeysMngrDestroy(g);
      g = nullptr;
    }
    return g;
  }();
  if (!gerente) throw EDFeAssinaturaException("Não foi possível iniciar a verificação de assinaturas");
  return gerente;
}

std::mutex& TravaXmlSec() {
  static std::mutex m;
  return m;
}

// Compiled schemas by path, kept while the file is unchanged.
struct SchemaCompilado {
  xmlSchemaPtr schema = nullptr;
  struct timespec modificado {};
  ~SchemaCompilado() { xmlSchemaFree(schema); }
};

struct Mensagens {
  std::vector<std::string> linhas;
  std::exception_ptr erro;
};

void ColetarErro(void* dados, xmlErrorPtr e) noexcept {
  auto* m = static_cast<Mensagens*>(dados);
  try {
    if (!e || !e->message || m->linhas.size() >= kMaxMensagensSchema) return;
    std::string t = e->message;
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    m->linhas.push_back(t);
  } catch (...) {
    if (!m->erro) m->erro = std::current_exception();
  }
}

std::string Juntar(const std::vector<std::string>& linhas) {
  std::string r;
  for (const auto& l : linhas) {
    if (!r.empty()) r += "\n";
    r += l;
  }
  return r;
}

std::shared_ptr<SchemaCompilado> Compilar(const std::string& caminho) {
  static std::mutex trava;
  static std::map<std::string, std::shared_ptr<SchemaCompilado>> cache;
  struct stat st {};
  if (stat(caminho.c_str(), &st) != 0) throw EDFeSchemaException("Arquivo de Schema não encontrado: " + caminho);
  std::lock_guard<std::mutex> g(trava);
  auto& item = cache[caminho];
  if (item && item->modificado.tv_sec == st.st_mtim.tv_sec && item->modificado.tv_nsec == st.st_mtim.tv_nsec)
    return item;
  Mensagens msgs;
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(caminho.c_str());
  if (!pctxt) throw EDFeSchemaException("Não foi possível abrir o Schema: " + caminho);
  xmlSchemaSetParserStructuredErrors(pctxt, ColetarErro, &msgs);
  auto novo = std::make_shared<SchemaCompilado>();
  novo->schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (msgs.erro) std::rethrow_exception(msgs.erro);
  if (!novo->schema) throw EDFeSchemaException("Erro ao carregar o Schema " + caminho + ":\n" + Juntar(msgs.linhas));
  novo->modificado = st.st_mtim;
  item = novo;
  return item;
}

}  // namespace

DocumentoXml::DocumentoXml(std::string t) : texto(std::move(t)) { Ler(); }

DocumentoXml::~DocumentoXml() { xmlFreeDoc(doc); }

void DocumentoXml::Ler() {
  xmlFreeDoc(doc);
  doc = LerXml(texto, motivo);
}

TAssinaturaXML AssinarXml(const Certificado& cert, DocumentoXml& documento, const std::string& docElement,
                          const std::string& infElement, const std::string& signatureNode,
                          const std::string& idSignature, const std::string& idAttr) {
  IniciarBibliotecas();
  if (infElement.empty()) throw EDFeAssinaturaException("Elemento a assinar não informado");
  if (!documento.doc) throw EDFeAssinaturaException("XML inválido: " + documento.motivo);
  xmlDoc* doc = documento.doc;
  const std::string& xml = documento.texto;
  xmlNode* inf = Procurar(doc, infElement, docElement);
  if (!inf) {
    throw EDFeAssinaturaException("Elemento " + infElement + " não encontrado" +
                                  (docElement.empty() ? std::string() : " em " + docElement));
  }
  const std::string atributo = idAttr.empty() ? "Id" : idAttr;
  const std::string id = ValorDoAtributo(inf, atributo);
  if (id.empty()) throw EDFeAssinaturaException("Atributo " + atributo + " não encontrado em " + infElement);

  // A signature already there (an empty template or an earlier one) is replaced in its place.
  xmlNode* pai = inf->parent;
  const std::string nomeAssinatura = SemPrefixo(signatureNode, "Signature");
  xmlNode* antiga = FilhoAssinatura(pai, nomeAssinatura);

  std::lock_guard<std::mutex> trava(TravaXmlSec());
  ultimoErroXmlSec.clear();
  xmlNode* sig = xmlSecTmplSignatureCreateNsPref(
      doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id,
      idSignature.empty() ? nullptr : reinterpret_cast<const xmlChar*>(idSignature.c_str()), nullptr);
  if (!sig) throw EDFeAssinaturaException("Não foi possível montar a assinatura");
  if (antiga) {
    xmlReplaceNode(antiga, sig);
    xmlFreeNode(antiga);
  } else {
    xmlAddChild(pai, sig);
  }
  TAssinaturaXML valores;
  valores.URI = "#" + id;
  xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                 reinterpret_cast<const xmlChar*>(valores.URI.c_str()), nullptr);
  xmlNode* keyInfo = ref ? xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr) : nullptr;
  xmlNode* x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  xmlNode* certificado = nullptr;
  if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
      !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId) || !x509 ||
      !(certificado = xmlSecTmplX509DataAddCertificate(x509))) {
    throw EDFeAssinaturaException("Não foi possível montar a assinatura");
  }
  xmlNode* signedInfo = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
  xmlNode* digestValue = xmlSecFindChild(ref, xmlSecNodeDigestValue, xmlSecDSigNs);
  xmlNode* signatureValue = xmlSecFindChild(sig, xmlSecNodeSignatureValue, xmlSecDSigNs);
  if (!signedInfo || !digestValue || !signatureValue)
    throw EDFeAssinaturaException("Não foi possível montar a assinatura");

  // The reference: the signed element less the signature (enveloped), canonical, SHA-1.
  valores.DigestValue = ResumoCanonico(doc, inf, sig, nullptr);
  Preencher(digestValue, valores.DigestValue);
  // The signature: SignedInfo, canonical, RSA-SHA1 with the certificate's key.
  if (EVP_PKEY_base_id(cert.Chave()) != EVP_PKEY_RSA)
    throw EDFeAssinaturaException("Chave do certificado não suportada para assinatura XML");
  valores.SignatureValue = ResumoCanonico(doc, signedInfo, nullptr, cert.Chave());
  Preencher(signatureValue, valores.SignatureValue);
  valores.X509Certificate = cert.DerBase64();
  Preencher(certificado, valores.X509Certificate);

  // The usual case, a new signature as the root's last child, is spliced into the caller's text:
  // the rest stays byte for byte and the large document is not written out again.
  if (!antiga && pai == xmlDocGetRootElement(doc)) {
    const std::string nomePai = (pai->ns && pai->ns->prefix ? std::string(reinterpret_cast<const char*>(pai->ns->prefix)) + ":"
                                                            : std::string()) +
                                reinterpret_cast<const char*>(pai->name);
    const auto fecho = xml.rfind("</" + nomePai);
    if (fecho != std::string::npos && SoFechoAteOFim(xml, fecho + 2 + nomePai.size())) {
      xmlBufferPtr buf = xmlBufferCreate();
      xmlNodeDump(buf, doc, sig, 0, 0);
      documento.texto.insert(fecho, reinterpret_cast<const char*>(xmlBufferContent(buf)),
                             static_cast<std::size_t>(xmlBufferLength(buf)));
      xmlBufferFree(buf);
      return valores;
    }
  }
  documento.texto = Serializar(doc, Declaracao(xml));
  return valores;
}

bool VerificarAssinaturaXml(const std::string& xml, std::string& msgErro, const std::string& infElement,
                            const std::string& signatureNode, const std::string& idAttr) {
  msgErro.clear();
  try {
    IniciarBibliotecas();
    Documento doc = LerDocumento<EDFeAssinaturaException>(xml);
    const std::string atributo = idAttr.empty() ? "Id" : idAttr;
    const std::string nomeAssinatura = SemPrefixo(signatureNode, "Signature");
    xmlNode* inf = nullptr;
    xmlNode* sig = nullptr;
    if (!infElement.empty()) {
      inf = Procurar(doc.get(), infElement, "");
      if (!inf) {
        msgErro = "Elemento " + infElement + " não encontrado";
        return false;
      }
      sig = FilhoAssinatura(inf->parent, nomeAssinatura);
    } else {
      xmlNode* raiz = xmlDocGetRootElement(doc.get());
      for (xmlNode* n = raiz; n && !sig; n = Proximo(n, raiz))
        if (EhAssinatura(n, nomeAssinatura)) sig = n;
    }
    if (!sig) {
      msgErro = "Assinatura não encontrada";
      return false;
    }
    // Exactly one reference, and it must name the signed element: a signature moved onto other
    // content does not pass.
    xmlNode* signedInfo = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
    xmlNode* ref = signedInfo ? xmlSecFindChild(signedInfo, xmlSecNodeReference, xmlSecDSigNs) : nullptr;
    if (!ref || (ref->next && xmlSecFindSibling(ref->next, xmlSecNodeReference, xmlSecDSigNs))) {
      msgErro = "A assinatura deve ter exatamente uma referência";
      return false;
    }
    xmlChar* uriAttr = xmlGetProp(ref, reinterpret_cast<const xmlChar*>("URI"));
    const std::string uri = uriAttr ? reinterpret_cast<const char*>(uriAttr) : "";
    xmlFree(uriAttr);
    if (uri.size() < 2 || uri[0] != '#') {
      msgErro = "Referência da assinatura inválida: \"" + uri + "\"";
      return false;
    }
    if (!inf) inf = ProcurarPorId(doc.get(), atributo, uri.substr(1));
    const std::string id = inf ? RegistrarId(doc.get(), inf, atributo) : std::string();
    if (!inf || "#" + id != uri) {
      msgErro = "A referência da assinatura (" + uri + ") não aponta para o elemento assinado";
      return false;
    }

    std::lock_guard<std::mutex> trava(TravaXmlSec());
    ultimoErroXmlSec.clear();
    std::unique_ptr<xmlSecDSigCtx, ContextoLivre> ctx(xmlSecDSigCtxCreate(GerenteDeChaves()));
    if (!ctx) throw EDFeAssinaturaException("Memória insuficiente para verificar a assinatura");
    // The signer's certificate is taken as it comes; who may sign is checked elsewhere.
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0) {
      msgErro = "Erro ao verificar a assinatura" + (ultimoErroXmlSec.empty() ? std::string() : ": " + ultimoErroXmlSec);
      return false;
    }
    if (ctx->status == xmlSecDSigStatusSucceeded) return true;
    bool digestOk = true;
    for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&ctx->signedInfoReferences); ++i) {
      auto* r = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i));
      if (r && r->status != xmlSecDSigStatusSucceeded) digestOk = false;
    }
    msgErro = digestOk ? "Assinatura inválida: o valor da assinatura (SignatureValue) não confere"
                       : "Assinatura inválida: o resumo (DigestValue) não confere com o conteúdo de " +
                             std::string(reinterpret_cast<const char*>(inf->name));
    return false;
  } catch (const EDFeSSLException& e) {
    msgErro = e.what();
    return false;
  }
}

bool ValidarXml(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro) {
  msgErro.clear();
  IniciarBibliotecas();
  const std::string caminho = LocalizarArquivoIgnorandoCaixa(arqSchema);
  if (caminho.empty()) throw EDFeSchemaException("Arquivo de Schema não encontrado: " + arqSchema);
  const auto schema = Compilar(caminho);
  if (!documento.doc) {
    msgErro = "XML inválido: " + documento.motivo;
    return false;
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema->schema);
  if (!vctxt) throw EDFeSchemaException("Memória insuficiente para validar o XML");
  Mensagens msgs;
  xmlSchemaSetValidStructuredErrors(vctxt, ColetarErro, &msgs);
  const int r = xmlSchemaValidateDoc(vctxt, documento.doc);
  xmlSchemaFreeValidCtxt(vctxt);
  if (msgs.erro) std::rethrow_exception(msgs.erro);
  if (r == 0) return true;
  msgErro = msgs.linhas.empty() ? "Erro na validação do XML pelo Schema (código " + std::to_string(r) + ")"
                                : Juntar(msgs.linhas);
  return false;
}

}  // namespace platform::dfe::interno
