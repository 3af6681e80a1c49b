// Panels, pictures, page controls and status bars.
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Exception.h"
#include "platform/vcl/FiltroClique.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace {

// The layout of a panel's caption. Any child of the panel whose size hint may have changed (a label
// placed on the panel, at each of its captions) asks the panel's layout to be worked out again, and
// that costs a posted event and a layout pass each time; the layout holds the caption label alone, so
// such a request is left out while everything the layout works from is as it was when it last laid
// the caption out.
class LayoutLegenda : public QHBoxLayout {
 public:
  explicit LayoutLegenda(QWidget* panel) : QHBoxLayout(panel) {}
  void setGeometry(const QRect& rect) override {
    QHBoxLayout::setGeometry(rect);
    visto_ = Atual();
  }
  void invalidate() override {
    if (visto_ && *visto_ == Atual()) return;
    visto_.reset();
    QHBoxLayout::invalidate();
  }

 private:
  struct Entrada {
    QSize sugerido, minimo, maximo;
    Qt::Orientations expande;
    bool vazio = true, alturaPelaLargura = false;
    Qt::Alignment alinhamento;
    bool operator==(const Entrada&) const = default;
  };
  struct Estado {
    QMargins margens;
    int espaco = 0;
    SizeConstraint restricao = SetDefaultConstraint;
    Qt::LayoutDirection direcao = Qt::LeftToRight;
    bool ativo = true;
    std::vector<Entrada> itens;
    bool operator==(const Estado&) const = default;
  };
  Estado Atual() const {
    const QWidget* painel = parentWidget();
    Estado e{contentsMargins(), spacing(), sizeConstraint(),
             painel != nullptr ? painel->layoutDirection() : Qt::LeftToRight, isEnabled(), {}};
    for (int i = 0; i < count(); ++i) {
      QLayoutItem* item = itemAt(i);
      e.itens.push_back({item->sizeHint(), item->minimumSize(), item->maximumSize(), item->expandingDirections(),
                         item->isEmpty(), item->hasHeightForWidth(), item->alignment()});
    }
    return e;
  }
  std::optional<Estado> visto_;
};

}  // namespace

TPanel::TPanel(TComponent* Owner, TWinControl* parent) : TWinControl(Owner, new QFrame, parent) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFocusPolicy(Qt::NoFocus);
  auto* label = new QLabel(frame);
  label->setAlignment(Qt::AlignCenter);
  // An empty caption draws nothing: its label stays hidden (a label fewer painted under every change
  // in the panel) and keeps its room in the layout, so the panel is laid out as with it shown.
  QSizePolicy politica = label->sizePolicy();
  politica.setRetainSizeWhenHidden(true);
  label->setSizePolicy(politica);
  label->hide();
  auto* layout = new LayoutLegenda(frame);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(label);
  captionLabel_ = label;
  SetBevelOuter(TBevelCut::bvRaised);
}

void TPanel::SetCaption(const std::string& caption) {
  TWinControl::SetCaption(caption);
  auto* label = static_cast<QLabel*>(captionLabel_);
  label->setText(ToQString(caption));
  label->setVisible(!caption.empty());
  label->lower();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  auto* frame = static_cast<QFrame*>(Widget());
  switch (bevel) {
    case TBevelCut::bvNone:
      frame->setFrameStyle(QFrame::NoFrame);
      break;
    case TBevelCut::bvLowered:
      frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case TBevelCut::bvRaised:
      frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
  }
}

