// Components, controls and layout of aligned controls.
#include "platform/vcl/Controls.h"

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

TColor StringToColor(const std::string& text) {
  // Values are 0x00BBGGRR, so clMaroon, a dark red, is 0x000080.
  static const std::pair<const char*, TColor> nomes[] = {
      {"clBlack", 0x000000},     {"clMaroon", 0x000080}, {"clGreen", 0x008000},      {"clOlive", 0x008080},
      {"clNavy", 0x800000},      {"clPurple", 0x800080}, {"clTeal", 0x808000},       {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},    {"clMedGray", 0xA4A0A0},
      {"clLtGray", 0xC0C0C0},    {"clDkGray", 0x808080}, {"clBtnFace", clBtnFace},   {"clWindow", clWindow},
      {"clDefault", clDefault}};
  const std::string t = platform::rtl::Trim(text);
  for (const auto& [nome, cor] : nomes)
    if (platform::rtl::SameText(t, nome)) return cor;
  // Text that matches no name is read as a number: "$0000FF" gives 255, the same as clRed.
  return static_cast<TColor>(platform::rtl::StrToInt64(t));
}

namespace {

// Holds the address of the owning TControl on its widget; FromWidget reads it back.
constexpr const char* kControlProperty = "lvControl";

// A form's own window (a control's widget is a window only until it gets a parent).
bool IsFormWindow(const QWidget* w) { return w->property("lvForm").isValid(); }

// Sizes are compared first because std::equal takes its length from a alone and would read past a
// shorter b. The casts keep bytes above 127 from reaching tolower as negative numbers.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Lays out the aligned children whenever the client area changes size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(TWinControl* control, QObject* parent) : QObject(parent), control_(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The widget already has its new size here. Moving children may resize them and so run their
    // own watchers, which carries the layout down the tree.
    if (event->type() == QEvent::Resize) control_->Realign();
    return QObject::eventFilter(watched, event);
  }

 private:
  TWinControl* control_;
};

}  // namespace

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

// Each deleted child erases itself from components_ in its own destructor, which is what ends this
// loop. For a control, ~TControl has already run, so Qt widgets nested in its own are gone and
// their controls hold a null widget_.
TComponent::~TComponent() {
  while (!components_.empty()) delete components_.back();
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

void TComponent::SetName(const std::string& name) { name_ = name; }

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

TControl::TControl(TComponent* Owner, QWidget* widget, TWinControl* parent)
    : TComponent(Owner), widget_(widget) {
  // The lvForm property must be on the widget before this constructor runs, since form_ is not
  // worked out again.
  form_ = IsFormWindow(widget_);
  visible_ = !form_;
  widget_->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  // Qt deletes child widgets along with their parent widget. Clearing the pointer here prevents a
  // second delete in ~TControl and is why the methods test widget_ for null.
  QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
  if (parent == nullptr && !form_) parent = dynamic_cast<TWinControl*>(Owner);
  // Within a constructor this runs TControl's own SetParent, not an override in a derived class.
  if (parent != nullptr) SetParent(parent);
}

TControl::~TControl() {
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  delete widget_;
}

TWinControl::TWinControl(TComponent* Owner, QWidget* widget, TWinControl* parent)
    : TControl(Owner, widget, parent) {
  // The watcher is a child of the widget, so Qt frees it together with the widget.
  widget->installEventFilter(new ResizeWatcher(this, widget));
}

TWinControl::~TWinControl() {
  // Children may outlive controls_, for they are freed later by ~TComponent or by another owner.
  // Without this their destructors would erase themselves from a list that no longer exists.
  for (TControl* child : controls_) child->parent_ = nullptr;
}

// Inner widgets carry no property of their own, so the climb finds the control around them: the
// line edit inside a combo box leads to the combo. The climb ends at a window, after testing the
// window itself.
TControl* TControl::FromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    if (w->isWindow()) break;
  }
  return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  bool visible = visible_;
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (widget_ == nullptr) return;
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
    widget_->setParent(parent_->ClientWidget());
    // QWidget::setParent hides the widget, so the control's own flag has to be applied again.
    widget_->setVisible(visible);
    if (align_ != TAlign::alNone) parent_->Realign();
  } else {
    // Without a parent the widget becomes a hidden top-level widget, still deleted by this
    // control.
    widget_->setParent(nullptr);
  }
}

void TControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TControl::SetName(const std::string& name) {
  TComponent::SetName(name);
  if (widget_ != nullptr) widget_->setObjectName(ToQString(name));
}

bool TControl::Visible() const {
  if (widget_ == nullptr) return false;
  // A form's window can be hidden by Qt itself, for instance when the user closes it, so the
  // widget is asked. Other controls answer with their own flag, which stays true inside a hidden
  // parent.
  return form_ ? !widget_->isHidden() : visible_;
}

