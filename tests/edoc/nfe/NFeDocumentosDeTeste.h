// The documents of the writer's schema table, shared by the writer's, the reader's and the
// services' tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "edoc/nfe/TNFe.h"

namespace nfetest {

struct DocumentoDeTeste {
  const char* nome;
  std::function<void(edoc::nfe::TNFe&)> preencher;
};

// Each fills an empty TNFe with a complete document (layout 4.00, the last two 3.10).
const std::vector<DocumentoDeTeste>& DocumentosDaTabela();

// The pieces they are made of: a store in São Paulo issuing the model (55 or 65) in homologation,
// an item with PIS and COFINS 49 added to the totals, a payment at sight.
void PreencherEmitente(edoc::nfe::TNFe& n, int modelo);
edoc::nfe::TDetCollectionItem* Item(edoc::nfe::TNFe& n, const std::string& xProd, double q, double preco);
edoc::nfe::TpagCollectionItem* Pagamento(edoc::nfe::TNFe& n, edoc::nfe::TdfFormaPagamento forma, double valor);

namespace documentos {
void NFCeConsumidor(edoc::nfe::TNFe& n);
void NFCeIdentificada(edoc::nfe::TNFe& n);
void NFeTransporteCobranca(edoc::nfe::TNFe& n);
void SimplesNacional(edoc::nfe::TNFe& n);
void TodasAsSituacoesICMS(edoc::nfe::TNFe& n);
void NFCeConsumidor310(edoc::nfe::TNFe& n);
void NFe310(edoc::nfe::TNFe& n);
}  // namespace documentos

}  // namespace nfetest
