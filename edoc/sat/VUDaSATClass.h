// What the SAT component owns besides its documents: the settings copied into each new CF-e, the
// rules for the folders of kept CF-e files, the parsed answer of the last command and the parsed
// operational status, the component's exception, and the abstract back-end every device model
// derives from. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/dfConversao.h"
#include "platform/dfe/TDFeSSLTipos.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/satlib/BibliotecaSAT.h"

namespace edoc::sat {

class TVUDaSAT;

// Every failure of the SAT component; the message is the operator's text.
class EVUDaSATErro : public platform::rtl::Exception {
 public:
  using Exception::Exception;
};

// Document settings copied into every new CF-e (TVUDaSAT::InicializaCFe).
class TVUDaSATConfig {
 public:
  // Raises EVUDaSATErro "Dono de TVUDaSATConfig deve ser TVUDaSAT" without an owner.
  explicit TVUDaSATConfig(TVUDaSAT* AOwner);
  TVUDaSATConfig(const TVUDaSATConfig&) = delete;
  TVUDaSATConfig& operator=(const TVUDaSATConfig&) = delete;

  std::string Name() const { return "VUDaSATConfig"; }

  double infCFe_versaoDadosEnt = 0.07;
  std::string ide_CNPJ;  // the software house's
  int ide_numeroCaixa = 0;
  frame::TdfTipoAmbiente ide_tpAmb = frame::TdfTipoAmbiente::taHomologacao;
  std::string emit_CNPJ;
  std::string emit_IE;
  std::string emit_IM;
  frame::TdfRegTrib emit_cRegTrib = frame::TdfRegTrib::RTSimplesNacional;
  frame::TdfRegTribISSQN emit_cRegTribISSQN = frame::TdfRegTribISSQN::RTISSMicroempresaMunicipal;
  frame::TdfindRatISSQN emit_indRatISSQN = frame::TdfindRatISSQN::irSim;
  // Code page of the library's texts: 0 the system's (Windows-1252), 65001 UTF-8.
  uint16_t PaginaDeCodigo = 0;
  std::string ArqSchema;

  // True exactly when PaginaDeCodigo is 65001; true sets 65001, false sets 0 only from 65001.
  bool EhUTF8() const { return PaginaDeCodigo == 65001; }
  void SetEhUTF8(bool v);
  platform::dfe::TSSLXmlSignLib XmlSignLib() const { return xmlSignLib_; }
  // Also handed to the owner's signing service.
  void SetXmlSignLib(platform::dfe::TSSLXmlSignLib v);

 private:
  TVUDaSAT& owner_;
  platform::dfe::TSSLXmlSignLib xmlSignLib_ = platform::dfe::TSSLXmlSignLib::xsNone;
};

// Where the sent, sale and cancellation CF-e files are kept. Folders are texts in the settings'
// form (Windows paths allowed); CalcPath builds on them with "\" levels, which the file writes map
// to this machine's paths.
class TVUDaSATConfigArquivos {
 public:
  // Raises EVUDaSATErro "Dono de TVUDaSATConfig deve ser TVUDaSAT" without an owner.
  explicit TVUDaSATConfigArquivos(TVUDaSAT* AOwner);
  TVUDaSATConfigArquivos(const TVUDaSATConfigArquivos&) = delete;
  TVUDaSATConfigArquivos& operator=(const TVUDaSATConfigArquivos&) = delete;

  std::string Name() const { return "VUDaSATConfigArquivos"; }

  bool SalvarCFe = false;
  bool SalvarCFeCanc = false;
  bool SalvarEnvio = false;
  bool SepararPorCNPJ = false;
  bool SepararPorModelo = false;
  bool SepararPorAno = false;
  std::string PrefixoArqCFe = "AD";
  std::string PrefixoArqCFeCanc = "ADC";

