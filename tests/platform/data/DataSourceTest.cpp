// Data sources and links: what a dataset tells its controls, reading other rows without moving,
// and Refresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

using namespace platform::data;

// Writes down every event a link gets.
class Recorder : public TDataLink {
 public:
  std::string Take() {
    std::string out;
    for (const auto& s : log_) out += (out.empty() ? "" : ",") + s;
    log_.clear();
    return out;
  }

 protected:
  void ActiveChanged() override { log_.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { log_.push_back("changed"); }
  void DataSetScrolled() override { log_.push_back("scroll"); }
  void RecordChanged(TField* f) override { log_.push_back(f != nullptr ? "field " + f->FieldName() : "record"); }
  void EditingChanged() override { log_.push_back(Editing() ? "editing" : "browsing"); }
  void UpdateData() override { log_.push_back("update"); }

 private:
  std::vector<std::string> log_;
};

void MakeRows(TClientDataSet& cds, int n) {
  cds.AddFieldDef({.name = "ID", .type = TFieldType::ftInteger, .required = true});
  cds.AddFieldDef({.name = "NOME", .type = TFieldType::ftString, .size = 20});
  cds.AddFieldDef({.name = "DOBRO", .type = TFieldType::ftInteger, .calculated = true});
  cds.OnCalcFields = [](TDataSet& d) { d.FieldByName("DOBRO").SetAsInteger(d.FieldByName("ID").AsInteger() * 2); };
  cds.CreateDataSet();
  for (int i = 1; i <= n; ++i) {
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(i);
    cds.FieldByName("NOME").SetAsString("linha " + std::to_string(i));
    cds.Post();
  }
  cds.MergeChangeLog();
  cds.First();
}

TEST(DataSource, EveryChangeOfTheDataSetReachesTheLinks) {
  TClientDataSet cds;
  MakeRows(cds, 3);
  std::string packet = cds.XMLData();
  cds.Close();
  TDataSource ds(&cds);
  Recorder link;
  link.SetDataSource(&ds);
  std::vector<std::string> dataChanges;
  int stateChanges = 0;
  ds.OnDataChange = [&](TDataSource*, TField* f) { dataChanges.push_back(f != nullptr ? f->FieldName() : "*"); };
  ds.OnStateChange = [&](TDataSource*) { ++stateChanges; };
  EXPECT_EQ(link.Take(), "");

  struct Step {
    const char* what;
    std::function<void()> run;
    const char* events;
  } steps[] = {
      {"open", [&] { cds.SetXMLData(packet); }, "active"},
      {"next", [&] { cds.Next(); }, "scroll"},
      {"next at the end does not move", [&] { cds.Last(); cds.Next(); }, "scroll"},
      {"edit", [&] { cds.Edit(); }, "editing"},
      // The calculated field follows a change of the field it reads.
      {"set a field", [&] { cds.FieldByName("ID").SetAsInteger(30); }, "field ID,field DOBRO"},
      {"post writes the controls' text first", [&] { cds.Post(); }, "update,browsing,changed"},
      {"insert", [&] { cds.Insert(); }, "editing,changed"},
      {"cancel", [&] { cds.Cancel(); }, "browsing,changed"},
      {"delete", [&] { cds.Delete(); }, "changed"},
      {"locate", [&] { cds.Locate("ID", Variant(int64_t{1})); }, "scroll"},
      {"empty the table", [&] { cds.EmptyDataSet(); }, "changed"},
      {"close", [&] { cds.Close(); }, "inactive"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
    EXPECT_EQ(link.Take(), s.events);
  }
  EXPECT_EQ(stateChanges, 6);  // open, edit, post, insert, cancel, close
  EXPECT_FALSE(dataChanges.empty());

  // A disabled source shows its links an inactive dataset.
  cds.SetXMLData(packet);
  link.Take();
  ds.SetEnabled(false);
  EXPECT_EQ(link.Take(), "inactive");
  ds.SetEnabled(true);
  EXPECT_EQ(link.Take(), "active");
  ds.SetDataSet(nullptr);
  EXPECT_EQ(link.Take(), "inactive");
}

TEST(DataSource, DisabledControlsHearOnlyThePostAndReadEverythingOnceEnabled) {
  TClientDataSet cds;
  MakeRows(cds, 5);
  TDataSource ds(&cds);
  Recorder link;
  link.SetDataSource(&ds);
  link.Take();
  cds.DisableControls();
  cds.DisableControls();
  while (!cds.Eof()) cds.Next();
  cds.Edit();
  cds.FieldByName("NOME").SetAsString("x");
  cds.Post();
  // The post's request to write comes with the state it is in.
  EXPECT_EQ(link.Take(), "editing,update");
  cds.EnableControls();
  EXPECT_EQ(link.Take(), "");
  cds.EnableControls();
  EXPECT_EQ(link.Take(), "browsing,changed");
  cds.EnableControls();  // one too many changes nothing
  EXPECT_EQ(link.Take(), "");
}

TEST(DataSource, LinksAndSourcesMayGoFirst) {
  Recorder outer;
  {
    TClientDataSet cds;
    MakeRows(cds, 2);
    {
      TDataSource ds(&cds);
      outer.SetDataSource(&ds);
      EXPECT_EQ(outer.Take(), "active");
      {
        Recorder inner;
        inner.SetDataSource(&ds);
      }
      cds.Next();
      EXPECT_EQ(outer.Take(), "scroll");
    }
    EXPECT_EQ(outer.Take(), "inactive");
    EXPECT_EQ(outer.DataSource(), nullptr);
    TDataSource again(&cds);
    outer.SetDataSource(&again);
    outer.Take();
  }
  EXPECT_EQ(outer.Take(), "inactive");
}

TEST(DataSource, ReadingAnotherRowMovesNothingAndPostsNothing) {
  TClientDataSet cds;
  MakeRows(cds, 4);
  int scrolls = 0;
  cds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  TDataSource ds(&cds);
  Recorder link;
  link.SetDataSource(&ds);
  link.Take();
  cds.SetRecNo(2);
  scrolls = 0;
  link.Take();
  cds.Edit();
  cds.FieldByName("NOME").SetAsString("em edição");
  link.Take();

  std::vector<std::string> seen;
  for (int row = 0; row < cds.DisplayRowCount(); ++row)
    cds.ReadDisplayRow(row, [&] {
      seen.push_back(std::to_string(cds.RecNo()) + ":" + cds.FieldByName("NOME").AsString() + "/" +
                     cds.FieldByName("DOBRO").AsString());
    });
  EXPECT_EQ(seen, (std::vector<std::string>{"1:linha 1/2", "2:em edição/4", "3:linha 3/6", "4:linha 4/8"}));
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "em edição");
  EXPECT_EQ(cds.FieldByName("DOBRO").AsInteger(), 4);
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(link.Take(), "");

  // Nothing may change the dataset while another row is read.
  for (auto& forbidden : std::vector<std::function<void()>>{
           [&] { cds.FieldByName("NOME").SetAsString("x"); }, [&] { cds.Next(); }, [&] { cds.Post(); },
           [&] { cds.Cancel(); }, [&] { cds.Append(); }})
    EXPECT_THROW(cds.ReadDisplayRow(0, forbidden), EDatabaseError);
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "em edição");
  EXPECT_THROW(cds.ReadDisplayRow(4, [] {}), EDatabaseError);
  cds.Cancel();

