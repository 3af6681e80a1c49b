// What every step of closing a sale does with the sale's rows and the local tables: rows written at
// once with no error allowed, and a local table's row found by its code.
#pragma once

#include "platform/data/ClientDataSet.h"

namespace checkout {

// Applies the dataset's change log with no error allowed; a refused write cancels the log (the
// operation goes on). False when refused.
inline bool Grava(platform::data::TClientDataSet& cds) {
  if (cds.ApplyUpdates(0) == 0) return true;
  cds.CancelUpdates();
  return false;
}

// The row of a local table (Tdma's datasets, opened when closed) whose integer key field holds the
// code, made current; false when there is none.
inline bool Localiza(platform::data::TClientDataSet& cds, const char* campo, int codigo) {
  if (!cds.Active()) cds.Open();
  return cds.Locate(campo, platform::data::Variant(int64_t{codigo}));
}

}  // namespace checkout
