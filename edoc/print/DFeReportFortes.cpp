/*
 * Carries a printed-document component's settings over to a report and its output filter, and fits
 * logos and text to their space. AjustarBobina sizes a report for a roll and takes its margins
 * from AjustarMargem. GravarFiltro needs a report whose pages are already prepared, and gets its
 * target path from ArquivoRelatorio, which also creates the folder.
 */
#include "edoc/print/DFeReportFortes.h"

#include <algorithm>
#include <filesystem>

#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextoColunas.h"

namespace edoc::print {

namespace rtl = platform::rtl;

void TDFeReportFortes::AjustarReport(report::TRelatorio& FReport, const frame::TROReVIzReport& AConfig) {
  FReport.MostrarProgresso = AConfig.MostraStatus();
  FReport.MostrarDialogoImpressao = AConfig.MostraSetup() && !AConfig.MostraPreview();
  if (!AConfig.Impressora().empty() && AConfig.Impressora() != FReport.Impressora.Nome)
    FReport.Impressora.Nome = AConfig.Impressora();
  FReport.Impressora.Duplex = false;
  // Zero or a negative number of copies leaves the printer's own count in place.
  if (AConfig.NumCopias() > 0 && AConfig.NumCopias() != FReport.Impressora.Copias)
    FReport.Impressora.Copias = AConfig.NumCopias();
}

void TDFeReportFortes::AjustarMargem(report::TRelatorio& FReport, const frame::TROReVIzReport& AConfig) {
  FReport.MargemSuperior = AConfig.MargemSuperior();
  FReport.MargemInferior = AConfig.MargemInferior();
  FReport.MargemEsquerda = AConfig.MargemEsquerda();
  FReport.MargemDireita = AConfig.MargemDireita();
}

std::string ArquivoRelatorio(const std::string& nome, const std::string& pastaPadrao) {
  std::string arquivo = rtl::Trim(nome);
  if (arquivo.empty()) throw frame::EROReVIzException("Erro ao gerar PDF. Arquivo não informado");
  std::string pasta = rtl::ExtractFilePath(arquivo);
  if (pasta.empty()) {
    pasta = rtl::IncludeTrailingPathDelimiter(pastaPadrao);
    arquivo = pasta + arquivo;
  }
  // With an error_code the check reports trouble as "not a directory" instead of throwing, so the
  // folder is then attempted and a failure ends in the exception below.
  std::error_code ec;
  if (!std::filesystem::is_directory(pasta, ec) && !rtl::ForceDirectories(pasta))
    throw frame::EROReVIzException("Erro ao gerar PDF. Diretório: " + pasta + " não pode ser criado");
  return arquivo;
}

void AjustarBobina(report::TRelatorio& relatorio, const frame::TROReVIzReport& AConfig, int larguraBobina,
                   bool continuo) {
  relatorio.Width = larguraBobina;
  TDFeReportFortes::AjustarMargem(relatorio, AConfig);
  relatorio.LarguraPapelMm = rtl::RoundTo(larguraBobina / report::kPixelsPorMilimetro, 0);
  relatorio.AlturaIlimitada = continuo;
}

std::string GravarFiltro(report::TFiltroRelatorio& filtro, const report::TRelatorio& relatorio,
                         const std::string& nome, const std::string& pasta) {
  // The folder is resolved and created first, then the extension is replaced, so "nota.xml" takes
  // the filter's extension instead of gaining a second one.
  filtro.FileName = rtl::ChangeFileExt(ArquivoRelatorio(nome, pasta), filtro.Extensao());
  filtro.Gravar(relatorio.Paginas(), relatorio.Titulo);
  return filtro.FileName;
}

void TDFeReportFortes::AjustarFiltroPDF(report::TFiltroPDF& PDFFilter, const frame::TROReVIzReport& AConfig,
                                        const std::string& AFile) {
  PDFFilter.FileName = ArquivoRelatorio(AFile, rtl::ExtractFilePath(rtl::ParamStr0()));
  PDFFilter.ShowProgress = AConfig.MostraStatus();
}

bool TDFeReportFortes::CarregarLogo(report::TImagem& ALogoImage, const std::string& ALogo) {
  // Cleared first so that a picture from an earlier print can't remain when nothing is loaded.
  ALogoImage.Picture.Limpar();
  if (rtl::Trim(ALogo).empty()) return false;
  std::error_code ec;
  // An existing file settles the result: if it doesn't load, ALogo isn't tried as picture data.
  if (std::filesystem::is_regular_file(ALogo, ec)) return ALogoImage.Picture.CarregarArquivo(ALogo);
  return ALogoImage.Picture.CarregarDados(ALogo);
}

void TDFeReportFortes::DiminuirFonteSeNecessario(report::TMemo& ARLMemo, int TamanhoMinimo) {
  const int minimo = std::max(1, TamanhoMinimo);
  const int inicial = ARLMemo.Font.Tamanho();
  int tamanho = inicial;
  // Measuring is done on a copy; the memo's font changes once, at the end, and only if the size
  // really dropped. A font already at or below the minimum is left alone.
  report::TFonte fonte = ARLMemo.Font;
  try {
    while (tamanho > minimo && report::LarguraTexto(fonte, ARLMemo.Lines) > ARLMemo.Width) {
      --tamanho;
      fonte.SetTamanho(tamanho);
    }
  } catch (...) {
    // A failed measure keeps the size reached so far.
  }
  if (tamanho != inicial) ARLMemo.Font.SetTamanho(tamanho);
}

// Tries one column more at a time and steps back one from the first width that reaches AWidth. For
// a text of 20 characters that first reaches it at 31 columns, the result has 30.
std::string TDFeReportFortes::EspacejarTextoGrafico(const std::string& AText, int AWidth, const report::TFonte& AFonte) {
  const int n = rtl::Length(AText);
  // Each column more adds a blank, so the width is reached within AWidth columns unless the font
  // measures nothing.
  for (int colunas = n + 1; colunas <= n + std::max(0, AWidth) + 1; ++colunas)
    if (report::LarguraTexto(AFonte, rtl::EspacarColunas(AText, colunas)) >= AWidth)
      return rtl::EspacarColunas(AText, std::max(n, colunas - 1));
  return rtl::EspacarColunas(AText, n);
}

void TDFeReportFortes::AjustarLogo(report::TImagem& AImage, const frame::TExpandeLogoMarcaConfig& c) {
  AImage.Scaled = c.Dimensionar;
  AImage.Stretch = c.Esticar;
  // Position and size go together: one positive value applies all four, zeros included, while four
  // values at or below zero keep what the layout set.
  if (c.Altura > 0 || c.Esquerda > 0 || c.Topo > 0 || c.Largura > 0) {
    AImage.Top = c.Topo;
    AImage.Left = c.Esquerda;
    AImage.Height = c.Altura;
    AImage.Width = c.Largura;
  }
}

TVUDaSATExtratoReportClass::TVUDaSATExtratoReportClass() {
  SetMargemInferior(4);
  SetMargemSuperior(2);
  SetMargemEsquerda(2);
  SetMargemDireita(2);
}

}  // namespace edoc::print
