// A CF-e read as a device wrote it and written again: line breaks inside start tags, the number
// 000000, unit values with three decimals, line feeds in infCpl, the ISSQN regime without IM, an
// item's ICMS group other than the issuer's regime. Signed by xmlsec1 with RSA-SHA256, written
// back unchanged it still verifies; a change takes the signature out with an alert; the
// application form never carries one.
#include <gtest/gtest.h>

#include <string>

#include "edoc/frame/dfUtil.h"
#include "edoc/sat/TCFeW.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "tests/support/XmlCheck.h"

namespace edoc::sat::cfe {
namespace {

constexpr const char* kSuite = "TCFeReescrita";
constexpr const char* kChave = "35210811222333000181590001234560001231234568";

std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
  const auto p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

// The complete CF-e of a sale as a device writes it, signed over infCFe by xmlsec1.
std::string DoDispositivo(const testsupport::TempDir& tmp) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 7);
  cfe.signature.Clear();
  cfe.RetirarAcentos = false;
  std::string xml = cfe.GerarXML(false);
  xml = Trocar(xml, "<infCFe versao=", "<infCFe\n   versao=");
  xml = Trocar(xml, " Id=\"CFe", "\r\n\tId=\"CFe");
  xml = Trocar(xml, "<det nItem=\"2\">", "<det\r\n nItem=\"2\">");
  xml = Trocar(xml, "<nCFe>000123</nCFe>", "<nCFe>000000</nCFe>");
  xml = Trocar(xml, "<vUnCom>12.90</vUnCom>", "<vUnCom>12.900</vUnCom>");
  xml = Trocar(xml, "<IM>12345</IM>", "");
  xml = Trocar(xml, "<ICMS40><Orig>0</Orig><CST>60</CST></ICMS40>",
               "<ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102>");
  xml = Trocar(xml, "Trib aprox R$ 9,81&#13;Operador:  JOAO", "Trib aprox R$ 9,81\nOperador:  JOAO\nVolte sempre");
  xml.insert(xml.rfind("</CFe>"), frame::ModeloAssinaturaXML(std::string("CFe") + kChave, true, "",
                                                              platform::dfe::TSSLDgst::dgstSHA256));
  testsupport::WriteFile(tmp / "modelo.xml", xml);
  const auto& pki = testsupport::TestPki::Get();
  testsupport::RunProgramOrThrow({"xmlsec1", "--sign", "--privkey-pem", pki.clientKey + "," + pki.clientCert,
                                  "--id-attr:Id", "infCFe", "--output", (tmp / "assinado.xml").string(),
                                  (tmp / "modelo.xml").string()});
  return testsupport::ReadFile(tmp / "assinado.xml");
}

testsupport::ProgramResult Verificar(const testsupport::TempDir& tmp, const std::string& nome, const std::string& xml) {
  testsupport::WriteFile(tmp / nome, xml);
  return testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id", "infCFe", (tmp / nome).string()});
}

std::string C14N(const testsupport::TempDir& tmp, const std::string& xml) {
  testsupport::WriteFile(tmp / "c14n.xml", xml);
  return testsupport::RunProgramOrThrow({"xmllint", "--c14n", (tmp / "c14n.xml").string()});
}

struct Escrito {
  bool ok = false;
  std::string xml, alertas;
};

Escrito Escrever(TCFe& cfe, bool aplicacao) {
  TCFeW w(cfe);
  w.Gerador().Opcoes.RetirarAcentos = false;
  Escrito r;
  r.ok = w.GerarXml(aplicacao);
  r.xml = w.Gerador().ArquivoFormatoXML;
  r.alertas = cfetest::Alertas(w.Gerador().ListaDeAlertas);
  return r;
}

TEST(TCFeReescrita, ADeviceCFeReadAndWrittenBackUnchangedStillVerifies) {
  testsupport::TempDir tmp;
  const std::string assinado = DoDispositivo(tmp);
  testsupport::SaveArtifact(kSuite, "dispositivo.xml", assinado);
  ASSERT_EQ(Verificar(tmp, "dispositivo.xml", assinado).status, 0) << "the fixture itself";

  TCFe cfe;
  cfe.SetXMLString(assinado);
  EXPECT_EQ(cfe.infCFe.ID, kChave);
  EXPECT_EQ(cfe.infCFe.versaoSB, 10203);
  EXPECT_EQ(cfe.Det.Count(), 3);
  EXPECT_EQ(cfe.Det.Items(1)->nItem, 2);
  EXPECT_EQ(cfe.Det.Items(1)->Imposto.ICMS.CSOSN, TdfCSOSNIcms::csosn500);

  const Escrito escrito = Escrever(cfe, false);
  testsupport::SaveArtifact(kSuite, "reescrito.xml", escrito.xml);
  EXPECT_TRUE(escrito.ok) << escrito.alertas;
  const auto verificado = Verificar(tmp, "reescrito.xml", escrito.xml);
  EXPECT_EQ(verificado.status, 0) << verificado.output;
  EXPECT_EQ(C14N(tmp, escrito.xml), C14N(tmp, assinado.substr(assinado.find("<CFe>"))));
  EXPECT_NE(escrito.xml.find("<nCFe>000000</nCFe>"), std::string::npos);
  EXPECT_NE(escrito.xml.find("<vUnCom>12.900</vUnCom>"), std::string::npos);
  EXPECT_NE(escrito.xml.find("<cRegTribISSQN>6</cRegTribISSQN>"), std::string::npos);
  EXPECT_NE(escrito.xml.find("<ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102>"), std::string::npos);
  EXPECT_NE(escrito.xml.find("Operador:  JOAO\nVolte sempre</infCpl>"), std::string::npos);
  EXPECT_NE(escrito.xml.find("xmldsig-more#rsa-sha256"), std::string::npos);

  // The application form of the same document is what a device signs: it carries no signature.
  const Escrito aplicacao = Escrever(cfe, true);
  EXPECT_EQ(aplicacao.xml.find("Signature"), std::string::npos);
  EXPECT_EQ(testsupport::XmlErrors(aplicacao.xml), "");

  // A change: the signature goes, with the alert; the field is written in the writer's format.
  cfe.Det.Items(0)->Prod.vUnCom = 13.5;
  const Escrito alterado = Escrever(cfe, false);
  EXPECT_FALSE(alterado.ok);
  EXPECT_EQ(alterado.xml.find("Signature"), std::string::npos);
  EXPECT_NE(alterado.alertas.find("Assinatura removida"), std::string::npos) << alterado.alertas;
  EXPECT_NE(alterado.xml.find("<vUnCom>13.50</vUnCom>"), std::string::npos);
  EXPECT_NE(alterado.xml.find("<nCFe>000000</nCFe>"), std::string::npos);
}

TEST(TCFeReescrita, ASignatureWrittenHereUsesTheCFeAlgorithms) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 7);
  cfe.signature.DigestValue = "ZGlnZXN0";
  cfe.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
  cfe.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
  const Escrito escrito = Escrever(cfe, false);
  EXPECT_EQ(testsupport::XPathText(escrito.xml, "//*[local-name()='SignatureMethod']/@Algorithm"),
            "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
  EXPECT_EQ(testsupport::XPathText(escrito.xml, "//*[local-name()='DigestMethod']/@Algorithm"),
            "http://www.w3.org/2001/04/xmlenc#sha256");
  EXPECT_EQ(Escrever(cfe, true).xml.find("Signature"), std::string::npos);
}

}  // namespace
}  // namespace edoc::sat::cfe
