// SOAP posting over HTTPS with libcurl: the server is always verified (chain and host name)
// against the configured authorities, TLS 1.2 or later, the client certificate set on the TLS
// context from the loaded PFX.
#include <sys/stat.h>

#include <cctype>
#include <exception>
#include <mutex>
#include <string>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "platform/dfe/DFeInterno.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/rtl/Wait.h"

namespace platform::dfe::interno {

namespace {

// Replies larger than this are refused rather than held in memory.
constexpr std::size_t kMaxResposta = 64u * 1024u * 1024u;
// A certificate file is small; anything larger is not one.
constexpr std::size_t kMaxPFX = 1024u * 1024u;

// Filled by Receber during the transfer. excedeu lets Transferir tell a refused reply from a
// network failure, as curl reports both as an error code.
struct Recepcao {
  std::string corpo;
  std::size_t limite = kMaxResposta;
  bool excedeu = false;
};

// Called by libcurl, which is C code, so no exception may leave it.
size_t Receber(char* dados, size_t tamanho, size_t n, void* usuario) noexcept {
  auto* r = static_cast<Recepcao*>(usuario);
  const size_t total = tamanho * n;
  if (r->corpo.size() + total > r->limite) {
    r->excedeu = true;
    // Returning fewer bytes than were handed over makes curl abort the transfer. The check comes
    // before the append, so corpo does not grow past limite.
    return 0;
  }
  try {
    r->corpo.append(dados, total);
  } catch (...) {
    // Running out of memory is reported the same way as a reply that is too large.
    r->excedeu = true;
    return 0;
  }
  return total;
}

// Carries the certificate into PrepararTLS and brings an exception back out, since it cannot cross
// libcurl's C frames.
struct ContextoTLS {
  const Certificado* certificado = nullptr;
  std::exception_ptr erro;
};

// curl calls this once its own TLS options are on the context and before the handshake. A failure
// is kept in erro and the returned code stops the connection; Transferir then rethrows it.
CURLcode PrepararTLS(CURL*, void* sslctx, void* usuario) noexcept {
  auto* c = static_cast<ContextoTLS*>(usuario);
  try {
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    if (SSL_CTX_use_certificate(ctx, c->certificado->Cert()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, c->certificado->Chave()) != 1) {
      throw EDFeHTTPException("Não foi possível usar o certificado do cliente na conexão: " + ErrosOpenSSL());
    }
    if (STACK_OF(X509)* cadeia = c->certificado->Cadeia()) {
      // The intermediates are sent along so that a server knowing only the root can build the
      // chain. add1 takes its own reference, so Certificado still owns and frees its certificates.
      for (int i = 0; i < sk_X509_num(cadeia); ++i) SSL_CTX_add1_chain_cert(ctx, sk_X509_value(cadeia, i));
    }
    return CURLE_OK;
  } catch (...) {
    c->erro = std::current_exception();
    return CURLE_SSL_CERTPROBLEM;
  }
}

bool ComecaCom(const std::string& s, const char* prefixo) {
  for (std::size_t i = 0; prefixo[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefixo[i]) return false;
  return true;
}

bool Contem(const std::string& s, const char* parte) { return s.find(parte) != std::string::npos; }

// Goes from the certain to the probable: first the codes with one clear meaning, then the TLS
// alert named in the detail, then a guess from the lack of a client certificate, and last a
// general message.
std::string Mensagem(CURLcode codigo, const std::string& detalhe, const std::string& url, int timeOutMs,
                     bool comCertificado) {
  // curl does not fill the error buffer for every failure, so the code's standard text stands in.
  const std::string det = detalhe.empty() ? curl_easy_strerror(codigo) : detalhe;
  switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
      return "Tempo de espera esgotado (" + std::to_string(timeOutMs) + " ms) ao acessar " + url;
    case CURLE_PEER_FAILED_VERIFICATION:
      return "Certificado do servidor não verificado (" + url + "): " + det;
    case CURLE_SSL_CACERT_BADFILE:
      return "Arquivo de autoridades certificadoras inválido: " + det;
    case CURLE_SSL_CERTPROBLEM:
      return "Problema com o certificado do cliente: " + det;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "Não foi possível conectar a " + url + ": " + det;
    default:
      break;
  }
  // Looked up in the text and not by code, because a refused client certificate can appear under
  // different codes: in TLS 1.3 the alert may arrive only after the client's side of the handshake
  // is done.
  if (Contem(det, "certificate required") || Contem(det, "handshake failure") || Contem(det, "bad certificate") ||
      Contem(det, "unknown ca") || Contem(det, "certificate unknown")) {
    return "O servidor recusou a conexão: certificado do cliente ausente ou não aceito (" + url + "): " + det;
  }
  // A server that wants a certificate may drop the connection without saying why.
  if (!comCertificado && (codigo == CURLE_SSL_CONNECT_ERROR || codigo == CURLE_RECV_ERROR ||
                          codigo == CURLE_SEND_ERROR || codigo == CURLE_GOT_NOTHING)) {
    return "O servidor recusou a conexão: certificado do cliente ausente ou não aceito (" + url + "): " + det +
           " (nenhum certificado do cliente foi apresentado)";
  }
  return "Erro de comunicação com " + url + ": " + det;
}

// Owns the easy handle and its header list. curl uses the list without copying it, so this object
// must live until the transfer is over.
struct Curl {
  CURL* h = curl_easy_init();
  curl_slist* cabecalhos = nullptr;
  ~Curl() {
    curl_slist_free_all(cabecalhos);
    if (h) curl_easy_cleanup(h);
  }
  void Cabecalho(const std::string& linha) {
    // On failure curl_slist_append returns null and leaves the old list intact; assigning only
    // after the check keeps it reachable for the destructor.
    curl_slist* novo = curl_slist_append(cabecalhos, linha.c_str());
    if (!novo) throw EDFeHTTPException("Memória insuficiente para montar o pedido HTTP");
    cabecalhos = novo;
  }
};

// Runs the transfer with the wait served: the screens' events every 50 ms at most, and the
// operator's cancel (EWaitCancelled once the connection is closed).
CURLcode Executar(CURL* h, const std::string& url) {
  // Detaches the easy handle on every way out, including the exception of a cancel. It is local to
  // Executar, so this happens before Transferir's Curl cleans up the same handle.
  struct Multi {
    CURLM* m;
    CURL* h;
    bool added = false;
    ~Multi() {
      if (added) curl_multi_remove_handle(m, h);
      if (m) curl_multi_cleanup(m);
    }
  } multi{curl_multi_init(), h};
  if (!multi.m || curl_multi_add_handle(multi.m, h) != CURLM_OK) return CURLE_FAILED_INIT;
  multi.added = true;
  platform::rtl::TWait espera(url);
  int ativos = 1;
  while (ativos > 0) {
    if (curl_multi_perform(multi.m, &ativos) != CURLM_OK) return CURLE_FAILED_INIT;
    if (ativos == 0) break;
    // Returns early when a socket has activity, so 50 ms is only the longest pause between two
    // steps of the wait.
    if (curl_multi_poll(multi.m, nullptr, 0, 50, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
    curl_off_t enviados = 0, recebidos = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &enviados);
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &recebidos);
    // Bytes sent plus bytes received, so progress also moves while a large body is still going
    // out.
    espera.StepOrCancel(static_cast<int64_t>(enviados + recebidos));
  }
  // curl_multi_perform reports on the multi handle only; the transfer's own result comes in the
  // DONE message. Without that message the failure set here stands.
  CURLcode resultado = CURLE_FAILED_INIT;
  int restantes = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.m, &restantes))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) resultado = msg->data.result;
  return resultado;
}

}  // namespace

