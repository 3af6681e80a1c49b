// The connection module, the login-state module and the local table files on the demo store's database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/data/TableFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;
namespace data = platform::data;
namespace rtl = platform::rtl;
using rtl::Currency;

// The text of the next message the data modules tell the operator.
std::string* ExpectMessage() {
  // The string is allocated here and handed to the caller, who owns it. It has to outlive the data
  // module call under test, because the handler writes into it through the captured pointer.
  auto* text = new std::string;
  // Install this before the call that is expected to fail. It serves one message and then removes
  // itself, so a second message does not overwrite the first.
  AvisoOperador = [text](const std::string& t) {
    *text = t;
    // The text is copied before this line because clearing the handler also destroys the closure
    // that holds the pointer.
    AvisoOperador = nullptr;
  };
  return text;
}

// Each test gets its own connection module, but the database file is made once for the suite. Rows
// that one test commits are therefore seen by the tests after it.
class DataModulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    testsupport::CreateDatabase(dir_->Path() / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    TdmCon::ConectaBanco(con.sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
    // Table file paths are made by plain concatenation, as in base + "Dados/Situacao.cds", so base
    // must end with a slash.
    base = (dir_->Path() / "base").string() + "/";
  }

  // Reads the first column of the first row, so it serves for a stock quantity as well as for
  // count(*). It has its own query and leaves con.qryAux alone.
  int64_t Count(const std::string& sql) {
    data::TSQLQuery q(con.sqlCon);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }

  TdmCon con;
  std::string base;
  static inline testsupport::TempDir* dir_ = nullptr;
};

// GetNewGenerator works through the shared qryAux, which must be closed again after a failure too,
// or the next user of the module would find it open.
TEST_F(DataModulesTest, GeneratorsTakeOnlyIdentifiersAndCloseTheQuery) {
  int64_t a = con.GetNewGenerator("GEN_NUMEROSDA");
  EXPECT_EQ(con.GetNewGenerator("GEN_NUMEROSDA"), a + 1);
  EXPECT_GT(con.GetNewGenerator("GEN_NUMERONFCE1"), 0);  // per-store generator made with the store
  // This name is well formed, so it reaches the server and the error is the server's own. The
  // malformed names below fail with the general database error.
  EXPECT_THROW(con.GetNewGenerator("GEN_NAO_EXISTE"), data::EFirebirdError);
  EXPECT_FALSE(con.qryAux.Active());
  // The cases are an empty name, SQL after a valid name, a leading digit, an embedded blank and a
  // quoted name. The second would complete the statement and add a union if it were pasted in
  // unchecked.
  for (const char* bad : {"", "GEN_NUMEROSDA,1) as new_gen from RDB$DATABASE union select 1", "1GEN", "GEN NUMERO", "\"GEN\""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(con.GetNewGenerator(bad), data::EDatabaseError);
    EXPECT_FALSE(con.qryAux.Active());
  }
}

// getPesq1 looks up by a number and getPesqA by a text. A row that is not there gives an empty
// string, and so does a failure, so only the operator's message tells the two apart.
TEST_F(DataModulesTest, LookUpsAnswerOneValueOrEmptyAndReportErrors) {
  EXPECT_EQ(con.getPesq1("SITUACAO", "SIT_DESCRICAO", 2), "BAIXADA");
  EXPECT_EQ(con.getPesq1("USUARIOS", "USU_APELIDO", 999), "");
  EXPECT_EQ(platform::vcl::test::PendingAnswers(), 0);
  EXPECT_EQ(con.getPesqA("CLIENTES", "CLI_NOME", "CLI_CPF_CNPJ", "12345678909"), "José de Alencar Ribeiro");

  std::unique_ptr<std::string> text(ExpectMessage());
  EXPECT_EQ(con.getPesq1("TABELA_AUSENTE", "TAB_NOME", 1), "");
  EXPECT_NE(text->find("TABELA_AUSENTE"), std::string::npos) << *text;
  // The endings differ between the two look-ups, down to the blanks around the exclamation marks,
  // so each check also shows which routine reported the error.
  EXPECT_TRUE(text->ends_with(" na rotina getPesquisa !!! ")) << *text;

  // The new string is made before reset deletes the old one. The first handler removed itself when
  // it ran, so nothing still points at the deleted string.
  text.reset(ExpectMessage());
  EXPECT_EQ(con.getPesqA("CLIENTES", "CLI_NOME; delete from CLIENTES", "CLI_CODIGO", "1"), "");
  EXPECT_TRUE(text->ends_with(" na rotina getPesquisa!")) << *text;
  // The four demo customers are still there, so the delete inside the field name was not carried
  // out.
  EXPECT_EQ(Count("select count(*) from CLIENTES"), 4);
}

// Unlike getPesq1 and getPesqA, BuscaCampo raises bad names to its caller instead of telling the
// operator and answering an empty string.
TEST_F(DataModulesTest, BuscaCampoTakesOnlyIdentifiersAsNames) {
  EXPECT_EQ(uFuncoes::BuscaCampo(con.sqlCon, "CLIENTES", "CLI_NOME", "CLI_CPF_CNPJ", "12345678909"),
            "José de Alencar Ribeiro");
  // A quote in the searched value is no error: it is compared as data, matches no customer and
  // gives an empty string. Only table, field and key names are held to identifiers.
  EXPECT_EQ(uFuncoes::BuscaCampo(con.sqlCon, "CLIENTES", "CLI_NOME", "CLI_CPF_CNPJ", "' or 1=1 --"), "");
  struct Case {
    const char* tabela;
    const char* campo;
    const char* chave;
  } cases[] = {{"CLIENTES; delete from CLIENTES", "CLI_NOME", "CLI_CODIGO"},
               {"CLIENTES", "CLI_NOME from CLIENTES; --", "CLI_CODIGO"},
               {"CLIENTES", "CLI_NOME", "1=1 or CLI_CODIGO"},
               {"", "CLI_NOME", "CLI_CODIGO"}};
  // Each case spoils one name and keeps the other two valid, so a missing check on any single
  // argument shows up.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tabela) + "|" + c.campo + "|" + c.chave);
    EXPECT_THROW(uFuncoes::BuscaCampo(con.sqlCon, c.tabela, c.campo, c.chave, "1"), data::EDatabaseError);
  }
  EXPECT_EQ(Count("select count(*) from CLIENTES"), 4);
}

