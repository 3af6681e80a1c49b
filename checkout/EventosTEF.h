// How the sale screen answers the TEF component: messages, waits, the simulated coupon's commands
// and state, voucher printing, the input lock, the QR code, the manager's menus and field prompts.
#pragma once

#include <string>
#include <vector>

#include "platform/devices/TVUDaTEFD.h"
#include "platform/rtl/Currency.h"

namespace foundation {
class TfPrincipal;
}
namespace platform::vcl {
class TMemo;
class TButton;
class TPanel;
class TImage;
}

namespace checkout {

// The sale screen's TEF elements, made on the main screen by CriaControlesTEF: the hidden log of
// the coupon commands and vouchers, the hidden "CancelarResp" button, the hidden QR panel.
struct TControlesTEF {
  platform::vcl::TMemo* MemoCupomTEF = nullptr;
  platform::vcl::TButton* bCancelarResp = nullptr;
  platform::vcl::TPanel* pQRCode = nullptr;
  platform::vcl::TImage* imgQRCode = nullptr;
};
inline TControlesTEF ControlesTEF;
void CriaControlesTEF(foundation::TfPrincipal& tela);
// Binds every handler below to the component's events.
void LigaEventosTEF(platform::devices::TVUDaTEFD& tef);

// How long a voucher's "tear off" message stays, in milliseconds.
inline int TempoDestaqueViaMs = 3000;

void VUDaTEFD1AguardaResp(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper);
void VUDaTEFD1ExibeMsg(platform::devices::TVUDaTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                       int& AModalResult);
void VUDaTEFD1ExibeQRCode(const std::string& Dados);
void VUDaTEFD1BloqueiaMouseTeclado(bool Bloqueia, bool& Tratado);
void VUDaTEFD1RestauraFocoAplicacao(bool& Tratado);
void VUDaTEFD1ComandaECF(platform::devices::TVUDaTEFDOperacaoECF Operacao, platform::devices::TVUDaTEFDResp* Resp,
                         int& RetornoECF);
void VUDaTEFD1ComandaECFSubtotaliza(platform::rtl::Currency DescAcre, int& RetornoECF);
void VUDaTEFD1ComandaECFAbreVinculado(const std::string& COO, const std::string& IndiceECF,
                                      platform::rtl::Currency Valor, int& RetornoECF);
void VUDaTEFD1ComandaECFImprimeVia(platform::devices::TVUDaTEFDTipoRelatorio TipoRelatorio, int Via,
                                   const std::vector<std::string>& ImagemComprovante, int& RetornoECF);
void VUDaTEFD1InfoECF(platform::devices::TVUDaTEFDInfoECF Operacao, std::string& RetornoECF);
void VUDaTEFD1AntesFinalizarRequisicao(platform::devices::TVUDaTEFDReq& Req);
void VUDaTEFD1MudaEstadoReq(platform::devices::TVUDaTEFDReqEstado EstadoReq);
void VUDaTEFD1MudaEstadoResp(platform::devices::TVUDaTEFDRespEstado EstadoResp);
void VUDaTEFD1CliSiTefExibeMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                int& ItemSelecionado, bool& VoltarMenu);
void VUDaTEFD1CliDTEFExibeMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                               int& ItemSelecionado, bool& VoltarMenu);
void VUDaTEFD1CliSiTefObtemCampo(const std::string& Titulo, int TamanhoMinimo, int TamanhoMaximo, int TipoCampo,
                                 platform::devices::TVUDaTEFDCliSiTefOperacaoCampo Operacao, std::string& Resposta,
                                 bool& Digitado, bool& VoltarMenu);
void bCancelarRespClick();

// Prints a TEF text on the receipt printer (set up for mode 9), followed by "</pular_linhas>".
void ImprimeTextoTEF(const std::string& texto);
void MostraPainelQRCode();
void OcultaPainelQRCode();

}  // namespace checkout
