/*
 * Drives one SOAP call from Executar through virtual steps that share the FP fields. The request
 * goes from FPDadosMsg into FPEnvelopeSoap, and EnviarDados leaves the raw answer in FPRetornoWS;
 * FPRetWS is only cleared, checked and saved here, so filling it is left to a service's
 * TratarResposta. InicializarServico must run first, because the envelope uses FPServico and the
 * transmission uses FPURL and FPSoapAction. Errors sent through GerarException either leave as the
 * owner's exception or become FalhaTratada, which Executar turns into false.
 */
#include "edoc/frame/TDFeWebService.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfUtil.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Wait.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// A failure the log handler marked handled: the call stops and Executar returns false.
struct FalhaTratada {};

// Name parts of saved files keep only letters, digits and "-_."; anything else (separators
// included) becomes "_", so a name taken from an answer can never leave its folder.
std::string NomeSeguro(const std::string& nome) {
  std::string r;
  // The unsigned type matters: isalnum is undefined for negative values, which a plain char can
  // give for the bytes of accented UTF-8 letters.
  for (unsigned char c : nome)
    r.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  return r;
}

}  // namespace

// The local static makes one handler shared by every service object. It is returned by reference
// so that assigning to the result installs it, and it may be empty, so test it before calling, as
// FazerLog does.
std::function<void(const std::string&)>& TDFeWebService::MostrarMensagem() {
  static std::function<void(const std::string&)> f;
  return f;
}

// Keeps references to the owner and its settings, so both must outlive this object.
TDFeWebService::TDFeWebService(TROReVIz& AOwner)
    : FPDFeOwner(AOwner), FPConfiguracoes(AOwner.Configuracoes()) {
  FPSoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
  // A service class calls its own Clear from its constructor for its defaults.
  TDFeWebService::Clear();
}

// typeid on the object gives the concrete class, so the messages name the service and not this
// base. The qualified name is cut after its last "::": "edoc::frame::TDFeWebService" gives
// "TDFeWebService". If demangling fails, the raw type name is used.
std::string TDFeWebService::NomeClasse() const {
  const char* bruto = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(bruto, nullptr, nullptr, &status), std::free);
  std::string r = status == 0 && nome ? nome.get() : bruto;
  const auto p = r.rfind("::");
  return p == std::string::npos ? r : r.substr(p + 2);
}

// Resets what belongs to one exchange. The address, service, action and envelope stay as they are,
// since later steps of Executar assign them again.
void TDFeWebService::Clear() {
  FPDadosMsg.clear();
  FPRetornoWS.clear();
  FPRetWS.clear();
  FPMsg.clear();
  if (FPDFeOwner.Integrador()) FPDFeOwner.Integrador()->Clear();
}

void TDFeWebService::FazerLog(const std::string& Msg, bool Exibir) {
  if (Msg.empty()) return;
  bool tratado = false;
  FPDFeOwner.FazerLog(Msg, tratado);
  // The operator sees the text only if the log handler did not mark it handled, the caller asked
  // for display, the settings allow it and a handler is installed.
  if (!tratado && Exibir && FPConfiguracoes.WebServices().Visualizar() && MostrarMensagem()) MostrarMensagem()(Msg);
}

// Does not return to its caller: either the owner throws, or FalhaTratada does. Callers such as
// InicializarServico have no return after it, so an override must keep this or they would go on
// with empty values.
void TDFeWebService::GerarException(const std::string& Msg, const std::exception* E) {
  FPDFeOwner.GerarException(Msg, E);
  // Handled by the log handler: the call still stops here.
  throw FalhaTratada{};
}

void TDFeWebService::InicializarServico() {
  Clear();
  DefinirURL();
  if (FPURL.empty()) GerarException("URL não definida para: " + NomeClasse());
  DefinirServicoEAction();
  if (FPServico.empty()) GerarException("Servico não definido para: " + NomeClasse());
  if (FPSoapAction.empty()) GerarException("SoapAction não definido para: " + NomeClasse());
  // An empty action is rejected above as undefined, so a service that really needs an empty one
  // sets "*". It must be turned into empty only after that check.
  if (FPSoapAction == "*") FPSoapAction.clear();
}

