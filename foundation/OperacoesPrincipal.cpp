/*
 * Stores handlers for typed texts and for keys and runs the ones that match. Executa tries whole
 * codes, then prefixes, and its false result leaves the text free for ExecutaItem. Handlers run
 * from copies, so one that registers again during its own call does not destroy the function being
 * executed.
 */
#include "foundation/OperacoesPrincipal.h"

#include <algorithm>

namespace foundation {

using platform::vcl::TShiftState;
using platform::vcl::Word;

void TOperacoesPrincipal::RegistraCodigo(const std::string& codigo, TAcao acao) { codigos_[codigo] = std::move(acao); }

void TOperacoesPrincipal::RegistraPrefixo(const std::string& prefixo, TAcaoTexto acao) {
  // Replacing a handler in place keeps the list sorted, as the prefix and its length stay the
  // same.
  auto it = std::find_if(prefixos_.begin(), prefixos_.end(), [&](const auto& p) { return p.first == prefixo; });
  if (it != prefixos_.end()) {
    it->second = std::move(acao);
    return;
  }
  prefixos_.emplace_back(prefixo, std::move(acao));
  // With "7" and "71*" both registered, "71*15" must reach "71*" first. The stable sort keeps
  // prefixes of equal length in the order they were registered.
  std::stable_sort(prefixos_.begin(), prefixos_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void TOperacoesPrincipal::RegistraItem(TAcaoTexto acao) { item_ = std::move(acao); }

void TOperacoesPrincipal::RegistraTecla(Word key, TAcaoTecla acao) { teclas_.emplace_back(key, std::move(acao)); }

bool TOperacoesPrincipal::Executa(const std::string& texto) const {
  if (auto it = codigos_.find(texto); it != codigos_.end()) {
    // A copy: the handler may register again (and so replace itself) while it runs.
    TAcao acao = it->second;
    acao();
    return true;
  }
  for (const auto& [prefixo, acao] : prefixos_) {
    // A text shorter than the prefix simply compares as different.
    if (texto.compare(0, prefixo.size(), prefixo) == 0) {
      TAcaoTexto copia = acao;
      copia(texto);
      return true;
    }
  }
  return false;
}

bool TOperacoesPrincipal::ExecutaItem(const std::string& texto) const {
  if (!item_) return false;
  TAcaoTexto copia = item_;
  copia(texto);
  return true;
}

void TOperacoesPrincipal::ExecutaTecla(Word& Key, TShiftState Shift) const {
  // The whole list is copied because a handler may add keys and so move the vector's storage; such
  // additions count from the next key on.
  const auto teclas = teclas_;
  for (const auto& [key, acao] : teclas) {
    if (Key == 0) return;
    // Key is read afresh for each entry, so a value changed by one handler can match only entries
    // registered after it.
    if (key == Key) acao(Key, Shift);
  }
}

}  // namespace foundation
