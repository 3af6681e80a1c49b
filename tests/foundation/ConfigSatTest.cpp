// The SAT settings file and the SAT pages of the configuration tab: defaults of a missing file,
// every key written and read back with its secrets protected, older clear secrets, the dialogs'
// colour, the tab applied to the SAT component of the store that is logged in, and the device
// started and stopped through the emulated SAT library.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/RegimeTributario.h"
#include "foundation/TfSh.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/os/Secrets.h"
#include "platform/rtl/ParamStr.h"
#include "tests/foundation/AbaConfigInteira.h"
#include "tests/foundation/ConfiguracaoTeste.h"

namespace {

using namespace foundation;
using namespace platform::vcl;
namespace uf = foundation::uFuncoes;
namespace fs = std::filesystem;
using edoc::sat::TVUDaSATModelo;

// The SAT controls with a key in the settings file.
const char* const kControlesSat[] = {
    "cbxModelo", "edLog", "edNomeDLL", "edtCodigoAtivacao", "edtCodUF", "seNumeroCaixa", "cbxAmbiente",
    "edtNumMFESAT", "sePagCod", "sfeVersaoEnt", "cbxFormatXMLSAT", "cbxSalvarCFeSAT", "cbxSalvarCFeCancSAT",
    "cbxSalvarEnvioSAT", "cbxSepararPorCNPJSAT", "cbxSepararPorMESSAT", "cbxRemoverAcentos", "edSchemaVendaAPL",
    "edSchemaVendaSAT", "cbxXmlSignLib", "edMFEInput", "edMFEOutput", "edMFETimeout", "edtArquivosXMLEnvioCFE",
    "edtArquivosXMLVendasCFE", "edtArquivosXMLCancelamentosCFE", "cbCortarPapel", "cbControlePorta",
    "cbTraduzirTags", "cbIgnorarTags", "cbxModeloPosPrinter", "cbxPagCodigo", "cbxPorta", "seColunas",
    "seEspLinhas", "seLinhasPular", "edtImpressora", "cbImprimir1Linha", "cbImprimirChaveUmaLinha",
    "rgRedeTipoInter", "rgRedeTipoLan", "cbxRedeSeg", "cbxRedeProxy", "edRedeProxyPorta", "edRedeSSID",
    "edRedeCodigo", "edRedeIP", "edRedeMask", "edRedeGW", "edRedeDNS1", "edRedeDNS2", "edRedeUsuario",
    "edRedeSenha", "edRedeProxyIP", "edRedeProxyUser", "edRedeProxySenha", "cbxTruncaArredonda",
    "cbxCopiaRecebimento", "edtCertificado", "edtCNPJSoftwareHouse", "edtCNPJCliente", "edtSwHAssinatura",
    "edtSenhaCertificado", "edtCodigoAtivacaoMFe",
    "lImpressora", "cbLogoLateral", "cbQRCodeLateral", "cbUsarFortes", "cbPreview", "cbMostrarSetup",
    "seLargura", "seMargemTopo", "seMargemFundo", "seMargemEsquerda", "seMargemDireita"};

// What a control shows, as text.
std::string ValorControle(TForm& form, const std::string& nome) {
  TComponent* c = form.FindComponent(nome);
  if (auto* x = dynamic_cast<TCheckBox*>(c)) return x->Checked() ? "1" : "0";
  if (auto* x = dynamic_cast<TComboBox*>(c)) return std::to_string(x->ItemIndex()) + ":" + x->Text();
  if (auto* x = dynamic_cast<TRadioGroup*>(c)) return std::to_string(x->ItemIndex());
  if (auto* x = dynamic_cast<TSpinEdit*>(c)) return std::to_string(x->Value());
  if (auto* x = dynamic_cast<TFloatSpinEdit*>(c)) return x->Text();
  if (auto* x = dynamic_cast<TControl*>(c)) return x->Text();
  throw std::runtime_error("no control " + nome);
}

// Changes a control away from what it shows: a box flipped, the last choice of a list, 7 in a
// number box, 0.08 as the version, a text of its own.
void Altera(TForm& form, const std::string& nome) {
  TComponent* c = form.FindComponent(nome);
  if (auto* x = dynamic_cast<TCheckBox*>(c)) return x->SetChecked(!x->Checked());
  if (auto* x = dynamic_cast<TComboBox*>(c)) {
    if (nome == "cbxPorta") return x->SetText("FILE:/tmp/cupom.txt");
    return x->SetItemIndex(x->ItemCount() - 1);
  }
  if (auto* x = dynamic_cast<TRadioGroup*>(c)) return x->SetItemIndex(x->ItemCount() - 1);
  if (auto* x = dynamic_cast<TSpinEdit*>(c)) return x->SetValue(x->Value() == 7 ? 8 : 7);
  if (auto* x = dynamic_cast<TFloatSpinEdit*>(c)) return x->SetValue(0.08);
  if (auto* x = dynamic_cast<TControl*>(c)) return x->SetText(nome == "edMFETimeout" ? "45" : "v " + nome + " ç");
  throw std::runtime_error("no control " + nome);
}

class ConfigSatTest : public testsupport::ConfiguracaoTeste {
 protected:
  static std::string Arquivo() { return TfPrincipal::ArquivoConfiguracaoSat(); }
  static std::string Texto() { return testsupport::ReadFile(Arquivo()); }
  void SetUp() override {
    fs::remove(Arquivo());
    ConfiguracaoTeste::SetUp();
  }
};

TEST_F(ConfigSatTest, TheFileIsNamedAfterTheExecutable) {
  EXPECT_EQ(fs::path(Arquivo()).filename().string(),
            fs::path(platform::rtl::ParamStr0()).filename().string() + "SAT.ini");
  EXPECT_EQ(fs::path(Arquivo()).parent_path(), root_->Path() / "LOJA" / "exec");
}

TEST_F(ConfigSatTest, AMissingFileGivesTheDefaults) {
  TfPrincipal& f = *principal;
  EXPECT_EQ(f.cbxModelo->Text(), "satNenhum");
  EXPECT_EQ(f.edNomeDLL->Text(), "C:\\SAT\\MFE.DLL");
  EXPECT_EQ(f.edLog->Text(), "VUDaSAT.log");
  EXPECT_EQ(f.edtCodigoAtivacao->Text(), "");
  EXPECT_EQ(f.edtCodUF->Text(), "23");
  EXPECT_EQ(f.seNumeroCaixa->Value(), 1);
  EXPECT_EQ(f.cbxAmbiente->Text(), "taHomologacao");
  EXPECT_EQ(f.sfeVersaoEnt->Text(), "0.07");
  for (TCheckBox* box : {f.cbxFormatXMLSAT, f.cbxSalvarCFeSAT, f.cbxSalvarCFeCancSAT, f.cbxSalvarEnvioSAT,
                         f.cbxSepararPorCNPJSAT, f.cbxSepararPorMESSAT, f.cbxRemoverAcentos, f.cbUsarFortes,
                         f.cbPreview, f.cbMostrarSetup}) {
    SCOPED_TRACE(box->Name());
    EXPECT_TRUE(box->Checked());
  }
  // The report layout is the extract until the file chooses the receipt printer's.
  EXPECT_FALSE(f.cbUsarEscPos->Checked());
  EXPECT_EQ(Sat().Extrato(), f.VUDaSATExtratoFortes1.get());
  EXPECT_EQ(f.edMFEInput->Text(), "c:\\Integrador\\Input\\");
  EXPECT_EQ(f.edMFEOutput->Text(), "c:\\Integrador\\Output\\");
  EXPECT_EQ(f.edMFETimeout->Text(), "30");
  EXPECT_EQ(f.cbxTruncaArredonda->Text(), "A");
  EXPECT_EQ(f.cbxCopiaRecebimento->Text(), "N");
  EXPECT_EQ(uf::sTruncaArredonda, "A");
  EXPECT_EQ(uf::sCopiaRecebimento, "N");
  EXPECT_EQ(uf::iCorFundo, 0x88952F);
  // The printer's keys show the printer component's own values.
  EXPECT_EQ(f.seColunas->Value(), f.VUDaPosPrinter1->ColunasFonteNormal());
  EXPECT_EQ(f.cbxModeloPosPrinter->ItemIndex(), static_cast<int>(f.VUDaPosPrinter1->Modelo()));
  EXPECT_TRUE(f.cbCortarPapel->Checked());
  // Reading writes nothing.
  EXPECT_FALSE(fs::exists(Arquivo()));
}

TEST_F(ConfigSatTest, EveryKeyIsWrittenAndReadBackWithItsSecretsProtected) {
  std::map<std::string, std::string> salvo;
  for (const char* nome : kControlesSat) {
    Altera(*principal, nome);
    salvo[nome] = ValorControle(*principal, nome);
  }
  // UTF-8 code page: the box follows the component.
  principal->sePagCod->SetValue(65001);
  salvo["sePagCod"] = "65001";
  principal->edtCodigoAtivacao->SetText("123456789");
  principal->edRedeSenha->SetText("senha-da-rede");
  principal->edRedeProxySenha->SetText("senha-do-proxy");
  principal->edtSwHAssinatura->SetText("assinatura-da-software-house");
  principal->edtSenhaCertificado->SetText("senha-do-certificado");
  principal->edtCodigoAtivacaoMFe->SetText("87654321");
  for (const char* nome : {"edtCodigoAtivacao", "edRedeSenha", "edRedeProxySenha", "edtSwHAssinatura",
                           "edtSenhaCertificado", "edtCodigoAtivacaoMFe"})
    salvo[nome] = ValorControle(*principal, nome);
  principal->btSalvarParamsClick();

  const std::string texto = Texto();
  for (const char* segredo : {"123456789", "senha-da-rede", "senha-do-proxy", "assinatura-da-software-house",
                              "senha-do-certificado", "87654321"}) {
    SCOPED_TRACE(segredo);
    EXPECT_EQ(texto.find(segredo), std::string::npos);
  }
  EXPECT_NE(texto.find("CodigoAtivacao=LVENC1:"), std::string::npos);
  EXPECT_NE(texto.find("versaoDadosEnt=0.08"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(Arquivo().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Reinicia();
  for (const auto& [nome, valor] : salvo) {
    SCOPED_TRACE(nome);
    EXPECT_EQ(ValorControle(*principal, nome), valor);
  }
  EXPECT_TRUE(principal->cbxUTF8SAT->Checked());
  EXPECT_TRUE(Sat().Config().EhUTF8());
  // The layouts exclude each other: the report layout was turned off and saved, so the receipt
  // printer's is the SAT component's extract again.
  EXPECT_FALSE(principal->cbUsarFortes->Checked());
  EXPECT_TRUE(principal->cbUsarEscPos->Checked());
  EXPECT_EQ(Sat().Extrato(), principal->VUDaSATExtratoESCPOS1.get());
  EXPECT_NE(texto.find("UsarFortes=0"), std::string::npos);
  EXPECT_EQ(uf::sTruncaArredonda, principal->cbxTruncaArredonda->Text());
  EXPECT_EQ(uf::sCopiaRecebimento, "N");
}

TEST_F(ConfigSatTest, SecretsAnOlderFileKeptInClearAreReadAndProtectedAtTheNextSave) {
  testsupport::WriteFile(Arquivo(), "[SAT]\r\nCodigoAtivacao=987654321\r\n[Rede]\r\nsenha=wifi123\r\n"
                                    "proxy_senha=px\r\n[PDV]\r\nTotalitem=0\r\nCopiaR=0\r\nCorFundo=clRed\r\n");
  principal->btLerParamsClick();
  EXPECT_EQ(principal->edtCodigoAtivacao->Text(), "987654321");
  EXPECT_EQ(principal->edRedeSenha->Text(), "wifi123");
  EXPECT_EQ(principal->edRedeProxySenha->Text(), "px");
  EXPECT_EQ(uf::sTruncaArredonda, "T");
  EXPECT_EQ(uf::sCopiaRecebimento, "S");
  EXPECT_EQ(uf::iCorFundo, 0x0000FF);

  principal->btSalvarParamsClick();
  const std::string texto = Texto();
  for (const char* segredo : {"987654321", "wifi123", "=px"}) {
    SCOPED_TRACE(segredo);
    EXPECT_EQ(texto.find(segredo), std::string::npos);
  }
  // A key the tab does not edit is left as the file had it.
  EXPECT_NE(texto.find("CorFundo=clRed"), std::string::npos);
  Reinicia();
  EXPECT_EQ(principal->edtCodigoAtivacao->Text(), "987654321");
}

TEST_F(ConfigSatTest, TheDialogsColourIsANameOrANumberAndAnythingElseTheDefault) {
  const struct {
    const char* corFundo;
    int cor;
  } casos[] = {{"", 0x88952F},         {"clRed", 0x0000FF},  {"CLBTNFACE", 0xF0F0F0}, {"$00FF8000", 0xFF8000},
               {"16711680", 0xFF0000}, {"azul", 0x88952F},   {"$xyz", 0x88952F}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.corFundo);
    testsupport::WriteFile(Arquivo(), std::string("[PDV]\r\nCorFundo=") + c.corFundo + "\r\n");
    principal->btLerParamsClick();
    EXPECT_EQ(uf::iCorFundo, c.cor);
  }
}

TEST_F(ConfigSatTest, TheStoresRegimeIsTheOneTheNFCeStates) {
  using edoc::frame::TdfCRT;
  using edoc::frame::TdfRegTrib;
  const struct {
    const char* crt;
    TdfCRT nfce;
    TdfRegTrib cfe;
  } casos[] = {{"0", TdfCRT::crtSimplesNacional, TdfRegTrib::RTSimplesNacional},
               {"1", TdfCRT::crtSimplesNacional, TdfRegTrib::RTSimplesNacional},
               {"2", TdfCRT::crtRegimeNormal, TdfRegTrib::RTRegimeNormal},
               {"3", TdfCRT::crtSimplesExcessoReceita, TdfRegTrib::RTSimplesNacional},
               {"4", TdfCRT::crtSimplesNacional, TdfRegTrib::RTSimplesNacional},
               {" 5", TdfCRT::crtRegimeNormal, TdfRegTrib::RTRegimeNormal},
               {"", TdfCRT::crtRegimeNormal, TdfRegTrib::RTSimplesNacional},
               {"9", TdfCRT::crtRegimeNormal, TdfRegTrib::RTSimplesNacional}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.crt);
    EXPECT_EQ(CRTDaLoja(c.crt), c.nfce);
    EXPECT_EQ(RegTribDaLoja(c.crt), c.cfe);
  }
}

TEST_F(ConfigSatTest, ApplyingCopiesTheTabAndTheLoggedStoreIntoTheSatComponent) {
  TfPrincipal& f = *principal;
  f.edtCodigoAtivacao->SetText("123456789");
  f.edtSwHAssinatura->SetText("assinatura-sh");
  f.edtCNPJCliente->SetText("99.888.777/0001-66");
  f.edtCNPJSoftwareHouse->SetText("55.444.333/0001-22");
  f.cbxModelo->SetItemIndex(1);
  f.edLog->SetText("sat.log");
  f.edNomeDLL->SetText("c:\\SAT\\");
  f.seNumeroCaixa->SetValue(12);
  f.cbxAmbiente->SetItemIndex(0);
  f.sePagCod->SetValue(1252);
  f.sfeVersaoEnt->SetValue(0.08);
  f.cbxSalvarEnvioSAT->SetChecked(false);
  f.cbxSepararPorMESSAT->SetChecked(false);
  f.edtArquivosXMLVendasCFE->SetText("c:\\cfe\\vendas\\");

  // Nobody logged in: the tab's CNPJs under Simples Nacional.
  f.AplicaConfiguracaoSat();
  edoc::sat::TVUDaSAT& sat = Sat();
  EXPECT_EQ(uf::sCodigoAtivacao, "123456789");
  EXPECT_EQ(uf::sAssinaturaAC, "assinatura-sh");
  EXPECT_EQ(sat.Modelo(), TVUDaSATModelo::satDinamico_cdecl);
  EXPECT_EQ(sat.Integrador(), nullptr);
  EXPECT_EQ(sat.ArqLOG, "sat.log");
  EXPECT_EQ(sat.NomeDLL(), "c:\\SAT\\SAT.DLL");
  EXPECT_EQ(sat.Config().ide_numeroCaixa, 12);
  EXPECT_EQ(sat.Config().ide_tpAmb, edoc::frame::TdfTipoAmbiente::taProducao);
  EXPECT_EQ(sat.Config().ide_CNPJ, "55444333000122");
  EXPECT_EQ(sat.Config().emit_CNPJ, "99888777000166");
  EXPECT_EQ(sat.Config().emit_cRegTrib, edoc::frame::TdfRegTrib::RTSimplesNacional);
  EXPECT_EQ(sat.Config().emit_cRegTribISSQN, edoc::frame::TdfRegTribISSQN::RTISSNenhum);
  EXPECT_EQ(sat.Config().emit_indRatISSQN, edoc::frame::TdfindRatISSQN::irNao);
  EXPECT_EQ(sat.Config().PaginaDeCodigo, 1252);
  EXPECT_DOUBLE_EQ(sat.Config().infCFe_versaoDadosEnt, 0.08);
  EXPECT_TRUE(sat.ConfigArquivos().SalvarCFe);
  EXPECT_FALSE(sat.ConfigArquivos().SalvarEnvio);
  EXPECT_FALSE(sat.ConfigArquivos().SepararPorMes());
  EXPECT_EQ(sat.ConfigArquivos().PastaCFeVenda(), "c:\\cfe\\vendas");

  // Logged in: the store's data, its regime by the shared table, the software house of the files.
  Login({{"1", 0}, {"1234", 0}});
  ASSERT_TRUE(a.UsuarioLogado());
  a.cdsSoft.Open();
  for (auto [crt, regime] : {std::pair{"2", edoc::frame::TdfRegTrib::RTRegimeNormal},
                             {"3", edoc::frame::TdfRegTrib::RTSimplesNacional}}) {
    SCOPED_TRACE(crt);
    a.cdsLoja.First();
    a.cdsLoja.Edit();
    a.cdsLoja.FieldByName("LOJ_CRT").SetAsString(crt);
    a.cdsLoja.Post();
    f.AplicaConfiguracaoSat();
    EXPECT_EQ(sat.Config().emit_CNPJ, "11222333000181");
    EXPECT_EQ(sat.Config().emit_IE, "061234567");
    EXPECT_EQ(sat.Config().emit_IM, "123456");
    EXPECT_EQ(sat.Config().ide_CNPJ, "22333444000181");
    EXPECT_EQ(sat.Config().emit_cRegTrib, regime);
  }

  // The MF-e: the Integrador is set before the model (the component refuses the model without
  // it), with its folders and a time-out that is not a number taken as 30 seconds.
  f.cbxModelo->SetItemIndex(3);
  f.edMFEInput->SetText("c:\\Integrador\\Entrada\\");
  f.edMFEOutput->SetText("c:\\Integrador\\Saida\\");
  f.edMFETimeout->SetText("abc");
  f.AplicaConfiguracaoSat();
  EXPECT_EQ(sat.Modelo(), TVUDaSATModelo::mfe_Integrador_XML);
  EXPECT_EQ(sat.Integrador(), &sh_->VUZuDezerarezi1);
  EXPECT_EQ(sh_->VUZuDezerarezi1.Timeout(), 30);
  EXPECT_NE(sh_->VUZuDezerarezi1.PastaInput().find("Entrada"), std::string::npos);
  EXPECT_NE(sh_->VUZuDezerarezi1.PastaOutput().find("Saida"), std::string::npos);
  f.edMFETimeout->SetText("45");
  f.AplicaConfiguracaoSat();
  EXPECT_EQ(sh_->VUZuDezerarezi1.Timeout(), 45);
  f.cbxModelo->SetItemIndex(1);
  f.AplicaConfiguracaoSat();
  EXPECT_EQ(sat.Integrador(), nullptr);
}

TEST_F(ConfigSatTest, InicializarStartsAndStopsTheDeviceOfASatTerminalOnly) {
  TfPrincipal& f = *principal;
  f.cbxModelo->SetItemIndex(1);
  f.edNomeDLL->SetText(LV_SAT_EMULADOR);

  // No fiscal device on an NFC-e terminal, nor before the settings say which terminal this is.
  for (const char* emissor : {"", "NFCE"}) {
    uf::sEmissor = emissor;
    f.bInicializarClick();
    EXPECT_FALSE(Sat().Inicializado());
  }

  uf::sEmissor = "SAT";
  // No built-in activation code: the device waits for one.
  f.bInicializarClick();
  EXPECT_FALSE(Sat().Inicializado());
  EXPECT_EQ(f.sbMensagensRodape->PanelText(1), "Erro: Código de ativação do SAT não informado");
  EXPECT_EQ(f.bInicializar->Caption(), "Inicializar");

  f.edtCodigoAtivacao->SetText("123456789");
  f.bInicializarClick();
  EXPECT_TRUE(Sat().Inicializado());
  EXPECT_EQ(f.sbMensagensRodape->PanelText(1), "MFe Inicializado com sucesso.");
  EXPECT_EQ(f.bInicializar->Caption(), "DesInicializar");
  EXPECT_NE(f.mLog->Text().find("VUDaSAT.Inicializado"), std::string::npos);

  // A model changed while the device runs is refused by the component, in the footer.
  f.cbxModelo->SetItemIndex(2);
  f.bInicializarClick();
  EXPECT_TRUE(Sat().Inicializado());
  EXPECT_EQ(f.sbMensagensRodape->PanelText(1), "Erro: Não é possível mudar o Modelo com o SAT Inicializado");
  EXPECT_EQ(f.bInicializar->Caption(), "DesInicializar");

  f.cbxModelo->SetItemIndex(1);
  f.bInicializarClick();
  EXPECT_FALSE(Sat().Inicializado());
  EXPECT_EQ(f.bInicializar->Caption(), "Inicializar");

  // A library that is not there: the error in the footer, the device stays off.
  f.edNomeDLL->SetText((root_->Path() / "nao-existe.so").string());
  f.bInicializarClick();
  EXPECT_FALSE(Sat().Inicializado());
  EXPECT_EQ(f.sbMensagensRodape->PanelText(1).rfind("Erro: ", 0), 0u);
}

TEST_F(ConfigSatTest, EachLoginOnASatTerminalReadsTheSettingsAndStartsTheDeviceAfresh) {
  testsupport::WriteFile(Arquivo(), std::string("[SAT]\r\nModelo=1\r\nNomeDLL=") + LV_SAT_EMULADOR +
                                        "\r\nCodigoAtivacao=123456789\r\n");
  uf::sEmissor = "SAT";
  lArquivosDesatualizados = false;
  for (int login = 0; login < 2; ++login) {
    SCOPED_TRACE(login);
    Dirige({{"1", 0}, {"1234", 0}}, nullptr);
    principal->EfetuaLogin();
    EXPECT_TRUE(Sat().Inicializado());
    EXPECT_TRUE(principal->imgMFEVerde->Visible());
    EXPECT_EQ(principal->bInicializar->Caption(), "DesInicializar");
  }
  // Settings that cannot start the device leave its light red.
  testsupport::WriteFile(Arquivo(), "[SAT]\r\nModelo=1\r\nNomeDLL=/nao/existe.so\r\nCodigoAtivacao=1\r\n");
  Dirige({{"1", 0}, {"1234", 0}}, nullptr);
  principal->EfetuaLogin();
  EXPECT_FALSE(Sat().Inicializado());
  EXPECT_TRUE(principal->imgMFEVermelho->Visible());
}

TEST_F(ConfigSatTest, SavingOnThePrinterPageReadsTheFileAgainAndSaysSoOnlyWhenItWasWritten) {
  principal->seColunas->SetValue(42);
  principal->btSalvarParamsImpClick();
  EXPECT_EQ(principal->LbMensagens->Caption(), "Salvo com Sucesso");
  EXPECT_NE(Texto().find("Colunas=42"), std::string::npos);

  // A folder where the file should be: the save fails, the old file is not touched and no
  // success is told.
  principal->LbMensagens->SetCaption("");
  fs::remove(Arquivo());
  fs::create_directory(Arquivo());
  EXPECT_THROW(principal->btSalvarParamsImpClick(), platform::rtl::Exception);
  EXPECT_EQ(principal->LbMensagens->Caption(), "");
  fs::remove(Arquivo());
}

// Every page of the configuration tab at the window's size: each label, button, check box and
// option group shows its text whole, every control lies inside its page, and no two overlap.
TEST_F(ConfigSatTest, EveryLabelAndButtonOfTheConfigPagesIsWholeInsideItsPageAndOverlapsNothing) {
  testsupport::ConfereAbaConfig(*principal, "foundation");
}

}  // namespace
