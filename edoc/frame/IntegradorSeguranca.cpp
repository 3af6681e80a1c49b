// Safety routines of the Integrador exchange.
#include "edoc/frame/IntegradorSeguranca.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "edoc/frame/EROReVIzException.h"
#include "platform/dfe/DFeMascara.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Masks secrets in Integrador texts, draws session numbers and reads integers strictly. The
// masking rests on kSensiveis: NomeSensivelIntegrador looks a trimmed name up in it, and
// MascararSegredosIntegrador hands that function to the XML masker as its test.
constexpr std::array<std::string_view, 10> kSensiveis = {
    "chaveAcessoValidador", "codigoDeAtivacao", "novoCodigo",    "confNovoCodigo",       "assinaturaCNPJs",
    "signAC",               "DonoCartao",       "Bin",           "DataExpiracao",        "UltimosQuatroDigitos"};

}  // namespace

bool NomeSensivelIntegrador(std::string_view nome) {
  const std::string n = rtl::Trim(nome);
  for (std::string_view s : kSensiveis)
    if (rtl::SameText(n, s)) return true;
  return false;
}

std::string MascararSegredosIntegrador(std::string_view texto) {
  return platform::dfe::MascararSegredosXml(texto, NomeSensivelIntegrador, "Nome", "Valor");
}

bool XmlBemFormado(std::string_view texto) { return platform::dfe::XmlBemFormado(texto); }

int SorteioNumeroSessao() {
  uint32_t v = 0;
  try {
    platform::dfe::RandomBytes(sizeof v).copy(reinterpret_cast<char*>(&v), sizeof v);
  } catch (const std::exception&) {
    // A failed draw raises the unit's own error, so the initial zero is not returned as if it had
    // been drawn.
    throw EROReVIzException("Não foi possível sortear o número de sessão");
  }
  // The remainder gives 0 to 999998: a draw of 1000000 becomes 1.
  return static_cast<int>(v % 999999u);
}

int InteiroEstrito(std::string_view texto) {
  const std::string t = rtl::Trim(texto);
  if (t.empty()) return 0;
  const std::size_t inicio = t[0] == '-' ? 1 : 0;
  if (inicio == t.size()) return 0;
  for (std::size_t i = inicio; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return 0;
  int v = 0;
  // Digits alone may still exceed an int: "99999999999" fails to convert and gives 0.
  return rtl::TryStrToInt(t, v) ? v : 0;
}

}  // namespace edoc::frame
