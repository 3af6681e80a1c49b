// Base of every call to a tax-authority web service: Executar runs a fixed sequence of
// overridable steps (address, service and action, request, SOAP 1.2 envelope, request files,
// transmission, reply, reply files), so that each service only states what differs. Transmits
// through the component's OnTransmit handler, a linked Integrador, or the signing and transport
// service. Every failure is an EROReVIzException; texts are UTF-8.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TROReVIz.h"

namespace edoc::frame {

class TDFeWebService {
 public:
  explicit TDFeWebService(TROReVIz& AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  // Runs the call; true when the service read its reply as a success. A failure raises
  // EROReVIzException, or returns false when the component's log handler marked it handled.
  virtual bool Executar();
  virtual void Clear();

  const std::string& SoapVersion() const { return FPSoapVersion; }
  const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
  const std::string& HeaderElement() const { return FPHeaderElement; }
  const std::string& BodyElement() const { return FPBodyElement; }
  const std::string& CabMsg() const { return FPCabMsg; }
  const std::string& DadosMsg() const { return FPDadosMsg; }
  const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
  const std::string& RetornoWS() const { return FPRetornoWS; }
  const std::string& RetWS() const { return FPRetWS; }
  const std::string& Msg() const { return FPMsg; }
  const std::string& URL() const { return FPURL; }
  const std::string& VersaoServico() const { return FPVersaoServico; }
  const std::string& ArqEnv() const { return FPArqEnv; }
  const std::string& ArqResp() const { return FPArqResp; }
  const std::string& Servico() const { return FPServico; }
  const std::string& SoapAction() const { return FPSoapAction; }
  const std::string& MimeType() const { return FPMimeType; }
  const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }

  // Copies the writer options of the settings into a request writer's options, and the settings'
  // time-zone rule into the program-wide one.
  void AjustarOpcoes(TGeradorOpcoes& Opcoes);

  // Shows a message to the operator (installed by the screens; none: nothing is shown).
  static std::function<void(const std::string&)>& MostrarMensagem();

 protected:
  virtual void FazerLog(const std::string& Msg, bool Exibir);
  virtual void GerarException(const std::string& Msg, const std::exception* E = nullptr);
  virtual void InicializarServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  virtual void DefinirDadosIntegrador();
  virtual void DefinirEnvelopeSoap();
  virtual void SalvarEnvio();
  virtual void EnviarDados();
  virtual bool TratarResposta();
  virtual void SalvarResposta();
  virtual void FinalizarServico();
  virtual void VerificarSemResposta();
  virtual std::string GerarPrefixoServico();
  virtual void AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                          const std::string& MsgErro, const std::string& SignatureNode = "",
                          const std::string& SelectionNamespaces = "", const std::string& IdSignature = "");
  virtual std::string GerarMsgLog();
  virtual std::string GerarMsgErro(const std::exception& E);
  virtual std::string GerarCabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string GerarUFSoap();
  virtual std::string GerarPrefixoArquivo();

  // Name of the concrete class, for the messages.
  std::string NomeClasse() const;
  TROReVIz& FPDFeOwner;
  TConfiguracoes& FPConfiguracoes;

  std::string FPSoapVersion = "soap12";
  std::string FPSoapEnvelopeAtributtes;
  std::string FPHeaderElement = "nfeCabecMsg";
  std::string FPBodyElement = "nfeDadosMsg";
  std::string FPCabMsg;
  std::string FPDadosMsg;
  std::string FPEnvelopeSoap;
  std::string FPRetornoWS;
  std::string FPRetWS;
  std::string FPMsg;
  std::string FPURL;
  std::string FPVersaoServico;
  std::string FPArqEnv;
  std::string FPArqResp;
  std::string FPServico;
  std::string FPSoapAction;
  std::string FPMimeType;
  std::string FPAuthorizationHeader;

 private:
  // Saves the two files of one side of the exchange under a prefix no earlier file uses.
  void SalvarArquivos(const std::string& arq, const std::string& xml, const std::string& envelope, bool xmlUTF8,
                      bool envelopeUTF8);
};

}  // namespace edoc::frame
