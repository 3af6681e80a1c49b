/*
 * Sends two kinds of request to the tax authority, the voiding of a range of invoice numbers and a
 * lot of signed events, and turns the accepted answers into stored XML documents. Each class fills
 * hooks of TNFeWebService that build on one another: DefinirURL settles the address, layout and
 * FPVersaoServico, DefinirServicoEAction completes the service names, DefinirDadosMsg builds and
 * signs the message in FPDadosMsg, and TratarResposta reads the answer. FPDadosMsg must survive
 * unchanged until TratarResposta, which copies the signed text from it into the final document.
 * The Ids produced while building the message name the saved files. For events, the results are
 * written back into the items of FEvento.
 */
#include "edoc/nfe-services/NFeEventosWebServices.h"

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServicesUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe-services/TinutNFe.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::ApenasDigitos;
using nfe::EDUZaZIvException;
using nfe::TSchemaNFe;
using enum frame::TdfTpEvento;
using servicos::Alertas;
using servicos::DataHoraLog;
using servicos::Preencher;
using servicos::SemDeclaracao;

namespace {

// These two go into the wrappers that are put together as plain text here, so a change alters the
// documents saved as well as the detail text that is validated.
constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kDSig = "http://www.w3.org/2000/09/xmldsig#";

// The n-th (from 1) element `tag` of the text, its tags included; empty when absent.
std::string Grupo(const std::string& xml, const std::string& tag, int n) {
  // Searching for the tag followed by ">" or by a blank keeps a longer name with the same
  // beginning from matching. npos is the largest size_t, so std::min picks whichever form was
  // found, or the earlier of the two. The end is the first closing tag after it, so an element
  // nested in another of the same name would be cut short. The 3 counts the "</" and ">" around
  // the name.
  std::size_t p = 0;
  for (int i = 1;; ++i) {
    std::size_t a = xml.find("<" + tag + ">", p);
    const std::size_t b = xml.find("<" + tag + " ", p);
    a = std::min(a, b);
    if (a == std::string::npos) return {};
    const std::size_t f = xml.find("</" + tag + ">", a);
    if (f == std::string::npos) return {};
    if (i == n) return xml.substr(a, f + tag.size() + 3 - a);
    p = f + tag.size() + 3;
  }
}

// The content of a group, its own tags removed.
std::string Conteudo(const std::string& grupo) {
  // Runs from the first ">" to the last "</", so inner elements stay whole: "<a
  // x="1"><b>2</b></a>" gives "<b>2</b>". Text without both marks gives an empty string.
  const std::size_t a = grupo.find('>');
  const std::size_t f = grupo.rfind("</");
  return a == std::string::npos || f == std::string::npos || f < a ? std::string() : grupo.substr(a + 1, f - a - 1);
}

// The event statuses for which TNFeEnvEvento::TratarResposta builds and keeps a procEventoNFe; any
// other status counts as a refusal of that event.
bool Registrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// Event types that stay with the authorizer chosen from the key or the contingency form.
// DefinirURL sends the others to "AN", apart from its NFC-e EPEC case, so a new event type goes
// there unless it is added here.
bool NacionalOuEstado(frame::TdfTpEvento t) {
  return t == teCCe || t == teCancelamento || t == tePedProrrog1 || t == tePedProrrog2 || t == teCanPedProrrog1 ||
         t == teCanPedProrrog2 || t == teCancSubst;
}

// Copies an event's common data and the details of its type; returns the lot's schema kind for
// that type, or `atual` for a type without one.
TSchemaNFe CopiarEvento(const TInfEvento& de, TInfEvento& para, TSchemaNFe atual) {
  // tpAmb and id are left out on purpose of the copy: the caller sets tpAmb for the whole lot, and
  // reads the id back from the lot once its XML is generated.
  para.SetcOrgao(de.cOrgao());
  para.CNPJ = de.CNPJ;
  para.chNFe = de.chNFe;
  para.dhEvento = de.dhEvento;
  para.tpEvento = de.tpEvento;
  para.nSeqEvento = de.nSeqEvento;
  para.versaoEvento = de.versaoEvento;
  const TDetEvento& d = de.detEvento;
  TDetEvento& p = para.detEvento;
  // Author fields shared by several types below; types that do not call this leave them at their
  // defaults in the copy.
  auto autor = [&] {
    p.cOrgaoAutor = d.cOrgaoAutor;
    p.tpAutor = d.tpAutor;
    p.verAplic = d.verAplic;
  };
  // Only the details belonging to the type are carried over, so a stray value in another field of
  // the source event does not reach the lot. A new type needs its own case: the default keeps the
  // previous schema kind, which is schErro when no earlier event had one, and DefinirDadosMsg then
  // refuses the lot.
  switch (de.tpEvento) {
    case teCCe:
      p.xCorrecao = d.xCorrecao;
      p.SetxCondUso(d.xCondUso());
      return TSchemaNFe::schEnvCCe;
    case teCancelamento:
      p.nProt = d.nProt;
      p.xJust = d.xJust;
      return TSchemaNFe::schcancNFe;
    case teManifDestConfirmacao: return TSchemaNFe::schManifDestConfirmacao;
    case teManifDestCiencia: return TSchemaNFe::schManifDestCiencia;
    case teManifDestDesconhecimento: return TSchemaNFe::schManifDestDesconhecimento;
    case teManifDestOperNaoRealizada:
      p.xJust = d.xJust;
      return TSchemaNFe::schManifDestOperNaoRealizada;
    case teEPECNFe:
      autor();
      p.dhEmi = d.dhEmi;
      p.tpNF = d.tpNF;
      p.IE = d.IE;
      p.dest = d.dest;
      p.vNF = d.vNF;
      p.vICMS = d.vICMS;
      p.vST = d.vST;
      return TSchemaNFe::schEnvEPEC;
    case tePedProrrog1:
    case tePedProrrog2:
      p.nProt = d.nProt;
      p.itemPedido = d.itemPedido;
      return de.tpEvento == tePedProrrog1 ? TSchemaNFe::schPedProrrog1 : TSchemaNFe::schPedProrrog2;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      p.idPedidoCancelado = d.idPedidoCancelado;
      p.nProt = d.nProt;
      return de.tpEvento == teCanPedProrrog1 ? TSchemaNFe::schCanPedProrrog1 : TSchemaNFe::schCanPedProrrog2;
    case teCancSubst:
      autor();
      p.nProt = d.nProt;
      p.xJust = d.xJust;
      p.chNFeRef = d.chNFeRef;
      return TSchemaNFe::schCancSubst;
    case teComprEntregaNFe:
      autor();
      p.dhEntrega = d.dhEntrega;
      p.nDoc = d.nDoc;
      p.xNome = d.xNome;
      p.latGPS = d.latGPS;
      p.longGPS = d.longGPS;
      p.hashComprovante = d.hashComprovante;
      p.dhHashComprovante = d.dhHashComprovante;
      return TSchemaNFe::schCompEntrega;
    case teCancComprEntregaNFe:
      autor();
      p.nProtEvento = d.nProtEvento;
      return TSchemaNFe::schCancCompEntrega;
    case teAtorInteressadoNFe:
      autor();
      p.autXML = d.autXML;
      p.tpAutorizacao = d.tpAutorizacao;
      p.SetxCondUso(d.xCondUso());
      return TSchemaNFe::schAtorInteressadoNFe;
    default: return atual;
  }
}

}  // namespace

