// Settings root of every electronic-document component: general rules of XML production and the
// signing back-ends (Geral), the web-service target and transport (WebServices), the certificate
// (Certificados), the folders of saved documents (Arquivos) and the technical-responsible code
// (RespTec). Setters pass their values on to the owner's signing and transport service at once.
// The tree copies from another instance and saves to / loads from an INI file; its secrets are
// stored there only in the machine's protected form. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "platform/dfe/TDFeSSLTipos.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace platform::os {
class SecretProtection;
}

namespace edoc::frame {

using platform::dfe::TSSLCryptLib;
using platform::dfe::TSSLHttpLib;
using platform::dfe::TSSLLib;
using platform::dfe::TSSLType;
using platform::dfe::TSSLXmlSignLib;
using platform::rtl::TIniFile;

class TConfiguracoes;

// What the settings need of the component that owns them: its signing and transport service
// receives each value as it changes, and it reports the certificate's CNPJ and its document
// model's name. Every hook does nothing by default.
class TConfiguracoesDono {
 public:
  virtual ~TConfiguracoesDono() = default;
  virtual void SSLSetSSLCryptLib(TSSLCryptLib) {}
  virtual void SSLSetSSLHttpLib(TSSLHttpLib) {}
  virtual void SSLSetSSLXmlSignLib(TSSLXmlSignLib) {}
  virtual void SSLSetSSLType(TSSLType) {}
  virtual void SSLSetProxyHost(const std::string&) {}
  virtual void SSLSetProxyPort(const std::string&) {}
  virtual void SSLSetProxyUser(const std::string&) {}
  virtual void SSLSetProxyPass(const std::string&) {}
  virtual void SSLSetTimeOut(int) {}
  virtual void SSLSetTimeOutPorThread(bool) {}
  virtual void SSLSetURLPFX(const std::string&) {}
  virtual void SSLSetArquivoPFX(const std::string&) {}
  virtual void SSLSetDadosPFX(const std::string&) {}
  virtual void SSLSetNumeroSerie(const std::string&) {}
  virtual void SSLSetSenha(const std::string&) {}
  virtual void SSLSetVerificarValidade(bool) {}
  virtual void SSLSetArquivoCA(const std::string&) {}
  // Digits of the CNPJ of the loaded certificate; empty when none.
  virtual std::string SSLCertCNPJ() { return {}; }
  // Name of the component's document model ("NFe", "NFCe").
  virtual std::string GetNomeModeloDFe() { return {}; }
};

// ---------------------------------------------------------------------------------------------

class TGeralConf {
 public:
  explicit TGeralConf(TConfiguracoes& root) : root_(root) {}
  virtual ~TGeralConf() = default;
  TGeralConf(const TGeralConf&) = delete;
  TGeralConf& operator=(const TGeralConf&) = delete;

  virtual void Assign(const TGeralConf& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);

