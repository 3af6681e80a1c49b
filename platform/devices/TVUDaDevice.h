// Port of one device. The port text picks the transport: "COMn" (serial line with its parameters text),
// "LPTn" (parallel or USB printer device), "USB" (the kernel's USB printer device), "BTH:" (a Bluetooth
// printer's RFCOMM serial device), "TCP:host:port", "RAW:queue" (printed raw through CUPS) and
// "FILE:path".
// "USB" is the first of /dev/usb/lp0 ... lp15 there is, "USB:n" /dev/usb/lpn, "USB:/dev/..." that device.
// "BTH:" is the first of /dev/rfcomm0 ... rfcomm15 there is, "BTH:n" /dev/rfcommn, "BTH:/dev/..." that
// device, "BTH:AA:BB:CC:DD:EE:FF" the RFCOMM device the system bound to that address.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace platform::devices {

// Any failure of a port: missing, refused, broken while writing, bad port text or parameters.
class EDeviceException : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

enum class TVUDaTipoPorta { tpNenhuma, tpSerial, tpParalela, tpTCP, tpRaw, tpArquivo };

// Where "COMn", "LPTn", "USB" and "BTH:" point on this machine. A value set here wins; then the
// environment variable LUMIVENDO_COMn / LUMIVENDO_LPTn / LUMIVENDO_USB / LUMIVENDO_BTH; then
// /dev/ttyS(n-1), /dev/lp(n-1) and the first USB printer or RFCOMM device there is.
void DefinirCaminhoPorta(const std::string& nome, const std::string& caminho);
std::string CaminhoPortaLocal(const std::string& nome);

// The RFCOMM device (/dev/rfcommN) the system bound to a Bluetooth address, as the kernel lists them
// in pastaTty; raises EDeviceException when none is bound to it.
std::string PortaRfcommDoEndereco(const std::string& endereco, const std::string& pastaTty = "/sys/class/tty");

// Serial line settings read from the parameters text, e.g. "BAUD=9600 DATA=8 PARITY=N STOP=1
// HANDSHAKE=RTS/CTS". HARDFLOW=ON and SOFTFLOW=ON add RTS/CTS and XON/XOFF to the handshake; any other
// value of those two leaves it alone. Unknown keys or values raise EDeviceException.
struct TVUDaSerialParams {
  int Baud = 9600;
  int Data = 8;
  char Parity = 'N';      // N, O, E, M (mark), S (space)
  int Stop = 1;           // 1 or 2
  std::string Handshake;  // "", "XON/XOFF", "RTS/CTS", "DTR/DSR" (no line control on this system)
  bool HardFlow = false;
  bool SoftFlow = false;
};
TVUDaSerialParams LerParamsSerial(const std::string& texto);

class TVUDaDevice {
 public:
  TVUDaDevice();
  ~TVUDaDevice();
  TVUDaDevice(const TVUDaDevice&) = delete;
  TVUDaDevice& operator=(const TVUDaDevice&) = delete;

  const std::string& Porta() const { return porta_; }
  // Raises when the device is active.
  void SetPorta(const std::string& porta);
  const std::string& ParamsString() const { return params_; }
  void SetParamsString(const std::string& params);
  // Milliseconds to wait for a connection or for a write to go through.
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int ms) { timeOut_ = ms; }

  // Kind of the current port text; raises EDeviceException on a text no transport knows.
  TVUDaTipoPorta TipoPorta() const;
  // True for the ports a device can answer on (serial and TCP).
  bool Bidirecional() const;

  bool Ativo() const { return ativo_; }
  // The open descriptor (to wait for input), -1 when there is none.
  int Handle() const { return fd_; }
  // Opens the port (for "RAW:" only checks the queue name). Raises EDeviceException when it cannot.
  void Ativar();
  void Desativar();

  // Writes every byte or raises. "RAW:" sends each call as one raw print job and waits for lp.
  void EnviaString(const std::string& dados);
  // What the device sends within ms milliseconds, at most max bytes; empty when it sends nothing.
  std::string LeString(int ms, std::size_t max);
  // Discards what the device sent before.
  void Limpar();

 private:
  void AbrirSerial(const std::string& caminho);
  void AbrirTCP(const std::string& alvo);
  void EnviarRaw(const std::string& fila, const std::string& dados);
  void Escrever(const std::string& dados);
  void EsperarEsvaziar(std::size_t bytes);
  std::string Descricao() const;

  std::string porta_;
  std::string params_;
  int timeOut_ = 3000;
  bool ativo_ = false;
  int fd_ = -1;
};

// The machine's print queues (lpstat -e), in name order; none when lpstat is missing or fails. Names
// that are no queue name (see the "RAW:" port) are left out.
std::vector<std::string> FilasImpressao();

}  // namespace platform::devices
