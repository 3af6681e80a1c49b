// Standard controls over Qt widgets.
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FiltroClique.h"
#include "platform/vcl/FiltroTamanho.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtText.h"
#include "platform/vcl/TextoRotulo.h"

namespace platform::vcl {

namespace {
Qt::Alignment Horizontal(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight;
    case TAlignment::taCenter:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

// A label that draws its plain text from layouts it keeps (see TTextoRotulo), the same pixels as
// QLabel's own painting, and whose caption change repaints only where the old or the new text lies.
class RotuloQt : public QLabel {
 public:
  // Sizes TLabel::Encaixa found, per caption, for the room, minimum and font they were found in.
  struct Encaixe {
    int largura = -1, altura = -1, minimo = 0;
    QFont fonte;
    std::unordered_map<QString, int> tamanhos;
  } encaixe;

  // As setText, the repaint kept to the texts' places when both are drawn here.
  void DefineTexto(const QString& text) {
    const std::optional<QRect> antes =
        isVisible() && !testAttribute(Qt::WA_UpdatesDisabled) ? AreaPintada() : std::nullopt;
    if (!antes) {
      setText(text);
      return;
    }
    if (text == this->text()) return;  // a text label that shows it already
    // setText repaints the whole label, and everything under it.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    const std::optional<QRect> depois = AreaPintada();
    update(depois ? *antes | *depois : rect());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!Simples()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QString texto = text();
    if (texto.isEmpty()) return;
    // As the style draws a label's text (an enabled one: Simples).
    QStyleOption opcao;
    opcao.initFrom(this);
    const QPen salva = painter.pen();
    painter.setPen(QPen(opcao.palette.brush(foregroundRole()), salva.widthF()));
    const QRect area = AreaDoTexto();
    if (!texto_.Desenha(painter, area, Flags(), texto)) painter.drawText(area, Flags(), texto);
    painter.setPen(salva);
  }

 private:
  // An enabled label of plain text written left to right, of the style whose text drawing is
  // drawText's, no picture, no mnemonic, nothing to select: the label QLabel draws with one drawText.
  bool Simples() const {
    // A label with a text shows no picture (setting one clears the text, and the other way round).
    if (!isEnabled() || buddy() != nullptr ||
        (text().isEmpty() && (movie() != nullptr || !pixmap().isNull() || !picture().isNull())) ||
        focusPolicy() != Qt::NoFocus ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) ||
        qstrcmp(style()->metaObject()->className(), "QFusionStyle") != 0)
      return false;
    if (textFormat() != Qt::PlainText && textFormat() != Qt::AutoText) return false;
    if (text() != textoVisto_) {
      textoVisto_ = text();
      rico_ = Qt::mightBeRichText(textoVisto_);
      direita_ = textoVisto_.isRightToLeft();
    }
    return !direita_ && (textFormat() == Qt::PlainText || !rico_);
  }
  int Flags() const {
    // QLabel expands tabs too (its text drawn here holds none).
    int flags = static_cast<int>(QStyle::visualAlignment(Qt::LeftToRight, alignment())) | Qt::TextForceLeftToRight |
                Qt::TextExpandTabs;
    if (wordWrap()) flags |= Qt::TextWordWrap;
    return flags;
  }
  // The rectangle QLabel gives its text: the contents less the margin and the indent.
  QRect AreaDoTexto() const {
    QRect cr = contentsRect();
    cr.adjust(margin(), margin(), -margin(), -margin());
    const Qt::Alignment a = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int m = indent();
    if (m < 0 && frameWidth() != 0) m = fontMetrics().horizontalAdvance(QChar('x')) / 2 - margin();
    if (m > 0) {
      if (a & Qt::AlignLeft) cr.setLeft(cr.left() + m);
      if (a & Qt::AlignRight) cr.setRight(cr.right() - m);
      if (a & Qt::AlignTop) cr.setTop(cr.top() + m);
      if (a & Qt::AlignBottom) cr.setBottom(cr.bottom() - m);
    }
    return cr;
  }
  // What the text's glyphs may cover: where drawText puts it, widened by a line's height for the
  // parts of glyphs that reach out of their advance (italics, accents over capitals); nullopt when
  // the text is not drawn here. The text is drawn left to right (Simples), as it is measured.
  std::optional<QRect> AreaPintada() {
    if (!Simples()) return std::nullopt;
    if (!fonteFeita_ || font() != fonteVista_) {
      fonteFeita_ = true;
      fonteVista_ = font();
      fonteDispositivo_ = QFont(fonteVista_, this);
      folga_ = QFontMetrics(fonteDispositivo_).height();
    }
    const auto limites = texto_.Limites(fonteDispositivo_, logicalDpiY(), AreaDoTexto(), Flags(), text());
    if (!limites) return std::nullopt;
    if (limites->isEmpty()) return QRect();
    return limites->toAlignedRect().adjusted(-folga_, -folga_, folga_, folga_) & rect();
  }

  // The font as a painter of the label holds it, and a line's height in it.
  bool fonteFeita_ = false;
  QFont fonteVista_, fonteDispositivo_;
  int folga_ = 0;

  TTextoRotulo texto_;
  mutable QString textoVisto_;
  mutable bool rico_ = false;
  mutable bool direita_ = false;  // written right to left: QLabel mirrors it
};

class CampoQt;

// The application's style for the program's line edits, their panel (frame and background) kept as a
// picture per size, state, palette and render hints: where the picture's pixels are the panel's own
// whatever lies under the edit (all but its antialiased outline), a repaint that stays there copies
// them instead of drawing the frame again. Everything else is the application's style.
class EstiloCampo : public QProxyStyle {
 public:
  // nullptr for a style other than Fusion: the edit keeps the application's.
  static QStyle* Para() {
    static EstiloCampo* estilo = nullptr;  // never deleted: widgets hold it until they go
    QStyle* app = QApplication::style();
    if (app == nullptr || qstrcmp(app->metaObject()->className(), "QFusionStyle") != 0) return nullptr;
    if (estilo == nullptr) estilo = new EstiloCampo(QStyleFactory::create(app->name()));
    return estilo;
  }

