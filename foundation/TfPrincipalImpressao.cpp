// The main screen's printing set-up: the DANFE renderer of the NF-e component, the CF-e extract of
// the SAT component and the receipt printer, from the configuration tab; and the printer's test page.
#include <cstdlib>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/print/DUZaZIvDANFCeFortes.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;

namespace {

constexpr const char* kSistema = "Lumivendo-e 7.1";
// Used when edtPathImpressaoDanfe is blank; a path typed there replaces it.
constexpr const char* kModeloFastReport = "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\DANFeNFCe.fr3";
// The event and voided-range templates installed beside it.
constexpr const char* kModeloEvento = "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\EventoNFe.fr3";
constexpr const char* kModeloInutilizacao = "c:\\Quenrivosa\\Lumivendo_e\\Exec\\Report\\NFCe\\InutilizacaoNFe.fr3";

// The maker's web address printed on the receipts: an installation setting.
std::string SiteFabricante() {
  // getenv returns null for an unset variable, and building a std::string from null is undefined,
  // so that case becomes an empty site.
  const char* site = std::getenv("LUMIVENDO_SITE");
  return site != nullptr ? site : "";
}

// Counts 3 and 4 have their own masks; any other count falls to two places. With 3, for example,
// the mask ends in 0.000, and with 2 it ends in 0.00. A store needing another precision needs a
// new case.
std::string MascaraDecimais(int decimais) {
  switch (decimais) {
    case 3:
      return "###,###,###,##0.000";
    case 4:
      return "###,###,###,##0.0000";
    default:
      return "###,###,###,##0.00";
  }
}

// The store's decimals of quantities and unit prices, and their masks.
void Decimais(edoc::frame::TROReVIzReport& r) {
  // Without the dma data module both counts fall back to 2, so a renderer can be set up before it
  // exists. The masks are derived from the same counts and must be set along with them.
  const int quantidade = dma != nullptr ? dma->Loj_Qtdecimalquant : 2;
  const int preco = dma != nullptr ? dma->Loj_Qtdecimalpreco : 2;
  r.CasasDecimais().SetqCom(quantidade);
  r.CasasDecimais().SetvUnCom(preco);
  r.CasasDecimais().SetMaskqCom(MascaraDecimais(quantidade));
  r.CasasDecimais().SetMaskvUnCom(MascaraDecimais(preco));
}

// The prefix is returned even when nobody is logged in; the login dataset is read only after dma
// and the login have been checked.
std::string Usuario() {
  return "usuário:" + (dma != nullptr && dma->UsuarioLogado() ? dma->cdsLogin.FieldByName("USU_APELIDO").AsString()
                                                              : std::string());
}

// A logo's picture data from its file; raises EInOutError when it cannot be read.
std::string Figura(const std::string& arquivo) {
  // The whole file is returned as bytes, since the extracts take picture data where the DANFE
  // renderers take a file name.
  std::string dados;
  if (!rtl::LoadFileBytes(rtl::MapWindowsPath(arquivo), dados))
    throw rtl::EInOutError("Não foi possível ler o logotipo " + arquivo);
  return dados;
}

}  // namespace

// Links the renderer picked in rgGeradorRelatorio to the NF-e component and fills it from the
// configuration tab. With an index other than 0, 1 or 2, such as -1 for no choice, the renderer
// linked before stays in place.
void TfPrincipal::ConfiguraDANFE() {
  edoc::nfe_services::TDUZaZIv& nfce = *DUZaZIv1;
  const std::string logo = rtl::Trim(edtLogoMarca->Text());
  const std::string impressora = rtl::Trim(edtImpressora->Text());
  const bool preview = rgPreviewRelatorio->ItemIndex() == 0;
  switch (rgGeradorRelatorio->ItemIndex()) {
    case 0: {
      edoc::print::TDUZaZIvDANFEFR& fr = *DUZaZIvDANFEFR1;
      nfce.VincularDANFE(&fr);
      fr.ExibeTotalTributosItem = true;
      fr.FonteTributos = "IBPT";
      fr.SetFastFile(rtl::Trim(edtPathImpressaoDanfe->Text()).empty() ? kModeloFastReport
                                                                      : edtPathImpressaoDanfe->Text());
      // These two templates have no field on the tab, so they stay fixed even when the main
      // template is replaced.
      fr.SetFastFileEvento(kModeloEvento);
      fr.SetFastFileInutilizacao(kModeloInutilizacao);
      // The templates keep their own margins; the payments go in their box.
      fr.SetMargemSuperior(0);
      fr.SetMargemInferior(0);
      fr.SetMargemEsquerda(0);
      fr.SetMargemDireita(0);
      fr.ExibeCampoDePagamento = edoc::nfe::TdfInformacoesDePagamento::eipQuadro;
      fr.SetUsuario(Usuario());
      // A blank logo or printer field skips its setter, so the renderer keeps the value it already
      // holds.
      if (!logo.empty()) fr.SetLogo(logo);
      Decimais(fr);
      fr.SetMostraPreview(preview);
      if (!impressora.empty()) fr.SetImpressora(impressora);
      break;
    }
    case 1: {
      edoc::print::TDUZaZIvDANFeESCPOS& escpos = *DUZaZIvDANFeESCPOS;
      nfce.VincularDANFE(&escpos);
      escpos.ChaveTributos = "IBPT";
      escpos.SetSite(SiteFabricante());
      escpos.SetSistema(kSistema);
      escpos.SetUsuario(Usuario());
      // Here the logo is passed even when blank, unlike in the other two cases. The preview choice
      // and the edtImpressora name are not used by this renderer's set-up.
      escpos.SetLogo(logo);
      escpos.ImprimeDescAcrescItem = true;
      Decimais(escpos);
      escpos.ViaConsumidor = true;
      escpos.ImprimeItens = true;
      break;
    }
    case 2: {
      edoc::print::TDUZaZIvDANFCeFortes& fortes = *DUZaZIvDANFCeFortes1;
      nfce.VincularDANFE(&fortes);
      fortes.ChaveTributos = "IBPT";
      fortes.SetSite(SiteFabricante());
      fortes.SetSistema(kSistema);
      fortes.SetUsuario(Usuario());
      if (!logo.empty()) fortes.SetLogo(logo);
      Decimais(fortes);
      fortes.ViaConsumidor = true;
      fortes.ImprimeItens = true;
      fortes.SetMostraPreview(preview);
      if (!impressora.empty()) fortes.SetImpressora(impressora);
      break;
    }
    default:
      break;
  }
}

