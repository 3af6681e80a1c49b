// Secrets masked on the parsed XML (libxml2).
#include "platform/dfe/DFeMascara.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <mutex>

#include "platform/dfe/DFeInterno.h"
#include "platform/rtl/SysUtils.h"

namespace platform::dfe {

namespace {

constexpr const char* kMascara = "***";

struct DocLivre {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, DocLivre>;

std::string_view Local(const xmlChar* nome) {
  std::string_view n(reinterpret_cast<const char*>(nome));
  const std::size_t doisPontos = n.rfind(':');
  return doisPontos == std::string_view::npos ? n : n.substr(doisPontos + 1);
}

bool Elemento(const xmlNode* n) { return n->type == XML_ELEMENT_NODE; }

// The text of the node as XML reads it: character references decoded, CDATA included, comments
// and processing instructions left out.
std::string Conteudo(xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string r = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return r;
}

// An empty value stays empty: there is nothing to hide in it.
void Mascarar(xmlNode* n) {
  if (n->children != nullptr) xmlNodeSetContent(n, reinterpret_cast<const xmlChar*>(kMascara));
}

std::string Mascarado(std::string_view texto, const std::function<bool(std::string_view)>& sensivel,
                      std::string_view nome, std::string_view valor, int profundidade);

// CDATA sections inside CDATA content: no document needs more levels than this.
constexpr int kProfundidadeMaxima = 3;

class Mascarador {
 public:
  Mascarador(const std::function<bool(std::string_view)>& sensivel, std::string_view nome, std::string_view valor,
             int profundidade)
      : sensivel_(sensivel), nome_(nome), valor_(valor), profundidade_(profundidade) {}

  // Every element of the tree, walked without recursion.
  void Percorrer(xmlNode* raiz) {
    for (xmlNode* n = raiz; n != nullptr;) {
      if (n->type == XML_CDATA_SECTION_NODE) TratarCData(n);
      const bool descer = Elemento(n) && Tratar(n) && n->children != nullptr;
      if (descer) {
        n = n->children;
        continue;
      }
      while (n != nullptr && n != raiz && n->next == nullptr) n = n->parent;
      if (n == nullptr || n == raiz) break;
      n = n->next;
    }
  }

 private:
  // Masks what the element holds; false when its content was replaced (nothing left to walk).
  bool Tratar(xmlNode* e) {
    for (xmlAttr* a = e->properties; a != nullptr; a = a->next)
      if (sensivel_(Local(a->name))) Mascarar(reinterpret_cast<xmlNode*>(a));
    if (sensivel_(Local(e->name))) {
      Mascarar(e);
      return false;
    }
    bool parametroSensivel = false;
    for (xmlNode* f = e->children; f != nullptr && !parametroSensivel; f = f->next)
      parametroSensivel = Elemento(f) && platform::rtl::SameText(Local(f->name), nome_) &&
                          sensivel_(platform::rtl::Trim(Conteudo(f)));
    if (parametroSensivel)
      for (xmlNode* f = e->children; f != nullptr; f = f->next)
        if (Elemento(f) && platform::rtl::SameText(Local(f->name), valor_)) Mascarar(f);
    return true;
  }

  // A CDATA section that carries a document of its own (a sale, a network set-up) is masked as
  // one.
  void TratarCData(xmlNode* n) {
    const std::string texto = Conteudo(n);
    if (texto.find('<') == std::string::npos) return;
    const std::string mascarado =
        profundidade_ < kProfundidadeMaxima ? Mascarado(texto, sensivel_, nome_, valor_, profundidade_ + 1) : kMascara;
    if (mascarado != texto) xmlNodeSetContent(n, reinterpret_cast<const xmlChar*>(mascarado.c_str()));
  }

  const std::function<bool(std::string_view)>& sensivel_;
  std::string_view nome_, valor_;
  int profundidade_;
};

// While it lives, the parser's complaints about broken markup go nowhere (this parser takes no
// options to keep them off the standard error).
class SemMensagens {
 public:
  SemMensagens() : contexto_(xmlStructuredErrorContext), anterior_(xmlStructuredError) {
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
  }
  ~SemMensagens() { xmlSetStructuredErrorFunc(contexto_, anterior_); }
  SemMensagens(const SemMensagens&) = delete;
  SemMensagens& operator=(const SemMensagens&) = delete;

 private:
  void* contexto_;
  xmlStructuredErrorFunc anterior_;
};

// The children of the element as XML text in UTF-8.
std::string Serializar(xmlNode* pai) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return kMascara;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
  if (!save) {
    xmlBufferFree(buf);
    return kMascara;
  }
  for (xmlNode* n = pai->children; n != nullptr; n = n->next) xmlSaveTree(save, n);
  xmlSaveClose(save);
  std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return texto;
}

// The XML declaration the markup begins with, when the parser accepts it (then it holds only
// version, encoding and standalone); `resto` gets what follows it.
std::string Declaracao(std::string_view marcacao, std::string_view& resto) {
  resto = marcacao;
  if (marcacao.rfind("<?xml", 0) != 0) return {};
  const std::size_t fim = marcacao.find("?>");
  if (fim == std::string_view::npos) return {};
  const std::string declaracao(marcacao.substr(0, fim + 2));
  resto = marcacao.substr(fim + 2);
  std::string motivo;
  Documento doc(interno::LerXml(declaracao + "<a/>", motivo));
  return doc ? declaracao : std::string();
}

std::string Mascarado(std::string_view texto, const std::function<bool(std::string_view)>& sensivel,
                      std::string_view nome, std::string_view valor, int profundidade) {
  const std::size_t inicio = texto.find('<');
  if (inicio == std::string_view::npos) return std::string(texto);
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { xmlInitParser(); });

  // The rest of a log line may hold several elements and text between them: it is read as the
  // content of an element, leniently, and only what the parser understood is written back.
  std::string_view resto;
  const std::string declaracao = Declaracao(texto.substr(inicio), resto);
  Documento doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  xmlNode* pai = doc ? xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("r"), nullptr) : nullptr;
  const std::string antes(texto.substr(0, inicio));
  if (!pai) return antes + kMascara;
  xmlDocSetRootElement(doc.get(), pai);
  const std::string conteudo(resto);
  xmlNode* lista = nullptr;
  {
    const SemMensagens silencio;
    xmlParseBalancedChunkMemoryRecover(doc.get(), nullptr, nullptr, 0,
                                       reinterpret_cast<const xmlChar*>(conteudo.c_str()), &lista, 1);
  }
  if (lista) xmlAddChildList(pai, lista);
  if (!pai->children && !conteudo.empty()) return antes + declaracao + kMascara;
  Mascarador(sensivel, nome, valor, profundidade).Percorrer(pai);
  return antes + declaracao + Serializar(pai);
}

}  // namespace

std::string MascararSegredosXml(std::string_view texto, const std::function<bool(std::string_view)>& sensivel,
                                std::string_view nome, std::string_view valor) {
  return Mascarado(texto, sensivel, nome, valor, 0);
}

}  // namespace platform::dfe
