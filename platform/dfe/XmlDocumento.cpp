// XML texts read as a tree, on libxml2.
#include "platform/dfe/XmlDocumento.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <mutex>
#include <set>
#include <utility>

#include "platform/dfe/DFeInterno.h"

namespace platform::dfe {

namespace {

// References to entities that a document declares stay as nodes of their own in the tree; Atributo
// and Texto expand them when read. The parser prints nothing itself, so LerXml takes the reason of
// a failure from the parser context.
constexpr int kOpcoesLeitura = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

xmlNode* No(void* p) { return static_cast<xmlNode*>(p); }

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// nome need not end in a zero byte, so its size rules: "inf" against an element "infNFe" passes
// the loop and fails on the last line, where 'N' stands instead of the end. Case folding covers
// ASCII letters only.
bool MesmoNome(const xmlNode* n, std::string_view nome, bool ignorarCaixa) {
  if (!n || n->type != XML_ELEMENT_NODE || !n->name) return false;
  // Compared in place, character by character: most names differ in the first ones.
  auto baixo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const char* proprio = C(n->name);
  for (std::size_t i = 0; i < nome.size(); ++i) {
    if (proprio[i] == '\0') return false;
    if (proprio[i] != nome[i] && (!ignorarCaixa || baixo(proprio[i]) != baixo(nome[i]))) return false;
  }
  return proprio[nome.size()] == '\0';
}

// Starts with n itself, so callers pass the first child or the next sibling; null gives null.
xmlNode* PrimeiroElemento(xmlNode* n) {
  while (n && n->type != XML_ELEMENT_NODE) n = n->next;
  return n;
}

// The next element after n in document order, staying below raiz.
xmlNode* Seguinte(xmlNode* n, const xmlNode* raiz) {
  // Children come first, then the next sibling of n or of its nearest ancestor that has one. In a
  // tree a(b(c), d) walked from a, c has neither, so the climb reaches b and gives d; from d it
  // reaches a and ends. The test against raiz keeps the walk out of raiz's own siblings.
  if (xmlNode* c = PrimeiroElemento(n->children)) return c;
  while (n && n != raiz) {
    if (xmlNode* s = PrimeiroElemento(n->next)) return s;
    n = n->parent;
  }
  return nullptr;
}

// The subtree as UTF-8 text, without XML declaration; false when memory ran out.
bool Escrever(xmlNode* elemento, std::string& texto) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr save = buf ? xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL) : nullptr;
  if (save) {
    xmlSaveTree(save, elemento);
    // Closing flushes what the writer still holds, so the buffer may be read only after it.
    xmlSaveClose(save);
    texto.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  }
  if (buf) xmlBufferFree(buf);
  return save != nullptr;
}

void IniciarLeitor() {
  // Both calls set state of the whole library, hence once per process, whichever thread parses
  // first.
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  });
}

}  // namespace

namespace interno {

// The returned tree belongs to the caller, who frees it with xmlFreeDoc; on null, motivo holds the
// reason. compacto keeps short texts inside their nodes, so the texts of such a tree must not be
// edited in place.
xmlDoc* LerXml(std::string_view texto, std::string& motivo, bool compacto) {
  IniciarLeitor();
  motivo.clear();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    motivo = "memória insuficiente";
    return nullptr;
  }
  // The text is UTF-8 here whatever its declaration says.
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                  kOpcoesLeitura | (compacto ? XML_PARSE_COMPACT : 0));
  if (doc && !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  if (!doc) {
    motivo = "documento vazio";
    // The error belongs to ctxt and has to be copied before the context is freed below. Trailing
    // line breaks are cut so that the line number follows the message directly.
    if (const xmlError* e = xmlCtxtGetLastError(ctxt); e && e->message) {
      motivo = e->message;
      while (!motivo.empty() && (motivo.back() == '\n' || motivo.back() == ' ')) motivo.pop_back();
      motivo += " (linha " + std::to_string(e->line) + ")";
    }
  }
  xmlFreeParserCtxt(ctxt);
  return doc;
}

}  // namespace interno

// ---------------------------------------------------------------------------------------------
// XmlElemento

std::string XmlElemento::Nome() const { return no_ && No(no_)->name ? C(No(no_)->name) : std::string(); }

std::string_view XmlElemento::NomeLocal() const {
  return no_ && No(no_)->name ? std::string_view(C(No(no_)->name)) : std::string_view();
}

bool XmlElemento::TemNome(std::string_view nome, bool ignorarCaixa) const {
  return MesmoNome(No(no_), nome, ignorarCaixa);
}

std::string XmlElemento::Namespace() const {
  const xmlNode* n = No(no_);
  return n && n->ns && n->ns->href ? C(n->ns->href) : std::string();
}

// Only local names are compared, so of two attributes that differ just in their prefix the first
// one wins.
std::string XmlElemento::Atributo(std::string_view nome) const {
  if (!no_) return {};
  for (xmlAttr* a = No(no_)->properties; a; a = a->next) {
    if (!a->name || nome != C(a->name)) continue;
    // The value is a list of text and entity nodes; the 1 asks for entities replaced by their
    // text. The result is a new allocation, freed once copied.
    xmlChar* v = xmlNodeListGetString(No(no_)->doc, a->children, 1);
    std::string r = v ? C(v) : "";
    xmlFree(v);
    return r;
  }
  return {};
}

