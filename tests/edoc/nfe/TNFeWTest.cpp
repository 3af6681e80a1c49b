// NF-e XML writer: documents validated against the official schema, the frame's rules, alerts,
// and hostile texts.
#include "edoc/nfe/TNFeW.h"

#include <gtest/gtest.h>

#include <functional>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/edoc/nfe/NFeXmlTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe {
namespace {

using platform::rtl::Currency;
using platform::rtl::EncodeDate;
using platform::rtl::EncodeTime;
using nfetest::Contar;
using nfetest::Item;
using nfetest::Pagamento;
using nfetest::PreencherEmitente;
using nfetest::Texto;
using namespace nfetest::documentos;

// Short form for amounts with decimals, such as C(1.65). Whole amounts are also built directly
// with Currency(1).
Currency C(double v) { return Currency::FromDouble(v); }

// Zone texts by the issuer's state (São Paulo: -03:00), whatever the machine's zone.
class ZonaPorUF : public ::testing::Environment {
 public:
  // The setting is global to the process and is not put back, so every test that runs after it
  // sees dates with the offset of the issuer's state.
  void SetUp() override { frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF); }
};
// The initialiser runs before main, which registers the environment before googletest starts the
// tests. Googletest owns the object and deletes it; the pointer exists only so that the call has
// somewhere to be made.
const auto* const kZonaPorUF = ::testing::AddGlobalTestEnvironment(new ZonaPorUF);

// Signature values of the right form (Base64) that sign nothing: the schema requires the
// Signature element, and these documents are not signed.
void AssinaturaDeTeste(TNFe& n) {
  // Call this before GerarXml, since the writer reads the values from the model while it writes.
  // All three are filled because a partly filled signature can count as unsigned, as
  // SignatureElementByOption shows.
  n.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  n.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUA==";
  n.signature.X509Certificate = "MIIBAAAA";
}

// Joins the alerts one per line for failure messages; a document without alerts gives an empty
// string.
std::string Alertas(TNFeW& w) {
  std::string r;
  for (const std::string& a : w.Gerador().ListaDeAlertas) r += a + "\n";
  return r;
}

// Looks for a fragment inside each alert, so a test may give only the start, such as ID:I03/cEAN.
// A negative check therefore proves no more than that this exact fragment is absent, and a changed
// alert wording can make it pass for nothing.
bool TemAlerta(TNFeW& w, const std::string& trecho) {
  for (const std::string& a : w.Gerador().ListaDeAlertas)
    if (a.find(trecho) != std::string::npos) return true;
  return false;
}

struct Documento {
  // Used both in the saved file's name and, with hyphens replaced, in the test's name, so it has
  // to be unique in the list.
  const char* nome;
  std::function<void(TNFe&)> preencher;
  // The default lets a 4.00 document be listed with two values; only the 3.10 ones name their
  // schema.
  const char* schema = "nfe_v4.00.xsd";
};

class Documentos : public ::testing::TestWithParam<Documento> {};

