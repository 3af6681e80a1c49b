#include "checkout/AdmSAT.h"

#include "foundation/TfPrincipal.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

namespace checkout {

using platform::vcl::TMemo;

void CriaControlesSAT(foundation::TfPrincipal& tela) {
  auto memo = [&tela](const char* nome) {
    auto* m = new TMemo(&tela, tela.AbaConfig);
    m->SetName(nome);
    m->SetReadOnly(true);
    m->Hide();
    return m;
  };
  ControlesSAT = {memo("mVendaEnviar"), memo("mRecebido"), memo("mCancelamentoEnviar")};
}

void MostraXML(const std::string& xml, TMemo* viewer) {
  const std::string arquivo = platform::rtl::ExecFolder(platform::rtl::ParamStr0()) + viewer->Name() + "-temp.xml";
  platform::rtl::SaveFileAtomic(arquivo, xml);
  std::string conteudo;
  platform::rtl::LoadFileBytes(arquivo, conteudo);
  viewer->SetText(conteudo);
}

void InstalaSAT(foundation::TfPrincipal& principal) { CriaControlesSAT(principal); }

}  // namespace checkout
