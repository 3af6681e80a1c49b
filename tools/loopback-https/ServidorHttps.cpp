/*
 * Accepts TLS connections on the loopback address and answers one request on each, all on one
 * background thread. Start prepares the TLS context and the listening socket, then launches Loop,
 * which takes each client through the handshake and passes it to Serve. Serve parses the request,
 * calls the handler and sends its Resposta, or refuses the request itself. Exceptions raised there
 * end in Loop, which keeps their text for LastError. Stop joins the thread before it releases the
 * socket and the context that the thread uses.
 */
#include "tools/loopback-https/ServidorHttps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/DFeUtil.h"

namespace tools::https {

namespace {

constexpr std::size_t kMaxHeader = 16 * 1024;

// The cast matters: tolower is undefined for a negative char, which a byte above 0x7F can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    default: return "Internal Server Error";
  }
}

// Owns one client's socket and TLS session, so leaving the loop body by any path releases both.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  // The session goes first because SSL_shutdown still writes its closing alert to the socket.
  ~Connection() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    if (fd >= 0) close(fd);
  }
};

}  // namespace


// Compares the key exactly, so the name must come in lower case, the form Serve stores.
std::string Pedido::Campo(const std::string& nomeMinusculo, bool* presente) const {
  const auto it = campos.find(nomeMinusculo);
  if (presente) *presente = it != campos.end();
  return it == campos.end() ? std::string() : it->second;
}

struct ServidorHttps::Impl {
  OpcoesServidor opcoes;
  Tratador tratador;
  SSL_CTX* ctx = nullptr;
  int listenFd = -1;
  int port = 0;
  std::thread thread;
  // Atomic because Loop and Serve read it without taking the mutex.
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  mutable std::mutex mutex;  // guards lastError and the stop wait
  mutable std::condition_variable parada;
  std::string lastError;

  void Fail(const std::string& e) {
    std::lock_guard<std::mutex> g(mutex);
    lastError = e;
  }

  void Loop() {
    while (!stop) {
      pollfd p{listenFd, POLLIN, 0};
      // The 100 ms limit brings an idle loop back to the stop test; without it the join in Stop
      // would wait for another client.
      if (poll(&p, 1, 100) <= 0) continue;
      Connection c;
      c.fd = accept(listenFd, nullptr, nullptr);
      if (c.fd < 0) continue;
      // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. Without these
      // limits a silent client would hold the only serving thread.
      timeval tv{opcoes.ioTimeoutMs / 1000, (opcoes.ioTimeoutMs % 1000) * 1000};
      setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      c.ssl = SSL_new(ctx);
      if (!c.ssl) continue;
      SSL_set_fd(c.ssl, c.fd);
      if (SSL_accept(c.ssl) != 1) {
        Fail("TLS: " + platform::dfe::ErrosOpenSSL());
        // SSL_shutdown must not follow a failed handshake, so the session is freed here and the
        // pointer cleared to keep the destructor off it. The socket stays open for Linger.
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
      // Empties this thread's OpenSSL error queue so that leftovers are not reported against the
      // next client.
      ERR_clear_error();
    }
  }

  // Lets the client read the alert just sent: closing with its data unread would reset the
  // connection and the alert could be lost.
  static void Linger(int fd) {
    shutdown(fd, SHUT_WR);
    char buf[4096];
    // At most 20 rounds of up to 50 ms, so a client that never closes costs about one second.
    for (int i = 0; i < 20; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (read(fd, buf, sizeof buf) <= 0) break;
    }
  }

  // False covers a closed connection, an error and an expired timeout alike; callers treat each as
  // the end of the request.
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

  void Refuse(Connection& c, int status, const std::string& motivo) {
    Reply(c, opcoes.respostaDeErro ? opcoes.respostaDeErro(status, motivo) : Resposta{status, "text/plain", motivo});
  }

  // Counts the answer only once it is fully written, since Write raises on failure. Refusals pass
  // through here too and are counted.
  void Reply(Connection& c, const Resposta& r) {
    Write(c, "HTTP/1.1 " + std::to_string(r.status) + " " + StatusText(r.status) + "\r\nContent-Type: " +
                 r.contentType + "\r\nContent-Length: " + std::to_string(r.corpo.size()) +
                 "\r\nConnection: close\r\n\r\n" + r.corpo);
    ++answered;
  }

  void Serve(Connection& c) {
    std::string data;
    std::size_t headerEnd;
    // The search runs before the size test, so a header is refused only when more than 16384 bytes
    // hold no blank line.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (data.size() > kMaxHeader) return Refuse(c, 400, "Cabecalho HTTP grande demais");
      if (!ReadSome(c, data)) throw std::runtime_error("connection closed before the request headers");
    }
    const std::string head = data.substr(0, headerEnd);
    Pedido pedido;
    // A read may run past the blank line; those bytes already belong to the body.
    pedido.corpo = data.substr(headerEnd + 4);
    const std::size_t eol = head.find("\r\n");
    const std::string linha = head.substr(0, eol);
    const std::size_t sp1 = linha.find(' ');
    // For "POST /ws/x.asmx HTTP/1.1" the spaces are at 4 and 15, so the path is the 10 characters
    // from 5. With no first space the second search also yields npos.
    const std::size_t sp2 = linha.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return Refuse(c, 400, "Pedido HTTP invalido");
    pedido.metodo = linha.substr(0, sp1);
    pedido.caminho = linha.substr(sp1 + 1, sp2 - sp1 - 1);
    // Each pass starts on a line break and skips its two bytes. Lines without a colon are ignored,
    // and a repeated field keeps its last value.
    for (std::size_t pos = eol; pos != std::string::npos && pos < head.size();) {
      pos += 2;
      const std::size_t fim = head.find("\r\n", pos);
      const std::string campo = head.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
      pos = fim;
      const std::size_t dois = campo.find(':');
      if (dois == std::string::npos) continue;
      pedido.campos[Lower(Trim(campo.substr(0, dois)))] = Trim(campo.substr(dois + 1));
    }
    // A client that sent this field may hold its body until it gets the interim answer, so it must
    // go out before the body is read.
    if (Lower(pedido.Campo("expect")).find("100-continue") != std::string::npos) Write(c, "HTTP/1.1 100 Continue\r\n\r\n");
    bool temTamanho = false;
    const std::string tamanho = pedido.Campo("content-length", &temTamanho);
    if (!temTamanho) return Refuse(c, 400, "Content-Length ausente");
    // Text that is not a number makes stoul raise: Loop records it and the connection closes
    // unanswered.
    const std::size_t length = std::stoul(tamanho);
    if (length > opcoes.maxRequestBytes) return Refuse(c, 413, "Mensagem grande demais");
    while (pedido.corpo.size() < length)
      if (!ReadSome(c, pedido.corpo)) throw std::runtime_error("connection closed before the request body");
    // Drops whatever arrived beyond the declared length.
    pedido.corpo.resize(length);
    // The call returns a reference of our own, hence X509_free; it is null when the client
    // presented no certificate.
    if (X509* peer = SSL_get1_peer_certificate(c.ssl)) {
      char subject[512];
      X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof subject);
      pedido.sujeitoCliente = subject;
      X509_free(peer);
    }
    const Resposta resposta = tratador(pedido);
    if (stop) return;  // a held answer released by Stop is not sent
    Reply(c, resposta);
  }
};

