/*
 * Finds the address, namespace and SOAP action of a web service in an INI list. Carregar fills the
 * list and must come before the look-ups. LerServicoDeParams builds the section name and follows
 * redirections until an address turns up; for each section LerDaSecao reads the three values, and
 * LerServicoChaveDeParams picks the key by version. The version travels by reference through these
 * calls and is lowered to the one found.
 */
#include "edoc/nfe-services/DUZaZIvServicos.h"

#include <mutex>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TConfiguracoes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::EROReVIzException;

void RegistrarServicosInterno() {
  static std::once_flag feito;
  // If the registration throws, the flag stays unset and the next call tries again.
  std::call_once(feito, [] { frame::RegistrarRecursoDados("DUZaZIvServicos", TextoServicosInterno()); });
}

std::string VersaoServicoToStr(double versao) {
  // Keys are compared as text, so a decimal comma from the machine's settings would miss them.
  return rtl::FormatFloat("0.00", versao, rtl::TFormatSettings::Invariant());
}

void TListaServicos::Carregar(const std::vector<std::string>& linhas) {
  ini_.SetStrings(linhas);
  carregada_ = true;
}

std::string TListaServicos::LerServicoChaveDeParams(const std::string& secao, const std::string& servico,
                                                    double& versao) const {
  if (!ini_.SectionExists(secao)) return {};
  const std::string prefixo = rtl::UpperCase(servico) + "_";
  std::string chave = prefixo + VersaoServicoToStr(versao);
  double encontrada = ini_.ReadString(secao, chave, "").empty() ? 0 : versao;
  if (encontrada == 0) {
    std::vector<std::string> chaves;
    ini_.ReadSection(secao, chaves);
    const auto invariante = rtl::TFormatSettings::Invariant();
    for (const std::string& k : chaves) {
      const std::string maiuscula = rtl::UpperCase(k);
      if (!rtl::StartsStr(prefixo, maiuscula)) continue;
      double v = 0;
      // A suffix that is no number counts as 0 and is passed over, which also drops longer service
      // names sharing the prefix.
      if (!rtl::TryStrToFloat(maiuscula.substr(prefixo.size()), v, invariante)) v = 0;
      // With keys for 3.10 and 4.00 and 3.50 asked, 3.10 is taken. The strict comparison keeps the
      // first of two equal versions.
      if (v > encontrada && v <= versao) {
        encontrada = v;
        chave = k;
      }
    }
  }
  versao = encontrada;
  return ini_.ReadString(secao, versao > 0 ? chave : servico, "");
}

void TListaServicos::LerDaSecao(const std::string& secao, const std::string& servico, double& versao,
                                std::string& url, std::string& servicoNS, std::string& soapAction) const {
  // Must come first: it lowers versao to the address's version, and the namespace and action are
  // then searched from there.
  url = LerServicoChaveDeParams(secao, servico, versao);
  const std::string secaoWSDL = ini_.ReadString(secao, "WSDL", "");
  if (!secaoWSDL.empty()) servicoNS = LerServicoChaveDeParams(secaoWSDL, servico, versao);
  const std::string secaoSoap = ini_.ReadString(secao, "SoapAction", "");
  if (!secaoSoap.empty()) soapAction = LerServicoChaveDeParams(secaoSoap, servico, versao);
}

void TListaServicos::LerServicoDeParams(const std::string& prefixoModelo, const std::string& uf,
                                        frame::TdfTipoAmbiente ambiente, const std::string& servico, double& versao,
                                        std::string& url, std::string& servicoNS, std::string& soapAction,
                                        const TVersaoSchemaServico& versaoSchema) const {
  if (prefixoModelo.empty()) throw EROReVIzException("ModeloDFe não pode ser vazio");
  if (uf.empty()) throw EROReVIzException("UF não pode ser vazia");
  const std::string sufixo = ambiente == frame::TdfTipoAmbiente::taHomologacao ? "H" : "P";
  std::string secao = prefixoModelo + "_" + uf + "_" + sufixo;
  const double pedida = versao;
  double trabalho = pedida;
  url.clear();
  servicoNS.clear();
  soapAction.clear();
  LerDaSecao(secao, servico, trabalho, url, servicoNS, soapAction);

  std::string visitadas;
  while (url.empty()) {
    // Stops a chain such as A to B and back to A, which would otherwise loop forever.
    if (visitadas.find(secao) != std::string::npos)
      throw EROReVIzException("Redirecionamento circular detectado: Sessão \"" + secao + "\" no arquivo \"" +
                              nomeRecurso_ + "\"");
    visitadas += ";" + secao;
    if (!ini_.SectionExists(secao))
      throw EROReVIzException("Sessão \"" + secao + "\", não encontrada no arquivo \"" + nomeRecurso_ + "\"");
    const std::string usar = ini_.ReadString(secao, "Usar", "");
    if (usar.empty())
      throw EROReVIzException("URL para o serviço \"" + servico + "\" não encontrada na sessão \"" + secao +
                              "\" no arquivo \"" + nomeRecurso_ + "\"");
    secao = usar;
    // The failed look-up has lowered trabalho; without this reset the next section would be
    // searched for the wrong version.
    trabalho = pedida;
    LerDaSecao(secao, servico, trabalho, url, servicoNS, soapAction);
  }

  if (versaoSchema) {
    // The schema is asked for the caller's version, not the one found in the list.
    const double v = versaoSchema(servico, pedida);
    if (v > 0) trabalho = v;
  }
  // Versao is written only here, so it keeps the caller's value when an exception is raised. An
  // unversioned key leaves trabalho at 0, and the asked version is returned.
  versao = trabalho > 0 ? trabalho : pedida;
}

}  // namespace edoc::nfe_services
