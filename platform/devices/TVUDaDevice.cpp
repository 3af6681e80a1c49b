/*
 * Turns a port text into an open descriptor or a print queue and moves bytes through it. SetPorta
 * and SetParamsString store the texts while the device is inactive; Ativar classifies the port,
 * resolves it to a path, address, queue or file and opens it. EnviaString then goes through
 * Escrever for ports with a descriptor, or through EnviarRaw, which runs lp for each call.
 * LeString and Limpar act on serial and TCP ports alone. Local names are looked up in a
 * process-wide map of overrides before the environment and the built-in paths.
 */
#include "platform/devices/TVUDaDevice.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/os/Process.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

extern char** environ;

namespace platform::devices {

namespace {

std::map<std::string, std::string>& MapaPortas() {
  static std::map<std::string, std::string> mapa;
  return mapa;
}

std::string Maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// "COM3" -> 3; 0 when the text is not the prefix followed by a number from 1.
int NumeroPorta(const std::string& nome, const std::string& prefixo) {
  std::string n = Maiusculas(Trim(nome));
  // At most three digits are accepted, so atoi cannot overflow: "COM12" gives 12 and "COM1234"
  // gives 0. "COM0" gives 0 as well and so counts as no port.
  if (n.rfind(prefixo, 0) != 0 || n.size() == prefixo.size() || n.size() > prefixo.size() + 3) return 0;
  for (std::size_t i = prefixo.size(); i < n.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
  int v = std::atoi(n.c_str() + prefixo.size());
  return v;
}

std::string ErroSistema(int e) { return platform::rtl::SysErrorMessage(e); }

// Queue names as CUPS makes them (letters, digits, "_", "-", ".", "@", "+"), never starting with "-",
// so that lp cannot take the name for an option.
bool FilaValida(const std::string& fila) {
  if (fila.empty() || fila.size() > 127 || fila[0] == '-') return false;
  return std::all_of(fila.begin(), fila.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@' || c == '+';
  });
}

bool SoDigitos(const std::string& s) {
  return !s.empty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "AA:BB:CC:DD:EE:FF".
bool EnderecoBluetooth(const std::string& s) {
  if (s.size() != 17) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i % 3 == 2 ? s[i] != ':' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The first of prefix0 ... prefix15 that exists; prefix0 when none does (opening it tells so).
std::string PrimeiroDispositivo(const std::string& prefixo) {
  for (int i = 0; i < 16; ++i) {
    std::error_code ec;
    if (std::filesystem::exists(prefixo + std::to_string(i), ec)) return prefixo + std::to_string(i);
  }
  return prefixo + "0";
}

// Where a serial, printer-device, USB or Bluetooth port is on this machine.
std::string CaminhoDispositivo(const std::string& porta) {
  if (porta.rfind("/", 0) == 0) return porta;
  const std::string p = Maiusculas(porta);
  for (const auto& [prefixo, dispositivo] : {std::pair<std::string, std::string>{"USB:", "/dev/usb/lp"},
                                             std::pair<std::string, std::string>{"BTH:", "/dev/rfcomm"}}) {
    if (p.rfind(prefixo, 0) != 0 && p != prefixo.substr(0, 3)) continue;
    const std::string resto = Trim(porta.size() > 4 ? porta.substr(4) : std::string());
    // Nothing follows the name, so it goes through the overrides of CaminhoPortaLocal; the
    // numbered and explicit forms below skip them.
    if (resto.empty()) return CaminhoPortaLocal(prefixo.substr(0, 3));
    if (SoDigitos(resto)) return dispositivo + std::to_string(std::atoi(resto.c_str()));
    if (resto.rfind("/dev/", 0) == 0) return resto;
    if (prefixo == "BTH:" && EnderecoBluetooth(resto)) return PortaRfcommDoEndereco(resto);
    throw EDeviceException("Porta inválida: \"" + porta + "\"");
  }
  return CaminhoPortaLocal(porta);
}

// Returns 0 for a rate outside the table. As a termios speed 0 is B0, which hangs up the line, so
// LerParamsSerial refuses such a rate before AbrirSerial uses the result.
speed_t Velocidade(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

}  // namespace

void DefinirCaminhoPorta(const std::string& nome, const std::string& caminho) {
  MapaPortas()[Maiusculas(Trim(nome))] = caminho;
}

std::string CaminhoPortaLocal(const std::string& nome) {
  std::string n = Maiusculas(Trim(nome));
  auto it = MapaPortas().find(n);
  if (it != MapaPortas().end()) return it->second;
  // An empty variable counts as unset. The lookup uses the normalised name, so "com3" reads
  // LUMIVENDO_COM3.
  if (const char* env = std::getenv(("LUMIVENDO_" + n).c_str()); env && *env) return env;
  // The names count from 1 and the devices from 0: COM3 is /dev/ttyS2. NumeroPorta returns 0 for
  // no match, which skips the branch.
  if (int com = NumeroPorta(n, "COM")) return "/dev/ttyS" + std::to_string(com - 1);
  if (int lpt = NumeroPorta(n, "LPT")) return "/dev/lp" + std::to_string(lpt - 1);
  if (n == "USB") return PrimeiroDispositivo("/dev/usb/lp");
  if (n == "BTH") return PrimeiroDispositivo("/dev/rfcomm");
  throw EDeviceException("Porta inválida: \"" + nome + "\"");
}

std::string PortaRfcommDoEndereco(const std::string& endereco, const std::string& pastaTty) {
  // An unreadable folder or an error while stepping sets ec and ends the loop, so it is reported
  // as an address that is not bound.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pastaTty, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (nome.rfind("rfcomm", 0) != 0) continue;
    std::string vinculado;
    if (!platform::rtl::LoadFileBytes((it->path() / "address").string(), vinculado)) continue;
    if (Maiusculas(Trim(vinculado)) == Maiusculas(endereco)) return "/dev/" + nome;
  }
  throw EDeviceException("Dispositivo Bluetooth " + endereco +
                         " não vinculado a uma porta serial (vincule-o com rfcomm bind)");
}

// Splits the text at white space into KEY=VALUE pairs and overwrites the defaults one by one, so
// an empty text gives 9600 baud, 8 data bits, no parity and 1 stop bit. A repeated key takes its
// last value, and letter case does not matter.
TVUDaSerialParams LerParamsSerial(const std::string& texto) {
  TVUDaSerialParams p;
  std::string t = Maiusculas(texto);
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (i >= t.size()) break;
    std::size_t fim = i;
    while (fim < t.size() && !std::isspace(static_cast<unsigned char>(t[fim]))) ++fim;
    std::string par = t.substr(i, fim - i);
    i = fim;
    std::size_t eq = par.find('=');
    if (eq == std::string::npos) throw EDeviceException("Parâmetro serial inválido: \"" + par + "\"");
    std::string chave = par.substr(0, eq), valor = par.substr(eq + 1);
    // Requires digits throughout because atoi would quietly stop at the first other character:
    // "9600x" raises instead of becoming 9600.
    auto inteiro = [&](int& destino) {
      if (valor.empty() || !std::all_of(valor.begin(), valor.end(), ::isdigit))
        throw EDeviceException("Parâmetro serial inválido: \"" + par + "\"");
      destino = std::atoi(valor.c_str());
    };
    if (chave == "BAUD") {
      inteiro(p.Baud);
      if (Velocidade(p.Baud) == 0) throw EDeviceException("Velocidade serial não suportada: " + valor);
    } else if (chave == "DATA") {
      inteiro(p.Data);
      if (p.Data < 5 || p.Data > 8) throw EDeviceException("Bits de dados inválidos: " + valor);
    } else if (chave == "PARITY") {
      if (valor != "N" && valor != "O" && valor != "E" && valor != "M" && valor != "S")
        throw EDeviceException("Paridade inválida: " + valor);
      p.Parity = valor[0];
    } else if (chave == "STOP") {
      inteiro(p.Stop);
      if (p.Stop != 1 && p.Stop != 2) throw EDeviceException("Stop bits inválidos: " + valor);
    } else if (chave == "HANDSHAKE") {
      if (valor != "NENHUM" && valor != "XON/XOFF" && valor != "RTS/CTS" && valor != "DTR/DSR")
        throw EDeviceException("Controle de fluxo inválido: " + valor);
      p.Handshake = valor == "NENHUM" ? "" : valor;
    } else if (chave == "HARDFLOW") {
      p.HardFlow = valor == "ON";
    } else if (chave == "SOFTFLOW") {
      p.SoftFlow = valor == "ON";
    } else if (chave == "MAXBANDWIDTH" || chave == "SENDBYTESCOUNT" || chave == "SENDBYTESINTERVAL") {
      // Throughput hints of the settings files; the kernel driver paces the line itself.
    } else {
      throw EDeviceException("Parâmetro serial desconhecido: \"" + chave + "\"");
    }
  }
  return p;
}

TVUDaDevice::TVUDaDevice() = default;

TVUDaDevice::~TVUDaDevice() { Desativar(); }

// The case is kept, since paths may depend on it; TipoPorta compares an upper-cased copy. A new
// text under an open descriptor would make later calls treat it as another kind of port.
void TVUDaDevice::SetPorta(const std::string& porta) {
  if (ativo_) throw EDeviceException("Não é possível mudar a porta com o dispositivo ativo");
  porta_ = Trim(porta);
}

void TVUDaDevice::SetParamsString(const std::string& params) {
  if (ativo_) throw EDeviceException("Não é possível mudar os parâmetros com o dispositivo ativo");
  params_ = params;
}

// Works from the text on each call and stores nothing. For the prefixed forms the rest is not
// examined here: "TCP:" alone is tpTCP and fails later in AbrirTCP.
TVUDaTipoPorta TVUDaDevice::TipoPorta() const {
  std::string p = Maiusculas(porta_);
  if (p.empty()) return TVUDaTipoPorta::tpNenhuma;
  if (p.rfind("TCP:", 0) == 0) return TVUDaTipoPorta::tpTCP;
  if (p.rfind("RAW:", 0) == 0) return TVUDaTipoPorta::tpRaw;
  if (p.rfind("FILE:", 0) == 0) return TVUDaTipoPorta::tpArquivo;
  if (NumeroPorta(p, "COM")) return TVUDaTipoPorta::tpSerial;
  if (NumeroPorta(p, "LPT")) return TVUDaTipoPorta::tpParalela;
  // The kernel's USB printer devices are written as the parallel ones; a Bluetooth printer is the
  // serial line (RFCOMM) the system bound to it.
  if (p == "USB" || p.rfind("USB:", 0) == 0) return TVUDaTipoPorta::tpParalela;
  if (p == "BTH" || p.rfind("BTH:", 0) == 0) return TVUDaTipoPorta::tpSerial;
  if (p.rfind("/DEV/", 0) == 0) {
    // A device path as such: a serial line when it is a terminal, else a printer device.
    return porta_.find("tty") != std::string::npos ? TVUDaTipoPorta::tpSerial : TVUDaTipoPorta::tpParalela;
  }
  throw EDeviceException("Porta inválida: \"" + porta_ + "\"");
}

bool TVUDaDevice::Bidirecional() const {
  TVUDaTipoPorta t = TipoPorta();
  return t == TVUDaTipoPorta::tpSerial || t == TVUDaTipoPorta::tpTCP;
}

std::string TVUDaDevice::Descricao() const {
  switch (TipoPorta()) {
    case TVUDaTipoPorta::tpSerial:
    case TVUDaTipoPorta::tpParalela:
      return porta_.rfind("/", 0) == 0 ? porta_ : porta_ + " (" + CaminhoDispositivo(porta_) + ")";
    default:
      return porta_;
  }
}

// ativo_ is set after the switch, so a port that fails to open raises and leaves the device
// inactive. For "RAW:" fd_ stays -1, so the kind, not the descriptor, must decide how data is
// sent.
void TVUDaDevice::Ativar() {
  if (ativo_) return;
  TVUDaTipoPorta tipo = TipoPorta();
  switch (tipo) {
    case TVUDaTipoPorta::tpNenhuma:
      throw EDeviceException("Porta não definida");
    case TVUDaTipoPorta::tpSerial:
      AbrirSerial(CaminhoDispositivo(porta_));
      break;
    case TVUDaTipoPorta::tpParalela: {
      std::string caminho = CaminhoDispositivo(porta_);
      // O_NOCTTY keeps the device from becoming the program's controlling terminal; O_CLOEXEC
      // keeps the descriptor out of child processes such as lp.
      fd_ = ::open(caminho.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) throw EDeviceException("Erro ao abrir a porta " + Descricao() + ": " + ErroSistema(errno));
      break;
    }
    case TVUDaTipoPorta::tpTCP:
      AbrirTCP(porta_.substr(4));
      break;
    case TVUDaTipoPorta::tpRaw:
      if (!FilaValida(porta_.substr(4)))
        throw EDeviceException("Nome de fila de impressão inválido: \"" + porta_.substr(4) + "\"");
      break;
    case TVUDaTipoPorta::tpArquivo: {
      // A Windows path from the settings ("FILE:c:\\Quenrivosa\\...") is mapped below the root.
      std::string caminho = platform::rtl::MapWindowsPath(porta_.substr(5));
      if (caminho.empty()) throw EDeviceException("Arquivo não informado na porta \"" + porta_ + "\"");
      // Appended: a file port collects every job sent to it.
      fd_ = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd_ < 0) throw EDeviceException("Erro ao abrir o arquivo " + caminho + ": " + ErroSistema(errno));
      break;
    }
  }
  ativo_ = true;
}

void TVUDaDevice::AbrirSerial(const std::string& caminho) {
  TVUDaSerialParams p = LerParamsSerial(params_);
  // Non-blocking, so the open does not wait for a carrier signal. The flag stays set: a full
  // output queue then gives EAGAIN, which Escrever handles by polling with the time-out.
  int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EDeviceException("Erro ao abrir a porta " + Descricao() + ": " + ErroSistema(errno));
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    // Saved first, because close may change errno.
    int e = errno;
    ::close(fd);
    throw EDeviceException("A porta " + Descricao() + " não é uma porta serial: " + ErroSistema(e));
  }
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, Velocidade(p.Baud));
  ::cfsetospeed(&tio, Velocidade(p.Baud));
  // The line may still hold the settings of an earlier user, so the bits chosen below are cleared
  // first; otherwise an old second stop bit or odd parity would remain.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag |= p.Data == 5 ? CS5 : p.Data == 6 ? CS6 : p.Data == 7 ? CS7 : CS8;
  if (p.Parity == 'E') tio.c_cflag |= PARENB;
  if (p.Parity == 'O') tio.c_cflag |= PARENB | PARODD;
  // With CMSPAR the parity bit is fixed instead of computed: PARODD makes it 1 (mark), its absence
  // 0 (space).
  if (p.Parity == 'M') tio.c_cflag |= PARENB | CMSPAR | PARODD;
  if (p.Parity == 'S') tio.c_cflag |= PARENB | CMSPAR;
  if (p.Stop == 2) tio.c_cflag |= CSTOPB;
  if (p.Handshake == "RTS/CTS" || p.HardFlow) tio.c_cflag |= CRTSCTS;
  if (p.Handshake == "XON/XOFF" || p.SoftFlow) tio.c_iflag |= IXON | IXOFF;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    int e = errno;
    ::close(fd);
    throw EDeviceException("Erro ao configurar a porta " + Descricao() + ": " + ErroSistema(e));
  }
  // Stored once the line is configured, so the failures above close their own descriptor and leave
  // fd_ at -1.
  fd_ = fd;
}

