// Receivables settlement data module; its queries come with the till and receivables screens.
#pragma once

namespace till {

class TdmRV {
 public:
  TdmRV() = default;
  TdmRV(const TdmRV&) = delete;
  TdmRV& operator=(const TdmRV&) = delete;
};

inline TdmRV* dmRV = nullptr;

}  // namespace till
