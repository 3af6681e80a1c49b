// What the report layouts share: the PDF file of a filter, the logo, shrinking a memo's font,
// spreading text over pixels, the report settings, and the defaults of a report-drawn extract.
#include "edoc/print/DFeReportFortes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "edoc/frame/EROReVIzException.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TextoColunas.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

using edoc::frame::EROReVIzException;
using edoc::frame::TROReVIzReport;
using edoc::print::TDFeReportFortes;
using edoc::print::TVUDaSATExtratoReportClass;
namespace fs = std::filesystem;
namespace report = platform::report;
namespace rtl = platform::rtl;

namespace {

// A 4 x 3 PNG.
const std::string kPNG = [] {
  const unsigned char b[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
      0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b, 0x96, 0x39, 0x91, 0x00, 0x00, 0x00, 0x10, 0x49,
      0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x47, 0x0c, 0x38, 0x39, 0x00, 0xf5, 0x31, 0x0b, 0xf5,
      0x35, 0x7b, 0xfb, 0x82, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The size is passed because the bytes include zeros; building from the pointer alone would end
  // the string at the first one and leave a broken picture.
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}();

// An empty erro marks a case that must succeed. A bare name is trimmed and put in the program's
// own directory, so "  nota.pdf " becomes that path plus "nota.pdf"; a path with directories is
// kept and the missing ones, here a and a/b, are created.
TEST(DFeReportFortes, AjustarFiltroPDF) {
  testsupport::TempDir dir;
  TROReVIzReport config;
  config.SetMostraStatus(false);
  const std::string programa = rtl::ExtractFilePath(rtl::ParamStr0());
  // A plain file sits where the last case needs a directory, so creating "arquivo/x" has to fail
  // and its error text can be checked.
  testsupport::WriteFile(dir / "arquivo", "");
  struct {
    std::string arquivo, esperado, erro;
  } casos[] = {
      {"  nota.pdf ", programa + "nota.pdf", ""},
      {(dir / "a" / "b" / "nota.pdf").string(), (dir / "a" / "b" / "nota.pdf").string(), ""},
      {"   ", "", "Erro ao gerar PDF. Arquivo não informado"},
      {(dir / "arquivo" / "x" / "nota.pdf").string(), "",
       "Erro ao gerar PDF. Diretório: " + (dir / "arquivo" / "x").string() + "/ não pode ser criado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    report::TFiltroPDF filtro;
    // Starts as true so that the false expected later can only come from the status setting in
    // config.
    filtro.ShowProgress = true;
    if (c.erro.empty()) {
      TDFeReportFortes::AjustarFiltroPDF(filtro, config, c.arquivo);
      EXPECT_EQ(filtro.FileName, c.esperado);
      EXPECT_TRUE(fs::is_directory(fs::path(c.esperado).parent_path()));
      EXPECT_FALSE(filtro.ShowProgress);
    } else {
      EXPECT_RAISES(TDFeReportFortes::AjustarFiltroPDF(filtro, config, c.arquivo), EROReVIzException, c.erro);
      // A name that cannot be used must leave the filter untouched, so FileName is assigned only
      // after the directory exists.
      EXPECT_EQ(filtro.FileName, "");
    }
  }
}

// The logo argument may be a path or the picture's own bytes. A file that exists but holds no
// picture, a missing file and a blank text all answer false instead of raising.
TEST(DFeReportFortes, CarregarLogo) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "logo.png", kPNG);
  testsupport::WriteFile(dir / "texto.png", "não é uma figura");
  struct {
    std::string logo;
    bool carrega;
  } casos[] = {
      {(dir / "logo.png").string(), true},
      {kPNG, true},  // the text itself is the picture
      {(dir / "texto.png").string(), false},
      {(dir / "nao-existe.png").string(), false},
      {"   ", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.logo.size() < 80 ? c.logo : "picture data");
    report::TImagem imagem(nullptr, "imgLogo");
    // The image begins with another picture, so a failed load is seen to clear it: no stale
    // picture may stay behind when the result is false.
    imagem.Picture = report::FiguraQRCode("antes");
    EXPECT_EQ(TDFeReportFortes::CarregarLogo(imagem, c.logo), c.carrega);
    EXPECT_EQ(imagem.Picture.Vazia(), !c.carrega);
    if (c.carrega) {
      // Four is the width of the test PNG, which shows that the earlier picture was replaced and
      // not merely kept.
      EXPECT_EQ(imagem.Picture.Largura(), 4);
    }
  }
}

// The font goes down until the text fits the memo's width or the minimum is reached. A minimum of
// 0 counts as 1, so the loop ends even at a width of 1, and a font already below the minimum (4
// against 5) is not raised to it.
TEST(DFeReportFortes, DiminuirFonteSeNecessario) {
  const std::string texto = "Consulte pela Chave de Acesso em http://www.nfce.fazenda.sp.gov.br/consulta";
  struct {
    const char* caso;
    int tamanho, largura, minimo, esperado;
  } casos[] = {
      {"cabe", 10, 2000, 5, 10},
      {"nunca cabe: para no mínimo", 10, 10, 5, 5},
      {"mínimo 0 vale 1", 10, 1, 0, 1},
      {"já no limite", 5, 10, 5, 5},
      {"abaixo do limite", 4, 10, 5, 4},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    report::TMemo memo(nullptr, "m");
    memo.Lines = texto;
    memo.Width = c.largura;
    memo.Font.SetTamanho(c.tamanho);
    // Kept to show that when no shrinking is due the height stays exactly as it was, as well as
    // the size.
    const int altura = memo.Font.Altura;
    TDFeReportFortes::DiminuirFonteSeNecessario(memo, c.minimo);
    EXPECT_EQ(memo.Font.Tamanho(), c.esperado);
    if (c.esperado == c.tamanho) {
      EXPECT_EQ(memo.Font.Altura, altura);
    }
  }
  // Shrunk just enough: one point more would not fit.
  report::TMemo memo(nullptr, "m");
  memo.Lines = texto;
  memo.Font.SetTamanho(13);
  report::TFonte f = memo.Font;
  f.SetTamanho(9);
  // Truncating and adding 1 gives a width just above the text at size 9, so starting from 13 the
  // shrinking has to stop at 9, well before the minimum of 5.
  memo.Width = static_cast<int>(report::LarguraTexto(f, texto)) + 1;
  TDFeReportFortes::DiminuirFonteSeNecessario(memo, 5);
  EXPECT_EQ(memo.Font.Tamanho(), 9);
}

// The expected text comes from the column-based spacing, so this checks only how pixels are turned
// into a number of columns.
TEST(DFeReportFortes, EspacejarTextoGrafico) {
  report::TFonte f;
  f.Nome = "Lucida Console";
  f.Altura = 9;
  const double coluna = report::LarguraTexto(f, "0");
  const std::string legenda = "#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total";
  // Columns of a fixed-pitch font: the most whose width stays below the width.
  const int largura = static_cast<int>(coluna * 60 + coluna / 2);
  const std::string r = TDFeReportFortes::EspacejarTextoGrafico(legenda, largura, f);
  EXPECT_EQ(r, rtl::EspacarColunas(legenda, 60));
  EXPECT_LT(report::LarguraTexto(f, r), largura);
  // Never fewer columns than the text has; a width of nothing gives the text over its length.
  EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico(legenda, 10, f), rtl::EspacarColunas(legenda, rtl::Length(legenda)));
  EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico(legenda, 0, f), rtl::EspacarColunas(legenda, rtl::Length(legenda)));
}