void TVUDaDevice::AbrirTCP(const std::string& alvo) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:9100"
  // splits into "[::1]" and "9100", and the brackets are then removed for getaddrinfo.
  std::size_t dp = alvo.rfind(':');
  if (dp == std::string::npos || dp == 0 || dp + 1 == alvo.size())
    throw EDeviceException("Porta TCP inválida: \"" + porta_ + "\" (use TCP:host:porta)");
  std::string host = alvo.substr(0, dp), servico = alvo.substr(dp + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!std::all_of(servico.begin(), servico.end(), ::isdigit))
    throw EDeviceException("Porta TCP inválida: \"" + porta_ + "\" (use TCP:host:porta)");
  addrinfo dicas{};
  dicas.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (int r = ::getaddrinfo(host.c_str(), servico.c_str(), &dicas, &lista); r != 0)
    throw EDeviceException("Endereço não encontrado: " + host + ": " + ::gai_strerror(r));
  std::string erro = "sem endereço";
  // Tries the addresses in order until one connects. Each attempt may use the whole time-out, so
  // two silent addresses at 3000 ms take about 6 seconds.
  for (addrinfo* a = lista; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd pf{fd, POLLOUT, 0};
      r = ::poll(&pf, 1, timeOut_);
      if (r == 0) {
        erro = "tempo esgotado";
        ::close(fd);
        continue;
      }
      // A socket also becomes writable when the connection is refused; SO_ERROR holds the real
      // outcome.
      int soerr = 0;
      socklen_t len = sizeof soerr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
      if (soerr != 0) {
        erro = ErroSistema(soerr);
        ::close(fd);
        continue;
      }
      r = 0;
    } else if (r != 0) {
      erro = ErroSistema(errno);
      ::close(fd);
      continue;
    }
    fd_ = fd;
    break;
  }
  ::freeaddrinfo(lista);
  if (fd_ < 0) throw EDeviceException("Erro ao conectar em " + alvo + ": " + erro);
}

