/*
 * Runs the NFC-e tests against a tax authority served on the local machine. For each suite it
 * creates a temporary folder, starts the authority, writes the services file with its addresses
 * and points the sale screen's component at it. Screen, component and authority live for the whole
 * suite, so before each test the settings, global values and document list are put back and the
 * authority gets new books of documents and events. Tests then build a document and use
 * AssinaEValida to sign and check it, or Impresso to read what was printed.
 */
#include "tests/checkout/NFCeTeste.h"

#include <filesystem>

#include "checkout/EmiteNFCe.h"
#include "checkout/MontaNFCe.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TestPki.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {

namespace frame = edoc::frame;
namespace nfe = edoc::nfe;
namespace uf = foundation::uFuncoes;

// The order matters: the folder comes first because the services file, logs and printer output go
// there, and SefazNFCe writes that file before PreparaNFCe gives its path to the component.
void NFCeTeste::SetUpTestSuite() {
  VendaTeste::SetUpTestSuite();
  raiz_ = new testsupport::TempDir();
  const auto& pki = testsupport::TestPki::Get();
  const auto servicos = raiz_->Path() / "servicos.ini";
  cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  sefaz_ = SefazNFCe(cenarios_, servicos);
  PreparaNFCe(*tela_, raiz_->Path(), pki.clientPfx, pki.clientPassword, pki.caCert, servicos.string());
  checkout::InstalaNFCe(*tela_);
}

std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> SefazNFCe(std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios,
                                                              const std::filesystem::path& servicos) {
  const auto& pki = testsupport::TestPki::Get();
  tools::sefazpeer::PeerOptions o;
  o.certFile = pki.serverCert;
  o.keyFile = pki.serverKey;
  o.caFile = pki.caCert;
  o.cUF = 23;
  auto sefaz = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
  auto eventos = std::make_shared<tools::sefazpeer::EventosBook>();
  // The callback takes its own copy of the pointer, so that cancelling by event reaches the
  // document book. It has to be set before the next line moves cenarios away; after that the copy
  // would be null.
  eventos->AoCancelar = [cenarios](const std::string& chave) { cenarios->Cancel(chave); };
  tools::sefazpeer::AddNFeServices(*sefaz, std::move(cenarios));
  tools::sefazpeer::AddEventServices(*sefaz, eventos);
  // The port is known once the authority has started, so the addresses and the services file can
  // only be written from here on.
  sefaz->Start();
  const std::string urlBase = "https://127.0.0.1:" + std::to_string(sefaz->Port()) + "/ws/";
  // Ceará's services, and the same authority for a store in Amazonas (the time-zone tests).
  const std::string secao = std::string(
                                   "NfeStatusServico_4.00=" + urlBase + "NFeStatusServico4.asmx\r\n"
                                   "NfeAutorizacao_4.00=" + urlBase + "NFeAutorizacao4.asmx\r\n"
                                   "NFeRetAutorizacao_4.00=" + urlBase + "NFeRetAutorizacao4.asmx\r\n"
                                   "NfeConsultaProtocolo_4.00=" + urlBase + "NFeConsultaProtocolo4.asmx\r\n"
                                   "RecepcaoEvento_4.00=" + urlBase + "NFeRecepcaoEvento4.asmx\r\n"
                                   "NfeInutilizacao_4.00=" + urlBase + "NFeInutilizacao4.asmx\r\n"
                                   "URL-QRCode_2.00=http://nfceh.sefaz.ce.gov.br/pages/ShowNFCe.html\r\n"
                                   "URL-ConsultaNFCe_2.00=www.sefaz.ce.gov.br/nfce/consulta\r\n");
  testsupport::WriteFile(servicos, "[NFCe_CE_H]\r\n" + secao + "[NFCe_AM_H]\r\n" + secao);
  return sefaz;
}

// Nothing printed yet gives an empty text, not an error. The file is the one PreparaNFCe sets as
// the printer and SetUp deletes.
std::string NFCeTeste::Impresso() const {
  const auto arquivo = raiz_->Path() / "impressora.prn";
  return std::filesystem::exists(arquivo) ? testsupport::ReadFile(arquivo) : std::string();
}

