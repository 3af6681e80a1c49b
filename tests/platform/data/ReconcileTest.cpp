// Refused rows of an apply: how many refusals an apply bears, and what each reconcile action leaves in
// the dataset and in the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/data/RowStampWatch.h"

namespace {

using namespace platform::data;

// Fixture of five RECON rows shown in cds_ through q_ and dsp_. The tables are made by the first
// test that runs and kept for the others, as made_ is static. The rows are written anew before
// each test, so no test depends on what another left in them.
class ReconcileTest : public datatest::DatabaseSuite {
 protected:
  void SetUp() override {
    DatabaseSuite::SetUp();
    if (!made_) MakeTables();
    made_ = true;
    // The child rows go first: FK_RECON_PAI refuses the deletion of a RECON row that one of them
    // refers to.
    con_.ExecuteDirect("delete from RECON_FILHO");
    con_.ExecuteDirect("delete from RECON");
    for (int id = 1; id <= 5; ++id)
      con_.Execute("insert into RECON (ID, NOME, QTD) values (?, ?, ?)",
                   {{TFieldType::ftInteger, Variant(int64_t{id})},
                    {TFieldType::ftString, Variant("NOME " + std::to_string(id))},
                    {TFieldType::ftInteger, Variant(int64_t{id * 10})}},
                   false);
    // Row 5 is the one row with a child, so its deletion is refused by the server.
    con_.ExecuteDirect("insert into RECON_FILHO (ID, PAI) values (1, 5)");
    q_.SetSQLConnection(&con_);
    q_.SetSQL("select ID, NOME, QTD from RECON order by ID");
    cds_.SetProvider(&dsp_);
    cds_.Open();
  }
  void MakeTables() {
    con_.ExecuteDirect("create table RECON (ID integer not null primary key, NOME varchar(20), "
                       "QTD integer constraint CK_RECON_QTD check (QTD >= 0))");
    con_.ExecuteDirect("create table RECON_FILHO (ID integer not null primary key, "
                       "PAI integer constraint FK_RECON_PAI references RECON (ID))");
    con_.ExecuteDirect("create sequence GEN_RECON_TENTATIVAS");
    // Counts every row the server is asked to change (a sequence is not rolled back).
    con_.ExecuteDirect("create trigger RECON_CONTA for RECON before update as declare n bigint; "
                       "begin n = gen_id(GEN_RECON_TENTATIVAS, 1); end");
  }

  // Asks the database itself, past whatever cds_ holds. The column name is pasted into the text,
  // as a parameter can stand for a value only.
  std::string Db(int id, const char* column) {
    TSQLQuery q(con_);
    q.SetSQL(std::string("select ") + column + " from RECON where ID = :ID");
    q.ParamByName("ID").SetAsInteger(id);
    q.Open();
    return q.IsEmpty() ? "<none>" : q.Fields(0).AsString();
  }
  // A step of 0 reads the sequence without moving it, so asking does not count as an attempt.
  int64_t Attempts() { return con_.GenId("GEN_RECON_TENTATIVAS", 0); }
  // Leaves the change in the log of cds_, unsent until an apply. The ASSERT returns from Set
  // alone: when the row is missing the test is marked failed but goes on.
  void Set(int id, const char* field, const Variant& v) {
    ASSERT_TRUE(cds_.Locate("ID", Variant(int64_t{id})));
    cds_.Edit();
    cds_.FieldByName(field).SetValue(v);
    cds_.Post();
  }
  // Moves cds_ to the row asked for, so the current row is another after the call.
  std::string Ds(int id, const char* field) {
    if (!cds_.Locate("ID", Variant(int64_t{id}))) return "<none>";
    return cds_.FieldByName(field).AsString();
  }

