// Settings of the electronic documents: defaults and setter rules, folders of saved documents,
// copies, and the INI form with its protected secrets.
#include "edoc/frame/TConfiguracoes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfUtil.h"
#include "platform/os/Secrets.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace edoc::frame {
namespace {

namespace rtl = platform::rtl;
namespace fs = std::filesystem;

// Records what the settings pass on to the service.
class DonoDeTeste : public TConfiguracoesDono {
 public:
  // These overrides keep the last value forwarded in a public field, in the form in which it
  // arrived, so a test can tell a normalised value from the raw argument of the setter.
  void SSLSetSSLCryptLib(TSSLCryptLib v) override { crypt = v; }
  void SSLSetSenha(const std::string& v) override { senha = v; }
  void SSLSetDadosPFX(const std::string& v) override { pfx = v; }
  void SSLSetProxyPass(const std::string& v) override { proxyPass = v; }
  void SSLSetTimeOut(int v) override { timeOut = v; }
  void SSLSetNumeroSerie(const std::string& v) override { serie = v; }
  // Stands in when GetPath gets an empty CNPJ. The folder made from it holds the digits only:
  // 99.888.777/0001-66 becomes 99888777000166.
  std::string SSLCertCNPJ() override { return "99.888.777/0001-66"; }
  // Names the model folder when GetPath is given no model of its own; a model passed as its last
  // argument wins over this one.
  std::string GetNomeModeloDFe() override { return "NFCe"; }

  // These start values, like the empty strings below, are never the ones the owner test expects,
  // so a setter that forwards nothing shows up as a mismatch.
  TSSLCryptLib crypt = TSSLCryptLib::cryNone;
  std::string senha, pfx, proxyPass, serie;
  int timeOut = 0;
};

// Each test gets its own temporary folder and one secret protection whose key file lies in it.
// Settings objects made within a test share that protection, which is why secrets written by one
// can be read by another.
class Configuracoes : public ::testing::Test {
 protected:
  Configuracoes() : protecao_(platform::os::NewSecretProtection((dir_ / "machine.key").string())) {}

  // Builds settings that are ready for secrets and whose save folder lies in the temporary
  // directory, so the folders GetPath creates stay out of the program's own. Without an owner the
  // setters work all the same, but GetPath has nobody to ask for a missing CNPJ or model.
  std::unique_ptr<TConfiguracoes> Nova(TConfiguracoesDono* dono = nullptr) {
    auto c = std::make_unique<TConfiguracoes>(dono);
    // Only a raw pointer is handed over; the fixture keeps ownership and outlives the settings
    // that the test bodies hold.
    c->SetProtecaoSegredos(protecao_.get());
    c->Arquivos().SetPathSalvar((dir_ / "docs").string());
    return c;
  }

  // Must stay declared before protecao_: members are initialised in declaration order, and the key
  // path in the constructor is built from dir_. On destruction the protection goes first, then the
  // folder.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::os::SecretProtection> protecao_;
};

// Uses a plain object instead of Nova, because Nova replaces the save folder whose default is
// checked here.
TEST_F(Configuracoes, DefaultsAndSetterRules) {
  TConfiguracoes c;
  EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libNone);
  EXPECT_EQ(c.Geral().FormaEmissao(), TdfTipoEmissao::teNormal);
  EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
  EXPECT_TRUE(c.Geral().Salvar());
  EXPECT_TRUE(c.Geral().RetirarAcentos());
  EXPECT_FALSE(c.Geral().IdentarXML());
  EXPECT_EQ(c.WebServices().UF(), "SP");
  EXPECT_EQ(c.WebServices().UFCodigo(), 35);
  EXPECT_EQ(c.WebServices().Ambiente(), TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
  EXPECT_EQ(c.WebServices().Tentativas(), 5);
  EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000);
  EXPECT_EQ(c.WebServices().TimeOut(), 5000);
  EXPECT_EQ(c.WebServices().QuebradeLinha(), "|");
  EXPECT_EQ(c.WebServices().ResourceName(), "RAVaDividoda");
  EXPECT_TRUE(c.Certificados().VerificarValidade());
  EXPECT_TRUE(c.Arquivos().Salvar());
  EXPECT_EQ(c.Arquivos().PathSalvar(), rtl::ProgramFolder() + "Docs/");

