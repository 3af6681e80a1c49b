// The status, receipt and consult messages: requests as the layout writes them (with their
// alerts), answers read field by field, protocols and events in order, other texts refused.
#include "edoc/nfe-services/NFeMensagens.h"

#include <gtest/gtest.h>

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;

// Runs each message class alone, without a server. A request is filled through its fields,
// GerarXML writes it into the generator and returns false when a field raised an alert. An answer
// goes the other way: its text is put into the reader and LerXml or LerXML fills the fields,
// returning false when the expected root is not there. Requests are compared as whole texts, so
// the order of elements and attributes counts too. Prot supplies the protocols that the receipt
// and consult answers share.
const char* kChave = "35261211222333000181650020000001011000521156";

// An empty nProt gives empty elements and the bare Id "ID", which stands for a document refused
// without a protocol number.
std::string Prot(const std::string& chave, int cStat, const std::string& nProt, const std::string& digVal) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>" +
         chave + "</chNFe><dhRecbto>2026-12-21T10:15:30-03:00</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digVal +
         "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
         "</xMotivo></infProt></protNFe>";
}

TEST(NFeMensagens, StatusRequestWithAndWithoutState) {
  TConsStatServ comUF("4.00", AtributoNameSpaceNFe(), "", true);
  comUF.tpAmb = TdfTipoAmbiente::taHomologacao;
  // A single digit shows the padding: 5 is written as "05".
  comUF.cUF = 5;
  ASSERT_TRUE(comUF.GerarXML());
  EXPECT_EQ(comUF.Gerador().ArquivoFormatoXML,
            "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>05</cUF>"
            "<xServ>STATUS</xServ></consStatServ>");
  TConsStatServ semUF("4.00", AtributoNameSpaceNFe(), "", false);
  // The state is set on purpose: the false given to the constructor must keep it out of the
  // request even so.
  semUF.cUF = 23;
  ASSERT_TRUE(semUF.GerarXML());
  EXPECT_EQ(semUF.Gerador().ArquivoFormatoXML.find("cUF"), std::string::npos);
  EXPECT_TRUE(rtl::EndsStr("-ped-sta.xml", comUF.ObterNomeArquivo()));
  // Fourteen characters stand before the twelve of "-ped-sta.xml"; only their number is checked,
  // as the test does not fix their value.
  EXPECT_EQ(comUF.ObterNomeArquivo().size(), 14u + 12u);
}

TEST(NFeMensagens, StatusAnswerAndForeignText) {
  TRetConsStatServ r;
  r.Leitor().Arquivo =
      "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>SP-1"
      "</verAplic><cStat>108</cStat><xMotivo>Servico Paralisado</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T10:15:30"
      "-03:00</dhRecbto><tMed>3</tMed><xObs>Manutencao</xObs></retConsStatServ>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.tpAmb, TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(r.cStat, 108);
  EXPECT_EQ(r.cUF, 35);
  EXPECT_EQ(r.tMed, 3);
  EXPECT_EQ(r.xObs, "Manutencao");
  // The local time as written, the zone dropped.
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", r.dhRecbto), "2026-12-21 10:15:30");

  // A SOAP fault has another root, so nothing is read and the fields of the new object keep their
  // initial values.
  TRetConsStatServ falha;
  falha.Leitor().Arquivo = "<soap:Fault><soap:Reason><soap:Text>erro</soap:Text></soap:Reason></soap:Fault>";
  EXPECT_FALSE(falha.LerXml());
  EXPECT_EQ(falha.cStat, 0);
  EXPECT_EQ(falha.versao, "");
}

TEST(NFeMensagens, LotAnswerWithReceipt) {
  TretEnvNFe r;
  r.Leitor().Arquivo =
      "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat><xMotivo>Lote recebido"
      "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T10:15:30-03:00</dhRecbto><infRec><nRec>351000000000001</nRec>"
      "<tMed>2</tMed></infRec></retEnviNFe>";
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 103);
  // The receipt number and the average time come from the infRec group, not from the head of the
  // answer.
  EXPECT_EQ(r.infRec.nRec, "351000000000001");
  EXPECT_EQ(r.infRec.tMed, 2);
  // In layout 4.00 the receipt time is the answer's own, outside infRec.
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", r.infRec.dhRecbto), "2026-12-21 10:15:30");
}

