/*
 * Carries out the NF-e calls: service status, sending a lot, asking for a lot's result, consulting
 * a key and sending a ready message. The classes fill in the steps of a common run: DefinirURL
 * settles version, address and layout, DefinirServicoEAction and DefinirDadosMsg rely on those
 * values, and TratarResposta reads the reply and decides the result. The lot and consult services
 * share the component's document collection and write the protocols they receive into it.
 * TWebServices::Envia joins the steps of a sending: lot, then receipt, or a consult by key when
 * the lot left without an answer.
 */
#include "edoc/nfe-services/NFeWebServices.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeAdministrarCSC.h"
#include "edoc/nfe-services/NFeConsultaCadastro.h"
#include "edoc/nfe-services/NFeDistribuicaoDFe.h"
#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "edoc/nfe-services/NFeWebServicesUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/GZip.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::ApenasDigitos;
using nfe::EDUZaZIvException;
using servicos::Alertas;
using servicos::DataHoraLog;
using servicos::Preencher;
using servicos::SemDeclaracao;

namespace {

// Host of the shared virtual authoriser (the SVRS sections of the services list).
constexpr const char* kHostSVRS = "svrs.rs.gov.br";
// In bytes: 500 * 1024 = 512000.
constexpr std::size_t kTamanhoMaximoLote = 512000;

// Finds a document by the digits of its key, so a key written with a prefix still matches. The
// first match wins, and nullptr means that the answer speaks of a document outside the collection,
// which callers must handle.
NotaFiscal* NotaPelaChave(TNotasFiscais& notas, const std::string& chave) {
  const std::string digitos = ApenasDigitos(chave);
  for (int i = 0; i < notas.Count(); ++i)
    if (notas.Items(i)->NumID() == digitos) return notas.Items(i);
  return nullptr;
}

// The offset the authority wrote the receipt time of a protocol text with; empty when it wrote none.
std::string FusoDoRecebimento(const std::string& xmlProt) {
  const std::size_t ini = xmlProt.find("<dhRecbto>");
  if (ini == std::string::npos) return {};
  // Skips the 10 characters of "<dhRecbto>". The search is for the plain tag, so it depends on the
  // readers having removed the namespace prefix from the protocol text.
  const std::size_t de = ini + 10;
  const std::size_t fim = xmlProt.find("</dhRecbto>", de);
  return fim == std::string::npos ? std::string() : frame::FusoDoTexto(std::string_view(xmlProt).substr(de, fim - de));
}

void Pausar(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// ---- TNFeWebService ----

TNFeWebService::TNFeWebService(TDUZaZIv& AOwner)
    : frame::TDFeWebService(AOwner), FPDUZaZIv(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes()) {
  FPLayout = TLayOut::LayNfeStatusServico;
}

void TNFeWebService::Clear() {
  // Leaves the status idle and the layout alone, so the Clear of a derived service calls this
  // first and sets its own FPStatus, FPLayout and file names afterwards.
  frame::TDFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stIdle;
  FPDUZaZIv.SSL().SetUseCertificateHTTP(true);
}

TdfVersaoDF TNFeWebService::VersaoDoServico() const { return FPConfiguracoesNFe.Geral().VersaoDF(); }

// Tells the model from the key, 55 for NF-e and 65 for NFC-e. An empty key or another model falls
// back to the configured one, so a consult can differ from the configuration.
TdfModeloDF TNFeWebService::ModeloPelaChave(const std::string& chave) const {
  const std::string c = rtl::Trim(chave);
  const std::string modelo = c.empty() ? std::string() : frame::ModeloDaChave(c);
  if (modelo == "55") return TdfModeloDF::moNFe;
  if (modelo == "65") return TdfModeloDF::moNFCe;
  return FPConfiguracoesNFe.Geral().ModeloDF();
}

void TNFeWebService::InicializarServico() {
  frame::TDFeWebService::InicializarServico();
  // Transport and SOAP header are remembered before this call changes them. RestaurarTransporte
  // puts both back, so the two methods must stay paired, or a later call would start with the
  // settings of this one.
  sslTypeSalvo_ = FPDUZaZIv.SSL().SSLType();
  headerElementSalvo_ = FPHeaderElement;
  // Layout 4.00 envelopes carry no SOAP header.
  if (VersaoDoServico() > TdfVersaoDF::ve310) FPHeaderElement.clear();
  FPDUZaZIv.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
  // The four texts are emptied before the lookup, so that an entry missing from the services list
  // stays empty. DefinirServicoEAction tests for that and fills in its default names; a value left
  // from an earlier call would pass as a listed one.
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  double versao = 0;
  FPDUZaZIv.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

void TNFeWebService::DefinirURLDaSecao(const std::string& prefixoModelo, const std::string& uf) {
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  // Enters the lookup with the configured version and is read again after it, so FPVersaoServico
  // follows what the lookup left in it, not the configuration directly.
  double versao = nfe::VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF());
  FPDUZaZIv.LerServicoDeParams(prefixoModelo, uf, FPConfiguracoesNFe.WebServices().Ambiente(),
                               nfe::LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

void TNFeWebService::DefinirDadosIntegrador() {
  frame::TDFeWebService::DefinirDadosIntegrador();
  // The component is the model ("NFE" / "NFCE").
  if (auto* i = FPDUZaZIv.Integrador())
    i->SetNomeComponente(rtl::UpperCase(nfe::ModeloDFToPrefixo(FPConfiguracoesNFe.Geral().ModeloDF())));
}

void TNFeWebService::MetodoIntegrador(const char* nome) {
  if (auto* i = FPDUZaZIv.Integrador())
    i->SetNomeMetodo(nome, FPConfiguracoesNFe.WebServices().Ambiente() == frame::TdfTipoAmbiente::taHomologacao);
}

void TNFeWebService::EnviarDados() {
  frame::TROReVIzIntegrador* integrador = FPDUZaZIv.Integrador();
  // With no integrator linked, or for a model other than NF-e, the inherited sending already takes
  // the right way and the link needs no change.
  if (!integrador || FPConfiguracoesNFe.Geral().ModeloDF() != TdfModeloDF::moNFe) {
    frame::TDFeWebService::EnviarDados();
    return;
  }
  // An NF-e (55) always goes through the transport service; the link comes back in any case.
  FPDUZaZIv.SetIntegrador(nullptr);
  try {
    frame::TDFeWebService::EnviarDados();
  } catch (...) {
    // Put back on failure as well: otherwise a single failed NF-e sending would leave the
    // component without its integrator for the following calls.
    FPDUZaZIv.SetIntegrador(integrador);
    throw;
  }
  FPDUZaZIv.SetIntegrador(integrador);
}

// Undoes the changes to transport and header made during a call. It is kept apart from the status
// change so that a service that polls can restore between queries without showing as idle.
void TNFeWebService::RestaurarTransporte() {
  FPDUZaZIv.SSL().SetSSLType(sslTypeSalvo_);
  FPHeaderElement = headerElementSalvo_;
}

void TNFeWebService::FinalizarServico() {
  RestaurarTransporte();
  FPDUZaZIv.SetStatus(TStatusDUZaZIv::stIdle);
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
  // Covers a call whose URL step left the version empty; the value found is kept in
  // FPVersaoServico for later use.
  if (FPVersaoServico.empty()) FPVersaoServico = FPDUZaZIv.LerVersaoDeParams(FPLayout);
  return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

// Cuts the authority's message out of the SOAP reply into FPRetWS. The names are tried in the
// given order and the first one with content wins; if none has any, the message's own root is
// looked for by the name in the last parameter. FPRetWS stays empty when nothing is found, and
// callers follow with VerificarSemResposta to treat that case.
void TNFeWebService::ExtrairRetWS(std::initializer_list<const char*> elementos, std::string_view resultado) {
  // Emptied first, so that no early return can leave the message of an earlier call behind as if
  // it were this answer.
  FPRetWS.clear();
  std::unique_ptr<platform::dfe::XmlDocumento> doc;
  try {
    // Bytes that are not UTF-8 are taken as Windows-1252, as every text from outside.
    doc = std::make_unique<platform::dfe::XmlDocumento>(
        rtl::IsValidUtf8(FPRetornoWS) ? FPRetornoWS : rtl::Win1252ToUtf8(FPRetornoWS));
  } catch (const platform::dfe::EDFeXmlException&) {
    return;  // not XML: no answer
  }
  for (std::string_view nome : elementos) {
    // Names are compared without their prefix and without regard to case.
    if (const auto p = nome.rfind(':'); p != std::string_view::npos) nome.remove_prefix(p + 1);
    // The document's root may itself be the wanted element, so it is compared before its
    // descendants are searched. With "soap:Body" the name compared is "body".
    platform::dfe::XmlElemento resultado = doc->Raiz();
    if (rtl::LowerCase(resultado.Nome()) != rtl::LowerCase(nome)) resultado = resultado.Procurar(nome, true);
    if (!resultado) continue;
    // The message is the result's element (with the namespaces it needs), or its text when the
    // authority sent it escaped.
    for (const auto& filho : resultado.Filhos()) FPRetWS += filho.Xml(true);
    // Reached with an empty message when the element has no child elements. An element that holds
    // neither children nor text lets the loop go on to the next name.
    if (FPRetWS.empty()) FPRetWS = rtl::Trim(resultado.Texto());
    if (!FPRetWS.empty()) return;
  }
  // Outside the loop this name is the parameter again, not the element. A caller that gave no root
  // name, as the generic sender does, gets no further search.
  if (resultado.empty()) return;
  platform::dfe::XmlElemento ret = doc->Raiz();
  if (!ret.TemNome(resultado, true)) ret = ret.Procurar(resultado, true);
  if (ret) FPRetWS = ret.Xml(true);
}

std::string TNFeWebService::RetWSParaLeitura() const {
  // Some authorities answer with the message escaped as text.
  if (FPRetWS.compare(0, 4, "&lt;") == 0) return frame::ReverterTextoXML(FPRetWS);
  return FPRetWS;
}

// Compares the digest confirmed by the authority with that of the loaded document. Nothing is
// compared when the setting is off or one side has no digest. Callers run it before they write the
// protocol into procNFe, so a mismatch raises while the record of that document is still as it
// was.
void TNFeWebService::ConferirDigest(NotaFiscal& nota, const std::string& digVal) {
  if (!FPConfiguracoesNFe.Geral().ValidarDigest() || digVal.empty()) return;
  const std::string& doc = nota.NFe().signature.DigestValue;
  if (!doc.empty() && rtl::UpperCase(doc) != rtl::UpperCase(digVal))
    throw EDUZaZIvException("DigestValue do documento " + nota.NumID() + " não confere.");
}

// Writes the processed text to disk, so callers must have filled procNFe and called SetXMLOriginal
// before. A document can end up in two places: the file it was loaded from is overwritten, and a
// second one is written when the calculated name differs.
void TNFeWebService::SalvarNotaProcessada(NotaFiscal& nota) {
  const auto& arquivos = FPConfiguracoesNFe.Arquivos();
  if (!arquivos.Salvar()) return;
  if (arquivos.SalvarApenasNFeProcessadas() && !TDUZaZIv::CstatProcessado(nota.cStat())) return;
  std::string gravado;
  if (!nota.NomeArq().empty() && rtl::FileExists(nota.NomeArq())) {
    FPDUZaZIv.Gravar(nota.NomeArq(), nota.XMLOriginal(), "", true);
    gravado = nota.NomeArq();
  }
  // With no existing file gravado is empty, so the document is written under its calculated name.
  // When that name equals the file just overwritten, the second writing is skipped.
  if (nota.CalcularNomeArquivoCompleto() != gravado) nota.GravarXML();
}

// ---- TNFeStatusServico ----

void TNFeStatusServico::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeStatusServico;
  FPLayout = TLayOut::LayNfeStatusServico;
  FPArqEnv = "ped-sta";
  FPArqResp = "sta";
  versao_.clear();
  verAplic_.clear();
  xMotivo_.clear();
  xObs_.clear();
  cStat_ = 0;
  TMed_ = 0;
  dhRecbto_ = 0;
  dhRetorno_ = 0;
  tpAmb_ = FPConfiguracoesNFe.WebServices().Ambiente();
  cUF_ = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
  const auto& geral = FPConfiguracoesNFe.Geral();
  const std::string prefixo = GerarPrefixoServico();
  if (geral.VersaoDF() < TdfVersaoDF::ve400) {
    // State 29 (Bahia) with layout 3.10, model 55 and normal emission uses the service name
    // without the "2" and an action that carries the operation. The other cases below 4.00 use the
    // common pair.
    if (FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF() == TdfModeloDF::moNFe &&
        geral.VersaoDF() == TdfVersaoDF::ve310 && geral.FormaEmissao() == frame::TdfTipoEmissao::teNormal) {
      FPServico = prefixo + "NfeStatusServico";
      FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
      FPServico = prefixo + "NfeStatusServico2";
      FPSoapAction = FPServico;
    }
    return;
  }
  // From 4.00 on the names of the services list have priority, and these defaults fill what it
  // left empty. Below 4.00 the names above replace the listed ones.
  if (FPServico.empty()) FPServico = prefixo + "NFeStatusServico4";
  if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
}

void TNFeStatusServico::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  if (auto* i = FPDUZaZIv.Integrador()) i->SetParametro("versaoDados", nfe::VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF()));
  MetodoIntegrador("NfeStatusServico2Soap12");
}

void TNFeStatusServico::DefinirDadosMsg() {
  // Uses FPVersaoServico, so DefinirURL must have run before. The empty tag gives the root
  // consStatServ, and true asks for cUF in the message.
  TConsStatServ cons(FPVersaoServico, AtributoNameSpaceNFe(), "", true);
  cons.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  cons.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  AjustarOpcoes(cons.Gerador().Opcoes);
  if (!cons.GerarXML()) Falhar("Erro ao gerar o pedido de status:\r\n" + Alertas(cons.Gerador()));
  FPDadosMsg = cons.Gerador().ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
  ExtrairRetWS({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"}, "retConsStatServ");
  VerificarSemResposta();
  TRetConsStatServ ret("");
  ret.Leitor().Arquivo = RetWSParaLeitura();
  // The result is not tested: a text that is not a status answer leaves cStat at 0, which makes
  // this method return false at its end.
  ret.LerXml();
  versao_ = ret.versao;
  tpAmb_ = ret.tpAmb;
  verAplic_ = ret.verAplic;
  cStat_ = ret.cStat;
  xMotivo_ = ret.xMotivo;
  cUF_ = ret.cUF;
  dhRecbto_ = ret.dhRecbto;
  // The shared authoriser has been seen answering an hour ahead outside summer time.
  if (FPURL.find(kHostSVRS) != std::string::npos && ret.dhRecbto != 0 &&
      std::fabs(rtl::Now() - ret.dhRecbto) > 50.0 / (24 * 60) &&
      !frame::HorarioDeVeraoUF(frame::CodigoUFToSigla(ret.cUF), ret.dhRecbto)) {
    // Dates count in days, so 1.0 / 24 is one hour, and the limit above is 50 minutes. With the
    // local clock at 10:00 and an answer of 11:00 the difference is 60 minutes and 10:00 is
    // stored; at 10:40 the difference is 40 and the time stays as answered.
    dhRecbto_ = ret.dhRecbto - 1.0 / 24;
  }
  TMed_ = ret.tMed;
  dhRetorno_ = ret.dhRetorno;
  xObs_ = ret.xObs;
  FPMsg = xMotivo_ + "\r\n" + xObs_;
  // The average time is the authority's word: checked before it becomes milliseconds, so that
  // neither an overflow nor a huge value can hold the lot result for longer than the settings allow.
  auto& ws = FPConfiguracoesNFe.WebServices();
  if (ws.AjustaAguardaConsultaRet()) {
    // TMed_ is in seconds and the limit in milliseconds, so they are compared in whole seconds
    // before the multiplication. With a limit of 2500, a time of 2 gives 2000, while 3 is above
    // 2500 / 1000 = 2 and gives 2500. Zero or a negative time gives no wait.
    const int maximo = ws.AguardarConsultaRetMaximo();
    ws.SetAguardarConsultaRet(TMed_ <= 0 ? 0 : TMed_ > maximo / 1000 ? maximo : TMed_ * 1000);
  }
  return cStat_ == 107;
}

std::string TNFeStatusServico::GerarMsgLog() {
  return Preencher(
      "Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\nStatus Descrição: "
      "%s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\nRetorno: %s\r\nObservação: %s\r\n",
      {versao_, frame::TipoAmbienteToStr(tpAmb_), verAplic_, std::to_string(cStat_), xMotivo_,
       frame::CodigoUFToUF(cUF_), DataHoraLog(dhRecbto_), std::to_string(TMed_), DataHoraLog(dhRetorno_), xObs_});
}

std::string TNFeStatusServico::GerarMsgErro(const std::exception&) {
  return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- lots ----

void TNFeServicoLote::InicializarServico() {
  // The lot is sent in the layout of its first document. The configured version is used for an
  // empty lot, or when the document's version is not a known one. It is settled here because the
  // URL, the service names and the indSinc choice depend on it.
  FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF();
  if (FNotasFiscais.Count() > 0) {
    bool ok = false;
    const TdfVersaoDF v = nfe::DblToVersaoDF(ok, FNotasFiscais.Items(0)->NFe().infNFe.Versao());
    if (ok) FVersaoDF = v;
  }
  TNFeWebService::InicializarServico();
}

// Chooses the address for sending a lot or asking for its result. Model and state come from the
// first document, or from the configuration when there is none, so a lot is expected to hold
// documents of one model and one state.
void TNFeServicoLote::DefinirLoteURL(TLayOut autorizacao, TLayOut recepcao) {
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  const auto& conf = FPConfiguracoesNFe;
  TdfModeloDF modelo = conf.Geral().ModeloDF();
  int cUF = conf.WebServices().UFCodigo();
  if (FNotasFiscais.Count() > 0) {
    const nfe::TNFe& primeira = FNotasFiscais.Items(0)->NFe();
    bool ok = false;
    const TdfModeloDF m = nfe::StrToModeloDF(ok, std::to_string(primeira.Ide.modelo));
    if (ok) modelo = m;
    cUF = primeira.Ide.cUF;
  }
  // Every document of the lot, not only the first, must be of the configured environment.
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    if (FNotasFiscais.Items(i)->NFe().Ide.tpAmb != conf.WebServices().Ambiente())
      throw EDUZaZIvException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  }
  FTpAmb = conf.WebServices().Ambiente();
  double versao = nfe::VersaoDFToDbl(FVersaoDF);
  // The layout chosen here is read again later: DefinirServicoEAction picks the service names by
  // it, and DefinirDadosMsg of the sending uses it to decide about indSinc. DefinirURL therefore
  // has to run before both.
  FPLayout = TDUZaZIv::EhAutorizacao(FVersaoDF, modelo, cUF) ? autorizacao : recepcao;
  std::string uf = frame::CodigoUFToSigla(cUF);
  // Under virtual contingency the state's own service is not used: the section of the contingency
  // authoriser replaces the state taken from the document.
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCAN) uf = "SVC-AN";
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCRS) uf = "SVC-RS";
  FPDUZaZIv.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), uf, FTpAmb, nfe::LayOutToServico(FPLayout), versao,
                               FPURL, FPServico, FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

TNFeRecepcao::TNFeRecepcao(TDUZaZIv& AOwner, TNotasFiscais& notas) : TNFeServicoLote(AOwner, notas) {
  // Called by its qualified name in the constructor: while a base class is being constructed, a
  // virtual call does not reach this class, so the base could not have set these values.
  TNFeRecepcao::Clear();
}

// Prepares the object for another sending. Lot number, synchronous flag and zip flag are inputs
// and are not touched, which is why Envia may clear first and set them afterwards.
void TNFeRecepcao::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeRecepcao;
  FPLayout = TLayOut::LayNfeRecepcao;
  FPArqEnv = "env-lot";
  FPArqResp = "rec";
  FVersao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FRecibo.clear();
  FProtocolo.clear();
  FchNFe.clear();
  FcStat = 0;
  FTMed = 0;
  FdhRecbto = 0;
  // Envia uses this flag to tell a failure before the sending from one after it. A value left from
  // an earlier lot would start a consult for a lot that never left.
  FTransmitido = false;
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  // New reader objects, because the synchronous reader does not reset its protocol: an old one
  // could lend the previous lot's protocol to an answer that brings none.
  FNFeRetorno = std::make_unique<TretEnvNFe>();
  FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
}

std::string TNFeRecepcao::Recibo() const { return rtl::Trim(FRecibo); }

// Tells how the answer must be read, which can differ from what was asked: a synchronous request
// below layout 3.10 is still treated as asynchronous unless the configured model is NFC-e.
bool TNFeRecepcao::Assincrono() const {
  return !FSincrono ||
         (FPConfiguracoesNFe.Geral().ModeloDF() != TdfModeloDF::moNFCe && FVersaoDF < TdfVersaoDF::ve310);
}

void TNFeRecepcao::DefinirURL() { DefinirLoteURL(TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRecepcao); }

void TNFeRecepcao::DefinirServicoEAction() {
  const std::string prefixo = GerarPrefixoServico();
  // FPLayout was settled by DefinirURL. The two older forms replace the listed names, while the
  // 4.00 form fills in what the list left empty.
  if (FPLayout == TLayOut::LayNfeRecepcao) {
    FPServico = prefixo + "NfeRecepcao2";
    FPSoapAction = FPServico;
  } else if (FVersaoDF < TdfVersaoDF::ve400) {
    FPServico = prefixo + "NfeAutorizacao";
    FPSoapAction = FPServico;
  } else {
    if (FPServico.empty()) FPServico = prefixo + "NFeAutorizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeAutorizacaoLote";
  }
  if (FZipado) {
    // The suffix completes the operation's name. Below 4.00 an action ending in "NfeAutorizacao"
    // becomes "NfeAutorizacaoLoteZip"; from 4.00 on one ending in "nfeAutorizacaoLote" becomes
    // "nfeAutorizacaoLoteZIP".
    FPSoapAction += FVersaoDF < TdfVersaoDF::ve400 ? "LoteZip" : "ZIP";
    FPBodyElement = "nfeDadosMsgZip";
  } else {
    // Set in this branch too, since the object is reused: a plain lot sent after a zipped one
    // would otherwise go in the wrong element.
    FPBodyElement = "nfeDadosMsg";
  }
}

void TNFeRecepcao::DefinirDadosMsg() {
  // idLote is numeric in the layout, and the lot names the saved files.
  const std::string lote = rtl::Trim(FLote);
  if (lote.empty() || lote.size() > 15 || !frame::SoNumeros(lote)) Falhar("Número do lote inválido: \"" + FLote + "\"");

  std::string indSinc;
  // The element is left out for an older lot that goes to the reception service, unless the model
  // is NFC-e. When present it carries the flag as it was asked for.
  if (FPLayout == TLayOut::LayNfeAutorizacao || FPConfiguracoesNFe.Geral().ModeloDF() == TdfModeloDF::moNFCe ||
      FVersaoDF >= TdfVersaoDF::ve310)
    indSinc = std::string("<indSinc>") + (FSincrono ? "1" : "0") + "</indSinc>";

  std::string documentos;
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    const std::string_view nfe = FNotasFiscais.Items(i)->XMLNFeAssinada();
    // One document without signed text stops the whole lot here, before anything has been sent.
    if (nfe.empty()) Falhar("NF-e " + FNotasFiscais.Items(i)->NumID() + " sem XML assinado");
    documentos += nfe;
  }
  // The lot is joined as text around the signed documents as they stand. Passing them through a
  // writer again could change their bytes and break the signatures.
  FPDadosMsg = std::string("<enviNFe xmlns=\"") + kNameSpaceNFe + "\" versao=\"" + FPVersaoServico + "\"><idLote>" +
               lote + "</idLote>" + indSinc + documentos + "</enviNFe>";
  // The exact UTF-8 bytes of the lot, compressed, as Base64 text.
  if (FZipado) FPDadosMsg = platform::dfe::EncodeBase64(rtl::CompactaGZip(FPDadosMsg));
  // Measured on what will really travel: for a zipped lot that is the Base64 text, so a lot too
  // large in plain form may still fit. The size in the message is rounded down, so 563200 bytes
  // are shown as 550.
  if (FPDadosMsg.size() > kTamanhoMaximoLote)
    Falhar("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " + std::to_string(FPDadosMsg.size() / 1024) +
           " Kbytes");
  // A receipt of an earlier sending must not remain, because GerarPrefixoArquivo would then name
  // this lot's files after it.
  FRecibo.clear();
}

