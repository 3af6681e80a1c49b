// Products, stock and prices per store, and users, read from the central database; the stock
// dataset adds the net price of the first four price tables.
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

class Tdmb {
 public:
  Tdmb();
  Tdmb(const Tdmb&) = delete;
  Tdmb& operator=(const Tdmb&) = delete;
  ~Tdmb();

  // PRODUTOS with its supplier (CREDORES), by PRO_CODIGO.
  platform::data::TSQLQuery qrProd;
  platform::data::TDataSetProvider dspProd;
  platform::data::TClientDataSet cdsProd;
  // ESTOQUE with its store (LOJAS), by PRO_CODIGO and LOJ_CODIGO; PRO_PRECOL1..4 calculated.
  platform::data::TSQLQuery qrEsto;
  platform::data::TDataSetProvider dspEsto;
  platform::data::TClientDataSet cdsEsto;
  // USUARIOS, by USU_CODIGO (with the fingerprint templates).
  platform::data::TSQLQuery qrUsua;
  platform::data::TDataSetProvider dspUsua;
  platform::data::TClientDataSet cdsUsua;

  // The working date, set at start-up from the server's date.
  platform::rtl::TDateTime Data = 0;

  // PRO_PRECOLn := PRO_PRECOn - PRO_DESCONTOn (an amount), n = 1..4, in 4 decimals.
  void cdsEstoCalcFields(platform::data::TDataSet& DataSet);
};

class Tdmc {
 public:
  Tdmc();
  Tdmc(const Tdmc&) = delete;
  Tdmc& operator=(const Tdmc&) = delete;
  ~Tdmc();

  // CLIENTES, by CLI_CODIGO.
  platform::data::TSQLQuery qrClie;
  platform::data::TDataSetProvider dspClie;
  platform::data::TClientDataSet cdsClie;
};

extern Tdmb* dmb;
extern Tdmc* dmc;

}  // namespace foundation
