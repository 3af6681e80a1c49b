/*
 * Turns an HTTPS POST carrying a SOAP 1.2 envelope into a call of one registered handler and wraps
 * the returned XML as the answer. Serve parses the envelope, takes the service name from the
 * namespace of nfeDadosMsg, runs the handler and passes its result through Envelope and Restyle,
 * according to the current style. The service table and that style are shared between callers and
 * the serving thread under one mutex, held for lookups, copies and updates but not while a handler
 * runs. The server object is created at the first Start; until then port and counters read as
 * zero.
 */
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "tools/loopback-https/ServidorHttps.h"
#include "tools/sefaz-peer/PeerTexto.h"

namespace tools::sefazpeer {

namespace {

constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kNFeNs = "http://www.portalfiscal.inf.br/nfe";

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, hence the cast before the call.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}


std::string NodeText(xmlDoc* doc, xmlNode* n) {
  xmlBufferPtr buf = xmlBufferCreate();
  // Level 0 and format 0 add no indentation, so the handler gets the element without extra blanks.
  xmlNodeDump(buf, doc, n, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

// Skips blanks and comments between tags; a null n gives null, so calls can be chained without
// checks.
xmlNode* FirstElement(xmlNode* n) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// A null ns accepts an element in whatever namespace or in none; otherwise the namespace must
// match exactly.
bool Is(const xmlNode* n, const char* name, const char* ns) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0 &&
         (!ns || (n->ns && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0));
}

std::string Envelope(const std::string& inner, bool soap11 = false, bool declaration = true) {
  return std::string(declaration ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" : "") +
         "<soap:Envelope xmlns:soap=\"" + (soap11 ? kSoap11 : kSoap12) +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<soap:Body>" + inner + "</soap:Body></soap:Envelope>";
}

// Relies on Envelope's defaults, so a fault is a SOAP 1.2 envelope with a declaration. The reason
// is escaped because it can quote request text, such as an unknown service name.
std::string Fault(const std::string& reason, bool sender) {
  return Envelope(std::string("<soap:Fault><soap:Code><soap:Value>") + (sender ? "soap:Sender" : "soap:Receiver") +
                  "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + Escape(reason) +
                  "</soap:Text></soap:Reason></soap:Fault>");
}

// Rewrites the tags of the peer's own XML (escaped values, no comments or CDATA) in another
// form: NF-e elements prefixed, blanks after names, attributes reversed. Only the form changes.
std::string Restyle(const std::string& xml, const AnswerStyle& style) {
  std::string out;
  // The initial false stands for the level outside the root, so back() is valid before the first
  // tag.
  std::vector<bool> nfe{false};  // whether the default namespace is the NF-e one, per open element
  std::size_t i = 0;
  while (i < xml.size()) {
    const std::size_t lt = xml.find('<', i);
    out.append(xml, i, lt == std::string::npos ? std::string::npos : lt - i);
    if (lt == std::string::npos) break;
    const std::size_t gt = xml.find('>', lt);
    if (gt == std::string::npos) {
      out.append(xml, lt, std::string::npos);
      break;
    }
    i = gt + 1;
    // A declaration opens no element, so it is copied as it is and nothing is pushed.
    if (xml[lt + 1] == '?' || xml[lt + 1] == '!') {
      out.append(xml, lt, gt + 1 - lt);
      continue;
    }
    if (xml[lt + 1] == '/') {
      std::string name = xml.substr(lt + 2, gt - lt - 2);
      // back() still describes the element being closed, so its end tag gets the same prefix
      // decision as its start tag; only then is the entry popped.
      const bool prefixed = nfe.back() && !style.prefix.empty() && name.find(':') == std::string::npos;
      out += "</" + (prefixed ? style.prefix + ":" : std::string()) + name + style.afterName + ">";
      if (nfe.size() > 1) nfe.pop_back();
      continue;
    }
    const bool empty = xml[gt - 1] == '/';
    std::string tag = xml.substr(lt + 1, gt - lt - 1 - (empty ? 1 : 0));
    const std::size_t sp = tag.find(' ');
    const std::string name = tag.substr(0, sp);
    std::vector<std::string> attributes;
    // Attributes are cut at their quotes, not at blanks, so a value containing blanks stays whole.
    // A tag without attributes has sp at npos and skips the loop.
    for (std::size_t a = sp; a != std::string::npos && a < tag.size();) {
      const std::size_t start = tag.find_first_not_of(' ', a);
      if (start == std::string::npos) break;
      const std::size_t q1 = tag.find('"', start);
      const std::size_t q2 = q1 == std::string::npos ? q1 : tag.find('"', q1 + 1);
      if (q2 == std::string::npos) break;
      attributes.push_back(tag.substr(start, q2 + 1 - start));
      a = q2 + 1;
    }
    // The namespace is inherited from the parent unless this tag declares its own, so the
    // attributes must be examined before the name is written.
    bool inNfe = nfe.back();
    for (std::string& a : attributes) {
      if (a.rfind("xmlns=\"", 0) != 0) continue;
      inNfe = a == std::string("xmlns=\"") + kNFeNs + "\"";
      // substr(5) keeps everything from the equals sign: with prefix ns2, xmlns="..." becomes
      // xmlns:ns2="...". Declarations such as xmlns:soap do not match the test above and stay
      // unchanged.
      if (inNfe && !style.prefix.empty()) a = "xmlns:" + style.prefix + a.substr(5);
    }
    if (style.attributesReversed) std::reverse(attributes.begin(), attributes.end());
    const bool prefixed = inNfe && !style.prefix.empty() && name.find(':') == std::string::npos;
    out += "<" + (prefixed ? style.prefix + ":" : std::string()) + name + style.afterName;
    for (const std::string& a : attributes) out += " " + a;
    out += empty ? "/>" : ">";
    // An empty element has no end tag to pop its entry, so it must not push one.
    if (!empty) nfe.push_back(inNfe);
  }
  return out;
}

// Text of the first element `name` below n, or empty.
std::string ChildText(xmlNode* n, const char* name) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) {
      // xmlNodeGetContent returns a copy the caller owns, so it is freed here once the string
      // holds the text.
      xmlChar* v = xmlNodeGetContent(c);
      std::string r = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return r;
    }
  }
  return {};
}

}  // namespace

