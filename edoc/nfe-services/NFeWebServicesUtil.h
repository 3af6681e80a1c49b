// Small routines the NF-e web services share: log texts, writer alerts, request bodies without
// their XML declaration, and the Integrador's parameters of an NFC-e.
#pragma once

#include <initializer_list>
#include <string>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TROReVIz.h"
#include "edoc/nfe/TNFe.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services::servicos {

// "dd/mm/yyyy hh:nn:ss"; empty for 0.
std::string DataHoraLog(platform::rtl::TDateTime d);
// Fills the %s slots of a log template in order.
std::string Preencher(const std::string& modelo, std::initializer_list<std::string> valores);
// The writer's alert lines joined by CR LF.
std::string Alertas(const frame::TGerador& g);
// The text without a leading XML declaration.
std::string SemDeclaracao(const std::string& xml);
// versaoDados, NumeroNFCe, DataHoraNFCeGerado and ValorNFCe of the document.
void ParametrosNFCe(frame::TROReVIzIntegrador& integrador, const nfe::TNFe& n);

}  // namespace edoc::nfe_services::servicos
