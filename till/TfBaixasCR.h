// The first screen of a receivables settlement: the customer, the customer's open (or settled)
// instalments with the interest due at the screen's monthly rate, which of them are paid, and the
// payment record (Tdmv.cdsFina) and list of numbers (sTitulosSelecionados) handed to the payment
// screen.
#pragma once

#include <string>

#include "platform/data/DataSource.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace till {

// The interest of an instalment: open ("A") and due on or before hoje, simple interest of the monthly
// rate (percent) over 30-day months for the days overdue, in floating point with nothing rounded. Any
// other instalment carries 0.
double JurosTitulo(const std::string& situacao, platform::rtl::Currency valor,
                                    platform::rtl::Currency taxaMensal, platform::rtl::TDateTime vencimento,
                                    platform::rtl::TDateTime hoje);

class TfBaixasCR : public platform::vcl::TForm {
 public:
  explicit TfBaixasCR(platform::vcl::TComponent* Owner);
  ~TfBaixasCR() override;

  platform::data::TDataSource dsBaix;
  platform::vcl::TEdit *edtCodigoCli, *edtNomeCliente, *edtJurosMensal;
  platform::vcl::TButton* btnPesqClie;
  platform::vcl::TComboBox* edtSituacao;
  platform::vcl::TCheckBox* cbSelecao;
  platform::vcl::TDBGrid* dbgReceber;
  platform::vcl::TDBNavigator* dbnReceber;
  // "[ Totalização ]": TODOS and SELECIONADOS, without interest, interest, to pay.
  platform::vcl::TLabel *lblVlrDoc, *lblVlrJuros, *lblVlrTotal, *lblVlrDocS, *lblVlrJurosS, *lblVlrTotalS;

  // Totals of all listed rows and of the selected ones, money.
  double nVlrDoc = 0, nVlrJuros = 0, nVlrTotal = 0, nVlrDocS = 0, nVlrJurosS = 0, nVlrTotalS = 0;

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  void btnPesqClieClick();
  void edtCodigoCliKeyDown(platform::vcl::Word& Key);
  void edtJurosMensalKeyDown(platform::vcl::Word& Key);
  void cbSelecaoClick();
  void dbgReceberDblClick();
  void dbgReceberKeyDown(platform::vcl::Word& Key);
  void dbgReceberTitleClick(int coluna);

  // The customer's receivables of the kind chosen ("ABERTOS": open, of the cash, cheque, post-dated
  // cheque, finance and promissory classes; "BAIXADOS": settled, any form) into Tdmp.cdsPesqBaix, by
  // entry date, then the working list.
  void CarregaTitulos();
  // Tdmp.cdsBaix rebuilt from Tdmp.cdsPesqBaix (created on first use), every row selected unless store
  // profile 179 is "N", the interest at the screen's rate, and the totals.
  void MontaListaTitulos();
  // The selected totals over the selected open rows (their count in iRetorno).
  void TotalizaSelecionados();
  // F7, Enter or a double click: the current open row selected or not; a settled row is refused.
  void MarcaTitulo();
  // The box "Selecionar Todos": every row selected or none; refused when a settled row is listed.
  void MarcaTodos(bool selecionar);
  // The numbers of the selected open rows into sTitulosSelecionados and the payment record into
  // Tdmv.cdsFina; false (with the operator told) when there is nothing to pay.
  bool PreparaRecebimento();
  // The pole display, when one is configured.
  void MostraDisplay(const std::string& linha1, const std::string& linha2);

 private:
  // The rate field as a number with the decimal comma; 0 when it is none or not above 0.
  platform::rtl::Currency Taxa() const;
  double JurosDaLinha() const;
  void EscreveTotais();
  void MostraTotais(double doc, double juros, double total, const char* separador);
  void PagaSelecionados();
  void AlteraJuros();
  bool ListaCriada() const;
};

inline TfBaixasCR* fBaixasCR = nullptr;

}  // namespace till
