// What the main screen hands over to the layers above it. The sale screen's product field and keys
// are dispatched through TOperacoesPrincipal, and the till and the sale answer the main screen's
// few questions through TGanchosPrincipal; the sale, the till and the closing of a sale fill both
// once at start (app/ installs them, after the main screen is made).
//
// Registering, from a layer's installer (foundation::fPrincipal is the main screen):
//   auto& op = fPrincipal->Operacoes;
//   op.RegistraCodigo("28*", [] { fPrincipal->RecalculaCupom(); });
//   op.RegistraPrefixo("24*", [](const std::string& texto) { /* characters 4 to 17 of texto */ });
//   op.RegistraItem([](const std::string& texto) { /* the item path */ });
//   op.RegistraTecla(VK_F6, [](Word& Key, TShiftState) { /* finish the sale */ });
//   fPrincipal->Ganchos.VerificaCaixa = [](const std::string& tipo) { return ...; };
//
// The registry checks nothing itself: each handler checks the login, the rights, the till and the
// terminal's profile as its operation requires, writes its own messages and resets the input line
// (fPrincipal->LimpaEntrada()) where the operation says so.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"

namespace platform::data {
class TClientDataSet;
}

namespace foundation {

class TOperacoesPrincipal {
 public:
  using TAcao = std::function<void()>;
  using TAcaoTexto = std::function<void(const std::string& texto)>;
  using TAcaoTecla = std::function<void(platform::vcl::Word& Key, platform::vcl::TShiftState Shift)>;

  // A code typed alone in the product field ("111*", "33*"), compared as typed. Registering a code
  // again replaces its handler.
  void RegistraCodigo(const std::string& codigo, TAcao acao);
  // A code followed by an argument ("24*" + a CPF, "71*" + a sale number): any text that begins
  // with it; the handler gets the whole text. Whole codes are tried first, then prefixes, the
  // longest first.
  void RegistraPrefixo(const std::string& prefixo, TAcaoTexto acao);
  // Any other non-empty text: the item path (one handler; a new one replaces it).
  void RegistraItem(TAcaoTexto acao);
  // A key the form sees before the focused control (F-keys, Insert, Esc ...). Every handler
  // registered for the key's current value runs, in the order registered; a handler may change Key:
  // 0 swallows it, another value goes on to the handlers of that value and then to the control
  // (F4 turns into Enter for the product field, say).
  void RegistraTecla(platform::vcl::Word key, TAcaoTecla acao);

  // The main screen's dispatch. Executa: true when the text was a registered code (its handler ran).
  bool Executa(const std::string& texto) const;
  // The item path; false when no layer registered one.
  bool ExecutaItem(const std::string& texto) const;
  void ExecutaTecla(platform::vcl::Word& Key, platform::vcl::TShiftState Shift) const;

  bool TemCodigo(const std::string& codigo) const { return codigos_.count(codigo) != 0; }

 private:
  std::map<std::string, TAcao> codigos_;
  std::vector<std::pair<std::string, TAcaoTexto>> prefixos_;  // longest first
  TAcaoTexto item_;
  std::vector<std::pair<platform::vcl::Word, TAcaoTecla>> teclas_;
};

// The main screen's questions to the till and the sale. An empty hook is a layer not present yet:
// the main screen then answers as the hook's comment says.
struct TGanchosPrincipal {
  // The logged user's till checked for "V" (selling), "A" (before opening) or "F" (before
  // closing); a refusal writes its reason on the operator line. Empty: "Controle de caixa não
  // disponível" and false.
  std::function<bool(const std::string& tipo)> VerificaCaixa;
  // Opening ("33*") and closing ("44*") of the logged user's till. Empty: the same message.
  std::function<void()> AbreCaixa;
  std::function<void()> FechaCaixa;
  // At login: the user's pending sale of that date of the user's store, reopened as the sale in
  // hand; true when it holds an item (the screen shows "Modo de Venda"). Empty: no pending sale.
  std::function<bool(int loja, int usuario, platform::rtl::TDateTime data)> ReabreVendaPendente;
  // The customer and user search of the sale screen for Tdmp.sTabela ("Clientes", "Usuários"):
  // true and the chosen code when one was chosen. Empty: no search.
  std::function<bool(std::string& codigo)> PesquisaCadastro;
  // The dataset whose edit and cached changes DesfazTransacao cancels for its kind: "CAIXA" the
  // till movements, "FINA" the sale's payment lines, any other the sale. Empty or null: none.
  std::function<platform::data::TClientDataSet*(const std::string& tipo)> DataSetDesfeito;
  // The display formats of the sale items' quantity and price, set at start and at login from the
  // store's decimals. Empty: none.
  std::function<void(const std::string& qtde, const std::string& preco)> FormatosItens;
  // The open sale's NFC-e built with the sale number as its number and its XML file saved, not
  // signed nor sent (the "TOTAL:" caption's click). Empty: nothing.
  std::function<void()> SalvaNFCeSemAssinatura;
  // At the start, once the database is open and the TEF start resolved its pending cards: what a
  // stopped run left behind for documents that hold their outcome, cleared. Empty: nothing.
  std::function<void()> PendenciasAoIniciar;
};

}  // namespace foundation
