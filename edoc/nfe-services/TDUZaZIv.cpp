/*
 * Joins the settings, the services list, the loaded documents and the DANFE renderer behind one
 * component. Address and version look-ups all end in the LerServicoDeParams that takes a service
 * name, which loads the list when needed and lets the schema files settle the version; the QR code
 * and consult addresses are built on it. Status codes and XML kinds are classified by fixed rules
 * that need no component state. Printing needs a linked renderer, and mailing an event builds its
 * XML and its PDF before handing both to the common mail method.
 */
#include "edoc/nfe-services/TDUZaZIv.h"

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using nfe::TdfModeloDF;

// The documents receive a reference to a component still under construction, so their constructor
// must not use the members declared after notasFiscais_.
TDUZaZIv::TDUZaZIv()
    : notasFiscais_(std::make_unique<TNotasFiscais>(*this)),
      eventoNFe_(std::make_unique<TEventoNFe>()),
      inutNFe_(std::make_unique<TinutNFe>()) {}

TDUZaZIv::~TDUZaZIv() {
  // The renderer holds a pointer back to this component, which would dangle if it were not told of
  // the removal.
  if (danfe_) danfe_->ComponenteRemovido(this);
}

std::unique_ptr<frame::TConfiguracoes> TDUZaZIv::CriarConfiguracoes() {
  // Passing this makes the component the settings' owner, the one GetPathNFe asks for a model name
  // when modelo is 0.
  return std::make_unique<TConfiguracoesNFe>(this);
}

void TDUZaZIv::VincularDANFE(nfe::TROReVIzDANFeReport* danfe) {
  if (danfe == danfe_) return;
  nfe::TROReVIzDANFeReport* antigo = danfe_;
  // Cleared before the old renderer is told, so that a call back into this component during the
  // unlinking finds no link to it.
  danfe_ = nullptr;
  // A renderer that has since been linked to another component keeps that link.
  if (antigo && antigo->DUZaZIv() == this) antigo->SetDUZaZIv(nullptr);
  if (danfe) danfe->SetDUZaZIv(this);
  // Set last, so the new link stands whatever the renderer did through SetDANFE in the meantime.
  danfe_ = danfe;
}

void TDUZaZIv::SetStatus(TStatusDUZaZIv v) {
  if (v == status_) return;
  // Stored before the event fires, so a handler that reads Status() sees the new value.
  status_ = v;
  if (OnStatusChange) OnStatusChange();
}

// Two overloads are needed: the frame's base declares the method non-const, the renderer's link
// declares it const.
std::string TDUZaZIv::GetNomeModeloDFe() { return nfe::ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }
std::string TDUZaZIv::GetNomeModeloDFe() const { return nfe::ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF()); }

std::string TDUZaZIv::NomeServicoToNomeSchema(const std::string& nomeServico) {
  return nfe::NomeServicoToNomeSchema(nomeServico);
}

void TDUZaZIv::CarregarParams() {
  TROReVIz::CarregarParams();
  // The resource name has to be known before the first load. Once the list is loaded, a changed
  // name does not cause another load.
  listaServicos_.SetNomeRecurso(Configuracoes().WebServices().ResourceName());
  if (!listaServicos_.Carregada()) listaServicos_.Carregar(IniParams());
}

const TListaServicos& TDUZaZIv::ListaServicos() {
  CarregarParams();
  return listaServicos_;
}

void TDUZaZIv::LerServicoDeParams(const std::string& prefixoModelo, const std::string& uf, TdfTipoAmbiente ambiente,
                                  const std::string& servico, double& versao, std::string& url,
                                  std::string& servicoNS, std::string& soapAction) {
  // The callback gives the list the schema version of a service. LocalizarArquivoSchema adjusts v
  // to the file it finds, and v is returned; a service without a schema name answers 0.
  ListaServicos().LerServicoDeParams(prefixoModelo, uf, ambiente, servico, versao, url, servicoNS, soapAction,
                                     [this](const std::string& s, double v) {
                                       const std::string base = NomeServicoToNomeSchema(s);
                                       if (base.empty()) return 0.0;
                                       LocalizarArquivoSchema(base, v);
                                       return v;
                                     });
}

