// A connection to a server of the test's own, through a relay the test cuts: the link lost is told
// apart from a refusal (and said once), a cut apply is no refused row, and the connection reconnects.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/data/ClientDataSet.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/data/RowStampWatch.h"
#include "tests/support/LoopbackRelay.h"

using namespace platform::data;

namespace {

class LostConnectionTest : public datatest::ServerSuite {
 protected:
  static void SetUpTestSuite() {
    ServerSuite::SetUpTestSuite();
    relay_ = new testsupport::LoopbackRelay(server_->Port());
  }
  static void TearDownTestSuite() {
    delete relay_;
    ServerSuite::TearDownTestSuite();
  }
  void SetUp() override {
    relay_->Refuse(false);
    con_.SetDatabase(server_->Address(path_, relay_->Port()));
    con_.SetPassword(server_->Password());
    con_.OnConnectionLost = [this] { ++told_; };
    con_.Open();
  }
  int64_t Count(const std::string& sql) {
    return std::get<int64_t>(con_.Execute(sql, {}, true).rows.at(0).at(0));
  }

  static inline testsupport::LoopbackRelay* relay_ = nullptr;
  TSQLConnection con_;
  int told_ = 0;
};

TEST_F(LostConnectionTest, ALostLinkIsToldOnceAndTheConnectionComesBack) {
  EXPECT_TRUE(con_.Ping());
  relay_->Cut();
  relay_->Refuse(true);
  EXPECT_FALSE(con_.Ping());
  EXPECT_TRUE(con_.Lost());
  try {
    con_.ExecuteDirect("select 1 from RDB$DATABASE");
    FAIL() << "a statement on a cut link";
  } catch (const EFirebirdError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.Message();
  }
  EXPECT_EQ(told_, 1);
  EXPECT_ANY_THROW(con_.Reconnect());
  EXPECT_FALSE(con_.Connected());

  relay_->Refuse(false);
  con_.Reconnect();
  EXPECT_FALSE(con_.Lost());
  EXPECT_EQ(Count("select count(*) from RDB$DATABASE"), 1);
  // A refusal of the server is no lost link.
  try {
    con_.ExecuteDirect("select * from NO_SUCH_TABLE");
  } catch (const EFirebirdError& e) {
    EXPECT_FALSE(e.ConnectionLost());
  }
  EXPECT_FALSE(con_.Lost());
}

TEST_F(LostConnectionTest, AnApplyCutMidwayRefusesNoRowAndKeepsItsChanges) {
  con_.ExecuteDirect("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (1, 'Um')");
  TSQLQuery q(con_);
  q.SetSQL("select MUN_CODIGO, MUN_NOME from MUNICIPIOS where MUN_CODIGO = :MUN_CODIGO");
  TDataSetProvider dsp(q);
  TClientDataSet cds;
  cds.SetProvider(&dsp);
  int reconciled = 0;
  cds.OnReconcileError = [&](TClientDataSet&, const EReconcileError&, TUpdateKind, TReconcileAction&) { ++reconciled; };
  cds.ParamByName("MUN_CODIGO").SetAsInteger(0);
  cds.Open();
  cds.Append();
  cds.FieldByName("MUN_CODIGO").SetAsInteger(2);
  cds.FieldByName("MUN_NOME").SetAsString("Dois");
  cds.Post();
  // The link goes as the insert is sent.
  dsp.BeforeUpdateRecord = [](TUpdateKind, TUpdateRow&) { relay_->CutAtNextRequest(); };
  try {
    cds.ApplyUpdates(0);
    FAIL() << "an apply on a cut link";
  } catch (const EFirebirdError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.Message();
  }
  EXPECT_EQ(reconciled, 0) << "a lost link is not a row the server refused";
  EXPECT_EQ(cds.ChangeCount(), 1);
  dsp.BeforeUpdateRecord = nullptr;
  con_.Reconnect();
  EXPECT_EQ(Count("select count(*) from MUNICIPIOS where MUN_CODIGO = 2"), 0);
  EXPECT_EQ(cds.ApplyUpdates(0), 0);
  EXPECT_EQ(Count("select count(*) from MUNICIPIOS where MUN_CODIGO = 2"), 1);
}

// Till rows as the till writes them (one row, its key from a generator): when the commit's answer is
// lost and the server stays away, the apply is in verification; it is written again only once the
// server has told that the first commit did not take place, and a commit that took place is merged as
// written (its key included), a change made meanwhile still to be written.
TEST_F(LostConnectionTest, AnApplyWhoseCommitGotNoAnswerWaitsForTheServerAndIsNeverWrittenTwice) {
  TSQLConnection direto;
  direto.SetDatabase(server_->Address(path_));
  direto.SetPassword(server_->Password());
  direto.Open();
  auto noServidor = [&direto](const std::string& historico) {
    return std::get<int64_t>(direto.Execute("select count(*) from CAIXAS where CXA_HISTORICO = ?",
                                            {{TFieldType::ftString, Variant(historico)}}, true)
                                 .rows.at(0)
                                 .at(0));
  };
  struct Caso {
    const char* historico;
    void (testsupport::LoopbackRelay::*corte)();
    bool gravado;     // the first commit reached the server
    bool alterada;    // the row is changed while the apply waits
  } casos[] = {
      {"RESPOSTA PERDIDA", &testsupport::LoopbackRelay::CutAtNextAnswer, true, false},
      {"RESPOSTA PERDIDA, ALTERADA", &testsupport::LoopbackRelay::CutAtNextAnswer, true, true},
      {"COMMIT PERDIDO", &testsupport::LoopbackRelay::CutAtNextRequest, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.historico);
    relay_->Refuse(false);
    if (!con_.Connected() || con_.Lost()) con_.Reconnect();
    TSQLQuery q(con_);
    q.SetSQL("select CXA_NUMERO, USU_CODIGO, FPG_CODIGO, LOJ_CODIGO, CXA_DATA, CXA_TIPO, CXA_VALORPAGO, CXA_HISTORICO, "
             "CXA_DESTINO from CAIXAS where CXA_NUMERO = :CXA_NUMERO");
    TDataSetProvider dsp(q);
    dsp.SetKeyGenerator("CXA_NUMERO", "GEN_NUMEROCXA");
    TClientDataSet cds;
    cds.SetProvider(&dsp);
    int reconciled = 0;
    cds.OnReconcileError = [&](TClientDataSet&, const EReconcileError&, TUpdateKind, TReconcileAction&) { ++reconciled; };
    cds.ParamByName("CXA_NUMERO").SetAsInteger(0);
    cds.Open();
    cds.Append();
    cds.FieldByName("CXA_NUMERO").SetAsInteger(-1);
    cds.FieldByName("USU_CODIGO").SetAsInteger(1);
    cds.FieldByName("FPG_CODIGO").SetAsInteger(1);
    cds.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    cds.FieldByName("CXA_DATA").SetAsString("27/12/2026");
    cds.FieldByName("CXA_TIPO").SetAsString("D");
    cds.FieldByName("CXA_VALORPAGO").SetAsString("50");
    cds.FieldByName("CXA_HISTORICO").SetAsString(c.historico);
    cds.FieldByName("CXA_DESTINO").SetAsString("C");
    cds.Post();
    datatest::RowStampWatch watch(cds);
    watch.Check("posted");

    // The link goes with the commit, and the server does not answer again for a while.
    dsp.BeforeCommit = [&c] {
      relay_->Refuse(true);
      (relay_->*c.corte)();
    };
    try {
      cds.ApplyUpdates(0);
      FAIL() << "an apply whose commit got no answer";
    } catch (const EFirebirdError& e) {
      EXPECT_TRUE(e.ConnectionLost()) << e.Message();
    }
    dsp.BeforeCommit = nullptr;
    EXPECT_TRUE(cds.InVerification());
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(noServidor(c.historico), c.gravado ? 1 : 0);
    // Still away: asked again, it writes nothing.
    EXPECT_EQ(cds.VerifyApply(), TApplyOutcome::aoUnknown);
    EXPECT_THROW(cds.ApplyUpdates(0), EFirebirdError);
    EXPECT_TRUE(cds.InVerification());
    EXPECT_EQ(noServidor(c.historico), c.gravado ? 1 : 0);
    if (c.alterada) {
      cds.Edit();
      cds.FieldByName("CXA_VALORPAGO").SetAsString("70");
      cds.Post();
    }

    watch.Check("in verification");

    relay_->Refuse(false);
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    // The key the first commit gave the row comes with a new stamp.
    EXPECT_EQ(watch.Check("settled"), 1);
    EXPECT_FALSE(cds.InVerification());
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(reconciled, 0);
    EXPECT_EQ(noServidor(c.historico), 1);
    int64_t numero = cds.FieldByName("CXA_NUMERO").AsLargeInt();
    EXPECT_GT(numero, 0);
    TStatementResult r = direto.Execute("select CXA_NUMERO, CXA_VALORPAGO from CAIXAS where CXA_HISTORICO = ?",
                                        {{TFieldType::ftString, Variant(std::string(c.historico))}}, true);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(ConvertVariant(r.rows[0][0], TFieldType::ftLargeint)), numero);
    EXPECT_EQ(std::get<platform::rtl::Currency>(ConvertVariant(r.rows[0][1], TFieldType::ftBCD)),
              platform::rtl::Currency(c.alterada ? 70 : 50));
  }
}

}  // namespace

