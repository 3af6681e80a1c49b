// The XML, file and writer options shared by the CF-e documents.
#include "edoc/sat/CFeDocumento.h"

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TSignature.h"
#include "edoc/sat/CFeEscrita.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

// Length of a leading "<?xml ...?>" declaration (0 when there is none).
std::size_t TamanhoDeclaracao(std::string_view texto) {
  if (texto.rfind("<?xml", 0) != 0) return 0;
  const std::size_t fim = texto.find("?>");
  // An unterminated declaration counts as none, so nothing is cut for it.
  return fim == std::string_view::npos ? 0 : fim + 2;
}

bool DeclaraUTF8(std::string_view texto) {
  const std::size_t n = TamanhoDeclaracao(texto);
  if (n == 0) return false;
  // Only the declaration is searched, so the same words further down in the document do not count;
  // upper-casing lets "utf-8" match too.
  const std::string declaracao = rtl::UpperCase(texto.substr(0, n));
  return declaracao.find("ENCODING=\"UTF-8\"") != std::string::npos ||
         declaracao.find("ENCODING='UTF-8'") != std::string::npos;
}

// The element of that name in texto, start tag through end tag; empty when absent.
std::string_view Elemento(std::string_view texto, std::string_view nome, std::size_t de = 0) {
  const std::string abre = "<" + std::string(nome);
  std::size_t p = texto.find(abre, de);
  // The name must end right after the match: a search for infCFe skips "<infCFeX", and a
  // self-closing tag is passed over as well. A match at the very end of the text leaves the loop
  // but finds no end tag below.
  while (p != std::string_view::npos && p + abre.size() < texto.size() &&
         std::string_view(" \t\r\n>").find(texto[p + abre.size()]) == std::string_view::npos)
    p = texto.find(abre, p + 1);
  if (p == std::string_view::npos) return {};
  const std::string fecha = "</" + std::string(nome) + ">";
  const std::size_t f = texto.find(fecha, p);
  return f == std::string_view::npos ? std::string_view() : texto.substr(p, f + fecha.size() - p);
}

TLidoCFe LerLido(const std::string& texto) {
  TLidoCFe r;
  r.Textos = frame::TTextosLidos::Ler(texto, "infCFe");
  const std::string_view inf = Elemento(texto, "infCFe");
  if (inf.empty()) return r;
  r.InfCFe = std::string(inf);
  // inf is a view into texto, so the pointer difference is its offset; the search for Signature
  // starts past infCFe and cannot pick up anything inside it.
  const std::size_t depois = static_cast<std::size_t>(inf.data() - texto.data()) + inf.size();
  r.Signature = std::string(Elemento(texto, "Signature", depois));
  const std::string_view digest = Elemento(r.Signature, "DigestValue");
  // The bare start tag takes 13 characters and the end tag 14, hence 27: an element of 71
  // characters yields the 44 from position 13. An empty element is exactly 27 long and leaves
  // DigestValue empty.
  if (digest.size() > 27) r.DigestValue = rtl::Trim(digest.substr(13, digest.size() - 27));
  return r;
}

}  // namespace

void TIdentificacaoCFe::Clear() {
  cUF = 0;
  modelo = 0;
  nserieSAT = 0;
  numeroCaixa = 0;
  CNPJ.clear();
  signAC.clear();
  ClearSessao();
}

void TIdentificacaoCFe::ClearSessao() {
  cNF = 0;
  nCFe = 0;
  SetDataHoraEmissao(0);
  cDV = 0;
  assinaturaQRCODE.clear();
}

void TDocumentoCFe::AplicarOpcoes(frame::TGerador& g) const {
  g.Opcoes.RetirarAcentos = RetirarAcentos;
  g.Opcoes.RetirarEspacos = RetirarEspacos;
  g.Opcoes.IdentarXML = IdentarXML;
  g.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
}

std::string TDocumentoCFe::AsXMLString() {
  // Changes made to the model after a text was kept do not show here; GerarXML has to run again
  // for that.
  if (!xmlOriginal_.empty()) return xmlOriginal_;
  return GerarXML(false);
}

