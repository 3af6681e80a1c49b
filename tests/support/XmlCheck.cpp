// Checks of written XML, on libxml2.
#include "tests/support/XmlCheck.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdarg>
#include <cstdio>

namespace testsupport {
namespace {

// Callback in libxml2's printf style; ctx must point to a std::string. It appends because one
// error can arrive in several calls, and a piece longer than 2047 characters is cut.
void Collect(void* ctx, const char* fmt, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += buffer;
}

// Owns the parsed document. A copy would free it twice, so it is only built in place as a local.
struct Doc {
  xmlDocPtr doc = nullptr;
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
};

xmlDocPtr Parse(const std::string& xml, std::string* errors) {
  std::string local;
  // The handler is global to the library: with no errors string the messages go to a local one
  // instead of stderr, and the reset below keeps libxml2 from holding a pointer to it after the
  // return.
  xmlSetGenericErrorFunc(errors ? errors : &local, Collect);
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.xml", nullptr, XML_PARSE_NONET);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return doc;
}

// Each schema is compiled once per process and freed at its end.
struct SchemaCache {
  std::map<std::string, xmlSchemaPtr> schemas;
  ~SchemaCache() {
    for (auto& [path, schema] : schemas)
      if (schema) xmlSchemaFree(schema);
  }
};

// A schema that fails to load is cached as null too. The first call reports the parser's messages;
// later calls return null and leave errors untouched, which is when SchemaErrors falls back to
// "schema not loaded".
xmlSchemaPtr Schema(const std::string& path, std::string& errors) {
  static SchemaCache cache;
  auto it = cache.schemas.find(path);
  if (it != cache.schemas.end()) return it->second;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
  xmlSchemaSetParserErrors(parser, Collect, Collect, &errors);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (!schema) errors = "schema " + path + " did not load: " + errors;
  cache.schemas[path] = schema;
  return schema;
}

// Runs f on the XPath result: nullptr when the text does not parse, an object with an empty node
// set when the expression matches nothing or fails.
template <class F>
auto WithXPath(const std::string& xml, const std::string& xpath, const std::map<std::string, std::string>& ns, F f)
    -> decltype(f(nullptr)) {
  Doc d{Parse(xml, nullptr)};
  if (!d.doc) return f(nullptr);
  xmlXPathContextPtr ctx = xmlXPathNewContext(d.doc);
  for (const auto& [prefix, uri] : ns) xmlXPathRegisterNs(ctx, BAD_CAST prefix.c_str(), BAD_CAST uri.c_str());
  xmlXPathObjectPtr obj = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
  xmlXPathObject empty{};
  // The zeroed object stands for a failed expression, keeping it apart from the nullptr of
  // unparsed text. f must return a value of its own, since the nodes are freed right after.
  auto result = f(obj ? obj : &empty);
  if (obj) xmlXPathFreeObject(obj);
  xmlXPathFreeContext(ctx);
  return result;
}

}  // namespace

std::string XmlErrors(const std::string& xml) {
  std::string errors;
  Doc d{Parse(xml, &errors)};
  // The document alone decides: warnings from a parse that succeeded are dropped.
  if (!d.doc) return errors.empty() ? "not XML" : errors;
  return {};
}

std::string SchemaErrors(const std::string& xml, const std::string& schemaPath) {
  std::string errors;
  xmlSchemaPtr schema = Schema(schemaPath, errors);
  if (!schema) return errors.empty() ? "schema not loaded" : errors;
  Doc d{Parse(xml, &errors)};
  if (!d.doc) return "not XML: " + errors;
  xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(ctx, Collect, Collect, &errors);
  const int rc = xmlSchemaValidateDoc(ctx, d.doc);
  xmlSchemaFreeValidCtxt(ctx);
  // The return code decides, not the messages. A nonzero code without any message still gets a
  // text, so an empty result always means valid.
  if (rc != 0 && errors.empty()) errors = "invalid (code " + std::to_string(rc) + ")";
  return rc == 0 ? std::string() : errors;
}

std::string XPathText(const std::string& xml, const std::string& xpath, const std::map<std::string, std::string>& ns) {
  return WithXPath(xml, xpath, ns, [](xmlXPathObjectPtr obj) -> std::string {
    if (!obj) return "<invalid xml>";
    if (!obj->nodesetval || obj->nodesetval->nodeNr == 0) return "<none>";
    // The content includes the text of all descendants, joined, not just the node's own.
    xmlChar* text = xmlNodeGetContent(obj->nodesetval->nodeTab[0]);
    std::string r = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return r;
  });
}

int XPathCount(const std::string& xml, const std::string& xpath, const std::map<std::string, std::string>& ns) {
  return WithXPath(xml, xpath, ns, [](xmlXPathObjectPtr obj) -> int {
    if (!obj) return -1;
    return obj->nodesetval ? obj->nodesetval->nodeNr : 0;
  });
}

}  // namespace testsupport
