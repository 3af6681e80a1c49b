/*
 * Checks client-side datasets over a real SQL database and over XML table files. In the database
 * tests rows are typed into a header dataset and its nested items, one apply on the header sends
 * both through their providers, and the written keys and values come back into the rows. The tests
 * then compare the dataset, its pending change count and the tables read with separate queries.
 * The remaining tests need no database: they build datasets in memory, save and load them as files
 * or XML text, and feed in broken contents. The database tests share reference rows inserted once
 * for the suite, so they count rows by their own sale number or against a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/data/ClientDataSet.h"
#include "platform/data/TableFiles.h"
#include "tests/platform/data/DataTestSupport.h"
#include "tests/platform/data/RowStampWatch.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/Raises.h"

using namespace platform::data;
using platform::rtl::Currency;

namespace {

// A sale header with its items nested, as the sales module reads them.
class SaleDataSets {
 public:
  // The order set up here matters: the items provider is joined to the header's provider under the
  // name "qrItsa", and the items dataset then takes its rows from the header's field of that same
  // name, so the two strings must stay equal. The items dataset has no provider of its own; its
  // changes travel with the header's apply.
  explicit SaleDataSets(TSQLConnection& con) : qrSaia(con), qrItsa(con), dspSaia(qrSaia), dspItsa(qrItsa) {
    qrSaia.SetSQL("select SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, SDA_HORA, NAF_CFOP, "
                  "SDA_OBS, SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = :SDA_NUMERO");
    qrItsa.SetSQL("select I.SDA_NUMERO, I.ISA_NUMERO, I.PRO_CODIGO, I.ISA_QTDE, I.ISA_PRECO, I.ISA_TOTAL, I.NAF_CFOP, "
                  "I.ICM_CODIGO, P.PRO_DESCRICAO from ITENS_SDA I join PRODUTOS P on P.PRO_CODIGO = I.PRO_CODIGO "
                  "where I.SDA_NUMERO = :SDA_NUMERO order by I.ISA_NUMERO");
    // Rows are typed with -1 in these two columns. The apply puts numbers from the generators
    // there, and the tests read the final keys back from the rows.
    dspSaia.SetKeyGenerator("SDA_NUMERO", "GEN_NUMEROSDA");
    dspItsa.SetKeyGenerator("ISA_NUMERO", "GEN_NUMEROISA");
    dspSaia.AddDetail("qrItsa", dspItsa);
    cdsSaia.SetProvider(&dspSaia);
    cdsItsa.SetDataSetField(cdsSaia, "qrItsa");
    // The handler leaves the action argument as it got it and just keeps the text, so a test can
    // tell why a row was refused. It captures this, which ties the dataset's handler to the
    // address of this object.
    cdsSaia.OnReconcileError = [this](TClientDataSet&, const EReconcileError& e, TUpdateKind, TReconcileAction&) {
      messages.push_back(e.Message());
    };
  }

  // Closes first, so one object can be opened again and again with another number. The parameter
  // has to be set before the header opens, and the items come last because their rows belong to
  // the header row. The tests pass 0 to begin with no sale, since the numbers given by the apply
  // are above zero.
  void Open(int number) {
    cdsSaia.Close();
    cdsSaia.ParamByName("SDA_NUMERO").SetAsInteger(number);
    cdsSaia.Open();
    cdsItsa.Open();
  }

  // Posts one header row and leaves it pending. It must run before AddItem, whose rows nest under
  // this one. Client 1 and store 1 are rows that the suite inserts, and SDA_TOTAL is left unset so
  // that the total read back later cannot come from here.
  void NewSale() {
    cdsSaia.Append();
    cdsSaia.FieldByName("SDA_NUMERO").SetAsInteger(-1);
    cdsSaia.FieldByName("CLI_CODIGO").SetAsInteger(1);
    cdsSaia.FieldByName("SIT_CODIGO").SetAsInteger(1);
    cdsSaia.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    cdsSaia.FieldByName("USU_CODIGO").SetAsInteger(1);
    cdsSaia.FieldByName("SDA_DATA").SetAsString("21/12/2026");
    cdsSaia.FieldByName("SDA_HORA").SetAsString("10:30:00");
    cdsSaia.FieldByName("NAF_CFOP").SetAsInteger(5102);
    cdsSaia.Post();
  }

  // Appends and posts one item of quantity 2. The price is text with a decimal comma, and the
  // total is worked out from the price field after it has taken the text: "12,90" gives 12.90 * 2
  // = 25.80. With withCfop false NAF_CFOP stays null, which the dataset accepts on Post and the
  // table refuses on apply.
  void AddItem(const std::string& product, const char* price, bool withCfop = true) {
    cdsItsa.Append();
    cdsItsa.FieldByName("SDA_NUMERO").SetAsInteger(-1);
    cdsItsa.FieldByName("ISA_NUMERO").SetAsInteger(-1);
    cdsItsa.FieldByName("PRO_CODIGO").SetAsString(product);
    cdsItsa.FieldByName("ISA_QTDE").SetAsInteger(2);
    cdsItsa.FieldByName("ISA_PRECO").SetAsString(price);
    cdsItsa.FieldByName("ISA_TOTAL").SetAsCurrency(cdsItsa.FieldByName("ISA_PRECO").AsCurrency() * Currency(2));
    if (withCfop) cdsItsa.FieldByName("NAF_CFOP").SetAsInteger(5102);
    cdsItsa.FieldByName("ICM_CODIGO").SetAsInteger(0);
    cdsItsa.Post();
  }

  // Keep this declaration order. Members are built in it and destroyed in reverse, so the queries
  // exist before the providers made from them, and the datasets go away before the providers they
  // point to.
  TSQLQuery qrSaia, qrItsa;
  TDataSetProvider dspSaia, dspItsa;
  TClientDataSet cdsSaia, cdsItsa;
  std::vector<std::string> messages;
};

class ClientDataSetTest : public datatest::DatabaseSuite {
 protected:
  // The base's set-up has to run first, as it comes before the use of DatabasePath(). The inserts
  // then go in order of reference: the municipality before the store that names it. The connection
  // is local, so it ends with this function.
  static void SetUpTestSuite() {
    DatabaseSuite::SetUpTestSuite();
    TSQLConnection con;
    con.SetDatabase(DatabasePath());
    con.Open();
    for (const char* sql : {
             "insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME) values (2304400, 'Fortaleza')",
             "insert into LOJAS (LOJ_CODIGO, LOJ_NOME, MUN_CODIGO) values (1, 'Loja Centro', 2304400)",
             "insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_FONE) values (1, 'CONSUMIDOR', '8532000000')",
             "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values ('1001', 'Café torrado 500 g')",
             "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO) values ('1002', 'Açúcar cristal 1 kg')",
         })
      con.ExecuteDirect(sql);
  }

  // Gives the first column of the first row as a 64-bit integer, so it serves for sums and single
  // values as well as counts. The statement must return a row; a fractional column needs a cast or
  // a scale in the SQL first.
  int64_t Count(const std::string& sql) {
    TSQLQuery q(con_);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }
};

// Follows one sale from typing to deletion: keys given at the apply, the total read back, an
// unposted edit sent, and the items gone with their header.
TEST_F(ClientDataSetTest, HeaderAndItemsTakeGeneratorKeysInOneApply) {
  SaleDataSets s(con_);
  s.Open(0);
  s.NewSale();
  s.AddItem("1001", "12,90");
  s.AddItem("1002", "4,5");
  // One header plus two items: the header dataset counts the nested rows' changes as its own.
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 3);
  ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0) << (s.messages.empty() ? "" : s.messages[0]);
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 0);
  int number = s.cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  EXPECT_GT(number, 0);
  s.cdsItsa.First();
  // The items were typed with -1 as their sale number, so this holds just if the header's new key
  // was carried down to them before they were written.
  EXPECT_EQ(s.cdsItsa.FieldByName("SDA_NUMERO").AsInteger(), number);
  int firstItem = s.cdsItsa.FieldByName("ISA_NUMERO").AsInteger();
  s.cdsItsa.Next();
  EXPECT_EQ(s.cdsItsa.FieldByName("ISA_NUMERO").AsInteger(), firstItem + 1);

  // Read back through a fresh dataset: the header total comes from the items trigger.
  SaleDataSets again(con_);
  again.Open(number);
  ASSERT_EQ(again.cdsSaia.RecordCount(), 1);
  // 2 * 12.90 + 2 * 4.50 = 34.80, and a raw Currency counts ten-thousandths, hence 348000.
  EXPECT_EQ(again.cdsSaia.FieldByName("SDA_TOTAL").AsCurrency(), Currency::FromRaw(348000));
  EXPECT_EQ(again.cdsItsa.RecordCount(), 2);
  // The description comes from the join with PRODUTOS. AddItem does not fill it, so the reread is
  // what brings it in.
  EXPECT_EQ(again.cdsItsa.FieldByName("PRO_DESCRICAO").AsString(), "Café torrado 500 g");

  // An item edited and not yet posted is applied too; deleting the header deletes its items first.
  again.cdsItsa.Edit();
  again.cdsItsa.FieldByName("ISA_QTDE").SetAsInteger(3);
  ASSERT_EQ(again.cdsSaia.ApplyUpdates(0), 0);
  EXPECT_EQ(Count("select ISA_QTDE from ITENS_SDA where SDA_NUMERO = " + std::to_string(number) + " and ISA_NUMERO = " +
                  std::to_string(firstItem)),
            3);
  again.cdsSaia.Delete();
  ASSERT_EQ(again.cdsSaia.ApplyUpdates(0), 0) << (again.messages.empty() ? "" : again.messages[0]);
  EXPECT_EQ(Count("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(number)), 0);
  EXPECT_EQ(Count("select count(*) from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(number)), 0);
}

// Rows of one apply, and of the next one, write each the columns they fill: a null column is left out
// (the table's default), whatever the rows before it filled. A sale opened empty has the items' columns
// of the items' query as it is now.
TEST_F(ClientDataSetTest, EachInsertedRowWritesTheColumnsItFills) {
  SaleDataSets s(con_);
  s.Open(0);
  EXPECT_EQ(s.cdsItsa.FindField("ISA_DESCONTO"), nullptr);
  // The new SQL is set while the datasets are open on the old one. It takes effect at the next
  // Open below, which is where ISA_DESCONTO must appear for the loop to find the field.
  s.qrItsa.SetSQL("select I.SDA_NUMERO, I.ISA_NUMERO, I.PRO_CODIGO, I.ISA_QTDE, I.ISA_PRECO, I.ISA_TOTAL, I.ISA_DESCONTO, "
                  "I.NAF_CFOP, I.ICM_CODIGO, P.PRO_DESCRICAO from ITENS_SDA I join PRODUTOS P on P.PRO_CODIGO = "
                  "I.PRO_CODIGO where I.SDA_NUMERO = :SDA_NUMERO order by I.ISA_NUMERO");
  // ISA_TOTAL and ISA_DESCONTO of each item (-1: null); the table's default for both is 0.
  const std::vector<std::vector<std::pair<int, int>>> sales = {
      {{5, -1}, {-1, 1}, {7, 2}, {-1, -1}, {9, -1}},
      {{-1, 3}, {4, -1}, {4, -1}},
  };
  // Two sales go through the same providers, and neighbouring items fill different columns: {5,
  // -1} a total alone, {-1, 1} a discount alone, {7, 2} both, {-1, -1} neither. An insert
  // statement reused from an earlier row with another set of columns would put a null or a wrong
  // value in the table.
  for (const auto& items : sales) {
    s.Open(0);
    s.NewSale();
    for (auto [total, desconto] : items) {
      s.AddItem("1001", "1");
      s.cdsItsa.Edit();
      // AddItem has already put 2 * 1 = 2 in ISA_TOTAL, so a null total must be cleared
      // explicitly. ISA_DESCONTO is not touched by AddItem and needs no clearing.
      if (total < 0) s.cdsItsa.FieldByName("ISA_TOTAL").Clear();
      else s.cdsItsa.FieldByName("ISA_TOTAL").SetAsInteger(total);
      if (desconto >= 0) s.cdsItsa.FieldByName("ISA_DESCONTO").SetAsInteger(desconto);
      s.cdsItsa.Post();
    }
    ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0) << (s.messages.empty() ? "" : s.messages[0]);
    TSQLQuery q(con_);
    q.SetSQL("select ISA_TOTAL, ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = " +
             std::to_string(s.cdsSaia.FieldByName("SDA_NUMERO").AsLargeInt()) + " order by ISA_NUMERO");
    q.Open();
    ASSERT_EQ(q.RecordCount(), static_cast<int>(items.size()));
    for (auto [total, desconto] : items) {
      // A column left out shows the table's default, so the -1 that marks null becomes 0 through
      // max, while a given value such as 7 is expected unchanged.
      EXPECT_EQ(q.Fields(0).AsInteger(), std::max(total, 0)) << "item " << q.RecNo();
      EXPECT_EQ(q.Fields(1).AsInteger(), std::max(desconto, 0)) << "item " << q.RecNo();
      q.Next();
    }
  }
}

// Every way the rows' values change gives the changed rows new stamps, and an item appended leaves
// the other rows' stamps as they were: appended (and given up while typed), the keys and the values the
// apply wrote merged back, values the server holds set on a row, an edit posted or given up, a row
// inserted before the others, deleted, the changes undone, rows read again, sorted.
TEST_F(ClientDataSetTest, EveryChangeOfARowsValuesGivesTheRowANewStamp) {
  SaleDataSets s(con_);
  // Changes the code on its way to the server: the item is typed with 5102 and written with 5405.
  // The merge after the apply therefore alters the row's values, and the last checks can see that
  // it happened.
  s.dspItsa.BeforeUpdateRecord = [](TUpdateKind kind, TUpdateRow& row) {
    if (kind == TUpdateKind::ukInsert) row.SetValue("NAF_CFOP", Variant(int64_t{5405}));
  };
  s.Open(0);
  s.NewSale();
  // The watches start once the header row is posted and before any item exists, so the first item
  // already counts as one new stamp.
  datatest::RowStampWatch items(s.cdsItsa), header(s.cdsSaia);
  // Leaves the row in edit on purpose. A following Post or Cancel must end it, which lets the
  // steps below tell a value being typed (no new stamp) from a posted one (one new stamp).
  const auto edit = [&s](const char* field, const Variant& value) {
    s.cdsItsa.Edit();
    s.cdsItsa.FieldByName(field).SetValue(value);
  };
  // The steps build on each other and cannot be reordered: "posted" ends the edit begun by the
  // step before it, and "written" expects 2 because the third item was given up and two posted
  // items remain to be merged.
  struct Step {
    const char* what;
    std::function<void()> change;
    int fresh;  // rows shown with a new stamp (-1: any number)
  } steps[] = {
      {"an item", [&] { s.AddItem("1001", "12,90"); }, 1},
      {"another item", [&] { s.AddItem("1002", "4,5"); }, 1},
      {"an item being typed", [&] { s.cdsItsa.Append(); s.cdsItsa.FieldByName("PRO_CODIGO").SetAsString("1001"); }, 0},
      {"given up", [&] { s.cdsItsa.Cancel(); }, 0},
      {"written", [&] { ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0); }, 2},
      {"the server's values", [&] { s.cdsItsa.SetServerValues({{"PRO_DESCRICAO", Variant(std::string("CAFE"))}}); }, 1},
      {"an edit", [&] { edit("ISA_QTDE", Variant(int64_t{3})); }, 0},
      {"posted", [&] { s.cdsItsa.Post(); }, 1},
      {"an edit given up", [&] { edit("ISA_QTDE", Variant(int64_t{4})); s.cdsItsa.Cancel(); }, 0},
      {"a row inserted first", [&] { s.cdsItsa.First(); s.cdsItsa.Insert(); s.cdsItsa.FieldByName("ISA_QTDE").SetAsInteger(9); s.cdsItsa.Post(); }, 1},
      {"a row deleted", [&] { s.cdsItsa.Last(); s.cdsItsa.Delete(); }, 0},
      {"undone", [&] { s.cdsSaia.CancelUpdates(); }, -1},
      {"sorted", [&] { s.cdsItsa.SetIndexFieldNames("PRO_CODIGO"); }, 0},
      {"opened again", [&] { s.Open(s.cdsSaia.FieldByName("SDA_NUMERO").AsInteger()); }, 2},
      {"read again", [&] { s.cdsSaia.Refresh(); }, 2},
  };
  // Takes the starting point of both watches, so that the first step is compared with the state
  // before it.
  items.Check("opened");
  header.Check("opened");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const int fresh = items.Check(step.what);
    // A negative number skips the comparison. The undo step uses it, as it takes back an edit, an
    // insertion and a deletion together.
    if (step.fresh >= 0) {
      EXPECT_EQ(fresh, step.fresh);
    }
    header.Check(step.what);
  }
  // The item's values as written and merged, and as undone.
  s.cdsItsa.First();
  // The rows were last read from the server, so these are the written values. Quantity 2 shows
  // that none of the typed 3, 4 and 9 reached the table, and 5405 is the code set by the handler.
  EXPECT_EQ(s.cdsItsa.FieldByName("PRO_CODIGO").AsString(), "1001");
  EXPECT_EQ(s.cdsItsa.FieldByName("NAF_CFOP").AsInteger(), 5405);
  EXPECT_EQ(s.cdsItsa.FieldByName("ISA_QTDE").AsInteger(), 2);
  EXPECT_GT(s.cdsItsa.FieldByName("ISA_NUMERO").AsInteger(), 0);
}

// One bad item out of a header and two items must undo the whole apply, yet leave the typed rows
// ready to be corrected and sent again.
TEST_F(ClientDataSetTest, FailingItemWritesNothingAndKeepsTheDelta) {
  int64_t before = Count("select count(*) from SAIDAS_APOIO");
  SaleDataSets s(con_);
  s.Open(0);
  s.NewSale();
  s.AddItem("1001", "1");
  s.AddItem("1002", "2", /*withCfop=*/false);  // NAF_CFOP is required by the table
  // The result is the number of refused rows. The header and the first item were acceptable, so
  // the unchanged sale count below shows that they were rolled back with the second item.
  EXPECT_EQ(s.cdsSaia.ApplyUpdates(0), 1);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].find("NAF_CFOP"), std::string::npos) << s.messages[0];
  EXPECT_EQ(Count("select count(*) from SAIDAS_APOIO"), before);
  // Still one header and two items pending. The key is -1 again as well: a number taken by a
  // failed apply does not stay in the row.
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 3);
  EXPECT_EQ(s.cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), -1);

  // Mended, the same delta applies.
  s.cdsItsa.Last();
  s.cdsItsa.Edit();
  s.cdsItsa.FieldByName("NAF_CFOP").SetAsInteger(5102);
  s.cdsItsa.Post();
  EXPECT_EQ(s.cdsSaia.ApplyUpdates(0), 0);
  EXPECT_EQ(Count("select count(*) from SAIDAS_APOIO"), before + 1);
}

