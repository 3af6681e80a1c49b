// The dataset grid: a Qt table model over the dataset's displayed rows, a link that follows the
// dataset's events, and a delegate that draws each cell through OnDrawColumnCell.
#include "platform/vcl/DBGrids.h"

#include <QAbstractTableModel>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/FiltroTamanho.h"
#include "platform/vcl/LinhasDeTexto.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace data = platform::data;

namespace {

bool IsNumeric(data::TFieldType t) {
  using enum data::TFieldType;
  return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftFloat || t == ftBCD;
}

class GridModel;
class CellDelegate;

constexpr int kIndicatorMinimum = 12;

}  // namespace

// The grid's link to its data source and what the model and the delegate read.
struct TDBGrid::Impl : public data::TDataLink {
  explicit Impl(TDBGrid& g) : grid(g) {}
  ~Impl() override;

  TDBGrid& grid;
  // The view (with the model and the delegate, its children) goes with the form's window, which may
  // be freed before the grid's component.
  QPointer<QTableView> view;
  GridModel* model = nullptr;
  int rows = 0;
  std::vector<TColumn> columns;         // the columns shown
  std::vector<data::TField*> fields;    // one per column, nullptr when the dataset has no such field
  std::vector<TColor> titleColors;
  bool syncing = false;                 // the grid itself moves the view to the dataset's row
  bool failureReported = false;         // a drawing handler raised: told once until the next reset
  TCellLook* drawing = nullptr;         // the cell being drawn, while its handlers run
  int drawingColumn = -1;
  // Widths of texts already measured, in the font they were measured in (shaping a text is dear,
  // and fitting the columns measures every cell after each change of the rows).
  QFont measuredFont;
  std::unordered_map<std::string, int> widths;
  // The cells' texts drawn from layouts kept per text (the same picture as drawing them afresh).
  TLinhasDeTexto lines;
  // What each row in sight was last drawn with on the screen: its cells' looks and its indicator. A
  // change of the dataset draws again only the rows that would now look otherwise (an appended row
  // leaves the others alone; a change of other rows, as a recalculation, draws them).
  struct Shown {
    std::vector<TCellLook> cells;
    std::vector<char> known;
    QString mark;
    bool markKnown = false;
  };
  std::unordered_map<int, Shown> shown;
  int checkFirst = 0, checkLast = -1;  // the rows to look at, when the check runs
  bool checkPosted = false;
  bool scrollPending = false;  // the view is to show its current row, at the check

  data::TDataSet* Open() const {
    data::TDataSet* ds = DataSet();
    return ds != nullptr && Active() ? ds : nullptr;
  }
  void ResolveFields();
  void Reset();
  void Changed();
  void CurrentRowChanged();
  void Sync();
  void FitIndicator();
  void Check(int first, int last);
  void RunCheck();
  void Painted(int row, int column, const TCellLook& look);
  void PaintedMark(int row, const QString& mark);
  std::string Text(int row, int column);
  TCellLook Look(int row, int column, const TRect& rect, bool focused);
  void RowLooks(int row, const std::vector<TRect>& rects, bool focused, std::vector<TCellLook>& looks);
  void LookIn(int column, const TRect& rect, TGridDrawState state, TCellLook& look, bool alone);
  void Report(std::exception_ptr error);
  void UserMovedTo(int row);
  int Width(const QFont& font, const std::string& text);
  void HoldIndicatorWidth();

  void ActiveChanged() override { Reset(); }
  void DataSetChanged() override { Changed(); }
  void DataSetScrolled() override { Sync(); }
  void RecordChanged(data::TField*) override { CurrentRowChanged(); }
  void EditingChanged() override { Changed(); }
};

