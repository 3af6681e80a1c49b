// The payment screen F6 opens: one payment line of the open sale per opening (Tdmv.cdsFisa), its
// form, plan, value, amount received and change and, for a card paid on a POS machine, the machine,
// authorisation code and NSU, fetched from the POS through the Integrador on the terminals that
// report their card payments. Enter in the observation saves the line (FIN_STATUS "N") and closes
// the screen with uFuncoes::lConfirmado true. A POS payment is written on its line before it is
// announced to the Integrador; an unconfirmed line so written is not dropped by the next opening but
// asked of the Integrador by its id, and charged again only when the Integrador says it was not.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/Currency.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace platform::data {
class TDataSource;
}

namespace foundation {
class TfPrincipal;
}

namespace checkout {

class TfFinanceVendas : public platform::vcl::TForm {
 public:
  explicit TfFinanceVendas(platform::vcl::TComponent* Owner);
  ~TfFinanceVendas() override;

  platform::vcl::TDBEdit *edtCodigoFpg, *edtDescricaoFormaPagamento, *edtCodigoPlp, *edtDescricaoPlanoPagamento;
  platform::vcl::TDBEdit *edtVlrFPG, *edtVlrRecebido, *edtVlrTroco, *edtCodigoMaq, *edtDescricaoMaquinetaPOS;
  platform::vcl::TDBEdit *edtCodigoAutorizacao, *edtNumAutorizacaoCartaoPOS, *edtIdentificador, *edtObs;
  platform::vcl::TDBGrid* dbgFormasPagamento;
  platform::vcl::TLabel *lblTotalPagar, *lblSaldoRestante, *LblMensagens;
  platform::vcl::TStatusBar *sbMensagensCabecalho, *sbMensagensRodape;

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);

  // Enter in the fields (the focus has already moved on to the next field when these run).
  void edtCodigoFpgKeyDown(platform::vcl::Word& Key);
  void edtCodigoPlpKeyDown(platform::vcl::Word& Key);
  void edtCodigoMaqKeyDown(platform::vcl::Word& Key);
  void edtObsKeyDown(platform::vcl::Word& Key);
  // The change while the amount received is typed.
  void edtVlrRecebidoChange();

  // The screen's current Integrador payment id (of the POS payment being announced).
  int IdIntegrador() const { return idIntegrador_; }

  // The Integrador messages of the line being entered. Exchange errors (no answer within the
  // client's time-out) are raised; a store without a validator key raises before anything is sent.
  // True when the Integrador gave an id (FIN_IDPAGAMENTO, FIN_NOSSOIDPAGAMENTO set; the line is
  // written with our id before the request is sent, and with the Integrador's once it answers).
  bool EnviaPagamentoIntegrador();
  // True when the POS data of the id came (card fields and NSU written); the POS amount is kept and
  // the line cannot be saved while it differs from the line's value.
  bool CarregaDadosPos(int id);
  // True when the validator took the line's card data.
  bool EnviaStatusPagamento(int id);

  // The pieces of the screen's work, in the order they happen.
  void NovoPagamento();
  void GravaPagamento();
  void CancelaPagamento();
  bool ValidaFormaValor(int forma, platform::rtl::Currency valor);
  void HabilitaNsu(bool habilita);
  void HabilitaMaquineta(bool habilita);
  void AplicaCorFundo();
  void Mensagens(const std::string& texto, const std::string& prompt);
  void SolicitaSupervisor(const std::string& campo, int posicao);

 private:
  // The POS fields of a card paid on a POS: all on an Integrador terminal, the NSU alone on an NFC-e
  // terminal that asks for it (sPosNsu "S"), none otherwise.
  void HabilitaCamposPos();
  // Card fields of a form that is not a card cleared.
  void LimpaCamposPos();
  // The unconfirmed POS line in hand taken up in edit, its payment asked of the Integrador by its id
  // (with the POS load on): charged, the line holds what the POS reported; no answer, it stays as it
  // is. False when the Integrador reports the charge as not made: the line is then deleted.
  bool RetomaPagamento();
  // The line in edit posted, written and taken up in edit again; false when the write was refused
  // (the line's changes are then gone).
  bool GravaLinha();
  bool Editando() const;
  void Foca(platform::vcl::TControl* controle);

  std::unique_ptr<platform::data::TDataSource> dsFisa_, dsForm_;
  int idIntegrador_ = 0;
  // The amount the POS reported for the current id; set only after a POS load.
  bool temValorPos_ = false;
  platform::rtl::Currency valorPos_;
};

inline TfFinanceVendas* fFinanceVendas = nullptr;

// The sale screen's grid of the sale's payment lines (dbgFinanceiro), even rows coloured as the
// payment screen's forms; a double click on a line's status flips it ("S" to "N", anything else to
// "S") and writes it, once a supervisor with right 52 releases it.
void LigaGradePagamentos(foundation::TfPrincipal& principal);

}  // namespace checkout
