// Serial bar-code reader: each reading ends with the suffix, loses the configured prefix (and the
// suffix, when asked) and reaches OnLeCodigo on the screen thread, one event per reading.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/devices/TVUDaDevice.h"

namespace platform::devices {

// How input of a port reaches the screen thread: the screen layer installs a watcher that calls
// aoChegar on that thread whenever the descriptor has data; releasing the returned handle stops it.
// Without a watcher the owner calls LerEntrada itself (or AguardarLeitura).
using TObservaEntrada = std::function<std::shared_ptr<void>(int fd, std::function<void()> aoChegar)>;
void DefinirObservadorEntrada(TObservaEntrada observador);

// "#13#10" style character codes (decimal, as the settings files write control characters) turned
// into the characters; any other character stands for itself.
std::string DecodificaCaracteres(const std::string& texto);

class TVUDaLCB {
 public:
  TVUDaLCB();
  ~TVUDaLCB();
  TVUDaLCB(const TVUDaLCB&) = delete;
  TVUDaLCB& operator=(const TVUDaLCB&) = delete;

  // Port text of TVUDaDevice ("COM2", a /dev path).
  std::string Porta;
  // Removed from the start of a reading that begins with it.
  std::string PrefixoAExcluir;
  // The characters that end one reading ("#13" notation allowed); empty: CR or LF end it.
  std::string Sufixo;
  bool ExcluirSufixo = false;
  // Readings are handed over as they come; nothing is queued for later.
  bool UsarFila = false;
  int Baud = 9600;
  int Data = 8;
  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR (no line control on this system: none).
  int HandShake = 0;
  bool HardFlow = false;
  bool SoftFlow = false;
  // 0 none, 1 odd, 2 even, 3 mark, 4 space.
  int Parity = 0;
  // 0 one, 1 one and a half (two on this system), 2 two stop bits.
  int Stop = 0;

  bool Ativo() const { return porta_.Ativo(); }
  // Opens the port with the settings above. Raises EDeviceException (port missing or refused, a
  // setting out of range); the reader stays inactive then.
  void Ativar();
  void Desativar();

  // The last complete reading, as handed to OnLeCodigo.
  const std::string& UltimaLeitura() const { return ultima_; }
  std::function<void(const std::string& codigo)> OnLeCodigo;

  // Takes what the port holds now and hands over every complete reading. A port that hung up
  // deactivates the reader.
  void LerEntrada();
  // For callers without a screen loop: reads until a complete reading arrived or ms passed; true
  // when one did.
  bool AguardarLeitura(int ms);

  // The serial parameters text the settings above give (what Ativar uses).
  std::string ParamsString() const;

 private:
  void Separa();

  TVUDaDevice porta_;
  std::shared_ptr<void> observacao_;
  std::string pendente_;
  std::string ultima_;
  int lidas_ = 0;
};

}  // namespace platform::devices