// Generators 0 and 2 are handed to ConfiguraDANFE and nothing below runs. Otherwise the checkbox
// picks the Fortes extract, whatever modo is, or the receipt printer. There modo 1 also prepares
// the ESC/POS extract, while another value, such as the test page's 9, sets up just the printer.
void TfPrincipal::ConfiguraImpressora(int modo) {
  const int gerador = rgGeradorRelatorio->ItemIndex();
  if (gerador == 0 || gerador == 2) {
    ConfiguraDANFE();
    return;
  }
  // The SAT component belongs to fSh; while that form does not exist, the extracts are given a
  // null link.
  edoc::sat::TVUDaSAT* sat = fSh != nullptr ? &fSh->VUDaSAT1 : nullptr;
  const std::string logo = rtl::Trim(edtLogoMarca->Text());
  if (cbUsarFortes->Checked()) {
    edoc::print::TVUDaSATExtratoFortes& fortes = *VUDaSATExtratoFortes1;
    fortes.SetVUDaSAT(sat);
    fortes.LarguraBobina = seLargura->Value();
    fortes.SetMargemSuperior(seMargemTopo->Value());
    fortes.SetMargemInferior(seMargemFundo->Value());
    fortes.SetMargemEsquerda(seMargemEsquerda->Value());
    fortes.SetMargemDireita(seMargemDireita->Value());
    fortes.SetMostraPreview(cbPreview->Checked());
    fortes.SetMostraSetup(cbMostrarSetup->Checked());
    fortes.ImprimeLogoLateral = cbLogoLateral->Checked();
    fortes.ImprimeQRCodeLateral = cbQRCodeLateral->Checked();
    // This stays outside the try below, so an unreadable logo raises EInOutError to the caller,
    // while a printer name that is refused is ignored.
    if (!logo.empty()) fortes.PictureLogo = Figura(logo);
    try {
      const std::string impressora = rtl::Trim(lImpressora->Caption());
      if (!impressora.empty()) fortes.SetImpressora(impressora);
    } catch (const std::exception&) {
      // A printer the system does not know leaves the layout's own.
    }
    return;
  }
  if (modo == 1) {
    edoc::print::TVUDaSATExtratoESCPOS& escpos = *VUDaSATExtratoESCPOS1;
    escpos.SetVUDaSAT(sat);
    escpos.SetPosPrinter(VUDaPosPrinter1.get());
    escpos.ImprimeChaveEmUmaLinha = edoc::print::TAutoSimNao::rAuto;
    // An unreadable logo raises here, before the printer is touched, so its connection and
    // settings stay as they were.
    if (!logo.empty()) escpos.PictureLogo = Figura(logo);
    escpos.ImprimeQRCode = true;
    escpos.ImprimeEmUmaLinha = cbImprimir1Linha->Checked();
    escpos.ImprimeQRCodeLateral = cbQRCodeLateral->Checked();
    escpos.ImprimeLogoLateral = cbLogoLateral->Checked();
    escpos.SetSistema(kSistema);
    escpos.SetSite(SiteFabricante());
    Decimais(escpos);
  }
  platform::devices::TVUDaPosPrinter& impressora = *VUDaPosPrinter1;
  // An active printer is closed before model, port and layout change, and Ativar comes last so
  // that it opens with the complete new settings.
  if (impressora.Ativo()) impressora.Desativar();
  // An index of -1 means nothing is selected, and the printer keeps its model. The index itself is
  // passed as the model, so the order of the combo's items matters; the code page below works the
  // same way.
  if (cbxModeloPosPrinter->ItemIndex() >= 0) impressora.SetModelo(cbxModeloPosPrinter->ItemIndex());
  if (cbxPagCodigo->ItemIndex() >= 0) impressora.SetPaginaDeCodigo(cbxPagCodigo->ItemIndex());
  impressora.SetPorta(rtl::Trim(cbxPorta->Text()));
  impressora.SetControlePorta(cbControlePorta->Checked());
  impressora.SetColunasFonteNormal(seColunas->Value());
  impressora.SetLinhasEntreCupons(seLinhasPular->Value());
  impressora.SetEspacoEntreLinhas(seEspLinhas->Value());
  // Tags must be interpreted, because the test page switches fonts and cuts the paper with them.
  impressora.SetIgnorarTags(false);
  impressora.SetCortaPapel(cbCortarPapel->Checked());
  impressora.Ativar();
}

