// The list of the tax authorities' web-service addresses (by model, state or shared authoriser,
// environment, service and version, with the NFC-e receipt addresses) and its look-ups. The list
// built into the program is the text resource "DUZaZIvServicos"; a file can replace it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "edoc/frame/dfConversao.h"
#include "platform/rtl/MemIniFile.h"

namespace edoc::nfe_services {

// The built-in services list (ASCII INI text, CR LF line ends).
std::string_view TextoServicosInterno();
// Registers the built-in list as the data resource "DUZaZIvServicos" (once; later calls do nothing).
void RegistrarServicosInterno();

// "4.00": two decimals and a point.
std::string VersaoServicoToStr(double versao);

// Version of the schema file found for a service at an asked version (0 when the service has no
// schema); it may raise when the schema folder holds no schema.
using TVersaoSchemaServico = std::function<double(const std::string& servico, double versao)>;

class TListaServicos {
 public:
  // nomeRecurso names the list in the failure messages.
  explicit TListaServicos(std::string nomeRecurso = "DUZaZIvServicos") : nomeRecurso_(std::move(nomeRecurso)) {}

  void Carregar(const std::vector<std::string>& linhas);
  bool Carregada() const { return carregada_; }
  const std::string& NomeRecurso() const { return nomeRecurso_; }
  void SetNomeRecurso(std::string_view v) { nomeRecurso_ = v; }
  const platform::rtl::TMemIniFile& Ini() const { return ini_; }

  // Value of the service's key in one section: the key of exactly the asked version, else the
  // highest version not above it (the first such key in section order), else the unversioned
  // key. versao becomes the version found (0 for the unversioned key); a missing section gives
  // an empty value and leaves versao.
  std::string LerServicoChaveDeParams(const std::string& secao, const std::string& servico, double& versao) const;

  // Address, namespace and SOAP action of a service: section prefixo_UF_P/H, following "Usar"
  // redirections. versao in: the asked version; out: the version of the schema found for the
  // service (versaoSchema), else of the key found, else unchanged. Raises EROReVIzException for
  // an empty model or state, a missing section, a circular redirection and a service absent from
  // a section that does not redirect.
  void LerServicoDeParams(const std::string& prefixoModelo, const std::string& uf, frame::TdfTipoAmbiente ambiente,
                          const std::string& servico, double& versao, std::string& url, std::string& servicoNS,
                          std::string& soapAction, const TVersaoSchemaServico& versaoSchema = {}) const;

 private:
  void LerDaSecao(const std::string& secao, const std::string& servico, double& versao, std::string& url,
                  std::string& servicoNS, std::string& soapAction) const;

  std::string nomeRecurso_;
  platform::rtl::TMemIniFile ini_;
  bool carregada_ = false;
};

}  // namespace edoc::nfe_services
