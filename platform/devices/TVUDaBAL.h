// Checkout scale on a serial port: the model, the line settings as the ordinals the settings files
// keep, and the weight read on request and handed to OnLePeso on the caller's thread.
#pragma once

#include <functional>
#include <string>

#include "platform/devices/TVUDaDevice.h"

namespace platform::devices {

enum class TVUDaBALModelo {
  balNenhum,
  balFilizola,
  balToledo,
  balToledo2180,
  balUrano,
  balLucasTec,
  balMagna,
  balMagellan,
  balDigitron
};

// Line settings by ordinal: handshake 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR; parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two.
struct TVUDaBALSerial {
  int HandShake = 0;
  int Parity = 0;
  int Stop = 0;
  int Data = 8;
  int Baud = 9600;
};

class TVUDaBAL {
 public:
  TVUDaBAL() = default;
  TVUDaBAL(const TVUDaBAL&) = delete;
  TVUDaBAL& operator=(const TVUDaBAL&) = delete;

  TVUDaBALModelo Modelo() const { return modelo_; }
  // Raises EDeviceException while the scale is active.
  void SetModelo(TVUDaBALModelo modelo);
  const std::string& Porta() const { return device_.Porta(); }
  void SetPorta(const std::string& porta) { device_.SetPorta(porta); }
  TVUDaBALSerial& Serial() { return serial_; }

  bool Ativo() const { return device_.Ativo(); }
  // Opens the port with the line settings. Raises EDeviceException on settings the line cannot take
  // (mark or space parity, one and a half stop bits, DTR/DSR) or a port that does not open.
  void Ativar();
  void Desativar() { device_.Desativar(); }

  // Asks the scale for the weight and waits at most timeOutMs for the answer (a wait of the screens,
  // which the operator may cancel); then calls OnLePeso with the weight in kg (0 when the scale answers
  // nothing, an unstable, negative or overloaded weight, when the wait was cancelled or the model is
  // balNenhum) and the answer as received. Returns the weight. Raises EDeviceException when the scale
  // is not active.
  double LePeso(int timeOutMs = 3000);
  double UltimoPesoLido() const { return ultimoPeso_; }
  const std::string& UltimaResposta() const { return ultimaResposta_; }

  std::function<void(double Peso, const std::string& Resposta)> OnLePeso;

 private:
  TVUDaBALModelo modelo_ = TVUDaBALModelo::balNenhum;
  TVUDaBALSerial serial_;
  TVUDaDevice device_;
  double ultimoPeso_ = 0;
  std::string ultimaResposta_;
};

// The weight in kg that a scale's answer carries: digits with a decimal point or comma are kg, bare
// digits are grams; 0 for an answer without a weight or one flagged unstable (I), negative (N) or
// overloaded (S).
double PesoDaResposta(const std::string& resposta);

}  // namespace platform::devices
