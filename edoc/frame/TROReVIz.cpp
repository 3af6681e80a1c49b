/*
 * Base behaviour shared by the document components: creating settings, linking the e-mail and
 * Integrador components, finding schemas, saving files and reporting errors. Settings are made on
 * the first call to Configuracoes, which also copies them into the signing service, so work that
 * needs a path or parameter goes through that call. Linked components are not owned; registration
 * on both sides keeps either from holding a dead pointer. Gravar prepares the XML and hands it to
 * GravarTexto, whose failures reach GerarException, where the log handler decides between an
 * exception and a plain false.
 */
#include "edoc/frame/TROReVIz.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>

#include "edoc/frame/EROReVIzException.h"
#include "platform/dfe/DFeSSLErros.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// The cast to unsigned char matters: tolower on a negative char, as in accented UTF-8 bytes, is
// undefined.
std::string Minusculo(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Names of the files of a folder ending in ".xsd" (any case), sorted.
std::vector<std::string> ListarSchemas(const std::string& pasta) {
  std::vector<std::string> r;
  DIR* d = opendir(pasta.c_str());
  // A folder that can't be opened looks the same as one without schemas; LocalizarArquivoSchema
  // raises for both.
  if (!d) return r;
  while (dirent* e = readdir(d)) {
    const std::string nome = e->d_name;
    // The size test keeps the subtraction from wrapping on short names and leaves out a file named
    // just ".xsd".
    if (nome.size() > 4 && Minusculo(nome.substr(nome.size() - 4)) == ".xsd") r.push_back(nome);
  }
  closedir(d);
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

// Walks a copy, so the set may change during the notices. The derived parts are already destroyed
// here, so an observer may compare the address but not use the object.
TComponenteVinculavel::~TComponenteVinculavel() {
  const auto observadores = observadores_;
  for (TROReVIz* c : observadores) c->Notification(this);
}

TROReVIz::TROReVIz() : ssl_(std::make_unique<platform::dfe::TDFeSSL>()) {}

// A linked component can outlive this one; without unregistering, its destructor would notify a
// dead object.
TROReVIz::~TROReVIz() {
  if (mail_) mail_->RemoveFreeNotification(this);
  if (integrador_) integrador_->RemoveFreeNotification(this);
}

std::unique_ptr<TConfiguracoes> TROReVIz::CriarConfiguracoes() { return std::make_unique<TConfiguracoes>(this); }

// Creation waits for the first call because a virtual call from the constructor would not reach a
// derived CriarConfiguracoes. The member is assigned before PassarConfiguracoes, which reads it
// without a null check.
TConfiguracoes& TROReVIz::Configuracoes() {
  if (!configuracoes_) {
    configuracoes_ = CriarConfiguracoes();
    PassarConfiguracoes();
  }
  return *configuracoes_;
}

const TConfiguracoes& TROReVIz::Configuracoes() const { return const_cast<TROReVIz*>(this)->Configuracoes(); }

// A one-time copy; later changes to a setting arrive through the SSLSet methods. The namespace
// comes from the virtual GetNameSpaceURI instead of the settings, and is set only here.
void TROReVIz::PassarConfiguracoes() {
  const auto& cert = configuracoes_->Certificados();
  const auto& ws = configuracoes_->WebServices();
  const auto& geral = configuracoes_->Geral();
  ssl_->SetURLPFX(cert.URLPFX());
  ssl_->SetArquivoPFX(cert.ArquivoPFX());
  ssl_->SetDadosPFX(cert.DadosPFX());
  ssl_->SetNameSpaceURI(GetNameSpaceURI());
  ssl_->SetNumeroSerie(cert.NumeroSerie());
  ssl_->SetSenha(cert.Senha());
  ssl_->SetArquivoCA(cert.ArquivoCA());
  ssl_->SetProxyHost(ws.ProxyHost());
  ssl_->SetProxyPass(ws.ProxyPass());
  ssl_->SetProxyPort(ws.ProxyPort());
  ssl_->SetProxyUser(ws.ProxyUser());
  ssl_->SetTimeOut(ws.TimeOut());
  ssl_->SetTimeOutPorThread(ws.TimeOutPorThread());
  ssl_->SetSSLType(ws.SSLType());
  ssl_->SetSSLCryptLib(geral.SSLCryptLib());
  ssl_->SetSSLHttpLib(geral.SSLHttpLib());
  ssl_->SetSSLXmlSignLib(geral.SSLXmlSignLib());
}

// Only the signing service's own exception becomes an empty text; others still reach the caller.
std::string TROReVIz::SSLCertCNPJ() {
  try {
    return ssl_->CertCNPJ();
  } catch (const platform::dfe::EDFeSSLException&) {
    return {};
  }
}

// Leaves the old component's observer set before joining the new one's, so a replaced component no
// longer notifies this object. Null just unlinks.
void TROReVIz::SetMAIL(TROReVIzMail* v) {
  if (v == mail_) return;
  if (mail_) mail_->RemoveFreeNotification(this);
  mail_ = v;
  if (mail_) mail_->FreeNotification(this);
}

void TROReVIz::SetIntegrador(TROReVIzIntegrador* v) {
  if (v == integrador_) return;
  if (integrador_) integrador_->RemoveFreeNotification(this);
  integrador_ = v;
  if (integrador_) integrador_->FreeNotification(this);
}

void TROReVIz::Notification(TComponenteVinculavel* removido) {
  if (!removido) return;
  if (mail_ && static_cast<TComponenteVinculavel*>(mail_) == removido) {
    mail_ = nullptr;
  } else if (integrador_ && static_cast<TComponenteVinculavel*>(integrador_) == removido) {
    integrador_ = nullptr;
  }
}

// The flag is set last, so if LerParams raises, the next call tries again. Once it is set, later
// edits to WebServices.Params don't reach iniParams_.
void TROReVIz::CarregarParams() {
  if (iniParamsCarregado_) return;
  auto& ws = Configuracoes().WebServices();
  if (ws.Params().empty()) ws.LerParams();
  iniParams_ = ws.Params();
  iniParamsCarregado_ = true;
}

std::string TROReVIz::NomeServicoToNomeSchema(const std::string&) { return {}; }

// For "nfe_v4.00.xsd" the separator is at 3, the version starts at 5 and ".xsd" is at 9, giving
// "4.00". The search is case-sensitive, hence the lowercased name passed by
// LocalizarArquivoSchema.
std::string TROReVIz::ExtrairVersaoSchema(const std::string& arquivo) {
  const auto p = arquivo.find(FPSeparadorVersaoSchema);
  if (p == std::string::npos) return {};
  const std::size_t ini = p + FPSeparadorVersaoSchema.size();
  const auto fim = arquivo.find(".xsd", ini);
  if (fim != std::string::npos) return arquivo.substr(ini, fim - ini);
  return ini < arquivo.size() ? arquivo.substr(ini, arquivo.size() - 1 - ini) : std::string();
}

std::string TROReVIz::VersaoSchemaToStr(double versao) {
  if (versao <= 0) return {};
  return rtl::FormatFloat("0.00", versao, rtl::TFormatSettings::Invariant());
}

double TROReVIz::StrToVersaoSchema(const std::string& texto) {
  std::string t = texto;
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  return rtl::TryStrToFloat(t, v, rtl::TFormatSettings::Invariant()) ? v : 0;
}

std::string TROReVIz::LocalizarArquivoSchema(const std::string& nomeSchema, double& versao) {
  if (nomeSchema.empty()) return {};
  const std::string pasta = Configuracoes().Arquivos().PathSchemas();
  // The listing is cached per folder: files added to the same folder later are not seen until the
  // path changes. An empty result is not kept, so the folder is read again next time.
  if (pasta != FPathSchemas) {
    FListaDeSchemas.clear();
    FPathSchemas = pasta;
  }
  if (FListaDeSchemas.empty()) {
    FListaDeSchemas = ListarSchemas(pasta);
    if (FListaDeSchemas.empty())
      throw EROReVIzException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
  }
  // With versao 4, "nfe" becomes "nfe_v4.00.xsd"; with 0 the name carries no version, "nfe.xsd".
  const std::string desejado =
      Minusculo(versao != 0 ? nomeSchema + FPSeparadorVersaoSchema + VersaoSchemaToStr(versao) + ".xsd"
                            : nomeSchema + ".xsd");
  std::string achado;
  for (const auto& nome : FListaDeSchemas) {
    if (Minusculo(nome) == desejado) {
      achado = nome;
      break;
    }
  }
  if (achado.empty()) {
    // Asked for 4.5 with 3.10 and 4.00 present, melhor goes to 3.1, then 4, and versao returns as
    // 4. Asked for 3.00, neither qualifies: versao becomes 0 and the path empty. Names whose
    // version isn't a number read as 0 and are passed over.
    if (versao > 0) {
      const std::string inicio = Minusculo(nomeSchema + FPSeparadorVersaoSchema);
      double melhor = 0;
      for (const auto& nome : FListaDeSchemas) {
        if (Minusculo(nome).rfind(inicio, 0) != 0) continue;
        const double v = StrToVersaoSchema(ExtrairVersaoSchema(Minusculo(nome)));
        if (v > 0 && v > melhor && v <= versao) {
          melhor = v;
          achado = nome;
        }
      }
      versao = melhor;
    } else {
      versao = 0;
    }
  }
  // Folder and name are joined as they are, so PathSchemas has to end with a path separator.
  return achado.empty() ? std::string() : pasta + achado;
}

std::string TROReVIz::GetNomeModeloDFe() { return {}; }
std::string TROReVIz::GetNameSpaceURI() { return {}; }

void TROReVIz::EnviarEmail(const std::string& para, const std::string& assunto,
                           const std::vector<std::string>& mensagem, const std::vector<std::string>& cc,
                           const std::vector<std::string>& anexos, const std::string* streamNFe,
                           const std::string& nomeArqPDF, const std::vector<std::string>& replyTo) {
  if (!mail_) throw EROReVIzException("Componente REZaRizu não associado");
  // The linked component keeps its state between messages, so it is cleared before anything is
  // filled in.
  mail_->Clear();
  mail_->AddAddress(para);
  mail_->SetSubject(assunto);
  if (!mensagem.empty()) {
    std::string corpo;
    for (std::size_t i = 0; i < mensagem.size(); ++i) corpo += mensagem[i] + "\r\n";
    mail_->SetBody(corpo);
    std::string semTags;
    bool dentro = false;
    // Builds the plain-text alternative by dropping everything from "<" to the next ">". A ">"
    // outside a tag stays: "<b>Oi</b> 2>1" gives "Oi 2>1".
    for (char c : corpo) {
      if (c == '<') dentro = true;
      else if (c == '>' && dentro) dentro = false;
      else if (!dentro) semTags.push_back(c);
    }
    mail_->SetAltBody(semTags);
  }
  mail_->ClearAttachments();
  // nomeArqPDF only names the attachment made from streamNFe; with a null stream it is ignored.
  if (streamNFe) mail_->AddAttachment(*streamNFe, nomeArqPDF);
  for (const auto& a : anexos) mail_->AddAttachmentFile(a);
  for (const auto& c : cc) mail_->AddCC(c);
  for (const auto& r : replyTo) mail_->AddReplyTo(r);
  mail_->Send();
}

// The base knows no services list and hands back versaoBase; a derived component overrides this to
// look it up.
double TROReVIz::LerVersaoDeParams(const std::string&, const std::string&, TdfTipoAmbiente, const std::string&,
                                   double versaoBase) {
  return versaoBase;
}

std::string TROReVIz::LerURLDeParams(const std::string&, const std::string&, TdfTipoAmbiente, const std::string&,
                                     double) {
  return {};
}

bool TROReVIz::Gravar(const std::string& nomeArquivo, const std::string& conteudoXML, const std::string& pasta,
                      bool conteudoEhUTF8) {
  std::string texto = rtl::StringReplace(conteudoXML, "<-><->", "", rtl::rfReplaceAll);
  // Text the caller vouches for as UTF-8 only gains the missing declaration, its bytes untouched;
  // the rest goes through ConverteXMLParaUTF8, which may re-encode it.
  if (conteudoEhUTF8 && !XmlDeclaraUTF8(texto))
    texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto;
  else
    texto = ConverteXMLParaUTF8(texto);
  return GravarTexto(nomeArquivo, texto, pasta);
}

bool TROReVIz::GravarTexto(const std::string& nomeArquivo, const std::string& conteudo, const std::string& pasta) {
  try {
    // Names and folders written the Windows way are mapped to this machine's paths.
    const std::string caminho = rtl::MapWindowsPath(nomeArquivo);
    const std::string nome = rtl::ExtractFileName(caminho);
    // Raised inside the try, so a blank name is logged and wrapped like a disk failure.
    if (rtl::Trim(nome).empty()) throw EROReVIzException("Nome de arquivo não informado");
    std::string dir = rtl::ExtractFilePath(caminho);
    if (dir.empty()) dir = pasta;
    if (dir.empty()) dir = Configuracoes().Arquivos().PathSalvar();
    dir = rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath(rtl::Trim(dir)));
    if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
      throw EROReVIzException("Não foi possível criar a pasta " + dir);
    // Written to a temporary file of a unique name and renamed, so a failed write never leaves half
    // a file and nothing planted beside it is followed; only the owner reads exchanges and documents.
    rtl::SaveFileAtomic(dir + nome, conteudo, true);
    return true;
  } catch (const std::exception& e) {
    // Normally throws; false is returned only when the log handler marked the error handled.
    GerarException("Erro ao salvar.", &e);
    return false;
  }
}

void TROReVIz::FazerLog(const std::string& msg, bool& tratado) {
  // Reset first, so an empty message or an absent handler counts as not handled and GerarException
  // still raises.
  tratado = false;
  if (!msg.empty() && OnGerarLog) OnGerarLog(msg, tratado);
}

// The "ERRO: " prefix goes only to the log; the exception carries the text without it.
void TROReVIz::GerarException(const std::string& msg, const std::exception* e) {
  std::string texto = msg;
  if (e) texto += "\r\n" + std::string(e->what());
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  if (!tratado) throw EROReVIzException(texto);
}

bool XmlDeclaraUTF8(std::string_view xml) {
  const std::string inicio = Minusculo(xml.substr(0, 50));
  return inicio.find("encoding=\"utf-8\"") != std::string::npos ||
         inicio.find("encoding='utf-8'") != std::string::npos;
}

std::string ConverteXMLParaUTF8(std::string_view xml) {
  if (XmlDeclaraUTF8(xml)) return std::string(xml);
  std::string_view corpo = xml;
  if (corpo.substr(0, 5) == "<?xml") {
    const auto fim = corpo.find("?>");
    if (fim != std::string_view::npos) corpo.remove_prefix(fim + 2);
  }
  // Validity is tested first because reading valid UTF-8 as Windows-1252 would encode accents
  // twice: "é" (C3 A9) would become "Ã©". A lone E9 byte fails the test and is converted to C3 A9.
  const std::string utf8 = rtl::IsValidUtf8(corpo) ? std::string(corpo) : rtl::Win1252ToUtf8(corpo);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8;
}

}  // namespace edoc::frame
