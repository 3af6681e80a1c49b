// The login screen and the login operation on the demo store: code and password cases with their
// messages, the user's store and profile values, a second login into a store without profile rows,
// a user whose store is missing, the database's login context, stale local files rebuilt first, and
// the main screen set up for the user afterwards.
#include "foundation/TfLogin.h"

#include <gtest/gtest.h>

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
