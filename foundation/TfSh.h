// Devices data module: bar-code reader, TEF and pole display. The devices are not available yet:
// the display only keeps its last two lines.
#pragma once

#include <string>

namespace foundation {

class TfSh {
 public:
  TfSh() = default;
  TfSh(const TfSh&) = delete;
  TfSh& operator=(const TfSh&) = delete;

  // Clears the pole display and writes the two rows, left-aligned.
  void EscreveDisplay(const std::string& linha1, const std::string& linha2) {
    Linha1 = linha1;
    Linha2 = linha2;
  }
  std::string Linha1, Linha2;
};

inline TfSh* fSh = nullptr;

}  // namespace foundation
