// What a dataset grid shows on the screen after each change of its dataset: the grid draws again only
// the rows that look otherwise, so the screen is compared, pixel by pixel, with a drawing of the whole
// grid made afresh. Items appended as a sale does, rows changed by something else than the item being
// added (a recalculation, a cancelled item turning red), rows added and removed elsewhere, moves of the
// current row and a reset; the row indicator's marks in other palettes and fonts (its sections are
// drawn once per look and copied).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QPaintEvent>
#include <QScreen>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/vcl/PixelsTela.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::vcl;
namespace data = platform::data;

using testsupport::PaintedArea;

// Pixels of the widget that differ between the screen (the window's backing store) and a drawing of
// the widget made now; "" when none.
std::string Differences(QWidget* widget) {
  const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  const QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
                            .toImage();
  return testsupport::PixelDifferences(screen, widget->grab().toImage());
}

class GridScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cds.AddFieldDef({.name = "ISA_ITEM", .type = data::TFieldType::ftInteger});
    cds.AddFieldDef({.name = "PRO_CODIGO", .type = data::TFieldType::ftString, .size = 14});
    cds.AddFieldDef({.name = "PRO_DESCRICAO", .type = data::TFieldType::ftString, .size = 60});
    cds.AddFieldDef({.name = "ISA_QTDE", .type = data::TFieldType::ftFloat});
    cds.AddFieldDef({.name = "ISA_PRECO", .type = data::TFieldType::ftFloat});
    cds.AddFieldDef({.name = "ISA_CANCELADO", .type = data::TFieldType::ftString, .size = 1});
    cds.CreateDataSet();
    form.SetBounds(0, 0, 900, 420);
    grid = new TDBGrid(&form);
    grid->SetBounds(10, 10, 860, 330);
    grid->AddColumn("ISA_ITEM", "Item", 60);
    grid->AddColumn("PRO_CODIGO", "Código", 120);
    grid->AddColumn("PRO_DESCRICAO", "Descrição", 400);
    grid->AddColumn("ISA_QTDE", "Qtde", 80);
    grid->AddColumn("ISA_PRECO", "Preço", 80);
    grid->SetDataSource(&source);
    // As the sale screen draws its items: a cancelled one in red, the current row on silver.
    grid->OnDrawColumnCell = [this](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
      if (cds.FieldByName("ISA_CANCELADO").AsString() == "S") grid->Canvas().Font.Color = clRed;
      if (State & gdSelected) grid->Canvas().Brush.Color = clSilver;
      grid->DefaultDrawColumnCell(Rect, DataCol, Column, State);
    };
    form.Show();
    QApplication::processEvents();
    View()->viewport()->installEventFilter(&painted);
  }

  QTableView* View() { return static_cast<QTableView*>(grid->Widget()); }

  void Append(int item, bool post = true) {
    cds.Append();
    cds.FieldByName("ISA_ITEM").SetAsInteger(item);
    cds.FieldByName("PRO_CODIGO").SetAsString("B" + std::to_string(item * 37));
    cds.FieldByName("PRO_DESCRICAO").SetAsString("PRODUTO DE TESTE " + std::to_string(item * 37));
    cds.FieldByName("ISA_QTDE").SetAsFloat(item % 3 + 1);
    cds.FieldByName("ISA_PRECO").SetAsFloat(9.99);
    cds.FieldByName("ISA_CANCELADO").SetAsString("N");
    if (post) cds.Post();
  }

  // The row at recNo changed while the screen does not follow the dataset, the current row kept.
  void ChangeRow(int recNo, const std::function<void()>& change) {
    const int current = cds.RecNo();
    cds.DisableControls();
    cds.SetRecNo(recNo);
    cds.Edit();
    change();
    cds.Post();
    cds.SetRecNo(current);
    cds.EnableControls();
  }

  // One pass of the paint events (as the sale's message line runs) shows the change.
  // Returns the area of the grid's rows drawn since painted.pixels was last set to 0.
  long ExpectShown(const std::string& step) {
    Application->ProcessPaintMessages();
    const long drawn = painted.pixels;
    EXPECT_EQ(Differences(grid->Widget()), "") << step;
    return drawn;
  }

  data::TClientDataSet cds;
  data::TDataSource source{&cds};
  TForm form{nullptr};
  TDBGrid* grid = nullptr;
  PaintedArea painted;
};

