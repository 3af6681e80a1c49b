// Test helpers for written NF-e XML: well-formedness, validation against the official schemas,
// element texts by XPath, and a signature block of the right form with placeholder values.
#pragma once

#include <string>

namespace nfetest {

// Empty when the text parses as XML; otherwise the parser's messages.
std::string ErrosDeXml(const std::string& xml);
// Empty when the text is valid against LV_SHARED_DIR/schemas/nfe/PL_009_V4/<schema>; otherwise the
// schema's messages (or why the schema could not be loaded).
std::string ErrosDeSchema(const std::string& xml, const std::string& schema = "nfe_v4.00.xsd");
// Text of the first node the XPath selects ("n:" is the NF-e namespace, "ds:" the signature's);
// "<none>" when nothing matches, "<invalid xml>" when the text does not parse.
std::string Texto(const std::string& xml, const std::string& xpath);
// Number of nodes the XPath selects (-1 when the text does not parse).
int Contar(const std::string& xml, const std::string& xpath);
// A Signature element whose values are Base64 placeholders, referring to "#" + id.
std::string AssinaturaDeTeste(const std::string& id);
// The unsigned document with that placeholder block put where the signature goes (before </NFe>).
std::string ComAssinaturaDeTeste(const std::string& xml, const std::string& id);

}  // namespace nfetest