struct TaxAuthorityPeer::Impl {
  PeerOptions options;
  std::unique_ptr<tools::https::ServidorHttps> server;
  mutable std::mutex mutex;  // guards services and style
  std::map<std::string, Service> services;
  AnswerStyle style;

  static tools::https::Resposta Reply(int status, const std::string& body, bool soap11 = false) {
    return {status, std::string(soap11 ? "text/xml" : "application/soap+xml") + "; charset=utf-8", body};
  }

  // The checks run from cheap to specific: method (400), media type (415), well-formed XML (400),
  // envelope shape (400), known service (404). Only then does the handler run.
  tools::https::Resposta Serve(const tools::https::Pedido& p) {
    if (p.metodo != "POST") return Reply(400, Fault("Somente POST", true));
    const std::string contentType = Lower(p.Campo("content-type"));
    std::string action;
    const std::string original = p.Campo("content-type");
    const auto a = original.find("action=\"");
    // The action is cut from the original header because the lowered copy would lose its case; 8
    // is the length of action=" including the quote.
    if (a != std::string::npos) action = original.substr(a + 8, original.find('"', a + 8) - a - 8);
    const std::string& body = p.corpo;
    if (contentType.find("application/soap+xml") == std::string::npos)
      return Reply(415, Fault("Content-Type deve ser application/soap+xml (SOAP 1.2)", true));

    SoapRequest req;
    req.action = action;
    req.envelope = body;
    req.clientSubject = p.sujeitoCliente;
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return Reply(400, Fault("XML mal formado", true));
    xmlNode* env = xmlDocGetRootElement(doc);
    xmlNode* bodyNode = nullptr;
    for (xmlNode* n = FirstElement(env); n; n = n->next)
      if (Is(n, "Body", kSoap12)) bodyNode = n;
    xmlNode* dados = Is(env, "Envelope", kSoap12) ? FirstElement(bodyNode) : nullptr;
    // Recorded before the step down below, so the handler can tell an operation wrapper from a
    // bare nfeDadosMsg.
    if (dados) req.bodyElement = reinterpret_cast<const char*>(dados->name);
    // Some services name the operation in the body, with nfeDadosMsg inside it.
    if (dados && !Is(dados, "nfeDadosMsg", nullptr) && Is(FirstElement(dados), "nfeDadosMsg", nullptr))
      dados = FirstElement(dados);
    if (!dados || !Is(dados, "nfeDadosMsg", nullptr) || !dados->ns) {
      xmlFreeDoc(doc);
      return Reply(400, Fault("Envelope SOAP 1.2 com nfeDadosMsg esperado", true));
    }
    req.serviceNs = reinterpret_cast<const char*>(dados->ns->href);
    // For a namespace ending in /wsdl/NFeStatusServico4 this gives NFeStatusServico4. Without a
    // slash, npos + 1 wraps to 0 and the whole namespace is the name.
    req.service = req.serviceNs.substr(req.serviceNs.rfind('/') + 1);
    // The text is copied out before the document is freed; an nfeDadosMsg with no element inside
    // leaves data empty.
    if (xmlNode* inner = FirstElement(dados)) req.data = NodeText(doc, inner);
    xmlFreeDoc(doc);

    // The handler is copied under the lock and called after its release, so a slow handler does
    // not block AddService, and one that calls AddService does not deadlock on the non-recursive
    // mutex.
    Service handler;
    {
      std::lock_guard<std::mutex> g(mutex);
      auto it = services.find(req.service);
      if (it != services.end()) handler = it->second;
    }
    if (!handler) return Reply(404, Fault("Servico desconhecido: " + req.service, true));
    std::string result;
    try {
      result = handler(req);
    } catch (const SoapFault& f) {
      // Statuses below 500 blame the sender, the others the receiver: 400 gives soap:Sender, 500
      // gives soap:Receiver.
      return Reply(f.httpStatus, Fault(f.reason, f.httpStatus < 500));
    }
    // Read after the handler returns, so a style set while it was running already applies to this
    // answer.
    AnswerStyle st;
    {
      std::lock_guard<std::mutex> g(mutex);
      st = style;
    }
    // bare takes precedence: escaped and inBody are not consulted in this branch.
    if (st.bare)
      return Reply(200, Restyle(std::string(st.declaration ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" : "") + result, st),
                   st.soap11);
    // The result is restyled before escaping because afterwards it has no tags left; the Restyle
    // call on the envelope then passes it through as plain text.
    if (st.escaped) result = Escape(Restyle(result, st));
    if (!st.inBody) result = "<nfeResultMsg xmlns=\"" + req.serviceNs + "\">" + result + "</nfeResultMsg>";
    return Reply(200, Restyle(Envelope(result, st.soap11, st.declaration), st), st.soap11);
  }
};

TaxAuthorityPeer::TaxAuthorityPeer(PeerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

// Stops the server while impl_ still exists, since its callback calls into it.
TaxAuthorityPeer::~TaxAuthorityPeer() { Stop(); }

void TaxAuthorityPeer::AddService(const std::string& name, Service handler) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->services[name] = std::move(handler);
}

void TaxAuthorityPeer::SetAnswerStyle(AnswerStyle style) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->style = std::move(style);
}

// Options are handed over when the server is first created; a later Start reuses the same server
// object.
void TaxAuthorityPeer::Start() {
  if (!impl_->server) {
    const PeerOptions& o = impl_->options;
    tools::https::OpcoesServidor so;
    so.certFile = o.certFile;
    so.keyFile = o.keyFile;
    so.clientCaFile = o.caFile;
    so.port = o.port;
    so.ioTimeoutMs = o.ioTimeoutMs;
    so.maxRequestBytes = o.maxRequestBytes;
    so.respostaDeErro = [](int status, const std::string& motivo) { return Impl::Reply(status, Fault(motivo, true)); };
    // The callback holds this, so the peer must keep its address; the deleted copy operations
    // ensure that.
    impl_->server = std::make_unique<tools::https::ServidorHttps>(
        so, [this](const tools::https::Pedido& p) { return impl_->Serve(p); });
  }
  impl_->server->Start();
}

void TaxAuthorityPeer::Stop() {
  if (impl_->server) impl_->server->Stop();
}

// Gives 0 before the first Start, so with port 0 in the options a usable Url needs a started
// server.
int TaxAuthorityPeer::Port() const { return impl_->server ? impl_->server->Port() : 0; }

std::string TaxAuthorityPeer::Url(const std::string& service) const {
  return "https://127.0.0.1:" + std::to_string(Port()) + "/ws/" + service + ".asmx";
}

int TaxAuthorityPeer::Answered() const { return impl_->server ? impl_->server->Answered() : 0; }

std::string TaxAuthorityPeer::LastError() const { return impl_->server ? impl_->server->LastError() : std::string(); }

const PeerOptions& TaxAuthorityPeer::Options() const { return impl_->options; }

void AddStandardServices(TaxAuthorityPeer& peer) {
  // Both values are copied into the handler, which therefore keeps no reference to the peer.
  const int cUF = peer.Options().cUF;
  const int tpAmb = peer.Options().tpAmb;
  peer.AddService("NFeStatusServico4", [cUF, tpAmb](const SoapRequest& req) {
    xmlDoc* doc = xmlReadMemory(req.data.data(), static_cast<int>(req.data.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!Is(root, "consStatServ", kNFeNs)) {
      // The document is a raw pointer, so it must be freed before the throw.
      if (doc) xmlFreeDoc(doc);
      throw SoapFault{400, "consStatServ esperado"};
    }
    const std::string reqAmb = ChildText(root, "tpAmb");
    const std::string reqUF = ChildText(root, "cUF");
    xmlFreeDoc(doc);
    std::string cStat = "107", xMotivo = "Servico em Operacao";
    // The environment is checked first, so a request wrong in both fields gets 252, not 226. The
    // comparison is textual: a missing tpAmb reads as empty and is also answered 252.
    if (reqAmb != std::to_string(tpAmb)) {
      cStat = "252";
      xMotivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
    } else if (reqUF != std::to_string(cUF)) {
      cStat = "226";
      xMotivo = "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora";
    }
    return std::string("<retConsStatServ versao=\"4.00\" xmlns=\"") + kNFeNs + "\"><tpAmb>" + std::to_string(tpAmb) +
           "</tpAmb><verAplic>LV-PEER-1.0</verAplic><cStat>" + cStat + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>" + std::to_string(cUF) + "</cUF><dhRecbto>" + HoraAutoridade() +
           "</dhRecbto><tMed>1</tMed></retConsStatServ>";
  });
}

}  // namespace tools::sefazpeer
