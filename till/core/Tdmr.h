// Till movements data module: the till rows of CAIXAS, the card rows of receivable receipts in TEFCXA,
// and the commands that run the receivable procedures, all on the central connection.
#pragma once

#include <functional>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Query.h"

namespace till::core {

class Tdmr {
 public:
  Tdmr();
  ~Tdmr();
  Tdmr(const Tdmr&) = delete;
  Tdmr& operator=(const Tdmr&) = delete;

  // One CAIXAS row by the parameter CXA_NUMERO (null: no row, to append one). A new row starts with
  // CXA_NUMERO -1; when it is applied it takes the next GEN_NUMEROCXA (also left in iRetorno), CXA_DOC
  // "C" + that number and CXA_VALORDOC = CXA_VALORPAGO. A refused apply stores nothing and keeps the
  // row pending with -1. Money shows as "###,##0.00", a negative key as empty text. Assigning
  // FPG_CODIGO, LOJ_CODIGO, CXA_TIPO or BAN_CONTA runs the checks below; a check that fails raises
  // its message and the field keeps its old value.
  platform::data::TSQLQuery qrCaix;
  platform::data::TDataSetProvider dspCaix{qrCaix};
  platform::data::TClientDataSet cdsCaix;
  // One TEFCXA row by the parameter TEF_NUMERO; a new row starts with TEF_NUMERO -1 and takes the next
  // GEN_NUMEROTEFC when applied.
  platform::data::TSQLQuery qrTefc;
  platform::data::TDataSetProvider dspTefc{qrTefc};
  platform::data::TClientDataSet cdsTefc;
  // TEFCXA rows whose TEF_NSU and TEF_REDE equal the parameters exactly, by TEF_NUMERO.
  platform::data::TSQLQuery qrInfoTefc;
  // ALT_EXC_CAN_RECEBER(:REC_DOC, :USU_CODIGO, :TIPO): raises when no movement has that document.
  platform::data::TSQLQuery qrAEC_Receber;
  // G_CAIXA with its 21 parameters: settles a receipt batch and writes its till rows.
  platform::data::TSQLQuery qrLiquTotal;

  // Field checks of cdsCaix (the texts are the operator's messages).
  // FPG_CODIGO must be in Tdma.cdsForm ("FORMA DE PAGAMENTO Não Cadastrada"); when the row's user is
  // in Tdma.cdsUsua the history becomes "SANGRIA EM <form> - CX: <user's nickname>".
  void cdsCaixFPG_CODIGOValidate(platform::data::TField& Sender);
  // LOJ_CODIGO must be in Tdma.cdsLoja ("LOJA não cadastrada").
  void cdsCaixLOJ_CODIGOValidate(platform::data::TField& Sender);
  // "D" makes the history "SANGRIA", anything else "SUPRIMENTO".
  void cdsCaixCXA_TIPOValidate(platform::data::TField& Sender);
  // A non-blank BAN_CONTA must be in Tdma.cdsBanc ("CONTA BANCÁRIA não cadastrada").
  void cdsCaixBAN_CONTAValidate(platform::data::TField& Sender);

  // A row of cdsCaix whose commit got no answer stays pending in verification (never written twice).
  // Once the server answers it is settled: taken as written when its commit took place, else written
  // now (a row the server refuses is dropped). False while the server has not told, or while a row is
  // being entered.
  bool AcertaMovimento();

 private:
  void dspCaixBeforeUpdateRecord(platform::data::TUpdateKind UpdateKind, platform::data::TUpdateRow& Row);
};

inline Tdmr* dmr = nullptr;

// Run when Tdmr::AcertaMovimento has written a movement that waited (cdsCaix on its row): the till's
// screens print its receipt then, as they would have when it was entered.
inline std::function<void()> AoGravarMovimentoPendente;

// Whether a Tdma list (opened when closed) has a row whose key equals the value, and that row's field
// campo in texto. The list's current row stays where it was: after a supervisor release the current
// row of Tdma.cdsUsua is the releasing user, and later steps read it; the stores list stays on the
// logged store.
bool ProcuraLista(platform::data::TClientDataSet& lista, const std::string& chave, const platform::data::Variant& valor,
                  const std::string& campo = {}, std::string* texto = nullptr);

}  // namespace till::core