  bool SepararPorMes() const { return separarPorMes_; }
  // False also clears SepararPorDia.
  void SetSepararPorMes(bool v);
  bool SepararPorDia() const { return separarPorDia_; }
  // True also sets SepararPorMes.
  void SetSepararPorDia(bool v);

  // An empty folder reads (and is kept) as the program's folder + "Vendas", "Cancelamentos" or
  // "Enviado". Writing trims the value and removes every trailing "\" or "/".
  const std::string& PastaCFeVenda();
  void SetPastaCFeVenda(const std::string& v);
  const std::string& PastaCFeCancelamento();
  void SetPastaCFeCancelamento(const std::string& v);
  const std::string& PastaEnvio();
  void SetPastaEnvio(const std::string& v);

  // The folder (APath, or PastaCFeVenda when empty) with a level for each separation asked for:
  // the CNPJ's digits (else those of the owner's Config.emit_CNPJ), the owner's PrefixoCFe, the
  // year, the month (year and month as one name without a year level) and the day of Data (now
  // when 0); then the owner's OnCalcPath. Ends with "\" (an empty folder stays empty).
  std::string CalcPath(const std::string& APath, const std::string& CNPJ, platform::rtl::TDateTime Data);

 private:
  const std::string& Pasta(std::string& pasta, const char* padrao);

  TVUDaSAT& owner_;
  bool separarPorMes_ = false;
  bool separarPorDia_ = false;
  std::string pastaCFeVenda_;
  std::string pastaCFeCancelamento_;
  std::string pastaEnvio_;
};

// The parsed answer of a SAT command: "|"-separated fields, session, return code, an optional
// 4-digit error code, message, SEFAZ code and message, then the command's own fields. Parsing
// never raises: a field that is no number reads 0, a short answer leaves the whole text in
// mensagemRetorno.
class TVUDaSATResposta {
 public:
  int numeroSessao() const { return numeroSessao_; }
  int codigoDeRetorno() const { return codigoDeRetorno_; }
  int codigoDeErro() const { return codigoDeErro_; }
  const std::string& mensagemRetorno() const { return mensagemRetorno_; }
  int codigoSEFAZ() const { return codigoSEFAZ_; }
  const std::string& mensagemSEFAZ() const { return mensagemSEFAZ_; }
  const std::vector<std::string>& RetornoLst() const { return retornoLst_; }
  const std::string& RetornoStr() const { return retornoStr_; }
  void SetRetornoStr(const std::string& AValue);
  void Clear();

 private:
  int numeroSessao_ = 0;
  int codigoDeRetorno_ = 0;
  int codigoDeErro_ = 0;
  std::string mensagemRetorno_;
  int codigoSEFAZ_ = 0;
  std::string mensagemSEFAZ_;
  std::vector<std::string> retornoLst_;
  std::string retornoStr_;
};

enum class TVUDaSATStatusLan { lanCONECTADO, lanNAO_CONECTADO };
enum class TVUDaSATNivelBateria { batALTO, batMEDIO, batBAIXO };
enum class TVUDaSATEstadoOperacao {
  opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO
};

// The operational status a device reports (ConsultarStatusOperacional, code 10000).
class TVUDaSATStatus {
 public:
  std::string NSERIE;
  std::string LAN_MAC;
  TVUDaSATStatusLan STATUS_LAN = TVUDaSATStatusLan::lanCONECTADO;
  TVUDaSATNivelBateria NIVEL_BATERIA = TVUDaSATNivelBateria::batALTO;
  std::string MT_TOTAL;
  std::string MT_USADA;
  platform::rtl::TDateTime DH_ATUAL = 0;
  std::string VER_SB;
  std::string VER_LAYOUT;
  std::string ULTIMO_CFe;
  std::string LISTA_INICIAL;
  std::string LISTA_FINAL;
  platform::rtl::TDateTime DH_CFe = 0;
  platform::rtl::TDateTime DH_ULTIMA = 0;
  platform::rtl::TDateTime CERT_EMISSAO = 0;
  platform::rtl::TDateTime CERT_VENCIMENTO = 0;
  TVUDaSATEstadoOperacao ESTADO_OPERACAO = TVUDaSATEstadoOperacao::opDESBLOQUEADO;