TImage::TImage(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QLabel, parent) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  new TFiltroClique(Widget(), [this] {
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
  static_cast<QLabel*>(Widget())->setAlignment(Qt::AlignCenter);
}

void TImage::LoadFromFile(const std::string& fileName) {
  QPixmap pixmap;
  if (!pixmap.load(ToQString(fileName)))
    throw platform::rtl::Exception("Não foi possível abrir a imagem " + fileName);
  static_cast<QLabel*>(Widget())->setPixmap(pixmap);
}

void TImage::LoadFromData(const std::string& bytes) {
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
    throw platform::rtl::Exception("Não foi possível ler a imagem");
  static_cast<QLabel*>(Widget())->setPixmap(pixmap);
}

void TImage::Clear() { static_cast<QLabel*>(Widget())->setPixmap(QPixmap()); }

void TImage::SetStockPicture(TStockPicture picture) {
  if (picture == TStockPicture::GreenLight || picture == TStockPicture::RedLight) {
    QPixmap light(16, 16);
    light.fill(Qt::transparent);
    QPainter painter(&light);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(picture == TStockPicture::GreenLight ? QColor(0, 170, 0) : QColor(200, 0, 0));
    painter.setPen(Qt::darkGray);
    painter.drawEllipse(1, 1, 14, 14);
    painter.end();
    static_cast<QLabel*>(Widget())->setPixmap(light);
    return;
  }
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  switch (picture) {
    case TStockPicture::Error:
      which = QStyle::SP_MessageBoxCritical;
      break;
    case TStockPicture::Warning:
      which = QStyle::SP_MessageBoxWarning;
      break;
    case TStockPicture::Question:
      which = QStyle::SP_MessageBoxQuestion;
      break;
    default:
      break;
  }
  static_cast<QLabel*>(Widget())->setPixmap(QApplication::style()->standardIcon(which).pixmap(32, 32));
}

void TImage::SetStretch(bool stretch) { static_cast<QLabel*>(Widget())->setScaledContents(stretch); }

bool TImage::Empty() const { return static_cast<QLabel*>(Widget())->pixmap().isNull(); }

namespace {

// The page control's tab widget; it draws its pane on request as its paint event does.
class AbasQt : public QTabWidget {
 public:
  void DesenhaPainel(QPainter& painter) const {
    QStyleOptionTabWidgetFrame opcao;
    initStyleOption(&opcao);
    opcao.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opcao, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opcao, &painter, this);
  }
};

// A page of a page control. Under the page lie the tab widget's pane and, under it, the window's
// background; where the style fills the page's whole area with one opaque colour the page fills its
// area with that colour itself and is taken for opaque, so that a repaint inside the page does not
// first paint the window, the tab widget and its stack under it. The colour is found by drawing the
// pane (on black and on white, so that what shows through is seen) after anything it depends on may
// have changed; before such a change reaches them (palette, style, size, state of the page, its
// stack or the tab widget) the page is transparent again, so that the repaint it brings is Qt's own.
// A page whose pane is not one colour there, or that fills its own background, is transparent.
class PaginaQt : public QWidget {
 protected:
  bool event(QEvent* event) override {
    if (Muda(event->type())) Transparente();
    return QWidget::event(event);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (Muda(event->type())) Transparente();
    return false;
  }
  void paintEvent(QPaintEvent* event) override {
    AbasQt* abas = Abas();
    if (abas != vigiada_) {
      if (vigiada_ != nullptr) vigiada_->removeEventFilter(this);
      if (pilha_ != nullptr) pilha_->removeEventFilter(this);
      vigiada_ = abas;
      pilha_ = parentWidget();
      if (abas != nullptr) abas->installEventFilter(this);
      if (pilha_ != nullptr) pilha_->installEventFilter(this);
    }
    const std::optional<QColor> cor = Fundo();
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
      QPainter painter(this);
      if (cor) {
        for (const QRect& r : event->region()) painter.fillRect(r, *cor);
      } else {
        // The pane changed without telling (none of the changes above): what lies under the page,
        // the window's background and the pane, drawn here this once.
        painter.setClipRegion(event->region());
        if (QWidget* janela = window(); janela != nullptr)
          painter.fillRect(rect(), janela->palette().brush(janela->backgroundRole()));
        if (abas != nullptr) {
          painter.save();
          painter.translate(-mapTo(abas, QPoint(0, 0)));
          abas->DesenhaPainel(painter);
          painter.restore();
        }
        if (autoFillBackground()) painter.fillRect(rect(), palette().brush(backgroundRole()));
      }
    }
    setAttribute(Qt::WA_OpaquePaintEvent, cor.has_value());
  }

 private:
  struct Chave {
    qint64 paleta = 0;
    const QStyle* estilo = nullptr;
    QSize tamanho;
    QRect area, barra;
    int posicao = 0, forma = 0, atual = -1, grupo = 0;
    qreal razao = 1;
    bool operator==(const Chave&) const = default;
  };
  AbasQt* Abas() const {
    QWidget* pilha = parentWidget();
    return pilha != nullptr ? dynamic_cast<AbasQt*>(pilha->parentWidget()) : nullptr;
  }
  // Whether only the window's background and the pane lie under the page: plain widgets, neither
  // filled nor framed, between them, and nothing else of the window's under the page's area.
  bool SoOPainelEmbaixo(const AbasQt* abas) const {
    auto* pilha = qobject_cast<const QFrame*>(parentWidget());
    if (pilha == nullptr || pilha->frameShape() != QFrame::NoFrame || pilha->autoFillBackground() ||
        pilha->testAttribute(Qt::WA_StyledBackground) || abas->documentMode() || abas->autoFillBackground() ||
        abas->testAttribute(Qt::WA_StyledBackground))
      return false;
    const QRect area(mapTo(window(), QPoint(0, 0)), size());
    for (const QWidget* w = this; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
      const QWidget* pai = w->parentWidget();
      if (pai == nullptr) return false;
      if (pai != pilha && pai != abas && !pai->isWindow() &&
          (pai->autoFillBackground() || pai->testAttribute(Qt::WA_StyledBackground) ||
           pai->metaObject() != &QWidget::staticMetaObject))
        return false;
      // Siblings below it that reach under the page would show where the pane does not cover.
      for (const QObject* o : pai->children()) {
        if (o == w) break;
        const auto* irmao = qobject_cast<const QWidget*>(o);
        if (irmao != nullptr && !irmao->isWindow() && irmao->isVisible() &&
            QRect(irmao->mapTo(window(), QPoint(0, 0)), irmao->size()).intersects(area))
          return false;
      }
    }
    return true;
  }
  std::optional<QColor> Fundo() {
    AbasQt* abas = Abas();
    if (abas == nullptr || autoFillBackground() || testAttribute(Qt::WA_StyledBackground) ||
        testAttribute(Qt::WA_NoSystemBackground) || !SoOPainelEmbaixo(abas))
      return std::nullopt;
    const QTabBar* barra = abas->tabBar();
    const Chave chave{abas->palette().cacheKey(),
                      abas->style(),
                      abas->size(),
                      QRect(mapTo(abas, QPoint(0, 0)), size()),
                      barra != nullptr ? barra->geometry() : QRect(),
                      static_cast<int>(abas->tabPosition()),
                      static_cast<int>(abas->tabShape()),
                      abas->currentIndex(),
                      static_cast<int>(abas->palette().currentColorGroup()),
                      devicePixelRatio()};
    if (conhecida_ && chave == chave_) return cor_;
    chave_ = chave;
    conhecida_ = true;
    cor_.reset();
    if (chave.area.isEmpty()) return cor_;
    QImage sobre[2];
    for (int i = 0; i < 2; ++i) {
      sobre[i] = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      sobre[i].fill(i == 0 ? Qt::black : Qt::white);
      QPainter pintor(&sobre[i]);
      pintor.translate(-chave.area.topLeft());
      abas->DesenhaPainel(pintor);
    }
    const QRgb primeiro = sobre[0].pixel(0, 0);
    if (qAlpha(primeiro) != 255) return cor_;
    for (int y = 0; y < sobre[0].height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(sobre[0].constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(sobre[1].constScanLine(y));
      for (int x = 0; x < sobre[0].width(); ++x)
        if (a[x] != primeiro || b[x] != primeiro) return cor_;
    }
    cor_ = QColor::fromRgb(primeiro);
    return cor_;
  }
  static bool Muda(QEvent::Type tipo) {
    switch (tipo) {
      case QEvent::PaletteChange:
      case QEvent::ApplicationPaletteChange:
      case QEvent::StyleChange:
      case QEvent::FontChange:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::LayoutDirectionChange:
      case QEvent::EnabledChange:
      case QEvent::ActivationChange:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Polish:
      case QEvent::ParentChange:
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
        return true;
      default:
        return false;
    }
  }
  void Transparente() {
    conhecida_ = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  QPointer<AbasQt> vigiada_;
  QPointer<QWidget> pilha_;
  Chave chave_;
  bool conhecida_ = false;
  std::optional<QColor> cor_;
};

}  // namespace

TTabSheet::TTabSheet(TComponent* Owner, TPageControl* pageControl)
    : TWinControl(Owner, new PaginaQt, pageControl), pageControl_(pageControl) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  pageControl_->pages_.push_back(this);
  static_cast<QTabWidget*>(pageControl_->Widget())->addTab(Widget(), QString());
}