  static inline bool made_ = false;
  // The order matters: dsp_ is built on q_, and cds_, which points to dsp_, is destroyed before
  // it.
  TSQLQuery q_;
  TDataSetProvider dsp_{q_};
  TClientDataSet cds_;
};

TEST_F(ReconcileTest, EachActionGivesTheDataSetAndTheDatabaseItsResult) {
  // raMerge is the case to note: the dataset goes on showing -1 and the log is empty, though the
  // database still has 20. raSkip and raAbort give the same result here because a single row is
  // refused.
  struct Case {
    TReconcileAction action;
    const char* dsQtd;  // row 2 in the dataset afterwards
    const char* dbQtd;  // row 2 in the database afterwards
    int pending;        // changes left in the log
  } cases[] = {
      {TReconcileAction::raSkip, "-1", "20", 1},   {TReconcileAction::raAbort, "-1", "20", 1},
      {TReconcileAction::raMerge, "-1", "20", 0},  {TReconcileAction::raCorrect, "7", "20", 1},
      {TReconcileAction::raCancel, "20", "20", 0}, {TReconcileAction::raRefresh, "21", "21", 0},
  };
  TSQLConnection other;
  other.SetDatabase(DatabasePath());
  other.Open();
  // Whatever the action gives a row's values, the row shows them with a new stamp.
  datatest::RowStampWatch watch(cds_);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    // Undoes what the case before left in the database (7 after raCorrect, 21 after raRefresh), so
    // that the old value of row 2 is 20 in each round.
    other.ExecuteDirect("update RECON set QTD = 20, NOME = 'NOME 2' where ID = 2");
    other.ExecuteDirect("update RECON set NOME = 'NOME 3' where ID = 3");
    cds_.Refresh();
    watch.Check("read again");
    // -1 breaks CK_RECON_QTD and row 3's change breaks nothing, so one apply carries a refused row
    // and an accepted one.
    Set(2, "QTD", Variant(int64_t{-1}));
    Set(3, "NOME", Variant(std::string("ACEITO")));
    watch.Check("edited");
    // Another terminal changes the refused row meanwhile (what raRefresh brings back).
    other.ExecuteDirect("update RECON set QTD = 21 where ID = 2 and 1 = " +
                        std::string(c.action == TReconcileAction::raRefresh ? "1" : "0"));
    int calls = 0;
    cds_.OnReconcileError = [&](TClientDataSet& row, const EReconcileError& e, TUpdateKind kind,
                                TReconcileAction& action) {
      ++calls;
      // The action comes in as raSkip, so a handler that assigns nothing leaves the row pending.
      EXPECT_EQ(action, TReconcileAction::raSkip);
      EXPECT_EQ(kind, TUpdateKind::ukModify);
      EXPECT_NE(e.Message().find("CK_RECON_QTD"), std::string::npos) << e.Message();
      // The refused row itself, with the value read and the value refused.
      EXPECT_EQ(row.RecordCount(), 1);
      EXPECT_EQ(row.FieldByName("ID").AsInteger(), 2);
      EXPECT_EQ(row.FieldByName("QTD").AsInteger(), -1);
      EXPECT_EQ(row.FieldByName("QTD").OldValue(), Variant(int64_t{20}));
      // The correction is made in the one-row dataset the handler receives. It reaches cds_ as 7
      // but is not sent by this apply: the database keeps 20 until the next one.
      if (c.action == TReconcileAction::raCorrect) {
        row.Edit();
        row.FieldByName("QTD").SetAsInteger(7);
        row.Post();
      }
      action = c.action;
    };
    // -1 sets no limit on refusals. The result counts the refused rows, whatever the action then
    // does with them.
    EXPECT_EQ(cds_.ApplyUpdates(-1), 1);
    watch.Check("reconciled");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Ds(2, "QTD"), c.dsQtd);
    EXPECT_EQ(Db(2, "QTD"), c.dbQtd);
    EXPECT_EQ(cds_.ChangeCount(), c.pending);
    // The accepted row was written whatever happened to the refused one.
    EXPECT_EQ(Db(3, "NOME"), "ACEITO");
    EXPECT_EQ(Ds(3, "NOME"), "ACEITO");
    if (c.action == TReconcileAction::raCorrect) {
      EXPECT_EQ(cds_.ApplyUpdates(0), 0);
      EXPECT_EQ(Db(2, "QTD"), "7");
      watch.Check("written as corrected");
    }
    // Drops the change that raSkip and raAbort leave in the log, so the next case starts with none
    // pending.
    cds_.CancelUpdates();
    watch.Check("undone");
  }
}

