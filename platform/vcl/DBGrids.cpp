// The dataset grid on a QTableWidget filled from the dataset's display texts.
#include "platform/vcl/DBGrids.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "platform/data/DataSet.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace {
QTableWidget* Table(QWidget* w) { return static_cast<QTableWidget*>(w); }
}  // namespace

TDBGrid::TDBGrid(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QTableWidget, parent) {
  QTableWidget* table = Table(Widget());
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setDefaultSectionSize(20);
  QObject::connect(table, &QTableWidget::cellClicked, Widget(), [this](int row, int) {
    Dispatch([this, row] {
      if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->SetRecNo(row + 1);
      if (OnClick) OnClick(this);
    });
  });
  QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, Widget(), [this](int column) {
    Dispatch([this, column] {
      if (OnTitleClick) OnTitleClick(this, column);
    });
  });
}

void TDBGrid::SetDataSet(platform::data::TDataSet* dataSet) {
  dataSet_ = dataSet;
  Refresh();
}

void TDBGrid::AddColumn(const std::string& fieldName, const std::string& title, int width) {
  columns_.push_back({fieldName, title, width});
}

void TDBGrid::EffectiveColumns(std::vector<TColumn>& out) const {
  out = columns_;
  if (!out.empty() || dataSet_ == nullptr) return;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    out.push_back({dataSet_->Fields(i).FieldName(), "", 64});
}

void TDBGrid::ApplyColumnWidths() {
  QTableWidget* table = Table(Widget());
  for (int i = 0; i < static_cast<int>(columns_.size()) && i < table->columnCount(); ++i)
    table->setColumnWidth(i, columns_[i].Width);
}

void TDBGrid::Refresh() {
  QTableWidget* table = Table(Widget());
  std::vector<TColumn> columns;
  EffectiveColumns(columns);
  table->clear();
  table->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const TColumn& c : columns) titles << ToQString(c.Title.empty() ? c.FieldName : c.Title);
  table->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) table->setColumnWidth(i, columns[i].Width);
  if (dataSet_ == nullptr || !dataSet_->Active()) {
    table->setRowCount(0);
    return;
  }
  int current = dataSet_->RecNo();
  int count = dataSet_->RecordCount();
  table->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    dataSet_->SetRecNo(row + 1);
    for (int col = 0; col < static_cast<int>(columns.size()); ++col) {
      platform::data::TField* field = dataSet_->FindField(columns[col].FieldName);
      table->setItem(row, col, new QTableWidgetItem(field != nullptr ? ToQString(field->DisplayText()) : QString()));
    }
  }
  if (current > 0) {
    dataSet_->SetRecNo(current);
    table->selectRow(current - 1);
  }
}

int TDBGrid::RowCount() const { return Table(Widget())->rowCount(); }

std::string TDBGrid::Cell(int row, int column) const {
  QTableWidgetItem* item = Table(Widget())->item(row, column);
  return item != nullptr ? FromQString(item->text()) : std::string();
}

void TDBGrid::SetColLines(bool v) {
  colLines_ = v;
  Table(Widget())->setShowGrid(v);
}

void TDBGrid::SetIndicator(bool v) {
  indicator_ = v;
  Table(Widget())->verticalHeader()->setVisible(v);
}

int TDBGrid::TextWidth(const std::string& text) const {
  return QFontMetrics(Widget()->font()).horizontalAdvance(ToQString(text));
}

int TDBGrid::GridClientWidth() const {
  // The width inside the frame with the row indicator counted as the design's 11 pixels, so that
  // fitted columns fill the grid whether or not it has been laid out yet.
  QTableWidget* table = Table(Widget());
  int width = table->contentsRect().width();
  if (indicator_) width -= std::max(table->verticalHeader()->width(), table->verticalHeader()->sizeHint().width()) - 11;
  return width;
}

void TDBGrid::SetTitleColor(int column, TColor color) {
  QTableWidgetItem* item = Table(Widget())->horizontalHeaderItem(column);
  if (item != nullptr) item->setBackground(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

}  // namespace platform::vcl