// Like the base steps for the address, the request, the reply and the data version, this only
// raises, so a service must override each of them that its call reaches.
void TDFeWebService::DefinirServicoEAction() {
  FPServico.clear();
  FPSoapAction.clear();
  GerarException("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirURL() { GerarException("DefinirURL não implementado para: " + NomeClasse()); }

void TDFeWebService::DefinirDadosMsg() {
  FPDadosMsg.clear();
  GerarException("DefinirDadosMsg não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirDadosIntegrador() {
  TROReVIzIntegrador* integrador = FPDFeOwner.Integrador();
  if (!integrador) return;
  // Clearing comes first so that no parameter of an earlier call remains. EnviarDados later adds
  // "dados" without clearing, which keeps these two alongside it.
  integrador->Clear();
  integrador->SetParametro("versaoDados", FPVersaoServico);
  integrador->SetParametro("cUF", std::to_string(FPConfiguracoes.WebServices().UFCodigo()));
}

void TDFeWebService::DefinirEnvelopeSoap() {
  // Ends with the bracket that closes the start tag, so it must directly follow an element name.
  // Header and body elements both take FPServico as their namespace.
  const std::string xmlns = " xmlns=\"" + FPServico + "\">";
  std::string texto = "<" + FPSoapVersion + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
  // An empty FPHeaderElement drops the whole SOAP header, and GerarCabecalhoSoap is then not
  // called.
  if (!FPHeaderElement.empty()) {
    texto += "<" + FPSoapVersion + ":Header><" + FPHeaderElement + xmlns + GerarCabecalhoSoap() + "</" +
             FPHeaderElement + "></" + FPSoapVersion + ":Header>";
  }
  // FPDadosMsg is inserted unescaped, so it must already be a well-formed XML fragment without an
  // XML declaration.
  texto += "<" + FPSoapVersion + ":Body><" + FPBodyElement + xmlns + FPDadosMsg + "</" + FPBodyElement + "></" +
           FPSoapVersion + ":Body></" + FPSoapVersion + ":Envelope>";
  FPEnvelopeSoap = texto;
}

void TDFeWebService::SalvarArquivos(const std::string& arq, const std::string& xml, const std::string& envelope,
                                    bool xmlUTF8, bool envelopeUTF8) {
  const bool salvarXml = FPConfiguracoes.Geral().Salvar();
  const bool salvarSoap = FPConfiguracoes.WebServices().Salvar();
  if (!salvarXml && !salvarSoap) return;
  const std::string nome = NomeSeguro(arq);
  const std::string pasta = FPConfiguracoes.Arquivos().PathSalvar();
  // Two calls within one second would share a time stamp: the later one takes a counter
  // rather than overwrite the earlier copies.
  std::string prefixo = GerarPrefixoArquivo();
  const std::string base = prefixo;
  // Both names are tested, even when just one file will be saved, so that the pair shares one
  // prefix. If P is taken, the next ones tried are P_2, then P_3. The folder is joined without a
  // separator, so PathSalvar has to end with one.
  for (int n = 2; rtl::FileExists(pasta + prefixo + "-" + nome + ".xml") ||
                  rtl::FileExists(pasta + prefixo + "-" + nome + "-soap.xml");
       ++n) {
    prefixo = base + "_" + std::to_string(n);
  }
  prefixo = NomeSeguro(prefixo);
  if (salvarXml) FPDFeOwner.Gravar(prefixo + "-" + nome + ".xml", xml, pasta, xmlUTF8);
  if (salvarSoap) FPDFeOwner.Gravar(prefixo + "-" + nome + "-soap.xml", envelope, pasta, envelopeUTF8);
}

// Runs before EnviarDados, so the request is on disk even when the transmission fails. The
// envelope saved is the one before the UTF-8 conversion made there. An empty FPArqEnv turns the
// saving off.
void TDFeWebService::SalvarEnvio() {
  if (FPArqEnv.empty()) return;
  SalvarArquivos(FPArqEnv, FPDadosMsg, FPEnvelopeSoap, XmlEstaAssinado(FPDadosMsg), XmlEstaAssinado(FPEnvelopeSoap));
}

void TDFeWebService::SalvarResposta() {
  if (FPArqResp.empty()) return;
  SalvarArquivos(FPArqResp, FPRetWS, FPRetornoWS, true, true);
}

// Sends the envelope through the first channel present: the OnTransmit handler, then the
// Integrador, then the SSL service. On success the answer is in FPRetornoWS; FPRetWS stays empty
// for TratarResposta.
void TDFeWebService::EnviarDados() {
  FPRetWS.clear();
  FPRetornoWS.clear();
  platform::dfe::TDFeSSL& ssl = FPDFeOwner.SSL();

  const auto& cert = FPConfiguracoes.Certificados();
  // Checked only when a certificate is configured and the settings ask for it. It stands before
  // the retry loop, so an expired certificate is reported at once and the error handler is not
  // consulted.
  if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
      cert.VerificarValidade()) {
    const rtl::TDateTime venc = ssl.CertDataVenc();
    if (venc < rtl::Now())
      throw EROReVIzException("Data de Validade do Certificado já expirou: " + rtl::FormatDateTime("dd/mm/yyyy", venc));
  }

  // An empty MIME type counts as XML. A signed envelope is left alone, because changing signed
  // bytes would invalidate the signature.
  if ((FPMimeType.empty() || rtl::LowerCase(FPMimeType).find("xml") != std::string::npos) &&
      !XmlEstaAssinado(FPEnvelopeSoap)) {
    FPEnvelopeSoap = ConverteXMLParaUTF8(FPEnvelopeSoap);
  }

  // The retry handler is asked at most Tentativas times; then the failure stands.
  const int maxTentativas = FPConfiguracoes.WebServices().Tentativas();
  // With Tentativas at 3, failures of attempts 1 and 2 may be repeated and the third is final;
  // with 0 or 1 there is a single send. The flags are declared inside the loop so that an answer
  // given for one failure does not carry over to the next.
  for (int tentativa = 1;; ++tentativa) {
    bool retentar = false;
    bool tratado = false;
    FPRetWS.clear();
    FPRetornoWS.clear();
    int httpCode = 0;
    int codigoInterno = 0;
    try {
      if (FPDFeOwner.OnTransmit) {
        FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS, httpCode, codigoInterno);
        // The handler reports failure through a non-zero codigoInterno; httpCode alone does not
        // stop the call.
        if (codigoInterno != 0) throw EROReVIzException("Erro ao Transmitir");
      } else if (TROReVIzIntegrador* integrador = FPDFeOwner.Integrador()) {
        // The exact UTF-8 bytes that would go on the wire.
        integrador->SetParametro("dados", platform::dfe::EncodeBase64(FPEnvelopeSoap));
        integrador->Enviar(true);
        const std::vector<std::string> respostas = integrador->Respostas();
        // Three to five fields carry an error text in the third; the reply is the seventh. Two or
        // six fields carry neither.
        if (respostas.size() < 3 || respostas.size() == 6) throw EROReVIzException("Resposta do Integrador inválida");
        if (respostas.size() < 6) throw EROReVIzException(respostas[2]);
        const std::string& resposta = respostas[6];
        FPRetornoWS = platform::dfe::Base64Valido(resposta) ? platform::dfe::DecodeBase64(resposta) : resposta;
      } else {
        try {
          FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader);
        } catch (...) {
          // The codes are read before rethrowing because the outer handler passes them to
          // OnTransmitError.
          httpCode = ssl.HTTPResultCode();
          codigoInterno = ssl.InternalErrorCode();
          throw;
        }
        httpCode = ssl.HTTPResultCode();
        codigoInterno = ssl.InternalErrorCode();
      }
    } catch (const platform::rtl::EWaitCancelled&) {
      throw;  // the operator's cancel is never sent again
    } catch (const std::exception&) {
      if (FPDFeOwner.OnTransmitError)
        FPDFeOwner.OnTransmitError(httpCode, codigoInterno, FPURL, FPEnvelopeSoap, FPSoapAction, retentar, tratado);
      if (retentar && tentativa < maxTentativas) continue;
      // A handled failure returns normally with an empty answer, so Executar still calls
      // TratarResposta, which must cope with that. When a retry was requested but none is left,
      // the error is thrown even if marked handled.
      if (!retentar && tratado) {
        FPRetornoWS.clear();
        return;
      }
      throw;
    }
    return;
  }
}

