// Base of the component of every electronic-document family: owns the settings and the signing
// and transport service, saves XML files, finds schema files by name and version, and funnels
// every log line and every error of the e-document code through one log event and one exception
// path (EROReVIzException). Texts are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/TConfiguracoes.h"
#include "platform/dfe/TDFeSSL.h"

namespace edoc::frame {

class TROReVIz;

// A component others link to without owning it (the e-mail and Integrador components): the
// components that link to it are told when it goes away, and clear their link.
class TComponenteVinculavel {
 public:
  TComponenteVinculavel() = default;
  virtual ~TComponenteVinculavel();
  TComponenteVinculavel(const TComponenteVinculavel&) = delete;
  TComponenteVinculavel& operator=(const TComponenteVinculavel&) = delete;

  void FreeNotification(TROReVIz* c) { observadores_.insert(c); }
  void RemoveFreeNotification(TROReVIz* c) { observadores_.erase(c); }

 private:
  std::set<TROReVIz*> observadores_;
};

// What the component uses of a linked e-mail component.
class TROReVIzMail : public TComponenteVinculavel {
 public:
  virtual void Clear() = 0;
  virtual void AddAddress(const std::string& endereco) = 0;
  virtual void SetSubject(const std::string& assunto) = 0;
  virtual void SetBody(const std::string& texto) = 0;
  virtual void SetAltBody(const std::string& texto) = 0;
  virtual void ClearAttachments() = 0;
  // An attachment from bytes (not inline) or from a file.
  virtual void AddAttachment(const std::string& dados, const std::string& nome) = 0;
  virtual void AddAttachmentFile(const std::string& arquivo) = 0;
  virtual void AddCC(const std::string& endereco) = 0;
  virtual void AddReplyTo(const std::string& endereco) = 0;
  virtual void Send() = 0;
};

// What the component and its web services use of a linked Integrador client.
class TROReVIzIntegrador : public TComponenteVinculavel {
 public:
  // Clears the session and the parameters of the next command.
  virtual void Clear() = 0;
  virtual void SetParametro(const std::string& nome, const std::string& valor) = 0;
  // The component and the method of the next command; the method gets "H" in front in homologation.
  virtual void SetNomeComponente(const std::string& nome) = 0;
  virtual void SetNomeMetodo(const std::string& nome, bool homologacao) = 0;
  // Sends the command (the session number first when asked) and waits for the answer.
  virtual void Enviar(bool adicionarNumeroSessao) = 0;
  // The answer split at "|".
  virtual std::vector<std::string> Respostas() const = 0;
};

// Receives every log line and error text; setting handled keeps an error from being raised.
using TDFeGerarLog = std::function<void(const std::string& mensagem, bool& tratado)>;
using TDFeStatusChange = std::function<void()>;
// Replaces the transport of every web-service call.
using TDFeTransmit = std::function<void(const std::string& dados, const std::string& url,
                                        const std::string& soapAction, const std::string& mimeType,
                                        std::string& retorno, int& httpResultCode, int& internalErrorCode)>;
// Asked after a failed transmission: retry repeats it, handled gives up without an exception.
using TDFeTransmitError = std::function<void(int httpResultCode, int internalErrorCode, const std::string& url,
                                             const std::string& dadosEnviados, const std::string& soapAction,
                                             bool& retentar, bool& tratado)>;

class TROReVIz : public TConfiguracoesDono {
 public:
  TROReVIz();
  ~TROReVIz() override;
  TROReVIz(const TROReVIz&) = delete;
  TROReVIz& operator=(const TROReVIz&) = delete;

  TConfiguracoes& Configuracoes();
  const TConfiguracoes& Configuracoes() const;
  platform::dfe::TDFeSSL& SSL() { return *ssl_; }

  TROReVIzMail* MAIL() const { return mail_; }
  void SetMAIL(TROReVIzMail* v);
  TROReVIzIntegrador* Integrador() const { return integrador_; }
  void SetIntegrador(TROReVIzIntegrador* v);
  // A linked component is going away.
  void Notification(TComponenteVinculavel* removido);

  TDFeGerarLog OnGerarLog;
  TDFeStatusChange OnStatusChange;
  TDFeTransmit OnTransmit;
  TDFeTransmitError OnTransmitError;
  // Kept in the signing service, not here.
  const platform::dfe::TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return ssl_->OnAntesDeAssinar; }
  void SetOnAntesDeAssinar(platform::dfe::TDFeSSLAntesDeAssinar v) { ssl_->OnAntesDeAssinar = std::move(v); }

