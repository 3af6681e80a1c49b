// The administration of the fiscal device from the configuration tab, against the emulated SAT (and
// the MF-e's Integrador and its activation library stand-in): the commands of the "Ativações" menu
// and who may run them, the activation code changed and kept, the status listing, the network page
// to a file and back to the device, the end-to-end test, the software house's link code checked by
// openssl, and the operation codes 301* and 26*.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "checkout/AdmSAT.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/foundation/AbaConfigInteira.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
namespace vcl = platform::vcl;
namespace uf = foundation::uFuncoes;
using checkout::ControlesSAT;

class AdmSATTest : public CFeTeste {
 protected:
  void SetUp() override {
    CFeTeste::SetUp();
    tela_->edLog->SetText((ambiente_->Raiz() / "sat.log").string());
    tela_->AplicaConfiguracaoSat();
    Sat().Inicializar();
    tela_->LbMensagens->SetCaption("");
    tela_->mLog->Clear();
  }
  void TearDown() override {
    vcl::test::ClearAnswers();
    CFeTeste::TearDown();
  }
  static vcl::TMenuItem& Item(const std::string& nome) {
    auto* item = dynamic_cast<vcl::TMenuItem*>(tela_->FindComponent(nome));
    if (item == nullptr) throw std::runtime_error("item de menu não encontrado: " + nome);
    return *item;
  }
  // The device activated and associated, the log emptied.
  void Ativa() {
    AtivaDispositivo(Sat());
    tela_->mLog->Clear();
  }
  // A value of the emulator's state ("" before its first command).
  std::string Estado(const std::string& nome) const {
    return fs::exists(ambiente_->Estado() / "estado") ? ambiente_->ValorEstado(nome) : "";
  }
  static std::string Log() { return tela_->mLog->Text(); }
  static std::string Codigo() { return tela_->StatusBar1->PanelText(1); }
  static std::string Rodape() { return tela_->sbMensagensRodape->PanelText(1); }
  std::string LogArquivo() const {
    const fs::path arquivo = ambiente_->Raiz() / "sat.log";
    return fs::exists(arquivo) ? testsupport::ReadFile(arquivo) : "";
  }
  // A file dialog answered with a path (or left, for an empty one).
  static void RespondeArquivo(const std::string& formulario, const std::string& caminho) {
    vcl::test::AnswerNextModal([formulario, caminho](vcl::TForm& f) {
      EXPECT_EQ(f.Name(), formulario);
      if (caminho.empty()) return vcl::test::Find<vcl::TButton>(f, "Cancel").Click();
      vcl::test::Find<vcl::TEdit>(f, "FileName").SetText(caminho);
      vcl::test::Find<vcl::TButton>(f, "OK").Click();
    });
  }
  // The emulator's state file with some values replaced (it reads it again at each command).
  void DefineEstado(const std::vector<std::pair<std::string, std::string>>& valores) const {
    const fs::path arquivo = ambiente_->Estado() / "estado";
    std::string texto;
    for (const std::string& linha : rtl::SplitLines(testsupport::ReadFile(arquivo))) {
      bool trocada = false;
      for (const auto& [nome, valor] : valores) trocada = trocada || linha.rfind(nome + "=", 0) == 0;
      if (!trocada && !linha.empty()) texto += linha + "\n";
    }
    for (const auto& [nome, valor] : valores) texto += nome + "=" + valor + "\n";
    testsupport::WriteFile(arquivo, texto);
  }
  // An option chosen as a person clicks it.
  static void Escolhe(vcl::TRadioGroup* grupo, int indice) {
    grupo->SetItemIndex(indice);
    grupo->OnClick(grupo);
  }
  static void UFDaLoja(const std::string& uf) {
    platform::data::TClientDataSet& loja = a_->cdsLoja;
    if (!loja.Active()) loja.Open();
    ASSERT_TRUE(loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
    loja.Edit();
    loja.FieldByName("LOJ_UF").SetAsString(uf);
    loja.Post();
  }
};

// The drop-down of "Ativações": its groups and their commands, in order.
// The tab with the device's commands page as a SAT terminal has it: every page whole, nothing over
// anything.
TEST_F(AdmSATTest, EveryPageOfTheConfigTabShowsItsControlsWholeAndApart) {
  testsupport::ConfereAbaConfig(*tela_, "checkout");
}

TEST_F(AdmSATTest, TheMenuHoldsTheCommandsInTheirGroups) {
  std::vector<std::string> arvore;
  vcl::TMenuItem& raiz = ControlesSAT.popSat->Items();
  for (int i = 0; i < raiz.Count(); ++i) {
    std::string linha = raiz.Items(i)->Caption() + ":";
    for (int j = 0; j < raiz.Items(i)->Count(); ++j) linha += " " + raiz.Items(i)->Items(j)->Name();
    arvore.push_back(linha);
  }
  const std::vector<std::string> esperada = {
      "Ativação: AtivarSAT1 ComunicarCertificado1 AssociarAssinatura1 BloquearSAT1 DesbloquearSAT1 "
      "rocaCdigodeAtivao1",
      "Consultas: ConsultarStatusOperacional1 ConsultarSAT1 ConsultarNumeroSesso1",
      "Configuração: AtualizarSoftwareSAT1 LerXMLInterfaceRede1 GerarXMLInterfaceRede1 ConfigurarInterfaceRede1",
      "Diversos: esteFimaFim1 ExtrairLogs1",
      "Limpar:"};
  EXPECT_EQ(arvore, esperada);
  EXPECT_EQ(ControlesSAT.tbAtivacoes->Caption(), "Ativações");
}

// Everything that changes the device needs right 53; nobody logged in is told so by the commands
// that say it, the others do nothing; the consultations stay open to every operator.
TEST_F(AdmSATTest, CommandsThatChangeTheDeviceNeedTheRight) {
  struct Caso {
    const char* item;
    const char* texto;
    bool avisaSemUsuario;
  };
  const Caso casos[] = {
      {"AtivarSAT1", "Ativar SAT", true},
      {"ComunicarCertificado1", "Comunicar Certificado", true},
      {"AssociarAssinatura1", "Associar Assinatura", true},
      {"BloquearSAT1", "Bloquear SAT", false},
      {"DesbloquearSAT1", "Desbloquear SAT", false},
      {"rocaCdigodeAtivao1", "Troca Código de Ativação", false},
      {"AtualizarSoftwareSAT1", "Atualizar Software SAT", true},
      {"LerXMLInterfaceRede1", "Ler XML Interface Rede", true},
      {"GerarXMLInterfaceRede1", "Gerar XML Interface Rede", true},
      {"ConfigurarInterfaceRede1", "Configurar Interface Rede", true},
  };
  vcl::test::SetStrictModal(true);
  Direito(a_->cdsLogin, 1, 53, 'N');
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.item);
    tela_->LbMensagens->SetCaption("");
    EXPECT_EQ(Item(c.item).Caption(), c.texto);
    Item(c.item).Click();
    EXPECT_EQ(Linha(), "Usuário sem acesso!");
  }
  EXPECT_EQ(Log(), "");

  Item("ConsultarSAT1").Click();
  EXPECT_EQ(Codigo(), "8000");
  EXPECT_NE(Log().find("ConsultarSAT"), std::string::npos);

  a_->cdsLogin.Close();
  tela_->mLog->Clear();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.item);
    tela_->LbMensagens->SetCaption("");
    Item(c.item).Click();
    EXPECT_EQ(Linha(), c.avisaSemUsuario ? "Nenhum Usuário Logado" : "");
  }
  EXPECT_EQ(Log(), "");
  vcl::test::SetStrictModal(false);
}