namespace {

class GridModel : public QAbstractTableModel {
 public:
  GridModel(TDBGrid::Impl* impl, QObject* parent) : QAbstractTableModel(parent), impl_(impl) {}
  void Detach() { impl_ = nullptr; }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void BeginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
  void EndRemove() { endRemoveRows(); }
  TDBGrid::Impl* Owner() const { return impl_; }
  // The titles are drawn again on their header alone, as the indicators are: the view is laid out
  // again only when the header has to change its height.
  void TitlesChanged() {
    if (impl_ == nullptr || impl_->columns.empty() || impl_->view.isNull()) return;
    QHeaderView* header = impl_->view->horizontalHeader();
    header->headerDataChanged(Qt::Horizontal, 0, static_cast<int>(impl_->columns.size()) - 1);
    if (header->isHidden()) return;
    int height = std::min(std::max(header->minimumHeight(), header->sizeHint().height()), header->maximumHeight());
    if (height != header->height()) impl_->view->doItemsLayout();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || impl_ == nullptr ? 0 : impl_->rows;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() || impl_ == nullptr ? 0 : static_cast<int>(impl_->columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (impl_ == nullptr || !index.isValid()) return {};
    if (role == Qt::DisplayRole) return ToQString(impl_->Text(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(index.column()));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (impl_ == nullptr) return {};
    if (orientation == Qt::Horizontal) {
      if (section < 0 || section >= static_cast<int>(impl_->columns.size())) return {};
      const TColumn& c = impl_->columns[static_cast<size_t>(section)];
      if (role == Qt::DisplayRole) return ToQString(c.Title.empty() ? c.FieldName : c.Title);
      if (role == Qt::BackgroundRole && static_cast<size_t>(section) < impl_->titleColors.size() &&
          impl_->titleColors[static_cast<size_t>(section)] != clDefault)
        return QBrush(ToQColor(impl_->titleColors[static_cast<size_t>(section)]));
      return {};
    }
    // The row indicator: the current row, marked by the dataset's state.
    if (role != Qt::DisplayRole) return {};
    data::TDataSet* ds = impl_->Open();
    if (ds == nullptr || section != ds->DisplayRow()) return QString();
    switch (ds->State()) {
      case data::TDataSetState::dsInsert:
        return QStringLiteral("*");
      case data::TDataSetState::dsEdit:
        return QStringLiteral("I");
      default:
        return QStringLiteral("\u25B6");
    }
  }
  Qt::Alignment Alignment(int column) const {
    data::TField* f = impl_ != nullptr && column >= 0 && static_cast<size_t>(column) < impl_->fields.size()
                          ? impl_->fields[static_cast<size_t>(column)]
                          : nullptr;
    return (f != nullptr && IsNumeric(f->DataType()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  }

 private:
  TDBGrid::Impl* impl_;
};

// The titles: they look the same whichever row is selected, and are not drawn again when the
// selection moves.
class TitleHeader : public QHeaderView {
 public:
  explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
};

// The view: the layout that one row more asks for is done without drawing the whole view again (the
// rows that show something new are drawn by the grid's check of its rows).
class GridView : public QTableView {
 public:
  // Runs a layout asked for before (the view is then drawn again, as Qt does it).
  void LayOutPending() { executeDelayedItemsLayout(); }
  // Runs the layout that one row more asked for: the scroll bars and the headers follow, and the view
  // is not drawn again; what it shows moves with the rows when the layout moved them (the last row
  // is kept at the bottom). When the view showed its last row and the new last row is the one to
  // show, it goes on to it in the same move (the pixels are moved once, not twice).
  void LayOutRows(QPoint offset, bool toNewLast) {
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    // The indicators' pixels are moved once, with the rows': the moves the layout makes of them on
    // its way (to the row at the top, then back to the last one) are held.
    QHeaderView* header = verticalHeader();
    QWidget* marks = header->viewport();
    const bool held = marks->testAttribute(Qt::WA_UpdatesDisabled);
    const QRect geometry = header->geometry();
    marks->setAttribute(Qt::WA_UpdatesDisabled, true);
    quiet_ = true;
    executeDelayedItemsLayout();
    quiet_ = false;
    const bool oneMove =
        toNewLast && atBottom && bar->value() != bar->maximum() && horizontalHeader()->offset() == offset.x();
    if (oneMove) header->setOffset(offset.y());  // where the pixels still are
    const int moved = offset.y() - header->offset();
    marks->setAttribute(Qt::WA_UpdatesDisabled, held);
    if (header->geometry() != geometry) marks->update();
    if (oneMove) {
      bar->setValue(bar->maximum());
      return;
    }
    const QPoint now = Offset();
    if (now != offset) viewport()->scroll(offset.x() - now.x(), offset.y() - now.y());
    if (moved != 0) marks->scroll(0, moved);
  }
  QPoint Offset() const { return QPoint(horizontalHeader()->offset(), verticalHeader()->offset()); }

 protected:
  void doItemsLayout() override {
    if (quiet_)
      updateGeometries();
    else
      QTableView::doItemsLayout();
  }

 private:
  bool quiet_ = false;
};

// Whether a painter draws on the screen (the window's backing store), not into a picture of the widget.
bool OnScreen(QPainter* painter, const QWidget* widget) {
  QBackingStore* store = widget->backingStore();
  return store != nullptr && painter->paintEngine() != nullptr &&
         painter->paintEngine()->paintDevice() == store->paintDevice();
}

// The row indicator: its rows differ only by the mark of the current row, so the current row's section
// and one other one give the width the header needs (instead of measuring up to 200 sections each time
// a row changes). Like the header itself, it looks at the first and the last 100 rows.
class IndicatorHeader : public QHeaderView {
 public:
  IndicatorHeader(TDBGrid::Impl* impl, QWidget* parent) : QHeaderView(Qt::Vertical, parent), impl_(impl) {}
  void Detach() { impl_ = nullptr; }
  QSize sizeHint() const override {
    const int n = count();
    if (impl_ == nullptr || n == 0 || model() == nullptr) return QHeaderView::sizeHint();
    // Measured once per mark and font (a section's size is its text's), and always for the marks the
    // rows have now (the header's own hint is kept from before a mark changed until it is told).
    if (font() != font_) {
      sizes_.clear();
      font_ = font();
    }
    auto size = [this](int section) {
      const QString text = model()->headerData(section, Qt::Vertical, Qt::DisplayRole).toString();
      auto it = sizes_.find(text);
      if (it == sizes_.end()) it = sizes_.emplace(text, sectionSizeFromContents(section)).first;
      return it->second;
    };
    if (n <= 2) return n == 1 ? size(0) : size(0).expandedTo(size(1));
    data::TDataSet* ds = impl_->Open();
    int current = ds != nullptr ? ds->DisplayRow() : -1;
    if (current >= n || (current >= 100 && current < n - 100)) current = -1;
    QSize hint = size(current == 0 ? 1 : 0);
    if (current >= 0) hint = hint.expandedTo(size(current));
    return hint;
  }

 protected:
  // The current row is told by its mark (drawn again by the grid's check), not by the selection.
  QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (!PaintKept(painter, rect, section)) QHeaderView::paintSection(painter, rect, section);
    if (impl_ != nullptr && model() != nullptr && OnScreen(painter, viewport()))
      impl_->PaintedMark(section, model()->headerData(section, Qt::Vertical, Qt::DisplayRole).toString());
  }

 private:
  // What a section's drawing depends on: the style's option for it, its size and how it is painted.
  struct Look {
    QString text;
    int state = 0, position = 0, selectedPosition = 0, alignment = 0, iconAlignment = 0, elide = 0;
    bool dragTarget = false;
    QSize size;
    qint64 palette = 0;
    int colorGroup = 0, direction = 0, hints = 0;
    QFont font;
    QPen pen;
    QBrush brush;
    QImage::Format format = QImage::Format_Invalid;
    qreal ratio = 1;
    const QStyle* style = nullptr;
    bool operator==(const Look&) const = default;
  };
  struct Kept {
    Look look;
    QImage image;  // null: the section does not cover its rectangle, it is drawn each time
  };

  // The sections differ only by their mark, and the style draws each one afresh (its text laid out
  // again every time): a section is drawn once per look into an image of the screen's own format, and
  // the image is copied where the section goes. Only a section that covers its rectangle with opaque
  // pixels is kept, so that the copy is the same picture as drawing it in place.
  bool PaintKept(QPainter* painter, const QRect& rect, int section) const {
    // On the screen only: a picture of the widget is drawn in place (and shows the same).
    if (!rect.isValid() || !OnScreen(painter, viewport())) return false;
    QPaintDevice* device = painter->paintEngine()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    const QImage::Format format = static_cast<QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    const QTransform& world = painter->worldTransform();
    if (world.type() > QTransform::TxTranslate || world.dx() != std::floor(world.dx()) ||
        world.dy() != std::floor(world.dy()) || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
      return false;
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    const qint64 palette = opt.palette.cacheKey();
    initStyleOptionForIndex(&opt, section);
    if (opt.palette.cacheKey() != palette || !opt.icon.isNull() || opt.sortIndicator != QStyleOptionHeader::None)
      return false;
    Look look{opt.text,
              static_cast<int>(opt.state),
              static_cast<int>(opt.position),
              static_cast<int>(opt.selectedPosition),
              static_cast<int>(opt.textAlignment),
              static_cast<int>(opt.iconAlignment),
              static_cast<int>(opt.textElideMode),
              opt.isSectionDragTarget,
              rect.size(),
              palette,
              static_cast<int>(opt.palette.currentColorGroup()),
              static_cast<int>(opt.direction),
              static_cast<int>(painter->renderHints()),
              painter->font(),
              painter->pen(),
              painter->brush(),
              format,
              device->devicePixelRatio(),
              style()};
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.look == look; });
    if (it == kept_.end()) {
      if (kept_.size() >= 32) kept_.clear();
      kept_.push_back({look, Drawn(*painter, rect.size(), section, look.ratio, format)});
      it = kept_.end() - 1;
    }
    if (it->image.isNull()) return false;
    painter->drawImage(rect.topLeft(), it->image);
    return true;
  }

  // The section drawn alone, as it is drawn in place; null when it leaves pixels of its rectangle
  // (partly) uncovered.
  QImage Drawn(const QPainter& like, QSize size, int section, qreal ratio, QImage::Format format) const {
    QImage image;
    for (QImage::Format f : {QImage::Format_ARGB32_Premultiplied, format}) {
      image = QImage(size * ratio, f);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::transparent);
      QPainter p(&image);
      p.setRenderHints(like.renderHints());
      p.setFont(like.font());
      p.setPen(like.pen());
      p.setBrush(like.brush());
      p.setBrushOrigin(like.brushOrigin());
      p.setLayoutDirection(like.layoutDirection());
      QHeaderView::paintSection(&p, QRect(QPoint(0, 0), size), section);
      p.end();
      if (f == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < image.height(); ++y) {
          const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
          for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return QImage();
        }
        if (format == f) break;
      }
    }
    return image;
  }

