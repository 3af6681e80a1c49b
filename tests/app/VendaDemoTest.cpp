// A demo run of the program on a new terminal: the supervisor logs in, opens the till, rings up items
// by code and by a scale label, seen in the items grid, and after a restart of the program the login
// reopens that sale with its items; a product found by F8 is rung up, the sale keeps a delivery whose
// ticket is printed, and the search tab lists the day's sales; the terminal's settings saved on the
// configuration tab are found after a restart, and the receipt printer prints its test page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Inicio.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSenha10.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/os/Network.h"
#include "platform/rtl/ParamStr.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "sale/Davs.h"
#include "sale/EntregasVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/Tdmv.h"
#include "sale/TfPesquisas3.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Substitutos.h"
#include "tests/support/Visualizacao.h"
#include "tests/support/TempDir.h"
#include "till/AbaCaixas.h"
#include "till/TfBaixasCR.h"
#include "till/TfFluxos.h"
#include "till/TfM_Caix01.h"
#include "till/core/Tdmr.h"

namespace {

using namespace platform::vcl;
using foundation::fPrincipal;
namespace uf = foundation::uFuncoes;
namespace rtl = platform::rtl;

class RedeLocal : public platform::os::Network {
 public:
  std::string HostName() override { return "caixa01"; }
  std::string IPv4Address() override { return "10.0.0.5"; }
  bool InternetConnected() override { return false; }
};

class VendaDemo : public ::testing::Test {
 protected:
  // A root of the suite's own, base folder "LOJA", the runtime and engine folders below it.
  static void Raiz() {
    raiz_ = new testsupport::TempDir();
    setenv("QUENRIVOSA_ROOT", raiz_->Path().c_str(), 1);
    setenv("QUENRIVOSA_BASE", "LOJA", 1);
    std::filesystem::create_directories(raiz_->Path() / "run");
    std::filesystem::permissions(raiz_->Path() / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (raiz_->Path() / "run").c_str(), 1);
    testsupport::UsePrivateFirebirdEnvironment();
    setenv("QUENRIVOSA_KEY_FILE", (raiz_->Path() / "machine.key").c_str(), 1);
  }
  // A root of the suite's own with the demo store made by scripts/demo-store in its base "LOJA", the
  // settings files copied under this executable's name; the base folder.
  static std::filesystem::path LojaDemo() {
    Raiz();
    const auto loja = raiz_->Path() / "LOJA";
    const auto feito = testsupport::RunProgram({"env", "QUENRIVOSA_ROOT=" + raiz_->Path().string(),
                                                "QUENRIVOSA_BASE=LOJA", std::string(LV_SOURCE_DIR) + "/scripts/demo-store"});
    EXPECT_EQ(feito.status, 0) << feito.output;
    const std::string exe = std::filesystem::path(rtl::ParamStr0()).filename().string();
    for (const char* tipo : {"SAT", "NFCe"})
      std::filesystem::copy_file(loja / "exec" / (std::string("lumivendo-e") + tipo + ".ini"),
                                 loja / "exec" / (exe + tipo + ".ini"));
    return loja;
  }
  static void SetUpTestSuite() {
    Raiz();
    for (const char* pasta : {"Banco", "Dados", "exec"}) std::filesystem::create_directories(raiz_->Path() / "LOJA" / pasta);
    testsupport::CreateDatabase(raiz_->Path() / "LOJA" / "Banco" / "CENTRAL.FDB", {"schema.sql", "demo-store.sql"});
    testsupport::WriteFile(raiz_->Path() / "LOJA" / "exec" / "Endereco.ini",
                           "[BD]\r\nCONEXAO1=c:\\Quenrivosa\\LOJA\\Banco\\CENTRAL.FDB\r\n[PSW]\r\nATUALIZAPDV=N\r\n"
                           "[TERMINAL]\r\nNUMERO=1\r\nEMISSOR=NFCE\r\n"
                           "[INF]\r\nMODELODAV=1\r\nPORTA=FILE:c:\\Quenrivosa\\LOJA\\exec\\DAV.txt\r\n");
  }
  static void TearDownTestSuite() {
    delete raiz_;
    raiz_ = nullptr;
  }
  void SetUp() override {
    test::ClearAnswers();
    Application->TEST_ResetTerminated();
    uf::ResetProgramVariables();
    foundation::TfPrincipal::Relogio = &relogio_;
    foundation::TfPrincipal::Rede = &rede_;
  }
  void TearDown() override {
    Encerra();
    foundation::TfPrincipal::Relogio = nullptr;
    foundation::TfPrincipal::Rede = nullptr;
    EXPECT_EQ(test::PendingAnswers(), 0);
  }