// The device is activated for the store's CNPJ and its state's code (23 for letters that are no
// state's); the link signature is associated without ever reaching a log; it is blocked and unblocked.
TEST_F(AdmSATTest, ActivationAssociationAndBlockingReachTheDevice) {
  UFDaLoja("XX");
  Item("AtivarSAT1").Click();
  EXPECT_EQ(Codigo(), "4000") << Log();
  EXPECT_EQ(Estado("ativado"), "1");
  EXPECT_EQ(Estado("cnpj"), "11222333000181");
  EXPECT_EQ(Estado("cUF"), "23");

  tela_->edtCNPJCliente->SetText("11.222.333/0001-81");
  Item("AssociarAssinatura1").Click();
  EXPECT_EQ(Codigo(), "13000") << Log();
  EXPECT_EQ(Estado("signAC"), sattest::SignAC());
  EXPECT_EQ(Estado("cnpjValue"), std::string(kCNPJSoftwareHouse) + "11222333000181");

  Item("BloquearSAT1").Click();
  EXPECT_EQ(Codigo(), "16000");
  EXPECT_EQ(Estado("bloqueio"), "2");
  Item("DesbloquearSAT1").Click();
  EXPECT_EQ(Codigo(), "17000");
  EXPECT_EQ(Estado("bloqueio"), "0");

  const std::string cert = (ambiente_->Raiz() / "icp.cer").string();
  testsupport::WriteFile(cert, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  RespondeArquivo("OpenDialog", cert);
  Item("ComunicarCertificado1").Click();
  EXPECT_EQ(Codigo(), "5000");
  EXPECT_NE(Log().find("MIIB"), std::string::npos);
  RespondeArquivo("OpenDialog", "");
  tela_->mLog->Clear();
  Item("ComunicarCertificado1").Click();
  EXPECT_EQ(Log(), "");

  Item("AtualizarSoftwareSAT1").Click();
  EXPECT_EQ(Codigo(), "14000");

  for (const std::string& texto : {Log(), LogArquivo()}) {
    EXPECT_EQ(texto.find(sattest::SignAC()), std::string::npos);
    EXPECT_EQ(texto.find(sattest::kCodigoAtivacao), std::string::npos);
  }
  EXPECT_NE(LogArquivo().find("AssociarAssinatura"), std::string::npos);
}

// A new activation code the device took becomes the settings' code, kept protected in the settings
// file, and the next command works with it; a refused, abandoned or malformed change keeps the old.
TEST_F(AdmSATTest, ChangingTheActivationCodeKeepsTheNewOneOnlyWhenTheDeviceTookIt) {
  Ativa();
  const std::string antigo = sattest::kCodigoAtivacao;
  const std::string novo = "Nov0@Codigo";
  const std::string arquivo = foundation::TfPrincipal::ArquivoConfiguracaoSat();
  fs::remove(arquivo);
  auto troca = [](const std::vector<const char*>& respostas, std::string* preset = nullptr) {
    for (const char* r : respostas) {
      vcl::test::AnswerNextModal([r, preset](vcl::TForm& f) {
        EXPECT_EQ(f.Caption(), "Trocar Código de Ativação");
        auto& valor = vcl::test::Find<vcl::TEdit>(f, "Value");
        if (preset != nullptr && preset->empty()) *preset = valor.Text();
        if (r == nullptr) return vcl::test::Find<vcl::TButton>(f, "Cancel").Click();
        valor.SetText(r);
        vcl::test::Find<vcl::TButton>(f, "OK").Click();
      });
    }
    Item("rocaCdigodeAtivao1").Click();
  };

  // Left at the second box, and a type that is no number: nothing reaches the device.
  troca({antigo.c_str(), nullptr});
  EXPECT_THROW(troca({antigo.c_str(), "um", novo.c_str()}), rtl::Exception);
  EXPECT_EQ(vcl::test::PendingAnswers(), 1);
  vcl::test::ClearAnswers();
  EXPECT_EQ(Log().find("TrocarCodigoDeAtivacao"), std::string::npos);

  // The device refuses a wrong current code.
  troca({"errado", "1", novo.c_str()});
  EXPECT_NE(Codigo(), "18000");
  EXPECT_EQ(tela_->edtCodigoAtivacao->Text(), antigo);
  EXPECT_FALSE(fs::exists(arquivo));

  std::string preset;
  troca({antigo.c_str(), "1", novo.c_str()}, &preset);
  EXPECT_EQ(preset, antigo);
  ASSERT_EQ(Codigo(), "18000") << Log();
  EXPECT_EQ(tela_->edtCodigoAtivacao->Text(), novo);
  EXPECT_NE(Log().find("Código de Ativação trocado com sucesso"), std::string::npos);
  ASSERT_TRUE(fs::exists(arquivo));
  const std::string ini = testsupport::ReadFile(arquivo);
  EXPECT_EQ(ini.find(novo), std::string::npos);
  rtl::TIniFile lido(arquivo);
  EXPECT_EQ(foundation::TfPrincipal::LeSegredo(lido.ReadString("SAT", "CodigoAtivacao", "")), novo);

  Item("ConsultarStatusOperacional1").Click();
  EXPECT_EQ(Codigo(), "10000") << Log();
  for (const std::string& texto : {Log(), LogArquivo()}) {
    EXPECT_EQ(texto.find(novo), std::string::npos);
    EXPECT_EQ(texto.find(antigo), std::string::npos);
  }
}

// The status answer listed label by label (the last CF-e's and the last transmission's times each
// from its own field), the network page refreshed from it.
TEST_F(AdmSATTest, TheStatusListingShowsEachFieldOfTheAnswer) {
  Ativa();
  DefineEstado({{"dhUltimoCFe", "20261201103000"}, {"dhUltima", "20261215080500"}, {"tipoLan", "IPFIX"},
                {"lanIP", "10.1.2.3"}, {"lanMask", "255.255.255.0"}});
  tela_->mLog->Clear();
  Item("ConsultarStatusOperacional1").Click();
  EXPECT_EQ(Linha(), "Concluído");
  const std::string log = Log();
  auto linha = [&log](const std::string& rotulo) {
    const std::size_t i = log.find(rotulo);
    if (i == std::string::npos) return std::string("(sem ") + rotulo + ")";
    const std::size_t inicio = i + rotulo.size();
    return rtl::Trim(log.substr(inicio, log.find_first_of("\r\n", inicio) - inicio));
  };
  EXPECT_EQ(linha("DH_CFe.........: "), rtl::DateTimeToStr(rtl::EncodeDateTime(2026, 12, 1, 10, 30, 0, 0)));
  EXPECT_EQ(linha("DH_ULTIMA......: "), rtl::DateTimeToStr(rtl::EncodeDateTime(2026, 12, 15, 8, 5, 0, 0)));
  EXPECT_EQ(linha("NSERIE.........: "), Sat().Status().NSERIE);
  EXPECT_EQ(linha("LAN_MAC........: "), "02:53:41:54:00:01");
  EXPECT_EQ(linha("STATUS_LAN.....: "), edoc::sat::TVUDaSATStatus::StatusLanToStr(Sat().Status().STATUS_LAN));
  EXPECT_EQ(linha("ESTADO_OPERACAO: "),
            edoc::sat::TVUDaSATStatus::EstadoOperacaoToStr(Sat().Status().ESTADO_OPERACAO));
  for (const char* rotulo : {"NIVEL_BATERIA..: ", "MT_TOTAL.......: ", "MT_USADA.......: ", "DH_ATUAL.......: ",
                             "VER_SB.........: ", "VER_LAYOUT.....: ", "ULTIMO_CFe.....: ", "LISTA_INICIAL..: ",
                             "LISTA_FINAL....: ", "CERT_EMISSAO...: ", "CERT_VENCIMENTO: "})
    EXPECT_NE(log.find(rotulo), std::string::npos) << rotulo;
  EXPECT_EQ(tela_->rgRedeTipoLan->ItemIndex(), 2);
  EXPECT_EQ(tela_->edRedeIP->Text(), "10.1.2.3");
  EXPECT_TRUE(tela_->edRedeIP->Visible());
  EXPECT_FALSE(tela_->edRedeUsuario->Visible());

  // A failed command still ends with "Concluído", and lists nothing.
  ambiente_->Controle({"ocupada"});
  tela_->mLog->Clear();
  try {
    Item("ConsultarStatusOperacional1").Click();
  } catch (const std::exception&) {
  }
  EXPECT_EQ(Linha(), "Concluído");
  EXPECT_EQ(Log().find("NSERIE"), std::string::npos);
}

TEST_F(AdmSATTest, ASessionIsConsultedOnlyByAWholeNumberAboveZero) {
  Ativa();
  const int sessao = Sat().Resposta().numeroSessao();
  for (const char* invalido : {"abc", "0", "-4", ""}) {
    SCOPED_TRACE(invalido);
    RespondeEntrada(invalido);
    try {
      Item("ConsultarNumeroSesso1").Click();
      ADD_FAILURE() << "aceito";
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), "Numero de sessão informado é inválido");
    }
  }
  tela_->mLog->Clear();
  RespondeEntrada(nullptr);
  Item("ConsultarNumeroSesso1").Click();
  EXPECT_EQ(Log(), "");
  RespondeEntrada(std::to_string(sessao).c_str());
  Item("ConsultarNumeroSesso1").Click();
  // The device answers what it answered that session: the association.
  EXPECT_EQ(Codigo(), "13000") << Log();
}