  TDBGrid::Impl* impl_;
  mutable QFont font_;
  mutable std::map<QString, QSize> sizes_;
  mutable std::vector<Kept> kept_;
};

class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(TDBGrid::Impl* impl, GridModel* model, QObject* parent)
      : QStyledItemDelegate(parent), impl_(impl), model_(model) {}
  void Detach() { impl_ = nullptr; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (impl_ == nullptr) return;
    const QRect& r = option.rect;
    TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    TDBGrid::TCellLook look = impl_->Look(index.row(), index.column(), rect, impl_->view->hasFocus());
    if (OnScreen(painter, impl_->view->viewport())) impl_->Painted(index.row(), index.column(), look);
    if (!look.Drawn) return;
    painter->save();
    painter->fillRect(r, ToQColor(look.Brush));
    painter->setPen(ToQColor(look.FontColor));
    painter->setFont(option.font);
    QRect textRect = r.adjusted(2, 0, -2, 0);
    // A text that fits is drawn whole: only a longer one is cut short with an ellipsis.
    QString text = ToQString(look.Text);
    if (impl_->lines.Largura(*painter, text) >= textRect.width())
      text = option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
    impl_->lines.Desenha(*painter, textRect, static_cast<int>(model_->Alignment(index.column())), text);
    painter->restore();
  }