  // The row being inserted is shown where Post will put it.
  cds.SetRecNo(3);
  cds.Insert();
  cds.FieldByName("ID").SetAsInteger(99);
  ASSERT_EQ(cds.DisplayRowCount(), 5);
  EXPECT_EQ(cds.DisplayRow(), 2);
  std::vector<int> ids;
  for (int row = 0; row < 5; ++row) cds.ReadDisplayRow(row, [&] { ids.push_back(cds.FieldByName("ID").AsInteger()); });
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 99, 3, 4}));
  cds.Post();
  ids.clear();
  for (int row = 0; row < 5; ++row) cds.ReadDisplayRow(row, [&] { ids.push_back(cds.FieldByName("ID").AsInteger()); });
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 99, 3, 4}));
  EXPECT_EQ(cds.RecNo(), 3);
}

TEST(DataSource, IndexFieldNamesOrdersTheRowsAndKeepsTheCurrentOne) {
  TClientDataSet cds;
  cds.AddFieldDef({.name = "NOME", .type = TFieldType::ftString, .size = 20});
  cds.AddFieldDef({.name = "QTD", .type = TFieldType::ftInteger});
  cds.AddFieldDef({.name = "DOBRO", .type = TFieldType::ftInteger, .calculated = true});
  cds.CreateDataSet();
  for (auto [nome, qtd] : {std::pair{"banana", 3}, {"Abacate", 1}, {"CAQUI", 2}, {"", 5}, {"abacate", 4}}) {
    cds.Append();
    if (*nome) cds.FieldByName("NOME").SetAsString(nome);
    cds.FieldByName("QTD").SetAsInteger(qtd);
    cds.Post();
  }
  ASSERT_TRUE(cds.Locate("QTD", Variant(int64_t{2})));
  TDataSource ds(&cds);
  Recorder link;
  link.SetDataSource(&ds);
  link.Take();
  auto order = [&] {
    std::string out;
    for (int r = 0; r < cds.RecordCount(); ++r) cds.ReadDisplayRow(r, [&] { out += cds.FieldByName("QTD").AsString(); });
    return out;
  };
  cds.SetIndexFieldNames("NOME");
  EXPECT_EQ(order(), "51432");  // null first, then without regard to case (capitals first among equals)
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "CAQUI");
  EXPECT_EQ(cds.RecNo(), 5);
  EXPECT_EQ(link.Take(), "changed");
  cds.SetIndexFieldNames("QTD");
  EXPECT_EQ(order(), "12345");
  EXPECT_THROW(cds.SetIndexFieldNames("DOBRO"), EDatabaseError);
  EXPECT_THROW(cds.SetIndexFieldNames("NADA"), EDatabaseError);
  EXPECT_EQ(cds.IndexFieldNames(), "QTD");
  // A new packet is ordered as well.
  std::string packet = cds.XMLData();
  cds.SetIndexFieldNames("NOME");
  cds.SetXMLData(packet);
  EXPECT_EQ(order(), "51432");
}

