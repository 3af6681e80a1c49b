// The operator's calculator: an accumulator with the four operations and percentage, driven one key
// at a time; the dialog that shows it belongs to the screen layer (Tela).
#pragma once

#include <functional>
#include <string>

namespace platform::devices {

class TVUDaCalculadora {
 public:
  std::string Titulo = "Calculadora";
  // Decimals shown of a result (trailing zeros dropped).
  int Precisao = 4;

  // Shows the calculator through Tela; true when it was closed with a result taken (Valor holds it).
  // Raises EDeviceException when no screen was given.
  bool Execute();
  std::function<bool(TVUDaCalculadora& calculadora)> Tela;

  // One key: digits, ',' or '.', '+', '-', '*', '/', '%' (of the first operand), '=' or '\r',
  // '\b' (last digit out), 'C' (all clear), 'E' (entry clear). Other keys do nothing.
  void Tecla(char tecla);
  // What the display shows (decimal comma), "Erro" after a division by zero until 'C'.
  std::string Visor() const;
  // The number on the display.
  double Valor() const;
  // Back to zero, no pending operation.
  void Limpar();

 private:
  void Aplica();

  std::string entrada_ = "0";
  double acumulado_ = 0;
  char operacao_ = 0;
  bool novaEntrada_ = true;
  bool erro_ = false;
};

}  // namespace platform::devices