// The transaction a commit retaining left dies with the link: the next transaction raises the lost
// link (told once) and writes nothing, whether it finds the link gone at its start or at its first
// statement, and after the reconnection transactions go on.
TEST_F(LostConnectionTest, TheTransactionLeftByACommitDiesWithTheLink) {
  auto write = [this](int code) {
    auto tx = con_.StartTransaction();
    con_.ExecuteDirect("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (" + std::to_string(code) + ", 'Cadeia')");
    tx->Commit();
  };
  int code = 30;
  for (int wait : {0, 700}) {
    SCOPED_TRACE(wait);
    const int told = told_;
    write(++code);
    write(++code);
    relay_->Cut();
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));  // the chain's time up meanwhile
    try {
      write(++code);
      ADD_FAILURE() << "a transaction on a cut link";
    } catch (const EFirebirdError& e) {
      EXPECT_TRUE(e.ConnectionLost()) << e.Message();
    }
    EXPECT_EQ(told_, told + 1);
    con_.Reconnect();
    EXPECT_EQ(Count("select count(*) from MUNICIPIOS where MUN_CODIGO = " + std::to_string(code)), 0);
    write(++code);
    EXPECT_EQ(Count("select count(*) from MUNICIPIOS where MUN_CODIGO in (" + std::to_string(code - 3) + ", " +
                    std::to_string(code - 2) + ", " + std::to_string(code) + ")"),
              3);
  }
}