// May be called repeatedly: fd_ goes back to -1, so a number the system has since given to another
// file is not closed. The port and parameter texts remain, ready for another Ativar.
void TVUDaDevice::Desativar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ativo_ = false;
}

// Loops because the system may accept part of the data: if 600 of 1000 bytes go first, the next
// turn starts at offset 600. The time-out applies to each wait, not to the whole text.
void TVUDaDevice::Escrever(const std::string& dados) {
  std::size_t feito = 0;
  bool socket = TipoPorta() == TVUDaTipoPorta::tpTCP;
  while (feito < dados.size()) {
    // MSG_NOSIGNAL turns a connection closed by the other side into an EPIPE error instead of a
    // SIGPIPE that would by default end the process.
    ssize_t n = socket ? ::send(fd_, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL)
                       : ::write(fd_, dados.data() + feito, dados.size() - feito);
    if (n > 0) {
      feito += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd_, POLLOUT, 0};
      int r = ::poll(&pf, 1, timeOut_);
      if (r == 0) throw EDeviceException("Tempo esgotado ao enviar para " + Descricao());
      if (r > 0 && (pf.revents & (POLLERR | POLLHUP)) && !(pf.revents & POLLOUT))
        throw EDeviceException("Erro ao enviar para " + Descricao() + ": conexão encerrada");
      continue;
    }
    throw EDeviceException("Erro ao enviar para " + Descricao() + ": " + ErroSistema(n < 0 ? errno : EIO));
  }
  if (TipoPorta() == TVUDaTipoPorta::tpSerial) EsperarEsvaziar(dados.size());
}