  TSSLLib SSLLib() const { return sslLib_; }
  // Sets the three libraries of the preset (libCustom leaves them).
  void SetSSLLib(TSSLLib v);
  TSSLCryptLib SSLCryptLib() const { return sslCryptLib_; }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return sslHttpLib_; }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return sslXmlSignLib_; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);

  TdfTipoEmissao FormaEmissao() const { return formaEmissao_; }
  void SetFormaEmissao(TdfTipoEmissao v) { formaEmissao_ = v; }
  int FormaEmissaoCodigo() const;
  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  bool ExibirErroSchema() const { return exibirErroSchema_; }
  void SetExibirErroSchema(bool v) { exibirErroSchema_ = v; }
  // The stored format when it holds at least one placeholder, else the default format.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string_view v) { formatoAlerta_ = v; }
  bool RetirarAcentos() const { return retirarAcentos_; }
  void SetRetirarAcentos(bool v) { retirarAcentos_ = v; }
  bool RetirarEspacos() const { return retirarEspacos_; }
  void SetRetirarEspacos(bool v) { retirarEspacos_ = v; }
  bool IdentarXML() const { return identarXML_; }
  void SetIdentarXML(bool v) { identarXML_ = v; }
  bool ValidarDigest() const { return validarDigest_; }
  void SetValidarDigest(bool v) { validarDigest_ = v; }

  static constexpr std::string_view kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

 protected:
  TConfiguracoes& root_;

 private:
  void RecalcularSSLLib();

  TSSLLib sslLib_ = TSSLLib::libNone;
  TSSLCryptLib sslCryptLib_ = TSSLCryptLib::cryNone;
  TSSLHttpLib sslHttpLib_ = TSSLHttpLib::httpNone;
  TSSLXmlSignLib sslXmlSignLib_ = TSSLXmlSignLib::xsNone;
  TdfTipoEmissao formaEmissao_ = TdfTipoEmissao::teNormal;
  bool salvar_ = true;
  bool exibirErroSchema_ = true;
  std::string formatoAlerta_{kFormatoAlertaPadrao};
  bool retirarAcentos_ = true;
  bool retirarEspacos_ = true;
  bool identarXML_ = false;
  bool validarDigest_ = true;
};

// ---------------------------------------------------------------------------------------------

class TWebServicesConf {
 public:
  explicit TWebServicesConf(TConfiguracoes& root) : root_(root) {}
  virtual ~TWebServicesConf() = default;
  TWebServicesConf(const TWebServicesConf&) = delete;
  TWebServicesConf& operator=(const TWebServicesConf&) = delete;

  // Text of the services file named by Arquivos.IniServicos, when it exists; else empty.
  virtual std::string LerParamsIniServicos();
  // Text of the program's data resource named ResourceName; empty when there is none.
  virtual std::string LerParamsInterno();
  virtual void Assign(const TWebServicesConf& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);
  // Params from the services file, or from the built-in resource when that gives nothing.
  virtual void LerParams();

  const std::string& UF() const { return uf_; }
  // Only one of the 27 state letter pairs is taken (UFCodigo follows); anything else is ignored.
  void SetUF(std::string_view v);
  int UFCodigo() const { return ufCodigo_; }
  TdfTipoAmbiente Ambiente() const { return ambiente_; }
  void SetAmbiente(TdfTipoAmbiente v) { ambiente_ = v; }
  int AmbienteCodigo() const;
  bool Visualizar() const { return visualizar_; }
  void SetVisualizar(bool v) { visualizar_ = v; }
  const std::string& ProxyHost() const { return proxyHost_; }
  void SetProxyHost(std::string_view v);
  const std::string& ProxyPort() const { return proxyPort_; }
  void SetProxyPort(std::string_view v);
  const std::string& ProxyUser() const { return proxyUser_; }
  void SetProxyUser(std::string_view v);
  const std::string& ProxyPass() const { return proxyPass_; }
  void SetProxyPass(std::string_view v);
  int AguardarConsultaRet() const { return aguardarConsultaRet_; }
  void SetAguardarConsultaRet(int v) { aguardarConsultaRet_ = v; }
  // The longest wait (ms) an answer's average time may set in AguardarConsultaRet; default 30 s.
  int AguardarConsultaRetMaximo() const { return aguardarConsultaRetMaximo_; }
  void SetAguardarConsultaRetMaximo(int v) { aguardarConsultaRetMaximo_ = v < 0 ? 0 : v; }
  int Tentativas() const { return tentativas_; }
  void SetTentativas(int v) { tentativas_ = v <= 0 ? 5 : v; }
  int IntervaloTentativas() const { return intervaloTentativas_; }
  void SetIntervaloTentativas(int v) { intervaloTentativas_ = v < 1000 ? 1000 : v; }
  bool AjustaAguardaConsultaRet() const { return ajustaAguardaConsultaRet_; }
  void SetAjustaAguardaConsultaRet(bool v) { ajustaAguardaConsultaRet_ = v; }
  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int v);
  bool TimeOutPorThread() const { return timeOutPorThread_; }
  void SetTimeOutPorThread(bool v);
  const std::string& QuebradeLinha() const { return quebradeLinha_; }
  void SetQuebradeLinha(std::string_view v) { quebradeLinha_ = v; }
  TSSLType SSLType() const { return sslType_; }
  void SetSSLType(TSSLType v);
  TTimeZoneConf& TimeZoneConf() { return timeZoneConf_; }
  const TTimeZoneConf& TimeZoneConf() const { return timeZoneConf_; }
  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  const std::string& ResourceName() const { return resourceName_; }
  void SetResourceName(std::string_view v) { resourceName_ = v; }

 protected:
  TConfiguracoes& root_;

 private:
  std::string uf_ = "SP";
  int ufCodigo_ = 35;
  TdfTipoAmbiente ambiente_ = TdfTipoAmbiente::taHomologacao;
  bool visualizar_ = false;
  std::string proxyHost_, proxyPort_, proxyUser_, proxyPass_;
  int aguardarConsultaRet_ = 0;
  int aguardarConsultaRetMaximo_ = 30000;
  int tentativas_ = 5;
  int intervaloTentativas_ = 1000;
  bool ajustaAguardaConsultaRet_ = false;
  bool salvar_ = false;
  int timeOut_ = 5000;
  bool timeOutPorThread_ = false;
  std::string quebradeLinha_ = "|";
  TSSLType sslType_ = TSSLType::LT_all;
  TTimeZoneConf timeZoneConf_;
  std::vector<std::string> params_;
  std::string resourceName_ = "RAVaDividoda";
};

