// Customer pole display: two rows of 20 characters behind a port. Every model speaks the same
// commands here: form feed clears, ESC 'l' column row places the cursor; text goes in code page 850.
#pragma once

#include <string>
#include <vector>

#include "platform/devices/TVUDaDevice.h"

namespace platform::devices {

enum class TVUDaDISModelo { disNenhum, disGertecSerial, disGertecTeclado, disKeytecTeclado, disSmakTeclado };
enum class TVUDaDISAlinhamento { alEsquerda, alDireita, alCentro };

// The model a settings text names, compared in upper case ("DISGERTECSERIAL" ...); anything else is
// disNenhum.
TVUDaDISModelo ModeloDisplay(const std::string& nome);

class TVUDaDIS {
 public:
  TVUDaDIS() = default;
  TVUDaDIS(const TVUDaDIS&) = delete;
  TVUDaDIS& operator=(const TVUDaDIS&) = delete;

  TVUDaDISModelo Modelo = TVUDaDISModelo::disNenhum;
  std::string Porta = "COM1";
  // Milliseconds between the steps of a moving text; kept for the settings dialog.
  int Intervalo = 200;
  int Colunas = 20;
  int LinhasCount = 2;

  bool Ativo() const { return ativo_; }
  // Opens the port; raises EDeviceException when it cannot or the model is disNenhum.
  void Ativar();
  void Desativar();

  // Blanks every row. Raises EDeviceException when inactive or the port fails.
  void LimparDisplay();
  // Writes the text on row linha (from 1), cut to the width and aligned; the rest of the row is
  // blanked. Raises EDeviceException when inactive, on a row out of range or when the port fails.
  void Escrever(int linha, const std::string& texto, TVUDaDISAlinhamento alinhamento = TVUDaDISAlinhamento::alEsquerda);
  // What the rows show now (UTF-8, padded to the width).
  const std::vector<std::string>& Linhas() const { return linhas_; }

 private:
  std::string Ajusta(const std::string& texto, TVUDaDISAlinhamento alinhamento) const;
  void Envia(const std::string& bytes);

  TVUDaDevice porta_;
  bool ativo_ = false;
  std::vector<std::string> linhas_;
};

}  // namespace platform::devices
