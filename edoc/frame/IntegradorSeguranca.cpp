// Safety routines of the Integrador exchange.
#include "edoc/frame/IntegradorSeguranca.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "edoc/frame/EROReVIzException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

constexpr std::array<std::string_view, 8> kSensiveis = {
    "chaveAcessoValidador", "codigoDeAtivacao", "novoCodigo",    "confNovoCodigo",
    "DonoCartao",           "Bin",              "DataExpiracao", "UltimosQuatroDigitos"};

constexpr std::string_view kMascara = "***";

// Position of the end of the start tag <nome> or <nome ...> at or after `de` in the lower-case
// text, or npos; `inicio` gets the position of '<'. A self-closing tag sets vazio.
std::size_t AcharAbertura(const std::string& baixo, const std::string& nome, std::size_t de,
                          std::size_t& inicio, bool& vazio) {
  const std::string abre = "<" + nome;
  for (std::size_t p = baixo.find(abre, de); p != std::string::npos; p = baixo.find(abre, p + 1)) {
    const std::size_t depois = p + abre.size();
    if (depois >= baixo.size()) return std::string::npos;
    const char c = baixo[depois];
    if (c != '>' && c != ' ' && c != '/' && c != '\t' && c != '\r' && c != '\n') continue;
    const std::size_t gt = baixo.find('>', depois);
    if (gt == std::string::npos) return std::string::npos;
    inicio = p;
    vazio = baixo[gt - 1] == '/';
    return gt + 1;
  }
  return std::string::npos;
}

// Replaces the content of every <nome>...</nome> after `de`, in both texts.
void MascararElemento(std::string& texto, std::string& baixo, const std::string& nome) {
  std::size_t de = 0;
  std::size_t inicio = 0;
  bool vazio = false;
  for (;;) {
    const std::size_t conteudo = AcharAbertura(baixo, nome, de, inicio, vazio);
    if (conteudo == std::string::npos) return;
    if (vazio) {
      de = conteudo;
      continue;
    }
    const std::size_t fim = baixo.find("</" + nome, conteudo);
    const std::size_t ate = fim == std::string::npos ? texto.size() : fim;
    texto.replace(conteudo, ate - conteudo, kMascara);
    baixo.replace(conteudo, ate - conteudo, kMascara);
    de = conteudo + kMascara.size();
  }
}

}  // namespace

bool NomeSensivelIntegrador(std::string_view nome) {
  const std::string n = rtl::Trim(nome);
  for (std::string_view s : kSensiveis)
    if (rtl::SameText(n, s)) return true;
  return false;
}

std::string MascararSegredosIntegrador(std::string_view entrada) {
  std::string texto(entrada);
  std::string baixo = rtl::LowerCase(texto);

  // Parametro groups: <Nome>sensitive</Nome> followed by its <Valor>.
  std::size_t de = 0;
  for (;;) {
    std::size_t inicio = 0;
    bool vazio = false;
    const std::size_t nome = AcharAbertura(baixo, "nome", de, inicio, vazio);
    if (nome == std::string::npos) break;
    de = nome;
    if (vazio) continue;
    const std::size_t fimNome = baixo.find("</nome>", nome);
    if (fimNome == std::string::npos) break;
    std::string valorNome = texto.substr(nome, fimNome - nome);
    if (valorNome.rfind("<![CDATA[", 0) == 0 && valorNome.size() >= 12)
      valorNome = valorNome.substr(9, valorNome.size() - 12);
    de = fimNome;
    if (!NomeSensivelIntegrador(valorNome)) continue;
    const std::size_t valor = AcharAbertura(baixo, "valor", fimNome, inicio, vazio);
    if (valor == std::string::npos) break;
    const std::size_t proximoNome = baixo.find("<nome", fimNome + 1);
    if (proximoNome != std::string::npos && inicio > proximoNome) continue;  // this one had no Valor
    if (vazio) {
      de = valor;
      continue;
    }
    const std::size_t fimValor = baixo.find("</valor", valor);
    const std::size_t ate = fimValor == std::string::npos ? texto.size() : fimValor;
    texto.replace(valor, ate - valor, kMascara);
    baixo.replace(valor, ate - valor, kMascara);
    de = valor + kMascara.size();
  }

  for (std::string_view s : kSensiveis) MascararElemento(texto, baixo, rtl::LowerCase(s));
  return texto;
}

bool XmlBemFormado(std::string_view texto) { return platform::dfe::XmlBemFormado(texto); }

int SorteioNumeroSessao() {
  uint32_t v = 0;
  try {
    platform::dfe::RandomBytes(sizeof v).copy(reinterpret_cast<char*>(&v), sizeof v);
  } catch (const std::exception&) {
    throw EROReVIzException("Não foi possível sortear o número de sessão");
  }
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
  return rtl::TryStrToInt(t, v) ? v : 0;
}

}  // namespace edoc::frame
