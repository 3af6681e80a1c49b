// The CF-e reader and the model's XML: a device-signed CF-e kept to the byte through every way in
// and out (checked by xmlsec1), application forms read into a filled model without doubling it,
// either quote, both encodings, and bad input leaving the model as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/frame/dfUtil.h"
#include "edoc/sat/TCFeR.h"
#include "edoc/sat/TCFeW.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/CFeTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace edoc::sat::cfe {
namespace {

namespace rtl = platform::rtl;
using testsupport::ReadFile;

// The 44 digits stand without the "CFe" prefix, as the model keeps them in ID; the XML's Id and
// the signature's reference carry the prefix.
constexpr const char* kChave = "35210811222333000181590001234560001231234568";

// What a SAT returns: the complete CF-e on one line, accents as UTF-8, signed over infCFe.
std::string CFeDoDispositivo(const testsupport::TempDir& tmp) {
  TCFe cfe;
  cfetest::VendaCompleta(cfe, 7);
  // The signature is emptied because the document gets its own from the template inserted below.
  cfe.signature.Clear();
  // Accents are kept so that the signed bytes include multi-byte letters, which a careless
  // conversion would damage.
  cfe.RetirarAcentos = false;
  std::string xml = cfe.GerarXML(false);
  const std::string modelo =
      frame::ModeloAssinaturaXML(std::string("CFe") + kChave, true, "", platform::dfe::TSSLDgst::dgstSHA256);
  // The template goes before the last closing tag, which makes it a sibling of infCFe: the
  // signature covers that element and must not lie inside it. Signing comes last, since a later
  // change to infCFe would break the digest.
  xml.insert(xml.rfind("</CFe>"), modelo);
  testsupport::WriteFile(tmp / "modelo.xml", xml);
  const auto& pki = testsupport::TestPki::Get();
  // The certificate is listed after the key so that xmlsec1 can put it into the signature, where
  // the test expects an X509Certificate. The signed file stays in tmp, and callers verify it
  // there.
  testsupport::RunProgramOrThrow({"xmlsec1", "--sign", "--privkey-pem", pki.clientKey + "," + pki.clientCert,
                                  "--id-attr:Id", "infCFe", "--output", (tmp / "assinado.xml").string(),
                                  (tmp / "modelo.xml").string()});
  return ReadFile(tmp / "assinado.xml");
}

// Status 0 means that the digest and the signature value both match. The insecure option leaves
// the certificate's chain out of the verdict.
testsupport::ProgramResult Verificar(const std::filesystem::path& arquivo) {
  return testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id", "infCFe", arquivo.string()});
}

TEST(TCFeR, ADeviceSignedCFeIsKeptToTheByteThroughEveryWayInAndOut) {
  testsupport::TempDir tmp;
  const std::string assinado = CFeDoDispositivo(tmp);
  testsupport::SaveArtifact("TCFeR", std::string("AD") + kChave + ".xml", assinado);
  // The test document is verified before anything else, so that a later failure points at the
  // model's handling and not at the signing.
  ASSERT_EQ(Verificar(tmp / "assinado.xml").status, 0) << Verificar(tmp / "assinado.xml").output;

  TCFe cfe;
  cfe.SetXMLString(assinado);
  // The kept text is compared as a whole string: equal XML with other blanks or attribute quotes
  // would not be enough.
  EXPECT_EQ(cfe.XMLOriginal(), assinado);
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");
  EXPECT_EQ(cfe.infCFe.ID, kChave);
  EXPECT_EQ(cfe.signature.URI, std::string("#CFe") + kChave);
  EXPECT_FALSE(cfe.signature.DigestValue.empty());
  EXPECT_FALSE(cfe.signature.SignatureValue.empty());
  EXPECT_FALSE(cfe.signature.X509Certificate.empty());

  // Changing the model afterwards does not change what is handed back.
  cfe.Emit.xNome = "OUTRA LOJA";
  // After a read, the text handed back is the one received and is not generated from the fields. A
  // new document generated from the model would no longer carry a valid signature.
  EXPECT_EQ(cfe.AsXMLString(), assinado);
  const auto salvo = tmp / "salvo.xml";
  EXPECT_TRUE(cfe.SaveToFile(salvo.string()));
  EXPECT_EQ(cfe.NomeArquivo(), salvo.string());
  EXPECT_EQ(ReadFile(salvo), assinado);
  EXPECT_EQ(Verificar(salvo).status, 0) << Verificar(salvo).output;

  TCFe recarregado;
  EXPECT_TRUE(recarregado.LoadFromFile(salvo.string()));
  EXPECT_EQ(recarregado.NomeArquivo(), salvo.string());
  EXPECT_EQ(recarregado.AsXMLString(), assinado);
  const auto deNovo = tmp / "de-novo.xml";
  recarregado.SaveToFile(deNovo.string());
  EXPECT_EQ(Verificar(deNovo).status, 0) << Verificar(deNovo).output;
  // The name changed in memory above did not reach the file, so the reloaded model has the
  // device's name again.
  EXPECT_EQ(recarregado.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");
  EXPECT_EQ(recarregado.Det.Count(), 3);

  // A reader that found a different document would show here: the text is the device's, altered.
  std::string alterado = assinado;
  // One digit changes, 75.79 to 75.70, within the 11 characters replaced. This shows that the
  // check can fail, without which the passing ones above would prove little.
  alterado.replace(alterado.find("<vCFe>75.79"), 11, "<vCFe>75.70");
  testsupport::WriteFile(tmp / "alterado-invalid.xml", alterado);
  EXPECT_NE(Verificar(tmp / "alterado-invalid.xml").status, 0);
}

TEST(TCFeR, ADeviceCFeReplacesTheSaleTheModelHeld) {
  TCFe completo;
  cfetest::VendaCompleta(completo, 8);
  // The items become 3, 7 and 3: out of order, with a gap and a repeat. The reader must take the
  // numbers as written and neither sort, renumber nor merge.
  completo.Det.Items(0)->nItem = 3;
  completo.Det.Items(1)->nItem = 7;
  const std::string xml = completo.GerarXML(false);

  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  // These two fields hold values of their own first, so that the expectations show them replaced
  // and not merely filled.
  cfe.Emit.xFant = "FANTASIA ANTIGA";
  cfe.Emit.IM = "999";
  cfe.SetXMLString(xml);
  ASSERT_EQ(cfe.Det.Count(), 3);
  EXPECT_EQ(cfe.Det.Items(0)->nItem, 3);
  EXPECT_EQ(cfe.Det.Items(1)->nItem, 7);
  EXPECT_EQ(cfe.Det.Items(2)->nItem, 3);
  EXPECT_EQ(cfe.Pagto.Count(), 2);
  // The writer here removes accents, as RetirarAcentos was not switched off, so the text reads SAO
  // JOSE.
  EXPECT_EQ(cfe.Emit.xFant, "PADARIA SAO JOSE");
  EXPECT_EQ(cfe.Emit.IM, "12345");
  EXPECT_EQ(cfe.ide.tpAmb, TdfTipoAmbiente::taProducao);
}

TEST(TCFeR, AnApplicationFormReadIntoAFilledModelKeepsTheStoreAndDoesNotDoubleTheSale) {
  TCFe origem;
  cfetest::VendaSimples(origem, TdfRegTrib::RTSimplesNacional, 8);
  // An application form carries only what the terminal sends, so most of the emitter's data is
  // absent from it.
  const std::string aplicacao = origem.GerarXML(true);

  TCFe cfe;
  cfetest::VendaCompleta(cfe, 8);
  cfe.SetXMLString(aplicacao);
  EXPECT_EQ(cfe.Emit.xNome, "PADARIA SÃO JOSÉ LTDA");        // kept: not in the text
  EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, "AVENIDA PAULISTA");    // no enderEmit in the text
  EXPECT_EQ(cfe.Emit.cRegTrib, TdfRegTrib::RTRegimeNormal);  // no cRegTrib in the text
  EXPECT_EQ(cfe.Emit.indRatISSQN, TdfindRatISSQN::irNao);
  // The emitter's data survive but the identification does not: ide is emptied, and a group of
  // fields the device fills, such as the state code, falls back to 0.
  EXPECT_EQ(cfe.ide.cUF, 0);
  EXPECT_EQ(cfe.ide.tpAmb, TdfTipoAmbiente::taProducao);
  EXPECT_EQ(cfe.ide.numeroCaixa, 1);
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, VersaoCFe(8));
  EXPECT_EQ(cfe.infCFe.versao, VersaoCFe(8));  // kept: the application form has no versao
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det.Items(0)->Prod.xProd, "LEITE INTEGRAL 1L");
  EXPECT_EQ(cfe.Pagto.Count(), 1);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency(0));
  // The sale's parts are reset even when the text has nothing for them, so the former sale's
  // buyer, observations and signature cannot pass into the new one.
  EXPECT_EQ(cfe.Dest.CNPJCPF, "");
  EXPECT_EQ(cfe.obsFisco.Count(), 0);
  EXPECT_EQ(cfe.InfAdic.infCpl, "");
  EXPECT_TRUE(cfe.signature.DigestValue.empty());

  // Reading it a second time gives the same sale, not twice the sale.
  cfe.SetXMLString(aplicacao);
  EXPECT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Pagto.Count(), 1);
}

