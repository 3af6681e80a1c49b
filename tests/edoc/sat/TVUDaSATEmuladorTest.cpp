// The emulated device through the SAT component: every code of the official tables, the checks
// that refuse a sale, and the commands besides the sale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "edoc/sat/TVUDaSAT.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
using namespace edoc::sat;
using sattest::AmbienteSAT;

// Field 1 of the answer, as the device writes it.
std::string CodigoEscrito(const TVUDaSAT& sat) {
  // Resposta() is called on a non-const component although this helper only reads. An answer with
  // fewer than two fields gives an empty string. The text is returned as written because
  // codigoDeRetorno() is a number and loses the leading zero: "06010" against 6010.
  TVUDaSAT& s = const_cast<TVUDaSAT&>(sat);
  return s.Resposta().RetornoLst().size() > 1 ? s.Resposta().RetornoLst()[1] : "";
}

TEST(TVUDaSATEmulador, EveryCodeOfTheOfficialTablesIsAnsweredWithItsText) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  for (int versao : {7, 8}) {
    const std::string tabela =
        testsupport::ReadFile(LV_SHARED_DIR "/schemas/cfe/tabela_erros_alertas_v0.0" + std::to_string(versao) + ".xml");
    // Group 1 is the four-digit code and group 2 its text up to the next tag. The closing tag is
    // matched only as far as "</cod".
    const std::regex cod("<cod(\\d{4})>([^<]*)</cod");
    int n = 0;
    for (std::sregex_iterator it(tabela.begin(), tabela.end(), cod), fim; it != fim; ++it, ++n) {
      const int codigo = std::stoi((*it)[1]);
      SCOPED_TRACE(std::to_string(versao) + ": " + std::to_string(codigo));
      // The request is made anew before each sale, and the sale is rebuilt in the layout version
      // whose table is being read.
      amb.Controle({"erro " + std::to_string(codigo)});
      sattest::MontarVenda(sat, versao);
      sat.EnviarDadosVenda();
      EXPECT_EQ(CodigoEscrito(sat), "06010");
      EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6010);
      // The code asked for arrives as the error code; the return code is 6010 for all of them.
      EXPECT_EQ(sat.Resposta().codigoDeErro(), codigo);
      EXPECT_EQ(sat.Resposta().mensagemRetorno(), rtl::Trim((*it)[2].str()));
      // A refused sale must not leave a key in the component's document.
      EXPECT_EQ(sat.CFe().infCFe.ID, "");
    }
    // Without this bound, a table the pattern no longer matches would make the loop run zero times
    // and the test pass unchecked.
    EXPECT_GT(n, 70);
  }
  EXPECT_EQ(amb.VendasEmitidas(), 0);
}

TEST(TVUDaSATEmulador, CodesAskedForAreAnsweredAsTheDeviceWritesThem) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // The two requests are used up in order, one per command: the sale gets 06001, the first status
  // query 10098, and the second query is answered normally with 10000. Unlike "erro", "codigo"
  // sets the return code itself.
  amb.Controle({"codigo 06001", "ocupada"});
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(CodigoEscrito(sat), "06001");
  EXPECT_EQ(sat.Resposta().mensagemRetorno(), "Código de ativação inválido.");
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(CodigoEscrito(sat), "10098");
  EXPECT_EQ(sat.Resposta().mensagemRetorno(), "SAT em processamento. Tente novamente.");
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(CodigoEscrito(sat), "10000");
}

// The operational status as the devices write it: the certificate's dates as AAAAMMDD, and a
// network type the layout does not list kept out of the settings with an alert.
TEST(TVUDaSATEmulador, TheStatusIsReadAsTheDeviceWritesIt) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  std::string log;
  sat.OnGravarLog = [&log](const std::string& linha, bool&) { log += linha + "\n"; };
  sat.ConsultarStatusOperacional();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 10000) << sat.RespostaComando();
  const std::vector<std::string>& campos = sat.Resposta().RetornoLst();
  // Ensures that the fields counted back from the end below exist; on a shorter list size() - 3
  // could wrap around.
  ASSERT_GE(campos.size(), 28u);
  // The dates are taken by their distance from the end of the answer: third from last for the
  // issue, second from last for the expiry.
  const std::string emissao = rtl::Trim(campos[campos.size() - 3]);
  const std::string vencimento = rtl::Trim(campos[campos.size() - 2]);
  ASSERT_EQ(emissao.size(), 8u) << sat.RespostaComando();
  // Splits AAAAMMDD into four, two and two digits, so "20240315" becomes 15 March 2024.
  auto data = [](const std::string& t) {
    return rtl::EncodeDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)));
  };
  EXPECT_EQ(sat.Status().CERT_EMISSAO, data(emissao));
  EXPECT_EQ(sat.Status().CERT_VENCIMENTO, data(vencimento));
  EXPECT_GT(sat.Status().CERT_VENCIMENTO, sat.Status().CERT_EMISSAO);
  EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanDHCP);

  // PPPoE differs both from what the device reported above and from the fallback, so its survival
  // proves that the unknown type was ignored. TRede::SetXMLString behaves otherwise: it reads ADSL
  // as lanDHCP.
  sat.Rede().tipoLan = TTipoLan::lanPPPoE;
  amb.Controle({"tipoLan ADSL"});
  sat.ConsultarStatusOperacional();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 10000) << sat.RespostaComando();
  EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanPPPoE) << "an unknown type is not DHCP";
  EXPECT_NE(log.find("TIPO_LAN desconhecido [ADSL]"), std::string::npos) << log;
  // A listed type still replaces the setting, so the previous value was kept because of the
  // unknown code and not because updates stopped.
  amb.Controle({"tipoLan IPFIX"});
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanIPFIX);
}

