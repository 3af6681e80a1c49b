// The main block of the program.
#include "app/Inicio.h"

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/os/SingleInstance.h"
#include "platform/report/Impressao.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TelasQt.h"
#include "checkout/AdmSAT.h"
#include "checkout/AdmTEF.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/FinalizaVenda.h"
#include "checkout/PosVenda.h"
#include "sale/InstalaVenda.h"
#include "sale/Tdmv.h"
#include "sale/TfPesquisas2.h"
#include "till/BaixaTitulos.h"
#include "till/InstalaListagens.h"
#include "till/InstalaMovimentos.h"
#include "till/TdmRV.h"
#include "till/TdmRela.h"
#include "till/core/Caixa.h"
#include "till/core/Tdmr.h"

namespace app {

using namespace foundation;

namespace {
// The pointer is assigned after the constructor returns, so code running inside that constructor
// still finds the previous value. If the constructor throws, the name is not reported, and
// registra has heard just the modules completed before it.
template <class T>
void Cria(T*& variavel, const char* nome, const std::function<void(const std::string&)>& registra) {
  variavel = new T();
  // The callback is optional: an empty std::function would throw if it were called.
  if (registra) registra(nome);
}
template <class T>
void CriaForm(T*& variavel, const char* nome, const std::function<void(const std::string&)>& registra) {
  variavel = new T(nullptr);
  if (registra) registra(nome);
}
template <class T>
void Libera(T*& variavel) {
  delete variavel;
  variavel = nullptr;
}
}  // namespace

// The notice callback is set before the first module is built, so it is already in place while the
// constructors run.
void CriaModulos(const std::function<void(const std::string&)>& registra) {
  // What the data modules tell the operator goes to the information box.
  AvisoOperador = [](const std::string& texto) { uFuncoes::MostraMensagem(texto, 2); };
  Cria(dmCon, "TdmCon", registra);
  Cria(dmp, "Tdmp", registra);
  Cria(dmb, "Tdmb", registra);
  Cria(dmc, "Tdmc", registra);
  Cria(sale::dmv, "Tdmv", registra);
  Cria(till::core::dmr, "Tdmr", registra);
  Cria(till::dmRela, "TdmRela", registra);
  Cria(till::dmRV, "TdmRV", registra);
  Cria(dma, "Tdma", registra);
  Cria(dmBin, "TdmBin", registra);
  Cria(fSh, "TfSh", registra);
  CriaForm(fPrincipal, "TfPrincipal", registra);
  // Runs as soon as the main screen exists, because the installers take it by reference. The two
  // message boxes and the search screen are still to be created, so an installer may store code
  // that uses them but must not use them right away.
  InstalaGanchos(*fPrincipal);
  CriaForm(FCaixaDialogo, "TFCaixaDialogo", registra);
  CriaForm(FCaixaMensagem, "TFCaixaMensagem", registra);
  CriaForm(sale::fPesquisas2, "TfPesquisas2", registra);
}

void InstalaGanchos(TfPrincipal& principal) {
  // The reports' preview and print dialog on the screens.
  platform::report::DefinirTelasImpressao(platform::vcl::TelasQt<platform::report::TTelasImpressao>());
  // The till's and the sale's installers join here as those layers come.
  till::core::InstalaCaixa(principal);
  sale::InstalaVenda(principal);
  checkout::InstalaTEF(principal);
  checkout::InstalaNFCe(principal);
  checkout::InstalaPosVenda(principal);
  checkout::InstalaSAT(principal);
  checkout::InstalaFinalizacao(principal);
  till::InstalaMovimentos(principal);
  till::InstalaBaixas(principal);
  till::InstalaListagens(principal);
}

void LiberaModulos() {
  // Closed while the screens and the other modules are still alive, so whatever the closing sets
  // off can reach them. The null test covers a call made before the sale module was created.
  if (sale::dmv != nullptr) sale::dmv->cdsSaia.Close();
  Libera(sale::fPesquisas2);
  Libera(FCaixaMensagem);
  Libera(FCaixaDialogo);
  Libera(fPrincipal);
  Libera(fSh);
  Libera(dmBin);
  Libera(dma);
  Libera(till::dmRV);
  Libera(till::dmRela);
  Libera(till::core::dmr);
  Libera(sale::dmv);
  Libera(dmc);
  Libera(dmb);
  Libera(dmp);
  Libera(dmCon);
  // Dropped after the last module is deleted, so the destructors above still find it set.
  AvisoOperador = nullptr;
  uFuncoes::ClearProgramTexts();
}

int ExecutaPrograma(platform::os::SingleInstance& instancia) {
  using namespace platform::vcl;
  // Taken before anything is created: a refused second instance returns with no modules to free
  // and no lock to release.
  if (!instancia.TryAcquire("Lumivendo-e")) {
    Application->MessageBox("Já existe um Lumivendo-e em execução.", "Lumivendo-e", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  Application->SetTitle("Lumivendo-e");
  CriaModulos();
  Application->SetMainForm(fPrincipal);
  Application->Run();
  // The modules go before the lock is released, so a new instance cannot start while this one is
  // still shutting down.
  LiberaModulos();
  instancia.Release();
  return 0;
}

}  // namespace app