// Needs no database, as the data set lives in memory. A negative ID shows as blank while 0 shows
// as "0", and a flag is matched by exact case: "S" gives "SIM" but "s" gives an empty text.
TEST(TdmConDisplay, KeysAndFlags) {
  data::TClientDataSet cds;
  cds.AddFieldDef({.name = "ID", .type = data::TFieldType::ftInteger});
  cds.AddFieldDef({.name = "SN", .type = data::TFieldType::ftString, .size = 1});
  cds.CreateDataSet();
  cds.FieldByName("ID").OnGetText = TdmCon::MostraID;
  cds.FieldByName("SN").OnGetText = TdmCon::MostraSN;
  struct Case {
    int id;
    const char* flag;
    const char* idText;
    const char* flagText;
  } cases[] = {{-5, "S", "", "SIM"}, {0, "N", "0", "NÃO"}, {12, "A", "12", "ATIVO"}, {-1, "I", "", "INATIVO"},
               {3, "s", "3", ""},    {4, "X", "4", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    cds.Append();
    cds.FieldByName("ID").SetAsInteger(c.id);
    cds.FieldByName("SN").SetAsString(c.flag);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("ID").DisplayText(), c.idText);
    EXPECT_EQ(cds.FieldByName("SN").DisplayText(), c.flagText);
  }
}

TEST_F(DataModulesTest, ServerDateAndContextKey) {
  EXPECT_EQ(con.DataServidor(), rtl::Date());
  // The time is a fraction of a day, so noon is 0.5 and the value stays below 1.
  EXPECT_GE(con.HoraServidor(), 0.0);
  EXPECT_LT(con.HoraServidor(), 1.0);
  // The time keeps its milliseconds: reads 15 ms apart are not all on whole seconds.
  bool fracao = false;
  // One reading can fall on a whole second by chance, so a zero is tried again. If the first reads
  // .000, one taken 15 ms later cannot, unless the milliseconds were dropped. The loop stops at
  // the first fraction found.
  for (int i = 0; i < 3 && !fracao; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    int h, n, seg, ms;
    rtl::DecodeTime(con.HoraServidor(), h, n, seg, ms);
    fracao = ms != 0;
  }
  EXPECT_TRUE(fracao);
  con.SetChaveContexto(20171);  // the demo database's key
  EXPECT_NO_THROW(con.ExecutaContexto());
  // Setting a key does not check it. The server refuses a wrong one when ExecutaContexto runs.
  con.SetChaveContexto(1);
  EXPECT_THROW(con.ExecutaContexto(), data::EFirebirdError);
}

