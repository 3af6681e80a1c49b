// The sale screen on a Firebird server of its own on loopback, reached through a relay that the tests
// cut: an item whose commit went through shows as registered and is in the database once, whatever
// becomes of the link after the commit; an item whose commit never arrived leaves no row; a server that
// goes away is said once on the footer and the same sale goes on when it answers again.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/TdmCon.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/vcl/Testing.h"
#include "tests/sale/ServidorCentral.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/LoopbackRelay.h"

namespace saletest {
namespace {

// A refusal a test makes the server give: the change of the tables that makes it, the change that
// undoes it, and a part of what the server says.
struct Recusa {
  const char* nome;
  const char* cria;
  const char* desfaz;
  const char* motivo;
};

class ServidorVendaTest : public TelaTeste {
 protected:
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    servidor_ = new ServidorCentral(dir_->Path(), con_->sqlCon, banco_);
    relay_ = servidor_->relay.get();
    // What the server holds is read on a connection of its own, straight to the server.
    direto_ = &servidor_->direto;
    Executa("update USUARIOS set USU_DTABERT = CURRENT_DATE, USU_DTFECH = NULL");
  }
  static void TearDownTestSuite() {
    delete servidor_;
    TelaTeste::TearDownTestSuite();
  }
  void SetUp() override {
    TelaTeste::SetUp();
    rodape_.clear();
    con_->AvisoConexao = [this](const std::string& t) { rodape_ += t + "|"; };
    relay_->Refuse(false);
  }
  void TearDown() override {
    con_->sqlCon.BeforeCommit = con_->sqlCon.AfterCommit = nullptr;
    relay_->Refuse(false);
    ASSERT_TRUE(con_->ReconectaSeNecessario());
    con_->AvisoConexao = nullptr;
    TelaTeste::TearDown();
  }

