// The demo store for the login and release screens: its database made once per suite, the local
// table files generated into a private base folder for each test, the data modules and the main
// screen (not shown), the demo's scrambling and context keys, and helpers that drive modal screens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfLogin.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class LojaDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    CreateDatabase(dir_->Path() / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    namespace uf = foundation::uFuncoes;
    uf::ResetProgramVariables();
    platform::vcl::test::ClearAnswers();
    foundation::TdmCon::ConectaBanco(con.sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
    con.SetChaveContexto(20171);
    std::string key = ReadFile(std::filesystem::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
    key.erase(key.find_last_not_of("\r\n") + 1);
    uf::DefineChaveCodifica(key);
    base_ = std::make_unique<TempDir>();
    principal = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = principal.get();
    foundation::dmp = &p;
    // The main screen took the program's own base folder: the tests' one instead.
    uf::sPastaBase = base_->Path().string() + "/";
    a.AtribuiArquivos(uf::sPastaBase);
    GeraArquivos();
    b.Data = platform::rtl::EncodeDate(2027, 3, 15);
    uf::dDataServidor = b.Data;
  }
  void TearDown() override {
    namespace uf = foundation::uFuncoes;
    foundation::fPrincipal = nullptr;
    foundation::dmp = nullptr;
    principal.reset();
    uf::DefineChaveCodifica("");
    uf::ResetProgramVariables();
    EXPECT_EQ(platform::vcl::test::PendingAnswers(), 0);
    platform::vcl::test::ClearAnswers();
  }

  // The local table files as the server holds the tables now.
  void GeraArquivos() {
    std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
    for (auto* t : bin.Auxiliares()) todas.push_back(t);
    bin.GeraArquivos(todas, foundation::uFuncoes::sPastaBase);
  }
  void Executa(const std::string& sql) { con.sqlCon.ExecuteDirect(sql); }
  std::string Valor(const std::string& sql) {
    platform::data::TSQLQuery q(con.sqlCon);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? "" : q.Fields(0).AsString();
  }

  // Answers the next message box with Enter and keeps its text.
  void AnswerMessage() {
    platform::vcl::test::AnswerNextModal([this](platform::vcl::TForm& form) {
      messages.push_back(static_cast<foundation::TFCaixaMensagem&>(form).LTexto->Caption());
      platform::vcl::test::PressKey(form, platform::vcl::VK_RETURN);
    });
  }
  // Drives the next modal screen: each step types its text into the focused control and presses
  // Enter ("<senha>" only moves the focus to edtSenha, "<esc>" presses Esc), after queueing answers
  // for the message boxes it brings; a screen still open at the end gets fim.
  struct Passo {
    std::string texto;
    int mensagens = 0;
  };
  void Dirige(const std::vector<Passo>& passos, std::function<void(platform::vcl::TForm&)> fim) {
    using namespace platform::vcl;
    test::AnswerNextModal([this, passos, fim](TForm& form) {
      for (const Passo& passo : passos) {
        for (int i = 0; i < passo.mensagens; ++i) AnswerMessage();
        if (passo.texto == "<senha>") {
          dynamic_cast<TEdit&>(*form.FindComponent("edtSenha")).SetFocus();
        } else if (passo.texto == "<esc>") {
          test::PressKey(form, VK_ESCAPE);
        } else {
          Digita(form, passo.texto);
        }
        if (form.ModalResult() != mrNone) return;
      }
      if (fim) fim(form);
    });
  }
  // The login screen through its keys; left with Fechar when still open after the steps.
  void Login(const std::vector<Passo>& passos) {
    Dirige(passos, [](platform::vcl::TForm& form) {
      dynamic_cast<platform::vcl::TButton&>(*form.FindComponent("btnFechar")).Click();
    });
    foundation::TfLogin tela(principal.get());
    tela.ShowModal();
  }

  // Types the text into the focused control of the form and presses Enter.
  static void Digita(platform::vcl::TForm& form, const std::string& texto) {
    platform::vcl::test::TypeText(form, texto);
    platform::vcl::test::PressKey(form, platform::vcl::VK_RETURN);
  }

  foundation::TdmCon con;
  foundation::Tdmb b;
  foundation::Tdma a;
  foundation::Tdmp p;
  foundation::TdmBin bin;
  std::unique_ptr<foundation::TfPrincipal> principal;
  std::vector<std::string> messages;
  std::unique_ptr<TempDir> base_;
  static inline TempDir* dir_ = nullptr;
};

}  // namespace testsupport
