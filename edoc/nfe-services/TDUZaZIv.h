// The NF-e/NFC-e component: the frame's base component for the NF-e family. It owns the NF-e
// settings and the documents (NotasFiscais), looks up the authorities' addresses in the services
// list, computes the NFC-e QR code, consult address and contingency key, names the schema files,
// classifies status codes, and is linked both ways with a DANFE renderer. Texts are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "edoc/frame/TROReVIz.h"
#include "edoc/nfe-services/DUZaZIvServicos.h"
#include "edoc/nfe-services/NFCeQRCode.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TConfiguracoesNFe.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "edoc/nfe-services/TinutNFe.h"
#include "edoc/nfe/TROReVIzDANFeReport.h"
#include "platform/os/Clock.h"

namespace edoc::nfe_services {

using edoc::nfe::TLayOut;
using edoc::nfe::TSchemaNFe;
using edoc::nfe::TStatusDUZaZIv;

class TWebServices;

// The NF-e namespace of the official layout.
inline constexpr const char* kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

class TDUZaZIv : public frame::TROReVIz, public nfe::TDUZaZIvDANFeLink {
 public:
  TDUZaZIv();
  ~TDUZaZIv() override;

  TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TROReVIz::Configuracoes()); }
  const TConfiguracoesNFe& Configuracoes() const {
    return static_cast<const TConfiguracoesNFe&>(TROReVIz::Configuracoes());
  }
  TNotasFiscais& NotasFiscais() { return *notasFiscais_; }
  const TNotasFiscais& NotasFiscais() const { return *notasFiscais_; }

  // The event lot to send and the voiding request.
  TEventoNFe& EventoNFe() { return *eventoNFe_; }
  TinutNFe& InutNFe() { return *inutNFe_; }
  // The correction letters prepared before EnviarCartaCorrecao sends them as the event lot.
  TCartaCorrecao& CartaCorrecao() { return cartaCorrecao_; }

  // Sends the event lot (at most 20 events), key, author and protocol filled from the loaded
  // documents. A refused lot, or an event refused inside a processed lot, goes through
  // GerarException with the authority's reason.
  bool EnviarEvento(int64_t lote);
  // Consults each loaded document and cancels it; a refusal raises the authority's reason.
  bool Cancelamento(const std::string& justificativa, int64_t lote = 0);
  // Sends the correction letters of CartaCorrecao.CCe.
  bool EnviarCartaCorrecao(int64_t lote);
  // Voids a range of numbers of the settings' model (TWebServices::Inutiliza).
  bool Inutilizar(const std::string& CNPJ, const std::string& justificativa, int ano, int serie, int numeroInicial,
                  int numeroFinal);

  // The event lot's XML (written first when there is none yet) in place of the stream's contents.
  bool GravarStream(std::string& stream);
  // Mails the event lot with its printed PDF (which needs a linked DANFE), named after the
  // first event's Id + "-procEventoNFe.xml".
  void EnviarEmailEvento(const std::string& para, const std::string& assunto,
                         const std::vector<std::string>& mensagem, const std::vector<std::string>& cc,
                         const std::vector<std::string>& anexos, const std::vector<std::string>& replyTo);

  // Links a DANFE renderer both ways (none unlinks); the old renderer's link is cleared.
  void VincularDANFE(nfe::TROReVIzDANFeReport* danfe);
  nfe::TROReVIzDANFeReport* DANFE() const override { return danfe_; }
  void SetDANFE(nfe::TROReVIzDANFeReport* danfe) override { danfe_ = danfe; }

  // The web-service objects, made on first use.
  TWebServices& WebServices();
  // Signs and validates every document, sends them as one lot and, for a lot answered with a
  // receipt, polls its result; then prints the authorised documents when asked. Failures go
  // through GerarException; false only when the log handler marked one handled.
  bool Enviar(const std::string& lote, bool imprimir = true, bool sincrono = false, bool zipado = false);
  bool Enviar(long long lote, bool imprimir = true, bool sincrono = false, bool zipado = false);
  // The situation of the key (the documents are cleared first), or of every loaded document.
  // True when every consult was answered as processed or cancelled.
  bool Consultar(const std::string& chave = "", bool extrairEventos = false);

  // The clock the documents' checks read (the machine's unless one is set; not owned).
  platform::os::Clock& Relogio() const { return *relogio_; }
  void SetRelogio(platform::os::Clock* relogio) { relogio_ = relogio ? relogio : platform::os::Clock::Default(); }

  TStatusDUZaZIv Status() const { return status_; }
  // A change is reported once through OnStatusChange.
  void SetStatus(TStatusDUZaZIv v);

  // "NFe" or "NFCe", by Geral.ModeloDF.
  std::string GetNomeModeloDFe() override;
  std::string GetNameSpaceURI() override { return kNameSpaceNFe; }
  // "NfeAutorizacao" -> "Nfe"; empty for a service without a schema.
  std::string NomeServicoToNomeSchema(const std::string& nomeServico) override;

  // Loads the services list (file beside the program, else the built-in one) once.
  void CarregarParams() override;
  const TListaServicos& ListaServicos();
  // The look-up inside one section of the services list (see TListaServicos).
  std::string LerServicoChaveDeParams(const std::string& secao, const std::string& servico, double& versao) {
    return ListaServicos().LerServicoChaveDeParams(secao, servico, versao);
  }
  std::string LerDeParams(const std::string& secao, const std::string& servico, double& versao) {
    return LerServicoChaveDeParams(secao, servico, versao);
  }
  // Full look-up in the services list (see TListaServicos::LerServicoDeParams); the schema
  // version of the service, when its schema file is found, becomes the returned version.
  void LerServicoDeParams(const std::string& prefixoModelo, const std::string& uf, TdfTipoAmbiente ambiente,
                          const std::string& servico, double& versao, std::string& url, std::string& servicoNS,
                          std::string& soapAction);
  // The NF-e look-up of a web-service layout: the settings' model, state (SVC-AN / SVC-RS for
  // those emission types), environment and layout version.
  void LerServicoDeParams(TLayOut layOut, double& versao, std::string& url, std::string& servicoNS,
                          std::string& soapAction);
  double LerVersaoDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                           const std::string& nomeServico, double versaoBase) override;
  std::string LerURLDeParams(const std::string& modeloDFe, const std::string& uf, TdfTipoAmbiente ambiente,
                             const std::string& nomeServico, double versaoBase) override;
  // "4.00"
  std::string LerVersaoDeParams(TLayOut layOut);

  // NFC-e receipt texts; see NFCeQRCode.h. GetURLQRCode raises without a CSC.
  std::string GetURLQRCode(int cUF, TdfTipoAmbiente tpAmb, const std::string& chave, const std::string& destinatario,
                           TDateTime dhEmi, Currency vNF, Currency vICMS, const std::string& digVal, double versao);
  std::string GetURLConsultaNFCe(int cUF, TdfTipoAmbiente tpAmb, double versao);
  // Whether the QR code of the settings' version for that key needs the document's digest.
  bool QRCodeUsaDigest(const std::string& chave, double versao);
  TdfVersaoQrCode AjustarVersaoQRCode(TdfVersaoQrCode desejada, TdfVersaoDF versaoDF) const {
    return nfe_services::AjustarVersaoQRCode(desejada, versaoDF);
  }
  std::string GerarChaveContingencia(const nfe::TNFe& nfe) const { return nfe_services::GerarChaveContingencia(nfe); }

  // Authorised (100, 150). A denied document (110, 301, 302, 303) is processed, not confirmed.
  static bool CstatConfirmada(int cStat);
  static bool CstatProcessado(int cStat);
  static bool CstatCancelada(int cStat);
  static bool EhAutorizacao(TdfVersaoDF versao, nfe::TdfModeloDF modelo, int cUF);
  static TSchemaNFe IdentificaSchema(const std::string& xml);
  std::string GerarNomeArqSchema(TLayOut layOut, double versaoServico);
  std::string GerarNomeArqSchemaEvento(TSchemaNFe schema, double versaoServico);

  // The current event lot or voiding through the linked DANFE; raises "Componente DANFE não
  // associado." without one.
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();
  // The base's mail, with Status stNFeEmail while it runs.
  void EnviarEmail(const std::string& para, const std::string& assunto, const std::vector<std::string>& mensagem,
                   const std::vector<std::string>& cc, const std::vector<std::string>& anexos,
                   const std::string* streamNFe, const std::string& nomeArqPDF,
                   const std::vector<std::string>& replyTo) override;

  // Link of the DANFE renderers.
  int QuantidadeNFe() const override;
  const nfe::TNFe& NFe(int indice) const override;
  std::string GetPath(const std::string& path, const std::string& literal, const std::string& cnpjCpf,
                      const std::string& ie, TDateTime data, const std::string& modeloDescricao) const override;
  bool EmissaoPathNFe() const override { return Configuracoes().Arquivos().EmissaoPathNFe(); }
  bool AdicionarLiteral() const override { return Configuracoes().Arquivos().AdicionarLiteral(); }
  std::string GetNomeModeloDFe() const override;
  const frame::TTimeZoneConf* TimeZoneConf() const override { return &Configuracoes().WebServices().TimeZoneConf(); }

 protected:
  std::unique_ptr<frame::TConfiguracoes> CriarConfiguracoes() override;

 private:
  std::unique_ptr<TNotasFiscais> notasFiscais_;
  std::unique_ptr<TEventoNFe> eventoNFe_;
  std::unique_ptr<TinutNFe> inutNFe_;
  TCartaCorrecao cartaCorrecao_;
  nfe::TROReVIzDANFeReport* danfe_ = nullptr;
  TStatusDUZaZIv status_ = TStatusDUZaZIv::stIdle;
  platform::os::Clock* relogio_ = platform::os::Clock::Default();
  TListaServicos listaServicos_;
  std::unique_ptr<TWebServices> webServices_;
};

}  // namespace edoc::nfe_services
