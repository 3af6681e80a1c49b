// A request text parsed by libxml2 for the peer's services (never the network), freed with the
// object; Root() is null when the text is not well-formed.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace tools::sefazpeer {

struct Doc {
  explicit Doc(const std::string& text)
      : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  xmlNode* Root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
  xmlDoc* doc;
};

}  // namespace tools::sefazpeer
