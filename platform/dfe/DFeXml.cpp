// Enveloped signatures and schema validation (libxml2) of e-document texts. A signature is made
// in the parsed tree: xmlsec's template gives its elements, the canonical forms (C14N 1.0) of the
// signed element and of SignedInfo are written here from the tree, and OpenSSL makes the digest
// and the RSA value. Checking a signature is xmlsec's own.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// C14N 1.0 (inclusive, without comments) of the subtree of an element less one subtree inside it,
// written by one depth walk of that subtree, so no node is ever asked whether it belongs: the
// namespaces in scope at the apex and the changes below it, the xml: attributes the apex
// inherits, attributes and namespaces in their order, text and attribute escapes. An entity
// reference left by the parser (a document type with entities) is not canonicalised: false.
class C14N {
 public:
  using Saida = void (*)(void* contexto, const char* dados, std::size_t n);
  C14N(Saida saida, void* contexto) : saida_(saida), contexto_(contexto) { buf_.reserve(kBloco + 4096); }

  bool Escrever(xmlNode* raiz, xmlNode* fora) {
    fora_ = fora;
    Elemento(raiz, true);
    if (ok_ && !buf_.empty()) saida_(contexto_, buf_.data(), buf_.size());
    return ok_;
  }

 private:
  static constexpr std::size_t kBloco = 1 << 16;
  struct Vinculo {
    const char* prefixo;  // null: the default namespace
    const char* href;
  };
  static const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
  static bool Igual(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

  void Escoar() {
    if (buf_.size() < kBloco) return;
    saida_(contexto_, buf_.data(), buf_.size());
    buf_.clear();
  }
  void Nome(const xmlNs* ns, const xmlChar* nome) {
    if (ns && ns->prefix) {
      buf_ += C(ns->prefix);
      buf_ += ':';
    }
    buf_ += C(nome);
  }
  // The text with the characters of `especiais` escaped; runs of the others copied at once.
  template <std::size_t N>
  void Escapado(const char* t, const char (&especiais)[N]) {
    while (*t) {
      const std::size_t n = std::strcspn(t, especiais);
      buf_.append(t, n);
      t += n;
      if (!*t) break;
      switch (*t) {
        case '&': buf_ += "&amp;"; break;
        case '<': buf_ += "&lt;"; break;
        case '>': buf_ += "&gt;"; break;
        case '"': buf_ += "&quot;"; break;
        case '\t': buf_ += "&#x9;"; break;
        case '\n': buf_ += "&#xA;"; break;
        default: buf_ += "&#xD;"; break;
      }
      ++t;
    }
  }
  void Texto(const char* t) { Escapado(t, "&<>\r"); }
  void ValorDeAtributo(const char* t) { Escapado(t, "&<\"\t\n\r"); }
  // The namespace bound to the prefix where the element being written stands; null when none.
  const char* EmVigor(const char* prefixo) const {
    for (auto v = escopo_.rbegin(); v != escopo_.rend(); ++v)
      if (Igual(v->prefixo, prefixo)) return v->href;
    return nullptr;
  }
  static bool EhXml(const xmlNs* ns) { return ns->prefix && std::strcmp(C(ns->prefix), "xml") == 0; }

  void Elemento(xmlNode* e, bool apice) {
    buf_ += '<';
    Nome(e->ns, e->name);
    const std::size_t escopoAntes = escopo_.size();

    // Namespaces: every one in scope at the apex, below it those that change.
    std::vector<Vinculo> novos;
    if (apice) {
      for (const xmlNode* a = e; a && a->type == XML_ELEMENT_NODE; a = a->parent)
        for (const xmlNs* ns = a->nsDef; ns; ns = ns->next) {
          if (EhXml(ns)) continue;
          const char* prefixo = C(ns->prefix);
          bool visto = false;
          for (const Vinculo& v : novos) visto = visto || Igual(v.prefixo, prefixo);
          if (!visto) novos.push_back({prefixo, C(ns->href ? ns->href : BAD_CAST "")});
        }
      // An undeclared default namespace is no namespace at the apex.
      std::erase_if(novos, [](const Vinculo& v) { return !v.prefixo && !*v.href; });
    } else {
      for (const xmlNs* ns = e->nsDef; ns; ns = ns->next) {
        if (EhXml(ns)) continue;
        const char* prefixo = C(ns->prefix);
        const char* href = C(ns->href ? ns->href : BAD_CAST "");
        const char* antes = EmVigor(prefixo);
        if (!prefixo && !*href ? (antes && *antes) : !Igual(antes, href)) novos.push_back({prefixo, href});
      }
    }
    std::sort(novos.begin(), novos.end(), [](const Vinculo& a, const Vinculo& b) {
      if (!a.prefixo || !b.prefixo) return !a.prefixo && b.prefixo;
      return std::strcmp(a.prefixo, b.prefixo) < 0;
    });
    for (const Vinculo& v : novos) {
      buf_ += v.prefixo ? " xmlns:" : " xmlns";
      if (v.prefixo) buf_ += v.prefixo;
      buf_ += "=\"";
      ValorDeAtributo(v.href);
      buf_ += '"';
      escopo_.push_back(v);
    }

    // Attributes, with the xml: ones the apex inherits from above, ordered by namespace and name.
    std::vector<const xmlAttr*> atributos;
    for (const xmlAttr* a = e->properties; a; a = a->next) atributos.push_back(a);
    if (apice) {
      for (const xmlNode* p = e->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
        for (const xmlAttr* a = p->properties; a; a = a->next) {
          if (!a->ns || !EhXml(a->ns)) continue;
          bool tem = false;
          for (const xmlAttr* b : atributos) tem = tem || (b->ns && EhXml(b->ns) && std::strcmp(C(b->name), C(a->name)) == 0);
          if (!tem) atributos.push_back(a);
        }
    }
    std::sort(atributos.begin(), atributos.end(), [](const xmlAttr* a, const xmlAttr* b) {
      const int ns = std::strcmp(a->ns && a->ns->href ? C(a->ns->href) : "", b->ns && b->ns->href ? C(b->ns->href) : "");
      return ns != 0 ? ns < 0 : std::strcmp(C(a->name), C(b->name)) < 0;
    });
    for (const xmlAttr* a : atributos) {
      buf_ += ' ';
      Nome(a->ns, a->name);
      buf_ += "=\"";
      const xmlNode* v = a->children;
      if (!v) {
      } else if (v->type == XML_TEXT_NODE && !v->next) {
        ValorDeAtributo(v->content ? C(v->content) : "");
      } else {
        xmlChar* t = xmlNodeListGetString(e->doc, a->children, 1);
        ValorDeAtributo(t ? C(t) : "");
        xmlFree(t);
      }
      buf_ += '"';
    }
    buf_ += '>';

    for (xmlNode* c = e->children; c && ok_; c = c->next) {
      switch (c->type) {
        case XML_ELEMENT_NODE:
          if (c != fora_) Elemento(c, false);
          break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          if (c->content) Texto(C(c->content));
          break;
        case XML_PI_NODE:
          buf_ += "<?";
          buf_ += C(c->name);
          if (c->content && *c->content) {
            buf_ += ' ';
            buf_ += C(c->content);
          }
          buf_ += "?>";
          break;
        case XML_COMMENT_NODE: break;
        default: ok_ = false;
      }
      Escoar();
    }
    buf_ += "</";
    Nome(e->ns, e->name);
    buf_ += '>';
    escopo_.resize(escopoAntes);
  }

  Saida saida_;
  void* contexto_;
  xmlNode* fora_ = nullptr;
  std::string buf_;
  std::vector<Vinculo> escopo_;
  bool ok_ = true;
};

// The canonical form (C14N 1.0, without comments) of raiz's subtree less fora's, fed to a digest
// as it is made; assinar adds the RSA value of the certificate's key. Base64 of the result.
std::string ResumoCanonico(xmlNode* raiz, xmlNode* fora, EVP_PKEY* assinar) {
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
  auto resumir = [](void* contexto, const char* dados, std::size_t t) {
    auto* k = static_cast<Contexto*>(contexto);
    if (k->ok) k->ok = (k->assinar ? EVP_DigestSignUpdate(k->md, dados, t) : EVP_DigestUpdate(k->md, dados, t)) == 1;
  };
  if (!C14N(resumir, &c).Escrever(raiz, fora))
    throw EDFeAssinaturaException("Não foi possível obter a forma canônica de " +
                                  std::string(reinterpret_cast<const char*>(raiz->name)) +
                                  ": o XML traz referências a entidades");
  if (!c.ok) throw EDFeAssinaturaException("Não foi possível calcular o resumo: " + ErrosOpenSSL());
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
  doc = LerXml(texto, motivo, true);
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
  valores.DigestValue = ResumoCanonico(inf, sig, nullptr);
  Preencher(digestValue, valores.DigestValue);
  // The signature: SignedInfo, canonical, RSA-SHA1 with the certificate's key.
  if (EVP_PKEY_base_id(cert.Chave()) != EVP_PKEY_RSA)
    throw EDFeAssinaturaException("Chave do certificado não suportada para assinatura XML");
  valores.SignatureValue = ResumoCanonico(signedInfo, nullptr, cert.Chave());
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
