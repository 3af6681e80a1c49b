// Texts the printed fiscal documents share, whatever draws them (the receipt printer or a report
// layout): money, dates and keys, the NFC-e's QR content, consult address and approximate taxes, the
// CF-e's SAT number, date and tax-authority notes. Plain text: the receipt printer escapes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "edoc/nfe/TROReVIzDANFeReport.h"
#include "edoc/nfe/TNFe.h"
#include "edoc/sat/TCFe.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {
class TDUZaZIv;
}

namespace edoc::print {

using platform::rtl::Currency;
using platform::rtl::TDateTime;

// Money with "," for decimals and "." for thousands, whatever the locale.
std::string Moeda(Currency valor, std::string_view mascara = ",0.00");
// dd/mm/yyyy hh:nn:ss, whatever the locale.
std::string DataHora(TDateTime dataHora);
// The digits of an access key (or of an Id holding one) in groups of four.
std::string ChaveEmGrupos(std::string_view id);

// The NFC-e's QR content: its own (trimmed), else the component's from the document. Raises
// EDUZaZIvException "Componente DUZaZIv não atribuído" when it needs a component and has none.
std::string QRCodeNFCe(const nfe::TNFe& nfe, nfe_services::TDUZaZIv* componente);
// The consult address: the document's urlChave, else the component's (same error).
std::string URLConsultaNFCe(const nfe::TNFe& nfe, nfe_services::TDUZaZIv* componente);
// The approximate taxes of an NFC-e as the renderer's settings ask (each level apart, or the
// document's total); "" when there is nothing to print.
std::string TributosNFCe(const nfe::TROReVIzDANFeReport& danfe, const nfe::TNFe& nfe);

// The SAT's serial number as 000.000.000.
std::string SerieSAT(int nserieSAT);
// dd/mm/yyyy - hh:nn:ss.
std::string DataHoraCFe(TDateTime dataHora);
// The tax authority's notes of a CF-e: the Simples Nacional line for such an issuer, then each note
// as xCampo-xTexto, those of the additional information (layout 0.07) before the document's (0.08).
std::vector<std::string> ObservacoesFiscoCFe(const sat::TCFe& cfe);

}  // namespace edoc::print
