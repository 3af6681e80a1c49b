// The login screen and the login operation on the demo store: code and password cases with their
// messages, the user's store and profile values, a second login into a store without profile rows,
// a user whose store is missing, the database's login context, stale or missing local files rebuilt
// first (and a file that cannot be made or read refusing the login), and the main screen set up for
// the user afterwards.
#include "foundation/TfLogin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/data/ClientDataSet.h"
#include "tests/foundation/LojaDemo.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace rtl = platform::rtl;

using LoginTest = testsupport::LojaDemo;

TEST_F(LoginTest, CodeAndPasswordCases) {
  struct Caso {
    const char* nome;
    std::vector<Passo> passos;  // text typed, message boxes it brings
    std::vector<std::string> mensagens;
    int logado;  // the user logged in, 0 for none
  } casos[] = {
      {"good login", {{"2", 0}, {"1234", 0}}, {}, 2},
      {"wrong password, then the right one", {{"2", 0}, {"4321", 1}, {"1234", 0}}, {"Senha do Usuário Inválida!"}, 2},
      {"unknown code", {{"77", 1}}, {"Código não Localizado!!!"}, 0},
      {"inactive user", {{"4", 1}}, {"Código não Localizado!!!"}, 0},
      {"empty code", {{"", 1}}, {"Nenhum Código Digitado!"}, 0},
      {"password before a code", {{"<senha>", 0}, {"1234", 1}}, {"Nenhum Código Digitado!"}, 0},
      {"letters never reach the code", {{"x3y", 0}, {"1234", 0}}, {}, 3},
      {"a lower-case password is typed in upper case", {{"2", 0}, {"abc", 1}}, {"Senha do Usuário Inválida!"}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    messages.clear();
    Login(c.passos);
    EXPECT_EQ(messages, c.mensagens);
    EXPECT_EQ(a.UsuarioLogado(), c.logado != 0);
    if (c.logado != 0) {
      EXPECT_EQ(a.cdsLogin.FieldByName("USU_CODIGO").AsInteger(), c.logado);
    }
  }
}

TEST_F(LoginTest, AGoodLoginLoadsTheStoreItsProfilesAndTheInterestAndSetsTheContext) {
  Login({{"2", 0}, {"1234", 0}});
  ASSERT_TRUE(a.UsuarioLogado());
  EXPECT_EQ(a.Usu_CodigoI, 2);
  EXPECT_EQ(a.Loj_CodigoI, 1);
  EXPECT_EQ(a.Loj_CodigoA, "1");
  EXPECT_EQ(a.Loj_Nome, "Mercadinho São João Comércio de Alimentos Ltda");
  EXPECT_EQ(a.Loj_Nomeabr, "SÃO JOÃO");
  EXPECT_EQ(a.Loj_Endereco, "Avenida Bezerra de Menezes ,1500");
  EXPECT_EQ(a.Loj_Cidade, "Fortaleza");
  EXPECT_EQ(a.Loj_Cnpj, "11222333000181");
  EXPECT_EQ(a.loj_obspdv, "Obrigado pela preferência!");
  EXPECT_EQ(a.Loj_Qtdecimalquant, 3);  // profile 39
  EXPECT_EQ(a.Loj_Qtdecimalpreco, 2);  // profile 40
  EXPECT_EQ(a.loj_diasliquidacao, rtl::Currency::FromDouble(30));
  EXPECT_EQ(a.loj_preco, "N");
  EXPECT_EQ(a.Jme_Juros, rtl::Currency::FromDouble(2.0));  // the year 2027 of the server date
  EXPECT_EQ(uf::sCodigoLoja, "1");
  EXPECT_EQ(Valor("select RDB$GET_CONTEXT('USER_SESSION', 'LV_CONTEXTO') from RDB$DATABASE"), "20171");

  // A year without interest gives none.
  b.Data = rtl::EncodeDate(2031, 1, 2);
  Login({{"3", 0}, {"1234", 0}});
  EXPECT_EQ(a.Jme_Juros, rtl::Currency());
}

TEST_F(LoginTest, ASecondLoginIntoAStoreWithoutProfilesGetsTheDefaults) {
  Executa("insert into LOJAS (LOJ_CODIGO, LOJ_NOME, LOJ_NOMEABR, MUN_CODIGO) values (2, 'Filial Caucaia', 'CAUCAIA', "
          "2303709)");
  Executa("insert into USUARIOS (USU_CODIGO, USU_APELIDO, USU_PASS, LOJ_CODIGO, USU_PERFIS) select 5, 'DANIEL', "
          "USU_PASS, 2, USU_PERFIS from USUARIOS where USU_CODIGO = 2");
  Executa("update CONFIG_PERFIL_LOJAS set CPL_PERFIL = 'S' where LOJ_CODIGO = 1 and PFL_CODIGO = 103");
  GeraArquivos();
  Login({{"2", 0}, {"1234", 0}});
  ASSERT_EQ(a.loj_perfil103, "S");
  ASSERT_EQ(a.loj_perfil359, rtl::Currency::FromDouble(2000));
  ASSERT_EQ(a.Loj_Qtdecimalquant, 3);

  Login({{"5", 0}, {"1234", 0}});
  ASSERT_TRUE(a.UsuarioLogado());
  EXPECT_EQ(a.Loj_CodigoI, 2);
  EXPECT_EQ(a.Loj_Nomeabr, "CAUCAIA");
  EXPECT_EQ(a.Loj_Cidade, "Caucaia");
  EXPECT_EQ(a.loj_perfil103, "");  // not the sale-only terminal of the other store
  EXPECT_EQ(a.loj_perfil359, rtl::Currency());
  EXPECT_EQ(a.Loj_Qtdecimalquant, 2);
  EXPECT_EQ(a.Loj_Qtdecimalpreco, 2);
  EXPECT_EQ(a.loj_autoselecionarbaixasreceber, "S");
  EXPECT_EQ(a.loj_perfil180, "1");
  EXPECT_EQ(a.Loj_Cnpj, "");
  EXPECT_EQ(uf::sCodigoLoja, "1");  // the first store of the run stays the terminal's
  Executa("delete from USUARIOS where USU_CODIGO = 5");
  Executa("delete from LOJAS where LOJ_CODIGO = 2");
  Executa("update CONFIG_PERFIL_LOJAS set CPL_PERFIL = 'N' where LOJ_CODIGO = 1 and PFL_CODIGO = 103");
}

TEST_F(LoginTest, AUserWhoseStoreIsMissingIsRefused) {
  // The local stores file lost the store (a partial regeneration by another program, say).
  platform::data::TClientDataSet lojas;
  lojas.SetFileName(a.cdsLoja.FileName());
  lojas.Open();
  ASSERT_TRUE(lojas.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
  lojas.Delete();
  lojas.MergeChangeLog();
  lojas.SaveToFile(a.cdsLoja.FileName());
  a.cdsLoja.Close();
  a.Loj_Nomeabr = "DE ANTES";
  Login({{"2", 1}, {"", 1}});
  EXPECT_EQ(messages, (std::vector<std::string>{"LOJA não cadastrada", "Nenhum Código Digitado!"}));
  EXPECT_FALSE(a.UsuarioLogado());
  EXPECT_EQ(a.Loj_Nomeabr, "");
  EXPECT_EQ(a.Usu_CodigoI, 0);
}

TEST_F(LoginTest, TheContextRefusedIsShownAndLoggedAndTheLoginGoesOn) {
  con.SetChaveContexto(1);
  Login({{"2", 0}, {"1234", 0}});
  EXPECT_TRUE(a.UsuarioLogado());
  EXPECT_EQ(principal->sbMensagensRodape->PanelText(1).rfind("Contexto do banco não definido: ", 0), 0u)
      << principal->sbMensagensRodape->PanelText(1);
  EXPECT_EQ(Valor("select first 1 LOG_DOC from LOGS where LOG_DESCRICAO starting with 'Contexto do banco' "
                  "order by LOG_NUMERO desc"),
            "SET_CONTEXTO");
}

TEST_F(LoginTest, TheLoginOperationSetsTheScreenUpForTheUser) {
  std::vector<std::string> chamadas;
  principal->Ganchos.ReabreVendaPendente = [&](int loja, int usuario, rtl::TDateTime data) {
    chamadas.push_back("venda " + std::to_string(loja) + " " + std::to_string(usuario) + " " +
                       std::to_string(data == con.DataServidor()));
    return true;
  };
  principal->Ganchos.VerificaCaixa = [&](const std::string& tipo) {
    chamadas.push_back("caixa " + tipo);
    principal->Mensagens("CAIXA ainda não foi aberto", "Digite uma nova operação: ");
    return false;
  };
  // A user added on the server after the files were made: the stale files are rebuilt first.
  Executa("insert into USUARIOS (USU_CODIGO, USU_APELIDO, USU_PASS, LOJ_CODIGO, USU_PERFIS) select 6, 'ELISA', "
          "USU_PASS, 1, USU_PERFIS from USUARIOS where USU_CODIGO = 2");
  lArquivosDesatualizados = true;
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F12); });
  AnswerMessage();
  test::AnswerNextModal([](TForm& form) {
    Digita(form, "6");
    Digita(form, "1234");
  });
  principal->edtCodigoPro->SetText("111*");
  principal->InterpretaOperacao();
  EXPECT_EQ(messages, std::vector<std::string>{"Arquivos gerados com sucesso!"});
  EXPECT_FALSE(lArquivosDesatualizados);
  ASSERT_TRUE(a.UsuarioLogado());
  EXPECT_EQ(principal->lblUsuario->Caption(), "ELISA");
  EXPECT_EQ(principal->sbMensagensRodape->PanelText(1), "Loja: SÃO JOÃO");
  EXPECT_EQ(principal->edtCNPJCliente->Text(), "11222333000181");
  EXPECT_EQ(principal->edtCNPJSoftwareHouse->Text(), "22333444000181");
  EXPECT_EQ(principal->sMascaraQtde, uf::MascaraDecimais(3));
  EXPECT_EQ(chamadas, (std::vector<std::string>{"venda 1 6 1", "caixa V"}));
  EXPECT_EQ(principal->LbMensagens->Caption(), "CAIXA ainda não foi aberto");
  EXPECT_FALSE(principal->imgNFCeVermelho->Visible());  // an NFC-e terminal

  // Leaving the login screen without a user: nobody is logged in, nothing is started.
  chamadas.clear();
  test::AnswerNextModal([](TForm& form) { static_cast<TfLogin&>(form).btnFechar->Click(); });
  principal->edtCodigoPro->SetText("111*");
  principal->InterpretaOperacao();
  EXPECT_FALSE(a.UsuarioLogado());
  EXPECT_TRUE(chamadas.empty());
  EXPECT_EQ(principal->LbMensagens->Caption(), "Terminal sem usuário");
  Executa("delete from USUARIOS where USU_CODIGO = 6");
}