  // The program started: its modules, the main screen shown once, with the demo installation's keys.
  static void Inicia() {
    std::string chave = testsupport::ReadFile(std::filesystem::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
    chave.erase(chave.find_last_not_of("\r\n") + 1);
    uf::DefineChaveCodifica(chave);
    app::CriaModulos();
    foundation::dmCon->SetChaveContexto(20171);
    fPrincipal->Show();
    Application->ProcessMessages();
  }
  static void Encerra() {
    app::LiberaModulos();
    uf::ResetProgramVariables();
    uf::DefineChaveCodifica("");
  }
  // Types the text into the product field and confirms it.
  static void Digita(const std::string& texto) {
    fPrincipal->edtCodigoPro->SetText(texto);
    Word enter = VK_RETURN;
    fPrincipal->edtCodigoProKeyDown(enter);
  }
  // "111*" as the supervisor (code 1, password 1234); the local files are made first when stale.
  static void Entra(bool arquivos) {
    if (arquivos) {
      test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F12); });
      test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_RETURN); });
    }
    test::AnswerNextModal([](TForm& form) {
      // The login screen's code and password, each confirmed with Enter in its field.
      for (auto [campo, texto] : {std::pair{"edtCodigoUsu", "1"}, {"edtSenha", "1234"}}) {
        TEdit& edit = test::Find<TEdit>(form, campo);
        edit.SetText(texto);
        Word enter = VK_RETURN;
        edit.OnKeyDown(&edit, enter, 0);
      }
    });
    Digita("111*");
  }
  // F6: the cash line the payment screen proposes for the balance, taken with Enter.
  static void PagaComF6() {
    test::AnswerNextModal([](TForm& form) {
      for (int i = 0; i < 2000 && QApplication::activeWindow() != form.Widget(); ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      test::Find<TDBEdit>(form, "edtObs").SetFocus();
      test::PressKey(form, VK_RETURN);
    });
    fPrincipal->edtCodigoPro->SetFocus();
    test::PressKey(*fPrincipal, VK_F6);
  }
  static std::string Valor(const std::string& sql) {
    platform::data::TSQLQuery q(foundation::dmCon->sqlCon);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? "" : q.Fields(0).AsString();
  }

  static inline testsupport::TempDir* raiz_ = nullptr;
  testsupport::FixedClock relogio_{rtl::EncodeDate(2020, 1, 1)};
  RedeLocal rede_;
};

