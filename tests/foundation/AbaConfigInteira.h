// The configuration tab looked at page by page at the window's size, as the operator sees it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "foundation/TfPrincipal.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/support/Artifacts.h"

namespace testsupport {

// How wide and tall a control must be to show its text whole: a label's text as Qt draws it, a
// push button's caption with a margin, a check box's size hint, an option group's title and options.
inline QSize TamanhoDoTexto(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const int largura = label->wordWrap() ? label->contentsRect().width() : 100000;
    return QFontMetrics(label->font())
        .boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, label->text())
        .size();
  }
  if (auto* botao = qobject_cast<QPushButton*>(w))
    return QFontMetrics(botao->font()).size(0, botao->text()) + QSize(8, 4);
  if (auto* botao = qobject_cast<QAbstractButton*>(w)) return botao->sizeHint();
  if (auto* grupo = qobject_cast<QGroupBox*>(w))
    return grupo->minimumSizeHint().expandedTo(QSize(QFontMetrics(grupo->font()).horizontalAdvance(grupo->title()), 0));
  return QSize(0, 0);
}

// Every page of the main screen's configuration tab, shown in turn: each label, button, check box
// and option group shows its text whole, every control lies inside its page, and no two overlap.
// Each page's picture goes to the suite's artifacts.
inline void ConfereAbaConfig(foundation::TfPrincipal& f, const std::string& suite) {
  using namespace platform::vcl;
  f.Show();
  f.AbaConfig->SetTabVisible(true);
  f.PageControl1->SetActivePage(f.AbaConfig);
  for (int p = 0; p < f.pgConfig->PageCount(); ++p) {
    TTabSheet* pagina = f.pgConfig->Pages(p);
    f.pgConfig->SetActivePage(pagina);
    Application->ProcessMessages();
    SCOPED_TRACE(pagina->Name());
    const QRect dentro = pagina->ClientWidget()->rect();
    ASSERT_GT(dentro.height(), 300);
    std::vector<std::pair<std::string, QRect>> vistos;
    for (int i = 0; i < pagina->ControlCount(); ++i) {
      TControl* c = pagina->Controls(i);
      if (!c->Visible()) continue;
      QWidget* w = c->Widget();
      const std::string nome =
          c->Name().empty() ? "label \"" + w->property("text").toString().toStdString() + "\"" : c->Name();
      const QRect r = w->geometry();
      EXPECT_TRUE(dentro.contains(r)) << nome << " fora da página";
      const QSize texto = TamanhoDoTexto(w);
      EXPECT_LE(texto.width(), r.width()) << nome << " cortado";
      EXPECT_LE(texto.height(), r.height()) << nome << " cortado";
      for (const auto& [outro, ro] : vistos) EXPECT_FALSE(r.intersects(ro)) << nome << " sobre " << outro;
      vistos.emplace_back(nome, r);
    }
    pagina->Widget()->grab().save(
        QString::fromStdString((ArtifactDir(suite) / ("config-" + pagina->Name() + ".png")).string()));
  }
}

}  // namespace testsupport
