// A connection to a server of the test's own, through a relay the test cuts: the link lost is told
// apart from a refusal (and said once), a cut apply is no refused row, and the connection reconnects.
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/ClientDataSet.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LoopbackRelay.h"
#include "tests/support/TempDir.h"

using namespace platform::data;

namespace {

class LostConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    server_ = new testsupport::FirebirdServer(dir_->Path() / "server");
    path_ = (dir_->Path() / "central.fdb").string();
    testsupport::CreateDatabase(path_);
    server_->Start();
    relay_ = new testsupport::LoopbackRelay(server_->Port());
  }
  static void TearDownTestSuite() {
    delete relay_;
    delete server_;
    delete dir_;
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

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline testsupport::FirebirdServer* server_ = nullptr;
  static inline testsupport::LoopbackRelay* relay_ = nullptr;
  static inline std::string path_;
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

}  // namespace
