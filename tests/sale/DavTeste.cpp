/*
 * Puts a DAV screen over the sale screen for each test and drives it by calling its key handlers
 * or sending it keys. The screen is also published in sale::fDavs for as long as it lives. Helpers
 * that answer a modal screen only arm the reply, so they must run before the action that opens it.
 * Results are read back from the database or the message line.
 */
#include "tests/sale/DavTeste.h"

#include "platform/vcl/Testing.h"
#include "sale/TfAbreCab.h"
#include "sale/TfTelaMsn.h"

namespace saletest {

using namespace platform::vcl;

void DavTeste::SetUp() {
  TelaTeste::SetUp();
  davs_ = new sale::TfDavs(nullptr);
  sale::fDavs = davs_;
  davs_->Show();
  test::Activate(*davs_);
}

void DavTeste::TearDown() {
  // Cleared before the delete, so the global never points to a destroyed screen.
  sale::fDavs = nullptr;
  delete davs_;
  davs_ = nullptr;
  TelaTeste::TearDown();
}

void DavTeste::DigitaDav(const std::string& texto, const std::string& quantidade) {
  if (!quantidade.empty()) davs_->edtQtde->SetText(quantidade);
  davs_->edtCodigoPro->SetText(texto);
  Word enter = VK_RETURN;
  davs_->edtCodigoProKeyDown(enter);
}

void DavTeste::Identificacao(const std::string& codigo) {
  test::AnswerNextModal([codigo](TForm& form) {
    auto& cab = dynamic_cast<sale::TfAbreCab&>(form);
    cab.edtCodigo->SetText(codigo);
    Word enter = VK_RETURN;
    cab.edtCodigoKeyDown(enter);
    // If Enter on the code left the screen open, a second Enter on the customer's name confirms
    // it.
    if (cab.ModalResult() == mrNone) cab.edtNomeCliKeyDown(enter);
  });
}

void DavTeste::RespondeAviso(std::string* mensagem) {
  test::AnswerNextModal([mensagem](TForm& form) {
    auto& aviso = dynamic_cast<sale::TfTelaMsn&>(form);
    if (mensagem != nullptr) *mensagem = aviso.lbAMensagem->Caption();
    form.SetModalResult(mrCancel);
  });
}

int DavTeste::NovoDav(const std::string& cliente) {
  Identificacao(cliente);
  test::PressKey(*davs_, VK_INSERT);
  EXPECT_TRUE(sale::TfDavs::DavAberto());
  // The check above does not stop the test, so 0 is returned rather than reading a field with no
  // DAV open.
  return sale::TfDavs::DavAberto() ? v_->cdsDavs.FieldByName("VEN_NUMERO").AsInteger() : 0;
}

std::string DavTeste::Dav(int numero, const std::string& coluna) {
  return Valor("select " + coluna + " from VENDAS where VEN_NUMERO = " + std::to_string(numero));
}

std::string DavTeste::ItemDav(int numero, int item, const std::string& coluna) {
  return Valor("select first 1 " + coluna + " from ITENSVEN where VEN_NUMERO = " + std::to_string(numero) +
               " and IVD_ITEM = " + std::to_string(item));
}

int DavTeste::ItensDav(int numero) {
  return std::stoi(Valor("select count(*) from ITENSVEN where VEN_NUMERO = " + std::to_string(numero)));
}

std::string DavTeste::LinhaDav() { return davs_->LbMensagens->Caption(); }

}  // namespace saletest