void TNFeRecepcao::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  frame::TROReVIzIntegrador* integrador = FPDUZaZIv.Integrador();
  if (!integrador) return;
  if (FNotasFiscais.Count() > 0) servicos::ParametrosNFCe(*integrador, FNotasFiscais.Items(0)->NFe());
  MetodoIntegrador("NfeAutorizacaoLote12");
}

void TNFeRecepcao::EnviarDados() {
  // Set before the sending, not after it: when the transport fails halfway the lot may already
  // have arrived, and Envia must then consult the keys instead of treating the lot as never sent.
  FTransmitido = true;
  TNFeWebService::EnviarDados();
}

// Reads the answer in one of two ways. An asynchronous answer yields just the receipt, and the
// documents are updated later by TNFeRetRecepcao. A synchronous one brings the protocol itself,
// which is matched to its document, checked, joined into the nfeProc and saved here.
bool TNFeRecepcao::TratarResposta() {
  ExtrairRetWS({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult", "nfeResultMsg",
                "nfeResultMsgZip", "nfeRecepcaoLote2Result"},
               "retEnviNFe");
  VerificarSemResposta();

  if (Assincrono()) {
    FNFeRetorno->Leitor().Arquivo = RetWSParaLeitura();
    if (!FNFeRetorno->LerXml()) throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
    FVersao = FNFeRetorno->versao;
    FTpAmb = FNFeRetorno->tpAmb;
    FverAplic = FNFeRetorno->verAplic;
    FcStat = FNFeRetorno->cStat;
    FxMotivo = FNFeRetorno->xMotivo;
    FdhRecbto = FNFeRetorno->infRec.dhRecbto;
    FTMed = FNFeRetorno->infRec.tMed;
    FcUF = FNFeRetorno->cUF;
    FPMsg = FxMotivo;
    FRecibo = FNFeRetorno->infRec.nRec;
    // True means that the lot was received (103), not that a document was authorised.
    return FcStat == 103;
  }

  // The synchronous answer (a retEnviNFe with the document's protocol, or a lot result) is read
  // as a consult answer, from its own root.
  TRetConsSitNFe& ret = *FNFeRetornoSincrono;
  ret.Leitor().Arquivo = RetWSParaLeitura();
  // The three roots are tried in turn. This works because a reading that does not find its root
  // leaves the fields untouched, so a failed attempt does not disturb the next one.
  if (!ret.LerXml("retEnviNFe") && !ret.LerXml("retConsReciNFe") && !ret.LerXml())
    throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
  FVersao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcUF = ret.cUF;
  FdhRecbto = ret.dhRecbto;
  FchNFe = ret.chNfe;
  FRecibo = ret.nRec;
  // The protocol's status and reason have priority over those of the lot: a lot answered with 104
  // whose document was refused must report the refusal, not the processing of the lot. Without a
  // protocol the lot's values remain.
  FcStat = ret.protNFe.cStat > 0 ? ret.protNFe.cStat : ret.cStat;
  FxMotivo = !ret.protNFe.xMotivo.empty() ? ret.protNFe.xMotivo : ret.xMotivo;
  FPMsg = FxMotivo;
  // Answered with a receipt: the reply is saved under it.
  FPArqResp = Recibo().empty() ? "pro-lot" : "pro-rec";

  // A lot answered with a receipt instead of a protocol (103) returns false here as well. Envia
  // recognises that case by cStat and Recibo and goes on to ask for the result.
  if (ret.cStat != 104 || !TDUZaZIv::CstatProcessado(ret.protNFe.cStat)) return false;

  NotaFiscal* nota = NotaPelaChave(FNotasFiscais, ret.protNFe.chNFe);
  if (!nota) {
    FPMsg = "Protocolo recebido para a chave " + ret.protNFe.chNFe + ", que não está no lote";
    return false;
  }
  FProtocolo = ret.protNFe.nProt;
  // Checked before the record is filled and the file saved, so a protocol for a different content
  // never reaches the document.
  ConferirDigest(*nota, ret.protNFe.digVal);

  nfe::TProcNFe& proc = nota->NFe().procNFe;
  proc.cStat = ret.protNFe.cStat;
  proc.tpAmb = ret.tpAmb;
  proc.verAplic = ret.verAplic;
  proc.chNFe = ret.protNFe.chNFe;
  proc.dhRecbto = ret.protNFe.dhRecbto;
  nota->NFe().Leitura.FusoRecbto = FusoDoRecebimento(ret.XMLprotNFe);
  proc.nProt = ret.protNFe.nProt;
  proc.Id = ret.protNFe.Id;
  proc.digVal = ret.protNFe.digVal;
  proc.xMotivo = ret.protNFe.xMotivo;
  proc.cMsg = ret.protNFe.cMsg;
  proc.xMsg = ret.protNFe.xMsg;

  nfe::TProcNFe escritor;
  // The nfeProc is made of the signed text without its XML declaration and the protocol as
  // received. A declaration in the middle of the joined document would make it malformed.
  escritor.XML_NFe = SemDeclaracao(nota->XMLAssinado());
  escritor.XML_prot = ret.XMLprotNFe;
  escritor.Versao = FPVersaoServico;
  AjustarOpcoes(escritor.Gerador().Opcoes);
  if (!escritor.GerarXML())
    throw EDUZaZIvException("Erro ao gerar o nfeProc da NF-e " + nota->NumID() + ":\r\n" + Alertas(escritor.Gerador()));
  // Comes before the saving, which writes XMLOriginal to disk; in the reverse order the file would
  // still hold the text without its protocol.
  nota->SetXMLOriginal(escritor.Gerador().ArquivoFormatoXML);
  SalvarNotaProcessada(*nota);
  // A denied document keeps its protocol and file, but the lot is not authorised.
  return TDUZaZIv::CstatConfirmada(proc.cStat);
}