TEST_F(VendaDemo, TheSupervisorRingsUpASaleThatALoginFindsAfterARestart) {
  Inicia();
  ASSERT_TRUE(foundation::dmCon->sqlCon.Connected());
  Entra(true);
  ASSERT_TRUE(foundation::dma->UsuarioLogado());
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "CAIXA ainda não foi aberto");

  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Caixa Livre");

  fPrincipal->edtQtde->SetText("2");
  Digita("1001");
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "2,000  X  ARROZ TIPO 1 1 L");
  Digita("2000010007453");
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "0,500  X  PAO FRANCES KG");
  int venda = sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  ASSERT_GT(venda, 0);
  auto linhas = [] {
    std::vector<std::string> texto;
    TDBGrid& grade = *fPrincipal->dbgItens;
    for (int linha = 0; linha < grade.RowCount(); ++linha) {
      std::string t;
      for (int coluna = 0; coluna < 6; ++coluna) t += (coluna > 0 ? " | " : "") + grade.Cell(linha, coluna);
      texto.push_back(t);
    }
    return texto;
  };
  // The items grid shows them in the store's decimals (3 for quantities, 2 for prices).
  const std::vector<std::string> itens{"1 | 1001 | ARROZ TIPO 1 1 L | 2,000 | 3,60 | 7,20",
                                       "2 | 2000010 | PAO FRANCES KG | 0,500 | 14,90 | 7,45"};
  EXPECT_EQ(linhas(), itens);
  EXPECT_EQ(Valor("select SDA_LIQUIDO || '/' || SDA_ESPECIE || '/' || TER_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " +
                  std::to_string(venda)),
            "14.6500/9/1");

  Encerra();
  Inicia();
  Entra(false);
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Caixa Inicializado com Sucesso");
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsVenda);
  ASSERT_TRUE(sale::dmv->cdsSaia.Active());
  EXPECT_EQ(sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);
  EXPECT_EQ(sale::dmv->cdsItsa.RecordCount(), 2);
  EXPECT_EQ(linhas(), itens);
  // The sale goes on taking items.
  Digita("1001");
  EXPECT_EQ(Valor("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), "3");
  ASSERT_EQ(linhas().size(), 3u);
  EXPECT_EQ(linhas()[2], "3 | 1001 | ARROZ TIPO 1 1 L | 1,000 | 3,60 | 3,60");
}

TEST_F(VendaDemo, TheSupervisorGivesTheSaleATotalDiscountAndTheItemsShowIt) {
  Inicia();
  Entra(true);
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  fPrincipal->edtQtde->SetText("2");
  Digita("1001");
  Digita("2000010007453");
  int venda = sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  ASSERT_GT(venda, 0);

  // The demo store takes a discount as an amount (profile 61 "1"): 1,00 of 14,65 is within the
  // supervisor's limit of 10 %.
  std::string caixa;
  test::AnswerNextModal([](TForm& form) {
    test::Activate(form);
    EXPECT_EQ(form.ActiveControl()->Name(), "edtDesconto");
    test::TypeText(form, "1,00");
    test::PressKey(form, VK_RETURN);
    EXPECT_EQ(form.ActiveControl()->Name(), "edtTotalLiquido");
    test::PressKey(form, VK_RETURN);
  });
  test::AnswerNextModal([&caixa](TForm& form) {
    auto& mensagem = dynamic_cast<foundation::TFCaixaMensagem&>(form);
    caixa = mensagem.LTexto->Caption();
    mensagem.btnOk->Click();
  });
  Digita("15*");
  EXPECT_EQ(caixa, "Desconto efetuado com sucesso.");
  TDBGrid& grade = *fPrincipal->dbgItens;
  ASSERT_EQ(grade.RowCount(), 2);
  // Item, code, description, quantity, price, total, discount, net.
  EXPECT_EQ(grade.Cell(0, 6) + " | " + grade.Cell(0, 7), "0,49 | 6,71");
  EXPECT_EQ(grade.Cell(1, 6) + " | " + grade.Cell(1, 7), "0,51 | 6,94");
  EXPECT_EQ(Valor("select SDA_DESCONTO || '/' || SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = " +
                  std::to_string(venda)),
            "1.0000/13.6500");
  EXPECT_EQ(Valor("select count(*) from LOGS where LOG_NOREGISTRO = " + std::to_string(venda)), "1");
}

TEST_F(VendaDemo, TheSupervisorFindsAProductKeepsADeliveryAndListsTheDaysSales) {
  Inicia();
  Entra(true);
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  Digita("1001");
  int venda = sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  ASSERT_GT(venda, 0);

  // F8: the price look-up; the demo store searches exact descriptions (profile 178), F10 any part of
  // them; Enter on the row found rings it up.
  test::AnswerNextModal([](TForm& form) {
    auto& t = dynamic_cast<sale::TfPesquisas3&>(form);
    test::PressKey(form, VK_F10);
    t.edtTexto->SetFocus();
    test::TypeText(form, "preto 500");
    test::PressKey(form, VK_RETURN);
    test::PressKey(form, VK_RETURN);
    if (form.ModalResult() == mrNone) t.btnCancelar->Click();
  });
  fPrincipal->edtCodigoPro->SetFocus();
  test::PressKey(*fPrincipal, VK_F8);
  EXPECT_EQ(Valor("select list(PRO_CODIGO) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), "1001,1010");

  // 70*: a delivery of the sale, saved and its ticket printed on the receipt printer's file port.
  testsupport::TempDir pasta;
  std::filesystem::path porta = pasta.Path() / "impressora.prn";
  testsupport::ImpressoraDeRecibos(*fPrincipal, "FILE:" + porta.string());
  Digita("70*");
  sale::TAbaEntregas& entregas = *sale::AbaEntregas();
  entregas.btnNovoEE->Click();
  entregas.edtCodigoPreEE->SetFocus();
  test::TypeText(*fPrincipal, "1");
  entregas.edtNomeClienteEE->SetFocus();
  test::TypeText(*fPrincipal, "ana");
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  entregas.btnGravarEE->Click();
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Impressão Concluída.");
  EXPECT_EQ(Valor("select EES_SITUACAO || EES_CLIENTE from ENDENTREGAS_SDA where SDA_NUMERO = " + std::to_string(venda)),
            "PANA");
  fPrincipal->VUDaPosPrinter1->Desativar();
  std::string impresso = testsupport::ReadFile(porta);
  std::string titulo = "-----------------E N T R E G A------------------";
  std::size_t primeira = impresso.find(titulo);
  ASSERT_NE(primeira, std::string::npos);
  EXPECT_NE(impresso.find(titulo, primeira + 1), std::string::npos);

  // The search tab: the day's sales of every user, pending or not.
  fPrincipal->imgPesquisasClick();
  fPrincipal->PageControl1->SetActivePage(fPrincipal->AbaPesquisas);
  sale::TAbaPesquisaVendas& pesquisa = *sale::AbaPesquisaVendas();
  pesquisa.cbFormaEmissao->SetItemIndex(3);
  for (int i = 0; i < 2; ++i)
    test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnNao->Click(); });
  pesquisa.btnPesqData->Click();
  TDBGrid& grade = *pesquisa.dbgPesqVend;
  ASSERT_EQ(grade.RowCount(), 1);
  EXPECT_EQ(grade.Cell(0, 2) + " " + grade.Cell(0, 4), std::to_string(venda) + " PENDENTE");
}

TEST_F(VendaDemo, TheSupervisorMakesAndPrintsADavAndASaleLoadsIt) {
  Inicia();
  Entra(true);
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");

  // The DAV screen: Insert for the consumer, an item, "26*" to the terminal's DAV port, "98*".
  int numdav = 0;
  test::AnswerNextModal([&numdav](TForm& form) {
    auto& davs = dynamic_cast<sale::TfDavs&>(form);
    auto digita = [&davs](const std::string& texto) {
      davs.edtCodigoPro->SetText(texto);
      Word enter = VK_RETURN;
      davs.edtCodigoProKeyDown(enter);
    };
    test::AnswerNextModal([](TForm& cab) { test::PressKey(cab, VK_RETURN); });
    test::PressKey(form, VK_INSERT);
    ASSERT_TRUE(sale::TfDavs::DavAberto());
    davs.edtQtde->SetText("3");
    digita("1001");
    numdav = static_cast<int>(sale::dmv->cdsDavs.FieldByName("VEN_NUMDAV").AsLargeInt());
    test::AnswerNextModal([](TForm& picker) {
      auto& grade = test::Find<TDBGrid>(picker, "dbgImpressoras");
      grade.SetFocus();
      test::PressKey(picker, VK_RETURN);
    });
    digita("26*");
    EXPECT_EQ(davs.LbMensagens->Caption(), "Impressão concluída");
    digita("98*");
  });
  Digita("202*");
  ASSERT_GT(numdav, 0);
  std::string impresso = testsupport::ReadFile(raiz_->Path() / "LOJA" / "exec" / "DAV.txt");
  EXPECT_NE(impresso.find("PEDIDO N." + uf::InteiroComZeros(numdav, 13)), std::string::npos);
  std::string dav = Valor("select VEN_NUMERO from VENDAS where VEN_NUMDAV = " + std::to_string(numdav));
  EXPECT_EQ(Valor("select SIT_CODIGO || VEN_STATUS from VENDAS where VEN_NUMERO = " + dav), "2I");

  // The sale screen loads it by its number.
  test::AnswerNextModal([dav](TForm& form) {
    test::Find<TEdit>(form, "Value").SetText(dav);
    test::Find<TButton>(form, "OK").Click();
  });
  Digita("07*");
  ASSERT_TRUE(sale::dmv->cdsSaia.Active() && !sale::dmv->cdsSaia.IsEmpty());
  EXPECT_EQ(sale::dmv->cdsSaia.FieldByName("VEN_NUMERO").AsString(), dav);
  EXPECT_EQ(sale::dmv->cdsItsa.RecordCount(), 1);
  EXPECT_EQ(sale::dmv->cdsItsa.FieldByName("PRO_CODIGO").AsString(), "1001");
  EXPECT_EQ(Valor("select SDA_NUMERO from VENDAS where VEN_NUMERO = " + dav),
            sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsString());
}

}  // namespace

