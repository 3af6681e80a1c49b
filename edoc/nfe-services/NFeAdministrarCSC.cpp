/*
 * Sends one request about NFC-e security codes and reads the codes that come back, masking them in
 * what is saved or reported. DefinirDadosMsg copies the service's public fields into a
 * TAdmCSCNFCe, which writes the XML, and TratarResposta gives the extracted answer to a fresh
 * TRetAdmCSCNFCe. SemCodigosCSC is the single mask behind SalvarEnvio, SalvarResposta and
 * GerarException, so a change to the element's name or form has to reach its patterns.
 */
#include "edoc/nfe-services/NFeAdministrarCSC.h"

#include <exception>
#include <regex>

#include "edoc/frame/TCamposXml.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServicesUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TCamposXml;
using frame::TdfTipoCampo;
using servicos::Alertas;
using servicos::Preencher;

std::string SemCodigosCSC(const std::string& texto) {
  // Group 1 is the opening tag with its optional prefix and attributes, group 4 the closing tag.
  // Both patterns share the replacement "$1****$4", so a capture group added before the closing
  // tag would shift the numbers. "<codigoCsc>AB</codigoCsc>" becomes
  // "<codigoCsc>****</codigoCsc>".
  static const std::regex kPlano(R"((<([A-Za-z_][\w.-]*:)?codigoCsc(\s[^>]*)?>)[^<]*(</([A-Za-z_][\w.-]*:)?codigoCsc\s*>))");
  // The escaped form appears when the XML travels as text inside another element. The lazy matches
  // stop at the nearest closing tag, so two codes in one text are masked separately.
  static const std::regex kEscapado(
      R"((&lt;([A-Za-z_][\w.-]*:)?codigoCsc.*?&gt;)(.*?)(&lt;/([A-Za-z_][\w.-]*:)?codigoCsc\s*&gt;))");
  return std::regex_replace(std::regex_replace(texto, kPlano, "$1****$4"), kEscapado, "$1****$4");
}

namespace {

// Runs salvar with both texts masked; they are back as they were afterwards, whatever happens.
template <class F>
void ComCodigosMascarados(std::string& a, std::string& b, F&& salvar) {
  // The destructor does the restoring, so it also runs when salvar throws. Both masked copies are
  // complete before the first swap, and a failure while masking therefore leaves a and b
  // untouched.
  struct Volta {
    std::string& a;
    std::string& b;
    std::string outroA, outroB;
    ~Volta() {
      a.swap(outroA);
      b.swap(outroB);
    }
  } volta{a, b, SemCodigosCSC(a), SemCodigosCSC(b)};
  // From here until the destructor runs, a and b hold the masked texts and volta holds the real
  // ones. Changes that salvar makes to a or b are dropped with the masked copies.
  a.swap(volta.outroA);
  b.swap(volta.outroB);
  salvar();
}

}  // namespace

// ---- request ----

