// The demo store as scripts/run makes it (no local table files yet): the program's modules and hooks,
// "111*" in the product field, the local files generated first, code 1 and the demo password log the
// demo supervisor in, and the till's own check answers after the login.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/Inicio.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::vcl;
using foundation::fPrincipal;
namespace uf = foundation::uFuncoes;

class LoginDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir();
    setenv("QUENRIVOSA_ROOT", root_->Path().c_str(), 1);
    setenv("QUENRIVOSA_BASE", "DEMO", 1);
    std::string key = testsupport::ReadFile(std::filesystem::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
    key.erase(key.find_last_not_of("\r\n") + 1);
    setenv("LUMIVENDO_CHAVE_CODIFICA", key.c_str(), 1);
    setenv("LUMIVENDO_CHAVE_CONTEXTO", "20171", 1);
    std::filesystem::create_directories(root_->Path() / "run");
    std::filesystem::permissions(root_->Path() / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root_->Path() / "run").c_str(), 1);
    testsupport::UsePrivateFirebirdEnvironment();
    for (const char* pasta : {"Banco", "Dados", "exec"})
      std::filesystem::create_directories(root_->Path() / "DEMO" / pasta);
    testsupport::CreateDatabase(root_->Path() / "DEMO" / "Banco" / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
    testsupport::WriteFile(root_->Path() / "DEMO" / "exec" / "Endereco.ini",
                           "[BD]\r\nCONEXAO1=c:\\Quenrivosa\\DEMO\\Banco\\LUMIVENDO.FDB\r\n"
                           "CONEXAO2=c:\\Quenrivosa\\DEMO\\Banco\\LUMIVENDO.FDB\r\n[PSW]\r\nATUALIZAPDV=NAO\r\n"
                           "[TERMINAL]\r\nNUMERO=1\r\nEMISSOR=NFCE\r\nBIOMETRIA=NAO\r\n");
  }
  static void TearDownTestSuite() {
    for (const char* v : {"LUMIVENDO_CHAVE_CODIFICA", "LUMIVENDO_CHAVE_CONTEXTO"}) unsetenv(v);
    delete root_;
  }
  void SetUp() override {
    test::ClearAnswers();
    uf::ResetProgramVariables();
    foundation::TfPrincipal::Relogio = &clock_;
  }
  void TearDown() override {
    app::LiberaModulos();
    foundation::TfPrincipal::Relogio = nullptr;
    EXPECT_EQ(test::PendingAnswers(), 0);
  }

  static inline testsupport::TempDir* root_ = nullptr;
  testsupport::FixedClock clock_{platform::rtl::EncodeDate(2020, 1, 1)};
};

TEST_F(LoginDemo, TheDemoSupervisorLogsInThroughTheProductField) {
  app::CriaModulos();
  fPrincipal->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(foundation::lArquivosDesatualizados);

  std::vector<std::string> mensagens;
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F12); });  // the local files first
  test::AnswerNextModal([&](TForm& form) {
    mensagens.push_back(static_cast<foundation::TFCaixaMensagem&>(form).LTexto->Caption());
    test::PressKey(form, VK_RETURN);
  });
  test::AnswerNextModal([](TForm& form) {
    EXPECT_EQ(form.Name(), "fLogin");
    test::TypeText(form, "1");
    test::PressKey(form, VK_RETURN);
    test::TypeText(form, "1234");
    test::PressKey(form, VK_RETURN);
  });
  fPrincipal->edtCodigoPro->SetFocus();
  test::TypeText(*fPrincipal, "111*");
  test::PressKey(*fPrincipal, VK_RETURN);

  EXPECT_EQ(mensagens, std::vector<std::string>{"Arquivos gerados com sucesso!"});
  ASSERT_TRUE(foundation::dma->UsuarioLogado());
  EXPECT_EQ(foundation::dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger(), 1);
  EXPECT_EQ(fPrincipal->lblUsuario->Caption(), "SUPERVISOR");
  EXPECT_EQ(fPrincipal->sbMensagensRodape->PanelText(1), "Loja: SÃO JOÃO");
  // The till's own check after the login: the supervisor's till was never opened.
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "CAIXA ainda não foi aberto");
  EXPECT_EQ(fPrincipal->edtCodigoPro->Text(), "");
  // A new terminal has no local table files: every one was written before the login read them, and
  // no error reached the operator.
  for (const auto& [cds, arquivo] : foundation::dma->LocalFiles())
    EXPECT_TRUE(std::filesystem::is_regular_file(root_->Path() / "DEMO" / "Dados" / arquivo)) << arquivo;
  EXPECT_EQ(fPrincipal->mLog->Lines(), std::vector<std::string>{});
}

}  // namespace