 private:
  TDBGrid::Impl* impl_;
  GridModel* model_;
};

QTableView* View(QWidget* w) { return static_cast<QTableView*>(w); }

}  // namespace

TDBGrid::Impl::~Impl() {
  if (view.isNull()) return;
  model->Detach();
  if (auto* d = dynamic_cast<CellDelegate*>(view->itemDelegate())) d->Detach();
  if (auto* h = dynamic_cast<IndicatorHeader*>(view->verticalHeader())) h->Detach();
}

void TDBGrid::Impl::ResolveFields() {
  data::TDataSet* ds = Open();
  fields.assign(columns.size(), nullptr);
  if (ds == nullptr) return;
  for (size_t i = 0; i < columns.size(); ++i) fields[i] = ds->FindField(columns[i].FieldName);
}

void TDBGrid::Impl::Reset() {
  if (view.isNull()) return;
  model->BeginReset();
  grid.EffectiveColumns(columns);
  titleColors.resize(columns.size(), clDefault);
  ResolveFields();
  data::TDataSet* ds = Open();
  rows = ds != nullptr ? ds->DisplayRowCount() : 0;
  failureReported = false;
  shown.clear();
  model->EndReset();
  HoldIndicatorWidth();
  for (size_t i = 0; i < columns.size(); ++i) view->setColumnWidth(static_cast<int>(i), columns[i].Width);
  Sync();
}

void TDBGrid::Impl::Changed() {
  if (view.isNull()) return;
  data::TDataSet* ds = Open();
  int now = ds != nullptr ? ds->DisplayRowCount() : 0;
  if (now != rows && (now - rows > 1 || rows - now > 1)) {
    Reset();
    return;
  }
  // One row more or less (an item appended, posted, cancelled or deleted): the view keeps its
  // columns and is laid out at once, instead of being reset and laid out and drawn again later. With
  // one row more only what shows something new is drawn (the check below); one row less draws it all.
  auto* gridView = static_cast<GridView*>(view.data());
  const int before = rows;
  gridView->LayOutPending();
  const QPoint offset = gridView->Offset();
  if (now == rows + 1) {
    // The indicators too: the header would draw all its sections again for one row more.
    QWidget* marks = view->verticalHeader()->viewport();
    const bool was = marks->testAttribute(Qt::WA_UpdatesDisabled);
    marks->setAttribute(Qt::WA_UpdatesDisabled, true);
    model->BeginInsert(rows);
    rows = now;
    model->EndInsert();
    marks->setAttribute(Qt::WA_UpdatesDisabled, was);
  } else if (now == rows - 1) {
    model->BeginRemove(now);
    rows = now;
    model->EndRemove();
  }
  ResolveFields();
  HoldIndicatorWidth();
  if (now > before) gridView->LayOutRows(offset, ds != nullptr && ds->DisplayRow() == now - 1);
  if (now < before) view->doItemsLayout();
  FitIndicator();
  Check(0, rows - 1);
  Sync();
}

