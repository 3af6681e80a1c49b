// The payment screen of a receivables settlement: the chosen instalments' value and interest, a
// discount on the interest (within the operator's limits or by a supervisor's release), up to four
// payment lines that must add up to the net amount, the amount handed over and the change, on the
// payment record Tdmv.cdsFina. Enter in the observation confirms (uFuncoes::lConfirmado), F6 cancels.
#pragma once

#include <string>

#include "platform/data/DataSource.h"
#include "platform/rtl/Currency.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace till {

class TfFinanceCR : public platform::vcl::TForm {
 public:
  explicit TfFinanceCR(platform::vcl::TComponent* Owner);
  ~TfFinanceCR() override;

  platform::data::TDataSource dsFina;
  platform::vcl::TDBEdit *edtVlrDocumentos, *edtVlrJuros, *edtVlrDesconto, *edtVlrTotal;
  platform::vcl::TDBEdit *edtCodigoFor[4], *edtFormaPag[4], *edtValor[4];
  platform::vcl::TDBEdit *edtObs, *edtVlrRecebido, *edtVlrTroco;
  platform::vcl::TLabel *lblUsuario, *lblMensagem;
  platform::vcl::TImage* imgLogo;

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  // Enter on a form code (n from 1): an unknown form is refused and the code cleared.
  void edtCodigoForKeyDown(int n, platform::vcl::Word& Key);
  void edtVlrRecebidoChange();

  // The record in edit, line 1 the net amount in cash, the other lines empty.
  void IniciaValores();
  // One line: an amount above 0 needs a form; a form needs an amount above 0 (no message).
  bool ValidaParcela(int codigo, platform::rtl::Currency valor);
  // Checks the lines, their sum against the net amount, the amount handed over and the discount's
  // release; confirmed or not, the screen closes, but for a sum that differs or too little handed
  // over, which keep it open.
  void ConfirmaRecebimento();
  void CancelaRecebimento();
  // Line 1 on the message label without a pole display, otherwise both lines on the display.
  void EscreveMensagem(const std::string& linha1, const std::string& linha2);

 private:
  // A prompt on entering a field: sent unless the display model is "DISNENHUM".
  void Prompt(const std::string& linha1, const std::string& linha2);
  // Whether the discount needs a supervisor; the percentage and the limit field in Tdma.
  bool DescontoPrecisaLiberacao();
  bool LiberaDesconto();
  platform::rtl::Currency Campo(const char* nome) const;
};

inline TfFinanceCR* fFinanceCR = nullptr;

// The supervisor who released the last confirmed payment's discount; 0 when none was needed.
inline int iUsuarioDesconto = 0;

}  // namespace till
