// Bound controls: a grid and edits on 100,000 rows of an embedded database follow the dataset by
// themselves; drawing moves and posts nothing; the grid moves the dataset; cells drawn by the
// screen's handler; data-aware edit, label, check box and look-up list; the timer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::vcl;
namespace data = platform::data;

// Several expected values are written for this count: "100000", "PRODUTO 100000" and the price
// "1.000,00", which is 100000 / 100. Changing the number means changing them too.
constexpr int kRows = 100000;

// The cast is unchecked, so it relies on the grid's widget being a QTableView. Tests use it to
// reach the model, the current index and the viewport directly.
QTableView* View(TDBGrid& grid) { return static_cast<QTableView*>(grid.Widget()); }

// Waits, with the events served, until done() or 10 s.
template <class F>
bool WaitFor(F done) {
  // Events are served in slices of up to 20 ms. The condition is evaluated once more after the
  // loop, so it must be repeatable without side effects, and one that comes true right at the
  // limit still counts.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The database is built once for the suite, while each test gets its own connection, query,
// provider and client dataset. The tests post into the client dataset but do not apply its changes
// to the table, so the rows stay the same from one test to the next.
class BoundControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    path_ = new std::string((dir_->Path() / "grade.fdb").string());
    testsupport::CreateDatabase(*path_, {});
    // This function is static and runs before a fixture object exists, so it needs a local
    // connection rather than the member of the same name.
    data::TSQLConnection con;
    con.SetDatabase(*path_);
    con.Open();
    con.ExecuteDirect("create table GRADE (ID integer not null primary key, NOME varchar(40), PRECO numeric(15,4), "
                      "ATIVO char(1))");
    // The loop runs inside the server as one statement, which avoids a round trip per row. Row i
    // gets the price i / 100 and 'S' when i is even: row 1234 is "PRODUTO 1234", 12.34, 'S'.
    con.ExecuteDirect("execute block as declare i integer = 1; begin while (i <= " + std::to_string(kRows) +
                      ") do begin insert into GRADE values (:i, 'PRODUTO ' || :i, :i / 100.0000, "
                      "iif(mod(:i, 2) = 0, 'S', 'N')); i = i + 1; end end");
  }
  static void TearDownTestSuite() {
    delete path_;
    delete dir_;
  }
  void SetUp() override {
    test::ClearAnswers();
    Application->OnMessage = [](const TMsg& msg, bool&) { MoveFocusByKey(msg); };
    // Exceptions that reach the application are collected here, so a test can check both their
    // texts and how many there were. The handler captures the fixture, which is why TearDown
    // removes it.
    Application->OnException = [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
    con.SetDatabase(*path_);
    con.Open();
    q.SetSQLConnection(&con);
    q.SetSQL("select ID, NOME, PRECO, ATIVO from GRADE order by ID");
    // Rows travel from the connection through the query and the provider to the client dataset.
    // The dataset is left closed, so a test can still replace the SQL before it calls Open.
    cds.SetProvider(&dsp);
  }
  void TearDown() override {
    Application->OnMessage = nullptr;
    Application->OnException = nullptr;
    // An answer still queued means that an expected modal screen did not open, and the checks
    // inside that answer did not run.
    EXPECT_EQ(test::PendingAnswers(), 0);
  }

  static inline testsupport::TempDir* dir_ = nullptr;
  static inline std::string* path_ = nullptr;
  std::vector<std::string> errors;
  // The order of these four members matters: the provider is built from the query, so the query
  // must come first. Destruction runs backwards, from the client dataset to the connection.
  data::TSQLConnection con;
  data::TSQLQuery q;
  data::TDataSetProvider dsp{q};
  data::TClientDataSet cds;
};

