// The two screens that write the local table files, driven by their keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfM_Arqa01.h"
#include "foundation/TfM_Bina01.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;
using namespace platform::vcl;

// Drives the two screens that write table files, with a real demo database behind them. The
// database is created once for the suite, while each test gets an empty base folder, so a file
// found there was written by that test. ShowModal blocks, so the answers for a screen and for the
// message box it opens are registered beforehand, in the order in which they appear. Box texts
// gather in messages and exceptions that reach the application handler in errors.
class LocalFilesScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    testsupport::CreateDatabase(dir_->Path() / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    TdmCon::ConectaBanco(con.sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
    base = std::make_unique<testsupport::TempDir>();
    // The trailing slash matters: folder and file names are appended to this text directly.
    uFuncoes::sPastaBase = base->Path().string() + "/";
    bin = std::make_unique<TdmBin>();
    // An exception raised while a screen handles a key arrives here and not out of ShowModal, so
    // tests look for failures in errors.
    Application->OnException = [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture and must go before the fixture is destroyed.
    Application->OnException = nullptr;
    uFuncoes::sPastaBase.clear();
  }

  bool Exists(const std::string& file) { return std::filesystem::exists(base->Path() / "Dados" / file); }

  // Answers the next message box and keeps its text.
  void AnswerMessage() {
    // Serves one box only, so call it once per expected message and before the screen is shown.
    // The cast is unchecked: the next form has to be a TFCaixaMensagem.
    test::AnswerNextModal([this](TForm& form) {
      messages.push_back(static_cast<TFCaixaMensagem&>(form).LTexto->Caption());
      test::PressKey(form, VK_RETURN);
    });
  }

  TdmCon con;
  std::unique_ptr<TdmBin> bin;
  std::unique_ptr<testsupport::TempDir> base;
  std::vector<std::string> messages, errors;
  // Shared by the whole suite: a row changed in the database stays changed for the tests that
  // follow.
  static inline testsupport::TempDir* dir_ = nullptr;
};

TEST_F(LocalFilesScreensTest, MainFilesScreenWritesElevenFilesAndClosesOnlyThroughItsButton) {
  TfM_Bina01 screen(nullptr);
  std::string shownPath;
  test::AnswerNextModal([&](TForm& form) {
    auto& s = static_cast<TfM_Bina01&>(form);
    shownPath = s.lbCaminho->Caption();
    // Neither Escape nor Close ends this screen. F12 writes the files, and only then does
    // ShowModal return.
    test::PressKey(form, VK_ESCAPE);
    form.Close();
    EXPECT_TRUE(form.Visible());  // no cancel key, no closing
    test::PressKey(form, VK_F12);
  });
  AnswerMessage();
  screen.ShowModal();
  EXPECT_EQ(shownPath, uFuncoes::sPastaBase + "DADOS");
  EXPECT_EQ(messages, std::vector<std::string>{"Arquivos gerados com sucesso!"});
  EXPECT_EQ(screen.pbProgresso->Position(), 0);
  EXPECT_TRUE(screen.btnGerar->Enabled());
  EXPECT_EQ(screen.lbCaminho->Caption(), uFuncoes::sPastaBase + "Dados\\Bancos.cds");
  for (auto* t : bin->Principais()) EXPECT_TRUE(Exists(t->arquivo)) << t->arquivo;
  // This table belongs to the auxiliary screen, so the main one must leave it alone.
  EXPECT_FALSE(Exists("Csticms.cds"));
}

TEST_F(LocalFilesScreensTest, MainFilesScreenReportsAFailureAndKeepsTheOldFiles) {
  bin->GeraArquivos(bin->Principais(), uFuncoes::sPastaBase);
  std::string before = testsupport::ReadFile(base->Path() / "Dados" / "Usuarios.cds");
  // Makes the database differ from the files already written. Without it a rewritten Usuarios.cds
  // could equal the old one and the comparison below would prove nothing.
  con.sqlCon.ExecuteDirect("update USUARIOS set USU_APELIDO = 'OUTRO' where USU_CODIGO = 3");
  // The table does not exist, so this one query fails during generation.
  bin->Term.qr.SetSQL("select TER_CODIGO from TERMINAIS_AUSENTE");
  TfM_Bina01 screen(nullptr);
  // No answer for a message box is registered, because a failed run shows none and goes to the
  // error handler.
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F12); });
  screen.ShowModal();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("TERMINAIS_AUSENTE"), std::string::npos) << errors[0];
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(screen.pbProgresso->Position(), 0);
  EXPECT_EQ(testsupport::ReadFile(base->Path() / "Dados" / "Usuarios.cds"), before);
  // Puts the shared database back for the other tests.
  con.sqlCon.ExecuteDirect("update USUARIOS set USU_APELIDO = 'CICERO' where USU_CODIGO = 3");
}