// ---------------------------------------------------------------------------------------------

class TCertificadosConf {
 public:
  explicit TCertificadosConf(TConfiguracoes& root) : root_(root) {}
  virtual ~TCertificadosConf() = default;
  TCertificadosConf(const TCertificadosConf&) = delete;
  TCertificadosConf& operator=(const TCertificadosConf&) = delete;

  virtual void Assign(const TCertificadosConf& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);

  const std::string& URLPFX() const { return urlPFX_; }
  void SetURLPFX(std::string_view v);
  const std::string& ArquivoPFX() const { return arquivoPFX_; }
  void SetArquivoPFX(std::string_view v);
  // The bytes of a PFX file (binary).
  const std::string& DadosPFX() const { return dadosPFX_; }
  void SetDadosPFX(std::string_view v);
  const std::string& NumeroSerie() const { return numeroSerie_; }
  // Blanks removed, upper-cased.
  void SetNumeroSerie(std::string_view v);
  // The plain password (held scrambled in memory).
  std::string Senha() const;
  void SetSenha(std::string_view v);
  bool VerificarValidade() const { return verificarValidade_; }
  void SetVerificarValidade(bool v);
  // PEM file of the authorities a web-service server's certificate must chain to (the ICP-Brasil
  // roots); empty: the system's bundle. Key "ArquivoCA" of section "DFe".
  const std::string& ArquivoCA() const { return arquivoCA_; }
  void SetArquivoCA(std::string_view v);

 protected:
  TConfiguracoes& root_;

 private:
  std::string urlPFX_, arquivoPFX_, dadosPFX_, numeroSerie_, arquivoCA_;
  std::string senhaEmbaralhada_, chaveSenha_;
  bool verificarValidade_ = true;
};

// ---------------------------------------------------------------------------------------------

enum class TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };
// Display names: "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; empty for opIE.
std::string TagOrdenacaoPathToNome(TTagOrdenacaoPath t);

struct TOrdenacaoPathItem {
  TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
};

class TOrdenacaoPath {
 public:
  TOrdenacaoPathItem& Add() { return itens_.emplace_back(); }
  TOrdenacaoPathItem& Items(int index);
  const TOrdenacaoPathItem& Items(int index) const;
  void SetItems(int index, const TOrdenacaoPathItem& item) { Items(index) = item; }
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<TOrdenacaoPathItem> itens_;
};