std::string TNFeRecepcao::GerarMsgLog() {
  if (!Assincrono()) {
    return Preencher(
        "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: "
        "%s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: %s \r\n",
        {FVersao, frame::TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FxMotivo,
         frame::CodigoUFToUF(FcUF), DataHoraLog(FdhRecbto), FchNFe});
  }
  return Preencher(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s \r\nTempo Médio: %s \r\n",
      {FVersao, frame::TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FxMotivo,
       frame::CodigoUFToUF(FcUF), Recibo(), DataHoraLog(FdhRecbto), std::to_string(FTMed)});
}

std::string TNFeRecepcao::GerarMsgErro(const std::exception& E) {
  // A local check of the answer (digest, nfeProc) is no sign of a service down.
  if (dynamic_cast<const EDUZaZIvException*>(&E)) return "WebService Autorização de NF-e:";
  return "WebService Autorização de NF-e:\r\n- Inativo ou Inoperante tente novamente.";
}

std::string TNFeRecepcao::GerarPrefixoArquivo() {
  // Before the answer the receipt is empty, so the request is saved under the lot number. A
  // synchronous answer that brings a receipt is saved under its digits, matching the "pro-rec"
  // name chosen in TratarResposta.
  if (!Assincrono() && !Recibo().empty()) return ApenasDigitos(Recibo());
  return rtl::Trim(FLote);
}