TEST(DFeReportFortes, AjustarReportMargemELogo) {
  TROReVIzReport config;
  config.SetImpressora("Bobina");
  config.SetNumCopias(3);
  config.SetMostraSetup(true);
  config.SetMostraPreview(false);
  config.SetMargemSuperior(1);
  config.SetMargemInferior(2);
  config.SetMargemEsquerda(3);
  config.SetMargemDireita(4);
  report::TRelatorio r;
  // Set beforehand because AjustarReport must switch duplex off, not just leave it alone.
  r.Impressora.Duplex = true;
  TDFeReportFortes::AjustarReport(r, config);
  TDFeReportFortes::AjustarMargem(r, config);
  EXPECT_EQ(r.Impressora.Nome, "Bobina");
  EXPECT_EQ(r.Impressora.Copias, 3);
  EXPECT_FALSE(r.Impressora.Duplex);
  // The print dialog needs the setup option on and the preview off; the second round turns the
  // preview on and the dialog goes away.
  EXPECT_TRUE(r.MostrarDialogoImpressao);
  EXPECT_EQ(r.MargemSuperior, 1);
  EXPECT_EQ(r.MargemInferior, 2);
  EXPECT_EQ(r.MargemEsquerda, 3);
  EXPECT_EQ(r.MargemDireita, 4);
  // No copies and no printer named leave the report's own; a preview shows no print dialog.
  config.SetNumCopias(0);
  config.SetImpressora("");
  config.SetMostraPreview(true);
  // The same report is adjusted again, so "Bobina" and 3 are what the first call left there.
  TDFeReportFortes::AjustarReport(r, config);
  EXPECT_EQ(r.Impressora.Nome, "Bobina");
  EXPECT_EQ(r.Impressora.Copias, 3);
  EXPECT_FALSE(r.MostrarDialogoImpressao);

  report::TImagem imagem(nullptr, "imgLogo");
  imagem.Width = 77;
  imagem.Height = 50;
  edoc::frame::TExpandeLogoMarcaConfig c;
  // With the default configuration only the stretching is set; the width of 77 stays.
  TDFeReportFortes::AjustarLogo(imagem, c);
  EXPECT_TRUE(imagem.Stretch);
  EXPECT_FALSE(imagem.Scaled);
  EXPECT_EQ(imagem.Width, 77);
  c.Topo = 5;
  c.Largura = 100;
  c.Dimensionar = true;
  // Position and size are now taken over together, including the members left at their defaults:
  // Left becomes 0 and Height drops from 50 to 0. A caller that wants scaling must therefore fill
  // in every dimension.
  TDFeReportFortes::AjustarLogo(imagem, c);
  EXPECT_TRUE(imagem.Scaled);
  EXPECT_EQ(imagem.Top, 5);
  EXPECT_EQ(imagem.Left, 0);
  EXPECT_EQ(imagem.Width, 100);
  EXPECT_EQ(imagem.Height, 0);
}

// Nothing is set on the object first, so these are the values a caller gets from construction
// alone. The bottom margin is 4 while the other three are 2.
TEST(DFeReportFortes, ExtratoDeRelatorioNumaBobina) {
  TVUDaSATExtratoReportClass e;
  EXPECT_EQ(e.LarguraBobina, 302);
  EXPECT_EQ(e.EspacoFinal, 0);
  EXPECT_EQ(e.LogoWidth, 77);
  EXPECT_EQ(e.LogoHeigth, 50);
  EXPECT_FALSE(e.LogoStretch);
  EXPECT_TRUE(e.LogoAutoSize && e.LogoCenter && e.LogoVisible);
  EXPECT_EQ(e.MargemInferior(), 4);
  EXPECT_EQ(e.MargemSuperior(), 2);
  EXPECT_EQ(e.MargemEsquerda(), 2);
  EXPECT_EQ(e.MargemDireita(), 2);
  EXPECT_TRUE(e.FormularioContinuo());
}

}  // namespace