TEST_F(ReconcileTest, RefusedInsertsAndDeletesComeBackOrGoOnCancel) {
  std::vector<std::string> seen;
  cds_.OnReconcileError = [&](TClientDataSet& row, const EReconcileError&, TUpdateKind kind, TReconcileAction& action) {
    seen.push_back(std::string(kind == TUpdateKind::ukInsert ? "insert " : "delete ") + row.FieldByName("ID").AsString());
    action = TReconcileAction::raCancel;
  };
  cds_.Append();
  cds_.FieldByName("ID").SetAsInteger(1);  // the key exists
  cds_.FieldByName("NOME").SetAsString("DUPLICADO");
  cds_.Post();
  ASSERT_TRUE(cds_.Locate("ID", Variant(int64_t{5})));
  cds_.Delete();  // a child row refers to it
  // Five rows read, one appended and one deleted.
  ASSERT_EQ(cds_.RecordCount(), 5);
  EXPECT_EQ(cds_.ApplyUpdates(-1), 2);
  // The deletion is reported first although the insert was posted first.
  EXPECT_EQ(seen, (std::vector<std::string>{"delete 5", "insert 1"}));
  EXPECT_EQ(cds_.ChangeCount(), 0);
  // raCancel takes the refused insert out and puts the deleted row back, which gives five again.
  EXPECT_EQ(cds_.RecordCount(), 5);
  EXPECT_EQ(Ds(5, "NOME"), "NOME 5");
  EXPECT_EQ(Db(5, "NOME"), "NOME 5");
  EXPECT_EQ(Db(1, "NOME"), "NOME 1");

  // raAbort: no later row is reported; both stay pending.
  seen.clear();
  cds_.OnReconcileError = [&](TClientDataSet& row, const EReconcileError&, TUpdateKind, TReconcileAction& action) {
    seen.push_back(row.FieldByName("ID").AsString());
    action = TReconcileAction::raAbort;
  };
  Set(1, "QTD", Variant(int64_t{-1}));
  Set(4, "QTD", Variant(int64_t{-4}));
  // Both refusals are counted, though the handler heard of row 1 only.
  EXPECT_EQ(cds_.ApplyUpdates(-1), 2);
  EXPECT_EQ(seen, std::vector<std::string>{"1"});
  EXPECT_EQ(cds_.ChangeCount(), 2);
}

TEST_F(ReconcileTest, MaxErrorsStopsAtTheRowThatGoesPastIt) {
  // With a limit of 1, rows 1 to 4 are sent: row 2 is the first refusal and is borne, row 4 is the
  // second and stops the apply before row 5. With 2, both are borne and all five rows are sent.
  struct Case {
    int maxErrors;
    int attempts;                  // rows the server saw (its trigger counts them)
    std::vector<std::string> reported;
    bool committed;
  } cases[] = {
      {0, 2, {"2"}, false},
      {1, 4, {"2", "4"}, false},
      {2, 5, {"2", "4"}, true},
      {-1, 5, {"2", "4"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxErrors);
    // The values become 100, -2, 300, -4 and 500.
    for (int id = 1; id <= 5; ++id)
      Set(id, "QTD", Variant(int64_t{id % 2 == 0 ? -id : id * 100}));  // rows 2 and 4 are refused
    std::vector<std::string> reported;
    cds_.OnReconcileError = [&](TClientDataSet& row, const EReconcileError&, TUpdateKind, TReconcileAction&) {
      reported.push_back(row.FieldByName("ID").AsString());
    };
    // Only the difference is of use: the sequence keeps its count from case to case, and the
    // update that resets QTD below fires the trigger too.
    int64_t before = Attempts();
    EXPECT_EQ(cds_.ApplyUpdates(c.maxErrors), static_cast<int>(c.reported.size()));
    EXPECT_EQ(Attempts() - before, c.attempts);
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(Db(5, "QTD"), c.committed ? "500" : "50");
    EXPECT_EQ(Db(2, "QTD"), "20");
    // Without a commit even the accepted row 1 is pending again, so all five changes remain. After
    // a commit only rows 2 and 4 do.
    EXPECT_EQ(cds_.ChangeCount(), c.committed ? 2 : 5);
    cds_.CancelUpdates();
    con_.ExecuteDirect("update RECON set QTD = ID * 10");
    cds_.Refresh();
  }
}

}  // namespace
