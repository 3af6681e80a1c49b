// The cancellation CF-e: application forms valid against the official schemas (the buyer only
// below 0.07), the complete form read back, the reader always starting from an empty model.
#include <gtest/gtest.h>

#include "edoc/frame/TGerador.h"
#include "edoc/sat/TCFeCancR.h"
#include "edoc/sat/TCFeCancW.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/XmlCheck.h"

namespace edoc::sat::cfecanc {
namespace {

namespace rtl = platform::rtl;
using testsupport::XPathCount;
using testsupport::XPathText;

// This key carries its "CFe" prefix because chCanc is written as it stands. The next one has
// digits only, since the writer puts the prefix before it in Id and in the signature's reference.
constexpr const char* kCancelada = "CFe35210811222333000181590001234560001231234568";
constexpr const char* kChave = "35210811222333000181590001234560001241234563";

// The cancellation the SAT component builds from a sale: the coupon's key, software house,
// terminal, and the buyer.
void Pedido(TCFeCanc& c, double versao) {
  // These are the fields the application form can use. Completa builds on them, so a change here
  // reaches both forms.
  c.infCFe.versao = versao;
  c.infCFe.chCanc = kCancelada;
  c.ide.CNPJ = "16716114000172";
  c.ide.signAC = std::string(344, 'A');
  c.ide.numeroCaixa = 7;
  // The punctuation is deliberate: the 0.06 form must still recognise a person's number and write
  // it as CPF.
  c.Dest.CNPJCPF = "111.444.777-35";
}

// The device's answer with everything filled.
void Completa(TCFeCanc& c) {
  // The device's fields are laid over the request, so this call has to come first: it would put
  // the punctuated buyer back over the plain digits set below.
  Pedido(c, 0.08);
  c.infCFe.ID = kChave;
  // The cancellation's own time, 15:00:01, differs from the 14:30:05 given to ide, so a reader
  // that mixed up the two groups would fail the comparison.
  c.infCFe.SetDataHoraEmissao(rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(15, 0, 1, 0));
  c.ide.cUF = 35;
  c.ide.cNF = 654321;
  c.ide.modelo = 59;
  c.ide.nserieSAT = 900001234;
  c.ide.nCFe = 124;
  c.ide.SetDataHoraEmissao(rtl::EncodeDate(2021, 8, 31) + rtl::EncodeTime(14, 30, 5, 0));
  c.ide.cDV = 3;
  c.ide.assinaturaQRCODE = std::string(344, 'Q');
  c.Emit.CNPJ = "11222333000181";
  c.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  c.Emit.xFant = "PADARIA";
  c.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
  c.Emit.EnderEmit.nro = "1000";
  c.Emit.EnderEmit.xBairro = "BELA VISTA";
  c.Emit.EnderEmit.xMun = "SÃO PAULO";
  // The field is a number, so the leading zero of the eight-digit 01310100 is not kept; written in
  // the source, it would also turn the literal into octal.
  c.Emit.EnderEmit.CEP = 1310100;
  c.Emit.IE = "111072115110";
  c.Emit.IM = "12345";
  // Plain digits replace the punctuated buyer from Pedido, so the value read back from the XML can
  // equal the model's.
  c.Dest.CNPJCPF = "11144477735";
  c.Total.vCFe = Currency::FromDouble(75.79);
  for (const char* campo : {"xCampo1", "xCampo2"}) {
    TobsFiscoCollectionItem& o = *c.InfAdic.obsFisco.New();
    o.xCampo = campo;
    o.xTexto = "texto";
  }
  c.signature.DigestValue = "ZGlnZXN0";
  c.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
  c.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
}

// Each version runs through the same checks; only the schema and the number of CPF elements
// expected vary. 0.06 expects one, 0.07 and 0.08 none, although the model holds the buyer in all
// three.
TEST(TCFeCanc, ApplicationFormsValidateAndCarryTheBuyerOnlyBelow007) {
  struct Caso {
    double versao;
    const char* schema;  // empty: the 0.06 layout has no schema here
    int comprador;
  } casos[] = {{0.06, "", 1}, {0.07, "cancelamento_0007.xsd", 0}, {0.08, "cancelamento_0008.xsd", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.versao);
    TCFeCanc canc;
    Pedido(canc, c.versao);
    // An observation is put in on purpose, so that the count of 0 below infAdic shows it being
    // left out rather than merely absent.
    canc.InfAdic.obsFisco.New()->xCampo = "fica de fora";
    const std::string xml = canc.GerarXML(true);
    testsupport::SaveArtifact("TCFeCanc", "aplicacao-" + rtl::FormatFloat("0.00", c.versao, rtl::TFormatSettings::Invariant()) +
                                              ".xml", xml);
    if (*c.schema) {
      EXPECT_EQ(testsupport::SchemaErrors(xml, cfetest::Schema(c.schema)), "") << xml;
    }
    EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/@chCanc"), kCancelada);
    // One attribute means that chCanc stands alone: neither Id nor the version may appear in an
    // application form.
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/@*"), 1);
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/ide/*"), 3);
    // The terminal is padded to three digits, 7 becoming 007.
    EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/ide/numeroCaixa"), "007");
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/emit/*"), 0);
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/dest/CPF"), c.comprador);
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/total/*"), 0);
    EXPECT_EQ(XPathCount(xml, "/CFeCanc/infCFe/infAdic/*"), 0);
    // GerarXML returns only the text, so a second writer runs over the same model to show that the
    // form raises no alert.
    TCFeCancW w(canc);
    EXPECT_TRUE(w.GerarXml(true)) << cfetest::Alertas(w.Gerador().ListaDeAlertas);
  }
  TCFeCanc semObservacoes;
  Pedido(semObservacoes, 0.07);
  // The exact text pins what the path counts cannot: emit, dest and total stay as empty open and
  // close pairs, and without observations there is no infAdic at all.
  EXPECT_EQ(semObservacoes.GerarXML(true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"" + std::string(kCancelada) +
                "\"><ide><CNPJ>16716114000172</CNPJ><signAC>" + std::string(344, 'A') +
                "</signAC><numeroCaixa>007</numeroCaixa></ide><emit></emit><dest></dest><total></total></infCFe>"
                "</CFeCanc>");
}

TEST(TCFeCanc, TheCompleteFormReadsBackIntoAnEqualModel) {
  TCFeCanc original;
  Completa(original);
  // Accents must survive for the models to compare equal. The model and the writer's generator
  // each have this option, and both are switched off.
  original.RetirarAcentos = false;
  TCFeCancW w(original);
  w.Gerador().Opcoes.RetirarAcentos = false;
  // The layout's sizes: dates of 8 and times of 6 digits, signAC up to 344, the QR code's 344.
  EXPECT_TRUE(w.GerarXml(false)) << cfetest::Alertas(w.Gerador().ListaDeAlertas);
  // This is a reference into the writer's own text, so w must stay alive and must not generate
  // again while xml is in use.
  const std::string& xml = w.Gerador().ArquivoFormatoXML;
  testsupport::SaveArtifact("TCFeCanc", w.ObterNomeArquivo(), xml);
  EXPECT_EQ(w.ObterNomeArquivo(), std::string(kChave) + "-can-cfe.xml");
  ASSERT_EQ(testsupport::XmlErrors(xml), "") << xml;
  EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/@Id"), std::string("CFe") + kChave);
  EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/*[1]"), "20210831");  // dEmi before ide
  EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/ide/cNF"), "654321");
  // The signature has a namespace of its own, so a plain element name would not match;
  // local-name() ignores the namespace.
  EXPECT_EQ(XPathText(xml, "//*[local-name()='Reference']/@URI"), std::string("#CFe") + kChave);
  EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/emit/IE"), "111072115110");

  TCFeCanc lido;
  lido.SetXMLString(xml);
  // The groups are compared one by one so that a failure names the group that was lost.
  EXPECT_TRUE(lido.infCFe == original.infCFe);
  EXPECT_TRUE(lido.ide == original.ide);
  EXPECT_TRUE(lido.Emit == original.Emit);
  EXPECT_TRUE(lido.Dest == original.Dest);
  EXPECT_TRUE(lido.Total == original.Total);
  EXPECT_TRUE(lido.InfAdic == original.InfAdic);
  EXPECT_EQ(lido.signature.URI, original.signature.URI);
  EXPECT_EQ(lido.signature.DigestValue, original.signature.DigestValue);
  EXPECT_EQ(lido.XMLOriginal(), xml);
  EXPECT_EQ(lido.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");

  // The device's answer with line breaks and tabs between the element's name and its attributes.
  std::string quebrado = xml;
  // Each length is that of the text searched for: 8, 8 and 5 characters. The second search needs
  // the blank before chCanc, so it relies on another attribute coming first, whose blank the first
  // replacement has already used up.
  quebrado.replace(quebrado.find("<infCFe "), 8, "<infCFe\r\n\t");
  quebrado.replace(quebrado.find(" chCanc="), 8, "\n   chCanc =");
  quebrado.replace(quebrado.find("<ide>"), 5, "<ide\n>");
  TCFeCanc comQuebras;
  comQuebras.SetXMLString(quebrado);
  EXPECT_EQ(comQuebras.infCFe.ID, kChave);
  EXPECT_EQ(comQuebras.infCFe.chCanc, kCancelada);
  EXPECT_EQ(comQuebras.infCFe.versao, 0.08);
  EXPECT_TRUE(comQuebras.ide == original.ide);
}

TEST(TCFeCanc, TheReaderStartsFromAnEmptyModel) {
  TCFeCanc canc;
  // The model is filled first, so that anything the reader failed to empty would show up below.
  Completa(canc);
  canc.SetXMLString("<CFeCanc><infCFe chCanc=\"" + std::string(kCancelada) + "\"><ide><numeroCaixa>9</numeroCaixa>"
                    "</ide></infCFe></CFeCanc>");
  EXPECT_EQ(canc.infCFe.chCanc, kCancelada);
  EXPECT_EQ(canc.infCFe.ID, "");
  // The text has no version, and the 0.08 the model held must not survive as if it had been read.
  EXPECT_EQ(canc.infCFe.versao, 0);
  EXPECT_EQ(canc.infCFe.DataHoraEmissao(), 0);
  EXPECT_EQ(canc.ide.numeroCaixa, 9);
  EXPECT_EQ(canc.ide.CNPJ, "");
  EXPECT_EQ(canc.Emit.xNome, "");
  EXPECT_EQ(canc.Dest.CNPJCPF, "");
  EXPECT_EQ(canc.InfAdic.obsFisco.Count(), 0);
  EXPECT_TRUE(canc.signature.DigestValue.empty());

  // Clear must also drop the kept text, which until here is the XML read above.
  canc.Clear();
  EXPECT_EQ(canc.infCFe.dEmi(), 0);
  EXPECT_EQ(canc.infCFe.hEmi(), 0);
  EXPECT_EQ(canc.XMLOriginal(), "");
}

TEST(TCFeCanc, ObservationsAreWrittenOnlyInTheCompleteFormAndChecked) {
  TCFeCanc canc;
  Completa(canc);
  // Nine more on top of the two from Completa make 11, one above the maximum of 10. The name is 26
  // characters long, so every added entry breaks a size limit as well.
  for (int i = 0; i < 9; ++i) canc.InfAdic.obsFisco.New()->xCampo = "campo de nome longo demais";
  TCFeCancW w(canc);
  w.GerarXml(false);
  // A limit exceeded gives an alert and drops nothing: all 11 are still written.
  EXPECT_EQ(XPathCount(w.Gerador().ArquivoFormatoXML, "/CFeCanc/infCFe/infAdic/obsFisco"), 11);
  const std::string todos = cfetest::Alertas(w.Gerador().ListaDeAlertas);
  EXPECT_NE(todos.find("Z03/obsFisco(Observação do Fisco) - Número de ocorrências maior que o máximo permitido - "
                       "Máximo 10."),
            std::string::npos)
      << todos;
  EXPECT_NE(todos.find("ZA02/xCampo(Identificação do campo) - Tamanho maior que o máximo permitido."),
            std::string::npos)
      << todos;
}

TEST(TCFeCanc, HostileTextInEveryFieldStaysWellFormed) {
  // The text mixes markup, a CDATA end, both quotes, a comment opening and two control characters
  // that XML 1.0 does not admit even when escaped.
  const std::string hostil = "A & B < C > D ]]> E \" ' \x01\x1F <!-- F";
  TCFeCanc canc;
  Completa(canc);
  // A text field added to the model belongs in this list, or its escaping goes unchecked.
  for (std::string* campo :
       {&canc.infCFe.ID, &canc.infCFe.chCanc, &canc.ide.CNPJ, &canc.ide.signAC, &canc.ide.assinaturaQRCODE,
        &canc.Emit.CNPJ, &canc.Emit.xNome, &canc.Emit.xFant, &canc.Emit.EnderEmit.xLgr, &canc.Emit.EnderEmit.nro,
        &canc.Emit.EnderEmit.xCpl, &canc.Emit.EnderEmit.xBairro, &canc.Emit.EnderEmit.xMun, &canc.Emit.IE,
        &canc.Emit.IM, &canc.Dest.CNPJCPF, &canc.signature.DigestValue})
    *campo = hostil;
  for (TobsFiscoCollectionItem& o : canc.InfAdic.obsFisco) o.xCampo = o.xTexto = hostil;
  for (bool aplicacao : {true, false}) {
    SCOPED_TRACE(aplicacao ? "aplicação" : "completo");
    const std::string xml = canc.GerarXML(aplicacao);
    ASSERT_EQ(testsupport::XmlErrors(xml), "") << xml;
    // Finding the text at position 0 means "starts with". The comparison stops before the control
    // characters, so the test does not fix what becomes of them.
    EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/@chCanc").rfind("A & B < C > D ]]> E \" ' ", 0), 0u);
    // The application form writes an empty emit, so the name can only be looked for in the
    // complete form.
    if (!aplicacao) {
      EXPECT_EQ(XPathText(xml, "/CFeCanc/infCFe/emit/xNome").rfind("A & B < C > D ]]> E \" ' ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace edoc::sat::cfecanc
