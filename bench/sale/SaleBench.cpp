// One item registered through the sales data module on a store of 100,000 products: the product
// look-up, the new item row priced by the rules, its write and the sale read back with its totals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "sale/Tdmv.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace foundation;
namespace uf = foundation::uFuncoes;

// Measures the data work of adding an item to a sale, against a real Firebird database filled with
// 100,000 products. Store connects, fills the tables, creates the data modules and writes the
// local files that Tdma reads. NovaVenda() must then open a sale before RegistraItem() can add to
// it, since the item step reloads the current sale by its number. The benchmark walks through the
// products, starts new sales outside the timing and reports percentiles from its own clock.
struct Store {
  testsupport::TempDir dir;
  TdmCon con;
  std::unique_ptr<Tdmb> b;
  std::unique_ptr<Tdmc> c;
  std::unique_ptr<sale::Tdmv> v;
  std::unique_ptr<Tdma> a;

  Store() {
    std::string path = (dir.Path() / "LUMIVENDO.FDB").string();
    testsupport::CreateDatabase(path, {"schema.sql", "demo-store.sql"});
    // A global pointer to a member of this object, set before the data modules are created below.
    // The Store is a function static, so the pointer stays valid throughout the run.
    dmCon = &con;
    TdmCon::ConectaBanco(con.sqlCon, path, "");
    con.sqlCon.ExecuteDirect(
        "execute block as declare i integer = 0; declare c varchar(14); begin "
        "while (i < 100000) do begin c = 'B' || i; "
        "insert into PRODUTOS (PRO_CODIGO, PRO_TIPO, PRO_DESCFISCAL, PRO_DESCRICAO, PRO_CODIGOBAR, PRO_UNIDADE, "
        "PRO_NCM, PRO_FRACIONADO, PRO_ESTOQUE, PRO_SITUACAO, GRU_CODIGO) "
        "values (:c, 'P', 'PRODUTO DE TESTE ' || :i, 'PRODUTO DE TESTE ' || :i, '789' || lpad(:i, 10, '0'), 'UN', "
        "'10063021', 'N', 'P', 'A', 1); "
        "insert into ESTOQUE (PRO_CODIGO, LOJ_CODIGO, PRO_PRECO1, EST_APOIO, EST_QUANTIDADE, PRO_EMITEFISCO, "
        "PRO_IMPOSTO, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (:c, 1, 9.99, 10, 10, 'S', '0', 5102, 0, 1, 1); "
        "i = i + 1; end end");
    b = std::make_unique<Tdmb>();
    c = std::make_unique<Tdmc>();
    v = std::make_unique<sale::Tdmv>();
    a = std::make_unique<Tdma>();
    uf::sPastaBase = (dir.Path() / "base").string() + "/";
    // Needed only to write the main local files, so it ends with the constructor. The files must
    // exist before Tdma is pointed at their folder.
    TdmBin bin;
    bin.GeraArquivos(bin.Principais(), uf::sPastaBase);
    a->AtribuiArquivos(uf::sPastaBase);
    a->loj_perfil108 = "S";
    a->loj_perfil126 = "1";
    a->Loj_Qtdecimalpreco = 2;
    a->Loj_Qtdecimalquant = 3;
    // NovaVenda() stamps each sale with this date, so it has to be set before the first sale.
    uf::dDataServidor = con.DataServidor();
  }

  // Inserts a sale header and leaves cdsSaia open on the stored row. SDA_NUMERO is not assigned
  // here: it is read from the dataset after ApplyUpdates, and the reopening depends on it being
  // filled by then.
  void NovaVenda() {
    platform::data::TClientDataSet& saia = v->cdsSaia;
    uf::AbreCdsParametro(saia, "", "SDA_NUMERO", "I");
    saia.Append();
    saia.FieldByName("SIT_CODIGO").SetAsInteger(1);
    saia.FieldByName("CLI_CODIGO").SetAsInteger(1);
    saia.FieldByName("USU_CODIGO").SetAsInteger(1);
    saia.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    saia.FieldByName("SDA_DATA").SetAsDateTime(uf::dDataServidor);
    saia.FieldByName("SDA_HORA").SetAsDateTime(platform::rtl::Time());
    saia.FieldByName("SDA_ESPECIE").SetAsString("9");
    saia.FieldByName("SDA_PRAZO").SetAsString("0");
    saia.FieldByName("NAF_CFOP").SetAsInteger(5102);
    saia.Post();
    saia.ApplyUpdates(0);
    uf::AbreCdsParametro(saia, saia.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
  }

  // The data path of one registered item.
  void RegistraItem(const std::string& codigo) {
    sale::Tdmv& d = *v;
    // Closed before the parameters change, so that Open() runs the query again for this product.
    d.qrPPro.Close();
    d.qrPPro.ParamByName("PRO_CODIGO").SetAsString(codigo);
    d.qrPPro.ParamByName("LOJ_CODIGO").SetAsInteger(1);
    d.qrPPro.Open();
    if (d.qrPPro.IsEmpty()) throw std::runtime_error("produto não encontrado");
    // Numbers follow the rows already loaded: with two items in the sale the new one is 3.
    int item = d.cdsItsa.RecordCount() + 1;
    d.cdsItsa.Append();
    d.cdsItsa.FieldByName("ISA_ITEM").SetAsInteger(item);
    d.cdsItsa.FieldByName("ISA_PROMOCIONAL").SetAsCurrency(0);
    d.cdsItsa.FieldByName("PRO_CODIGO").SetAsString(codigo);
    d.cdsItsa.FieldByName("ISA_QTDE").SetAsCurrency(2);
    d.cdsItsa.FieldByName("ISA_CANCELADO").SetAsString("N");
    d.cdsItsa.Post();
    // ApplyUpdates returns the number of errors, so anything but zero means that the item was not
    // written.
    if (d.cdsItsa.ApplyUpdates(0) != 0) throw std::runtime_error("item recusado");
    // Reloads the sale by its number, so its totals come from the database; the item cursor is
    // then put back on the last row.
    uf::AbreCdsParametro(d.cdsSaia, d.cdsSaia.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
    d.cdsItsa.Last();
  }
};

// Built on the first call, which the benchmark makes before its loop, so filling the database is
// not timed.
Store& TheStore() {
  static Store store;
  return store;
}

// Per item, p50 and p95 over the whole run (a new sale every 30 items, as at a checkout).
void BM_RegistraItem(benchmark::State& state) {
  Store& s = TheStore();
  std::vector<double> ms;
  int n = 0;
  s.NovaVenda();
  for (auto _ : state) {
    // The first sale is opened before the loop; n > 0 prevents a second one at item 0. Later sales
    // start at items 30, 60 and so on.
    if (n > 0 && n % 30 == 0) {
      state.PauseTiming();
      s.NovaVenda();
      state.ResumeTiming();
    }
    // Spreads the look-ups over the table instead of reading neighbours: n = 1 gives B7919 and n =
    // 13 gives B2947. As 7919 shares no factor with 100000, no product repeats within the 600
    // iterations.
    std::string codigo = "B" + std::to_string((n * 7919) % 100000);
    // Timed separately for each item because the percentiles need the single durations, not the
    // average over the run.
    auto inicio = std::chrono::steady_clock::now();
    s.RegistraItem(codigo);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    ++n;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    // With 600 sorted samples, p50 is index 300 and p95 is index 570. The min keeps the index
    // within the vector.
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
}
// The fixed count gives 20 sales of 30 items and the same number of samples on every run.
BENCHMARK(BM_RegistraItem)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
