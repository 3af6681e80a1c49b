// The card payments of an Integrador terminal reported to the state's payment validator: the
// request of each message built from the open sale and its payment lines (Tdmv.cdsFisa), the
// answers stored in the lines, and the fiscal answers that tie the payments to the document once it
// is issued, retried a bounded number of times and, when left pending, sent before the next document.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/Exception.h"

namespace edoc::frame {
class TEnviarPagamento;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TStatusPagamento;
class TVUZuDezerarezi;
}

namespace checkout {

// The terminal reports its card payments: emitter "MFE", or "NFCE" with sIntegradorNfce "S".
bool TerminalIntegrador();
// sUsaTef "S" with a manager other than "0".
bool TEFEmUso();
// The answer text that marks a refused message.
bool RespostaIncompleta(const std::string& texto);

// The keys of a sale whose store row is missing (Endereco.ini [INTEGRADOR] CHAVEVALIDADOR and
// CHAVEREQUISICAO); the validator's is also the key of every card status after a TEF transaction.
inline std::string sChaveValidadorPadrao;
inline std::string sChaveRequisicaoPadrao;
void LeChavesIntegrador(const std::string& execFolder);

// The keys for the sale in hand: its store's (Tdma.cdsLoja by the sale's LOJ_CODIGO) as they are, also
// when empty (the Integrador answers such a message with its refusal); else the defaults.
std::string ChaveValidador();
std::string ChaveRequisicao();
// The store's LOJ_NOME and the digits of its LOJ_CNPJ (the sale's store row), empty when it is not
// found.
std::string NomeLoja();
std::string CnpjLoja();

// The two messages of a payment being taken: inside the SAT component's frame when it works through
// the Integrador (an MF-e), otherwise through the devices module's Integrador client, which also
// carries the others. Exchange errors are raised; the caller owns the answer.
std::unique_ptr<edoc::frame::TRespostaPagamento> EnviarPagamento(edoc::frame::TEnviarPagamento& pedido);
std::unique_ptr<edoc::frame::TRespostaStatusPagamento> EnviarStatusPagamento(edoc::frame::TStatusPagamento& status);
edoc::frame::TVUZuDezerarezi& CanalIntegrador();

// The card data of the current payment line as a status message for the validator, with the
// fall-backs of a line typed on the payment screen ("0000" authorisation code, "01/01" expiry) or
// of a TEF line (its code as it is, "00/00", "0000" NSU).
void MontaStatusPagamento(edoc::frame::TStatusPagamento& status, int id, bool tef);

// "BAC_CODIGO" of a payment form as the brand name the fiscal answer carries ("OUTROS" for codes
// outside the table).
std::string Bandeira(int bacCodigo);

// A TEF line after its transaction: the terminal's own number (GEN_NOSSOIDPAG) becomes its payment
// id and our id, status "S"; false when the write was refused.
bool CarregaIdPagamento();
// The TEF line's card data sent to the validator; true when taken (FIN_ENVIOPAGAMENTO "S").
bool EnviaStatusPagamentoTEF(int id);
// One pass over the lines with a payment id, each one's fiscal answer asked and stored in
// FIN_IDRESPOSTAFISCAL (the issuing code's EnviaRespostaFiscal, which it asks again a bounded number
// of times). False when no line has an id or the last one sent was not answered; otherwise true when
// every line with an id holds its answer. An exchange error is written in the footer and counts as
// not answered.
bool EnviaRespostaFiscalPagamentos();
// The fiscal answers left pending by issued sales of the logged store (other than the one in hand),
// one attempt each; they stay pending when refused. The number still pending.
int EnviaRespostasPendentes();

}  // namespace checkout
