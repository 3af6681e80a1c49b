// Sales data module: the sale in hand, its items and payment lines. Its queries and providers come
// with the sale screen.
#pragma once

#include "platform/data/ClientDataSet.h"

namespace sale {

class Tdmv {
 public:
  Tdmv() = default;
  Tdmv(const Tdmv&) = delete;
  Tdmv& operator=(const Tdmv&) = delete;

  platform::data::TClientDataSet cdsSaia;  // SAIDAS_APOIO
  platform::data::TClientDataSet cdsItsa;  // ITENS_SDA
  platform::data::TClientDataSet cdsFisa;  // FINANCEIROSDA
};

inline Tdmv* dmv = nullptr;

}  // namespace sale
