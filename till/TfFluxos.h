// Withdrawals and supplies: "16*" after a supervisor's release, the entry screen TfFluxos of one new
// CAIXAS row of the logged user (its user fixed), and the signed receipt and the drawer afterwards.
#pragma once

#include "platform/data/DataSource.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace till {

class TfFluxos : public platform::vcl::TForm {
 public:
  explicit TfFluxos(platform::vcl::TComponent* Owner);
  ~TfFluxos() override;

  platform::data::TDataSource dsCaix, dsUsua, dsForm, dsTipo, dsBanc, dsDstd, dsPesqCaix;
  platform::vcl::TButton *btnNovo, *btnDesfazer, *btnGravar, *btnFechar;
  platform::vcl::TPageControl* pgFluxo;
  platform::vcl::TTabSheet *tsDetalhamento, *tsPesquisas;
  // Details of the row of Tdmr.cdsCaix.
  platform::vcl::TDBEdit *edtNumero, *edtData, *edtHora, *edtCodigoUsu, *edtCodigoFor, *edtValor, *edtHistorico,
      *edtConta;
  platform::vcl::TDBLookupComboBox *edtUsuario, *edtForma, *rxTipo, *edtTitular, *rxDestino;
  // Search page: period, store (edtCodigo1, edtNome1), user (edtCodigo2, edtNome2), the withdrawals and
  // supplies found.
  platform::vcl::TDateTimePicker *dtpDe, *dtpAte;
  platform::vcl::TEdit *edtCodigo1, *edtNome1, *edtCodigo2, *edtNome2;
  platform::vcl::TButton *btnPesqUsua, *btnPesqData;
  platform::vcl::TDBGrid* dbgCaixa;

  void FormCreate();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  void btnNovoClick();
  void btnDesfazerClick();
  // Saves the row: the required fields, a value above zero, "Confirma ?"; then kind "E" for a credit
  // and "S" otherwise, a blank account cleared or a given one sending the money to the bank; written
  // at once (iRetorno and lConfirmado on success) and the screen closed. A write whose commit got no
  // answer keeps its row pending in verification (the operator is told once) until the server answers.
  void btnGravarClick();
  void btnFecharClick();
  void btnPesqFormClick();
  void btnPesqUsuaClick();
  void btnPesqDataClick();
  void edtCodigo1KeyDown(platform::vcl::Word& Key);
  void edtCodigo2KeyDown(platform::vcl::Word& Key);
  void edtHistoricoKeyDown(platform::vcl::Word& Key);
  void dbgCaixaDblClick();

 private:
  bool Editando() const;
  void HabilitaBotoes(bool editando);
  void PesquisaFluxo();
  // The two lines on the pole display (line 2 only when not empty), when a display is configured.
  void MostraDisplay(const std::string& linha1, const std::string& linha2);
};

// "16*": the release (the operator holding right 155, the supervisor right 161), the entry screen
// (right 199), then the receipt of the movement saved and, with GAVETA "SIM", the drawer. While an
// earlier movement waits for the server (Tdmr::AcertaMovimento) no new one is entered.
void SangriaSuprimento();

// The receipt of a movement that waited for the server and has just been written (Tdmr's cdsCaix on
// its row), printed as "16*" prints it; the drawer is not opened by itself meanwhile.
void ImprimeMovimentoGravadoDepois();

}  // namespace till
