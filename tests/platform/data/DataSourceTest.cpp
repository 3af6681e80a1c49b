// Data sources and links: what a dataset tells its controls, reading other rows without moving,
// and Refresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// A link whose reaction frees another link, or binds a new one, to the same source: the one freed is
// not told (nothing reads it once gone), the new one is told from the next event on; a source freed by
// another source's reaction likewise.
TEST(DataSource, LinksAndSourcesThatComeOrGoWhileOthersReactAreToldOnlyWhileThere) {
  TClientDataSet cds;
  MakeRows(cds, 3);
  struct Reacting : Recorder {
    std::function<void()> onScroll;
    void DataSetScrolled() override {
      Recorder::DataSetScrolled();
      if (onScroll) onScroll();
    }
  };
  for (size_t count : {size_t{2}, size_t{3}, size_t{20}}) {  // a short list and one longer than the copy on the stack
    SCOPED_TRACE(count);
    TDataSource ds(&cds);
    std::vector<std::unique_ptr<Reacting>> links;
    for (size_t i = 0; i < count; ++i) {
      links.push_back(std::make_unique<Reacting>());
      links.back()->SetDataSource(&ds);
      links.back()->Take();
    }
    auto late = std::make_unique<Reacting>();
    links.front()->onScroll = [&] {
      links.back().reset();  // the last one goes before its turn
      if (!late->DataSource()) late->SetDataSource(&ds);
    };
    cds.Next();
    EXPECT_EQ(links.front()->Take(), "scroll");
    for (size_t i = 1; i + 1 < count; ++i) EXPECT_EQ(links[i]->Take(), "scroll");
    EXPECT_EQ(late->Take(), "active");  // bound now: it reads everything, not this scroll
    links.front()->onScroll = nullptr;
    cds.Next();
    EXPECT_EQ(late->Take(), "scroll");
    links.clear();
    late.reset();
    cds.First();
  }

  // A source freed by the reaction of another one to the same dataset is not told.
  auto first = std::make_unique<TDataSource>(&cds);
  auto second = std::make_unique<TDataSource>(&cds);
  int secondTold = 0;
  first->OnDataChange = [&](TDataSource*, TField*) { second.reset(); };
  second->OnDataChange = [&](TDataSource*, TField*) { ++secondTold; };
  cds.Next();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondTold, 0);
  cds.Next();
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

// A dataset opened again on the same columns (a look-up run for every item) keeps its fields, as
// persistent fields stay: what is bound to them goes on working, and the checks and formats set on them
// after the first open stay as a rebuild would give them. Other columns build the fields again, by name.
TEST(DataSource, OpeningAgainOnTheSameColumnsKeepsTheFieldsAndWhatIsBoundToThem) {
  TClientDataSet cds;
  MakeRows(cds, 2);
  const std::string packet = cds.XMLData();
  std::vector<std::string> checked;
  cds.FieldByName("NOME").OnValidate = [&](TField& f) { checked.push_back(f.AsString()); };
  cds.FieldByName("ID").OnGetText = [](TField& f, std::string& text, bool) { text = "#" + f.AsString(); };
  cds.FieldByName("DOBRO").SetDisplayFormat("000");
  cds.FieldByName("NOME").SetRequired(true);
  cds.FieldByName("ID").SetRequired(false);  // the column says required: the next open says so again
  TDataSource ds(&cds);
  TFieldDataLink link;
  int shown = 0;
  link.OnDataChange = [&] { ++shown; };
  link.SetDataSource(&ds);
  link.SetFieldName("nome");

  TField* id = &cds.FieldByName("ID");
  TField* nome = &cds.FieldByName("NOME");
  TField* dobro = &cds.FieldByName("DOBRO");
  shown = 0;
  cds.SetXMLData(packet);
  EXPECT_EQ(&cds.FieldByName("id"), id);
  EXPECT_EQ(&cds.FieldByName("NOME"), nome);
  EXPECT_EQ(&cds.FieldByName("Dobro"), dobro);
  EXPECT_EQ(link.Field(), nome);
  EXPECT_GT(shown, 0);
  EXPECT_EQ(cds.FieldCount(), 3);
  EXPECT_EQ(dobro->Index(), 2);
  EXPECT_EQ(id->DisplayText(), "#1");
  EXPECT_EQ(dobro->DisplayText(), "002");
  EXPECT_TRUE(nome->Required());
  EXPECT_TRUE(id->Required());
  cds.Edit();
  nome->SetAsString("outra");
  EXPECT_EQ(checked, std::vector<std::string>{"outra"});
  nome->Clear();
  EXPECT_THROW(cds.Post(), EDatabaseError);  // required, as set on the field
  cds.Cancel();
  cds.Next();
  EXPECT_EQ(dobro->AsInteger(), 4);

  // Other columns: the fields are built again, keeping the events and checks of the same names.
  TClientDataSet other;
  other.AddFieldDef({.name = "NOME", .type = TFieldType::ftString, .size = 40});
  other.AddFieldDef({.name = "ID", .type = TFieldType::ftLargeint});
  other.CreateDataSet();
  other.Append();
  other.FieldByName("NOME").SetAsString("trocada");
  other.FieldByName("ID").SetAsLargeInt(7);
  other.Post();
  cds.SetXMLData(other.XMLData());
  ASSERT_EQ(cds.FieldCount(), 3);
  EXPECT_EQ(cds.Fields(0).FieldName(), "NOME");
  EXPECT_EQ(cds.Fields(1).DataType(), TFieldType::ftLargeint);
  EXPECT_EQ(cds.Fields(2).FieldName(), "DOBRO");
  EXPECT_EQ(cds.FieldByName("ID").DisplayText(), "#7");
  EXPECT_EQ(cds.FieldByName("DOBRO").DisplayText(), "014");
  EXPECT_EQ(link.Field(), &cds.FieldByName("NOME"));
  EXPECT_TRUE(cds.FieldByName("NOME").Required());
  EXPECT_TRUE(cds.FieldByName("ID").Required());  // a check once on a field stays with its name
}

