// The till's non-fiscal receipts on the receipt printer, 48 columns, each copy its own job ending in
// a full cut: the signed receipt of a withdrawal or supply, the receipt of a receivables settlement,
// the credit-sale duplicate and the payment booklet of the sale in hand. A printer error is told with
// the offer to print again; a receipt the operator gave up on ends with "Impressão não concluída."
// instead of the success message.
#pragma once

#include <string>

namespace till {

// The withdrawal ("SA") or supply ("SU", any other kind) receipt. Mode "I": the row of Tdmr.cdsCaix
// just saved, two copies on one cut; mode "R": the current row of the till search (Tdmp.cdsPesqCaix),
// one copy with the re-print date. Refused on a terminal set up for selling only (profile 103). The
// login dataset is put back on the logged user afterwards.
void ImprimeComprovanteSangria(const std::string& tipo, const std::string& modo);

// The settlement receipt of a receipt batch: mode "I" the batch iRetorno (two copies when
// sCopiaRecebimento is "S", each cut apart), mode "R" the batch of the current till search row (one
// copy with the re-print date). Every till row of the batch is listed with its form and value, and
// the batch total is the amount received. A batch without rows prints nothing: "Nenhum registro a
// ser listado.".
void ImprimeComprovanteRecebimento(const std::string& modo);

// The credit-sale duplicate of the sale in hand (Tdmv.cdsSaia and its payment lines), two copies:
// only for a customer other than the consumer (code above 1) whose sale has a credit (form 5) total
// above 0. Its open debt comes from Tdmv.qrSomaRece.
void ImprimeDuplicata();

// "22*": the payment booklet of the sale in hand, one row per instalment of DADOS_CARNE; refused on a
// terminal set up for selling only; "Nenhum registro a ser listado." when the sale has no
// instalments (or there is no sale in hand).
void ImprimeCarneCupom();
// Reopens Tdma.cdsCarne on the customer and sale and puts the stores list on the logged store (also
// when the reopening fails, whose error then reaches the caller).
void CarregaCarne(int sdaNumero, int cliCodigo);
// The booklet of what Tdma.cdsCarne holds (refused on profile 103 with the profile's message).
void ImprimeCarne();

}  // namespace till
