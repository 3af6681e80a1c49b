/*
 * Drives command-line tools over a finished PDF and turns their output into values a test can
 * compare. A failing tool is reported as a test failure but doesn't stop the caller, which goes on
 * with whatever output there was. Pictures and copies go to one artifact folder, where equal names
 * overwrite each other.
 */
#include "tests/edoc/print/RelatorioTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"

namespace printtest {

namespace fs = std::filesystem;
using testsupport::RunProgram;

namespace {
const char* const kSuite = "edoc_print";
}

std::string TextoPDF(const fs::path& pdf) {
  const auto r = RunProgram({"pdftotext", "-raw", pdf.string(), "-"});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

std::pair<double, double> TamanhoPaginaMm(const fs::path& pdf) {
  const auto r = RunProgram({"pdfinfo", pdf.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  const auto i = r.output.find("Page size:");
  if (i == std::string::npos) return {0, 0};
  double w = 0, h = 0;
  std::string x;
  std::istringstream(r.output.substr(i + 10)) >> w >> x >> h;
  // PDF sizes are in points, 72 to the inch: 226.77 points are 80 mm.
  return {w / 72 * 25.4, h / 72 * 25.4};
}

std::vector<std::string> CodigosPDF(const fs::path& pdf, const std::string& artefato) {
  const fs::path base = testsupport::ArtifactDir(kSuite) / artefato;
  const auto r = RunProgram({"pdftoppm", "-r", "300", "-png", "-singlefile", "-f", "1", "-l", "1", pdf.string(),
                             base.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  const auto z = RunProgram({"zbarimg", "-q", base.string() + ".png"});
  // The status of zbarimg isn't checked, so a page without codes simply gives an empty list.
  std::vector<std::string> codigos;
  std::istringstream linhas(z.output);
  for (std::string l; std::getline(linhas, l);)
    if (l.rfind("QR-Code:", 0) == 0 || l.rfind("CODE-128:", 0) == 0) codigos.push_back(l);
  std::sort(codigos.begin(), codigos.end());
  return codigos;
}

void GuardarArtefato(const fs::path& arquivo, const std::string& nome) {
  fs::copy_file(arquivo, testsupport::ArtifactDir(kSuite) / nome, fs::copy_options::overwrite_existing);
}

void EmOrdem(const std::string& texto, const std::vector<std::string>& partes) {
  std::size_t de = 0;
  for (const auto& p : partes) {
    const std::size_t i = texto.find(p, de);
    if (i == std::string::npos) {
      ADD_FAILURE() << "\"" << p << "\" missing after position " << de << " in:\n" << texto;
      return;
    }
    // Continuing after the match lets a repeated part demand a second occurrence.
    de = i + p.size();
  }
}

}  // namespace printtest