// The page to the component's network, its XML to a file readable by its owner only, and back from
// the file to the page and the device; the secrets stay out of the log.
TEST_F(AdmSATTest, TheNetworkPageRoundTripsThroughAFileAndReachesTheDevice) {
  Ativa();
  foundation::TfPrincipal& t = *tela_;
  Escolhe(t.rgRedeTipoInter, 1);
  t.edRedeSSID->SetText("Loja-Caixas");
  t.cbxRedeSeg->SetItemIndex(3);
  t.edRedeCodigo->SetText("chave-do-wifi");
  Escolhe(t.rgRedeTipoLan, 2);
  t.edRedeIP->SetText("192.168.10.20");
  t.edRedeMask->SetText("255.255.255.0");
  t.edRedeGW->SetText("192.168.10.1");
  t.edRedeDNS1->SetText("8.8.8.8");
  t.edRedeDNS2->SetText("1.1.1.1");
  t.cbxRedeProxy->SetItemIndex(1);
  t.edRedeProxyIP->SetText("192.168.10.5");
  t.edRedeProxyPorta->SetValue(3128);
  t.edRedeProxyUser->SetText("usuario-proxy");
  t.edRedeProxySenha->SetText("senha-do-proxy");
  EXPECT_TRUE(t.edRedeSSID->Visible());
  EXPECT_TRUE(t.edRedeIP->Visible());
  EXPECT_FALSE(t.edRedeUsuario->Visible());

  const fs::path pasta = ambiente_->Raiz() / "redes";
  fs::create_directories(pasta);
  const fs::path arquivo = pasta / "Rede.xml";
  vcl::test::AnswerNextModal([&](vcl::TForm& f) {
    EXPECT_EQ(f.Name(), "SaveDialog");
    EXPECT_EQ(vcl::test::Find<vcl::TEdit>(f, "FileName").Text(), "Rede.xml");
    vcl::test::Find<vcl::TEdit>(f, "FileName").SetText(arquivo.string());
    vcl::test::Find<vcl::TButton>(f, "OK").Click();
  });
  Item("GerarXMLInterfaceRede1").Click();
  ASSERT_TRUE(fs::exists(arquivo));
  struct stat info {};
  ASSERT_EQ(::stat(arquivo.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string xml = testsupport::ReadFile(arquivo);
  for (const char* trecho : {"<tipoInter>WIFI</tipoInter>", "<SSID>Loja-Caixas</SSID>", "<seg>WPAENTERPRISE</seg>",
                             "<tipoLan>IPFIX</tipoLan>", "<lanIP>192.168.10.20</lanIP>", "<proxy_porta>3128</proxy_porta>"})
    EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;
  EXPECT_EQ(ControlesSAT.pgRetornos->ActivePage(), ControlesSAT.tsXMLRede);
  EXPECT_NE(ControlesSAT.mRede->Text().find("<SSID>Loja-Caixas</SSID>"), std::string::npos);
  EXPECT_EQ(Log(), "");  // nothing sent

  // Another network on the page, then the file read back: the page as saved, sent to the device.
  t.rgRedeTipoInter->SetItemIndex(0);
  t.rgRedeTipoLan->SetItemIndex(0);
  t.edRedeIP->Clear();
  t.edRedeCodigo->Clear();
  t.cbxRedeSeg->SetItemIndex(0);
  RespondeArquivo("OpenDialog", arquivo.string());
  Item("LerXMLInterfaceRede1").Click();
  EXPECT_EQ(Codigo(), "12000") << Log();
  EXPECT_EQ(t.rgRedeTipoInter->ItemIndex(), 1);
  EXPECT_EQ(t.cbxRedeSeg->ItemIndex(), 3);
  EXPECT_EQ(t.edRedeCodigo->Text(), "chave-do-wifi");
  EXPECT_EQ(t.rgRedeTipoLan->ItemIndex(), 2);
  EXPECT_EQ(t.edRedeIP->Text(), "192.168.10.20");
  EXPECT_EQ(t.edRedeProxyPorta->Value(), 3128);
  EXPECT_TRUE(t.edRedeSSID->Visible());
  EXPECT_EQ(Estado("tipoLan"), "IPFIX");
  EXPECT_EQ(Estado("lanIP"), "192.168.10.20");

  // The page sent as it stands.
  Escolhe(t.rgRedeTipoInter, 0);
  Escolhe(t.rgRedeTipoLan, 0);
  EXPECT_FALSE(t.edRedeSSID->Visible());
  EXPECT_FALSE(t.edRedeIP->Visible());
  Item("ConfigurarInterfaceRede1").Click();
  EXPECT_EQ(Codigo(), "12000") << Log();
  EXPECT_EQ(Estado("tipoLan"), "DHCP");
  EXPECT_NE(ControlesSAT.mRede->Text().find("<tipoInter>ETHE</tipoInter>"), std::string::npos);

  for (const std::string& texto : {Log(), LogArquivo()})
    for (const char* segredo : {"chave-do-wifi", "senha-do-proxy", "usuario-proxy"})
      EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
}

// The sale in hand built and sent as a test; the device's CF-e shown; the memos emptied after.
TEST_F(AdmSATTest, TheEndToEndTestSendsTheSaleInHand) {
  Ativa();
  sale::dmv->cdsSaia.Close();
  Item("esteFimaFim1").Click();
  EXPECT_EQ(Linha(), "Nenhuma venda em andamento para o teste");
  EXPECT_EQ(Log(), "");

  const int venda = Venda({{}});
  PagaEmDinheiro(venda);
  Item("esteFimaFim1").Click();
  EXPECT_EQ(Codigo(), "9000") << Log();
  EXPECT_NE(ControlesSAT.mVendaEnviar->Text().find("<CFe"), std::string::npos);
  EXPECT_NE(ControlesSAT.mRecebido->Text().find("<nserieSAT>"), std::string::npos);
  EXPECT_EQ(ControlesSAT.pgRetornos->ActivePage(), ControlesSAT.tsXMLRecebido);
  EXPECT_EQ(ambiente_->VendasEmitidas(), 0);
  EXPECT_EQ(Valor("select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), "1");

  Item("Limpar1").Click();
  EXPECT_EQ(ControlesSAT.mVendaEnviar->Text(), "");
  EXPECT_EQ(ControlesSAT.mRecebido->Text(), "");
  EXPECT_NE(Log(), "");
  ControlesSAT.mVendaEnviar->SetText("x");
  ControlesSAT.btnLimpar->Click();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(ControlesSAT.mVendaEnviar->Text(), "");

  // The device's logs into the file named in the box (the program's SAT.LOG proposed).
  const std::string proposto = rtl::ExecFolder(rtl::ParamStr0()) + "SAT.LOG";
  const std::string destino = (ambiente_->Raiz() / "logs-do-sat.txt").string();
  vcl::test::AnswerNextModal([&](vcl::TForm& f) {
    auto& valor = vcl::test::Find<vcl::TEdit>(f, "Value");
    EXPECT_EQ(valor.Text(), proposto);
    valor.SetText(destino);
    vcl::test::Find<vcl::TButton>(f, "OK").Click();
  });
  Item("ExtrairLogs1").Click();
  EXPECT_EQ(Codigo(), "15000") << Log();
  ASSERT_TRUE(fs::exists(destino));
  EXPECT_FALSE(testsupport::ReadFile(destino).empty());
}

// The link code: both CNPJs signed (SHA-256, RSA) with the certificate of the settings, which
// openssl verifies with its public key; bad settings stop before anything is saved.
TEST_F(AdmSATTest, TheLinkCodeIsTheSignatureOfBothCNPJs) {
  const testsupport::TestPki& pki = testsupport::TestPki::Get();
  const fs::path certificados = fs::path(rtl::ExecFolder(rtl::ParamStr0())) / "Certificados";
  fs::create_directories(certificados);
  fs::copy_file(pki.clientPfx, certificados / "loja.pfx", fs::copy_options::overwrite_existing);
  const std::string arquivo = foundation::TfPrincipal::ArquivoConfiguracaoSat();
  foundation::TfPrincipal& t = *tela_;

  struct Caso {
    const char* certificado;
    const char* cnpjSH;
    const char* cnpjLoja;
    const char* mensagem;
    bool caixa;
  };
  const Caso casos[] = {
      {"", kCNPJSoftwareHouse, "11222333000181", "Certificado não foi informado!", false},
      {"X", "22333444000180", "11222333000181", "CNPJ da Software House inválido!", false},
      {"X", "2233344400018", "11222333000181", "CNPJ da Software House inválido!", false},
      {"X", kCNPJSoftwareHouse, "11.222.333/0001-80", "CNPJ do Cliente inválido!", true},
  };
  fs::remove(arquivo);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    t.edtCertificado->SetText(c.certificado);
    t.edtCNPJSoftwareHouse->SetText(c.cnpjSH);
    t.edtCNPJCliente->SetText(c.cnpjLoja);
    t.memCodigoVinculacao->Clear();
    std::string caixa;
    if (c.caixa) RespondeMensagem(&caixa);
    ControlesSAT.btnCriarAssinatura->Click();
    EXPECT_EQ(c.caixa ? caixa : Linha(), c.mensagem);
    EXPECT_EQ(Rodape(), c.mensagem);
    EXPECT_EQ(t.memCodigoVinculacao->Text(), "");
    EXPECT_FALSE(fs::exists(arquivo));
  }

  t.edtCertificado->SetText(pki.clientSerial);
  t.edtSenhaCertificado->SetText(pki.clientPassword);
  t.edtCNPJSoftwareHouse->SetText("22.333.444/0001-81");
  t.edtCNPJCliente->SetText("11.222.333/0001-81");
  ControlesSAT.btnCriarAssinatura->Click();
  EXPECT_EQ(Linha(), "Código de vinculação gerado com sucesso.");
  const std::string codigo = rtl::Trim(t.memCodigoVinculacao->Text());
  ASSERT_FALSE(codigo.empty());
  ASSERT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(testsupport::ReadFile(arquivo).find(pki.clientPassword), std::string::npos);

  testsupport::TempDir dir;
  const fs::path dados = dir.Path() / "dados", assinatura = dir.Path() / "assinatura", chave = dir.Path() / "pub.pem";
  testsupport::WriteFile(dados, "2233344400018111222333000181");
  testsupport::WriteFile(assinatura, platform::dfe::DecodeBase64(codigo));
  testsupport::RunProgramOrThrow({"openssl", "x509", "-in", pki.clientCert, "-pubkey", "-noout", "-out", chave.string()});
  const testsupport::ProgramResult r = testsupport::RunProgram(
      {"openssl", "dgst", "-sha256", "-verify", chave.string(), "-signature", assinatura.string(), dados.string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Verified OK"), std::string::npos) << r.output;

  ControlesSAT.btnCopiar->Click();
  EXPECT_EQ(Linha(), "Copiado para a área de transferência!");
  EXPECT_EQ(rtl::Trim(vcl::Clipboard()->AsText()), codigo);
}

// 301*: the MF-e activated through the vendor's library beside the program, its answer on the
// status bar; without the library, the message.
TEST_F(AdmSATTest, ActivatingTheMFeGoesThroughTheLibraryBesideTheProgram) {
  const fs::path biblioteca = fs::path(rtl::ExecFolder(rtl::ParamStr0())) / "Integrador.dll";
  fs::remove(biblioteca);
  Digita("301*");
  EXPECT_EQ(Linha(), "DLL Integrador.dll não localizada.");
  EXPECT_EQ(Rodape(), "DLL Integrador.dll não localizada.");
  EXPECT_NE(Estado("ativado"), "1");

  fs::copy_file(LV_INTEGRADOR_DLL, biblioteca);
  tela_->edtCodigoAtivacaoMFe->SetText("12345678");
  Digita("301*");
  EXPECT_NE(Rodape().find("|04000|"), std::string::npos) << Rodape();
  EXPECT_EQ(Estado("ativado"), "1");
  EXPECT_EQ(Estado("cnpj"), "11222333000181");
  EXPECT_EQ(Estado("cUF"), "23");
  // The device now takes that code.
  uf::sCodigoAtivacao = "12345678";
  Sat().ConsultarStatusOperacional();
  EXPECT_EQ(Sat().Resposta().codigoDeRetorno(), 10000) << Sat().RespostaComando();
}

// 301* needs the right of "Ativar SAT" (53) of the logged user: refused before the library is loaded.
TEST_F(AdmSATTest, ActivatingTheMFeNeedsTheRightOfActivatingTheSat) {
  fs::copy_file(LV_INTEGRADOR_DLL, fs::path(rtl::ExecFolder(rtl::ParamStr0())) / "Integrador.dll",
                fs::copy_options::overwrite_existing);
  tela_->edtCodigoAtivacaoMFe->SetText("12345678");
  Direito(a_->cdsLogin, 1, 53, 'N');
  Digita("301*");
  EXPECT_EQ(Linha(), "Usuário sem acesso!");
  EXPECT_NE(Estado("ativado"), "1");
  a_->cdsLogin.Close();
  Digita("301*");
  EXPECT_EQ(Linha(), "Nenhum Usuário Logado");
  EXPECT_NE(Estado("ativado"), "1");
}

// 26*: the Integrador's answer of a session on the status bar.
TEST_F(AdmSATTest, TheIntegradorAnswersASessionOnTheStatusBar) {
  Sat().DesInicializar();
  PreparaMFe();
  const int sessao = Sat().Resposta().numeroSessao();
  RespondeEntrada(std::to_string(sessao).c_str());
  Digita("26*");
  EXPECT_NE(Rodape().find(std::to_string(sessao)), std::string::npos) << Rodape();
  EXPECT_NE(Rodape().find("AssociarAssinatura"), std::string::npos) << Rodape();
  RespondeEntrada("x");
  EXPECT_THROW(checkout::ConsultaSessaoIntegrador(), rtl::Exception);
}

// The NF-e component's lines reach the log page and stay unhandled: its errors still raise.
TEST_F(AdmSATTest, TheNFeComponentsLinesReachTheLogAndItsErrorsStillRaise) {
  EXPECT_THROW(tela_->DUZaZIv1->GerarException("Falha do componente"), std::exception);
  EXPECT_NE(Log().find("ERRO: Falha do componente"), std::string::npos) << Log();
}

}  // namespace
}  // namespace checkouttest