bool XmlElemento::TemAtributo(std::string_view nome) const {
  if (!no_) return false;
  for (xmlAttr* a = No(no_)->properties; a; a = a->next)
    if (a->name && nome == C(a->name)) return true;
  return false;
}

std::string XmlElemento::Texto() const {
  if (!no_) return {};
  // A leaf of one text: its content as it stands in the tree.
  const xmlNode* filho = No(no_)->children;
  // Saves an allocation for the plain leaf. Several nodes, or a child element, need
  // xmlNodeGetContent, which joins the texts below.
  if (filho && !filho->next && (filho->type == XML_TEXT_NODE || filho->type == XML_CDATA_SECTION_NODE))
    return filho->content ? C(filho->content) : "";
  xmlChar* v = xmlNodeGetContent(No(no_));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Texts and comments do not count as children here, and "no element" is a leaf too.
bool XmlElemento::Folha() const { return !no_ || !PrimeiroElemento(No(no_)->children); }

XmlElemento XmlElemento::Pai() const {
  xmlNode* p = no_ ? No(no_)->parent : nullptr;
  // The parent of the root element is the document node; the type test turns it into "no element",
  // which ends a climb.
  return XmlElemento(p && p->type == XML_ELEMENT_NODE ? p : nullptr);
}

XmlElemento XmlElemento::PrimeiroFilho() const { return XmlElemento(no_ ? PrimeiroElemento(No(no_)->children) : nullptr); }

XmlElemento XmlElemento::Proximo() const { return XmlElemento(no_ ? PrimeiroElemento(No(no_)->next) : nullptr); }

XmlElemento XmlElemento::Filho(std::string_view nome) const {
  for (xmlNode* c = no_ ? PrimeiroElemento(No(no_)->children) : nullptr; c; c = PrimeiroElemento(c->next))
    if (MesmoNome(c, nome, false)) return XmlElemento(c);
  return {};
}

std::vector<XmlElemento> XmlElemento::Filhos(std::string_view nome) const {
  std::vector<XmlElemento> r;
  for (xmlNode* c = no_ ? PrimeiroElemento(No(no_)->children) : nullptr; c; c = PrimeiroElemento(c->next))
    if (nome.empty() || MesmoNome(c, nome, false)) r.push_back(XmlElemento(c));
  return r;
}

XmlElemento XmlElemento::Procurar(std::string_view nome, bool ignorarCaixa) const {
  if (!no_) return {};
  const xmlNode* raiz = No(no_);
  // The walk begins after this element, which keeps the element itself out of the result.
  for (xmlNode* n = Seguinte(No(no_), raiz); n; n = Seguinte(n, raiz))
    if (MesmoNome(n, nome, ignorarCaixa)) return XmlElemento(n);
  return {};
}

std::vector<XmlElemento> XmlElemento::ProcurarTodos(std::string_view nome) const {
  std::vector<XmlElemento> r;
  if (!no_) return r;
  const xmlNode* raiz = No(no_);
  for (xmlNode* n = Seguinte(No(no_), raiz); n; n = Seguinte(n, raiz))
    if (MesmoNome(n, nome, false)) r.push_back(XmlElemento(n));
  return r;
}

// Nodes point to their namespace records, and a record declared above this element is not written
// with the subtree. The missing ones are added to the element's own list, the text is written and
// the list is cut back. The tree changes meanwhile despite the const, so no other thread may use
// the document at that time.
std::string XmlElemento::Xml(bool comNamespacePadrao) const {
  if (!no_) return {};
  xmlNode* elemento = No(no_);
  // Declarations made inside the subtree, and the namespaces its elements and attributes use.
  std::set<const xmlNs*> declarados;
  std::vector<const xmlNs*> usados;
  auto usar = [&](const xmlNs* ns) {
    if (ns && ns->href) usados.push_back(ns);
  };
  for (xmlNode* n = elemento; n; n = Seguinte(n, elemento)) {
    for (const xmlNs* d = n->nsDef; d; d = d->next) declarados.insert(d);
    usar(n->ns);
    for (xmlAttr* a = n->properties; a; a = a->next) usar(a->ns);
  }
  // Declared on the element for the time of writing it, then taken off again.
  xmlNs* ultimoProprio = elemento->nsDef;
  while (ultimoProprio && ultimoProprio->next) ultimoProprio = ultimoProprio->next;
  std::set<std::string> acrescentados;
  xmlNs* primeiroAcrescentado = nullptr;
  for (const xmlNs* ns : usados) {
    if (declarados.count(ns)) continue;
    const std::string prefixo = ns->prefix ? C(ns->prefix) : "";
    // The prefix "xml" is predefined and needs no declaration. The set lets each prefix in once:
    // ten elements using an inherited "ds" add one declaration.
    if (prefixo == "xml" || (prefixo.empty() && !comNamespacePadrao) || !acrescentados.insert(prefixo).second) continue;
    xmlNs* novo = xmlNewNs(elemento, ns->href, ns->prefix);
    if (novo && !primeiroAcrescentado) primeiroAcrescentado = novo;
  }

  std::string texto;
  const bool escrito = Escrever(elemento, texto);
  // xmlNewNs appends to the list, so cutting after the last original declaration removes exactly
  // the added ones. No node was made to point to them, so they can be freed.
  if (primeiroAcrescentado) {
    if (ultimoProprio)
      ultimoProprio->next = nullptr;
    else
      elemento->nsDef = nullptr;
    xmlFreeNsList(primeiroAcrescentado);
  }
  // Raised only here, after the tree has been put back as it was.
  if (!escrito) throw EDFeXmlException("Memória insuficiente para escrever o XML");
  return texto;
}

std::string XmlElemento::XmlSemPrefixo(std::string_view ns) const {
  if (!no_) return {};
  const xmlNode* original = No(no_);
  if (!original->ns || !original->ns->prefix) return Xml();
  // A copy in a document of its own, where every namespace it uses is declared on its root.
  struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
  };
  std::unique_ptr<xmlDoc, DocLivre> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  xmlNode* raiz = doc ? xmlDocCopyNode(const_cast<xmlNode*>(original), doc.get(), 1) : nullptr;
  if (!raiz) throw EDFeXmlException("Memória insuficiente para escrever o XML");
  xmlDocSetRootElement(doc.get(), raiz);
  const std::string alvo(ns);
  xmlNs* padrao = nullptr;
  // A default declaration of ns already on the root is used again, as an element can carry only
  // one.
  for (xmlNs* d = raiz->nsDef; d && !padrao; d = d->next)
    if (!d->prefix && d->href && alvo == C(d->href)) padrao = d;
  if (!padrao) padrao = xmlNewNs(raiz, reinterpret_cast<const xmlChar*>(alvo.c_str()), nullptr);
  if (!padrao) return Xml();  // the root already declares another default namespace
  auto doAlvo = [&](const xmlNs* x) { return x && x->prefix && x->href && alvo == C(x->href); };
  for (xmlNode* n = raiz; n; n = Seguinte(n, raiz)) {
    if (doAlvo(n->ns)) n->ns = padrao;
    // A default namespace does not apply to attributes, so an attribute written without its prefix
    // ends up in no namespace.
    for (xmlAttr* a = n->properties; a; a = a->next)
      if (doAlvo(a->ns)) a->ns = nullptr;
  }
  // The prefixed declarations of that namespace are used by nothing now.
  for (xmlNode* n = raiz; n; n = Seguinte(n, raiz)) {
    // d points to the link leading to a declaration, so the first one and later ones are unlinked
    // alike. padrao has no prefix, so doAlvo passes over it.
    for (xmlNs** d = &n->nsDef; *d;) {
      if (doAlvo(*d)) {
        xmlNs* livre = *d;
        *d = livre->next;
        livre->next = nullptr;
        xmlFreeNs(livre);
      } else {
        d = &(*d)->next;
      }
    }
  }
  std::string texto;
  if (!Escrever(raiz, texto)) throw EDFeXmlException("Memória insuficiente para escrever o XML");
  return texto;
}

