/*
 * Prepares and drives the closing of a sale on top of the card payment fixture. The suite builds
 * the devices module once, and each test starts from the same global settings. Venda puts a sale
 * and its balance in hand, then Pagamento queues the operator's work and opens the modal payment
 * screen that runs it. Where the Integrador is wanted, it is started before the payment, and
 * Comandos and ParametroComando read back afterwards what it received.
 */
#include "tests/checkout/FechamentoTeste.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "checkout/FinalizaVenda.h"
#include "checkout/Gaveta.h"
#include "checkout/PagamentosIntegrador.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/Tdmv.h"

namespace checkouttest {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;

// The base goes first because it provides tela_, which the closing is installed on; fSh is set
// before that installation.
void FechamentoTeste::SetUpTestSuite() {
  TefTeste::SetUpTestSuite();
  sh_ = new foundation::TfSh();
  foundation::fSh = sh_;
  checkout::InstalaFinalizacao(*tela_);
}

// The global pointer is cleared before the module is deleted, and the base, which was set up
// first, is taken down last.
void FechamentoTeste::TearDownTestSuite() {
  foundation::fSh = nullptr;
  delete sh_;
  sh_ = nullptr;
  TefTeste::TearDownTestSuite();
}

void FechamentoTeste::SetUp() {
  TefTeste::SetUp();
  // These settings are globals that outlive a test, so one test's choice would leak into the next.
  // They come after the base's SetUp so that they win over its values.
  uf::sUsaTef = "N";
  uf::sModeloTef = "0";
  uf::sEmissor = "NFCE";
  uf::sIntegradorNfce = "N";
  uf::sPosVpf = "N";
  uf::sPosNsu = "N";
  checkout::TrocoVenda = 0;
  checkout::sChaveValidadorPadrao.clear();
  checkout::sChaveRequisicaoPadrao.clear();
  sh_->VUDaSAT1.Config().ide_tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
  tela_->edtCNPJCliente->SetText("11.222.333/0001-81");
  // The store's validator keys, in the local table the terminal reads.
  platform::data::TClientDataSet& loja = a_->cdsLoja;
  if (!loja.Active()) loja.Open();
  // The record must be the current one before Edit. If it is missing, the assertion leaves SetUp
  // without writing the keys into another store's record.
  ASSERT_TRUE(loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
  loja.Edit();
  loja.FieldByName("LOJ_COD_IDENT_SEFAZ").SetAsString("26359854-5698-1365-9856-965478231456");
  loja.FieldByName("LOJ_CHAVEREQUISICAO").SetAsString("2c3e5d12-7a41-4e8b-9c0d-1f2a3b4c5d6e");
  loja.Post();
}

void FechamentoTeste::TearDown() {
  // The program is let go before the temporary folders it works in.
  integrador_.reset();
  dirIntegrador_.reset();
  TefTeste::TearDown();
}

// The net total must come without thousands separators: "35,90" becomes 35.90 for the SQL, but
// "1.234,50" would become 1.234.50, which is no number.
int FechamentoTeste::Venda(const std::string& liquido, int cliente) {
  int sda = NovaVenda(cliente);
  std::string valor = liquido;
  std::replace(valor.begin(), valor.end(), ',', '.');
  Executa("update SAIDAS_APOIO set SDA_TOTAL = " + valor + ", SDA_LIQUIDO = " + valor + " where SDA_NUMERO = " +
          std::to_string(sda));
  // The sale is read again after the update, so that cdsSaia and the balance taken from it hold
  // the new total.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(sda), "SDA_NUMERO", "I");
  uf::nSaldoRestante = v_->cdsSaia.FieldByName("SDA_LIQUIDO").AsCurrency();
  return sda;
}

void FechamentoTeste::Pagamento(const std::function<void(checkout::TfFinanceVendas& tela)>& operador) {
  // Queued first, since AbreFormulario returns only when the payment screen has closed.
  RespondePagamento(operador);
  uf::AbreFormulario(checkout::fFinanceVendas, "USU_PERFIS", 199);
}

void RespondePagamento(const std::function<void(checkout::TfFinanceVendas& tela)>& operador) {
  // The function is captured by copy: it runs later, when the caller's argument may be gone.
  vcl::test::AnswerNextModal([operador](vcl::TForm& form) {
    auto& tela = dynamic_cast<checkout::TfFinanceVendas&>(form);
    Ativa(tela);
    operador(tela);
    // Esc is sent only if the operator's work has not closed the screen; without it the modal loop
    // would wait for ever.
    if (tela.ModalResult() == vcl::mrNone) vcl::test::PressKey(tela, vcl::VK_ESCAPE);
  });
}

void Ativa(vcl::TForm& tela) {
  // The window system activates a window asynchronously, so messages are processed until it
  // happens, for ten seconds at most.
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (QApplication::activeWindow() != tela.Widget() && std::chrono::steady_clock::now() < limite) {
    vcl::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A failed assertion returns from this function only; the caller goes on, with the failure
  // recorded.
  ASSERT_EQ(QApplication::activeWindow(), tela.Widget());
}

void DigitaCampo(checkout::TfFinanceVendas& tela, vcl::TDBEdit* campo, const std::string& texto) {
  // The keys are sent to the form, not to the edit, so the focus decides where they land.
  campo->SetFocus();
  campo->SelectAll();
  vcl::test::TypeText(tela, texto);
}

void Enter(checkout::TfFinanceVendas& tela) { vcl::test::PressKey(tela, vcl::VK_RETURN); }

std::unique_ptr<testsupport::BackgroundProgram> IniciaIntegrador(const fs::path& dir,
                                                                 const std::vector<std::string>& opcoes,
                                                                 edoc::frame::TVUZuDezerarezi& cliente, int timeout) {
  // The folders must exist before the program starts. Its input folder is also the client's input
  // folder, and likewise for the output.
  for (const char* p : {"entrada", "saida", "recebidos"}) fs::create_directories(dir / p);
  std::vector<std::string> argv = {LV_INTEGRADOR_EXE, "--entrada", (dir / "entrada").string(), "--saida",
                                   (dir / "saida").string(), "--guardar", (dir / "recebidos").string(),
                                   "--intervalo", "5"};
  argv.insert(argv.end(), opcoes.begin(), opcoes.end());
  auto programa = std::make_unique<testsupport::BackgroundProgram>(argv, "");
  cliente.SetPastaInput((dir / "entrada").string());
  cliente.SetPastaOutput((dir / "saida").string());
  cliente.SetTimeout(timeout);
  edoc::frame::TTemposIntegrador& t = cliente.ComandoIntegrador().Tempos;
  // The waits are cut to milliseconds to keep tests quick. The resend interval goes the other way:
  // at 60000 ms it lies far beyond the default timeout of ten seconds, so a slow answer does not
  // bring a duplicate command.
  t.EsperaMinimaMs = 0;
  t.ReenvioMs = 60000;
  t.IntervaloMs = 5;
  t.PausaListagemMs = 1;
  return programa;
}

void FechamentoTeste::Integrador(const std::vector<std::string>& opcoes, int timeout) {
  dirIntegrador_ = std::make_unique<testsupport::TempDir>();
  integrador_ = IniciaIntegrador(dirIntegrador_->Path(), opcoes, sh_->VUZuDezerarezi1, timeout);
}

std::vector<std::string> FechamentoTeste::Comandos(const std::string& metodo) const {
  std::vector<std::pair<fs::file_time_type, std::string>> achados;
  // With no Integrador started there is nothing to read, and the result is empty.
  if (!dirIntegrador_) return {};
  for (const auto& e : fs::directory_iterator(*dirIntegrador_ / "recebidos")) {
    std::string texto = testsupport::ReadFile(e.path());
    // The closing quote belongs to the search, so a method whose name merely begins with metodo
    // does not match.
    if (texto.find("<Metodo Nome=\"" + metodo + "\"") != std::string::npos)
      achados.emplace_back(fs::last_write_time(e.path()), texto);
  }
  // A directory is listed in no particular order; the time each file was written gives the order
  // of arrival.
  std::sort(achados.begin(), achados.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> r;
  for (auto& [quando, texto] : achados) r.push_back(texto);
  return r;
}

// The row is added to the local data set the screens read; no SQL is run here.
void FechamentoTeste::FormaPos() {
  platform::data::TClientDataSet& form = a_->cdsForm;
  if (!form.Active()) form.Open();
  form.Append();
  form.FieldByName("FPG_CODIGO").SetAsInteger(kFormaPos);
  form.FieldByName("FPG_DESCRICAO").SetAsString("CARTÃO POS");
  form.FieldByName("FPG_CODIGORES").SetAsString("4");
  form.FieldByName("FPG_TEF").SetAsString("N");
  form.FieldByName("FPG_SITUACAO").SetAsString("A");
  form.FieldByName("CRE_CNPJ").SetAsString("01027058000191");
  form.FieldByName("CRE_NOME").SetAsString("REDE CARTOES");
  form.FieldByName("BAC_CODIGO").SetAsInteger(6);
  // The CFE and NFC descriptions differ, so a test can tell which of them a document used.
  form.FieldByName("BAC_DESCRICAOCFE").SetAsString("ELO CFE");
  form.FieldByName("BAC_DESCRICAONFC").SetAsString("ELO NFC");
  form.Post();
}

// An absent parameter answers "<ausente>", which keeps it apart from one that is present with an
// empty value.
std::string ParametroComando(const std::string& comando, const std::string& nome) {
  std::string marca = "<Nome>" + nome + "</Nome>";
  std::size_t p = comando.find(marca);
  if (p == std::string::npos) return "<ausente>";
  std::size_t ini = comando.find("<Valor>", p);
  std::size_t fim = comando.find("</Valor>", ini);
  if (ini == std::string::npos || fim == std::string::npos) return "<ausente>";
  // 7 is the length of "<Valor>". In "<Valor>ab</Valor>" ini is 0 and fim is 9, so two characters
  // are taken from position 7.
  return comando.substr(ini + 7, fim - ini - 7);
}

}  // namespace checkouttest
