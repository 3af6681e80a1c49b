// Till listings data module; its queries come with the till and receivables screens.
#pragma once

namespace till {

class TdmRela {
 public:
  TdmRela() = default;
  TdmRela(const TdmRela&) = delete;
  TdmRela& operator=(const TdmRela&) = delete;
};

inline TdmRela* dmRela = nullptr;

}  // namespace till
