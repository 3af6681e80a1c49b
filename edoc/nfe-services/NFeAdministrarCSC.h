// The NFC-e security codes (CSC) of a taxpayer at the state authority: the request admCscNFCe
// (list, new code, revocation), the answer retAdmCscNFCe with the codes it returns, and the web
// service TAdministrarCSCNFCe. The codes are secrets: the saved exchange, the log and the error
// messages show them masked. Nothing in the program calls it yet. Texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe/TOwnedCollection.h"

namespace edoc::nfe_services {

using frame::TdfIndOperacao;

// The text with the content of every codigoCsc element (plain or escaped) masked.
std::string SemCodigosCSC(const std::string& texto);

class TAdmCSCNFCe {
 public:
  frame::TGerador& Gerador() { return gerador_; }
  std::string Versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  TdfIndOperacao indOP = TdfIndOperacao::ioConsultaCSC;
  std::string raizCNPJ;
  int idCsc = 0;
  std::string codigoCsc;
  // True when the writer raised no alert; dadosCsc only for a revocation.
  bool GerarXML();
  // "yyyymmddhhnnss-ped-csc.xml" of the current local time.
  std::string ObterNomeArquivo() const;

 private:
  frame::TGerador gerador_;
};

struct TRetdadosCscCollectionItem {
  int idCsc = 0;
  std::string codigoCsc;
};
using TRetdadosCscCollection = nfe::TOwnedCollection<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
 public:
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao;
  TdfTipoAmbiente tpAmb = TdfTipoAmbiente::taHomologacao;
  TdfIndOperacao indOP = TdfIndOperacao::ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  // At least one item after a successful reading (id 0 and no code when the answer holds none).
  TRetdadosCscCollection dadosCsc;
  // Reads Leitor().Arquivo; false without retAdmCscNFCe or on any reading error. Never raises.
  bool LerXml();

 private:
  frame::TLeitor leitor_;
};

class TAdministrarCSCNFCe : public TNFeWebService {
 public:
  explicit TAdministrarCSCNFCe(TDUZaZIv& AOwner);
  void Clear() override;

  std::string RaizCNPJ;  // the first eight digits of the taxpayer's CNPJ
  TdfIndOperacao indOP = TdfIndOperacao::ioConsultaCSC;
  int idCsc = 0;          // the code to revoke
  std::string codigoCsc;  // likewise
  const TRetAdmCSCNFCe& retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // True for 150 to 153.
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  void GerarException(const std::string& Msg, const std::exception* E = nullptr) override;
  void SalvarEnvio() override;
  void SalvarResposta() override;

 private:
  std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
};

}  // namespace edoc::nfe_services