bool TDFeWebService::TratarResposta() {
  GerarException("TratarResposta não implementado para: " + NomeClasse());
  return false;
}

void TDFeWebService::FinalizarServico() {}

// Tests FPRetWS, so it makes sense only after the reply has been extracted. The raw answer, if
// there is one, is added to the message on its own line.
void TDFeWebService::VerificarSemResposta() {
  if (!FPRetWS.empty()) return;
  throw EROReVIzException("Erro ao obter resposta do webservice." +
                          (FPRetornoWS.empty() ? std::string() : "\r\n" + FPRetornoWS));
}

std::string TDFeWebService::GerarPrefixoServico() { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarXML(const std::string& AXML, const std::string& docElement, const std::string& infElement,
                                const std::string& MsgErro, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature) {
  std::string erro;
  try {
    // Assigned only once signing has succeeded, so a failure leaves the previous FPDadosMsg in
    // place.
    FPDadosMsg =
        FPDFeOwner.SSL().Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, "");
    return;
  } catch (const std::exception& e) {
    erro = MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what();
  }
  GerarException(erro);
}

std::string TDFeWebService::GerarMsgLog() { return {}; }
std::string TDFeWebService::GerarMsgErro(const std::exception&) { return {}; }
std::string TDFeWebService::GerarCabecalhoSoap() { return GerarUFSoap() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
  GerarException("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
  return {};
}

std::string TDFeWebService::GerarUFSoap() {
  return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::GerarPrefixoArquivo() { return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()); }

void TDFeWebService::AjustarOpcoes(TGeradorOpcoes& Opcoes) {
  const auto& geral = FPConfiguracoes.Geral();
  Opcoes.FormatoAlerta = geral.FormatoAlerta();
  Opcoes.RetirarAcentos = geral.RetirarAcentos();
  Opcoes.RetirarEspacos = geral.RetirarEspacos();
  Opcoes.IdentarXML = geral.IdentarXML();
  Opcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha();
  // Stores a pointer and not a copy, so the settings must outlive the options.
  Opcoes.TimeZoneConf = &FPConfiguracoes.WebServices().TimeZoneConf();
}

bool TDFeWebService::Executar() {
  FazerLog("Inicio " + NomeClasse(), false);
  try {
    InicializarServico();
  } catch (const FalhaTratada&) {
    // FinalizarServico is skipped here, as it is for exceptions from InicializarServico; once that
    // step has passed, every way out runs it once.
    return false;
  }
  bool resultado = false;
  try {
    DefinirDadosMsg();
    if (FPDFeOwner.Integrador()) DefinirDadosIntegrador();
    DefinirEnvelopeSoap();
    SalvarEnvio();
    try {
      EnviarDados();
      try {
        resultado = TratarResposta();
      } catch (...) {
        // Log and reply files are written for a failed reading too, so that the answer behind the
        // error is kept; then the error goes on to the outer handler.
        FazerLog(GerarMsgLog(), true);
        SalvarResposta();
        throw;
      }
      FazerLog(GerarMsgLog(), true);
      SalvarResposta();
    } catch (const std::exception& e) {
      resultado = false;
      // FalhaTratada does not derive from std::exception, so one raised while sending or reading
      // passes this handler by and is not reported a second time.
      GerarException(GerarMsgErro(e), &e);
    }
  } catch (const FalhaTratada&) {
    resultado = false;
  } catch (...) {
    FinalizarServico();
    throw;
  }
  FinalizarServico();
  return resultado;
}

}  // namespace edoc::frame
