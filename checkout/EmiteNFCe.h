// Issuing the NFC-e of the sale in hand: sent to the tax authority and authorised, or signed and kept
// on the terminal in off-line contingency and sent later (F11, 27*) exactly as it was kept; the sale
// row records the one document, and the DANFE is printed only once the row holds it. A document sent
// before and not recorded (a time-out, a crash) is looked up at the authority by its key before the
// sale is sent again, so a sale never gets two documents.
#pragma once

#include <functional>
#include <string>

#include "checkout/MontaNFCe.h"
#include "platform/rtl/Currency.h"

namespace foundation {
class TfPrincipal;
}

namespace checkout {

// The change of the sale being closed, kept by the sale's finalisation (shown when issued).
inline platform::rtl::Currency TrocoVenda;
// The last answer of the authority, or the last error, of an NFC-e issue.
inline std::string UltimaMensagemFiscal;

// The file of a document kept (and, once authorised, of its nfeProc): the NF-e folder of the
// settings, the emission month of the key (YYYYMM), the key + "-nfe.xml".
std::string ArquivoNFCe(const std::string& chave);

// The sale's NFC-e number (sale::NumeroNFCeGerado): taken from the store's generator "GEN_NUMERONFCE"
// + store code when the sale has none yet, and written with SDA_ESPECIE "9" and CSD_CODIGO 0 (and
// SDA_VRTOTALNF = SDA_LIQUIDO when comTotal). False when the write was refused.
bool AtribuiNumeroNFCe(bool comTotal);

// Where the authority stands on the key a pending sale sent before (SDA_CHAVE of 44 digits, state 1):
// it does not hold it (also for a sale without such a key), it authorised it, or it denied it.
enum class TSituacaoChave { NaoEncontrada, Autorizada, Denegada };
// The key of the sale in hand asked about (with the file kept under it); an authorised document is
// recorded as the issue records it (row, fiscal answer, nfeProc, DANFE, card vouchers), registrada
// telling whether the row was written; a denied one is told. Raises when the authority cannot be asked.
TSituacaoChave SituacaoChaveEnviada(bool& registrada);

// The NFC-e of the current sale of Tdmv.cdsSaia, numbered SDA_NUMERONF. Mode "S" keeps it in
// off-line contingency (also any document built off line); otherwise it is sent. True when the
// document was authorised or kept and the sale row records it (state 2, key, number; the protocol
// when authorised): only then are the card vouchers confirmed. A denied or refused document leaves the
// sale pending with the answer shown (UltimaMensagemFiscal) and nothing printed.
bool EmiteNFCe(const std::string& modo);

// 01*: the pending sale kept in contingency (terminal and settings for the NFC-e in contingency).
void EmiteNFCeContingencia();
// F11: the document of the current row of the sales search results, kept in contingency, sent.
void actEnviarNFCeContigenciaExecute();
// The kept document of sale lote under the key sent unchanged (after a consult of the key: one the
// authority already holds is recorded, not sent); authorised, the sale becomes "normal" with its
// protocol, the key unchanged. Checks the search results' row first, each check with its message.
void EnviaNFCeContingencia(int lote, const std::string& chave);
// 27*: the sale in hand, kept in contingency, sent as F11 sends it.
void ReenviaNFCeContingencia();
// 10*: the authority's status service; its xMotivo (or the failure) on the operator line and, after
// "Status: ", in the footer.
void ConsultaStatusServico();
// The confirmation receipt of a contingency document sent, for the sale in hand.
void ImprimeConfirmacaoContingencia();

// The NFC-e part of the main screen: 01*, 10*, 27* and F11, and the technical-responsible settings of the
// terminal's Endereco.ini. Called once by app/ after the sale's installer.
// The open sale's NFC-e built with the sale number as its number and its XML file saved under its
// default name, unsigned and not sent (a click on the sale screen's "TOTAL:").
void SalvaNFCeSemAssinatura();
void InstalaNFCe(foundation::TfPrincipal& principal);

}  // namespace checkout