class RefreshTest : public datatest::DatabaseSuite {};

TEST_F(RefreshTest, RefreshReadsTheRowsAgainAndKeepsTheRowNumber) {
  for (int code : {901, 902, 903})
    con_.Execute("insert into SITUACAO (SIT_CODIGO, SIT_DESCRICAO) values (?, ?)",
                 {{TFieldType::ftInteger, Variant(int64_t{code})}, {TFieldType::ftString, Variant(std::string("S"))}},
                 false);
  TSQLQuery q(con_);
  q.SetSQL("select SIT_CODIGO, SIT_DESCRICAO from SITUACAO order by SIT_CODIGO");
  TDataSetProvider dsp(q);
  TClientDataSet cds;
  cds.SetProvider(&dsp);
  cds.Open();
  ASSERT_GE(cds.RecordCount(), 2);
  cds.SetRecNo(2);
  int code = cds.FieldByName("SIT_CODIGO").AsInteger();
  TDataSource ds(&cds);
  Recorder link;
  link.SetDataSource(&ds);
  link.Take();
  con_.Execute("update SITUACAO set SIT_DESCRICAO = ? where SIT_CODIGO = ?",
               {{TFieldType::ftString, Variant(std::string("MUDOU"))}, {TFieldType::ftInteger, Variant(int64_t{code})}},
               false);
  cds.Refresh();
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(cds.FieldByName("SIT_DESCRICAO").AsString(), "MUDOU");
  EXPECT_EQ(link.Take(), "changed");

  cds.Edit();
  cds.FieldByName("SIT_DESCRICAO").SetAsString("PENDENTE DE GRAVAÇÃO");
  cds.Post();
  try {
    cds.Refresh();
    FAIL() << "refresh with pending changes";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Must apply updates before refreshing data");
  }
  EXPECT_EQ(cds.FieldByName("SIT_DESCRICAO").AsString(), "PENDENTE DE GRAVAÇÃO");

  q.Open();
  EXPECT_NO_THROW(q.Refresh());
  TClientDataSet memory;
  MakeRows(memory, 1);
  EXPECT_THROW(memory.Refresh(), EDatabaseError);
}

}  // namespace