// A sale the device refuses takes no number: the next good one is number 1.
TEST(TVUDaSATEmulador, TheDevicesChecksRefuseASale) {
  // The function estragar damages a valid sale in one place, so the error expected in erro can be
  // traced to that change.
  struct Caso {
    const char* nome;
    int erro;
    std::function<void(TVUDaSAT&, std::string&)> estragar;
  };
  // Replaces the first occurrence only. When the text is absent the assertion records a failure
  // and leaves the lambda, so a case cannot go on unnoticed with an undamaged sale.
  auto trocar = [](std::string& xml, const std::string& de, const std::string& para) {
    const std::size_t i = xml.find(de);
    ASSERT_NE(i, std::string::npos) << de;
    xml.replace(i, de.size(), para);
  };
  // The substitute numbers are chosen by their check digits. 11444777000161 has correct ones and
  // therefore reaches the comparison with the registered emitter or software house (1203, 1540),
  // while 11222333000182 and 16716114000173 have a wrong last digit and stop at 1207 and 1224.
  // Malformed XML and a missing CFOP share the error 1999.
  const Caso casos[] = {
      {"not XML", 1999, [](TVUDaSAT&, std::string& xml) { xml = "<CFe><infCFe versaoDadosEnt=\"0.08\">"; }},
      {"layout 0.06", 1004, [&](TVUDaSAT&, std::string& xml) { trocar(xml, "versaoDadosEnt=\"0.08\"", "versaoDadosEnt=\"0.06\""); }},
      {"against the schema", 1999, [&](TVUDaSAT&, std::string& xml) { trocar(xml, "<CFOP>5102</CFOP>", ""); }},
      {"item numbering", 1019, [&](TVUDaSAT&, std::string& xml) { trocar(xml, "nItem=\"1\"", "nItem=\"2\""); }},
      {"another emitter", 1203,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, sattest::kCNPJEmitente, "11444777000161"); }},
      {"emitter's check digit", 1207,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, sattest::kCNPJEmitente, "11222333000182"); }},
      {"software house's check digit", 1224,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, sattest::kCNPJSoftwareHouse, "16716114000173"); }},
      {"another software house", 1540,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, sattest::kCNPJSoftwareHouse, "11444777000161"); }},
      {"signature of the application", 1455,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, "SIG=</signAC>", "SIH=</signAC>"); }},
      {"paid less than the total", 1408,
       [&](TVUDaSAT&, std::string& xml) { trocar(xml, "<vMP>10.00</vMP>", "<vMP>9.99</vMP>"); }},
  };
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  // All ten cases run on one device, so a number used up by any of them would show in the good
  // sale after the loop.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sattest::MontarVenda(sat);
    // The damage is done to the generated text, and that text is sent, so the component's own
    // document stays intact.
    std::string xml = sat.CFe().GerarXML(true);
    c.estragar(sat, xml);
    sat.EnviarDadosVenda(xml);
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6010) << sat.RespostaComando();
    EXPECT_EQ(sat.Resposta().codigoDeErro(), c.erro) << sat.RespostaComando();
  }
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().ide.nCFe, 1);
}