// Runs once for each listed document. It writes the document compact, checks it, then writes it
// indented with the same writer and compares the two texts.
TEST_P(Documentos, WrittenXmlIsValidAgainstTheOfficialSchema) {
  TNFe nfe;
  GetParam().preencher(nfe);
  AssinaturaDeTeste(nfe);
  // The writer works on this same model and not on a copy: GerarXml stores the key it builds in
  // nfe.infNFe.ID, which the check on the Reference URI reads afterwards.
  TNFeW writer(nfe);
  const bool ok = writer.GerarXml();
  EXPECT_TRUE(ok) << Alertas(writer);
  const std::string xml = writer.Gerador().ArquivoFormatoXML;
  EXPECT_EQ(Texto(xml, "//ds:Signature/ds:SignedInfo/ds:Reference/@URI"), "#" + nfe.infNFe.ID);
  testsupport::SaveArtifact("TNFeW", std::string(GetParam().nome) + "-" + writer.ObterNomeArquivo(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml);
  // ErrosDeSchema returns the messages as text, so an empty string means valid and a failure
  // prints what was wrong.
  EXPECT_EQ(nfetest::ErrosDeSchema(xml, GetParam().schema), "");

  // Indented, the same document stays valid and keeps its values.
  writer.Gerador().Opcoes.IdentarXML = true;
  // Writing again replaces ArquivoFormatoXML, which is why the compact text was copied into xml
  // first.
  writer.GerarXml();
  const std::string indentado = writer.Gerador().ArquivoFormatoXML;
  // Proves that the option took effect. Without this the comparisons below could pass on two
  // identical compact texts.
  EXPECT_NE(indentado.find("\r\n"), std::string::npos);
  EXPECT_EQ(nfetest::ErrosDeSchema(indentado, GetParam().schema), "");
  // An amount and the QR text are compared because white space added inside an element would
  // change its value, though the document might still look well laid out.
  EXPECT_EQ(Texto(indentado, "//n:ICMSTot/n:vNF"), Texto(xml, "//n:ICMSTot/n:vNF"));
  EXPECT_EQ(Texto(indentado, "//n:infNFeSupl/n:qrCode"), Texto(xml, "//n:infNFeSupl/n:qrCode"));
}

INSTANTIATE_TEST_SUITE_P(TNFeW, Documentos,
                         ::testing::Values(Documento{"nfce-consumidor", NFCeConsumidor},
                                           Documento{"nfce-identificada", NFCeIdentificada},
                                           Documento{"nfe-transporte-cobranca", NFeTransporteCobranca},
                                           Documento{"nfce-simples-nacional", SimplesNacional},
                                           Documento{"nfe-situacoes-icms", TodasAsSituacoesICMS},
                                           Documento{"nfce-consumidor-310", NFCeConsumidor310, "nfe_v3.10.xsd"},
                                           Documento{"nfe-310", NFe310, "nfe_v3.10.xsd"}),
                         [](const auto& info) {
                           // Googletest accepts only letters, digits and underscores in a
                           // parameter name, so nfce-consumidor-310 becomes nfce_consumidor_310.
                           std::string n = info.param.nome;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------------------------
// Rules of the frame and of the groups.

struct Escrita {
  // The writer refers to this model, so it is declared before the writer and is destroyed after
  // it. Changes made here between two calls show up in the next text written.
  TNFe nfe;
  std::unique_ptr<TNFeW> writer;
  // A copy taken by Gerar. A test that calls writer->GerarXml() itself must copy the text again
  // before using T or N, or it will query the older document.
  std::string xml;
  bool ok = false;

  // Builds a new writer each time, so options and alerts start afresh while the model keeps what
  // earlier calls stored in it, such as the key. Tests that need an option set therefore create
  // the writer by hand and repeat these steps.
  void Gerar() {
    writer = std::make_unique<TNFeW>(nfe);
    ok = writer->GerarXml();
    xml = writer->Gerador().ArquivoFormatoXML;
  }
  std::string T(const std::string& xpath) const { return Texto(xml, xpath); }
  int N(const std::string& xpath) const { return Contar(xml, xpath); }
  // This and Lista use the writer, so they may be called only after Gerar or after a test has
  // created one.
  bool Alerta(const std::string& trecho) const { return TemAlerta(*writer, trecho); }
  std::string Lista() const { return Alertas(*writer); }
};

// The key is NFe followed by 44 digits. The first 35 digits are state 2, year and month 4, CNPJ
// 14, model 2, series 3, number 9 and emission type 1; the code takes the next 8 and the check
// digit is last.
TEST(TNFeW, RandomCodeIsKeptAndTheKeyIsStable) {
  Escrita e;
  NFCeConsumidor(e.nfe);
  // Zero leaves the code open, so the writer draws one and stores it in the model.
  e.nfe.Ide.cNF = 0;
  e.Gerar();
  const std::string id = e.nfe.infNFe.ID;
  // Asserted because the substr calls below need the full length: 3 letters and 44 digits.
  ASSERT_EQ(id.size(), 47u);
  EXPECT_EQ(id.substr(0, 3), "NFe");
  // The key holds the code with leading zeros and the model holds a number, so stoi brings both to
  // the same form: 00052014 would be 52014.
  EXPECT_EQ(e.nfe.Ide.cNF, std::stoi(id.substr(3 + 35, 8)));
  EXPECT_NE(e.nfe.Ide.cNF, 0);
  EXPECT_EQ(e.nfe.Ide.cDV, id.back() - '0');
  EXPECT_EQ(e.T("//n:ide/n:cNF"), id.substr(3 + 35, 8));
  EXPECT_EQ(e.T("//n:ide/n:cDV"), id.substr(46, 1));
  EXPECT_EQ(e.writer->ObterNomeArquivo(), id.substr(3) + "-nfe.xml");
  const std::string primeira = e.xml;
  // Kept to show that a second write starts its alert list again and does not append to the old
  // one.
  const size_t alertas = e.writer->Gerador().ListaDeAlertas.size();
  // Called on the same writer, not through Gerar. The drawn code is now in the model, so the
  // second pass must reuse it; a new draw would give the same sale a second key.
  e.writer->GerarXml();
  EXPECT_EQ(e.nfe.infNFe.ID, id);
  EXPECT_EQ(e.writer->Gerador().ArquivoFormatoXML, primeira);
  EXPECT_EQ(e.writer->Gerador().ListaDeAlertas.size(), alertas);
}

TEST(TNFeW, KeyCarriesTheTaxOfficeCNPJOfAnIssuedByTheAuthorityNote) {
  Escrita e;
  NFeTransporteCobranca(e.nfe);
  e.nfe.Avulsa.CNPJ = "60746948000112";
  e.Gerar();
  // The CNPJ starts after NFe and 6 digits, 2 for the state and 4 for year and month. With
  // Avulsa.CNPJ filled, that number takes the place the issuer's own would have.
  EXPECT_EQ(e.nfe.infNFe.ID.substr(3 + 6, 14), "60746948000112");
  EXPECT_EQ(e.T("//n:avulsa/n:CNPJ"), "60746948000112");
}

// A filled protocol number is what wraps the NFe in nfeProc. The loop looks at the envelope in
// three layout versions; the two documents after it cover no protocol and a protocol with a
// message.
TEST(TNFeW, ProtocolEnvelope) {
  struct Case {
    double versao;
    // Whether the receipt time carries an offset: it does from 3.1 on, and in 2.0 the date and
    // time stand alone.
    bool comFuso;
  } cases[] = {{2.0, false}, {3.1, true}, {4.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao);
    Escrita e;
    NFCeConsumidor(e.nfe);
    e.nfe.infNFe.SetVersao(c.versao);
    e.nfe.procNFe.nProt = "135260000012345";
    e.nfe.procNFe.tpAmb = TdfTipoAmbiente::taHomologacao;
    e.nfe.procNFe.verAplic = "SP_NFCE_PL_009_V4";
    e.nfe.procNFe.dhRecbto = EncodeDate(2026, 12, 21) + EncodeTime(10, 31, 2, 0);
    e.nfe.procNFe.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    e.nfe.procNFe.cStat = 100;
    e.nfe.procNFe.xMotivo = "Autorizado o uso da NF-e & <ok>";
    e.Gerar();
    // The key exists only after a first write, so the document is written once to obtain it, the
    // NFe prefix is cut off, and the protocol gets the 44 digits before the second write.
    e.nfe.procNFe.chNFe = e.nfe.infNFe.ID.substr(3);
    e.Gerar();
    EXPECT_EQ(nfetest::ErrosDeXml(e.xml), "");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the envelope.
    EXPECT_EQ(e.xml.rfind("<nfeProc versao=\"", 0), 0u) << e.xml.substr(0, 80);
    EXPECT_EQ(e.N("/n:nfeProc/n:NFe"), 1);
    EXPECT_EQ(e.T("/n:nfeProc/n:protNFe/n:infProt/n:xMotivo"), "Autorizado o uso da NF-e & <ok>");
    // The message pair is left out as long as xMsg is empty.
    EXPECT_EQ(e.N("//n:cMsg") + e.N("//n:xMsg"), 0);
    const std::string dh = e.T("//n:infProt/n:dhRecbto");
    EXPECT_EQ(dh, c.comFuso ? "2026-12-21T10:31:02-03:00" : "2026-12-21T10:31:02");
    // The placeholder signature is added only here, because the schema check needs the Signature
    // element; the document is then written a third time.
    if (c.versao == 4.0) {
      AssinaturaDeTeste(e.nfe);
      e.Gerar();
      testsupport::SaveArtifact("TNFeW", "nfeproc-" + e.writer->ObterNomeArquivo(), e.xml);
      EXPECT_EQ(nfetest::ErrosDeSchema(e.xml, "procNFe_v4.00.xsd"), "");
      // Signature has to be the last child of NFe even inside the envelope.
      EXPECT_EQ(e.N("/n:nfeProc/n:NFe/ds:Signature/following-sibling::*"), 0);
    }
  }
  Escrita semProtocolo;
  NFCeConsumidor(semProtocolo.nfe);
  semProtocolo.Gerar();
  // Without the envelope the NFe is the root and carries the namespace itself.
  EXPECT_EQ(semProtocolo.xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u);
  Escrita comMensagem;
  NFCeConsumidor(comMensagem.nfe);
  // The number alone is enough to bring the envelope. The text in xMsg then brings both fields,
  // with cMsg written as 0 since it was not set.
  comMensagem.nfe.procNFe.nProt = "1";
  comMensagem.nfe.procNFe.xMsg = "Mensagem";
  comMensagem.Gerar();
  EXPECT_EQ(comMensagem.T("//n:infProt/n:cMsg"), "0");
  EXPECT_EQ(comMensagem.T("//n:infProt/n:xMsg"), "Mensagem");
}

TEST(TNFeW, SignatureElementByOption) {
  struct Caso {
    TdfTagAssinatura opcao;
    // How many of the three signature values stay filled, counted in the order digest, signature,
    // certificate. A document counts as signed only with all 3: under taSomenteSeAssinada, 3
    // writes the block and 2 does not.
    int valores;
    int assinatura;
  } casos[] = {{TdfTagAssinatura::taSomenteSeAssinada, 3, 1}, {TdfTagAssinatura::taSomenteSeAssinada, 2, 0},
               {TdfTagAssinatura::taSomenteSeAssinada, 0, 0},  {TdfTagAssinatura::taSomenteParaNaoAssinada, 0, 1},
               {TdfTagAssinatura::taSomenteParaNaoAssinada, 3, 0}, {TdfTagAssinatura::taNunca, 3, 0},
               {TdfTagAssinatura::taSempre, 0, 1},             {TdfTagAssinatura::taSempre, 1, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.opcao)) + "/" + std::to_string(c.valores));
    Escrita e;
    NFCeConsumidor(e.nfe);
    AssinaturaDeTeste(e.nfe);
    // The three conditions add up: with 1, the first two lines clear the certificate and the
    // signature and the digest stays; with 0, nothing stays.
    if (c.valores < 3) e.nfe.signature.X509Certificate.clear();
    if (c.valores < 2) e.nfe.signature.SignatureValue.clear();
    if (c.valores < 1) e.nfe.signature.DigestValue.clear();
    // Created by hand because Gerar would replace the writer and lose the option set on the next
    // line.
    e.writer = std::make_unique<TNFeW>(e.nfe);
    e.writer->Opcoes().GerarTagAssinatura = c.opcao;
    e.ok = e.writer->GerarXml();
    e.xml = e.writer->Gerador().ArquivoFormatoXML;
    EXPECT_EQ(nfetest::ErrosDeXml(e.xml), "");
    EXPECT_EQ(e.N("/n:NFe/ds:Signature"), c.assinatura);
    // The same count as above but tied to the place: the block, when written, comes after
    // infNFeSupl. When none is expected, both counts are 0.
    EXPECT_EQ(e.N("/n:NFe/n:infNFeSupl/following-sibling::ds:Signature"), c.assinatura);
    if (c.assinatura) {
      EXPECT_EQ(e.T("//ds:Reference/@URI"), "#" + e.nfe.infNFe.ID);
      // The digest element is there even when its value is empty, so a document still to be signed
      // gets the whole frame.
      EXPECT_EQ(e.N("//ds:DigestValue"), 1);
      // The signature block's own alerts are its own; the document's list stays clean.
      EXPECT_TRUE(e.ok) << e.Lista();
    }
  }
}

// Model 55 gets the recipient group even when it is empty. Model 65 gets it only if there is a
// document number, a foreign identification or the state EX; each of the three is tried alone.
TEST(TNFeW, RecipientGroupByModel) {
  struct Case {
    int modelo;
    const char* cnpjcpf;
    const char* idEstrangeiro;
    const char* uf;
    int dest;
  } cases[] = {
      {65, "", "", "", 0},   {65, "12345678909", "", "", 1}, {65, "", "AB123", "", 1},
      {65, "", "", "EX", 1}, {55, "", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.modelo) + c.cnpjcpf + c.idEstrangeiro + c.uf);
    Escrita e;
    PreencherEmitente(e.nfe, c.modelo);
    e.nfe.Dest.CNPJCPF = c.cnpjcpf;
    e.nfe.Dest.idEstrangeiro = c.idEstrangeiro;
    // The state is set by itself in one case, which shows that EX is enough with no number at all.
    e.nfe.Dest.EnderDest.UF = c.uf;
    e.Gerar();
    EXPECT_EQ(e.N("//n:dest"), c.dest);
  }
}

// Two payments are written in different shapes. Versions 3.0 and 3.1 of model 65 repeat pag for
// each one, version 4.0 puts two detPag inside a single pag for both models, and the other
// combinations have no payment group.
TEST(TNFeW, PaymentGroupByVersionAndModel) {
  struct Case {
    double versao;
    int modelo;
    int pag;
    int detPag;
  } cases[] = {{3.0, 65, 2, 0}, {3.1, 65, 2, 0}, {3.0, 55, 0, 0}, {3.1, 55, 0, 0},
               {4.0, 55, 1, 2}, {4.0, 65, 1, 2}, {2.0, 65, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.versao) + "/" + std::to_string(c.modelo));
    Escrita e;
    PreencherEmitente(e.nfe, c.modelo);
    e.nfe.infNFe.SetVersao(c.versao);
    Pagamento(e.nfe, TdfFormaPagamento::fpDinheiro, 10);
    Pagamento(e.nfe, TdfFormaPagamento::fpCheque, 5);
    e.Gerar();
    EXPECT_EQ(e.N("//n:pag"), c.pag);
    EXPECT_EQ(e.N("//n:detPag"), c.detPag);
    // Below 4.0 indPag belongs to the identification group, and in 4.0 it sits inside detPag. In
    // all the listed cases it must therefore be found somewhere; only its place differs.
    EXPECT_EQ(e.N("//n:indPag") > 0, c.versao < 4.0 || c.detPag > 0);
  }
}

// A text holding ampersands is written in CDATA, and one without them is written plain. The link
// for consulting by key goes along in 4.0 but not in 3.1.
TEST(TNFeW, QrCodeForms) {
  const std::string v1 =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?chNFe="
      "35261211222333000181650010000010011000047110&nVersao=100&tpAmb=2&cDest=&dhEmi=323032362d31322d3231&vNF=49.88";
  struct Case {
    double versao;
    std::string qr;
    bool cdata;
    int urlChave;
  } cases[] = {{4.0, v1, true, 1}, {3.1, v1, true, 0}, {4.0, "", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao);
    Escrita e;
    NFCeConsumidor(e.nfe);
    e.nfe.infNFe.SetVersao(c.versao);
    // An empty text in the table means that the document's own QR text is kept. That one uses the
    // short p= form, so it is looked for directly after the tag, with no CDATA.
    if (c.qr.empty()) {
      e.Gerar();
      EXPECT_NE(e.xml.find("<qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3526"), std::string::npos);
      EXPECT_EQ(e.N("//n:infNFeSupl/n:urlChave"), 1);
      continue;
    }
    e.nfe.infNFeSupl.qrCode = c.qr;
    e.Gerar();
    EXPECT_EQ(nfetest::ErrosDeXml(e.xml), "");
    // Compared on the raw text, since a parser would not tell CDATA from escaped characters. The
    // next check reads the parsed value and must get the same text back.
    EXPECT_NE(e.xml.find("<qrCode><![CDATA[" + c.qr + "]]></qrCode>"), std::string::npos);
    EXPECT_EQ(e.T("//n:qrCode"), c.qr);
    EXPECT_EQ(e.N("//n:infNFeSupl/n:urlChave"), c.urlChave);
  }
  Escrita vazio;
  NFCeConsumidor(vazio.nfe);
  // Resetting the whole group makes both of its fields empty, and then the element itself is left
  // out.
  vazio.nfe.infNFeSupl = TinfNFeSupl{};
  vazio.Gerar();
  EXPECT_EQ(vazio.N("//n:infNFeSupl"), 0);
}

