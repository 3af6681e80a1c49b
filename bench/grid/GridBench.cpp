// The dataset grid over 100,000 rows, offscreen: binding it and drawing the first page, and going to
// the last row with the page there drawn. The cells are drawn through a handler that reads a field of
// the row drawn, as the sale screen's items grid does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace platform::vcl;
namespace data = platform::data;

// Builds one in-memory dataset of kRows rows and measures how a grid bound to it behaves,
// rendering to images instead of a display. Rows() fills the dataset once, and each benchmark
// wraps it in a Screen, whose Bind() must run before Draw() for the grid to have data. Both
// benchmarks move the cursor of the same dataset, so each returns it to the first row before it
// starts. The count also serves as the expected result in their checks.
constexpr int kRows = 100000;

// Built on the first call and never deleted, so the reference stays valid until the process ends.
// Callers share its cursor as well as its rows.
data::TClientDataSet& Rows() {
  static data::TClientDataSet* cds = [] {
    auto* c = new data::TClientDataSet();
    c->AddFieldDef({.name = "ISA_ITEM", .type = data::TFieldType::ftInteger});
    c->AddFieldDef({.name = "PRO_DESCRICAO", .type = data::TFieldType::ftString, .size = 60});
    c->AddFieldDef({.name = "ISA_QTDE", .type = data::TFieldType::ftBCD, .scale = 3});
    c->AddFieldDef({.name = "ISA_TOTAL", .type = data::TFieldType::ftBCD, .scale = 2});
    c->AddFieldDef({.name = "ISA_CANCELADO", .type = data::TFieldType::ftString, .size = 1});
    c->CreateDataSet();
    for (int i = 1; i <= kRows; ++i) {
      c->Append();
      c->FieldByName("ISA_ITEM").SetAsInteger(i);
      c->FieldByName("PRO_DESCRICAO").SetAsString("PRODUTO DE TESTE NÚMERO " + std::to_string(i));
      // Quantities cycle from 1 to 7: row 6 gets 7 and row 7 starts again at 1.
      c->FieldByName("ISA_QTDE").SetAsCurrency(platform::rtl::Currency::FromUnits(i % 7 + 1));
      c->FieldByName("ISA_TOTAL").SetAsCurrency(platform::rtl::Currency::FromRaw(int64_t{i} * 1234));
      // Every tenth row is cancelled, 10,000 in all, so a drawn page mixes both paths of the cell
      // handler.
      c->FieldByName("ISA_CANCELADO").SetAsString(i % 10 == 0 ? "S" : "N");
      c->Post();
    }
    // Folds the appended rows into the base data, so that the dataset does not carry 100,000
    // pending inserts into the measurements.
    c->MergeChangeLog();
    c->FieldByName("ISA_TOTAL").SetDisplayFormat("###,##0.00");
    c->First();
    return c;
  }();
  return *cds;
}

// A screen with the items grid, as the sale screen lays it out.
struct Screen {
  explicit Screen(data::TDataSet& rows) : source(&rows) {
    form.SetBounds(0, 0, 1024, 768);
    grid = new TDBGrid(&form);
    grid->SetBounds(0, 0, 1000, 600);
    for (auto [field, title] : {std::pair{"ISA_ITEM", "Item"}, {"PRO_DESCRICAO", "Descrição"}, {"ISA_QTDE", "Qtde"},
                                {"ISA_TOTAL", "Total"}})
      grid->AddColumn(field, title, 200);
    // Runs for each cell drawn and reads the dataset's current record, so it depends on the grid
    // having moved to the row being drawn. It captures this and rows by reference; both must stay
    // in place while the grid can draw.
    grid->OnDrawColumnCell = [this, &rows](TComponent*, const TRect& r, int col, TColumn& c, TGridDrawState s) {
      if (rows.FieldByName("ISA_CANCELADO").AsString() == "S") grid->Canvas().Font.Color = clRed;
      if (s & gdSelected) grid->Canvas().Brush.Color = clSilver;
      grid->DefaultDrawColumnCell(r, col, c, s);
    };
  }
  void Bind() {
    grid->SetDataSource(&source);
    form.Show();
  }
  void Draw() {
    QImage page = grid->Widget()->grab().toImage();
    benchmark::DoNotOptimize(page.constBits());
  }
  TForm form{nullptr};
  data::TDataSource source;
  TDBGrid* grid;
};

// Each iteration makes and destroys its own Screen, so building the form and grid is part of the
// time.
void BM_GridOpenAndDrawFirstPage(benchmark::State& state) {
  data::TClientDataSet& rows = Rows();
  rows.First();
  for (auto _ : state) {
    Screen screen(rows);
    screen.Bind();
    screen.Draw();
    if (screen.grid->RowCount() != kRows) state.SkipWithError("rows missing");
  }
}
BENCHMARK(BM_GridOpenAndDrawFirstPage)->Unit(benchmark::kMillisecond);

void BM_GridScrollToEnd(benchmark::State& state) {
  data::TClientDataSet& rows = Rows();
  rows.First();
  Screen screen(rows);
  screen.Bind();
  screen.Draw();
  for (auto _ : state) {
    // Going back to the first row and drawing it is untimed; only Last() and the draw after it
    // count.
    state.PauseTiming();
    rows.First();
    screen.Draw();
    state.ResumeTiming();
    rows.Last();
    screen.Draw();
    // Row() counts from zero, so the last of 100,000 rows is 99,999.
    if (screen.grid->Row() != kRows - 1) state.SkipWithError("not at the end");
  }
}
BENCHMARK(BM_GridScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed. The final 0 keeps
  // a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  platform::vcl::InitApplication();
  benchmark::Initialize(&argc, argv);
  // Fills the dataset before any benchmark runs, so its cost falls outside the timings.
  Rows();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::vcl::DoneApplication();
  return 0;
}