TEST(NFeMensagens, ReceiptRequestAndItsAlert) {
  TConsReciDFe c("4.00", AtributoNameSpaceNFe(), "NFe");
  // The dot separates two rules: the file name keeps only the digits, while the request is refused
  // because the field must hold digits alone.
  c.nRec = "351.000000000001";
  EXPECT_EQ(c.ObterNomeArquivo(), "351000000000001-ped-rec.xml");
  EXPECT_FALSE(c.GerarXML());
  // The list must have an entry before its first one is read, so the test stops here when it is
  // empty.
  ASSERT_FALSE(c.Gerador().ListaDeAlertas.empty());
  EXPECT_NE(c.Gerador().ListaDeAlertas[0].find("BP04/nRec"), std::string::npos);
  EXPECT_NE(c.Gerador().ListaDeAlertas[0].find("Conteúdo inválido"), std::string::npos);
  c.nRec = "351000000000001";
  // The same object is used again, so the alert of the first attempt must not make the second one
  // fail. The environment comes out as 2 though the test does not set it.
  ASSERT_TRUE(c.GerarXML());
  EXPECT_EQ(c.Gerador().ArquivoFormatoXML,
            "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<nRec>351000000000001</nRec></consReciNFe>");
}

TEST(NFeMensagens, ReceiptAnswerGivesItsProtocolsOnlyWhenProcessed) {
  const std::string outra = "35261211222333000181650020000001021000521151";
  // The %d is only a marker that the loop replaces with the status; no formatting function sees
  // this text.
  const std::string corpo = "<tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>351000000000001</nRec><cStat>%d</cStat>"
                            "<xMotivo>Lote</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T10:15:30-03:00</dhRecbto>" +
                            Prot(kChave, 100, "135260000000001", "AAAA") + Prot(outra, 204, "", "");
  // Both answers carry the same two protocols. With 104, lot processed, they are read; with 105,
  // still in processing, only the head is, and the protocols are ignored although present.
  for (int cStat : {104, 105}) {
    SCOPED_TRACE(cStat);
    TRetConsReciDFe r("NFe");
    std::string texto = corpo;
    texto.replace(texto.find("%d"), 2, std::to_string(cStat));
    r.Leitor().Arquivo = "<retConsReciNFe versao=\"4.00\">" + texto + "</retConsReciNFe>";
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.nRec, "351000000000001");
    if (cStat == 105) {
      EXPECT_EQ(r.ProtDFe.Count(), 0);
      continue;
    }
    ASSERT_EQ(r.ProtDFe.Count(), 2);
    EXPECT_EQ(r.ProtDFe.Items(0).chDFe, kChave);
    EXPECT_EQ(r.ProtDFe.Items(0).nProt, "135260000000001");
    EXPECT_EQ(r.ProtDFe.Items(0).digVal, "AAAA");
    EXPECT_EQ(r.ProtDFe.Items(0).cStat, 100);
    EXPECT_EQ(r.ProtDFe.Items(0).Id, "ID135260000000001");
    // A search backwards from position 0 can only match at the start, so this checks that the kept
    // text begins with the protocol's own element.
    EXPECT_EQ(r.ProtDFe.Items(0).XMLprotDFe.rfind("<protNFe versao=\"4.00\">", 0), 0u);
    EXPECT_EQ(r.ProtDFe.Items(1).chDFe, outra);
    EXPECT_EQ(r.ProtDFe.Items(1).cStat, 204);
    // A refused document has no protocol number, yet it still takes its place in the list after
    // the first.
    EXPECT_EQ(r.ProtDFe.Items(1).nProt, "");
  }
}