TEST(TVUDaSATEmulador, ItemValuesTotalsAndChangeAreTheDevices) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  sat.InicializaCFe();
  auto& cfe = sat.CFe();
  using namespace edoc::sat::cfe;
  // Currency raw values have four decimals, so 12540 is 1.2540. The reference returned is to the
  // item held by the collection, which lets the caller add its taxes afterwards.
  auto item = [&](int n, Currency q, double preco) -> TDetCollectionItem& {
    TDetCollectionItem& d = *cfe.Det.New();
    d.nItem = n;
    d.Prod.cProd = "P" + std::to_string(n);
    d.Prod.xProd = "ITEM " + std::to_string(n);
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = q;
    d.Prod.vUnCom = preco;
    d.Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn102;
    return d;
  };
  // 1.254 kg at 12.90 is 16.1766: rounded 16.18, truncated 16.17.
  TDetCollectionItem& a = item(1, Currency::FromRaw(12540), 12.9);
  // The discount of 0.18 brings 16.18 down to 16.00, the same value used as the PIS base below.
  a.Prod.vDesc = Currency::FromRaw(1800);
  a.Imposto.PIS.CST = TdfCstPis::pis01;
  a.Imposto.PIS.vBC = Currency(16);
  // The rate is a fraction and not a percentage: 0.0165 of 16.00 is 0.264, expected as 0.26.
  a.Imposto.PIS.pPIS = Currency::FromRaw(165);
  a.Imposto.COFINS.CST = TdfCstCofins::cof49;
  TDetCollectionItem& b = item(2, Currency::FromRaw(12540), 12.9);
  // Same quantity and price as the first item, but truncated: 16.17 where the default rule gives
  // 16.18.
  b.Prod.indRegra = TdfindRegra::irTruncamento;
  b.Prod.EhCombustivel = true;
  b.Imposto.PIS.CST = TdfCstPis::pis49;
  b.Imposto.COFINS.CST = TdfCstCofins::cof03;
  // COFINS by quantity: 2 units at 0.70 give 1.40, whatever the item's price.
  b.Imposto.COFINS.qBCProd = Currency(2);
  b.Imposto.COFINS.vAliqProd = Currency::FromRaw(7000);
  cfe.Total.DescAcrEntr.vDescSubtot = Currency(1);
  TMPCollectionItem& mp = *cfe.Pagto.New();
  mp.vMP = Currency(50);
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  testsupport::SaveArtifact("TVUDaSAT", "valores-" + cfe.infCFe.ID + ".xml", cfe.XMLOriginal());
  // The items are fetched again after the sale; a and b are not used past that point.
  const auto& p1 = cfe.Det.Items(0)->Prod;
  const auto& p2 = cfe.Det.Items(1)->Prod;
  EXPECT_EQ(p1.vProd, Currency::FromRaw(161800));
  EXPECT_EQ(p2.vProd, Currency::FromRaw(161700));
  // The subtotal discount shared by what each item is worth (16.00 and 16.17).
  EXPECT_EQ(p1.vRatDesc, Currency::FromRaw(5000));
  EXPECT_EQ(p2.vRatDesc, Currency::FromRaw(5000));
  // Item value is product less its own discount less its share: 16.18 - 0.18 - 0.50 = 15.50, and
  // 16.17 - 0.50 = 15.67.
  EXPECT_EQ(p1.vItem, Currency::FromRaw(155000));
  EXPECT_EQ(p2.vItem, Currency::FromRaw(156700));
  EXPECT_EQ(cfe.Det.Items(0)->Imposto.PIS.vPIS, Currency::FromRaw(2600));
  EXPECT_EQ(cfe.Det.Items(1)->Imposto.COFINS.vCOFINS, Currency::FromRaw(14000));
  EXPECT_EQ(cfe.Total.ICMSTot.vProd, Currency::FromRaw(323500));
  // This total holds the items' own discounts only; the 1.00 on the subtotal is not in it.
  EXPECT_EQ(cfe.Total.ICMSTot.vDesc, Currency::FromRaw(1800));
  EXPECT_EQ(cfe.Total.ICMSTot.vPIS, Currency::FromRaw(2600));
  // The sale is the sum of the item values, 15.50 + 15.67 = 31.17, and the change is 50.00 less
  // that, 18.83.
  EXPECT_EQ(cfe.Total.vCFe, Currency::FromRaw(311700));
  EXPECT_EQ(cfe.Pagto.vTroco, Currency::FromRaw(188300));
}

