// The test-only part of the printer's read-back: the virtual paper left under the artifacts, and
// zbarimg reading the symbols of a picture.
#include "tests/support/EscPosDecoder.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

#include "platform/report/TPapelVirtual.h"
#include "tests/support/Artifacts.h"

namespace testsupport {

TPapelImpresso ImprimirPapelVirtual(const std::string& bytes, int larguraPontos, const std::string& suite,
                                    const std::string& nome) {
  platform::report::TPapelVirtual papel(larguraPontos);
  TPapelImpresso r;
  SaveArtifact(suite, nome + ".prn", bytes);
  r.decodificado = DecodificarEscPos(bytes, larguraPontos, &papel);
  SaveArtifact(suite, nome + ".txt", r.decodificado.transcricao);
  r.png = ArtifactDir(suite) / (nome + ".png");
  papel.SalvarPNG(r.png.string());
  return r;
}

std::vector<std::string> LerCodigosComZbarimg(const std::filesystem::path& imagem) {
  // Interleaved 2 of 5 and Codabar are off: nothing here prints them, and zbar now and then reads a
  // few digits of either out of the text rows.
  std::string cmd = "zbarimg --raw -q -Si25.disable -Scodabar.disable '" + imagem.string() + "'";
  if (imagem.string().find('\'') != std::string::npos) throw std::runtime_error("caminho com aspas");
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) throw std::runtime_error("zbarimg não executou");
  std::string saida;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) saida.append(buf, n);
  int st = ::pclose(f);
  // 0: symbols found; 4: none found. Anything else: zbarimg missing or failing.
  if (!WIFEXITED(st) || (WEXITSTATUS(st) != 0 && WEXITSTATUS(st) != 4))
    throw std::runtime_error("zbarimg falhou: " + saida);
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < saida.size()) {
    std::size_t f2 = saida.find('\n', i);
    if (f2 == std::string::npos) f2 = saida.size();
    if (f2 > i) r.push_back(saida.substr(i, f2 - i));
    i = f2 + 1;
  }
  return r;
}

}  // namespace testsupport