TEST_F(DataModulesTest, NetPricesAndTheReconcileReport) {
  Tdmb b;
  // The module's query borrows the fixture's connection, which must be set before the data set
  // opens.
  b.qrEsto.SetSQLConnection(&con.sqlCon);
  b.cdsEsto.ParamByName("PRO_CODIGO").SetAsString("1310");  // a demo product with discount 1,5 on table 1
  b.cdsEsto.ParamByName("LOJ_CODIGO").SetAsInteger(1);
  b.cdsEsto.Open();
  ASSERT_EQ(b.cdsEsto.RecordCount(), 1);
  b.cdsEsto.Edit();
  // The discount is an amount, not a percentage: 10 - 1,5 = 8,5, held as 85000 because a raw
  // Currency counts ten-thousandths. A percentage would give 9,85. The texts use a decimal comma.
  b.cdsEsto.FieldByName("PRO_PRECO1").SetAsString("10");
  b.cdsEsto.FieldByName("PRO_DESCONTO1").SetAsString("1,5");
  b.cdsEsto.Post();
  EXPECT_EQ(b.cdsEsto.FieldByName("PRO_PRECOL1").AsCurrency(), Currency::FromRaw(85000));
  EXPECT_EQ(b.cdsEsto.ApplyUpdates(0), 0);


  Tdmc c;
  c.qrClie.SetSQLConnection(&con.sqlCon);
  c.cdsClie.ParamByName("CLI_CODIGO").SetAsInteger(2);
  c.cdsClie.Open();
  c.cdsClie.Edit();
  c.cdsClie.FieldByName("CLI_NOME").Clear();  // the table requires a name
  c.cdsClie.Post();
  std::unique_ptr<std::string> text(ExpectMessage());
  // The result is the number of records that failed. The refused change stays in the log, hence
  // the ChangeCount of 1 below, so the operator can correct it and apply again.
  EXPECT_EQ(c.cdsClie.ApplyUpdates(0), 1);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(text->rfind("Um erro ocorreu ao tentar gravar o registro!!!\rMensagem Original ", 0), 0u) << *text;
  EXPECT_NE(text->find("CLI_NOME"), std::string::npos) << *text;
  EXPECT_EQ(c.cdsClie.ChangeCount(), 1);
}

TEST_F(DataModulesTest, StockReversalKeepsTheErrorAndLogsRoundToFourDecimals) {
  Tdma a;
  a.qrEstorna_Estoque.SetSQLConnection(&con.sqlCon);
  a.qrGerarLogs.SetSQLConnection(&con.sqlCon);
  // An unknown document raises nothing. The reason is left in the program-wide sMensagemErro,
  // which callers must read after the call.
  a.Estornar_Estoque(987654, "S");
  EXPECT_NE(uFuncoes::sMensagemErro.find("Documento não encontrado para estorno de estoque"), std::string::npos)
      << uFuncoes::sMensagemErro;

  // An issued sale of 2 + 3 units of one product gives 5 back to the store's stock, and clears the error.
  con.sqlCon.ExecuteDirect("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, "
                           "SDA_DATA, SDA_HORA, NAF_CFOP) values (777, 1, 2, 1, 2, current_date, current_time, 5102)");
  // Item n carries n + 1 units: item 1 has 2 and item 2 has 3, which makes the 5 expected back.
  // Two lines of the same product show that the quantities are added up.
  for (int item : {1, 2})
    con.sqlCon.ExecuteDirect("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, NAF_CFOP, "
                             "ICM_CODIGO) values (777, " + std::to_string(item) + ", '1001', " +
                             std::to_string(item + 1) + ", 1, 5102, 0)");
  // The check compares against the stock before the reversal, so it does not depend on the
  // quantity in the demo data.
  int64_t before = Count("select EST_QUANTIDADE from ESTOQUE where PRO_CODIGO = '1001' and LOJ_CODIGO = 1");
  a.Estornar_Estoque(777, "S");
  EXPECT_EQ(uFuncoes::sMensagemErro, "");
  EXPECT_EQ(Count("select EST_QUANTIDADE from ESTOQUE where PRO_CODIGO = '1001' and LOJ_CODIGO = 1"), before + 5);

  // 12.34567 is rounded, not cut, to 12.3457, which is raw 123457. The record number 4242 is what
  // the query below finds the row by.
  a.GerarLogs(1, 4242, "Desconto no recebimento", 1, 12.34567, "R15", 2, 3);
  data::TSQLQuery q(con.sqlCon);
  q.SetSQL("select LOG_VALOR, LOG_QTDE, LOG_DESCRICAO, USU_CODIGL, LOG_OPERACAO from LOGS where LOG_NOREGISTRO = 4242");
  q.Open();
  EXPECT_EQ(q.FieldByName("LOG_VALOR").AsCurrency(), Currency::FromRaw(123457));
  EXPECT_EQ(q.FieldByName("LOG_QTDE").AsCurrency(), Currency(1));
  EXPECT_EQ(q.FieldByName("USU_CODIGL").AsInteger(), 2);

  // The server refuses a description longer than its column: the caller gets the error.
  EXPECT_THROW(a.GerarLogs(1, 1, std::string(300, 'x'), 0, 0, "", 0, 1), data::EFirebirdError);
}

