// Test helpers for written NF-e XML: the shared XML checks with the NF-e schema folder and
// namespaces.
#include "tests/edoc/nfe/NFeXmlTestSupport.h"

#include <map>

#include "tests/support/XmlCheck.h"

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace nfetest {
namespace {

// Binds the shared XML checks to the NF-e: its namespaces, its schema folder and the element its
// signature covers. XPath has no default namespace, so queries need the "n:" and "ds:" prefixes
// mapped here; an unprefixed name would match nothing in an NF-e.
const std::map<std::string, std::string>& Namespaces() {
  static const std::map<std::string, std::string> ns{{"n", "http://www.portalfiscal.inf.br/nfe"},
                                                     {"ds", "http://www.w3.org/2000/09/xmldsig#"}};
  return ns;
}

}  // namespace

std::string ErrosDeXml(const std::string& xml) { return testsupport::XmlErrors(xml); }

std::string ErrosDeSchema(const std::string& xml, const std::string& nome) {
  return testsupport::SchemaErrors(xml, std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/" + nome);
}

std::string Texto(const std::string& xml, const std::string& xpath) {
  return testsupport::XPathText(xml, xpath, Namespaces());
}

int Contar(const std::string& xml, const std::string& xpath) {
  return testsupport::XPathCount(xml, xpath, Namespaces());
}

int XmlSec1(const std::string& xml, std::string& saida) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "nfe.xml", xml);
  // No DTD tells xmlsec1 that Id identifies infNFe, so the option names it; otherwise the
  // signature's "#..." reference would not resolve. --insecure skips checking the certificate
  // chain. tmp has to outlive this call.
  const auto r = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                          "http://www.portalfiscal.inf.br/nfe:infNFe", (tmp / "nfe.xml").string()});
  saida = r.output;
  return r.status;
}

}  // namespace nfetest
