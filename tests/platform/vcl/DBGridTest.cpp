// The dataset grid: rows as display texts, the current row kept, Enter left to the grid.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "platform/data/ClientDataSet.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

using namespace platform::vcl;
namespace data = platform::data;

TEST(DBGrid, ShowsRowsKeepsCurrentRowAndClickMovesTheDataSet) {
  data::TClientDataSet cds;
  cds.AddFieldDef({.name = "PRO_CODIGO", .type = data::TFieldType::ftInteger});
  cds.AddFieldDef({.name = "PRO_DESCRICAO", .type = data::TFieldType::ftString, .size = 40});
  cds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds.Append();
    cds.FieldByName("PRO_CODIGO").SetAsInteger(i);
    cds.FieldByName("PRO_DESCRICAO").SetAsString("Produto " + std::to_string(i) + " ção");
    cds.Post();
  }
  cds.SetRecNo(2);

  TForm form(nullptr);
  auto* grid = new TDBGrid(&form);
  grid->SetName("dbgItens");
  grid->AddColumn("PRO_DESCRICAO", "Descrição", 120);
  grid->AddColumn("PRO_CODIGO", "", 50);
  grid->SetDataSet(&cds);
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 0), "Produto 1 ção");
  EXPECT_EQ(grid->Cell(2, 1), "3");
  EXPECT_EQ(cds.RecNo(), 2);

  auto* table = static_cast<QTableWidget*>(grid->Widget());
  emit table->cellClicked(2, 0);
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_EQ(cds.FieldByName("PRO_CODIGO").AsInteger(), 3);

  auto* after = new TEdit(&form);
  after->SetName("edtDepois");
  Application->OnMessage = [](const TMsg& msg, bool&) { MoveFocusByKey(msg); };
  test::AnswerNextModal([](TForm& f) {
    test::Find<TDBGrid>(f, "dbgItens").SetFocus();
    test::PressKey(f, VK_RETURN);
    test::PressKey(f, VK_DOWN);
    EXPECT_EQ(f.ActiveControl()->Name(), "dbgItens");
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  Application->OnMessage = nullptr;

  cds.Close();
  grid->Refresh();
  EXPECT_EQ(grid->RowCount(), 0);
}

}  // namespace
