// A peer that answers like the state tax authority's NF-e web services, for tests and the demo:
// HTTPS on 127.0.0.1 only, a client certificate required and verified against a CA file, SOAP 1.2.
// Services are a table of name -> handler; the name is the last part of the namespace of the
// request's nfeDadosMsg element ("NFeStatusServico4"), which stands in the SOAP body or inside an
// element there that names the operation.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tools::sefazpeer {

struct SoapRequest {
  std::string service;        // "NFeStatusServico4"
  std::string serviceNs;      // namespace of nfeDadosMsg
  std::string action;         // action parameter of the content type, if any
  std::string data;           // the document inside nfeDadosMsg, as XML text
  std::string clientSubject;  // subject of the verified client certificate
  std::string envelope;       // the whole request body
  std::string bodyElement;    // name of the SOAP body's element (nfeDadosMsg or the operation)
};

// Returns the result document placed inside nfeResultMsg. A handler may throw SoapFault.
using Service = std::function<std::string(const SoapRequest&)>;

struct SoapFault {
  int httpStatus;
  std::string reason;
};

struct PeerOptions {
  std::string certFile, keyFile;  // server certificate and key (PEM)
  std::string caFile;             // authorities the client certificate must chain to
  int port = 0;                   // 0: any free port
  int cUF = 35;                   // state the peer answers for
  int tpAmb = 2;                  // environment (2: homologação)
  int ioTimeoutMs = 5000;         // per read or write on a connection
  std::size_t maxRequestBytes = 8u * 1024u * 1024u;
};

// How the answers are written: the content is the same, the XML form is that of other states'
// servers. The default is the peer's own compact SOAP 1.2 form.
struct AnswerStyle {
  bool soap11 = false;              // SOAP 1.1 envelope (and text/xml) instead of SOAP 1.2
  bool declaration = true;          // the XML declaration before the envelope
  std::string prefix = {};          // the NF-e elements of the answer bound to this prefix ("ns2")
  std::string afterName = {};       // blanks written after each element name, in start and end tags
  bool attributesReversed = false;  // the attributes of each start tag in reverse order
  bool escaped = false;             // the answer as escaped text inside the result element
  bool inBody = false;              // the answer directly in the body, with no result element
  bool bare = false;                // the answer alone, with no envelope and no result element
};

class TaxAuthorityPeer {
 public:
  explicit TaxAuthorityPeer(PeerOptions options);
  ~TaxAuthorityPeer();
  TaxAuthorityPeer(const TaxAuthorityPeer&) = delete;
  TaxAuthorityPeer& operator=(const TaxAuthorityPeer&) = delete;

  // Adds or replaces the handler of a service (before or after Start).
  void AddService(const std::string& name, Service handler);
  // The form of the answers from now on (faults included).
  void SetAnswerStyle(AnswerStyle style);
  // Binds 127.0.0.1 and serves on a thread of its own, one connection at a time. Raises
  // std::runtime_error when the certificates or the socket cannot be set up.
  void Start();
  void Stop();
  int Port() const;
  // https://127.0.0.1:<port>/ws/<service>.asmx
  std::string Url(const std::string& service) const;
  // Requests answered with a SOAP body (faults included), and the last TLS or HTTP failure seen.
  int Answered() const;
  std::string LastError() const;
  const PeerOptions& Options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The services every peer answers: NFeStatusServico4 (107 "Servico em Operacao").
void AddStandardServices(TaxAuthorityPeer& peer);

}  // namespace tools::sefazpeer
