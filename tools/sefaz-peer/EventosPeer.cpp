/*
 * Plays the authority for NF-e events and number voidings, keeping in a shared EventosBook what it
 * has accepted. Each handler parses the request, locks the book, counts the request and runs an
 * ordered chain of checks in which the first failure decides the status. A status of 135 or 102 at
 * the end of the chain, forced or not, stores the entry and draws a protocol number from one
 * counter common to both services. Later requests are compared with those stored entries, so the
 * outcome depends on what came before.
 */
#include "tools/sefaz-peer/EventosPeer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "platform/dfe/TDFeSSL.h"
#include "tools/sefaz-peer/PeerTexto.h"
#include "tools/sefaz-peer/PeerXml.h"

namespace tools::sefazpeer {

namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";

bool Is(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0 &&
         n->ns && std::strcmp(reinterpret_cast<const char*>(n->ns->href), kNs) == 0;
}

// Looks at direct children only and ignores the namespace. A null parent gives null, so lookups
// can be chained without checks: Text(Child(inf, "detEvento"), "descEvento") is empty when either
// level is missing.
xmlNode* Child(xmlNode* n, const char* name) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
  return nullptr;
}

std::string Text(xmlNode* n, const char* name) {
  xmlNode* c = Child(n, name);
  if (!c) return {};
  xmlChar* v = xmlNodeGetContent(c);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

// Missing, non-numeric and out-of-range text all become -1 instead of an exception. Leading zeros
// vanish, so "001" and "1" compare equal.
int Int(xmlNode* n, const char* name) {
  try {
    return std::stoi(Text(n, name));
  } catch (const std::exception&) {
    return -1;
  }
}

std::string Dump(xmlDoc* doc, xmlNode* n) {
  xmlBufferPtr buf = xmlBufferCreate();
  // Level 0 and format 0 add no indentation; extra white space inside the signed element would
  // change its digest.
  xmlNodeDump(buf, doc, n, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}


// The signature of the element `inf` inside the text, checked with the certificate it carries.
bool AssinaturaConfere(const std::string& xml, const char* inf) {
  platform::dfe::TDFeSSL ssl;
  std::string msg;
  try {
    // An exception counts as a signature that doesn't match, so the sender gets a 297 answer
    // instead of a failed request. The message in msg is dropped.
    return ssl.VerificarAssinatura(xml, msg, inf);
  } catch (const std::exception&) {
    return false;
  }
}

// Pads the counter to ten digits. With a two-digit cUF the result has 15 characters: n = 7 and cUF
// = 35 give "135260000000007".
std::string Protocolo(long long n, int cUF) {
  std::string s = std::to_string(n);
  return "1" + std::to_string(cUF) + "26" + std::string(10 - std::min<std::size_t>(10, s.size()), '0') + s;
}

}  // namespace

void EventosBook::ForcarEvento(const std::string& chave, int cStat, const std::string& xMotivo) {
  std::lock_guard<std::mutex> g(mutex_);
  // The entry stays in the map, so it answers all later events of this key that pass the signature
  // and environment checks. The forced lot and the forced voiding, by contrast, are cleared once
  // used.
  eventoForcado_[chave] = {cStat, xMotivo};
}

void EventosBook::ForcarLote(int cStat, const std::string& xMotivo) {
  std::lock_guard<std::mutex> g(mutex_);
  loteForcado_ = {cStat, xMotivo};
}

void EventosBook::InverterRespostas(bool inverter) {
  std::lock_guard<std::mutex> g(mutex_);
  inverter_ = inverter;
}

void EventosBook::ForcarInutilizacao(int cStat, const std::string& xMotivo) {
  std::lock_guard<std::mutex> g(mutex_);
  inutForcada_ = {cStat, xMotivo};
}

int EventosBook::EventosRegistrados() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(eventos_.size());
}

void EventosBook::PerderRespostas(int lotes) {
  std::lock_guard<std::mutex> g(mutex_);
  // Replaces the remaining count instead of adding to it; 0 stops the losses.
  perder_ = lotes;
}

int EventosBook::Pedidos() const {
  std::lock_guard<std::mutex> g(mutex_);
  return pedidos_;
}

int EventosBook::FaixasInutilizadas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(faixas_.size());
}

