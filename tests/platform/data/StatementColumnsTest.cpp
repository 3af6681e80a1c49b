// Column descriptions kept with a prepared statement and the field definitions a query makes of them, on a
// server of the test's own: what a query reads is described as its statement stands now (after a change
// of the table, another text, a reconnection), and a read of one row in one request gives what the
// cursor gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "tests/platform/data/DataTestSupport.h"

using namespace platform::data;

namespace {

class StatementColumnsTest : public datatest::ServerSuite {
 protected:
  void SetUp() override {
    for (TSQLConnection* c : {&con_, &other_}) {
      c->SetDatabase(server_->Address(path_));
      c->SetPassword(server_->Password());
      c->Open();
    }
  }
  // Names and origins of the definitions, as one text.
  static std::string Names(const std::vector<TFieldDef>& defs) {
    std::string out;
    for (const TFieldDef& d : defs) out += d.name + "(" + d.originTable + "." + d.originField + ")" + ";";
    return out;
  }
  static void ExpectSameDefs(const std::vector<TFieldDef>& a, const std::vector<TFieldDef>& b) {
    ASSERT_EQ(Names(a), Names(b));
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(a[i].name);
      EXPECT_EQ(a[i].type, b[i].type);
      EXPECT_EQ(a[i].size, b[i].size);
      EXPECT_EQ(a[i].scale, b[i].scale);
      EXPECT_EQ(a[i].required, b[i].required);
      EXPECT_EQ(a[i].providerFlags, b[i].providerFlags);
    }
  }

  TSQLConnection con_, other_;
};

TEST_F(StatementColumnsTest, AQueryReadsWithTheColumnsItsStatementHasNow) {
  con_.ExecuteDirect("create table CORES (ID integer not null primary key, NOME varchar(10), PRECO numeric(15,2))");
  con_.ExecuteDirect("insert into CORES values (1, 'azul', 2.5)");
  TSQLQuery q(con_);
  q.SetSQL("select * from CORES where ID = :ID");
  q.ParamByName("ID").SetAsInteger(1);

  TSQLQuery::TRows first = q.FetchRows();
  TSQLQuery::TRows again = q.FetchRows();
  EXPECT_EQ(Names(*first.defs), "ID(CORES.ID);NOME(CORES.NOME);PRECO(CORES.PRECO);");
  ExpectSameDefs(*first.defs, FieldDefsFromColumns(q.Columns()));
  EXPECT_EQ(first.defs, again.defs);  // the same statement, the same description: made once
  ASSERT_EQ(again.rows.size(), 1u);
  EXPECT_EQ(again.rows[0][1], Variant(std::string("azul")));

  // A change of the table on this connection: the statement is prepared again.
  con_.ExecuteDirect("alter table CORES add TOM varchar(5)");
  con_.ExecuteDirect("update CORES set TOM = 'claro'");
  TSQLQuery::TRows altered = q.FetchRows();
  EXPECT_EQ(Names(*altered.defs), "ID(CORES.ID);NOME(CORES.NOME);PRECO(CORES.PRECO);TOM(CORES.TOM);");
  EXPECT_EQ(altered.rows.at(0).at(3), Variant(std::string("claro")));

  // A change made by another connection, seen once this one connects again.
  other_.ExecuteDirect("alter table CORES drop NOME");
  con_.Reconnect();
  TSQLQuery::TRows reconnected = q.FetchRows();
  EXPECT_EQ(Names(*reconnected.defs), "ID(CORES.ID);PRECO(CORES.PRECO);TOM(CORES.TOM);");
  ASSERT_EQ(reconnected.rows.at(0).size(), 3u);
  EXPECT_EQ(reconnected.rows[0][2], Variant(std::string("claro")));
  ExpectSameDefs(q.Fetch()->defs, *reconnected.defs);

  // Another text on the same query.
  q.SetSQL("select ID, TOM as T, PRECO * 2 as DOBRO from CORES where ID = :ID");
  q.ParamByName("ID").SetAsInteger(1);
  TSQLQuery::TRows other = q.FetchRows();
  EXPECT_EQ(Names(*other.defs), "ID(CORES.ID);T(CORES.TOM);DOBRO(.MULTIPLY);");

  // Opened, the query's fields follow the columns; fields declared give their flags to every read.
  q.Open();
  ASSERT_EQ(q.FieldCount(), 3);
  EXPECT_EQ(q.Fields(2).FieldName(), "DOBRO");
  EXPECT_EQ(q.FieldByName("T").AsString(), "claro");
  q.FieldByName("ID").SetProviderFlags(pfInWhere | pfInKey);
  q.FieldByName("T").SetRequired(true);
  TSQLQuery::TRows flagged = q.FetchRows();
  EXPECT_EQ(flagged.defs->at(0).providerFlags, pfInWhere | pfInKey);
  EXPECT_TRUE(flagged.defs->at(1).required);
  q.FieldByName("ID").SetProviderFlags(pfInUpdate);
  EXPECT_EQ(q.FetchRows().defs->at(0).providerFlags, pfInUpdate);
  EXPECT_EQ(q.Fetch()->defs.at(0).providerFlags, pfInUpdate);
  q.Close();
}