TEST(TCFeR, SingleQuotedAttributesReadLikeDoubleQuotedOnes) {
  TCFe origem;
  cfetest::VendaCompleta(origem, 7);
  // Without this the text would lose its accents and the comparison with origem at the end would
  // fail.
  origem.RetirarAcentos = false;
  for (bool aplicacao : {false, true}) {
    SCOPED_TRACE(aplicacao ? "aplicação" : "completo");
    std::string xml = origem.GerarXML(aplicacao);
    // Every attribute quote; the declaration keeps its own.
    for (std::size_t p = xml.find("?>"); (p = xml.find("=\"", p)) != std::string::npos;) {
      xml[p + 1] = '\'';
      xml[xml.find('"', p + 2)] = '\'';
    }
    // This guards the test itself: if the loop replaced nothing, the reading below would pass
    // without having met a single quote.
    ASSERT_EQ(xml.find("nItem=\""), std::string::npos);
    TCFe cfe;
    cfe.SetXMLString(xml);
    ASSERT_EQ(cfe.Det.Count(), 3);
    EXPECT_EQ(cfe.Det.Items(2)->nItem, 3);
    EXPECT_EQ(cfe.Det.Items(0)->Prod.obsFiscoDet.Items(0)->xCampoDet, "Cod. Produto ANP");
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, VersaoCFe(7));
    // Only the complete form carries every field; an application form leaves some out, so the two
    // models could not be equal.
    if (!aplicacao) {
      cfetest::EsperarIguais(origem, cfe);
    }
  }
}

