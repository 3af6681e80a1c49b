// Answers with long lists, as an authority sends them for a large lot or a document with many
// events: every entry is read, in order, each with its own fields.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "edoc/nfe-services/NFeMensagens.h"
#include "edoc/nfe-services/TRetEventoNFe.h"

namespace edoc::nfe_services {
namespace {

// Builds three answers in memory, each with 1600 repeated entries, and reads them back with the
// reader class for that answer. Lista joins an opening text, the numbered entries and a closing
// text. A table of cases then wraps each reader in a function that returns the entry count and two
// accessors, so one loop can check readers whose collections differ. The texts number entries from
// 1, while the collections are indexed from 0.
constexpr int kEntradas = 1600;

// The i-th of many: a 44-digit key and a 15-digit protocol number that tell it apart.
std::string Chave(int i) { return "352612112223330001815500100" + std::to_string(100000000 + i) + "10000000"; }
// The large offset keeps the width fixed without padding: entry 1 gives 135261000000001 and entry
// 1600 gives 135261000001600. The sum still fits a 32-bit int. The key above does the same with
// nine digits.
std::string Protocolo(int i) { return "13526" + std::to_string(1000000000 + i); }

std::string Lista(const std::string& abre, const std::string& fecha, const std::function<std::string(int)>& entrada) {
  std::string t = abre;
  for (int i = 1; i <= kEntradas; ++i) t += entrada(i);
  return t + fecha;
}

TEST(RespostasLongas, EveryEntryOfALongListIsReadInOrder) {
  const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
  const std::string retConsReciNFe = Lista(
      "<retConsReciNFe" + ns + " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>351000000000001</nRec>"
      "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>",
      "</retConsReciNFe>", [](int i) {
        return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + Chave(i) +
               "</chNFe><dhRecbto>2026-12-21T10:15:30-03:00</dhRecbto><nProt>" + Protocolo(i) +
               "</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>";
      });
  const std::string retConsSitNFe = Lista(
      "<retConsSitNFe" + ns + " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
      "<xMotivo>Autorizado</xMotivo><cUF>35</cUF><chNFe>" + Chave(0) + "</chNFe>",
      "</retConsSitNFe>", [](int i) {
        // All these events belong to one document, Chave(0), so the key cannot tell them apart and
        // nSeqEvento carries the entry number instead. The Id suffix runs from 10 to 19 and
        // repeats, which keeps it at two digits.
        return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110110" + Chave(0) +
               std::to_string(10 + i % 10) + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><chNFe>" + Chave(0) +
               "</chNFe><tpEvento>110110</tpEvento><nSeqEvento>" + std::to_string(i) +
               "</nSeqEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><nProt>" +
               Protocolo(i) + "</nProt></infEvento></retEvento></procEventoNFe>";
      });
  const std::string retEnvEvento = Lista(
      "<retEnvEvento" + ns + " versao=\"1.00\"><idLote>7</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
      "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>",
      "</retEnvEvento>", [](int i) {
        return "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
               "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + Chave(i) +
               "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><nProt>" + Protocolo(i) +
               "</nProt></infEvento></retEvento>";
      });

  // Each reader gives the count and, for an entry, its key (or event number) and protocol.
  struct Lido {
    int quantos = 0;
    // The accessors take a 0-based index and look into the reader on each call, so they need it
    // alive after the case function has returned.
    std::function<std::string(int)> chave, protocolo;
  };
  const struct {
    const char* nome;
    // The case functions capture the answer texts by reference. The texts are locals of the test
    // declared earlier, so they outlive the table.
    std::function<Lido()> ler;
    std::function<std::string(int)> chaveEsperada;
  } casos[] = {
      {"retConsReciNFe",
       [&] {
         auto r = std::make_shared<TRetConsReciDFe>("NFe");
         r->Leitor().Arquivo = retConsReciNFe;
         EXPECT_TRUE(r->LerXML());
         // Capturing the shared pointer by value in both lambdas is what keeps the reader alive. A
         // reference to the local r would dangle once this function returns.
         return Lido{r->ProtDFe.Count(), [r](int i) { return r->ProtDFe.Items(i).chDFe; },
                     [r](int i) { return r->ProtDFe.Items(i).nProt; }};
       },
       Chave},
      {"retConsSitNFe",
       [&] {
         auto r = std::make_shared<TRetConsSitNFe>();
         r->Leitor().Arquivo = retConsSitNFe;
         EXPECT_TRUE(r->LerXml());
         auto ev = [r](int i) -> TRetEventoNFe& { return r->procEventoNFe.Items(i)->RetEventoNFe; };
         return Lido{r->procEventoNFe.Count(), [ev](int i) { return std::to_string(ev(i).InfEvento.nSeqEvento); },
                     [ev](int i) { return ev(i).retEvento.Items(0)->RetInfEvento.nProt; }};
       },
       [](int i) { return std::to_string(i); }},
      {"retEnvEvento",
       [&] {
         auto r = std::make_shared<TRetEventoNFe>();
         r->Leitor.Arquivo = retEnvEvento;
         EXPECT_TRUE(r->LerXml());
         auto ev = [r](int i) -> TRetInfEvento& { return r->retEvento.Items(i)->RetInfEvento; };
         return Lido{r->retEvento.Count(), [ev](int i) { return ev(i).chNFe; }, [ev](int i) { return ev(i).nProt; }};
       },
       Chave},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const Lido lido = c.ler();
    // A short list ends the test here, before the accessors index past its end.
    ASSERT_EQ(lido.quantos, kEntradas);
    // The first two, a middle one and the last two entries are enough to show a lost, doubled or
    // swapped entry. Entry 1600 is read at index 1599.
    for (int i : {1, 2, 800, 1599, 1600}) {
      EXPECT_EQ(lido.chave(i - 1), c.chaveEsperada(i)) << i;
      EXPECT_EQ(lido.protocolo(i - 1), Protocolo(i)) << i;
    }
  }
}

}  // namespace
}  // namespace edoc::nfe_services
