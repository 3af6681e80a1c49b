// The closing of a sale's fixture: the card payments' fixture with the devices module (the Integrador
// client, the SAT component) and the closing installed, a sale of a given net total, the payment
// screen driven as the operator does, and tools/integrador on this test's folders when asked for.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checkout/TfFinanceVendas.h"
#include "tests/checkout/TefTeste.h"

namespace edoc::frame {
class TVUZuDezerarezi;
}
namespace foundation {
class TfSh;
}

namespace checkouttest {

class FechamentoTeste : public TefTeste {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A pending sale of that customer, its net total given as "35,90", in hand (no item).
  int Venda(const std::string& liquido, int cliente = 1);
  // The payment screen opened as F6 opens it; the operator's work runs inside it.
  void Pagamento(const std::function<void(checkout::TfFinanceVendas& tela)>& operador);

  // tools/integrador answering on this test's folders (options as its command line takes them), the
  // devices module's client pointed at them; waits of the client bounded by `timeout` seconds.
  void Integrador(const std::vector<std::string>& opcoes = {}, int timeout = 10);
  // The commands of that method the Integrador took, in order.
  std::vector<std::string> Comandos(const std::string& metodo) const;
  // A card form of class "4" paid on a POS machine (not TEF), with its card operator and brand.
  static constexpr int kFormaPos = 40;
  void FormaPos();

  static inline foundation::TfSh* sh_ = nullptr;
  std::unique_ptr<testsupport::TempDir> dirIntegrador_;
  std::unique_ptr<testsupport::BackgroundProgram> integrador_;
};

// tools/integrador answering on the folders entrada and saida below dir (what it takes kept in
// recebidos), with the extra options, the client pointed at them and its waits bounded by `timeout`
// seconds.
std::unique_ptr<testsupport::BackgroundProgram> IniciaIntegrador(const std::filesystem::path& dir,
                                                                 const std::vector<std::string>& opcoes,
                                                                 edoc::frame::TVUZuDezerarezi& cliente, int timeout);

// The next payment screen is worked by the operator; a screen still open afterwards is left with Esc.
void RespondePagamento(const std::function<void(checkout::TfFinanceVendas& tela)>& operador);
// In the payment screen: the edit takes the focus and the text replaces what it shows; Enter.
void DigitaCampo(checkout::TfFinanceVendas& tela, platform::vcl::TDBEdit* campo, const std::string& texto);
void Enter(checkout::TfFinanceVendas& tela);
// Focus moves reach the controls only while their window is the active one (again, after a box it
// opened was closed).
void Ativa(platform::vcl::TForm& tela);

// The value of a parameter (or of a constructor parameter) of a command's text.
std::string ParametroComando(const std::string& comando, const std::string& nome);

}  // namespace checkouttest
