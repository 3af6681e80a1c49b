// The NF-e services of the tax-authority peer: status, lot authorisation (synchronous or with a
// receipt), receipt result and protocol consult. What the peer answers is chosen by a scenario
// object the tests share with it: the status code of the status service, and per access key (or
// for every key) the outcome of the document, a lot-level rejection, polls answered "in
// processing", a cancellation, and a delay before the authorisation answer (for time-outs).
// The peer remembers the documents it authorised: a second lot with one of them gets 204.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace tools::sefazpeer {

struct NFeOutcome {
  int cStat = 100;          // protocol status of the document (100, 150, 110, 301..303, 204, 539, 2xx)
  int lotStat = 0;          // a lot-level rejection (225...): no protocol at all
  bool async = false;       // answer 103 with a receipt even when asked synchronously
  int pollsInProcess = 0;   // receipt polls answered 105 before 104
  int delayMs = 0;          // pause after recording the answer, before sending it
  bool cancelled = false;   // the consult answers 101 with a cancellation event
  std::string digVal = {};  // answered instead of the document's own digest
};

class NFeScenarios {
 public:
  void SetStatus(int cStat);
  // The status answer's tMed as written, "1" unless set.
  void SetAverageTime(std::string tMed);
  void SetDefault(NFeOutcome o);
  void Set(const std::string& key, NFeOutcome o);
  // Number of lots received, and the keys of the last one.
  int Lots() const;
  int Consults() const;
  // The documents the authority holds as processed (authorised or denied): key -> status.
  std::map<std::string, int> Held() const;

  // A held document whose cancellation event was registered: its consult answers 101 from now on.
  void Cancel(const std::string& key);
  bool Cancelled(const std::string& key) const;

  // Used by the services.
  int Status() const;
  std::string AverageTime() const;
  NFeOutcome For(const std::string& key) const;
  void CountLot();
  void CountConsult();
  void Hold(const std::string& key, int cStat);

 private:
  mutable std::mutex mutex_;
  int status_ = 107;
  std::string averageTime_ = "1";
  NFeOutcome default_;
  std::map<std::string, NFeOutcome> byKey_;
  int lots_ = 0;
  int consults_ = 0;
  std::map<std::string, int> held_;
  std::set<std::string> cancelled_;
};

// Adds (or replaces) NFeStatusServico4, NFeAutorizacao4, NFeRetAutorizacao4 and
// NFeConsultaProtocolo4.
void AddNFeServices(TaxAuthorityPeer& peer, std::shared_ptr<NFeScenarios> scenarios);

}  // namespace tools::sefazpeer