void TTabSheet::SetCaption(const std::string& caption) {
  auto* tabs = static_cast<QTabWidget*>(pageControl_->Widget());
  tabs->setTabText(tabs->indexOf(Widget()), ToQString(caption));
}
std::string TTabSheet::Caption() const {
  auto* tabs = static_cast<QTabWidget*>(pageControl_->Widget());
  return FromQString(tabs->tabText(tabs->indexOf(Widget())));
}
int TTabSheet::PageIndex() const {
  return static_cast<QTabWidget*>(pageControl_->Widget())->indexOf(Widget());
}
bool TTabSheet::ShownByParent() const { return pageControl_->ActivePage() == this; }

void TTabSheet::SetTabVisible(bool visible) {
  static_cast<QTabWidget*>(pageControl_->Widget())->setTabVisible(PageIndex(), visible);
}

bool TTabSheet::TabVisible() const {
  return static_cast<QTabWidget*>(pageControl_->Widget())->isTabVisible(PageIndex());
}

TPageControl::TPageControl(TComponent* Owner, TWinControl* parent)
    : TWinControl(Owner, new AbasQt, parent) {
  QObject::connect(static_cast<QTabWidget*>(Widget()), &QTabWidget::currentChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

TTabSheet* TPageControl::ActivePage() const {
  int index = ActivePageIndex();
  for (TTabSheet* page : pages_)
    if (page->PageIndex() == index) return page;
  return nullptr;
}
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page != nullptr) static_cast<QTabWidget*>(Widget())->setCurrentWidget(page->Widget());
}
int TPageControl::ActivePageIndex() const { return static_cast<QTabWidget*>(Widget())->currentIndex(); }
void TPageControl::SetActivePageIndex(int index) {
  static_cast<QTabWidget*>(Widget())->setCurrentIndex(index);
}