  void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* painter,
                     const QWidget* widget) const override;

 private:
  using QProxyStyle::QProxyStyle;
  struct Painel {
    QSize tamanho;
    QStyle::State estado;
    Qt::LayoutDirection direcao;
    QPalette paleta;
    QPalette::ColorGroup grupo;
    int linha, meio;
    QStyleOptionFrame::FrameFeatures recursos;
    QPainter::RenderHints dicas;
    QImage imagem;
    QRect fixo;  // where its pixels do not depend on what lies under the edit
  };
  const Painel& PainelDe(const QStyleOptionFrame& opcao, QPainter::RenderHints dicas, const QWidget* widget) const;
  mutable std::vector<Painel> paineis_;
};

// A line edit whose text change repaints only its text's area, its panel there copied (EstiloCampo).
class CampoQt : public QLineEdit {
 public:
  CampoQt() {
    if (QStyle* estilo = EstiloCampo::Para()) setStyle(estilo);
  }
  // As setText, the repaint kept to the text's area. The edit's signals wait for the end (a handler
  // that changes the edit sees it repaint as usual).
  void DefineTexto(const QString& text) {
    if (!isVisible() || testAttribute(Qt::WA_UpdatesDisabled) || style() != EstiloCampo::Para()) {
      setText(text);
      return;
    }
    QStyleOptionFrame opcao;
    initStyleOption(&opcao);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &opcao, this);
    const Vista antes = Atual();
    {
      const QSignalBlocker bloqueio(this);
      setAttribute(Qt::WA_UpdatesDisabled, true);
      setText(text);
      setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    const Vista depois = Atual();
    // What setText changes on the screen: the text shown, the cursor, the selection.
    if (depois.mostrado != antes.mostrado || depois.cursor != antes.cursor || depois.selecao != antes.selecao ||
        depois.selecionados != antes.selecionados)
      update(area);
    if (depois.texto != antes.texto) emit textChanged(depois.texto);
  }
  struct Vista {
    QString texto, mostrado;
    int cursor, selecao, selecionados;
  };
  Vista Atual() const { return {text(), displayText(), cursorPosition(), selectionStart(), selectionLength()}; }
  // What the paint event running now repaints (empty outside one).
  const QRegion& Regiao() const { return regiao_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    regiao_ = event->region();
    QLineEdit::paintEvent(event);
    regiao_ = QRegion();
  }

