// A TEF manager's exchange over TCP.
#include "platform/devices/TVUDaTEFDTroca.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/rtl/SysUtils.h"

namespace platform::devices {

namespace rtl = platform::rtl;

namespace {

// TCP keeps no record boundaries, so Recebe looks for this exact line, CRLF included, to know
// where one record stops and the next begins.
constexpr const char* kFimRegistro = "999-999 = 0\r\n";
// A record larger than this is no record of the exchange.
constexpr std::size_t kMaximo = 1 << 20;
// How long the manager waits for the component's answer to an interaction.
constexpr int kEsperaRespostaMs = 600000;

using Relogio = std::chrono::steady_clock;

// Milliseconds left until fim, as a timeout for poll. The floor of 0 matters because poll takes a
// negative timeout as "wait for ever".
int MsAte(Relogio::time_point fim) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
  return ms < 0 ? 0 : static_cast<int>(ms);
}

TVUDaTEFDArquivo Registro(const char* header) {
  TVUDaTEFDArquivo r;
  r.GravaInformacao(0, 0, header);
  return r;
}

}  // namespace

TTEFCanal::~TTEFCanal() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TTEFCanal> TTEFCanal::Conecta(const std::string& host, int porta, int ms, std::string& erro) {
  addrinfo dicas{};
  dicas.ai_family = AF_UNSPEC;
  dicas.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (int r = ::getaddrinfo(host.c_str(), std::to_string(porta).c_str(), &dicas, &lista); r != 0) {
    erro = "endereço " + host + ": " + gai_strerror(r);
    return nullptr;
  }
  // Set before the first attempt, so it is also filled when a connection succeeds: the returned
  // pointer tells the outcome, not erro.
  erro = "nada atende em " + host + ":" + std::to_string(porta);
  std::unique_ptr<TTEFCanal> canal;
  for (addrinfo* a = lista; a != nullptr && !canal; a = a->ai_next) {
    // Non-blocking, so connect returns at once with EINPROGRESS and poll bounds the wait. The
    // socket stays that way, which is why Envia and Recebe must handle EAGAIN.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int falha = 0;
      socklen_t n = sizeof falha;
      // Writable only means that the attempt has ended. SO_ERROR tells how: 0 is connected, any
      // other value (a refusal, for instance) counts as a failure and the next address is tried.
      r = ::poll(&p, 1, ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &falha, &n) == 0 && falha == 0 ? 0 : -1;
    }
    // On success the channel owns fd and closes it in its destructor; on failure it must be closed
    // here.
    if (r == 0)
      canal = std::make_unique<TTEFCanal>(fd);
    else
      ::close(fd);
  }
  ::freeaddrinfo(lista);
  return canal;
}

void TTEFCanal::Envia(const TVUDaTEFDArquivo& registro) {
  const std::string texto = registro.Texto();
  std::size_t enviado = 0;
  // send may take only part of the text. If 4096 of 5000 bytes go out, the next turn starts at
  // offset 4096 with 904 left.
  while (enviado < texto.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the process.
    ssize_t n = ::send(fd_, texto.data() + enviado, texto.size() - enviado, MSG_NOSIGNAL);
    if (n > 0) {
      enviado += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      // The 5 seconds limit one stall of a full send buffer, not the whole record: each wait
      // starts a new count.
      if (::poll(&p, 1, 5000) == 1) continue;
    }
    throw ETEFCanal("conexão com o gerenciador TEF perdida");
  }
}

std::optional<TVUDaTEFDArquivo> TTEFCanal::Recebe(int ms) {
  // The deadline is fixed once, so a record that arrives in many small pieces does not stretch the
  // wait.
  const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
  while (true) {
    // lido_ is searched before the socket is read, because one recv may bring two records; the
    // second is then returned by the next call without waiting.
    if (std::size_t p = lido_.find(kFimRegistro); p != std::string::npos) {
      std::string texto = lido_.substr(0, p + std::char_traits<char>::length(kFimRegistro));
      // Taken out before it is parsed, so a record that fails in Carrega is not met again by the
      // next call.
      lido_.erase(0, texto.size());
      TVUDaTEFDArquivo r;
      if (!r.Carrega(texto)) throw ETEFCanal("registro TEF incompleto ou inválido");
      return r;
    }
    if (lido_.size() > kMaximo) throw ETEFCanal("registro TEF grande demais");
    pollfd p{fd_, POLLIN, 0};
    int pronto = ::poll(&p, 1, MsAte(fim));
    if (pronto < 0 && errno == EINTR) continue;
    // Bytes of an unfinished record stay in lido_, and a later call goes on from them.
    if (pronto <= 0) return std::nullopt;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // 0 from recv is the peer's orderly close. Complete records received before it were already
    // returned by the search above.
    if (n <= 0) throw ETEFCanal("o gerenciador TEF encerrou a conexão");
    lido_.append(buf, static_cast<std::size_t>(n));
  }
}

// ---- the manager's side

TVUDaTEFDArquivo TTEFInteracaoCanal::Resposta() {
  while (true) {
    auto r = canal_.Recebe(kEsperaRespostaMs);
    if (!r) throw ETEFCanal("o componente TEF não respondeu");
    // Records with another header are dropped, and each one starts the ten-minute wait again.
    if (r->LeInformacao(0) == "RET") return *r;
  }
}

