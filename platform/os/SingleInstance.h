// One running program per user: a lock file in the user's runtime folder named after the
// window title. The lock lives as long as the process holds it (it dies with the process).
#pragma once

#include <memory>
#include <string>

namespace platform::os {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when this process now holds the lock of that title (or already did); false when
  // another process holds it. Raises rtl::Exception when the lock file cannot be opened.
  virtual bool TryAcquire(const std::string& windowTitle) = 0;
  virtual void Release() = 0;

  // Locks in $XDG_RUNTIME_DIR, or /tmp/lumivendo-e-<uid>/ (mode 0700) when that is not set.
  static SingleInstance* Default();
};

class SingleInstanceWrapper : public SingleInstance {
 public:
  explicit SingleInstanceWrapper(SingleInstance* target) : target_(target) {}
  bool TryAcquire(const std::string& windowTitle) override { return target_->TryAcquire(windowTitle); }
  void Release() override { target_->Release(); }

 private:
  SingleInstance* target_;
};

// A lock of its own (tests take two to see one refused).
std::unique_ptr<SingleInstance> NewSingleInstance();

}  // namespace platform::os
