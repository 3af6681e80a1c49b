// Look-up data module of the search screens; its queries come with the searches.
#pragma once

#include <string>

#include "platform/data/ClientDataSet.h"

namespace foundation {

class Tdmp {
 public:
  Tdmp() {
    cdsPesqVend.SetProvider(&dspPesqVend);
    cdsPesqTefc.SetProvider(&dspPesqTefc);
    cdsPesquisa.SetProvider(&dspPesquisa);
    cdsPesqProd.SetProvider(&dspPesqProd);
    cdsPesqCaix.SetProvider(&dspPesqCaix);
    cdsPesqDavs.SetProvider(&dspPesqDavs);
    cdsPesqBaix.SetProvider(&dspPesqBaix);
  }
  Tdmp(const Tdmp&) = delete;
  Tdmp& operator=(const Tdmp&) = delete;
  // The table the next search screen looks in.
  std::string sTabela;

  // Sale documents found by the sale screen's searches; the query text is set by each search.
  platform::data::TSQLQuery qrPesqVend;
  platform::data::TDataSetProvider dspPesqVend{qrPesqVend};
  platform::data::TClientDataSet cdsPesqVend;

  // Card transactions of receivables receipts (TEFCXA rows by TEF_NUMERO); the query is set by the
  // card cancellation that opens it.
  platform::data::TSQLQuery qrPesqTefc;
  platform::data::TDataSetProvider dspPesqTefc{qrPesqTefc};
  platform::data::TClientDataSet cdsPesqTefc;

  // Rows of the look-up screens (payment forms, customers, users); the query text is set by each search.
  platform::data::TSQLQuery qrPesquisa;
  platform::data::TDataSetProvider dspPesquisa{qrPesquisa};
  platform::data::TClientDataSet cdsPesquisa;

  // Products of the logged store with their prices and stock, for the price look-up; the query text is
  // set by each search.
  platform::data::TSQLQuery qrPesqProd;
  platform::data::TDataSetProvider dspPesqProd{qrPesqProd};
  platform::data::TClientDataSet cdsPesqProd;

  // Till movements found by the till searches (the sale screen's "Caixas" tab, the search page of the
  // withdrawals screen); the query text is set by each search. Its current row is what the till's
  // reversal and receipt re-print act on.
  platform::data::TSQLQuery qrPesqCaix;
  platform::data::TDataSetProvider dspPesqCaix{qrPesqCaix};
  platform::data::TClientDataSet cdsPesqCaix;

  // DAVs found by the DAV lists (the DAV screen's period search, the DAVs a checkout loads); the query
  // text is set by each search.
  platform::data::TSQLQuery qrPesqDavs;
  platform::data::TDataSetProvider dspPesqDavs{qrPesqDavs};
  platform::data::TClientDataSet cdsPesqDavs;

  // Receivables of a customer found by the settlement's selection screen; the query text is set by
  // that screen.
  platform::data::TSQLQuery qrPesqBaix;
  platform::data::TDataSetProvider dspPesqBaix{qrPesqBaix};
  platform::data::TClientDataSet cdsPesqBaix;
  // The selection screen's working list of those receivables, in memory; its fields are made on first
  // use.
  platform::data::TClientDataSet cdsBaix;
};

inline Tdmp* dmp = nullptr;

}  // namespace foundation