ServidorHttps::ServidorHttps(OpcoesServidor opcoes, Tratador tratador) : impl_(std::make_unique<Impl>()) {
  impl_->opcoes = std::move(opcoes);
  impl_->tratador = std::move(tratador);
}

// Destroying a std::thread that is still joinable would terminate the process.
ServidorHttps::~ServidorHttps() { Stop(); }

// Does nothing while already running. After Stop it may be called again; the counter and last
// error carry over.
void ServidorHttps::Start() {
  if (impl_->thread.joinable()) return;
  // A client that hangs up mid-answer must not end the process hosting the server.
  std::signal(SIGPIPE, SIG_IGN);
  auto& o = impl_->opcoes;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("SSL_CTX_new: " + platform::dfe::ErrosOpenSSL());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(ctx, o.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, o.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1 ||
      (!o.clientCaFile.empty() && SSL_CTX_load_verify_locations(ctx, o.clientCaFile.c_str(), nullptr) != 1)) {
    const std::string e = platform::dfe::ErrosOpenSSL();
    SSL_CTX_free(ctx);
    throw std::runtime_error("peer certificates: " + e);
  }
  // SSL_VERIFY_PEER alone would still admit a client that sends no certificate; the second flag
  // makes one compulsory.
  if (!o.clientCaFile.empty()) SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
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
  // With port 0 the system picks the port, so the real one is read back.
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->listenFd = fd;
  impl_->port = ntohs(addr.sin_port);
  // Stop leaves the flag set, so it must be cleared before the thread starts or Loop would end at
  // once.
  impl_->stop = false;
  impl_->thread = std::thread([this] { impl_->Loop(); });
}

void ServidorHttps::Stop() {
  if (!impl_->thread.joinable()) return;
  {
    // Set under the mutex so that EsperaParada cannot miss the notification between testing the
    // flag and going to sleep.
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->stop = true;
  }
  impl_->parada.notify_all();
  impl_->thread.join();
  close(impl_->listenFd);
  impl_->listenFd = -1;
  SSL_CTX_free(impl_->ctx);
  impl_->ctx = nullptr;
}

int ServidorHttps::Port() const { return impl_->port; }
const OpcoesServidor& ServidorHttps::Opcoes() const { return impl_->opcoes; }
int ServidorHttps::Answered() const { return impl_->answered; }

std::string ServidorHttps::LastError() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->lastError;
}

// The wait releases the mutex, so LastError stays usable meanwhile. It returns true at once if the
// flag is already set, and false on timeout.
bool ServidorHttps::EsperaParada(int ms) const {
  std::unique_lock<std::mutex> g(impl_->mutex);
  return impl_->parada.wait_for(g, std::chrono::milliseconds(ms), [this] { return impl_->stop.load(); });
}

}  // namespace tools::https
