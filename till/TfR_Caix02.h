// The synthetic till listing: the entries and exits of dmRela.cdsCaix03 per payment form with each
// form's sub-total and the listing's total, the previous balance in the page header. The preview
// writes the PDF and, beside it, the same pages as a spreadsheet (CSV).
#pragma once

#include <string>

#include "platform/report/Relatorio.h"
#include "platform/rtl/Currency.h"

namespace till {

class TfR_Caix02 {
 public:
  TfR_Caix02();
  TfR_Caix02(const TfR_Caix02&) = delete;
  TfR_Caix02& operator=(const TfR_Caix02&) = delete;

  platform::report::TRelatorio qrR_Caix{"qrR_Caix"};
  platform::report::TRotulo *qrLoja, *qrPeriodo, *qrUsuario, *qrSaldoAnt;
  platform::report::TRotulo *qrFormaPag, *qrEntradas, *qrSaidas;
  platform::report::TRotulo *qrEntradasGru, *qrSaidasGru, *qrSaldoGru, *qrEntradasGer, *qrSaidasGer, *qrSaldoGer;

  // The current payment form's and the whole listing's entries and exits.
  platform::rtl::Currency nEntradasGru, nSaidasGru, nEntradasGer, nSaidasGer;

  // Band handlers: report start, group header, detail, group footer, summary.
  void qrR_CaixBeforePrint(bool& PrintIt);
  void QRGroup1BeforePrint();
  void QRBand3BeforePrint();
  void QRBand3AfterPrint();
  void QRBand6BeforePrint();
  void QRBand6AfterPrint();
  void QRBand4BeforePrint();
  void QRBand4AfterPrint();

  // The listing in the modal preview (maximised, at the page width; printed and saved from there);
  // true when it was printed.
  bool Preview();
};

}  // namespace till