struct TDownloadConf {
  std::string PathDownload;
  bool SepararPorNome = false;
};

class TArquivosConf {
 public:
  explicit TArquivosConf(TConfiguracoes& root) : root_(root) {}
  virtual ~TArquivosConf() = default;
  TArquivosConf(const TArquivosConf&) = delete;
  TArquivosConf& operator=(const TArquivosConf&) = delete;

  virtual void Assign(const TArquivosConf& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);
  // Folder for saved documents: the base (APath, else PathSalvar) with the sub-folders of
  // OrdenacaoPath; created when missing; ends with '/'.
  virtual std::string GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ = "",
                              std::string_view IE = "", TDateTime Data = 0, std::string_view ModeloDescr = "");
  std::string GetPathDownload(std::string_view xNome = "", std::string_view CNPJ = "", std::string_view IE = "",
                              TDateTime Data = 0);
  std::string GetPathDownloadEvento(TdfTpEvento tipoEvento, std::string_view xNome = "",
                                    std::string_view CNPJ = "", std::string_view IE = "", TDateTime Data = 0);

  // Program folder + "Docs/" when empty; trimmed, ending with '/'. Windows paths are mapped.
  std::string PathSalvar() const;
  void SetPathSalvar(std::string_view v);
  // When empty: the official schemas beside a checkout, else "Schemas/" beside the executable
  // (platform::rtl::DefaultSchemasFolder).
  std::string PathSchemas() const;
  void SetPathSchemas(std::string_view v);
  // Program folder + WebServices.ResourceName + ".ini" when empty.
  std::string IniServicos() const;
  void SetIniServicos(std::string_view v);
  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  bool AdicionarLiteral() const { return adicionarLiteral_; }
  void SetAdicionarLiteral(bool v) { adicionarLiteral_ = v; }
  bool SepararPorCNPJ() const { return separarPorCNPJ_; }
  void SetSepararPorCNPJ(bool v) { separarPorCNPJ_ = v; }
  bool SepararPorIE() const { return separarPorIE_; }
  void SetSepararPorIE(bool v) { separarPorIE_ = v; }
  bool SepararPorModelo() const { return separarPorModelo_; }
  void SetSepararPorModelo(bool v) { separarPorModelo_ = v; }
  bool SepararPorAno() const { return separarPorAno_; }
  void SetSepararPorAno(bool v) { separarPorAno_ = v; }
  bool SepararPorMes() const { return separarPorMes_; }
  // Clearing it clears SepararPorDia too.
  void SetSepararPorMes(bool v);
  bool SepararPorDia() const { return separarPorDia_; }
  // Setting it sets SepararPorMes too.
  void SetSepararPorDia(bool v);
  TOrdenacaoPath& OrdenacaoPath() { return ordenacaoPath_; }
  const TOrdenacaoPath& OrdenacaoPath() const { return ordenacaoPath_; }
  TDownloadConf& DownloadDFe() { return downloadDFe_; }
  const TDownloadConf& DownloadDFe() const { return downloadDFe_; }

 protected:
  TConfiguracoes& root_;

 private:
  std::string pathSalvar_, pathSchemas_, iniServicos_;
  bool salvar_ = true;
  bool adicionarLiteral_ = false;
  bool separarPorCNPJ_ = false, separarPorIE_ = false, separarPorModelo_ = false;
  bool separarPorAno_ = false, separarPorMes_ = false, separarPorDia_ = false;
  TOrdenacaoPath ordenacaoPath_;
  TDownloadConf downloadDFe_;
};

// ---------------------------------------------------------------------------------------------

class TRespTecConf {
 public:
  explicit TRespTecConf(TConfiguracoes& root) : root_(root) {}
  virtual ~TRespTecConf() = default;
  TRespTecConf(const TRespTecConf&) = delete;
  TRespTecConf& operator=(const TRespTecConf&) = delete;

  virtual void Assign(const TRespTecConf& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);