// Every error that reaches the application's handler, which still gets it.
struct ErrosDoOperador {
  std::function<void(TComponent*, const std::exception&)> anterior = Application->OnException;
  std::vector<std::string> textos;
  ErrosDoOperador() {
    Application->OnException = [this](TComponent* sender, const std::exception& e) {
      textos.push_back(e.what());
      if (anterior) anterior(sender, e);
    };
  }
  ~ErrosDoOperador() { Application->OnException = anterior; }
};

// An answer for the screen of that name; another screen is left at once and fails the test.
std::function<void(TForm&)> Tela(const std::string& nome, std::function<void(TForm&)> resposta) {
  return [nome, resposta](TForm& form) {
    if (form.Name() != nome) throw std::runtime_error("tela " + form.Name() + " em vez de " + nome);
    resposta(form);
  };
}

TEST_F(LoginTest, MissingLocalFilesAreWrittenBeforeTheLoginReadsThem) {
  namespace fs = std::filesystem;
  const fs::path dados = base_->Path() / "Dados";
  struct Caso {
    const char* nome;
    std::vector<std::string> apagados;  // files of Dados removed; "*" removes them all
    bool telaPrincipais;                // the main files' screen comes first
  } casos[] = {
      // The store's profiles are gone while the users file is from today.
      {"a main file", {"PerfilLojas.cds"}, true},
      {"auxiliary files", {"Municipios.cds", "TabIBPTAX.cds"}, false},
      {"a new terminal", {"*"}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    lArquivosDesatualizados = false;
    for (const std::string& arquivo : c.apagados) {
      if (arquivo != "*") fs::remove(dados / arquivo);
      else
        for (const auto& [cds, nome] : a.LocalFiles()) fs::remove(dados / nome);
    }
    messages.clear();
    ErrosDoOperador erros;
    if (c.telaPrincipais) {
      test::AnswerNextModal(Tela("fM_Bina01", [](TForm& form) { test::PressKey(form, VK_F12); }));
      AnswerMessage();
    }
    // While the login screen is up the operator line says what it said before "111*".
    principal->Avisos("Terminal sem usuário");
    std::string rotulo;
    test::AnswerNextModal(Tela("fLogin", [this, &rotulo](TForm& form) {
      rotulo = principal->LbMensagens->Caption();
      Digita(form, "2");
      Digita(form, "1234");
    }));
    principal->edtCodigoPro->SetText("111*");
    principal->InterpretaOperacao();

    EXPECT_EQ(rotulo, "Terminal sem usuário");
    EXPECT_EQ(erros.textos, std::vector<std::string>{});
    EXPECT_EQ(messages, c.telaPrincipais ? std::vector<std::string>{"Arquivos gerados com sucesso!"}
                                         : std::vector<std::string>{});
    for (const auto& [cds, arquivo] : a.LocalFiles()) EXPECT_TRUE(fs::is_regular_file(dados / arquivo)) << arquivo;
    ASSERT_TRUE(a.UsuarioLogado());
    EXPECT_EQ(a.cdsLogin.FieldByName("USU_CODIGO").AsInteger(), 2);
    EXPECT_EQ(a.Loj_Qtdecimalquant, 3);  // the store's profiles were read
    EXPECT_EQ(principal->sbMensagensRodape->PanelText(1), "Loja: SÃO JOÃO");
  }
}

TEST_F(LoginTest, ALocalFileThatCannotBeMadeOrReadLeavesNobodyLoggedIn) {
  namespace fs = std::filesystem;
  const fs::path dados = base_->Path() / "Dados";
  auto semServidor = [this, &dados] {
    // A new terminal whose server went away: nothing can be written.
    for (const auto& [cds, arquivo] : a.LocalFiles()) fs::remove(dados / arquivo);
    lArquivosDesatualizados = true;
    con.sqlCon.Close();
    test::AnswerNextModal(Tela("fM_Bina01", [](TForm& form) { test::PressKey(form, VK_F12); }));
  };
  auto perfisIlegiveis = [&] {
    // A start of the program (nothing read yet) with a damaged profiles file of today.
    testsupport::WriteFile(dados / "PerfilLojas.cds", "não é uma tabela");
    a.FechaArquivos();
    lArquivosDesatualizados = false;
    // The login screen opens and closes at once: this answer never types.
    test::AnswerNextModal(Tela("fLogin", [](TForm& form) {
      Digita(form, "2");
      Digita(form, "1234");
    }));
  };
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string mensagem;       // the operator line afterwards
    std::string primeiroErro;   // what the error handler was told first
  } casos[] = {
      {"files that cannot be made", semServidor, "Arquivo local não gerado: Situacao.cds",
       "Conexão com o banco de dados não está aberta"},
      {"a file that cannot be read", perfisIlegiveis, "Terminal sem usuário",
       "Arquivo de tabela inválido: " + (dados / "PerfilLojas.cds").string()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    foundation::TdmCon::ConectaBanco(con.sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
    GeraArquivos();
    Login({{"2", 0}, {"1234", 0}});  // somebody was logged in before
    ASSERT_TRUE(a.UsuarioLogado());
    c.prepara();
    ErrosDoOperador erros;
    principal->edtCodigoPro->SetText("111*");
    principal->InterpretaOperacao();

    EXPECT_FALSE(a.UsuarioLogado());
    EXPECT_EQ(principal->LbMensagens->Caption(), c.mensagem);
    ASSERT_FALSE(erros.textos.empty());
    EXPECT_EQ(erros.textos.front().rfind(c.primeiroErro, 0), 0u) << erros.textos.front();
    for (const std::string& erro : erros.textos) EXPECT_EQ(erro.find("closed dataset"), std::string::npos) << erro;
    EXPECT_EQ(principal->edtCodigoPro->Text(), "");
  }
}

TEST_F(LoginTest, TillAndProfileChecksOfTheShell) {
  EXPECT_FALSE(principal->VerificaUsuarioLogado());
  EXPECT_EQ(principal->LbMensagens->Caption(), "Terminal sem usuário");
  for (const char* perfil : {"N", ""}) {
    a.loj_perfil103 = perfil;
    EXPECT_TRUE(principal->ValidaPerfil103());
  }
  a.loj_perfil103 = "S";
  principal->edtCodigoPro->SetText("16*");
  EXPECT_FALSE(principal->ValidaPerfil103());
  EXPECT_EQ(principal->LbMensagens->Caption(), "PDV configurado somente para venda. verifique o perfil 103");
  EXPECT_EQ(principal->edtCodigoPro->Text(), "");

  // The settings tab opens only for a user who may change the devices.
  principal->OcultaAbas();
  AnswerMessage();
  principal->imgConfigClick();
  EXPECT_EQ(messages, std::vector<std::string>{"Nenhum usuário logado!"});
  EXPECT_FALSE(principal->AbaConfig->TabVisible());
  Login({{"1", 0}, {"1234", 0}});
  principal->imgConfigClick();
  EXPECT_TRUE(principal->AbaConfig->TabVisible());
  principal->imgConfigClick();
  EXPECT_FALSE(principal->AbaConfig->TabVisible());
  principal->imgEntregaClick();
  EXPECT_TRUE(principal->AbaEntregas->TabVisible());
  principal->OcultaAbas();
  EXPECT_FALSE(principal->AbaEntregas->TabVisible());
}

}  // namespace
