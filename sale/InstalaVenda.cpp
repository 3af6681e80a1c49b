/*
 * Joins the sale to the main screen by filling its registries of codes, item path and keys and by
 * setting its hooks, after which control reaches the sale through those callbacks alone. Handlers
 * that were there before are captured and still called where the sale does not answer itself. The
 * callbacks that touch the sale's data module test it when they run, since it may be absent. The
 * pending sale found at login also sets the simulated register state.
 */
#include "sale/InstalaVenda.h"

#include "foundation/TdmCon.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "sale/BalancaVenda.h"
#include "sale/EdicoesVenda.h"
#include "sale/EntregasVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/OperacoesVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/RegistroItem.h"
#include "sale/Tdmv.h"
#include "sale/TfPesquisas2.h"

namespace sale {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// Only a sale with items puts the register in tpsVenda. A pending sale without items is still
// opened in cdsSaia, but the state stays free and the answer is false.
bool ReabreVendaPendente(int loja, int usuario, double data) {
  int numero = PesquisaVendas(FiltroVendasPendentes(loja, usuario, data));
  if (numero <= 0) {
    estadoSimuladoEcf = tpsLivre;
    return false;
  }
  uf::AbreCdsParametro(dmv->cdsSaia, std::to_string(numero), "SDA_NUMERO", "I");
  bool itens = !dmv->cdsItsa.IsEmpty();
  estadoSimuladoEcf = itens ? tpsVenda : tpsLivre;
  return itens;
}

void InstalaVenda(foundation::TfPrincipal& principal) {
  foundation::TOperacoesPrincipal& op = principal.Operacoes;
  for (const TOperacaoVenda& o : OperacoesVenda()) {
    // A prefix code is registered as it stands and its action takes the typed text. An exact code
    // is skipped when already taken, and its action is handed the code itself.
    if (o.Prefixo) {
      op.RegistraPrefixo(o.Codigo, o.Acao);
    } else if (!op.TemCodigo(o.Codigo)) {
      op.RegistraCodigo(o.Codigo, [acao = o.Acao, codigo = o.Codigo] { acao(codigo); });
    }
  }
  op.RegistraItem(CaminhoItem);
  // A lost server is said once on the footer; when it answers again the item in flight is settled.
  if (foundation::dmCon != nullptr) {
    foundation::dmCon->AvisoConexao = [&principal](const std::string& texto) { principal.EscreveRodape(texto); };
    foundation::dmCon->AoReconectar = [] { ServidorDisponivel(); };
  }
  // One handler serves all these keys and tells them apart by the key it receives.
  for (Word tecla : TeclasVenda()) op.RegistraTecla(tecla, TeclaVenda);
  principal.edtQtde->OnKeyDown = [](TComponent*, Word& Key, TShiftState) { edtQtdeKeyDown(Key); };
  InstalaEntregas(principal);
  InstalaPesquisaVendas(principal);
  // The items grid shows the sale in hand, quantities and prices in the store's decimals.
  if (dmv != nullptr) LigaGradeItens(principal);

  foundation::TGanchosPrincipal& g = principal.Ganchos;
  g.ReabreVendaPendente = [](int loja, int usuario, platform::rtl::TDateTime data) {
    return ReabreVendaPendente(loja, usuario, data);
  };
  g.FormatosItens = [](const std::string& qtde, const std::string& preco) {
    if (dmv != nullptr) dmv->FormatosItens(qtde, preco);
  };
  // The login's user search.
  g.PesquisaCadastro = [](std::string& codigo) {
    int escolhido = 0;
    std::string nome;
    if (!TfPesquisas2::Pesquisa(escolhido, nome)) return false;
    codigo = std::to_string(escolhido);
    return true;
  };
  // The earlier hook is captured before being replaced, since "CAIXA" is still answered by it.
  // "FINA" gives cdsFina, and any other type gives the sale's own dataset.
  g.DataSetDesfeito = [outro = g.DataSetDesfeito](const std::string& tipo) -> platform::data::TClientDataSet* {
    if (tipo == "FINA") return dmv != nullptr ? &dmv->cdsFina : nullptr;
    if (tipo != "CAIXA") return dmv != nullptr ? &dmv->cdsSaia : nullptr;
    return outro ? outro(tipo) : nullptr;
  };

  // A configured scale is switched on once the screen has read its settings on its first show.
  principal.OnShow = [anterior = principal.OnShow](TComponent* Sender) {
    if (anterior) anterior(Sender);
    // Trimmed and in upper case, so " nao " also counts as no scale.
    std::string modelo = platform::rtl::UpperCase(platform::rtl::Trim(uf::sModeloBalanca));
    if (!modelo.empty() && modelo != "NENHUMA" && modelo != "NAO") AtivaBalanca("A");
  };
}

}  // namespace sale
