// The NF-e component as far as the start of the program uses it: the web-service option that
// saves every exchange. Its web services are not available yet.
#pragma once

#include "platform/rtl/Exception.h"

namespace edoc::nfe_services {

class TDUZaZIv {
 public:
  struct TWebServicesConf {
    // True: every web-service request and answer is saved as a file.
    bool Salvar = false;
  };
  struct TConfiguracoesNFe {
    TWebServicesConf WebServices;
  };
  TConfiguracoesNFe Configuracoes;

  // The state's status service; raises until the NF-e services are built.
  void StatusServico() { throw platform::rtl::Exception("Serviços da NF-e ainda não disponíveis"); }
};

}  // namespace edoc::nfe_services