// Names match without regard to the case of ASCII letters only, as the design's UpperCase compares them.
TEST(DataSource, FieldNamesMatchWithoutRegardToTheCaseOfAsciiLetters) {
  TClientDataSet cds;
  for (const char* name : {"PRO_CODIGO", "AÇÃO", "X1", "ISA_PERCACRESC_ITEM_DA_VENDA"})
    cds.AddFieldDef({.name = name, .type = TFieldType::ftString, .size = 10});
  cds.CreateDataSet();
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {
      {"pro_codigo", "PRO_CODIGO"}, {"Pro_Codigo", "PRO_CODIGO"}, {"PRO_CODIGO ", nullptr}, {"PRO_CODIG", nullptr},
      {"aÇÃo", "AÇÃO"},             {"açÃo", nullptr},            {"x1", "X1"},              {"x2", nullptr},
      {"isa_percacresc_item_da_venda", "ISA_PERCACRESC_ITEM_DA_VENDA"}, {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TField* f = cds.FindField(c.name);
    if (c.found != nullptr) {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->FieldName(), c.found);
    } else {
      EXPECT_EQ(f, nullptr);
    }
  }
  cds.Close();
  EXPECT_THROW(cds.AddFieldDef({.name = "x1"}), EDatabaseError);  // a second X1
  EXPECT_NO_THROW(cds.AddFieldDef({.name = "x1 "}));
}

// The texts of numbers are remembered per field (a grid reads the same cells for every item): what is
// shown is always what formatting the value now gives, whatever the field showed before, also after its
// display format, the number separators or its OnGetText changed, and for more values than it keeps.
TEST(DataSource, NumbersShowWhatFormattingTheirValueGivesNow) {
  namespace rtl = platform::rtl;
  TClientDataSet cds;
  cds.AddFieldDef({.name = "VALOR", .type = TFieldType::ftBCD, .scale = 4, .displayFormat = "###,##0.00"});
  cds.AddFieldDef({.name = "SIMPLES", .type = TFieldType::ftBCD, .scale = 4});
  cds.AddFieldDef({.name = "QTD", .type = TFieldType::ftFloat, .displayFormat = "0.000"});
  cds.AddFieldDef({.name = "NUM", .type = TFieldType::ftInteger, .displayFormat = "0000"});
  cds.CreateDataSet();
  std::vector<int64_t> raws;
  for (int i = 0; i < 300; ++i) raws.push_back((i % 2 ? -1 : 1) * (int64_t{i} * 123457 % 99999999));
  raws.push_back(0);
  for (int64_t raw : raws) {
    cds.Append();
    cds.FieldByName("VALOR").SetAsCurrency(rtl::Currency::FromRaw(raw));
    cds.FieldByName("SIMPLES").SetAsCurrency(rtl::Currency::FromRaw(raw));
    cds.FieldByName("QTD").SetAsFloat(raw == 0 ? -0.0 : static_cast<double>(raw) / 1000.0);
    cds.FieldByName("NUM").SetAsInteger(static_cast<int>(raw % 100000));
    cds.Post();
  }
  cds.Append();  // a row of nulls
  cds.Post();
  TField& valor = cds.FieldByName("VALOR");
  TField& simples = cds.FieldByName("SIMPLES");
  TField& qtd = cds.FieldByName("QTD");
  TField& num = cds.FieldByName("NUM");
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int pass = 0; pass < 2; ++pass)  // the second pass reads what the first one left
      for (int row = 0; row < cds.RecordCount(); ++row)
        cds.ReadDisplayRow(row, [&] {
          SCOPED_TRACE(row);
          // OnGetText gets the plain text; without it the display format applies.
          std::string v = valor.IsNull() || valor.DisplayFormat().empty() || valor.OnGetText
                              ? valor.AsString()
                              : rtl::FormatCurr(valor.DisplayFormat(), valor.AsCurrency());
          if (valor.OnGetText) valor.OnGetText(valor, v, true);
          ASSERT_EQ(valor.DisplayText(), v);
          ASSERT_EQ(simples.DisplayText(), simples.IsNull() ? "" : rtl::CurrToStr(simples.AsCurrency()));
          ASSERT_EQ(qtd.DisplayText(), qtd.IsNull() ? "" : rtl::FormatFloat(qtd.DisplayFormat(), qtd.AsFloat()));
          ASSERT_EQ(num.DisplayText(), num.IsNull() ? "" : rtl::FormatFloat(num.DisplayFormat(), num.AsFloat()));
        });
  };
  check("as declared");
  EXPECT_EQ(simples.DisplayText(), "");  // the current row stays the row of nulls
  cds.First();
  EXPECT_EQ(valor.DisplayText(), "0,00");
  valor.SetDisplayFormat("0.0000");
  qtd.SetDisplayFormat("#,##0.0");
  check("other formats");
  rtl::TFormatSettings saved = rtl::FormatSettings;
  rtl::FormatSettings.DecimalSeparator = '.';
  rtl::FormatSettings.ThousandSeparator = ',';
  check("other separators");
  rtl::FormatSettings = saved;
  check("separators back");
  valor.OnGetText = [](TField&, std::string& text, bool) { text = "R$ " + text; };
  check("OnGetText set");
  valor.OnGetText = nullptr;
  valor.SetDisplayFormat("");
  check("no format");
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
