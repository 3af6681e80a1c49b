/*
 * Simulates NF-e authorisation across four services: service status, sending a lot, polling its
 * receipt and consulting a key. A State shared by the handlers holds the recorded documents by key
 * and the pending lots by receipt, while NFeScenarios, with its own mutex, says how each key
 * should be treated. Sending a lot fills the State; polling and consulting read it back later.
 * Where both locks are needed, State::mutex is taken first and the scenario methods lock inside
 * it; those methods know nothing of State, so the order can't be reversed.
 */
#include "tools/sefaz-peer/NFeServicesPeer.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "tools/sefaz-peer/PeerTexto.h"
#include "tools/sefaz-peer/PeerXml.h"

namespace tools::sefazpeer {

namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kVerAplic = "LV-PEER-1.0";



std::string Motivo(int cStat) {
  switch (cStat) {
    case 100: return "Autorizado o uso da NF-e";
    case 101: return "Cancelamento de NF-e homologado";
    case 103: return "Lote recebido com sucesso";
    case 104: return "Lote processado";
    case 105: return "Lote em processamento";
    case 106: return "Lote nao localizado";
    case 107: return "Servico em Operacao";
    case 108: return "Servico Paralisado Momentaneamente (curto prazo)";
    case 109: return "Servico Paralisado sem Previsao";
    case 110: return "Uso Denegado";
    case 135: return "Evento registrado e vinculado a NF-e";
    case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
    case 204: return "Rejeicao: Duplicidade de NF-e";
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 225: return "Rejeicao: Falha no Schema XML do lote de NFe";
    case 252: return "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 302: return "Uso Denegado: Irregularidade fiscal do destinatario";
    case 303: return "Uso Denegado: Destinatario nao habilitado a operar na UF";
    case 539: return "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso";
    default: return "Rejeicao: codigo " + std::to_string(cStat);
  }
}

// These statuses end a document's processing: it is recorded, gets a protocol number, and a second
// sending is a duplicate. Other statuses leave no record, so the same key can be sent again and
// accepted.
bool Processed(int cStat) {
  return cStat == 100 || cStat == 110 || cStat == 150 || cStat == 301 || cStat == 302 || cStat == 303;
}

bool Named(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// First element `name` at any depth below n.
xmlNode* Find(xmlNode* n, const char* name) {
  // Goes in document order and tests a node before its descendants. The namespace isn't checked,
  // and the result is the first match, so callers narrow the start node when a name may occur in
  // several places, as with tpAmb under ide.
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
    if (Named(c, name)) return c;
    if (xmlNode* d = Find(c, name)) return d;
  }
  return nullptr;
}

std::string Text(xmlNode* n) {
  if (!n) return {};
  xmlChar* v = xmlNodeGetContent(n);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// A missing attribute and an empty one both give an empty string.
std::string Attr(xmlNode* n, const char* name) {
  if (!n) return {};
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// What was decided when the document was recorded. A cancellation is kept in its own flag, so
// cStat still holds the original result for the protNFe.
struct Registered {
  int cStat = 0;
  std::string nProt, dhRecbto, digVal, cnpj;
  bool cancelled = false;
};

// Created once for each AddNFeServices call and shared by its handlers. The maps and counters are
// to be touched only with the mutex held.
struct State {
  std::mutex mutex;
  std::map<std::string, Registered> documents;  // by key: what the authority holds
  struct Lot {
    std::vector<std::string> keys;
    // How many more polls are answered 105 before the results are given.
    int pollsLeft = 0;
  };
  std::map<std::string, Lot> lots;  // by receipt
  long long nextProt = 135260000000001LL;
  long long nextRec = 351000000000001LL;
};

// The status is passed apart from the record because they can differ: a duplicate is answered 204
// with the protocol and time of the first sending, also repeated in its motive as
// "[nProt:...][dhAut:...]". A null r means nothing was recorded, so Id, nProt and digVal are left
// out and the current time is used.
std::string ProtNFe(const std::string& key, int cStat, const Registered* r, int tpAmb) {
  std::string s = "<protNFe versao=\"4.00\"><infProt";
  if (r && !r->nProt.empty()) s += " Id=\"ID" + r->nProt + "\"";
  s += "><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><chNFe>" + key +
       "</chNFe><dhRecbto>" + (r ? r->dhRecbto : HoraAutoridade()) + "</dhRecbto>";
  if (r && !r->nProt.empty()) s += "<nProt>" + r->nProt + "</nProt>";
  if (r && !r->digVal.empty()) s += "<digVal>" + r->digVal + "</digVal>";
  std::string motivo = Motivo(cStat);
  if (cStat == 204 && r) motivo += " [nProt:" + r->nProt + "][dhAut:" + r->dhRecbto + "]";
  s += "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + Escape(motivo) + "</xMotivo></infProt></protNFe>";
  return s;
}

// Opens the root element and leaves it open: the caller must append the closing tag. The extra
// text goes between verAplic and cStat, where the receipt answers place nRec.
std::string Head(const char* root, int tpAmb, int cUF, int cStat, const std::string& extra = "") {
  return std::string("<") + root + " versao=\"4.00\" xmlns=\"" + kNs + "\"><tpAmb>" + std::to_string(tpAmb) +
         "</tpAmb><verAplic>" + kVerAplic + "</verAplic>" + extra + "<cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + Escape(Motivo(cStat)) + "</xMotivo><cUF>" + std::to_string(cUF) + "</cUF>";
}

}  // namespace

void NFeScenarios::SetStatus(int cStat) {
  std::lock_guard<std::mutex> g(mutex_);
  status_ = cStat;
}
void NFeScenarios::SetAverageTime(std::string tMed) {
  std::lock_guard<std::mutex> g(mutex_);
  averageTime_ = std::move(tMed);
}
void NFeScenarios::SetDefault(NFeOutcome o) {
  std::lock_guard<std::mutex> g(mutex_);
  default_ = o;
}
void NFeScenarios::Set(const std::string& key, NFeOutcome o) {
  std::lock_guard<std::mutex> g(mutex_);
  byKey_[key] = o;
}
int NFeScenarios::Lots() const {
  std::lock_guard<std::mutex> g(mutex_);
  return lots_;
}
int NFeScenarios::Consults() const {
  std::lock_guard<std::mutex> g(mutex_);
  return consults_;
}
int NFeScenarios::Status() const {
  std::lock_guard<std::mutex> g(mutex_);
  return status_;
}
std::string NFeScenarios::AverageTime() const {
  std::lock_guard<std::mutex> g(mutex_);
  return averageTime_;
}
NFeOutcome NFeScenarios::For(const std::string& key) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = byKey_.find(key);
  // A key without a setting of its own gets the default outcome. The result is a copy, so it stays
  // usable after the lock is released.
  return it == byKey_.end() ? default_ : it->second;
}
void NFeScenarios::CountLot() {
  std::lock_guard<std::mutex> g(mutex_);
  ++lots_;
}
void NFeScenarios::CountConsult() {
  std::lock_guard<std::mutex> g(mutex_);
  ++consults_;
}
std::map<std::string, int> NFeScenarios::Held() const {
  std::lock_guard<std::mutex> g(mutex_);
  return held_;
}
void NFeScenarios::Hold(const std::string& key, int cStat) {
  std::lock_guard<std::mutex> g(mutex_);
  held_[key] = cStat;
}

void NFeScenarios::Cancel(const std::string& key) {
  std::lock_guard<std::mutex> g(mutex_);
  // Just remembers the key, whether or not a document with it exists. The record itself is marked
  // when the key is next consulted.
  cancelled_.insert(key);
}
bool NFeScenarios::Cancelled(const std::string& key) const {
  std::lock_guard<std::mutex> g(mutex_);
  return cancelled_.count(key) > 0;
}

void AddNFeServices(TaxAuthorityPeer& peer, std::shared_ptr<NFeScenarios> scenarios) {
  const int cUF = peer.Options().cUF;
  const int tpAmb = peer.Options().tpAmb;
  auto state = std::make_shared<State>();

  peer.AddService("NFeStatusServico4", [=](const SoapRequest& req) {
    Doc d(req.data);
    if (!Named(d.Root(), "consStatServ")) throw SoapFault{400, "consStatServ esperado"};
    int cStat = scenarios->Status();
    // A wrong or missing tpAmb overrides the status set in the scenarios.
    if (Text(Find(d.Root(), "tpAmb")) != std::to_string(tpAmb)) cStat = 252;
    return Head("retConsStatServ", tpAmb, cUF, cStat) + "<dhRecbto>" + HoraAutoridade() + "</dhRecbto><tMed>" +
           Escape(scenarios->AverageTime()) + "</tMed>" + (cStat == 107 ? "" : "<xObs>Manutencao programada</xObs>") + "</retConsStatServ>";
  });

  peer.AddService("NFeAutorizacao4", [=](const SoapRequest& req) {
    Doc d(req.data);
    xmlNode* root = d.Root();
    if (!Named(root, "enviNFe")) throw SoapFault{400, "enviNFe esperado"};
    // Counted before the contents are looked at, so an empty lot, or one refused as a whole,
    // counts too.
    scenarios->CountLot();
    const bool sync = Text(Find(root, "indSinc")) == "1";
    struct Item {
      std::string key;
      NFeOutcome outcome;
    };
    std::vector<Item> items;
    for (xmlNode* c = root->children; c; c = c->next) {
      if (!Named(c, "NFe")) continue;
      xmlNode* inf = Find(c, "infNFe");
      std::string id = Attr(inf, "Id");
      // An Id of 47 characters is the prefix "NFe" followed by the 44-digit access key; dropping 3
      // leaves the key. An Id of another length is used whole.
      const std::string key = id.size() == 47 ? id.substr(3) : id;
      items.push_back({key, scenarios->For(key)});
    }
    const std::string recebido = "<dhRecbto>" + HoraAutoridade() + "</dhRecbto>";
    if (items.empty()) return Head("retEnviNFe", tpAmb, cUF, 225) + recebido + "</retEnviNFe>";
    // The first document's outcome decides for the whole lot: the lot status, the delay, whether a
    // receipt is given and how many polls it takes. The other documents contribute just their own
    // status and digest settings.
    const NFeOutcome first = items.front().outcome;
    // A lot status refuses the lot as a whole, so this returns before any document is recorded or
    // any receipt issued.
    if (first.lotStat != 0) {
      if (first.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(first.delayMs));
      return Head("retEnviNFe", tpAmb, cUF, first.lotStat) + recebido + "</retEnviNFe>";
    }

    // What the authority records for each document, before anything is answered.
    std::vector<std::pair<std::string, int>> answers;
    std::string rec;
    {
      std::lock_guard<std::mutex> g(state->mutex);
      for (xmlNode* c = root->children; c; c = c->next) {
        if (!Named(c, "NFe")) continue;
        xmlNode* inf = Find(c, "infNFe");
        const std::string id = Attr(inf, "Id");
        const std::string key = id.size() == 47 ? id.substr(3) : id;
        const NFeOutcome o = scenarios->For(key);
        auto it = state->documents.find(key);
        // The record is made inside this same loop, so a key that appears twice in one lot is
        // accepted the first time and gets 204 the second.
        if (it != state->documents.end() && Processed(it->second.cStat)) {
          answers.push_back({key, 204});
          continue;
        }
        int cStat = o.cStat;
        // The environment in the document wins over the scenario. As 252 isn't a processed status,
        // the document isn't recorded.
        if (Text(Find(Find(inf, "ide"), "tpAmb")) != std::to_string(tpAmb)) cStat = 252;
        if (Processed(cStat)) {
          Registered r;
          r.cStat = cStat;
          r.nProt = std::to_string(state->nextProt++);
          r.dhRecbto = HoraAutoridade();
          // A digest set in the scenario replaces the one from the document's signature, which
          // lets the answer differ from what was sent.
          r.digVal = o.digVal.empty() ? Text(Find(c, "DigestValue")) : o.digVal;
          r.cnpj = Text(Find(Find(inf, "emit"), "CNPJ"));
          r.cancelled = o.cancelled;
          state->documents[key] = r;
          scenarios->Hold(key, cStat);
        }
        answers.push_back({key, cStat});
      }
      // An immediate answer needs both indSinc = 1 in the request and a first document not marked
      // async; otherwise a receipt is issued.
      if (!sync || first.async) {
        rec = std::to_string(state->nextRec++);
        State::Lot lot;
        for (auto& a : answers) lot.keys.push_back(a.first);
        lot.pollsLeft = first.pollsInProcess;
        state->lots[rec] = lot;
      }
    }
    // The wait comes after recording and outside the lock. A client that gives up meanwhile can
    // already find its documents through the consult service, and other requests aren't held up.
    if (first.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(first.delayMs));

    if (!rec.empty()) {
      return Head("retEnviNFe", tpAmb, cUF, 103) + recebido + "<infRec><nRec>" + rec + "</nRec><tMed>1</tMed></infRec>" +
             "</retEnviNFe>";
    }
    std::string r = Head("retEnviNFe", tpAmb, cUF, 104) + "<dhRecbto>" + HoraAutoridade() + "</dhRecbto>";
    // Locked again because the wait ran without it. The pointers handed to ProtNFe refer to
    // entries of the map, so the lock is kept until the answer is built.
    std::lock_guard<std::mutex> g(state->mutex);
    for (auto& [key, cStat] : answers) {
      auto it = state->documents.find(key);
      r += ProtNFe(key, cStat, it == state->documents.end() ? nullptr : &it->second, tpAmb);
    }
    return r + "</retEnviNFe>";
  });

  peer.AddService("NFeRetAutorizacao4", [=](const SoapRequest& req) {
    Doc d(req.data);
    if (!Named(d.Root(), "consReciNFe")) throw SoapFault{400, "consReciNFe esperado"};
    const std::string rec = Text(Find(d.Root(), "nRec"));
    std::lock_guard<std::mutex> g(state->mutex);
    auto lot = state->lots.find(rec);
    const std::string nRec = "<nRec>" + rec + "</nRec>";
    const std::string recebido = "<dhRecbto>" + HoraAutoridade() + "</dhRecbto>";
    if (lot == state->lots.end()) return Head("retConsReciNFe", tpAmb, cUF, 106, nRec) + recebido + "</retConsReciNFe>";
    if (lot->second.pollsLeft > 0) {
      // With pollsLeft = 2 the first two polls get 105 and the third gets the results. The lot
      // isn't removed, so further polls get the results again.
      --lot->second.pollsLeft;
      return Head("retConsReciNFe", tpAmb, cUF, 105, nRec) + recebido + "</retConsReciNFe>";
    }
    std::string r = Head("retConsReciNFe", tpAmb, cUF, 104, nRec) + "<dhRecbto>" + HoraAutoridade() + "</dhRecbto>";
    for (const std::string& key : lot->second.keys) {
      auto it = state->documents.find(key);
      // The lot keeps only keys, so the status is looked up now: from the record if there is one,
      // otherwise from what the scenario says at the time of the poll.
      const int cStat = it == state->documents.end() ? scenarios->For(key).cStat : it->second.cStat;
      r += ProtNFe(key, cStat, it == state->documents.end() ? nullptr : &it->second, tpAmb);
    }
    return r + "</retConsReciNFe>";
  });

  peer.AddService("NFeConsultaProtocolo4", [=](const SoapRequest& req) {
    Doc d(req.data);
    if (!Named(d.Root(), "consSitNFe")) throw SoapFault{400, "consSitNFe esperado"};
    scenarios->CountConsult();
    const std::string key = Text(Find(d.Root(), "chNFe"));
    std::lock_guard<std::mutex> g(state->mutex);
    auto it = state->documents.find(key);
    if (it == state->documents.end()) {
      return Head("retConsSitNFe", tpAmb, cUF, 217) + "<dhRecbto>" + HoraAutoridade() + "</dhRecbto><chNFe>" + key +
             "</chNFe></retConsSitNFe>";
    }
    Registered& r = it->second;
    // Only an authorised document (100 or 150) can become cancelled this way; a denied one keeps
    // its status. Since r refers to the map entry, the mark stays for later consults.
    if (scenarios->Cancelled(key) && (r.cStat == 100 || r.cStat == 150)) r.cancelled = true;
    // The outer status becomes 101, while the protNFe below still shows the original
    // authorisation, so a cancelled document reports both.
    const int cStat = r.cancelled ? 101 : r.cStat;
    std::string s = Head("retConsSitNFe", tpAmb, cUF, cStat) + "<dhRecbto>" + HoraAutoridade() + "</dhRecbto><chNFe>" + key +
                    "</chNFe>" + ProtNFe(key, r.cStat, &r, tpAmb);
    if (r.cancelled) {
      // Derives the event's protocol from the document's, so repeated consults give the same
      // number without storing it: 135260000000001 gives 135260000500001. An empty nProt falls
      // back to 1, as std::stoll would throw on it.
      const std::string evProt = std::to_string(r.nProt.size() ? std::stoll(r.nProt) + 500000 : 1);
      s += "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + key +
           "01\"><cOrgao>" + std::to_string(cUF) + "</cOrgao><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><CNPJ>" +
           r.cnpj + "</CNPJ><chNFe>" + key + "</chNFe><dhEvento>" + HoraAutoridade() +
           "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
           "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
           r.nProt + "</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento></infEvento></evento>"
           "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" + kVerAplic +
           "</verAplic><cOrgao>" + std::to_string(cUF) + "</cOrgao><cStat>135</cStat><xMotivo>" + Motivo(135) +
           "</xMotivo><chNFe>" + key + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento>"
           "<nSeqEvento>1</nSeqEvento><dhRegEvento>" + HoraAutoridade() + "</dhRegEvento><nProt>" + evProt +
           "</nProt></infEvento></retEvento></procEventoNFe>";
    }
    return s + "</retConsSitNFe>";
  });
}

}  // namespace tools::sefazpeer