TEST(TNFeW, FrameAlertsLeaveTheTextComplete) {
  Escrita e;
  NFCeConsumidor(e.nfe);
  // Only 18 characters long, below the minimum, and the link is emptied too, so each field of the
  // group gives its own alert.
  e.nfe.infNFeSupl.qrCode = "https://x/?p=curto";
  e.nfe.infNFeSupl.urlChave = "";
  e.Gerar();
  // GerarXml returns false when there are alerts, but it does not stop writing: the text must
  // still parse and keep its other groups.
  EXPECT_FALSE(e.ok);
  EXPECT_TRUE(e.Alerta("ID:ZX02/qrCode(Texto com o QR-Code impresso no DANFE NFC-e.) - Tamanho menor que o mínimo permitido"))
      << e.Lista();
  EXPECT_TRUE(e.Alerta("ID:ZX03/urlChave(URL de consulta por chave de acesso a ser impressa no DANFE NFC-e) - Nenhum valor informado"))
      << e.Lista();
  EXPECT_EQ(nfetest::ErrosDeXml(e.xml), "");
  EXPECT_EQ(e.N("/n:NFe/n:infNFe/n:infRespTec"), 1);
}

TEST(TNFeW, IdentificationByVersion) {
  Escrita v4;
  NFeTransporteCobranca(v4.nfe);
  // This value stands for no such operation and leaves the element out.
  v4.nfe.Ide.indIntermed = TindIntermed::iiSemOperacao;
  v4.Gerar();
  EXPECT_EQ(v4.N("//n:ide/n:indPag"), 0);
  EXPECT_EQ(v4.T("//n:ide/n:dhEmi"), "2026-12-21T10:30:15-03:00");
  EXPECT_EQ(v4.T("//n:ide/n:dhSaiEnt"), "2026-12-22T10:30:15-03:00");
  EXPECT_EQ(v4.N("//n:ide/n:indIntermed"), 0);
  // In 4.0 the references close the identification group. In version 2 they come right after
  // cMunFG, as checked further down; the schemas fix the order, so the position counts as much as
  // the presence.
  EXPECT_EQ(v4.N("//n:ide/*[last()][self::n:NFref]"), 1);

  Escrita v2;
  NFeTransporteCobranca(v2.nfe);
  v2.nfe.infNFe.SetVersao(2);
  // Version 2 writes the date and the hour of departure in separate elements, so the hour is given
  // in its own field. In 4.0 one element holds date, hour and offset.
  v2.nfe.Ide.hSaiEnt = EncodeTime(8, 5, 0, 0);
  v2.Gerar();
  EXPECT_EQ(v2.T("//n:ide/n:dEmi"), "2026-12-21");
  EXPECT_EQ(v2.T("//n:ide/n:dSaiEnt"), "2026-12-22");
  EXPECT_EQ(v2.T("//n:ide/n:hSaiEnt"), "08:05:00");
  // Adding the counts and expecting 0 checks three absences at once; these fields are not part of
  // the version 2 text.
  EXPECT_EQ(v2.N("//n:ide/n:idDest") + v2.N("//n:ide/n:indFinal") + v2.N("//n:ide/n:indPres"), 0);
  EXPECT_EQ(v2.N("//n:ide/n:cMunFG/following-sibling::*[1][self::n:NFref]"), 1);
  EXPECT_EQ(v2.N("//n:ide/n:indPag"), 1);

  Escrita nfce;
  NFCeConsumidor(nfce.nfe);
  // A departure date is filled on purpose: model 65 must leave it out even when the model has one.
  nfce.nfe.Ide.dSaiEnt = nfce.nfe.Ide.dEmi;
  // The justification alone brings the contingency fields, so dhCont is written although its date
  // was not set.
  nfce.nfe.Ide.xJust = "SEM CONEXAO COM A SEFAZ";
  nfce.Gerar();
  EXPECT_EQ(nfce.N("//n:ide/n:dhSaiEnt"), 0);
  // The zero date, with the zone São Paulo had on that day by the summer-time rule.
  EXPECT_EQ(nfce.T("//n:ide/n:dhCont").substr(0, 19), "1899-12-30T00:00:00");
  // 25 characters are 19 for date and time and 6 for an offset such as -03:00. Only the length is
  // checked here, because the offset for such an old date is a matter of the zone rules.
  EXPECT_EQ(nfce.T("//n:ide/n:dhCont").size(), 25u);
  EXPECT_EQ(nfce.T("//n:ide/n:xJust"), "SEM CONEXAO COM A SEFAZ");
}

TEST(TNFeW, ReferencedDocuments) {
  Escrita e;
  PreencherEmitente(e.nfe, 55);
  // One more than the limit of 500. The writer reports the excess but drops nothing, so 501
  // elements are expected.
  for (int i = 0; i < 501; ++i) e.nfe.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116";
  // The first reference receives three kinds of content at once: the key from the loop, a paper
  // note and a receipt printer coupon. All three are written under the same NFref.
  TNFrefCollectionItem* ref = e.nfe.Ide.NFref.Items(0);
  ref->RefNF.cUF = 35;
  ref->RefNF.AAMM = "2612";
  ref->RefNF.CNPJ = "11222333000181";
  // Model 2 is accepted in 4.0 and reported in 3.1; the end of the test writes the same data in
  // both versions to show it.
  ref->RefNF.modelo = 2;
  ref->RefNF.serie = 1;
  ref->RefNF.nNF = 10;
  ref->RefECF.modelo = TdfECFModRef::ECFModRef2D;
  ref->RefECF.nECF = "7";
  ref->RefECF.nCOO = "42";
  e.Gerar();
  EXPECT_EQ(e.N("//n:NFref"), 501);
  EXPECT_EQ(e.N("//n:NFref[1]/n:refNFe") + e.N("//n:NFref[1]/n:refNF") + e.N("//n:NFref[1]/n:refECF"), 3);
  // The numbers are padded with zeros to a fixed width: 7 becomes 007 and 42 becomes 000042.
  EXPECT_EQ(e.T("//n:NFref[1]/n:refECF/n:nECF"), "007");
  EXPECT_EQ(e.T("//n:NFref[1]/n:refECF/n:nCOO"), "000042");
  EXPECT_TRUE(e.Alerta("ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo permitido - Máximo 500."))
      << e.Lista();
  EXPECT_FALSE(e.Alerta("Modelo de documento inválido"));
  e.nfe.infNFe.SetVersao(3.1);
  e.Gerar();
  EXPECT_TRUE(e.Alerta("ID:B18/mod(Modelo) - Modelo de documento inválido.")) << e.Lista();
}