namespace {

// One HTTPS exchange: a POST of the body with its headers, or a GET of a file when get is set.
std::string Transferir(const PedidoHttp& p, bool get, int& httpCode, int& codigoInterno,
                       std::string* corpoRecebido = nullptr) {
  // Cleared before anything can throw, so the caller does not read values left from an earlier
  // exchange.
  httpCode = 0;
  codigoInterno = 0;
  if (corpoRecebido) corpoRecebido->clear();
  static std::once_flag once;
  // curl's global setup is not safe to run in several threads in every build; call_once also holds
  // the other threads until it has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  IniciarProvedores();

  if (!ComecaCom(p.url, "https://")) throw EDFeHTTPException("Endereço do serviço deve ser https: " + p.url);
  // Checked here so that a wrong path is named in the message. An empty path leaves curl's default
  // authorities in force.
  if (!p.arquivoCA.empty()) {
    struct stat st {};
    if (stat(p.arquivoCA.c_str(), &st) != 0)
      throw EDFeHTTPException("Arquivo de autoridades certificadoras não encontrado: " + p.arquivoCA);
  }
  Curl c;
  if (!c.h) throw EDFeHTTPException("Não foi possível iniciar a conexão HTTPS");
  char erro[CURL_ERROR_SIZE] = {0};
  Recepcao recepcao;
  if (get) recepcao.limite = kMaxPFX;
  ContextoTLS tls{p.certificado, nullptr};
  // Zero cannot be passed on, since curl takes it as no time limit at all.
  const int timeOut = p.timeOutMs > 0 ? p.timeOutMs : 5000;

  if (!get) {
    std::string tipo = p.mimeType.empty() ? "application/soap+xml; charset=utf-8" : p.mimeType;
    // SOAP 1.1 (text/xml) carries the action in its own header, always present, even empty.
    const bool soap11 = ComecaCom(tipo, "text/xml");
    // SOAP 1.2 has no SOAPAction header; the action travels as a parameter of the type, as in
    // application/soap+xml; charset=utf-8; action="x".
    if (!soap11 && !p.soapAction.empty()) tipo += "; action=\"" + p.soapAction + "\"";
    c.Cabecalho("Content-Type: " + tipo);
    if (soap11) c.Cabecalho("SOAPAction: \"" + p.soapAction + "\"");
    // A name with no value removes the header. curl would otherwise announce larger bodies with
    // "Expect: 100-continue" and pause for the server's go-ahead.
    c.Cabecalho("Expect:");
    if (!p.authorization.empty()) c.Cabecalho("Authorization: " + p.authorization);
  }

  curl_easy_setopt(c.h, CURLOPT_URL, p.url.c_str());
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect is not followed, so the body is not sent on to another address; a 3xx ends as an
  // HTTP error below.
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, erro);
  if (!get) {
    curl_easy_setopt(c.h, CURLOPT_POST, 1L);
    // curl keeps only the pointer, so p.corpo must stay unchanged until the transfer ends. The
    // explicit size lets the body contain zero bytes.
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, p.corpo.data());
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo.size()));
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabecalhos);
  }
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, Receber);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &recepcao);
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeOut));
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeOut));
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate carry the host's name.
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Sets the lowest version accepted; MAX_DEFAULT leaves the highest to the library.
  curl_easy_setopt(c.h, CURLOPT_SSLVERSION,
                   static_cast<long>(p.tls13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2) |
                       CURL_SSLVERSION_MAX_DEFAULT);
  if (!p.arquivoCA.empty()) curl_easy_setopt(c.h, CURLOPT_CAINFO, p.arquivoCA.c_str());
  if (!p.proxyHost.empty()) {
    curl_easy_setopt(c.h, CURLOPT_PROXY, p.proxyHost.c_str());
    if (!p.proxyPort.empty()) {
      long porta = 0;
      for (unsigned char ch : p.proxyPort) {
        // Testing porta before each new digit keeps it from overflowing: for "999999" it is 99999
        // after five digits, and the sixth is refused. "0" passes here and fails the range check
        // after the loop.
        if (!std::isdigit(ch) || porta > 65535) throw EDFeHTTPException("Porta do proxy inválida: " + p.proxyPort);
        porta = porta * 10 + (ch - '0');
      }
      if (porta < 1 || porta > 65535) throw EDFeHTTPException("Porta do proxy inválida: " + p.proxyPort);
      curl_easy_setopt(c.h, CURLOPT_PROXYPORT, porta);
    }
    if (!p.proxyUser.empty()) curl_easy_setopt(c.h, CURLOPT_PROXYUSERNAME, p.proxyUser.c_str());
    if (!p.proxyPass.empty()) curl_easy_setopt(c.h, CURLOPT_PROXYPASSWORD, p.proxyPass.c_str());
  }
  if (p.certificado) {
    curl_easy_setopt(c.h, CURLOPT_SSL_CTX_FUNCTION, PrepararTLS);
    curl_easy_setopt(c.h, CURLOPT_SSL_CTX_DATA, &tls);
  }

  const CURLcode r = Executar(c.h, p.url);
  long codigo = 0;
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &codigo);
  httpCode = static_cast<int>(codigo);
  codigoInterno = static_cast<int>(r);
  // The order of these three checks matters: a failed callback and an oversized reply also leave r
  // as an error, and would otherwise get the general message.
  if (tls.erro) std::rethrow_exception(tls.erro);
  if (recepcao.excedeu) throw EDFeHTTPException((get ? "Arquivo grande demais em " : "Resposta grande demais de ") + p.url);
  if (r != CURLE_OK) throw EDFeHTTPException(Mensagem(r, erro, p.url, timeOut, p.certificado != nullptr));
  // Copied before the status check, so the caller has the body of an error reply too, such as a
  // SOAP fault sent with status 500.
  if (corpoRecebido) *corpoRecebido = recepcao.corpo;
  if (httpCode < 200 || httpCode >= 300) {
    throw EDFeHTTPException("Erro HTTP " + std::to_string(httpCode) + " ao acessar " + p.url +
                            (recepcao.corpo.empty() ? std::string() : "\r\n" + recepcao.corpo));
  }
  return recepcao.corpo;
}

}  // namespace

// The codes are references filled before the checks that follow the transfer, so a caller that
// catches the exception can still read them.
std::string PostarHttps(const PedidoHttp& p, int& httpCode, int& codigoInterno, std::string* corpoRecebido) {
  return Transferir(p, false, httpCode, codigoInterno, corpoRecebido);
}

// Sends no body and none of the headers built for a post, authorization included. The status is
// not handed back: a failure is known only by the exception.
std::string ObterHttps(const PedidoHttp& p) {
  int httpCode = 0;
  int codigoInterno = 0;
  return Transferir(p, true, httpCode, codigoInterno);
}

}  // namespace platform::dfe::interno
