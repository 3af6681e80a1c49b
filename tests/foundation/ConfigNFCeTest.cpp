// The NFC-e settings file and the NFC-e page of the configuration tab: defaults of a missing file,
// every key written and read back with its secrets protected, values written by hand, a file that
// cannot be written, the Integrador rule, and a certificate chosen from the machine's store that
// the tax authority's peer accepts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "foundation/TfSelecionarCertificado.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "tests/foundation/ConfiguracaoTeste.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/NFeServicesPeer.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace fs = std::filesystem;
namespace nfe = edoc::nfe;
using edoc::frame::TdfTipoAmbiente;

// Each test drives the main form's NFC-e page as an operator would and checks the outcome in three
// places: the controls, the component's Configuracoes and the raw text on disk. Values go from the
// controls to the file and the component on a save, and from the file back to both on
// LeConfiguracoesNFCe. The file is removed before each test, so a test that needs one writes it or
// saves first. Setting a control from code does not run its change handler, so tests that need the
// handler call it themselves. A modal answer has to be queued before the call that opens the box.
class ConfigNFCeTest : public testsupport::ConfiguracaoTeste {
 protected:
  static std::string Arquivo() { return TfPrincipal::ArquivoConfiguracaoNFCe(); }
  // Reads the stored bytes rather than going through the settings reader, so a secret is seen
  // exactly as it lies on disk.
  static std::string Texto() { return testsupport::ReadFile(Arquivo()); }
  void SetUp() override {
    // Done before the base set-up so that nothing it prepares can see an earlier test's settings.
    // remove_all also takes away a directory, which one test below leaves at this path.
    fs::remove_all(Arquivo());
    ConfiguracaoTeste::SetUp();
  }
  edoc::nfe_services::TDUZaZIv& Nfce() { return *principal->DUZaZIv1; }
  // Presses the save button and returns the text of the message box, or an empty string if none
  // appeared. The answer is queued first because the click does not return until the modal box is
  // closed; for the same reason the captured local is still alive when the answer runs.
  std::string Salva() {
    std::string mensagem;
    test::AnswerNextModal([&mensagem](TForm& form) {
      // The cast is unchecked, so Salva fits only saves whose next modal form is a
      // TFCaixaMensagem. The caption is copied before Enter closes the form.
      mensagem = static_cast<TFCaixaMensagem&>(form).LTexto->Caption();
      test::PressKey(form, VK_RETURN);
    });
    principal->btnSalvarConfiguracoesNFCeClick();
    return mensagem;
  }
};

TEST_F(ConfigNFCeTest, TheFileIsNamedAfterTheExecutable) {
  // The whole file name is kept, extension included: an executable called loja.exe would give
  // loja.exeNFCe.ini.
  EXPECT_EQ(fs::path(Arquivo()), Exec(fs::path(platform::rtl::ParamStr0()).filename().string() + "NFCe.ini"));
}

TEST_F(ConfigNFCeTest, AMissingFileGivesTheDefaults) {
  principal->LeConfiguracoesNFCe();
  TfPrincipal& f = *principal;
  auto& conf = Nfce().Configuracoes();
  EXPECT_EQ(f.cbUF->Text(), "CE");
  EXPECT_EQ(conf.WebServices().UF(), "CE");
  EXPECT_EQ(f.rgTipoAmb->ItemIndex(), 0);
  EXPECT_EQ(conf.WebServices().Ambiente(), TdfTipoAmbiente::taProducao);
  EXPECT_EQ(f.seTimeOut->Value(), 5000);
  EXPECT_EQ(conf.WebServices().TimeOut(), 5000);
  // The component holds folders already mapped to the host's form, while the Integrador boxes
  // checked below keep the Windows text as it is. The three document folders share one default.
  const std::string pastaNFe = platform::rtl::MapWindowsPath(uf::sPastaBase + "XMLs\\NFCe\\");
  EXPECT_EQ(conf.Arquivos().PathNFe(), pastaNFe);
  EXPECT_EQ(conf.Arquivos().PathEvento(), pastaNFe);
  EXPECT_EQ(conf.Arquivos().PathInu(), pastaNFe);
  EXPECT_EQ(f.edMFEInput->Text(), "c:\\Integrador\\Input\\");
  EXPECT_EQ(f.edMFEOutput->Text(), "c:\\Integrador\\Output\\");
  EXPECT_EQ(conf.Geral().ModeloDF(), nfe::TdfModeloDF::moNFCe);
  EXPECT_EQ(conf.Geral().VersaoDF(), nfe::TdfVersaoDF::ve200);
  EXPECT_EQ(conf.RespTec().IdCSRT(), 0);
  EXPECT_TRUE(f.ckSalvar->Checked());
  EXPECT_TRUE(conf.Geral().Salvar());
  EXPECT_FALSE(f.cbxSalvarSOAP->Checked());
  // The DANFE from the report template.
  EXPECT_EQ(f.rgGeradorRelatorio->ItemIndex(), 0);
  // Reading alone must not create the file.
  EXPECT_FALSE(fs::exists(Arquivo()));
}

