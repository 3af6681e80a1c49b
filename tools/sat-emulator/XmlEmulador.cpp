// XML helpers of the emulator on libxml2.
#include "tools/sat-emulator/XmlEmulador.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace satemulador::xml {

namespace {

// libxml2 takes its strings as unsigned UTF-8 bytes; this changes the pointer type and converts
// nothing.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Compares the local name only. libxml2 keeps the prefix apart from the name, so an element
// matches whatever its namespace. Null and non-element nodes never match, which lets callers pass
// each sibling unchecked.
bool Nome(xmlNode* no, std::string_view nome) {
  return no != nullptr && no->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(no->name);
}

// Collects the messages of one schema run through the context's own handler.
void JuntarErro(void* destino, xmlError* erro) {
  // `destino` is the string given when the handler was registered, and it must live until that
  // schema run ends. Messages "a\n" and "b\n" end up as "a; b".
  auto& texto = *static_cast<std::string*>(destino);
  if (erro == nullptr || erro->message == nullptr) return;
  if (!texto.empty()) texto += "; ";
  std::string m = erro->message;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  texto += m;
}

// Owns one compiled schema. The cache holds it by unique_ptr because a copy would free the same
// schema twice.
struct Esquema {
  xmlSchema* schema = nullptr;
  ~Esquema() {
    if (schema != nullptr) xmlSchemaFree(schema);
  }
};

std::mutex& TravaEsquemas() {
  static std::mutex m;
  return m;
}

// Has no lock of its own; the caller must hold TravaEsquemas while using the map or an entry in
// it.
std::map<std::string, std::unique_ptr<Esquema>>& Esquemas() {
  static std::map<std::string, std::unique_ptr<Esquema>> cache;
  return cache;
}

}  // namespace

// Writes `erro` only on failure, so a caller must test the returned document and not the text.
Documento Ler(std::string_view texto, std::string& erro) {
  xmlParserCtxt* ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    erro = "sem memória para ler o XML";
    return nullptr;
  }
  // The encoding given here takes precedence over the one in the XML declaration. Dropping blank
  // nodes also means that indentation in the input does not reach the canonical or serialized
  // text.
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS);
  if (doc == nullptr || !ctxt->wellFormed) {
    // The error belongs to the context, so its message is copied before the context is freed. The
    // options silence printing, but the last error is still recorded.
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    erro = e != nullptr && e->message != nullptr ? e->message : "XML mal formado";
    while (!erro.empty() && erro.back() == '\n') erro.pop_back();
    if (doc != nullptr) xmlFreeDoc(doc);
    doc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  return Documento(doc);
}

std::string ErrosEsquema(xmlDoc* doc, const std::string& arquivoEsquema) {
  // Held until the function returns, so validations run one at a time, even against different
  // schemas.
  std::lock_guard<std::mutex> trava(TravaEsquemas());
  // Looking up a new path inserts an empty entry, which is why the failure path below has to erase
  // it.
  std::unique_ptr<Esquema>& e = Esquemas()[arquivoEsquema];
  if (!e) {
    auto novo = std::make_unique<Esquema>();
    std::string erros;
    xmlSchemaParserCtxt* pctxt = xmlSchemaNewParserCtxt(arquivoEsquema.c_str());
    if (pctxt != nullptr) {
      xmlSchemaSetParserStructuredErrors(pctxt, JuntarErro, &erros);
      novo->schema = xmlSchemaParse(pctxt);
      xmlSchemaFreeParserCtxt(pctxt);
    }
    if (novo->schema == nullptr) {
      // With the entry gone, a later call tries to load the schema again. `e` refers to the erased
      // entry and must not be used past this line.
      Esquemas().erase(arquivoEsquema);
      throw std::runtime_error("esquema " + arquivoEsquema + " não pôde ser carregado: " + erros);
    }
    e = std::move(novo);
  }
  std::string erros;
  xmlSchemaValidCtxt* vctxt = xmlSchemaNewValidCtxt(e->schema);
  if (vctxt == nullptr) return "sem memória para validar o XML";
  xmlSchemaSetValidStructuredErrors(vctxt, JuntarErro, &erros);
  const int r = xmlSchemaValidateDoc(vctxt, doc);
  xmlSchemaFreeValidCtxt(vctxt);
  // An empty result means valid, so a failure that produced no message still needs some text.
  if (r != 0 && erros.empty()) erros = "documento inválido";
  return r == 0 ? std::string() : erros;
}

xmlNode* Filho(xmlNode* pai, std::string_view nome) {
  if (pai == nullptr) return nullptr;
  for (xmlNode* n = pai->children; n != nullptr; n = n->next)
    if (Nome(n, nome)) return n;
  return nullptr;
}

