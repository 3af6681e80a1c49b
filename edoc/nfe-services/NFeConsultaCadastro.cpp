/*
 * Queries a state's taxpayer register and turns the answer into a list of registration records.
 * The service holds the state and at most one identifier; DefinirURL settles the state, and the
 * message and SOAP header steps then read it. DefinirDadosMsg writes the request through TConsCad,
 * and TratarResposta reads the answer through TRetConsCad and copies its main fields into the
 * service. For one state the SOAP body has another shape, which InicializarServico sets up and
 * FinalizarServico undoes.
 */
#include "edoc/nfe-services/NFeConsultaCadastro.h"

#include <exception>

#include "edoc/frame/TCamposXml.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServicesUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/StrUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TCamposXml;
using frame::TdfTipoCampo;
using servicos::Alertas;
using servicos::Preencher;

namespace {

// Left-padded with "0" when shorter and not empty.
std::string Preenchido(const std::string& v, int tamanho) {
  // A blank value stays empty, so an absent tag does not turn into a row of zeros. "191" with size
  // 14 gives "00000000000191".
  const std::string t = rtl::Trim(v);
  return t.empty() ? t : rtl::PadLeft(t, tamanho, '0');
}

}  // namespace

// ---- request ----

bool TConsCad::GerarXML() {
  gerador_.ArquivoFormatoXML.clear();
  gerador_.ListaDeAlertas.clear();
  gerador_.wGrupo("ConsCad " + AtributoNameSpaceNFe() + " versao=\"" + Versao + "\"");
  gerador_.wGrupo("infCons");
  gerador_.wCampo(TdfTipoCampo::tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  gerador_.wCampo(TdfTipoCampo::tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // The order matters only to direct users of TConsCad, since the service's setters leave at most
  // one identifier filled.
  if (!IE.empty())
    gerador_.wCampo(TdfTipoCampo::tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  else if (!CNPJ.empty())
    gerador_.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
  else if (!CPF.empty())
    gerador_.wCampoCNPJCPF("GP08", "CPF", CPF);
  gerador_.wGrupo("/infCons");
  gerador_.wGrupo("/ConsCad");
  return gerador_.ListaDeAlertas.empty();
}

// ---- answer ----

bool TRetConsCad::LerXML() {
  try {
    const platform::dfe::XmlDocumento doc(leitor_.Arquivo);
    const platform::dfe::XmlElemento raiz = doc.Raiz();
    versao = raiz.Atributo("versao");
    // Without a version on the root, the search goes down through first children only and stops at
    // the first element that has one. This lets an answer wrapped in other elements still give its
    // version.
    if (versao.empty())
      for (platform::dfe::XmlElemento e = raiz.PrimeiroFilho(); e && versao.empty(); e = e.PrimeiroFilho())
        versao = e.Atributo("versao");
    const TCamposXml c{TCamposXml::Achar(raiz, "infCons")};
    // versao may already be filled when this returns false.
    if (!c.Grupo) return false;
    CNPJ = Preenchido(c.Str("CNPJ"), 14);
    CPF = Preenchido(c.Str("CPF"), 11);
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    UF = c.Str("UF");
    IE = c.Str("IE");
    dhCons = c.DatHor("dhCons");
    cUF = c.Int("cUF");
    for (const platform::dfe::XmlElemento& e : c.Grupo.Filhos("infCad")) {
      const TCamposXml r{e};
      TInfCadCollectionItem& item = *InfCad.New();
      item.IE = r.Str("IE");
      // The member is overwritten even when the record has no CNPJ, and is then empty. The same
      // goes for CPF below.
      CNPJ = Preenchido(r.Str("CNPJ"), 14);
      item.CNPJ = CNPJ;
      CPF = Preenchido(r.Str("CPF"), 11);
      item.CPF = CPF;
      item.UF = r.Str("UF");
      item.cSit = r.Int("cSit");
      item.indCredNFe = r.Int("indCredNFe");
      item.indCredCTe = r.Int("indCredCTe");
      item.xNome = r.Str("xNome");
      item.xFant = r.Str("xFant");
      item.xRegApur = r.Str("xRegApur");
      item.CNAE = r.Int("CNAE");
      // These three are plain dates and are read as tcDat, unlike dhCons, which has a time.
      item.dIniAtiv = r.Campo(TdfTipoCampo::tcDat, "dIniAtiv").AsDateTime();
      item.dUltSit = r.Campo(TdfTipoCampo::tcDat, "dUltSit").AsDateTime();
      item.dBaixa = r.Campo(TdfTipoCampo::tcDat, "dBaixa").AsDateTime();
      item.IEUnica = r.Str("IEUnica");
      item.IEAtual = r.Str("IEAtual");
      item.xLgr = r.Str("xLgr");
      item.nro = r.Str("nro");
      item.xCpl = r.Str("xCpl");
      item.xBairro = r.Str("xBairro");
      item.cMun = r.Int("cMun");
      item.xMun = r.Str("xMun");
      item.CEP = r.Int("CEP");
    }
    if (InfCad.Count() == 0) InfCad.New();
    return true;
  } catch (const std::exception&) {
    // What was read before the failure stays in the object, including records already added to
    // InfCad.
    return false;
  }
}

// ---- service ----

TNFeConsultaCadastro::TNFeConsultaCadastro(TDUZaZIv& AOwner) : TNFeWebService(AOwner) {
  TNFeConsultaCadastro::Clear();
}

// Forgets the last answer but keeps the query: the state and the identifier remain set.
void TNFeConsultaCadastro::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stNFeCadastro;
  FPLayout = TLayOut::LayNfeCadastro;
  FPArqEnv = "ped-cad";
  FPArqResp = "cad";
  FVersao.clear();
  FverAplic.clear();
  FxMotivo.clear();
  FcStat = 0;
  FDhCons = 0;
  // Until an answer arrives, the state code is that of the settings.
  FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
  FRetConsCad = std::make_unique<TRetConsCad>();
}

void TNFeConsultaCadastro::SetIE(const std::string& v) {
  // The value is copied before the other identifiers are emptied, so SetIE(CNPJ()) works although
  // v then refers to the very string that is cleared. An empty value stops at the next line and
  // leaves the others alone.
  FIE = v;
  if (v.empty()) return;
  FCNPJ.clear();
  FCPF.clear();
}

void TNFeConsultaCadastro::SetCNPJ(const std::string& v) {
  FCNPJ = v;
  if (v.empty()) return;
  FIE.clear();
  FCPF.clear();
}

void TNFeConsultaCadastro::SetCPF(const std::string& v) {
  FCPF = v;
  if (v.empty()) return;
  FIE.clear();
  FCNPJ.clear();
}

bool TNFeConsultaCadastro::CorpoDaOperacao() const {
  // InicializarServico and DefinirDadosMsg both ask this, and their answers must agree: the body
  // element's name and the extra wrapping of the message belong together.
  return FPConfiguracoesNFe.Geral().VersaoDF() >= TdfVersaoDF::ve400 && rtl::UpperCase(FUF) == "MT";
}

void TNFeConsultaCadastro::InicializarServico() {
  TNFeWebService::InicializarServico();
  // Saved after the base's initialization and before the change below, so that FinalizarServico
  // can put back the usual name.
  FBodyElementSalvo = FPBodyElement;
  if (CorpoDaOperacao()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::FinalizarServico() {
  TNFeWebService::FinalizarServico();
  // The saved name is empty when InicializarServico has not got as far as saving it, and the body
  // element is then left as it is.
  if (!FBodyElementSalvo.empty()) FPBodyElement = FBodyElementSalvo;
}

void TNFeConsultaCadastro::DefinirURL() {
  // The settings' state is stored in FUF itself. It stays there for later queries, and
  // DefinirDadosMsg and GerarUFSoap rely on it, so the address must be settled before they run.
  if (FUF.empty()) FUF = FPConfiguracoesNFe.WebServices().UF();
  DefinirURLDaSecao(FPDUZaZIv.GetNomeModeloDFe(), FUF);
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  const std::string prefixo = GerarPrefixoServico();
  if (FPConfiguracoesNFe.Geral().VersaoDF() < TdfVersaoDF::ve400) {
    FPServico = prefixo + "CadConsultaCadastro2";
    FPSoapAction = FPServico;
    return;
  }
  // A name already present is kept, and the action follows it; the default applies only when there
  // is none.
  if (FPServico.empty()) FPServico = prefixo + "CadConsultaCadastro4";
  FPSoapAction = FPServico + "/consultaCadastro";
}

void TNFeConsultaCadastro::DefinirDadosIntegrador() {
  TNFeWebService::DefinirDadosIntegrador();
  // The parameter is set only when an integrator is present.
  if (auto* i = FPDUZaZIv.Integrador())
    i->SetParametro("versaoDados", nfe::VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF()));
  MetodoIntegrador("CadConsultaCadastro2Soap12");
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad cons;
  // The layout takes the letters in upper case; the state may have been given in any.
  cons.UF = rtl::UpperCase(FUF);
  cons.IE = FIE;
  cons.CNPJ = FCNPJ;
  cons.CPF = FCPF;
  // The register's layout is 2.00 whatever the service's version.
  cons.Versao = "2.00";
  AjustarOpcoes(cons.Gerador().Opcoes);
  if (!cons.GerarXML()) Falhar("Erro ao gerar a consulta de cadastro:\r\n" + Alertas(cons.Gerador()));
  FPDadosMsg = cons.Gerador().ArquivoFormatoXML;
  // The wrapping comes after the alert check, around a finished request. The body element is
  // consultaCadastro in this case, so the message has to bring its own nfeDadosMsg.
  if (CorpoDaOperacao()) FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

std::string TNFeConsultaCadastro::GerarUFSoap() {
  // The letters are raised before the lookup, so "mt" and "MT" both give <cUF>51</cUF>.
  return "<cUF>" + std::to_string(frame::UFToCodigoUF(rtl::UpperCase(FUF))) + "</cUF>";
}

// The result names tried cover both service versions. LerXML's return value is not needed: without
// infCons the new object still has cStat 0, which is not one of the accepted statuses. The copies
// below then replace the previous values in the service, FcUF included.
bool TNFeConsultaCadastro::TratarResposta() {
  ExtrairRetWS({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"}, "retConsCad");
  VerificarSemResposta();
  FRetConsCad = std::make_unique<TRetConsCad>();
  FRetConsCad->Leitor().Arquivo = RetWSParaLeitura();
  FRetConsCad->LerXML();
  FVersao = FRetConsCad->versao;
  FverAplic = FRetConsCad->verAplic;
  FcStat = FRetConsCad->cStat;
  FxMotivo = FRetConsCad->xMotivo;
  FDhCons = FRetConsCad->dhCons;
  FcUF = FRetConsCad->cUF;
  FPMsg = FxMotivo;
  return FcStat == 111 || FcStat == 112;
}

std::string TNFeConsultaCadastro::GerarMsgLog() {
  return Preencher(
      "Versão Layout: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s "
      "\r\nConsulta: %s \r\n",
      {FVersao, FverAplic, std::to_string(FcStat), FxMotivo, frame::CodigoUFToUF(FcUF), servicos::DataHoraLog(FDhCons)});
}

TNFeConsultaCadastro& TWebServices::ConsultaCadastro() {
  // Created at the first request and reused afterwards, so settings made on it last from one query
  // to the next.
  if (!consultaCadastro_) consultaCadastro_ = std::make_unique<TNFeConsultaCadastro>(dono_);
  return *consultaCadastro_;
}

}  // namespace edoc::nfe_services