// While a row is inserted or edited, the indicator column keeps the width it had: its mark ("*" or
// "I" instead of the arrow) would otherwise narrow it, fit the columns to the room won and back,
// and draw the whole grid twice for every item typed.
void TDBGrid::Impl::HoldIndicatorWidth() {
  QHeaderView* header = view->verticalHeader();
  data::TDataSet* ds = Open();
  bool editing = ds != nullptr && (ds->State() == data::TDataSetState::dsInsert || ds->State() == data::TDataSetState::dsEdit);
  int minimum = editing && header->isVisible() ? std::max(kIndicatorMinimum, header->width()) : kIndicatorMinimum;
  if (header->minimumWidth() != minimum) header->setMinimumWidth(minimum);
}

void TDBGrid::Impl::CurrentRowChanged() {
  if (view.isNull()) return;
  data::TDataSet* ds = Open();
  int row = ds != nullptr ? ds->DisplayRow() : -1;
  if (row >= 0) Check(row, row);
}

// Puts the view's current row on the dataset's, and shows it.
void TDBGrid::Impl::Sync() {
  if (view.isNull()) return;
  data::TDataSet* ds = Open();
  int row = ds != nullptr ? ds->DisplayRow() : -1;
  QItemSelectionModel* selection = view->selectionModel();
  int previous = selection->currentIndex().row();
  syncing = true;
  if (row < 0 || row >= rows) {
    selection->clear();
  } else if (previous != row) {
    int column = std::max(0, selection->currentIndex().column());
    QModelIndex index = model->index(row, column);
    if (view->isVisible()) {
      // Shown once the dataset has settled, by the check before the screen is drawn: a row the dataset
      // only passes through (a merge of its changes that goes back to the first row, say) scrolls nothing.
      const bool autoScroll = view->hasAutoScroll();
      view->setAutoScroll(false);
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      view->setAutoScroll(autoScroll);
      scrollPending = true;
    } else {
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      view->scrollTo(index);
    }
  }
  syncing = false;
  // The old and the new current row look otherwise (selected look, indicator).
  FitIndicator();
  if (previous >= 0 && previous < rows) Check(previous, previous);
  if (row >= 0) Check(row, row);
}

// The rows are looked at once the events of the moment are done, before the screen is drawn (one
// change of the dataset comes in several notifications): those in sight that would now be drawn
// otherwise than they are on the screen are drawn again, and only those.
void TDBGrid::Impl::Check(int first, int last) {
  if (view.isNull() || first > last) return;
  if (checkFirst > checkLast) {
    checkFirst = first;
    checkLast = last;
  } else {
    checkFirst = std::min(checkFirst, first);
    checkLast = std::max(checkLast, last);
  }
  if (checkPosted) return;
  checkPosted = true;
  QMetaObject::invokeMethod(
      model,
      [m = model] {
        if (TDBGrid::Impl* impl = m->Owner()) impl->RunCheck();
      },
      Qt::QueuedConnection);
  // The window is drawn right after the check, in the same pass of the events (as the change itself
  // would have asked for it): the check comes first, the drawing after every other posted event.
  if (QWidget* window = view->window(); window->isVisible())
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TDBGrid::Impl::RunCheck() {
  checkPosted = false;
  const int first = checkFirst, last = checkLast;
  checkFirst = 0;
  checkLast = -1;
  if (view.isNull()) return;
  if (scrollPending) {
    scrollPending = false;
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (current.isValid()) view->scrollTo(current);
  }
  if (!view->isVisible() || rows == 0 || columns.empty()) {
    shown.clear();
    return;
  }
  QWidget* viewport = view->viewport();
  const int top = std::max(0, view->rowAt(0));
  int bottom = view->rowAt(viewport->height() - 1);
  if (bottom < 0 || bottom >= rows) bottom = rows - 1;
  std::erase_if(shown, [&](const auto& entry) { return entry.first < top || entry.first > bottom; });
  QHeaderView* header = view->verticalHeader();
  const bool marks = !header->isHidden();
  const bool focused = view->hasFocus();
  // The cells' rectangles as the view gives them (its visualRect), a row's cells read in one pass.
  const int line = view->showGrid() ? 1 : 0;
  std::vector<TRect> rects(columns.size());
  std::vector<TCellLook> looks;
  for (int row = std::max(first, top); row <= std::min(last, bottom); ++row) {
    auto it = shown.find(row);
    bool same = it != shown.end() && it->second.cells.size() == columns.size() &&
                std::all_of(it->second.known.begin(), it->second.known.end(), [](char k) { return k != 0; });
    if (same) {
      const int y = view->rowViewportPosition(row), height = view->rowHeight(row) - line;
      for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        const bool hidden = view->isColumnHidden(column);
        const int x = view->columnViewportPosition(column), width = view->columnWidth(column) - line;
        rects[c] = hidden ? TRect{0, 0, 0, 0} : TRect{x, y, x + width, y + height};
      }
      RowLooks(row, rects, focused, looks);
      for (size_t c = 0; same && c < columns.size(); ++c) {
        const TCellLook& look = looks[c];
        const TCellLook& was = it->second.cells[c];
        same = look.Drawn == was.Drawn &&
               (!look.Drawn || (look.Text == was.Text && look.Brush == was.Brush && look.FontColor == was.FontColor));
      }
    }
    if (!same) viewport->update(QRect(0, view->rowViewportPosition(row), viewport->width(), view->rowHeight(row)));
    if (!marks) continue;
    it = shown.find(row);
    const QString mark = model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    if (it == shown.end() || !it->second.markKnown || it->second.mark != mark) {
      header->headerDataChanged(Qt::Vertical, row, row);
      // Where the section is now (the header's own update above leaves out how far it is scrolled).
      header->viewport()->update(
          QRect(0, header->sectionViewportPosition(row), header->viewport()->width(), header->sectionSize(row)));
    }
  }
}

