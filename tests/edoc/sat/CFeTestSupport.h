// Sales, schema paths and model comparisons shared by the CF-e tests.
#pragma once

#include <string>
#include <vector>

#include "edoc/sat/TCFe.h"
#include "edoc/sat/TCFeCanc.h"

namespace cfetest {

// A store in São Paulo, its software house and terminal; no items, no payments.
void Loja(edoc::sat::TCFe& cfe, edoc::sat::cfe::TdfRegTrib regime, int versaoCentesimos = 7);
// The store plus one item of 2 x 5.00 (CFOP 5102, PIS and COFINS 01) paid with 10.00 in cash.
void VendaSimples(edoc::sat::TCFe& cfe, edoc::sat::cfe::TdfRegTrib regime, int versaoCentesimos = 7);
// A device-completed sale: the store with every complete-form field, three items (goods, fuel,
// a service), totals, two payments, observations and additional information.
void VendaCompleta(edoc::sat::TCFe& cfe, int versaoCentesimos);

// ../shared/schemas/cfe/<nome>.
std::string Schema(const std::string& nome);
// The application-form schema of a version (7 -> emissao_cfe_0007.xsd).
std::string SchemaEmissao(int versaoCentesimos);
std::string SchemaCancelamento(int versaoCentesimos);
// The alerts as one text, a line each (for failure messages).
std::string Alertas(const std::vector<std::string>& alertas);

// Every group of two models equal, the signature values included (gtest assertions).
void EsperarIguais(const edoc::sat::TCFe& a, const edoc::sat::TCFe& b);

}  // namespace cfetest