TEST(TCFeR, WindowsCodePageTextIsReadAsItsLetters) {
  // There is no declaration, and the bytes C9, C7 and C3 do not form valid UTF-8 where they stand,
  // so the reader has to recognise the code page from the bytes.
  const std::string xml =
      "<CFe><infCFe versao=\"0.07\" Id=\"CFe" + std::string(kChave) +
      "\"><ide><nserieSAT>900001234</nserieSAT></ide><emit><xNome>JOS\xC9 DA CONCEI\xC7\xC3O</xNome></emit>"
      "<total/></infCFe></CFe>";
  TCFe cfe;
  cfe.SetXMLString(xml);
  EXPECT_EQ(cfe.Emit.xNome, "JOSÉ DA CONCEIÇÃO");
  // The fields are converted, but the kept text retains its original bytes.
  EXPECT_EQ(cfe.XMLOriginal(), xml);
}

TEST(TCFeR, MissingGroupsAndUnknownCodesAreTolerated) {
  TCFe cfe;
  cfe.SetXMLString(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao=\"x\"><ide><nserieSAT>1</nserieSAT>"
      "<tpAmb>7</tpAmb></ide><det nItem=\"1\"><prod><indRegra>Z</indRegra></prod><imposto><PIS><PISNT><CST>77"
      "</CST></PISNT></PIS></imposto></det><total></total><pgto><MP><cMP>42</cMP><vMP>abc</vMP></MP></pgto>"
      "</infCFe></CFe>");
  // Text that is no number reads as 0, and a code outside the known ones falls back to a default:
  // tpAmb 7 to production, cMP 42 to cash. Neither raises.
  EXPECT_EQ(cfe.infCFe.versao, Currency(0));
  EXPECT_EQ(cfe.ide.tpAmb, TdfTipoAmbiente::taProducao);
  ASSERT_EQ(cfe.Det.Count(), 1);
  const TDetCollectionItem& d = *cfe.Det.Items(0);
  EXPECT_EQ(d.Prod.indRegra, TdfindRegra::irArredondamento);
  EXPECT_EQ(d.Imposto.PIS.CST, TdfCstPis::pis01);
  EXPECT_EQ(d.Imposto.ICMS.CSOSN, TdfCSOSNIcms::csosnVazio);
  EXPECT_EQ(d.Imposto.COFINS.CST, TdfCstCofins::cof01);
  ASSERT_EQ(cfe.Pagto.Count(), 1);
  EXPECT_EQ(cfe.Pagto.Items(0)->cMP, TdfCodigoMP::mpDinheiro);
  EXPECT_EQ(cfe.Pagto.Items(0)->vMP, Currency(0));

  TCFe vazio;
  // Text without any CF-e raises nothing either. The caller gets a model without items and can
  // still see in XMLOriginal what was given.
  vazio.SetXMLString("isto não é um CF-e");
  EXPECT_EQ(vazio.Det.Count(), 0);
  EXPECT_EQ(vazio.XMLOriginal(), "isto não é um CF-e");
}

