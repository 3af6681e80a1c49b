// An HTTPS server on 127.0.0.1 for the loopback peers of tests and the demo: one connection at a
// time on a thread of its own, TLS 1.2 or later with a server certificate, optionally requiring a
// client certificate of a CA file; each request read whole (bounded) and handed to a handler.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/rtl/StrUtils.h"

namespace tools::https {

struct Pedido {
  std::string metodo;                         // "POST"
  std::string caminho;                        // "/ws/x.asmx"
  std::map<std::string, std::string> campos;  // header fields, names in lower case
  std::string corpo;
  std::string sujeitoCliente;                 // subject of the verified client certificate, if any

  // The header's value, empty when absent; presente tells whether it came.
  std::string Campo(const std::string& nomeMinusculo, bool* presente = nullptr) const;
};

struct Resposta {
  int status = 200;
  std::string contentType = "text/xml; charset=utf-8";
  std::string corpo;
};

struct OpcoesServidor {
  std::string certFile, keyFile;  // server certificate (chain) and key, PEM
  std::string clientCaFile;       // when set, a client certificate of this CA is required
  int port = 0;                   // 0: any free port
  int ioTimeoutMs = 5000;         // per read or write on a connection
  std::size_t maxRequestBytes = 8u * 1024u * 1024u;
  // How the server's own refusals (a request it cannot read, one too large) are written; by
  // default as plain text.
  std::function<Resposta(int status, const std::string& motivo)> respostaDeErro;
};

class ServidorHttps {
 public:
  // The handler runs on the server's thread; what it raises becomes LastError and the connection
  // closes unanswered.
  using Tratador = std::function<Resposta(const Pedido&)>;

  ServidorHttps(OpcoesServidor opcoes, Tratador tratador);
  ~ServidorHttps();
  ServidorHttps(const ServidorHttps&) = delete;
  ServidorHttps& operator=(const ServidorHttps&) = delete;

  // Binds 127.0.0.1 and serves. Raises std::runtime_error when the certificates or the socket
  // cannot be set up.
  void Start();
  void Stop();
  int Port() const;
  const OpcoesServidor& Opcoes() const;
  // Requests answered, and the last TLS, HTTP or handler failure seen.
  int Answered() const;
  std::string LastError() const;
  // For a handler that holds its answer back: waits up to ms, returning early (true) once Stop
  // was asked.
  bool EsperaParada(int ms) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// s with &, <, > and " escaped for element text and attribute values.
inline std::string EscapaXml(const std::string& s) { return platform::rtl::EscaparXml(s); }

}  // namespace tools::https