// The view is laid out again (and drawn whole) when the indicator column has to change its width for
// the current row's mark, at once (the columns are fitted to the room left).
void TDBGrid::Impl::FitIndicator() {
  QHeaderView* header = view->verticalHeader();
  if (header->isHidden()) return;
  int width = std::min(std::max(header->minimumWidth(), header->sizeHint().width()), header->maximumWidth());
  if (width != header->width()) view->doItemsLayout();
}

void TDBGrid::Impl::Painted(int row, int column, const TCellLook& look) {
  if (column < 0 || static_cast<size_t>(column) >= columns.size()) return;
  Shown& s = shown[row];
  if (s.cells.size() != columns.size()) {
    s.cells.assign(columns.size(), TCellLook{});
    s.known.assign(columns.size(), 0);
  }
  s.cells[static_cast<size_t>(column)] = look;
  s.known[static_cast<size_t>(column)] = 1;
}

void TDBGrid::Impl::PaintedMark(int row, const QString& mark) {
  Shown& s = shown[row];
  s.mark = mark;
  s.markKnown = true;
}

void TDBGrid::Impl::UserMovedTo(int row) {
  if (syncing || row < 0) return;
  data::TDataSet* ds = Open();
  if (ds != nullptr && row >= 0 && row != ds->DisplayRow()) {
    // SetRecNo posts a pending edit first (an insert's row then becomes a stored row at the same place).
    Dispatch([ds, row] { ds->SetRecNo(row + 1); });
  }
  // Refused (a post that failed) or not: the view shows the dataset's row.
  QTimer::singleShot(0, view, [this] { Sync(); });
}

void TDBGrid::Impl::Report(std::exception_ptr error) {
  if (failureReported) return;
  failureReported = true;
  // Not from inside a paint: the handler may show a modal message.
  QTimer::singleShot(0, view, [error] { Dispatch([error] { std::rethrow_exception(error); }); });
}

std::string TDBGrid::Impl::Text(int row, int column) {
  data::TDataSet* ds = Open();
  if (ds == nullptr || row < 0 || row >= rows || column < 0 || static_cast<size_t>(column) >= fields.size())
    return {};
  data::TField* field = fields[static_cast<size_t>(column)];
  if (field == nullptr) return {};
  std::string text;
  try {
    ds->ReadDisplayRow(row, [&] { text = field->DisplayText(); });
  } catch (...) {
    Report(std::current_exception());
  }
  return text;
}

TDBGrid::TCellLook TDBGrid::Impl::Look(int row, int column, const TRect& rect, bool focused) {
  TCellLook look;
  data::TDataSet* ds = Open();
  if (ds == nullptr || row < 0 || row >= rows || column < 0 || static_cast<size_t>(column) >= columns.size())
    return look;
  if (view.isNull()) return look;
  const TGridDrawState state = (row == ds->DisplayRow() ? gdSelected : 0) | (focused ? gdFocused : 0);
  try {
    ds->ReadDisplayRow(row, [&] { LookIn(column, rect, state, look, false); });
  } catch (...) {
    Report(std::current_exception());
  }
  return look;
}

void TDBGrid::Impl::RowLooks(int row, const std::vector<TRect>& rects, bool focused, std::vector<TCellLook>& looks) {
  looks.assign(columns.size(), TCellLook{});
  data::TDataSet* ds = Open();
  if (ds == nullptr || row < 0 || row >= rows || view.isNull()) return;
  const TGridDrawState state = (row == ds->DisplayRow() ? gdSelected : 0) | (focused ? gdFocused : 0);
  try {
    ds->ReadDisplayRow(row, [&] {
      for (size_t c = 0; c < columns.size(); ++c) LookIn(static_cast<int>(c), rects[c], state, looks[c], true);
    });
  } catch (...) {
    Report(std::current_exception());
  }
}

