// Settings of the NF-e component: the frame's settings with a general group that adds the
// document model, layout version, NFC-e security code (CSC) and QR-code version, and a file group
// that adds the folders of NF-e, voiding and event files. Section "NFe" of the INI form; the
// services list is the resource "DUZaZIvServicos". Texts are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "edoc/frame/TConfiguracoes.h"
#include "edoc/nfe/dfConversaoNFe.h"

namespace edoc::nfe_services {

using edoc::frame::TdfTpEvento;
using edoc::frame::TDateTime;
using edoc::frame::TForcarGeracaoTag;
using edoc::frame::TIniFile;
using edoc::nfe::TdfModeloDF;
using edoc::nfe::TdfVersaoDF;
using edoc::nfe::TdfVersaoQrCode;

class TGeralConfNFe : public frame::TGeralConf {
 public:
  using TGeralConf::TGeralConf;

  void Assign(const frame::TGeralConf& source) override;
  void GravarIni(TIniFile& ini) const override;
  void LerIni(TIniFile& ini) override;

  TdfModeloDF ModeloDF() const { return modeloDF_; }
  void SetModeloDF(TdfModeloDF v);
  // 55 or 65, following ModeloDF.
  int ModeloDFCodigo() const { return modeloDFCodigo_; }
  TdfVersaoDF VersaoDF() const { return versaoDF_; }
  void SetVersaoDF(TdfVersaoDF v) { versaoDF_ = v; }
  bool AtualizarXMLCancelado() const { return atualizarXMLCancelado_; }
  void SetAtualizarXMLCancelado(bool v) { atualizarXMLCancelado_ = v; }
  // Stored as 6 digits with leading zeros; a text that is not a whole number counts as 0
  // ("000000"). Raises EDUZaZIvException for more than six digits, which no token can be.
  const std::string& IdCSC() const { return idCSC_; }
  void SetIdCSC(std::string_view v);
  // Stored trimmed of blanks; a secret: kept out of logs, protected in the INI form.
  const std::string& CSC() const { return csc_; }
  void SetCSC(std::string_view v);
  TdfVersaoQrCode VersaoQRCode() const { return versaoQRCode_; }
  void SetVersaoQRCode(TdfVersaoQrCode v) { versaoQRCode_ = v; }
  bool CamposFatObrigatorios() const { return camposFatObrigatorios_; }
  void SetCamposFatObrigatorios(bool v) { camposFatObrigatorios_ = v; }
  TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return forcarGerarTagRejeicao938_; }
  void SetForcarGerarTagRejeicao938(TForcarGeracaoTag v) { forcarGerarTagRejeicao938_ = v; }

 private:
  TdfModeloDF modeloDF_ = TdfModeloDF::moNFe;
  int modeloDFCodigo_ = 55;
  TdfVersaoDF versaoDF_ = TdfVersaoDF::ve400;
  bool atualizarXMLCancelado_ = false;
  std::string idCSC_;
  std::string csc_;
  TdfVersaoQrCode versaoQRCode_ = TdfVersaoQrCode::veqr200;
  bool camposFatObrigatorios_ = true;
  TForcarGeracaoTag forcarGerarTagRejeicao938_ = TForcarGeracaoTag::fgtNunca;
};

class TArquivosConfNFe : public frame::TArquivosConf {
 public:
  using TArquivosConf::TArquivosConf;

  void Assign(const frame::TArquivosConf& source) override;
  void GravarIni(TIniFile& ini) const override;
  void LerIni(TIniFile& ini) override;

  // Folders of the files, made by the frame's path rule (created when missing, ending with '/').
  // modelo: 55 "NFe", 65 "NFCe", 0 the owner's model name ("NFe" without owner), other: none.
  std::string GetPathNFe(TDateTime Data = 0, std::string_view CNPJ = "", std::string_view IE = "", int modelo = 0);
  std::string GetPathInu(std::string_view CNPJ = "", std::string_view IE = "");
  // With AdicionarLiteral the event's short name becomes one more sub-folder.
  std::string GetPathEvento(TdfTpEvento tipoEvento, std::string_view CNPJ = "", std::string_view IE = "",
                            TDateTime Data = 0);

  bool EmissaoPathNFe() const { return emissaoPathNFe_; }
  void SetEmissaoPathNFe(bool v) { emissaoPathNFe_ = v; }
  bool SalvarEvento() const { return salvarEvento_; }
  void SetSalvarEvento(bool v) { salvarEvento_ = v; }
  bool SalvarApenasNFeProcessadas() const { return salvarApenasNFeProcessadas_; }
  void SetSalvarApenasNFeProcessadas(bool v) { salvarApenasNFeProcessadas_ = v; }
  bool NormatizarMunicipios() const { return normatizarMunicipios_; }
  void SetNormatizarMunicipios(bool v) { normatizarMunicipios_ = v; }
  // Windows paths are mapped; empty means the frame's save folder.
  const std::string& PathNFe() const { return pathNFe_; }
  void SetPathNFe(std::string_view v);
  const std::string& PathInu() const { return pathInu_; }
  void SetPathInu(std::string_view v);
  const std::string& PathEvento() const { return pathEvento_; }
  void SetPathEvento(std::string_view v);
  const std::string& PathArquivoMunicipios() const { return pathArquivoMunicipios_; }
  void SetPathArquivoMunicipios(std::string_view v);

 private:
  bool emissaoPathNFe_ = false;
  bool salvarEvento_ = false;
  bool salvarApenasNFeProcessadas_ = false;
  bool normatizarMunicipios_ = false;
  std::string pathNFe_, pathInu_, pathEvento_, pathArquivoMunicipios_;
};

class TConfiguracoesNFe : public frame::TConfiguracoes {
 public:
  explicit TConfiguracoesNFe(frame::TConfiguracoesDono* AOwner = nullptr);

  TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
  const TGeralConfNFe& Geral() const { return static_cast<const TGeralConfNFe&>(TConfiguracoes::Geral()); }
  TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
  const TArquivosConfNFe& Arquivos() const {
    return static_cast<const TArquivosConfNFe&>(TConfiguracoes::Arquivos());
  }

 protected:
  std::unique_ptr<frame::TGeralConf> CriarGeralConf() override;
  std::unique_ptr<frame::TArquivosConf> CriarArquivosConf() override;
};

}  // namespace edoc::nfe_services
