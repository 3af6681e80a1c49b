/*
 * Wraps a QProgressBar as a control: the range, 0 to 100 at first, and the position live only in
 * the Qt widget, so each getter and setter goes straight to it.
 */
#include "platform/vcl/ComCtrls.h"

#include <QProgressBar>

#include <algorithm>

namespace platform::vcl {

namespace {
QProgressBar* Bar(const TControl* c) { return static_cast<QProgressBar*>(c->Widget()); }
}  // namespace

TProgressBar::TProgressBar(TComponent* Owner, TWinControl* parent) : TControl(Owner, new QProgressBar, parent) {
  Bar(this)->setRange(0, 100);
  Bar(this)->setValue(0);
}

int TProgressBar::Min() const { return Bar(this)->minimum(); }
int TProgressBar::Max() const { return Bar(this)->maximum(); }
int TProgressBar::Position() const { return Bar(this)->value(); }
void TProgressBar::SetMin(int v) { Bar(this)->setMinimum(v); }
void TProgressBar::SetMax(int v) { Bar(this)->setMaximum(v); }
// QProgressBar ignores values out of range; clamped, a step of 30 from 90 stops at 100.
void TProgressBar::SetPosition(int v) { Bar(this)->setValue(std::clamp(v, Min(), Max())); }

}  // namespace platform::vcl
