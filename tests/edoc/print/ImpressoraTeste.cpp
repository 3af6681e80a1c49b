/*
 * Runs a printer component against a file and reads its output back, so renderer tests can check
 * lines and codes. The constructor sets up the port; after each print a test calls Ler, whose
 * result the other helpers search.
 */
#include "tests/edoc/print/ImpressoraTeste.h"

#include <algorithm>
#include <filesystem>

namespace printtest {

TImpressoraTeste::TImpressoraTeste(int colunas, platform::devices::TVUDaPosPrinterModelo modelo) {
  p_.SetModelo(modelo);
  p_.SetPaginaDeCodigo(platform::devices::TVUDaPosPaginaCodigo::pc850);
  p_.SetColunasFonteNormal(colunas);
  p_.SetLinhasEntreCupons(3);
  p_.SetPorta("FILE:" + (dir_ / "impressao.prn").string());
}

testsupport::TPapelImpresso TImpressoraTeste::Ler(const std::string& nome) {
  const auto arquivo = dir_ / "impressao.prn";
  // The file port appends every job: only what came after the last read.
  std::string bytes = std::filesystem::exists(arquivo) ? testsupport::ReadFile(arquivo) : "";
  // lidos_ counts the bytes already returned: after a first job of 100, a file of 250 yields the
  // last 150. The min keeps erase within a shorter or absent file.
  bytes.erase(0, std::min(lidos_, bytes.size()));
  lidos_ += bytes.size();
  return testsupport::ImprimirPapelVirtual(bytes, p_.LarguraPontos(), "edoc_print", nome);
}

std::vector<std::string> TImpressoraTeste::Zbar(const testsupport::TPapelImpresso& papel) {
  auto r = testsupport::LerCodigosComZbarimg(papel.png);
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<std::string> Linhas(const testsupport::TEscPosDecodificado& d) { return d.Textos(); }

int Achar(const std::vector<std::string>& linhas, const std::string& texto, int desde) {
  for (int i = std::max(0, desde); i < static_cast<int>(linhas.size()); ++i)
    if (linhas[static_cast<std::size_t>(i)] == texto) return i;
  return -1;
}

}  // namespace printtest
