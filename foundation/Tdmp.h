// Look-up data module of the search screens; its queries come with the searches.
#pragma once

#include <string>

namespace foundation {

class Tdmp {
 public:
  Tdmp() = default;
  Tdmp(const Tdmp&) = delete;
  Tdmp& operator=(const Tdmp&) = delete;
  // The table the next search screen looks in.
  std::string sTabela;
};

inline Tdmp* dmp = nullptr;

}  // namespace foundation