  // The next commit of the connection runs this once, before it is sent or once it is confirmed.
  static void NoProximoCommit(bool antes, std::function<void()> f) {
    auto vez = std::make_shared<bool>(true);
    auto hook = [vez, f] {
      if (*vez) {
        *vez = false;
        f();
      }
    };
    (antes ? con_->sqlCon.BeforeCommit : con_->sqlCon.AfterCommit) = hook;
  }
  static std::string NoServidor(const std::string& sql) {
    platform::data::TSQLQuery q(*direto_);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? "" : q.Fields(0).AsString();
  }
  static platform::rtl::Currency DinheiroNoServidor(const std::string& sql) {
    platform::data::TSQLQuery q(*direto_);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsCurrency();
  }
  // The insert by itself, on a connection of its own (made after a change of the tables), in a
  // transaction that goes back: what the server says refusing it.
  static std::string RecusaDoServidor(const std::string& insert) {
    platform::data::TSQLConnection proprio;
    proprio.SetDatabase(direto_->Database());
    proprio.SetPassword(servidor_->servidor.Password());
    proprio.Open();
    auto tx = proprio.StartTransaction();
    try {
      proprio.ExecuteDirect(insert);
      ADD_FAILURE() << "o servidor aceitou a inserção";
    } catch (const platform::data::EFirebirdError& e) {
      return e.Message();
    }
    return "";
  }
  static int UltimaVenda() { return std::stoi(NoServidor("select coalesce(max(SDA_NUMERO), 0) from SAIDAS_APOIO")); }
  static int Itens(int venda, const std::string& produto) {
    return std::stoi(NoServidor("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                           " and PRO_CODIGO = '" + produto + "'"));
  }
  // The items the screen shows for the sale, all written (nothing left pending).
  static int ItensNaTela() {
    EXPECT_EQ(v_->cdsSaia.ChangeCount(), 0);
    return v_->cdsItsa.RecordCount();
  }
  // What the screen shows as the sale's total is what the server holds.
  static void TotaisConferem(int venda) {
    EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_TOTAL").AsCurrency(),
              DinheiroNoServidor("select SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)));
    EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_QUANTIDADE").AsCurrency(),
              DinheiroNoServidor("select SDA_QUANTIDADE from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)));
  }

  static inline ServidorCentral* servidor_ = nullptr;
  static inline testsupport::LoopbackRelay* relay_ = nullptr;
  static inline platform::data::TSQLConnection* direto_ = nullptr;
  std::string rodape_;
};

// The link lost at three moments of an item's commit: what the screen shows and what the server holds
// agree, with no message box, and the next item goes into the same sale.
TEST_F(ServidorVendaTest, AnItemIsShownRegisteredExactlyWhenItsCommitTookPlace) {
  struct Caso {
    const char* nome;
    bool antes;                                       // armed before the commit is sent
    void (testsupport::LoopbackRelay::*corte)();
    bool gravado;
  } casos[] = {
      {"corte logo após o commit", false, &testsupport::LoopbackRelay::Cut, true},
      {"resposta do commit perdida", true, &testsupport::LoopbackRelay::CutAtNextAnswer, true},
      {"commit que não chegou", true, &testsupport::LoopbackRelay::CutAtNextRequest, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    v_->cdsSaia.Close();
    Digita("1001");
    int venda = UltimaVenda();
    ASSERT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);
    ASSERT_EQ(ItensNaTela(), 1);
    rodape_.clear();

    NoProximoCommit(c.antes, [c] { (relay_->*c.corte)(); });
    Digita("1002");
    EXPECT_EQ(Itens(venda, "1002"), c.gravado ? 1 : 0);
    EXPECT_EQ(ItensNaTela(), c.gravado ? 2 : 1);
    if (c.gravado) EXPECT_NE(Linha().find("X"), std::string::npos) << Linha();
    else EXPECT_NE(Linha().find("Item não registrado"), std::string::npos) << Linha();

    // The next item reconnects and goes into the same sale; the screen's totals are the server's.
    Digita("1001");
    EXPECT_EQ(UltimaVenda(), venda);
    EXPECT_EQ(Itens(venda, "1001"), 2);
    EXPECT_EQ(ItensNaTela(), c.gravado ? 3 : 2);
    TotaisConferem(venda);
    EXPECT_EQ(rodape_, "Conexão com o servidor perdida. Reconectando...|Conexão com o servidor restabelecida|");
  }
}

// A server that stops answering: items are refused on the operator line without a box, the footer
// says it once, and when the server answers again the retries bring the sale back by themselves.
TEST_F(ServidorVendaTest, ALostServerIsAStateAndTheSameSaleGoesOnWhenItAnswers) {
  v_->cdsSaia.Close();
  Digita("1001");
  int venda = UltimaVenda();
  relay_->Refuse(true);
  relay_->Cut();
  for (int i = 0; i < 3; ++i) {
    Digita("1002");
    EXPECT_EQ(Linha(), "Sem conexão com o servidor");
  }
  EXPECT_EQ(ItensNaTela(), 1);
  EXPECT_EQ(rodape_, "Conexão com o servidor perdida. Reconectando...|");
  EXPECT_TRUE(con_->ServidorPerdido());

  relay_->Refuse(false);
  auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (con_->ServidorPerdido() && std::chrono::steady_clock::now() < fim)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(con_->ServidorPerdido()) << "o servidor voltou e ninguém reconectou";
  EXPECT_EQ(rodape_, "Conexão com o servidor perdida. Reconectando...|Conexão com o servidor restabelecida|");
  Digita("1002");
  EXPECT_EQ(UltimaVenda(), venda);
  EXPECT_EQ(Itens(venda, "1002"), 1);
  EXPECT_EQ(ItensNaTela(), 2);
  TotaisConferem(venda);
}

// A payment line of the sale whose commit's answer is lost while the server stays away: the sale's
// packet waits for the server (no item goes in meanwhile); when the server answers again the line is
// found written, taken as it was written, and never written a second time.
TEST_F(ServidorVendaTest, APaymentLineWhoseCommitGotNoAnswerIsSettledWhenTheServerAnswers) {
  v_->cdsSaia.Close();
  Digita("1001");
  const int venda = UltimaVenda();
  const std::string linhas = "select count(*) from FINANCEIROSDA where SDA_NUMERO = " + std::to_string(venda);
  platform::data::TClientDataSet& fisa = v_->cdsFisa;
  fisa.Append();
  fisa.FieldByName("FIN_VALORFPG").SetAsString("3,60");
  fisa.FieldByName("FIN_VALORPAGO").SetAsString("3,60");
  fisa.FieldByName("FPG_CODIGO").SetAsInteger(1);
  fisa.FieldByName("PLP_CODIGO").SetAsInteger(99);
  fisa.FieldByName("FIN_STATUS").SetAsString("S");
  fisa.Post();
  NoProximoCommit(true, [] {
    relay_->Refuse(true);
    relay_->CutAtNextAnswer();
  });
  try {
    fisa.ApplyUpdates(0);
    FAIL() << "a payment line whose commit got no answer";
  } catch (const platform::data::EFirebirdError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.Message();
  }
  EXPECT_TRUE(v_->cdsSaia.InVerification());
  EXPECT_EQ(NoServidor(linhas), "1");
  Digita("1002");
  EXPECT_EQ(Linha(), "Sem conexão com o servidor");
  EXPECT_EQ(v_->cdsItsa.RecordCount(), 1);
  EXPECT_EQ(v_->cdsSaia.ChangeCount(), 1);  // the line, waiting

  relay_->Refuse(false);
  auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((con_->ServidorPerdido() || v_->cdsSaia.InVerification()) && std::chrono::steady_clock::now() < fim)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(v_->cdsSaia.InVerification()) << "o servidor voltou e a linha não foi conferida";
  EXPECT_EQ(v_->cdsSaia.ChangeCount(), 0);
  EXPECT_GT(fisa.FieldByName("FIN_NUMERO").AsInteger(), 0);
  Digita("1002");
  EXPECT_EQ(Itens(venda, "1002"), 1);
  EXPECT_EQ(ItensNaTela(), 2);
  EXPECT_EQ(NoServidor(linhas), "1");
  TotaisConferem(venda);
}

// An item's key comes with the item before it; an item written into the sale another way in between
// (straight to the table here, the sale read again) makes the next one take its key afresh, so that the
// keys of a sale's items keep growing with their numbers.
TEST_F(ServidorVendaTest, TheKeysOfASalesItemsGrowWithTheirNumbers) {
  v_->cdsSaia.Close();
  Digita("1001");
  Digita("1002");
  const std::string venda = std::to_string(UltimaVenda());
  direto_->ExecuteDirect("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
                         "ISA_LIQUIDO, NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" + venda +
                         ", gen_id(GEN_NUMEROISA, 1), '1001', 1, 3, 3, 3, 5102, 0, 3)");
  foundation::uFuncoes::AbreCdsParametro(v_->cdsSaia, venda, "SDA_NUMERO", "I");
  Digita("1002");
  Digita("1001");
  platform::data::TSQLQuery q(*direto_);
  q.SetSQL("select ISA_ITEM, ISA_NUMERO from ITENS_SDA where SDA_NUMERO = " + venda + " order by ISA_ITEM");
  q.Open();
  int64_t anterior = 0;
  int itens = 0;
  for (; !q.Eof(); q.Next(), ++itens) {
    EXPECT_EQ(q.Fields(0).AsInteger(), itens + 1);
    EXPECT_GT(q.Fields(1).AsLargeInt(), anterior) << "item " << itens + 1;
    anterior = q.Fields(1).AsLargeInt();
  }
  EXPECT_EQ(itens, 5);
  EXPECT_EQ(ItensNaTela(), 5);
}

// A refusal of an item's write reads to the cashier in the words the server has for the item's insert
// run by itself: a check of the items' table, an exception of a trigger of that table, and one raised
// further down, by a trigger of the sale's header that the item's totals reach. Each leaves no row, and
// the next item goes in.
TEST_F(ServidorVendaTest, ARefusedItemIsToldInTheServersWordsForItsInsert) {
  Produto("RECUSA1", "PRO_FRACIONADO='S'");
  v_->cdsSaia.Close();
  Digita("1001");
  const int venda = UltimaVenda();
  const std::string n = std::to_string(venda);
  Executa("create exception E_TESTE_ITEM 'item recusado pelo teste'");
  const Recusa casos[] = {
      {"restrição da tabela", "alter table ITENS_SDA add constraint CK_TESTE_ITEM check (ISA_QTDE < 500)",
       "alter table ITENS_SDA drop constraint CK_TESTE_ITEM", "CK_TESTE_ITEM"},
      {"exceção de um gatilho do item",
       "create trigger TESTE_ITEM_BI for ITENS_SDA before insert as begin "
       "if (new.ISA_QTDE >= 500) then exception E_TESTE_ITEM; end",
       "drop trigger TESTE_ITEM_BI", "item recusado pelo teste"},
      {"exceção de um gatilho da venda, pelos totais",
       "create trigger TESTE_VENDA_BU for SAIDAS_APOIO before update as begin "
       "if (new.SDA_QUANTIDADE >= 500) then exception E_TESTE_ITEM; end",
       "drop trigger TESTE_VENDA_BU", "ITENS_SDA_TOTAIS"},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(c.cria);
    const std::string doServidor =
        RecusaDoServidor("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, "
                         "ISA_TOTAL, ISA_LIQUIDO, NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" + n +
                         ", gen_id(GEN_NUMEROISA, 1), 'RECUSA1', 600, 10, 6000, 6000, 5405, 0, 2)");
    std::string aviso;
    foundation::AvisoOperador = [&aviso](const std::string& t) { aviso += t; };
    tela_->edtQtde->SetText("600");
    Digita("RECUSA1");
    foundation::AvisoOperador = nullptr;
    Executa(c.desfaz);
    EXPECT_EQ(Linha(), "ERRO no item!");
    EXPECT_EQ(aviso, "Um erro ocorreu ao tentar gravar o registro!!!\rMensagem Original " + doServidor);
    EXPECT_NE(doServidor.find(c.motivo), std::string::npos) << doServidor;
    EXPECT_EQ(Itens(venda, "RECUSA1"), 0);
    EXPECT_EQ(ItensNaTela(), 1);
  }
  Executa("drop exception E_TESTE_ITEM");
  Digita("RECUSA1");
  EXPECT_EQ(Itens(venda, "RECUSA1"), 1);
  EXPECT_EQ(ItensNaTela(), 2);
  TotaisConferem(venda);
}

// A refusal of a new sale's header reads to the cashier in the words the server has for the header's
// insert run by itself: a check of the sales' table and an exception of a trigger of it. Nothing is
// written, and once the server takes it again the next scan opens the sale.
TEST_F(ServidorVendaTest, ARefusedSaleIsToldInTheServersWordsForItsInsert) {
  v_->cdsSaia.Close();
  Digita("1001");  // the sale's reading known to the screen
  Executa("create exception E_TESTE_VENDA 'venda recusada pelo teste'");
  const Recusa casos[] = {
      {"restrição da tabela", "alter table SAIDAS_APOIO add constraint CK_TESTE_VENDA check (SDA_OPERACAO <> 'C')",
       "alter table SAIDAS_APOIO drop constraint CK_TESTE_VENDA", "CK_TESTE_VENDA"},
      {"exceção de um gatilho da venda",
       "create trigger TESTE_VENDA_BI for SAIDAS_APOIO before insert as begin "
       "if (new.SDA_OPERACAO = 'C') then exception E_TESTE_VENDA; end",
       "drop trigger TESTE_VENDA_BI", "venda recusada pelo teste"},
  };
  for (const Recusa& c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(c.cria);
    const std::string doServidor =
        RecusaDoServidor("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, "
                         "SDA_DATA, SDA_HORA, NAF_CFOP, SDA_OPERACAO) values (gen_id(GEN_NUMEROSDA, 1), 1, 1, 1, 1, "
                         "current_date, current_time, 5102, 'C')");
    const int antes = UltimaVenda();
    v_->cdsSaia.Close();
    std::string aviso, caixa;
    foundation::AvisoOperador = [&aviso](const std::string& t) { aviso += t; };
    RespondeMensagem(&caixa);  // the item that came with the scan finds no sale
    Digita("1001");
    foundation::AvisoOperador = nullptr;
    Executa(c.desfaz);
    EXPECT_EQ(aviso, "Um erro ocorreu ao tentar gravar o registro!!!\rMensagem Original " + doServidor);
    EXPECT_EQ(caixa, "Nenhum registro selecionado ");
    EXPECT_NE(doServidor.find(c.motivo), std::string::npos) << doServidor;
    EXPECT_EQ(UltimaVenda(), antes);
    EXPECT_TRUE(v_->cdsSaia.IsEmpty());
    EXPECT_EQ(v_->cdsSaia.ChangeCount(), 0);
  }
  Executa("drop exception E_TESTE_VENDA");
  Digita("1001");
  const int venda = UltimaVenda();
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);
  EXPECT_EQ(Itens(venda, "1001"), 1);
  EXPECT_EQ(ItensNaTela(), 1);
}

// The link lost with the item's write on its way: the item is told as not registered, nothing of it is
// written, and the next item reconnects and goes into the same sale.
TEST_F(ServidorVendaTest, AnItemWhoseWriteNeverArrivedIsToldNotRegistered) {
  v_->cdsSaia.Close();
  Digita("1001");
  const int venda = UltimaVenda();
  rodape_.clear();
  platform::data::TClientDataSet& itsa = v_->cdsItsa;
  itsa.AfterPost = [](platform::data::TDataSet&) { relay_->CutAtNextRequest(); };
  Digita("1002");
  itsa.AfterPost = nullptr;
  EXPECT_EQ(Linha(), "Sem conexão com o servidor: item não registrado");
  EXPECT_EQ(Itens(venda, "1002"), 0);
  EXPECT_EQ(ItensNaTela(), 1);
  Digita("1002");
  EXPECT_EQ(UltimaVenda(), venda);
  EXPECT_EQ(Itens(venda, "1002"), 1);
  EXPECT_EQ(ItensNaTela(), 2);
  TotaisConferem(venda);
  EXPECT_EQ(rodape_, "Conexão com o servidor perdida. Reconectando...|Conexão com o servidor restabelecida|");
}

// The link lost while the first item opens its sale (the header's write, or the reading before it): the
// item is told as not registered on the operator line with no box, nothing is left half open, and the
// next scan, once the server answers, opens the sale and registers the item.
TEST_F(ServidorVendaTest, AnOpeningCutOffFromTheServerIsToldWithoutABox) {
  struct Caso {
    const char* nome;
    bool naGravacao;  // at the header's write; else at the opening's first reading
  } casos[] = {{"na gravação do cabeçalho", true}, {"na leitura da abertura", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    v_->cdsSaia.Close();
    const int antes = UltimaVenda();
    rodape_.clear();
    platform::data::TClientDataSet& saia = v_->cdsSaia;
    if (c.naGravacao) saia.AfterPost = [](platform::data::TDataSet&) { relay_->CutAtNextRequest(); };
    else saia.AfterOpen = [](platform::data::TDataSet&) { relay_->CutAtNextRequest(); };
    std::string caixa;
    RespondeMensagem(&caixa);
    Digita("1001");
    saia.AfterPost = nullptr;
    saia.AfterOpen = nullptr;
    EXPECT_EQ(platform::vcl::test::PendingAnswers(), 1) << "caixa: " << caixa;
    platform::vcl::test::ClearAnswers();
    EXPECT_EQ(Linha(), "Sem conexão com o servidor: item não registrado");
    EXPECT_EQ(UltimaVenda(), antes);
    EXPECT_EQ(saia.ChangeCount(), 0);
    Digita("1001");
    const int venda = UltimaVenda();
    EXPECT_GT(venda, antes);
    EXPECT_EQ(saia.FieldByName("SDA_NUMERO").AsInteger(), venda);
    EXPECT_EQ(Itens(venda, "1001"), 1);
    EXPECT_EQ(ItensNaTela(), 1);
    EXPECT_EQ(rodape_, "Conexão com o servidor perdida. Reconectando...|Conexão com o servidor restabelecida|");
  }
}

}  // namespace
}  // namespace saletest
