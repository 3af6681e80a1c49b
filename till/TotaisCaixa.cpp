/*
 * Sorts each till movement into totals by payment-form class and sums them for the summaries. Soma
 * picks the sales or receipts field through the member-pointer tables, and the two total functions
 * walk the same tables.
 */
#include "till/TotaisCaixa.h"

namespace till {

using platform::rtl::Currency;

// Position is the class less one, so class 4 reads nTotalCarV; both tables must keep this order.
Currency TTotaisCaixa::*const TTotaisCaixa::kVendas[8] = {
    &TTotaisCaixa::nTotalEspV, &TTotaisCaixa::nTotalChqav, &TTotaisCaixa::nTotalChqpv, &TTotaisCaixa::nTotalCarV,
    &TTotaisCaixa::nTotalFinV, &TTotaisCaixa::nTotalDupV,  &TTotaisCaixa::nTotalProV,  &TTotaisCaixa::nTotalTktV};
Currency TTotaisCaixa::*const TTotaisCaixa::kRecebimentos[8] = {
    &TTotaisCaixa::nTotalEspR, &TTotaisCaixa::nTotalChqar, &TTotaisCaixa::nTotalChqpr, &TTotaisCaixa::nTotalCarR,
    &TTotaisCaixa::nTotalFinR, &TTotaisCaixa::nTotalDupR,  &TTotaisCaixa::nTotalProR,  &TTotaisCaixa::nTotalTktR};

void TTotaisCaixa::Soma(const std::string& classe, const std::string& tipo, const std::string& tipoDoc,
                        const std::string& historico, Currency valor) {
  // The length test keeps "10" from counting as class 1, and the range keeps the index within 0 to
  // 7.
  if (classe.size() != 1 || classe[0] < '1' || classe[0] > '8') return;
  const int c = classe[0] - '0';
  const std::size_t i = static_cast<std::size_t>(c - 1);
  const bool caixa = c == 1 || c == 2;
  if (tipo == "C") {
    if (tipoDoc == "V" || tipoDoc == "U") Vendas(c) += valor;
    if (tipoDoc == "R") Recebimentos(c) += valor;
    if (tipoDoc == "F" && c == 1) nTotalEspF += valor;
    if (tipoDoc == "E") Suprimentos[i] += valor;
    if (caixa) nCreditos += valor;
    return;
  }
  if (caixa) nDebitos += valor;
  // These tests are independent: a class "1" debit of 50,00, kind "X", with history "CANC-12"
  // raises nDebitos and Cancelamentos[0] by 50,00 and lowers the class's sales by 50,00.
  if (tipoDoc == "X") Vendas(c) -= valor;
  if (tipoDoc == "S") Sangrias[i] += valor;
  if (historico.rfind("CANC-", 0) == 0) Cancelamentos[i] += valor;
}

Currency TTotaisCaixa::TotalVendas() const {
  Currency t = nTotalEspF;
  for (int c = 1; c <= 8; ++c) t += Vendas(c);
  return t;
}

Currency TTotaisCaixa::TotalRecebimentos() const {
  Currency t;
  for (int c = 1; c <= 8; ++c) t += Recebimentos(c);
  return t;
}

}  // namespace till