void TDUZaZIv::LerServicoDeParams(TLayOut layOut, double& versao, std::string& url, std::string& servicoNS,
                                  std::string& soapAction) {
  auto& conf = Configuracoes();
  std::string uf = conf.WebServices().UF();
  // Under these two emission forms the virtual authoriser replaces the state, so a company set to
  // SP with teSVCAN is looked up in "SVC-AN".
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCAN) uf = "SVC-AN";
  if (conf.Geral().FormaEmissao() == frame::TdfTipoEmissao::teSVCRS) uf = "SVC-RS";
  // versao works both ways: the layout version goes in as the starting point, and the version
  // found comes out.
  versao = nfe::VersaoDFToDbl(conf.Geral().VersaoDF());
  LerServicoDeParams(GetNomeModeloDFe(), uf, conf.WebServices().Ambiente(), nfe::LayOutToServico(layOut), versao,
                     url, servicoNS, soapAction);
}

double TDUZaZIv::LerVersaoDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                                   const std::string& nomeServico, double versaoBase) {
  std::string url, ns, acao;
  // A local copy, because the look-up overwrites its version argument; the address and namespaces
  // found along with it are dropped.
  double versao = versaoBase;
  LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versao, url, ns, acao);
  return versao;
}

std::string TDUZaZIv::LerURLDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                                     const std::string& nomeServico, double versaoBase) {
  std::string url, ns, acao;
  double versao = versaoBase;
  LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versao, url, ns, acao);
  return url;
}

std::string TDUZaZIv::LerVersaoDeParams(TLayOut layOut) {
  auto& conf = Configuracoes();
  return VersaoServicoToStr(LerVersaoDeParams(GetNomeModeloDFe(), conf.WebServices().UF(),
                                              conf.WebServices().Ambiente(), nfe::LayOutToServico(layOut),
                                              nfe::VersaoDFToDbl(conf.Geral().VersaoDF())));
}

std::string TDUZaZIv::GetURLQRCode(int cUF, TdfTipoAmbiente tpAmb, const std::string& chave,
                                   const std::string& destinatario, TDateTime dhEmi, Currency vNF, Currency vICMS,
                                   const std::string& digVal, double versao) {
  const auto& geral = Configuracoes().Geral();
  bool ok = true;
  // The version set by the user is first fitted to the document's layout. The address look-up and
  // the code itself both use the fitted version, so they cannot disagree.
  const TdfVersaoQrCode versaoQR = AjustarVersaoQRCode(geral.VersaoQRCode(), nfe::DblToVersaoDF(ok, versao));
  // Refused before anything else: without the taxpayer's code there is no valid QR code.
  if (geral.CSC().empty()) throw nfe::EDUZaZIvException("CSC não informado");
  // The model is fixed to "NFCe" whatever the settings say, and the base version is that of the QR
  // code, not of the layout.
  const std::string base =
      LerURLDeParams("NFCe", frame::CodigoUFToUF(cUF), tpAmb, "URL-QRCode", nfe::VersaoQrCodeToDbl(versaoQR));
  TDadosQRCode dados;
  dados.cUF = cUF;
  dados.tpAmb = tpAmb;
  dados.chave = chave;
  dados.destinatario = destinatario;
  dados.dhEmi = dhEmi;
  dados.vNF = vNF;
  dados.vICMS = vICMS;
  dados.digVal = digVal;
  // Only a pointer to the settings' time zone is kept, which is enough because dados does not
  // outlive this call.
  dados.TimeZoneConf = &Configuracoes().WebServices().TimeZoneConf();
  return MontarURLQRCode(base, versaoQR, dados, geral.IdCSC(), geral.CSC());
}