TEST_F(GridScreenTest, TheScreenShowsEveryChangeOfTheRowsAsADrawingOfTheWholeGrid) {
  // Items appended as the sale registers them: the new row in insert ("*"), then posted.
  for (int item = 1; item <= 5; ++item) {
    Append(item, false);
    ExpectShown("item " + std::to_string(item) + " inserted");
    cds.Post();
    ExpectShown("item " + std::to_string(item) + " posted");
  }
  // A row added at the end while the current row stays where it was.
  cds.SetRecNo(2);
  ExpectShown("second row current");
  cds.DisableControls();
  Append(6);
  cds.SetRecNo(2);
  cds.EnableControls();
  ExpectShown("row added below the current one");
  cds.Last();
  ExpectShown("last row current");

  // Until the grid scrolls, and on: an appended item draws the new row and the old current one, and
  // the rows that only move up are moved on the screen, not drawn again.
  const int rowHeight = View()->rowHeight(0);
  const long rowArea = static_cast<long>(rowHeight) * View()->viewport()->width();
  for (int item = 7; item <= 40; ++item) {
    const bool full = View()->rowViewportPosition(cds.RecordCount() - 1) + 2 * rowHeight > View()->viewport()->height();
    painted.pixels = 0;
    Append(item, false);
    Application->ProcessPaintMessages();
    cds.Post();
    const long drawn = ExpectShown("item " + std::to_string(item));
    if (full && item > 20) {
      EXPECT_LE(drawn, 3 * rowArea) << "item " << item;
    }
  }
  // A merge of the changes that passes through the first row, as an apply does, and comes back.
  painted.pixels = 0;
  cds.DisableControls();
  cds.First();
  cds.EnableControls();
  cds.Last();
  EXPECT_LE(ExpectShown("passing through the first row"), 3 * rowArea);
  // A row added at the end of the full grid while the row above it stays the current one: the view
  // keeps the last row at the bottom, rows and indicators moved together.
  cds.SetRecNo(cds.RecordCount());
  cds.DisableControls();
  Append(99);
  cds.SetRecNo(cds.RecordCount() - 1);
  cds.EnableControls();
  ExpectShown("row added below the current one of the full grid");
  cds.Last();
  ExpectShown("the added row current");

  // Rows changed by something else than the item being added are drawn again: a price recalculated,
  // an item cancelled, every row of the screen recalculated at once.
  ChangeRow(35, [&] { cds.FieldByName("ISA_PRECO").SetAsFloat(8.49); });
  ExpectShown("a price recalculated");
  ChangeRow(33, [&] { cds.FieldByName("ISA_CANCELADO").SetAsString("S"); });
  ExpectShown("an item cancelled");
  cds.DisableControls();
  const int current = cds.RecNo();
  for (cds.First(); !cds.Eof(); cds.Next()) {
    cds.Edit();
    cds.FieldByName("ISA_PRECO").SetAsFloat(cds.FieldByName("ISA_PRECO").AsFloat() * 0.9);
    cds.Post();
  }
  cds.SetRecNo(current);
  cds.EnableControls();
  ExpectShown("every row recalculated");
  // Changes the dataset tells only as a whole: the rows in another order, and back; edits given up.
  cds.SetIndexFieldNames("PRO_CODIGO");
  ExpectShown("rows sorted by code");
  cds.SetIndexFieldNames("ISA_ITEM");
  ExpectShown("rows sorted by item");
  cds.MergeChangeLog();
  for (int recNo : {36, 37, 38}) ChangeRow(recNo, [&] { cds.FieldByName("ISA_QTDE").SetAsFloat(7); });
  ExpectShown("quantities changed");
  cds.CancelUpdates();
  cds.Last();
  ExpectShown("changes given up");
  // The current row edited in place.
  cds.Edit();
  cds.FieldByName("PRO_DESCRICAO").SetAsString("DESCRIÇÃO TROCADA");
  ExpectShown("current row edited");
  cds.Post();
  ExpectShown("current row posted");

  // Moves of the current row, near and far, and back.
  for (int recNo : {38, 1, 20, cds.RecordCount()}) {
    cds.SetRecNo(recNo);
    ExpectShown("row " + std::to_string(recNo) + " current");
  }
  // A row inserted in the middle and given up; a row of the middle deleted.
  cds.SetRecNo(30);
  cds.Insert();
  ExpectShown("row inserted in the middle");
  cds.Cancel();
  ExpectShown("inserted row given up");
  cds.Delete();
  ExpectShown("row deleted");
  // An appended item given up (the row goes away at the bottom).
  Append(41, false);
  ExpectShown("item 41 inserted");
  cds.Cancel();
  ExpectShown("item 41 given up");
  // The sale gone: the grid empty, and a new one.
  cds.EmptyDataSet();
  ExpectShown("emptied");
  Append(1);
  ExpectShown("first item of the next sale");

  // The indicator's sections in another look (each look is drawn once and copied after): another
  // palette, another font; each mark in each.
  for (int item = 2; item <= 4; ++item) Append(item);
  QHeaderView* marks = View()->verticalHeader();
  const auto eachMark = [&](const std::string& look) {
    cds.Last();
    ExpectShown(look + ": arrow");
    cds.Edit();
    ExpectShown(look + ": editing");
    cds.Cancel();
    cds.Append();
    ExpectShown(look + ": inserting");
    cds.Cancel();
    ExpectShown(look + ": inserting given up");
  };
  eachMark("first look");
  QPalette palette = marks->palette();
  palette.setColor(QPalette::Button, QColor(200, 220, 255));
  palette.setColor(QPalette::ButtonText, QColor(0, 90, 0));
  marks->setPalette(palette);
  eachMark("another palette");
  TFont font = grid->Font();
  font.Size += 4;
  font.Bold = true;
  grid->SetFont(font);
  eachMark("another font");
}