// Sets the component and, near the end, the screen's radio groups to matching choices. Both are
// needed, since a build takes its environment from the screen: index 1 there is homologation.
void PreparaNFCe(foundation::TfPrincipal& tela, const std::filesystem::path& raiz, const std::string& pfx,
                 const std::string& senha, const std::string& ca, const std::string& servicos) {
  auto& conf = tela.DUZaZIv1->Configuracoes();
  conf.Geral().SetModeloDF(nfe::TdfModeloDF::moNFCe);
  conf.Geral().SetVersaoDF(nfe::TdfVersaoDF::ve400);
  conf.Geral().SetVersaoQRCode(nfe::TdfVersaoQrCode::veqr200);
  conf.Geral().SetIdCSC("1");
  conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  conf.WebServices().SetUF("CE");
  conf.WebServices().SetAmbiente(frame::TdfTipoAmbiente::taHomologacao);
  conf.WebServices().SetAguardarConsultaRet(0);
  conf.WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
  conf.WebServices().SetTimeOut(10000);
  conf.Certificados().SetArquivoPFX(pfx);
  conf.Certificados().SetSenha(senha);
  conf.Certificados().SetArquivoCA(ca);
  conf.Arquivos().SetPathSchemas(std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4");
  conf.Arquivos().SetPathSalvar((raiz / "logs").string());
  conf.Arquivos().SetPathNFe((raiz / "XMLs" / "NFCe").string());
  conf.Arquivos().SetSalvar(true);
  conf.Arquivos().SetSepararPorMes(true);
  conf.Arquivos().SetEmissaoPathNFe(true);
  conf.Arquivos().SetIniServicos(servicos);
  tela.rgVersaoDF->SetItemIndex(3);
  tela.rgVersaoQrCode->SetItemIndex(2);
  tela.rgTipoAmb->SetItemIndex(1);
  tela.rgTipoEnvioWebservice->SetItemIndex(0);
  testsupport::ImpressoraDeRecibos(tela, "FILE:" + (raiz / "impressora.prn").string());
}

// The authority goes before the folder with its files, and the base class last. raiz_ is a plain
// pointer, so it is deleted by hand and cleared for the next suite.
void NFCeTeste::TearDownTestSuite() {
  sefaz_.reset();
  cenarios_.reset();
  eventos_.reset();
  delete raiz_;
  raiz_ = nullptr;
  saletest::TelaTeste::TearDownTestSuite();
}

void NFCeTeste::SetUp() {
  saletest::TelaTeste::SetUp();
  // rede_ belongs to this test's object while Rede is global, so TearDown must clear it before the
  // object goes away.
  foundation::TfPrincipal::Rede = &rede_;
  // Repeats the choices of PreparaNFCe because the screen is shared and tests change it: the
  // header test, for one, leaves the environment at production.
  tela_->rgVersaoDF->SetItemIndex(3);
  tela_->rgVersaoQrCode->SetItemIndex(2);
  tela_->rgTipoAmb->SetItemIndex(1);
  tela_->rgTipoEnvioWebservice->SetItemIndex(0);
  tela_->cbFormaEmissao->SetItemIndex(0);
  a_->loj_perfil107 = "1";
  a_->loj_perfil300 = "N";
  uf::sUsaTef = "N";
  uf::sIntegradorNfce = "N";
  uf::sEmissor = "NFCE";
  checkout::ResponsavelTecnico = {"11444777000161", "Suporte Lumivendo", "suporte@lumivendo.example", "8532221100"};
  Componente().NotasFiscais().Clear();
  // A new authority for each test: nothing answered, nothing held.
  cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  tools::sefazpeer::AddNFeServices(*sefaz_, cenarios_);
  eventos_ = std::make_shared<tools::sefazpeer::EventosBook>();
  // Captures the book itself and not the fixture, so the callback stays bound to the book made for
  // this test.
  eventos_->AoCancelar = [c = cenarios_](const std::string& chave) { c->Cancel(chave); };
  tools::sefazpeer::AddEventServices(*sefaz_, eventos_);
  checkout::UltimaMensagemFiscal.clear();
  checkout::TrocoVenda = 0;
  Componente().Configuracoes().WebServices().SetTimeOut(10000);
  // remove does not fail when there is no file, so a test that follows one without printing starts
  // the same way, with Impresso empty.
  std::filesystem::remove(raiz_->Path() / "impressora.prn");
}

void NFCeTeste::TearDown() {
  foundation::TfPrincipal::Rede = nullptr;
  Componente().NotasFiscais().Clear();
  saletest::TelaTeste::TearDown();
}

// Has to stay the same path that PreparaNFCe gives to SetPathNFe.
std::string NFCeTeste::PastaNFe() const { return (raiz_->Path() / "XMLs" / "NFCe").string(); }

// Returns an empty text when the signed document fits the schema and the reason otherwise. A list
// without exactly one document is reported before signing. The signed XML is the one checked
// because the schema requires the Signature element, and it is saved first so that a document that
// fails can still be looked at.
std::string NFCeTeste::AssinaEValida(const std::string& artefato) {
  auto& notas = Componente().NotasFiscais();
  if (notas.Count() != 1) return "nenhuma nota montada";
  notas.Assinar();
  const std::string xml = notas.Items(0)->XMLAssinado();
  testsupport::SaveArtifact("checkout", artefato, xml);
  return testsupport::SchemaErrors(xml, std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4/nfe_v4.00.xsd");
}

}  // namespace checkouttest
