/*
 * Reads a weight from a serial scale by request and answer. Ativar turns the line settings into a
 * parameter string and opens the port; LePeso then sends the model's request, gathers the answer
 * until a terminator, the time limit or a cancel, and has PesoDaResposta turn it into kilograms.
 * The last weight and raw answer are kept for later reading and passed to OnLePeso.
 */
#include "platform/devices/TVUDaBAL.h"

#include <chrono>
#include <cctype>
#include <cstdint>

#include "platform/rtl/Wait.h"

namespace platform::devices {

namespace {

constexpr char kENQ = '\x05';
constexpr char kETX = '\x03';

const char* const kHandShake[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
const char kParidade[] = {'N', 'O', 'E'};

// The range checks come first because HandShake and Parity index the tables above. The default
// settings give "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=NENHUM".
std::string ParametrosDaLinha(const TVUDaBALSerial& s) {
  if (s.HandShake < 0 || s.HandShake > 3) throw EDeviceException("Controle de fluxo da balança inválido: " + std::to_string(s.HandShake));
  if (s.HandShake == 3) throw EDeviceException("Controle de fluxo DTR/DSR não suportado pela balança");
  if (s.Parity < 0 || s.Parity > 2) throw EDeviceException("Paridade da balança não suportada: " + std::to_string(s.Parity));
  if (s.Stop != 0 && s.Stop != 2) throw EDeviceException("Stop bits da balança não suportados: " + std::to_string(s.Stop));
  return "BAUD=" + std::to_string(s.Baud) + " DATA=" + std::to_string(s.Data) + " PARITY=" + kParidade[s.Parity] +
         " STOP=" + (s.Stop == 2 ? "2" : "1") + " HANDSHAKE=" + kHandShake[s.HandShake];
}

// What the model is asked for a weight.
std::string Pedido(TVUDaBALModelo modelo) { return modelo == TVUDaBALModelo::balMagellan ? "S11\r" : std::string(1, kENQ); }

// Either an ETX or a carriage return ends an answer, whatever the model.
bool Terminou(const std::string& r) { return r.find(kETX) != std::string::npos || r.find('\r') != std::string::npos; }

}  // namespace

void TVUDaBAL::SetModelo(TVUDaBALModelo modelo) {
  if (Ativo()) throw EDeviceException("Não é possível trocar o modelo com a balança ativa");
  modelo_ = modelo;
}

void TVUDaBAL::Ativar() {
  if (Ativo()) return;
  device_.SetParamsString(ParametrosDaLinha(serial_));
  device_.Ativar();
}

double TVUDaBAL::LePeso(int timeOutMs) {
  if (!Ativo()) throw EDeviceException("Balança não está ativa");
  std::string resposta;
  if (modelo_ != TVUDaBALModelo::balNenhum) {
    device_.Limpar();
    device_.EnviaString(Pedido(modelo_));
    // The screens stay alive while the scale answers; a wait the operator cancels reads no weight.
    platform::rtl::TWait espera("Balança " + device_.Porta());
    auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMs);
    while (!Terminou(resposta)) {
      auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now()).count();
      if (falta <= 0) break;
      // Each read lasts at most 50 ms, or less near the limit, so that the wait gets its step and
      // a cancel is noticed soon.
      resposta += device_.LeString(static_cast<int>(falta < 50 ? falta : 50), 256);
      if (!espera.Step(static_cast<int64_t>(resposta.size()))) {
        // What arrived before the cancel is dropped, so a partial answer is not read as a weight.
        resposta.clear();
        break;
      }
    }
  }
  std::string texto = resposta;
  // The digits of the prefix would otherwise join the weight: "S1101234" would read as 1101.234 kg
  // instead of 1.234. The stored answer keeps the prefix.
  if (modelo_ == TVUDaBALModelo::balMagellan && texto.rfind("S11", 0) == 0) texto.erase(0, 3);
  ultimoPeso_ = PesoDaResposta(texto);
  ultimaResposta_ = resposta;
  // Called after both members are set, so a handler that asks the object sees this reading.
  if (OnLePeso) OnLePeso(ultimoPeso_, ultimaResposta_);
  return ultimoPeso_;
}

double PesoDaResposta(const std::string& resposta) {
  // Unstable, negative and overloaded weights come as letters only (IIIII, NNNNN, SSSSS).
  std::size_t i = resposta.find_first_of("0123456789");
  if (i == std::string::npos) return 0;
  int64_t inteiro = 0, fracao = 0, escala = 1;
  bool decimal = false;
  for (; i < resposta.size(); ++i) {
    char c = resposta[i];
    if (c == '.' || c == ',') {
      // A second separator ends the number.
      if (decimal) break;
      decimal = true;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      break;
    } else if (decimal && escala < 1000000000) {
      // Decimals after the ninth are ignored, which keeps both counters within int64_t.
      fracao = fracao * 10 + (c - '0');
      escala *= 10;
    } else if (!decimal && inteiro < 1000000000000) {
      inteiro = inteiro * 10 + (c - '0');
    }
  }
  if (!decimal) return static_cast<double>(inteiro) / 1000.0;
  // For "1,25" the parts are 1, 25 and a scale of 100, giving 1.25; "01234" has no separator and
  // gave 1.234 above.
  return static_cast<double>(inteiro) + static_cast<double>(fracao) / static_cast<double>(escala);
}

}  // namespace platform::devices