bool TTEFInteracaoCanal::Aguarda(const std::string& fase, int segundosRestantes) {
  TVUDaTEFDArquivo r = Registro("AGU");
  r.GravaInformacao(40, 0, fase);
  r.GravaInformacao(41, 0, std::to_string(segundosRestantes));
  canal_.Envia(r);
  // Blocks until the component answers; true asks the caller to interrupt the wait.
  return Resposta().LeInformacao(42) == "1";
}

void TTEFInteracaoCanal::Mensagem(const std::string& texto) {
  TVUDaTEFDArquivo r = Registro("MSG");
  r.GravaInformacao(40, 0, texto);
  // Resposta is not called here: AtendeCanal sends no RET for MSG or QRC, so waiting for one would
  // end in the timeout exception.
  canal_.Envia(r);
}

int TTEFInteracaoCanal::Menu(const TTEFPasso& passo, bool& voltar) {
  TVUDaTEFDArquivo r = Registro("MNU");
  r.GravaInformacao(40, 0, passo.texto);
  r.GravaInformacao(41, 0, std::to_string(passo.escolha));
  r.GravaLinhas(43, 44, passo.opcoes);
  canal_.Envia(r);
  TVUDaTEFDArquivo ret = Resposta();
  voltar = ret.LeInformacao(45) == "1";
  // An answer without a number in 042 gives -1, the same as a cancelled menu.
  return rtl::StrToIntDef(ret.LeInformacao(42), -1);
}

bool TTEFInteracaoCanal::Campo(const TTEFPasso& passo, std::string& valor, bool& voltar) {
  TVUDaTEFDArquivo r = Registro("CMP");
  r.GravaInformacao(40, 0, passo.texto);
  r.GravaInformacao(46, 0, std::to_string(passo.minimo));
  r.GravaInformacao(47, 0, std::to_string(passo.maximo));
  r.GravaInformacao(48, 0, passo.tipoCampo);
  r.GravaInformacao(49, 0, valor);
  canal_.Envia(r);
  TVUDaTEFDArquivo ret = Resposta();
  voltar = ret.LeInformacao(45) == "1";
  if (ret.LeInformacao(42) != "1") return false;
  // valor goes out as the starting value and is replaced only when 042 is "1", so a cancelled
  // field leaves the caller's text as it was. voltar is set in both cases.
  valor = ret.LeInformacao(49);
  return true;
}

void TTEFInteracaoCanal::QRCode(const std::string& dados) {
  TVUDaTEFDArquivo r = Registro("QRC");
  r.GravaInformacao(40, 0, dados);
  canal_.Envia(r);
}

// ---- the component's side

std::optional<TVUDaTEFDArquivo> AtendeCanal(TTEFCanal& canal, const std::string& header, TTEFInteracao& interacao,
                                            int ms) {
  while (true) {
    std::optional<TVUDaTEFDArquivo> r;
    try {
      // ms counts anew for each record: it limits the silence between records, not the whole
      // exchange.
      r = canal.Recebe(ms);
    } catch (const ETEFCanal&) {
      return std::nullopt;
    }
    if (!r) return std::nullopt;
    const std::string tipo = r->LeInformacao(0);
    // Returns the first record with the request's header. The acknowledgement and the final
    // response share that header, so a caller that wants both calls twice.
    if (tipo == header) return r;
    TVUDaTEFDArquivo ret = Registro("RET");
    TTEFPasso passo;
    passo.texto = r->LeInformacao(40);
    bool voltar = false;
    if (tipo == "AGU") {
      ret.GravaInformacao(42, 0, interacao.Aguarda(passo.texto, rtl::StrToIntDef(r->LeInformacao(41), 0)) ? "1" : "0");
    } else if (tipo == "MNU") {
      passo.tipo = TTEFPasso::Tipo::Menu;
      passo.escolha = rtl::StrToIntDef(r->LeInformacao(41), 0);
      passo.opcoes = r->LeLinhas(43, 44);
      ret.GravaInformacao(42, 0, std::to_string(interacao.Menu(passo, voltar)));
    } else if (tipo == "CMP") {
      passo.tipo = TTEFPasso::Tipo::Campo;
      passo.minimo = rtl::StrToIntDef(r->LeInformacao(46), 0);
      passo.maximo = rtl::StrToIntDef(r->LeInformacao(47), 0);
      passo.tipoCampo = r->LeInformacao(48);
      passo.valor = r->LeInformacao(49);
      std::string valor = passo.valor;
      bool digitado = interacao.Campo(passo, valor, voltar);
      ret.GravaInformacao(42, 0, digitado ? "1" : "0");
      // The value goes back even when 042 is "0"; Campo on the manager's side then ignores it.
      ret.GravaInformacao(49, 0, valor);
    } else if (tipo == "MSG") {
      interacao.Mensagem(passo.texto);
      continue;
    } else if (tipo == "QRC") {
      interacao.QRCode(passo.texto);
      continue;
    } else {
      continue;  // nothing the component knows: not answered
    }
    // Reached by AGU, MNU and CMP only. Aguarda has no way to set voltar, so its answer carries
    // "0" here.
    ret.GravaInformacao(45, 0, voltar ? "1" : "0");
    try {
      canal.Envia(ret);
    } catch (const ETEFCanal&) {
      return std::nullopt;
    }
  }
}

}  // namespace platform::devices
