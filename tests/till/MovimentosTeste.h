// The till's fixture: the sale screen of the sale suites with the till movements' data module and the
// till's operations installed, the receipt printer on a "FILE:" port of the test (ESC/POS, read back
// as the printer's bytes), the main screen's clock on a fixed day, and till rows written by the test.
#pragma once

#include <memory>
#include <string>

#include "tests/sale/TelaTeste.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TempDir.h"
#include "till/core/Tdmr.h"

namespace tilltest {

// Columns of a CAIXAS row, as SQL literals.
struct Mov {
  int usuario = 1;
  int forma = 1;
  int loja = 1;
  std::string data = "CURRENT_DATE";
  std::string hora = "'10:20:30'";
  std::string tipo = "'D'";
  std::string tipodoc = "'S'";
  std::string historico = "'SANGRIA'";
  std::string valor = "50";
  std::string docAnt = "NULL";
  std::string lote = "NULL";
  std::string cliente = "NULL";
  std::string troco = "NULL";
  std::string recebido = "NULL";
  std::string devedor = "NULL";
  std::string venda = "NULL";
};

class MovimentosTeste : public saletest::TelaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // What reached the printer since the test began.
  std::string Impresso() const;
  // The transcript of the printed bytes (lines, "[CORTE TOTAL]", "[GAVETA 1]"); the bytes, the
  // transcript and the virtual paper are left under artifacts/till/<nome>.
  std::string Papel(const std::string& nome) const;
  // Writes a till row (document "C" + its number) and returns its number.
  static int Movimento(const Mov& m);
  // The fixed day of the main screen's clock, as printed.
  static constexpr const char* kHoje = "15/03/2027";

  static inline till::core::Tdmr* r_ = nullptr;
  std::unique_ptr<testsupport::TempDir> pasta_;
  testsupport::FixedClock relogio_{platform::rtl::EncodeDate(2027, 3, 15) + 0.5};
};

// The full cut as the transcript shows it: the printer's feed between receipts (21 lines), then the cut.
inline const std::string kCorte = std::string(21, '\n') + "[CORTE TOTAL]\n";

// The lines of a receipt joined as the transcript shows them (each followed by a line feed).
std::string Linhas(std::initializer_list<std::string> linhas);

}  // namespace tilltest
