// Regenerating the 21 local table files from a store of 100,000 products, and opening them.
#include <benchmark/benchmark.h>

#include <memory>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;

// Times two halves of the local file cycle: TdmBin writes the table files from a Firebird
// database, and Tdma opens them from the same folder. Store creates the database in a temporary
// directory, fills it by SQL blocks and keeps the TdmBin that both benchmarks use through
// TheStore(). The directory is its first member, so it is destroyed last, after the connection and
// data module that work on files inside it.
struct Store {
  testsupport::TempDir dir;
  TdmCon con;
  std::unique_ptr<TdmBin> bin;
  std::string base;

  Store() {
    std::string path = (dir.Path() / "LUMIVENDO.FDB").string();
    testsupport::CreateDatabase(path, {"schema.sql", "demo-store.sql"});
    TdmCon::ConectaBanco(con.sqlCon, path, "");
    // 100,000 products with their stock rows, every city of the country and a year's tax-burden table.
    con.sqlCon.ExecuteDirect(
        "execute block as declare i integer = 0; declare c varchar(14); begin "
        "while (i < 100000) do begin c = 'B' || i; "
        "insert into PRODUTOS (PRO_CODIGO, PRO_DESCRICAO, PRO_CODIGOBAR, PRO_UNIDADE, PRO_NCM, GRU_CODIGO) "
        "values (:c, 'PRODUTO DE TESTE ' || :i, '789' || lpad(:i, 10, '0'), 'UN', '10063021', 1); "
        "insert into ESTOQUE (PRO_CODIGO, LOJ_CODIGO, PRO_PRECO1, EST_QUANTIDADE) values (:c, 1, 9.99, 10); "
        "i = i + 1; end end");
    // City codes run from 1100000 to 1105569, one for each of the 5,570 passes.
    con.sqlCon.ExecuteDirect(
        "execute block as declare i integer = 0; begin while (i < 5570) do begin "
        "insert into MUNICIPIOS (MUN_CODIGO, MUN_NOME, MUN_UF) values (1100000 + :i, 'Município ' || :i, 'CE'); "
        "i = i + 1; end end");
    // The counter is padded to eight digits, so 12,000 distinct codes run from 00000000 to
    // 00011999.
    con.sqlCon.ExecuteDirect(
        "execute block as declare i integer = 0; begin while (i < 12000) do begin "
        "insert into TABELA_FONTE_IBPTAX (TCI_UF, TCI_NCM, TCI_ALIQNAC, TCI_ALIQINT, TCI_ALIQEST, TCI_ALIQMUN, TCI_CHAVE) "
        "values ('SP', lpad(:i, 8, '0'), 13.45, 15.2, 18, 0, 'X1Y2'); i = i + 1; end end");
    bin = std::make_unique<TdmBin>();
    base = (dir.Path() / "base").string() + "/";
  }

  // Returns a new list with the main tables first and the auxiliary ones after them. The pointers
  // are borrowed from bin and must not be deleted by the caller.
  std::vector<TdmBin::Tabela*> All() {
    std::vector<TdmBin::Tabela*> all = bin->Principais();
    for (auto* t : bin->Auxiliares()) all.push_back(t);
    return all;
  }
};

// The first caller pays for filling the database; as both benchmarks call this ahead of their
// loops, that cost is not timed.
Store& TheStore() {
  static Store store;
  return store;
}

void BM_RegenerateLocalFiles(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) s.bin->GeraArquivos(s.All(), s.base);
}
BENCHMARK(BM_RegenerateLocalFiles)->Unit(benchmark::kMillisecond);

// Writes the files itself before timing, so it also works when a filter runs it without the other
// benchmark.
void BM_OpenLocalFiles(benchmark::State& state) {
  Store& s = TheStore();
  s.bin->GeraArquivos(s.All(), s.base);
  Tdma a;
  a.AtribuiArquivos(s.base);
  for (auto _ : state) {
    // Closing first makes each round open the tables from a closed state; the closing is timed
    // too.
    a.FechaArquivos();
    for (auto& [cds, file] : a.LocalFiles()) cds->Open();
  }
}
BENCHMARK(BM_OpenLocalFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