std::string TDocumentoCFe::GerarXML(bool ApenasTagsAplicacao) {
  // Escrever runs before xmlOriginal_ is replaced, so a writer that raises leaves the earlier text
  // in place.
  std::string xml = Escrever(ApenasTagsAplicacao);
  if (!DeclaraUTF8(xml)) xml = std::string(escrita::kDeclaracaoXML) + xml;
  xmlOriginal_ = std::move(xml);
  return xmlOriginal_;
}

namespace escrita {

std::size_t AbrirDocumento(frame::TGerador& g, const TDocumentoCFe& doc) {
  g.TextosLidos = doc.Lido().Textos;
  return g.ArquivoFormatoXML.size();
}

void FecharComAssinatura(frame::TGerador& g, const TDocumentoCFe& doc, frame::TSignature& s, std::string_view chave,
                         bool escrever, std::string_view raiz, std::size_t inicio) {
  const TLidoCFe& lido = doc.Lido();
  if (!escrever) {
    g.wGrupo("/" + std::string(raiz));
    return;
  }
  // The positions before and after the block let it be cut out later without touching the root's
  // end tag that follows it.
  const std::size_t inicioAssinatura = g.ArquivoFormatoXML.size();
  // A signature read is written back as it stands; one made here uses the CF-e's algorithms.
  if (!lido.Signature.empty() && lido.DigestValue == s.DigestValue)
    g.wTexto(lido.Signature);
  else
    EscreverAssinatura(g, s, chave);
  const std::size_t fimAssinatura = g.ArquivoFormatoXML.size();
  g.wGrupo("/" + std::string(raiz));
  if (lido.Signature.empty()) return;
  // A read signature is never left over content it does not sign.
  const std::string_view escrito = std::string_view(g.ArquivoFormatoXML).substr(inicio);
  // Byte equality with the infCFe that was read settles it without cryptography; otherwise the
  // verification decides, and an exception from it counts as a failure.
  if (Elemento(escrito, "infCFe") == lido.InfCFe) return;
  std::string motivo;
  try {
    if (platform::dfe::VerificarAssinaturaXML(std::string(escrito), motivo, "infCFe")) return;
  } catch (const std::exception&) {
  }
  g.ArquivoFormatoXML.erase(inicioAssinatura, fimAssinatura - inicioAssinatura);
  g.wAlerta("ZZ01", "Signature", "Assinatura do CF-e",
            "Assinatura removida: o conteúdo de infCFe não é mais o que foi assinado");
}

}  // namespace escrita

void TDocumentoCFe::SetXMLString(const std::string& AValue) {
  std::string_view bytes(AValue);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  std::string texto;
  if (rtl::IsValidUtf8(bytes)) {
    texto.assign(bytes);
    // A declaration that names another encoding stays in the text handed to Ler.
    if (DeclaraUTF8(texto)) texto.erase(0, TamanhoDeclaracao(texto));
  } else {
    // 8-bit text of the Windows code page, as older files may be.
    texto = rtl::Win1252ToUtf8(bytes);
  }
  // Ler comes first because it may raise: the kept text and lido_ are replaced only once it has
  // returned. AValue is kept with its byte order mark and declaration, while lido_ is cut from the
  // decoded text, so the pieces a writer puts back are UTF-8.
  Ler(texto);
  xmlOriginal_ = AValue;
  lido_ = LerLido(texto);
}

bool TDocumentoCFe::LoadFromFile(const std::string& AFileName) {
  std::string bytes;
  if (!rtl::LoadFileBytes(AFileName, bytes)) throw rtl::EInOutError("Não foi possível ler o arquivo " + AFileName);
  SetXMLString(bytes);
  // Set only after the text was read, so a failed load does not take over the new name.
  nomeArquivo_ = AFileName;
  return true;
}

bool TDocumentoCFe::SaveToFile(const std::string& AFileName) {
  // A fiscal document: readable by its owner only, as the program keeps every document.
  rtl::SaveFileAtomic(AFileName, AsXMLString(), true);
  nomeArquivo_ = AFileName;
  return true;
}

}  // namespace edoc::sat