TEST_F(ClientDataSetTest, UpdateWritesOnlyChangedColumnsAndReconcileKeepsTheServersMessage) {
  TSQLQuery qrClie(con_);
  qrClie.SetSQL("select CLI_CODIGO, CLI_NOME, CLI_FONE, MUN_CODIGO from CLIENTES where CLI_CODIGO = 1");
  TDataSetProvider dsp(qrClie);
  TClientDataSet cds;
  cds.SetProvider(&dsp);
  std::vector<std::string> messages;
  // The same handler is given to the users' dataset further down, so the message list and the
  // expected update kind cover both. The later delete must succeed, as an error there would arrive
  // with another kind.
  cds.OnReconcileError = [&](TClientDataSet&, const EReconcileError& e, TUpdateKind kind, TReconcileAction&) {
    EXPECT_EQ(kind, TUpdateKind::ukModify);
    messages.push_back(e.Message());
  };
  cds.Open();

  // Another terminal changes the phone after we read the row.
  TSQLConnection other;
  other.SetDatabase(DatabasePath());
  other.Open();
  other.ExecuteDirect("update CLIENTES set CLI_FONE = '8599999999' where CLI_CODIGO = 1");

  cds.Edit();
  cds.FieldByName("CLI_NOME").SetAsString("CONSUMIDOR FINAL");
  cds.Post();
  // Succeeds although the phone in the table no longer matches the one read, so the row is not
  // looked up by that old value. Writing the name alone is what lets 8599999999 survive; an update
  // of the full row would have put the old phone back.
  ASSERT_EQ(cds.ApplyUpdates(0), 0);
  TSQLQuery q(con_);
  q.SetSQL("select CLI_NOME, CLI_FONE from CLIENTES where CLI_CODIGO = 1");
  q.Open();
  EXPECT_EQ(q.FieldByName("CLI_NOME").AsString(), "CONSUMIDOR FINAL");
  EXPECT_EQ(q.FieldByName("CLI_FONE").AsString(), "8599999999");

  // A value the server refuses: the change stays pending with the server's text.
  TSQLQuery qrUsua(con_);
  qrUsua.SetSQL("select USU_CODIGO, USU_APELIDO, LOJ_CODIGO from USUARIOS where USU_CODIGO = :USU_CODIGO");
  con_.ExecuteDirect("insert into USUARIOS (USU_CODIGO, USU_APELIDO, LOJ_CODIGO) values (5, 'ANA', 1)");
  TDataSetProvider dspUsua(qrUsua);
  TClientDataSet cdsUsua;
  cdsUsua.SetProvider(&dspUsua);
  cdsUsua.OnReconcileError = cds.OnReconcileError;
  cdsUsua.ParamByName("USU_CODIGO").SetAsInteger(5);
  cdsUsua.Open();
  cdsUsua.Edit();
  // No store 99 exists, so the foreign key refuses the update on the server while the dataset
  // itself accepts the value on Post.
  cdsUsua.FieldByName("LOJ_CODIGO").SetAsInteger(99);
  cdsUsua.Post();
  EXPECT_EQ(cdsUsua.ApplyUpdates(0), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("FOREIGN KEY"), std::string::npos) << messages[0];
  // After a refusal the row keeps three things: the pending change, the typed 99 and the old value
  // 1. CancelUpdates below relies on the old value to restore the store.
  EXPECT_EQ(cdsUsua.ChangeCount(), 1);
  EXPECT_EQ(cdsUsua.FieldByName("LOJ_CODIGO").AsInteger(), 99);
  EXPECT_EQ(cdsUsua.FieldByName("LOJ_CODIGO").OldValue(), Variant(int64_t{1}));

  cdsUsua.CancelUpdates();
  EXPECT_EQ(cdsUsua.FieldByName("LOJ_CODIGO").AsInteger(), 1);
  cdsUsua.Delete();
  EXPECT_EQ(cdsUsua.ApplyUpdates(0), 0);
  EXPECT_EQ(Count("select count(*) from USUARIOS where USU_CODIGO = 5"), 0);
}

