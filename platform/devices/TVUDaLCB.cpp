/*
 * Reads codes from a serial bar code reader and cuts the byte stream into readings. Ativar copies
 * the public settings into the port, opens it and, when an observer is installed, hands it
 * LerEntrada as the callback for input. LerEntrada moves waiting bytes into pendente_; Separa
 * takes complete readings from there, updates the last reading and the counter and calls
 * OnLeCodigo. AguardarLeitura drives the same path by polling for a given time.
 */
#include "platform/devices/TVUDaLCB.h"

#include <cerrno>
#include <chrono>
#include <cctype>

#include <poll.h>
#include <unistd.h>

namespace platform::devices {

namespace {

TObservaEntrada& Observador() {
  static TObservaEntrada observador;
  return observador;
}

// A reader that never sends its suffix must not fill the memory: only the newest bytes are kept.
constexpr std::size_t kMaximoPendente = 4096;

}  // namespace

void DefinirObservadorEntrada(TObservaEntrada observador) { Observador() = std::move(observador); }

// Replaces "#" and a decimal code by that byte: "#13#10" gives CR LF. A code above 255 is left as
// typed; the digit loop stops once the value reaches 256, so a long number cannot overflow.
std::string DecodificaCaracteres(const std::string& texto) {
  std::string r;
  for (std::size_t i = 0; i < texto.size();) {
    if (texto[i] == '#' && i + 1 < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i + 1]))) {
      int codigo = 0;
      std::size_t j = i + 1;
      while (j < texto.size() && std::isdigit(static_cast<unsigned char>(texto[j])) && codigo < 256)
        codigo = codigo * 10 + (texto[j++] - '0');
      if (codigo < 256) {
        r += static_cast<char>(codigo);
        i = j;
        continue;
      }
    }
    r += texto[i++];
  }
  return r;
}

TVUDaLCB::TVUDaLCB() = default;

TVUDaLCB::~TVUDaLCB() { Desativar(); }

std::string TVUDaLCB::ParamsString() const {
  static const char* const kParidades = "NOEMS";
  static const char* const kHandShakes[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
  // The checks come first because Parity and HandShake are used as array indexes. Stop is a code,
  // not a count: 0 becomes STOP=1, while 1 and 2 become STOP=2.
  if (Parity < 0 || Parity > 4) throw EDeviceException("Paridade inválida: " + std::to_string(Parity));
  if (Stop < 0 || Stop > 2) throw EDeviceException("Stop bits inválidos: " + std::to_string(Stop));
  if (HandShake < 0 || HandShake > 3)
    throw EDeviceException("Controle de fluxo inválido: " + std::to_string(HandShake));
  // Linux lines have no one-and-a-half stop bits; two is the nearest a receiver accepts.
  return "BAUD=" + std::to_string(Baud) + " DATA=" + std::to_string(Data) + " PARITY=" + kParidades[Parity] +
         " STOP=" + (Stop == 0 ? "1" : "2") + " HANDSHAKE=" + kHandShakes[HandShake] +
         " HARDFLOW=" + (HardFlow ? "ON" : "OFF") + " SOFTFLOW=" + (SoftFlow ? "ON" : "OFF");
}

void TVUDaLCB::Ativar() {
  // The port refuses new texts while active, so it is closed first; calling this again applies
  // changed settings.
  Desativar();
  porta_.SetPorta(Porta);
  porta_.SetParamsString(ParamsString());
  if (porta_.TipoPorta() != TVUDaTipoPorta::tpSerial)
    throw EDeviceException("O leitor de código de barras usa uma porta serial: \"" + Porta + "\"");
  porta_.Ativar();
  pendente_.clear();
  if (Observador()) observacao_ = Observador()(porta_.Handle(), [this] { LerEntrada(); });
}

void TVUDaLCB::Desativar() {
  // The watch is released before the descriptor closes, so it is not left on a number the system
  // may reuse.
  observacao_.reset();
  porta_.Desativar();
  pendente_.clear();
}

void TVUDaLCB::LerEntrada() {
  if (!porta_.Ativo()) return;
  char buf[512];
  for (;;) {
    pollfd pf{porta_.Handle(), POLLIN, 0};
    int p = ::poll(&pf, 1, 0);
    if (p < 0 && errno == EINTR) continue;
    if (p <= 0) break;
    // Without POLLIN the event is a hang-up or an error and counts as end of input.
    ssize_t n = (pf.revents & POLLIN) ? ::read(porta_.Handle(), buf, sizeof buf) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The line hung up: nothing more will come, and a watcher would spin on it.
      Separa();
      Desativar();
      return;
    }
    pendente_.append(buf, static_cast<std::size_t>(n));
    if (pendente_.size() > kMaximoPendente) pendente_.erase(0, pendente_.size() - kMaximoPendente);
  }
  Separa();
}

void TVUDaLCB::Separa() {
  const std::string sufixo = DecodificaCaracteres(Sufixo);
  for (;;) {
    std::size_t fim, tamanhoFim;
    if (!sufixo.empty()) {
      fim = pendente_.find(sufixo);
      tamanhoFim = sufixo.size();
    } else {
      fim = pendente_.find_first_of("\r\n");
      tamanhoFim = 1;
    }
    if (fim == std::string::npos) return;
    // Without a suffix, "123" CR LF first gives "123" and removes the CR; the LF then gives an
    // empty reading, which is skipped below. With a configured suffix an empty reading is
    // reported.
    std::string leitura = pendente_.substr(0, sufixo.empty() || ExcluirSufixo ? fim : fim + tamanhoFim);
    pendente_.erase(0, fim + tamanhoFim);
    if (!PrefixoAExcluir.empty() && leitura.compare(0, PrefixoAExcluir.size(), PrefixoAExcluir) == 0)
      leitura.erase(0, PrefixoAExcluir.size());
    // CR LF after a reading ends it once, not twice.
    if (sufixo.empty() && leitura.empty()) continue;
    ultima_ = leitura;
    ++lidas_;
    if (OnLeCodigo) OnLeCodigo(leitura);
    if (!porta_.Ativo()) return;  // the handler stopped the reader
  }
}

bool TVUDaLCB::AguardarLeitura(int ms) {
  // Compares the count of readings rather than their text, so the same code read twice still ends
  // the wait.
  const int antes = lidas_;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (lidas_ == antes && porta_.Ativo()) {
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (resta.count() <= 0) break;
    pollfd pf{porta_.Handle(), POLLIN, 0};
    if (::poll(&pf, 1, static_cast<int>(resta.count())) > 0) LerEntrada();
  }
  return lidas_ != antes;
}

}  // namespace platform::devices
