/*
 * Sets up editable datasets for one product, its stock in one store, one user and one customer.
 * Each follows the same chain: a query on the central connection feeds a provider, which feeds the
 * client dataset and writes its changes back. The rows are chosen by query parameters, which must
 * be set before opening.
 */
#include "foundation/Tdmb.h"

#include <string>

#include "foundation/TdmCon.h"

namespace foundation {

namespace data = platform::data;

Tdmb* dmb = nullptr;
Tdmc* dmc = nullptr;

namespace {

// Gives null when TdmCon has not been constructed yet, so it must come before both classes here.
data::TSQLConnection* MainConnection() { return dmCon ? &dmCon->sqlCon : nullptr; }

void Prepare(data::TSQLQuery& q, data::TDataSetProvider& dsp, data::TClientDataSet& cds, const std::string& sql,
             const std::string& table) {
  q.SetSQLConnection(MainConnection());
  q.SetSQL(sql);
  // Two of the queries join a second table, so the provider is told which one receives the
  // updates.
  dsp.SetUpdateTableName(table);
  cds.SetProvider(&dsp);
  cds.OnReconcileError = MostraErroGravacao;
}

}  // namespace

Tdmb::Tdmb() : dspProd(qrProd), dspEsto(qrEsto), dspUsua(qrUsua) {
  if (!dmb) dmb = this;
  Prepare(qrProd, dspProd, cdsProd,
          "select P.*, C.CRE_CNPJ, C.CRE_NOME from PRODUTOS P left join CREDORES C on C.CRE_CODIGO = P.CRE_CODIGO "
          "where P.PRO_CODIGO = :PRO_CODIGO",
          "PRODUTOS");
  Prepare(qrEsto, dspEsto, cdsEsto,
          "select E.*, L.LOJ_NOME from ESTOQUE E join LOJAS L on L.LOJ_CODIGO = E.LOJ_CODIGO "
          "where E.PRO_CODIGO = :PRO_CODIGO and E.LOJ_CODIGO = :LOJ_CODIGO",
          "ESTOQUE");
  Prepare(qrUsua, dspUsua, cdsUsua, "select * from USUARIOS where USU_CODIGO = :USU_CODIGO", "USUARIOS");
  for (int n = 1; n <= 4; ++n)
    cdsEsto.AddFieldDef({.name = "PRO_PRECOL" + std::to_string(n), .type = data::TFieldType::ftBCD, .scale = 4,
                         .calculated = true});
  cdsEsto.OnCalcFields = [this](data::TDataSet& d) { cdsEstoCalcFields(d); };
}

Tdmb::~Tdmb() {
  if (dmb == this) dmb = nullptr;
}

void Tdmb::cdsEstoCalcFields(data::TDataSet& DataSet) {
  for (int n = 1; n <= 4; ++n) {
    std::string k = std::to_string(n);
    // The net price is price less discount, both amounts: 10.00 with a discount of 1.50 gives
    // 8.50.
    DataSet.FieldByName("PRO_PRECOL" + k)
        .SetAsCurrency(DataSet.FieldByName("PRO_PRECO" + k).AsCurrency() - DataSet.FieldByName("PRO_DESCONTO" + k).AsCurrency());
  }
}

Tdmc::Tdmc() : dspClie(qrClie) {
  if (!dmc) dmc = this;
  Prepare(qrClie, dspClie, cdsClie, "select * from CLIENTES where CLI_CODIGO = :CLI_CODIGO", "CLIENTES");
}

Tdmc::~Tdmc() {
  if (dmc == this) dmc = nullptr;
}

}  // namespace foundation