// An apply normally ends its own transaction. When the caller already has one open, the outcome
// must be left to the caller.
TEST_F(ClientDataSetTest, ApplyInsideAnOpenTransactionJoinsIt) {
  TSQLQuery q(con_);
  q.SetSQL("select SIT_CODIGO, SIT_DESCRICAO from SITUACAO where SIT_CODIGO >= 100");
  TDataSetProvider dsp(q);
  TClientDataSet cds;
  cds.SetProvider(&dsp);
  cds.Open();
  // Has to be started before ApplyUpdates. If the apply committed by itself, the rollback below
  // would come too late and the count would be 1.
  auto tx = con_.StartTransaction();
  cds.Append();
  cds.FieldByName("SIT_CODIGO").SetAsInteger(100);
  cds.FieldByName("SIT_DESCRICAO").SetAsString("TESTE");
  cds.Post();
  EXPECT_EQ(cds.ApplyUpdates(0), 0);
  tx->Rollback();
  EXPECT_EQ(Count("select count(*) from SITUACAO where SIT_CODIGO = 100"), 0);
}

// A handler may write an inserted row itself, by the provider's own insert of it, and mark it applied:
// the provider then writes nothing of it, what the handler set goes back to the row, and what the
// handler raises refuses the row. A changed row marked applied is not written either.
TEST_F(ClientDataSetTest, ARowItsHandlerWritesIsNotWrittenByTheProvider) {
  SaleDataSets s(con_);
  s.Open(0);
  s.NewSale();
  s.AddItem("1001", "12,90");
  s.AddItem("1002", "4,5");
  std::vector<TInsertStatement> written;
  // ASSERT_EQ works here because the lambda returns nothing; on failure it leaves the handler, not
  // the test. Product 1002 returns early, so one apply has an item written by the handler and an
  // item written by the provider.
  s.dspItsa.BeforeUpdateRecord = [&](TUpdateKind kind, TUpdateRow& row) {
    ASSERT_EQ(kind, TUpdateKind::ukInsert);
    if (row.Value("PRO_CODIGO") != Variant(std::string("1001"))) return;
    // Must come before Insert(), which builds the statement from the row's values at that moment.
    // The value 30 differs from the typed 25.80, so the later checks can tell which one was
    // written and given back to the row.
    row.SetValue("ISA_TOTAL", Variant(Currency(30)));
    TInsertStatement insert = row.Insert();
    con_.Execute(insert.sql, insert.params, false, false);
    written.push_back(insert);
    // Without this mark the provider would insert the same item as well. The count of 2 items
    // below shows that each was written once.
    row.SetApplied();
  };
  ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0) << (s.messages.empty() ? "" : s.messages[0]);
  const std::string sale = s.cdsSaia.FieldByName("SDA_NUMERO").AsString();
  ASSERT_EQ(written.size(), 1u);
  const TInsertStatement& w = written[0];
  EXPECT_EQ(w.table, "ITENS_SDA");
  // Eight columns of the nine in the query: PRO_DESCRICAO belongs to the joined PRODUTOS and must
  // not enter an insert into ITENS_SDA. The positions matter for the parameters, so params[5] is
  // ISA_TOTAL.
  EXPECT_EQ(w.columns, (std::vector<std::string>{"SDA_NUMERO", "ISA_NUMERO", "PRO_CODIGO", "ISA_QTDE", "ISA_PRECO",
                                                 "ISA_TOTAL", "NAF_CFOP", "ICM_CODIGO"}));
  EXPECT_EQ(w.sql, "insert into \"ITENS_SDA\" (\"SDA_NUMERO\", \"ISA_NUMERO\", \"PRO_CODIGO\", \"ISA_QTDE\", "
                   "\"ISA_PRECO\", \"ISA_TOTAL\", \"NAF_CFOP\", \"ICM_CODIGO\") values (?, ?, ?, ?, ?, ?, ?, ?)");
  ASSERT_EQ(w.params.size(), 8u);
  EXPECT_EQ(VariantToText(w.params[0].value, TFieldType::ftInteger), sale) << "the header's key, given by the apply";
  EXPECT_EQ(w.params[5].value, Variant(Currency(30)));
  EXPECT_EQ(Count("select count(*) from ITENS_SDA where SDA_NUMERO = " + sale), 2);
  EXPECT_EQ(Count("select cast(ISA_TOTAL as integer) from ITENS_SDA where PRO_CODIGO = '1001' and SDA_NUMERO = " + sale), 30);
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 0);
  s.cdsItsa.First();
  // The key in the row is the one the handler's statement carried, so it was drawn before the
  // handler ran and not drawn again afterwards.
  EXPECT_EQ(s.cdsItsa.FieldByName("ISA_NUMERO").AsString(), VariantToText(w.params[1].value, TFieldType::ftInteger));
  EXPECT_EQ(s.cdsItsa.FieldByName("ISA_TOTAL").AsCurrency(), Currency(30));

  // Its refusal is the row's: nothing written, the change pending, the handler's text given.
  s.dspItsa.BeforeUpdateRecord = [](TUpdateKind, TUpdateRow& row) {
    (void)row.Insert();
    // The statement was asked for just above but not executed, and the item count stays 2, so
    // Insert() by itself writes nothing. The exception becomes a refusal of this row: the apply
    // returns 1 and the text reaches the reconcile handler.
    throw EFirebirdError("recusado pelo gatilho", 335544517, -836);
  };
  s.AddItem("1001", "1");
  EXPECT_EQ(s.cdsSaia.ApplyUpdates(0), 1);
  ASSERT_FALSE(s.messages.empty());
  EXPECT_EQ(s.messages.back(), "recusado pelo gatilho");
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 1);
  EXPECT_EQ(Count("select count(*) from ITENS_SDA where SDA_NUMERO = " + sale), 2);
  // Drops the refused item. Otherwise it would go along with the next apply, whose handler expects
  // changed rows and no inserted ones.
  s.cdsSaia.CancelUpdates();

  // A changed row: no insert of it to give, and marked applied it is not written.
  s.dspItsa.BeforeUpdateRecord = [](TUpdateKind kind, TUpdateRow& row) {
    EXPECT_EQ(kind, TUpdateKind::ukModify);
    EXPECT_THROW((void)row.Insert(), EDatabaseError);
    row.SetApplied();
  };
  s.cdsItsa.First();
  s.cdsItsa.Edit();
  s.cdsItsa.FieldByName("ISA_QTDE").SetAsInteger(7);
  s.cdsItsa.Post();
  EXPECT_EQ(s.cdsSaia.ApplyUpdates(0), 0);
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 0);
  // The two items keep their written quantities, 2 + 2 = 4. Had the edit to 7 been sent, the sum
  // would be 9, even though the dataset now counts the change as done.
  EXPECT_EQ(Count("select sum(ISA_QTDE) from ITENS_SDA where SDA_NUMERO = " + sale), 4);
  s.dspItsa.BeforeUpdateRecord = nullptr;
}

