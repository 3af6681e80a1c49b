// The NF-e component and its documents: a new document takes the settings, an NFC-e is signed
// (xmlsec1 checks the saved file), validated against the official schema, saved under its key and
// loaded back as the same document; no CSC, no NFC-e; an authorised file is never replaced; the
// services list beside the program, the status classifiers, the schema names and the DANFE link.
#include "edoc/nfe-services/TDUZaZIv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/DUZaZIvDANFEClass.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace edoc::nfe_services {
namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
using nfe::EDUZaZIvException;
using nfe::TNFe;

// Runs the component locally, from a filled document to its signed text, saved file, reloaded
// copy, printout and mail, without contacting an authority. Venda fills a model with a sale that
// the schema accepts, and the fixture's Configurar gives any component the same settings, so a
// second one can read what the first wrote. The usual order is add, fill, sign, validate: the
// access key, the QR code and the file name come into being while the text is generated and
// signed. Renderer and mailer are replaced by recorders. Tests that change process-wide state or
// link local objects undo this themselves.
const std::string kSchemas = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4";

// A counter sale of a store in São Paulo: two items, paid in cash.
void Venda(TNFe& n) {
  n.Ide.cUF = 35;
  n.Ide.cNF = 52014;
  n.Ide.natOp = "VENDA AO CONSUMIDOR";
  n.Ide.serie = 2;
  n.Ide.nNF = 777;
  n.Ide.dEmi = rtl::EncodeDate(2026, 12, 21) + rtl::EncodeTime(9, 5, 0, 0);
  n.Ide.cMunFG = 3550308;
  n.Ide.tpImp = nfe::TdfTipoImpressao::tiNFCe;
  n.Ide.indFinal = nfe::TdfConsumidorFinal::cfConsumidorFinal;
  n.Ide.indPres = nfe::TdfPresencaComprador::pcPresencial;
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  n.Emit.IE = "111072115110";
  n.Emit.CRT = nfe::TdfCRT::crtSimplesNacional;
  n.Emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
  n.Emit.EnderEmit.nro = "1000";
  n.Emit.EnderEmit.xBairro = "BELA VISTA";
  n.Emit.EnderEmit.cMun = 3550308;
  n.Emit.EnderEmit.xMun = "SAO PAULO";
  n.Emit.EnderEmit.UF = "SP";
  // The field is a number, so the leading zero of postal code 01310100 is not there.
  n.Emit.EnderEmit.CEP = 1310100;
  // The names carry accents and an ampersand so that accent removal and XML escaping are exercised
  // when the document is written and read back.
  for (const char* produto : {"PÃO FRANCÊS KG", "CAFÉ & LEITE"}) {
    nfe::TDetCollectionItem* d = n.Det.New();
    // New has already added the item, so Count gives 1 for the first and 2 for the second.
    d->Prod.nItem = n.Det.Count();
    d->Prod.cProd = "P" + std::to_string(n.Det.Count());
    d->Prod.cEAN = "SEM GTIN";
    d->Prod.cEANTrib = "SEM GTIN";
    d->Prod.xProd = produto;
    d->Prod.NCM = "19052090";
    d->Prod.CFOP = "5102";
    d->Prod.uCom = "UN";
    d->Prod.qCom = Currency(1);
    d->Prod.vUnCom = 5;
    d->Prod.vProd = Currency(5);
    d->Prod.uTrib = "UN";
    d->Prod.qTrib = Currency(1);
    d->Prod.vUnTrib = 5;
    d->Imposto.ICMS.CSOSN = frame::TdfCSOSNIcms::csosn102;
    d->Imposto.PIS.CST = frame::TdfCstPis::pis07;
    d->Imposto.COFINS.CST = frame::TdfCstCofins::cof07;
  }
  // Two items of 5 make 10, and the payment below is the same amount. Change the items, totals and
  // payment together.
  n.Total.ICMSTot.vProd = Currency(10);
  n.Total.ICMSTot.vNF = Currency(10);
  n.Transp.modFrete = nfe::TdfModalidadeFrete::mfSemFrete;
  nfe::TpagCollectionItem* p = n.pag.New();
  p->tPag = frame::TdfFormaPagamento::fpDinheiro;
  p->vPag = Currency(10);
}

class Componente : public ::testing::Test {
 protected:
  Componente() { Configurar(c); }

