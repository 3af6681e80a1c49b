// List box over a Qt list widget.
#include "platform/vcl/ListBox.h"

#include <QBrush>
#include <QListWidget>

#include <algorithm>

#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace {
QListWidget* Lista(QWidget* w) { return static_cast<QListWidget*>(w); }
// The height of one row in the list's font.
int AlturaLinha(QListWidget* lista) {
  const int dica = lista->count() > 0 ? lista->sizeHintForRow(0) : 0;
  return std::max(dica, lista->fontMetrics().height() + 2);
}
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
  const int altura = AlturaLinha(lista);
  lista->setGridSize(QSize((lista->width() - 2 * lista->frameWidth()) / columns_, altura));
}

void TListBox::FitToItems(int maxWidth, int maxHeight) {
  QListWidget* lista = Lista(Widget());
  const int n = std::max(1, lista->count());
  const int moldura = 2 * lista->frameWidth();
  // A smaller font, down to 7 points, when the items do not fit at the box's own.
  QFont fonte = lista->font();
  int colunas = 1, linhas = n, largura = 0, altura = 0;
  for (;;) {
    lista->setFont(fonte);
    const QFontMetrics medida(fonte);
    altura = AlturaLinha(lista);
    int larguraItem = 0;
    for (int i = 0; i < lista->count(); ++i)
      larguraItem = std::max(larguraItem, medida.horizontalAdvance(lista->item(i)->text()));
    larguraItem += 16;
    const int linhasCabem = std::max(1, (maxHeight - moldura) / altura - 1);
    colunas = (n + linhasCabem - 1) / linhasCabem;
    linhas = (n + colunas - 1) / colunas;
    largura = colunas * larguraItem + moldura;
    if (largura <= maxWidth || fonte.pointSize() <= 7) break;
    fonte.setPointSize(fonte.pointSize() - 1);
  }
  // A row and a few points to spare: the list never needs a scroll bar that would take them.
  SetBounds(Left(), Top(), std::min(maxWidth, largura + 4), (linhas + 1) * altura + moldura);
  SetColumns(colunas);
  // The list's own layout has the last word: taller, a row at a time, until the last item shows.
  for (int i = 0; i < linhas && lista->count() > 0 && !ItemShown(lista->count() - 1); ++i) {
    SetBounds(Left(), Top(), Width(), Height() + altura);
    ApplyColumns();
  }
}

bool TListBox::ItemShown(int index) const {
  QListWidget* lista = Lista(Widget());
  if (index < 0 || index >= lista->count()) return false;
  lista->doItemsLayout();
  const QRect r = lista->visualItemRect(lista->item(index));
  const QRect vista = lista->viewport()->rect();
  const int largura = lista->fontMetrics().horizontalAdvance(lista->item(index)->text());
  return vista.contains(r) && r.width() >= largura;
}

}  // namespace platform::vcl
