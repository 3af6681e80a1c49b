// The emulator's own XML helpers on libxml2 (private to the emulator's sources): documents parsed
// without touching the host program's parser settings or error handlers, elements found and
// inserted by name, canonical forms for signing.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace satemulador::xml {

struct LiberaDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;

// Parses the text (no network, no entities from outside, no blank text nodes); null with the
// parser's reason in erro. Nothing is printed and no handler of the process is changed.
Documento Ler(std::string_view texto, std::string& erro);
// Errors of the text against the schema file (compiled once per path); empty when valid.
// Raises std::runtime_error when the schema cannot be loaded.
std::string ErrosEsquema(xmlDoc* doc, const std::string& arquivoEsquema);

// First child element of that name; null when none.
xmlNode* Filho(xmlNode* pai, std::string_view nome);
// The element's text (empty for a null element).
std::string Texto(xmlNode* no);
std::string TextoFilho(xmlNode* pai, std::string_view nome);
std::string Atributo(xmlNode* no, const char* nome);
// A new element with the text, placed after `ref` (first under `pai` when ref is null).
xmlNode* InserirApos(xmlNode* pai, xmlNode* ref, const char* nome, const std::string& texto);
// A new element with the text at the end of `pai`.
xmlNode* Acrescentar(xmlNode* pai, const char* nome, const std::string& texto = std::string());
// The last of the named children present (null when none of them is).
xmlNode* UltimoDe(xmlNode* pai, std::initializer_list<std::string_view> nomes);

// Inclusive canonical form (without comments) of the element and what is inside it.
std::string Canonico(xmlDoc* doc, xmlNode* elemento);
// Inclusive canonical form of a whole document.
std::string Canonico(xmlDoc* doc);
// The document as UTF-8 text with its declaration, nothing reformatted.
std::string Serializar(xmlDoc* doc);

}  // namespace satemulador::xml