// Uses a dataset built in memory, with no provider, to check validation, a calculated field,
// Locate and plain navigation.
TEST(ClientDataSet, FieldChecksRefuseValuesAndNavigationFindsRows) {
  TClientDataSet cds;
  cds.AddFieldDef({.name = "CODIGO", .type = TFieldType::ftInteger});
  cds.AddFieldDef({.name = "NOME", .type = TFieldType::ftString, .size = 20});
  cds.AddFieldDef({.name = "VALOR", .type = TFieldType::ftBCD, .scale = 2});
  cds.AddFieldDef({.name = "LIQUIDO", .type = TFieldType::ftBCD, .calculated = true});
  // Runs when a value is set on the field. Raising here refuses the value, and the field keeps the
  // one it had, as the -5 below shows.
  cds.FieldByName("VALOR").OnValidate = [](TField& f) {
    if (f.AsCurrency() < Currency(0)) throw platform::rtl::Exception("VALOR negativo");
  };
  // LIQUIDO is derived from VALOR after rounding: "10,005" is kept as 10.01, and 10.01 - 1 gives
  // 9.01, raw 90100.
  cds.OnCalcFields = [](TDataSet& d) {
    d.FieldByName("LIQUIDO").SetAsCurrency(d.FieldByName("VALOR").AsCurrency() - Currency(1));
  };
  cds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds.Append();
    cds.FieldByName("CODIGO").SetAsInteger(i);
    cds.FieldByName("NOME").SetAsString(i == 2 ? "José" : "Item " + std::to_string(i));
    cds.FieldByName("VALOR").SetAsString("10,005");
    cds.Post();
  }
  cds.Edit();
  EXPECT_RAISES(cds.FieldByName("VALOR").SetAsInteger(-5), platform::rtl::Exception, "VALOR negativo");
  EXPECT_EQ(cds.FieldByName("VALOR").AsCurrency(), Currency::FromRaw(100100));  // two decimals, half up
  cds.Cancel();
  EXPECT_EQ(cds.FieldByName("LIQUIDO").AsCurrency(), Currency::FromRaw(90100));

  // The search tells case apart, so "josé" does not find "José". The next one finds it by its
  // first letters, "Jos", because loPartialKey is set.
  EXPECT_TRUE(cds.Locate("NOME", Variant(std::string("josé")), {.loCaseInsensitive = false}) == false);
  EXPECT_TRUE(cds.Locate("NOME", Variant(std::string("Jos")), {.loPartialKey = true}));
  EXPECT_EQ(cds.FieldByName("CODIGO").AsInteger(), 2);
  // Field names separated by semicolons are matched against the values in the same order, and a
  // row has to match both.
  EXPECT_TRUE(cds.Locate("CODIGO;NOME", {Variant(int64_t{3}), Variant(std::string("Item 3"))}));
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_FALSE(cds.Locate("CODIGO", Variant(int64_t{9})));
  // A search that finds nothing leaves the cursor where the last successful one put it, on row 3.
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_RAISES(cds.FieldByName("NAO_EXISTE"), EDatabaseError, "Field 'NAO_EXISTE' not found");

  cds.First();
  int seen = 0;
  while (!cds.Eof()) {
    ++seen;
    cds.Next();
  }
  EXPECT_EQ(seen, 3);
}