void TControl::SetVisible(bool visible) {
  if (widget_ == nullptr) return;
  visible_ = visible;
  widget_->setVisible(visible);
  // Realign skips hidden children, so the aligned siblings take over or give back the space.
  if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

// Qt reports a widget as disabled when an ancestor is disabled, so this can be false after
// SetEnabled(true).
bool TControl::Enabled() const { return widget_ != nullptr && widget_->isEnabled(); }
void TControl::SetEnabled(bool enabled) {
  if (widget_ != nullptr) widget_->setEnabled(enabled);
}

void TControl::SetColor(TColor color) {
  color_ = color;
  ApplyPalette();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  fontSet_ = true;
  if (widget_ == nullptr) return;
  QFont f(ToQString(font.Name));
  // QFont accepts only point sizes above zero; 0 or less becomes 8.
  f.setPointSize(font.Size > 0 ? font.Size : 8);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  widget_->setFont(f);
  // The font's colour is not part of QFont; it reaches the widget through the palette.
  ApplyPalette();
}

// Starts from the widget's present palette and replaces only the roles for a colour or font that
// was set; the rest stays with the style. Background and text each go to three roles because Qt
// widgets differ in the role they paint with.
void TControl::ApplyPalette() {
  if (widget_ == nullptr) return;
  QPalette p = widget_->palette();
  if (color_ != clDefault) {
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
      p.setColor(role, ToQColor(color_));
    widget_->setAutoFillBackground(true);
  }
  if (fontSet_)
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      p.setColor(role, ToQColor(font_.Color));
  widget_->setPalette(p);
}

std::string TControl::Hint() const {
  return widget_ != nullptr ? FromQString(widget_->toolTip()) : std::string();
}
void TControl::SetHint(const std::string& hint) {
  if (widget_ != nullptr) widget_->setToolTip(ToQString(hint));
}

int TControl::Left() const { return widget_ != nullptr ? widget_->x() : 0; }
int TControl::Top() const { return widget_ != nullptr ? widget_->y() : 0; }
int TControl::Width() const { return widget_ != nullptr ? widget_->width() : 0; }
int TControl::Height() const { return widget_ != nullptr ? widget_->height() : 0; }
int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (widget_ == nullptr) return;
  widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // For an aligned control the parent has the last word: with alTop, SetBounds(5, 5, 50, 30) keeps
  // the height of 30, while left, top and width are worked out again.
  if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

bool TControl::TabStop() const {
  return widget_ != nullptr && (widget_->focusPolicy() & Qt::TabFocus) != 0;
}
void TControl::SetTabStop(bool tabStop) {
  // StrongFocus includes Tab and click. Without the tab stop a click still gives the focus.
  if (widget_ != nullptr) widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// The whole parent chain must be visible, enabled and shown by its parent, up to and including the
// form, so nothing can take the focus on a form not yet shown.
bool TControl::CanFocus() const {
  if (widget_ == nullptr || widget_->focusPolicy() == Qt::NoFocus) return false;
  for (const TControl* c = this; c != nullptr; c = c->parent_)
    if (!c->Visible() || !c->Enabled() || !c->ShownByParent()) return false;
  return true;
}

void TControl::SetFocus() {
  if (!CanFocus())
    throw platform::rtl::Exception("Não é possível focar um controle desabilitado ou invisível");
  widget_->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
  if (widget_ == nullptr) return false;
  // This is the window's focus widget, which Qt remembers even while the window is inactive. The
  // FromWidget test keeps a container from claiming the focus of a control inside it.
  QWidget* focus = widget_->window()->focusWidget();
  return focus != nullptr && (focus == widget_ || widget_->isAncestorOf(focus)) &&
         FromWidget(focus) == this;
}

TForm* TControl::ParentForm() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_)
    if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
  return nullptr;
}

// Each placed child cuts its strip off r, and the next one gets what is left. Children with the
// same alignment go in controls_ order, the first one outermost.
void TWinControl::Realign() {
  QWidget* client = ClientWidget();
  if (client == nullptr) return;
  QRect r = client->contentsRect();
  auto place = [&](TAlign which) {
    for (TControl* c : controls_) {
      // Tests the control's flag rather than the widget's visibility, so the layout also works
      // before the form is shown.
      if (c->Align() != which || c->Widget() == nullptr || !c->visible_) continue;
      QWidget* w = c->Widget();
      switch (which) {
        case TAlign::alTop:
          w->setGeometry(r.left(), r.top(), r.width(), w->height());
          r.setTop(r.top() + w->height());
          break;
        case TAlign::alBottom:
          // QRect::bottom() is the last row inside, hence the + 1. In a 200 x 100 area, a bottom
          // child 10 high goes to y = 100 - 10 = 90 and leaves r ending at row 89.
          w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
          r.setBottom(r.bottom() - w->height());
          break;
        case TAlign::alLeft:
          w->setGeometry(r.left(), r.top(), w->width(), r.height());
          r.setLeft(r.left() + w->width());
          break;
        case TAlign::alRight:
          w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
          r.setRight(r.right() - w->width());
          break;
        case TAlign::alClient:
          // r is not reduced here, so several alClient children would all cover the same remaining
          // area.
          w->setGeometry(r);
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
    place(a);
}

}  // namespace platform::vcl
