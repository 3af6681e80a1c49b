/*
 * Builds a fresh QMenu from the item tree at each Popup, shows it and runs the item picked. The Qt
 * handlers only note that item in a local of Popup, which outlives the menu's exec; with no pick
 * it stays null and nothing runs.
 */
#include "platform/vcl/Menus.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace platform::vcl {

TMenuItem::TMenuItem(TComponent* Owner) : TComponent(Owner) {}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* Owner) : TComponent(Owner), raiz_(nullptr) {}

namespace {

// An item with sub-items becomes a submenu, filled by recursion, and a leaf becomes an action.
// escolhido is the caller's own pointer at every depth.
void Preenche(QMenu& menu, TMenuItem& item, TMenuItem*& escolhido) {
  for (int i = 0; i < item.Count(); ++i) {
    TMenuItem* filho = item.Items(i);
    const QString texto = QString::fromStdString(filho->Caption());
    if (filho->Count() > 0) {
      QMenu* sub = menu.addMenu(texto);
      Preenche(*sub, *filho, escolhido);
      continue;
    }
    QAction* acao = menu.addAction(texto);
    acao->setEnabled(filho->Enabled());
    QObject::connect(acao, &QAction::triggered, [&escolhido, filho] { escolhido = filho; });
  }
}

}  // namespace

void TPopupMenu::Popup(int x, int y) {
  QMenu menu;
  TMenuItem* escolhido = nullptr;
  Preenche(menu, raiz_, escolhido);
  menu.exec(QPoint(x, y));
  // The item runs after the menu closed, outside Qt's signal.
  if (escolhido != nullptr) escolhido->Click();
}

void TPopupMenu::Popup(const TControl& abaixoDe) {
  const QWidget* w = abaixoDe.Widget();
  const QPoint p = w->mapToGlobal(QPoint(0, w->height()));
  Popup(p.x(), p.y());
}

}  // namespace platform::vcl
