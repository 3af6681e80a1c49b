// Processed NF-e: a really signed NFC-e joined to its protocol (schema and signature checked), the
// protocol of another document refused, no success without an nfeProc, and protocols taken from
// saved replies and from the object's own fields.
#include "edoc/nfe/TProcNFe.h"

#include <gtest/gtest.h>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe/TNFeR.h"
#include "edoc/nfe/TNFeW.h"
#include "edoc/frame/TLeitor.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/edoc/nfe/NFeXmlTestSupport.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace edoc::nfe {
namespace {

using platform::rtl::EncodeDate;
using platform::rtl::EncodeTime;

// Puts one alert on each line, so a test can search the whole text for a substring and print it
// when a check fails.
std::string Alertas(const TProcNFe& p) {
  std::string r;
  for (const std::string& a : p.Gerador().ListaDeAlertas) r += a + "\n";
  return r;
}

// Returns what lies between the first a and the next b after it, or an empty string when a is
// absent. When b is absent the count passed to substr exceeds what is left, and the result runs to
// the end of s.
std::string Entre(const std::string& s, const std::string& a, const std::string& b) {
  const std::size_t i = s.find(a);
  if (i == std::string::npos) return {};
  return s.substr(i + a.size(), s.find(b, i + a.size()) - i - a.size());
}

// The consumer NFC-e of the writer's table, signed with the test company's certificate.
struct NFCeAssinada {
  std::string xml;
  std::string chave;

  // The order matters: the fields are filled, the writer turns them into text, and only that
  // finished text is signed. Any later change inside infNFe would break the digest.
  NFCeAssinada() {
    TNFe nfe;
    nfetest::DocumentosDaTabela()[0].preencher(nfe);
    // Emptied before writing, so that the signature in the text is the one Assinar adds below.
    nfe.signature.Clear();
    TNFeW writer(nfe);
    writer.GerarXml();
    const auto& pki = testsupport::TestPki::Get();
    platform::dfe::TDFeSSL ssl;
    ssl.SetArquivoPFX(pki.clientPfx);
    ssl.SetSenha(pki.clientPassword);
    xml = ssl.Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + writer.Gerador().ArquivoFormatoXML, "NFe",
                      "infNFe");
    // The ID is "NFe" followed by the 44 digits of the access key, so dropping three characters
    // leaves the bare key.
    chave = nfe.infNFe.ID.substr(3);
  }
};

// Built on the first call and kept for the whole run, so every test works on the same signed text,
// key and digest. It is handed out as const because the tests share it.
const NFCeAssinada& Assinada() {
  static const NFCeAssinada assinada;
  return assinada;
}

// Fills the fields from which GerarXML builds a protocol when it is given neither protocol text
// nor a reply file. An empty chave leaves the key to be taken from the document.
void PreencherProtocolo(TProcNFe& p, const std::string& chave) {
  p.tpAmb = TdfTipoAmbiente::taHomologacao;
  p.verAplic = "SP_NFCE_PL_009_V4";
  p.chNFe = chave;
  // A date-time is a count of days with the time as its fraction, so the two parts are simply
  // added. The value carries no offset.
  p.dhRecbto = EncodeDate(2026, 12, 21) + EncodeTime(10, 31, 2, 0);
  p.nProt = "135260000012345";
  // The digest is cut from the signed document itself, so the protocol agrees with it whatever
  // chave was passed.
  p.digVal = Entre(Assinada().xml, "<DigestValue>", "</DigestValue>");
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e";
  p.Versao = "4.00";
}

class TProcNFeTest : public ::testing::Test {
 protected:
  // The time zone mode is global state, set before each test because the expected dates end in a
  // fixed -03:00.
  void SetUp() override { frame::TimeZoneConfGlobal().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF); }
  testsupport::TempDir dir;
};

