// Common controls: the progress bar.
#pragma once

#include "platform/vcl/Controls.h"

namespace platform::vcl {

class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TComponent* Owner, TWinControl* parent = nullptr);
  int Min() const;
  int Max() const;
  int Position() const;
  void SetMin(int v);
  void SetMax(int v);
  // Kept between Min and Max.
  void SetPosition(int v);
  void StepBy(int delta) { SetPosition(Position() + delta); }
};

}  // namespace platform::vcl