// ---- receipts ----

std::string TNFeServicoRecibo::Recibo() const { return rtl::Trim(FRecibo); }

// Resets what an answer fills in. The receipt number is the input of the query and is kept, so the
// same receipt can be asked for again after a Clear.
void TNFeServicoRecibo::LimparResposta() {
  FVersao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FxMsg.clear();
  FcStat = 0;
  FcMsg = 0;
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeServicoRecibo::DefinirURL() { DefinirLoteURL(TLayOut::LayNfeRetAutorizacao, TLayOut::LayNfeRetRecepcao); }

void TNFeServicoRecibo::DefinirServicoEAction() {
  const std::string prefixo = GerarPrefixoServico();
  // Follows the layout that DefinirURL chose, with the same rule as the sending: older services
  // get fixed names, and 4.00 fills in what is missing from the list.
  if (FPLayout == TLayOut::LayNfeRetRecepcao) {
    FPServico = prefixo + "NfeRetRecepcao2";
    FPSoapAction = FPServico;
  } else if (FVersaoDF < TdfVersaoDF::ve400) {
    FPServico = prefixo + "NfeRetAutorizacao";
    FPSoapAction = FPServico;
  } else {
    if (FPServico.empty()) FPServico = prefixo + "NFeRetAutorizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRetAutorizacaoLote";
  }
}

void TNFeServicoRecibo::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  if (auto* i = FPDUZaZIv.Integrador()) i->SetParametro("versaoDados", nfe::VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF()));
  MetodoIntegrador("NfeRetAutorizacaoLote12");
}