TEST(NFeMensagens, ConsultRequestAndItsAlert) {
  TConsSitNFe c;
  c.Versao = "4.00";
  c.chNFe = kChave;
  ASSERT_TRUE(c.GerarXML());
  EXPECT_EQ(c.Gerador().ArquivoFormatoXML,
            std::string("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                        "<xServ>CONSULTAR</xServ><chNFe>") + kChave + "</chNFe></consSitNFe>");
  EXPECT_EQ(c.ObterNomeArquivo(), std::string(kChave) + "-ped-sit.xml");
  // One digit in the middle becomes a letter and the length stays 44, so the alert is about the
  // content and not the size.
  c.chNFe = std::string(kChave).replace(10, 1, "A");
  EXPECT_FALSE(c.GerarXML());
  ASSERT_FALSE(c.Gerador().ListaDeAlertas.empty());
  EXPECT_NE(c.Gerador().ListaDeAlertas[0].find("Conteúdo inválido"), std::string::npos);
}

TEST(NFeMensagens, ConsultAnswersAuthorisedCancelledAndNotFound) {
  // Head shared by the consult answers below; resto adds the protocol, the cancellation and the
  // events after the key.
  auto resposta = [](int cStat, const std::string& resto) {
    return "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>M</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T11:00:00-03:00</dhRecbto><chNFe>" + kChave +
           "</chNFe>" + resto + "</retConsSitNFe>";
  };
  const std::string evento = "<procEventoNFe versao=\"1.00\"><evento><infEvento><tpEvento>%s</tpEvento></infEvento>"
                             "</evento></procEventoNFe>";
  // Each call works on its own copy of the template, so the marker is still there for the next
  // event.
  auto ev = [&](const char* tp) {
    std::string e = evento;
    return e.replace(e.find("%s"), 2, tp);
  };

  // One object reads all the answers of this test in turn, which shows what a new reading resets
  // and what it leaves.
  TRetConsSitNFe r;
  r.Leitor().Arquivo = resposta(100, Prot(kChave, 100, "135260000000001", "AAAA"));
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.protNFe.nProt, "135260000000001");
  EXPECT_EQ(r.protNFe.cStat, 100);
  // No cancellation group in the answer leaves its status at zero.
  EXPECT_EQ(r.retCancNFe.cStat, 0);
  EXPECT_EQ(r.chNfe, kChave);
  EXPECT_EQ(r.XMLprotNFe.rfind("<protNFe", 0), 0u);

  // Cancelled, with the cancellation group and three events in order.
  r.Leitor().Arquivo =
      resposta(101, Prot(kChave, 100, "135260000000001", "AAAA") +
                        "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>101"
                        "</cStat><xMotivo>Cancelada</xMotivo><cUF>35</cUF><chNFe>" + std::string(kChave) +
                        "</chNFe><dhRecbto>2026-12-21T12:00:00-03:00</dhRecbto><nProt>135260000000999</nProt>"
                        "</infCanc></retCancNFe>" + ev("110110") + ev("110111") + ev("210200"));
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 101);
  // The cancellation has its own status and protocol number, kept apart from those of the
  // authorisation.
  EXPECT_EQ(r.retCancNFe.cStat, 101);
  EXPECT_EQ(r.retCancNFe.nProt, "135260000000999");
  EXPECT_EQ(r.retCancNFe.chNFE, kChave);
  ASSERT_EQ(r.procEventoNFe.Count(), 3);
  EXPECT_NE(r.procEventoNFe.Items(0)->XML.find("110110"), std::string::npos);
  // The event type is translated from its code, 110110 to teCCe and 110111 to teCancelamento,
  // while the text of each event is kept beside it.
  EXPECT_EQ(r.procEventoNFe.Items(0)->RetEventoNFe.InfEvento.tpEvento, frame::TdfTpEvento::teCCe);
  EXPECT_EQ(r.procEventoNFe.Items(1)->RetEventoNFe.InfEvento.tpEvento, frame::TdfTpEvento::teCancelamento);
  EXPECT_NE(r.procEventoNFe.Items(2)->XML.find("210200"), std::string::npos);

  // Not found: the head only; the earlier protocol stays, the events are replaced.
  r.Leitor().Arquivo = resposta(217, "");
  ASSERT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 217);
  EXPECT_EQ(r.protNFe.nProt, "135260000000001");
  // Unlike the protocol, the cancellation read before is reset when the new answer has none.
  EXPECT_EQ(r.retCancNFe.cStat, 0);
  EXPECT_EQ(r.procEventoNFe.Count(), 0);

  r.Leitor().Arquivo = "<html>erro</html>";
  EXPECT_FALSE(r.LerXml());
}

// The synchronous lot answer is read from its own root, whatever its texts say: a reason that
// names another root changes nothing.
TEST(NFeMensagens, SynchronousLotAnswersAreReadFromTheirOwnRoot) {
  for (const std::string raiz : {"retEnviNFe", "retConsReciNFe"}) {
    SCOPED_TRACE(raiz);
    // A new object for each root, so that no field can be left over from the other one.
    TRetConsSitNFe r;
    r.Leitor().Arquivo = "<" + raiz + " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                         "<verAplic>SP</verAplic><cStat>104</cStat><xMotivo>Lote processado (retEnviNFe, "
                         "retConsSitNFe)</xMotivo><cUF>35</cUF><dhRecbto>2026-12-21T11:00:00-03:00</dhRecbto>" +
                         Prot(kChave, 100, "135260000000001", "AAAA") + "</" + raiz + ">";
    // Without a root name only the consult's own root is accepted, and finding "retConsSitNFe"
    // inside the reason is not enough.
    EXPECT_FALSE(r.LerXml());
    ASSERT_TRUE(r.LerXml(raiz));
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.xMotivo, "Lote processado (retEnviNFe, retConsSitNFe)");
    EXPECT_EQ(r.protNFe.chNFe, kChave);
    EXPECT_EQ(r.protNFe.nProt, "135260000000001");
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_EQ(r.XMLprotNFe.rfind("<protNFe", 0), 0u);
  }
}

}  // namespace
}  // namespace edoc::nfe_services