  // SSLLib follows from the three part settings. With only the crypt library chosen the mix
  // matches no preset and reads libCustom; once the HTTP and signature parts are OpenSSL and
  // LibXml2 too, it reads libOpenSSL.
  c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libCustom);
  c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
  c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libOpenSSL);
  // The other direction: choosing a preset overwrites the parts, here replacing the OpenSSL and
  // LibXml2 choices made just above.
  c.Geral().SetSSLLib(TSSLLib::libCapicomSoap);
  EXPECT_EQ(c.Geral().SSLHttpLib(), TSSLHttpLib::httpIndy);
  EXPECT_EQ(c.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);

  // An unknown state is dropped without an exception and the former one stays. A known one also
  // moves the derived code, from 35 for SP to 23 for CE.
  c.WebServices().SetUF("XX");
  EXPECT_EQ(c.WebServices().UF(), "SP");
  c.WebServices().SetUF("CE");
  EXPECT_EQ(c.WebServices().UFCodigo(), 23);
  // Values that are too small raise no error either: after 200 and 0 the getters still give 1000
  // and 5.
  c.WebServices().SetIntervaloTentativas(200);
  EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000);
  c.WebServices().SetTentativas(0);
  EXPECT_EQ(c.WebServices().Tentativas(), 5);

  // A text without a single placeholder is replaced by the default format, while one that carries
  // %MSG% and %TAG% is kept as given.
  c.Geral().SetFormatoAlerta("xyz");
  EXPECT_EQ(c.Geral().FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  c.Geral().SetFormatoAlerta("%MSG% em %TAG%");
  EXPECT_EQ(c.Geral().FormatoAlerta(), "%MSG% em %TAG%");

  // Day folders lie below month folders, so the two flags are coupled: turning the day on turns
  // the month on, and turning the month off turns the day off.
  c.Arquivos().SetSepararPorDia(true);
  EXPECT_TRUE(c.Arquivos().SepararPorMes());
  c.Arquivos().SetSepararPorMes(false);
  EXPECT_FALSE(c.Arquivos().SepararPorDia());

  // The serial number loses its spaces, inner ones included, and is put in upper case.
  c.Certificados().SetNumeroSerie(" 0a 1b 2c ");
  EXPECT_EQ(c.Certificados().NumeroSerie(), "0A1B2C");
  // A Windows path is trimmed, its drive and first folder are replaced by the local root,
  // backslashes become slashes and a final slash is added.
  c.Arquivos().SetPathSalvar("  c:\\Quenrivosa\\Loja\\XMLs ");
  EXPECT_EQ(c.Arquivos().PathSalvar(), rtl::QuenrivosaRoot() + "Loja/XMLs/");
}

