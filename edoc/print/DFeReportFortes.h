// What the report layouts of fiscal documents share: the report, PDF filter, logo and memo fonts
// adjusted from a printed-document component's settings, text spread over a width in pixels, and the
// defaults of the report-drawn CF-e extracts (a receipt roll).
#pragma once

#include <string>

#include "edoc/frame/TROReVIzReport.h"
#include "edoc/sat/TVUDaSATExtratoClass.h"
#include "platform/report/Relatorio.h"

namespace edoc::print {

namespace report = platform::report;

class TDFeReportFortes {
 public:
  TDFeReportFortes() = delete;

  // Progress window, print dialog (only with MostraSetup and no preview), printer, copies; two-sided
  // printing off.
  static void AjustarReport(report::TRelatorio& FReport, const frame::TROReVIzReport& AConfig);
  static void AjustarMargem(report::TRelatorio& FReport, const frame::TROReVIzReport& AConfig);
  // The filter writes AFile: trimmed; a bare name goes into the running program's folder; missing
  // folders are made. Raises EROReVIzException "Erro ao gerar PDF. Arquivo não informado" or
  // "Erro ao gerar PDF. Diretório: <folder> não pode ser criado".
  static void AjustarFiltroPDF(report::TFiltroPDF& PDFFilter, const frame::TROReVIzReport& AConfig,
                               const std::string& AFile);
  // The picture of the file ALogo names, else ALogo read as picture data; false (image empty) when
  // neither gives a picture.
  static bool CarregarLogo(report::TImagem& ALogoImage, const std::string& ALogo);
  // Lowers the memo's font a point at a time, not below TamanhoMinimo (at least 1), while its whole
  // text is wider than the memo.
  static void DiminuirFonteSeNecessario(report::TMemo& ARLMemo, int TamanhoMinimo);
  // The text spread ("|" marks widened into blanks) over the most columns whose width in the font
  // stays below AWidth, never fewer than its own length. A font that measures nothing, or a width
  // never reached, gives the text over its own length.
  static std::string EspacejarTextoGrafico(const std::string& AText, int AWidth, const report::TFonte& AFonte);
  static void AjustarLogo(report::TImagem& AImage, const frame::TExpandeLogoMarcaConfig& AExpandeLogoMarcaConfig);
};

// The file a report filter writes: the trimmed name, put into pastaPadrao when it has no folder, with
// its folder (and the missing parents) made. Raises the two errors of AjustarFiltroPDF.
std::string ArquivoRelatorio(const std::string& nome, const std::string& pastaPadrao);

// A report on a roll larguraBobina report pixels wide: the paper that wide in whole millimetres (a
// half to the even one), the margins of the settings, as tall as its content when continuo.
void AjustarBobina(report::TRelatorio& relatorio, const frame::TROReVIzReport& AConfig, int larguraBobina,
                   bool continuo);
// Writes the prepared pages of the report through the filter into nome (a bare name goes into
// pasta; the extension becomes the filter's) and returns the file written.
std::string GravarFiltro(report::TFiltroRelatorio& filtro, const report::TRelatorio& relatorio,
                         const std::string& nome, const std::string& pasta);

// Base of the report-drawn CF-e extracts: a roll of LarguraBobina report pixels (302 is 80 mm) with
// margins of 4 mm at the foot and 2 mm elsewhere.
class TVUDaSATExtratoReportClass : public sat::TVUDaSATExtratoClass {
 public:
  TVUDaSATExtratoReportClass();

  int LarguraBobina = 302;
  // Blank space after the document, in report pixels.
  int EspacoFinal = 0;
  int LogoWidth = 77;
  int LogoHeigth = 50;
  bool LogoStretch = false;
  bool LogoAutoSize = true;
  bool LogoCenter = true;
  bool LogoVisible = true;
};

}  // namespace edoc::print
