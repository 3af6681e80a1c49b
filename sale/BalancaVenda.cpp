/*
 * Drives a single scale object, configured from the settings held in uFuncoes. AtivaBalanca
 * switches it on through LigaBalanca with VUDaBAL1LePeso as the handler; LePesoBalanca then just
 * asks for a weight, and the answer arrives in that handler, which fills the quantity field. The
 * object holds one handler, so the latest LigaBalanca call decides who receives the weights.
 */
#include "sale/BalancaVenda.h"

#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"

namespace sale {

using platform::devices::TVUDaBAL;
using platform::devices::TVUDaBALModelo;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

TVUDaBAL& VUDaBAL1() {
  static TVUDaBAL balanca;
  return balanca;
}

TVUDaBALModelo ModeloBalanca(const std::string& nome) {
  using enum TVUDaBALModelo;
  static const std::pair<const char*, TVUDaBALModelo> kModelos[] = {
      {"FILIZOLA", balFilizola}, {"TOLEDO", balToledo}, {"URANO", balUrano},     {"TOLEDO2180", balToledo2180},
      {"LUCASTEC", balLucasTec}, {"MAGNA", balMagna},   {"MAGELLAN", balMagellan}, {"DIGITRON", balDigitron}};
  // The match is exact, so "toledo" in small letters gives balNenhum.
  for (const auto& [texto, modelo] : kModelos)
    if (nome == texto) return modelo;
  return balNenhum;
}

bool LigaBalanca(std::function<void(double, const std::string&)> leitura) {
  TVUDaBAL& bal = VUDaBAL1();
  try {
    // An active scale is switched off before its settings change, and Ativar comes last, once port
    // and handler are set. Settings that are not numbers fall back to 8 data bits, 9600 baud and 0
    // for the others.
    if (bal.Ativo()) bal.Desativar();
    bal.SetModelo(ModeloBalanca(uf::sModeloBalanca));
    platform::devices::TVUDaBALSerial& s = bal.Serial();
    s.HandShake = rtl::StrToIntDef(uf::sHandshakingBalanca, 0);
    s.Parity = rtl::StrToIntDef(uf::sParidadeBalanca, 0);
    s.Stop = rtl::StrToIntDef(uf::sStopBitsBalanca, 0);
    s.Data = rtl::StrToIntDef(uf::sDataBitsBalanca, 8);
    s.Baud = rtl::StrToIntDef(uf::sBaudRateBalanca, 9600);
    bal.SetPorta(uf::sPortaBalanca);
    bal.OnLePeso = std::move(leitura);
    bal.Ativar();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void AtivaBalanca(const std::string& modo) {
  TVUDaBAL& bal = VUDaBAL1();
  if (modo == "D") {
    if (bal.Ativo()) bal.Desativar();
    return;
  }
  foundation::TfPrincipal& tela = Tela();
  if (LigaBalanca(VUDaBAL1LePeso)) {
    tela.AcendeIndicador("BALANCA", true);
  } else {
    tela.LbMensagens->SetCaption("BALANÇA não Inicializada");
    tela.AcendeIndicador("BALANCA", false);
    Foca(tela.edtCodigoPro);
  }
}

void LePesoBalanca() {
  if (uf::sModeloBalanca == "NAO") return;
  VUDaBAL1().LePeso(2000);
}

void VUDaBAL1LePeso(double Peso, const std::string& /*Resposta*/) {
  foundation::TfPrincipal& tela = Tela();
  // Zero and negative weights both take the second branch, so an earlier quantity does not stay in
  // the field.
  if (Peso > 0) {
    std::string texto = rtl::FormatFloat("##0.000", Peso);
    tela.edtQtde->SetText(texto);
    Mensagem("PESO: " + texto);
  } else {
    Mensagem("NENHUM PESO encontrado na balança");
    tela.edtQtde->SetText("1");
  }
  Foca(tela.edtCodigoPro);
}

}  // namespace sale