// Rename fails: the old file and no temporary file remain.
class FailingRename : public TForwardingFileOps {
 public:
  // The other operations go to the default implementation, so the temporary file is really written
  // before the rename fails and there is something to clean up.
  FailingRename() : TForwardingFileOps(TFileOps::Default()) {}
  void Rename(const std::string&, const std::string& to) override { throw EDatabaseError("disco cheio: " + to); }
};

TEST(ClientDataSet, TableFilesRoundTripEveryTypeAndAFailedWriteKeepsTheOldFile) {
  testsupport::TempDir dir;
  TClientDataSet cds;
  cds.AddFieldDef({.name = "S", .type = TFieldType::ftString, .size = 30});
  cds.AddFieldDef({.name = "I", .type = TFieldType::ftInteger});
  cds.AddFieldDef({.name = "L", .type = TFieldType::ftLargeint});
  cds.AddFieldDef({.name = "C", .type = TFieldType::ftBCD, .scale = 4});
  cds.AddFieldDef({.name = "F", .type = TFieldType::ftFloat});
  cds.AddFieldDef({.name = "D", .type = TFieldType::ftDate});
  cds.AddFieldDef({.name = "T", .type = TFieldType::ftTime});
  cds.AddFieldDef({.name = "DT", .type = TFieldType::ftDateTime});
  cds.AddFieldDef({.name = "B", .type = TFieldType::ftBoolean});
  cds.AddFieldDef({.name = "M", .type = TFieldType::ftMemo});
  cds.AddFieldDef({.name = "BIN", .type = TFieldType::ftBlob});
  cds.CreateDataSet();
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once. Eight bytes are spelled out, and the ninth is the literal's closing zero, so a zero at
  // the end has to survive too.
  std::string bytes = std::string("\0\1\2<&>\"\xff", 9);
  cds.Append();
  cds.FieldByName("S").SetAsString("Pão & \"leite\" <1>");
  cds.FieldByName("I").SetAsInteger(-7);
  // This is 2^53 + 1, the first whole number a double cannot hold. A reader or writer passing
  // through floating point would give back ...992.
  cds.FieldByName("L").SetAsLargeInt(9007199254740993LL);
  cds.FieldByName("C").SetAsCurrency(Currency::FromRaw(-123456789));
  cds.FieldByName("F").SetAsFloat(0.1);
  cds.FieldByName("D").SetAsString("29/02/2024");
  cds.FieldByName("T").SetAsString("23:59:59");
  cds.FieldByName("DT").SetAsString("31/12/2026 08:05:01");
  cds.FieldByName("B").SetAsBoolean(true);
  // Row values are stored as XML attributes, where a bare line break or tab is read back as a
  // space, so they survive just if the writer escapes them.
  cds.FieldByName("M").SetAsString("linha 1\nlinha 2\ttab");
  cds.FieldByName("BIN").SetAsString(bytes);
  cds.Post();
  cds.Append();  // a row of nulls
  cds.FieldByName("I").Clear();
  cds.Post();
  std::string path = (dir / "Teste.cds").string();
  cds.SaveToFile(path);
  // The group has no permission to read the saved file.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read, std::filesystem::perms::none);

  TClientDataSet back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.RecordCount(), 2);
  // Both datasets are moved together for each field: the first row must have equal values, and the
  // second, the row of nulls, must come back null and not as zero or empty text.
  for (int i = 0; i < cds.FieldCount(); ++i) {
    SCOPED_TRACE(cds.Fields(i).FieldName());
    EXPECT_EQ(back.Fields(i).DataType(), cds.Fields(i).DataType());
    cds.First();
    back.First();
    EXPECT_EQ(back.Fields(i).Value(), cds.Fields(i).Value());
    cds.Next();
    back.Next();
    EXPECT_TRUE(back.Fields(i).IsNull());
  }

  std::string old = testsupport::ReadFile(path);
  // A row is removed before the failing save, so that the new contents would differ from the old
  // file. Comparing the bytes afterwards then proves that the old file was kept.
  cds.First();
  cds.Delete();
  FailingRename failing;
  EXPECT_THROW(cds.SaveToFile(path, failing), EDatabaseError);
  EXPECT_EQ(testsupport::ReadFile(path), old);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A link planted at the temporary name of a table file is replaced, never followed.
