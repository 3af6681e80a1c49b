// A grid showing the rows of a dataset: columns by field, the current row highlighted. The grid
// reads the dataset when told to (Refresh), and a click moves the dataset to that row.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::data {
class TDataSet;
}

namespace platform::vcl {

struct TColumn {
  std::string FieldName;
  std::string Title;  // empty: the field name
  int Width = 64;
};

class TDBGrid : public TControl {
 public:
  explicit TDBGrid(TComponent* Owner, TWinControl* parent = nullptr);

  platform::data::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(platform::data::TDataSet* dataSet);
  // No columns: one per field of the dataset.
  std::vector<TColumn>& Columns() { return columns_; }
  void AddColumn(const std::string& fieldName, const std::string& title, int width);
  // Applies the columns' widths (after changing them).
  void ApplyColumnWidths();
  // Shows the dataset's rows again (display texts) and selects its current row.
  void Refresh();
  int RowCount() const;
  std::string Cell(int row, int column) const;

  // Options of the design: lines between columns, the row indicator on the left.
  bool ColLines() const { return colLines_; }
  void SetColLines(bool v);
  bool Indicator() const { return indicator_; }
  void SetIndicator(bool v);
  // Width of a text in the grid's font.
  int TextWidth(const std::string& text) const;
  int GridClientWidth() const;

  // A click on a column title.
  std::function<void(TComponent* Sender, int column)> OnTitleClick;
  // Sets the colour of a column's title.
  void SetTitleColor(int column, TColor color);

  bool WantsArrowsAndReturn() const override { return true; }

 private:
  void EffectiveColumns(std::vector<TColumn>& out) const;
  platform::data::TDataSet* dataSet_ = nullptr;
  std::vector<TColumn> columns_;
  bool colLines_ = true;
  bool indicator_ = true;
};

}  // namespace platform::vcl
