// Tests only: every flow that moves money or a fiscal document names its steps through this one hook,
// in the order it takes them, so that a crash test can stop the program at each step in turn.
#pragma once

#include <functional>
#include <string>

namespace platform::rtl {

inline std::function<void(const std::string& passo)> TEST_AoPasso;

// The step told to the hook, when one is set.
inline void PassoTeste(const std::string& passo) {
  if (TEST_AoPasso) TEST_AoPasso(passo);
}

}  // namespace platform::rtl