// Covers how the registration is cleaned, when the recipient's name may be missing, how a foreign
// address is replaced and which registration fields go with each version.
TEST(TNFeW, RegistrationAndRecipientRules) {
  struct IE {
    const char* valor;
    // The word ISENTO passes unchanged, punctuation is removed from a number, and an empty value
    // gives an empty element without an alert.
    const char* escrito;
  } ies[] = {{"ISENTO", "ISENTO"}, {"111.072.115.110", "111072115110"}, {"", ""}};
  for (const IE& c : ies) {
    SCOPED_TRACE(c.valor);
    Escrita e;
    NFCeConsumidor(e.nfe);
    e.nfe.Emit.IE = c.valor;
    e.Gerar();
    EXPECT_EQ(e.T("//n:emit/n:IE"), c.escrito);
    EXPECT_FALSE(e.Alerta("ID:C17")) << e.Lista();
    EXPECT_EQ(e.T("//n:enderEmit/n:cPais"), "1058");
  }

  Escrita homologacao;
  NFCeConsumidor(homologacao.nfe);
  homologacao.nfe.Dest.CNPJCPF = "12345678909";
  homologacao.Gerar();
  // The name was not given. In the homologation environment the fixed phrase is written for the
  // recipient, so no alert about a missing name is expected.
  EXPECT_EQ(homologacao.T("//n:dest/n:xNome"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_EQ(homologacao.N("//n:dest/n:enderDest"), 0);

  Escrita producaoNFCe;
  NFCeIdentificada(producaoNFCe.nfe);
  // For model 65 a nameless recipient is allowed: the element is left out and the document has no
  // alerts. Model 55, tried next, writes the empty element and reports it.
  producaoNFCe.nfe.Dest.xNome = "";
  producaoNFCe.Gerar();
  EXPECT_EQ(producaoNFCe.N("//n:dest/n:xNome"), 0);
  EXPECT_TRUE(producaoNFCe.ok) << producaoNFCe.Lista();

  Escrita producaoNFe;
  NFeTransporteCobranca(producaoNFe.nfe);
  // Switched to production because in homologation the fixed phrase would fill the name and the
  // alert could not appear.
  producaoNFe.nfe.Ide.tpAmb = TdfTipoAmbiente::taProducao;
  producaoNFe.nfe.Dest.xNome = "";
  producaoNFe.Gerar();
  EXPECT_EQ(producaoNFe.N("//n:dest/n:xNome"), 1);
  EXPECT_TRUE(producaoNFe.Alerta("ID:E04/xNome(Razão Social ou Nome) - Nenhum valor informado.")) << producaoNFe.Lista();

  Escrita estrangeiro;
  NFeTransporteCobranca(estrangeiro.nfe);
  estrangeiro.nfe.Dest.CNPJCPF = "";
  estrangeiro.nfe.Dest.idEstrangeiro = "P1234567";
  // A country other than Brazil makes the writer replace the municipality code, its name and the
  // state with 9999999, EXTERIOR and EX, whatever the address in the model says.
  estrangeiro.nfe.Dest.EnderDest.cPais = 1600;
  estrangeiro.nfe.Dest.EnderDest.xPais = "CHINA";
  estrangeiro.nfe.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
  estrangeiro.nfe.Dest.IE = "";
  estrangeiro.Gerar();
  EXPECT_EQ(estrangeiro.T("//n:dest/n:idEstrangeiro"), "P1234567");
  EXPECT_EQ(estrangeiro.T("//n:enderDest/n:cMun"), "9999999");
  EXPECT_EQ(estrangeiro.T("//n:enderDest/n:xMun"), "EXTERIOR");
  EXPECT_EQ(estrangeiro.T("//n:enderDest/n:UF"), "EX");

  struct Destinatario {
    double versao;
    TdfindIEDest ind;
    const char* ie;
    int elementos;
    const char* indEscrito;
  } dests[] = {{4.0, TdfindIEDest::inIsento, "123", 0, "2"},
               {3.1, TdfindIEDest::inContribuinte, "", 0, "1"},
               {2.0, TdfindIEDest::inNaoContribuinte, "", 1, "<none>"}};
  for (const Destinatario& c : dests) {
    SCOPED_TRACE(c.versao);
    Escrita e;
    NFeTransporteCobranca(e.nfe);
    e.nfe.infNFe.SetVersao(c.versao);
    e.nfe.Dest.indIEDest = c.ind;
    e.nfe.Dest.IE = c.ie;
    e.Gerar();
    EXPECT_EQ(e.N("//n:dest/n:IE"), c.elementos);
    EXPECT_EQ(e.T("//n:dest/n:indIEDest"), c.indEscrito);
    // Written as a taxpayer before 3.10, the model left as the caller set it.
    EXPECT_EQ(e.nfe.Dest.indIEDest, c.ind);
  }
}

TEST(TNFeW, PlacesAndAuthorisedParties) {
  Escrita e;
  NFeTransporteCobranca(e.nfe);
  // A default group stands for no separate place of withdrawal, so the element must disappear.
  e.nfe.Retirada = TRetirada{};
  e.nfe.Entrega.IE = "ISENTO";
  // The base document already has one party, so ten more give 11. The limit is 10, and again the
  // extra one is reported and still written.
  for (int i = 0; i < 10; ++i) e.nfe.autXML.New()->CNPJCPF = "12345678909";
  e.Gerar();
  EXPECT_EQ(e.N("//n:retirada"), 0);
  EXPECT_EQ(e.T("//n:entrega/n:IE"), "ISENTO");
  EXPECT_EQ(e.N("//n:autXML"), 11);
  EXPECT_TRUE(e.Alerta("ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."))
      << e.Lista();
}

TEST(TNFeW, ProductRules) {
  Escrita v4;
  NFCeConsumidor(v4.nfe);
  TProd& p0 = v4.nfe.Det.Items(0)->Prod;
  // An empty code and a blank one are treated alike in 4.0: both are written as SEM GTIN, while
  // the model keeps what the caller put there.
  p0.cEAN = "";
  p0.cEANTrib = " ";
  TProd& p1 = v4.nfe.Det.Items(1)->Prod;
  // The last digit does not match: the first twelve, weighted 1 and 3 in turn, add up to 73, which
  // asks for 7 and not 8. The number is reported as an invalid GTIN in AlertsForBadData and is
  // still written as given.
  p1.cEAN = "7891000315508";
  p1.NCM = "22";
  TProd& p2 = v4.nfe.Det.Items(2)->Prod;
  p2.NCM = "2202";
  p2.cBenef = "SP123456";
  v4.Gerar();
  EXPECT_EQ(v4.T("//n:det[1]/n:prod/n:cEAN"), "SEM GTIN");
  EXPECT_EQ(v4.T("//n:det[1]/n:prod/n:cEANTrib"), "SEM GTIN");
  // The writer leaves the caller's model as it was.
  EXPECT_EQ(p0.cEAN, "");
  EXPECT_EQ(p0.cEANTrib, " ");
  EXPECT_TRUE(v4.Alerta("ID:I03/cEAN")) << v4.Lista();
  EXPECT_EQ(v4.T("//n:det[2]/n:prod/n:cEAN"), "7891000315508");
  // In homologation the first item of an NFC-e has its name replaced by the fixed phrase; from the
  // second on the real names stay. Tests that need to see their own product name must use a later
  // item.
  EXPECT_EQ(v4.T("//n:det[1]/n:prod/n:xProd"), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  EXPECT_EQ(v4.T("//n:det[2]/n:prod/n:xProd"), "ARROZ TIPO 1 5KG");
  // The same alert is tested twice: the text must be there, but without an opening bracket after
  // it, which would start a quoted value.
  EXPECT_FALSE(v4.Alerta("ID:I05/NCM(Código NCM) - Conteúdo inválido.[")) << v4.Lista();
  EXPECT_TRUE(v4.Alerta("ID:I05/NCM(Código NCM) - Conteúdo inválido.")) << v4.Lista();
  EXPECT_EQ(v4.N("//n:det[3]/n:prod/n:CEST"), 0);
  EXPECT_EQ(v4.T("//n:det[3]/n:prod/n:cBenef"), "SP123456");
  // The unit price is written with ten decimals and the quantity with four, so 3.333333 and 1.5
  // get their zeros at the end.
  EXPECT_EQ(v4.T("//n:det[3]/n:prod/n:vUnCom"), "3.3333330000");
  EXPECT_EQ(v4.T("//n:det[3]/n:prod/n:qCom"), "1.5000");

  Escrita v31;
  NFCeConsumidor(v31.nfe);
  // In 3.1 an empty code stays an empty element and gives no alert, and the benefit code is left
  // out although it is filled.
  v31.nfe.infNFe.SetVersao(3.1);
  v31.nfe.Det.Items(0)->Prod.cEAN = "";
  v31.nfe.Det.Items(0)->Prod.CEST = "1001000";
  v31.nfe.Det.Items(0)->Prod.cBenef = "SP123456";
  v31.Gerar();
  EXPECT_EQ(v31.T("//n:det[1]/n:prod/n:cEAN"), "");
  EXPECT_EQ(v31.N("//n:det[1]/n:prod/n:cEAN"), 1);
  EXPECT_FALSE(v31.Alerta("ID:I03")) << v31.Lista();
  EXPECT_EQ(v31.T("//n:det[1]/n:prod/n:CEST"), "1001000");
  EXPECT_EQ(v31.N("//n:cBenef"), 0);

  Escrita nfe;
  NFeTransporteCobranca(nfe.nfe);
  // Item 1 of a model 55 note keeps its own name, unlike item 1 of the NFC-e above.
  nfe.nfe.Det.Items(0)->Prod.nItem = 1;
  nfe.Gerar();
  EXPECT_EQ(nfe.T("//n:det[1]/n:prod/n:xProd"), "CAIXA PAPELAO");
  EXPECT_EQ(nfe.T("//n:det[1]/n:prod/n:indEscala"), "S");
}

TEST(TNFeW, ProductSpecificGroups) {
  Escrita e;
  NFeTransporteCobranca(e.nfe);
  TProd& prod = e.nfe.Det.Items(0)->Prod;
  TDICollectionItem* maritima = prod.DI.New();
  maritima->nDi = "2612345678";
  maritima->dDi = EncodeDate(2026, 11, 1);
  maritima->xLocDesemb = "SANTOS";
  maritima->UFDesemb = "SP";
  maritima->dDesemb = EncodeDate(2026, 11, 3);
  // Sea transport is what calls for vAFRMM, which is written as 0.00 when no amount was given.
  maritima->tpViaTransp = TdfTipoViaTransp::tvMaritima;
  maritima->cExportador = "EXP1";
  TAdiCollectionItem* adi = maritima->adi.New();
  adi->nAdicao = 1;
  adi->nSeqAdi = 1;
  adi->cFabricante = "FAB";
  TDICollectionItem* rodoviaria = prod.DI.New();
  // Copies the first declaration and then changes only the way of transport, so the missing vAFRMM
  // in the second one can have no other cause.
  rodoviaria->Assign(*maritima);
  rodoviaria->tpViaTransp = TdfTipoViaTransp::tvRodoviaria;
  // The export carries a key and a quantity but no registration number. The number's element is
  // written empty and must not be reported.
  TdetExportCollectionItem* exp = prod.detExport.New();
  exp->chNFe = "35261211222333000181550010000009991000047116";
  exp->qExport = C(1);
  TRastroCollectionItem* lote = prod.rastro.New();
  lote->nLote = "L1";
  lote->qLote = C(10);
  lote->dFab = EncodeDate(2026, 1, 1);
  lote->dVal = EncodeDate(2027, 1, 1);
  // Two medicines test two rules together: the limit is one per item, and the second code is not a
  // valid ANVISA code. Both entries are written in spite of the two alerts.
  for (int i = 0; i < 2; ++i) {
    TmedCollectionItem* med = prod.med.New();
    med->cProdANVISA = i == 0 ? "1234567890123" : "ABCDEF";
    med->vPMC = C(10);
  }
  e.Gerar();
  EXPECT_EQ(e.T("//n:DI[1]/n:vAFRMM"), "0.00");
  EXPECT_EQ(e.N("//n:DI[2]/n:vAFRMM"), 0);
  EXPECT_EQ(e.T("//n:exportInd/n:nRE"), "");
  EXPECT_EQ(e.N("//n:exportInd/n:nRE"), 1);
  EXPECT_FALSE(e.Alerta("ID:I53")) << e.Lista();
  EXPECT_EQ(e.T("//n:rastro/n:qLote"), "10.000");
  EXPECT_EQ(e.N("//n:med/n:nLote"), 0);
  EXPECT_EQ(e.N("//n:med/n:cProdANVISA"), 2);
  EXPECT_TRUE(e.Alerta("ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido..")) << e.Lista();
  EXPECT_TRUE(e.Alerta("ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1."))
      << e.Lista();

  // Batch data changes place with the version: 4.0 has the rastro group and no batch inside med,
  // while 3.1 has no rastro and writes the batch in each med.
  e.nfe.infNFe.SetVersao(3.1);
  e.Gerar();
  EXPECT_EQ(e.N("//n:rastro"), 0);
  EXPECT_EQ(e.N("//n:med/n:nLote"), 2);
}

TEST(TNFeW, FuelGroup) {
  struct Case {
    double share;
    // The number of decimals depends on the value: exactly 100 is written with two, and anything
    // else, zero included, with four.
    const char* escrito;
  } cases[] = {{100, "100.00"}, {60.5, "60.5000"}, {0, "0.0000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    Escrita e;
    NFeTransporteCobranca(e.nfe);
    TComb& comb = e.nfe.Det.Items(0)->Prod.comb;
    comb.cProdANP = 210203001;
    comb.descANP = "GLP";
    comb.pGLP = C(c.share);
    comb.UFcons = "SP";
    // An ICMS amount inside the fuel data does not bring a group of its own; the count of ICMSComb
    // below stays 0.
    comb.ICMS.vICMS = C(5);
    e.Gerar();
    EXPECT_EQ(e.T("//n:comb/n:pGLP"), c.escrito);
    EXPECT_EQ(e.T("//n:comb/n:UFCons"), "SP");
    EXPECT_EQ(e.N("//n:comb/n:CIDE") + e.N("//n:encerrante") + e.N("//n:ICMSComb"), 0);
    // One non-zero field is enough for each optional group: the nozzle number brings encerrante
    // and the amount brings CIDE. The same item is then written again.
    comb.encerrante.nBico = 3;
    comb.CIDE.vCIDE = C(1);
    e.Gerar();
    EXPECT_EQ(e.N("//n:comb/n:CIDE") + e.N("//n:encerrante"), 2);
  }
}

TEST(TNFeW, ServiceItemsAndVersions) {
  Escrita e;
  NFeTransporteCobranca(e.nfe);
  TISSQN& iss = e.nfe.Det.Items(0)->Imposto.ISSQN;
  // Filling the service data turns the item into a service. In 4.0 ISSQN then takes the place of
  // ICMS and II, and IPI may stand beside it.
  iss.cListServ = "01.01";
  iss.cMunFG = 3550308;
  iss.vBC = C(100);
  iss.vAliq = C(5);
  iss.vISSQN = C(5);
  e.Gerar();
  EXPECT_EQ(e.N("//n:det[1]/n:imposto/n:ICMS") + e.N("//n:det[1]/n:imposto/n:II"), 0);
  EXPECT_EQ(e.N("//n:det[1]/n:imposto/n:IPI") + e.N("//n:det[1]/n:imposto/n:ISSQN"), 2);
  // In version 3.0 the same model is written as goods again, with ICMS and without ISSQN, so the
  // choice depends on the version as well as on the data.
  e.nfe.infNFe.SetVersao(3.0);
  e.Gerar();
  EXPECT_EQ(e.N("//n:det[1]/n:imposto/n:ICMS"), 1);
  EXPECT_EQ(e.N("//n:det[1]/n:imposto/n:ISSQN"), 0);
}

// Each case fills both the CST and the CSOSN, so the group that appears shows which one the tax
// regime selected. Only crtSimplesNacional uses the CSOSN; crtSimplesExcessoReceita goes by the
// CST like the normal regime.
TEST(TNFeW, IcmsGroupByRegimeAndSituation) {
  struct Case {
    TdfCRT crt;
    TdfCSTIcms cst;
    TdfCSOSNIcms csosn;
    double versao;
    // Several situations may share a group, as 41 goes into ICMS40. The situation cstRep60 is
    // written as ICMS60 in 3.1 and as ICMSST in 4.0, and 45 gives a second element named ICMS
    // inside the first.
    const char* grupo;
  } cases[] = {
      {TdfCRT::crtSimplesNacional, TdfCSTIcms::cst00, TdfCSOSNIcms::csosn102, 4.0, "ICMSSN102"},
      {TdfCRT::crtSimplesExcessoReceita, TdfCSTIcms::cst41, TdfCSOSNIcms::csosn101, 4.0, "ICMS40"},
      {TdfCRT::crtRegimeNormal, TdfCSTIcms::cstRep60, TdfCSOSNIcms::csosn101, 3.1, "ICMS60"},
      {TdfCRT::crtRegimeNormal, TdfCSTIcms::cstRep60, TdfCSOSNIcms::csosn101, 4.0, "ICMSST"},
      {TdfCRT::crtRegimeNormal, TdfCSTIcms::cstPart90, TdfCSOSNIcms::csosn101, 4.0, "ICMSPart"},
      {TdfCRT::crtRegimeNormal, TdfCSTIcms::cst45, TdfCSOSNIcms::csosn101, 4.0, "ICMS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grupo);
    Escrita e;
    NFCeConsumidor(e.nfe);
    e.nfe.infNFe.SetVersao(c.versao);
    e.nfe.Emit.CRT = c.crt;
    TICMS& icms = e.nfe.Det.Items(0)->Imposto.ICMS;
    icms.CST = c.cst;
    icms.CSOSN = c.csosn;
    // The two withheld amounts are filled so that the groups for tax already withheld have
    // something to write.
    icms.vBCSTRet = C(1);
    icms.vICMSSTRet = C(1);
    e.Gerar();
    EXPECT_EQ(e.N("//n:det[1]/n:imposto/n:ICMS/n:" + std::string(c.grupo)), 1);
  }
  Escrita rep60;
  NFCeConsumidor(rep60.nfe);
  rep60.nfe.infNFe.SetVersao(3.1);
  // Starts from empty ICMS data so that no amount is left over. With cstRep60 in 3.1 all six
  // fields are still written, zeros included.
  rep60.nfe.Det.Items(0)->Imposto.ICMS = TICMS{};
  rep60.nfe.Det.Items(0)->Imposto.ICMS.CST = TdfCSTIcms::cstRep60;
  rep60.Gerar();
  EXPECT_EQ(rep60.N("//n:det[1]//n:ICMS60/*"), 6);
  EXPECT_EQ(rep60.N("//n:det[1]//n:ICMS60/n:vICMSSTDest"), 1);
}

TEST(TNFeW, IcmsBlocks) {
  // A one-item NFC-e whose ICMS the case fills.
  auto icmsDe = [](Escrita& e) -> TICMS& {
    PreencherEmitente(e.nfe, 65);
    // The reference points into the model held by e, so a block can change the ICMS and call Gerar
    // again without fetching the item anew.
    return Item(e.nfe, "ITEM", 1, 10)->Imposto.ICMS;
  };
  {
    Escrita e;
    TICMS& i = icmsDe(e);
    // The rate alone brings the pair, with the amount written as 0.00. When the rate returns to
    // zero, both fields go away.
    i.pFCP = C(2);
    e.Gerar();
    EXPECT_EQ(e.T("//n:ICMS00/n:pFCP"), "2.0000");
    EXPECT_EQ(e.T("//n:ICMS00/n:vFCP"), "0.00");
    i.pFCP = C(0);
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMS00/n:pFCP") + e.N("//n:ICMS00/n:vFCP"), 0);
  }
  {
    Escrita e;
    TICMS& i = icmsDe(e);
    i.CST = TdfCSTIcms::cst10;
    // With a state filled, plain situation 10 also writes the sharing fields, placed after
    // vICMSST. Without one they are optional here, but the next step shows that ICMSPart requires
    // the state: it writes the element empty and reports it.
    i.UFST = "SP";
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMS10/n:pRedBC"), 0);
    EXPECT_EQ(e.T("//n:ICMS10/n:UFST"), "SP");
    EXPECT_EQ(e.N("//n:ICMS10/n:vICMSST/following-sibling::n:pBCOp"), 1);
    i.CST = TdfCSTIcms::cstPart10;
    i.UFST = "";
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMSPart/n:UFST"), 1);
    EXPECT_TRUE(e.Alerta("ID:N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor informado.")) << e.Lista();
  }
  {
    struct Caso {
      TForcarGeracaoTag forcar;
      TdfTipoAmbiente amb;
      // Number of fields in ICMS60 when no amount is filled: 2 without the forced ones and 6 with
      // the four zero amounts. All cases run in homologation, so the production-only choice gives
      // 2 and the homologation-only choice gives 6.
      int campos;
    } casos[] = {{TForcarGeracaoTag::fgtNunca, TdfTipoAmbiente::taHomologacao, 2},
                 {TForcarGeracaoTag::fgtSempre, TdfTipoAmbiente::taHomologacao, 6},
                 {TForcarGeracaoTag::fgtSomenteProducao, TdfTipoAmbiente::taHomologacao, 2},
                 {TForcarGeracaoTag::fgtSomenteHomologacao, TdfTipoAmbiente::taHomologacao, 6}};
    for (const Caso& c : casos) {
      SCOPED_TRACE(static_cast<int>(c.forcar));
      Escrita e;
      TICMS& i = icmsDe(e);
      i.CST = TdfCSTIcms::cst60;
      e.nfe.Ide.tpAmb = c.amb;
      e.writer = nullptr;
      e.writer = std::make_unique<TNFeW>(e.nfe);
      // The option belongs to the writer, so it is set after the writer is created and before the
      // text is written.
      e.writer->Opcoes().ForcarGerarTagRejeicao938 = c.forcar;
      e.writer->GerarXml();
      e.xml = e.writer->Gerador().ArquivoFormatoXML;
      EXPECT_EQ(e.N("//n:ICMS60/*"), c.campos);
      if (c.campos == 6) {
        EXPECT_EQ(e.T("//n:ICMS60/n:vBCSTRet"), "0.00");
        EXPECT_EQ(e.T("//n:ICMS60/n:pST"), "0.0000");
        EXPECT_EQ(e.T("//n:ICMS60/n:vICMSSubstituto"), "0.00");
        EXPECT_EQ(e.T("//n:ICMS60/n:vICMSSTRet"), "0.00");
      }
    }
  }
  {
    Escrita e;
    TICMS& i = icmsDe(e);
    i.CST = TdfCSTIcms::cst90;
    // Only substitution values are given. The part for the operation's own tax is left out, as the
    // absence of modBC shows, while the substitution part is written whole, with 0.0000 for the
    // rate that was not set.
    i.vBCST = C(10);
    i.pMVAST = C(12.5);
    e.nfe.infNFe.SetVersao(3.1);
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMS90/n:modBC"), 0);
    EXPECT_EQ(e.T("//n:ICMS90/n:pMVAST"), "12.50");
    EXPECT_EQ(e.T("//n:ICMS90/n:pICMSST"), "0.0000");
    // The same item changes situation and version while the substitution values stay in the model.
    // Only the two fields of ICMS40 may be written, so nothing left from the earlier situation
    // leaks through.
    i.CST = TdfCSTIcms::cst40;
    e.nfe.infNFe.SetVersao(4);
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMS40/*"), 2);
  }
  {
    struct Caso {
      TdfCSTIcms cst;
      double versao;
      // Whether the relieved amount is written. In 3.0 it appears for 70 but not for 20, 30 or 90;
      // in 4.0 it appears for 20 and 70.
      int deson;
    } casos[] = {{TdfCSTIcms::cst70, 3.0, 1}, {TdfCSTIcms::cst20, 3.0, 0}, {TdfCSTIcms::cst30, 3.0, 0},
                 {TdfCSTIcms::cst90, 3.0, 0}, {TdfCSTIcms::cst20, 4.0, 1}, {TdfCSTIcms::cst70, 4.0, 1}};
    for (const Caso& c : casos) {
      SCOPED_TRACE(CSTIcmsToStr(c.cst) + "@" + std::to_string(c.versao));
      Escrita e;
      TICMS& i = icmsDe(e);
      i.CST = c.cst;
      i.vICMSDeson = C(1);
      e.nfe.infNFe.SetVersao(c.versao);
      e.Gerar();
      EXPECT_EQ(e.N("//n:ICMS//n:vICMSDeson"), c.deson);
    }
  }
  {
    Escrita e;
    TICMS& i = icmsDe(e);
    e.nfe.Emit.CRT = TdfCRT::crtSimplesNacional;
    // An unset CSOSN still gives a group, named ICMSSN with no number after it, and the code is
    // written as 0. The alert about its length is what tells the user that the code is missing.
    i.CSOSN = TdfCSOSNIcms::csosnVazio;
    e.Gerar();
    EXPECT_EQ(e.N("//n:ICMS/n:ICMSSN"), 1);
    EXPECT_EQ(e.T("//n:ICMSSN/n:CSOSN"), "0");
    EXPECT_TRUE(e.Alerta("ID:N12a/CSOSN(Código de Situação da Operação – Simples Nacional) - Tamanho menor que o mínimo permitido [0]."))
        << e.Lista();
  }
}

TEST(TNFeW, OtherItemTaxes) {
  {
    struct Caso {
      int modelo;
      TdfCstPis cst;
      // An empty name means that no PIS group is expected. With zero amounts pis01 is left out of
      // an NFC-e but written in a model 55 note, whereas pis07 is written in the NFC-e too.
      const char* grupo;
    } casos[] = {{65, TdfCstPis::pis01, ""}, {55, TdfCstPis::pis01, "PISAliq"}, {65, TdfCstPis::pis07, "PISNT"}};
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.grupo);
      Escrita e;
      PreencherEmitente(e.nfe, c.modelo);
      TDetCollectionItem* d = Item(e.nfe, "X", 1, 1);
      d->Imposto.PIS.CST = c.cst;
      e.Gerar();
      EXPECT_EQ(e.N("//n:PIS"), *c.grupo ? 1 : 0);
      if (*c.grupo) { EXPECT_EQ(e.N("//n:PIS/n:" + std::string(c.grupo)), 1); }
    }
  }
  {
    Escrita e;
    PreencherEmitente(e.nfe, 55);
    TImposto& imp = Item(e.nfe, "X", 1, 1)->Imposto;
    // Base and rate are mixed with quantity on purpose. PISOutr keeps the quantity and drops the
    // base, PISST keeps the base and drops the quantity, and each reports the conflict.
    imp.PIS.CST = TdfCstPis::pis99;
    imp.PIS.vBC = C(100);
    imp.PIS.pPIS = C(1.65);
    imp.PIS.qBCProd = C(10);
    imp.PISST.vBc = C(100);
    imp.PISST.pPis = C(1.65);
    imp.PISST.qBCProd = C(10);
    // An amount with neither base nor quantity cannot be written as a valid group, so COFINSST is
    // left out and an alert explains why.
    imp.COFINSST.vCOFINS = C(3);
    imp.IPI.CST = TdfCstIpi::ipi53;
    e.Gerar();
    EXPECT_TRUE(e.Alerta("ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."))
        << e.Lista();
    EXPECT_EQ(e.N("//n:PISOutr/n:qBCProd"), 1);
    EXPECT_EQ(e.N("//n:PISOutr/n:vBC"), 0);
    EXPECT_TRUE(e.Alerta("ID:R01/PISST")) << e.Lista();
    EXPECT_EQ(e.N("//n:PISST/n:vBC"), 1);
    EXPECT_EQ(e.N("//n:PISST/n:qBCProd"), 0);
    EXPECT_EQ(e.N("//n:COFINSST"), 0);
    EXPECT_TRUE(e.Alerta("ID:T01/COFINSST")) << e.Lista();
    // An empty cEnq is written as 999. The last check of the block confirms that this default goes
    // only into the text and not into the model.
    EXPECT_EQ(e.T("//n:IPI/n:cEnq"), "999");
    EXPECT_EQ(e.T("//n:IPI/n:IPINT/n:CST"), "53");
    EXPECT_EQ(e.nfe.Det.Items(0)->Imposto.IPI.cEnq, "");
  }
  {
    struct Caso {
      // The first case has ipi00 with zero amounts on an inside sale and gets neither IPI nor II.
      // The second has ipi50 on CFOP 3102, a purchase from abroad, and gets IPI plus II with four
      // zero amounts.
      TdfCstIpi cst;
      const char* cfop;
      int ipi;
      int ii;
    } casos[] = {{TdfCstIpi::ipi00, "5102", 0, 0}, {TdfCstIpi::ipi50, "3102", 1, 1}};
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.cfop);
      Escrita e;
      PreencherEmitente(e.nfe, 55);
      TDetCollectionItem* d = Item(e.nfe, "X", 1, 1);
      d->Prod.CFOP = c.cfop;
      d->Imposto.IPI.CST = c.cst;
      e.Gerar();
      EXPECT_EQ(e.N("//n:IPI"), c.ipi);
      EXPECT_EQ(e.N("//n:II"), c.ii);
      EXPECT_EQ(d->Imposto.IPI.cEnq, "");
      if (c.ii) { EXPECT_EQ(e.N("//n:II/*[.='0.00']"), 4); }
    }
  }
  {
    Escrita e;
    PreencherEmitente(e.nfe, 55);
    e.nfe.infNFe.SetVersao(3.1);
    TImposto& imp = Item(e.nfe, "X", 1, 1)->Imposto;
    // clEnq is written in 3.1 and no longer in 4.0. The second write at the end of the block uses
    // the same data and changes only the version.
    imp.IPI.clEnq = "ABC";
    imp.IPI.CST = TdfCstIpi::ipi50;
    imp.ICMSUFDest.pICMSInter = C(12);
    imp.ICMSUFDest.pICMSInterPart = C(100);
    e.Gerar();
    EXPECT_EQ(e.T("//n:IPI/n:clEnq"), "ABC");
    EXPECT_EQ(e.N("//n:ICMSUFDest/n:vBCFCPUFDest"), 0);
    EXPECT_EQ(e.T("//n:ICMSUFDest/n:pICMSInter"), "12.00");
    // Decimals differ between neighbouring rates: 12 is written with two and 100 with four.
    EXPECT_EQ(e.T("//n:ICMSUFDest/n:pICMSInterPart"), "100.0000");
    e.nfe.infNFe.SetVersao(4);
    e.Gerar();
    EXPECT_EQ(e.N("//n:IPI/n:clEnq"), 0);
  }
}

TEST(TNFeW, TotalsTransportAndBilling) {
  Escrita vazio;
  PreencherEmitente(vazio.nfe, 55);
  vazio.Gerar();
  EXPECT_EQ(vazio.N("//n:transp/*"), 1);
  // The two counts together show that the 19 totals are all written and all zero when the note has
  // no items. The two totals on the next line are left out at zero instead.
  EXPECT_EQ(vazio.N("//n:ICMSTot/*"), 19);
  EXPECT_EQ(vazio.N("//n:ICMSTot/*[.='0.00']"), 19);
  EXPECT_EQ(vazio.N("//n:vFCPUFDest") + vazio.N("//n:vTotTrib"), 0);
  EXPECT_EQ(vazio.N("//n:cobr"), 0);

  Escrita e;
  NFeTransporteCobranca(e.nfe);
  // Six trailers against a limit of five; all six stay in the text.
  for (int i = 0; i < 6; ++i) e.nfe.Transp.Reboque.New()->placa = "XYZ1234";
  // The municipality alone brings the withheld transport group, and its other fields follow as
  // zeros or, like the CFOP, empty.
  e.nfe.Transp.retTransp.cMunFG = 3550308;
  // Without invoice data the billing group remains because of the two instalments, but it has no
  // fat element.
  e.nfe.Cobr.Fat = TFat{};
  // One service amount is enough to bring the service totals. Their date is then required, so the
  // missing one is written empty and reported.
  e.nfe.Total.ISSQNtot.vServ = C(10);
  e.Gerar();
  EXPECT_EQ(e.T("//n:transporta/n:IE"), "111072115110");
  EXPECT_EQ(e.N("//n:reboque"), 6);
  EXPECT_TRUE(e.Alerta("ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."))
      << e.Lista();
  EXPECT_EQ(e.N("//n:retTransp/*"), 6);
  EXPECT_EQ(e.T("//n:retTransp/n:CFOP"), "");
  EXPECT_EQ(e.N("//n:cobr/n:fat"), 0);
  EXPECT_EQ(e.N("//n:cobr/n:dup"), 2);
  EXPECT_EQ(e.T("//n:ISSQNtot/n:vServ"), "10.00");
  EXPECT_EQ(e.N("//n:ISSQNtot/n:dCompet"), 1);
  EXPECT_TRUE(e.Alerta("ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado.")) << e.Lista();

  Escrita fat;
  NFeTransporteCobranca(fat.nfe);
  fat.nfe.Cobr.Fat = TFat{};
  // With only the number filled, 4.0 adds the three amounts as zeros, which the check reads joined
  // together as 0.000.000.00. In 3.1 the number stands alone.
  fat.nfe.Cobr.Fat.nFat = "9";
  fat.nfe.Cobr.Dup.Clear();
  fat.nfe.Cobr.Dup.New()->vDup = C(1);
  fat.Gerar();
  EXPECT_EQ(fat.T("//n:fat/n:vOrig") + fat.T("//n:fat/n:vDesc") + fat.T("//n:fat/n:vLiq"), "0.000.000.00");
  fat.nfe.infNFe.SetVersao(3.1);
  fat.Gerar();
  EXPECT_EQ(fat.N("//n:fat/*"), 1);
  EXPECT_EQ(fat.N("//n:dup/*"), 1);
}

TEST(TNFeW, PaymentsAndClosingGroups) {
  Escrita semPagamento;
  // An NFC-e with no payments gets an empty pag element in 4.0 and none at all in 3.1.
  PreencherEmitente(semPagamento.nfe, 65);
  semPagamento.Gerar();
  EXPECT_EQ(semPagamento.N("//n:pag"), 1);
  EXPECT_EQ(semPagamento.N("//n:pag/*"), 0);
  semPagamento.nfe.infNFe.SetVersao(3.1);
  semPagamento.Gerar();
  EXPECT_EQ(semPagamento.N("//n:pag"), 0);

  Escrita e;
  NFCeConsumidor(e.nfe);
  TobsContCollectionItem* obs = e.nfe.InfAdic.obsCont.New();
  // 21 characters, which is too long. The alert is given, but the attribute is written whole and
  // not cut.
  obs->xCampo = "CAMPO-COM-21-LETRASXX";
  obs->xTexto = "texto";
  // The harvest alone brings the sugar cane group, and the amounts that were not set are written
  // as zeros: ten decimals for the quantity and two for the value.
  e.nfe.cana.safra = "2026/2027";
  e.writer = std::make_unique<TNFeW>(e.nfe);
  // These two are members of the writer and not of the model, so the writer is created by hand
  // before they are set.
  e.writer->IdCSRT = 1;
  e.writer->CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  e.ok = e.writer->GerarXml();
  e.xml = e.writer->Gerador().ArquivoFormatoXML;
  EXPECT_EQ(e.T("//n:detPag[1]/n:tPag"), "01");
  EXPECT_EQ(e.T("//n:detPag[1]/n:vPag"), "30.00");
  EXPECT_EQ(e.N("//n:detPag[1]/n:card"), 0);
  // The second payment has a card group with nothing but the kind of integration; the first, in
  // cash, has no card group.
  EXPECT_EQ(e.N("//n:detPag[2]/n:card/*"), 1);
  EXPECT_EQ(e.T("//n:detPag[2]/n:card/n:tpIntegra"), "2");
  EXPECT_EQ(e.T("//n:detPag[3]/n:vPag"), "0.00");
  // Counts the payments that come before the change, which proves that vTroco comes after all
  // three.
  EXPECT_EQ(e.N("//n:pag/n:vTroco/preceding-sibling::n:detPag"), 3);
  EXPECT_EQ(e.T("//n:vTroco"), "5.12");
  EXPECT_EQ(e.T("//n:obsCont/@xCampo"), "CAMPO-COM-21-LETRASXX");
  EXPECT_TRUE(e.Alerta("ID:Z05/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido.")) << e.Lista();
  EXPECT_EQ(e.T("//n:cana/n:safra"), "2026/2027");
  EXPECT_EQ(e.T("//n:cana/n:qTotMes"), "0.0000000000");
  EXPECT_EQ(e.T("//n:cana/n:vLiqFor"), "0.00");
  EXPECT_EQ(e.T("//n:infRespTec/n:idCSRT"), "01");
  // 28 characters is the length of 20 bytes in Base64. The value is not compared, since it depends
  // on the key of the document.
  EXPECT_EQ(e.T("//n:infRespTec/n:hashCSRT").size(), 28u);
  // An identifier of zero leaves out both fields even though the code itself is still set.
  e.writer->IdCSRT = 0;
  e.writer->GerarXml();
  e.xml = e.writer->Gerador().ArquivoFormatoXML;
  EXPECT_EQ(e.N("//n:idCSRT") + e.N("//n:hashCSRT"), 0);

  Escrita cartao;
  NFCeIdentificada(cartao.nfe);
  cartao.Gerar();
  EXPECT_EQ(cartao.T("//n:card/n:CNPJ"), "01027058000191");
  EXPECT_EQ(cartao.T("//n:card/n:tBand"), "02");
  EXPECT_EQ(cartao.T("//n:card/n:cAut"), "123456");
}

TEST(TNFeW, MunicipalitiesCompletedFromTheList) {
  testsupport::TempDir pasta;
  // One municipality per line: code, state and name, separated by semicolons. The writer is given
  // only the folder, so the file name here must be the one it looks for.
  testsupport::WriteFile(pasta / "VUDaIBGE.txt", "3550308;SP;São Paulo\n4106902;PR;Curitiba\n");
  Escrita e;
  NFeTransporteCobranca(e.nfe);
  // The list is used in both directions. The issuer has a name and no code, and SAO PAULO must
  // match São Paulo despite the case and the accent; the recipient has a code and no name.
  e.nfe.Emit.EnderEmit.cMun = 0;
  e.nfe.Emit.EnderEmit.xMun = "SAO PAULO";
  e.nfe.Dest.EnderDest.xMun = "";
  e.writer = std::make_unique<TNFeW>(e.nfe);
  e.writer->Opcoes().NormatizarMunicipios = true;
  e.writer->Opcoes().PathArquivoMunicipios = pasta.Path().string();
  e.ok = e.writer->GerarXml();
  e.xml = e.writer->Gerador().ArquivoFormatoXML;
  EXPECT_TRUE(e.ok) << e.Lista();
  EXPECT_EQ(e.T("//n:enderEmit/n:cMun"), "3550308");
  EXPECT_EQ(e.T("//n:enderDest/n:xMun"), "Curitiba");
  // The completed code goes into the text only. This also leaves the issuer without a code for the
  // next writer, which needs the list again and cannot find it.
  EXPECT_EQ(e.nfe.Emit.EnderEmit.cMun, 0);

  TNFeW semLista(e.nfe);
  semLista.Opcoes().NormatizarMunicipios = true;
  semLista.Opcoes().PathArquivoMunicipios = (pasta / "nenhuma").string();
  EXPECT_FALSE(semLista.GerarXml());
  EXPECT_TRUE(TemAlerta(semLista, "ID:C10/cMun(Código do Município) - Tabela de municípios não encontrada"))
      << Alertas(semLista);
}

// The alert lines the writer leaves for bad data, in the default alert format.
TEST(TNFeW, AlertsForBadData) {
  struct Caso {
    const char* nome;
    // A plain function that fills a document with no alerts; estragar then spoils a single thing
    // in it.
    void (*preencher)(TNFe&);
    std::function<void(TNFe&)> estragar;
    // The tag path is part of the expected text, so a case also proves that the alert names the
    // right place, down to the item number.
    std::string alerta;
  } casos[] = {
      {"uf", NFCeConsumidor, [](TNFe& n) { n.Ide.cUF = 99; },
       "TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."},
      {"municipio", NFCeConsumidor, [](TNFe& n) { n.Ide.cMunFG = 1234; },
       "TAG:<ide> ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."},
      {"natureza", NFCeConsumidor, [](TNFe& n) { n.Ide.natOp = ""; },
       "TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."},
      {"natureza longa", NFCeConsumidor, [](TNFe& n) { n.Ide.natOp = std::string(61, 'V'); },
       "TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Tamanho maior que o máximo permitido [" +
           std::string(61, 'V') + "]."},
      {"cnpj", NFCeConsumidor, [](TNFe& n) { n.Emit.CNPJCPF = "11222333000100"; },
       "TAG:<emit> ID:C02/CNPJ(CNPJ) - Conteúdo inválido."},
      {"documento de 12 digitos", NFeTransporteCobranca, [](TNFe& n) { n.Entrega.CNPJCPF = "123456789012"; },
       "TAG:<entrega> ID:G02-G02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."},
      {"uf emitente", NFCeConsumidor, [](TNFe& n) { n.Emit.EnderEmit.UF = "XX"; },
       "TAG:<emit><enderEmit> ID:C12/UF(Sigla da UF) - Conteúdo inválido."},
      {"pais", NFeTransporteCobranca, [](TNFe& n) { n.Dest.EnderDest.cPais = 1059; },
       "TAG:<dest><enderDest> ID:E14/cPais(Código do País) - Conteúdo inválido."},
      {"periodo", NFeTransporteCobranca,
       [](TNFe& n) {
         TRefNF& r = n.Ide.NFref.Items(0)->RefNF;
         r.cUF = 35;
         // Month 13 is the fault being tried. The other fields of the reference are filled
         // correctly so that no other alert can be taken for this one.
         r.AAMM = "2613";
         r.CNPJ = "11222333000181";
         r.modelo = 1;
         r.nNF = 5;
       },
       "TAG:<ide><NFref><refNF> ID:B16/AAMM(Ano e Mês) - Periodo inválido."},
      {"chave", NFeTransporteCobranca, [](TNFe& n) { n.Ide.NFref.Items(0)->refNFe = "123"; },
       "TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Tamanho menor que o mínimo permitido [123]."},
      {"gtin", NFCeConsumidor, [](TNFe& n) { n.Det.Items(1)->Prod.cEAN = "7891000315508"; },
       "TAG:<det nItem=\"2\"><prod> ID:I03/cEAN(Código de Barra do Item) - GTIN inválido."},
      {"ncm", NFCeConsumidor, [](TNFe& n) { n.Det.Items(1)->Prod.NCM = "2202"; },
       "TAG:<det nItem=\"2\"><prod> ID:I05/NCM(Código NCM) - Conteúdo inválido."},
      {"cfop", NFCeConsumidor, [](TNFe& n) { n.Det.Items(1)->Prod.CFOP = ""; },
       "TAG:<det nItem=\"2\"><prod> ID:I08/CFOP(CFOP) - Conteúdo inválido."},
      {"itens", NFCeConsumidor,
       [](TNFe& n) {
         while (n.Det.Count() <= 990) n.Det.Add()->Assign(*n.Det.Items(0));
       },
       "TAG: ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 990."},
      {"ipi", NFeTransporteCobranca, [](TNFe& n) { n.Det.Items(0)->Imposto.IPI.qUnid = Currency(1); },
       "TAG:<det nItem=\"1\"><imposto><IPI> ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>."},
      {"cofins", NFeTransporteCobranca,
       [](TNFe& n) {
         TCOFINS& c = n.Det.Items(0)->Imposto.COFINS;
         // Situation 99 accepts either base and rate or quantity and amount per unit. Adding only
         // the amount per unit to an item that already has a base creates the conflict.
         c.CST = TdfCstCofins::cof99;
         c.vAliqProd = Currency(1);
       },
       "TAG:<det nItem=\"1\"><imposto><COFINS><COFINSOutr> ID:S05/COFINSOutr(Grupo COFINS outras operações) - As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."},
      {"cofins st so valor", NFeTransporteCobranca,
       [](TNFe& n) { n.Det.Items(0)->Imposto.COFINSST.vCOFINS = Currency(1); },
       "TAG:<det nItem=\"1\"><imposto> ID:T01/COFINSST(Grupo de COFINS Substituição Tributária) - Valor da COFINS ST sem base de cálculo nem quantidade."},
      {"issqn municipio", NFeTransporteCobranca,
       [](TNFe& n) {
         TISSQN& iss = n.Det.Items(0)->Imposto.ISSQN;
         // The service code makes the item a service; without it the wrong municipality below
         // would not be written or checked.
         iss.cListServ = "01.01";
         iss.cMunFG = 12;
       },
       "TAG:<det nItem=\"1\"><imposto><ISSQN> ID:U05/cMunFG(Código do Município FG) - Conteúdo inválido."},
      {"transportadora uf", NFeTransporteCobranca, [](TNFe& n) { n.Transp.Transporta.UF = "ZZ"; },
       "TAG:<transp><transporta> ID:X10/UF(Sigla da UF) - Conteúdo inválido."},
      {"reboques", NFeTransporteCobranca,
       [](TNFe& n) {
         for (int i = 0; i < 6; ++i) n.Transp.Reboque.New()->placa = "AAA1111";
       },
       "TAG:<transp> ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."},
      {"duplicatas", NFeTransporteCobranca,
       [](TNFe& n) {
         while (n.Cobr.Dup.Count() <= 120) n.Cobr.Dup.Add()->Assign(*n.Cobr.Dup.Items(0));
       },
       "TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 120."},
      {"pagamentos", NFCeConsumidor,
       [](TNFe& n) {
         while (n.pag.Count() <= 100) n.pag.Add()->vPag = Currency(1);
       },
       "TAG: ID:YA01/pag() - Número de ocorrências maior que o máximo permitido - Máximo 100."},
      {"xCampo vazio", NFCeConsumidor,
       [](TNFe& n) {
         // The text is given without a field name, so the name is the only thing missing.
         n.InfAdic.obsFisco.New()->xTexto = "x";
       },
       "TAG:<infAdic> ID:Z08/xCampo(Identificação do Campo) - Nenhum valor informado."},
      {"uf embarque", NFCeConsumidor,
       [](TNFe& n) {
         n.exporta.UFSaidaPais = "XX";
         // The place is filled to leave the state as the only error in the group.
         n.exporta.xLocExporta = "PORTO";
       },
       "TAG:<exporta> ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Conteúdo inválido."},
      {"responsavel tecnico", NFCeConsumidor, [](TNFe& n) { n.infRespTec.CNPJ = "11111111111111"; },
       "TAG:<infRespTec> ID:#082/CNPJ(CNPJ(MF)) - Conteúdo inválido."},
  };
  // Each case is written twice from one model: first as it comes from its filler and then spoiled.
  // The second call to Gerar uses a new writer, so its alerts belong to the spoiled document
  // alone.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Escrita e;
    c.preencher(e.nfe);
    e.Gerar();
    // If the starting document already had alerts, the expected one might not come from the
    // change. This assertion ends the whole test, so the cases after a failing one do not run.
    ASSERT_TRUE(e.ok) << "base document already has alerts:\n" << e.Lista();
    c.estragar(e.nfe);
    e.Gerar();
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.Alerta(c.alerta)) << "expected: " << c.alerta << "\ngot:\n" << e.Lista();
    // Bad data is reported but must still give well-formed XML.
    EXPECT_EQ(nfetest::ErrosDeXml(e.xml), "");
  }
}

// Texts from the sale (names, addresses, observations, QR-code) can hold anything the operator
// typed; none of it may change the document's structure.
TEST(TNFeW, HostileTextsNeverBreakTheXml) {
  // Each text tries a different way out of its field: markup characters, a closing tag, the end of
  // a CDATA section, control characters that XML 1.0 forbids, line breaks, text that looks already
  // escaped, and bytes that are not valid UTF-8. In the last one, 0xC3 needs a following byte that
  // 0x28 is not.
  const std::string hostis[] = {
      "A & B <C> \"D\" 'E'",
      "</xNome><xNome>injetado",
      "]]><evil/>",
      std::string("controle\x01\x02\x1f fim"),
      "linha1\nlinha2\r\nlinha3",
      "&amp; &#38; &lt;",
      std::string("UTF-8 quebrado \xC3\x28 \xFF fim"),
  };
  for (const std::string& h : hostis) {
    SCOPED_TRACE(h);
    Escrita e;
    NFCeConsumidor(e.nfe);
    e.nfe.Ide.natOp = h;
    e.nfe.Emit.xNome = h;
    e.nfe.Emit.xFant = h;
    e.nfe.Emit.EnderEmit.xLgr = h;
    e.nfe.Emit.EnderEmit.xCpl = h;
    // A valid number is needed for an NFC-e to write the recipient at all. The municipality and
    // the state below are valid for the same reason: the address must be written for its other
    // fields to be tried.
    e.nfe.Dest.CNPJCPF = "12345678909";
    e.nfe.Dest.xNome = h;
    e.nfe.Dest.EnderDest.xLgr = h;
    e.nfe.Dest.EnderDest.nro = h;
    e.nfe.Dest.EnderDest.xBairro = h;
    e.nfe.Dest.EnderDest.cMun = 3550308;
    e.nfe.Dest.EnderDest.xMun = h;
    e.nfe.Dest.EnderDest.UF = "SP";
    e.nfe.Dest.Email = h;
    // The second item is used because in homologation the name of the first is replaced and the
    // text would never be written.
    e.nfe.Det.Items(1)->Prod.xProd = h;
    // The product code brings the fuel group, so that the three texts below reach the XML.
    e.nfe.Det.Items(1)->Prod.comb.cProdANP = 320102001;
    e.nfe.Det.Items(1)->Prod.comb.descANP = h;
    e.nfe.Det.Items(1)->Prod.comb.CODIF = h;
    e.nfe.Det.Items(1)->Prod.comb.UFcons = h;
    e.nfe.Avulsa.CNPJ = h;
    e.nfe.Avulsa.xOrgao = h;
    e.nfe.Det.Items(1)->infAdProd = h;
    e.nfe.pag.Items(0)->xPag = h;
    e.nfe.InfAdic.infCpl = h;
    e.nfe.InfAdic.infAdFisco = h;
    TobsContCollectionItem* cont = e.nfe.InfAdic.obsCont.New();
    cont->xCampo = h;
    cont->xTexto = h;
    TobsFiscoCollectionItem* fisco = e.nfe.InfAdic.obsFisco.New();
    fisco->xCampo = h;
    fisco->xTexto = h;
    // The ampersand puts this text in CDATA, which is where an embedded end of section matters
    // most. The run of x at the end keeps the length above the minimum.
    e.nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=1&x=" + h + std::string(80, 'x');
    e.nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/" + h;
    // The number brings the envelope, without which the two protocol texts below would not be
    // written.
    e.nfe.procNFe.nProt = "1";
    e.nfe.procNFe.xMotivo = h;
    e.nfe.procNFe.xMsg = h;
    e.Gerar();
    // Asserted, since the counts below need a document that parses.
    ASSERT_EQ(nfetest::ErrosDeXml(e.xml), "") << e.xml;
    // Issuer and recipient make exactly two. The text that closes the tag and opens another would
    // give more if it were written without escaping.
    EXPECT_EQ(e.N("//n:xNome"), 2);
    EXPECT_EQ(e.N("//n:evil"), 0);
    EXPECT_EQ(e.N("//n:obsCont"), 1);
    EXPECT_EQ(e.N("//n:infNFeSupl/n:qrCode"), 1);
    // Only this text must come back exactly as given, because it has nothing but characters that
    // escaping preserves. Control characters, line breaks and broken bytes are changed on the way,
    // so those texts are checked for structure only.
    if (h == "A & B <C> \"D\" 'E'") {
      EXPECT_EQ(e.T("//n:emit/n:xNome"), h);
      EXPECT_EQ(e.T("//n:obsCont/@xCampo"), h);
      EXPECT_EQ(e.T("//n:infCpl"), h);
      EXPECT_EQ(e.T("//n:infProt/n:xMotivo"), h);
      EXPECT_EQ(e.T("//n:qrCode"), e.nfe.infNFeSupl.qrCode);
    }
    // A line break becomes a semicolon, and a carriage return followed by a line feed counts as
    // one break, so three lines give two semicolons.
    if (h.find('\n') != std::string::npos) { EXPECT_EQ(e.T("//n:infCpl"), "linha1;linha2;linha3"); }
  }
}

}  // namespace
}  // namespace edoc::nfe
