// The TXT form of an NF-e: a golden file per layout version of one two-item document and of a
// list of two documents; versions without a layout give no text; record codes keep a lower-case
// last letter only after two or more characters.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/TNFeW.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using namespace edoc::nfe;

const std::string kGolden = std::string(LV_SOURCE_DIR) + "/tests/fixtures/nfe/txt/";

// Two items of a Simples Nacional store, one of them returned in part, sold to a foreign buyer.
void DoisItens(TNFe& n, double versao) {
  nfetest::PreencherEmitente(n, 55);
  n.infNFe.SetVersao(versao);
  n.Emit.CRT = TdfCRT::crtSimplesNacional;
  n.Ide.idDest = TdfDestinoOperacao::doExterior;
  n.Dest.idEstrangeiro = "AB123456";
  n.Dest.xNome = "JOHN SMITH";
  n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
  n.Dest.EnderDest.xLgr = "MAIN STREET";
  n.Dest.EnderDest.nro = "10";
  n.Dest.EnderDest.xBairro = "DOWNTOWN";
  n.Dest.EnderDest.cMun = 9999999;
  n.Dest.EnderDest.xMun = "EXTERIOR";
  n.Dest.EnderDest.UF = "EX";
  n.Dest.EnderDest.cPais = 2496;
  n.Dest.EnderDest.xPais = "ESTADOS UNIDOS";
  TDetCollectionItem* a = nfetest::Item(n, "CAFE EM GRAOS 1KG", 2, 35.9);
  a->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn101;
  a->Imposto.ICMS.pCredSN = Currency::FromDouble(1.25);
  a->Imposto.ICMS.vCredICMSSN = Currency::FromDouble(0.9);
  TDetCollectionItem* b = nfetest::Item(n, "ACUCAR MASCAVO 500G", 1, 12.5);
  b->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn102;
  b->pDevol = Currency(50);
  b->vIPIDevol = Currency();
  nfetest::Pagamento(n, TdfFormaPagamento::fpDinheiro, 84.3);
}

class TXT : public ::testing::Test {
 protected:
  TXT() {
    c.Configuracoes().Arquivos().SetPathSalvar((dir / "docs").string());
    c.Configuracoes().Arquivos().SetIniServicos((dir / "nenhum.ini").string());
    c.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  }

  // The file against its golden copy (written afresh when LV_GRAVAR_GOLDEN is set).
  void ConfereComGolden(const std::string& arquivo, const std::string& golden) {
    std::string escrito, esperado;
    ASSERT_TRUE(rtl::LoadFileBytes(arquivo, escrito)) << arquivo;
    testsupport::SaveArtifact("NotaFiscalTXT", golden, escrito);
    if (std::getenv("LV_GRAVAR_GOLDEN")) rtl::SaveFileAtomic(kGolden + golden, escrito);
    ASSERT_TRUE(rtl::LoadFileBytes(kGolden + golden, esperado)) << kGolden + golden;
    EXPECT_EQ(escrito, esperado) << golden;
  }

  testsupport::TempDir dir;
  TDUZaZIv c;
};

TEST_F(TXT, EachLayoutVersionGivesItsRecordsOfATwoItemDocument) {
  struct {
    double versao;
    const char* golden;
  } casos[] = {{4, "nfe-400.txt"}, {3.1, "nfe-310.txt"}, {2, "nfe-200.txt"}, {1.1, "nfe-110.txt"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.golden);
    c.NotasFiscais().Clear();
    NotaFiscal& n = *c.NotasFiscais().Add();
    DoisItens(n.NFe(), caso.versao);
    ASSERT_TRUE(n.GravarTXT((dir / "nota.xml").string()));
    ConfereComGolden((dir / "nota.txt").string(), caso.golden);
    EXPECT_NE(n.XMLOriginal().find("<NFe"), std::string::npos);
  }
  // The record codes as the layout has them: a last letter after two characters in lower case.
  const std::string txt = c.NotasFiscais().Items(0)->GerarTXT();
  // Up to 2.00 the header record opens with the identification; 1.10 has no Simples Nacional groups.
  EXPECT_EQ(txt.rfind("NOTA FISCAL|1\r\nA|1.10|NFe" + c.NotasFiscais().Items(0)->NumID() + "\r\n", 0), 0u) << txt;
  EXPECT_EQ(txt.find("N10c|"), std::string::npos);
  NotaFiscal& atual = *c.NotasFiscais().Add();
  DoisItens(atual.NFe(), 4);
  const std::string txt400 = atual.GerarTXT();
  for (const char* registro : {"\r\nE03a|AB123456\r\n", "\r\nN10c|0|101|1.2500|0.90\r\n", "\r\nUA|50.00\r\n",
                               "\r\nH|2|\r\n"})
    EXPECT_NE(txt400.find(registro), std::string::npos) << registro << "\n" << txt400;
}

TEST_F(TXT, AListIsSavedUnderItsCountAndVersionsWithoutALayoutGiveNoText) {
  for (int i = 0; i < 2; ++i) {
    NotaFiscal& n = *c.NotasFiscais().Add();
    DoisItens(n.NFe(), 4);
    n.NFe().Ide.nNF += i;
  }
  ASSERT_TRUE(c.NotasFiscais().GravarTXT());
  ConfereComGolden((dir / "docs" / "NFe.TXT").string(), "lista.txt");

  EXPECT_EQ(ObterLayoutTXT("3.00"), "");
  EXPECT_EQ(ObterLayoutTXT("x"), "");
  EXPECT_EQ(ObterLayoutTXT("4.0"), "");
  EXPECT_EQ(rtl::SplitLines(ObterLayoutTXT("4.00")).size(), 130u);
  c.NotasFiscais().Clear();
  NotaFiscal& n = *c.NotasFiscais().Add();
  DoisItens(n.NFe(), 3);
  EXPECT_EQ(n.GerarTXT(), "");
  EXPECT_FALSE(c.NotasFiscais().GravarTXT((dir / "nada.txt").string()));
  EXPECT_FALSE(rtl::FileExists((dir / "nada.txt").string()));
}

}  // namespace
}  // namespace edoc::nfe_services
