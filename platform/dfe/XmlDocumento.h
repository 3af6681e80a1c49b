// XML texts read as a tree: documents, authority answers and files that come from outside are
// parsed once (never reaching the network, no external entities) and read through small handles.
// Elements are found by their local name, so a namespace prefix ("ds:", "ns2:") or a SOAP
// envelope around them makes no difference. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dfe/DFeSSLErros.h"

namespace platform::dfe {

// A text that is not one well-formed XML document.
class EDFeXmlException : public EDFeSSLException {
 public:
  using EDFeSSLException::EDFeSSLException;
};

class XmlDocumento;

// A handle to one element of an XmlDocumento; valid while the document lives. A default-made
// handle is "no element": every read gives empty text, every search no element.
class XmlElemento {
 public:
  XmlElemento() = default;
  explicit operator bool() const { return no_ != nullptr; }

  // Local name, without prefix.
  std::string Nome() const;
  // The local name without a copy, valid while the document lives.
  std::string_view NomeLocal() const;
  // Whether the local name is that one (ignorarCaixa: without regard to letter case).
  bool TemNome(std::string_view nome, bool ignorarCaixa = false) const;
  // Namespace URI; empty when the element is in none.
  std::string Namespace() const;
  // Value of the attribute of that local name (entities decoded); empty when absent.
  std::string Atributo(std::string_view nome) const;
  bool TemAtributo(std::string_view nome) const;
  // Text of the element and everything below it: entities decoded, CDATA sections unwrapped,
  // blanks kept as written.
  std::string Texto() const;
  // True when the element holds no child element.
  bool Folha() const;

  XmlElemento Pai() const;
  XmlElemento PrimeiroFilho() const;  // first child element
  XmlElemento Proximo() const;        // next sibling element
  // First child element of that local name.
  XmlElemento Filho(std::string_view nome) const;
  // Child elements of that local name (every child element when the name is empty), in order.
  std::vector<XmlElemento> Filhos(std::string_view nome = {}) const;
  // First element of that local name below this one, in document order (not this one itself).
  // ignorarCaixa compares the names without regard to letter case.
  XmlElemento Procurar(std::string_view nome, bool ignorarCaixa = false) const;
  // Every element of that local name below this one, in document order (a match nested inside
  // another match is listed too).
  std::vector<XmlElemento> ProcurarTodos(std::string_view nome) const;

  // The element as XML text, as it stands in the document, with its own start and end tags. A
  // prefix it uses whose declaration stands on an element above it is declared on it, so the
  // text is well-formed alone; with comNamespacePadrao the inherited default namespace is
  // declared too.
  std::string Xml(bool comNamespacePadrao = false) const;
  // The same with the elements of namespace ns written without prefix: an element that stands
  // unprefixed in the inherited default namespace gives Xml(); a prefixed one ("ns2:protNFe")
  // is written in the default namespace, declared on it ("<protNFe xmlns=...>"), so that it
  // reads the same wherever it is put in a document of that namespace.
  std::string XmlSemPrefixo(std::string_view ns) const;

  friend bool operator==(const XmlElemento& a, const XmlElemento& b) { return a.no_ == b.no_; }

 private:
  friend class XmlDocumento;
  explicit XmlElemento(void* no) : no_(no) {}
  void* no_ = nullptr;
};

class XmlDocumento {
 public:
  // Parses the text. Raises EDFeXmlException "XML inválido: <the parser's reason> (linha N)"
  // when it is not one well-formed document (empty text included).
  explicit XmlDocumento(std::string_view texto);
  ~XmlDocumento();
  XmlDocumento(XmlDocumento&&) noexcept;
  XmlDocumento& operator=(XmlDocumento&&) noexcept;
  XmlDocumento(const XmlDocumento&) = delete;
  XmlDocumento& operator=(const XmlDocumento&) = delete;

  XmlElemento Raiz() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when the text parses as one well-formed XML document.
bool XmlBemFormado(std::string_view texto);

}  // namespace platform::dfe
