// The printing set-up of the main screen: the DANFE renderer and its masks per choice, the CF-e
// extract bound to the SAT component, the receipt printer prepared (or left alone) by
// ConfiguraImpressora, and the test page on a "FILE:" port read back as the printer's bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/print/DUZaZIvDANFCeFortes.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "tests/foundation/ConfiguracaoTeste.h"
#include "tests/support/EscPosDecoder.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace fs = std::filesystem;

class ConfigImpressaoTest : public testsupport::ConfiguracaoTeste {
 protected:
  void SetUp() override {
    ConfiguracaoTeste::SetUp();
    arquivo_ = root_->Path() / "impressora.prn";
    fs::remove(arquivo_);
    principal->cbxModeloPosPrinter->SetItemIndex(1);
    principal->cbxPorta->SetText("FILE:" + arquivo_.string());
  }
  void TearDown() override {
    principal->VUDaPosPrinter1->Desativar();
    ConfiguracaoTeste::TearDown();
  }
  std::string Impresso() const { return fs::exists(arquivo_) ? testsupport::ReadFile(arquivo_) : std::string(); }
  edoc::nfe::TROReVIzDANFeReport* Danfe() { return principal->DUZaZIv1->DANFE(); }

  fs::path arquivo_;
};

TEST_F(ConfigImpressaoTest, EachChoiceAttachesItsRendererWithTheStoresDecimalsAndMasks) {
  TfPrincipal& f = *principal;
  Login({{"1", 0}, {"1234", 0}});
  a.Loj_Qtdecimalquant = 2;
  a.Loj_Qtdecimalpreco = 4;
  const std::string usuario = "usuário:" + a.cdsLogin.FieldByName("USU_APELIDO").AsString();
  f.edtImpressora->SetText("Laser da Loja");
  f.rgPreviewRelatorio->SetItemIndex(0);

  // The report template: the fixed template while none is named.
  f.rgGeradorRelatorio->SetItemIndex(0);
  f.ConfiguraDANFE();
  ASSERT_EQ(Danfe(), f.DUZaZIvDANFEFR1.get());
  edoc::print::TDUZaZIvDANFEFR& fr = *f.DUZaZIvDANFEFR1;
  EXPECT_EQ(fr.FastFile(), "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\DANFeNFCe.fr3");
  EXPECT_TRUE(fr.ExibeTotalTributosItem);
  EXPECT_EQ(fr.FonteTributos, "IBPT");
  EXPECT_EQ(fr.Usuario(), usuario);
  EXPECT_EQ(fr.CasasDecimais().qCom(), 2);
  EXPECT_EQ(fr.CasasDecimais().vUnCom(), 4);
  EXPECT_EQ(fr.CasasDecimais().MaskqCom(), "###,###,###,##0.00");
  EXPECT_EQ(fr.CasasDecimais().MaskvUnCom(), "###,###,###,##0.0000");
  EXPECT_TRUE(fr.MostraPreview());
  EXPECT_EQ(fr.Impressora(), "Laser da Loja");
  f.edtPathImpressaoDanfe->SetText("/srv/danfe.fr3");
  f.ConfiguraDANFE();
  EXPECT_EQ(fr.FastFile(), "/srv/danfe.fr3");
  EXPECT_EQ(fr.FastFileEvento(), "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\EventoNFe.fr3");
  EXPECT_EQ(fr.FastFileInutilizacao(), "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\InutilizacaoNFe.fr3");
  EXPECT_EQ(fr.MargemEsquerda(), 0);
  EXPECT_EQ(fr.ExibeCampoDePagamento, edoc::nfe::TdfInformacoesDePagamento::eipQuadro);
  // The template prints through the template renderer: a missing one is named.
  try {
    fr.ImprimirDANFE();
    ADD_FAILURE() << "printed";
  } catch (const edoc::print::EDUZaZIvDANFEFR& e) {
    EXPECT_STREQ(e.what(), "Caminho do arquivo de impressão do DANFE \"/srv/danfe.fr3\" inválido.");
  }

  // The receipt printer's, with the logo even when there is none.
  a.Loj_Qtdecimalquant = 3;
  f.rgGeradorRelatorio->SetItemIndex(1);
  f.ConfiguraDANFE();
  ASSERT_EQ(Danfe(), f.DUZaZIvDANFeESCPOS.get());
  edoc::print::TDUZaZIvDANFeESCPOS& escpos = *f.DUZaZIvDANFeESCPOS;
  EXPECT_EQ(escpos.ChaveTributos, "IBPT");
  EXPECT_EQ(escpos.Sistema(), "Lumivendo-e 7.1");
  EXPECT_EQ(escpos.Usuario(), usuario);
  EXPECT_EQ(escpos.Logo(), "");
  EXPECT_TRUE(escpos.ViaConsumidor);
  EXPECT_TRUE(escpos.ImprimeItens);
  EXPECT_TRUE(escpos.ImprimeDescAcrescItem);
  EXPECT_EQ(escpos.CasasDecimais().MaskqCom(), "###,###,###,##0.000");
  EXPECT_EQ(escpos.PosPrinter(), f.VUDaPosPrinter1.get());

  // The banded report, without preview.
  f.rgPreviewRelatorio->SetItemIndex(1);
  f.edtLogoMarca->SetText("/srv/logo.bmp");
  f.rgGeradorRelatorio->SetItemIndex(2);
  f.ConfiguraDANFE();
  ASSERT_EQ(Danfe(), f.DUZaZIvDANFCeFortes1.get());
  edoc::print::TDUZaZIvDANFCeFortes& fortes = *f.DUZaZIvDANFCeFortes1;
  EXPECT_EQ(fortes.Logo(), "/srv/logo.bmp");
  EXPECT_FALSE(fortes.MostraPreview());
  EXPECT_EQ(fortes.Impressora(), "Laser da Loja");
  EXPECT_TRUE(fortes.ViaConsumidor);
  EXPECT_EQ(fortes.Sistema(), "Lumivendo-e 7.1");
  // Only one renderer is linked at a time.
  EXPECT_EQ(f.DUZaZIvDANFEFR1->DUZaZIv(), nullptr);
  EXPECT_EQ(f.DUZaZIvDANFeESCPOS->DUZaZIv(), nullptr);
}

