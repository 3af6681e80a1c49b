// A label draws its text from layouts it keeps and repaints, on a caption change, only where the old
// and the new text lie: its pixels are compared with a stock QLabel's in every look the program gives a
// label, and the screen after each caption change with a drawing of the whole window made afresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtText.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/PixelsTela.h"

namespace {

using namespace platform::vcl;
using testsupport::PaintedArea;
using testsupport::PixelDifferences;
using testsupport::ScreenDifferences;

struct Aspecto {
  const char* nome;
  std::function<void(QLabel&)> aplica;
};

TEST(Rotulo, DrawsEveryLookAndTextAsAStockLabel) {
  const std::vector<std::string> textos = {
      "Modo de Venda",
      "1,000  X  PRODUTO DE TESTE 921",
      "Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar",
      "Ação: ÇÃÉ jgqy - R$ 1.234,56",
      "primeira linha\nsegunda linha\nterceira",
      "espaço no fim ",
      "  ",
      "",
      "tab\tno meio",
      "PALAVRAMUITOLONGASEMESPACOSQUENAOCABENALARGURADOROTULO",
      "a & b",
  };
  auto fonte = [](int size, bool bold, bool italic) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
  };
  const std::vector<Aspecto> aspectos = {
      {"default", [](QLabel&) {}},
      {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
      {"right", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
      {"bottom right", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
      {"top centre wrapped",
       [](QLabel& l) {
         l.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
         l.setWordWrap(true);
       }},
      {"centred wrapped",
       [](QLabel& l) {
         l.setAlignment(Qt::AlignCenter);
         l.setWordWrap(true);
       }},
      {"left wrapped", [](QLabel& l) { l.setWordWrap(true); }},
      {"sunken panel (status bar)",
       [](QLabel& l) {
         l.setFrameStyle(QFrame::Panel | QFrame::Sunken);
         l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
       }},
      {"margin and indent",
       [](QLabel& l) {
         l.setMargin(3);
         l.setIndent(7);
         l.setAlignment(Qt::AlignRight | Qt::AlignTop);
       }},
      {"white on blue",
       [](QLabel& l) {
         QPalette p = l.palette();
         p.setColor(QPalette::WindowText, Qt::white);
         p.setColor(QPalette::Window, QColor(0, 64, 128));
         l.setPalette(p);
         l.setAutoFillBackground(true);
         l.setAlignment(Qt::AlignCenter);
         l.setWordWrap(true);
       }},
      {"disabled", [](QLabel& l) { l.setEnabled(false); }},
  };
  const std::vector<QFont> fontes = {fonte(8, false, false), fonte(26, true, false), fonte(24, true, false),
                                     fonte(11, false, true)};
  const std::vector<QSize> tamanhos = {{420, 84}, {130, 22}, {230, 44}};
  TForm form(nullptr);
  form.SetBounds(0, 0, 500, 120);
  auto* label = new TLabel(&form);
  QLabel stock(form.Widget());
  form.Show();
  auto* nosso = static_cast<QLabel*>(label->Widget());
  for (const Aspecto& aspecto : aspectos)
    for (const QFont& f : fontes)
      for (const QSize& tamanho : tamanhos)
        for (const std::string& texto : textos) {
          for (QLabel* l : {nosso, static_cast<QLabel*>(&stock)}) {
            l->setFrameStyle(QFrame::NoFrame);
            l->setMargin(0);
            l->setIndent(-1);
            l->setWordWrap(false);
            l->setEnabled(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setAutoFillBackground(false);
            l->setPalette(QPalette());
            l->setFont(f);
            l->resize(tamanho);
            aspecto.aplica(*l);
          }
          label->SetCaption(texto);
          stock.setText(ToQString(texto));
          // Twice: the second time from the kept layout.
          for (int vez = 0; vez < 2; ++vez)
            EXPECT_EQ(PixelDifferences(nosso->grab().toImage(), stock.grab().toImage()), "")
                << aspecto.nome << ", " << f.pointSize() << (f.bold() ? " bold" : "") << (f.italic() ? " italic" : "")
                << ", " << tamanho.width() << "x" << tamanho.height() << ": \"" << texto << "\"";
        }
}

// The operator line as the sale screen has it: a coloured panel, the label filling it, a big bold
// font that shrinks for a long caption.
TEST(Rotulo, AfterEachCaptionChangeTheScreenIsAFreshDrawingOfTheWindow) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 1024, 200);
  auto* painel = new TPanel(&form);
  painel->SetHeight(86);
  painel->SetAlign(TAlign::alTop);
  painel->SetColor(0x804000);
  auto* linha = new TLabel(&form, painel);
  linha->SetAlignment(TAlignment::taCenter);
  linha->SetLayoutCenter(true);
  linha->SetAlign(TAlign::alClient);
  TFont grande;
  grande.Size = 26;
  grande.Bold = true;
  grande.Color = clWhite;
  linha->SetFont(grande);
  linha->FitInside(12);
  auto* total = new TLabel(&form);
  total->SetAlignment(TAlignment::taRightJustify);
  total->SetBounds(600, 110, 230, 44);
  TFont fonteTotal = grande;
  fonteTotal.Color = clBlack;
  fonteTotal.Size = 24;
  total->SetFont(fonteTotal);
  form.Show();
  QApplication::processEvents();
  PaintedArea pintado;
  linha->Widget()->installEventFilter(&pintado);
  const std::vector<std::string> legendas = {
      "Modo de Venda",
      "1,000  X  PRODUTO DE TESTE 921",
      "Modo de Venda",
      "1,000  X  PRODUTO DE TESTE 3",
      "",
      "Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar com uma linha bem mais longa ainda",
      "Modo de Venda",
      "Ação\nem duas linhas",
      "Modo de Venda",
      "texto com espaço no fim ",
      "Caixa Livre",
      "Caixa Livre",
  };
  int passo = 0;
  for (const std::string& legenda : legendas) {
    linha->SetCaption(legenda);
    total->SetCaption(std::to_string(passo * 1234) + ",99");
    pintado.pixels = 0;
    Application->ProcessPaintMessages();
    const long repintado = pintado.pixels;
    EXPECT_EQ(ScreenDifferences(form.Widget()), "") << "after \"" << legenda << "\"";
    // A short caption after another repaints less than the whole line.
    if (legenda == "1,000  X  PRODUTO DE TESTE 3") {
      EXPECT_LT(repintado, linha->Width() * linha->Height()) << "after \"" << legenda << "\"";
    }
    ++passo;
  }
  // Changes that are not captions repaint the whole label: its font, its alignment, its size.
  linha->SetAlignment(TAlignment::taRightJustify);
  Application->ProcessPaintMessages();
  EXPECT_EQ(ScreenDifferences(form.Widget()), "") << "aligned right";
  TFont menor = grande;
  menor.Size = 14;
  linha->FitInside(0);
  linha->SetFont(menor);
  Application->ProcessPaintMessages();
  EXPECT_EQ(ScreenDifferences(form.Widget()), "") << "smaller font";
  linha->SetCaption("Modo de Venda");
  painel->SetHeight(60);
  Application->ProcessPaintMessages();
  EXPECT_EQ(ScreenDifferences(form.Widget()), "") << "lower panel";
}

// A panel's caption is laid out again after each change of its own (caption, font, size), whatever a
// label placed on the panel does meanwhile (the caption's layout leaves that label's changes aside):
// the panel looks as one built afresh with what it has now, and gives the sizes such a panel gives.
// Its caption is wider than the panel at times.
TEST(Rotulo, APanelsCaptionIsLaidOutAsAFreshPanelsAfterEachChange) {
  struct Estado {
    std::string legenda = "Caixa", linha;
    int tamanho = 10, largura = 300, altura = 60;
    bool negrito = false;
  };
  auto monta = [](TForm& form, const Estado& e, TPanel*& painel, TLabel*& linha) {
    form.SetBounds(0, 0, 500, 200);
    painel = new TPanel(&form);
    painel->SetBounds(10, 10, e.largura, e.altura);
    TFont fonte;
    fonte.Size = e.tamanho;
    fonte.Bold = e.negrito;
    painel->SetFont(fonte);
    painel->SetCaption(e.legenda);
    linha = new TLabel(&form, painel);
    linha->SetBounds(4, 4, 120, 18);
    linha->SetCaption(e.linha);
  };
  Estado e;
  TForm form(nullptr);
  TPanel* painel = nullptr;
  TLabel* linha = nullptr;
  monta(form, e, painel, linha);
  form.Show();
  QApplication::processEvents();
  struct Passo {
    const char* nome;
    std::function<void(Estado&)> muda;
  };
  const std::vector<Passo> passos = {
      {"label's caption", [](Estado& s) { s.linha = "1,000  X  PRODUTO DE TESTE 921"; }},
      {"longer caption", [](Estado& s) { s.legenda = "Caixa Livre com uma legenda bem mais longa que o painel"; }},
      {"label's caption again", [](Estado& s) { s.linha = "Modo de Venda"; }},
      {"bigger bold font", [](Estado& s) { s.tamanho = 16, s.negrito = true; }},
      {"narrower", [](Estado& s) { s.largura = 120; }},
      {"label emptied", [](Estado& s) { s.linha = ""; }},
      {"shorter caption", [](Estado& s) { s.legenda = "Fechado"; }},
      {"no caption", [](Estado& s) { s.legenda = ""; }},
      {"caption back", [](Estado& s) { s.legenda = "Caixa Livre com legenda longa"; }},
      {"label's long caption", [](Estado& s) { s.linha = "Aguardando Resposta do Pinpad"; }},
      {"smaller font", [](Estado& s) { s.tamanho = 7, s.negrito = false; }},
      {"lower and wider", [](Estado& s) { s.altura = 30, s.largura = 420; }},
  };
  for (const Passo& passo : passos) {
    const Estado antes = e;
    passo.muda(e);
    if (e.linha != antes.linha) linha->SetCaption(e.linha);
    if (e.legenda != antes.legenda) painel->SetCaption(e.legenda);
    if (e.tamanho != antes.tamanho || e.negrito != antes.negrito) {
      TFont fonte;
      fonte.Size = e.tamanho;
      fonte.Bold = e.negrito;
      painel->SetFont(fonte);
    }
    if (e.largura != antes.largura || e.altura != antes.altura) painel->SetBounds(10, 10, e.largura, e.altura);
    QApplication::processEvents();
    TForm nova(nullptr);
    TPanel* outroPainel = nullptr;
    TLabel* outraLinha = nullptr;
    monta(nova, e, outroPainel, outraLinha);
    nova.Show();
    QApplication::processEvents();
    EXPECT_EQ(PixelDifferences(painel->Widget()->grab().toImage(), outroPainel->Widget()->grab().toImage()), "")
        << passo.nome;
    EXPECT_EQ(ScreenDifferences(form.Widget()), "") << passo.nome;
    // What a layout holding the panel would take from it (an emptied caption keeps the size Qt's
    // label worked out for its last text, so it is not that of a label that never had one).
    if (!e.legenda.empty()) {
      EXPECT_EQ(painel->Widget()->sizeHint(), outroPainel->Widget()->sizeHint()) << passo.nome;
      EXPECT_EQ(painel->Widget()->minimumSizeHint(), outroPainel->Widget()->minimumSizeHint()) << passo.nome;
    }
  }
}

}  // namespace
