// Checks of written XML on libxml2: well-formedness, validation against an official schema, and
// node texts by XPath.
#pragma once

#include <map>
#include <string>

namespace testsupport {

// Empty when the text parses as XML; otherwise the parser's messages.
std::string XmlErrors(const std::string& xml);
// Empty when the text is valid against the schema file (compiled once per path); otherwise the
// schema's messages, or why the schema could not be loaded.
std::string SchemaErrors(const std::string& xml, const std::string& schemaPath);
// Text of the first node the XPath selects, with the given prefix -> namespace bindings;
// "<none>" when nothing matches, "<invalid xml>" when the text does not parse.
std::string XPathText(const std::string& xml, const std::string& xpath,
                      const std::map<std::string, std::string>& namespaces = {});
// Number of nodes the XPath selects (-1 when the text does not parse).
int XPathCount(const std::string& xml, const std::string& xpath,
               const std::map<std::string, std::string>& namespaces = {});

}  // namespace testsupport
