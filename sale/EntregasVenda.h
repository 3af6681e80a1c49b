// The home deliveries of a sale: the deliveries tab of the sale screen (the rows of the sale in hand,
// Tdmv.cdsEnde), its delivery ticket on the receipt printer, and the codes that finish, cancel or print
// the delivery of any sale by its number without touching the sale in hand.
#pragma once

#include <string>

#include "platform/data/DataSource.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace foundation {
class TfPrincipal;
}
namespace platform::data {
class TDataSet;
}

namespace sale {

// The controls of the tab AbaEntregas, owned by the main screen, bound to Tdmv.cdsEnde through dsEnde.
class TAbaEntregas : public platform::vcl::TComponent {
 public:
  explicit TAbaEntregas(foundation::TfPrincipal& tela);
  ~TAbaEntregas() override;

  platform::data::TDataSource dsEnde;
  platform::vcl::TDBEdit *edtNumeroEE, *edtDataLancEE, *edtHoraLancEE, *edtCodigoLojEE, *edtCodigoPreEE,
      *edtPrestadorEE, *edtNomeClienteEE, *edtEnderecoEntregaEE, *edtNumEndEE, *edtCompl_EnderecoEE, *edtBairroEE,
      *edtCidadeEE, *edtUFEE, *edtFoneEE, *edtDtEntregaEE, *edtHoraEntregaEE, *edtSituacaoEntrega, *edtObsEntregaEE;
  platform::vcl::TButton *btnNovoEE, *btnAlterarEE, *btnExcluirEE, *btnDesfazerEE, *btnGravarEE, *btnImprimirEE,
      *btnFecharEE;

  // Browsing (off): Nova, Alterar, Excluir, Imprimir and Fechar; editing (on): Desfazer and Gravar. The
  // focus goes to the delivery person's code.
  void HabilitaBotoesEntrega(bool edicao);
  void btnNovoEEClick();
  void btnAlterarEEClick();
  void btnExcluirEEClick();
  void btnDesfazerEEClick();
  void btnGravarEEClick();
  void btnImprimirEEClick();
  void btnFecharEEClick();
  void edtSituacaoEntregaKeyDown(platform::vcl::Word& Key);
  void edtObsEntregaEEKeyDown(platform::vcl::Word& Key);

 private:
  foundation::TfPrincipal& tela_;
};

// The tab of the main screen, once InstalaEntregas made it.
TAbaEntregas* AbaEntregas();
void InstalaEntregas(foundation::TfPrincipal& tela);

// 70*: the deliveries tab of the sale in hand (a logged user, a terminal not for sale only).
void AbreEntregas();
// Two copies of the delivery ticket of the current row of entrega, with the logged store's lines; a
// printer failure is told and ends the printing.
void ImprimeEntrega(platform::data::TDataSet& entrega);
// 71*n, 72*n, 75*n: the first delivery of sale n (n from the fourth character of the text) finished,
// cancelled or printed again.
void FinalizaEntrega(const std::string& texto);
void CancelaEntrega(const std::string& texto);
void ReimprimeEntrega(const std::string& texto);

}  // namespace sale