TEST_F(DataModulesTest, DemoPasswordsReadWithTheDemoKey) {
  std::string key = testsupport::ReadFile(std::filesystem::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
  // The file is read whole, so its final line breaks must go before it can serve as a key. The
  // length check then stops the test early if the file is not as expected.
  key.erase(key.find_last_not_of("\r\n") + 1);
  ASSERT_EQ(key.size(), 94u);
  uFuncoes::DefineChaveCodifica(key);
  data::TSQLQuery q(con.sqlCon);
  q.SetSQL("select USU_PASS from USUARIOS order by USU_CODIGO");
  q.Open();
  for (; !q.Eof(); q.Next()) EXPECT_TRUE(uFuncoes::SenhaConfere(uFuncoes::Codifica("D", q.Fields(0).AsString()), "1234"));
  // The key belongs to uFuncoes and outlives this test, so it is replaced before the next one
  // runs.
  uFuncoes::DefineChaveCodifica("");
}

// These small tables are filled by the module itself, with no connection or file, so they can be
// used as soon as it is constructed. Nobody is logged in at that point.
TEST(TdmaCodeTables, RowsFromCodeAndDescription) {
  Tdma a;
  ASSERT_EQ(a.cdsTipo.RecordCount(), 2);
  EXPECT_EQ(a.cdsTipo.FieldByName("TIP_CODIGO").AsString(), "C");
  EXPECT_EQ(a.cdsTipo.FieldByName("TIP_DESCRICAO").AsString(), "CRÉDITO");
  ASSERT_TRUE(a.cdsDstd.Locate("DTD_CODIGO", data::Variant(std::string("T"))));
  EXPECT_EQ(a.cdsDstd.FieldByName("DTD_DESCRICAO").AsString(), "TESOURARIA");
  EXPECT_EQ(a.cdsDstd.RecordCount(), 3);
  EXPECT_FALSE(a.UsuarioLogado());
}

TEST_F(DataModulesTest, LocalTableFilesAreRegeneratedAndReadBack) {
  TdmBin bin;
  for (auto* t : bin.Principais()) t->qr.SetSQLConnection(&con.sqlCon);
  for (auto* t : bin.Auxiliares()) t->qr.SetSQLConnection(&con.sqlCon);
  // Main tables come first and auxiliary ones after, and GeraArquivos announces them in list
  // order, so shown[0] is the first main table.
  std::vector<TdmBin::Tabela*> all = bin.Principais();
  for (auto* t : bin.Auxiliares()) all.push_back(t);
  std::vector<std::string> shown;
  int steps = 0;
  // The first callback gets the table in hand and the second only marks progress. Both must run
  // once per table, or a progress display would stop short of 21 or pass it.
  bin.GeraArquivos(all, base, [&](const TdmBin::Tabela& t) { shown.push_back(TdmBin::Caminho(t, base)); },
                   [&] { ++steps; });
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(steps, 21);
  EXPECT_EQ(shown[0], base + "Dados/Situacao.cds");

  Tdma a;
  // File names are assigned before the loop opens the data sets, which read their rows from those
  // files.
  a.AtribuiArquivos(base);
  for (auto& [cds, file] : a.LocalFiles()) {
    SCOPED_TRACE(file);
    EXPECT_NO_THROW(cds->Open());
    // A leftover .tmp would mean that a new file was written but never put in place of the final
    // one.
    EXPECT_FALSE(std::filesystem::exists(cds->FileName() + ".tmp"));
  }
  // The inactive user and the inactive payment form and POS machine stay out; secrets are not copied.
  EXPECT_EQ(a.cdsUsua.RecordCount(), 3);
  EXPECT_FALSE(a.cdsUsua.Locate("USU_CODIGO", data::Variant(int64_t{4})));
  EXPECT_FALSE(a.cdsForm.Locate("FPG_CODIGO", data::Variant(int64_t{9})));
  EXPECT_EQ(a.cdsMaqu.RecordCount(), 1);
  // FindField answers null for a column that is not there, so this shows that the column itself is
  // left out of the file, not just emptied.
  EXPECT_EQ(a.cdsLoja.FindField("LOJ_SENHA_PRIMARIA"), nullptr);
  EXPECT_EQ(a.cdsFunc.FindField("FUN_SENHAFP"), nullptr);
  EXPECT_EQ(a.cdsLoja.FieldByName("MUN_NOME").AsString(), "Fortaleza");
  EXPECT_EQ(a.cdsLoja.FieldByName("LOJ_NOME").AsString(), "Mercadinho São João Comércio de Alimentos Ltda");
  // The key columns are joined with a semicolon and the values follow in the same order: store 1,
  // then profile field 359.
  ASSERT_TRUE(a.cdsCplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{1}), data::Variant(int64_t{359})}));
  EXPECT_EQ(a.cdsCplo.FieldByName("CPL_VALOR").AsCurrency(), Currency(2000));
  ASSERT_TRUE(a.cdsForm.Locate("FPG_CODIGO", data::Variant(int64_t{3})));
  EXPECT_EQ(a.cdsForm.FieldByName("BAC_DESCRICAOCFE").AsString(), "VISA");
  EXPECT_EQ(a.cdsForm.FieldByName("CRE_NOME").AsString(), "Credenciadora de Cartões S.A.");
  // UsuarioLogado depends on the login table: it is true with the cursor on user 2 and false again
  // once FechaArquivos has closed the tables.
  a.cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{2}));
  EXPECT_TRUE(a.UsuarioLogado());
  a.FechaArquivos();
  EXPECT_FALSE(a.UsuarioLogado());
}