TEST_F(ConfigImpressaoTest, AReportRendererOrTheFortesExtractLeavesTheReceiptPrinterInactive) {
  TfPrincipal& f = *principal;
  platform::devices::TVUDaPosPrinter& impressora = *f.VUDaPosPrinter1;
  // A report renderer for the DANFE: only the DANFE is prepared, whatever the mode.
  f.rgGeradorRelatorio->SetItemIndex(2);
  for (int modo : {0, 1, 2, 9}) {
    SCOPED_TRACE(modo);
    f.ConfiguraImpressora(modo);
    EXPECT_EQ(Danfe(), f.DUZaZIvDANFCeFortes1.get());
    EXPECT_FALSE(impressora.Ativo());
    EXPECT_NE(impressora.Porta(), f.cbxPorta->Text());
  }

  // The receipt printer for the DANFE, the Fortes extract for the CF-e: the extract is prepared and
  // bound to the SAT component, the printer is not touched.
  f.rgGeradorRelatorio->SetItemIndex(1);
  f.cbUsarFortes->SetChecked(true);
  f.cbUsarFortesClick();
  EXPECT_FALSE(f.cbUsarEscPos->Checked());
  f.seLargura->SetValue(280);
  f.seMargemTopo->SetValue(3);
  f.seMargemEsquerda->SetValue(2);
  f.cbPreview->SetChecked(false);
  f.lImpressora->SetCaption("Térmica");
  for (int modo : {0, 1, 9}) {
    SCOPED_TRACE(modo);
    f.ConfiguraImpressora(modo);
    EXPECT_FALSE(impressora.Ativo());
  }
  edoc::print::TVUDaSATExtratoFortes& extrato = *f.VUDaSATExtratoFortes1;
  EXPECT_EQ(Sat().Extrato(), &extrato);
  EXPECT_EQ(extrato.VUDaSAT(), &Sat());
  EXPECT_EQ(extrato.LarguraBobina, 280);
  EXPECT_DOUBLE_EQ(extrato.MargemSuperior(), 3);
  EXPECT_DOUBLE_EQ(extrato.MargemEsquerda(), 2);
  EXPECT_FALSE(extrato.MostraPreview());
  EXPECT_EQ(extrato.Impressora(), "Térmica");
}