void TfPrincipal::btnTestarImpressoraClick() {
  ConfiguraImpressora(9);
  platform::devices::TVUDaPosPrinter& p = *VUDaPosPrinter1;
  const std::string regua = "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8";
  // Builds a ruler exactly as wide as the font's line. 48 columns give the first 48 characters,
  // ending just before the 5 mark; 100 give 20 spaces and then the full 80, so the ruler ends at
  // the right edge. Zero or less gives an empty line; a negative count cast to size_t would
  // otherwise return the whole ruler.
  auto reguaDe = [&regua](int colunas) {
    if (colunas <= 0) return std::string();
    return colunas > 80 ? std::string(static_cast<std::size_t>(colunas - 80), ' ') + regua
                        : regua.substr(0, static_cast<std::size_t>(colunas));
  };
  // Read after ConfiguraImpressora, so the widths reflect the columns just set from the tab.
  const std::string normal = std::to_string(p.ColunasFonteNormal());
  const std::string expandida = std::to_string(p.ColunasFonteExpandida());
  const std::string condensada = std::to_string(p.ColunasFonteCondensada());
  // Each ruler follows the line that opens its font and prints in that font, which is closed at
  // the start of the next heading. The literals are wrapped in std::string because the braced list
  // must hold a single type.
  for (const std::string& linha :
       {std::string("</zera>"), std::string("</linha_dupla>"), "FONTE NORMAL: " + normal + " Colunas",
        reguaDe(p.ColunasFonteNormal()), "<e>EXPANDIDO: " + expandida + " Colunas", reguaDe(p.ColunasFonteExpandida()),
        "</e><c>CONDENSADO: " + condensada + " Colunas", reguaDe(p.ColunasFonteCondensada()),
        std::string("</c><n>FONTE NEGRITO</N>"), std::string("<in>FONTE INVERTIDA</in>"),
        std::string("<S>FONTE SUBLINHADA</s>"), std::string("<i>FONTE ITALICO</i>"), std::string("FONTE NORMAL"),
        std::string("</linha_simples>"), std::string("<n>LIGA NEGRITO"), std::string("<i>LIGA ITALICO"),
        std::string("<S>LIGA SUBLINHADA"), std::string("<c>LIGA CONDENSADA"), std::string("<e>LIGA EXPANDIDA"),
        std::string("</fn>FONTE NORMAL"), std::string("</linha_simples>"),
        std::string("<e><n>NEGRITO E EXPANDIDA</n></e>"), std::string("</fn>FONTE NORMAL"),
        std::string("<in><c>INVERTIDA E CONDENSADA</c></in>"), std::string("</fn>FONTE NORMAL"),
        std::string("</linha_simples>"), std::string("</FB>FONTE TIPO B"), std::string("<n>FONTE NEGRITO</N>"),
        std::string("<e>FONTE EXPANDIDA</e>"), std::string("<in>FONTE INVERTIDA</in>"),
        std::string("<S>FONTE SUBLINHADA</s>"), std::string("<i>FONTE ITALICO</i>"),
        std::string("</FA>FONTE TIPO A"), std::string("</FN>FONTE NORMAL"), std::string("</corte_total>")})
    p.Buffer().push_back(linha);
  // One job: the fonts a line turns on stay on for the lines after it, as the page means.
  p.Imprimir();
}

void TfPrincipal::cbUsarEscPosClick() {
  // Unchecking changes nothing else, so clearing the other box below cannot bounce back through
  // its handler and undo this choice.
  if (!cbUsarEscPos->Checked()) return;
  cbUsarFortes->SetChecked(false);
  // The SAT component is pointed at the extract just chosen; while fSh does not exist, only the
  // boxes change.
  if (fSh != nullptr) fSh->VUDaSAT1.SetExtrato(VUDaSATExtratoESCPOS1.get());
}

void TfPrincipal::cbUsarFortesClick() {
  if (!cbUsarFortes->Checked()) return;
  cbUsarEscPos->SetChecked(false);
  // ConfiguraImpressora reads this same checkbox, so the extract linked here and the one it
  // configures must stay the same pair.
  if (fSh != nullptr) fSh->VUDaSAT1.SetExtrato(VUDaSATExtratoFortes1.get());
}

}  // namespace foundation