namespace {

// The demo store made by scripts/demo-store (database, settings, the demo certificates by openssl,
// the receipt printer on "FILE:"), tools/sefaz-peer answering with those certificates as scripts/run
// starts it: the supervisor rings up a sale, F6 takes the cash for it, the NFC-e is authorised and
// its DANFE is on the printer's file, whose virtual paper tools/papel-virtual draws.
class VendaDemoF6 : public VendaDemo {
 protected:
  static void SetUpTestSuite() {
    const auto loja = LojaDemo();
    const auto pki = loja / "Certificados" / "demo";
    porta_ = testsupport::FreeLoopbackPort();
    const std::string url = "https://127.0.0.1:" + std::to_string(porta_) + "/ws/";
    testsupport::WriteFile(loja / "exec" / "ServicosNFCe.ini",
                           "[NFCe_CE_H]\r\nNfeStatusServico_4.00=" + url + "NFeStatusServico4.asmx\r\n"
                           "NfeAutorizacao_4.00=" + url + "NFeAutorizacao4.asmx\r\n"
                           "NFeRetAutorizacao_4.00=" + url + "NFeRetAutorizacao4.asmx\r\n"
                           "NfeConsultaProtocolo_4.00=" + url + "NFeConsultaProtocolo4.asmx\r\n"
                           "RecepcaoEvento_4.00=" + url + "NFeRecepcaoEvento4.asmx\r\n"
                           "NfeInutilizacao_4.00=" + url + "NFeInutilizacao4.asmx\r\n"
                           "URL-QRCode_2.00=http://nfceh.sefaz.ce.gov.br/pages/ShowNFCe.html\r\n"
                           "URL-ConsultaNFCe_2.00=www.sefaz.ce.gov.br/nfce/consulta\r\n");
    sefaz_ = new testsupport::BackgroundProgram(
        {LV_SEFAZ_PEER_EXE, "--cert", (pki / "servidor.pem").string(), "--key", (pki / "servidor.key").string(),
         "--ca", (pki / "ca.pem").string(), "--port", std::to_string(porta_), "--uf", "23", "--tpamb", "2"},
        "");
    ASSERT_TRUE(testsupport::WaitForLoopbackPort(porta_, 20000));
  }
  static void TearDownTestSuite() {
    delete sefaz_;
    sefaz_ = nullptr;
    VendaDemo::TearDownTestSuite();
  }
  void SetUp() override {
    VendaDemo::SetUp();
    foundation::TfPrincipal::Rede = &internet_;
  }

  // The supervisor in, the till opened and a withdrawal of `valor` recorded with "16*" under the
  // supervisor's own release; its receipt printed.
  static void Sangria(int valor);

