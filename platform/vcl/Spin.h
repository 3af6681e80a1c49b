// Number boxes with up and down buttons: whole numbers (TSpinEdit) and decimals (TFloatSpinEdit).
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

namespace platform::vcl {

// A whole number between MinValue and MaxValue (any int until they are set). OnChange runs on
// every change of the value, also one made by the program.
class TSpinEdit : public TControl {
 public:
  explicit TSpinEdit(TComponent* Owner, TWinControl* parent = nullptr);
  int Value() const;
  // Kept inside the limits.
  void SetValue(int value);
  int MinValue() const;
  int MaxValue() const;
  void SetMinValue(int v);
  void SetMaxValue(int v);
  void SetIncrement(int v);
  // The value as shown.
  std::string Text() const override;
  // A text that is not a whole number leaves the value.
  void SetText(const std::string& text) override;
  TNotifyEvent OnChange;
};

// A decimal number shown with a decimal point, whatever the program's decimal separator.
class TFloatSpinEdit : public TControl {
 public:
  explicit TFloatSpinEdit(TComponent* Owner, TWinControl* parent = nullptr);
  double Value() const;
  void SetValue(double value);
  void SetDecimals(int decimals);
  void SetIncrement(double v);
  void SetMinValue(double v);
  void SetMaxValue(double v);
  std::string Text() const override;
  // A text with a point or a comma; one that is not a number leaves the value.
  void SetText(const std::string& text) override;
  TNotifyEvent OnChange;
};

}  // namespace platform::vcl
