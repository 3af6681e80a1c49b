// The tax-authority peer's answers to NF-e events (NFeRecepcaoEvento4) and to the voiding of
// number ranges (NFeInutilizacao4). Every event and voiding is checked for its signature and
// environment and remembered, so that a repeated event is a duplicate (573) and a repeated range
// is answered 563; tests can force an answer for a key, a lot or the next voiding.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace tools::sefazpeer {

class EventosBook {
 public:
  // The next events of this key get this answer instead of a registration.
  void ForcarEvento(const std::string& chave, int cStat, const std::string& xMotivo);
  // The next lot gets this answer and no event answers (once).
  void ForcarLote(int cStat, const std::string& xMotivo);
  // The next `lotes` lots are processed (their events registered) and their answers lost: the
  // connection closes unanswered.
  void PerderRespostas(int lotes);
  // Told the key of each cancellation (110111) registered; empty: nobody is told.
  std::function<void(const std::string& chave)> AoCancelar;
  // The event answers of a lot in the reverse order of its events.
  void InverterRespostas(bool inverter);
  // The next voiding gets this answer (once).
  void ForcarInutilizacao(int cStat, const std::string& xMotivo);
  // Events registered (135) and ranges voided (102) so far.
  int EventosRegistrados() const;
  int FaixasInutilizadas() const;
  // Requests received by the two services (counted before the answer is sent).
  int Pedidos() const;

 private:
  friend struct EventosHandlers;
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> eventoForcado_;
  std::pair<int, std::string> loteForcado_{0, ""};
  std::pair<int, std::string> inutForcada_{0, ""};
  bool inverter_ = false;
  int perder_ = 0;
  std::set<std::tuple<std::string, std::string, int>> eventos_;  // key, type, sequence
  std::set<std::tuple<std::string, int, int, int, int, int>> faixas_;  // CNPJ, model, series, year, first, last
  long long protocolo_ = 0;
  int pedidos_ = 0;
};

// Adds both services; the book is shared with the caller.
void AddEventServices(TaxAuthorityPeer& peer, std::shared_ptr<EventosBook> book = std::make_shared<EventosBook>());

}  // namespace tools::sefazpeer
