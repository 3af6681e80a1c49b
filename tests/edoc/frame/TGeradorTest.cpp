// The XML field writer: formats and alerts by kind, groups and their alert path, CNPJ/CPF
// fields, escaping that keeps the XML well formed, the TXT layout and saving.
#include "edoc/frame/TGerador.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TempDir.h"

namespace edoc::frame {
namespace {

namespace rtl = platform::rtl;
using enum TdfTipoCampo;
using rtl::Currency;

// One wCampo call and its whole expected outcome. The alerts are compared as a complete, ordered
// list, so an empty list asserts that the call raises none. suprimirDecimais comes last because it
// has a default: a row names it only when it wants decimals dropped.
struct CasoCampo {
  const char* nome;
  TdfTipoCampo tipo;
  int min, max, ocorrencias;
  Variant valor;
  std::string xml;
  std::vector<std::string> alertas;
  bool suprimirDecimais = false;
};

TEST(TGeradorWCampo, FormatsAndAlertsByKind) {
  // One value carries both a day and a time, 15 March 2021 10:20:30, so each date or time row also
  // shows that its format leaves out the half it does not write.
  const double data = rtl::EncodeDate(2021, 3, 15) + rtl::EncodeTime(10, 20, 30, 0);
  // Currency::FromRaw counts ten-thousandths: 125000 is 12.50, and 12345 is 1.2345, which three
  // decimals round to 1.235. Lengths are counted in characters, so "ações" fits a maximum of 5
  // although it takes 7 bytes in UTF-8. For decimals the minimum counts digits without the point:
  // 1.50 has three, so a minimum of 5 gives 001.50. With a maximum of 13, 98765432109.12 passes at
  // 14 characters including its point, and one digit more raises the alert.
  const CasoCampo casos[] = {
      {"required empty text", tcStr, 1, 60, 1, "", "<t/>", {"Nenhum valor informado"}},
      {"optional empty text", tcStr, 1, 60, 0, "  ", "", {}},
      {"text trimmed", tcStr, 1, 60, 1, "  abc ", "<t>abc</t>", {}},
      {"text too long", tcStr, 1, 5, 1, "abcdef", "<t>abcdef</t>", {"Tamanho maior que o máximo permitido [abcdef]"}},
      {"text too short", tcStr, 3, 5, 1, "ab", "<t>ab</t>", {"Tamanho menor que o mínimo permitido [ab]"}},
      {"size counts characters", tcStr, 1, 5, 1, "ações", "<t>acoes</t>", {}},
      {"text kept as given", tcStrOrig, 0, 60, 1, " a  b ", "<t> a  b </t>", {}},
      {"digit text zero-filled", tcNumStr, 4, 4, 1, "12", "<t>0012</t>", {}},
      {"optional integer 0", tcInt, 1, 8, 0, 0, "", {}},
      {"required integer 0", tcInt, 8, 8, 1, 0, "<t>00000000</t>", {}},
      {"integer zero-filled", tcInt, 5, 9, 1, 123, "<t>00123</t>", {}},
      {"integer from text", tcInt, 1, 9, 1, "42", "<t>42</t>", {}},
      {"integer that does not convert", tcInt, 1, 9, 1, "abc", "<t>0</t>", {"Conteúdo inválido"}},
      {"decimal at the raised maximum", tcDe2, 1, 13, 1, 98765432109.12, "<t>98765432109.12</t>", {}},
      {"decimal above the maximum", tcDe2, 1, 13, 1, 987654321098.12, "<t>987654321098.12</t>",
       {"Tamanho maior que o máximo permitido [987654321098,12]"}},
      {"money with 2 decimals", tcDe2, 1, 13, 1, Currency::FromRaw(125000), "<t>12.50</t>", {}},
      {"money rounded to 3", tcDe3, 1, 13, 1, Currency::FromRaw(12345), "<t>1.235</t>", {}},
      {"ten decimals", tcDe10, 1, 21, 1, 0.1234567891, "<t>0.1234567891</t>", {}},
      {"decimal zero-filled to minimum", tcDe2, 5, 13, 1, 1.5, "<t>001.50</t>", {}},
      {"optional decimal 0", tcDe2, 1, 13, 0, Currency(0), "", {}},
      {"required decimal 0", tcDe2, 1, 13, 1, Currency(0), "<t>0.00</t>", {}},
      {"decimal that does not convert", tcDe2, 1, 13, 1, "x", "<t>0.00</t>", {"Conteúdo inválido"}},
      {"whole decimal suppressed", tcDe2, 1, 13, 1, 12.0, "<t>12</t>", {}, true},
      {"fraction kept when suppressing", tcDe2, 1, 13, 1, 12.5, "<t>12.50</t>", {}, true},
      {"digits only", tcEsp, 1, 14, 1, "0123", "<t>0123</t>", {}},
      {"not only digits", tcEsp, 1, 14, 1, "12a", "<t>12a</t>", {"Conteúdo inválido"}},
      {"empty optional digits", tcEsp, 1, 14, 0, "", "", {"Conteúdo inválido"}},
      {"date", tcDat, 10, 10, 1, Variant::Data(data), "<t>2021-03-15</t>", {}},
      {"zero date required", tcDat, 10, 10, 1, Variant::Data(0), "<t/>", {"Nenhum valor informado"}},
      {"zero date optional", tcDat, 10, 10, 0, Variant::Data(0), "", {}},
      {"date of the device", tcDatCFe, 8, 8, 1, Variant::Data(data), "<t>20210315</t>", {}},
      {"due date", tcDatVcto, 10, 10, 1, Variant::Data(data), "<t>15/03/2021</t>", {}},
      {"date and time", tcDatHor, 19, 19, 1, Variant::Data(data), "<t>2021-03-15T10:20:30</t>", {}},
      {"time", tcHor, 8, 8, 1, Variant::Data(data), "<t>10:20:30</t>", {}},
      {"time of the device", tcHorCFe, 6, 6, 1, Variant::Data(data), "<t>102030</t>", {}},
      {"midnight optional", tcHor, 8, 8, 0, Variant::Data(rtl::EncodeDate(2021, 3, 15)), "", {}},
      {"boolean", tcBoolStr, 4, 5, 1, true, "<t>true</t>", {}},
      {"boolean false is written", tcBoolStr, 4, 5, 0, false, "<t>false</t>", {}},
      {"negative occurrence", tcStr, 1, 2, -1, "much too long", "", {}},
      {"escaped text", tcStr, 1, 99, 1, "Arroz & Feijão <1kg> \"x\" 'y'",
       "<t>Arroz &amp; Feijao &lt;1kg&gt; &quot;x&quot; &#39;y&#39;</t>", {}},
      {"blanks collapsed, breaks removed", tcStr, 1, 99, 1, "a   b\r\nc", "<t>a bc</t>", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new writer for each row, because XML and alerts pile up in the object and would otherwise
    // run on into the next comparison.
    TGerador g;
    // Reducing the alert to its message lets the table list bare texts. The ID, tag and path parts
    // have their own test further down.
    g.Opcoes.FormatoAlerta = "%MSG%";
    g.Opcoes.SuprimirDecimais = c.suprimirDecimais;
    g.wCampo(c.tipo, "X01", "t", c.min, c.max, c.ocorrencias, c.valor, "Campo");
    // Text and alerts are checked together because a value that fails validation is still written:
    // "abcdef" against a maximum of 5 gives both the element and the alert.
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
  }
}

// Two writers get the same three calls, and each call breaks one rule: 8 characters against a
// maximum of 5, a hyphen in a digits-only field whose length is right, and an empty required text.
// The writing one serves as the reference for the validating one.
TEST(TGeradorWCampo, OnlyValidatingRaisesTheSameAlertsAndWritesNothing) {
  TGerador escrevendo, validando;
  validando.Opcoes.SomenteValidar = true;
  // Text already present shows that validation neither appends nor clears. Starting from an empty
  // string would hide a reset.
  validando.ArquivoFormatoXML = "<ja/>";
  for (TGerador* g : {&escrevendo, &validando}) {
    g->wCampo(tcStr, "B03", "xNome", 2, 5, 1, "abcdefgh", "Nome");
    g->wCampo(tcEsp, "B04", "CEP", 8, 8, 1, "1234-567", "CEP");
    g->wCampo(tcStr, "B05", "xBairro", 1, 60, 1, "", "Bairro");
  }
  EXPECT_EQ(validando.ListaDeAlertas, escrevendo.ListaDeAlertas);
  // Without the count, two empty lists would also compare equal and the test would prove nothing.
  EXPECT_EQ(validando.ListaDeAlertas.size(), 3u);
  EXPECT_EQ(validando.ArquivoFormatoXML, "<ja/>");
}

TEST(TGeradorWCampo, DefaultAlertFormatCarriesTheGroupPath) {
  TGerador g;
  // The group stays open on purpose: its opening tag is the path the alert shows, and a closed
  // group would have left that path.
  g.wGrupo("emit", "C01");
  // The blanks around tag and description are part of the check: the alert shows them trimmed, as
  // xNome and Razão Social.
  g.wCampo(tcStr, "C03", " xNome ", 2, 60, 1, "", " Razão Social ");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<emit> ID:C03/xNome(Razão Social) - Nenhum valor informado.");
}

TEST(TGeradorWCampo, EmptyRequiredElementKeepsItsAttribute) {
  // All four combinations are run because the two options act on different parts of the output:
  // one chooses between <obs/> and <obs></obs>, the other only adds the line break at the end.
  for (bool identar : {false, true}) {
    for (bool resumido : {true, false}) {
      SCOPED_TRACE(std::to_string(identar) + std::to_string(resumido));
      TGerador g;
      g.Opcoes.IdentarXML = identar;
      g.Opcoes.TagVaziaNoFormatoResumido = resumido;
      // The attribute text arrives padded with blanks. The result has exactly one blank after the
      // tag name and none before the closing bracket, in both forms of the empty element.
      g.wCampo(tcStr, "X", "obs", 0, 10, 1, "", "", true, " xCampo=\"a\" ");
      const std::string esperado = resumido ? "<obs xCampo=\"a\"/>" : "<obs xCampo=\"a\"></obs>";
      EXPECT_EQ(g.ArquivoFormatoXML, identar ? esperado + "\r\n" : esperado);
    }
  }
}

TEST(TGeradorWGrupo, IndentsAndKeepsTheAlertPath) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.Opcoes.TamanhoIdentacao = 2;
  // Groups whose opening starts with a listed entry stay out of TagNivel, which is why the path
  // checked below begins at det although NFe and infNFe are open around it.
  g.IgnorarTagNivel = "|NFe xmlns|infNFe versao|";
  // This list affects indentation alone. The infNFe opening is written at column 0 but still
  // counts as a level: det, two levels deep, gets 2 x 2 = 4 blanks, and the closing infNFe gets
  // its regular 2.
  g.IgnorarTagIdentacao = "|infNFe versao|";
  g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
  g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "A01");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  EXPECT_EQ(g.TagNivel, "<det nItem=\"1\"><prod>");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "A1");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  // Closing prod and det takes both off the path again. If either stayed, alerts of the next item
  // would name the item before it.
  EXPECT_EQ(g.TagNivel, "");
  g.wGrupo("det nItem=\"2\"", "H01");
  // An empty required field inside the second det, there to produce one alert whose path can be
  // compared.
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "");
  g.wGrupo("/det");
  g.wGrupo("/infNFe");
  g.wGrupo("/NFe");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n"
            "<infNFe versao=\"4.00\" Id=\"NFe1\">\r\n"
            "    <det nItem=\"1\">\r\n"
            "      <prod>\r\n"
            "        <cProd>A1</cProd>\r\n"
            "      </prod>\r\n"
            "    </det>\r\n"
            "    <det nItem=\"2\">\r\n"
            "      <cProd/>\r\n"
            "    </det>\r\n"
            "  </infNFe>\r\n"
            "</NFe>\r\n");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  // The second item's alert does not carry the first item's path.
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<det nItem=\"2\"> ID:I02/cProd() - Nenhum valor informado.");
  // The IDs passed with the openings are unwound by the closings too, so nothing is left once the
  // outermost group has closed.
  EXPECT_EQ(g.IDNivel, "");
}