// Fails writing the n-th file.
class FailingWrite : public data::TForwardingFileOps {
 public:
  explicit FailingWrite(int n) : TForwardingFileOps(data::TFileOps::Default()), left_(n) {}
  // With n = 5, four files reach the disk and the fifth throws before anything of it is written.
  // The counter then goes below zero, so later writes pass again.
  void WriteFile(const std::string& path, const std::string& contents) override {
    if (--left_ == 0) throw data::EDatabaseError("Não foi possível gravar o arquivo " + path + ": disco cheio");
    TForwardingFileOps::WriteFile(path, contents);
  }

 private:
  int left_;
};

// Regeneration is all or nothing: a failure at any table must leave the whole earlier set, since a
// mix of old and new files would not agree with each other.
TEST_F(DataModulesTest, AFailedRegenerationKeepsEveryOldFile) {
  TdmBin bin;
  for (auto* t : bin.Principais()) t->qr.SetSQLConnection(&con.sqlCon);
  bin.GeraArquivos(bin.Principais(), base);
  std::map<std::string, std::string> before;
  for (auto* t : bin.Principais()) before[t->arquivo] = testsupport::ReadFile(TdmBin::Caminho(*t, base));

  // New data on the server, then two kinds of failure half-way.
  con.sqlCon.ExecuteDirect("update USUARIOS set USU_APELIDO = 'NOVO' where USU_CODIGO = 2");
  // With these changes a fresh Situacao or user file differs from the saved one, so a file
  // replaced too early would show in the comparison.
  con.sqlCon.ExecuteDirect("insert into SITUACAO values (9, 'NOVA')");
  FailingWrite disk(5);
  EXPECT_THROW(bin.GeraArquivos(bin.Principais(), base, disk), data::EDatabaseError);
  // The second failure comes from the server instead of the disk: the query names a table that
  // does not exist, while the file operations are the normal ones.
  bin.Plan.qr.SetSQL("select PLP_CODIGO from PLANOSPAG_AUSENTE");
  EXPECT_THROW(bin.GeraArquivos(bin.Principais(), base), data::EFirebirdError);
  for (auto* t : bin.Principais()) {
    SCOPED_TRACE(t->arquivo);
    // Contents are compared after both failures, so neither of them may have replaced a file or
    // left a .tmp behind.
    EXPECT_EQ(testsupport::ReadFile(TdmBin::Caminho(*t, base)), before[t->arquivo]);
    EXPECT_FALSE(std::filesystem::exists(TdmBin::Caminho(*t, base) + ".tmp"));
  }
  con.sqlCon.ExecuteDirect("delete from SITUACAO where SIT_CODIGO = 9");
}

}  // namespace