TEST_F(LocalFilesScreensTest, AuxiliaryScreenWritesTheTickedFiles) {
  Tdma a;
  a.AtribuiArquivos(uFuncoes::sPastaBase);
  TfM_Arqa01 screen(nullptr);
  // No box is touched before F12, so the two lists below show which files are ticked when the
  // screen opens.
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F12); });
  AnswerMessage();
  screen.ShowModal();
  EXPECT_EQ(messages, std::vector<std::string>{"Arquivos gerados com sucesso!"});
  for (const char* f : {"Csticms.cds", "Cstcofins.cds", "Cstipi.cds", "Cstpis.cds", "Naturezas.cds", "Softhouse.cds"})
    EXPECT_TRUE(Exists(f)) << f;
  for (const char* f : {"Municipios.cds", "TabIBPTAX.cds", "Term_Imp.cds", "Maquinetas.cds", "Usuarios.cds"})
    EXPECT_FALSE(Exists(f)) << f;
  a.cdsCicm.Open();
  EXPECT_GT(a.cdsCicm.RecordCount(), 0);
}

TEST_F(LocalFilesScreensTest, AuxiliaryScreenSelectAllKeysAndClosingWithoutWriting) {
  Tdma a;
  a.AtribuiArquivos(uFuncoes::sPastaBase);
  // Writes just enough for cdsCicm to open, so that the check after the screen can tell that it
  // was closed, even though nothing was written.
  bin->GeraArquivos({&bin->Icms}, uFuncoes::sPastaBase);
  a.cdsCicm.Open();
  {
    TfM_Arqa01 screen(nullptr);
    test::AnswerNextModal([](TForm& form) {
      auto& s = static_cast<TfM_Arqa01&>(form);
      // Starts from a mixed state. F11 must tick every box; merely inverting each one would leave
      // ckbMunicipio unticked.
      s.ckbMunicipio->SetChecked(true);
      s.ckbCstIcms->SetChecked(false);
      test::PressKey(form, VK_F11);
      for (auto* c : s.Caixas()) EXPECT_TRUE(c->Checked()) << c->Caption();
      test::PressKey(form, VK_F11);
      for (auto* c : s.Caixas()) EXPECT_FALSE(c->Checked()) << c->Caption();
      EXPECT_FALSE(s.ckbTodos->Checked());
      // The space key goes to the focused control, so the focus has to be moved first.
      s.ckbTodos->SetFocus();
      test::PressKey(form, VK_SPACE);  // a click on the box
      EXPECT_TRUE(s.ckbTodos->Checked());
      for (auto* c : s.Caixas()) EXPECT_TRUE(c->Checked()) << c->Caption();
      form.Close();  // the close box: nothing written
    });
    screen.ShowModal();
  }
  EXPECT_FALSE(Exists("Municipios.cds"));
  EXPECT_FALSE(a.cdsCicm.Active());

  TfM_Arqa01 none(nullptr);
  test::AnswerNextModal([](TForm& form) {
    auto& s = static_cast<TfM_Arqa01&>(form);
    // With nothing ticked F12 still reports success. Cstipi.cds is ticked by default, so its
    // absence shows that the cleared boxes were respected.
    for (auto* c : s.Caixas()) c->SetChecked(false);
    test::PressKey(form, VK_F12);
  });
  AnswerMessage();
  none.ShowModal();
  EXPECT_EQ(messages, std::vector<std::string>{"Arquivos gerados com sucesso!"});
  EXPECT_FALSE(Exists("Cstipi.cds"));
}

}  // namespace