void TNFeServicoRecibo::DefinirDadosMsg() {
  TConsReciDFe cons(FPVersaoServico, AtributoNameSpaceNFe(), "NFe");
  // FTpAmb was set by DefinirLoteURL, which also made sure that the loaded documents are of that
  // environment.
  cons.tpAmb = FTpAmb;
  cons.nRec = Recibo();
  AjustarOpcoes(cons.Gerador().Opcoes);
  if (!cons.GerarXML()) Falhar("Erro ao gerar a consulta do recibo:\r\n" + Alertas(cons.Gerador()));
  FPDadosMsg = cons.Gerador().ArquivoFormatoXML;
}

// Common reading of a receipt answer for both receipt services. It copies the lot's own status and
// leaves the protocols in FNFeRetorno, where TratarRecibo takes them. An unreadable text raises,
// so the callers' cStat tests run on an answer that was understood.
void TNFeServicoRecibo::LerResposta() {
  ExtrairRetWS({"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"}, "retConsReciNFe");
  VerificarSemResposta();
  FNFeRetorno->Leitor().Arquivo = RetWSParaLeitura();
  if (!FNFeRetorno->LerXML()) throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
  FVersao = FNFeRetorno->versao;
  FTpAmb = FNFeRetorno->tpAmb;
  FverAplic = FNFeRetorno->verAplic;
  FcStat = FNFeRetorno->cStat;
  FxMotivo = FNFeRetorno->xMotivo;
  FcUF = FNFeRetorno->cUF;
  FcMsg = FNFeRetorno->cMsg;
  FxMsg = FNFeRetorno->xMsg;
  FPMsg = FxMotivo;
}

std::string TNFeServicoRecibo::MsgLogRecibo(bool comMensagem) {
  std::string modelo =
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s \r\nStatus Código: %s \r\nStatus "
      "Descrição: %s \r\nUF: %s \r\n";
  // The two extra fields stand at the end of both the template and the value list, so the values
  // before them keep their places whether they are shown or not.
  if (comMensagem) modelo += "cMsg: %s \r\nxMsg: %s \r\n";
  return Preencher(modelo, {FNFeRetorno->versao, frame::TipoAmbienteToStr(FNFeRetorno->tpAmb), FNFeRetorno->verAplic,
                            FNFeRetorno->nRec, std::to_string(FNFeRetorno->cStat), FNFeRetorno->xMotivo,
                            frame::CodigoUFToUF(FNFeRetorno->cUF), std::to_string(FNFeRetorno->cMsg),
                            FNFeRetorno->xMsg});
}

TNFeRetRecepcao::TNFeRetRecepcao(TDUZaZIv& AOwner, TNotasFiscais& notas) : TNFeServicoRecibo(AOwner, notas) {
  TNFeRetRecepcao::Clear();
}

// Goes beyond its own fields: the protocol data of the documents named in the last answer is
// erased too. The loop must run before FNFeRetorno is replaced, since that object holds the list
// of keys.
void TNFeRetRecepcao::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeRetRecepcao;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  FPArqEnv = "ped-rec";
  FPArqResp = "pro-rec";
  LimparResposta();
  // The documents always reflect the latest answer.
  for (int i = 0; i < FNFeRetorno->ProtDFe.Count(); ++i) {
    NotaFiscal* nota = NotaPelaChave(FNotasFiscais, FNFeRetorno->ProtDFe.Items(i).chDFe);
    if (!nota) continue;
    nfe::TProcNFe& p = nota->NFe().procNFe;
    p.verAplic.clear();
    p.chNFe.clear();
    p.dhRecbto = 0;
    p.nProt.clear();
    p.digVal.clear();
    p.cStat = 0;
    p.xMotivo.clear();
    p.cMsg = 0;
    p.xMsg.clear();
  }
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

// Asks for the result until the lot leaves processing. Here the inherited Executar returns true
// while the lot is still in process, because TratarResposta of this class answers that question.
// The real result is worked out after the loop.
bool TNFeRetRecepcao::Executar() {
  FPDUZaZIv.SetStatus(TStatusDUZaZIv::stNFeRetRecepcao);
  const auto& ws = FPConfiguracoesNFe.WebServices();
  bool emProcessamento = false;
  try {
    Pausar(ws.AguardarConsultaRet());
    // Short or zero settings are raised to one second, so the queries never follow each other
    // without a pause.
    const int intervalo = ws.IntervaloTentativas() <= 1000 ? 1000 : ws.IntervaloTentativas();
    emProcessamento = frame::TDFeWebService::Executar();
    // The first query is not counted: with Tentativas at 5 there are at most six queries. A lot
    // still in process after the last one leaves cStat at 105, and the method returns false.
    for (int n = 0; emProcessamento && n < ws.Tentativas(); ++n) {
      Pausar(intervalo);
      emProcessamento = frame::TDFeWebService::Executar();
    }
  } catch (...) {
    FPDUZaZIv.SetStatus(TStatusDUZaZIv::stIdle);
    throw;
  }
  FPDUZaZIv.SetStatus(TStatusDUZaZIv::stIdle);
  // The test comes first for a reason: TratarRecibo replaces FcStat with the status of the first
  // protocol, after which 104 can no longer be relied on.
  return FcStat == 104 && TratarRecibo();
}

// Runs after a query of the loop, so it does not set the idle status; Executar does that once at
// the end, also when a query raises.
void TNFeRetRecepcao::FinalizarServico() { RestaurarTransporte(); }

bool TNFeRetRecepcao::TratarResposta() {
  LerResposta();
  // True means that another query is needed, not success. Executar depends on this reversed sense.
  return FcStat == 105;
}

