// The till's totals by payment-form class, as the till listings sort every movement into them: the
// analytic report's summary boxes and the till summary on the receipt printer add up the same rows.
#pragma once

#include <array>
#include <string>

#include "platform/rtl/Currency.h"

namespace till {

// Classes of FORMASPAG.FPG_CODIGORES: "1" cash, "2" cheque, "3" post-dated cheque, "4" cards,
// "5" finance companies, "6" trade bills, "7" promissory notes, "8" tickets. Money in 4 decimals.
struct TTotaisCaixa {
  using Currency = platform::rtl::Currency;

  // Sales (kinds "V" and "U", less the cancellations "X" of the class) by class.
  Currency nTotalEspV, nTotalChqav, nTotalChqpv, nTotalCarV, nTotalFinV, nTotalDupV, nTotalProV, nTotalTktV;
  // Receivable receipts (kind "R") by class.
  Currency nTotalEspR, nTotalChqar, nTotalChqpr, nTotalCarR, nTotalFinR, nTotalDupR, nTotalProR, nTotalTktR;
  // Cash top-ups (kind "F" of class "1").
  Currency nTotalEspF;
  // Entries and exits of classes "1" and "2" (what is in the drawer).
  Currency nCreditos, nDebitos;
  // Supplies (credits of kind "E"), sangrias (debits of kind "S") and cancellations (debits whose
  // history begins with "CANC-") by class, index 0 for class "1".
  std::array<Currency, 8> Suprimentos{}, Sangrias{}, Cancelamentos{};

  // Adds one movement of a payment form of that class: tipo CXA_TIPO ("C" credit, anything else a
  // debit), tipoDoc CXA_TIPODOC, historico CXA_HISTORICO, valor CXA_VALORPAGO. A class other than
  // "1" to "8" adds nothing.
  void Soma(const std::string& classe, const std::string& tipo, const std::string& tipoDoc,
            const std::string& historico, Currency valor);

  // The sales and the receipts of a class (1 to 8).
  Currency& Vendas(int classe) { return this->*kVendas[classe - 1]; }
  Currency& Recebimentos(int classe) { return this->*kRecebimentos[classe - 1]; }
  Currency Vendas(int classe) const { return this->*kVendas[classe - 1]; }
  Currency Recebimentos(int classe) const { return this->*kRecebimentos[classe - 1]; }

  // Sales of the eight classes plus the top-ups; receipts of the eight classes.
  Currency TotalVendas() const;
  Currency TotalRecebimentos() const;

 private:
  static Currency TTotaisCaixa::*const kVendas[8];
  static Currency TTotaisCaixa::*const kRecebimentos[8];
};

}  // namespace till