 private:
  QRegion regiao_;
};

const EstiloCampo::Painel& EstiloCampo::PainelDe(const QStyleOptionFrame& opcao, QPainter::RenderHints dicas,
                                                  const QWidget* widget) const {
  const QPalette::ColorGroup grupo = opcao.palette.currentColorGroup();
  for (const Painel& p : paineis_)
    if (p.tamanho == opcao.rect.size() && p.estado == opcao.state && p.direcao == opcao.direction &&
        p.grupo == grupo && p.linha == opcao.lineWidth && p.meio == opcao.midLineWidth &&
        p.recursos == opcao.features && p.dicas == dicas && p.paleta == opcao.palette)
      return p;
  if (paineis_.size() >= 16) paineis_.clear();
  Painel p{opcao.rect.size(), opcao.state, opcao.direction, opcao.palette, grupo, opcao.lineWidth,
           opcao.midLineWidth, opcao.features, dicas, QImage(), QRect()};
  QStyleOptionFrame naOrigem = opcao;
  naOrigem.rect.moveTopLeft(QPoint(0, 0));
  // Drawn on black and on white: the pixels alike in both do not depend on what lies under.
  QImage sobre[2];
  for (int i = 0; i < 2; ++i) {
    sobre[i] = QImage(p.tamanho, QImage::Format_ARGB32_Premultiplied);
    sobre[i].fill(i == 0 ? Qt::black : Qt::white);
    QPainter pintor(&sobre[i]);
    pintor.setRenderHints(dicas, true);
    pintor.setRenderHints(~dicas, false);
    baseStyle()->drawPrimitive(PE_PanelLineEdit, &naOrigem, &pintor, widget);
  }
  // The largest band inside the same margin on every side where they are alike.
  const int w = p.tamanho.width(), h = p.tamanho.height();
  int margem = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (sobre[0].pixel(x, y) != sobre[1].pixel(x, y))
        margem = std::max(margem, 1 + std::min({x, y, w - 1 - x, h - 1 - y}));
  p.fixo = QRect(0, 0, w, h).adjusted(margem, margem, -margem, -margem);
  p.imagem = sobre[0];
  paineis_.push_back(std::move(p));
  return paineis_.back();
}

void EstiloCampo::drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* painter,
                                const QWidget* widget) const {
  const auto* campo = dynamic_cast<const CampoQt*>(widget);
  const auto* quadro = qstyleoption_cast<const QStyleOptionFrame*>(opcao);
  if (elemento == PE_PanelLineEdit && campo != nullptr && quadro != nullptr && !campo->Regiao().isEmpty() &&
      painter->device() != nullptr && painter->device()->devicePixelRatio() == 1 &&
      painter->compositionMode() == QPainter::CompositionMode_SourceOver && painter->opacity() == 1) {
    const QTransform t = painter->deviceTransform();
    if (t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
      const Painel& p = PainelDe(*quadro, painter->renderHints(), widget);
      const QRect fixo = p.fixo.translated(quadro->rect.topLeft());
      bool dentro = !fixo.isEmpty();
      for (const QRect& r : campo->Regiao()) dentro = dentro && fixo.contains(r);
      if (dentro) {
        painter->drawImage(fixo.topLeft(), p.imagem, p.fixo);
        return;
      }
    }
  }
  QProxyStyle::drawPrimitive(elemento, opcao, painter, widget);
}

}  // namespace