// Shares the lot's protocols out among the documents, joins and saves the processed ones, and then
// sums up the whole collection. It returns true when at least one document is confirmed, so a
// caller that needs the state of a given document must look at the document itself.
bool TNFeRetRecepcao::TratarRecibo() {
  const TProtDFeCollection& prots = FNFeRetorno->ProtDFe;
  if (prots.Count() > 0) FPMsg = FxMotivo = prots.Items(0).xMotivo;
  for (int i = 0; i < prots.Count(); ++i) {
    const TProtDFeCollectionItem& prot = prots.Items(i);
    NotaFiscal* nota = NotaPelaChave(FNotasFiscais, prot.chDFe);
    if (!nota) continue;
    ConferirDigest(*nota, prot.digVal);
    nfe::TProcNFe& p = nota->NFe().procNFe;
    p.tpAmb = prot.tpAmb;
    p.verAplic = prot.verAplic;
    p.chNFe = prot.chDFe;
    p.dhRecbto = prot.dhRecbto;
    nota->NFe().Leitura.FusoRecbto = FusoDoRecebimento(prot.XMLprotDFe);
    p.nProt = prot.nProt;
    p.Id = prot.Id;
    p.digVal = prot.digVal;
    p.cStat = prot.cStat;
    p.xMotivo = prot.xMotivo;
    p.cMsg = prot.cMSg;
    p.xMsg = prot.xMsg;
    // A refused document keeps the answer's status and reason in its record, but gets no nfeProc
    // and no file.
    if (!TDUZaZIv::CstatProcessado(prot.cStat)) continue;
    nfe::TProcNFe escritor;
    escritor.XML_NFe = SemDeclaracao(nota->XMLAssinado());
    escritor.XML_prot = prot.XMLprotDFe;
    escritor.Versao = FPVersaoServico;
    AjustarOpcoes(escritor.Gerador().Opcoes);
    if (!escritor.GerarXML())
      throw EDUZaZIvException("Erro ao gerar o nfeProc da NF-e " + nota->NumID() + ":\r\n" +
                              Alertas(escritor.Gerador()));
    nota->SetXMLOriginal(escritor.Gerador().ArquivoFormatoXML);
    SalvarNotaProcessada(*nota);
  }

  bool algumaConfirmada = false;
  std::string naoConfirmadas;
  // Goes over the loaded documents rather than the protocols, so one that the answer did not
  // mention is listed as not confirmed too.
  for (int i = 0; i < FNotasFiscais.Count(); ++i) {
    NotaFiscal& n = *FNotasFiscais.Items(i);
    if (n.Confirmada()) {
      algumaConfirmada = true;
    } else {
      // A line holds number, status and reason: document 15 refused with 204 starts with
      // "15->204-", followed by its message.
      naoConfirmadas += std::to_string(n.NFe().Ide.nNF) + "->" + std::to_string(n.cStat()) + "-" + n.Msg() + "\r\n";
    }
  }
  if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
  // The service's own fields describe the first protocol, which is enough for a lot of one
  // document. From here on FcStat is a document's status and no longer the lot's.
  if (prots.Count() > 0) {
    FChaveNFe = prots.Items(0).chDFe;
    FProtocolo = prots.Items(0).nProt;
    FcStat = prots.Items(0).cStat;
  }
  return algumaConfirmada;
}

std::string TNFeRetRecepcao::GerarMsgLog() { return MsgLogRecibo(true); }

std::string TNFeRetRecepcao::GerarPrefixoArquivo() { return ApenasDigitos(Recibo()); }

TNFeRecibo::TNFeRecibo(TDUZaZIv& AOwner, TNotasFiscais& notas) : TNFeServicoRecibo(AOwner, notas) {
  TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeRecibo;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  FPArqEnv = "ped-rec";
  FPArqResp = "pro-rec";
  LimparResposta();
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

// Reads the lot's result for the caller and changes no document, unlike TNFeRetRecepcao. The
// loaded documents matter here just for choosing the address and version.
bool TNFeRecibo::TratarResposta() {
  LerResposta();
  return FcStat == 104;
}

std::string TNFeRecibo::GerarMsgLog() { return MsgLogRecibo(false); }

// ---- protocol consult ----

TNFeConsulta::TNFeConsulta(TDUZaZIv& AOwner, TNotasFiscais& notas) : TNFeWebService(AOwner), FNotasFiscais(notas) {
  TNFeConsulta::Clear();
}

// Resets what an answer fills in. The key and the wish to extract events are inputs and stay as
// they were set.
void TNFeConsulta::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeConsulta;
  FPLayout = TLayOut::LayNfeConsulta;
  FPArqEnv = "ped-sit";
  FPArqResp = "sit";
  FXMotivo.clear();
  FverAplic.clear();
  FProtocolo.clear();
  FDhRecbto = 0;
  FVersao.clear();
  FRetNFeDFe.clear();
  FcStat = 0;
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FprotNFe = nfe::TProcNFe();
  FretCancNFe = TRetCancNFe();
  FprocEventoNFe = TRetEventoNFeCollection();
}

// Keeps the digits of the key once they pass the check. An invalid key raises and leaves the
// previous one in place, so a caller that catches the error must not run the consult as if the new
// key had been taken.
void TNFeConsulta::SetNFeChave(const std::string& v) {
  if (v == FNFeChave) return;
  const std::string digitos = ApenasDigitos(v);
  if (!frame::ValidarChave(digitos)) throw EDUZaZIvException("Chave \"" + v + "\" inválida.");
  FNFeChave = digitos;
}

void TNFeConsulta::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  const auto& conf = FPConfiguracoesNFe;
  // The setter rejects invalid keys, so this catches the case in which none was set. It also
  // protects the reading of the first two digits below.
  if (FNFeChave.size() != 44) Falhar("Chave da NF-e não informada");
  const TdfModeloDF modelo = ModeloPelaChave(FNFeChave);
  // The first two digits of the key are the state's code: a key starting with 35 gives 35. The
  // consult therefore goes to the state that issued the document, whatever state is configured.
  FcUF = std::stoi(FNFeChave.substr(0, 2));
  double versao = nfe::VersaoDFToDbl(conf.Geral().VersaoDF());
  // With documents loaded the first one's environment decides; otherwise the configured one does.
  FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais.Items(0)->NFe().Ide.tpAmb : conf.WebServices().Ambiente();
  std::string uf = frame::CodigoUFToSigla(FcUF);
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCAN) uf = "SVC-AN";
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCRS) uf = "SVC-RS";
  FPDUZaZIv.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), uf, FTpAmb,
                               nfe::LayOutToServico(TLayOut::LayNfeConsulta), versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

void TNFeConsulta::DefinirServicoEAction() {
  const auto& geral = FPConfiguracoesNFe.Geral();
  const std::string prefixo = GerarPrefixoServico();
  if (geral.VersaoDF() < TdfVersaoDF::ve400) {
    // The same exception as in the status service, but state and model are those of the key, since
    // the consulted document may differ from the configuration.
    const bool bahia = FcUF == 29 && ModeloPelaChave(FNFeChave) == TdfModeloDF::moNFe &&
                       geral.VersaoDF() == TdfVersaoDF::ve310 &&
                       geral.FormaEmissao() == frame::TdfTipoEmissao::teNormal;
    FPServico = prefixo + (bahia ? "NfeConsulta" : "NfeConsulta2");
    FPSoapAction = FPServico;
    return;
  }
  if (FPServico.empty()) FPServico = prefixo + "NFeConsultaProtocolo4";
  if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeConsultaNF";
}

void TNFeConsulta::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  if (auto* i = FPDUZaZIv.Integrador()) i->SetParametro("versaoDados", nfe::VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF()));
  MetodoIntegrador("NfeConsulta2Soap12");
}

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe cons;
  cons.tpAmb = FTpAmb;
  cons.chNFe = FNFeChave;
  cons.Versao = FPVersaoServico;
  AjustarOpcoes(cons.Gerador().Opcoes);
  if (!cons.GerarXML()) Falhar("Erro ao gerar a consulta da NF-e:\r\n" + Alertas(cons.Gerador()));
  FPDadosMsg = cons.Gerador().ArquivoFormatoXML;
}

// Sends the state of the consulted key, set by DefinirURL, in the SOAP header.
std::string TNFeConsulta::GerarUFSoap() { return "<cUF>" + std::to_string(FcUF) + "</cUF>"; }

