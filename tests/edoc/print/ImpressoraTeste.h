// A receipt printer on a file port for the renderer tests, and what it printed read back: the bytes
// decoded, the virtual paper drawn, all left under the suite's artifacts.
#pragma once

#include <string>
#include <vector>

#include "platform/devices/TVUDaPosPrinter.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/TempDir.h"

namespace printtest {

class TImpressoraTeste {
 public:
  explicit TImpressoraTeste(int colunas = 48,
                            platform::devices::TVUDaPosPrinterModelo modelo = platform::devices::TVUDaPosPrinterModelo::ppEscPos);

  platform::devices::TVUDaPosPrinter& Impressora() { return p_; }
  // What was printed since the last read, decoded and drawn as <nome>.prn/.txt/.png.
  testsupport::TPapelImpresso Ler(const std::string& nome);
  // The codes zbarimg reads from a picture, sorted.
  static std::vector<std::string> Zbar(const testsupport::TPapelImpresso& papel);

 private:
  testsupport::TempDir dir_;
  platform::devices::TVUDaPosPrinter p_;
  std::size_t lidos_ = 0;
};

// The text of every decoded line, page-mode lines included, in print order.
std::vector<std::string> Linhas(const testsupport::TEscPosDecodificado& d);
// Index of the first line equal to texto, -1 when none.
int Achar(const std::vector<std::string>& linhas, const std::string& texto, int desde = 0);

}  // namespace printtest