// Builds the nfeProc from a file and from the object's fields first, then uses that result as the
// reference for the other ways of supplying the same input.
TEST_F(TProcNFeTest, JoinsASignedDocumentAndItsProtocolIntoAValidNfeProc) {
  const NFCeAssinada& nfce = Assinada();
  const std::string arquivo = (dir / (nfce.chave + "-nfe.xml")).string();
  testsupport::WriteFile(arquivo, nfce.xml);

  TProcNFe p;
  p.PathNFe = arquivo;
  // The key is left empty on purpose; otherwise the check on chNFe below would only see the value
  // put in here.
  PreencherProtocolo(p, "");
  ASSERT_TRUE(p.GerarXML()) << Alertas(p);
  const std::string proc = p.Gerador().ArquivoFormatoXML;
  testsupport::SaveArtifact("TProcNFe", nfce.chave + "-procNFe.xml", proc);

  EXPECT_EQ(p.chNFe, nfce.chave);  // taken from the document
  EXPECT_EQ(nfetest::ErrosDeSchema(proc, "procNFe_v4.00.xsd"), "");
  EXPECT_EQ(nfetest::Texto(proc, "/n:nfeProc/n:protNFe/n:infProt/n:dhRecbto"), "2026-12-21T10:31:02-03:00");
  EXPECT_EQ(nfetest::Texto(proc, "/n:nfeProc/n:protNFe/n:infProt/@Id"), "ID135260000012345");

  // The signature still holds inside the nfeProc, for our verifier and for xmlsec1.
  platform::dfe::TDFeSSL ssl;
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(proc, msg, "infNFe")) << msg;
  testsupport::WriteFile(dir / "proc.xml", proc);
  // xmlsec1 has no schema to tell it that Id on infNFe is an identifier, so --id-attr declares it;
  // without that the signature's reference could not be resolved. --insecure leaves out the
  // certificate check, so the exit status speaks for the signature and digest.
  const auto r = testsupport::RunProgram({"xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                                          "http://www.portalfiscal.inf.br/nfe:infNFe", (dir / "proc.xml").string()});
  EXPECT_EQ(r.status, 0) << r.output;

  // The reader takes the document and its protocol back.
  TNFe lida;
  TNFeR reader(lida);
  reader.Leitor().Arquivo = proc;
  ASSERT_TRUE(reader.LerXml());
  EXPECT_EQ(lida.procNFe.nProt, "135260000012345");
  EXPECT_EQ(lida.procNFe.cStat, 100);
  // p.digVal was cut from the signed text, so equality shows that the reader found the document's
  // own signature inside the nfeProc.
  EXPECT_EQ(lida.signature.DigestValue, p.digVal);

  // Given both texts directly, the same nfeProc.
  TProcNFe direto;
  direto.XML_NFe = nfce.xml;
  // XML_prot holds the protocol text that GerarXML built for p above, so this part depends on that
  // call having succeeded.
  direto.XML_prot = p.XML_prot;
  direto.Versao = "4.00";
  ASSERT_TRUE(direto.GerarXML()) << Alertas(direto);
  EXPECT_EQ(direto.Gerador().ArquivoFormatoXML, proc);

  // A document whose namespace declaration was stripped gets it back; the version comes from it.
  TProcNFe semNS;
  semNS.XML_NFe = platform::rtl::StringReplace(nfce.xml, "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", "<NFe>");
  semNS.XML_prot = p.XML_prot;
  ASSERT_TRUE(semNS.GerarXML()) << Alertas(semNS);
  EXPECT_EQ(semNS.Gerador().ArquivoFormatoXML, proc);
}

TEST_F(TProcNFeTest, RefusesAProtocolOfAnotherDocument) {
  const NFCeAssinada& nfce = Assinada();
  std::string outra = nfce.chave;
  // Changes a single digit and keeps the length: a '9' becomes '8', any other digit goes up by
  // one, such as '4' to '5'. The key still looks like one but no longer matches the document.
  outra[30] = outra[30] == '9' ? '8' : static_cast<char>(outra[30] + 1);
  struct Caso {
    const char* nome;
    std::string chaveDoProtocolo;
    std::string alerta;
  };
  // The mismatch alert names the protocol's key first and the document's second. An empty key has
  // an alert of its own and is not reported as a mismatch.
  const Caso casos[] = {
      {"other key", outra, "Protocolo de outra NF-e [" + outra + " <> " + nfce.chave + "]"},
      {"no key", "", "PROTNFE/CHNFE(Chave de acesso do protocolo) - Nenhum valor informado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string protocolo = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" +
                            caso.chaveDoProtocolo +
                            "</chNFe><dhRecbto>2026-12-21T10:31:02-03:00</dhRecbto><nProt>135260000012345</nProt>"
                            "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>";
    TProcNFe p;
    p.XML_NFe = nfce.xml;
    p.XML_prot = protocolo;
    p.Versao = "4.00";
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "");
    // Searches for a substring, since other alerts may stand beside the expected one.
    EXPECT_NE(Alertas(p).find(caso.alerta), std::string::npos) << Alertas(p);
  }
}

TEST_F(TProcNFeTest, NeverReportsSuccessWithoutAnNfeProc) {
  const NFCeAssinada& nfce = Assinada();
  const std::string arquivo = (dir / "nfe.xml").string();
  testsupport::WriteFile(arquivo, nfce.xml);
  const std::string protocolo = "<protNFe versao=\"4.00\"><infProt><chNFe>" + nfce.chave + "</chNFe></infProt></protNFe>";
  struct Caso {
    const char* nome;
    // Sets only the inputs of its case on a new object. The lambdas capture the test's locals by
    // reference, which works because they run before the test returns.
    std::function<void(TProcNFe&)> preparar;
    std::vector<std::string> alertas;
  };
  const std::vector<Caso> casos = {
      {"document only", [&](TProcNFe& p) { p.XML_NFe = nfce.xml; },
       {"ID:XR01/PROTNFE(Protocolo de autorização) - Nenhum valor informado."}},
      {"protocol only", [&](TProcNFe& p) { p.XML_prot = protocolo; },
       {"ID:XR01/NFE(Documento NF-e) - Nenhum valor informado."}},
      {"text without an NFe element", [&](TProcNFe& p) {
         p.XML_NFe = "<nfe/>";
         p.XML_prot = protocolo;
       },
       {"ID:XR02/NFE(Documento NF-e) - Elemento NFe não encontrado."}},
      {"missing document file", [&](TProcNFe& p) { p.PathNFe = (dir / "nada.xml").string(); },
       {"ID:XR04/NFE(NFE) - Arquivo não encontrado.", "ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado."}},
      {"missing situation reply", [&](TProcNFe& p) {
         // The document exists here, so the failure can only come from the reply file.
         p.PathNFe = arquivo;
         p.PathRetConsSitNFe = (dir / "nada.xml").string();
       },
       {"ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."}},
      {"both reply files", [&](TProcNFe& p) {
         // With both reply paths set, the expected alert is the same as when no protocol was
         // supplied at all.
         p.PathNFe = arquivo;
         p.PathRetConsSitNFe = arquivo;
         p.PathRetConsReciNFe = arquivo;
       },
       {"ID:XR01/PROTNFE(Protocolo de autorização) - Nenhum valor informado."}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TProcNFe p;
    // Old text is planted in the output first, so the check for an empty result proves that a
    // failing GerarXML clears it, and not merely that nothing was written.
    p.Gerador().ArquivoFormatoXML = "<nfeProc>stale</nfeProc>";
    caso.preparar(p);
    EXPECT_FALSE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "");
    for (const std::string& alerta : caso.alertas) EXPECT_NE(Alertas(p).find(alerta), std::string::npos) << Alertas(p);
  }
}

TEST_F(TProcNFeTest, ProtocolFromASavedReply) {
  const NFCeAssinada& nfce = Assinada();
  const std::string arquivo = (dir / "nfe.xml").string();
  testsupport::WriteFile(arquivo, nfce.xml);
  auto protNFe = [](const std::string& chave, const std::string& nProt) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>2026-12-21T10:31:02-03:00</dhRecbto><nProt>" + nProt +
           "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
  };
  // As long as a real key, but not the key of the signed document.
  const std::string outra = std::string(44, '3');
  // A reply of layout 4.00 carries the protNFe (also for a cancelled document); an old one only
  // infProt / infCanc groups.
  auto situacao = [&](const std::string& cStat, const std::string& chave, const std::string& grupos) {
    return "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>" + cStat +
           "</cStat><xMotivo>Motivo</xMotivo><cUF>35</cUF><chNFe>" + chave + "</chNFe>" + grupos + "</retConsSitNFe>";
  };
  // The two groups carry different numbers, so the result shows which was used: with cStat 100 the
  // one ending in 100 from infProt is expected, with 101 the one ending in 101 from infCanc.
  const std::string antiga =
      "<infProt><dhRecbto>2026-12-21T10:31:02-03:00</dhRecbto><nProt>135260000000100</nProt>"
      "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal></infProt>"
      "<retCancNFe><infCanc><dhRecbto>2026-12-21T11:00:00-03:00</dhRecbto><nProt>135260000000101</nProt>"
      "</infCanc></retCancNFe>";
  // Follows the protNFe in the cancelled 4.00 reply, where the number must still come from the
  // protNFe.
  const std::string evento = "<procEventoNFe versao=\"1.00\"><evento/></procEventoNFe>";
  struct Caso {
    const char* nome;
    std::string resposta;
    // Chooses which path receives the reply: the receipt when true, the situation when false.
    bool recibo;
    bool ok;
    std::string nProt;
  };
  // In the receipt cases the other document's protocol comes first, so taking the first entry
  // would yield the number ending in 001. The expected 002 shows that the entry is chosen by its
  // key.
  const Caso casos[] = {
      {"situation 4.00, authorised", situacao("100", nfce.chave, protNFe(nfce.chave, "135260000000200")), false, true,
       "135260000000200"},
      {"situation 4.00, cancelled", situacao("101", nfce.chave, protNFe(nfce.chave, "135260000000200") + evento), false,
       true, "135260000000200"},
      {"old situation, authorised", situacao("100", nfce.chave, antiga), false, true, "135260000000100"},
      {"old situation, cancelled", situacao("101", nfce.chave, antiga), false, true, "135260000000101"},
      {"situation of another document", situacao("100", outra, protNFe(outra, "135260000000200")), false, false, ""},
      {"receipt, own protocol after another's",
       "<retConsReciNFe>" + protNFe(outra, "135260000000001") + protNFe(nfce.chave, "135260000000002") + "</retConsReciNFe>",
       true, true, "135260000000002"},
      {"receipt, only another's protocol", "<retConsReciNFe>" + protNFe(outra, "135260000000001") + "</retConsReciNFe>",
       true, false, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    testsupport::WriteFile(dir / "resposta.xml", caso.resposta);
    TProcNFe p;
    p.PathNFe = arquivo;
    p.Versao = "4.00";
    p.nProt = "999999999999999";  // a number set earlier never joins a protocol of another document
    (caso.recibo ? p.PathRetConsReciNFe : p.PathRetConsSitNFe) = (dir / "resposta.xml").string();
    ASSERT_EQ(p.GerarXML(), caso.ok) << Alertas(p);
    const std::string proc = p.Gerador().ArquivoFormatoXML;
    if (!caso.ok) {
      EXPECT_EQ(proc, "");
      // The two sources fail differently. A receipt with no entry for this key ends as a missing
      // protocol number, while a situation reply for another key is reported as a mismatch.
      EXPECT_NE(Alertas(p).find(caso.recibo ? "XR01/PROTOCOLO/NFe(Numero do protocolo)" : "Protocolo de outra NF-e"),
                std::string::npos)
          << Alertas(p);
      continue;
    }
    EXPECT_EQ(nfetest::Texto(proc, "//n:protNFe/n:infProt/n:nProt"), caso.nProt);
    EXPECT_EQ(nfetest::Texto(proc, "//n:protNFe/n:infProt/n:chNFe"), nfce.chave);
    EXPECT_EQ(nfetest::ErrosDeSchema(proc, "procNFe_v4.00.xsd"), "");
  }
}

TEST_F(TProcNFeTest, ProtocolFromItsOwnFields) {
  const NFCeAssinada& nfce = Assinada();
  const std::string arquivo = (dir / "nfe.xml").string();
  testsupport::WriteFile(arquivo, nfce.xml);
  struct Caso {
    const char* versao;
    const char* nProt;
    const char* xMsg;
    std::string id;
    std::string dhRecbto;
    int mensagens;  // cMsg and xMsg elements
  };
  // The first number lacks the "ID" prefix and the second already has it, yet both must give the
  // same Id, with the prefix neither missing nor doubled. The date carries an offset in 4.00 and
  // none in 2.00.
  const Caso casos[] = {
      {"4.00", "135260000012345", "", "ID135260000012345", "2026-12-21T10:31:02-03:00", 0},
      {"2.00", "ID135260000012345", "Mensagem & aviso", "ID135260000012345", "2026-12-21T10:31:02", 2},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.versao);
    TProcNFe p;
    PreencherProtocolo(p, "");
    p.PathNFe = arquivo;
    // Must come after PreencherProtocolo, which sets its own version and number.
    p.Versao = caso.versao;
    p.nProt = caso.nProt;
    p.xMsg = caso.xMsg;
    // Set in both cases, although the first expects neither message element in the output.
    p.cMsg = 7;
    ASSERT_TRUE(p.GerarXML()) << Alertas(p);
    const std::string& prot = p.XML_prot;
    EXPECT_EQ(Entre(prot, "<infProt Id=\"", "\""), caso.id);
    EXPECT_EQ(Entre(prot, "<dhRecbto>", "</dhRecbto>"), caso.dhRecbto);
    EXPECT_EQ(nfetest::Contar(p.Gerador().ArquivoFormatoXML, "//n:cMsg|//n:xMsg"), caso.mensagens);
    if (caso.mensagens) {
      // The text contains an ampersand, so getting it back unchanged through the XML parser shows
      // that it was escaped when written.
      EXPECT_EQ(nfetest::Texto(p.Gerador().ArquivoFormatoXML, "//n:xMsg"), caso.xMsg);
    }
  }
}

}  // namespace
}  // namespace edoc::nfe
