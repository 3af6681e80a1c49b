// Receivables data module; its queries come with the till and receivables screens.
#pragma once

namespace till {

class Tdmr {
 public:
  Tdmr() = default;
  Tdmr(const Tdmr&) = delete;
  Tdmr& operator=(const Tdmr&) = delete;
};

inline Tdmr* dmr = nullptr;

}  // namespace till