struct EventosHandlers {
  static std::string Eventos(EventosBook& book, int cUF, int tpAmb, const SoapRequest& req) {
    Doc d(req.data);
    xmlNode* root = d.Root();
    // Thrown before the lock, so a request with the wrong root isn't counted in pedidos_.
    if (!Is(root, "envEvento")) throw SoapFault{400, "envEvento esperado"};
    const std::string amb = std::to_string(tpAmb);
    std::string cab = std::string("<retEnvEvento versao=\"1.00\" xmlns=\"") + kNs + "\"><idLote>" + Text(root, "idLote") +
                      "</idLote><tpAmb>" + amb + "</tpAmb><verAplic>LV-PEER-1.0</verAplic><cOrgao>" +
                      std::to_string(cUF) + "</cOrgao>";

    std::lock_guard<std::mutex> g(book.mutex_);
    ++book.pedidos_;
    // The answer is copied and cleared first, then returned before any event is read: nothing in
    // this lot is registered, and the next lot is handled normally.
    if (book.loteForcado_.first != 0) {
      const auto f = book.loteForcado_;
      book.loteForcado_ = {0, ""};
      return cab + "<cStat>" + std::to_string(f.first) + "</cStat><xMotivo>" + f.second + "</xMotivo></retEnvEvento>";
    }

    std::vector<std::string> respostas;
    for (xmlNode* ev = root->children; ev; ev = ev->next) {
      if (!Is(ev, "evento")) continue;
      xmlNode* inf = Child(ev, "infEvento");
      const std::string chave = Text(inf, "chNFe");
      const std::string tipo = Text(inf, "tpEvento");
      const int seq = Int(inf, "nSeqEvento");
      int cStat = 135;
      std::string xMotivo = "Evento registrado e vinculado a NF-e";
      const auto forcado = book.eventoForcado_.find(chave);
      // Each event in a lot has its own signature, so the event alone is written out and verified.
      // The order of the tests matters: a forced answer doesn't hide a bad signature or a wrong
      // environment, but it does take precedence over the duplicate check.
      if (!AssinaturaConfere(Dump(d.doc, ev), "infEvento")) {
        cStat = 297;
        xMotivo = "Rejeicao: Assinatura difere do calculado";
      } else if (Text(inf, "tpAmb") != amb) {
        cStat = 252;
        xMotivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
      } else if (forcado != book.eventoForcado_.end()) {
        cStat = forcado->second.first;
        xMotivo = forcado->second.second;
      } else if (book.eventos_.count({chave, tipo, seq})) {
        cStat = 573;
        xMotivo = "Rejeicao: Duplicidade de Evento";
      }
      std::string nProt;
      // Only the final status is tested, so an answer forced to 135 registers the event too. For
      // other statuses nProt stays empty, which leaves out both the Id attribute and the nProt
      // element.
      if (cStat == 135) {
        book.eventos_.insert({chave, tipo, seq});
        nProt = Protocolo(++book.protocolo_, cUF);
        // The callback runs while mutex_ is held, so it must not call this book's locking methods;
        // that would block on the same mutex.
        if (tipo == "110111" && book.AoCancelar) book.AoCancelar(chave);
      }
      std::string r = "<retEvento versao=\"1.00\"><infEvento" + (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") +
                      "><tpAmb>" + amb + "</tpAmb><verAplic>LV-PEER-1.0</verAplic><cOrgao>" + Text(inf, "cOrgao") +
                      "</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" +
                      chave + "</chNFe><tpEvento>" + tipo + "</tpEvento><xEvento>" + Text(Child(inf, "detEvento"), "descEvento") +
                      "</xEvento><nSeqEvento>" + std::to_string(seq) + "</nSeqEvento><dhRegEvento>" + HoraAutoridade() + "</dhRegEvento>";
      if (!nProt.empty()) r += "<nProt>" + nProt + "</nProt>";
      respostas.push_back(r + "</infEvento></retEvento>");
    }
    // A lot without events returns here and doesn't use up one of the lost answers.
    if (respostas.empty()) return cab + "<cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML</xMotivo></retEnvEvento>";
    if (book.perder_ > 0) {
      // The events were registered in the loop above, so the loss affects just the answer. After
      // PerderRespostas(1), a registered event whose lot is sent again gets 573, unless an answer
      // is forced for its key.
      --book.perder_;
      throw std::runtime_error("resposta do lote de eventos perdida");
    }
    std::string corpo = cab + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>";
    if (book.inverter_)
      for (auto it = respostas.rbegin(); it != respostas.rend(); ++it) corpo += *it;
    else
      for (const auto& r : respostas) corpo += r;
    return corpo + "</retEnvEvento>";
  }

  static std::string Inutilizacao(EventosBook& book, int cUF, int tpAmb, const SoapRequest& req) {
    Doc d(req.data);
    xmlNode* root = d.Root();
    if (!Is(root, "inutNFe")) throw SoapFault{400, "inutNFe esperado"};
    xmlNode* inf = Child(root, "infInut");
    const std::string amb = std::to_string(tpAmb);
    const std::string cnpj = Text(inf, "CNPJ");
    // The numbers are compared as integers, while the answer echoes the request's own text, so
    // leading zeros come back as they were sent.
    const int mod = Int(inf, "mod"), serie = Int(inf, "serie"), ano = Int(inf, "ano");
    const int ini = Int(inf, "nNFIni"), fin = Int(inf, "nNFFin");

    std::lock_guard<std::mutex> g(book.mutex_);
    ++book.pedidos_;
    int cStat = 102;
    std::string xMotivo = "Inutilizacao de numero homologado";
    bool sobrepoe = false;
    // Two ranges of the same CNPJ, model, series and year overlap when each starts no later than
    // the other ends. With 10 to 20 stored, 20 to 25 overlaps, but 21 to 25 doesn't, since 21 <=
    // 20 is false.
    for (const auto& f : book.faixas_)
      if (std::get<0>(f) == cnpj && std::get<1>(f) == mod && std::get<2>(f) == serie && std::get<3>(f) == ano &&
          ini <= std::get<5>(f) && std::get<4>(f) <= fin)
        sobrepoe = true;
    if (!AssinaturaConfere(req.data, "infInut")) {
      cStat = 297;
      xMotivo = "Rejeicao: Assinatura difere do calculado";
    } else if (Text(inf, "tpAmb") != amb) {
      cStat = 252;
      xMotivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
    } else if (Int(inf, "cUF") != cUF) {
      cStat = 226;
      xMotivo = "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora";
    } else if (book.inutForcada_.first != 0) {
      cStat = book.inutForcada_.first;
      xMotivo = book.inutForcada_.second;
      book.inutForcada_ = {0, ""};
    } else if (fin < ini) {
      cStat = 242;
      xMotivo = "Rejeicao: Numero final menor que o numero inicial";
    } else if (book.faixas_.count({cnpj, mod, serie, ano, ini, fin})) {
      cStat = 563;
      xMotivo = "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
    } else if (sobrepoe) {
      cStat = 241;
      xMotivo = "Rejeicao: Um numero da faixa ja foi utilizado";
    }
    std::string nProt;
    if (cStat == 102) {
      book.faixas_.insert({cnpj, mod, serie, ano, ini, fin});
      nProt = Protocolo(++book.protocolo_, cUF);
    }
    std::string r = std::string("<retInutNFe versao=\"4.00\" xmlns=\"") + kNs + "\"><infInut" +
                    (nProt.empty() ? std::string() : " Id=\"ID" + nProt + "\"") + "><tpAmb>" + amb +
                    "</tpAmb><verAplic>LV-PEER-1.0</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
                    xMotivo + "</xMotivo><cUF>" + std::to_string(cUF) + "</cUF>";
    // The range is echoed only when it was voided; a rejection carries just the status, the UF and
    // the time.
    if (cStat == 102)
      r += "<ano>" + Text(inf, "ano") + "</ano><CNPJ>" + cnpj + "</CNPJ><mod>" + Text(inf, "mod") + "</mod><serie>" +
           Text(inf, "serie") + "</serie><nNFIni>" + Text(inf, "nNFIni") + "</nNFIni><nNFFin>" + Text(inf, "nNFFin") +
           "</nNFFin>";
    r += "<dhRecbto>" + HoraAutoridade() + "</dhRecbto>";
    if (!nProt.empty()) r += "<nProt>" + nProt + "</nProt>";
    return r + "</infInut></retInutNFe>";
  }
};

void AddEventServices(TaxAuthorityPeer& peer, std::shared_ptr<EventosBook> book) {
  // The lambdas keep copies of these values and of the shared pointer, so the book lives as long
  // as either service or the caller holds it.
  const int cUF = peer.Options().cUF;
  const int tpAmb = peer.Options().tpAmb;
  peer.AddService("NFeRecepcaoEvento4", [book, cUF, tpAmb](const SoapRequest& req) {
    return EventosHandlers::Eventos(*book, cUF, tpAmb, req);
  });
  peer.AddService("NFeInutilizacao4", [book, cUF, tpAmb](const SoapRequest& req) {
    return EventosHandlers::Inutilizacao(*book, cUF, tpAmb, req);
  });
}

}  // namespace tools::sefazpeer
