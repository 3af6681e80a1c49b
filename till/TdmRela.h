// Till listings data module: the three queries of the till listings on the central connection, their
// text rebuilt before each run from a selection whose every value goes as a parameter: the movement
// rows, the previous balance and the totals per payment form and direction.
#pragma once

#include <optional>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Query.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace till {

// What a till listing covers: the movements of CXA_DATA from De to Ate (days; both included), of one
// store and one user (none: every one), of one direction CXA_TIPO ("C", "D"; empty: both) and one
// kind CXA_TIPODOC (empty: every kind). The previous balance covers the days before De of the same
// store and user, both directions and every kind.
struct TSelecaoCaixa {
  platform::rtl::TDateTime De = 0, Ate = 0;
  std::optional<int> Loja, Usuario;
  std::string Tipo, TipoDoc;
};

class TdmRela {
 public:
  TdmRela();
  ~TdmRela();
  TdmRela(const TdmRela&) = delete;
  TdmRela& operator=(const TdmRela&) = delete;

  // Movement rows with FPG_DESCRICAO and USU_APELIDO, by FPG_CODIGO, CXA_TIPO, CXA_TIPODOC (then
  // CXA_NUMERO); money shown as "###,##0.00".
  platform::data::TSQLQuery qrCaix01;
  platform::data::TDataSetProvider dspCaix01{qrCaix01};
  platform::data::TClientDataSet cdsCaix01;
  // NTOTAL: the previous balance of payment-form classes "1" to "3", credits less debits.
  platform::data::TSQLQuery qrCaix02;
  platform::data::TDataSetProvider dspCaix02{qrCaix02};
  platform::data::TClientDataSet cdsCaix02;
  // One row per payment form and direction: CXA_TIPO, FPG_CODIGO, FPG_DESCRICAO, the count QTD and
  // the sum NTOTAL of CXA_VALORPAGO, by FPG_CODIGO then CXA_TIPO.
  platform::data::TSQLQuery qrCaix03;
  platform::data::TDataSetProvider dspCaix03{qrCaix03};
  platform::data::TClientDataSet cdsCaix03;

  // Reopen cdsCaix01 / cdsCaix03 on the selection. Database errors pass through.
  void AbreAnalitico(const TSelecaoCaixa& selecao);
  void AbreSintetico(const TSelecaoCaixa& selecao);
  // The previous balance of the selection (0 without rows), through cdsCaix02 (left closed).
  platform::rtl::Currency SaldoAnterior(const TSelecaoCaixa& selecao);
  // nSaldoAnterior: the previous balance when the store shows it (profile 35 "S"), else 0.
  void CalculaSaldoAnterior(const TSelecaoCaixa& selecao);
};

inline TdmRela* dmRela = nullptr;

}  // namespace till
