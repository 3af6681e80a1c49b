// XML read as a tree: elements by local name whatever their prefix, texts decoded, elements
// written out well-formed on their own, damaged texts refused with the parser's reason, and no
// entity ever fetched from outside.
#include "platform/dfe/XmlDocumento.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace platform::dfe {
namespace {

constexpr const char* kNFe = "http://www.portalfiscal.inf.br/nfe";

// A receipt answer inside a SOAP 1.1 envelope, its NF-e elements bound to a prefix declared on
// the envelope, line breaks and tabs after the names.
const char* kResposta =
    "\xEF\xBB\xBF  \r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\">"
    "<s:Body><nfeResultMsg\n xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\">"
    "<ns2:retConsReciNFe\tversao=\"4.00\"><ns2:cStat\n>104</ns2:cStat\n><ns2:xMotivo>Lote &amp; processado</ns2:xMotivo>"
    "<ns2:protNFe versao=\"4.00\"><ns2:infProt Id=\"ID1\"><ns2:chNFe>35</ns2:chNFe>"
    "<ns2:xMotivo><![CDATA[Autorizado <o> uso]]></ns2:xMotivo></ns2:infProt></ns2:protNFe>"
    "</ns2:retConsReciNFe></nfeResultMsg></s:Body></s:Envelope>";

TEST(XmlDocumento, ElementsByLocalNameWhateverTheirPrefix) {
  const XmlDocumento doc(kResposta);
  const XmlElemento raiz = doc.Raiz();
  EXPECT_EQ(raiz.Nome(), "Envelope");
  const XmlElemento resultado = raiz.Procurar("NFERESULTMSG", true);
  ASSERT_TRUE(resultado);
  EXPECT_FALSE(raiz.Procurar("NFERESULTMSG"));
  const XmlElemento ret = resultado.Filho("retConsReciNFe");
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret.Namespace(), kNFe);
  EXPECT_EQ(ret.Atributo("versao"), "4.00");
  EXPECT_EQ(ret.Filho("cStat").Texto(), "104");
  EXPECT_EQ(ret.Filho("xMotivo").Texto(), "Lote & processado");
  // The first in document order, at any depth; the nested one is listed too.
  EXPECT_EQ(ret.Procurar("xMotivo").Texto(), "Lote & processado");
  ASSERT_EQ(ret.ProcurarTodos("xMotivo").size(), 2u);
  EXPECT_EQ(ret.ProcurarTodos("xMotivo")[1].Texto(), "Autorizado <o> uso");
  EXPECT_EQ(ret.Filho("protNFe").Pai(), ret);
  EXPECT_TRUE(ret.Filho("cStat").Folha());
  EXPECT_FALSE(ret.Folha());
  // An absent element reads as nothing, at any depth of the search.
  EXPECT_FALSE(ret.Filho("nRec"));
  EXPECT_EQ(ret.Filho("nRec").Filho("x").Texto(), "");
  EXPECT_EQ(ret.Filho("nRec").Atributo("versao"), "");
}

TEST(XmlDocumento, AnElementWrittenAloneIsWellFormedAndReadsTheSame) {
  const XmlDocumento doc(kResposta);
  const XmlElemento prot = doc.Raiz().Procurar("protNFe");

  // As it stands, with the prefix it inherits declared on it.
  const std::string comPrefixo = prot.Xml();
  EXPECT_EQ(comPrefixo.rfind("<ns2:protNFe xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">", 0), 0u)
      << comPrefixo;
  // In the default namespace, every prefix of it dropped.
  const std::string semPrefixo = prot.XmlSemPrefixo(kNFe);
  EXPECT_EQ(semPrefixo,
            "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt Id=\"ID1\"><chNFe>35</chNFe>"
            "<xMotivo><![CDATA[Autorizado <o> uso]]></xMotivo></infProt></protNFe>");
  for (const std::string& texto : {comPrefixo, semPrefixo}) {
    const XmlDocumento sozinho(texto);
    EXPECT_EQ(sozinho.Raiz().Namespace(), kNFe);
    EXPECT_EQ(sozinho.Raiz().Procurar("chNFe").Namespace(), kNFe);
    EXPECT_EQ(sozinho.Raiz().Procurar("xMotivo").Texto(), "Autorizado <o> uso");
  }
  // Writing changed nothing in the document itself.
  EXPECT_EQ(prot.Xml(), comPrefixo);

  // An element in the inherited default namespace is written as it stands, or with the default
  // namespace declared when asked.
  const XmlDocumento padrao("<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><protNFe versao=\"4.00\">"
                            "<infProt/></protNFe></retConsReciNFe>");
  const XmlElemento p = padrao.Raiz().Filho("protNFe");
  EXPECT_EQ(p.Xml(), "<protNFe versao=\"4.00\"><infProt/></protNFe>");
  EXPECT_EQ(p.XmlSemPrefixo(kNFe), p.Xml());
  EXPECT_EQ(p.Xml(true), "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt/></protNFe>");
}

TEST(XmlDocumento, DamagedTextsAreRefusedWithTheParsersReason) {
  const struct {
    const char* nome;
    std::string texto;
  } casos[] = {
      {"empty", ""},
      {"blanks", " \r\n\t"},
      {"truncated", std::string(kResposta).substr(0, 200)},
      {"not xml", "<html><body>Service Unavailable</body>"},
      {"two roots", "<a/><b/>"},
      {"plain text", "Erro 503"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_FALSE(XmlBemFormado(caso.texto));
    try {
      XmlDocumento doc(caso.texto);
      ADD_FAILURE() << "no exception";
    } catch (const EDFeXmlException& e) {
      EXPECT_EQ(std::string(e.what()).rfind("XML inválido: ", 0), 0u) << e.what();
    }
  }
  try {
    XmlDocumento doc("<a>\n<b>\n</a>");
    ADD_FAILURE() << "no exception";
  } catch (const EDFeXmlException& e) {
    EXPECT_NE(std::string(e.what()).find("(linha 3)"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(XmlBemFormado("<a/>"));
}

TEST(XmlDocumento, NoEntityIsFetchedFromOutside) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "segredo.txt", "senha-do-certificado");
  const std::string texto = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + (dir / "segredo.txt").string() +
                            "\">]><a><b>&x;</b><c>1</c></a>";
  const XmlDocumento doc(texto);
  EXPECT_EQ(doc.Raiz().Filho("b").Texto().find("senha"), std::string::npos);
  EXPECT_EQ(doc.Raiz().Filho("c").Texto(), "1");
}

}  // namespace
}  // namespace platform::dfe