// Forwarding happens inside the setters themselves; nothing has to be saved or applied before the
// owner sees a value.
TEST_F(Configuracoes, SettersReachTheOwnersService) {
  DonoDeTeste dono;
  auto c = Nova(&dono);
  c->Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  c->Certificados().SetSenha("s3cr3t");
  // The explicit length matters: built from the literal alone, the string would end at its first
  // zero byte and be empty.
  c->Certificados().SetDadosPFX(std::string("\0\1\0", 3));
  // The owner receives the normalised form, ABCD, and not the text passed in.
  c->Certificados().SetNumeroSerie("ab cd");
  c->WebServices().SetProxyPass("pp");
  c->WebServices().SetTimeOut(9000);
  EXPECT_EQ(dono.crypt, TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(dono.senha, "s3cr3t");
  EXPECT_EQ(dono.pfx, std::string("\0\1\0", 3));
  EXPECT_EQ(dono.serie, "ABCD");
  EXPECT_EQ(dono.proxyPass, "pp");
  EXPECT_EQ(dono.timeOut, 9000);
  // Forwarding does not use up the value; the settings still return the password.
  EXPECT_EQ(c->Certificados().Senha(), "s3cr3t");
}

TEST_F(Configuracoes, FoldersOfSavedDocuments) {
  DonoDeTeste dono;
  auto c = Nova(&dono);
  // GetPath takes the base folder, the literal, the CNPJ, the IE, the date and the model. An empty
  // base means PathSalvar.
  TArquivosConf& a = c->Arquivos();
  a.SetSepararPorCNPJ(true);
  a.SetSepararPorMes(true);
  const std::string base = a.PathSalvar();
  // Month without year gives one folder, 202103, below the CNPJ reduced to its digits. The literal
  // NFe leaves no trace, as AdicionarLiteral is still off.
  const std::string p = a.GetPath("", "NFe", "11.222.333/0001-81", "", rtl::EncodeDate(2021, 3, 15), "");
  EXPECT_EQ(p, base + "11222333000181/202103/");
  // GetPath also creates the folder it returns, parents included.
  EXPECT_TRUE(fs::is_directory(p));
  // The ordering is fixed by the first request; the certificate's CNPJ stands in for an empty one.
  a.SetAdicionarLiteral(true);
  EXPECT_EQ(a.GetPath("", "NFe", "", "", rtl::EncodeDate(2021, 3, 15), ""), base + "99888777000166/202103/");

  // A second object is needed, because the first has already settled its folder order.
  auto d = Nova(&dono);
  TArquivosConf& b = d->Arquivos();
  b.SetSepararPorModelo(true);
  b.SetSepararPorAno(true);
  // This switches the month on as well, which is where the 03 level in the paths below comes from.
  b.SetSepararPorDia(true);
  b.SetSepararPorIE(true);
  b.SetAdicionarLiteral(true);
  const std::string outra = (dir_ / "outra").string();
  // With the year separated, the date spreads over three levels, 2021/03/05, instead of 202103.
  // The IE 123.456 is reduced to 123456, the owner supplies NFCe, and the literal closes the path.
  EXPECT_EQ(b.GetPath(outra, "Can", "", "123.456", rtl::EncodeDate(2021, 3, 5), ""),
            outra + "/123456/NFCe/2021/03/05/Can/");
  EXPECT_EQ(b.GetPath(outra + "/Can", "Can", "", "", rtl::EncodeDate(2021, 3, 5), "NFe"),
            outra + "/Can/NFe/2021/03/05/Can/");
  b.DownloadDFe().SepararPorNome = true;
  // The name comes first, without its spaces, ampersand and dot, and downloads end in Down. The IE
  // level is missing again, since none is given.
  EXPECT_EQ(b.GetPathDownload("Loja & Cia.", "", "", rtl::EncodeDate(2021, 3, 5)),
            b.PathSalvar() + "LojaCia/NFCe/2021/03/05/Down/");
  // The download folder was never set in this test; after the request it reads as the save folder.
  EXPECT_EQ(b.DownloadDFe().PathDownload, b.PathSalvar());
  const std::string ev = b.GetPathDownloadEvento(TdfTpEvento::teCancelamento, "", "", "", rtl::EncodeDate(2021, 3, 5));
  // Searching backwards from position 0 is a test for a prefix. What follows Evento/ for the event
  // type is left open here, but the whole path must exist.
  EXPECT_EQ(ev.rfind(b.PathSalvar() + "NFCe/2021/03/05/Evento/", 0), 0u) << ev;
  EXPECT_TRUE(fs::is_directory(ev));
}

// Many values differ from the defaults, such as 7 attempts against 5, so a field lost on the way
// shows up in ExpectIguais. A new setting belongs in both functions. The save folder is not set
// here, since Nova has done it.
void Preencher(TConfiguracoes& c) {
  c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  c.Geral().SetFormaEmissao(TdfTipoEmissao::teOffLine);
  c.Geral().SetSalvar(false);
  c.Geral().SetExibirErroSchema(false);
  c.Geral().SetFormatoAlerta("%ID% %MSG%");
  c.Geral().SetRetirarAcentos(false);
  c.Geral().SetRetirarEspacos(false);
  c.Geral().SetIdentarXML(true);
  c.Geral().SetValidarDigest(false);
  c.WebServices().SetUF("CE");
  c.WebServices().SetAmbiente(TdfTipoAmbiente::taProducao);
  c.WebServices().SetVisualizar(true);
  c.WebServices().SetProxyHost("proxy.loja");
  c.WebServices().SetProxyPort("3128");
  c.WebServices().SetProxyUser("caixa");
  c.WebServices().SetProxyPass("senha do proxy");
  c.WebServices().SetAguardarConsultaRet(3000);
  c.WebServices().SetAguardarConsultaRetMaximo(12000);
  c.WebServices().SetTentativas(7);
  // Must stay at 1000 or above; a smaller interval would not be kept by the setter.
  c.WebServices().SetIntervaloTentativas(2500);
  c.WebServices().SetAjustaAguardaConsultaRet(true);
  c.WebServices().SetSalvar(true);
  c.WebServices().SetTimeOut(15000);
  c.WebServices().SetTimeOutPorThread(true);
  c.WebServices().SetQuebradeLinha(";");
  c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
  c.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  c.WebServices().TimeZoneConf().SetTimeZoneStr("-04:00");
  c.Certificados().SetURLPFX("https://certs.loja/c.pfx");
  c.Certificados().SetArquivoPFX("/etc/loja/c.pfx");
  // The length of 8 keeps the zero bytes of the literal. Together with the 256 possible byte
  // values that follow, the data is 264 bytes long, the size the INI test expects.
  std::string pfx("\x30\x82\x00\x00\x02\x01\x03\x00", 8);
  for (int i = 0; i < 256; ++i) pfx += static_cast<char>(i);
  c.Certificados().SetDadosPFX(pfx);
  // Accents, an equals sign, a semicolon, quotes and spaces are characters that a careless INI
  // writer or reader would cut or alter.
  c.Certificados().SetSenha("Açaí#1 = ; 'x'");
  c.Certificados().SetNumeroSerie("1A2B");
  c.Certificados().SetVerificarValidade(false);
  c.Certificados().SetArquivoCA("/etc/loja/icp-brasil.pem");
  c.Arquivos().SetPathSchemas("/opt/schemas");
  c.Arquivos().SetIniServicos("/opt/servicos.ini");
  c.Arquivos().SetSalvar(false);
  c.Arquivos().SetAdicionarLiteral(true);
  c.Arquivos().SetSepararPorCNPJ(true);
  c.Arquivos().SetSepararPorIE(true);
  c.Arquivos().SetSepararPorModelo(true);
  c.Arquivos().SetSepararPorAno(true);
  // Switches the month on too, so SepararPorMes is also true when the copies are compared.
  c.Arquivos().SetSepararPorDia(true);
  c.Arquivos().DownloadDFe().PathDownload = "/opt/down/";
  c.Arquivos().DownloadDFe().SepararPorNome = true;
  c.RespTec().SetIdCSRT(2);
  c.RespTec().SetCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
}

// Compares through the public getters and goes on after a mismatch, so one run lists all differing
// fields. The folder ordering and the service list are not compared; the copy test checks those
// itself.
void ExpectIguais(const TConfiguracoes& a, const TConfiguracoes& b) {
  EXPECT_EQ(a.Geral().SSLLib(), b.Geral().SSLLib());
  EXPECT_EQ(a.Geral().SSLCryptLib(), b.Geral().SSLCryptLib());
  EXPECT_EQ(a.Geral().SSLHttpLib(), b.Geral().SSLHttpLib());
  EXPECT_EQ(a.Geral().SSLXmlSignLib(), b.Geral().SSLXmlSignLib());
  EXPECT_EQ(a.Geral().FormaEmissao(), b.Geral().FormaEmissao());
  EXPECT_EQ(a.Geral().Salvar(), b.Geral().Salvar());
  EXPECT_EQ(a.Geral().ExibirErroSchema(), b.Geral().ExibirErroSchema());
  EXPECT_EQ(a.Geral().FormatoAlerta(), b.Geral().FormatoAlerta());
  EXPECT_EQ(a.Geral().RetirarAcentos(), b.Geral().RetirarAcentos());
  EXPECT_EQ(a.Geral().RetirarEspacos(), b.Geral().RetirarEspacos());
  EXPECT_EQ(a.Geral().IdentarXML(), b.Geral().IdentarXML());
  EXPECT_EQ(a.Geral().ValidarDigest(), b.Geral().ValidarDigest());
  const auto& wa = a.WebServices();
  const auto& wb = b.WebServices();
  EXPECT_EQ(wa.UF(), wb.UF());
  EXPECT_EQ(wa.UFCodigo(), wb.UFCodigo());
  EXPECT_EQ(wa.Ambiente(), wb.Ambiente());
  EXPECT_EQ(wa.Visualizar(), wb.Visualizar());
  EXPECT_EQ(wa.ProxyHost(), wb.ProxyHost());
  EXPECT_EQ(wa.ProxyPort(), wb.ProxyPort());
  EXPECT_EQ(wa.ProxyUser(), wb.ProxyUser());
  // Secrets are compared in clear, so after an INI round trip this also proves that they were
  // unprotected correctly.
  EXPECT_EQ(wa.ProxyPass(), wb.ProxyPass());
  EXPECT_EQ(wa.AguardarConsultaRet(), wb.AguardarConsultaRet());
  EXPECT_EQ(wa.AguardarConsultaRetMaximo(), wb.AguardarConsultaRetMaximo());
  EXPECT_EQ(wa.Tentativas(), wb.Tentativas());
  EXPECT_EQ(wa.IntervaloTentativas(), wb.IntervaloTentativas());
  EXPECT_EQ(wa.AjustaAguardaConsultaRet(), wb.AjustaAguardaConsultaRet());
  EXPECT_EQ(wa.Salvar(), wb.Salvar());
  EXPECT_EQ(wa.TimeOut(), wb.TimeOut());
  EXPECT_EQ(wa.TimeOutPorThread(), wb.TimeOutPorThread());
  EXPECT_EQ(wa.QuebradeLinha(), wb.QuebradeLinha());
  EXPECT_EQ(wa.SSLType(), wb.SSLType());
  EXPECT_EQ(wa.TimeZoneConf().ModoDeteccao(), wb.TimeZoneConf().ModoDeteccao());
  EXPECT_EQ(wa.TimeZoneConf().TimeZoneStr(), wb.TimeZoneConf().TimeZoneStr());
  const auto& ca = a.Certificados();
  const auto& cb = b.Certificados();
  EXPECT_EQ(ca.URLPFX(), cb.URLPFX());
  EXPECT_EQ(ca.ArquivoPFX(), cb.ArquivoPFX());
  EXPECT_EQ(ca.DadosPFX(), cb.DadosPFX());
  EXPECT_EQ(ca.Senha(), cb.Senha());
  EXPECT_EQ(ca.NumeroSerie(), cb.NumeroSerie());
  EXPECT_EQ(ca.VerificarValidade(), cb.VerificarValidade());
  EXPECT_EQ(ca.ArquivoCA(), cb.ArquivoCA());
  const auto& aa = a.Arquivos();
  const auto& ab = b.Arquivos();
  EXPECT_EQ(aa.PathSalvar(), ab.PathSalvar());
  EXPECT_EQ(aa.PathSchemas(), ab.PathSchemas());
  EXPECT_EQ(aa.IniServicos(), ab.IniServicos());
  EXPECT_EQ(aa.Salvar(), ab.Salvar());
  EXPECT_EQ(aa.AdicionarLiteral(), ab.AdicionarLiteral());
  EXPECT_EQ(aa.SepararPorCNPJ(), ab.SepararPorCNPJ());
  EXPECT_EQ(aa.SepararPorIE(), ab.SepararPorIE());
  EXPECT_EQ(aa.SepararPorModelo(), ab.SepararPorModelo());
  EXPECT_EQ(aa.SepararPorAno(), ab.SepararPorAno());
  EXPECT_EQ(aa.SepararPorMes(), ab.SepararPorMes());
  EXPECT_EQ(aa.SepararPorDia(), ab.SepararPorDia());
  EXPECT_EQ(aa.DownloadDFe().PathDownload, ab.DownloadDFe().PathDownload);
  EXPECT_EQ(aa.DownloadDFe().SepararPorNome, ab.DownloadDFe().SepararPorNome);
  EXPECT_EQ(a.RespTec().IdCSRT(), b.RespTec().IdCSRT());
  EXPECT_EQ(a.RespTec().CSRT(), b.RespTec().CSRT());
}

TEST_F(Configuracoes, AssignCopiesEveryGroup) {
  auto a = Nova();
  Preencher(*a);
  // The date is put before the CNPJ so that the copy can be checked for order too: the zero-based
  // item 1 must be opCNPJ.
  a->Arquivos().OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opData;
  a->Arquivos().OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opCNPJ;
  a->WebServices().Params() = {"[Servicos]", "x=1"};
  auto b = Nova();
  b->Assign(*a);
  ExpectIguais(*a, *b);
  ASSERT_EQ(b->Arquivos().OrdenacaoPath().Count(), 2);
  EXPECT_EQ(b->Arquivos().OrdenacaoPath().Items(1).Item, TTagOrdenacaoPath::opCNPJ);
  EXPECT_EQ(b->WebServices().Params(), a->WebServices().Params());
  b->Assign(*b);  // copying onto itself keeps everything
  ExpectIguais(*a, *b);
  // A copy that cleared its target first would leave 0 entries here, and one that only appended
  // would leave 4.
  EXPECT_EQ(b->Arquivos().OrdenacaoPath().Count(), 2);
}

TEST_F(Configuracoes, IniRoundTripWithProtectedSecrets) {
  const std::string arquivo = (dir_ / "NFCe.ini").string();
  auto a = Nova();
  // Names the section for the document's own keys, such as SalvarGer and CSRT. Certificate and
  // state go to DFe and the proxy to Proxy, whatever name is set here.
  a->SetSessaoIni("NFe");
  Preencher(*a);
  {
    // The inner scope ends this object before the file is examined, so the checks below do not
    // depend on when it writes to disk.
    TIniFile ini(arquivo);
    a->GravarIni(ini);
  }
  // Protected or not, the secrets' file is readable by its owner only.
  EXPECT_EQ(std::filesystem::status(arquivo).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string texto = testsupport::ReadFile(arquivo);
  // Searches the raw file text, so a secret left in clear under any key or section would be found.
  // The start of the password is enough for that.
  for (const char* segredo : {"Açaí#1", "senha do proxy", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"}) {
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
  }
  TIniFile ini(arquivo);
  // Two of the keys are both called Senha and differ only by section. CSRT is looked up in NFe,
  // the section named above.
  for (auto [secao, chave] : {std::pair{"DFe", "Senha"}, {"DFe", "DadosPFX"}, {"Proxy", "Senha"}, {"NFe", "CSRT"}}) {
    EXPECT_TRUE(platform::os::SecretProtection::IsProtected(ini.ReadString(secao, chave, ""))) << chave;
  }
  // Ordinary settings stay readable: the state as text, flags as 0 or 1, and teOffLine as 8.
  EXPECT_EQ(ini.ReadString("DFe", "UF", ""), "CE");
  EXPECT_EQ(ini.ReadString("NFe", "SalvarGer", ""), "0");
  EXPECT_EQ(ini.ReadString("NFe", "IdentarXML", ""), "1");
  EXPECT_EQ(ini.ReadString("NFe", "FormaEmissao", ""), "8");

  auto b = Nova();
  b->SetSessaoIni("NFe");
  b->LerIni(ini);
  ExpectIguais(*a, *b);
  EXPECT_EQ(b->Certificados().DadosPFX().size(), 264u);  // zero bytes and all, byte for byte

  // Without the document section only the shared keys are read.
  auto c = Nova();
  c->LerIni(ini);
  EXPECT_EQ(c->Certificados().Senha(), "Açaí#1 = ; 'x'");
  EXPECT_EQ(c->WebServices().UF(), "CE");
  // The file holds SalvarGer=0 under NFe, so a value that is still true, like the CSRT that is
  // still empty, shows that this section was passed over.
  EXPECT_TRUE(c->Geral().Salvar());
  EXPECT_EQ(c->RespTec().CSRT(), "");
}

TEST_F(Configuracoes, ReadsSecretsStoredEarlierInClearOrScrambled) {
  const std::string arquivo = (dir_ / "antigo.ini").string();
  // The older scramble: bytes XORed with the key, Base64. "abc" with key "k1" -> 0a 53 08.
  testsupport::WriteFile(arquivo,
                         "[DFe]\nSenha=senha clara\nDadosPFX=\n[Proxy]\nSenha=ClMI\n[NFe]\nCSRT=texto claro\n");
  auto c = Nova();
  c->SetSessaoIni("NFe");
  // The key must be set before LerIni. It repeats along the text: a meets k, b meets 1 and c meets
  // k again, and the Base64 of those three bytes is the ClMI stored under Proxy.
  c->SetChaveCryptINI("k1");
  TIniFile ini(arquivo);
  c->LerIni(ini);
  // Setting a key does not force unscrambling: values stored in clear come back as they are
  // written, next to a scrambled one in the same file.
  EXPECT_EQ(c->Certificados().Senha(), "senha clara");
  EXPECT_EQ(c->WebServices().ProxyPass(), "abc");
  EXPECT_EQ(c->RespTec().CSRT(), "texto claro");
  EXPECT_EQ(c->Certificados().DadosPFX(), "");
  // Saved again, they are stored protected.
  c->GravarIni(ini);
  EXPECT_TRUE(platform::os::SecretProtection::IsProtected(ini.ReadString("Proxy", "Senha", "")));
  EXPECT_TRUE(platform::os::SecretProtection::IsProtected(ini.ReadString("NFe", "CSRT", "")));
}

TEST_F(Configuracoes, AlteredSecretIsRefused) {
  const std::string arquivo = (dir_ / "NFCe.ini").string();
  auto a = Nova();
  a->Certificados().SetSenha("segredo");
  TIniFile ini(arquivo);
  a->GravarIni(ini);
  std::string v = ini.ReadString("DFe", "Senha", "");
  // Points 8 characters past the prefix. The prefix stays whole, so the value is still recognised
  // as protected and not taken for an old one in clear.
  const std::size_t meio = std::string(platform::os::kProtectedPrefix).size() + 8;
  // Swaps A for B and anything else for A, so the character changes whatever it was.
  v[meio] = v[meio] == 'A' ? 'B' : 'A';
  ini.WriteString("DFe", "Senha", v);
  auto b = Nova();
  // Reading must fail here instead of falling back to using the altered text as the password.
  EXPECT_THROW(b->LerIni(ini), platform::os::ESecretError);
}

TEST_F(Configuracoes, ServicesListFromFileOrResource) {
  auto c = Nova();
  // A file named explicitly has no fallback: if it is missing, the exception gives its full path.
  EXPECT_RAISES(c->LerParams((dir_ / "nada.ini").string()), EROReVIzException,
                "Arquivo de Parâmetro não encontrado: " + (dir_ / "nada.ini").string());
  testsupport::WriteFile(dir_ / "p.ini", "[A]\r\nx=1\r\n");
  c->LerParams((dir_ / "p.ini").string());
  // CRLF line ends are stripped, and the last one adds no empty line.
  EXPECT_EQ(c->WebServices().Params(), (std::vector<std::string>{"[A]", "x=1"}));

  c->WebServices().SetResourceName("ServicosDeTeste");
  // The file does not exist yet, so the LerParams of WebServices, which takes no path, falls back
  // to the resource named above.
  c->Arquivos().SetIniServicos((dir_ / "ausente.ini").string());
  RegistrarRecursoDados("ServicosDeTeste", "[Interno]\nurl=https://x\n");
  c->WebServices().LerParams();
  EXPECT_EQ(c->WebServices().Params(), (std::vector<std::string>{"[Interno]", "url=https://x"}));
  // Once the file exists it takes precedence over the resource, and its lines replace the earlier
  // list instead of being added to it.
  testsupport::WriteFile(dir_ / "ausente.ini", "[Arquivo]\n");
  c->WebServices().LerParams();
  EXPECT_EQ(c->WebServices().Params(), (std::vector<std::string>{"[Arquivo]"}));
}

}  // namespace
}  // namespace edoc::frame