// In the first case a valid item precedes the bad one, so the reader fails after it has begun to
// read. The model must nevertheless come out whole, with no half-read item in it.
TEST(TCFeR, BadInputRaisesAndLeavesTheModelAsItWas) {
  struct Caso {
    const char* nome;
    std::string xml;
  } casos[] = {
      {"item sem número", "<CFe><infCFe><det nItem=\"1\"><prod/></det><det nItem=\"x2\"><prod/></det><total/>"
                          "</infCFe></CFe>"},
      {"item sem aspas", "<CFe><infCFe><det nItem=3><prod/></det><total/></infCFe></CFe>"},
      {"data inexistente", "<CFe><infCFe><ide><nserieSAT>1</nserieSAT><dEmi>20211399</dEmi></ide></infCFe></CFe>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TCFe cfe;
    cfetest::VendaCompleta(cfe, 8);
    // Generating the XML also sets the text the model keeps, which is why XMLOriginal can be
    // compared with it after the failed read.
    const std::string anterior = cfe.GerarXML(false);
    TCFe copia;
    // The copy is taken before the attempt and is the only record of the former fields, since cfe
    // itself is the object at risk.
    copia.Assign(cfe);
    EXPECT_THROW(cfe.SetXMLString(c.xml), rtl::EConvertError);
    EXPECT_EQ(cfe.XMLOriginal(), anterior);
    cfetest::EsperarIguais(copia, cfe);
  }
}

TEST(TCFeR, FileErrorsPassToTheCaller) {
  testsupport::TempDir tmp;
  TCFe cfe;
  cfetest::VendaSimples(cfe, TdfRegTrib::RTSimplesNacional, 7);
  EXPECT_THROW(cfe.LoadFromFile((tmp / "nao-existe.xml").string()), rtl::EInOutError);
  // A missing folder is an error and is not created on the way.
  EXPECT_THROW(cfe.SaveToFile((tmp / "pasta" / "cfe.xml").string()), rtl::EInOutError);
  EXPECT_FALSE(std::filesystem::exists(tmp / "pasta"));
  // The file name is recorded only when loading or saving succeeds, so after two failures it is
  // still empty and the sale is intact.
  EXPECT_EQ(cfe.NomeArquivo(), "");
  EXPECT_EQ(cfe.Det.Count(), 1);
}

}  // namespace
}  // namespace edoc::sat::cfe