TEST_F(BoundControlsTest, GridAndEditsFollowTheDataSetAndDrawingMovesNothing) {
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), kRows);
  // In the format the comma groups thousands and the point marks decimals, but the texts come out
  // with the two swapped: 0.01 shows as "0,01" and 1000 as "1.000,00".
  cds.FieldByName("PRECO").SetDisplayFormat("###,##0.00");
  int scrolls = 0;
  cds.AfterScroll = [&](data::TDataSet&) { ++scrolls; };

  TForm form(nullptr);
  form.SetBounds(0, 0, 900, 700);
  data::TDataSource ds(&cds);
  auto* grid = new TDBGrid(&form);
  grid->SetName("dbgGrade");
  grid->SetBounds(0, 0, 880, 500);
  grid->AddColumn("ID", "Código", 80);
  grid->AddColumn("NOME", "Descrição", 300);
  grid->AddColumn("PRECO", "Preço", 100);
  grid->SetDataSource(&ds);
  auto* edtNome = new TDBEdit(&form);
  edtNome->SetName("edtNome");
  edtNome->SetBounds(0, 510, 300, 24);
  edtNome->SetDataSource(&ds);
  edtNome->SetDataField("NOME");
  auto* lblPreco = new TDBText(&form);
  lblPreco->SetName("lblPreco");
  lblPreco->SetBounds(310, 510, 100, 24);
  lblPreco->SetDataSource(&ds);
  lblPreco->SetDataField("PRECO");
  auto* chkAtivo = new TDBCheckBox(&form);
  chkAtivo->SetName("chkAtivo");
  chkAtivo->SetBounds(420, 510, 100, 24);
  chkAtivo->SetValueChecked("S");
  chkAtivo->SetValueUnchecked("N");
  chkAtivo->SetDataSource(&ds);
  chkAtivo->SetDataField("ATIVO");

  ASSERT_EQ(grid->RowCount(), kRows);
  // Grid rows count from 0 while IDs count from 1, so row 1233 holds ID 1234 and its price reads
  // "12,34".
  EXPECT_EQ(grid->Cell(0, 1), "PRODUTO 1");
  EXPECT_EQ(grid->Cell(kRows - 1, 0), "100000");
  EXPECT_EQ(grid->Cell(1233, 2), "12,34");
  EXPECT_EQ(edtNome->Text(), "PRODUTO 1");
  EXPECT_EQ(lblPreco->Caption(), "0,01");
  EXPECT_FALSE(chkAtivo->Checked());
  EXPECT_EQ(View(*grid)->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Descrição");

  // What the dataset does shows in the controls without a word from the test.
  auto shows = [&](int recNo, const std::string& nome) {
    SCOPED_TRACE(recNo);
    EXPECT_EQ(cds.RecNo(), recNo);
    // The record number is one more than the grid's row. The view's own current index is checked
    // as well, because the grid and its Qt widget could disagree.
    EXPECT_EQ(grid->Row(), recNo - 1);
    EXPECT_EQ(View(*grid)->currentIndex().row(), recNo - 1);
    EXPECT_EQ(edtNome->Text(), nome);
    EXPECT_EQ(grid->Cell(recNo - 1, 1), nome);
  };
  cds.Next();
  shows(2, "PRODUTO 2");
  EXPECT_TRUE(chkAtivo->Checked());
  cds.Last();
  shows(kRows, "PRODUTO 100000");
  EXPECT_EQ(lblPreco->Caption(), "1.000,00");
  cds.SetRecNo(500);
  shows(500, "PRODUTO 500");

  cds.Edit();
  cds.FieldByName("NOME").SetAsString("ALTERADO");
  EXPECT_EQ(edtNome->Text(), "ALTERADO");
  EXPECT_EQ(grid->Cell(499, 1), "ALTERADO");
  // The vertical header carries the state of the current row: "I" while it is being edited and "*"
  // while it is a new one. Index 499 is record 500.
  EXPECT_EQ(View(*grid)->model()->headerData(499, Qt::Vertical).toString().toStdString(), "I");

  // Drawing every visible row (and reading any other) neither moves the record nor posts the edit.
  form.Show();
  // The moves above have already raised the counter, so it restarts here to count only what
  // drawing and reading cause.
  scrolls = 0;
  // grab() paints the widget before it returns, so the checks that follow need no wait for a paint
  // event.
  QImage picture = grid->Widget()->grab().toImage();
  EXPECT_FALSE(picture.isNull());
  // The current row is 499, so these reads include both its neighbours, and the last row lies far
  // outside the visible part. Reading them must not make any of them current.
  for (int row : {0, 1, 498, 500, kRows - 1}) grid->Cell(row, 1);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(cds.State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(cds.RecNo(), 500);
  // Zero changes together with dsEdit shows that the edit is still open and was not posted behind
  // the test's back.
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "ALTERADO");

  cds.Cancel();
  shows(500, "PRODUTO 500");
  cds.Edit();
  cds.FieldByName("NOME").SetAsString("GRAVADO");
  cds.Post();
  shows(500, "GRAVADO");
  EXPECT_EQ(cds.ChangeCount(), 1);

  // The new row goes in before the current one, so it takes index 499 and the count rises to
  // 100001. Cancelling removes it and makes record 500 current again.
  cds.Insert();
  EXPECT_EQ(grid->RowCount(), kRows + 1);
  EXPECT_EQ(grid->Row(), 499);
  EXPECT_EQ(edtNome->Text(), "");
  EXPECT_EQ(View(*grid)->model()->headerData(499, Qt::Vertical).toString().toStdString(), "*");
  cds.Cancel();
  EXPECT_EQ(grid->RowCount(), kRows);
  shows(500, "GRAVADO");

  // Moving in the grid moves the dataset: the arrows and a chosen row.
  test::AnswerNextModal([&](TForm& f) {
    test::Find<TDBGrid>(f, "dbgGrade").SetFocus();
    test::PressKey(f, VK_DOWN);
    test::PressKey(f, VK_DOWN);
    f.SetModalResult(mrOk);
  });
  // The answer has to be queued before this call, which returns only when the answer sets the
  // modal result. Two presses of Down lead from record 500 to 502.
  form.ShowModal();
  shows(502, "PRODUTO 502");
  // This goes through the Qt view instead of the grid's own methods, as a user's choice would.
  // Index 9 is record 10.
  View(*grid)->setCurrentIndex(View(*grid)->model()->index(9, 1));
  shows(10, "PRODUTO 10");
  EXPECT_TRUE(errors.empty());

  // The controls stay bound while the dataset is closed, and they must show nothing rather than
  // the last record's values.
  cds.Close();
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(edtNome->Text(), "");
  EXPECT_EQ(lblPreco->Caption(), "");
}