// Without settings files the DANFE comes from the report template and the CF-e extract is the report
// layout; the receipt printer is left as it is, so what is sent to it fails with the reason, nothing
// printed, although the printer page names a port.
TEST_F(ConfigImpressaoTest, WithoutSettingsFilesTheReportsPrintAndTheReceiptPrinterIsNotPrepared) {
  fs::remove(TfPrincipal::ArquivoConfiguracaoNFCe());
  fs::remove(TfPrincipal::ArquivoConfiguracaoSat());
  Reinicia();
  TfPrincipal& f = *principal;
  f.LeConfiguracoesNFCe();
  EXPECT_EQ(f.rgGeradorRelatorio->ItemIndex(), 0);
  EXPECT_TRUE(f.cbUsarFortes->Checked());
  EXPECT_FALSE(f.cbUsarEscPos->Checked());
  EXPECT_EQ(Sat().Extrato(), f.VUDaSATExtratoFortes1.get());
  f.cbxModeloPosPrinter->SetItemIndex(1);
  f.cbxPorta->SetText("FILE:" + arquivo_.string());
  platform::devices::TVUDaPosPrinter& impressora = *f.VUDaPosPrinter1;
  for (int modo : {0, 1, 2, 9}) {
    SCOPED_TRACE(modo);
    f.ConfiguraImpressora(modo);
    EXPECT_EQ(Danfe(), f.DUZaZIvDANFEFR1.get());
    EXPECT_EQ(Sat().Extrato(), f.VUDaSATExtratoFortes1.get());
    EXPECT_FALSE(impressora.Ativo());
    EXPECT_EQ(impressora.Porta(), "");
  }
  try {
    f.btnTestarImpressoraClick();
    ADD_FAILURE() << "printed";
  } catch (const platform::devices::EVUDaPosPrinterException& e) {
    EXPECT_STREQ(e.what(), "Erro de impressão: Porta não definida");
  }
  EXPECT_EQ(Impresso(), "");
}

TEST_F(ConfigImpressaoTest, TheReceiptPrinterIsSetFromTheTabAndTheCFeExtractOnlyForModeOne) {
  TfPrincipal& f = *principal;
  platform::devices::TVUDaPosPrinter& impressora = *f.VUDaPosPrinter1;
  f.rgGeradorRelatorio->SetItemIndex(1);
  f.cbUsarEscPos->SetChecked(true);
  f.cbUsarEscPosClick();
  f.cbxPagCodigo->SetItemIndex(2);
  f.seColunas->SetValue(42);
  f.seLinhasPular->SetValue(5);
  f.seEspLinhas->SetValue(30);
  f.cbCortarPapel->SetChecked(false);
  f.cbImprimir1Linha->SetChecked(false);
  f.cbLogoLateral->SetChecked(true);

  // Not the CF-e: the extract is left as it was.
  f.VUDaSATExtratoESCPOS1->SetSistema("");
  f.ConfiguraImpressora(2);
  EXPECT_EQ(f.VUDaSATExtratoESCPOS1->Sistema(), "");
  EXPECT_TRUE(impressora.Ativo());
  EXPECT_EQ(impressora.Modelo(), platform::devices::TVUDaPosPrinterModelo::ppEscPos);
  EXPECT_EQ(impressora.PaginaDeCodigo(), platform::devices::TVUDaPosPaginaCodigo::pc850);
  EXPECT_EQ(impressora.Porta(), f.cbxPorta->Text());
  EXPECT_EQ(impressora.ColunasFonteNormal(), 42);
  EXPECT_EQ(impressora.LinhasEntreCupons(), 5);
  EXPECT_EQ(impressora.EspacoEntreLinhas(), 30);
  EXPECT_FALSE(impressora.CortaPapel());
  EXPECT_FALSE(impressora.IgnorarTags());

  // The CF-e: the receipt printer's extract, bound to the SAT component, with the tab's options.
  f.ConfiguraImpressora(1);
  edoc::print::TVUDaSATExtratoESCPOS& extrato = *f.VUDaSATExtratoESCPOS1;
  EXPECT_EQ(Sat().Extrato(), &extrato);
  EXPECT_EQ(extrato.PosPrinter(), &impressora);
  EXPECT_EQ(extrato.Sistema(), "Lumivendo-e 7.1");
  EXPECT_EQ(extrato.ImprimeChaveEmUmaLinha, edoc::print::TAutoSimNao::rAuto);
  EXPECT_TRUE(extrato.ImprimeQRCode);
  EXPECT_FALSE(extrato.ImprimeEmUmaLinha);
  EXPECT_TRUE(extrato.ImprimeLogoLateral);
  EXPECT_TRUE(impressora.Ativo());

  // A logo file that is not there is told, not printed without.
  f.edtLogoMarca->SetText((root_->Path() / "nao-existe.bmp").string());
  EXPECT_THROW(f.ConfiguraImpressora(1), platform::rtl::EInOutError);
}

