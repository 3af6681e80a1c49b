// The field reader over hostile text. The first line names tags, the rest is the text: groups are
// cut level by level and every field kind is read; only the reader's documented errors may come
// out (a conversion error, the reader's exception), never another exception or a crash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/TLeitor.h"
#include "platform/rtl/Exception.h"
#include "tests/fuzz/FuzzCheck.h"

using edoc::frame::TdfTipoCampo;
using edoc::frame::TLeitor;

namespace {

std::vector<std::string> Palavras(std::string_view linha) {
  std::vector<std::string> r;
  std::size_t de = 0;
  while (de < linha.size() && r.size() < 12) {
    const std::size_t fim = linha.find(' ', de);
    const std::size_t ate = fim == std::string_view::npos ? linha.size() : fim;
    if (ate > de) r.emplace_back(linha.substr(de, ate - de));
    de = ate + 1;
  }
  return r;
}

template <class F>
void Tentar(F&& f) {
  try {
    f();
  } catch (const platform::rtl::Exception&) {
    // A conversion error or the reader's own: documented outcomes of bad input.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  const std::size_t quebra = entrada.find('\n');
  const std::string_view cabecalho = quebra == std::string_view::npos ? std::string_view() : entrada.substr(0, quebra);
  if (cabecalho.size() > 300) return 0;
  std::vector<std::string> tags = Palavras(cabecalho);
  if (tags.empty()) tags = {"NFe", "infNFe", "det", "prod"};

  TLeitor leitor;
  leitor.Arquivo = std::string(quebra == std::string_view::npos ? entrada : entrada.substr(quebra + 1));
  constexpr TdfTipoCampo kTipos[] = {
      TdfTipoCampo::tcStr,    TdfTipoCampo::tcInt,     TdfTipoCampo::tcDat,      TdfTipoCampo::tcDatHor,
      TdfTipoCampo::tcEsp,    TdfTipoCampo::tcDe2,     TdfTipoCampo::tcDe4,      TdfTipoCampo::tcDe10,
      TdfTipoCampo::tcHor,    TdfTipoCampo::tcDatCFe,  TdfTipoCampo::tcHorCFe,   TdfTipoCampo::tcDatVcto,
      TdfTipoCampo::tcDatHorCFe, TdfTipoCampo::tcBoolStr};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const int nivel = static_cast<int>(i % 11) + 1;
    const std::string& tag = tags[i];
    const std::string& outra = tags[(i + 1) % tags.size()];
    const int item = static_cast<int>(tag.size() % 4) + 1;
    const std::string grupo = leitor.rExtrai(nivel, tag, i % 2 ? outra : std::string(), item);
    FUZZ_CHECK(grupo == leitor.Grupo);
    FUZZ_CHECK(grupo.empty() || leitor.Nivel[static_cast<std::size_t>(nivel)] == grupo);
    for (TdfTipoCampo tipo : kTipos) {
      Tentar([&] { leitor.rCampo(tipo, outra); });
      Tentar([&] { leitor.rCampo(tipo, outra, tag); });
    }
    Tentar([&] { leitor.rCampoCNPJCPF(tag); });
    Tentar([&] { leitor.rAtributo(tag, outra); });
    Tentar([&] { leitor.rAtributo(tag + "="); });
    FUZZ_CHECK(TLeitor::PosLast(tag, leitor.Grupo) <= static_cast<int>(leitor.Grupo.size()));
  }
  return 0;
}