TRadioGroup::TRadioGroup(TComponent* Owner, TWinControl* parent) : TWinControl(Owner, new QGroupBox, parent) {
  auto* box = static_cast<QGroupBox*>(Widget());
  // Close margins, so that a group of options takes little more than its buttons' height.
  auto* grade = new QGridLayout(box);
  grade->setContentsMargins(8, 2, 8, 2);
  grade->setSpacing(2);
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  auto* grade = static_cast<QGridLayout*>(Widget()->layout());
  for (QWidget* botao : buttons_) grade->removeWidget(botao);
  for (int i = 0; i < ItemCount(); ++i) grade->addWidget(buttons_[i], i / columns_, i % columns_);
}

void TRadioGroup::SetCaption(const std::string& caption) {
  TWinControl::SetCaption(caption);
  static_cast<QGroupBox*>(Widget())->setTitle(ToQString(caption));
}

void TRadioGroup::AddItem(const std::string& text) {
  auto* box = static_cast<QGroupBox*>(Widget());
  auto* botao = new QRadioButton(ToQString(text), box);
  // Exclusive through SetItemIndex, so that "none chosen" stays possible.
  botao->setAutoExclusive(false);
  const int indice = ItemCount();
  static_cast<QGridLayout*>(box->layout())->addWidget(botao, indice / columns_, indice % columns_);
  buttons_.push_back(botao);
  QObject::connect(botao, &QRadioButton::clicked, Widget(), [this, indice] {
    Dispatch([this, indice] {
      SetItemIndex(indice);
      if (OnClick) OnClick(this);
    });
  });
}

std::string TRadioGroup::Item(int index) const {
  return index >= 0 && index < ItemCount() ? FromQString(static_cast<QRadioButton*>(buttons_[index])->text())
                                           : std::string();
}

int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < ItemCount(); ++i)
    if (static_cast<QRadioButton*>(buttons_[i])->isChecked()) return i;
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  for (int i = 0; i < ItemCount(); ++i) static_cast<QRadioButton*>(buttons_[i])->setChecked(i == index);
}

TStatusBar::TStatusBar(TComponent* Owner, TWinControl* parent) : TWinControl(Owner, new QFrame, parent) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  Widget()->resize(Widget()->width(), 22);
  SetAlign(TAlign::alBottom);
}

void TStatusBar::AddPanel(int width) {
  auto* panel = new TLabel(this, this);
  auto* label = static_cast<QLabel*>(panel->Widget());
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* layout = static_cast<QHBoxLayout*>(Widget()->layout());
  if (width > 0) label->setFixedWidth(width);
  layout->addWidget(label, width > 0 ? 0 : 1);
  panels_.push_back(panel);
}

std::string TStatusBar::PanelText(int index) const { return panels_.at(index)->Caption(); }
void TStatusBar::SetPanelText(int index, const std::string& text) { panels_.at(index)->SetCaption(text); }

TTimer::TTimer(TComponent* Owner) : TComponent(Owner), timer_(new QTimer) {
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Tick(); });
  Update();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Update();
}

void TTimer::Update() {
  if (enabled_ && interval_ > 0) {
    timer_->start(static_cast<int>(std::min(interval_, 0x7FFFFFFFu)));
  } else {
    timer_->stop();
  }
}

void TTimer::Tick() {
  if (running_ || !OnTimer) return;
  running_ = true;
  Dispatch([this] { OnTimer(this); });
  running_ = false;
}

}  // namespace platform::vcl
