// Number boxes over QSpinBox and QDoubleSpinBox.
#include "platform/vcl/Spin.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QSpinBox>
#include <climits>

#include "platform/vcl/QtText.h"

namespace platform::vcl {

namespace {
// The cast holds because the TSpinEdit constructor creates this very widget type.
QSpinBox* Caixa(const TControl* c) { return static_cast<QSpinBox*>(c->Widget()); }
QDoubleSpinBox* CaixaDecimal(const TControl* c) { return static_cast<QDoubleSpinBox*>(c->Widget()); }
}  // namespace

TSpinEdit::TSpinEdit(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QSpinBox, parent) {
  QSpinBox* box = Caixa(this);
  // Qt's own range is 0 to 99 and would cut other values.
  box->setRange(INT_MIN, INT_MAX);
  box->setValue(0);
  // Connected after the first setValue, so construction raises no OnChange.
  QObject::connect(box, &QSpinBox::valueChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

int TSpinEdit::Value() const { return Caixa(this)->value(); }
void TSpinEdit::SetValue(int value) { Caixa(this)->setValue(value); }
int TSpinEdit::MinValue() const { return Caixa(this)->minimum(); }
int TSpinEdit::MaxValue() const { return Caixa(this)->maximum(); }
// Qt moves the other limit along when the two would cross, and brings the value inside the new
// range, which may run OnChange.
void TSpinEdit::SetMinValue(int v) { Caixa(this)->setMinimum(v); }
void TSpinEdit::SetMaxValue(int v) { Caixa(this)->setMaximum(v); }
void TSpinEdit::SetIncrement(int v) { Caixa(this)->setSingleStep(v); }
std::string TSpinEdit::Text() const { return std::to_string(Value()); }
void TSpinEdit::SetText(const std::string& text) {
  bool ok = false;
  // Spaces around the number are allowed; "1.5", or a number too big for an int, fails and changes
  // nothing.
  int v = ToQString(text).trimmed().toInt(&ok);
  if (ok) SetValue(v);
}

TFloatSpinEdit::TFloatSpinEdit(TComponent* Owner, TWinControl* parent)
    : TControl(Owner, new QDoubleSpinBox, parent) {
  QDoubleSpinBox* box = CaixaDecimal(this);
  // The C locale makes the box show and read a point whatever the system's settings.
  box->setLocale(QLocale::c());
  box->setRange(-1e9, 1e9);
  box->setDecimals(2);
  box->setValue(0);
  QObject::connect(box, &QDoubleSpinBox::valueChanged, Widget(), [this] {
    Dispatch([this] {
      if (OnChange) OnChange(this);
    });
  });
}

double TFloatSpinEdit::Value() const { return CaixaDecimal(this)->value(); }
// Qt rounds to the decimals in force: with two, 1.239 is kept as 1.24. Set the decimals before a
// finer value.
void TFloatSpinEdit::SetValue(double value) { CaixaDecimal(this)->setValue(value); }
void TFloatSpinEdit::SetDecimals(int decimals) { CaixaDecimal(this)->setDecimals(decimals); }
void TFloatSpinEdit::SetIncrement(double v) { CaixaDecimal(this)->setSingleStep(v); }
void TFloatSpinEdit::SetMinValue(double v) { CaixaDecimal(this)->setMinimum(v); }
void TFloatSpinEdit::SetMaxValue(double v) { CaixaDecimal(this)->setMaximum(v); }
std::string TFloatSpinEdit::Text() const { return FromQString(CaixaDecimal(this)->text()); }
void TFloatSpinEdit::SetText(const std::string& text) {
  bool ok = false;
  // A comma counts as a point, so "1,5" gives 1.5. Thousands separators are not understood:
  // "1.234,5" becomes "1.234.5", which is no number, and the value stays.
  double v = ToQString(text).trimmed().replace(QChar(','), QChar('.')).toDouble(&ok);
  if (ok) SetValue(v);
}

}  // namespace platform::vcl
