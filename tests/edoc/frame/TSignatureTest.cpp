#include <gtest/gtest.h>

#include "edoc/frame/TSignature.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/platform/dfe/DFeTestFixture.h"

using edoc::frame::TSignature;

namespace {

std::string Entre(const std::string& s, const std::string& a, const std::string& b) {
  const auto i = s.find(a);
  if (i == std::string::npos) return {};
  const auto f = s.find(b, i + a.size());
  return s.substr(i + a.size(), f - i - a.size());
}

TEST(TSignature, WritesBackTheSignatureAsSignedEvenWithIndentationOn) {
  auto ssl = dfetest::ServicoComCertificado();
  const std::string assinado = ssl->Assinar(dfetest::FixtureNFCe(), "NFe", "infNFe");
  const std::string original = "<Signature" + Entre(assinado, "<Signature", "</NFe>");
  for (bool identar : {false, true}) {
    SCOPED_TRACE(identar);
    TSignature s;
    s.URI = Entre(assinado, "<Reference URI=\"", "\"");
    s.DigestValue = Entre(assinado, "<DigestValue>", "</DigestValue>");
    s.SignatureValue = Entre(assinado, "<SignatureValue>", "</SignatureValue>");
    s.X509Certificate = Entre(assinado, "<X509Certificate>", "</X509Certificate>");
    s.Gerador.Opcoes.IdentarXML = identar;
    s.GerarXML();  // a real certificate is longer than the block's 999 characters: a size alert
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, original);
    EXPECT_EQ(s.Gerador.Opcoes.IdentarXML, identar);
    // Re-written into the document, the signature still verifies.
    std::string xml = assinado;
    xml.replace(xml.find("<Signature"), original.size(), s.Gerador.ArquivoFormatoXML);
    std::string msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(xml, msg, "infNFe")) << msg;
  }
}

TEST(TSignature, ValuesThatAreNotBase64AreEscapedAndFlagged) {
  TSignature s;
  s.URI = "NFe1";  // written as it stands, without "#"
  s.DigestValue = "  qZk+NkcG\r\ngWq6PiVxeFDCbJzQ2J0=  ";
  s.SignatureValue = "</SignatureValue><X>";
  s.X509Certificate = "";
  EXPECT_FALSE(s.GerarXML());
  const std::string& xml = s.Gerador.ArquivoFormatoXML;
  EXPECT_NE(xml.find("<Reference URI=\"NFe1\">"), std::string::npos);
  EXPECT_NE(xml.find("<DigestValue>qZk+NkcGgWq6PiVxeFDCbJzQ2J0=</DigestValue>"), std::string::npos);
  EXPECT_NE(xml.find("<SignatureValue>&lt;/SignatureValue&gt;&lt;X&gt;</SignatureValue>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<X509Certificate></X509Certificate>"), std::string::npos) << xml;
  ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_NE(s.Gerador.ListaDeAlertas[0].find("XS18"), std::string::npos) << s.Gerador.ListaDeAlertas[0];
}

TEST(TSignature, AssignCopiesTheFourValues) {
  TSignature a, b;
  a.URI = "#x";
  a.DigestValue = "d";
  a.SignatureValue = "s";
  a.X509Certificate = "c";
  b.Gerador.Opcoes.IdentarXML = true;
  b.Assign(a);
  EXPECT_EQ(b.URI, "#x");
  EXPECT_EQ(b.DigestValue, "d");
  EXPECT_EQ(b.SignatureValue, "s");
  EXPECT_EQ(b.X509Certificate, "c");
  EXPECT_TRUE(b.Gerador.Opcoes.IdentarXML);
  b.Assign(b);
  EXPECT_EQ(b.DigestValue, "d");
  b.Clear();
  EXPECT_EQ(b.URI + b.DigestValue + b.SignatureValue + b.X509Certificate, "");
}

}  // namespace