bool TDUZaZIv::QRCodeUsaDigest(const std::string& chave, double versao) {
  bool ok = true;
  // The namespace is required: this method hides the free function of the same name. The version
  // is fitted as in GetURLQRCode, so the answer matches the code that would be built.
  return nfe_services::QRCodeUsaDigest(
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), nfe::DblToVersaoDF(ok, versao)), chave);
}

std::string TDUZaZIv::GetURLConsultaNFCe(int cUF, TdfTipoAmbiente tpAmb, double versao) {
  bool ok = true;
  const TdfVersaoQrCode versaoQR =
      AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode(), nfe::DblToVersaoDF(ok, versao));
  return LerURLDeParams("NFCe", frame::CodigoUFToUF(cUF), tpAmb, "URL-ConsultaNFCe",
                        nfe::VersaoQrCodeToDbl(versaoQR));
}

bool TDUZaZIv::CstatConfirmada(int cStat) { return cStat == 100 || cStat == 150; }

bool TDUZaZIv::CstatProcessado(int cStat) {
  switch (cStat) {
    case 100: case 110: case 150: case 301: case 302: case 303: return true;
    default: return false;
  }
}

bool TDUZaZIv::CstatCancelada(int cStat) {
  // None of these codes counts in CstatProcessado, so a caller that accepts both outcomes has to
  // ask both methods.
  return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

bool TDUZaZIv::EhAutorizacao(TdfVersaoDF versao, TdfModeloDF modelo, int cUF) {
  if (versao < TdfVersaoDF::ve310) return false;
  // For layout 3.10 the one exception is NFC-e in state code 13; with 4.00 the same model and
  // state give true. The comparison above relies on versions being declared in ascending order.
  return !(versao == TdfVersaoDF::ve310 && modelo == TdfModeloDF::moNFCe && cUF == 13);
}

TSchemaNFe TDUZaZIv::IdentificaSchema(const std::string& xml) {
  // The order decides for XML holding several of these elements: a document wins over the rest.
  // The tags are searched without ">" because they may carry attributes, and text matching none of
  // them also counts as a document.
  if (xml.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
  if (xml.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
  if (xml.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
  if (xml.find("<infEvento") == std::string::npos) return TSchemaNFe::schNfe;
  std::string tipo;
  const auto i = xml.find("<tpEvento>");
  if (i != std::string::npos) {
    // Skips the 10 characters of "<tpEvento>". Only the first event's type is read, so it decides
    // for a whole lot.
    const auto ini = i + 10;
    const auto fim = xml.find("</tpEvento>", ini);
    if (fim != std::string::npos) tipo = rtl::Trim(xml.substr(ini, fim - ini));
  }
  if (tipo == "110111") return TSchemaNFe::schEnvEventoCancNFe;
  if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240") return TSchemaNFe::schEnvConfRecebto;
  if (tipo == "110140") return TSchemaNFe::schEnvEPEC;
  // Also reached when the type is missing, its tag is not closed, or the code is not listed above.
  return TSchemaNFe::schEnvCCe;
}

std::string TDUZaZIv::GerarNomeArqSchema(TLayOut layOut, double versaoServico) {
  const std::string base = NomeServicoToNomeSchema(nfe::LayOutToServico(layOut));
  // Without a schema name there is no file to look for, and the caller gets an empty text.
  if (base.empty()) return {};
  return LocalizarArquivoSchema(base, versaoServico);
}

std::string TDUZaZIv::GerarNomeArqSchemaEvento(TSchemaNFe schema, double versaoServico) {
  if (versaoServico == 0) return {};
  // Only the EPEC schema has the model in its name. With NFC-e settings and version 1.00 the file
  // name is the schema's name followed by "NFCe_v1.00.xsd"; the other schemas go straight to
  // "_v1.00.xsd".
  const std::string modelo = schema == TSchemaNFe::schEnvEPEC ? GetNomeModeloDFe() : std::string();
  return rtl::IncludeTrailingPathDelimiter(Configuracoes().Arquivos().PathSchemas()) +
         nfe::SchemaEventoNFeToStr(schema) + modelo + "_v" + VersaoServicoToStr(versaoServico) + ".xsd";
}

namespace {

// Every print method goes through this check, so a missing renderer raises a readable message
// instead of dereferencing null.
nfe::TROReVIzDANFeReport& Vinculado(nfe::TROReVIzDANFeReport* danfe) {
  if (!danfe) throw nfe::EDUZaZIvException("Componente DANFE não associado.");
  return *danfe;
}

}  // namespace

void TDUZaZIv::ImprimirEvento() { Vinculado(danfe_).ImprimirEVENTO(); }
void TDUZaZIv::ImprimirEventoPDF() { Vinculado(danfe_).ImprimirEVENTOPDF(); }
void TDUZaZIv::ImprimirInutilizacao() { Vinculado(danfe_).ImprimirINUTILIZACAO(); }
void TDUZaZIv::ImprimirInutilizacaoPDF() { Vinculado(danfe_).ImprimirINUTILIZACAOPDF(); }

void TDUZaZIv::EnviarEmail(const std::string& para, const std::string& assunto,
                           const std::vector<std::string>& mensagem, const std::vector<std::string>& cc,
                           const std::vector<std::string>& anexos, const std::string* streamNFe,
                           const std::string& nomeArqPDF, const std::vector<std::string>& replyTo) {
  SetStatus(TStatusDUZaZIv::stNFeEmail);
  try {
    TROReVIz::EnviarEmail(para, assunto, mensagem, cc, anexos, streamNFe, nomeArqPDF, replyTo);
  } catch (...) {
    // The status goes back to idle before the error travels on, so a failed mail does not leave
    // the component marked as sending.
    SetStatus(TStatusDUZaZIv::stIdle);
    throw;
  }
  SetStatus(TStatusDUZaZIv::stIdle);
}

bool TDUZaZIv::GravarStream(std::string& stream) {
  // XML already generated is reused as it stands; events changed afterwards appear only once that
  // text has been emptied or generated again.
  if (eventoNFe_->Gerador.ArquivoFormatoXML.empty()) eventoNFe_->GerarXML();
  stream = eventoNFe_->Gerador.ArquivoFormatoXML;
  return true;
}

void TDUZaZIv::EnviarEmailEvento(const std::string& para, const std::string& assunto,
                                 const std::vector<std::string>& mensagem, const std::vector<std::string>& cc,
                                 const std::vector<std::string>& anexos, const std::vector<std::string>& replyTo) {
  std::vector<std::string> arquivos = anexos;
  std::string stream;
  GravarStream(stream);
  // Has to come before ArquivoPDF() is read: it prints the file to attach, and it raises when no
  // renderer is linked, which protects the direct use of danfe_ below.
  ImprimirEventoPDF();
  arquivos.push_back(danfe_->ArquivoPDF());
  // Letters such as the "ID" prefix are dropped from the first event's id. With an empty lot the
  // attachment is named just "-procEventoNFe.xml".
  const std::string id =
      eventoNFe_->Evento.Count() > 0 ? frame::ApenasDigitos(eventoNFe_->Evento.Items(0)->InfEvento.id) : "";
  EnviarEmail(para, assunto, mensagem, cc, arquivos, &stream, id + "-procEventoNFe.xml", replyTo);
}

int TDUZaZIv::QuantidadeNFe() const { return notasFiscais_->Count(); }

// The reference points into the document list, so it lasts only as long as that document stays
// there.
const nfe::TNFe& TDUZaZIv::NFe(int indice) const { return notasFiscais_->Items(indice)->NFe(); }

std::string TDUZaZIv::GetPath(const std::string& path, const std::string& literal, const std::string& cnpjCpf,
                              const std::string& ie, TDateTime data, const std::string& modeloDescricao) const {
  // The renderer's link declares this method const while the settings' path rule is not, hence the
  // cast; the rule may create the folder but the component itself is not replaced.
  return const_cast<TDUZaZIv*>(this)->Configuracoes().Arquivos().GetPath(path, literal, cnpjCpf, ie, data,
                                                                        modeloDescricao);
}

}  // namespace edoc::nfe_services