  // Dates 0, texts empty, battery high, LAN connected, unblocked.
  void Clear() { *this = TVUDaSATStatus(); }

  // "CONECTADO" / "NAO_CONECTADO"; reading gives lanCONECTADO only for "CONECTADO" in any case.
  static std::string StatusLanToStr(TVUDaSATStatusLan t);
  static TVUDaSATStatusLan StrToStatusLan(bool& ok, std::string_view s);
  // "ALTO", "MEDIO", "BAIXO"; reading ignores case, an unlisted text gives batALTO with ok false.
  static std::string NivelBateriaToStr(TVUDaSATNivelBateria t);
  static TVUDaSATNivelBateria StrToNivelBateria(bool& ok, std::string_view s);
  // "DESBLOQUEADO", "BLOQUEIO_SEFAZ", ...; reading as above.
  static std::string EstadoOperacaoToStr(TVUDaSATEstadoOperacao t);
  static TVUDaSATEstadoOperacao StrToEstadoOperacao(bool& ok, std::string_view s);
};

// The back-end that carries one command to the device; the component makes one by its model. This
// base knows no device: its commands and LoadDLLFunctions raise EVUDaSATErro "Procedure: <name>
// não implementada para o SAT: <model>". It also holds the vendor library the library back-ends
// bind. Text arguments and answers are the library's 8-bit texts.
class TVUDaSATClass {
 public:
  // Raises EVUDaSATErro "Essa Classe deve ser instanciada por TVUDaSAT" without an owner.
  explicit TVUDaSATClass(TVUDaSAT* AOwner);
  virtual ~TVUDaSATClass();
  TVUDaSATClass(const TVUDaSATClass&) = delete;
  TVUDaSATClass& operator=(const TVUDaSATClass&) = delete;

  virtual std::string GetModeloStr() { return fpModeloStr; }
  virtual void LoadDLLFunctions();
  // Unloads the library (when loaded).
  virtual void LiberarDLL();
  // Binds one export of the owner's NomeDLL into FuncPtr (nothing when already bound). Raises
  // EVUDaSATErro "Arquivo não encontrado: <path>" when NomeDLL names a folder and the file is not
  // there, "Erro ao carregar a função: <name> na Biblioteca: <path>" when the library does not
  // load or lacks the export (FuncPtr then null).
  virtual void CarregarFuncaoDLL(const std::string& FuncName, void*& FuncPtr);
  virtual void Inicializar() { LoadDLLFunctions(); }
  virtual void DesInicializar() { LiberarDLL(); }

  virtual std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
  virtual std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
  virtual std::string AtualizarSoftwareSAT();
  virtual std::string BloquearSAT();
  virtual std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
  virtual std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
  virtual std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao);
  virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  virtual std::string ConsultarSAT();
  virtual std::string ConsultarStatusOperacional();
  virtual std::string DesbloquearSAT();
  virtual std::string EnviarDadosVenda(const std::string& dadosVenda);
  virtual std::string ExtrairLogs();
  virtual std::string TesteFimAFim(const std::string& dadosVenda);
  virtual std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                             const std::string& novoCodigo);

 protected:
  // The owner's settings, asked anew on each use.
  const std::string& NomeDLL() const;
  std::string codigoDeAtivacao() const;
  int numeroSessao() const;
  TVUDaSAT& Owner() const { return owner_; }
  // Raises the not-implemented error for the operation.
  [[noreturn]] void ErroNaoImplementado(const std::string& operacao);

  std::string fpModeloStr = "Não Definido";

 private:
  TVUDaSAT& owner_;
  platform::satlib::TBibliotecaSAT biblioteca_;
};

}  // namespace edoc::sat