// Works out the document's situation from up to three sources, from weakest to strongest: its
// protocol, an old cancellation record and the cancellation events. It then updates the loaded
// document and saves the events if wanted. Protocol number, time and message come from the
// strongest source found.
bool TNFeConsulta::TratarResposta() {
  ExtrairRetWS({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"}, "retConsSitNFe");
  VerificarSemResposta();
  TRetConsSitNFe ret;
  ret.Leitor().Arquivo = RetWSParaLeitura();
  if (!ret.LerXml()) throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
  FVersao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FXMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FPMsg = FXMotivo;
  bool achou = false;
  if (ret.retCancNFe.cStat > 0) {
    FretCancNFe = ret.retCancNFe;
    FProtocolo = ret.retCancNFe.nProt;
    FDhRecbto = ret.retCancNFe.dhRecbto;
    achou = true;
  }
  FprotNFe = ret.protNFe;
  // Moved out, so ret no longer holds the events below this point; AtualizarNota receives ret but
  // reads just its protocol and general fields.
  FprocEventoNFe = std::move(ret.procEventoNFe);
  for (int i = 0; i < FprocEventoNFe.Count(); ++i) {
    // Registration answers of a cancellation decide the situation; a later one overrides.
    const TRetInfEventoCollection& respostas = FprocEventoNFe.Items(i)->RetEventoNFe.retEvento;
    for (int j = 0; j < respostas.Count(); ++j) {
      const TRetInfEvento& r = respostas.Items(j)->RetInfEvento;
      if (r.tpEvento != frame::TdfTpEvento::teCancelamento && r.tpEvento != frame::TdfTpEvento::teCancSubst) continue;
      achou = true;
      FProtocolo = r.nProt;
      FDhRecbto = r.dhRegEvento;
      FPMsg = r.xMotivo;
    }
  }
  // The authorisation protocol counts only when no cancellation was found; otherwise its number
  // would hide that of the cancellation.
  if (!achou && !FprotNFe.nProt.empty()) {
    FProtocolo = FprotNFe.nProt;
    FDhRecbto = FprotNFe.dhRecbto;
    FPMsg = FprotNFe.xMotivo;
  }

  // A status that is neither processed nor cancelled ends here, before a document or a file is
  // touched. The fields read so far remain for the caller.
  const bool resultado = TDUZaZIv::CstatProcessado(FcStat) || TDUZaZIv::CstatCancelada(FcStat);
  if (!resultado) return false;

  std::string eventos;
  // The events are cut from the reply as text, from the first one to the end of the root, so that
  // their signed content is saved as received. Without a closing root the rest of the text is
  // taken.
  const std::size_t pe = FPRetWS.find("<procEventoNFe");
  if (pe != std::string::npos) {
    const std::size_t fim = FPRetWS.find("</retConsSitNFe", pe);
    eventos = FPRetWS.substr(pe, fim == std::string::npos ? std::string::npos : fim - pe);
  }
  if (FNotasFiscais.Count() > 0) {
    // Has to come before the joining below: it may replace XMLOriginal with a new nfeProc, and
    // that is the text the combined document must hold.
    AtualizarNota(ret);
    if (!eventos.empty() && NotaPelaChave(FNotasFiscais, FNFeChave)) {
      NotaFiscal* nota = NotaPelaChave(FNotasFiscais, FNFeChave);
      std::string corpo = SemDeclaracao(nota->XMLOriginal());
      const std::size_t a = corpo.find("<nfeProc");
      const std::size_t abre = a == std::string::npos ? a : corpo.find('>', a);
      const std::size_t f = corpo.rfind("</nfeProc>");
      // A document whose text is not yet an nfeProc has no protocol to combine, so no NFeDFe is
      // made for it.
      if (abre != std::string::npos && f != std::string::npos && f > abre) {
        // The nfeProc's own start and end tags are dropped: what lies between them goes into
        // procNFe, followed by the events in a group of their own.
        FRetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" + FVersao + "\">" +
                     corpo.substr(abre + 1, f - abre - 1) + "</procNFe><procEventoNFe versao=\"" + FVersao + "\">" +
                     eventos + "</procEventoNFe></NFeDFe>";
        if (FPConfiguracoesNFe.Arquivos().Salvar()) {
          const nfe::TNFe& n = nota->NFe();
          const std::string pasta = FPConfiguracoesNFe.Arquivos().GetPathNFe(
              FPConfiguracoesNFe.Arquivos().EmissaoPathNFe() ? n.Ide.dEmi : rtl::Now(), n.Emit.CNPJCPF, n.Emit.IE,
              n.Ide.modelo);
          FPDUZaZIv.Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta, true);
        }
      }
    }
  }
  if (FExtrairEventos && FPConfiguracoesNFe.Arquivos().Salvar() && !eventos.empty()) SalvarEventos(eventos);
  return true;
}

// Brings the consulted document up to date with the answer. Nothing happens if the key is not
// among the loaded documents, as in a consult by key alone.
void TNFeConsulta::AtualizarNota(TRetConsSitNFe& ret) {
  NotaFiscal* nota = NotaPelaChave(FNotasFiscais, FNFeChave);
  if (!nota) return;
  const bool cancelada = TDUZaZIv::CstatCancelada(FcStat);
  // Three rules in order of strength: a protocol in the answer asks for an update, a cancelled
  // document refuses it unless the setting allows it, and a protocol with a processed status asks
  // for it in any case. Changing the order changes which rule wins.
  bool atualizar = !ret.XMLprotNFe.empty();
  if (cancelada && !FPConfiguracoesNFe.Geral().AtualizarXMLCancelado()) atualizar = false;
  if (TDUZaZIv::CstatProcessado(ret.protNFe.cStat)) atualizar = true;
  ConferirDigest(*nota, ret.protNFe.digVal);
  nfe::TProcNFe& p = nota->NFe().procNFe;
  // Set even when nothing else is updated, so the document shows the consulted status without its
  // text being changed.
  p.cStat = FcStat;
  if (!atualizar) return;
  if (cancelada && !TDUZaZIv::CstatProcessado(ret.protNFe.cStat)) {
    // The authorised file is never replaced by a regenerated text: only the data record.
    p.tpAmb = ret.tpAmb;
    p.verAplic = ret.verAplic;
    p.chNFe = ret.chNfe;
    p.dhRecbto = FDhRecbto;
    p.nProt = FProtocolo;
    p.digVal = ret.protNFe.digVal;
    p.xMotivo = ret.xMotivo;
    return;
  }
  p.tpAmb = ret.protNFe.tpAmb;
  p.verAplic = ret.protNFe.verAplic;
  p.chNFe = ret.protNFe.chNFe;
  p.dhRecbto = ret.protNFe.dhRecbto;
  nota->NFe().Leitura.FusoRecbto = FusoDoRecebimento(ret.XMLprotNFe);
  p.nProt = ret.protNFe.nProt;
  p.Id = ret.protNFe.Id;
  p.digVal = ret.protNFe.digVal;
  // Replaces the consult status set above with the status of the document's own protocol.
  p.cStat = ret.protNFe.cStat;
  p.xMotivo = ret.protNFe.xMotivo;
  p.cMsg = ret.protNFe.cMsg;
  p.xMsg = ret.protNFe.xMsg;
  nfe::TProcNFe escritor;
  std::string doc = SemDeclaracao(nota->XMLOriginal());
  // An already processed text gives its NFe alone.
  const std::size_t ini = doc.find("<NFe");
  const std::size_t fim = ini == std::string::npos ? ini : doc.find("</NFe>", ini);
  // Takes from "<NFe" to the end of "</NFe>", whose 6 characters are added to the position found.
  // The search is case sensitive, so "<nfeProc" is not mistaken for the start. Without this cut a
  // document processed before would get one nfeProc inside another.
  if (fim != std::string::npos) doc = doc.substr(ini, fim + 6 - ini);
  escritor.XML_NFe = doc;
  escritor.XML_prot = rtl::StringReplace(ret.XMLprotNFe, "'", "\"", {rtl::TReplaceFlag::rfReplaceAll});
  escritor.Versao = !ret.protNFe.Versao.empty() ? ret.protNFe.Versao : FPVersaoServico;
  AjustarOpcoes(escritor.Gerador().Opcoes);
  if (!escritor.GerarXML())
    throw EDUZaZIvException("Erro ao gerar o nfeProc da NF-e " + nota->NumID() + ":\r\n" + Alertas(escritor.Gerador()));
  nota->SetXMLOriginal(escritor.Gerador().ArquivoFormatoXML);
  SalvarNotaProcessada(*nota);
}

// Splits the text into single events and saves each complete one in a file of its own. An event
// without its closing tag ends the loop, so a truncated reply gives no partial file.
void TNFeConsulta::SalvarEventos(const std::string& eventos) {
  std::string resto = eventos;
  for (;;) {
    const std::size_t ini = resto.find("<procEventoNFe");
    if (ini == std::string::npos) return;
    const std::size_t fim = resto.find("</procEventoNFe>", ini);
    if (fim == std::string::npos) return;
    // 16 is the length of "</procEventoNFe>". Erasing up to the same position moves the search
    // forward and lets the loop end.
    const std::string peca = resto.substr(ini, fim + 16 - ini);
    resto.erase(0, fim + 16);
    const std::size_t abre = peca.find('>');
    // Takes what lies between the start and end tags. For <procEventoNFe
    // versao="1.00">X</procEventoNFe> the text has 46 characters and abre is 28, so the length is
    // 46 - 16 - 28 - 1 = 1 and the content is "X".
    const std::string conteudo = peca.substr(abre + 1, peca.size() - 16 - abre - 1);
    const std::string xml = "<procEventoNFe versao=\"" + FVersao + "\" " + AtributoNameSpaceNFe() + ">" + conteudo +
                            "</procEventoNFe>";
    // The name comes from the answer: only the 52 digits of an event id are taken.
    std::string nome = rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now());
    const std::size_t id = peca.find("Id=\"ID");
    if (id != std::string::npos) {
      // Skips the 6 characters of Id="ID to reach the digits. A missing, short or non-numeric id
      // leaves the name made from the current time.
      const std::string candidato = peca.substr(id + 6, 52);
      if (candidato.size() == 52 && frame::SoNumeros(candidato)) nome = candidato;
    }
    frame::TLeitor l;
    l.Arquivo = peca;
    l.Grupo = peca;
    bool ok = false;
    const frame::TdfTpEvento tipo =
        nfe::StrToTpEventoNFe(ok, l.rCampo(frame::TdfTipoCampo::tcStr, "tpEvento").AsString());
    // The folder depends on the type of the event and the CNPJ in it, so events of one document
    // can be saved in different folders.
    const std::string pasta =
        FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, l.rCampo(frame::TdfTipoCampo::tcStr, "CNPJ").AsString());
    FPDUZaZIv.Gravar(nome + "-procEventoNFe.xml", xml, pasta, true);
  }
}

