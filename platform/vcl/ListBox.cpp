// List box over a Qt list widget.
#include "platform/vcl/ListBox.h"

#include <QBrush>
#include <QListWidget>

#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace {
QListWidget* Lista(QWidget* w) { return static_cast<QListWidget*>(w); }
}  // namespace

TListBox::TListBox(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QListWidget, parent) {
  Lista(Widget())->setSelectionMode(QAbstractItemView::SingleSelection);
}

std::vector<std::string> TListBox::Items() const {
  std::vector<std::string> r;
  for (int i = 0; i < Lista(Widget())->count(); ++i) r.push_back(FromQString(Lista(Widget())->item(i)->text()));
  return r;
}

int TListBox::Count() const { return Lista(Widget())->count(); }

void TListBox::AddItem(const std::string& text) {
  Lista(Widget())->addItem(ToQString(text));
  ApplyColumns();
}

void TListBox::Clear() { Lista(Widget())->clear(); }

int TListBox::ItemIndex() const { return Lista(Widget())->currentRow(); }

void TListBox::SetItemIndex(int index) { Lista(Widget())->setCurrentRow(index); }

void TListBox::SetItemColors(int index, TColor background, TColor text) {
  QListWidgetItem* item = Lista(Widget())->item(index);
  if (item == nullptr) return;
  if (background == clDefault)
    item->setData(Qt::BackgroundRole, QVariant());
  else
    item->setBackground(QBrush(ToQColor(background)));
  if (text == clDefault)
    item->setData(Qt::ForegroundRole, QVariant());
  else
    item->setForeground(QBrush(ToQColor(text)));
}

TColor TListBox::ItemBackground(int index) const {
  const QListWidgetItem* item = Lista(Widget())->item(index);
  if (item == nullptr || !item->data(Qt::BackgroundRole).isValid()) return clDefault;
  return FromQColor(item->background().color());
}

TColor TListBox::ItemTextColor(int index) const {
  const QListWidgetItem* item = Lista(Widget())->item(index);
  if (item == nullptr || !item->data(Qt::ForegroundRole).isValid()) return clDefault;
  return FromQColor(item->foreground().color());
}

void TListBox::SetColumns(int columns) {
  columns_ = columns < 1 ? 1 : columns;
  QListWidget* lista = Lista(Widget());
  lista->setWrapping(columns_ > 1);
  lista->setResizeMode(QListView::Adjust);
  if (columns_ == 1) lista->setGridSize(QSize());
  ApplyColumns();
}

// Each column as wide as the box's width shares out, as many rows as its height holds.
void TListBox::ApplyColumns() {
  if (columns_ <= 1) return;
  QListWidget* lista = Lista(Widget());
  int altura = lista->count() > 0 && lista->sizeHintForRow(0) > 0 ? lista->sizeHintForRow(0)
                                                                    : lista->fontMetrics().height() + 2;
  lista->setGridSize(QSize((lista->width() - 2 * lista->frameWidth()) / columns_, altura));
}

}  // namespace platform::vcl