TEST(ClientDataSet, TableFilesFollowNoLinkAtTheTemporaryName) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "alheio", "intacto");
  // The link sits at the name the save uses for its temporary file. Opening that name for writing
  // would follow the link and overwrite "alheio".
  std::filesystem::create_symlink(dir / "alheio", dir / "Teste.cds.tmp");
  TClientDataSet cds;
  cds.AddFieldDef({.name = "A", .type = TFieldType::ftInteger});
  cds.CreateDataSet();
  cds.SaveToFile((dir / "Teste.cds").string());
  EXPECT_EQ(testsupport::ReadFile(dir / "alheio"), "intacto");
  // symlink_status looks at the link itself and not at its target, so a link left behind would be
  // noticed even if the target were gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "Teste.cds.tmp")));
  TClientDataSet back;
  back.LoadFromFile((dir / "Teste.cds").string());
  EXPECT_EQ(back.FieldCount(), 1);
}

// A table file written under a C-library locale with a decimal comma is the one written under
// the "C" locale, numbers with a point, and reads back to the same values.
TEST(ClientDataSet, TableFilesDoNotDependOnTheMachineLocale) {
  const double floats[] = {0.1, -1234.5, 1e20, 1.5e-7, 4, 2.675};
  // Builds the same data anew at each call, so the two texts can differ through the locale alone.
  // The date value 46022.5 is noon of 31/12/2025, its half day giving the time another fraction to
  // write.
  auto packet = [&]() {
    TClientDataSet cds;
    cds.AddFieldDef({.name = "F", .type = TFieldType::ftFloat});
    cds.AddFieldDef({.name = "C", .type = TFieldType::ftBCD, .scale = 4});
    cds.AddFieldDef({.name = "DT", .type = TFieldType::ftDateTime});
    cds.CreateDataSet();
    for (double f : floats) {
      cds.Append();
      cds.FieldByName("F").SetAsFloat(f);
      cds.FieldByName("C").SetAsCurrency(Currency::FromRaw(-123456789));
      cds.FieldByName("DT").SetAsFloat(46022.5);
      cds.Post();
    }
    return cds.XMLData();
  };
  const std::string inC = packet();
  // Seventeen significant digits are enough for a double to read back exactly, which is why 0.1
  // appears in this long form and the loop below may compare with plain equality.
  EXPECT_NE(inC.find("\"0.10000000000000001\""), std::string::npos) << inC;
  EXPECT_NE(inC.find("\"-12345.6789\""), std::string::npos) << inC;

  std::string reason;
  ASSERT_TRUE(testsupport::EnterCommaLocale(reason)) << reason;
  // Restores the locale in its destructor, since a failing ASSERT returns from the middle of the
  // test and the locale would otherwise stay set for the tests that follow. It is declared after
  // entering has succeeded.
  struct Back {
    ~Back() { testsupport::LeaveCommaLocale(); }
  } back;
  EXPECT_EQ(packet(), inC);
  TClientDataSet read;
  read.SetXMLData(inC);
  read.Open();
  ASSERT_EQ(read.RecordCount(), static_cast<int>(std::size(floats)));
  read.First();
  for (double f : floats) {
    SCOPED_TRACE(f);
    EXPECT_EQ(read.FieldByName("F").AsFloat(), f);
    EXPECT_EQ(read.FieldByName("C").AsCurrency(), Currency::FromRaw(-123456789));
    read.Next();
  }
}

