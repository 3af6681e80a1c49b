// Test helpers for written NF-e XML, on libxml2.
#include "tests/edoc/nfe/NFeXmlTestSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>

namespace nfetest {
namespace {

void Coletar(void* ctx, const char* fmt, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  *static_cast<std::string*>(ctx) += buffer;
}

struct Doc {
  xmlDocPtr doc = nullptr;
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
};

xmlDocPtr Ler(const std::string& xml, std::string* erros) {
  std::string local;
  xmlSetGenericErrorFunc(erros ? erros : &local, Coletar);
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return doc;
}

// Each schema is compiled once for the whole run.
xmlSchemaPtr Schema(const std::string& nome, std::string& erros) {
  static std::map<std::string, xmlSchemaPtr> cache;
  auto it = cache.find(nome);
  if (it != cache.end()) return it->second;
  const std::string caminho = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/" + nome;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(caminho.c_str());
  xmlSchemaSetParserErrors(parser, Coletar, Coletar, &erros);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (!schema) erros = "schema " + caminho + " não carregou: " + erros;
  cache[nome] = schema;
  return schema;
}

}  // namespace

std::string ErrosDeXml(const std::string& xml) {
  std::string erros;
  Doc d{Ler(xml, &erros)};
  if (!d.doc) return erros.empty() ? "not XML" : erros;
  return {};
}

std::string ErrosDeSchema(const std::string& xml, const std::string& nome) {
  std::string erros;
  xmlSchemaPtr schema = Schema(nome, erros);
  if (!schema) return erros.empty() ? "schema not loaded" : erros;
  Doc d{Ler(xml, &erros)};
  if (!d.doc) return "not XML: " + erros;
  xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(ctx, Coletar, Coletar, &erros);
  const int rc = xmlSchemaValidateDoc(ctx, d.doc);
  xmlSchemaFreeValidCtxt(ctx);
  if (rc != 0 && erros.empty()) erros = "invalid (code " + std::to_string(rc) + ")";
  return rc == 0 ? std::string() : erros;
}

namespace {

template <class F>
auto ComXPath(const std::string& xml, const std::string& xpath, F f) -> decltype(f(nullptr)) {
  Doc d{Ler(xml, nullptr)};
  if (!d.doc) return f(nullptr);
  xmlXPathContextPtr ctx = xmlXPathNewContext(d.doc);
  xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
  xmlXPathObjectPtr obj = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
  auto result = f(obj ? obj : reinterpret_cast<xmlXPathObjectPtr>(-1));
  if (obj) xmlXPathFreeObject(obj);
  xmlXPathFreeContext(ctx);
  return result;
}

}  // namespace

std::string Texto(const std::string& xml, const std::string& xpath) {
  return ComXPath(xml, xpath, [](xmlXPathObjectPtr obj) -> std::string {
    if (!obj) return "<invalid xml>";
    if (obj == reinterpret_cast<xmlXPathObjectPtr>(-1) || !obj->nodesetval || obj->nodesetval->nodeNr == 0)
      return "<none>";
    xmlChar* text = xmlNodeGetContent(obj->nodesetval->nodeTab[0]);
    std::string r = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return r;
  });
}

int Contar(const std::string& xml, const std::string& xpath) {
  return ComXPath(xml, xpath, [](xmlXPathObjectPtr obj) -> int {
    if (!obj) return -1;
    if (obj == reinterpret_cast<xmlXPathObjectPtr>(-1) || !obj->nodesetval) return 0;
    return obj->nodesetval->nodeNr;
  });
}

}  // namespace nfetest
