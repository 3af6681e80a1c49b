/*
 * Keeps electronic invoices as objects and as XML text, and moves them between the two: loading,
 * generating, signing, validating, printing, mailing and saving. A note shares one data object
 * between its reader and its writer, and keeps the written text and the signed text beside it.
 * Replacing the written text drops the signed tree and recomputes the signed text, so a change to
 * the data reaches the XML only through a new generation. The list owns its notes, splits incoming
 * text into one document per note and repeats the operations over them. Configuration, SSL,
 * printing, mail and file writing come from the owning component.
 */
#include "edoc/nfe-services/NotasFiscais.h"

#include <algorithm>
#include <istream>
#include <iterator>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/frame/TLeitor.h"
#include "platform/rtl/EArgumentOutOfRangeException.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/TextLines.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using nfe::EDUZaZIvException;

namespace {

// The tag is searched for without its closing bracket, so it is found with or without attributes.
// Salvar uses this to recognise a file that must not be replaced.
bool TemProtocolo(const std::string& xml) { return xml.find("<protNFe") != std::string::npos; }

// Text read from outside as UTF-8: bytes that are not valid UTF-8 are taken as Windows-1252.
std::string ComoUTF8(const std::string& texto) {
  // Plain ASCII is valid UTF-8 too, so it passes through unchanged.
  return platform::rtl::IsValidUtf8(texto) ? texto : platform::rtl::Win1252ToUtf8(texto);
}

// The text without its leading XML declaration.
std::string SemDeclaracao(const std::string& texto) {
  // Blanks before the declaration are dropped with it. A text with no declaration, or with one
  // that is never closed, comes back whole.
  const auto ini = texto.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos || texto.compare(ini, 5, "<?xml") != 0) return texto;
  const auto fim = texto.find("?>", ini);
  return fim == std::string::npos ? texto : texto.substr(fim + 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// NotaFiscal

NotaFiscal::NotaFiscal(TDUZaZIv& dono)
    : dono_(dono),
      nfe_(std::make_unique<nfe::TNFe>()),
      writer_(std::make_unique<nfe::TNFeW>(*nfe_)),
      reader_(std::make_unique<nfe::TNFeR>(*nfe_)) {
  // These defaults are copied once, when the note is created, so a later change of environment or
  // emission type in the configuration does not reach this note. The generator options are
  // different: Gerar reads them again at each writing.
  const auto& conf = dono_.Configuracoes();
  nfe::TNFe& n = *nfe_;
  n.Ide.modelo = conf.Geral().ModeloDFCodigo();
  n.infNFe.SetVersao(nfe::VersaoDFToDbl(conf.Geral().VersaoDF()));
  n.Ide.tpNF = nfe::TdfTipoNFe::tnSaida;
  n.Ide.indPag = nfe::TdfIndicadorPagamento::ipVista;
  n.Ide.verProc = "DUZaZIv";
  n.Ide.tpAmb = conf.WebServices().Ambiente();
  n.Ide.tpEmis = conf.Geral().FormaEmissao();
  // Without a linked DANFE component the print type keeps the data object's own default.
  if (dono_.DANFE()) n.Ide.tpImp = dono_.DANFE()->TipoDANFE();
  n.Emit.EnderEmit.xPais = "BRASIL";
  n.Emit.EnderEmit.cPais = 1058;
  n.Emit.EnderEmit.nro = "SEM NUMERO";
  n.Dest.EnderDest.xPais = "BRASIL";
  n.Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() = default;

// Keeps just the digits of the ID, so "NFe" followed by 44 digits gives the 44-digit key that file
// names and the QR code are built from.
std::string NotaFiscal::NumID() const { return frame::ApenasDigitos(nfe_->infNFe.ID); }
bool NotaFiscal::Confirmada() const { return TDUZaZIv::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TDUZaZIv::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TDUZaZIv::CstatCancelada(cStat()); }

// The cached tree belongs to the text being replaced, so it goes first. The signed text becomes
// either a copy of the new text, when that carries a signature, or empty, which makes XMLAssinado
// sign again on its next call.
void NotaFiscal::SetXMLOriginal(const std::string& xml) {
  arvoreAssinada_.reset();
  xmlOriginal_ = frame::ConverteXMLParaUTF8(xml);
  xmlAssinado_ = frame::XmlEstaAssinado(xmlOriginal_) ? xmlOriginal_ : std::string();
}

// Replaces the signed text alone; the original text stays as it was. The tree is dropped so that
// Validar checks this text and not the one signed earlier.
void NotaFiscal::SetXMLAssinado(const std::string& xml) {
  arvoreAssinada_.reset();
  xmlAssinado_ = xml;
}

// Signs on demand: with no signed text this runs the whole of Assinar, with its exceptions and
// possibly a file saved. The reference follows the member, so its content changes with the next
// generation.
const std::string& NotaFiscal::XMLAssinado() {
  if (xmlAssinado_.empty()) Assinar();
  return xmlAssinado_;
}

// Returns a view into the signed text, not a copy: it must not be used after the note is
// generated, signed or loaded again. It is empty when no complete NFe element is found.
std::string_view NotaFiscal::XMLNFeAssinada() {
  const std::string_view xml = XMLAssinado();
  // One NFe a text: its element ends at the last end tag (a protocol may follow it).
  const std::size_t ini = xml.find("<NFe");
  const std::size_t fim = ini == std::string_view::npos ? ini : xml.rfind("</NFe>");
  // The 6 is the length of the end tag. In "<NFe>a</NFe>" the start is 0 and the end tag is at 6,
  // so 12 characters are returned.
  if (fim == std::string_view::npos || fim < ini) return {};
  return xml.substr(ini, fim + 6 - ini);
}

bool NotaFiscal::LerXML(const std::string& xml) {
  // The reader decodes each field's entities itself; decoding the whole text first would break it.
  std::string texto = rtl::StringReplace(ComoUTF8(xml), std::string(" xmlns=\"") + kNameSpaceNFe + "\"", "",
                                         rtl::rfReplaceAll);
  // The reader gets a copy without the default namespace, while SetXMLOriginal below gets the text
  // as received, because signature and schema checks look for the element with its namespace.
  reader_->Leitor().Arquivo = texto;
  reader_->LerXml();
  // Stored only after the reading succeeded: if the reader throws, the previous texts stay in
  // place.
  SetXMLOriginal(xml);
  return true;
}

// Generates only when there is no text yet. Data changed after the last generation is not in the
// result unless GerarXML is called first.
bool NotaFiscal::GravarStream(std::string& stream) {
  if (xmlOriginal_.empty()) GerarXML();
  stream = xmlOriginal_;
  return true;
}

// Prints from the data object, not from the stored XML.
void NotaFiscal::Imprimir() {
  if (!dono_.DANFE()) throw EDUZaZIvException("Componente DA" + dono_.GetNomeModeloDFe() + " não associado.");
  dono_.DANFE()->ImprimirDANFE(nfe_.get());
}

void NotaFiscal::ImprimirPDF() {
  if (!dono_.DANFE()) throw EDUZaZIvException("Componente DA" + dono_.GetNomeModeloDFe() + " não associado.");
  dono_.DANFE()->ImprimirDANFEPDF(nfe_.get());
}

void NotaFiscal::EnviarEmail(const std::string& para, const std::string& assunto,
                             const std::vector<std::string>& mensagem, bool enviaPDF,
                             const std::vector<std::string>& cc, const std::vector<std::string>& anexos,
                             const std::vector<std::string>& replyTo) {
  if (!dono_.MAIL()) throw EDUZaZIvException("Componente REZaRizu não associado");
  std::vector<std::string> arquivos = anexos;
  std::string stream;
  GravarStream(stream);
  // A requested PDF is left out without an error when no DANFE component is linked. It has to be
  // printed before its path is asked for, since the path is that of the file just produced.
  if (enviaPDF && dono_.DANFE()) {
    dono_.DANFE()->ImprimirDANFEPDF(nfe_.get());
    arquivos.push_back(dono_.DANFE()->ArquivoPDF());
  }
  dono_.EnviarEmail(para, assunto, mensagem, cc, arquivos, &stream, NumID() + "-nfe.xml", replyTo);
}

// Acts only on a note that already has a file name and whose ID differs from the one passed in.
// The folder is kept and the name rebuilt from the new key, so a key that does not have 44 digits
// raises an exception here.
void NotaFiscal::RenomearPelaChave(const std::string& idAntes) {
  if (!nomeArq_.empty() && nfe_->infNFe.ID != idAntes)
    nomeArq_ = CalcularNomeArquivoCompleto("", rtl::ExtractFilePath(nomeArq_));
}

std::string NotaFiscal::GerarXML() {
  Gerar(false);
  return xmlOriginal_;
}

// The text layout is a by-product of writing the XML, so this call also replaces the stored XML
// and clears the alerts of the previous generation.
std::string NotaFiscal::GerarTXT() {
  Gerar(true);
  return writer_->Gerador().ArquivoFormatoTXT;
}

bool NotaFiscal::GravarTXT(const std::string& nomeArquivo, const std::string& pasta) {
  // Generated first: a key the writing sets would otherwise rename the file given.
  const std::string txt = GerarTXT();
  nomeArq_ = CalcularNomeArquivoCompleto(nomeArquivo, pasta);
  return dono_.GravarTexto(rtl::ChangeFileExt(nomeArq_, ".txt"), rtl::Utf8ToWin1252(txt));
}

// Loads the current configuration into the writer, writes, and then updates the texts, the file
// name and the alerts. The ID is remembered beforehand because the writing may change it, and
// RenomearPelaChave needs the old one to notice.
void NotaFiscal::Gerar(bool txt) {
  auto& conf = dono_.Configuracoes();
  const std::string idAntes = nfe_->infNFe.ID;
  auto& opcoesGerador = writer_->Gerador().Opcoes;
  opcoesGerador.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoesGerador.RetirarAcentos = conf.Geral().RetirarAcentos();
  opcoesGerador.RetirarEspacos = conf.Geral().RetirarEspacos();
  opcoesGerador.IdentarXML = conf.Geral().IdentarXML();
  // The component's own time-zone rule, not the process-wide one.
  opcoesGerador.TimeZoneConf = &conf.WebServices().TimeZoneConf();
  auto& opcoes = writer_->Opcoes();
  opcoes.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios();
  opcoes.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios();
  opcoes.CamposFatObrigatorios = conf.Geral().CamposFatObrigatorios();
  opcoes.ForcarGerarTagRejeicao938 = conf.Geral().ForcarGerarTagRejeicao938();
  opcoes.GerarTXTSimultaneamente = txt;
  writer_->IdCSRT = conf.RespTec().IdCSRT();
  writer_->CSRT = conf.RespTec().CSRT();

  writer_->GerarXml();
  SetXMLOriginal(writer_->Gerador().ArquivoFormatoXML);

  RenomearPelaChave(idAntes);
  alertas_.clear();
  for (const std::string& a : writer_->Gerador().ListaDeAlertas) alertas_ += a + "\n";
}

// The order matters: checks, key, QR code when it needs no digest, generation, signature, then the
// QR code when it does need the digest. The certificate and CSC checks come before anything in the
// note is cleared, so a refusal there leaves its signature and texts untouched.
void NotaFiscal::Assinar() {
  auto& conf = dono_.Configuracoes();
  nfe::TNFe& n = *nfe_;
  // The issuer must be the certificate's company, whatever handler runs before signing.
  dono_.SSL().ValidarCNPJCertificado(n.Emit.CNPJCPF);
  const bool nfce = n.Ide.modelo == 65;
  if (nfce) {
    // Refused before signing: an NFC-e is never issued without its taxpayer's security code.
    if (conf.Geral().CSC().empty()) throw EDUZaZIvException("CSC não informado");
    if (rtl::StrToInt64Def(conf.Geral().IdCSC(), 0) <= 0)
      throw EDUZaZIvException("Identificador do CSC (IdCSC) não informado");
  }

  // Values of an earlier signature must be gone before GerarXML, or they would be written into the
  // text about to be signed.
  n.signature.Clear();
  n.infNFeSupl = nfe::TinfNFeSupl{};
  // Reads the digest from the signature at the moment it is called, so for a digest-based QR code
  // it may run only after the new signature values have been copied to the note.
  auto preencherQRCode = [&] {
    const std::string consumidor = rtl::Trim(!n.Dest.idEstrangeiro.empty() ? n.Dest.idEstrangeiro : n.Dest.CNPJCPF);
    n.infNFeSupl.qrCode = dono_.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, NumID(), consumidor, n.Ide.dEmi,
                                             n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                             n.infNFe.Versao());
    if (n.infNFe.Versao() >= 4)
      n.infNFeSupl.urlChave = dono_.GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.Versao());
  };
  // A QR code without the digest is written with everything else, in the one writing.
  const std::string idAntes = n.infNFe.ID;
  // The key is made ahead of the writing because both the choice of QR code and its URL take it
  // from NumID.
  writer_->GerarChave();
  const bool qrCodeDepois = nfce && dono_.QRCodeUsaDigest(NumID(), n.infNFe.Versao());
  if (nfce && !qrCodeDepois) preencherQRCode();
  GerarXML();
  // The renaming inside GerarXML compares with the ID as GerarChave left it and so misses a key
  // that changed there. This call compares with the ID from before.
  RenomearPelaChave(idAntes);

  // The signature is added to this parsed tree. Its text is the signed document, except for an
  // NFC-e rebuilt from the writer's text below.
  auto arvore = std::make_unique<platform::dfe::TDocumentoXML>(xmlOriginal_);
  const platform::dfe::TAssinaturaXML valores = dono_.SSL().Assinar(*arvore, "NFe", "infNFe");
  n.signature.URI = valores.URI;
  n.signature.DigestValue = valores.DigestValue;
  n.signature.SignatureValue = valores.SignatureValue;
  n.signature.X509Certificate = valores.X509Certificate;
  std::string assinado = arvore->Texto();
  const std::string& escrito = writer_->Gerador().ArquivoFormatoXML;
  // Length of whatever SetXMLOriginal placed before the writer's text: with 1038 characters stored
  // and 1000 written, the offset is 38. The min keeps the unsigned subtraction from wrapping when
  // the stored text is the shorter one, and the comparison that follows confirms that the rest is
  // exactly the writer's text.
  const std::size_t declaracao = xmlOriginal_.size() - std::min(xmlOriginal_.size(), escrito.size());
  if (nfce && xmlOriginal_.compare(declaracao, std::string::npos, escrito) == 0) {
    // The NFC-e is the writer's text: the Signature goes where and as the writer writes it.
    assinado = xmlOriginal_;
    // The writer's position counts from the start of its own text, so the offset of the prefix is
    // added.
    assinado.insert(declaracao + writer_->PosicaoDaAssinatura(), writer_->TextoDaAssinatura());
  }
  // Written again (with the QR code, or later), infNFe keeps the form that was signed.
  nfe::RegistrarInfNFeAssinado(n, assinado);
  xmlAssinado_ = assinado;
  xmlOriginal_ = std::move(assinado);
  // The second writing goes through SetXMLOriginal, which sets the signed text again and would
  // drop the tree. The tree is therefore kept only when no further writing follows.
  if (qrCodeDepois) {
    preencherQRCode();
    GerarXML();
  } else {
    arvoreAssinada_ = std::move(arvore);
  }

  // A merely signed note is saved only if the configuration does not restrict saving to processed
  // ones. A name set by loading or by an earlier save is reused.
  if (conf.Arquivos().Salvar() && !conf.Arquivos().SalvarApenasNFeProcessadas()) {
    if (nomeArq_.empty()) nomeArq_ = CalcularNomeArquivoCompleto();
    Salvar(nomeArq_, xmlAssinado_);
  }
}

// Checks the signed text when there is one, else the original, and throws on failure after storing
// a short and a complete message. The configuration decides which of the two the exception
// carries.
void NotaFiscal::Validar() {
  const std::string& xml = xmlAssinado_.empty() ? xmlOriginal_ : xmlAssinado_;
  const nfe::TNFe& n = *nfe_;
  bool ok = true;
  const TdfVersaoDF versao = nfe::DblToVersaoDF(ok, n.infNFe.Versao());
  const nfe::TdfModeloDF modelo = nfe::StrToModeloDF(ok, std::to_string(n.Ide.modelo));
  const TLayOut layOut = TDUZaZIv::EhAutorizacao(versao, modelo, n.Ide.cUF) ? TLayOut::LayNfeAutorizacao
                                                                            : TLayOut::LayNfeRecepcao;
  std::string mensagem;
  bool valido = false;
  const std::string schema = dono_.GerarNomeArqSchema(layOut, n.infNFe.Versao());
  if (arvoreAssinada_ && arvoreAssinada_->Raiz() == "NFe") {
    // The tree just signed is the NFe itself; it is not kept after its one check.
    const std::unique_ptr<platform::dfe::TDocumentoXML> arvore = std::move(arvoreAssinada_);
    valido = dono_.SSL().Validar(*arvore, schema, mensagem);
  } else {
    // Only the NFe element goes to the schema, without any wrapper or protocol around it.
    const std::string elemento = frame::ExtrairGrupoComNameSpace(xml, "NFe", kNameSpaceNFe);
    if (elemento.empty())
      mensagem = "NFe não encontrada no XML";
    else
      valido = dono_.SSL().Validar(elemento, schema, mensagem);
  }
  if (valido) return;
  erroValidacao_ = "Falha na validação dos dados da nota: " + std::to_string(n.Ide.nNF) + "\n" + alertas_;
  erroValidacaoCompleto_ = erroValidacao_ + "\n" + mensagem;
  throw EDUZaZIvException(dono_.Configuracoes().Geral().ExibirErroSchema() ? erroValidacaoCompleto_
                                                                           : erroValidacao_);
}

// Unlike Validar, an invalid signature or a missing NFe element gives false and not an exception.
// The reason stays in erroValidacao_, where the list's version collects it.
bool NotaFiscal::VerificarAssinatura() {
  const std::string& xml = xmlAssinado_.empty() ? xmlOriginal_ : xmlAssinado_;
  std::string mensagem;
  const std::string elemento = frame::ExtrairGrupoComNameSpace(xml, "NFe", kNameSpaceNFe);
  bool valida = false;
  if (elemento.empty())
    mensagem = "NFe não encontrada no XML";
  else
    valida = dono_.SSL().VerificarAssinatura(elemento, mensagem, "infNFe");
  if (!valida)
    erroValidacao_ =
        "Falha na validação da assinatura da nota: " + std::to_string(nfe_->Ide.nNF) + "\n" + mensagem;
  return valida;
}

// A name that brings its own folder wins over pasta: "/tmp/a.xml" is used as it is, while "a.xml"
// with pasta "/out" gives "/out/a.xml". With neither folder, the configured one is used, chosen by
// issue date or by the current date. The 44-digit check applies only when no name was given.
std::string NotaFiscal::CalcularNomeArquivoCompleto(const std::string& nomeArquivo, const std::string& pasta) {
  std::string nome = nomeArquivo;
  if (nome.empty()) {
    // The default name is made of the key's digits only, so it can never leave its folder.
    const std::string id = NumID();
    if (id.size() != 44) throw EDUZaZIvException("ID Inválido. Impossível Salvar XML");
    nome = id + "-nfe.xml";
  }
  std::string dir;
  if (!rtl::ExtractFilePath(nome).empty()) {
    dir.clear();
  } else if (pasta.empty()) {
    auto& arquivos = dono_.Configuracoes().Arquivos();
    const nfe::TNFe& n = *nfe_;
    dir = arquivos.GetPathNFe(arquivos.EmissaoPathNFe() ? n.Ide.dEmi : rtl::Now(), n.Emit.CNPJCPF, n.Emit.IE,
                              n.Ide.modelo);
  } else {
    dir = rtl::IncludeTrailingPathDelimiter(pasta);
  }
  return dir + nome;
}

// Rewriting an authorised file with the identical text is allowed; a different text raises an
// exception before anything is written.
bool NotaFiscal::Salvar(const std::string& caminho, const std::string& xml) {
  std::string existente;
  // The authorised text is the one the authority answered for: a regenerated text, even one that
  // carries the protocol again, never takes its place.
  if (rtl::FileExists(caminho) && rtl::LoadFileBytes(caminho, existente) && TemProtocolo(existente) &&
      existente != xml)
    throw EDUZaZIvException("O arquivo " + caminho + " guarda a NF-e autorizada e não será substituído");
  return dono_.Gravar(caminho, xml);
}

bool NotaFiscal::GravarXML(const std::string& nomeArquivo, const std::string& pasta) {
  if (xmlOriginal_.empty()) GerarXML();
  // The name is remembered before saving, so later signing or renaming starts from this path.
  nomeArq_ = CalcularNomeArquivoCompleto(nomeArquivo, pasta);
  return Salvar(nomeArq_, xmlOriginal_);
}

// ---------------------------------------------------------------------------------------------
// TNotasFiscais

NotaFiscal* TNotasFiscais::Add() {
  itens_.push_back(std::make_unique<NotaFiscal>(dono_));
  return itens_.back().get();
}

NotaFiscal* TNotasFiscais::Insert(int index) {
  // An index equal to Count() is accepted and appends; Items refuses that same index.
  if (index < 0 || index > Count()) throw platform::rtl::EArgumentOutOfRangeException();
  auto it = itens_.insert(itens_.begin() + index, std::make_unique<NotaFiscal>(dono_));
  return it->get();
}

NotaFiscal* TNotasFiscais::Items(int index) const {
  if (index < 0 || index >= Count()) throw platform::rtl::EArgumentOutOfRangeException();
  return itens_[static_cast<std::size_t>(index)].get();
}

// An exception in one note ends the loop: those before it stay signed, those after it are not
// touched. GerarNFe and Validar behave alike.
void TNotasFiscais::Assinar() {
  for (auto& n : itens_) n->Assinar();
}

void TNotasFiscais::GerarNFe() {
  for (auto& n : itens_) n->GerarXML();
}

void TNotasFiscais::Validar() {
  for (auto& n : itens_) n->Validar();
}

namespace {

nfe::TROReVIzDANFeReport& DANFEVinculado(TDUZaZIv& dono) {
  if (!dono.DANFE()) throw EDUZaZIvException("Componente DANFE não associado.");
  return *dono.DANFE();
}

}  // namespace

void TNotasFiscais::Imprimir() { DANFEVinculado(dono_).ImprimirDANFE(); }
void TNotasFiscais::ImprimirCancelado() { DANFEVinculado(dono_).ImprimirDANFECancelado(); }
void TNotasFiscais::ImprimirResumido() { DANFEVinculado(dono_).ImprimirDANFEResumido(); }
void TNotasFiscais::ImprimirPDF() { DANFEVinculado(dono_).ImprimirDANFEPDF(); }
void TNotasFiscais::ImprimirResumidoPDF() { DANFEVinculado(dono_).ImprimirDANFEResumidoPDF(); }

// Goes through the whole list even after a failure, so erros gathers one message per invalid note.
// An empty list counts as a failure.
bool TNotasFiscais::VerificarAssinatura(std::string& erros) {
  erros.clear();
  if (itens_.empty()) {
    erros = "Nenhuma " + dono_.GetNomeModeloDFe() + " carregada";
    return false;
  }
  bool todas = true;
  for (auto& n : itens_) {
    if (n->VerificarAssinatura()) continue;
    erros += n->ErroValidacao() + "\n";
    todas = false;
  }
  return todas;
}

// Cuts one document off the front per turn and stops when no NFe end tag is left; whatever remains
// then is ignored. Notes are added after those already in the list.
bool TNotasFiscais::LoadFromString(const std::string& texto, bool gerarNovamente) {
  std::string resto = SemDeclaracao(ComoUTF8(texto));
  for (auto n = resto.find("</NFe>"); n != std::string::npos; n = resto.find("</NFe>")) {
    // The wrapper's end tag is preferred to the NFe's, so that the protocol between the two stays
    // with its note. Both wrapper end tags are 10 characters long, hence the single length.
    auto p = resto.find("</nfeProc>");
    std::size_t tamanhoFecho = 10;
    if (p == std::string::npos) {
      p = resto.find("</procNFe>");
    }
    std::string documento;
    if (p == std::string::npos) {
      documento = resto.substr(0, n + 6);
      resto = rtl::Trim(resto.substr(n + 6));
    } else {
      documento = resto.substr(0, p + tamanhoFecho);
      resto = rtl::Trim(resto.substr(p + tamanhoFecho));
    }
    NotaFiscal* nota = Add();
    try {
      nota->LerXML(documento);
      if (gerarNovamente) nota->GerarXML();
    } catch (...) {
      // A document that did not read is not left in the list to be signed or sent.
      itens_.pop_back();
      throw;
    }
  }
  return Count() > 0;
}

bool TNotasFiscais::LoadFromStream(std::istream& stream, bool gerarNovamente) {
  // The error flags go first, because a stream in a failed state ignores the seek. Reading starts
  // at the beginning wherever the stream stood.
  stream.clear();
  stream.seekg(0);
  const std::string dados{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return LoadFromString(dados, gerarNovamente);
}

bool TNotasFiscais::LoadFromFile(const std::string& caminho, bool gerarNovamente) {
  std::string dados;
  if (!rtl::FileExists(caminho) || !rtl::LoadFileBytes(caminho, dados))
    throw EDUZaZIvException("Arquivo não encontrado: " + caminho);
  // Marks where the new notes begin, so that only they receive this path and those loaded earlier
  // keep their own.
  const int antes = Count();
  const bool ok = LoadFromString(dados, gerarNovamente);
  for (int i = antes; i < Count(); ++i) itens_[static_cast<std::size_t>(i)]->SetNomeArq(caminho);
  return ok;
}

bool TNotasFiscais::GravarXML(const std::string& caminhoArquivo) {
  const std::string pasta = rtl::ExtractFilePath(caminhoArquivo);
  // With several notes the given file name is dropped, as they would all write to one file:
  // "/out/x.xml" becomes "/out/", with a name from each note's key. The first failed save ends the
  // loop.
  const std::string nome = Count() > 1 ? std::string() : rtl::ExtractFileName(caminhoArquivo);
  for (auto& n : itens_)
    if (!n->GravarXML(nome, pasta)) return false;
  return true;
}

// Joins the text of all notes without their blank lines and puts the count in front, so two notes
// start with "NOTA FISCAL|2". With nothing generated it returns false and writes no file. The
// conversion to Windows-1252 comes last, on the whole text.
bool TNotasFiscais::GravarTXT(const std::string& caminhoArquivo) {
  std::string texto;
  for (auto& n : itens_)
    for (const std::string& linha : rtl::SplitLines(n->GerarTXT()))
      if (!rtl::Trim(linha).empty()) texto += linha + "\r\n";
  if (texto.empty()) return false;
  texto = "NOTA FISCAL|" + std::to_string(Count()) + "\r\n" + texto;
  const std::string arquivo =
      caminhoArquivo.empty()
          ? rtl::IncludeTrailingPathDelimiter(dono_.Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
          : caminhoArquivo;
  return dono_.GravarTexto(arquivo, rtl::Utf8ToWin1252(texto));
}

}  // namespace edoc::nfe_services