// ---- TNFeInutilizacao ----

void TNFeInutilizacao::Clear() {
  // The base is cleared first and the fields of this service are set after it, so the values here
  // prevail. Results of an earlier call are dropped, while the request's inputs, such as the
  // number range and the justification, are not touched here.
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeInutilizacao;
  FPLayout = TLayOut::LayNfeInutilizacao;
  FPArqEnv = "ped-inu";
  FPArqResp = "inu";
  FVersao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FProtocolo.clear();
  FXML_ProcInutNFe.clear();
  FNomeArquivo.clear();
  FcStat = 0;
  FdhRecbto = 0;
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

// Outer blanks are removed before the length is checked, so padding does not help a short text: 14
// characters plus a blank are refused, 15 are accepted. On a refusal that returns, the previous
// justification stays in place.
void TNFeInutilizacao::SetJustificativa(const std::string& value) {
  const std::string j = rtl::Trim(value);
  // Through the component's error path: a handled refusal returns here and stores nothing.
  if (j.empty()) {
    FPDUZaZIv.GerarException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    return;
  }
  if (rtl::Length(j) < 15) {
    FPDUZaZIv.GerarException(
        "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
    return;
  }
  FJustificativa = j;
}

// The model comes from the request's own Modelo, not from the configuration, and is checked before
// the service parameters are read. FPVersaoServico, set last, is the version that DefinirDadosMsg
// writes into the request and TratarResposta into the final document.
void TNFeInutilizacao::DefinirURL() {
  FPVersaoServico.clear();
  FPURL.clear();
  if (Modelo != 55 && Modelo != 65) throw EDUZaZIvException("Modelo Inválido: " + std::to_string(Modelo));
  const TdfModeloDF modelo = Modelo == 65 ? TdfModeloDF::moNFCe : TdfModeloDF::moNFe;
  double versao = nfe::VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF());
  FPDUZaZIv.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), FPConfiguracoesNFe.WebServices().UF(),
                               FPConfiguracoesNFe.WebServices().Ambiente(),
                               nfe::LayOutToServico(TLayOut::LayNfeInutilizacao), versao, FPURL, FPServico,
                               FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

// Runs after DefinirURL, which may already have filled both names from the service parameters.
// From version 4.00 on, those values win and only empty ones are completed.
void TNFeInutilizacao::DefinirServicoEAction() {
  const auto& geral = FPConfiguracoesNFe.Geral();
  const std::string prefixo = GerarPrefixoServico();
  if (geral.VersaoDF() >= TdfVersaoDF::ve400) {
    if (FPServico.empty()) FPServico = prefixo + "NFeInutilizacao4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeInutilizacaoNF";
    return;
  }
  // In this one combination a service name already read is kept and only the action is rebuilt
  // from it. In the other older cases both names are overwritten.
  const bool bahia = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && Modelo == 55 &&
                     geral.VersaoDF() == TdfVersaoDF::ve310 && geral.FormaEmissao() == frame::TdfTipoEmissao::teNormal;
  if (bahia) {
    if (FPServico.empty()) FPServico = prefixo + "NfeInutilizacao";
    FPSoapAction = FPServico + "/NfeInutilizacao";
  } else {
    FPServico = prefixo + "NfeInutilizacao2";
    FPSoapAction = FPServico;
  }
}

void TNFeInutilizacao::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  // The integrator is optional, so the pointer is tested before the parameter is set.
  if (auto* i = FPDUZaZIv.Integrador()) i->SetParametro("versaoDados", nfe::VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF()));
  MetodoIntegrador("NfeInutilizacao2Soap12");
}

