// The administration of the SAT or MF-e device on the main screen's configuration tab: the
// "Ativações" menu of device commands, the network page of the device, the software house's link
// code, the log and XML pages the commands and documents are shown on; and the operation codes 301*
// (an MF-e activated through the vendor's Integrador.dll) and 26* (the Integrador's answer of a
// session). Command answers reach the log page through the devices module's log handler.
#pragma once

#include <string>

namespace foundation {
class TfPrincipal;
}
namespace platform::vcl {
class TButton;
class TMemo;
class TPageControl;
class TPopupMenu;
class TTabSheet;
}

namespace checkout {

// Made on the configuration tab by CriaControlesSAT: the page "Métodos" with the tool button
// "Ativações" and its menu popSat, "Limpar Retornos"; the pages "Log de Comandos" (the main
// screen's mLog and its status bar, moved there), "XML Gerado" (the CF-e to send), "XML Recebido"
// (the one the device answered), "XML Cancelamento" and "XML Rede"; the link code's buttons on the
// page "Assinatura Digital". The memos are read-only: what is sent is what was built, never an edited text.
struct TControlesSAT {
  platform::vcl::TMemo* mVendaEnviar = nullptr;
  platform::vcl::TMemo* mRecebido = nullptr;
  platform::vcl::TMemo* mCancelamentoEnviar = nullptr;
  platform::vcl::TMemo* mRede = nullptr;
  platform::vcl::TPageControl* pgRetornos = nullptr;
  platform::vcl::TTabSheet *tsMetodos = nullptr, *tsLog = nullptr, *tsXMLGerado = nullptr, *tsXMLRecebido = nullptr,
                           *tsXMLCancelamento = nullptr, *tsXMLRede = nullptr;
  platform::vcl::TPopupMenu* popSat = nullptr;
  platform::vcl::TButton *tbAtivacoes = nullptr, *btnLimpar = nullptr, *btnCriarAssinatura = nullptr,
                         *btnCopiar = nullptr;
};
inline TControlesSAT ControlesSAT;
void CriaControlesSAT(foundation::TfPrincipal& tela);

// Writes the XML (replacing any earlier content) to a file in the program's folder named after the
// viewer + "-temp.xml", and shows that file in the viewer. A file that cannot be written raises.
void MostraXML(const std::string& xml, platform::vcl::TMemo* viewer);

// The menu's items. The commands that change the device (activation, certificate, signature,
// blocking, the activation code, the software update and the network) need the logged user's right
// 53; the consultations, the end-to-end test and the logs are open. Errors reach the application's
// handler; answers go to the log page.
void AtivarSAT1Click();
void ComunicarCertificado1Click();
void AssociarAssinatura1Click();
void BloquearSAT1Click();
void DesbloquearSAT1Click();
void rocaCdigodeAtivao1Click();
void ConsultarStatusOperacional1Click();
void ConsultarSAT1Click();
void ConsultarNumeroSesso1Click();
void AtualizarSoftwareSAT1Click();
void LerXMLInterfaceRede1Click();
void GerarXMLInterfaceRede1Click();
void ConfigurarInterfaceRede1Click();
void esteFimaFim1Click();
void ExtrairLogs1Click();
void Limpar1Click();
// "Limpar Retornos": the log and the generated and cancellation memos emptied.
void btnLimparClick();

// The network page and the SAT component's Rede, both ways; the groups of the chosen interface and
// network kind shown, the others hidden.
void MostraConfiguracaoRede();
void LeConfiguracaoRede();
void rgRedeTipoInterClick();
void rgRedeTipoLanClick();

// The link code: the software house's and the store's CNPJs signed (SHA-256, RSA) with the
// certificate of the settings, in Base64, into the memo "Código de Vinculação:"; "Copiar" puts the
// memo on the clipboard.
void AplicaConfiguracaoAssinatura();
void btnCriarAssinaturaClick();
void btnCopiarClick();

// The NF-e component's log handler: each line on the log page, left unhandled (an error the
// component reports still raises).
void DUZaZIv1GerarLog(const std::string& linha, bool& tratado);

// 301* (for a logged user holding right 53, as "Ativar SAT") and 26*.
void AtivaMFe();
void ConsultaSessaoIntegrador();

// The SAT part of the main screen (app/ calls it after the card payments' installer): the pages, the
// menu and the two operation codes.
void InstalaSAT(foundation::TfPrincipal& principal);

}  // namespace checkout