  // Takes the component as a parameter because several tests build a second one that must read or
  // sign under the same settings.
  void Configurar(TDUZaZIv& d) {
    const auto& pki = testsupport::TestPki::Get();
    auto& conf = d.Configuracoes();
    conf.Geral().SetModeloDF(TdfModeloDF::moNFCe);
    conf.Geral().SetVersaoDF(TdfVersaoDF::ve400);
    conf.Geral().SetIdCSC("1");
    conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    conf.WebServices().SetUF("SP");
    conf.WebServices().SetAmbiente(TdfTipoAmbiente::taHomologacao);
    // The offset follows from the state, SP here, and gives the -03:00 that the signing test looks
    // for in dhEmi.
    conf.WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
    conf.Certificados().SetArquivoPFX(pki.clientPfx);
    conf.Certificados().SetSenha(pki.clientPassword);
    conf.Arquivos().SetPathSchemas(kSchemas);
    conf.Arquivos().SetPathSalvar((dir / "docs").string());
    // No such file is created, so the component falls back on its built-in services list. Tests
    // that need other addresses write a list and set its path.
    conf.Arquivos().SetIniServicos((dir / "nenhum.ini").string());
    conf.Arquivos().SetAdicionarLiteral(true);
  }

  // The document is filled but neither signed nor generated, so it has no key yet. Each call uses
  // number 777, and tests with several notes change nNF to get different keys.
  NotaFiscal& NovaVenda() {
    NotaFiscal* n = c.NotasFiscais().Add();
    Venda(n->NFe());
    return *n;
  }

  // Declared before the component, so the folder is removed only after the component is gone.
  testsupport::TempDir dir;
  TDUZaZIv c;
};

