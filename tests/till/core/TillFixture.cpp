/*
 * Makes the demo store's database once for each test suite and a new set of the program's data
 * modules for each test. Rows a test stores therefore stay for the later tests of its suite, while
 * program variables, modules and local table files start afresh. The query helpers use the
 * connection in con, so they also see work not yet committed on it.
 */
#include "tests/till/core/TillFixture.h"

#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "tests/support/FirebirdDatabase.h"

namespace tilltest {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;

void TillTest::SetUpTestSuite() {
  dir_ = new testsupport::TempDir();
  testsupport::CreateDatabase(dir_->Path() / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  // A connection of its own for the two extra rows; it is gone before the first test opens con.
  foundation::TdmCon c;
  foundation::TdmCon::ConectaBanco(c.sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
  c.sqlCon.ExecuteDirect(
      "INSERT INTO USUARIOS (USU_CODIGO, USU_APELIDO, USU_PASS, LOJ_CODIGO, USU_PERFIS, USU_SITUACAO) "
      "VALUES (7, 'JOÃO', '5ABCA5EA52', 1, 'SSSSSSSSSS', 'A')");
  c.sqlCon.ExecuteDirect(
      "INSERT INTO FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_CODIGORES, FPG_TEF, FPG_SITUACAO) "
      "VALUES (10, 'CARTÃO', '4', 'N', 'A')");
}

void TillTest::TearDownTestSuite() {
  delete dir_;
  dir_ = nullptr;
}

void TillTest::SetUp() {
  uf::ResetProgramVariables();
  con = std::make_unique<foundation::TdmCon>();
  foundation::TdmCon::ConectaBanco(con->sqlCon, (dir_->Path() / "LUMIVENDO.FDB").string(), "");
  b = std::make_unique<foundation::Tdmb>();
  r = std::make_unique<till::core::Tdmr>();
  a = std::make_unique<foundation::Tdma>();
  bin = std::make_unique<foundation::TdmBin>();
  baseDir = std::make_unique<testsupport::TempDir>();
  base = baseDir->Path().string() + "/";
  // The base folder and the server's date are set before the local files are written and handed to
  // the module a.
  uf::sPastaBase = base;
  uf::dDataServidor = con->DataServidor();
  b->Data = uf::dDataServidor;
  RegenerateFiles();
  // Comes after RegenerateFiles, because the files it assigns must already exist in the new
  // folder.
  a->AtribuiArquivos(base);
}

void TillTest::TearDown() {
  // The modules go before the connection they work on, and the folder goes last, after the module
  // that was given its files.
  bin.reset();
  a.reset();
  r.reset();
  b.reset();
  con.reset();
  baseDir.reset();
  uf::ResetProgramVariables();
}

data::Variant TillTest::Value(const std::string& sql) {
  data::TSQLQuery q(con->sqlCon);
  q.SetSQL(sql);
  q.Open();
  // A query without rows gives an empty Variant, and the first column is not touched.
  return q.IsEmpty() ? data::Variant() : q.Fields(0).Value();
}

int64_t TillTest::Count(const std::string& sql) {
  return std::get<int64_t>(data::ConvertVariant(Value(sql), data::TFieldType::ftLargeint));
}

std::string TillTest::Rows(const std::string& sql) {
  data::TSQLQuery q(con->sqlCon);
  q.SetSQL(sql);
  q.Open();
  std::string out;
  for (; !q.Eof(); q.Next()) out += (out.empty() ? "" : "; ") + q.Fields(0).AsString();
  return out;
}

void TillTest::Exec(const std::string& sql) { con->sqlCon.ExecuteDirect(sql); }

void TillTest::RegenerateFiles() { bin->GeraArquivos(bin->Principais(), base); }

std::string TillTest::DadosFile(const std::string& name) const { return base + "Dados/" + name; }

}  // namespace tilltest
