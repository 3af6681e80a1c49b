// The import ("950*") and export ("951*") screens between two embedded databases made from db/: the
// central one of the demo store and the terminal's local DADOS.FDB below the base folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/TfM_Expo01.h"
#include "foundation/TfM_Impo01.h"
#include "platform/data/Query.h"
#include "tests/foundation/LojaDemo.h"
#include "tests/support/FakeNetwork.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace fs = std::filesystem;

class ImportExportTelasTest : public testsupport::LojaDemo {
 protected:
  void SetUp() override {
    LojaDemo::SetUp();
    dmCon = &con;
    TfPrincipal::Rede = &rede_;
    central_ = (dir_->Path() / "LUMIVENDO.FDB").string();
    fs::create_directories(base_->Path() / "DADOS");
    local_ = (base_->Path() / "DADOS" / "DADOS.FDB").string();
    testsupport::CreateDatabase(local_, {"schema.sql"});
    {
      platform::data::TSQLConnection c;
      TdmCon::ConectaBanco(c, local_, "");
      c.ExecuteDirect("insert into CONFIG_CONTEXTO values (1, 20171)");
    }
    // The terminal's first connection names its own local database, in other letter case.
    std::string maiusculas = uf::sPastaBase + "DADOS\\DADOS.FDB";
    std::transform(maiusculas.begin(), maiusculas.end(), maiusculas.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    uf::sConexao1 = maiusculas;
    uf::sConexao2 = central_;
    uf::sSenhaConexao1 = "senha-local";
    uf::sSenhaConexao2 = "senha-central";
    Login({{"1", 0}, {"1234", 0}});
    // The terminal works on its local database.
    TdmCon::ConectaBanco(con.sqlCon, local_, "");
  }
  void TearDown() override {
    con.sqlConLocal.Close();
    TfPrincipal::Rede = nullptr;
    dmCon = nullptr;
    LojaDemo::TearDown();
  }
  int64_t Conta(const std::string& banco, const std::string& tabela) {
    platform::data::TSQLConnection c;
    TdmCon::ConectaBanco(c, banco, "");
    platform::data::TSQLQuery q(c);
    q.SetSQL("select count(*) from " + tabela);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }
  void Operacao(const std::string& codigo) {
    principal->edtCodigoPro->SetText(codigo);
    principal->InterpretaOperacao();
  }
  // The next screen: its OK pressed (the box it shows answered, its text kept in messages), then
  // closed.
  void PressionaOk(std::function<void(TForm&)> antes = nullptr) {
    test::AnswerNextModal([this, antes](TForm& form) {
      if (antes) antes(form);
      test::AnswerNextModal([this](TForm& caixa) {
        messages.push_back(caixa.IsStandardDialog() ? dynamic_cast<TLabel&>(*caixa.FindComponent("Message")).Caption()
                                                    : static_cast<TFCaixaMensagem&>(caixa).LTexto->Caption());
        test::PressKey(caixa, VK_RETURN);
      });
      dynamic_cast<TButton&>(*form.FindComponent("btnOk")).Click();
      dynamic_cast<TButton&>(*form.FindComponent("btnCancelar")).Click();
    });
  }

  testsupport::FakeNetwork rede_;
  std::string central_, local_;
};

TEST_F(ImportExportTelasTest, TheOtherDatabaseIsTheServerUnlessTheFirstConnectionIsTheLocalFile) {
  std::string banco, senha;
  OutraBaseDados(banco, senha);
  EXPECT_EQ(banco, central_);
  EXPECT_EQ(senha, "senha-central");
  uf::sConexao1 = "servidor:/dados/LUMIVENDO.FDB";
  OutraBaseDados(banco, senha);
  EXPECT_EQ(banco, "servidor:/dados/LUMIVENDO.FDB");
  EXPECT_EQ(senha, "senha-local");
}

TEST_F(ImportExportTelasTest, ImportBringsTheCentralDataIntoTheTerminalsDatabase) {
  ASSERT_EQ(Conta(local_, "PRODUTOS"), 0);
  PressionaOk([](TForm& form) {
    auto& tela = dynamic_cast<TfM_Impo01&>(form);
    EXPECT_EQ(tela.rgModelo->ItemIndex(), 0);
    EXPECT_EQ(static_cast<int>(tela.edtDe->Date()), static_cast<int>(platform::rtl::Date()));
    tela.rgModelo->SetItemIndex(1);
  });
  Operacao("950*");
  EXPECT_EQ(messages, std::vector<std::string>{"Importação efetuada com sucesso!!!"});
  EXPECT_EQ(Conta(local_, "PRODUTOS"), Conta(central_, "PRODUTOS"));
  EXPECT_GT(Conta(local_, "PRODUTOS"), 0);
  EXPECT_FALSE(con.sqlConLocal.Connected());
  EXPECT_EQ(principal->edtCodigoPro->Text(), "");
}

TEST_F(ImportExportTelasTest, AFailingProcedureLeavesNothingHalfImported) {
  {
    platform::data::TSQLConnection c;
    TdmCon::ConectaBanco(c, local_, "");
    c.ExecuteDirect("create trigger T_FALHA for ESTOQUE before insert as begin exception E_COPIA 'falha'; end");
  }
  PressionaOk();
  Operacao("950*");
  EXPECT_EQ(messages, std::vector<std::string>{"ATENÇÃO: Transações não efetivadas no banco de dados"});
  // The products came before the stock rows that failed: rolled back with them.
  EXPECT_EQ(Conta(local_, "PRODUTOS"), 0);
  EXPECT_FALSE(con.sqlCon.InTransaction());
}

TEST_F(ImportExportTelasTest, ExportSendsTheDaysSalesToTheServerAndAFailureShowsTheErrorWithoutThePassword) {
  auto venda = [](const std::string& banco, int numero, int terminal) {
    platform::data::TSQLConnection c;
    TdmCon::ConectaBanco(c, banco, "");
    c.ExecuteDirect("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
                    "SDA_HORA, NAF_CFOP, TER_CODIGO) values (" + std::to_string(numero) + ", 1, 1, 1, 2, current_date, "
                    "current_time, 5102, " + std::to_string(terminal) + ")");
  };
  auto vendas = [this](int numero) {
    return Conta(central_, "SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(numero));
  };
  // The local database needs the central's rows the sale refers to.
  PressionaOk([](TForm& form) { dynamic_cast<TfM_Impo01&>(form).rgModelo->SetItemIndex(1); });
  Operacao("950*");
  messages.clear();
  venda(local_, 900001, 1);
  PressionaOk();
  Operacao("951*");
  EXPECT_EQ(messages, std::vector<std::string>{"Exportação efetuada com sucesso"});
  EXPECT_EQ(vendas(900001), 1);
  EXPECT_FALSE(con.sqlConLocal.Connected());

  // The server holds another terminal's sale under a number the terminal used too: nothing is sent,
  // and the error is shown.
  venda(central_, 900002, 2);
  venda(local_, 900002, 1);
  venda(local_, 900003, 1);
  messages.clear();
  PressionaOk();
  Operacao("951*");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("ERRO:", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("A venda 900002 já existe no servidor"), std::string::npos) << messages[0];
  EXPECT_EQ(vendas(900003), 0);

  // The other database is not there: the error, never its password (here inside its name).
  uf::sConexao2 = (dir_->Path() / "nao-existe" / "senha-central.FDB").string();
  messages.clear();
  PressionaOk();
  Operacao("951*");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("ERRO:", 0), 0u) << messages[0];
  EXPECT_EQ(messages[0].find("senha-central"), std::string::npos) << messages[0];
  EXPECT_FALSE(con.sqlConLocal.InTransaction());
}

TEST_F(ImportExportTelasTest, NoInternetSameConnectionsOrNoLocalDatabaseStopBeforeTheScreen) {
  rede_.connected = false;
  Operacao("950*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "PC Internet Indisponível");
  rede_.connected = true;
  uf::sConexao2 = uf::sConexao1;
  Operacao("951*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Conexões devem ser diferente");
  // Neither connection names the local file: nothing to import into.
  uf::sConexao1 = central_;
  uf::sConexao2 = central_ + ".outro";
  Operacao("950*");
  EXPECT_EQ(principal->LbMensagens->Caption(), "Sem Conexão com o Servidor");
  EXPECT_FALSE(con.sqlConLocal.Connected());
}

}  // namespace
