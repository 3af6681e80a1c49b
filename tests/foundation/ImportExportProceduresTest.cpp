// The database procedures that keep a terminal's local database in step with the central one.
#include <gtest/gtest.h>

#include "foundation/TdmCon.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;
namespace data = platform::data;

// Runs the import and export procedures between two real databases in a temporary folder. The
// central one holds the schema and the demo store, the local one only the schema, so rows found
// there after an import came from the central one. con stays on the local database and hands the
// central path to the procedures as a parameter; the test checks the other side through a
// connection of its own.
class ImportExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central = (dir.Path() / "CENTRAL.FDB").string();
    local = (dir.Path() / "DADOS.FDB").string();
    testsupport::CreateDatabase(central, {"schema.sql", "demo-store.sql"});
    testsupport::CreateDatabase(local, {"schema.sql"});
    TdmCon::ConectaBanco(con.sqlCon, local, "");
    // The stored key and the one given to con must agree. This only prepares the context: it is
    // set when Import or Export calls ExecutaContexto, so a procedure run straight after SetUp is
    // still refused.
    con.sqlCon.ExecuteDirect("insert into CONFIG_CONTEXTO values (1, 20171)");
    con.SetChaveContexto(20171);
  }

  // Reads the first column of the first row without testing for an empty result, so the query must
  // return a row. A count(*) does, even on an empty table.
  int64_t Count(data::TSQLConnection& c, const std::string& sql) {
    data::TSQLQuery q(c);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
  }

  void Import(const char* modelo) {
    // Context, procedure and commit belong to one transaction. An exception from ExecSQL leaves
    // the function before Commit, and the test sees it.
    auto tx = con.sqlCon.StartTransaction();
    con.ExecutaContexto();
    data::TSQLQuery q(con.sqlCon);
    q.SetSQL("execute procedure IMP_PAF(:LOJ, :SERVIDOR, :SENHA, :MODELO, :DE, :ATE)");
    q.ParamByName("LOJ").SetAsInteger(1);
    q.ParamByName("SERVIDOR").SetAsString(central);
    q.ParamByName("SENHA").SetAsString("x");
    q.ParamByName("MODELO").SetAsString(modelo);
    q.ParamByName("DE").SetAsDate(platform::rtl::Date() - 60);
    q.ParamByName("ATE").SetAsDate(platform::rtl::Date());
    q.ExecSQL();
    tx->Commit();
  }

  void Export() {
    auto tx = con.sqlCon.StartTransaction();
    con.ExecutaContexto();
    data::TSQLQuery q(con.sqlCon);
    q.SetSQL("execute procedure EXP_ALL(:LOJ, :DE, :ATE, :SERVIDOR, :SENHA)");
    q.ParamByName("LOJ").SetAsInteger(1);
    q.ParamByName("DE").SetAsDateTime(platform::rtl::Date());
    // Date() is midnight at the start of today, which alone would leave out the day's sales.
    // Adding 0.99 of a day moves the upper limit to 23:45:36 of the same date.
    q.ParamByName("ATE").SetAsDateTime(platform::rtl::Date() + 0.99);
    q.ParamByName("SERVIDOR").SetAsString(central);
    q.ParamByName("SENHA").SetAsString("x");
    q.ExecSQL();
    tx->Commit();
  }

  testsupport::TempDir dir;
  std::string central, local;
  // Declared after dir and therefore destroyed before it, so the connection goes first and the
  // folder with its database files last.
  TdmCon con;
};