// Rows read again from the server, as many as before and the current one where it was (the dataset
// tells only that it changed as a whole): the rows that changed on the server are drawn again.
TEST(GridScreen, RowsReadAgainFromTheServerAreDrawnAgain) {
  testsupport::TempDir dir;
  const std::string path = (dir.Path() / "grade.fdb").string();
  testsupport::CreateDatabase(path, {});
  data::TSQLConnection con;
  con.SetDatabase(path);
  con.Open();
  con.ExecuteDirect("create table ITENS (ID integer not null primary key, NOME varchar(40), PRECO numeric(15,2))");
  con.ExecuteDirect("execute block as declare i integer = 1; begin while (i <= 30) do begin "
                    "insert into ITENS values (:i, 'PRODUTO ' || :i, 9.99); i = i + 1; end end");
  data::TSQLQuery q;
  q.SetSQLConnection(&con);
  q.SetSQL("select ID, NOME, PRECO from ITENS order by ID");
  data::TDataSetProvider dsp{q};
  data::TClientDataSet cds;
  cds.SetProvider(&dsp);
  cds.Open();
  cds.Last();
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 420);
  data::TDataSource source(&cds);
  auto* grid = new TDBGrid(&form);
  grid->SetBounds(10, 10, 560, 330);
  grid->SetDataSource(&source);
  form.Show();
  QApplication::processEvents();
  EXPECT_EQ(Differences(grid->Widget()), "");
  con.ExecuteDirect("update ITENS set NOME = 'ALTERADO', PRECO = 1.25 where ID in (22, 27)");
  cds.Refresh();
  ASSERT_EQ(cds.RecNo(), 30);
  EXPECT_EQ(grid->Cell(26, 1), "ALTERADO");
  Application->ProcessPaintMessages();
  EXPECT_EQ(Differences(grid->Widget()), "");
}

}  // namespace
