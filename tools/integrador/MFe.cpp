// The MF-e methods of the Integrador on the emulated device's core.
#include "tools/integrador/MFe.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "platform/rtl/SysUtils.h"

namespace integrador {

namespace {

using satemulador::EmuladorSAT;
using satemulador::Resposta;

// The parameters of one command, by name.
class Valores {
 public:
  // Keeps a reference, not a copy: the parameters must outlive this object.
  explicit Valores(const Parametros& p) : p_(p) {}
  // The first parameter of that name wins. A missing one reads as empty text, so it reaches the
  // device as an empty argument instead of stopping the command here.
  std::string Texto(const std::string& nome) const {
    for (const auto& [n, v] : p_)
      if (n == nome) return v;
    return {};
  }
  // Unlike Texto, raises on text that is no number; MFe::Executar turns that into the device's
  // error answer.
  int Inteiro(const std::string& nome) const {
    int v = 0;
    if (!platform::rtl::TryStrToInt(platform::rtl::Trim(Texto(nome)), v))
      throw std::invalid_argument("parâmetro " + nome + " inválido");
    return v;
  }

 private:
  const Parametros& p_;
};

// One table entry: how to run a method on a device, and the code to report if it throws.
struct Metodo {
  int comando;  // the device's command code, for its error answer
  std::function<Resposta(EmuladorSAT&, int sessao, const Valores&)> executar;
};

// The MF-e receives a key as its digits; the device keeps it as "CFe" + digits.
std::string ChaveDoDispositivo(const std::string& chave) {
  // A key that already has the prefix is left alone, so it is not doubled: "3524" becomes
  // "CFe3524", and "CFe3524" stays.
  return chave.rfind("CFe", 0) == 0 ? chave : "CFe" + chave;
}

// The network block closes with "|||" inside its CDATA.
std::string SemFechoDeRede(std::string dados) {
  // Removes one closing mark at the very end; bars elsewhere in the block stay.
  if (dados.ends_with("|||")) dados.resize(dados.size() - 3);
  return dados;
}

// Built on the first call and shared afterwards. The entries hold no device or session, both being
// handed in per call. Names must match the command's spelling exactly, including "MFe" in some and
// "MFE" in others.
const std::map<std::string, Metodo>& Tabela() {
  static const std::map<std::string, Metodo> tabela = {
      {"AssociarAssinatura",
       {13,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.AssociarAssinatura(n, v.Texto("codigoDeAtivacao"), v.Texto("cnpjValue"), v.Texto("assinaturaCNPJs"));
        }}},
      {"AtivarMFe",
       {4,
        [](EmuladorSAT& s, int n, const Valores& v) {
          // Both numbers are read before the device is called, so a bad subComando or cUF means no
          // activation is attempted.
          return s.AtivarSAT(n, v.Inteiro("subComando"), v.Texto("codigoDeAtivacao"), v.Texto("CNPJ"), v.Inteiro("cUF"));
        }}},
      {"AtualizarSoftwareMFe",
       {14, [](EmuladorSAT& s, int n, const Valores& v) { return s.AtualizarSoftwareSAT(n, v.Texto("codigoDeAtivacao")); }}},
      {"BloquearMFe",
       {16, [](EmuladorSAT& s, int n, const Valores& v) { return s.BloquearSAT(n, v.Texto("codigoDeAtivacao")); }}},
      {"CancelarUltimaVenda",
       {7,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.CancelarUltimaVenda(n, v.Texto("codigoDeAtivacao"), ChaveDoDispositivo(v.Texto("chave")),
                                       v.Texto("dadosCancelamento"));
        }}},
      {"ComunicarCertificadoICPBRASIL",
       {5,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.ComunicarCertificadoICPBRASIL(n, v.Texto("codigoDeAtivacao"), v.Texto("certificado"));
        }}},
      {"ConfigurarInterfaceDeRedeMFE",
       {12,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.ConfigurarInterfaceDeRede(n, v.Texto("codigoDeAtivacao"), SemFechoDeRede(v.Texto("dadosConfiguracao")));
        }}},
      {"ConsultarNumeroSessao",
       {11,
        [](EmuladorSAT& s, int n, const Valores& v) {
          // Two sessions are in play: n is this command's own, cNumeroDeSessao the one being asked
          // about.
          return s.ConsultarNumeroSessao(n, v.Texto("codigoDeAtivacao"), v.Inteiro("cNumeroDeSessao"));
        }}},
      {"ConsultarMFe", {8, [](EmuladorSAT& s, int n, const Valores&) { return s.ConsultarSAT(n); }}},
      {"ConsultarStatusOperacionalMFE",
       {10,
        [](EmuladorSAT& s, int n, const Valores& v) { return s.ConsultarStatusOperacional(n, v.Texto("codigoDeAtivacao")); }}},
      {"DesbloquearMFe",
       {17, [](EmuladorSAT& s, int n, const Valores& v) { return s.DesbloquearSAT(n, v.Texto("codigoDeAtivacao")); }}},
      {"EnviarDadosVenda",
       {6,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.EnviarDadosVenda(n, v.Texto("codigoDeAtivacao"), v.Texto("dadosVenda"));
        }}},
      {"ExtrairLogs",
       {15, [](EmuladorSAT& s, int n, const Valores& v) { return s.ExtrairLogs(n, v.Texto("codigoDeAtivacao")); }}},
      {"TesteFimAFim",
       {9,
        [](EmuladorSAT& s, int n, const Valores& v) {
          return s.TesteFimAFim(n, v.Texto("codigoDeAtivacao"), v.Texto("dadosVenda"));
        }}},
      {"TrocarCodigoDeAtivacao",
       {18,
        [](EmuladorSAT& s, int n, const Valores& v) {
          // The new code and its confirmation are passed on as received; they are not compared
          // here.
          return s.TrocarCodigoDeAtivacao(n, v.Texto("codigoDeAtivacao"), v.Inteiro("opcao"), v.Texto("novoCodigo"),
                                          v.Texto("confNovoCodigo"));
        }}},
  };
  return tabela;
}

}  // namespace

// Derived from the table, in its sorted order, so a method added there is also listed here and
// needs no second registration.
const std::vector<std::string>& MFe::Metodos() {
  static const std::vector<std::string> nomes = [] {
    std::vector<std::string> r;
    for (const auto& [nome, m] : Tabela()) r.push_back(nome);
    return r;
  }();
  return nomes;
}

Resposta MFe::Executar(const std::string& metodo, const Parametros& parametros) const {
  // Outside the try on purpose of the lookup: a name not in the table raises std::out_of_range to
  // the caller, as there is no command code to answer with. Callers should take names from
  // Metodos.
  const Metodo& m = Tabela().at(metodo);
  const Valores v(parametros);
  // Declared before the try so that the handler can use it. It stays 0 if numeroSessao itself is
  // invalid.
  int sessao = 0;
  try {
    sessao = v.Inteiro("numeroSessao");
    // A new device object serves each command, built inside the try so that a failure to construct
    // it is answered too.
    EmuladorSAT sat(configuracao_);
    return m.executar(sat, sessao, v);
  } catch (const std::exception& e) {
    // For AtivarMFe under session 123 with "x" as subComando, this answers with session 123,
    // command 4 and the exception's text. The false marks it as an answer to be delivered.
    return Resposta{satemulador::RespostaErroDesconhecido(sessao, m.comando, e.what()), false};
  }
}

}  // namespace integrador