// Waits until the line has sent what was written: tcdrain could wait for ever on a printer that holds
// the line with flow control, so the output queue is watched for the time-out plus the bytes' time.
void TVUDaDevice::EsperarEsvaziar(std::size_t bytes) {
  int baud = 9600;
  try {
    baud = LerParamsSerial(params_).Baud;
  } catch (const EDeviceException&) {
  }
  // A byte is counted as 10 bits on the line (start, 8 data, stop): 960 bytes at 9600 baud take
  // 1000 ms, which with the default time-out of 3000 gives a limit of 4000 ms.
  long limite = timeOut_ + static_cast<long>(bytes * 10 * 1000 / static_cast<std::size_t>(baud));
  for (long esperado = 0;; esperado += 10) {
    int fila = 0;
    if (::ioctl(fd_, TIOCOUTQ, &fila) != 0 || fila <= 0) return;
    if (esperado >= limite) throw EDeviceException("Tempo esgotado ao enviar para " + Descricao());
    ::usleep(10000);
  }
}

void TVUDaDevice::EnviaString(const std::string& dados) {
  if (!ativo_) throw EDeviceException("Dispositivo não está ativo: " + porta_);
  if (TipoPorta() == TVUDaTipoPorta::tpRaw) {
    EnviarRaw(porta_.substr(4), dados);
    return;
  }
  Escrever(dados);
}

