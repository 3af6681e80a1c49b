// A grid showing the rows of a dataset through a data source: columns by field, the current row
// selected. The grid follows the dataset by itself (scrolls, edits, posts, inserts, deletes) and reads
// only the rows it draws, without moving the current record. Moving in the grid (click, arrows) moves
// the dataset.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::data {
class TDataSet;
class TDataSource;
class TField;
}  // namespace platform::data

namespace platform::vcl {

struct TColumn {
  std::string FieldName;
  std::string Title;  // empty: the field name
  int Width = 64;
};

// State of a drawn cell: a set of gdSelected (the current row), gdFocused (the grid has the focus).
using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2;

struct TBrush {
  TColor Color = clWindow;
};

// What a cell is drawn with: OnDrawColumnCell changes it, then DefaultDrawColumnCell draws.
struct TCanvas {
  TBrush Brush;
  TFont Font;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TDBGrid : public TControl {
 public:
  explicit TDBGrid(TComponent* Owner, TWinControl* parent = nullptr);
  ~TDBGrid() override;

  platform::data::TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(platform::data::TDataSource* source);
  // The source's dataset, or nullptr.
  platform::data::TDataSet* DataSet() const;
  // Binds the grid to a dataset through a data source of the grid's own.
  void SetDataSet(platform::data::TDataSet* dataSet);

  // No columns: one per field of the dataset.
  std::vector<TColumn>& Columns() { return columns_; }
  void AddColumn(const std::string& fieldName, const std::string& title, int width);
  // Applies the columns' titles and widths (after changing them).
  void ApplyColumnWidths();
  // Reads the columns and the rows again (the grid follows its dataset by itself; this is for columns
  // changed in code).
  void Refresh();

  int RowCount() const;
  // The displayed row of the dataset's current record (0-based), -1 when none.
  int Row() const;
  // Text of a cell as drawn (the field's display text); reading it moves nothing.
  std::string Cell(int row, int column) const;
  // The current column (the one last clicked or moved to), -1 when none; its field, nullptr when the
  // column has none or the dataset is closed.
  int SelectedIndex() const;
  void SetSelectedIndex(int column);
  platform::data::TField* SelectedField() const;
  // A cell as it is drawn: its text and colours after OnDrawColumnCell.
  struct TCellLook {
    std::string Text;
    TColor Brush = clWindow;
    TColor FontColor = clBlack;
    bool Drawn = false;  // false when the handler drew nothing
  };
  TCellLook DrawnCell(int row, int column) const;

  // Drawing: while OnDrawColumnCell runs the dataset's fields read the row being drawn. The grid has
  // already drawn the cell when DefaultDrawing is on; the handler sets Canvas().Brush and Font and
  // calls DefaultDrawColumnCell to draw it again with them.
  TCanvas& Canvas() { return canvas_; }
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool v) { defaultDrawing_ = v; }
  std::function<void(TComponent* Sender, const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State)>
      OnDrawColumnCell;
  void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumn& Column, TGridDrawState State);

  // Options of the design: lines between columns, the row indicator on the left.
  bool ColLines() const { return colLines_; }
  void SetColLines(bool v);
  bool Indicator() const { return indicator_; }
  void SetIndicator(bool v);
  void SetScrollBars(TScrollStyle style);
  // Width of a text in the grid's font.
  int TextWidth(const std::string& text) const;
  int GridClientWidth() const;

  // A click on a column title.
  std::function<void(TComponent* Sender, int column)> OnTitleClick;
  // Sets the colour of a column's title; clDefault gives the style's.
  void SetTitleColor(int column, TColor color);
  TColor TitleColor(int column) const;
  TNotifyEvent OnDblClick;
  // The grid's size changed (its window or its parent laid it out).
  TNotifyEvent OnResize;

  bool WantsArrowsAndReturn() const override { return true; }

  // Used by the grid's model and drawing.
  struct Impl;

 private:
  void EffectiveColumns(std::vector<TColumn>& out) const;
  std::unique_ptr<Impl> impl_;
  platform::data::TDataSource* dataSource_ = nullptr;
  std::unique_ptr<platform::data::TDataSource> ownSource_;
  std::vector<TColumn> columns_;
  TCanvas canvas_;
  bool defaultDrawing_ = true;
  bool colLines_ = true;
  bool indicator_ = true;
};

}  // namespace platform::vcl
