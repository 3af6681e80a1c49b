// The NF-e/NFC-e web services of the state tax authorities on the SOAP call base: service status,
// lot authorisation (synchronous or with a receipt), lot result polling, single receipt consult,
// protocol consult by access key, a generic sender, and the holder TWebServices with the
// composite Envia. A refusal of the authority is a false result with cStat / xMotivo / Msg;
// transport failures and local checks raise. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>

#include "edoc/frame/TDFeWebService.h"
#include "edoc/nfe-services/NFeMensagens.h"
#include "edoc/nfe/dfConversaoNFe.h"
#include "platform/dfe/TDFeSSLTipos.h"

namespace edoc::nfe_services {

class TDUZaZIv;
class TNotasFiscais;
class NotaFiscal;
class TConfiguracoesNFe;
class TNFeEnvEvento;
class TNFeInutilizacao;
class TNFeConsultaCadastro;
class TAdministrarCSCNFCe;
class TDistribuicaoDFe;

using nfe::TdfModeloDF;
using nfe::TdfVersaoDF;
using nfe::TLayOut;
using nfe::TStatusDUZaZIv;

class TNFeWebService : public frame::TDFeWebService {
 public:
  explicit TNFeWebService(TDUZaZIv& AOwner);
  void Clear() override;
  TStatusDUZaZIv Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }
  // Model of characters 21-22 of the key; the settings' model when they are not 55 or 65.
  TdfModeloDF ModeloPelaChave(const std::string& chave) const;

 protected:
  void InicializarServico() override;
  void DefinirURL() override;
  void DefinirDadosIntegrador() override;
  void EnviarDados() override;
  void FinalizarServico() override;
  std::string GerarVersaoDadosSoap() override;
  // The Integrador's method of this service ("H" in front in homologation), when one is linked.
  void MetodoIntegrador(const char* nome);
  // The layout version the call is made for: the settings', or the lot's.
  virtual TdfVersaoDF VersaoDoServico() const;
  // Back to the transport mode and header element found at the start of the call.
  void RestaurarTransporte();
  // Address, namespace, action and version of the layout's service in the section of that model
  // prefix and state (or authoriser), for the settings' environment and layout version.
  void DefinirURLDaSecao(const std::string& prefixoModelo, const std::string& uf);

  // The reply inside the first of the operation's result elements found with content (names
  // ignoring case); else the answer's own element (resultado, "retEnviNFe" ...) wherever it stands:
  // the whole text, in a SOAP 1.1 or 1.2 body, or deeper.
  void ExtrairRetWS(std::initializer_list<const char*> elementos, std::string_view resultado = {});
  // The reply as the reader takes it: escaped XML text made XML again.
  std::string RetWSParaLeitura() const;
  // Gives up through the component's error path (the call stops).
  void Falhar(const std::string& msg) { GerarException(msg); }
  // Saves a processed document: its own file rewritten, and its file under the key.
  void SalvarNotaProcessada(NotaFiscal& nota);
  // "DigestValue do documento <key> não confere." when the protocol's digest is not the document's.
  void ConferirDigest(NotaFiscal& nota, const std::string& digVal);

  TDUZaZIv& FPDUZaZIv;
  TConfiguracoesNFe& FPConfiguracoesNFe;
  TStatusDUZaZIv FPStatus = TStatusDUZaZIv::stIdle;
  TLayOut FPLayout = TLayOut::LayNfeStatusServico;

 private:
  platform::dfe::TSSLType sslTypeSalvo_ = platform::dfe::TSSLType::LT_all;
  std::string headerElementSalvo_;
};

class TNFeStatusServico : public TNFeWebService {
 public:
  explicit TNFeStatusServico(TDUZaZIv& AOwner) : TNFeWebService(AOwner) { TNFeStatusServico::Clear(); }
  void Clear() override;
  const std::string& versao() const { return versao_; }
  TdfTipoAmbiente tpAmb() const { return tpAmb_; }
  const std::string& verAplic() const { return verAplic_; }
  int cStat() const { return cStat_; }
  const std::string& xMotivo() const { return xMotivo_; }
  int cUF() const { return cUF_; }
  TDateTime dhRecbto() const { return dhRecbto_; }
  int TMed() const { return TMed_; }
  TDateTime dhRetorno() const { return dhRetorno_; }
  const std::string& xObs() const { return xObs_; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirDadosIntegrador() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;

 private:
  std::string versao_, verAplic_, xMotivo_, xObs_;
  TdfTipoAmbiente tpAmb_ = TdfTipoAmbiente::taHomologacao;
  int cStat_ = 0, cUF_ = 0, TMed_ = 0;
  TDateTime dhRecbto_ = 0, dhRetorno_ = 0;
};

// The lot's layout version, model and state from its first document (or the settings), the
// environment check of every document, and the look-up of the authorisation services.
class TNFeServicoLote : public TNFeWebService {
 public:
  TNFeServicoLote(TDUZaZIv& AOwner, TNotasFiscais& notas) : TNFeWebService(AOwner), FNotasFiscais(notas) {}

