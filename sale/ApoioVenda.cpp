#include "sale/ApoioVenda.h"

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSenha2.h"
#include "foundation/TfSh.h"
#include "platform/rtl/System.h"
#include "foundation/uFuncoes.h"
#include "sale/Tdmv.h"

namespace sale {

namespace uf = foundation::uFuncoes;
using foundation::dma;

foundation::TfPrincipal& Tela() { return *foundation::fPrincipal; }

void Mensagem(const std::string& linha1, const std::string& linha2) { Tela().Mensagens(linha1, linha2); }

void Foca(platform::vcl::TControl* controle) {
  if (controle->CanFocus()) controle->SetFocus();
}

void DisplayCentralizado(const std::string& linha1, const std::string& linha2) {
  foundation::TfSh* sh = foundation::fSh;
  if (sh == nullptr || !foundation::TfSh::DisplayConfigurado()) return;
  auto centro = [sh](const std::string& t) {
    int folga = sh->VUDaDIS1.Colunas - platform::rtl::Length(t);
    return folga > 1 ? std::string(static_cast<std::size_t>(folga / 2), ' ') + t : t;
  };
  sh->MensagemDisplay(centro(linha1), centro(linha2));
}

bool UsuarioLogado() { return dma != nullptr && dma->UsuarioLogado(); }

bool TemDireitoUsuario(int posicao) {
  return UsuarioLogado() && uf::TemDireito(dma->cdsLogin.FieldByName("USU_PERFIS").AsString(), posicao);
}

void LiberaDireito(const std::string& textoDigital, const std::string& textoSenha, const std::string& segundaLinha,
                   int posicao) {
  if (uf::sBiometria == "SIM") {
    Tela().AutorizaPorDigital(textoDigital, "USU_PERFIS", posicao);
    return;
  }
  if (!textoSenha.empty()) Mensagem(textoSenha, segundaLinha);
  Tela().SolicitaSenhaSupervisor("USU_PERFIS", posicao);
}

bool LiberaDesconto(platform::rtl::Currency percentual) {
  dma->nDesconto = percentual;
  dma->sCampo = "USU_PERCDESCPDV";
  dma->lResposta = false;
  foundation::TfSenha2* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 199);
  return dma->lResposta;
}

bool VendaEmMaos() { return dmv != nullptr && dmv->cdsSaia.Active() && !dmv->cdsSaia.IsEmpty(); }

bool VendaPendente() { return VendaEmMaos() && dmv->cdsSaia.FieldByName("SIT_CODIGO").AsInteger() == 1; }

bool EmiteNfce() { return uf::lEmissaoNfce || uf::sEmissor == "NFCE"; }

}  // namespace sale