// Needs FPVersaoServico from DefinirURL. The request object is local; what outlives it is the Id
// in FID and the signed text in FPDadosMsg.
void TNFeInutilizacao::DefinirDadosMsg() {
  TinutNFe inut;
  AjustarOpcoes(inut.Gerador.Opcoes);
  inut.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  inut.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  inut.ano = Ano;
  inut.CNPJ = CNPJ;
  inut.modelo = Modelo;
  inut.serie = Serie;
  inut.nNFIni = NumeroInicial;
  inut.nNFFin = NumeroFinal;
  inut.xJust = FJustificativa;
  inut.Versao = FPVersaoServico;
  // A request with bad fields is refused here rather than by the authority.
  if (!inut.GerarXML()) Falhar("Erro ao gerar o pedido de inutilização:\r\n" + Alertas(inut.Gerador));
  // Taken after GerarXML because the Id belongs to the generated request; TratarResposta and
  // GerarPrefixoArquivo build file names from its digits.
  FID = inut.ID;
  AssinarXML(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut",
             "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // The declaration has to go because this text is later embedded inside ProcInutNFe, and XML
  // allows a declaration only at the very start of a document.
  FPDadosMsg = SemDeclaracao(FPDadosMsg);
}

bool TNFeInutilizacao::TratarResposta() {
  ExtrairRetWS({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"}, "retInutNFe");
  VerificarSemResposta();
  TRetInutNFe ret;
  ret.Leitor.Arquivo = RetWSParaLeitura();
  // An answer that cannot be read raises an error carrying the raw text, before any result field
  // is changed.
  if (!ret.LerXml()) throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
  FVersao = ret.versao;
  FTpAmb = ret.tpAmb;
  FverAplic = ret.verAplic;
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FcUF = ret.cUF;
  FdhRecbto = ret.dhRecbto;
  FProtocolo = ret.nProt;
  FPMsg = FxMotivo;

  // Both statuses produce the final document, request followed by answer, but only 102 makes the
  // method return true. With 563 the document is therefore available and may be saved although the
  // call reports failure.
  if (FcStat == 102 || FcStat == 563) {
    FXML_ProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" + FPVersaoServico +
                       "\" xmlns=\"" + kNamespace + "\">" + FPDadosMsg + SemDeclaracao(RetWSParaLeitura()) +
                       "</ProcInutNFe>";
    auto& arquivos = FPConfiguracoesNFe.Arquivos();
    // The taxpayer's number is passed for the folder only when the configuration separates files
    // by CNPJ.
    const std::string pasta = arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? CNPJ : std::string());
    // The Id is our own request's, made of digits only.
    const std::string nome = ApenasDigitos(FID) + "-procInutNFe.xml";
    // The name is set even when saving is switched off, so a filled FNomeArquivo does not prove
    // that the file exists.
    FNomeArquivo = pasta + nome;
    if (arquivos.Salvar()) FPDUZaZIv.Gravar(nome, FXML_ProcInutNFe, pasta, true);
  }
  return FcStat == 102;
}

std::string TNFeInutilizacao::GerarMsgLog() {
  return Preencher(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nUF: %s \r\nRecebimento: %s \r\n",
      {FVersao, frame::TipoAmbienteToStr(FTpAmb), FverAplic, std::to_string(FcStat), FxMotivo,
       frame::CodigoUFToUF(FcUF), DataHoraLog(FdhRecbto)});
}

// Depends on the Id set by DefinirDadosMsg; until a request has been generated the prefix is
// empty.
std::string TNFeInutilizacao::GerarPrefixoArquivo() { return rtl::Trim(ApenasDigitos(FID)); }

// ---- TNFeEnvEvento ----

TNFeEnvEvento::TNFeEnvEvento(TDUZaZIv& AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento) {
  // Called with its class name because virtual dispatch from the base constructor cannot reach
  // this override, so the base could not have set these fields.
  TNFeEnvEvento::Clear();
}

void TNFeEnvEvento::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeEvento;
  FPLayout = TLayOut::LayNFeEvento;
  FPArqEnv = "ped-eve";
  FPArqResp = "eve";
  FcStat = 0;
  FxMotivo.clear();
  FCNPJ.clear();
  FIE.clear();
  FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  // A fresh, empty answer keeps the pointer non-null, which lets GerarMsgLog dereference it even
  // when no answer was ever read.
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// The lot's first event decides the environment, document model, authorizer and layout for the
// whole lot, so events that need different destinations cannot share one.
void TNFeEnvEvento::DefinirURL() {
  // Reset on each call, since an earlier one may have left the EPEC or AN layout behind.
  FPLayout = TLayOut::LayNFeEvento;
  double versao = nfe::VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF());
  // Must come before Items(0) is used below.
  if (FEvento.Evento.Count() == 0) throw EDUZaZIvException("Nenhum Evento adicionado ao Lote");
  const TInfEvento& primeiro = FEvento.Evento.Items(0)->InfEvento;
  FCNPJ = primeiro.CNPJ;
  FTpAmb = primeiro.tpAmb;
  const TdfModeloDF modelo = ModeloPelaChave(primeiro.chNFe);

  std::string autorizador;
  const auto forma = FPConfiguracoesNFe.Geral().FormaEmissao();
  if (forma == frame::TdfTipoEmissao::teSVCAN) autorizador = "SVC-AN";
  else if (forma == frame::TdfTipoEmissao::teSVCRS) autorizador = "SVC-RS";
  else autorizador = frame::CodigoUFToUF(frame::CodigoUFDaChave(primeiro.chNFe));

  // This step overrides the choice above. A teCancelamento under teSVCRS stays with "SVC-RS",
  // while a teManifDestCiencia under the same form goes to "AN" with LayNFeEventoAN. The EPEC
  // branch changes only the layout and keeps the authorizer.
  if (primeiro.tpEvento == teEPECNFe && FPConfiguracoesNFe.WebServices().UFCodigo() == 35 &&
      FPConfiguracoesNFe.Geral().ModeloDF() == TdfModeloDF::moNFCe) {
    FPLayout = TLayOut::LayNFCeEPEC;
  } else if (!NacionalOuEstado(primeiro.tpEvento)) {
    FPLayout = TLayOut::LayNFeEventoAN;
    autorizador = "AN";
  }
  FPURL.clear();
  FPDUZaZIv.LerServicoDeParams(nfe::ModeloDFToPrefixo(modelo), autorizador, FTpAmb, nfe::LayOutToServico(FPLayout),
                               versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = VersaoServicoToStr(versao);
}

// Before version 4.00 the names are overwritten whatever DefinirURL found; from 4.00 on, only
// empty ones are filled in.
void TNFeEnvEvento::DefinirServicoEAction() {
  const std::string prefixo = GerarPrefixoServico();
  if (FPConfiguracoesNFe.Geral().VersaoDF() < TdfVersaoDF::ve400) {
    FPServico = prefixo + "RecepcaoEvento";
    FPSoapAction = FPServico;
    return;
  }
  if (FPServico.empty()) FPServico = prefixo + "NFeRecepcaoEvento4";
  if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  frame::TROReVIzIntegrador* integrador = FPDUZaZIv.Integrador();
  if (!integrador) return;
  // Payment data of the first loaded invoice is passed only when the lot starts with a
  // cancellation and an invoice is loaded; the count checks guard both Items(0) accesses.
  if (FEvento.Evento.Count() > 0 && FEvento.Evento.Items(0)->InfEvento.tpEvento == teCancelamento &&
      FPDUZaZIv.NotasFiscais().Count() > 0)
    servicos::ParametrosNFCe(*integrador, FPDUZaZIv.NotasFiscais().Items(0)->NFe());
  MetodoIntegrador("RecepcaoEvento");
}

void TNFeEnvEvento::DefinirDadosMsg() {
  // Works on a separate lot, so the events in FEvento are left as they were until the ids are
  // copied back at the end.
  TEventoNFe lote;
  lote.idLote = idLote;
  TSchemaNFe schema = TSchemaNFe::schErro;
  for (const auto& item : FEvento.Evento) {
    TInfEvento& ev = lote.Evento.New()->InfEvento;
    // The environment is the one DefinirURL took from the first event, so the lot cannot mix
    // environments whatever the other events say.
    ev.tpAmb = FTpAmb;
    // The last event with a known type decides the schema kind. A teCCe followed by a
    // teCancelamento leaves schcancNFe, and the details of both are then validated against that
    // one schema, so a lot should hold events of one type.
    schema = CopiarEvento(item.InfEvento, ev, schema);
  }
  lote.Versao = FPVersaoServico;
  AjustarOpcoes(lote.Gerador.Opcoes);
  // Has to stand between AjustarOpcoes, which sets the options, and GerarXML, which uses them.
  if (schema == TSchemaNFe::schAtorInteressadoNFe) lote.Gerador.Opcoes.RetirarAcentos = false;
  // A lot with bad fields is refused here rather than by the authority.
  if (!lote.GerarXML()) Falhar("Erro ao gerar o lote de eventos:\r\n" + Alertas(lote.Gerador));
  const std::string xml = lote.Gerador.ArquivoFormatoXML;

  // The lot is cut into its header and its single events because each event carries its own
  // signature. The blank after the name limits the match to an opening tag with attributes.
  const std::size_t inicio = xml.find("<evento ");
  std::string cabecalho = xml.substr(0, inicio);
  std::string assinados;
  std::vector<std::string> pecas;
  for (std::size_t p = inicio; p != std::string::npos && p < xml.size();) {
    // The closing tag has 9 characters: if it starts at 200, the piece ends before 209 and the
    // next search starts at 209. After the last event only the lot's closing tag remains, so
    // nothing is found and the loop ends.
    const std::size_t fim = xml.find("</evento>", p);
    if (fim == std::string::npos) break;
    pecas.push_back(xml.substr(p, fim + 9 - p));
    // AssinarXML leaves its result in FPDadosMsg and replaces the previous one, so the signed
    // event is appended at once. The unsigned piece stays in pecas for the detail check below.
    AssinarXML(pecas.back(), "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
    assinados += SemDeclaracao(FPDadosMsg);
    p = fim + 9;
  }
  // Without any event the header would be the whole text, so its closing tag is cut off here to
  // keep it from appearing twice.
  if (inicio == std::string::npos) cabecalho = xml.substr(0, xml.rfind("</envEvento>"));
  FPDadosMsg = cabecalho + assinados + "</envEvento>";

  FPMsg.clear();
  const std::string arqSchema = FPDUZaZIv.GerarNomeArqSchema(FPLayout, rtl::StrToFloatDef(FPVersaoServico, 0,
                                                                                          rtl::TFormatSettings::Invariant()));
  bool ok = FPDUZaZIv.SSL().Validar(FPDadosMsg, arqSchema, FPMsg);
  // A message may satisfy the general schema and still hold no type with a detail schema; that is
  // refused too, keeping any message the validator already gave.
  if (ok && schema == TSchemaNFe::schErro) {
    ok = false;
    if (FPMsg.empty()) FPMsg = "Schema do Evento não foi definido";
  }
  if (!ok) throw EDUZaZIvException("Falha na validação da Mensagem do Evento: " + FPMsg);

  // Read with invariant settings so that the decimal point is understood whatever the locale; text
  // that is not a number gives 0.
  const double versao = rtl::StrToFloatDef(FPVersaoServico, 0, rtl::TFormatSettings::Invariant());
  const std::string arqEvento = FPDUZaZIv.GerarNomeArqSchemaEvento(schema, versao);
  for (const std::string& peca : pecas) {
    // The detail is validated as a document of its own, so it gets a new root that declares the
    // version and the namespace it would otherwise inherit from its parents.
    const std::string det = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" + kNamespace + "\">" +
                            Conteudo(Grupo(peca, "detEvento", 1)) + "</detEvento>";
    std::string msg;
    if (!FPDUZaZIv.SSL().Validar(det, arqEvento, msg))
      throw EDUZaZIvException("Falha na validação dos dados do Evento: " + msg);
  }

  // Both lists have the same order, so the index pairs them. TratarResposta needs these ids for
  // file names and messages, and they are stored only once all validations have passed.
  for (int i = 0; i < FEvento.Evento.Count() && i < lote.Evento.Count(); ++i)
    FEvento.Evento.Items(i)->InfEvento.id = lote.Evento.Items(i)->InfEvento.id;
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  ExtrairRetWS({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"}, "retEnvEvento");
  VerificarSemResposta();
  // A new object ensures that nothing from an earlier answer mixes with this one.
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
  FEventoRetorno->Leitor.Arquivo = RetWSParaLeitura();
  if (!FEventoRetorno->LerXml()) throw frame::EROReVIzException("Resposta do webservice não reconhecida:\r\n" + FPRetWS);
  FcStat = FEventoRetorno->cStat;
  FxMotivo = FEventoRetorno->xMotivo;
  FTpAmb = FEventoRetorno->tpAmb;
  FPMsg = FxMotivo;
  // Only 128 leads on to the answers of the single events; with any other status the lot's own
  // reason stays in FPMsg and the items are not changed.
  if (FcStat != 128) return false;

  // Keeps the first refusal only, while the loop goes on. With three events and the second
  // refused, the first and third still get their documents, and the method returns false with the
  // second one's reason.
  std::string recusa;
  const std::string versao = FPDUZaZIv.LerVersaoDeParams(TLayOut::LayNFeEvento);
  // Counts from 1 because Grupo does; the n-th event of FEvento is also the n-th one signed in
  // FPDadosMsg.
  for (int n = 1; n <= FEvento.Evento.Count(); ++n) {
    TInfEventoCollectionItem& item = *FEvento.Evento.Items(n - 1);
    TInfEvento& ev = item.InfEvento;
    // An answer belongs to the event of the same key, type and sequence.
    const TRetInfEvento* resposta = nullptr;
    for (const auto& r : FEventoRetorno->retEvento) {
      const TRetInfEvento& ri = r.RetInfEvento;
      // Matching by content makes the order of the answers irrelevant; if two answers match, the
      // first is taken.
      if (ri.chNFe == ev.chNFe && ri.nSeqEvento == ev.nSeqEvento && ri.tpEvento == ev.tpEvento) {
        resposta = &ri;
        break;
      }
    }
    if (!resposta) {
      if (recusa.empty()) recusa = "Evento " + ev.id + " sem resposta no lote";
      continue;
    }
    TRetInfEvento& proprio = item.RetInfEvento;
    proprio.tpAmb = resposta->tpAmb;
    proprio.nProt = resposta->nProt;
    proprio.dhRegEvento = resposta->dhRegEvento;
    proprio.cStat = resposta->cStat;
    proprio.xMotivo = resposta->xMotivo;
    proprio.chNFe = resposta->chNFe;
    proprio.tpEvento = resposta->tpEvento;
    proprio.nSeqEvento = resposta->nSeqEvento;
    proprio.Id = resposta->Id;
    // Cleared before the status is checked, so a refused event does not keep the document of an
    // earlier attempt.
    item.XML.clear();
    proprio.XML.clear();
    if (!Registrado(resposta->cStat)) {
      if (recusa.empty()) recusa = resposta->xMotivo;
      continue;
    }

    // The signed parts are copied as text from the message sent, not generated again, because any
    // change inside infEvento or SignedInfo would invalidate the signature. Taking the n-th of
    // each relies on every event holding exactly one of these groups.
    const std::string infEvento = Grupo(FPDadosMsg, "infEvento", n);
    const std::string signedInfo = Grupo(FPDadosMsg, "SignedInfo", n);
    const std::string signatureValue = Grupo(FPDadosMsg, "SignatureValue", n);
    const std::string keyInfo = Grupo(FPDadosMsg, "KeyInfo", n);
    const std::string proc = "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + kNamespace + "\"><evento versao=\"" +
                             versao + "\">" + infEvento + "<Signature xmlns=\"" + kDSig + "\">" + signedInfo +
                             signatureValue + keyInfo + "</Signature></evento><retEvento versao=\"" + versao + "\">" +
                             resposta->XML + "</retEvento></procEventoNFe>";
    auto& arquivos = FPConfiguracoesNFe.Arquivos();
    if (arquivos.Salvar()) {
      const std::string pasta =
          arquivos.GetPathEvento(FEvento.Evento.Items(0)->InfEvento.tpEvento, ApenasDigitos(ev.CNPJ), FIE);
      // The event's own Id: digits only, whatever the answer holds.
      const std::string nome = ApenasDigitos(ev.id) + "-procEventoNFe.xml";
      FPDUZaZIv.Gravar(nome, proc, pasta, true);
      // Set only when the file is written; the XML below is kept in memory either way.
      proprio.NomeArquivo = pasta + nome;
    }
    // Kept as XML text (entities stay escaped) so that it can be saved or read again.
    item.XML = proc;
    proprio.XML = proc;
  }
  // One refused or unanswered event is enough to report failure, so callers must look at the
  // single items to learn which events were registered.
  if (!recusa.empty()) {
    FPMsg = recusa;
    return false;
  }
  return true;
}

std::string TNFeEnvEvento::GerarMsgLog() {
  const TRetEventoNFe& r = *FEventoRetorno;
  std::string s = Preencher(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\n",
      {r.versao, frame::TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo});
  // The receipt line shows the first event's registration time and is left out when the answer
  // holds no events.
  if (r.retEvento.Count() > 0)
    s += Preencher("Recebimento: %s \r\n", {DataHoraLog(r.retEvento.Items(0)->RetInfEvento.dhRegEvento)});
  return s;
}

// Unlike the voiding request, the prefix is the lot number, so reusing a number repeats the
// prefix.
std::string TNFeEnvEvento::GerarPrefixoArquivo() { return std::to_string(idLote); }

}  // namespace edoc::nfe_services