// The commands share one device and build on each other: the block must be lifted before the sale,
// the sale must exist before its session is queried, and the cancellation needs that sale to be
// the last one.
TEST(TVUDaSATEmulador, TheOtherCommandsRoundTrip) {
  AmbienteSAT amb;
  TVUDaSAT sat;
  sattest::Preparar(sat);
  sat.AtivarSAT(1, sattest::kCNPJEmitente, sattest::kUF);
  EXPECT_EQ(CodigoEscrito(sat), "04003");
  sat.ConsultarSAT();
  EXPECT_EQ(CodigoEscrito(sat), "08000");
  sat.ComunicarCertificadoICPBRASIL("MIIB...");
  EXPECT_EQ(CodigoEscrito(sat), "05000");
  sat.AtualizarSoftwareSAT();
  EXPECT_EQ(CodigoEscrito(sat), "14000");
  sat.Rede().tipoLan = TTipoLan::lanIPFIX;
  sat.Rede().lanIP = "10.1.1.9";
  sat.ConfigurarInterfaceDeRede();
  EXPECT_EQ(CodigoEscrito(sat), "12000");
  struct stat st {};
  ASSERT_EQ(stat((amb.Estado() / "rede.xml").c_str(), &st), 0);
  // The device's copy of the settings is readable by its owner alone, like the files TRede saves
  // with passwords in them.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Cleared so that the address checked below can only have come from the device's status answer.
  sat.Rede().Clear();
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Status().NSERIE, "900000001");
  EXPECT_EQ(sat.Rede().lanIP, "10.1.1.9");
  EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0), 0.08);

  // Blocked by the taxpayer, the device takes no sale.
  sat.BloquearSAT();
  EXPECT_EQ(CodigoEscrito(sat), "16000");
  // Blocking twice is answered with a code of its own, as is unblocking twice further down;
  // neither repeat changes the state.
  sat.BloquearSAT();
  EXPECT_EQ(CodigoEscrito(sat), "16002");
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  EXPECT_EQ(CodigoEscrito(sat), "06006");
  sat.ConsultarStatusOperacional();
  EXPECT_EQ(sat.Status().ESTADO_OPERACAO, TVUDaSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
  sat.DesbloquearSAT();
  EXPECT_EQ(CodigoEscrito(sat), "17000");
  sat.DesbloquearSAT();
  EXPECT_EQ(CodigoEscrito(sat), "17003");

  // A test sale: a CF-e comes back, the numbering stays.
  sattest::MontarVenda(sat);
  sat.TesteFimAFim(sat.CFe().GerarXML(true));
  ASSERT_EQ(CodigoEscrito(sat), "09000") << sat.RespostaComando();
  EXPECT_EQ(sat.CFe().infCFe.ID.size(), 44u);
  sattest::MontarVenda(sat);
  sat.EnviarDadosVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  // Number 1 shows that neither the sale refused while blocked nor the test sale took a number.
  EXPECT_EQ(sat.CFe().ide.nCFe, 1);
  // Session and key are saved now because the commands below replace both in the component.
  const int sessaoVenda = sat.numeroSessao();
  const std::string chave = sat.CFe().infCFe.ID;

  // Any recorded session is answered again.
  sat.CFe().Clear();
  sat.ConsultarNumeroSessao(sessaoVenda);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().infCFe.ID, chave);
  sat.ConsultarNumeroSessao(999999);
  EXPECT_EQ(CodigoEscrito(sat), "11003");

  // The cancellation of that sale, kept as "ADC" + its own key and signed by the device.
  sat.CancelarUltimaVenda();
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando();
  const std::string chaveCanc = sat.CFeCanc().infCFe.ID;
  ASSERT_EQ(chaveCanc.size(), 44u);
  // The reference to the cancelled sale carries the prefix "CFe", while infCFe.ID holds the 44
  // characters without it.
  EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, "CFe" + chave);
  EXPECT_EQ(sat.CFeCanc().Total.vCFe, rtl::Currency(10));
  // The folder is the emitter's number, then year and month of the cancellation's own date, not of
  // the sale's.
  const fs::path kept = amb.Raiz() / "Lumivendo/exec/Cancelamentos" / sattest::kCNPJEmitente /
                        rtl::FormatDateTime("yyyymm", sat.CFeCanc().ide.dEmi()) / ("ADC" + chaveCanc + ".xml");
  ASSERT_TRUE(fs::exists(kept)) << kept;
  const std::string xml = testsupport::ReadFile(kept);
  testsupport::SaveArtifact("TVUDaSAT", "ADC" + chaveCanc + ".xml", xml);
  // An empty string means that the signature in the kept file was verified without error.
  EXPECT_EQ(sattest::ErroAssinatura(xml, amb.Raiz()), "");
  // The sale is already cancelled, so a repeat is refused with 7007 and the reason 1218.
  sat.CancelarUltimaVenda();
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 7007);
  EXPECT_EQ(sat.Resposta().codigoDeErro(), 1218);

  // The device's log, into a file.
  const fs::path log = amb.Raiz() / "log-sat.txt";
  sat.ExtrairLogs(log.string());
  EXPECT_EQ(CodigoEscrito(sat), "15000");
  EXPECT_NE(testsupport::ReadFile(log).find("ativado para o CNPJ"), std::string::npos);
}

}  // namespace