  class Internet : public RedeLocal {
   public:
    bool InternetConnected() override { return true; }
  } internet_;
  // The supervisor logged in, the till opened, a sale of one item paid in cash with F6 and its NFC-e
  // authorised; its number.
  static int VendaPagaComF6() {
    Inicia();
    Entra(true);
    test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
    Digita("33*");
    Digita("1001");
    const int venda = sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
    PagaComF6();
    EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Caixa Livre");
    EXPECT_EQ(Valor("select SIT_CODIGO || '/' || SDA_FORMAEMISSAO from SAIDAS_APOIO where SDA_NUMERO = " +
                    std::to_string(venda)),
              "2/1");
    return venda;
  }

  static inline int porta_ = 0;
  static inline testsupport::BackgroundProgram* sefaz_ = nullptr;
};

TEST_F(VendaDemoF6, ASalePaidWithF6HasItsDanfeOnThePrintersFileAndItsVirtualPaper) {
  const int venda = VendaPagaComF6();
  const std::string chave = Valor("select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  ASSERT_EQ(chave.size(), 44u);

  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  ASSERT_TRUE(std::filesystem::exists(papel));
  const auto r = testsupport::RunProgram({LV_PAPEL_VIRTUAL_EXE, papel.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string transcricao = testsupport::ReadFile(papel.string() + ".txt");
  EXPECT_NE(transcricao.find("[QRCODE]"), std::string::npos) << transcricao;
  std::string grupos;
  for (std::size_t i = 0; i < chave.size(); i += 4) grupos += (i > 0 ? " " : "") + chave.substr(i, 4);
  EXPECT_NE(transcricao.find(grupos), std::string::npos) << transcricao;
  const auto qr = testsupport::RunProgram({"zbarimg", "--raw", "-q", papel.string() + ".png"});
  EXPECT_EQ(qr.status, 0) << qr.output;
  EXPECT_NE(qr.output.find(chave), std::string::npos) << qr.output;
}

// 02* on the demo sale: the supervisor's password, the justification and the confirmation; the demo
// authority registers the cancellation and the cancelled DANFE is on the printer's file.
TEST_F(VendaDemoF6, TheSupervisorCancelsTheDemoSalesNFCeAndItsCancelledDanfePrints) {
  const int venda = VendaPagaComF6();
  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  std::filesystem::remove(papel);
  const std::string justificativa = "Cliente desistiu da compra no caixa";
  test::AnswerNextModal([](TForm& form) {
    EXPECT_EQ(form.Name(), "fSenha10");
    test::Find<TEdit>(form, "edtCodigoUsu").SetFocus();
    test::TypeText(form, "1");
    test::PressKey(form, VK_RETURN);
    test::TypeText(form, "1234");
    test::PressKey(form, VK_RETURN);
  });
  test::AnswerNextModal([&justificativa](TForm& form) {
    test::Find<TEdit>(form, "Value").SetText(justificativa);
    test::Find<TButton>(form, "OK").Click();
  });
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("02*");
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Documento Cancelado com sucesso");
  EXPECT_EQ(Valor("select SIT_CODIGO || '/' || CSD_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " +
                  std::to_string(venda)),
            "3/2");
  ASSERT_TRUE(std::filesystem::exists(papel));
  const std::string impresso = testsupport::ReadFile(papel);
  EXPECT_NE(impresso.find("EVENTO"), std::string::npos);
  EXPECT_NE(impresso.find(justificativa), std::string::npos);
}

TEST_F(VendaDemo, TheSupervisorSavesTheTerminalsSettingsFindsThemAfterARestartAndPrintsTheTestPage) {
  const std::filesystem::path papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  std::filesystem::create_directories(papel.parent_path());
  std::vector<std::string> avisos;
  auto aviso = [&avisos] {
    test::AnswerNextModal([&avisos](TForm& form) {
      avisos.push_back(dynamic_cast<foundation::TFCaixaMensagem&>(form).LTexto->Caption());
      test::PressKey(form, VK_RETURN);
    });
  };
  Inicia();
  Entra(true);
  ASSERT_TRUE(foundation::dma->UsuarioLogado()) << fPrincipal->LbMensagens->Caption();
  foundation::TfPrincipal& f = *fPrincipal;
  // The tab's picture shows it to the supervisor.
  if (!f.AbaConfig->TabVisible()) f.imgConfigClick();
  ASSERT_TRUE(f.AbaConfig->TabVisible());
  // The NFC-e page: the CSC and the environment.
  f.edtIdToken->SetText("000001");
  f.edtToken->SetText("CSC-DA-LOJA-0001");
  f.rgTipoAmb->SetItemIndex(1);
  // The DANFE on the receipt printer.
  f.rgGeradorRelatorio->SetItemIndex(1);
  aviso();
  f.btnSalvarConfiguracoesNFCe->Click();
  // The receipt printer's page: an ESC/POS printer of 42 columns on a file, the CF-e extract on it.
  f.cbUsarEscPos->SetChecked(true);
  f.cbUsarEscPosClick();
  f.cbxModeloPosPrinter->SetItemIndex(1);
  f.cbxPorta->SetText("FILE:c:\\Quenrivosa\\LOJA\\Impressora\\impressora.prn");
  f.seColunas->SetValue(42);
  f.btSalvarParamsImp->Click();
  EXPECT_EQ(avisos, std::vector<std::string>{"Configurações Salvas com sucesso."});
  EXPECT_EQ(f.LbMensagens->Caption(), "Salvo com Sucesso");
  const std::string nfce = testsupport::ReadFile(foundation::TfPrincipal::ArquivoConfiguracaoNFCe());
  EXPECT_EQ(nfce.find("CSC-DA-LOJA-0001"), std::string::npos);

  Encerra();
  Inicia();
  Entra(false);
  foundation::TfPrincipal& g = *fPrincipal;
  EXPECT_EQ(g.edtIdToken->Text(), "000001");
  EXPECT_EQ(g.edtToken->Text(), "CSC-DA-LOJA-0001");
  EXPECT_EQ(g.rgTipoAmb->ItemIndex(), 1);
  EXPECT_EQ(g.cbxPorta->Text(), "FILE:c:\\Quenrivosa\\LOJA\\Impressora\\impressora.prn");
  EXPECT_EQ(g.seColunas->Value(), 42);
  EXPECT_EQ(g.rgGeradorRelatorio->ItemIndex(), 1);
  EXPECT_TRUE(g.cbUsarEscPos->Checked());
  // The NF-e component took them at the start.
  EXPECT_EQ(g.DUZaZIv1->Configuracoes().Geral().CSC(), "CSC-DA-LOJA-0001");
  EXPECT_EQ(g.DUZaZIv1->Configuracoes().Geral().IdCSC(), "000001");

  g.btnTestarImpressora->Click();
  ASSERT_TRUE(std::filesystem::exists(papel));
  const auto impresso = testsupport::ImprimirPapelVirtual(testsupport::ReadFile(papel),
                                                          g.VUDaPosPrinter1->LarguraPontos(), "app", "pagina-teste");
  std::vector<std::string> linhas;
  for (const auto& l : impresso.decodificado.linhas) linhas.push_back(l.Texto());
  const auto normal = std::find(linhas.begin(), linhas.end(), "FONTE NORMAL: 42 Colunas");
  ASSERT_NE(normal, linhas.end());
  ASSERT_NE(normal + 1, linhas.end());
  EXPECT_EQ(*(normal + 1), "....+....1....+....2....+....3....+....4..");
}

}  // namespace

namespace {

// The demo run's till: the supervisor records a withdrawal with "16*", its signed receipt is on the
// virtual paper of the printer's file, and the "Caixas" tab lists it.
// The supervisor's own release, by password.
void LiberaPeloSupervisor() {
  test::AnswerNextModal([](TForm& form) {
    auto& senha = dynamic_cast<foundation::TfSenha10&>(form);
    senha.edtCodigoUsu->SetText("1");
    Word enter = VK_RETURN;
    senha.edtCodigoUsuKeyDown(enter);
    senha.edtSenha->SetText("1234");
    senha.btnEntrarClick();
    if (form.ModalResult() == mrNone) senha.btnFechar->Click();
  });
}

void VendaDemoF6::Sangria(int valor) {
  Inicia();
  Entra(true);
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  // The supervisor's release, then the cash-flow screen: a new withdrawal, confirmed.
  LiberaPeloSupervisor();
  test::AnswerNextModal([valor](TForm& form) {
    auto& fluxos = dynamic_cast<till::TfFluxos&>(form);
    fluxos.btnNovoClick();
    till::core::dmr->cdsCaix.FieldByName("CXA_VALORPAGO").SetAsCurrency(valor);
    test::AnswerNextModal([](TForm& dialogo) { dynamic_cast<foundation::TFCaixaDialogo&>(dialogo).btnSim->Click(); });
    fluxos.btnGravarClick();
    if (fluxos.Modal() && fluxos.ModalResult() == mrNone) fluxos.btnFecharClick();
  });
  test::SetStrictModal(true);
  Digita("16*");
  test::SetStrictModal(false);
}

TEST_F(VendaDemoF6, AWithdrawalIsOnTheVirtualPaperAndTheTillTabListsIt) {
  Sangria(25);
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Impressão Concluída.");
  const std::string numero = Valor("select max(CXA_NUMERO) from CAIXAS where CXA_TIPODOC = 'S'");
  ASSERT_FALSE(numero.empty());

  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  const auto r = testsupport::RunProgram({LV_PAPEL_VIRTUAL_EXE, papel.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string transcricao = testsupport::ReadFile(papel.string() + ".txt");
  EXPECT_NE(transcricao.find("   Comprovante de Retirada do Caixa (SANGRIA)   \n"), std::string::npos) << transcricao;
  EXPECT_NE(transcricao.find("Número...: " + numero + "\n"), std::string::npos) << transcricao;
  EXPECT_NE(transcricao.find("a Importância supra de 25,00\n"), std::string::npos) << transcricao;

  // The tab, on the server's day, for the supervisor alone.
  fPrincipal->edtDeC->SetDate(uf::dDataServidor);
  fPrincipal->edtAtec->SetDate(uf::dDataServidor);
  till::TAbaCaixas& aba = *till::AbaCaixas();
  aba.edtTipoMovimento->SetItemIndex(2);  // SANGRIAS
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  aba.btnPesqDataCx->Click();
  EXPECT_EQ(aba.dbtQtdeRegCxa->Caption(), "1");
  EXPECT_EQ(aba.dbgCaixas->Cell(0, 5) + " | " + aba.dbgCaixas->Cell(0, 7) + " | " + aba.dbgCaixas->Cell(0, 9),
            "SUPERVISOR | SANGRIA | 25,00");
}

// After a withdrawal, "20*" shows the till listing in the preview, printed from there, and "19*"
// prints the till summary on the printer's file, drawn on its virtual paper.
TEST_F(VendaDemoF6, AfterAWithdrawalTheListingIsPreviewedAndPrintedAndTheSummaryIsOnTheVirtualPaper) {
  testsupport::TImpressoraPDF impressora;
  Sangria(35);
  ASSERT_EQ(Valor("select count(*) from CAIXAS where CXA_TIPODOC = 'S'"), "1");

  LiberaPeloSupervisor();
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<till::TfM_Caix01&>(form);
    f.edtDe->SetDate(uf::dDataServidor);
    f.edtAte->SetDate(uf::dDataServidor);
    f.rgModelo->SetItemIndex(0);
    testsupport::TVisualizacaoVista vista;
    testsupport::ResponderVisualizacao(vista);
    f.btnOk->Click();
    EXPECT_EQ(vista.caption, "[ LISTAGENS DE CAIXA ]");
    f.btnCancelar->Click();
  });
  Digita("20*");
  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  const std::string pdf = impressora.Arquivos()[0].string();
  const std::string texto = testsupport::RunProgramOrThrow({"pdftotext", "-layout", pdf, "-"});
  EXPECT_NE(texto.find("FORMA DE PAGAMENTO: DINHEIRO"), std::string::npos) << texto;
  EXPECT_NE(texto.find("SANGRIA"), std::string::npos);

  // "19*", the analytic model: the supervisor is a free user and takes the proposed dates and user.
  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  LiberaPeloSupervisor();
  auto ok = [](const char* valor) {
    test::AnswerNextModal([valor](TForm& form) {
      if (valor != nullptr) test::Find<TEdit>(form, "Value").SetText(valor);
      test::Find<TButton>(form, "OK").Click();
    });
  };
  for (const char* resposta : {"1", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                               static_cast<const char*>(nullptr)})
    ok(resposta);
  Digita("19*");
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Impressão concluída");
  const auto r = testsupport::RunProgram({LV_PAPEL_VIRTUAL_EXE, papel.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string transcricao = testsupport::ReadFile(papel.string() + ".txt");
  const std::size_t resumo = transcricao.find("Resumo de Cixaa");
  ASSERT_NE(resumo, std::string::npos) << transcricao;
  EXPECT_NE(transcricao.find("Dinheiro     R$ |           35,00|", resumo), std::string::npos) << transcricao;
  EXPECT_NE(transcricao.find("[CORTE TOTAL]", resumo), std::string::npos);
}

// F5 in the demo run: the supervisor selects the demo customer's two instalments and settles them in
// cash (the line the payment screen proposes); the receipt of the batch is on the virtual paper.
TEST_F(VendaDemoF6, TheDemoCustomersInstalmentsAreSettledInCashAndTheReceiptIsOnTheVirtualPaper) {
  Inicia();
  Entra(true);
  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  test::AnswerNextModal([](TForm& form) {
    auto& selecao = dynamic_cast<till::TfBaixasCR&>(form);
    test::Activate(selecao);
    selecao.edtCodigoCli->SetText("3");
    Word enter = VK_RETURN;
    selecao.edtCodigoCliKeyDown(enter);
    // The demo store starts with nothing selected (profile 179 "N"): F11 selects both.
    test::PressKey(selecao, VK_F11);
    EXPECT_EQ(selecao.lblVlrDocS->Caption(), "240,00");
    test::PressKey(selecao, VK_F6);
    if (selecao.ModalResult() == mrNone) selecao.SetModalResult(mrCancel);
  });
  test::AnswerNextModal([](TForm& form) {
    test::Activate(form);
    test::Find<TDBEdit>(form, "edtObs").SetFocus();
    test::PressKey(form, VK_RETURN);
  });
  fPrincipal->edtCodigoPro->SetFocus();
  test::SetStrictModal(true);
  test::PressKey(*fPrincipal, VK_F5);
  test::SetStrictModal(false);
  EXPECT_EQ(fPrincipal->LbMensagens->Caption(), "Impressão Concluída.");
  EXPECT_EQ(Valor("select list(REC_SITUACAO, '') from CONTASRECEBER where REC_NUMERO in (1, 2)"), "LL");

  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  const auto r = testsupport::RunProgram({LV_PAPEL_VIRTUAL_EXE, papel.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string transcricao = testsupport::ReadFile(papel.string() + ".txt");
  // The instalment due 15 days ago carries the interest of the year's monthly rate.
  const std::string total = uf::FormataValor(
      rtl::StrToCurr(Valor("select cast(240 + round(120 * JME_JUROS / 100 / 30 * 15, 2) as numeric(18,2)) from "
                           "JUROSMENSAL where JME_ANO = cast(extract(year from current_date) as varchar(4))"))
          .ToDouble());
  for (const std::string& linha : {std::string("          Comprovante de Recebimento            \n"),
                                   std::string("Recebemos de (3)\n"), std::string("RECEBIMENTO Francisca das Chagas Lima\n"),
                                   "a Importância de " + total + "\n"})
    EXPECT_NE(transcricao.find(linha), std::string::npos) << linha << transcricao;
}

}  // namespace

namespace {

// The demo store on a terminal set to "SAT", the emulated device's library installed beside the
// program as scripts/run installs it: the supervisor types the activation code and the software
// house's signature on the configuration tab, starts the component, activates the device and
// associates the signature from the "Ativações" menu, rings up a sale and F6 issues its CF-e, whose
// extract is on the printer's file and its virtual paper.
class VendaDemoSAT : public VendaDemo {
 protected:
  static void SetUpTestSuite() {
    const auto loja = LojaDemo();
    std::string terminal = testsupport::ReadFile(loja / "exec" / "Endereco.ini");
    const std::size_t i = terminal.find("EMISSOR=NFCE");
    ASSERT_NE(i, std::string::npos) << terminal;
    terminal.replace(i, 12, "EMISSOR=SAT");
    testsupport::WriteFile(loja / "exec" / "Endereco.ini", terminal);
    std::filesystem::copy_file(LV_SAT_EMULADOR, loja / "exec" / "sat-emulador.so");
    setenv("LUMIVENDO_SAT_EMULADOR", (loja / "SATEmulador").c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("LUMIVENDO_SAT_EMULADOR");
    VendaDemo::TearDownTestSuite();
  }
  static TMenuItem& Item(const char* nome) {
    auto* item = dynamic_cast<TMenuItem*>(fPrincipal->FindComponent(nome));
    if (item == nullptr) throw std::runtime_error(std::string("sem o item ") + nome);
    return *item;
  }
  static std::string Estado(const std::string& nome) {
    const std::string texto = "\n" + testsupport::ReadFile(raiz_->Path() / "LOJA" / "SATEmulador" / "estado");
    const std::size_t i = texto.find("\n" + nome + "=");
    if (i == std::string::npos) return "";
    const std::size_t inicio = i + nome.size() + 2;
    return texto.substr(inicio, texto.find('\n', inicio) - inicio);
  }
};

TEST_F(VendaDemoSAT, TheSupervisorActivatesTheDeviceAndASalePaidWithF6HasItsCFeExtractOnTheVirtualPaper) {
  Inicia();
  Entra(true);
  ASSERT_EQ(uf::sEmissor, "SAT");
  fPrincipal->edtCodigoAtivacao->SetText("Demo@123456");
  fPrincipal->edtSwHAssinatura->SetText(std::string(340, 'D') + "EMO=");
  fPrincipal->btSalvarParams->Click();
  fPrincipal->bInicializar->Click();
  ASSERT_EQ(fPrincipal->sbMensagensRodape->PanelText(1), "MFe Inicializado com sucesso.");
  Item("AtivarSAT1").Click();
  EXPECT_EQ(fPrincipal->StatusBar1->PanelText(1), "4000") << fPrincipal->mLog->Text();
  Item("AssociarAssinatura1").Click();
  EXPECT_EQ(fPrincipal->StatusBar1->PanelText(1), "13000") << fPrincipal->mLog->Text();
  EXPECT_EQ(Estado("cnpj"), "11222333000181");

  test::AnswerNextModal([](TForm& form) { dynamic_cast<foundation::TFCaixaDialogo&>(form).btnSim->Click(); });
  Digita("33*");
  Digita("1001");
  const int venda = sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  PagaComF6();
  EXPECT_EQ(Valor("select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), "2")
      << fPrincipal->mLog->Text();
  const std::string chave = Valor("select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(Estado("ultimoDocumento"), chave);

  const auto papel = raiz_->Path() / "LOJA" / "Impressora" / "impressora.prn";
  ASSERT_TRUE(std::filesystem::exists(papel));
  const auto r = testsupport::RunProgram({LV_PAPEL_VIRTUAL_EXE, papel.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  const auto qr = testsupport::RunProgram({"zbarimg", "--raw", "-q", papel.string() + ".png"});
  EXPECT_EQ(qr.status, 0) << qr.output;
  // The extract's QR code begins with the key.
  EXPECT_NE(qr.output.find(chave + "|"), std::string::npos) << qr.output;
}

}  // namespace