TEST_F(BoundControlsTest, TypingEditsTheRowAndARefusedValueKeepsTheTextAndTheFocus) {
  q.SetSQL("select ID, NOME, PRECO, ATIVO from GRADE where ID <= 20 order by ID");
  cds.Open();
  // The validation runs when a value is assigned to the field. Its exception stops the assignment,
  // so the field keeps "NOVO" while the edit still shows the refused "RUIM".
  cds.FieldByName("NOME").OnValidate = [](data::TField& f) {
    if (f.AsString() == "RUIM") throw platform::rtl::Exception("Nome não aceito");
  };
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 400);
  data::TDataSource ds(&cds);
  auto* grid = new TDBGrid(&form);
  grid->SetName("dbgGrade");
  grid->SetBounds(0, 0, 580, 200);
  grid->SetDataSource(&ds);
  auto* edtNome = new TDBEdit(&form);
  edtNome->SetName("edtNome");
  edtNome->SetBounds(0, 210, 300, 24);
  edtNome->SetDataSource(&ds);
  edtNome->SetDataField("NOME");
  // The limit comes from the column, varchar(40); the test does not set it on the edit.
  EXPECT_EQ(edtNome->MaxLength(), 40);
  auto* edtOutro = new TEdit(&form);
  edtOutro->SetName("edtOutro");
  edtOutro->SetBounds(0, 240, 300, 24);
  ASSERT_EQ(grid->Columns().size(), 0u);
  EXPECT_EQ(View(*grid)->model()->columnCount(), 4);  // no columns given: one per field

  test::AnswerNextModal([&](TForm& f) {
    // Focus moves reach the controls once the window is the active one.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == f.Widget(); }));
    // A field sends the focus to its control (as a check of required fields does).
    edtOutro->SetFocus();
    cds.FieldByName("NOME").FocusControl();
    EXPECT_TRUE(edtNome->Focused());
    // Until a label is set, the field's own name serves as its label.
    EXPECT_EQ(cds.FieldByName("NOME").DisplayLabel(), "NOME");
    cds.FieldByName("NOME").SetDisplayLabel("Descrição");
    EXPECT_EQ(cds.FieldByName("NOME").DisplayLabel(), "Descrição");
    // With the whole text selected, typing replaces it; otherwise the letters would be added to
    // "PRODUTO 1".
    edtNome->SelectAll();
    test::TypeText(f, "NOVO");
    EXPECT_EQ(cds.State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "PRODUTO 1");  // written when the focus leaves
    edtOutro->SetFocus();
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "NOVO");
    EXPECT_EQ(grid->Cell(0, 1), "NOVO");

    edtNome->SetFocus();
    edtNome->SelectAll();
    test::TypeText(f, "RUIM");
    edtOutro->SetFocus();
    // The focus may come back only once events are served, so the test waits for it before it
    // closes the screen.
    EXPECT_TRUE(WaitFor([&] { return edtNome->Focused(); }));
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  // The refusal happened while the focus was leaving the edit, so it arrived at the application's
  // handler instead of being thrown out of SetFocus. Exactly one report is expected.
  EXPECT_EQ(errors, std::vector<std::string>{"Nome não aceito"});
  EXPECT_EQ(edtNome->Text(), "RUIM");
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "NOVO");
  // Post writes the typed text first: refused again, the row stays in edit.
  EXPECT_THROW(cds.Post(), platform::rtl::Exception);
  EXPECT_EQ(cds.State(), data::TDataSetState::dsEdit);
  // "NOVO" had been written to the field but not posted, so cancelling goes back past it to the
  // stored "PRODUTO 1" and drops the refused text too.
  cds.Cancel();
  EXPECT_EQ(edtNome->Text(), "PRODUTO 1");

  // A read-only source keeps the operator from typing.
  ds.SetAutoEdit(false);
  test::AnswerNextModal([&](TForm& f) {
    edtNome->SetFocus();
    // The edit has the focus, yet the key must neither change its text nor put the dataset into
    // edit.
    test::TypeText(f, "X");
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  EXPECT_EQ(cds.State(), data::TDataSetState::dsBrowse);
  EXPECT_EQ(edtNome->Text(), "PRODUTO 1");
}

TEST_F(BoundControlsTest, AMoveTheDataSetRefusesLeavesTheGridOnItsRow) {
  q.SetSQL("select ID, NOME, PRECO, ATIVO from GRADE where ID <= 5 order by ID");
  cds.Open();
  cds.FieldByName("NOME").SetRequired(true);
  TForm form(nullptr);
  auto* grid = new TDBGrid(&form);
  grid->SetDataSet(&cds);
  cds.SetRecNo(3);
  cds.Edit();
  cds.FieldByName("NOME").Clear();
  // Leaving record 3 forces its pending edit to be posted, and the empty required field makes that
  // fail. The view has already been told to go to row 0, so it must be brought back to index 2,
  // which is record 3.
  View(*grid)->setCurrentIndex(View(*grid)->model()->index(0, 0));
  EXPECT_EQ(errors, std::vector<std::string>{"Field 'NOME' must have a value"});
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_TRUE(WaitFor([&] { return View(*grid)->currentIndex().row() == 2; }));
  // The row is still in edit with its required field empty, so the edit is dropped before the
  // objects are destroyed.
  cds.Cancel();
}

// Columns declared after the grid was bound show their titles and widths at once, before any row
// is read, and the dataset's other fields stay out of it.
TEST(BoundControls, ColumnsAddedToABoundGridShowTheirTitlesFromTheStart) {
  data::TClientDataSet cds;
  // The field definitions alone are enough to create an empty dataset in memory, without a
  // database. Three fields are defined and only two get columns, which separates declared columns
  // from the default of one per field.
  cds.AddFieldDef({.name = "VEN_NUMERO", .type = data::TFieldType::ftInteger});
  cds.AddFieldDef({.name = "CLI_NOME", .type = data::TFieldType::ftString, .size = 60});
  cds.AddFieldDef({.name = "VEN_OBS", .type = data::TFieldType::ftString, .size = 60});
  cds.CreateDataSet();
  TForm form(nullptr);
  auto* grid = new TDBGrid(&form);
  grid->SetDataSet(&cds);
  grid->AddColumn("VEN_NUMERO", "Nosso No.", 90);
  grid->AddColumn("CLI_NOME", "Cliente", 360);
  QAbstractItemModel* modelo = View(*grid)->model();
  ASSERT_EQ(modelo->columnCount(), 2);
  EXPECT_EQ(modelo->headerData(0, Qt::Horizontal).toString().toStdString(), "Nosso No.");
  EXPECT_EQ(modelo->headerData(1, Qt::Horizontal).toString().toStdString(), "Cliente");
  EXPECT_EQ(View(*grid)->columnWidth(1), 360);
}

TEST(BoundControls, TheScreensHandlerDrawsEachRowWithThatRowsFields) {
  data::TClientDataSet cds;
  cds.AddFieldDef({.name = "ISA_ITEM", .type = data::TFieldType::ftInteger});
  cds.AddFieldDef({.name = "ISA_CANCELADO", .type = data::TFieldType::ftString, .size = 1});
  cds.CreateDataSet();
  for (int i = 1; i <= 4; ++i) {
    cds.Append();
    cds.FieldByName("ISA_ITEM").SetAsInteger(i);
    // Only item 3 is marked "S", so a row that was drawn with another row's fields would show in
    // its colour.
    cds.FieldByName("ISA_CANCELADO").SetAsString(i == 3 ? "S" : "N");
    cds.Post();
  }
  // Record 2 is grid row 1, the one expected to be drawn as selected.
  cds.SetRecNo(2);
  int scrolls = 0;
  cds.AfterScroll = [&](data::TDataSet&) { ++scrolls; };

  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* grid = new TDBGrid(&form);
  grid->SetBounds(0, 0, 380, 200);
  grid->AddColumn("ISA_ITEM", "Item", 80);
  grid->SetDataSet(&cds);
  int drawn = 0;
  grid->OnDrawColumnCell = [&](TComponent*, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State) {
    ++drawn;
    // During the call the dataset's fields give the values of the row being drawn, although the
    // current record stays 2. Colours hold blue in the high byte and red in the low one, so
    // 0x0000FF is red.
    if (cds.FieldByName("ISA_CANCELADO").AsString() == "S") grid->Canvas().Font.Color = 0x0000FF;
    if (State & gdSelected) grid->Canvas().Brush.Color = 0xC0C0C0;
    // The default drawing uses the canvas as the handler left it, so the font and brush have to be
    // set before this call.
    grid->DefaultDrawColumnCell(Rect, DataCol, Column, State);
  };
  EXPECT_EQ(grid->DrawnCell(2, 0).FontColor, 0x0000FFu);
  EXPECT_EQ(grid->DrawnCell(2, 0).Text, "3");
  // Row 0 is asked for after the red row 2, so this also shows that a colour set for one cell does
  // not carry over to another.
  EXPECT_NE(grid->DrawnCell(0, 0).FontColor, 0x0000FFu);
  EXPECT_EQ(grid->DrawnCell(1, 0).Brush, 0xC0C0C0u);
  EXPECT_NE(grid->DrawnCell(3, 0).Brush, 0xC0C0C0u);

  // The picture shows it: the current row's cell on silver.
  form.Show();
  drawn = 0;
  QImage picture = grid->Widget()->grab().toImage();
  // One column and four rows give at least four calls; a widget may paint a cell more than once,
  // so the count has no upper bound.
  EXPECT_GE(drawn, 4);
  QTableView* view = View(*grid);
  QRect cell = view->visualRect(view->model()->index(1, 0));
  // The cell's rectangle is in viewport coordinates, but the picture covers the whole view with
  // its headers, so the point has to be mapped. It lies 3 pixels inside the top right corner, off
  // the cell's border.
  QPoint corner = view->viewport()->mapTo(view, cell.topRight() + QPoint(-3, 3));
  EXPECT_EQ(picture.pixelColor(corner), QColor(192, 192, 192));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(cds.RecNo(), 2);

  // A handler that raises while drawing is reported once, later, to the application's handler.
  std::vector<std::string> errors;
  Application->OnException = [&](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  grid->OnDrawColumnCell = [](TComponent*, const TRect&, int, TColumn&, TGridDrawState) {
    throw platform::rtl::Exception("falha ao desenhar");
  };
  grid->Widget()->grab();
  grid->Widget()->grab();
  // Nothing has been reported yet although both drawings raised exceptions: the report waits until
  // events are served.
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(WaitFor([&] { return !errors.empty(); }));
  // One more round of events gives a second report the chance to arrive before the list is
  // compared.
  QApplication::processEvents();
  EXPECT_EQ(errors, std::vector<std::string>{"falha ao desenhar"});
  // The handler refers to the local error list, so it must be removed before the test returns.
  Application->OnException = nullptr;
  grid->OnDrawColumnCell = nullptr;

  grid->SetTitleColor(0, 0xFFBB77);
  EXPECT_EQ(grid->TitleColor(0), 0xFFBB77u);
  // The same byte order holds for titles: 0xFFBB77 is blue FF, green BB and red 77, which QColor
  // takes as red, green, blue.
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0x77, 0xBB, 0xFF));
}

