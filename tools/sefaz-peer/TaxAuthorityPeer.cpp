#include "tools/sefaz-peer/TaxAuthorityPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cctype>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/DFeUtil.h"
#include "tools/sefaz-peer/PeerTexto.h"

namespace tools::sefazpeer {

namespace {

constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kNFeNs = "http://www.portalfiscal.inf.br/nfe";
constexpr std::size_t kMaxHeader = 16 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}


std::string NodeText(xmlDoc* doc, xmlNode* n) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, doc, n, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

xmlNode* FirstElement(xmlNode* n) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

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

std::string Fault(const std::string& reason, bool sender) {
  return Envelope(std::string("<soap:Fault><soap:Code><soap:Value>") + (sender ? "soap:Sender" : "soap:Receiver") +
                  "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + Escape(reason) +
                  "</soap:Text></soap:Reason></soap:Fault>");
}

// Rewrites the tags of the peer's own XML (escaped values, no comments or CDATA) in another
// form: NF-e elements prefixed, blanks after names, attributes reversed. Only the form changes.
std::string Restyle(const std::string& xml, const AnswerStyle& style) {
  std::string out;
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
    if (xml[lt + 1] == '?' || xml[lt + 1] == '!') {
      out.append(xml, lt, gt + 1 - lt);
      continue;
    }
    if (xml[lt + 1] == '/') {
      std::string name = xml.substr(lt + 2, gt - lt - 2);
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
    for (std::size_t a = sp; a != std::string::npos && a < tag.size();) {
      const std::size_t start = tag.find_first_not_of(' ', a);
      if (start == std::string::npos) break;
      const std::size_t q1 = tag.find('"', start);
      const std::size_t q2 = q1 == std::string::npos ? q1 : tag.find('"', q1 + 1);
      if (q2 == std::string::npos) break;
      attributes.push_back(tag.substr(start, q2 + 1 - start));
      a = q2 + 1;
    }
    bool inNfe = nfe.back();
    for (std::string& a : attributes) {
      if (a.rfind("xmlns=\"", 0) != 0) continue;
      inNfe = a == std::string("xmlns=\"") + kNFeNs + "\"";
      if (inNfe && !style.prefix.empty()) a = "xmlns:" + style.prefix + a.substr(5);
    }
    if (style.attributesReversed) std::reverse(attributes.begin(), attributes.end());
    const bool prefixed = inNfe && !style.prefix.empty() && name.find(':') == std::string::npos;
    out += "<" + (prefixed ? style.prefix + ":" : std::string()) + name + style.afterName;
    for (const std::string& a : attributes) out += " " + a;
    out += empty ? "/>" : ">";
    if (!empty) nfe.push_back(inNfe);
  }
  return out;
}

// Text of the first element `name` below n, or empty.
std::string ChildText(xmlNode* n, const char* name) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) {
      xmlChar* v = xmlNodeGetContent(c);
      std::string r = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return r;
    }
  }
  return {};
}

struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  ~Connection() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    if (fd >= 0) close(fd);
  }
};

}  // namespace

struct TaxAuthorityPeer::Impl {
  PeerOptions options;
  SSL_CTX* ctx = nullptr;
  int listenFd = -1;
  int port = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  mutable std::mutex mutex;  // guards services and lastError
  std::map<std::string, Service> services;
  std::string lastError;
  AnswerStyle style;

  void Fail(const std::string& e) {
    std::lock_guard<std::mutex> g(mutex);
    lastError = e;
  }

