// Small services the sale screen's units share: the operator line, the login and profile checks,
// the supervisor's releases and the sale in hand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Currency.h"

namespace foundation {
class TfPrincipal;
}
namespace platform::vcl {
class TControl;
}
namespace platform::data {
class TClientDataSet;
class TSQLConnection;
struct TBoundParam;
struct TInsertStatement;
struct TStatementResult;
}

namespace sale {

// The prompts of the operator line: the interpreter's and the key handler's (two blanks).
inline constexpr const char* kNovaOperacao = "Digite uma nova operação: ";
inline constexpr const char* kNovaOperacaoTecla = "Digite uma nova operação:  ";
// What an operation whose part of the system is not built yet answers; it changes nothing.
inline constexpr const char* kNaoDisponivel = "Operação ainda não disponível";

// The main screen (foundation::fPrincipal).
foundation::TfPrincipal& Tela();
void Mensagem(const std::string& linha1, const std::string& linha2 = kNovaOperacao);
// Focuses the control when it can take the focus.
void Foca(platform::vcl::TControl* controle);

// The two lines on the customer pole display, each centred, when a display is configured.
void DisplayCentralizado(const std::string& linha1, const std::string& linha2);
// The same left-aligned; the second line only when not empty.
void Display(const std::string& linha1, const std::string& linha2);

// A number typed by the operator with the decimal comma (a point read as the comma); false when it is
// not one.
bool LeNumero(const std::string& texto, platform::rtl::Currency& valor);
// The terminal's beep of a refused entry.
void Bipa();

// Someone is logged in (Tdma.cdsLogin open on a row).
bool UsuarioLogado();
// USU_LIVRE of the logged user, empty when NULL or nobody is logged in. Each list reads it by its own
// rule: the sale and DAV period searches hold to the own documents any value but "S" and empty, the
// DAV look-ups refuse another store's DAV to "N" and empty, the DAV lists hold "S" and empty to the
// own store.
std::string LivreDoLogin();
bool LivreSOuVazio();
bool LivreNOuVazio();
// The logged user holds the right (the plain character of USU_PERFIS).
bool TemDireitoUsuario(int posicao);
// The supervisor's release of a right of USU_PERFIS: by fingerprint with textoDigital when sBiometria
// is "SIM", otherwise by password after the message (textoSenha, segundaLinha; none when textoSenha is
// empty). The answer is Tdma.lResposta.
void LiberaDireito(const std::string& textoDigital, const std::string& textoSenha, const std::string& segundaLinha,
                   int posicao);
// The supervisor's release of a discount percentage above the operator's limit (TfSenha2, opened for
// an operator holding the right at `posicao`), the supervisor's limit read from the users' column
// campo; true when released (also in Tdma.lResposta).
bool LiberaDesconto(platform::rtl::Currency percentual, int posicao = 199, const std::string& campo = "USU_PERCDESCPDV");
// The same by a fingerprint: the finger identified among the users must be of a user whose limit
// (column campo) holds the percentage; the capture screen is freed afterwards. True when released
// (also in Tdma.lResposta; Tdma.cdsUsua is then on the releasing user).
bool LiberaDescontoPorDigital(platform::rtl::Currency percentual, const std::string& campo = "USU_PERCDESCPDV");

// The sale in hand: Tdmv.cdsSaia open on a row; pending: in state 1.
bool VendaEmMaos();
bool VendaPendente();
// Tdmv.cdsSaia reopened on sale `numero` (the database's values read back).
void ReabreVenda(int numero);
// The sale header is in edit or insert; its edit and pending changes dropped.
bool VendaEmEdicao();
void DesfazEdicaoVenda();
// Runs visita on every item row of the sale in hand (cancelled ones too), with the bound controls
// told nothing meanwhile; the current row is where it was afterwards, whatever happens.
void PercorreItens(const std::function<void(platform::data::TClientDataSet& itens)>& visita);
// Some item row passes the test.
bool AlgumItem(const std::function<bool(const platform::data::TClientDataSet& itens)>& teste);

// The terminal issues NFC-e (68* switched on, or the NFC-e emitter); otherwise CF-e.
bool EmiteNfce();
// The document kind of a new sale on this terminal: "9" NFC-e, "0" CF-e.
std::string EspecieVenda();

// The block's place in a server error ("At block line: N, col: M", the last line of the message,
// added to the error of any statement run inside a block) taken out, and its line given; 0 when the
// message has none. The rest of the message and the error's codes are the statement's own.
std::string SemPosicaoNoBloco(const std::string& mensagem, int& linha);
// The text of a block that makes a provider's insert of a row (its values the inputs P0.., typed as the
// table's columns, each a '?' parameter, then the inputs declared in outras, also '?') and then runs
// leitura, a SELECT that may use those inputs, returning each row it reads in outputs R0.. of the types
// given. The insert is on the block's line kLinhaInsertDoBloco, the reading on the next one.
std::string BlocoInsereELe(const platform::data::TInsertStatement& insert, const std::string& outras,
                           const std::vector<std::string>& tipos, const std::string& leitura);
inline constexpr int kLinhaInsertDoBloco = 2;
// Runs a block made by BlocoInsereELe. A refusal of its insert raises the server's error as the plain
// insert gives it (its codes, its text without the block's place), a lost link raises as it is; a
// failure of its reading gives no rows and its message in falhaLeitura.
platform::data::TStatementResult ExecutaBloco(platform::data::TSQLConnection& con, const std::string& texto,
                                              const std::vector<platform::data::TBoundParam>& parametros,
                                              std::string& falhaLeitura);

}  // namespace sale