// In a closing tag the prefix belongs after the slash, so "/a" must become </ns:a>. Group and leaf
// are both covered, because an element whose opening and closing names differ is not well formed.
TEST(TGeradorWGrupo, PrefixGoesBeforeEveryTag) {
  TGerador g;
  g.Prefixo = "ns:";
  g.wGrupo("a");
  g.wCampo(tcStr, "", "b", 0, 9, 1, "1");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<ns:a><ns:b>1</ns:b></ns:a>");
}

// Punctuation is dropped first, then the digit count decides: 14 digits give a CNPJ, 11 a CPF. The
// 10 digits 2345678909 go to CPF as well; filled to 02345678909 they still fail, since the first
// check digit would have to be 9 and is 0. Left unfilled, or with 15 digits, the length is wrong
// for both kinds and a further alert under the joined ID C02-C02a is added. An empty number goes
// to CNPJ, and the two flags decide between fourteen zeros, an empty tag and nothing.
TEST(TGeradorWCampoCNPJCPF, ChoosesByLength) {
  struct Caso {
    const char* numero;
    bool obrigatorio, zeros;
    std::string xml;
    std::vector<std::string> alertas;
  } casos[] = {
      {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
      {"123.456.789-09", true, true, "<CPF>12345678909</CPF>", {}},
      {"2345678909", true, true, "<CPF>02345678909</CPF>", {"C02a/CPF Conteúdo inválido"}},
      {"2345678909", true, false, "<CPF>2345678909</CPF>",
       {"C02a/CPF Conteúdo inválido", "C02-C02a/CNPJ-CPF Conteúdo inválido"}},
      {"", true, true, "<CNPJ>00000000000000</CNPJ>", {"C02/CNPJ Conteúdo inválido"}},
      {"", false, true, "", {}},
      {"", true, false, "<CNPJ/>", {}},
      {"11222333000182", false, true, "<CNPJ>11222333000182</CNPJ>", {"C02/CNPJ Conteúdo inválido"}},
      {"112223330001810", true, true, "<CNPJ>112223330001810</CNPJ>",
       {"C02/CNPJ Tamanho maior que o máximo permitido [112223330001810]", "C02/CNPJ Conteúdo inválido",
        "C02-C02a/CNPJ-CPF Conteúdo inválido"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.numero);
    TGerador g;
    // ID and tag are kept in the alert here, since they tell which of the two fields, or the
    // joined pair, raised it.
    g.Opcoes.FormatoAlerta = "%ID%/%TAG% %MSG%";
    g.wCampoCNPJCPF("C02", "C02a", c.numero, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
    // The other argument order gives the same.
    TGerador h;
    // A second writer with the same alert format, so that the swapped arguments are the only
    // difference between the two results.
    h.Opcoes.FormatoAlerta = g.Opcoes.FormatoAlerta;
    h.wCampoCNPJCPF("C02", "C02a", c.zeros, c.obrigatorio, c.numero);
    EXPECT_EQ(h.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(h.ListaDeAlertas, c.alertas);
  }
}

// The country code decides whether the number is used. With 1058 it is written and checked, so the
// wrong last digit of 11222333000182 raises an alert. With 4235 the text 123 gives an empty CNPJ
// element and no alert. An empty CPF that is not required writes nothing but still raises its
// alert. The second call passes flag and country in the other order.
TEST(TGeradorWCampoCNPJ, ByCountry) {
  TGerador g;
  g.Opcoes.FormatoAlerta = "%TAG%(%DESCRICAO%) %MSG%";
  g.wCampoCNPJ("E02", "11.222.333/0001-81", 1058, true);
  g.wCampoCNPJ("E02", "11222333000182", true, 1058);
  g.wCampoCNPJ("E02", "123", 4235, true);
  g.wCampoCPF("E03", "123.456.789-09", 1058, false);
  g.wCampoCPF("E03", "", 1058, false);
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<CNPJ>11222333000181</CNPJ><CNPJ>11222333000182</CNPJ><CNPJ/><CPF>12345678909</CPF>");
  EXPECT_EQ(g.ListaDeAlertas, (std::vector<std::string>{"CNPJ(CNPJ(MF)) Conteúdo inválido", "CPF(CPF) Conteúdo inválido"}));
}

TEST(TGeradorWCampo, HostileTextNeverBreaksTheXml) {
  // Each text attacks well-formedness in its own way: markup characters, control characters, bytes
  // that are not UTF-8 (\xC3 needs a continuation byte and \x28 is none), references to forbidden
  // characters, and U+FFFE, which XML 1.0 does not allow. The literal is split before "end"
  // because a hex escape takes every hex digit that follows, and the e would become part of \x1F.
  const std::string hostis[] = {
      "A & B", "<script>x</script>", "]]><x/>", "\"'\"'", "ctrl\x01\x02\x1F" "end", "tab\there",
      "bad utf8 \xC3\x28 \xFF", "&amp;lt; &#x0; &#1;", "emoji 😀 ok", "\xEF\xBF\xBE nonchar",
  };
  for (bool retirarAcentos : {true, false}) {
    TGerador g;
    g.Opcoes.RetirarAcentos = retirarAcentos;
    // The enclosing group supplies the single root element a document must have. Ten xProd
    // siblings alone would be rejected whatever their content.
    g.wGrupo("doc");
    for (const auto& h : hostis) g.wCampo(tcStr, "", "xProd", 0, 999, 1, h);
    g.wGrupo("/doc");
    SCOPED_TRACE(g.ArquivoFormatoXML);
    // No recovery option is passed, so libxml2 returns null for text that is not well formed
    // instead of a repaired tree. The other options silence its messages and keep it off the
    // network.
    xmlDocPtr doc = xmlReadMemory(g.ArquivoFormatoXML.data(), static_cast<int>(g.ArquivoFormatoXML.size()),
                                  "x.xml", "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr);
    // Reached after a failed expectation too; xmlFreeDoc accepts null.
    xmlFreeDoc(doc);
  }
}

TEST(TGeradorTXT, FillsOnlyTheLatestRecordOfAGroup) {
  TGerador g;
  // A layout line is the group ID in angle brackets followed by the record, where a field name
  // ending in \xC2\xA8 (the UTF-8 form of U+00A8) marks the place of a value.
  g.LayoutArquivoTXT = {"<A01>A|versao\xC2\xA8|Id\xC2\xA8|", "<H01>H|nItem\xC2\xA8|infAdProd\xC2\xA8|",
                        "<I01>I|cProd\xC2\xA8|xProd\xC2\xA8|"};
  g.wGrupo("infNFe versao=\"4.00\"", "A01");
  // H01 and I01 occur twice, so for the second item the same field names exist in two records. P2
  // has to land in the newer one and leave P1 alone.
  for (int i = 1; i <= 2; ++i) {
    g.wGrupo("det nItem=\"" + std::to_string(i) + "\"", "H01");
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "P" + std::to_string(i));
    g.wGrupo("/prod", "");
    g.wGrupo("/det", "");
  }
  // Runs after the last group. In the text compared below, places that never got a value, such as
  // Id and xProd, are empty between their bars and no marker is left.
  g.gtAjustarRegistros("NFe1");
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "A|4.00||\r\n"
            "H|1||\r\n"
            "I|P1||\r\n"
            "H|2||\r\n"
            "I|P2||\r\n");
}

TEST(TGeradorSalvarArquivo, WritesUtf8XmlAndWindows1252Txt) {
  testsupport::TempDir dir;
  TGerador g;
  g.ArquivoFormatoXML = "<a>Ação</a>";
  g.ArquivoFormatoTXT = "Ação";
  // Leaving out the format saves the XML text. Both files end with a line break that the fields
  // themselves do not contain.
  EXPECT_TRUE(g.SalvarArquivo((dir / "a.xml").string()));
  EXPECT_TRUE(g.SalvarArquivo((dir / "a.txt").string(), TdfFormatoGravacao::fgTXT));
  EXPECT_EQ(testsupport::ReadFile(dir / "a.xml"), "<a>Ação</a>\r\n");
  // In Windows-1252 ç and ã are the single bytes E7 and E3, so this comparison fails if the UTF-8
  // text is written through unconverted.
  EXPECT_EQ(testsupport::ReadFile(dir / "a.txt"), "A\xE7\xE3o\r\n");
  // Saving does not create a missing folder, and the failure arrives as an exception rather than
  // as a false result.
  EXPECT_THROW(g.SalvarArquivo((dir / "missing" / "a.xml").string()), platform::rtl::Exception);
}

}  // namespace
}  // namespace edoc::frame
