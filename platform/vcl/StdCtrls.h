// Standard controls: label, edit, masked edit, memo, button, check box, combo box.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner, TWinControl* parent = nullptr);
  void SetCaption(const std::string& caption) override;
  void SetAlignment(TAlignment alignment);
  void SetWordWrap(bool wrap);
  void SetLayoutCenter(bool centre);
  // Sizes the label to its text.
  void SetAutoSize(bool autoSize);
  // Sizes the label to its caption in its font: as wide as its longest line, between minWidth and
  // maxWidth (wider only for a word that cannot be broken), wrapped at that width, and as tall as the
  // wrapped lines need (at least minHeight). Nothing of the text is left outside the label.
  void FitToText(int minWidth, int maxWidth, int minHeight = 0);
  // Keeps the caption inside the label as it is: wrapped at the label's width, in the largest size
  // from the font's own down to minPointSize at which its lines fit the label's height; fitted again
  // whenever the caption, the font or the label's size changes. 0 turns it off.
  void FitInside(int minPointSize);
  void SetFont(const TFont& font) override;

 private:
  void Encaixa();
  int fitMinimo_ = 0;
};

// The widest and tallest a box of the program is made for its text: the screen's less a margin.
int MaxBoxWidth();
int MaxBoxHeight();

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* Owner, TWinControl* parent = nullptr);
  std::string Text() const override;
  void SetText(const std::string& text) override;
  std::string Caption() const override { return Text(); }
  void SetCaption(const std::string& caption) override { SetText(caption); }
  int MaxLength() const;
  void SetMaxLength(int length);
  // A non-empty character shows that character instead of each typed one.
  void SetPasswordChar(char c);
  bool ReadOnly() const;
  virtual void SetReadOnly(bool readOnly);
  void SetAlignment(TAlignment alignment);
  void SelectAll();
  void Clear() { SetText(""); }
  TNotifyEvent OnChange;
};

// An edit with an input mask in Qt's mask syntax ("99/99/9999;_").
class TMaskEdit : public TEdit {
 public:
  explicit TMaskEdit(TComponent* Owner, TWinControl* parent = nullptr);
  std::string EditMask() const;
  void SetEditMask(const std::string& mask);
};

// A multi-line box; Enter and the arrows stay inside it.
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* Owner, TWinControl* parent = nullptr);
  std::string Text() const override;
  void SetText(const std::string& text) override;
  std::string Caption() const override { return Text(); }
  void SetCaption(const std::string& caption) override { SetText(caption); }
  std::vector<std::string> Lines() const;
  void AddLine(const std::string& line);
  void Clear() { SetText(""); }
  bool ReadOnly() const;
  virtual void SetReadOnly(bool readOnly);
  bool WantsArrowsAndReturn() const override { return true; }
  TNotifyEvent OnChange;
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* Owner, TWinControl* parent = nullptr);
  void SetCaption(const std::string& caption) override;
  // Clicking sets the form's ModalResult to this value when it is not mrNone.
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Enter anywhere on the form presses the default button (unless the focus is on a button).
  bool Default() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  // Esc anywhere on the form presses the cancel button.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  void SetFlat(bool flat);
  // The size the button needs to show its caption whole in its font and style.
  int CaptionWidth() const;
  int CaptionHeight() const;
  // Presses the button as the operator would: runs OnClick, then applies ModalResult.
  void Click();

 private:
  int modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* Owner, TWinControl* parent = nullptr);
  void SetCaption(const std::string& caption) override;
  bool Checked() const;
  void SetChecked(bool checked);
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl {
 public:
  explicit TComboBox(TComponent* Owner, TWinControl* parent = nullptr);
  void SetStyle(TComboBoxStyle style);
  TComboBoxStyle Style() const;
  std::string Text() const override;
  void SetText(const std::string& text) override;
  std::string Caption() const override { return Text(); }
  void SetCaption(const std::string& caption) override { SetText(caption); }
  std::vector<std::string> Items() const;
  int ItemCount() const;
  std::string Item(int index) const;
  void SetItem(int index, const std::string& text);
  void AddItem(const std::string& text);
  void ClearItems();
  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  TNotifyEvent OnChange;
};

}  // namespace platform::vcl

namespace platform::vcl {

// A date field with a calendar drop-down.
class TDateTimePicker : public TControl {
 public:
  explicit TDateTimePicker(TComponent* Owner, TWinControl* parent = nullptr);
  // The date (no time part).
  double Date() const;
  void SetDate(double date);
  TNotifyEvent OnChange;
};

}  // namespace platform::vcl
