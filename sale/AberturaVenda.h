// Opening a sale document: the Insert key (with the consumer identification screen), the opening for
// the consumer from the item path, the customer's credit checks, the new SAIDAS_APOIO row in state 1;
// a customer put on an open sale; the sale screen's state from the sale in hand.
#pragma once

#include <functional>
#include <string>

namespace sale {

// The Insert key of the sale screen.
void TeclaInsert();
// Opens a sale for iRetorno (1 the consumer, or a customer code), after the customer's checks.
void AbreCupom();
// Creates the sale row (state 1) and writes it; iRetorno is then its SDA_NUMERO.
void CriaCupom();
// A session number drawn (NumeroAleatorio by default) until it is one above 0 that no sale of the
// logged store carries yet for the terminal's fiscal device.
int NumeroSessaoLivre(const std::function<int()>& sorteia = {});
// The SAT/MF-e serial typed in the SAT settings, as the access keys carry it (characters 23 to 31):
// a shorter number is filled with zeros on the left.
std::string SerieDispositivoFiscal();
// Puts the customer on the sale in hand, after its events, overdue receivables and credit limit.
void AtribuiCliente(int codigo);
// The overdue receivables of the customer against the store's limits: "PDV" with the days overdue,
// "PPDA" with the days late, or "" when neither limit is reached.
std::string EventoFinanceiro(int cliente, int& dias);
// sEstadoCaixa and the operator line from the sale in hand.
void AtualizaSituacaoVenda();
// False, after "Efetue Sangria. Valor Ultrapassou " and the excess, while the cash in the drawer
// exceeds store profile 359.
bool VerificaLimiteCaixa();

}  // namespace sale