// The steps build on each other: the sales inserted later refer to customers, products and users
// that the first import brought.
TEST_F(ImportExportTest, ImportBringsTheCentralDataAndExportSendsTheDaysSales) {
  // Without the context the procedures refuse to run.
  EXPECT_THROW(con.sqlCon.ExecuteDirect("execute procedure IMP_PAF(1, '" + central + "', 'x', 'T', null, null)"),
               data::EFirebirdError);

  Import("T");
  data::TSQLConnection other;
  TdmCon::ConectaBanco(other, central, "");
  for (const char* table : {"PRODUTOS", "ESTOQUE", "USUARIOS", "CLIENTES", "FORMASPAG", "CONFIG_PERFIL_LOJAS",
                            "CONTASRECEBER"}) {
    SCOPED_TRACE(table);
    // The expected number is read from the central database, so the demo rows can change without
    // changing this check.
    EXPECT_EQ(Count(con.sqlCon, std::string("select count(*) from ") + table),
              Count(other, std::string("select count(*) from ") + table));
  }
  data::TSQLQuery q(con.sqlCon);
  // Equal counts say nothing of the contents, so this reads values easily damaged in a copy: an
  // accented name and a text of 400 characters.
  q.SetSQL("select LOJ_NOME, USU_PERFIS from LOJAS join USUARIOS on USUARIOS.LOJ_CODIGO = LOJAS.LOJ_CODIGO "
           "where USU_CODIGO = 1");
  q.Open();
  EXPECT_EQ(q.FieldByName("LOJ_NOME").AsString(), "Mercadinho São João Comércio de Alimentos Ltda");
  EXPECT_EQ(q.FieldByName("USU_PERFIS").AsString(), std::string(400, 'S'));
  Import("T");  // again: the same rows, nothing doubled
  EXPECT_EQ(Count(con.sqlCon, "select count(*) from PRODUTOS"), Count(other, "select count(*) from PRODUTOS"));

  // A sale made off-line goes to the central database with its items and payment.
  con.sqlCon.ExecuteDirect("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, "
                           "SDA_DATA, SDA_HORA, NAF_CFOP, TER_CODIGO, SDA_OBS) values (900001, 1, 1, 1, 2, "
                           "current_date, current_time, 5102, 1, 'Cliente d''Ávila')");
  // Item and payment carry the number of the sale inserted just before them, and the amounts
  // agree: 2 x 3.5 = 7, paid in full.
  con.sqlCon.ExecuteDirect("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
                           "ISA_LIQUIDO, NAF_CFOP, ICM_CODIGO) values (900001, 1, '1001', 2, 3.5, 7, 7, 5102, 0)");
  con.sqlCon.ExecuteDirect("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORPAGO) "
                           "values (900001, 1, 99, 1, 7)");
  Export();
  EXPECT_EQ(Count(other, "select count(*) from ITENS_SDA where SDA_NUMERO = 900001"), 1);
  EXPECT_EQ(Count(other, "select count(*) from FINANCEIROSDA where SDA_NUMERO = 900001"), 1);
  data::TSQLQuery s(other);
  s.SetSQL("select SDA_OBS, SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = 900001");
  s.Open();
  // The doubled quote in the insert stores a single one. Quote and accent must both survive the
  // transfer.
  EXPECT_EQ(s.FieldByName("SDA_OBS").AsString(), "Cliente d'Ávila");
  // No insert here gives SDA_TOTAL. The 7 matches the item's total, so it is the database that
  // fills it in.
  EXPECT_EQ(s.FieldByName("SDA_TOTAL").AsInteger(), 7);
  Export();  // again: still one sale
  EXPECT_EQ(Count(other, "select count(*) from SAIDAS_APOIO where SDA_NUMERO = 900001"), 1);

  // The central database holds another terminal's sale under a number the local one also used.
  other.ExecuteDirect("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
                      "SDA_HORA, NAF_CFOP, TER_CODIGO, SDA_OBS) values (900002, 1, 2, 1, 3, current_date, current_time, "
                      "5102, 2, 'do caixa 2')");
  con.sqlCon.ExecuteDirect("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, "
                           "SDA_DATA, SDA_HORA, NAF_CFOP, TER_CODIGO) values (900002, 1, 1, 1, 2, current_date, "
                           "current_time, 5102, 1)");
  // A plain check for a throw would not show the message, which has to name the sale number in
  // conflict.
  try {
    Export();
    FAIL() << "exported over another terminal's sale";
  } catch (const data::EFirebirdError& e) {
    EXPECT_NE(e.Message().find("A venda 900002 já existe no servidor"), std::string::npos) << e.Message();
  }
  data::TSQLQuery t(other);
  t.SetSQL("select SDA_OBS, TER_CODIGO from SAIDAS_APOIO where SDA_NUMERO = 900002");
  t.Open();
  // The local sale 900002 has terminal 1 and no observation, so overwriting the central row would
  // change both values read here.
  EXPECT_EQ(t.FieldByName("SDA_OBS").AsString(), "do caixa 2");
  EXPECT_EQ(t.FieldByName("TER_CODIGO").AsInteger(), 2);
}

}  // namespace
