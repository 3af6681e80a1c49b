// The authority's rejection rules that can be judged on the document alone, checked before it
// is signed and sent. Every rule runs; each failure is one line "code-Rejeição: reason" followed
// by CR LF, in rule order. Nothing here raises for a refused document.
#pragma once

#include <string>
#include <vector>

#include "edoc/nfe-services/TConfiguracoesNFe.h"
#include "edoc/nfe/TNFe.h"

namespace edoc::nfe_services {

// The failure lines of every rule for the document, with the authority's receipt time taken as
// agora + 300 s; empty when none fails. The settings give the authoriser's state, the
// environment and the emission form in use.
std::string FalhasDasRegrasDeNegocio(const nfe::TNFe& nfe, const TConfiguracoesNFe& conf, platform::rtl::TDateTime agora);

// True when every part of the access key in infNFe.ID (state, year and month of emission,
// issuer, model, series, number, emission type, numeric code) agrees with the document; the
// check digit is not compared.
bool ConferirChaveComDados(const nfe::TNFe& nfe);

// The codes of the rules, in the order they run (a code that two rules share appears twice).
std::vector<int> CodigosDasRegrasDeNegocio();

}  // namespace edoc::nfe_services