TEST_F(ConfigImpressaoTest, TheTestPageShowsTheFontsWithRulersCutToTheColumnCounts) {
  TfPrincipal& f = *principal;
  f.rgGeradorRelatorio->SetItemIndex(1);
  f.cbUsarEscPos->SetChecked(true);
  f.cbUsarEscPosClick();
  const struct {
    int colunas;
  } casos[] = {{48}, {42}, {90}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.colunas);
    fs::remove(arquivo_);
    f.seColunas->SetValue(c.colunas);
    f.btnTestarImpressoraClick();
    platform::devices::TVUDaPosPrinter& p = *f.VUDaPosPrinter1;
    const auto papel = testsupport::ImprimirPapelVirtual(Impresso(), p.LarguraPontos(), "foundation",
                                                         "pagina-teste-" + std::to_string(c.colunas));
    const auto& linhas = papel.decodificado.linhas;
    auto linha = [&linhas](const std::string& comeco) -> const testsupport::TLinhaEscPos* {
      for (const auto& l : linhas)
        if (l.Texto().rfind(comeco, 0) == 0) return &l;
      return nullptr;
    };
    const std::string regua =
        "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8";
    auto cortada = [&regua](int n) {
      return n > 80 ? std::string(static_cast<std::size_t>(n - 80), ' ') + regua : regua.substr(0, n);
    };
    struct Fonte {
      std::string titulo;
      int colunas;
    } fontes[] = {{"FONTE NORMAL: ", p.ColunasFonteNormal()},
                  {"EXPANDIDO: ", p.ColunasFonteExpandida()},
                  {"CONDENSADO: ", p.ColunasFonteCondensada()}};
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      for (const Fonte& fonte : fontes) {
        if (linhas[i].Texto() != fonte.titulo + std::to_string(fonte.colunas) + " Colunas") continue;
        SCOPED_TRACE(fonte.titulo);
        ASSERT_LT(i + 1, linhas.size());
        EXPECT_EQ(linhas[i + 1].Texto(), cortada(fonte.colunas));
      }
    }
    for (const Fonte& fonte : fontes)
      EXPECT_NE(linha(fonte.titulo + std::to_string(fonte.colunas)), nullptr) << fonte.titulo;
    ASSERT_NE(linha("FONTE NEGRITO"), nullptr);
    EXPECT_TRUE(linha("FONTE NEGRITO")->Negrito());
    ASSERT_NE(linha("NEGRITO E EXPANDIDA"), nullptr);
    EXPECT_TRUE(linha("NEGRITO E EXPANDIDA")->segmentos.front().expandido);
    EXPECT_EQ(papel.decodificado.cortesTotais, 1);
  }
}

}  // namespace
