// A peer that answers like the Farmácia Popular authorisation service, for tests and the demo:
// HTTPS on 127.0.0.1, SOAP 1.1 document/literal. Every request is checked (envelope, operation,
// namespace, the elements of in0 and in1 in their order, number and date-time forms) and recorded;
// the answers come from a script per operation, else from the peer's default answers.
#pragma once

#include <deque>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/loopback-https/ServidorHttps.h"

namespace tools::farmpoppeer {

struct Requisicao {
  std::string caminho;      // HTTP path
  std::string contentType;
  bool temSoapAction = false;
  std::string soapAction;   // its value without the quotes
  std::string operacao;     // the Body's element, "" when not found
  std::string envelope;     // the whole request
  std::string erro;         // why it was refused; empty when it was valid
};

// One scripted answer.
struct Roteiro {
  enum class Tipo {
    Resposta,  // 200 with <operacao>Response/out holding corpo (elements without prefix)
    Falha,     // 500 with a SOAP 1.1 Fault whose faultstring is motivo
    Http500,   // 500 with a body that is no SOAP at all
    Trava,     // holds the answer back until the client gives up (or the peer stops)
  };
  Tipo tipo = Tipo::Resposta;
  std::string corpo;
  std::string motivo;
};

struct OpcoesPeer {
  std::string certFile, keyFile;  // server certificate and key (PEM)
  int port = 0;                   // 0: any free port
  std::string nameSpace;          // the service's namespace the requests must use
};

class FarmpopPeer {
 public:
  explicit FarmpopPeer(OpcoesPeer opcoes);
  ~FarmpopPeer();
  FarmpopPeer(const FarmpopPeer&) = delete;
  FarmpopPeer& operator=(const FarmpopPeer&) = delete;

  void Start();
  void Stop();
  int Port() const;
  // Queues the answer of the next request of that operation ("executarSolicitacao", ...).
  void Roteiriza(const std::string& operacao, Roteiro roteiro);
  std::vector<Requisicao> Requisicoes() const;
  std::string LastError() const;

 private:
  https::Resposta Trata(const https::Pedido& pedido);

  OpcoesPeer opcoes_;
  mutable std::mutex mutex_;  // guards the script and the records
  std::map<std::string, std::deque<Roteiro>> roteiros_;
  std::vector<Requisicao> requisicoes_;
  std::unique_ptr<https::ServidorHttps> servidor_;
};

// Answer elements for the script: <nome>valor</nome> with the value escaped, and one medicine of an
// authorisation answer.
std::string Elemento(const std::string& nome, const std::string& valor);
std::string MedicamentoAutorizado(const std::string& codigoBarra, const std::string& qtAutorizada,
                                  const std::string& vlMS, const std::string& vlPaciente);

}  // namespace tools::farmpoppeer