 protected:
  void InicializarServico() override;
  TdfVersaoDF VersaoDoServico() const override { return FVersaoDF; }
  void DefinirLoteURL(TLayOut autorizacao, TLayOut recepcao);
  TNotasFiscais& FNotasFiscais;
  TdfVersaoDF FVersaoDF = TdfVersaoDF::ve400;
  TdfTipoAmbiente FTpAmb = TdfTipoAmbiente::taHomologacao;
};

class TNFeRecepcao : public TNFeServicoLote {
 public:
  TNFeRecepcao(TDUZaZIv& AOwner, TNotasFiscais& notas);
  void Clear() override;

  const std::string& Lote() const { return FLote; }
  void SetLote(const std::string& v) { FLote = v; }
  bool Sincrono() const { return FSincrono; }
  void SetSincrono(bool v) { FSincrono = v; }
  bool Zipado() const { return FZipado; }
  void SetZipado(bool v) { FZipado = v; }
  std::string Recibo() const;
  const std::string& Protocolo() const { return FProtocolo; }
  const std::string& versao() const { return FVersao; }
  TdfTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& xMotivo() const { return FxMotivo; }
  TDateTime dhRecbto() const { return FdhRecbto; }
  int TMed() const { return FTMed; }
  // True once the lot was handed to the transport in the last call: a failure after that may
  // have reached the authority.
  bool LoteTransmitido() const { return FTransmitido; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  void EnviarDados() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override;

 private:
  bool Assincrono() const;
  std::string FLote, FRecibo, FProtocolo, FVersao, FverAplic, FxMotivo, FchNFe;
  bool FSincrono = false, FZipado = false, FTransmitido = false;
  int FcStat = 0, FcUF = 0, FTMed = 0;
  TDateTime FdhRecbto = 0;
  std::unique_ptr<TretEnvNFe> FNFeRetorno;
  std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
};

// The receipt answer's fields, shared by the polling and the single receipt consult.
class TNFeServicoRecibo : public TNFeServicoLote {
 public:
  using TNFeServicoLote::TNFeServicoLote;
  std::string Recibo() const;
  void SetRecibo(const std::string& v) { FRecibo = v; }
  const std::string& versao() const { return FVersao; }
  TdfTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cMsg() const { return FcMsg; }
  const std::string& xMsg() const { return FxMsg; }
  const TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

 protected:
  void LimparResposta();
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  // Reads the answer into the fields.
  void LerResposta();
  std::string MsgLogRecibo(bool comMensagem);

  std::string FRecibo, FVersao, FverAplic, FxMotivo, FxMsg;
  int FcStat = 0, FcUF = 0, FcMsg = 0;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
};

class TNFeRetRecepcao : public TNFeServicoRecibo {
 public:
  TNFeRetRecepcao(TDUZaZIv& AOwner, TNotasFiscais& notas);
  void Clear() override;
  // Waits, then polls while the lot is in processing (at most Tentativas + 1 calls); then gives
  // each document its protocol. True when at least one document is authorised.
  bool Executar() override;
  const std::string& Protocolo() const { return FProtocolo; }
  const std::string& ChaveNFe() const { return FChaveNFe; }

 protected:
  void FinalizarServico() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarPrefixoArquivo() override;

 private:
  bool TratarRecibo();
  std::string FProtocolo, FChaveNFe;
};

class TNFeRecibo : public TNFeServicoRecibo {
 public:
  TNFeRecibo(TDUZaZIv& AOwner, TNotasFiscais& notas);
  void Clear() override;

 protected:
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
};

class TNFeConsulta : public TNFeWebService {
 public:
  TNFeConsulta(TDUZaZIv& AOwner, TNotasFiscais& notas);
  void Clear() override;