// Runs lp without a shell: the queue is one argument of its own, checked when the port was activated.
void TVUDaDevice::EnviarRaw(const std::string& fila, const std::string& dados) {
  // entrada carries the job to lp's standard input, saida brings back its output and errors.
  // Close-on-exec keeps the original pipe ends out of lp, while the dup2 copies stay open there;
  // an lp that inherited entrada[1] would never see the end of its input.
  int entrada[2], saida[2];
  if (::pipe2(entrada, O_CLOEXEC) != 0) throw EDeviceException("Erro ao iniciar lp: " + ErroSistema(errno));
  if (::pipe2(saida, O_CLOEXEC) != 0) {
    ::close(entrada[0]);
    ::close(entrada[1]);
    throw EDeviceException("Erro ao iniciar lp: " + ErroSistema(errno));
  }
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 2);
  std::vector<std::string> args{"lp", "-d", fila, "-o", "raw"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so r and not errno goes into the message.
  int r = ::posix_spawnp(&pid, "lp", &acoes, nullptr, argv.data(), environ);
  // Once lp runs, the parent gives up its copies of lp's pipe ends; with saida[1] still open here
  // the read loop would never reach end of file.
  posix_spawn_file_actions_destroy(&acoes);
  ::close(entrada[0]);
  ::close(saida[1]);
  if (r != 0) {
    ::close(entrada[1]);
    ::close(saida[0]);
    throw EDeviceException("Erro ao executar lp para a fila " + fila + ": " + ErroSistema(r));
  }
  // lp reads the whole job before it answers, so writing first and reading afterwards cannot block
  // both sides; its answer is short.
  std::size_t feito = 0;
  // A failed write is only noted: lp's answer must still be read for the message and the process
  // collected by waitpid.
  bool falhou = false;
  while (feito < dados.size()) {
    ssize_t n = ::write(entrada[1], dados.data() + feito, dados.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      falhou = true;
      break;
    }
    feito += static_cast<std::size_t>(n);
  }
  ::close(entrada[1]);
  std::string resposta;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(saida[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past about 4 KB is read but dropped: to stop reading could leave lp blocked on a full
    // pipe.
    if (resposta.size() < 4096) resposta.append(buf, static_cast<std::size_t>(n));
  }
  ::close(saida[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  resposta = Trim(resposta);
  // Success needs a normal exit with status 0; an lp ended by a signal fails the WIFEXITED test.
  if (falhou || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw EDeviceException("Erro ao imprimir na fila " + fila + (resposta.empty() ? "" : ": " + resposta));
}

// Waits up to ms for the first byte, then takes a silence of 20 ms as the end of the answer, so a
// short reply does not cost the whole wait. The total can exceed ms while bytes keep coming. A
// closed connection returns what was collected, without an error.
std::string TVUDaDevice::LeString(int ms, std::size_t max) {
  if (!ativo_ || fd_ < 0 || !Bidirecional()) return "";
  std::string r;
  while (r.size() < max) {
    pollfd pf{fd_, POLLIN, 0};
    int p = ::poll(&pf, 1, r.empty() ? ms : 20);
    if (p <= 0) break;
    char buf[256];
    ssize_t n = ::read(fd_, buf, std::min(sizeof buf, max - r.size()));
    if (n <= 0) break;
    r.append(buf, static_cast<std::size_t>(n));
  }
  return r;
}

// A serial line has its kernel input queue flushed in one call; for a socket, what has arrived is
// read away instead. MSG_DONTWAIT ends the loop as soon as nothing is left.
void TVUDaDevice::Limpar() {
  if (!ativo_ || fd_ < 0 || !Bidirecional()) return;
  if (TipoPorta() == TVUDaTipoPorta::tpSerial) {
    ::tcflush(fd_, TCIFLUSH);
    return;
  }
  char buf[256];
  while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

std::vector<std::string> FilasImpressao() {
  std::vector<std::string> filas;
  std::string saida;
  if (!platform::os::ProgramInPath("lpstat") || platform::os::RunProgramOutput({"lpstat", "-e"}, saida) != 0) return filas;
  std::size_t inicio = 0;
  while (inicio < saida.size()) {
    std::size_t fim = saida.find('\n', inicio);
    if (fim == std::string::npos) fim = saida.size();
    const std::string fila = platform::rtl::Trim(saida.substr(inicio, fim - inicio));
    // Blank lines and lines with spaces inside fail this test, so stray messages in the output do
    // not become queues.
    if (FilaValida(fila)) filas.push_back(fila);
    inicio = fim + 1;
  }
  std::sort(filas.begin(), filas.end());
  // unique removes equal neighbours only, which is why the list is sorted first.
  filas.erase(std::unique(filas.begin(), filas.end()), filas.end());
  return filas;
}

}  // namespace platform::devices
