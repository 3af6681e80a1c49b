/*
 * Keeps a document's PDF folder and file name apart, and turns quantities and unit prices into
 * Brazilian number text. The two setters feed each other: a name that carries a folder updates the
 * folder, and a folder value with an extension hands its last part on as the name. PathPDF works
 * out the folder at each call, so the default and the overridable separator step follow the
 * settings of that moment.
 */
#include "edoc/frame/TROReVIzReport.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/FormatBR.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Asks the kernel for the running binary's path, so the result does not depend on where the
// program was started; if the link can't be read, the working directory is used.
std::string PastaExecutavel() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return rtl::IncludeTrailingPathDelimiter(std::filesystem::current_path().string());
  return rtl::IncludeTrailingPathDelimiter(exe.parent_path().string());
}

}  // namespace

TROReVIzReport::TROReVIzReport() = default;

TROReVIzReport::~TROReVIzReport() = default;

void TROReVIzReport::SetNomeDocumento(const std::string& v) {
  if (v == nomeDocumento_) return;
  std::string nome = rtl::MapWindowsPath(rtl::Trim(v));
  if (nome.empty()) return;
  std::string pasta = rtl::ExtractFilePath(nome);
  // "/tmp/nota.pdf" sets the folder to "/tmp/" and leaves "nota.pdf" as the name. With "/tmp/" the
  // folder changes but the name stays as it was.
  if (!pasta.empty()) {
    pathPDF_ = rtl::IncludeTrailingPathDelimiter(pasta);
    nome = rtl::ExtractFileName(nome);
  }
  if (nome.empty()) return;
  if (rtl::ExtractFileExt(nome).empty()) nome += ".pdf";
  nomeDocumento_ = nome;
}

void TROReVIzReport::SetPathPDF(const std::string& v) {
  if (v == pathPDF_) return;
  std::string caminho = rtl::MapWindowsPath(rtl::Trim(v));
  if (caminho.empty()) return;
  std::string pasta = caminho, arquivo;
  if (!rtl::ExtractFileExt(caminho).empty()) {
    pasta = rtl::ExtractFilePath(caminho);
    arquivo = rtl::ExtractFileName(caminho);
  }
  if (!pasta.empty()) pathPDF_ = rtl::IncludeTrailingPathDelimiter(pasta);
  // The name passed on has no folder part, so the folder just set is not touched again.
  if (!arquivo.empty()) SetNomeDocumento(arquivo);
}

std::string TROReVIzReport::PathPDF() const {
  std::string r = rtl::Trim(pathPDF_);
  if (r.empty()) r = PastaExecutavel() + "pdf/";
  // An override may return a path without its final separator, so it is put back here.
  if (usaSeparadorPathPDF_) r = rtl::IncludeTrailingPathDelimiter(AplicarSeparadorPathPDF(r));
  return r;
}

std::string TROReVIzReport::AplicarSeparadorPathPDF(const std::string& path) const { return path; }

std::string TROReVIzReport::FormatarQuantidade(double valor, bool ForcarDecimais) const {
  // Without ForcarDecimais, 3 gives "3" while 3.5 goes on to the decimals below and, with qCom 2,
  // gives "3,50".
  if (!(rtl::Frac(valor) > 0) && !ForcarDecimais) return rtl::FloatToStr(valor);
  if (casasDecimais_.Formato() == TDetFormato::tdetMascara) return rtl::FormataRealBR(valor, casasDecimais_.MaskqCom());
  return rtl::FormataRealBR(valor, rtl::MascaraCasasDecimais(casasDecimais_.qCom()));
}

std::string TROReVIzReport::FormatarValorUnitario(double valor) const {
  if (casasDecimais_.Formato() == TDetFormato::tdetMascara) return rtl::FormataRealBR(valor, casasDecimais_.MaskvUnCom());
  return rtl::FormataRealBR(valor, rtl::MascaraCasasDecimais(casasDecimais_.vUnCom()));
}

std::string TROReVIzReport::AplicaTag(const std::string& texto, const std::string& padrao, const std::string& tag) {
  // An empty pattern would match everywhere: nothing to wrap.
  if (padrao.empty()) return texto;
  // With tag "<n>" and pattern "Total", "Total 5" becomes "<n>Total</n> 5".
  std::string fecha = rtl::StringReplace(tag, "<", "</", rtl::rfReplaceAll);
  return rtl::StringReplace(texto, padrao, tag + padrao + fecha, rtl::rfReplaceAll);
}

}  // namespace edoc::frame
