/*
 * Creates the data module together with the shell, handing it the shell's pointer, and releases
 * both together.
 */
#include "edoc/print/DUZaZIvDANFEFR.h"

namespace edoc::print {

TDUZaZIvDANFEFR::TDUZaZIvDANFEFR() : FdmDanfe(std::make_unique<TDUZaZIvFRClass>(this)) {}

TDUZaZIvDANFEFR::~TDUZaZIvDANFEFR() = default;

}  // namespace edoc::print
