// Reader of the NF-e event texts that come back from the event service or from disk: the lot
// answer retEnvEvento, a lone retEvento, a signed evento and the processed event procEventoNFe
// (an evento followed by its retEvento). Texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/TSignature.h"
#include "edoc/nfe-services/TEventoNFe.h"

namespace edoc::nfe_services {

class TRetEventoNFe {
 public:
  TRetEventoNFe() = default;
  TRetEventoNFe(const TRetEventoNFe&) = delete;
  TRetEventoNFe& operator=(const TRetEventoNFe&) = delete;

  frame::TLeitor Leitor;  // the caller puts the text into Leitor.Arquivo
  int64_t idLote = 0;
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  TInfEvento InfEvento;          // the signed event, when the text holds one
  frame::TSignature signature;   // its signature values
  TRetInfEventoCollection retEvento;  // one entry per answered infEvento, in document order

  // True when the text held an evento or an answer. Never raises: a reading error gives false
  // and what was read before it stays. Read each text with a fresh object.
  bool LerXml();
};

}  // namespace edoc::nfe_services