std::string TNFeConsulta::GerarMsgLog() {
  return Preencher(
      "Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s "
      "\r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s \r\nRecebimento: %s \r\nProtocolo: %s \r\nDigest "
      "Value: %s \r\n",
      {FVersao, FNFeChave, frame::TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FXMotivo,
       frame::CodigoUFToUF(FcUF), FNFeChave, DataHoraLog(FDhRecbto), FProtocolo, FprotNFe.digVal});
}

std::string TNFeConsulta::GerarMsgErro(const std::exception& E) {
  if (dynamic_cast<const EDUZaZIvException*>(&E)) return "WebService Consulta Protocolo:";
  return "WebService Consulta Protocolo:\r\n- Inativo ou Inoperante tente novamente.";
}

std::string TNFeConsulta::GerarPrefixoArquivo() { return FNFeChave; }

// ---- generic sender ----

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stEnvioWebService;
  FVersao.clear();
}

// The address comes from the caller and not from the services list, so FPVersaoServico is not set
// here; the version is read from the message instead.
void TNFeEnvioWebService::DefinirURL() { FPURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
  FPSoapAction = SoapActionEnvio;
  // The action names the operation after the service's namespace.
  const std::size_t barra = SoapActionEnvio.rfind('/');
  // Cuts the operation off the action: ".../wsdl/Servico/operacao" gives the namespace
  // ".../wsdl/Servico". An action without "/wsdl/" is used whole.
  FPServico = barra != std::string::npos && barra > SoapActionEnvio.find("/wsdl/") &&
                      SoapActionEnvio.find("/wsdl/") != std::string::npos
                  ? SoapActionEnvio.substr(0, barra)
                  : SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
  frame::TLeitor l;
  l.Grupo = XMLEnvio;
  // Read from the message that is about to be sent, so the version in the SOAP header agrees with
  // it. GerarVersaoDadosSoap therefore needs this step to have run.
  FVersao = l.rAtributo("versao").AsString();
  FPDadosMsg = XMLEnvio;
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

bool TNFeEnvioWebService::TratarResposta() {
  // The reply's format is unknown to a generic sender, so the whole content of the SOAP body is
  // taken and no root name is given. Success means that something came back; judging it is left to
  // the caller.
  ExtrairRetWS({"soap:Body"});
  VerificarSemResposta();
  return true;
}

std::string TNFeEnvioWebService::GerarMsgErro(const std::exception&) {
  return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- holder ----

TWebServices::TWebServices(TDUZaZIv& dono) : dono_(dono) {
  // The services read settings and connection from the component while they are constructed, so
  // those must already exist in it when this holder is created.
  statusServico_ = std::make_unique<TNFeStatusServico>(dono);
  enviar_ = std::make_unique<TNFeRecepcao>(dono, dono.NotasFiscais());
  retorno_ = std::make_unique<TNFeRetRecepcao>(dono, dono.NotasFiscais());
  recibo_ = std::make_unique<TNFeRecibo>(dono, dono.NotasFiscais());
  consulta_ = std::make_unique<TNFeConsulta>(dono, dono.NotasFiscais());
  envioWebService_ = std::make_unique<TNFeEnvioWebService>(dono);
}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(long long lote, bool sincrono, bool zipado) {
  return Envia(std::to_string(lote), sincrono, zipado);
}

// Looks the documents up one by one when the answer to a lot was lost. The consult updates a
// document found by its key, which is how Confirmada can become true here. True needs just one
// confirmed document.
bool TWebServices::ConsultarAposFalha() {
  bool autorizada = false;
  TNotasFiscais& notas = dono_.NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) {
    NotaFiscal& nota = *notas.Items(i);
    try {
      consulta_->SetNFeChave(nota.NumID());
      consulta_->Executar();
    } catch (const std::exception&) {
      // A failed consult of one document must not keep the others from being looked up, nor hide
      // the original error, which Envia still holds.
      continue;
    }
    if (nota.Confirmada()) autorizada = true;
  }
  return autorizada;
}

// Sends the loaded documents and follows the lot to its end. There are three ways to success: a
// synchronous protocol, a receipt whose result confirms a document, and a consult by key after a
// lost answer. Transport errors are raised again if the consult confirms nothing; refusals go
// through GerarException.
bool TWebServices::Envia(const std::string& lote, bool sincrono, bool zipado) {
  // Both services are cleared before the new inputs are set. Clearing retorno_ also erases the
  // protocol data that its last answer gave to documents still loaded.
  enviar_->Clear();
  retorno_->Clear();
  enviar_->SetLote(lote);
  enviar_->SetSincrono(sincrono);
  enviar_->SetZipado(zipado);

  bool ok = false;
  std::exception_ptr falha;
  try {
    ok = enviar_->Executar();
  } catch (const std::exception&) {
    // Kept instead of being raised at once, because the documents may have been authorised
    // although the answer never came.
    falha = std::current_exception();
  }
  // No answer after the lot left: the authority may hold it. It is never sent again; the
  // documents are looked up by their keys instead.
  if ((falha || (!ok && enviar_->cStat() == 0)) && enviar_->LoteTransmitido()) {
    // An authorised document turns the failure into success. Otherwise the code goes on to report
    // the original failure.
    if (ConsultarAposFalha()) return true;
  }
  if (falha) std::rethrow_exception(falha);

  // Status and receipt number are both required: without the number there is nothing to ask for.
  const bool comRecibo = enviar_->cStat() == 103 && !enviar_->Recibo().empty();
  // An asynchronous sending has ok when the lot was received. A synchronous one that got a receipt
  // has ok at false, yet it goes on to ask for the result.
  if (!ok && !(sincrono && comRecibo)) {
    // Handled by the log handler: still no success.
    dono_.GerarException(enviar_->Msg());
    return false;
  }
  // A synchronous answer with the protocol is final, and the document was already updated and
  // saved by TratarResposta.
  if (sincrono && !comRecibo) return true;

  // Must be set before the query, which puts the number in its message and in its file names.
  retorno_->SetRecibo(enviar_->Recibo());
  if (!retorno_->Executar()) {
    dono_.GerarException(retorno_->Msg());
    return false;
  }
  return true;
}

}  // namespace edoc::nfe_services
