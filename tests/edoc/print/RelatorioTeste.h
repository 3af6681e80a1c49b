// Reading back what the report layouts wrote: the PDF's text in drawing order (pdftotext) and page width (pdfinfo),
// its first page drawn as PNG (pdftoppm) and the codes zbarimg reads there; copies under the suite's
// artifacts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace printtest {

std::string TextoPDF(const std::filesystem::path& pdf);
// Width and height of the first page in millimetres.
std::pair<double, double> TamanhoPaginaMm(const std::filesystem::path& pdf);
// "TYPE:data" of every symbol on the first page, sorted; the page is kept as <artefato>.png.
std::vector<std::string> CodigosPDF(const std::filesystem::path& pdf, const std::string& artefato);
// Keeps a copy of the file under the suite's artifacts as nome.
void GuardarArtefato(const std::filesystem::path& arquivo, const std::string& nome);
// Fails the test unless the parts appear in texto in that order.
void EmOrdem(const std::string& texto, const std::vector<std::string>& partes);

}  // namespace printtest
