// A counter sale of a store in São Paulo, for the web-service tests and benchmark.
#pragma once

#include <string>

#include "edoc/nfe-services/TDUZaZIv.h"

namespace nfeservicostest {

// An NFC-e numbered nNF with `itens` items of 5,00 each, paid in cash.
void VendaNFCe(edoc::nfe::TNFe& n, int nNF, int itens = 2);

// The component set for NFC-e 4.00 in SP homologation, signing with the test client
// certificate, trusting the test CA, saving under pasta, and looking up the services in
// servicosIni.
void ConfigurarComponente(edoc::nfe_services::TDUZaZIv& c, const std::string& pasta, const std::string& servicosIni);

// A services list whose SP NFC-e homologation section (and the NF-e status) points at a peer's base URL
// ("https://127.0.0.1:port/ws/").
std::string ServicosDoPar(const std::string& urlBase);

}  // namespace nfeservicostest