TLabel::TLabel(TComponent* Owner, TWinControl* parent) : TControl(Owner, new RotuloQt, parent) {
  Widget()->setFocusPolicy(Qt::NoFocus);
  new TFiltroClique(Widget(), [this] {
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
  static_cast<QLabel*>(Widget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  // A carriage return starts a new line, as on Windows.
  QString text = ToQString(caption);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  static_cast<RotuloQt*>(Widget())->DefineTexto(text);
  Encaixa();
}

void TLabel::SetFont(const TFont& font) {
  TControl::SetFont(font);
  Encaixa();
}


void TLabel::FitInside(int minPointSize) {
  const bool primeiro = fitMinimo_ == 0;
  fitMinimo_ = std::max(0, minPointSize);
  auto* label = static_cast<QLabel*>(Widget());
  label->setWordWrap(fitMinimo_ > 0);
  if (primeiro && fitMinimo_ > 0) new TFiltroTamanho(label, [this] { Encaixa(); });
  Encaixa();
}

void TLabel::Encaixa() {
  if (fitMinimo_ <= 0) return;
  auto* label = static_cast<RotuloQt*>(Widget());
  const int propria = Font().Size > 0 ? Font().Size : 8;
  const int largura = label->contentsRect().width() - 2 * label->margin();
  const int altura = label->contentsRect().height() - 2 * label->margin();
  QFont fonte = label->font();
  // The size found is kept per caption while the label's room and font stay (measuring a wrapped
  // text in every size is dear, and the operator line shows the same few captions again and again).
  QFont propriaFonte = fonte;
  propriaFonte.setPointSize(propria);
  RotuloQt::Encaixe& encaixe = label->encaixe;
  if (largura != encaixe.largura || altura != encaixe.altura || fitMinimo_ != encaixe.minimo ||
      propriaFonte != encaixe.fonte || encaixe.tamanhos.size() >= 256) {
    encaixe.tamanhos.clear();
    encaixe.largura = largura;
    encaixe.altura = altura;
    encaixe.minimo = fitMinimo_;
    encaixe.fonte = propriaFonte;
  }
  const QString texto = label->text();
  int tamanho = propria;
  auto guardado = encaixe.tamanhos.find(texto);
  if (guardado != encaixe.tamanhos.end()) {
    tamanho = guardado->second;
  } else {
    for (; tamanho > fitMinimo_; --tamanho) {
      fonte.setPointSize(tamanho);
      const QRect area = QFontMetrics(fonte).boundingRect(QRect(0, 0, std::max(1, largura), 100000),
                                                          Qt::TextWordWrap, texto);
      if (area.width() <= largura && area.height() <= altura) break;
    }
    encaixe.tamanhos.emplace(texto, tamanho);
  }
  if (fonte.pointSize() != tamanho) fonte.setPointSize(tamanho);
  if (label->font() != fonte) label->setFont(fonte);
}

void TLabel::SetAlignment(TAlignment alignment) {
  auto* label = static_cast<QLabel*>(Widget());
  label->setAlignment(Horizontal(alignment) | (label->alignment() & Qt::AlignVertical_Mask));
}

void TLabel::SetLayoutCenter(bool centre) {
  auto* label = static_cast<QLabel*>(Widget());
  label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) |
                      (centre ? Qt::AlignVCenter : Qt::AlignTop));
}

void TLabel::SetWordWrap(bool wrap) { static_cast<QLabel*>(Widget())->setWordWrap(wrap); }

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize) Widget()->adjustSize();
}

