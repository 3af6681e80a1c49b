// The card payments' fixture: the sale screen on the demo store with the TEF part installed, a fresh
// TEF component per test on its own folders, the receipt printer writing to a file.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/TVUDaTEFD.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace till::core {
class Tdmr;
}

namespace checkouttest {

using Diario = std::vector<std::vector<std::string>>;
int Conta(const Diario& d, const std::string& evento);

class TefTeste : public saletest::TelaTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  platform::devices::TVUDaTEFD& Tef() { return *tela_->VUDaTEFD1; }
  // The in-process manager (manager "4") playing the script.
  void EmProcesso(const std::string& roteiro);
  // tools/tef-manager over the folders of this test, playing the script (manager "1"); started.
  void Discado(const std::string& roteiro);
  Diario LeDiario() const { return platform::devices::TTEFGerenciadorRoteiro::LeDiario(diario_); }
  int Pendentes() const;

  // A payment line of the sale in hand: form, value, status; written.
  void LinhaPagamento(int forma, const std::string& valor, const std::string& status = "N");
  // The bytes the receipt printer wrote so far.
  std::string Impresso() const;

  static inline till::core::Tdmr* r_ = nullptr;
  static inline testsupport::TempDir* raiz_ = nullptr;
  std::unique_ptr<testsupport::TempDir> dirTef_;
  std::unique_ptr<testsupport::BackgroundProgram> gerenciador_;
  std::string diario_;
};

}  // namespace checkouttest