TEST(ClientDataSet, BrokenTableFilesGiveAClearError) {
  testsupport::TempDir dir;
  // Some contents target a particular slip. 4294967361 is 2^32 + 65, which cut to 32 bits would
  // pass for the letter A. "+1 2" has an even length, as two digits a byte require, but holds a
  // sign and a space that a lenient number parser accepts.
  struct Case {
    const char* name;
    const char* contents;
  } cases[] = {
      {"vazio.cds", ""},
      {"truncado.cds", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"},
      {"valor.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                    "<ROWDATA><ROW A=\"abc\"/></ROWDATA></DATAPACKET>"},
      {"binario.cds", "\x01\x02\x03 MIDAS"},
      // Values that have no form in the program: a surrogate or a character beyond Unicode, an
      // overflowing width, hexadecimal that is not two digits a byte.
      {"surrogate.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/></FIELDS></METADATA>"
                        "<ROWDATA><ROW A=\"&#xD800;\"/></ROWDATA></DATAPACKET>"},
      {"unicode.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/></FIELDS></METADATA>"
                      "<ROWDATA><ROW A=\"&#4294967361;\"/></ROWDATA></DATAPACKET>"},
      {"largura.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"99999999999\"/>"
                      "</FIELDS></METADATA><ROWDATA/></DATAPACKET>"},
      {"hex.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
                  "</FIELDS></METADATA><ROWDATA><ROW B=\"+1 2\"/></ROWDATA></DATAPACKET>"},
      {"aninhado.cds", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS/></FIELD>"
                       "</FIELDS></METADATA><ROWDATA><ROW N=\"1\"/></ROWDATA></DATAPACKET>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir / c.name).string();
    testsupport::WriteFile(path, c.contents);
    TClientDataSet cds;
    try {
      cds.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EDatabaseError& e) {
      // rfind with position 0 tests the beginning of the message, so the text must start with the
      // fixed words and the path, while the detail after them is free.
      EXPECT_EQ(e.Message().rfind("Arquivo de tabela inválido: " + path, 0), 0u) << e.Message();
    }
    // A refused file must not leave the dataset half open with the fields read before the error.
    EXPECT_FALSE(cds.Active());
  }
  // An absent file has a message of its own, distinct from that of a file that cannot be
  // understood.
  TClientDataSet missing;
  EXPECT_RAISES(missing.LoadFromFile((dir / "nao.cds").string()), EDatabaseError,
                "Arquivo não encontrado: " + (dir / "nao.cds").string());
}

// 20,000 nested field definitions are refused with a clear error instead of exhausting the stack;
// nesting as deep as a table of ours still reads.
TEST(ClientDataSet, DeeplyNestedFieldsAreRefused) {
  // Wraps one integer field in the given number of nested field definitions, so the depth grows
  // without any row data. Eight levels must read and 20000 must be refused by the same dataset.
  auto packet = [](int levels) {
    std::string p = "<DATAPACKET><METADATA><FIELDS>";
    for (int i = 0; i < levels; ++i) p += "<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS>";
    p += "<FIELD attrname=\"A\" fieldtype=\"i4\"/>";
    for (int i = 0; i < levels; ++i) p += "</FIELDS></FIELD>";
    return p + "</FIELDS></METADATA><ROWDATA/></DATAPACKET>";
  };
  TClientDataSet cds;
  cds.SetXMLData(packet(8));
  EXPECT_TRUE(cds.Active());
  try {
    cds.SetXMLData(packet(20000));
    ADD_FAILURE() << "read";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("níveis de conjuntos aninhados"), std::string::npos) << e.Message();
  }
}

// Before 30/12/1899 the day number is negative and the time of day counts away from zero; a value
// saved and read again must stay the same however often the file is rewritten.
TEST(ClientDataSet, DatesBefore1899SurviveRepeatedSaves) {
  testsupport::TempDir dir;
  const std::string path = (dir / "Datas.cds").string();
  struct Case {
    const char* text;
    TFieldType type;
  } cases[] = {
      {"01/01/1800 12:00:00", TFieldType::ftDateTime}, {"29/12/1899 06:30:15", TFieldType::ftDateTime},
      {"01/01/0001 23:59:59", TFieldType::ftDateTime}, {"30/12/1899 18:00:00", TFieldType::ftDateTime},
      {"01/01/1800", TFieldType::ftDate},              {"15/06/1750", TFieldType::ftDate},
  };
  TClientDataSet cds;
  // One field per case, F0 to F5, so a single row carries the six values through the same file.
  for (size_t i = 0; i < std::size(cases); ++i)
    cds.AddFieldDef({.name = "F" + std::to_string(i), .type = cases[i].type});
  cds.CreateDataSet();
  cds.Append();
  for (size_t i = 0; i < std::size(cases); ++i) cds.Fields(static_cast<int>(i)).SetAsString(cases[i].text);
  cds.Post();
  // Each round saves what the previous one loaded, so a small error would add up. For 29/12/1899
  // 06:30:15 the day is -1 and the time about 0.271, stored as -1.271; adding the time instead
  // would give -0.729, which falls on 30/12/1899.
  for (int save = 1; save <= 3; ++save) {
    SCOPED_TRACE(save);
    cds.SaveToFile(path);
    cds.LoadFromFile(path);
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(cds.Fields(static_cast<int>(i)).AsString(), cases[i].text);
  }
}

}  // namespace

