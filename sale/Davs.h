// The DAV screen: pre-sale documents (VENDAS with their ITENSVEN items, through Tdmv.cdsDavs) opened,
// filled with items, given a customer, a total discount or surcharge, printed and looked up, all from
// one entry field of product codes and operation codes. Shown modally by "202*"; "98*" closes it.
#pragma once

#include <memory>
#include <string>

#include "platform/data/DataSource.h"
#include "platform/rtl/Currency.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace sale {

struct TFiltroDavs;

class TfDavs : public platform::vcl::TForm {
 public:
  explicit TfDavs(platform::vcl::TComponent* Owner);
  ~TfDavs() override;

  platform::vcl::TEdit *edtCodigoPro, *edtQtde, *edtPreco, *edtTotalItem;
  platform::vcl::TLabel *LbMensagens, *lblCaixa;
  platform::vcl::TDBText* lblTotalPagar;
  platform::vcl::TPanel *shpBalanca, *shpLeitor, *shpGaveta;
  platform::vcl::TImage* imgLogo;
  platform::vcl::TPageControl *pgDavs, *pgItens;
  platform::vcl::TTabSheet *tsDav, *tsItens, *tsPesquisas;
  platform::vcl::TDBGrid *dbgDavs, *dbgItens, *dbgPesqDavs;
  // The period search.
  platform::vcl::TDateTimePicker *edtDe, *edtAte;
  platform::vcl::TEdit *edtCodigo1, *edtNome1, *edtCodigo2, *edtNome2, *edtCodigo3, *edtNome3;
  platform::vcl::TButton *btnPesqData, *btnPesqClie;
  platform::vcl::TLabel* lblQtdeDavs;
  platform::data::TDataSource dsDavs, dsItdv, dsPesqDavs;

  // The discount (above 0 an amount per unit, below 0 a percentage negated) or surcharge the next item
  // takes; both 0 at the show and after each saved item. Money in 4 decimals.
  platform::rtl::Currency nValorDesconto, nValorAcrescimo;
  // The operation of the items typed: "V".
  std::string cOperacao = "V";

  void FormShow();
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  // The entry dispatcher: the screen's codes, else an item of the current DAV.
  void ActGravaVendaExecute();
  void edtCodigoProKeyDown(platform::vcl::Word& Key);
  void edtQtdeKeyDown(platform::vcl::Word& Key);

  // Inserts a new DAV (state 1, "A"): mode "C" for the customer of the identification screen, "A" for
  // the consumer.
  void AbreDav(const std::string& modo);
  // Insert: the identification screen, the salesperson when the store asks for one, then the DAV.
  // False when no DAV was opened.
  bool TeclaInsert(bool presetVendedor);
  // The customer's checks (events, overdue receivables, credit limit, each released by a supervisor)
  // and the customer put on the current DAV.
  void AtribuiCliente(int codigo);
  void InformaCliente();
  // The period search into Tdmp.cdsPesqDavs.
  void ListaDavs(const TFiltroDavs& filtro);
  void btnPesqDataClick();
  // A DAV of the list opened as the current one.
  void AbreDavDaLista();

  // Supervisor releases of a right of USU_PERFIS; the answer is Tdma.lResposta.
  void SolicitaSenhaSupervisor(const std::string& campo, int posicao);
  void AutorizaPorDigital(const std::string& mensagem, const std::string& campo, int posicao);
  void LiberaCapturaDigital();

  void Mensagens(const std::string& texto);
  // Code field cleared and focused, quantity "1", operation "V".
  void LimpaEntrada();
  void AtivaBalanca(const std::string& modo);
  void LePesoBalanca();
  void VUDaBAL1LePeso(double Peso);

  // Item entry: a prefix for the next item or a new item row of cdsItdv left pending; its checks and
  // write; "13*".
  void RegistraItem();
  void GravaItem();
  void ExcluiItem();
  // The item path of the dispatcher (with the state checks unless after "77*").
  void CaminhoItem(bool verificaEstado);

  // Printing ("26*"): text or A4 as the terminal's settings choose.
  void ImprimeDav();
  void ImprimeDavTexto();
  void ImprimeDavA4();
  // Total discount ("15*") and surcharge ("40*").
  void EfetuaDesconto();
  void EfetuaAcrescimo();

  // The current DAV: cdsDavs open on a row.
  static bool DavAberto();
  // The state columns of the current DAV.
  static int Situacao();
  static std::string Status();
  // cdsDavs reopened on the DAV (its stored values and items).
  static void ReabreDav(int numero);

 private:
  void TeclaF8(platform::vcl::Word& Key);
  void TeclaF9();
  void TeclaF12();
  // Some item of the current DAV carries a discount or surcharge (the grid and the current item kept).
  bool ItemComAjuste();
  // The DAV state changed to printed once its print went through.
  void MarcaImpresso();
  void CancelaItemPendente();
  platform::vcl::TLabel* Rotulo(platform::vcl::TWinControl* pai, const char* texto, int x, int y, int w);
  platform::vcl::TEdit* Campo(platform::vcl::TWinControl* pai, const char* nome, int x, int y, int w);
};

inline TfDavs* fDavs = nullptr;

// "202*" on the sale screen: the login, profile 103 and the till checked; the scale switched off while
// the DAV screen is shown (through the right-202 opener), switched on again afterwards.
void ModoDav();

}  // namespace sale
