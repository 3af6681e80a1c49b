// Test helpers for written NF-e XML: well-formedness, validation against the official schemas,
// element texts by XPath, the signature checked by xmlsec1.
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
// Exit status of xmlsec1 checking the signature of infNFe in the text; its output in saida.
int XmlSec1(const std::string& xml, std::string& saida);

}  // namespace nfetest