TEST_F(StatementColumnsTest, ASingleRowReadGivesTheRowOrNothing) {
  con_.ExecuteDirect("create table TAMANHOS (ID integer not null primary key, NOME char(6), PESO numeric(9,3))");
  con_.ExecuteDirect("insert into TAMANHOS values (1, 'P', 1.25)");
  con_.ExecuteDirect("insert into TAMANHOS values (2, 'GG', null)");
  const std::string one = "select * from TAMANHOS where ID = ?";
  auto id = [](int64_t v) { return std::vector<TBoundParam>{{TFieldType::ftInteger, Variant(v)}}; };

  for (int64_t key : {1, 2}) {
    SCOPED_TRACE(key);
    TStatementResult cursor = con_.Execute(one, id(key), true);
    TStatementResult single = con_.ExecuteSingleRow(one, id(key));
    ASSERT_EQ(single.rows.size(), 1u);
    EXPECT_EQ(single.rows, cursor.rows);
    EXPECT_EQ(single.columns, cursor.columns);  // one statement, one description
  }
  EXPECT_EQ(con_.ExecuteSingleRow(one, id(1)).rows[0][1], Variant(std::string("P")));

  // None: no row, and the next reads are sound and see what was committed since.
  EXPECT_TRUE(con_.ExecuteSingleRow(one, id(3)).rows.empty());
  other_.ExecuteDirect("insert into TAMANHOS values (3, 'M', 2)");
  TStatementResult after = con_.ExecuteSingleRow(one, id(3));
  ASSERT_EQ(after.rows.size(), 1u);
  EXPECT_EQ(after.rows[0][1], Variant(std::string("M")));

  // More than one row is an error, and the connection goes on.
  EXPECT_THROW(con_.ExecuteSingleRow("select ID from TAMANHOS where ID > ?", id(0)), EFirebirdError);
  EXPECT_EQ(con_.ExecuteSingleRow("select count(*) from TAMANHOS where ID > ?", id(0)).rows.at(0).at(0),
            Variant(int64_t{3}));

  // In a transaction of its own: what the transaction wrote, and nothing once it is rolled back.
  {
    auto t = con_.StartTransaction();
    con_.Execute("insert into TAMANHOS values (4, 'G', 3)", {}, false);
    EXPECT_EQ(con_.ExecuteSingleRow(one, id(4)).rows.size(), 1u);
    EXPECT_TRUE(con_.ExecuteSingleRow(one, id(5)).rows.empty());
    t->Rollback();
  }
  EXPECT_TRUE(con_.ExecuteSingleRow(one, id(4)).rows.empty());

  // A query set to read a single row opens on the same fields and values as one read through a cursor.
  TSQLQuery cursorQuery(con_), singleQuery(con_);
  for (TSQLQuery* q : {&cursorQuery, &singleQuery}) {
    q->SetSQL("select first 1 * from TAMANHOS where ID >= :ID order by ID");
    q->ParamByName("ID").SetAsInteger(2);
  }
  singleQuery.SetSingleRow(true);
  cursorQuery.Open();
  singleQuery.Open();
  ASSERT_EQ(singleQuery.FieldCount(), cursorQuery.FieldCount());
  for (int i = 0; i < cursorQuery.FieldCount(); ++i) {
    SCOPED_TRACE(cursorQuery.Fields(i).FieldName());
    ExpectSameDefs({singleQuery.Fields(i).Def()}, {cursorQuery.Fields(i).Def()});
    EXPECT_EQ(singleQuery.Fields(i).Value(), cursorQuery.Fields(i).Value());
  }
  EXPECT_EQ(singleQuery.RecordCount(), 1);
  singleQuery.Close();
  singleQuery.ParamByName("ID").SetAsInteger(9);
  singleQuery.Open();
  EXPECT_TRUE(singleQuery.IsEmpty());
  cursorQuery.Close();
  singleQuery.Close();
}

}  // namespace