// Gathers the text of all descendants, not only the direct text. libxml2 returns an allocated
// copy, which is why it is freed here.
std::string Texto(xmlNode* no) {
  if (no == nullptr) return {};
  xmlChar* c = xmlNodeGetContent(no);
  std::string t = c != nullptr ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return t;
}

// A null parent, a missing child and an empty child all give empty text; use Filho where the
// difference matters.
std::string TextoFilho(xmlNode* pai, std::string_view nome) { return Texto(Filho(pai, nome)); }

// A missing attribute and an empty one both give empty text.
std::string Atributo(xmlNode* no, const char* nome) {
  if (no == nullptr) return {};
  xmlChar* c = xmlGetProp(no, X(nome));
  std::string t = c != nullptr ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return t;
}

// `pai` must not be null, and a non-null `ref` must be one of its children, since the position
// then comes from `ref` alone. The new element gets no namespace, even when `pai` has one.
xmlNode* InserirApos(xmlNode* pai, xmlNode* ref, const char* nome, const std::string& texto) {
  xmlNode* novo = xmlNewDocNode(pai->doc, nullptr, X(nome), nullptr);
  // Added as raw text, so "&" and "<" are stored as they are and escaped on output; the content
  // argument of xmlNewDocNode would read "&" as the start of an entity.
  if (!texto.empty()) xmlNodeAddContent(novo, X(texto.c_str()));
  if (ref != nullptr) return xmlAddNextSibling(ref, novo);
  // Being first means going before the present first child; a parent without children has no
  // sibling to attach to and takes the last line.
  if (pai->children != nullptr) return xmlAddPrevSibling(pai->children, novo);
  return xmlAddChild(pai, novo);
}

xmlNode* Acrescentar(xmlNode* pai, const char* nome, const std::string& texto) {
  xmlNode* novo = xmlNewDocNode(pai->doc, nullptr, X(nome), nullptr);
  if (!texto.empty()) xmlNodeAddContent(novo, X(texto.c_str()));
  return xmlAddChild(pai, novo);
}

// Document order decides, not the order of `nomes`: children A, B, A, C with names {B, A} give the
// second A. The null for no match suits InserirApos, which then inserts at the front.
xmlNode* UltimoDe(xmlNode* pai, std::initializer_list<std::string_view> nomes) {
  xmlNode* ultimo = nullptr;
  for (xmlNode* n = pai->children; n != nullptr; n = n->next)
    for (std::string_view nome : nomes)
      if (Nome(n, nome)) ultimo = n;
  return ultimo;
}

namespace {

// The element's subtree is what the canonical form shows (an attribute or a namespace node by
// the element it belongs to).
int DentroDe(void* raiz, xmlNode* no, xmlNode* pai) {
  // libxml2 passes a namespace declaration as an xmlNode although it has no parent link to climb,
  // so the search starts from the owning element.
  xmlNode* n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
  for (; n != nullptr; n = n->parent)
    if (n == raiz) return 1;
  return 0;
}

// Shared by both canonical forms; a null `visivel` makes the whole document visible. The zero
// leaves comments out.
std::string Executar(xmlDoc* doc, xmlC14NIsVisibleCallback visivel, void* dados) {
  xmlBuffer* buffer = xmlBufferCreate();
  xmlOutputBuffer* saida = xmlOutputBufferCreateBuffer(buffer, nullptr);
  const int r = xmlC14NExecute(doc, visivel, dados, XML_C14N_1_0, nullptr, 0, saida);
  // Closing flushes pending bytes into `buffer`, so it must come before the content is read. It
  // does not free `buffer`.
  xmlOutputBufferClose(saida);
  std::string texto;
  if (r >= 0) texto.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  // Thrown only after the buffer is released, so a failure leaks nothing.
  if (r < 0) throw std::runtime_error("forma canônica do XML não pôde ser gerada");
  return texto;
}

}  // namespace

// `elemento` must belong to `doc`: DentroDe compares node addresses, so an element of another
// document would match nothing.
std::string Canonico(xmlDoc* doc, xmlNode* elemento) { return Executar(doc, DentroDe, elemento); }

std::string Canonico(xmlDoc* doc) { return Executar(doc, nullptr, nullptr); }

std::string Serializar(xmlDoc* doc) {
  xmlChar* texto = nullptr;
  int tamanho = 0;
  // Format 0 adds no indentation. The text is allocated by libxml2 and is copied by its length
  // before being freed.
  xmlDocDumpFormatMemoryEnc(doc, &texto, &tamanho, "UTF-8", 0);
  std::string s(reinterpret_cast<const char*>(texto), tamanho);
  xmlFree(texto);
  return s;
}

}  // namespace satemulador::xml