// Inside a reading of the row: the cell's look as the handlers leave it. A handler that raises is
// told (once) and leaves the cell as far as it drew it; with `alone`, the other cells of the row are
// still looked at.
void TDBGrid::Impl::LookIn(int column, const TRect& rect, TGridDrawState state, TCellLook& look, bool alone) {
  TCanvas& canvas = grid.canvas_;
  TColumn& col = columns[static_cast<size_t>(column)];
  TCellLook* outer = drawing;
  int outerColumn = drawingColumn;
  drawing = &look;
  drawingColumn = column;
  try {
    canvas.Font = grid.Font();
    if (state & gdSelected) {
      canvas.Brush.Color = FromQColor(view->palette().color(QPalette::Highlight));
      canvas.Font.Color = FromQColor(view->palette().color(QPalette::HighlightedText));
    } else {
      canvas.Brush.Color = grid.Color() != clDefault ? grid.Color() : FromQColor(view->palette().color(QPalette::Base));
      if (canvas.Font.Color == clBlack) canvas.Font.Color = FromQColor(view->palette().color(QPalette::Text));
    }
    if (grid.defaultDrawing_) grid.DefaultDrawColumnCell(rect, column, col, state);
    if (grid.OnDrawColumnCell) grid.OnDrawColumnCell(&grid, rect, column, col, state);
  } catch (...) {
    drawing = outer;
    drawingColumn = outerColumn;
    if (!alone) throw;
    Report(std::current_exception());
    return;
  }
  drawing = outer;
  drawingColumn = outerColumn;
}