bool TAdmCSCNFCe::GerarXML() {
  // Emptying the text and the alerts lets the same object write again without leftovers of an
  // earlier call, whose alerts would otherwise make this one return false.
  gerador_.ArquivoFormatoXML.clear();
  gerador_.ListaDeAlertas.clear();
  gerador_.wGrupo("admCscNFCe " + AtributoNameSpaceNFe() + " versao=\"" + Versao + "\"");
  gerador_.wCampo(TdfTipoCampo::tcStr, "AP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  gerador_.wCampo(TdfTipoCampo::tcStr, "AP04", "indOp", 1, 1, 1, frame::IndOperacaoToStr(indOP),
                  "Indicador de Operação");
  gerador_.wCampo(TdfTipoCampo::tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
  if (indOP == TdfIndOperacao::ioRevogaCSC) {
    gerador_.wGrupo("dadosCsc");
    // The id is padded to the six digits of the field: 1 is written as 000001.
    gerador_.wCampo(TdfTipoCampo::tcStr, "AP07", "idCsc", 6, 6, 1, frame::NumeroComZeros(idCsc, 6),
                    "Identificador do CSC");
    gerador_.wCampo(TdfTipoCampo::tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
    gerador_.wGrupo("/dadosCsc");
  }
  gerador_.wGrupo("/admCscNFCe");
  return gerador_.ListaDeAlertas.empty();
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const {
  return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-ped-csc.xml";
}

// ---- answer ----

bool TRetAdmCSCNFCe::LerXml() {
  try {
    const platform::dfe::XmlDocumento doc(leitor_.Arquivo);
    const TCamposXml c{TCamposXml::Achar(doc.Raiz(), "retAdmCscNFCe")};
    // None of the answer's fields has been touched at this point.
    if (!c.Grupo) return false;
    versao = c.Atributo("versao");
    bool ok = false;
    tpAmb = frame::StrToTipoAmbiente(ok, c.Str("tpAmb"));
    indOP = frame::StrToIndOperacao(ok, c.Str("indOp"));
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    for (const platform::dfe::XmlElemento& e : c.Grupo.Filhos("dadosCsc")) {
      const TCamposXml d{e};
      TRetdadosCscCollectionItem& item = *dadosCsc.New();
      item.idCsc = d.Int("idCsc");
      item.codigoCsc = d.Str("codigoCsc");
    }
    if (dadosCsc.Count() == 0) dadosCsc.New();
    return true;
  } catch (const std::exception&) {
    // Fields read before the failure keep their values, so a false result does not mean an empty
    // object.
    return false;
  }
}

// ---- service ----

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TDUZaZIv& AOwner) : TNFeWebService(AOwner) { TAdministrarCSCNFCe::Clear(); }

// Resets the service's names and drops the last answer. RaizCNPJ, indOP, idCsc and codigoCsc stay
// as the caller set them.
void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusDUZaZIv::stAdmCSCNFCe;
  FPLayout = TLayOut::LayAdministrarCSCNFCe;
  FPArqEnv = "ped-csc";
  FPArqResp = "csc";
  // A reference taken earlier from retAdmCSCNFCe() dangles after this, as it does after each
  // TratarResposta.
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  // The action is built on this name, so it has to be assigned first.
  FPServico = GerarPrefixoServico() + "CscNFCe";
  FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe adm;
  adm.Versao = FPVersaoServico;
  adm.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  adm.indOP = indOP;
  adm.raizCNPJ = RaizCNPJ;
  adm.idCsc = idCsc;
  adm.codigoCsc = codigoCsc;
  AjustarOpcoes(adm.Gerador().Opcoes);
  if (!adm.GerarXML()) Falhar("Erro ao gerar o pedido de administração do CSC:\r\n" + Alertas(adm.Gerador()));
  FPDadosMsg = adm.Gerador().ArquivoFormatoXML;
}

// The extracted element is checked for being empty before it is parsed. Without a retAdmCscNFCe
// element the fresh object keeps cStat 0, which lies outside the accepted range and gives false,
// so LerXml's own result need not be tested.
bool TAdministrarCSCNFCe::TratarResposta() {
  ExtrairRetWS({"cscNFCeResult", "nfeResultMsg"}, "retAdmCscNFCe");
  VerificarSemResposta();
  FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
  FretAdmCSCNFCe->Leitor().Arquivo = RetWSParaLeitura();
  FretAdmCSCNFCe->LerXml();
  FPMsg = FretAdmCSCNFCe->xMotivo;
  return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

std::string TAdministrarCSCNFCe::GerarMsgLog() {
  const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
  return Preencher("Versão Layout: %s \r\nAmbiente: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n",
                   {r.versao, frame::TipoAmbienteToStr(r.tpAmb), std::to_string(r.cStat), r.xMotivo});
}

std::string TAdministrarCSCNFCe::GerarMsgErro(const std::exception&) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

// The exception's text is joined to Msg before masking, and the base gets a null exception so that
// it cannot add the unmasked text again.
void TAdministrarCSCNFCe::GerarException(const std::string& Msg, const std::exception* E) {
  // A failure's text may carry the exchange (an answer without its result element, say).
  TNFeWebService::GerarException(SemCodigosCSC(E ? Msg + "\r\n" + E->what() : Msg), nullptr);
}

void TAdministrarCSCNFCe::SalvarEnvio() {
  // The request stands in both texts, once bare and once within the SOAP envelope, so both are
  // masked during the save.
  ComCodigosMascarados(FPDadosMsg, FPEnvelopeSoap, [this] { TNFeWebService::SalvarEnvio(); });
}

void TAdministrarCSCNFCe::SalvarResposta() {
  // The real answer is put back after saving, so the codes can still be read from it.
  ComCodigosMascarados(FPRetWS, FPRetornoWS, [this] { TNFeWebService::SalvarResposta(); });
}

TAdministrarCSCNFCe& TWebServices::AdministrarCSCNFCe() {
  if (!administrarCSCNFCe_) administrarCSCNFCe_ = std::make_unique<TAdministrarCSCNFCe>(dono_);
  return *administrarCSCNFCe_;
}

}  // namespace edoc::nfe_services
