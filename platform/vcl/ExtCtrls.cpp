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
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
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

TTabSheet::TTabSheet(TComponent* Owner, TPageControl* pageControl)
    : TWinControl(Owner, new QWidget, pageControl), pageControl_(pageControl) {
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
    : TWinControl(Owner, new QTabWidget, parent) {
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
