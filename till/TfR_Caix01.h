// The analytic till listing: every movement of dmRela.cdsCaix01 grouped by payment form, with each
// group's entries and exits, and at the end the sales, receipts and till summaries by payment-form
// class. The selection screen fills qrLoja, qrPeriodo and qrUsuario and shows the preview.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/report/Relatorio.h"
#include "platform/rtl/Currency.h"
#include "till/TotaisCaixa.h"

namespace till {

class TfR_Caix01 {
 public:
  TfR_Caix01();
  TfR_Caix01(const TfR_Caix01&) = delete;
  TfR_Caix01& operator=(const TfR_Caix01&) = delete;

  platform::report::TRelatorio qrR_Caix{"qrR_Caix"};
  platform::report::TRotulo *qrLoja, *qrPeriodo, *qrUsuario;
  platform::report::TRotulo *qrFormaPag, *qrTp, *qrCredito, *qrDebito, *qrTotalFPGCre, *qrTotalFpgDeb;

  // Entries and exits of the payment form being printed, and the summary's totals by class.
  platform::rtl::Currency nTotalFpgCre, nTotalFpgDeb;
  TTotaisCaixa Totais;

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

 private:
  // The detail's columns read from the row.
  platform::report::TRotulo *qrUsuApelido_, *qrDoc_, *qrHistorico_, *qrData_, *qrDataVenc_, *qrValorDoc_, *qrJuros_,
      *qrDesconto_;
  // The summary's values, set before it prints.
  struct TValor {
    platform::report::TRotulo* Rotulo;
    std::function<platform::rtl::Currency()> Valor;
  };
  std::vector<TValor> resumo_;
  void Resumo(platform::report::TBanda& banda);
};

}  // namespace till