  const std::string& NFeChave() const { return FNFeChave; }
  // Raises 'Chave "<value>" inválida.' unless the digits form a valid access key.
  void SetNFeChave(const std::string& v);
  bool ExtrairEventos() const { return FExtrairEventos; }
  void SetExtrairEventos(bool v) { FExtrairEventos = v; }
  const std::string& Protocolo() const { return FProtocolo; }
  TDateTime DhRecbto() const { return FDhRecbto; }
  const std::string& XMotivo() const { return FXMotivo; }
  const std::string& versao() const { return FVersao; }
  TdfTipoAmbiente TpAmb() const { return FTpAmb; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  int cUF() const { return FcUF; }
  const std::string& RetNFeDFe() const { return FRetNFeDFe; }
  const nfe::TProcNFe& protNFe() const { return FprotNFe; }
  const TRetCancNFe& retCancNFe() const { return FretCancNFe; }
  const TRetEventoNFeCollection& procEventoNFe() const { return FprocEventoNFe; }

 protected:
  void DefinirServicoEAction() override;
  void DefinirURL() override;
  void DefinirDadosMsg() override;
  void DefinirDadosIntegrador() override;
  std::string GerarUFSoap() override;
  bool TratarResposta() override;
  std::string GerarMsgLog() override;
  std::string GerarMsgErro(const std::exception& E) override;
  std::string GerarPrefixoArquivo() override;

 private:
  void AtualizarNota(TRetConsSitNFe& ret);
  void SalvarEventos(const std::string& eventos);

  TNotasFiscais& FNotasFiscais;
  std::string FNFeChave, FProtocolo, FXMotivo, FVersao, FverAplic, FRetNFeDFe;
  bool FExtrairEventos = false;
  TDateTime FDhRecbto = 0;
  TdfTipoAmbiente FTpAmb = TdfTipoAmbiente::taHomologacao;
  int FcStat = 0, FcUF = 0;
  nfe::TProcNFe FprotNFe;
  TRetCancNFe FretCancNFe;
  TRetEventoNFeCollection FprocEventoNFe;
};

// Posts any prepared request to any address through the same call template.
class TNFeEnvioWebService : public TNFeWebService {
 public:
  explicit TNFeEnvioWebService(TDUZaZIv& AOwner) : TNFeWebService(AOwner) { TNFeEnvioWebService::Clear(); }
  void Clear() override;
  std::string XMLEnvio;
  std::string URLEnvio;
  // Also the body namespace when it has no "/" part after the service (the action is taken whole).
  std::string SoapActionEnvio;
  const std::string& Versao() const { return FVersao; }

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string GerarVersaoDadosSoap() override;
  bool TratarResposta() override;
  std::string GerarMsgErro(const std::exception& E) override;

 private:
  std::string FVersao;
};

class TWebServices {
 public:
  explicit TWebServices(TDUZaZIv& dono);
  ~TWebServices();
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TDUZaZIv& DUZaZIv() const { return dono_; }
  TNFeStatusServico& StatusServico() { return *statusServico_; }
  TNFeRecepcao& Enviar() { return *enviar_; }
  TNFeRetRecepcao& Retorno() { return *retorno_; }
  TNFeRecibo& Recibo() { return *recibo_; }
  TNFeConsulta& Consulta() { return *consulta_; }
  TNFeEnvioWebService& EnvioWebService() { return *envioWebService_; }
  TNFeEnvEvento& EnvEvento();
  TNFeInutilizacao& Inutilizacao();
  TNFeConsultaCadastro& ConsultaCadastro();
  TAdministrarCSCNFCe& AdministrarCSCNFCe();
  TDistribuicaoDFe& DistribuicaoDFe();

  // Sends the lot and, for a lot answered with a receipt, polls its result. A refused lot raises
  // with the service's Msg (or returns false when the log handler marked it handled). A failure
  // after the lot left is never answered by sending again: each document is consulted by its
  // key, and only a document the authority already holds ends the call.
  bool Envia(const std::string& lote, bool sincrono = false, bool zipado = false);
  bool Envia(long long lote, bool sincrono = false, bool zipado = false);
  // Voids a range after checking the issuer's document ("CNPJ: <digits>, inválido."); a refusal
  // goes through the component's GerarException with the reason.
  bool Inutiliza(const std::string& CNPJ, const std::string& justificativa, int ano, int modelo, int serie,
                 int numeroInicial, int numeroFinal);

 private:
  // After a failure of the lot's transmission: the documents' situation by their keys. True when
  // one of them was authorised.
  bool ConsultarAposFalha();

  TDUZaZIv& dono_;
  std::unique_ptr<TNFeStatusServico> statusServico_;
  std::unique_ptr<TNFeRecepcao> enviar_;
  std::unique_ptr<TNFeRetRecepcao> retorno_;
  std::unique_ptr<TNFeRecibo> recibo_;
  std::unique_ptr<TNFeConsulta> consulta_;
  std::unique_ptr<TNFeEnvioWebService> envioWebService_;
  std::unique_ptr<TNFeEnvEvento> envEvento_;
  std::unique_ptr<TNFeInutilizacao> inutilizacao_;
  std::unique_ptr<TNFeConsultaCadastro> consultaCadastro_;
  std::unique_ptr<TAdministrarCSCNFCe> administrarCSCNFCe_;
  std::unique_ptr<TDistribuicaoDFe> distribuicaoDFe_;
};

}  // namespace edoc::nfe_services