  // Loads the services list once: WebServices.Params (read from the services file or the built-in
  // resource when empty) into memory.
  virtual void CarregarParams();
  virtual std::string NomeServicoToNomeSchema(const std::string& nomeServico);
  // "nfe_v4.00.xsd" -> "4.00"; empty without "_v".
  virtual std::string ExtrairVersaoSchema(const std::string& arquivo);
  // 4 -> "4.00"; empty for 0 or less.
  virtual std::string VersaoSchemaToStr(double versao);
  // "4.00" or "4,00" -> 4; 0 when not a number.
  virtual double StrToVersaoSchema(const std::string& texto);
  // Full path of the schema file of base name and version, matching names ignoring letter case;
  // without the exact version, the highest one not above it (versao is updated, 0 when none).
  // Raises EROReVIzException when the schema folder holds no schema.
  virtual std::string LocalizarArquivoSchema(const std::string& nomeSchema, double& versao);
  std::string GetNomeModeloDFe() override;
  virtual std::string GetNameSpaceURI();
  virtual void EnviarEmail(const std::string& para, const std::string& assunto,
                           const std::vector<std::string>& mensagem, const std::vector<std::string>& cc,
                           const std::vector<std::string>& anexos, const std::string* streamNFe,
                           const std::string& nomeArqPDF, const std::vector<std::string>& replyTo);
  virtual double LerVersaoDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                                   const std::string& nomeServico, double versaoBase);
  virtual std::string LerURLDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                                     const std::string& nomeServico, double versaoBase);

  // Saves the XML (declared UTF-8) under the name's own folder, else `pasta`, else
  // Arquivos.PathSalvar. True when saved; a failure goes through GerarException ("Erro ao salvar.").
  bool Gravar(const std::string& nomeArquivo, const std::string& conteudoXML, const std::string& pasta = "",
              bool conteudoEhUTF8 = false);
  // The same for any text, written byte for byte as given.
  bool GravarTexto(const std::string& nomeArquivo, const std::string& conteudo, const std::string& pasta = "");

  void FazerLog(const std::string& msg, bool& tratado);
  // Logs "ERRO: " + the text (with the cause's message on a second line) and raises
  // EROReVIzException with the text unless the log handler marked it handled.
  void GerarException(const std::string& msg, const std::exception* e = nullptr);

  // The services list as loaded by CarregarParams.
  const std::vector<std::string>& IniParams() const { return iniParams_; }
  bool IniParamsCarregado() const { return iniParamsCarregado_; }

  // Values the settings pass on to the signing service.
  void SSLSetSSLCryptLib(TSSLCryptLib v) override { ssl_->SetSSLCryptLib(v); }
  void SSLSetSSLHttpLib(TSSLHttpLib v) override { ssl_->SetSSLHttpLib(v); }
  void SSLSetSSLXmlSignLib(TSSLXmlSignLib v) override { ssl_->SetSSLXmlSignLib(v); }
  void SSLSetSSLType(TSSLType v) override { ssl_->SetSSLType(v); }
  void SSLSetProxyHost(const std::string& v) override { ssl_->SetProxyHost(v); }
  void SSLSetProxyPort(const std::string& v) override { ssl_->SetProxyPort(v); }
  void SSLSetProxyUser(const std::string& v) override { ssl_->SetProxyUser(v); }
  void SSLSetProxyPass(const std::string& v) override { ssl_->SetProxyPass(v); }
  void SSLSetTimeOut(int v) override { ssl_->SetTimeOut(v); }
  void SSLSetTimeOutPorThread(bool v) override { ssl_->SetTimeOutPorThread(v); }
  void SSLSetURLPFX(const std::string& v) override { ssl_->SetURLPFX(v); }
  void SSLSetArquivoPFX(const std::string& v) override { ssl_->SetArquivoPFX(v); }
  void SSLSetDadosPFX(const std::string& v) override { ssl_->SetDadosPFX(v); }
  void SSLSetNumeroSerie(const std::string& v) override { ssl_->SetNumeroSerie(v); }
  void SSLSetSenha(const std::string& v) override { ssl_->SetSenha(v); }
  void SSLSetArquivoCA(const std::string& v) override { ssl_->SetArquivoCA(v); }
  std::string SSLCertCNPJ() override;

 protected:
  // Made once, on first use, so that a document kind's override applies.
  virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();

 private:
  void PassarConfiguracoes();

  std::unique_ptr<platform::dfe::TDFeSSL> ssl_;
  std::unique_ptr<TConfiguracoes> configuracoes_;
  TROReVIzMail* mail_ = nullptr;
  TROReVIzIntegrador* integrador_ = nullptr;
  std::string FPathSchemas;
  std::vector<std::string> FListaDeSchemas;
  std::vector<std::string> iniParams_;
  bool iniParamsCarregado_ = false;
  std::string FPSeparadorVersaoSchema = "_v";
};

// The XML declared as UTF-8: unchanged when it already declares UTF-8; otherwise a declaration
// of another encoding is replaced (text in memory is UTF-8 already; bytes that are not valid
// UTF-8 are read as Windows-1252).
std::string ConverteXMLParaUTF8(std::string_view xml);
// The first 50 characters declare encoding="UTF-8" (either quote, any letter case).
bool XmlDeclaraUTF8(std::string_view xml);

}  // namespace edoc::frame
