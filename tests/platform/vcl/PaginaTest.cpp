// A page of a page control fills the tab widget's pane colour itself, so that a repaint inside the page
// does not paint the window and the tab widget under it: after every change (inside the page, and of
// the page control, the page and the window by other code) the screen is compared, pixel by pixel,
// with a drawing of the window made afresh as Qt draws a transparent page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/PixelsTela.h"

namespace {

using namespace platform::vcl;
using testsupport::PaintedArea;
using testsupport::PixelDifferences;

// The window drawn afresh with its pages transparent, as Qt draws a page that fills nothing itself.
QImage DesenhoComoQt(QWidget* janela, const std::vector<QWidget*>& paginas) {
  for (QWidget* p : paginas) p->setAttribute(Qt::WA_OpaquePaintEvent, false);
  return janela->grab().toImage();
}

TEST(Pagina, AfterEveryChangeTheScreenIsTheWindowAsQtDrawsATransparentPage) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 700, 320);
  auto* abas = new TPageControl(&form);
  abas->SetBounds(4, 4, 680, 300);
  auto* itens = new TTabSheet(&form, abas);
  itens->SetCaption("Itens");
  auto* outra = new TTabSheet(&form, abas);
  outra->SetCaption("Config");
  auto* entrada = new TPanel(&form, itens);
  entrada->SetBounds(0, 0, 660, 80);
  auto* codigo = new TEdit(&form, entrada);
  codigo->SetBounds(12, 30, 300, 30);
  auto* total = new TLabel(&form, entrada);
  total->SetBounds(400, 30, 200, 30);
  auto* solto = new TLabel(&form, itens);
  solto->SetBounds(20, 120, 300, 24);
  auto* fora = new TLabel(&form, outra);
  fora->SetBounds(20, 20, 300, 24);
  fora->SetCaption("na outra página");
  form.Show();
  codigo->SetFocus();
  QApplication::processEvents();
  const std::vector<QWidget*> paginas = {itens->Widget(), outra->Widget()};
  auto* tabWidget = static_cast<QTabWidget*>(abas->Widget());
  PaintedArea sob;
  tabWidget->installEventFilter(&sob);

  struct Passo {
    const char* nome;
    std::function<void()> faz;
    bool soNaPagina;  // a change inside the page: the tab widget under it is not painted
  };
  std::unique_ptr<QStyle> outroEstilo(QStyleFactory::create(QStringLiteral("Windows")));
  const std::vector<Passo> passos = {
      {"code typed", [&] { codigo->SetText("B12345"); }, true},
      {"code cleared", [&] { codigo->SetText(""); }, true},
      {"total", [&] { total->SetCaption("249,75"); }, true},
      {"label on the page", [&] { solto->SetCaption("1,000  X  PRODUTO DE TESTE 921"); }, true},
      {"panel coloured", [&] { entrada->SetColor(0x00E0FFFF); }, true},
      {"page control narrower", [&] { abas->SetBounds(4, 4, 560, 260); }, false},
      {"code after the resize", [&] { codigo->SetText("B9"); }, true},
      {"other page", [&] { abas->SetActivePageIndex(1); }, false},
      {"label on the other page", [&] { fora->SetCaption("mudou"); }, true},
      {"first page again", [&] { abas->SetActivePageIndex(0); }, false},
      {"page control's palette",
       [&] {
         QPalette p = tabWidget->palette();
         p.setColor(QPalette::Button, QColor(200, 220, 255));
         p.setColor(QPalette::Window, QColor(230, 200, 200));
         tabWidget->setPalette(p);
       },
       false},
      // In this palette the pane's inner line shows at the page's top: the page is transparent.
      {"label after the palette", [&] { solto->SetCaption("Caixa Livre"); }, false},
      {"palette back", [&] { tabWidget->setPalette(QPalette()); }, false},
      {"label after the palette back", [&] { solto->SetCaption("Caixa Fechado"); }, true},
      {"page coloured", [&] { itens->SetColor(0x00C0FFC0); }, false},
      {"label on the coloured page", [&] { solto->SetCaption("Caixa Livre"); }, true},
      {"another style", [&] { tabWidget->setStyle(outroEstilo.get()); }, false},
      {"code in the other style", [&] { codigo->SetText("B777"); }, false},
      {"style back", [&] { tabWidget->setStyle(nullptr); }, false},
      {"page's colour back", [&] { itens->SetColor(clDefault); }, false},
      {"code again", [&] { codigo->SetText("B1"); }, false},
      // The window's colour reaches the pane (its button colour): the inner line shows at the top.
      {"window's colour", [&] { form.SetColor(0x00404080); }, false},
      {"label after the window's colour", [&] { solto->SetCaption("Modo de Venda"); }, false},
  };

  for (const Passo& passo : passos) {
    passo.faz();
    sob.pixels = 0;
    Application->ProcessPaintMessages();
    QApplication::processEvents();
    const long debaixo = sob.pixels;
    const QImage tela = QGuiApplication::primaryScreen()->grabWindow(form.Widget()->winId()).toImage();
    EXPECT_EQ(PixelDifferences(tela, DesenhoComoQt(form.Widget(), paginas)), "") << passo.nome;
    if (passo.soNaPagina) {
      EXPECT_EQ(debaixo, 0) << passo.nome;
    }
    // The page takes up its own filling again at its next repaint.
    Application->ProcessPaintMessages();
  }
}

}  // namespace
