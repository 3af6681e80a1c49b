// The documents of the writer's schema table, shared by the writer's and the reader's tests.
#pragma once

#include <functional>
#include <vector>

#include "edoc/nfe/TNFe.h"

namespace nfetest {

struct DocumentoDeTeste {
  const char* nome;
  std::function<void(edoc::nfe::TNFe&)> preencher;
};

// Each fills an empty TNFe with a complete document of layout 4.00.
const std::vector<DocumentoDeTeste>& DocumentosDaTabela();

}  // namespace nfetest