TEST_F(Componente, ANewDocumentTakesItsModelVersionEnvironmentAndEmissionFromTheSettings) {
  NotaFiscal& n = *c.NotasFiscais().Add();
  EXPECT_EQ(n.NFe().Ide.modelo, 65);
  EXPECT_DOUBLE_EQ(n.NFe().infNFe.Versao(), 4);
  EXPECT_EQ(n.NFe().Ide.tpAmb, TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(n.NFe().Ide.tpEmis, frame::TdfTipoEmissao::teNormal);
  EXPECT_EQ(n.NFe().Ide.tpNF, nfe::TdfTipoNFe::tnSaida);
  EXPECT_EQ(n.NFe().Ide.verProc, "DUZaZIv");
  EXPECT_EQ(n.NFe().Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(n.NFe().Dest.EnderDest.cPais, 1058);

  // Settings are taken when a document is added, so these changes show in the next one, o.
  c.Configuracoes().Geral().SetModeloDF(TdfModeloDF::moNFe);
  c.Configuracoes().Geral().SetVersaoDF(TdfVersaoDF::ve310);
  c.Configuracoes().Geral().SetFormaEmissao(frame::TdfTipoEmissao::teOffLine);
  c.Configuracoes().WebServices().SetAmbiente(TdfTipoAmbiente::taProducao);
  NotaFiscal& o = *c.NotasFiscais().Add();
  EXPECT_EQ(o.NFe().Ide.modelo, 55);
  EXPECT_DOUBLE_EQ(o.NFe().infNFe.Versao(), 3.1);
  EXPECT_EQ(o.NFe().Ide.tpAmb, TdfTipoAmbiente::taProducao);
  EXPECT_EQ(o.NFe().Ide.tpEmis, frame::TdfTipoEmissao::teOffLine);
  EXPECT_EQ(c.NotasFiscais().Count(), 2);
}

TEST_F(Componente, AnNFCeIsSignedValidatedSavedAndLoadedBack) {
  NotaFiscal& n = NovaVenda();
  c.NotasFiscais().Assinar();
  c.NotasFiscais().Validar();
  const std::string chave = n.NumID();
  // The key names the file and goes into the QR code, so the test stops here if it is not
  // complete.
  ASSERT_EQ(chave.size(), 44u);
  const fs::path arquivo = dir / "docs" / "NFCe" / (chave + "-nfe.xml");
  ASSERT_EQ(n.NomeArq(), arquivo.string());
  ASSERT_TRUE(fs::exists(arquivo));
  const std::string salvo = testsupport::ReadFile(arquivo);
  testsupport::SaveArtifact("TDUZaZIv", chave + "-nfe.xml", salvo);
  EXPECT_EQ(salvo, n.XMLAssinado());

  // xmlsec1 does not know by itself that Id on infNFe is an XML identifier, and without the option
  // the signature's reference would find no element. The other switch skips the certificate check,
  // since the certificate comes from the test PKI.
  const auto xmlsec = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                               "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo.string()});
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
  std::string erros;
  EXPECT_TRUE(c.NotasFiscais().VerificarAssinatura(erros)) << erros;

  // The QR code and the consult address come from the services list and the CSC.
  const TNFe& m = n.NFe();
  // The component's own QR function is called again with the values of the signed model, so the
  // stored code has to agree with the key, the totals and the digest as they now stand.
  EXPECT_EQ(m.infNFeSupl.qrCode,
            c.GetURLQRCode(35, TdfTipoAmbiente::taHomologacao, chave, "", m.Ide.dEmi, m.Total.ICMSTot.vNF,
                           m.Total.ICMSTot.vICMS, m.signature.DigestValue, 4));
  // After the key come QR code version 2, environment 2 (homologation) and CSC identifier 1,
  // written without padding zeros.
  EXPECT_TRUE(rtl::StartsStr("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|2|1|",
                             m.infNFeSupl.qrCode));
  EXPECT_EQ(m.infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
  EXPECT_NE(salvo.find("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica</urlChave>"),
            std::string::npos);

  // A separate component loads the file, so nothing can come from the memory of the one that wrote
  // it.
  TDUZaZIv outro;
  Configurar(outro);
  ASSERT_TRUE(outro.NotasFiscais().LoadFromFile(arquivo.string()));
  ASSERT_EQ(outro.NotasFiscais().Count(), 1);
  NotaFiscal& lida = *outro.NotasFiscais().Items(0);
  EXPECT_EQ(lida.NomeArq(), arquivo.string());
  EXPECT_EQ(lida.NumID(), chave);
  EXPECT_EQ(lida.NFe().Det.Count(), 2);
  // Homologation puts its own text in the first item; accents are taken out as the settings say.
  EXPECT_EQ(lida.NFe().Det.Items(1)->Prod.xProd, "CAFE & LEITE");
  EXPECT_EQ(lida.NFe().infNFeSupl.qrCode, m.infNFeSupl.qrCode);
  EXPECT_EQ(lida.NFe().signature.DigestValue, m.signature.DigestValue);
  // Written again from what was read, the document is the same text.
  EXPECT_EQ(lida.GerarXML(), salvo);
  // The signature is checked on the loaded document too, which shows that loading keeps the signed
  // content.
  EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao();
}

// Signed in one writing (or, when the QR code carries the digest, written again after signing),
// the text is the one the writer gives for the signed model, verifies and validates; the
// component's time-zone rule is used without changing the process-wide one.
TEST_F(Componente, EverySigningFormIsTheSignedModelAsTheWriterWritesIt) {
  // The process-wide rule is set to a manual +05:00, an offset that would be visible in the text
  // if signing used it in place of the component's rule. The old rule is kept for restoring at the
  // end.
  frame::TTimeZoneConf antes;
  antes.Assign(frame::TimeZoneConfGlobal());
  frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzManual);
  frame::TimeZoneConfGlobal().SetTimeZoneStr("+05:00");
  struct Caso {
    const char* nome;
    bool identar;
    frame::TdfTipoEmissao tpEmis;
    TdfVersaoQrCode qr;
    // States whether the QR code holds the digest. In that case the code can only be completed
    // after signing, because the digest does not exist earlier.
    bool qrComDigest;
  } casos[] = {
      {"on line", false, frame::TdfTipoEmissao::teNormal, TdfVersaoQrCode::veqr200, false},
      {"on line, indented", true, frame::TdfTipoEmissao::teNormal, TdfVersaoQrCode::veqr200, false},
      {"off line", false, frame::TdfTipoEmissao::teOffLine, TdfVersaoQrCode::veqr200, true},
      {"off line, indented", true, frame::TdfTipoEmissao::teOffLine, TdfVersaoQrCode::veqr200, true},
      {"QR code 1", false, frame::TdfTipoEmissao::teNormal, TdfVersaoQrCode::veqr100, true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh component for each case keeps the settings of one case out of the next.
    TDUZaZIv d;
    Configurar(d);
    d.Configuracoes().Geral().SetIdentarXML(caso.identar);
    d.Configuracoes().Geral().SetFormaEmissao(caso.tpEmis);
    d.Configuracoes().Geral().SetVersaoQRCode(caso.qr);
    // The cases compare texts in memory, so no file is saved.
    d.Configuracoes().Arquivos().SetSalvar(false);
    if (caso.qr == TdfVersaoQrCode::veqr100) {
      // Version 1 needs its own addresses, so this case gets a list with the two 1.00 entries for
      // the section of SP in homologation.
      testsupport::WriteFile(dir / "servicos.ini",
                             "[NFCe_SP_H]\r\nURL-QRCode_1.00=https://qr.exemplo/v1\r\n"
                             "URL-ConsultaNFCe_1.00=https://consulta.exemplo/v1\r\n");
      d.Configuracoes().Arquivos().SetIniServicos((dir / "servicos.ini").string());
    }
    NotaFiscal& n = *d.NotasFiscais().Add();
    Venda(n.NFe());
    n.NFe().Ide.tpEmis = caso.tpEmis;
    n.Assinar();
    const std::string assinado = n.XMLAssinado();
    EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto();
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao();
    const auto& m = n.NFe();
    // The digest is searched for as lower-case hexadecimal, the way it is written in the QR code.
    // The comparison works both ways: present where the case says so, absent elsewhere.
    EXPECT_EQ(m.infNFeSupl.qrCode.find(rtl::LowerCase(platform::dfe::BytesToHex(m.signature.DigestValue))) !=
                  std::string::npos,
              caso.qrComDigest);
    EXPECT_NE(assinado.find("<dhEmi>2026-12-21T09:05:00-03:00</dhEmi>"), std::string::npos);
    // Line breaks with CR LF appear in the text exactly when indentation is on.
    EXPECT_EQ(assinado.find("\r\n") != std::string::npos, caso.identar);
    EXPECT_EQ(n.GerarXML(), assinado);
  }
  EXPECT_EQ(frame::TimeZoneConfGlobal().ModoDeteccao(), frame::TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(frame::TimeZoneConfGlobal().TimeZoneStr(), "+05:00");
  // Other tests in the process share this object, so the saved rule is put back.
  frame::TimeZoneConfGlobal().Assign(antes);
}

TEST_F(Componente, WithoutCscAnNFCeIsRefusedAndNothingIsSaved) {
  c.Configuracoes().Geral().SetCSC("");
  NotaFiscal& n = NovaVenda();
  EXPECT_RAISES(n.Assinar(), EDUZaZIvException, "CSC não informado");
  // The refusal comes before any output: not even the model's folder has been created.
  EXPECT_FALSE(fs::exists(dir / "docs" / "NFCe"));
  c.Configuracoes().Geral().SetCSC("X");
  // An identifier of 0 counts as missing. The check is reached now because a CSC is in place.
  c.Configuracoes().Geral().SetIdCSC("0");
  EXPECT_RAISES(n.Assinar(), EDUZaZIvException, "Identificador do CSC (IdCSC) não informado");
}

TEST_F(Componente, ValidationFailureNamesTheNoteAndTheSchemaMessage) {
  NotaFiscal& n = NovaVenda();
  // The schema requires a name here. Signing does not object to the empty one, so the failure
  // shows up in Validar.
  n.NFe().Emit.xNome = "";
  n.Assinar();
  // A try block is used because only the start of the message is fixed. The rest is the schema's
  // text, compared with what the note keeps in ErroValidacaoCompleto.
  try {
    n.Validar();
    FAIL() << "validated";
  } catch (const EDUZaZIvException& e) {
    EXPECT_TRUE(rtl::StartsStr("Falha na validação dos dados da nota: 777\n", e.what())) << e.what();
    EXPECT_EQ(std::string(e.what()), n.ErroValidacaoCompleto());
    EXPECT_NE(n.ErroValidacaoCompleto().find("xNome"), std::string::npos);
  }
  // The signature no longer verifies once the text is changed.
  n.SetXMLAssinado(rtl::StringReplace(n.XMLAssinado(), "<nNF>777</nNF>", "<nNF>778</nNF>", rtl::rfReplaceAll));
  EXPECT_FALSE(n.VerificarAssinatura());
  EXPECT_TRUE(rtl::StartsStr("Falha na validação da assinatura da nota: 777\n", n.ErroValidacao()));
}

TEST_F(Componente, FileNamesComeFromTheKeyAndAnAuthorisedFileIsKept) {
  NotaFiscal& n = *c.NotasFiscais().Add();
  // A document with no key has no file name, so the call raises an error and does not invent one.
  EXPECT_RAISES(n.CalcularNomeArquivoCompleto(), EDUZaZIvException, "ID Inválido. Impossível Salvar XML");
  Venda(n.NFe());
  n.GerarXML();
  const std::string chave = n.NumID();
  // A name with a path wins over the folder argument, a bare name is joined to that folder, and an
  // empty name becomes the key plus -nfe.xml.
  EXPECT_EQ(n.CalcularNomeArquivoCompleto("/outra/nota.xml", "/ignorada"), "/outra/nota.xml");
  EXPECT_EQ(n.CalcularNomeArquivoCompleto("nota.xml", "/pasta"), "/pasta/nota.xml");
  EXPECT_EQ(n.CalcularNomeArquivoCompleto("", (dir / "x").string()), (dir / "x").string() + "/" + chave + "-nfe.xml");

  // An authorised file at the document's name stays as it is.
  const fs::path alvo = dir / "docs" / "NFCe" / (chave + "-nfe.xml");
  fs::create_directories(alvo.parent_path());
  // A minimal processed document is enough: the file is recognised as authorised from its content,
  // although it is no full NF-e.
  const std::string autorizado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe/><protNFe/></nfeProc>";
  testsupport::WriteFile(alvo, autorizado);
  EXPECT_RAISES(n.GravarXML(), EDUZaZIvException,
                "O arquivo " + alvo.string() + " guarda a NF-e autorizada e não será substituído");
  EXPECT_EQ(testsupport::ReadFile(alvo), autorizado);
  // Nor by the document written again with a protocol of its own.
  n.NFe().procNFe.nProt = "135260000000001";
  n.NFe().procNFe.cStat = 100;
  n.GerarXML();
  EXPECT_RAISES(n.GravarXML(), EDUZaZIvException,
                "O arquivo " + alvo.string() + " guarda a NF-e autorizada e não será substituído");
  EXPECT_EQ(testsupport::ReadFile(alvo), autorizado);
  // Resetting the protocol and generating again returns the note to its plain form for the steps
  // below.
  n.NFe().procNFe = nfe::TProcNFe{};
  n.GerarXML();

  // Two documents and one file name: each goes under its own key, none replaces the other.
  NotaFiscal& segunda = NovaVenda();
  // NovaVenda gives number 777 again. With 778 the key differs, and so does the file name.
  segunda.NFe().Ide.nNF = 778;
  fs::remove(alvo);
  // With two notes in the list only the folder of the given path is used, and tudo.xml itself is
  // not written.
  ASSERT_TRUE(c.NotasFiscais().GravarXML((dir / "lote" / "tudo.xml").string()));
  EXPECT_TRUE(fs::exists(dir / "lote" / (chave + "-nfe.xml")));
  // The second note's key is read after saving, since the test never generated its text before
  // that.
  EXPECT_TRUE(fs::exists(dir / "lote" / (segunda.NumID() + "-nfe.xml")));
  EXPECT_FALSE(fs::exists(dir / "lote" / "tudo.xml"));
}

TEST_F(Componente, LoadingSplitsDocumentsAndRefusesOtherText) {
  NotaFiscal& a = NovaVenda();
  NotaFiscal& b = NovaVenda();
  b.NFe().Ide.nNF = 778;
  const std::string dois = a.GerarXML() + "\n" + b.GerarXML();
  TDUZaZIv outro;
  Configurar(outro);
  // Text without any NF-e returns false and raises nothing, unlike the piece further down that
  // starts as an NF-e but cannot be read.
  EXPECT_FALSE(outro.NotasFiscais().LoadFromString("<outro/>"));
  EXPECT_EQ(outro.NotasFiscais().Count(), 0);
  ASSERT_TRUE(outro.NotasFiscais().LoadFromString(dois));
  ASSERT_EQ(outro.NotasFiscais().Count(), 2);
  EXPECT_EQ(outro.NotasFiscais().Items(0)->NumID(), a.NumID());
  EXPECT_EQ(outro.NotasFiscais().Items(1)->NFe().Ide.nNF, 778);
  // A processed document comes back with its protocol, from a stream as from a string.
  NotaFiscal& autorizada = NovaVenda();
  // The protocol is set by hand, so the note is written as nfeProc without any sending.
  autorizada.NFe().procNFe.nProt = "135260000000001";
  autorizada.NFe().procNFe.cStat = 100;
  autorizada.NFe().procNFe.xMotivo = "Autorizado o uso da NF-e";
  autorizada.NFe().procNFe.dhRecbto = rtl::EncodeDate(2026, 12, 21) + rtl::EncodeTime(9, 6, 0, 0);
  std::istringstream stream(autorizada.GerarXML());
  // XML() has content here because GerarXML was called while building the stream above.
  ASSERT_NE(autorizada.XML().find("<nfeProc"), std::string::npos);
  TDUZaZIv proc;
  Configurar(proc);
  ASSERT_TRUE(proc.NotasFiscais().LoadFromStream(stream));
  ASSERT_EQ(proc.NotasFiscais().Count(), 1);
  EXPECT_EQ(proc.NotasFiscais().Items(0)->NFe().procNFe.nProt, "135260000000001");
  // Confirmada follows from status 100 in the loaded protocol, and Msg returns its xMotivo.
  EXPECT_TRUE(proc.NotasFiscais().Items(0)->Confirmada());
  EXPECT_EQ(proc.NotasFiscais().Items(0)->Msg(), "Autorizado o uso da NF-e");

  // A piece that does not read is not left in the list.
  TDUZaZIv falha;
  Configurar(falha);
  // The element is called NFe but lies in another namespace. The loader raises an error and also
  // takes back the entry it had begun.
  EXPECT_THROW(falha.NotasFiscais().LoadFromString("<NFe xmlns=\"http://outro\"><x/></NFe>"), EDUZaZIvException);
  EXPECT_EQ(falha.NotasFiscais().Count(), 0);

  std::string erros;
  TDUZaZIv vazio;
  Configurar(vazio);
  // An empty list does not count as verified: the result is false, with a message that uses the
  // model name from the settings.
  EXPECT_FALSE(vazio.NotasFiscais().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFCe carregada");
}

TEST_F(Componente, TheServicesListBesideTheProgramReplacesTheBuiltInOne) {
  // The built-in list, with the schema version of the service.
  double versao = 0;
  std::string url, ns, acao;
  // The version argument is filled by the call: it goes in as 0 and comes back as 4, next to the
  // address.
  c.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, ns, acao);
  EXPECT_EQ(url, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx");
  EXPECT_DOUBLE_EQ(versao, 4);
  EXPECT_EQ(c.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");
  // This emission form moves the search to another section, NFCe_SVC-RS_H. The built-in list has
  // none by that name, so an error is raised and the address of SP is not used.
  c.Configuracoes().Geral().SetFormaEmissao(frame::TdfTipoEmissao::teSVCRS);
  EXPECT_RAISES(c.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, ns, acao), frame::EROReVIzException,
                "Sessão \"NFCe_SVC-RS_H\", não encontrada no arquivo \"DUZaZIvServicos\"");

  // Here the version goes in as the one wanted, and 2 is still there afterwards. The section is
  // named in full, so the emission form set above plays no part.
  versao = 2;
  EXPECT_EQ(c.LerDeParams("NFCe_SP_P", "URL-QRCode", versao), "https://www.nfce.fazenda.sp.gov.br/qrcode");
  EXPECT_DOUBLE_EQ(versao, 2);

  testsupport::WriteFile(dir / "DUZaZIvServicos.ini",
                         "[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:8443/status\r\n");
  TDUZaZIv local;
  Configurar(local);
  local.Configuracoes().Arquivos().SetIniServicos((dir / "DUZaZIvServicos.ini").string());
  EXPECT_EQ(local.LerURLDeParams("NFCe", "SP", TdfTipoAmbiente::taHomologacao, "NfeStatusServico", 4),
            "https://127.0.0.1:8443/status");
  // The local list takes the place of the built-in one as a whole: a service it lacks is an error,
  // even though the section itself exists.
  EXPECT_RAISES(local.LerURLDeParams("NFCe", "SP", TdfTipoAmbiente::taHomologacao, "NfeAutorizacao", 4),
                frame::EROReVIzException,
                "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFCe_SP_H\" no arquivo "
                "\"DUZaZIvServicos\"");
}

TEST(TDUZaZIv, StatusCodesSchemasAndNames) {
  struct {
    int cStat;
    // The three classes are checked separately. Codes 100 and 150 are confirmed and processed, 110
    // and 301 processed only, 135 and 101 cancelled, and 204 falls in none of them.
    bool confirmada, processada, cancelada;
  } codigos[] = {{100, true, true, false},  {150, true, true, false},  {110, false, true, false},
                 {301, false, true, false}, {135, false, false, true}, {101, false, false, true},
                 {204, false, false, false}};
  for (const auto& k : codigos) {
    SCOPED_TRACE(k.cStat);
    EXPECT_EQ(TDUZaZIv::CstatConfirmada(k.cStat), k.confirmada);
    EXPECT_EQ(TDUZaZIv::CstatProcessado(k.cStat), k.processada);
    EXPECT_EQ(TDUZaZIv::CstatCancelada(k.cStat), k.cancelada);
  }
  using enum TdfVersaoDF;
  EXPECT_FALSE(TDUZaZIv::EhAutorizacao(ve200, TdfModeloDF::moNFe, 35));
  EXPECT_FALSE(TDUZaZIv::EhAutorizacao(ve300, TdfModeloDF::moNFe, 35));
  // For model 65 under version 3.10 the answer depends on the state: 13 gives false and 35 gives
  // true. Under 4.00 state 13 gives true as well.
  EXPECT_FALSE(TDUZaZIv::EhAutorizacao(ve310, TdfModeloDF::moNFCe, 13));
  EXPECT_TRUE(TDUZaZIv::EhAutorizacao(ve310, TdfModeloDF::moNFCe, 35));
  EXPECT_TRUE(TDUZaZIv::EhAutorizacao(ve400, TdfModeloDF::moNFCe, 13));
  // Fragments are enough for the recognition, which goes by the event type or the element name.
  // Spaces around the type are ignored, and text it does not recognise counts as schNfe.
  EXPECT_EQ(TDUZaZIv::IdentificaSchema("<evento><infEvento><tpEvento>210210</tpEvento>"),
            TSchemaNFe::schEnvConfRecebto);
  EXPECT_EQ(TDUZaZIv::IdentificaSchema("<infEvento><tpEvento> 110111 </tpEvento>"), TSchemaNFe::schEnvEventoCancNFe);
  EXPECT_EQ(TDUZaZIv::IdentificaSchema("<infEvento><tpEvento>110110</tpEvento>"), TSchemaNFe::schEnvCCe);
  EXPECT_EQ(TDUZaZIv::IdentificaSchema("<inutNFe><infInut>"), TSchemaNFe::schInutNFe);
  EXPECT_EQ(TDUZaZIv::IdentificaSchema("<nada/>"), TSchemaNFe::schNfe);

  TDUZaZIv c;
  c.Configuracoes().Arquivos().SetPathSchemas("/schemas");
  // Version 0 gives no file name at all, while version 1 is written as v1.00 in the name.
  EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 0), "");
  EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 1), "/schemas/e110110_v1.00.xsd");
  EXPECT_EQ(c.GetNomeModeloDFe(), "NFe");
  EXPECT_EQ(c.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
}

// Records what the component asks of its renderer.
class DANFEGravador : public nfe::TDUZaZIvDANFCEClass {
 public:
  void ImprimirDANFE(const TNFe* n) override { chamadas.push_back("DANFE " + Chave(n)); }
  void ImprimirDANFEPDF(const TNFe* n) override {
    chamadas.push_back("PDF " + Chave(n));
    // Only the path is set and no file is created. The mail test expects this path among the
    // attachments.
    SetArquivoPDF("/tmp/danfe.pdf");
  }
  void ImprimirEVENTO(const TNFe* n) override { chamadas.push_back("EVENTO " + Chave(n)); }
  void ImprimirEVENTOPDF(const TNFe* n) override {
    // The same mark is recorded as for printing on paper, so the log does not tell the two event
    // calls apart.
    chamadas.push_back("EVENTO " + Chave(n));
    SetArquivoPDF("/tmp/evento.pdf");
  }
  // A null document stands for the whole list and is recorded as "todas". Otherwise the digits of
  // the ID are used, which equal NumID.
  static std::string Chave(const TNFe* n) { return n ? frame::ApenasDigitos(n->infNFe.ID) : "todas"; }
  std::vector<std::string> chamadas;
};

class MailGravador : public frame::TROReVIzMail {
 public:
  void Clear() override {}
  void AddAddress(const std::string& e) override { para = e; }
  void SetSubject(const std::string&) override {}
  void SetBody(const std::string&) override {}
  void SetAltBody(const std::string&) override {}
  void ClearAttachments() override { anexos.clear(); }
  // Attachments given as data are stored as name, colon, content, so one string lets a test check
  // both. Those given as files keep only the path.
  void AddAttachment(const std::string& dados, const std::string& nome) override { anexos.push_back(nome + ":" + dados); }
  void AddAttachmentFile(const std::string& arquivo) override { anexos.push_back(arquivo); }
  void AddCC(const std::string&) override {}
  void AddReplyTo(const std::string&) override {}
  void Send() override { ++enviados; }
  std::string para;
  std::vector<std::string> anexos;
  int enviados = 0;
};

TEST_F(Componente, PrintingAndMailGoThroughTheLinkedComponents) {
  NotaFiscal& n = NovaVenda();
  n.GerarXML();
  // No renderer or mailer is linked yet. Each call must stop with its own message, and the single
  // note and the list word theirs differently.
  EXPECT_RAISES(n.Imprimir(), EDUZaZIvException, "Componente DANFCe não associado.");
  EXPECT_RAISES(c.NotasFiscais().Imprimir(), EDUZaZIvException, "Componente DANFE não associado.");
  EXPECT_RAISES(c.ImprimirEvento(), EDUZaZIvException, "Componente DANFE não associado.");
  EXPECT_RAISES(n.EnviarEmail("a@b.c", "NFC-e", {}, true, {}, {}, {}), EDUZaZIvException,
                "Componente REZaRizu não associado");

  DANFEGravador danfe;
  c.VincularDANFE(&danfe);
  n.Imprimir();
  c.NotasFiscais().Imprimir();
  c.ImprimirEvento();
  MailGravador mail;
  c.SetMAIL(&mail);
  std::vector<TStatusDUZaZIv> estados;
  // The callback is set only now, after the printing calls, so the list records just the status
  // changes of the mailing steps.
  c.OnStatusChange = [&] { estados.push_back(c.Status()); };
  n.EnviarEmail("cliente@example.com", "Sua NFC-e", {"Obrigado"}, true, {}, {"/tmp/extra.txt"}, {});
  // The first three entries come from the direct calls. The fourth shows that EnviarEmail asked
  // for the PDF of this one note before sending.
  EXPECT_EQ(danfe.chamadas, (std::vector<std::string>{"DANFE " + n.NumID(), "DANFE todas", "EVENTO todas",
                                                      "PDF " + n.NumID()}));
  EXPECT_EQ(mail.enviados, 1);
  EXPECT_EQ(mail.para, "cliente@example.com");
  // The order is the note's XML, then the caller's extra file, then the PDF path set by the
  // renderer.
  EXPECT_EQ(mail.anexos, (std::vector<std::string>{n.NumID() + "-nfe.xml:" + n.XML(), "/tmp/extra.txt", "/tmp/danfe.pdf"}));
  EXPECT_EQ(estados, (std::vector<TStatusDUZaZIv>{TStatusDUZaZIv::stNFeEmail, TStatusDUZaZIv::stIdle}));

  // An event lot goes with its PDF, named after the event.
  auto* ev = c.EventoNFe().Evento.New();
  ev->InfEvento.chNFe = n.NumID();
  ev->InfEvento.CNPJ = "11222333000181";
  ev->InfEvento.tpEvento = frame::TdfTpEvento::teCancelamento;
  ev->InfEvento.nSeqEvento = 1;
  ev->InfEvento.dhEvento = rtl::EncodeDate(2026, 12, 21) + rtl::EncodeTime(9, 30, 0, 0);
  ev->InfEvento.detEvento.nProt = "135260000000001";
  ev->InfEvento.detEvento.xJust = "Venda cancelada a pedido do cliente";
  c.EventoNFe().idLote = 1;
  c.EventoNFe().Versao = "1.00";
  c.EnviarEmailEvento("cliente@example.com", "Cancelamento", {}, {}, {}, {});
  ASSERT_EQ(mail.enviados, 2);
  // The recorder's list held three attachments after the first mail. Two here means it was cleared
  // and then given the event XML and its PDF.
  ASSERT_EQ(mail.anexos.size(), 2u);
  // The name is made of the event type 110111, the 44-digit key and the event number in two
  // digits, 01. The colon comes from the recorder, and after it the lot text begins.
  EXPECT_TRUE(rtl::StartsStr("110111" + n.NumID() + "01-procEventoNFe.xml:<envEvento", mail.anexos[0]))
      << mail.anexos[0].substr(0, 120);
  EXPECT_EQ(danfe.chamadas.back(), "EVENTO todas");
  // The mailer is a local and is destroyed before the fixture's component, so the link is cut by
  // hand. The renderer needs no such call, as the next test shows.
  c.SetMAIL(nullptr);
}

TEST(TDUZaZIv, DanfeLinkBothWays) {
  TDUZaZIv c;
  int mudancas = 0;
  c.OnStatusChange = [&] { ++mudancas; };
  c.SetStatus(TStatusDUZaZIv::stNFeRecepcao);
  // Setting the same status again is not reported, so three calls give two notifications.
  c.SetStatus(TStatusDUZaZIv::stNFeRecepcao);
  c.SetStatus(TStatusDUZaZIv::stIdle);
  EXPECT_EQ(mudancas, 2);
  {
    nfe::TDUZaZIvDANFCEClass danfe;
    danfe.SetTipoDANFE(nfe::TdfTipoImpressao::tiNFCe);
    c.VincularDANFE(&danfe);
    EXPECT_EQ(c.DANFE(), &danfe);
    EXPECT_EQ(danfe.DUZaZIv(), &c);
    // A document added while a renderer is linked takes its print type from it.
    EXPECT_EQ(c.NotasFiscais().Add()->NFe().Ide.tpImp, nfe::TdfTipoImpressao::tiNFCe);
    nfe::TDUZaZIvDANFEClass outro;
    // Linking another renderer releases the first one from its side too, so no renderer keeps
    // pointing at a component that has left it.
    c.VincularDANFE(&outro);
    EXPECT_EQ(danfe.DUZaZIv(), nullptr);
    EXPECT_EQ(outro.DUZaZIv(), &c);
    // The first renderer is linked again so that it is the current one when the scope ends. Its
    // destruction must then clear the component's pointer, which is checked below.
    c.VincularDANFE(&danfe);
  }
  EXPECT_EQ(c.DANFE(), nullptr);
}

}  // namespace
}  // namespace edoc::nfe_services
