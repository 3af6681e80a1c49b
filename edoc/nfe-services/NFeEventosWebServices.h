// The NF-e web services for events and voidings: TNFeEnvEvento signs, validates and sends an event
// lot and saves a processed event (procEventoNFe) for each registered event; TNFeInutilizacao
// sends a signed voiding of a number range and saves the processed voiding. A refusal is a false
// result with cStat / xMotivo / Msg; local checks and transport failures raise. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>

#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "edoc/nfe-services/TRetEventoNFe.h"

namespace edoc::nfe_services {

class TNFeInutilizacao : public TNFeWebService {
 public:
  explicit TNFeInutilizacao(TDUZaZIv& AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }
  void Clear() override;

  std::string CNPJ;  // digits
  int Modelo = 0, Serie = 0, Ano = 0, NumeroInicial = 0, NumeroFinal = 0;
  const std::string& Justificativa() const { return FJustificativa; }
  // Trimmed; empty or shorter than 15 characters is refused through the component's error path.
  void SetJustificativa(const std::string& value);
  const std::string& ID() const { return FID; }
  const std::string& Protocolo() const { return FProtocolo; }
  const std::string& versao() const { return FVersao; }
  TdfTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }
  const std::string& NomeArquivo() const { return FNomeArquivo; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosIntegrador() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

 private:
  std::string FJustificativa, FID, FProtocolo, FVersao, FverAplic, FxMotivo, FXML_ProcInutNFe, FNomeArquivo;
  TdfTipoAmbiente FTpAmb = TdfTipoAmbiente::taHomologacao;
  int FcStat = 0, FcUF = 0;
  TDateTime FdhRecbto = 0;
};

class TNFeEnvEvento : public TNFeWebService {
 public:
  TNFeEnvEvento(TDUZaZIv& AOwner, TEventoNFe& AEvento);
  void Clear() override;

  int64_t idLote = 0;
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  TdfTipoAmbiente TpAmb() const { return FTpAmb; }
  // The lot answer with one registration answer per event.
  const TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosIntegrador() override;
  void DefinirDadosMsg() override;
  // True when the lot was processed (128) and every event of it was registered (135, 136, 155);
  // an event refused inside a processed lot makes the call fail with that event's reason.
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

 private:
  TEventoNFe& FEvento;
  std::string FxMotivo, FCNPJ, FIE;
  int FcStat = 0;
  TdfTipoAmbiente FTpAmb = TdfTipoAmbiente::taHomologacao;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno = std::make_unique<TRetEventoNFe>();
};

}  // namespace edoc::nfe_services