TEST_F(ConfigNFCeTest, EveryKeyIsWrittenAndReadBackWithItsSecretsProtected) {
  TfPrincipal& f = *principal;
  f.edtCaminho->SetText("c:\\certificados\\loja.pfx");
  f.edtSenha->SetText("senha-do-certificado");
  f.edtNumSerie->SetText("0A1B");
  f.edtNumCredenciamento->SetText("77");
  // The four library lists get different indexes (5, 1, 3 and 4), so a key stored under a
  // neighbour's name would show up in the comparison after the restart.
  f.cbSSLLib->SetItemIndex(5);
  f.cbCryptLib->SetItemIndex(1);
  f.cbHttpLib->SetItemIndex(3);
  f.cbXmlSignLib->SetItemIndex(4);
  f.cbFormaEmissao->SetItemIndex(8);
  // The default is checked, so only a stored "0" can bring this back unchecked.
  f.ckSalvar->SetChecked(false);
  f.edtPathLogs->SetText("/var/log/lv");
  f.edtPathSchemas->SetText("/opt/schemas");
  f.edtPathPDF->SetText("/srv/pdf");
  f.edtIdCSRT->SetText("12");
  f.edtCSRT->SetText("csrt-secreto");
  f.edtIdToken->SetText("000001");
  f.edtToken->SetText("csc-secreto");
  f.rgVersaoQrCode->SetItemIndex(2);
  f.rgVersaoDF->SetItemIndex(3);
  f.cbxRetirarAcentos->SetChecked(false);
  f.rgTipoDanfce->SetItemIndex(1);
  f.rgGeradorRelatorio->SetItemIndex(1);
  f.edtLogoMarca->SetText("/srv/logo.bmp");
  f.edtPathImpressaoDanfe->SetText("/srv/danfe.fr3");
  f.rgPreviewRelatorio->SetItemIndex(1);
  f.cbUF->SetText("SP");
  f.rgTipoAmb->SetItemIndex(1);
  f.ckVisualizar->SetChecked(true);
  f.rgTipoEnvioWebservice->SetItemIndex(1);
  f.cbSSLType->SetItemIndex(6);
  for (TCheckBox* c : {f.cbxSalvarArqs, f.cbxPastaMensal, f.cbxAdicionaLiteral, f.cbxSalvaPathEvento,
                       f.cbxSepararPorCNPJ})
    c->SetChecked(true);
  // Given without a trailing slash on purpose: the component is expected to hold "/srv/nfce/",
  // while the box must read back exactly as typed.
  f.edtPathNFe->SetText("/srv/nfce");
  f.edMFEInput->SetText("/srv/integrador/in/");
  f.edMFEOutput->SetText("/srv/integrador/out/");
  f.edMFETimeout->SetText("12");
  // These names drive both the snapshot and the comparison after the restart. A control set above
  // but left out here would not be checked for its round trip.
  const char* const nomes[] = {"edtCaminho", "edtSenha", "edtNumSerie", "edtNumCredenciamento", "cbSSLLib",
                               "cbCryptLib", "cbHttpLib", "cbXmlSignLib", "cbFormaEmissao", "ckSalvar",
                               "edtPathLogs", "edtPathSchemas", "edtPathPDF", "edtIdCSRT", "edtCSRT", "edtIdToken",
                               "edtToken", "rgVersaoQrCode", "rgVersaoDF", "cbxRetirarAcentos", "rgTipoDanfce",
                               "rgGeradorRelatorio", "edtLogoMarca", "edtPathImpressaoDanfe", "rgPreviewRelatorio",
                               "cbUF", "rgTipoAmb", "ckVisualizar", "rgTipoEnvioWebservice", "cbSSLType",
                               "cbxSalvarArqs", "cbxPastaMensal", "cbxAdicionaLiteral", "cbxSalvaPathEvento",
                               "cbxSepararPorCNPJ", "edtPathNFe", "edMFEInput", "edMFEOutput", "edMFETimeout"};
  // Reduces a control to comparable text. The specific types are tried before the general
  // TControl, whose Text alone would not tell a box's or a group's state. A list gives index and
  // text together, such as "1httpWinINet", so a right index with a wrong text still fails. It goes
  // through principal, not f, to follow the form in use after Reinicia.
  auto valor = [this](const std::string& nome) -> std::string {
    TComponent* c = principal->FindComponent(nome);
    if (auto* x = dynamic_cast<TCheckBox*>(c)) return x->Checked() ? "1" : "0";
    if (auto* x = dynamic_cast<TComboBox*>(c)) return std::to_string(x->ItemIndex()) + x->Text();
    if (auto* x = dynamic_cast<TRadioGroup*>(c)) return std::to_string(x->ItemIndex());
    return dynamic_cast<TControl&>(*c).Text();
  };
  // Taken before the save, so the later comparison is with what was entered and not with anything
  // the save may have altered.
  std::map<std::string, std::string> salvo;
  for (const char* nome : nomes) salvo[nome] = valor(nome);
  // The library lists were changed by the program, not the operator: they keep what was set.
  EXPECT_EQ(f.cbCryptLib->ItemIndex(), 1);

  EXPECT_EQ(Salva(), "Configurações Salvas com sucesso.");
  const std::string texto = Texto();
  for (const char* segredo : {"senha-do-certificado", "csrt-secreto", "csc-secreto"}) {
    SCOPED_TRACE(segredo);
    EXPECT_EQ(texto.find(segredo), std::string::npos);
  }
  for (const char* chave : {"Senha=LVENC1:", "Token=LVENC1:", "CSRT=LVENC1:"}) EXPECT_NE(texto.find(chave), std::string::npos);
  // Only read, never written.
  EXPECT_EQ(texto.find("SalvarSOAP"), std::string::npos);
  // The search is case-sensitive and covers the whole text, so the Integrador's own time-out key
  // must not contain this spelling either.
  EXPECT_EQ(texto.find("TimeOut"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(Arquivo().c_str(), &st), 0);
  // The mask drops the file-type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // What the component took.
  auto& conf = Nfce().Configuracoes();
  EXPECT_EQ(conf.WebServices().UF(), "SP");
  EXPECT_EQ(conf.WebServices().Ambiente(), TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(conf.Geral().VersaoDF(), nfe::TdfVersaoDF::ve400);
  EXPECT_EQ(conf.Geral().VersaoQRCode(), nfe::TdfVersaoQrCode::veqr200);
  EXPECT_EQ(conf.Geral().IdCSC(), "000001");
  EXPECT_EQ(conf.Geral().CSC(), "csc-secreto");
  EXPECT_EQ(conf.RespTec().IdCSRT(), 12);
  EXPECT_EQ(conf.RespTec().CSRT(), "csrt-secreto");
  EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B");
  // The list index is compared with the enum's number, so the order of the list's items has to
  // follow the order of the enum.
  EXPECT_EQ(static_cast<int>(conf.Geral().SSLHttpLib()), 3);
  EXPECT_EQ(static_cast<int>(Nfce().SSL().SSLType()), 6);
  EXPECT_TRUE(f.cbSSLType->Enabled());
  EXPECT_EQ(conf.Arquivos().PathNFe(), "/srv/nfce/");
  EXPECT_TRUE(conf.Arquivos().SepararPorMes());

  // From here the values can only come from the file. The references f and conf were taken before
  // the restart and are not used after it.
  Reinicia();
  principal->LeConfiguracoesNFCe();
  for (const auto& [nome, esperado] : salvo) {
    SCOPED_TRACE(nome);
    EXPECT_EQ(valor(nome), esperado);
  }
  // "Paisagem" is kept.
  EXPECT_EQ(principal->rgTipoDanfce->Item(principal->rgTipoDanfce->ItemIndex()), "Paisagem");
}

TEST_F(ConfigNFCeTest, ValuesWrittenByHandAreTakenAtTheFirstRead) {
  // VersaoDF holds the index of the option, not a version number: 3 selects ve400. IDCSRT=abc is
  // not a number and ends as 0.
  testsupport::WriteFile(Arquivo(), "[Certificado]\r\nSenha=antiga-em-claro\r\n[Geral]\r\nVersaoDF=3\r\nIDCSRT=abc\r\n"
                                    "Token=csc-em-claro\r\n[WebService]\r\nTimeOut=15000\r\nUF=XX\r\nSalvarSOAP=1\r\n");
  // PE differs from the CE that a missing file gives, so the check below can tell "left as it was"
  // from "reset to the default".
  Nfce().Configuracoes().WebServices().SetUF("PE");
  principal->LeConfiguracoesNFCe();
  auto& conf = Nfce().Configuracoes();
  EXPECT_EQ(conf.Geral().VersaoDF(), nfe::TdfVersaoDF::ve400);
  EXPECT_EQ(conf.WebServices().TimeOut(), 15000);
  EXPECT_EQ(conf.RespTec().IdCSRT(), 0);
  // A text that is no state leaves the one the component had.
  EXPECT_EQ(conf.WebServices().UF(), "PE");
  EXPECT_TRUE(principal->cbxSalvarSOAP->Checked());
  // Secrets an older file kept in clear are used, and stored protected at the next save.
  EXPECT_EQ(principal->edtSenha->Text(), "antiga-em-claro");
  EXPECT_EQ(conf.Geral().CSC(), "csc-em-claro");
  EXPECT_EQ(Salva(), "Configurações Salvas com sucesso.");
  // Both clear secrets end in "em-claro", so one search covers the password and the token.
  EXPECT_EQ(Texto().find("em-claro"), std::string::npos);
  // Saving does not write the time-out: the next read still finds the hand-written one.
  EXPECT_EQ(conf.WebServices().TimeOut(), 15000);
}

// The installation names the authorities' bundle and the services list; the page has no control for
// them and a save keeps them.
TEST_F(ConfigNFCeTest, TheCaBundleAndTheServicesListComeFromTheFile) {
  testsupport::WriteFile(Arquivo(), "[Certificado]\r\nArquivoCA=/srv/demo/ca.pem\r\n[WebService]\r\n"
                                    "IniServicos=/srv/demo/servicos.ini\r\n");
  principal->LeConfiguracoesNFCe();
  auto& conf = Nfce().Configuracoes();
  EXPECT_EQ(conf.Certificados().ArquivoCA(), "/srv/demo/ca.pem");
  EXPECT_EQ(conf.Arquivos().IniServicos(), "/srv/demo/servicos.ini");
  EXPECT_EQ(Salva(), "Configurações Salvas com sucesso.");
  EXPECT_NE(Texto().find("ArquivoCA=/srv/demo/ca.pem"), std::string::npos);
  EXPECT_NE(Texto().find("IniServicos=/srv/demo/servicos.ini"), std::string::npos);
}

TEST_F(ConfigNFCeTest, ALibraryTheOperatorChoosesReachesTheComponentAndTheListsFollow) {
  TfPrincipal& f = *principal;
  // Starts from the defaults, under which the SSL type list is disabled; the checks below can then
  // see it switch on and off.
  principal->LeConfiguracoesNFCe();
  const auto& geral = Nfce().Configuracoes().Geral();
  EXPECT_FALSE(f.cbSSLType->Enabled());
  // The SSL library's preset sets the other three; the lists show them.
  f.cbSSLLib->SetItemIndex(1);
  // Stands for the operator's choice: setting the index alone would leave the component and the
  // other lists as they were.
  f.cbSSLLibChange();
  EXPECT_EQ(f.cbCryptLib->Text(), "cryOpenSSL");
  EXPECT_EQ(f.cbHttpLib->Text(), "httpOpenSSL");
  EXPECT_EQ(f.cbXmlSignLib->Text(), "xsLibXml2");
  EXPECT_TRUE(f.cbSSLType->Enabled());
  // One library changed by hand: the component takes it, and the SSL type follows the HTTP one.
  f.cbHttpLib->SetItemIndex(1);
  f.cbHttpLibChange();
  EXPECT_EQ(geral.SSLHttpLib(), platform::dfe::TSSLHttpLib::httpWinINet);
  EXPECT_FALSE(f.cbSSLType->Enabled());
  EXPECT_EQ(f.cbHttpLib->Text(), "httpWinINet");
}

TEST_F(ConfigNFCeTest, AFileThatCannotBeWrittenIsToldAndNoSuccessIsShown) {
  // A directory in the file's place makes the write fail whatever rights the test runs with, which
  // a read-only file would not do for root.
  fs::create_directory(Arquivo());
  principal->edtIdToken->SetText("000001");
  // Strict modal screens: a success box would fail the test.
  EXPECT_THROW(principal->btnSalvarConfiguracoesNFCeClick(), platform::rtl::EInOutError);
  // The failed save must not have replaced what was at the path.
  EXPECT_TRUE(fs::is_directory(Arquivo()));
}

TEST_F(ConfigNFCeTest, TheIntegradorServesTheNFCeOnlyOnAnNFCeTerminalThatIssuesThroughIt) {
  // The first row meets every condition and each later row breaks just one: model 1 instead of 3,
  // "N" instead of "S", then another or an empty issuer. With the true row first, the second also
  // proves that a later read takes the Integrador away again.
  const struct {
    const char* emissor;
    const char* integradorNfce;
    int modeloSat;
    bool integrador;
  } casos[] = {{"NFCE", "S", 3, true},  {"NFCE", "S", 1, false}, {"NFCE", "N", 3, false},
               {"MFE", "S", 3, false},  {"SAT", "S", 3, false},  {"", "S", 3, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.emissor) + "/" + c.integradorNfce + "/" + std::to_string(c.modeloSat));
    uf::sEmissor = c.emissor;
    uf::sIntegradorNfce = c.integradorNfce;
    principal->cbxModelo->SetItemIndex(c.modeloSat);
    principal->edMFEInput->SetText("c:\\Integrador\\Entrada\\");
    // Not a number, so the time-out is expected to fall back to 30.
    principal->edMFETimeout->SetText("x");
    // The rows share one form, so the footer is cleared or the first row's message would still be
    // there for the rows that expect none.
    principal->sbMensagensRodape->SetPanelText(1, "");
    // Whatever the SAT component had, it does not keep the Integrador the NF-e takes.
    Sat().SetIntegrador(&sh_->VUZuDezerarezi1);
    // The settings file has the tab's Integrador keys.
    principal->GravaConfiguracoesNFCe();
    // This read applies the rule. It needs the save before it, since it refills the Integrador
    // boxes from the file and would otherwise lose the folder typed above.
    principal->LeConfiguracoesNFCe();
    if (c.integrador) {
      EXPECT_EQ(Nfce().Integrador(), sh_->VUZuDezerarezi1.Vinculo());
      EXPECT_EQ(Sat().Integrador(), nullptr);
      EXPECT_EQ(sh_->VUZuDezerarezi1.Timeout(), 30);
      EXPECT_NE(sh_->VUZuDezerarezi1.PastaInput().find("Entrada"), std::string::npos);
      EXPECT_EQ(principal->sbMensagensRodape->PanelText(1), "Integrador Adicionado ao NFCe.");
      EXPECT_EQ(principal->bInicializar->Caption(), "DesInicializar");
    } else {
      EXPECT_EQ(Nfce().Integrador(), nullptr);
      EXPECT_EQ(principal->sbMensagensRodape->PanelText(1), "");
    }
  }
}

// A certificate chosen from the machine's store (made by openssl) is the one the NF-e component
// presents to the tax authority, which answers that the service is in operation.
TEST_F(ConfigNFCeTest, ACertificateChosenFromTheStoreIsTheOneTheAuthorityAccepts) {
  const auto& pki = testsupport::TestPki::Get();
  const fs::path loja = root_->Path() / "certificados";
  // A folder of the test's own holds a single certificate, which is why exactly one row is
  // expected in the dialog.
  fs::create_directories(loja);
  fs::copy_file(pki.clientPfx, loja / "empresa.pfx", fs::copy_options::overwrite_existing);
  setenv("LUMIVENDO_PASTA_CERTIFICADOS", loja.c_str(), 1);
  // The destructor removes the variable on every way out of the test, so a failure cannot leave
  // later tests pointing at this folder.
  struct Restaura {
    ~Restaura() { unsetenv("LUMIVENDO_PASTA_CERTIFICADOS"); }
  } restaura;

  TfPrincipal& f = *principal;
  f.edtSenha->SetText(pki.clientPassword);
  std::vector<std::string> linhas;
  // Runs while the dialog is open inside SelecionaCertificado. Rows are collected here and
  // compared afterwards, once the dialog has closed.
  test::AnswerNextModal([&linhas](TForm& form) {
    auto& tela = dynamic_cast<TfSelecionarCertificado&>(form);
    for (tela.cdsCertificados.First(); !tela.cdsCertificados.Eof(); tela.cdsCertificados.Next())
      linhas.push_back(tela.cdsCertificados.FieldByName("CNPJ").AsString() + " " +
                       tela.cdsCertificados.FieldByName("RazaoSocial").AsString());
    // The walk ends past the last row, so the cursor goes back to the first before OK takes the
    // choice.
    tela.cdsCertificados.First();
    tela.btnOK->Click();
  });
  f.SelecionaCertificado("NFCe");
  EXPECT_EQ(linhas, std::vector<std::string>{pki.clientCnpj + " " + pki.clientName});
  EXPECT_EQ(f.edtNumSerie->Text(), pki.clientSerial);
  // The other target is the SAT page's certificate; a cancelled choice changes nothing.
  test::AnswerNextModal([](TForm& form) { dynamic_cast<TfSelecionarCertificado&>(form).btnCancelar->Click(); });
  f.SelecionaCertificado("CHAVE");
  EXPECT_EQ(f.edtCertificado->Text(), "");

  // State, environment and version must agree with the section and key of the services file below:
  // CE, homologação (index 1) and 4.00 (index 3).
  f.cbUF->SetText("CE");
  f.rgTipoAmb->SetItemIndex(1);
  f.rgVersaoDF->SetItemIndex(3);
  f.edtPathSchemas->SetText(std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4");
  f.edtPathLogs->SetText((root_->Path() / "logs").string());
  EXPECT_EQ(Salva(), "Configurações Salvas com sucesso.");

  tools::sefazpeer::PeerOptions o;
  o.certFile = pki.serverCert;
  o.keyFile = pki.serverKey;
  // The authority that signed the test certificates, needed by the peer to check the one the
  // client presents.
  o.caFile = pki.caCert;
  // 23 is the official code of Ceará, the same state as the CE chosen on the page.
  o.cUF = 23;
  tools::sefazpeer::TaxAuthorityPeer sefaz(o);
  auto cenarios = std::make_shared<tools::sefazpeer::NFeScenarios>();
  tools::sefazpeer::AddNFeServices(sefaz, cenarios);
  // Started before the services file is written, because the address in it needs the port the peer
  // listens on.
  sefaz.Start();
  const fs::path servicos = root_->Path() / "servicos.ini";
  testsupport::WriteFile(servicos, "[NFCe_CE_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:" +
                                       std::to_string(sefaz.Port()) + "/ws/NFeStatusServico4.asmx\r\n");
  auto& conf = Nfce().Configuracoes();
  // Set on the component directly and after the save, as the page has no controls for the list and
  // the bundle. Another LeConfiguracoesNFCe here would take the settings from the file again.
  conf.Arquivos().SetIniServicos(servicos.string());
  // Lets the client verify the peer's server certificate, the other half of the mutual check.
  conf.Certificados().SetArquivoCA(pki.caCert);
  conf.WebServices().SetTimeOut(10000);
  auto& status = Nfce().WebServices().StatusServico();
  EXPECT_TRUE(status.Executar());
  // 107 is the authority's status code for a service in operation.
  EXPECT_EQ(status.cStat(), 107);
  // Ties the answer to the choice made in the dialog: the certificate the connection used has the
  // chosen one's serial number.
  EXPECT_EQ(Nfce().SSL().CertNumeroSerie(), pki.clientSerial);
}

}  // namespace
