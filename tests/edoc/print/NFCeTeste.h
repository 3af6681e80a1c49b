// The NFC-e documents the DANFE tests print, and the NF-e component they print through.
#pragma once

#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/TNFe.h"

namespace printtest {

inline constexpr const char* kChaveNFCe = "35240311222333000181650010000001231000001234";
inline constexpr const char* kQRCodeNFCe =
    "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35240311222333000181650010000001231000001234|2|1|1|"
    "5C2E9A0B1D4F6E8A7C3B2D1E0F9A8B7C6D5E4F3A";

// An authorised NFC-e of a bakery in São Paulo, production: three items (a weighed one, one with a
// discount and freight, a plain one), cash and an integrated credit card with change, a consumer
// by CPF, the taxpayer's note in two parts, the approximate taxes.
void NFCeAutorizada(edoc::nfe::TNFe& n);

// NFC-e 4.00 with a CSC, homologation; the built-in services list.
void ConfigurarComponente(edoc::nfe_services::TDUZaZIv& c);

}  // namespace printtest