  int IdCSRT() const { return idCSRT_; }
  void SetIdCSRT(int v) { idCSRT_ = v; }
  const std::string& CSRT() const { return csrt_; }
  void SetCSRT(std::string_view v) { csrt_ = v; }

 protected:
  TConfiguracoes& root_;

 private:
  int idCSRT_ = 0;
  std::string csrt_;
};

// ---------------------------------------------------------------------------------------------

class TConfiguracoes {
 public:
  // The owner (the e-document component) receives the values its service needs; none is fine.
  explicit TConfiguracoes(TConfiguracoesDono* AOwner = nullptr);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  // The groups, made by the factories on first use (so a document kind's overrides apply).
  TGeralConf& Geral();
  TWebServicesConf& WebServices();
  TCertificadosConf& Certificados();
  TArquivosConf& Arquivos();
  TRespTecConf& RespTec();
  const TGeralConf& Geral() const { return const_cast<TConfiguracoes*>(this)->Geral(); }
  const TWebServicesConf& WebServices() const { return const_cast<TConfiguracoes*>(this)->WebServices(); }
  const TCertificadosConf& Certificados() const { return const_cast<TConfiguracoes*>(this)->Certificados(); }
  const TArquivosConf& Arquivos() const { return const_cast<TConfiguracoes*>(this)->Arquivos(); }
  const TRespTecConf& RespTec() const { return const_cast<TConfiguracoes*>(this)->RespTec(); }

  TConfiguracoesDono* Owner() const { return owner_; }
  const std::string& SessaoIni() const { return sessaoIni_; }
  void SetSessaoIni(std::string_view v) { sessaoIni_ = v; }
  // Key of the older keyed-scramble form of secrets; only read, never stored.
  const std::string& ChaveCryptINI() const { return chaveCryptINI_; }
  void SetChaveCryptINI(std::string_view v) { chaveCryptINI_ = v; }
  // The protection of secrets in the INI form; the machine's by default.
  platform::os::SecretProtection& ProtecaoSegredos() const;
  void SetProtecaoSegredos(platform::os::SecretProtection* p) { protecao_ = p; }

  virtual void Assign(const TConfiguracoes& source);
  virtual void GravarIni(TIniFile& ini) const;
  virtual void LerIni(TIniFile& ini);
  // The lines of the file become WebServices.Params. Raises EROReVIzException
  // "Arquivo de Parâmetro não encontrado: <name>" when it does not exist.
  void LerParams(const std::string& NomeArqParams);

  // A secret as stored in the INI form, and back. Reading takes the protected form, the older
  // keyed-scramble form (with ChaveCryptINI) or a value stored in clear.
  std::string ProtegerSegredo(const std::string& plain) const;
  std::string LerSegredo(const std::string& stored) const;

 protected:
  virtual std::unique_ptr<TGeralConf> CriarGeralConf();
  virtual std::unique_ptr<TWebServicesConf> CriarWebServicesConf();
  virtual std::unique_ptr<TCertificadosConf> CriarCertificadosConf();
  virtual std::unique_ptr<TArquivosConf> CriarArquivosConf();
  virtual std::unique_ptr<TRespTecConf> CriarRespTecConf();

 private:
  TConfiguracoesDono* owner_;
  std::unique_ptr<TGeralConf> geral_;
  std::unique_ptr<TWebServicesConf> webServices_;
  std::unique_ptr<TCertificadosConf> certificados_;
  std::unique_ptr<TArquivosConf> arquivos_;
  std::unique_ptr<TRespTecConf> respTec_;
  std::string sessaoIni_;
  std::string chaveCryptINI_;
  platform::os::SecretProtection* protecao_ = nullptr;
};

// Named data built into the program (the services list), in place of the design's resources.
void RegistrarRecursoDados(std::string_view nome, std::string_view dados);
// False when no resource of that name was registered.
bool ObterRecursoDados(std::string_view nome, std::string& dados);

}  // namespace edoc::frame
