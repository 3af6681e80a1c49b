// Base of the screen layer: components with an owner, controls over Qt widgets, colours, fonts and
// Windows key codes. Screens are built in code; properties keep their Delphi names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace platform::vcl {

// Colours as Delphi holds them: 0x00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clWindow = 0xFFFFFF;
// No colour of its own: the style's.
constexpr TColor clDefault = 0x20000000;

// A colour as the settings write it: a colour name ("clRed", "clBtnFace", any case) or a number
// (decimal, or hexadecimal after "$" or "0x"). Raises EConvertError for anything else.
TColor StringToColor(const std::string& text);

using Word = std::uint16_t;

// Windows virtual-key codes; letters and digits are their upper-case ASCII codes.
constexpr Word VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
               VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
               VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60,
               VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
               VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
               VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A,
               VK_F12 = 0x7B;

// Shift state of a key event: a set of ssShift, ssAlt, ssCtrl.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
              mrNo = 7;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TComponent;
using TNotifyEvent = std::function<void(TComponent* Sender)>;
// Setting Key to 0 swallows the key.
using TKeyEvent = std::function<void(TComponent* Sender, Word& Key, TShiftState Shift)>;
// Key is the typed character (UTF-8); setting it empty swallows it.
using TKeyPressEvent = std::function<void(TComponent* Sender, std::string& Key)>;

// A component belongs to its owner, which frees it (children in reverse order of creation).
class TComponent {
 public:
  explicit TComponent(TComponent* Owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  TComponent* Owner() const { return owner_; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  // The owned component of that name (case-insensitive), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
  std::string name_;
  int tag_ = 0;
};

struct TFont {
  std::string Name = "Tahoma";
  int Size = 8;
  bool Bold = false;
  bool Italic = false;
  TColor Color = clBlack;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl;
class TForm;

// A visible control over one Qt widget; the control deletes its widget.
class TControl : public TComponent {
 public:
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  void SetName(const std::string& name) override;
  virtual std::string Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption) { caption_ = caption; }
  virtual std::string Text() const { return Caption(); }
  virtual void SetText(const std::string& text) { SetCaption(text); }

  bool Visible() const;
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  virtual void SetFont(const TFont& font);
  std::string Hint() const;
  void SetHint(const std::string& hint);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool TabStop() const;
  void SetTabStop(bool tabStop);
  bool CanFocus() const;
  // Raises when the control cannot take the focus (hidden or disabled), as Delphi does.
  void SetFocus();
  bool Focused() const;

  // Multi-line boxes and grids keep Enter and the arrows for themselves.
  virtual bool WantsArrowsAndReturn() const { return false; }

  // The focus came in or left: run OnEnter or OnExit. A data-aware control first writes what was
  // typed into its field when the focus leaves (and raises, keeping the focus, when it is refused).
  virtual void DoEnter();
  virtual void DoExit();

  // The form this control sits on, or nullptr.
  TForm* ParentForm() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  // A key released (not its auto-repeat); the form's first when it has KeyPreview.
  TKeyEvent OnKeyUp;

  // Screen side: the Qt widget behind the control.
  QWidget* Widget() const { return widget_; }
  // The control a widget belongs to (the widget itself or its nearest ancestor), or nullptr.
  static TControl* FromWidget(const QWidget* widget);

 protected:
  // Takes the widget; parent defaults to the owner when it is a TWinControl.
  TControl(TComponent* Owner, QWidget* widget, TWinControl* parent);
  virtual void ApplyPalette();
  // False while the parent hides the control of its own accord (a page that is not the current).
  virtual bool ShownByParent() const { return true; }

 private:
  friend class TWinControl;
  QWidget* widget_;
  TWinControl* parent_ = nullptr;
  std::string caption_;
  TColor color_ = clDefault;
  TFont font_;
  TAlign align_ = TAlign::alNone;
  bool fontSet_ = false;
  // Delphi's Visible: the control's own flag, whatever its parent shows.
  bool visible_ = true;
  // The control is a form's own window (known when it is made; asked at every Visible).
  bool form_ = false;
};

// A control that holds other controls and lays out the aligned ones.
class TWinControl : public TControl {
 public:
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }
  // Where child controls are placed.
  virtual QWidget* ClientWidget() const { return Widget(); }
  // Places the aligned children (alTop, alBottom, alLeft, alRight, then alClient).
  void Realign();

  ~TWinControl() override;

 protected:
  TWinControl(TComponent* Owner, QWidget* widget, TWinControl* parent);

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

// Runs an event handler; an exception goes to the application's handler, never further.
void Dispatch(const std::function<void()>& handler);

}  // namespace platform::vcl
