/*
 * Exercises the request that voids a range of invoice numbers, from filled fields to signed XML
 * and back. Preencher supplies a valid baseline that tests use as it stands or alter before
 * GerarXML; the outcome is read from the return value, the generator's text and the joined alerts.
 * The main path signs that text, checks schema and signature, wraps it with an answer and reads
 * the pair back. Answers on their own are read through TRetInutNFe or through TinutNFe.
 */
#include "edoc/nfe-services/TinutNFe.h"

#include <gtest/gtest.h>

#include "tests/edoc/nfe-services/EventosTestSupport.h"
#include "tests/support/Artifacts.h"

using namespace edoc::nfe_services;
using eventostest::ErrosDeSchema;

namespace {

const char* kSuite = "edoc_nfe_services";

// The year has four digits and the CNPJ carries punctuation, so the expected ID also shows
// GerarXML reducing both: 2026 becomes 26 and the document becomes 11222333000181.
void Preencher(TinutNFe& inut) {
  inut.Versao = "4.00";
  inut.tpAmb = edoc::frame::TdfTipoAmbiente::taHomologacao;
  inut.cUF = 35;
  inut.ano = 2026;
  inut.CNPJ = "11.222.333/0001-81";
  inut.modelo = 65;
  inut.serie = 1;
  inut.nNFIni = 10;
  inut.nNFFin = 20;
  inut.xJust = "Numeracao pulada por falha no sistema";
}

std::string Alertas(const TinutNFe& inut) {
  std::string s;
  for (const auto& a : inut.Gerador.ListaDeAlertas) s += a + "\n";
  return s;
}

TEST(TinutNFeTest, SignedRequestMatchesTheOfficialSchemaAndVerifies) {
  TinutNFe inut;
  Preencher(inut);
  ASSERT_TRUE(inut.GerarXML()) << Alertas(inut);
  // Laid out as the letters ID, 35, 26, the 14 CNPJ digits, 65, series 001, then 000000010 and
  // 000000020: 2+2+2+14+2+3+9+9 = 43 characters.
  EXPECT_EQ(inut.ID, "ID352611222333000181650010000000100000000" "20");
  EXPECT_EQ(inut.ID.size(), 43u);
  // GerarXML writes the reduced year back into the object, so the second call below starts from 26
  // and must still give identical text.
  EXPECT_EQ(inut.ano, 26);
  EXPECT_EQ(inut.ObterNomeArquivo(), "352611222333000181650010000000100000000" "20-ped-inu.xml");
  const std::string primeiro = inut.Gerador.ArquivoFormatoXML;
  ASSERT_TRUE(inut.GerarXML());  // a second call gives the same text
  EXPECT_EQ(inut.Gerador.ArquivoFormatoXML, primeiro);

  auto ssl = eventostest::Servico();
  const std::string assinado = ssl->Assinar(primeiro, "inutNFe", "infInut");
  testsupport::SaveArtifact(kSuite, inut.ObterNomeArquivo(), assinado);
  EXPECT_EQ(ErrosDeSchema(assinado, "inutNFe_v4.00.xsd"), "");
  const auto r = eventostest::XmlSec1(assinado, "infInut");
  EXPECT_EQ(r.status, 0) << r.output;

  // The processed voiding: request and answer read back together.
  const std::string proc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + eventostest::Elemento(assinado, "inutNFe") +
      "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cStat>102</cStat>"
      "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ>"
      "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
      "<dhRecbto>2026-12-21T11:00:00-03:00</dhRecbto><nProt>135260000000077</nProt></infInut></retInutNFe>"
      "</ProcInutNFe>";
  EXPECT_EQ(ErrosDeSchema(proc, "procInutNFe_v4.00.xsd"), "");
  TinutNFe lido;
  ASSERT_TRUE(lido.LerXMLFromString(proc));
  EXPECT_EQ(lido.ID, inut.ID);
  EXPECT_EQ(lido.nNFIni, 10);
  EXPECT_EQ(lido.nNFFin, 20);
  EXPECT_EQ(lido.modelo, 65);
  EXPECT_EQ(lido.xJust, inut.xJust);
  EXPECT_EQ(lido.signature.URI, "#" + inut.ID);
  EXPECT_EQ(lido.RetInutNFe.cStat, 102);
  EXPECT_EQ(lido.RetInutNFe.nProt, "135260000000077");
  // The answer in proc has neither an Id nor a justification, so these two values are carried over
  // from the request when the pair is read.
  EXPECT_EQ(lido.RetInutNFe.Id, inut.ID);
  EXPECT_EQ(lido.RetInutNFe.xJust, inut.xJust);
  EXPECT_EQ(lido.RetInutNFe.dhRecbto, eventostest::Momento(2026, 12, 21, 11, 0, 0));
}

TEST(TinutNFeTest, BadRangesYearsAndJustificationsBecomeAlerts) {
  // A row alters a freshly filled request, so it inherits nothing from the row before. 2000 stays
  // as it is and is rejected for its length, whereas 21 passes unchanged.
  struct Caso {
    const char* nome;
    void (*mudar)(TinutNFe&);
    const char* alerta;  // empty: no alert
  } casos[] = {
      {"year 2000 is not reduced", [](TinutNFe& i) { i.ano = 2000; }, "Tamanho maior que o máximo permitido [2000]"},
      {"two-digit year", [](TinutNFe& i) { i.ano = 21; }, ""},
      {"last below first", [](TinutNFe& i) { i.nNFIni = 10; i.nNFFin = 9; },
       "O numero final não pode ser menor que o inicial"},
      {"14-character justification", [](TinutNFe& i) { i.xJust = "curta demais!!"; },
       "Tamanho menor que o mínimo permitido"},
      {"CPF-sized document", [](TinutNFe& i) { i.CNPJ = "11144477735"; }, "ID de inutilização inválido"},
      {"bad state code", [](TinutNFe& i) { i.cUF = 99; }, "Conteúdo inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TinutNFe inut;
    Preencher(inut);
    c.mudar(inut);
    const bool ok = inut.GerarXML();
    const std::string alertas = Alertas(inut);
    if (*c.alerta == '\0') {
      EXPECT_TRUE(ok) << alertas;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(alertas.find(c.alerta), std::string::npos) << alertas;
      // Alerts don't stop the writer: the closing tag is there even when GerarXML returns false,
      // so the result has to be checked, not the presence of text.
      EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find("</inutNFe>"), std::string::npos);
    }
  }
  TinutNFe cpf;
  Preencher(cpf);
  cpf.CNPJ = "11144477735";
  cpf.GerarXML();
  // An 11-digit CPF in place of the 14-digit CNPJ shortens the ID from 43 to 40, since the number
  // isn't padded.
  EXPECT_EQ(cpf.ID.size(), 40u);
}

TEST(TinutNFeTest, JustificationLineBreaksAndAmpersand) {
  TinutNFe inut;
  Preencher(inut);
  // The CR and LF pair becomes one semicolon, not two, and the ampersand is escaped.
  inut.xJust = "Falha na impressora\r\nnumeros A & B pulados";
  ASSERT_TRUE(inut.GerarXML()) << Alertas(inut);
  EXPECT_NE(inut.Gerador.ArquivoFormatoXML.find("<xJust>Falha na impressora;numeros A &amp; B pulados</xJust>"),
            std::string::npos)
      << inut.Gerador.ArquivoFormatoXML;
}

TEST(TRetInutNFeTest, AnswerAloneAndTextsWithoutOne) {
  TRetInutNFe ret;
  ret.Leitor.Arquivo =
      "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut><tpAmb>2</tpAmb>"
      "<verAplic>SP1</verAplic><cStat>241</cStat><xMotivo>Rejeicao: Um numero da faixa ja foi utilizado</xMotivo>"
      "<cUF>35</cUF></infInut></retInutNFe>";
  // LerXml works on Leitor.Arquivo, which therefore has to be filled first. This rejection has no
  // protocol element, and nProt then reads as an empty string.
  ASSERT_TRUE(ret.LerXml());
  EXPECT_EQ(ret.cStat, 241);
  EXPECT_EQ(ret.versao, "4.00");
  EXPECT_EQ(ret.nProt, "");

  // A voiding of an issuer identified by CPF, as the authorities that accept one answer it.
  const std::string cpf =
      "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID51123\">"
      "<tpAmb>2</tpAmb><verAplic>MT1</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo>"
      "<cUF>51</cUF><ano>26</ano><CPF>12345678909</CPF><mod>55</mod><serie>1</serie><nNFIni>5</nNFIni>"
      "<nNFFin>7</nNFFin><dhRecbto>2026-12-21T11:00:00-04:00</dhRecbto><nProt>151260000000001</nProt></infInut>"
      "</retInutNFe>";
  TRetInutNFe porCpf;
  porCpf.Leitor.Arquivo = cpf;
  ASSERT_TRUE(porCpf.LerXml());
  EXPECT_EQ(porCpf.CPF, "12345678909");
  EXPECT_EQ(porCpf.CNPJ, "");
  EXPECT_EQ(porCpf.nNFFin, 7);
  TinutNFe lidoPorCpf;
  // The request class also accepts an answer without its request and fills RetInutNFe from it.
  ASSERT_TRUE(lidoPorCpf.LerXMLFromString(cpf));
  EXPECT_EQ(lidoPorCpf.RetInutNFe.CPF, "12345678909");
  EXPECT_EQ(lidoPorCpf.RetInutNFe.CNPJ, "");

  TRetInutNFe nada;
  nada.Leitor.Arquivo = "<retConsStatServ/>";
  EXPECT_FALSE(nada.LerXml());
  TinutNFe inut;
  EXPECT_FALSE(inut.LerXMLFromString("<NFe/>"));
}

}  // namespace
