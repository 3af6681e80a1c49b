// Secrets taken out of XML texts before they reach a log line or a saved copy: the masking works
// on the parsed document, so that the order of the elements, character references, CDATA,
// comments and namespace prefixes cannot hide a value from it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform::dfe {

// The text with "***" in place of:
// - the content of every element and the value of every attribute whose name `sensivel` accepts;
// - the content of every `valor` child of an element that has a `nome` child whose text (trimmed)
//   `sensivel` accepts, wherever the two stand among the element's children;
// - the same, inside a CDATA section that holds markup (a document carried as a value).
// Names are compared in their local form (a prefix is ignored); `nome` and `valor` without regard
// to ASCII case. Text before the first "<" is kept as it is (the words of a log line); the rest
// is read as XML and written back as UTF-8 (its declaration kept). Markup that is not well-formed
// is read leniently; anything that even then cannot be read becomes "***".
std::string MascararSegredosXml(std::string_view texto, const std::function<bool(std::string_view)>& sensivel,
                                std::string_view nome, std::string_view valor);

}  // namespace platform::dfe