TDBGrid::TDBGrid(TComponent* Owner, TWinControl* parent)
    : TControl(Owner, new GridView, parent), impl_(std::make_unique<Impl>(*this)) {
  QTableView* view = View(Widget());
  impl_->view = view;
  impl_->model = new GridModel(impl_.get(), view);
  view->setVerticalHeader(new IndicatorHeader(impl_.get(), view));
  view->setHorizontalHeader(new TitleHeader(view));
  view->setModel(impl_->model);
  view->setItemDelegate(new CellDelegate(impl_.get(), impl_->model, view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->verticalHeader()->setDefaultSectionSize(20);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  new TFiltroTamanho(view, [this] {
    Dispatch([this] {
      if (OnResize) OnResize(this);
    });
  });
  view->verticalHeader()->setMinimumWidth(kIndicatorMinimum);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSectionsClickable(true);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                   [this](const QModelIndex& current, const QModelIndex&) { impl_->UserMovedTo(current.row()); });
  QObject::connect(view, &QTableView::clicked, view, [this] {
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
  QObject::connect(view, &QTableView::doubleClicked, view, [this] {
    Dispatch([this] {
      if (OnDblClick) OnDblClick(this);
    });
  });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view, [this](int column) {
    Dispatch([this, column] {
      if (OnTitleClick) OnTitleClick(this, column);
    });
  });
}

TDBGrid::~TDBGrid() {
  // The link goes first, so that no source tells a half-destroyed grid anything.
  impl_.reset();
}

void TDBGrid::SetDataSource(data::TDataSource* source) {
  dataSource_ = source;
  impl_->SetDataSource(source);
  impl_->Reset();
}

data::TDataSet* TDBGrid::DataSet() const { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

void TDBGrid::SetDataSet(data::TDataSet* dataSet) {
  if (!ownSource_) ownSource_ = std::make_unique<data::TDataSource>();
  ownSource_->SetDataSet(dataSet);
  if (dataSource_ != ownSource_.get()) SetDataSource(ownSource_.get());
}

void TDBGrid::AddColumn(const std::string& fieldName, const std::string& title, int width) {
  columns_.push_back({fieldName, title, width});
  // The titles show at once, also on a grid already bound whose dataset is not open yet.
  impl_->Reset();
}

void TDBGrid::EffectiveColumns(std::vector<TColumn>& out) const {
  out = columns_;
  data::TDataSet* ds = DataSet();
  if (!out.empty() || ds == nullptr) return;
  for (int i = 0; i < ds->FieldCount(); ++i) out.push_back({ds->Fields(i).FieldName(), "", 64});
}

void TDBGrid::ApplyColumnWidths() {
  std::vector<TColumn> columns;
  EffectiveColumns(columns);
  if (columns.size() != impl_->columns.size()) {
    impl_->Reset();
    return;
  }
  // The titles are drawn again only when one of them changed (a width drawn again is the header's).
  bool titles = false;
  for (size_t i = 0; i < columns.size(); ++i)
    titles = titles || columns[i].Title != impl_->columns[i].Title || columns[i].FieldName != impl_->columns[i].FieldName;
  impl_->columns = columns;
  impl_->ResolveFields();
  // Only the widths that changed: the header works a width out again even when it stays.
  QTableView* view = View(Widget());
  for (size_t i = 0; i < columns.size(); ++i)
    if (view->columnWidth(static_cast<int>(i)) != columns[i].Width) view->setColumnWidth(static_cast<int>(i), columns[i].Width);
  if (titles) impl_->model->TitlesChanged();
}

void TDBGrid::Refresh() { impl_->Reset(); }

int TDBGrid::RowCount() const { return impl_->rows; }

int TDBGrid::Row() const {
  data::TDataSet* ds = impl_->Open();
  return ds != nullptr ? ds->DisplayRow() : -1;
}

std::string TDBGrid::Cell(int row, int column) const { return impl_->Text(row, column); }

int TDBGrid::SelectedIndex() const {
  int column = View(Widget())->currentIndex().column();
  return column >= 0 && static_cast<size_t>(column) < impl_->columns.size() ? column : -1;
}

void TDBGrid::SetSelectedIndex(int column) {
  if (column < 0 || static_cast<size_t>(column) >= impl_->columns.size()) return;
  // On the dataset's current row.
  data::TDataSet* ds = impl_->Open();
  int row = ds != nullptr ? ds->DisplayRow() : -1;
  if (row < 0 || row >= impl_->rows) return;
  QTableView* view = View(Widget());
  impl_->syncing = true;
  view->selectionModel()->setCurrentIndex(impl_->model->index(row, column),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  impl_->syncing = false;
}

data::TField* TDBGrid::SelectedField() const {
  int column = SelectedIndex();
  return column >= 0 && impl_->Open() != nullptr && static_cast<size_t>(column) < impl_->fields.size()
             ? impl_->fields[static_cast<size_t>(column)]
             : nullptr;
}

TDBGrid::TCellLook TDBGrid::DrawnCell(int row, int column) const {
  QRect r = View(Widget())->visualRect(impl_->model->index(row, column));
  return impl_->Look(row, column, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, Widget()->hasFocus());
}

void TDBGrid::DefaultDrawColumnCell(const TRect&, int DataCol, TColumn&, TGridDrawState) {
  TCellLook* look = impl_->drawing;
  if (look == nullptr) return;  // only while a cell is drawn
  int column = DataCol >= 0 ? DataCol : impl_->drawingColumn;
  data::TField* field =
      column >= 0 && static_cast<size_t>(column) < impl_->fields.size() ? impl_->fields[static_cast<size_t>(column)] : nullptr;
  look->Text = field != nullptr ? field->DisplayText() : std::string();
  look->Brush = canvas_.Brush.Color;
  look->FontColor = canvas_.Font.Color;
  look->Drawn = true;
}

void TDBGrid::SetColLines(bool v) {
  colLines_ = v;
  View(Widget())->setShowGrid(v);
}

void TDBGrid::SetIndicator(bool v) {
  indicator_ = v;
  View(Widget())->verticalHeader()->setVisible(v);
}

void TDBGrid::SetScrollBars(TScrollStyle style) {
  QTableView* view = View(Widget());
  bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
  bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
  view->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int TDBGrid::Impl::Width(const QFont& font, const std::string& text) {
  if (font != measuredFont || widths.size() >= 4096) {
    widths.clear();
    measuredFont = font;
  }
  auto it = widths.find(text);
  if (it != widths.end()) return it->second;
  int width = QFontMetrics(font).horizontalAdvance(ToQString(text));
  widths.emplace(text, width);
  return width;
}

int TDBGrid::TextWidth(const std::string& text) const { return impl_->Width(Widget()->font(), text); }

int TDBGrid::GridClientWidth() const {
  // The width inside the frame with the row indicator counted as the design's 11 pixels, so that
  // fitted columns fill the grid whether or not it has been laid out yet.
  QTableView* view = View(Widget());
  int width = view->contentsRect().width();
  if (indicator_) width -= std::max(view->verticalHeader()->width(), view->verticalHeader()->sizeHint().width()) - 11;
  return width;
}

void TDBGrid::SetTitleColor(int column, TColor color) {
  if (column < 0) return;
  if (impl_->titleColors.size() <= static_cast<size_t>(column)) impl_->titleColors.resize(static_cast<size_t>(column) + 1, clDefault);
  impl_->titleColors[static_cast<size_t>(column)] = color;
  impl_->model->TitlesChanged();
}

TColor TDBGrid::TitleColor(int column) const {
  return column >= 0 && static_cast<size_t>(column) < impl_->titleColors.size() ? impl_->titleColors[static_cast<size_t>(column)]
                                                                               : clDefault;
}

}  // namespace platform::vcl
