// The XML, file and writer options shared by the CF-e documents.
#include "edoc/sat/CFeDocumento.h"

#include "edoc/frame/TGerador.h"
#include "edoc/sat/CFeEscrita.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

// Length of a leading "<?xml ...?>" declaration (0 when there is none).
std::size_t TamanhoDeclaracao(std::string_view texto) {
  if (texto.rfind("<?xml", 0) != 0) return 0;
  const std::size_t fim = texto.find("?>");
  return fim == std::string_view::npos ? 0 : fim + 2;
}

bool DeclaraUTF8(std::string_view texto) {
  const std::size_t n = TamanhoDeclaracao(texto);
  if (n == 0) return false;
  const std::string declaracao = rtl::UpperCase(texto.substr(0, n));
  return declaracao.find("ENCODING=\"UTF-8\"") != std::string::npos ||
         declaracao.find("ENCODING='UTF-8'") != std::string::npos;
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
  if (!xmlOriginal_.empty()) return xmlOriginal_;
  return GerarXML(false);
}

std::string TDocumentoCFe::GerarXML(bool ApenasTagsAplicacao) {
  std::string xml = Escrever(ApenasTagsAplicacao);
  if (!DeclaraUTF8(xml)) xml = std::string(escrita::kDeclaracaoXML) + xml;
  xmlOriginal_ = std::move(xml);
  return xmlOriginal_;
}

void TDocumentoCFe::SetXMLString(const std::string& AValue) {
  std::string_view bytes(AValue);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  std::string texto;
  if (rtl::IsValidUtf8(bytes)) {
    texto.assign(bytes);
    if (DeclaraUTF8(texto)) texto.erase(0, TamanhoDeclaracao(texto));
  } else {
    // 8-bit text of the Windows code page, as older files may be.
    texto = rtl::Win1252ToUtf8(bytes);
  }
  Ler(texto);
  xmlOriginal_ = AValue;
}

bool TDocumentoCFe::LoadFromFile(const std::string& AFileName) {
  std::string bytes;
  if (!rtl::LoadFileBytes(AFileName, bytes)) throw rtl::EInOutError("Não foi possível ler o arquivo " + AFileName);
  SetXMLString(bytes);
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