// ---------------------------------------------------------------------------------------------
// XmlDocumento

struct XmlDocumento::Impl {
  xmlDoc* doc = nullptr;
  // Runs also when the constructor below raises; xmlFreeDoc accepts null.
  ~Impl() { xmlFreeDoc(doc); }
};

XmlDocumento::XmlDocumento(std::string_view texto) : impl_(std::make_unique<Impl>()) {
  // A byte-order mark and blanks before the first tag are no reason to refuse a text.
  if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
  // Line numbers in the reason count from the first character that is not blank. A text of blanks
  // alone becomes empty and is refused like an empty one.
  const std::size_t inicio = texto.find_first_not_of(" \t\r\n");
  texto.remove_prefix(inicio == std::string_view::npos ? texto.size() : inicio);
  std::string motivo;
  impl_->doc = interno::LerXml(texto, motivo, true);
  if (!impl_->doc) throw EDFeXmlException("XML inválido: " + motivo);
}

XmlDocumento::~XmlDocumento() = default;
// A move hands over the pointer while the tree stays where it is, so handles taken before remain
// valid under the new owner.
XmlDocumento::XmlDocumento(XmlDocumento&&) noexcept = default;
XmlDocumento& XmlDocumento::operator=(XmlDocumento&&) noexcept = default;

XmlElemento XmlDocumento::Raiz() const { return XmlElemento(impl_ ? xmlDocGetRootElement(impl_->doc) : nullptr); }

// Parses the text as given, without the trimming done by the XmlDocumento constructor.
bool XmlBemFormado(std::string_view texto) {
  if (texto.empty()) return false;
  std::string motivo;
  xmlDoc* doc = interno::LerXml(texto, motivo);
  xmlFreeDoc(doc);
  return doc != nullptr;
}

}  // namespace platform::dfe
