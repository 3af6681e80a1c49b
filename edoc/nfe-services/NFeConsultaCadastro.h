// The taxpayer register of a state: the request ConsCad by state registration, CNPJ or CPF, the
// answer retConsCad with its registration records, and the web service TNFeConsultaCadastro that
// sends one and reads the other. Nothing in the program calls it yet. Texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe/TOwnedCollection.h"

namespace edoc::nfe_services {

// The request: exactly one identifier is written, in the priority IE, CNPJ, CPF.
class TConsCad {
 public:
  frame::TGerador& Gerador() { return gerador_; }
  std::string UF, IE, CNPJ, CPF, Versao;
  // True when the writer raised no alert; the XML is in Gerador().ArquivoFormatoXML.
  bool GerarXML();

 private:
  frame::TGerador gerador_;
};

// One registration record of the answer.
struct TInfCadCollectionItem {
  std::string IE, CNPJ, CPF, UF;
  int cSit = 0, indCredNFe = 0, indCredCTe = 0;
  std::string xNome, xFant, xRegApur;
  int CNAE = 0;
  TDateTime dIniAtiv = 0, dUltSit = 0, dBaixa = 0;
  std::string IEUnica, IEAtual, xLgr, nro, xCpl, xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};
using TInfCadCollection = nfe::TOwnedCollection<TInfCadCollectionItem>;

class TRetConsCad {
 public:
  frame::TLeitor& Leitor() { return leitor_; }
  std::string versao, verAplic;
  int cStat = 0;
  std::string xMotivo, UF, IE;
  // The answer's, then each record's in turn: they end holding the last record's.
  std::string CNPJ, CPF;
  TDateTime dhCons = 0;
  int cUF = 0;
  // At least one item after a successful reading (an empty one when the answer holds none).
  TInfCadCollection InfCad;
  // Reads Leitor().Arquivo; false without infCons or on any reading error. Never raises.
  bool LerXML();

 private:
  frame::TLeitor leitor_;
};

class TNFeConsultaCadastro : public TNFeWebService {
 public:
  explicit TNFeConsultaCadastro(TDUZaZIv& AOwner);
  void Clear() override;

  // The state asked; the settings' state when empty.
  const std::string& UF() const { return FUF; }
  void SetUF(const std::string& v) { FUF = v; }
  // Setting one identifier to a non-empty value empties the other two.
  const std::string& IE() const { return FIE; }
  void SetIE(const std::string& v);
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string& v);
  const std::string& CPF() const { return FCPF; }
  void SetCPF(const std::string& v);

  const std::string& versao() const { return FVersao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  TDateTime DhCons() const { return FDhCons; }
  const TRetConsCad& RetConsCad() const { return *FRetConsCad; }

 protected:
  void InicializarServico() override;
  void FinalizarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosIntegrador() override;
  void DefinirDadosMsg() override;
  std::string GerarUFSoap() override;
  // True for 111 (one registration found) and 112 (several).
  bool TratarResposta() override;
  std::string GerarMsgLog() override;

 private:
  // Layout 4.00 for Mato Grosso: the body element is the operation, holding nfeDadosMsg.
  bool CorpoDaOperacao() const;

  std::string FUF, FIE, FCNPJ, FCPF;
  std::string FVersao, FverAplic, FxMotivo, FBodyElementSalvo;
  int FcStat = 0, FcUF = 0;
  TDateTime FDhCons = 0;
  std::unique_ptr<TRetConsCad> FRetConsCad = std::make_unique<TRetConsCad>();
};

}  // namespace edoc::nfe_services