// A double click on a cell makes its row the dataset's current one and its column the selected one,
// before the screen's handler runs; the screen may choose the column too.
TEST(BoundControls, ADoubleClickedCellIsTheCurrentRowAndTheSelectedField) {
  data::TClientDataSet cds;
  cds.AddFieldDef({.name = "FIN_NUMERO", .type = data::TFieldType::ftInteger});
  cds.AddFieldDef({.name = "FIN_STATUS", .type = data::TFieldType::ftString, .size = 1});
  cds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds.Append();
    cds.FieldByName("FIN_NUMERO").SetAsInteger(i);
    cds.FieldByName("FIN_STATUS").SetAsString("S");
    cds.Post();
  }
  cds.First();
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* grid = new TDBGrid(&form);
  grid->SetBounds(0, 0, 380, 200);
  grid->AddColumn("FIN_NUMERO", "Linha", 80);
  grid->AddColumn("FIN_STATUS", "Status", 80);
  grid->SetDataSet(&cds);
  form.Show();
  EXPECT_EQ(grid->SelectedIndex(), 0);
  std::string campo;
  int linha = 0;
  grid->OnDblClick = [&](TComponent*) {
    // The selected field can be null, as it is once the dataset is closed, so the pointer is
    // tested before its name is read.
    campo = grid->SelectedField() != nullptr ? grid->SelectedField()->FieldName() : "";
    linha = cds.RecNo();
  };
  QTableView* view = View(*grid);
  // Index (2, 1) is the third record's FIN_STATUS cell, which differs from the starting point in
  // both row and column.
  const QPointF ponto = view->visualRect(view->model()->index(2, 1)).center();
  // Item views receive mouse events through their viewport, so the events are sent there. The last
  // argument of each call lists the buttons still held, which is why a release passes none. The
  // four calls follow the order of a real double click: press, release, double click, release.
  auto mouse = [&](QEvent::Type tipo, Qt::MouseButtons botoes) {
    QMouseEvent e(tipo, ponto, view->viewport()->mapToGlobal(ponto), Qt::LeftButton, botoes, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  };
  mouse(QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(campo, "FIN_STATUS");
  EXPECT_EQ(linha, 3);
  EXPECT_EQ(grid->SelectedIndex(), 1);

  grid->SetSelectedIndex(0);
  EXPECT_EQ(grid->SelectedField()->FieldName(), "FIN_NUMERO");
  // Choosing a column from the program changes the selected field and leaves the record alone.
  EXPECT_EQ(cds.RecNo(), 3);
  grid->SetSelectedIndex(5);  // no such column: kept
  EXPECT_EQ(grid->SelectedIndex(), 0);
  cds.Close();
  EXPECT_EQ(grid->SelectedField(), nullptr);
}

TEST(BoundControls, LookupListShowsTheOtherDataSetAndWritesTheKey) {
  data::TClientDataSet formas;
  formas.AddFieldDef({.name = "FPG_CODIGO", .type = data::TFieldType::ftInteger});
  formas.AddFieldDef({.name = "FPG_DESCRICAO", .type = data::TFieldType::ftString, .size = 20});
  formas.CreateDataSet();
  for (auto [code, name] : {std::pair{1, "DINHEIRO"}, {2, "CARTÃO"}, {3, "CHEQUE"}}) {
    formas.Append();
    formas.FieldByName("FPG_CODIGO").SetAsInteger(code);
    formas.FieldByName("FPG_DESCRICAO").SetAsString(name);
    formas.Post();
  }
  formas.First();
  data::TClientDataSet venda;
  venda.AddFieldDef({.name = "FPG_CODIGO", .type = data::TFieldType::ftInteger});
  venda.CreateDataSet();
  venda.Append();
  venda.FieldByName("FPG_CODIGO").SetAsInteger(2);
  venda.Post();

  TForm form(nullptr);
  data::TDataSource dsVenda(&venda);
  data::TDataSource dsFormas(&formas);
  auto* cb = new TDBLookupComboBox(&form);
  // Two sources take part: the list source supplies the choices and their keys, and the data
  // source receives the chosen key. The key field and the data field have the same name here but
  // belong to different datasets.
  cb->SetListSource(&dsFormas);
  cb->SetKeyField("FPG_CODIGO");
  cb->SetListField("FPG_DESCRICAO");
  cb->SetDataSource(&dsVenda);
  cb->SetDataField("FPG_CODIGO");
  EXPECT_EQ(cb->Items(), (std::vector<std::string>{"DINHEIRO", "CARTÃO", "CHEQUE"}));
  EXPECT_EQ(cb->Text(), "CARTÃO");
  // Filling the list and finding the text for key 2 read rows of the list's dataset, yet its
  // current record must stay the first.
  EXPECT_EQ(formas.RecNo(), 1);

  // Qt emits activated only for a user's choice, so the test emits it itself. Index 2 is "CHEQUE",
  // whose key is 3; the sale goes into edit without a call to Edit and receives that key.
  emit static_cast<QComboBox*>(cb->Widget())->activated(2);
  EXPECT_EQ(venda.State(), data::TDataSetState::dsEdit);
  EXPECT_EQ(venda.FieldByName("FPG_CODIGO").AsInteger(), 3);
  // The key is held as a 64-bit integer even though the field is ftInteger; std::get with another
  // type would throw.
  EXPECT_EQ(std::get<int64_t>(cb->KeyValue()), 3);
  // Cancelling restores key 2 in the sale, and the box must return to the matching text.
  venda.Cancel();
  EXPECT_EQ(cb->Text(), "CARTÃO");

  // The list follows its dataset.
  formas.Append();
  formas.FieldByName("FPG_CODIGO").SetAsInteger(4);
  formas.FieldByName("FPG_DESCRICAO").SetAsString("CREDIÁRIO");
  formas.Post();
  EXPECT_EQ(cb->ItemCount(), 4);

  // A combo box of texts and a check box writing its own values.
  auto* cbSit = new TDBComboBox(&form);
  cbSit->AddItem("A");
  cbSit->AddItem("B");
  data::TClientDataSet flags;
  flags.AddFieldDef({.name = "SEL", .type = data::TFieldType::ftString, .size = 1});
  flags.AddFieldDef({.name = "SIT", .type = data::TFieldType::ftString, .size = 1});
  flags.CreateDataSet();
  flags.Append();
  flags.FieldByName("SEL").SetAsString("N");
  flags.FieldByName("SIT").SetAsString("B");
  flags.Post();
  data::TDataSource dsFlags(&flags);
  auto* chk = new TDBCheckBox(&form);
  chk->SetValueChecked("S");
  chk->SetValueUnchecked("N");
  chk->SetDataSource(&dsFlags);
  chk->SetDataField("SEL");
  cbSit->SetDataSource(&dsFlags);
  cbSit->SetDataField("SIT");
  EXPECT_EQ(cbSit->Text(), "B");
  EXPECT_FALSE(chk->Checked());
  // The click puts the dataset into edit and writes "S" at once, with no change of focus needed.
  // The row is posted only further down.
  static_cast<QAbstractButton*>(chk->Widget())->click();
  EXPECT_EQ(flags.FieldByName("SEL").AsString(), "S");
  static_cast<QComboBox*>(cbSit->Widget())->setCurrentIndex(0);  // as the operator's choice does
  // Changing the index from the program does not emit activated, so the signal that writes the
  // value to the field has to follow.
  emit static_cast<QComboBox*>(cbSit->Widget())->activated(0);
  EXPECT_EQ(flags.FieldByName("SIT").AsString(), "A");
  flags.Post();
  EXPECT_TRUE(chk->Checked());
}

TEST(BoundControls, TheNavigatorMovesTheRowsAndKeyReleasesReachTheGrid) {
  data::TClientDataSet cds;
  cds.AddFieldDef({.name = "VEN_NUMERO", .type = data::TFieldType::ftInteger});
  cds.CreateDataSet();
  for (int i = 1; i <= 5; ++i) {
    cds.Append();
    // The values run from 10 to 50, so they cannot be mistaken for the record numbers 1 to 5.
    cds.FieldByName("VEN_NUMERO").SetAsInteger(i * 10);
    cds.Post();
  }
  cds.First();
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  data::TDataSource ds(&cds);
  auto* grid = new TDBGrid(&form);
  grid->SetName("dbgPesqDavs");
  grid->SetBounds(0, 0, 380, 200);
  grid->SetDataSource(&ds);
  auto* nav = new TDBNavigator(&form);
  nav->SetBounds(0, 210, 200, 25);
  nav->SetDataSource(&ds);
  auto* lblRegistro = new TLabel(&form);
  lblRegistro->SetBounds(210, 210, 100, 25);
  grid->OnKeyUp = [&](TComponent*, Word&, TShiftState) { lblRegistro->SetCaption(std::to_string(cds.RecNo())); };

  using enum TNavigateBtn;
  auto enabled = [&] {
    std::string out;
    // The digits stand for first, prior, next and last. On the first record the result is "0011",
    // on the last "1100", and on record 4 of 5 all four are enabled.
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast}) out += nav->ButtonEnabled(b) ? '1' : '0';
    return out;
  };
  EXPECT_EQ(enabled(), "0011");
  std::vector<TNavigateBtn> clicked;
  nav->OnClick = [&](TComponent*, TNavigateBtn b) { clicked.push_back(b); };
  // BtnClick does the real move as well as calling OnClick, so the dataset, the grid and the
  // buttons are all checked after it.
  nav->BtnClick(nbLast);
  EXPECT_EQ(cds.RecNo(), 5);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(enabled(), "1100");
  nav->BtnClick(nbPrior);
  EXPECT_EQ(enabled(), "1111");
  EXPECT_EQ(clicked, (std::vector<TNavigateBtn>{nbLast, nbPrior}));
  cds.First();
  EXPECT_EQ(enabled(), "0011");

  test::AnswerNextModal([&](TForm& f) {
    test::Find<TDBGrid>(f, "dbgPesqDavs").SetFocus();
    test::PressKey(f, VK_DOWN);
    test::PressKey(f, VK_DOWN);
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  EXPECT_EQ(cds.RecNo(), 3);
  // The caption is set only in OnKeyUp, so it shows that the releases reached the grid, and that
  // the record had already moved by then: two presses from record 1 give 3.
  EXPECT_EQ(lblRegistro->Caption(), "3");
  EXPECT_EQ(enabled(), "1111");
  cds.Close();
  EXPECT_EQ(enabled(), "0000");
}

TEST(Timer, FiresWhileEnabledAndItsExceptionReachesTheApplicationHandler) {
  std::vector<std::string> errors;
  Application->OnException = [&](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  TForm form(nullptr);
  auto* tmr = new TTimer(&form);
  tmr->SetName("tmrRelogio");
  EXPECT_TRUE(tmr->Enabled());
  EXPECT_EQ(tmr->Interval(), 1000u);
  int ticks = 0;
  tmr->SetInterval(5);
  tmr->OnTimer = [&](TComponent* sender) {
    EXPECT_EQ(sender, tmr);
    // Only the third tick throws, so further ticks before the timer is disabled add no second
    // error to the list.
    if (++ticks == 3) throw platform::rtl::Exception("relógio parado");
  };
  EXPECT_TRUE(WaitFor([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::string>{"relógio parado"});
  tmr->SetEnabled(false);
  // Waiting 100 ms at an interval of 5 ms leaves room for about 20 ticks, so one that ignored the
  // disabling would be noticed.
  int stopped = ticks;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(ticks, stopped);

  // A tick during a modal screen the handler opened does not run the handler again.
  test::SetStrictModal(false);
  int inside = 0, running = 0;
  tmr->OnTimer = [&](TComponent*) {
    ++inside;
    // A second call while the first is still inside its modal screen would make this 2.
    EXPECT_EQ(++running, 1);
    TForm modal(nullptr);
    // No answer is queued for this screen, so a single-shot timer closes it. Its 100 ms cover many
    // 5 ms intervals, which gives the handler plenty of chances to be run again.
    QTimer::singleShot(100, modal.Widget(), [&] { modal.SetModalResult(mrOk); });
    modal.ShowModal();
    --running;
    // Disabling the timer before the handler returns keeps later ticks from opening another
    // screen, so the final count can be exactly 1.
    tmr->SetEnabled(false);
  };
  tmr->SetEnabled(true);
  EXPECT_TRUE(WaitFor([&] { return inside > 0 && running == 0; }));
  test::SetStrictModal(true);
  EXPECT_EQ(inside, 1);
  Application->OnException = nullptr;
}

}  // namespace