namespace {

// The sale's totals kept by the items trigger, counted again from the items.
void ExpectTotalsFollowItems(TSQLConnection& con, int sale) {
  // The kept totals must be read before the procedure runs, because it writes its own count into
  // the same columns. Equal values before and after mean the trigger had them right.
  std::string n = std::to_string(sale);
  TStatementResult kept = con.Execute("select SDA_TOTAL, SDA_QUANTIDADE, SDA_VRCANC from SAIDAS_APOIO where SDA_NUMERO = " + n, {}, true);
  con.ExecuteDirect("execute procedure ATUALIZA_TOTAIS_SDA(" + n + ")");
  TStatementResult counted = con.Execute("select SDA_TOTAL, SDA_QUANTIDADE, SDA_VRCANC from SAIDAS_APOIO where SDA_NUMERO = " + n, {}, true);
  ASSERT_EQ(kept.rows.size(), 1u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(kept.rows[0][i], counted.rows[0][i]) << "column " << i;
}

}  // namespace

TEST_F(ClientDataSetTest, WhatTheApplyReadsBeforeItsCommitComesIntoTheRowWithoutAChange) {
  SaleDataSets s(con_);
  s.Open(0);
  s.NewSale();
  s.AddItem("1001", "12,90");
  ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0);
  int sale = s.cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  int checks = 0;
  // Counts validations from here on, so that putting the server's total into the row can be shown
  // to skip the check made on typed values.
  s.cdsSaia.FieldByName("SDA_TOTAL").OnValidate = [&checks](TField&) { ++checks; };

  // The read runs in the apply's transaction: it sees the new item's total.
  Variant total;
  // Runs after the rows are written and before the commit, so the total already includes the
  // second item: 25.80 + 9.00 = 34.80. The value is held in a local and put into the row once the
  // apply has succeeded.
  s.dspSaia.BeforeCommit = [&] {
    total = con_.Execute("select SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(sale), {}, true).rows[0][0];
  };
  s.AddItem("1002", "4,5");
  ASSERT_EQ(s.cdsSaia.ApplyUpdates(0), 0);
  s.cdsSaia.SetServerValues({{"SDA_TOTAL", total}});
  EXPECT_EQ(s.cdsSaia.FieldByName("SDA_TOTAL").AsCurrency(), Currency::FromRaw(348000));
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 0);
  EXPECT_EQ(s.cdsSaia.UpdateStatus(), TUpdateStatus::usUnmodified);
  EXPECT_EQ(checks, 0) << "a value the server holds is not checked as typed";
  EXPECT_EQ(s.cdsItsa.RecordCount(), 2) << "the nested rows stay";
  EXPECT_THROW(s.cdsSaia.SetServerValues({{"NO_SUCH_FIELD", total}}), EDatabaseError);

  // A read that fails rolls the apply back: nothing written, the change stays pending.
  s.dspSaia.BeforeCommit = [] { throw EDatabaseError("leitura recusada"); };
  s.AddItem("1001", "1");
  EXPECT_THROW(s.cdsSaia.ApplyUpdates(0), EDatabaseError);
  EXPECT_EQ(s.cdsSaia.ChangeCount(), 1);
  EXPECT_EQ(Count("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(sale)), 2);
  // The handler is removed and the refused item dropped, so the statements below start from the
  // two items written earlier.
  s.dspSaia.BeforeCommit = nullptr;
  s.cdsSaia.CancelUpdates();

  // The trigger keeps the totals through inserts, edits, cancellations and deletes.
  ExpectTotalsFollowItems(con_, sale);
  std::string n = std::to_string(sale);
  // 5 * 12.90 = 64.50. The items are changed by direct SQL from here on, so the totals are kept by
  // the database without the dataset's help.
  con_.ExecuteDirect("update ITENS_SDA set ISA_QTDE = 5, ISA_TOTAL = 64.5 where SDA_NUMERO = " + n + " and PRO_CODIGO = '1001'");
  ExpectTotalsFollowItems(con_, sale);
  con_.ExecuteDirect("update ITENS_SDA set ISA_CANCELADO = 'S' where SDA_NUMERO = " + n + " and PRO_CODIGO = '1002'");
  ExpectTotalsFollowItems(con_, sale);
  con_.ExecuteDirect("delete from ITENS_SDA where SDA_NUMERO = " + n + " and PRO_CODIGO = '1002'");
  ExpectTotalsFollowItems(con_, sale);
  // With 1002 deleted, the 64.50 of product 1001 is what remains. Multiplying by 10 before the
  // cast keeps the decimal: 645.
  EXPECT_EQ(Count("select cast(SDA_TOTAL * 10 as integer) from SAIDAS_APOIO where SDA_NUMERO = " + n), 645);
}