void TLabel::FitToText(int minWidth, int maxWidth, int minHeight) {
  auto* label = static_cast<QLabel*>(Widget());
  const QFontMetrics metrics(label->font());
  const QString text = label->text();
  constexpr int kFolga = 8;  // the label's own margins and rounding
  const int natural = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).width() + kFolga;
  int width = std::clamp(natural, minWidth, std::max(minWidth, maxWidth));
  const QRect wrapped =
      metrics.boundingRect(QRect(0, 0, width - kFolga, 100000), Qt::TextWordWrap, text);
  width = std::max(width, wrapped.width() + kFolga);
  const int height = std::max(minHeight, wrapped.height() + kFolga);
  SetBounds(Left(), Top(), width, height);
}

int MaxBoxWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int largura = screen != nullptr ? screen->availableGeometry().width() : 800;
  return std::max(320, largura - 80);
}

int MaxBoxHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int altura = screen != nullptr ? screen->availableGeometry().height() : 600;
  return std::max(240, altura - 80);
}

TEdit::TEdit(TComponent* Owner, TWinControl* parent) : TControl(Owner, new CampoQt, parent) {
  QObject::connect(static_cast<QLineEdit*>(Widget()), &QLineEdit::textChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

std::string TEdit::Text() const { return FromQString(static_cast<QLineEdit*>(Widget())->text()); }
void TEdit::SetText(const std::string& text) { static_cast<CampoQt*>(Widget())->DefineTexto(ToQString(text)); }
int TEdit::MaxLength() const { return static_cast<QLineEdit*>(Widget())->maxLength(); }
void TEdit::SetMaxLength(int length) {
  static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}
void TEdit::SetPasswordChar(char c) {
  static_cast<QLineEdit*>(Widget())->setEchoMode(c != 0 ? QLineEdit::Password : QLineEdit::Normal);
}
bool TEdit::ReadOnly() const { return static_cast<QLineEdit*>(Widget())->isReadOnly(); }
void TEdit::SetReadOnly(bool readOnly) { static_cast<QLineEdit*>(Widget())->setReadOnly(readOnly); }
void TEdit::SetAlignment(TAlignment alignment) {
  static_cast<QLineEdit*>(Widget())->setAlignment(Horizontal(alignment) | Qt::AlignVCenter);
}
void TEdit::SelectAll() { static_cast<QLineEdit*>(Widget())->selectAll(); }

TMaskEdit::TMaskEdit(TComponent* Owner, TWinControl* parent) : TEdit(Owner, parent) {}
std::string TMaskEdit::EditMask() const {
  return FromQString(static_cast<QLineEdit*>(Widget())->inputMask());
}
void TMaskEdit::SetEditMask(const std::string& mask) {
  static_cast<QLineEdit*>(Widget())->setInputMask(ToQString(mask));
}

TMemo::TMemo(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QPlainTextEdit, parent) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  edit->setTabChangesFocus(true);
  QObject::connect(edit, &QPlainTextEdit::textChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

std::string TMemo::Text() const {
  return FromQString(static_cast<QPlainTextEdit*>(Widget())->toPlainText());
}
void TMemo::SetText(const std::string& text) {
  static_cast<QPlainTextEdit*>(Widget())->setPlainText(ToQString(text));
}
std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  auto* doc = static_cast<QPlainTextEdit*>(Widget())->document();
  if (doc->isEmpty()) return lines;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.push_back(FromQString(b.text()));
  return lines;
}
void TMemo::AddLine(const std::string& line) {
  static_cast<QPlainTextEdit*>(Widget())->appendPlainText(ToQString(line));
}
bool TMemo::ReadOnly() const { return static_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) {
  static_cast<QPlainTextEdit*>(Widget())->setReadOnly(readOnly);
}

TButton::TButton(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QPushButton, parent) {
  auto* button = static_cast<QPushButton*>(Widget());
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, Widget(), [this] { Click(); });
}

// The caption's own width and the style's margins and frame; not the style's preferred width, which
// makes a "..." button as wide as a word's.
int TButton::CaptionWidth() const {
  auto* botao = static_cast<QPushButton*>(Widget());
  const QStyle* estilo = botao->style();
  const int margens = 2 * (estilo->pixelMetric(QStyle::PM_ButtonMargin, nullptr, botao) +
                           estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, botao));
  return botao->fontMetrics().horizontalAdvance(botao->text()) + margens;
}
int TButton::CaptionHeight() const { return static_cast<QPushButton*>(Widget())->sizeHint().height(); }

void TButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QPushButton*>(Widget())->setText(ToQString(caption));
}

void TButton::SetFlat(bool flat) { static_cast<QPushButton*>(Widget())->setFlat(flat); }

void TButton::Click() {
  if (!Enabled()) return;
  if (modalResult_ != mrNone)
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
  Dispatch([this] {
    if (OnClick) OnClick(this);
  });
}

TCheckBox::TCheckBox(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QCheckBox, parent) {
  QObject::connect(static_cast<QCheckBox*>(Widget()), &QCheckBox::clicked, Widget(), [this] {
    Dispatch([this] {
      if (OnClick) OnClick(this);
    });
  });
}
void TCheckBox::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QCheckBox*>(Widget())->setText(ToQString(caption));
}
bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool checked) { static_cast<QCheckBox*>(Widget())->setChecked(checked); }

TComboBox::TComboBox(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QComboBox, parent) {
  auto* combo = static_cast<QComboBox*>(Widget());
  combo->setEditable(true);
  auto changed = [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  };
  QObject::connect(combo, &QComboBox::currentIndexChanged, Widget(), changed);
  QObject::connect(combo, &QComboBox::editTextChanged, Widget(), changed);
}
void TComboBox::SetStyle(TComboBoxStyle style) {
  static_cast<QComboBox*>(Widget())->setEditable(style == TComboBoxStyle::csDropDown);
}
TComboBoxStyle TComboBox::Style() const {
  return static_cast<QComboBox*>(Widget())->isEditable() ? TComboBoxStyle::csDropDown : TComboBoxStyle::csDropDownList;
}
std::string TComboBox::Text() const {
  return FromQString(static_cast<QComboBox*>(Widget())->currentText());
}
void TComboBox::SetText(const std::string& text) {
  auto* combo = static_cast<QComboBox*>(Widget());
  if (combo->isEditable()) {
    combo->setEditText(ToQString(text));
  } else {
    combo->setCurrentIndex(combo->findText(ToQString(text)));
  }
}
std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < ItemCount(); ++i) items.push_back(Item(i));
  return items;
}
int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }
std::string TComboBox::Item(int index) const {
  return FromQString(static_cast<QComboBox*>(Widget())->itemText(index));
}
void TComboBox::SetItem(int index, const std::string& text) {
  static_cast<QComboBox*>(Widget())->setItemText(index, ToQString(text));
}
void TComboBox::AddItem(const std::string& text) {
  auto* combo = static_cast<QComboBox*>(Widget());
  // Adding to an empty list selects nothing, as Delphi's list does.
  bool first = combo->count() == 0;
  combo->addItem(ToQString(text));
  if (first) combo->setCurrentIndex(-1);
}
void TComboBox::ClearItems() { static_cast<QComboBox*>(Widget())->clear(); }
int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }
void TComboBox::SetItemIndex(int index) { static_cast<QComboBox*>(Widget())->setCurrentIndex(index); }

}  // namespace platform::vcl

namespace platform::vcl {

TDateTimePicker::TDateTimePicker(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QDateEdit, parent) {
  auto* edit = static_cast<QDateEdit*>(Widget());
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  QObject::connect(edit, &QDateEdit::dateChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

double TDateTimePicker::Date() const {
  QDate d = static_cast<QDateEdit*>(Widget())->date();
  return platform::rtl::EncodeDate(d.year(), d.month(), d.day());
}

void TDateTimePicker::SetDate(double date) {
  int year = 0, month = 0, day = 0;
  platform::rtl::DecodeDate(date, year, month, day);
  static_cast<QDateEdit*>(Widget())->setDate(QDate(year, month, day));
}

}  // namespace platform::vcl