  void Loop() {
    while (!stop) {
      pollfd p{listenFd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      Connection c;
      c.fd = accept(listenFd, nullptr, nullptr);
      if (c.fd < 0) continue;
      timeval tv{options.ioTimeoutMs / 1000, (options.ioTimeoutMs % 1000) * 1000};
      setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      c.ssl = SSL_new(ctx);
      if (!c.ssl) continue;
      SSL_set_fd(c.ssl, c.fd);
      if (SSL_accept(c.ssl) != 1) {
        Fail("TLS: " + platform::dfe::ErrosOpenSSL());
        SSL_free(c.ssl);
        c.ssl = nullptr;
        Linger(c.fd);
        continue;
      }
      try {
        Serve(c);
      } catch (const std::exception& e) {
        Fail(e.what());
      }
      ERR_clear_error();
    }
  }

  // Lets the client read the alert just sent: closing with its data unread would reset the
  // connection and the alert could be lost.
  static void Linger(int fd) {
    shutdown(fd, SHUT_WR);
    char buf[4096];
    for (int i = 0; i < 20; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (read(fd, buf, sizeof buf) <= 0) break;
    }
  }

  bool ReadSome(Connection& c, std::string& into) {
    char buf[16384];
    const int n = SSL_read(c.ssl, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  void Write(Connection& c, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      const int n = SSL_write(c.ssl, s.data() + done, static_cast<int>(s.size() - done));
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
  }

  void Reply(Connection& c, int status, const std::string& body, bool soap11 = false) {
    const char* text = status == 200 ? "OK" : status == 400 ? "Bad Request" : status == 413 ? "Payload Too Large"
                     : status == 415 ? "Unsupported Media Type" : status == 404 ? "Not Found" : "Internal Server Error";
    Write(c, "HTTP/1.1 " + std::to_string(status) + " " + text +
                 "\r\nContent-Type: " + (soap11 ? "text/xml" : "application/soap+xml") +
                 "; charset=utf-8\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    ++answered;
  }

  void Serve(Connection& c) {
    std::string data;
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (data.size() > kMaxHeader) return Reply(c, 400, Fault("Cabecalho HTTP grande demais", true));
      if (!ReadSome(c, data)) throw std::runtime_error("connection closed before the request headers");
    }
    const std::string head = data.substr(0, headerEnd);
    std::string body = data.substr(headerEnd + 4);
    const std::string lowerHead = Lower(head);
    if (lowerHead.rfind("post ", 0) != 0) return Reply(c, 400, Fault("Somente POST", true));
    std::size_t length = 0;
    bool hasLength = false;
    std::string contentType, action;
    std::size_t pos = 0;
    while ((pos = lowerHead.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      const std::size_t eol = lowerHead.find("\r\n", pos);
      const std::string line = lowerHead.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
      const std::string original = head.substr(pos, line.size());
      if (line.rfind("content-length:", 0) == 0) {
        length = std::stoul(line.substr(15));
        hasLength = true;
      } else if (line.rfind("content-type:", 0) == 0) {
        contentType = line.substr(13);
        const auto a = original.find("action=\"");
        if (a != std::string::npos) action = original.substr(a + 8, original.find('"', a + 8) - a - 8);
      } else if (line.rfind("expect:", 0) == 0 && line.find("100-continue") != std::string::npos) {
        Write(c, "HTTP/1.1 100 Continue\r\n\r\n");
      }
    }
    if (!hasLength) return Reply(c, 400, Fault("Content-Length ausente", true));
    if (length > options.maxRequestBytes) return Reply(c, 413, Fault("Mensagem grande demais", true));
    while (body.size() < length)
      if (!ReadSome(c, body)) throw std::runtime_error("connection closed before the request body");
    body.resize(length);
    if (contentType.find("application/soap+xml") == std::string::npos)
      return Reply(c, 415, Fault("Content-Type deve ser application/soap+xml (SOAP 1.2)", true));

    SoapRequest req;
    req.action = action;
    req.envelope = body;
    if (X509* peer = SSL_get1_peer_certificate(c.ssl)) {
      char subject[512];
      X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof subject);
      req.clientSubject = subject;
      X509_free(peer);
    }
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return Reply(c, 400, Fault("XML mal formado", true));
    xmlNode* env = xmlDocGetRootElement(doc);
    xmlNode* bodyNode = nullptr;
    for (xmlNode* n = FirstElement(env); n; n = n->next)
      if (Is(n, "Body", kSoap12)) bodyNode = n;
    xmlNode* dados = Is(env, "Envelope", kSoap12) ? FirstElement(bodyNode) : nullptr;
    if (dados) req.bodyElement = reinterpret_cast<const char*>(dados->name);
    // Some services name the operation in the body, with nfeDadosMsg inside it.
    if (dados && !Is(dados, "nfeDadosMsg", nullptr) && Is(FirstElement(dados), "nfeDadosMsg", nullptr))
      dados = FirstElement(dados);
    if (!dados || !Is(dados, "nfeDadosMsg", nullptr) || !dados->ns) {
      xmlFreeDoc(doc);
      return Reply(c, 400, Fault("Envelope SOAP 1.2 com nfeDadosMsg esperado", true));
    }
    req.serviceNs = reinterpret_cast<const char*>(dados->ns->href);
    req.service = req.serviceNs.substr(req.serviceNs.rfind('/') + 1);
    if (xmlNode* inner = FirstElement(dados)) req.data = NodeText(doc, inner);
    xmlFreeDoc(doc);

    Service handler;
    {
      std::lock_guard<std::mutex> g(mutex);
      auto it = services.find(req.service);
      if (it != services.end()) handler = it->second;
    }
    if (!handler) return Reply(c, 404, Fault("Servico desconhecido: " + req.service, true));
    std::string result;
    try {
      result = handler(req);
    } catch (const SoapFault& f) {
      return Reply(c, f.httpStatus, Fault(f.reason, f.httpStatus < 500));
    }
    AnswerStyle st;
    {
      std::lock_guard<std::mutex> g(mutex);
      st = style;
    }
    if (st.escaped) result = Escape(Restyle(result, st));
    Reply(c, 200, Restyle(Envelope("<nfeResultMsg xmlns=\"" + req.serviceNs + "\">" + result + "</nfeResultMsg>",
                                   st.soap11, st.declaration),
                          st),
          st.soap11);
  }
};

TaxAuthorityPeer::TaxAuthorityPeer(PeerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

TaxAuthorityPeer::~TaxAuthorityPeer() { Stop(); }

void TaxAuthorityPeer::AddService(const std::string& name, Service handler) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->services[name] = std::move(handler);
}

void TaxAuthorityPeer::SetAnswerStyle(AnswerStyle style) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->style = std::move(style);
}

void TaxAuthorityPeer::Start() {
  if (impl_->thread.joinable()) return;
  // A client that hangs up mid-answer must not end the process hosting the peer.
  std::signal(SIGPIPE, SIG_IGN);
  auto& o = impl_->options;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("SSL_CTX_new: " + platform::dfe::ErrosOpenSSL());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(ctx, o.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, o.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1 || SSL_CTX_load_verify_locations(ctx, o.caFile.c_str(), nullptr) != 1) {
    const std::string e = platform::dfe::ErrosOpenSSL();
    SSL_CTX_free(ctx);
    throw std::runtime_error("peer certificates: " + e);
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  impl_->ctx = ctx;

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(o.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + std::strerror(errno));
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->listenFd = fd;
  impl_->port = ntohs(addr.sin_port);
  impl_->stop = false;
  impl_->thread = std::thread([this] { impl_->Loop(); });
}

void TaxAuthorityPeer::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stop = true;
  impl_->thread.join();
  close(impl_->listenFd);
  impl_->listenFd = -1;
  SSL_CTX_free(impl_->ctx);
  impl_->ctx = nullptr;
}

int TaxAuthorityPeer::Port() const { return impl_->port; }

std::string TaxAuthorityPeer::Url(const std::string& service) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + "/ws/" + service + ".asmx";
}

int TaxAuthorityPeer::Answered() const { return impl_->answered; }

std::string TaxAuthorityPeer::LastError() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->lastError;
}

const PeerOptions& TaxAuthorityPeer::Options() const { return impl_->options; }

void AddStandardServices(TaxAuthorityPeer& peer) {
  const int cUF = peer.Options().cUF;
  const int tpAmb = peer.Options().tpAmb;
  peer.AddService("NFeStatusServico4", [cUF, tpAmb](const SoapRequest& req) {
    xmlDoc* doc = xmlReadMemory(req.data.data(), static_cast<int>(req.data.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!Is(root, "consStatServ", kNFeNs)) {
      if (doc) xmlFreeDoc(doc);
      throw SoapFault{400, "consStatServ esperado"};
    }
    const std::string reqAmb = ChildText(root, "tpAmb");
    const std::string reqUF = ChildText(root, "cUF");
    xmlFreeDoc(doc);
    std::string cStat = "107", xMotivo = "Servico em Operacao";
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