// A link taken as up is checked by the next request: a look-up finds it gone by itself and runs again
// once the connection is back; any other request is preceded by a ping and goes to the new attachment.
// When the server does not answer, the request raises the lost link and writes nothing; a request that
// owes no check raises the lost link as it always did.
TEST_F(LostConnectionTest, TheNextRequestChecksALinkTakenAsUp) {
  int checks = 0;
  bool answers = true;
  con_.OnLinkCheckFailed = [&] {
    ++checks;
    if (!answers) return false;
    con_.Reconnect();
    return true;
  };
  auto municipios = [this](int code) {
    return Count("select count(*) from MUNICIPIOS where MUN_CODIGO = " + std::to_string(code));
  };
  struct Case {
    const char* name;
    std::function<void()> request;
    int written;  // the MUNICIPIOS row it writes, or 0
  } cases[] = {
      {"look-up", [&] { EXPECT_EQ(Count("select count(*) from RDB$DATABASE"), 1); }, 0},
      {"write outside a transaction",
       [&] { con_.ExecuteDirect("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (11, 'Onze')"); }, 11},
      {"transaction",
       [&] {
         auto tx = con_.StartTransaction();
         con_.ExecuteDirect("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (12, 'Doze')");
         tx->Commit();
       },
       12},
      {"generator", [&] { EXPECT_GT(con_.GenId("GEN_NUMEROSDA"), 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int told = told_, checked = checks;
    con_.CheckLinkAtNextRequest();
    relay_->Cut();
    c.request();
    EXPECT_EQ(checks, checked + 1);
    EXPECT_EQ(told_, told + 1);
    EXPECT_FALSE(con_.Lost());
    if (c.written) {
      EXPECT_EQ(municipios(c.written), 1);
    }
    // The link answered: the next request owes nothing.
    EXPECT_EQ(Count("select count(*) from RDB$DATABASE"), 1);
    EXPECT_EQ(checks, checked + 1);
  }

  auto lost = [](const std::function<void()>& request) {
    try {
      request();
      ADD_FAILURE() << "a request on a cut link";
    } catch (const EFirebirdError& e) {
      EXPECT_TRUE(e.ConnectionLost()) << e.Message();
    }
  };
  const int checked = checks;
  relay_->Cut();
  lost([&] { Count("select count(*) from RDB$DATABASE"); });
  EXPECT_EQ(checks, checked);
  con_.Reconnect();

  answers = false;
  con_.CheckLinkAtNextRequest();
  relay_->Cut();
  lost([&] { Count("select count(*) from RDB$DATABASE"); });
  con_.Reconnect();
  con_.CheckLinkAtNextRequest();
  relay_->Cut();
  lost([&] { con_.ExecuteDirect("insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (13, 'Treze')"); });
  EXPECT_EQ(checks, checked + 2);
  con_.Reconnect();
  EXPECT_EQ(municipios(13), 0);
}
