// The XML field reader: groups by level and occurrence, leaves by kind, attributes, and the
// writer's output read back.
#include "edoc/frame/TLeitor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TGerador.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace edoc::frame {
namespace {

namespace rtl = platform::rtl;
using enum TdfTipoCampo;

// A small document that gathers the awkward forms: both kinds of quotes, a decimal comma beside a
// decimal point, a self-closing leaf, an empty CNPJ before a filled CPF, an escaped ampersand and
// a leaf with an attribute. Its three det groups tell occurrences apart.
const char* const kNota =
    "<?xml version=\"1.0\"?><NFe xmlns=\"x\"><infNFe versao=\"4.00\" Id='NFe123'>"
    "<ide><cUF>35</cUF><nNF>-5</nNF><dhEmi>2021-03-15T10:20:30-03:00</dhEmi></ide>"
    "<det nItem=\"1\"><prod><cProd>A</cProd><vProd>1.50</vProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>B</cProd><vProd>2,25</vProd></prod></det>"
    "<det nItem=\"3\"><prod><cProd>C &amp; D</cProd><xPed/></prod></det>"
    "<emit><CNPJ></CNPJ><CPF>12345678909</CPF><xNome attr=\"1\">Loja</xNome></emit>"
    "</infNFe></NFe>";

// Level 1 cuts from the whole text, and a deeper level from what the level above holds. The calls
// therefore have to go from the outside in: prod at level 3 is the one inside the det cut last at
// level 2.
TEST(TLeitorRExtrai, GroupsByLevelAndOccurrence) {
  TLeitor l;
  l.Arquivo = kNota;
  EXPECT_NE(l.rExtrai(1, "infNFe"), "");
  // Occurrences count from 1, and the group comes back with its own opening and closing tags.
  EXPECT_EQ(l.rExtrai(2, "det", "", 3), "<det nItem=\"3\"><prod><cProd>C &amp; D</cProd><xPed/></prod></det>");
  EXPECT_EQ(l.Grupo, l.Nivel[2]);
  EXPECT_EQ(l.rExtrai(3, "prod"), "<prod><cProd>C &amp; D</cProd><xPed/></prod>");
  // rCampo reads from the group cut last and resolves entities, while the group text itself keeps
  // &amp; as it stands.
  EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "C & D");
  // The other argument order: the occurrence before the end tag.
  EXPECT_EQ(l.rExtrai(2, "det", 2), "<det nItem=\"2\"><prod><cProd>B</cProd><vProd>2,25</vProd></prod></det>");
  // This is still the prod of item 3 although level 2 now holds item 2, so code that moves to
  // another item has to cut the inner levels again before it reads them.
  EXPECT_EQ(l.Nivel[3], "<prod><cProd>C &amp; D</cProd><xPed/></prod>");  // deeper slots stay
  // No such group: empty result and group, the slot unchanged.
  EXPECT_EQ(l.rExtrai(2, "det", "", 4), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_NE(l.Nivel[2], "");
  EXPECT_EQ(l.rExtrai(2, "transp"), "");
  // A level beyond those in use gives an empty result instead of an exception.
  EXPECT_EQ(l.rExtrai(12, "det"), "");
}

// The group is the whole infNFe, so a tag that occurs several times gives its first occurrence:
// cProd is A and vProd is 1.50. An absent tag yields the zero of its kind, not an error.
TEST(TLeitorRCampo, LeavesByKind) {
  TLeitor l;
  l.Arquivo = kNota;
  l.rExtrai(1, "infNFe");
  EXPECT_EQ(l.rCampo(tcInt, "CUF").AsInteger(), 35);   // tag case does not matter
  EXPECT_EQ(l.rCampo(tcInt, "nNF").AsInteger(), -5);   // the sign is kept
  EXPECT_EQ(l.rCampo(tcInt, "absent").AsInteger(), 0);
  // The offset -03:00 at the end of dhEmi is not applied; the reader returns the clock time as
  // written.
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", l.rCampo(tcDatHor, "dhEmi").AsDateTime()),
            "2021-03-15 10:20:30");
  EXPECT_EQ(l.rCampo(tcDatHor, "absent").AsDateTime(), 0);
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").AsCurrency(), platform::rtl::Currency::FromRaw(15000));
  EXPECT_EQ(l.rCampo(tcStr, "xPed").AsString(), "");   // self-closing
  EXPECT_EQ(l.rCampo(tcStr, "xNome").AsString(), "Loja");  // leaf with attributes
  // The CNPJ element is there but empty, so the number comes from the CPF.
  EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
  // Stop tag: a tag before it is read, one after it is not.
  EXPECT_EQ(l.rCampo(tcStr, "cUF", "emit").AsString(), "35");
  EXPECT_EQ(l.rCampo(tcStr, "CPF", "emit").AsString(), "");
  Variant v;
  l.rCampo(tcStr, "cProd", v);
  EXPECT_EQ(v.AsString(), "A");
  // The kind read decides the type held in the Variant: two decimals give a currency, which stores
  // 1.50 exactly as 15000 ten-thousandths.
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").VarType(), Variant::Tipo::vtCurrency);
  l.rExtrai(2, "det", "", 2);
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").AsCurrency(), platform::rtl::Currency::FromRaw(22500));  // decimal comma
  EXPECT_EQ(l.rCampo(tcDe6, "vProd").AsFloat(), 2.25);
}

// Dates come with dashes, with slashes or as bare digits, joined to the time by a T, a blank or
// nothing. Missing seconds count as 0. A time without a date falls on 1899-12-30, day zero of this
// date type, which is why the expected texts spell out the date as well.
TEST(TLeitorRCampo, DateFormsAndUnreadableKinds) {
  struct Caso {
    TdfTipoCampo tipo;
    const char* texto;
    const char* esperado;
  } casos[] = {
      {tcDat, "2021-03-15", "2021-03-15 00:00:00"},
      {tcDatHor, "15/03/2021T10:20:30", "2021-03-15 10:20:30"},
      {tcDatHor, "15/03/2021 10:20:30", "2021-03-15 10:20:30"},
      {tcDatHor, "15/03/202110:20:30", "2021-03-15 10:20:30"},
      {tcDatHor, "2021-03-15T10:20", "2021-03-15 10:20:00"},
      {tcHor, "10:20:30", "1899-12-30 10:20:30"},
      {tcDatCFe, "20210315", "2021-03-15 00:00:00"},
      {tcHorCFe, "102030", "1899-12-30 10:20:30"},
      {tcDatVcto, "15/03/2021", "2021-03-15 00:00:00"},
      {tcDatHorCFe, "20210315102030", "2021-03-15 10:20:30"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor l;
    // Setting Grupo directly is enough for rCampo; neither Arquivo nor an earlier rExtrai is
    // needed.
    l.Grupo = std::string("<d>") + c.texto + "</d>";
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", l.rCampo(c.tipo, "d").AsDateTime()), c.esperado);
  }
  TLeitor l;
  l.Grupo = "<d>2021-13-45</d><b>true</b>";
  // Month 13 raises the conversion error itself, whereas a kind the reader does not handle raises
  // EROReVIzException.
  EXPECT_THROW(l.rCampo(tcDat, "d"), rtl::EConvertError);
  EXPECT_RAISES(l.rCampo(tcBoolStr, "b"), EROReVIzException, "Tag <b> com conteúdo inválido. true");
  // The tag does not even exist here. The kind is refused all the same, and the message ends where
  // the content would stand.
  EXPECT_RAISES(l.rCampo(tcStrOrig, "x"), EROReVIzException, "Tag <x> com conteúdo inválido. ");
}

// Without a tag the first matching attribute in the group wins, so Id gives um. With "<b" the one
// in b is taken. The name may carry its equals sign, and blanks around the sign in the text do not
// matter. A missing attribute and an empty one both read as an empty text.
TEST(TLeitorRAtributo, QuotesAndPreferredTag) {
  TLeitor l;
  l.Grupo = "<a Id='um'><b Id=\"dois\" versao = \"4.00\"/><c x=\"A &amp; B\" e=\"\"/></a>";
  EXPECT_EQ(l.rAtributo("Id").AsString(), "um");
  EXPECT_EQ(l.rAtributo("Id", "<b").AsString(), "dois");
  EXPECT_EQ(l.rAtributo("Id=", "<b").AsString(), "dois");
  EXPECT_EQ(l.rAtributo("versao").AsString(), "4.00");
  EXPECT_EQ(l.rAtributo("x").AsString(), "A & B");
  EXPECT_EQ(l.rAtributo("e").AsString(), "");
  EXPECT_EQ(l.rAtributo("id").AsString(), "");  // letter case counts
  EXPECT_EQ(l.rAtributo(" ").AsString(), "");
  Variant v;
  l.rAtributo("Id", v);
  EXPECT_EQ(v.AsString(), "um");
  // Positions count from 1, so the last a of banana is at 6 and 0 is free to mean not found.
  EXPECT_EQ(TLeitor::PosLast("a", "banana"), 6);
  EXPECT_EQ(TLeitor::PosLast("x", "banana"), 0);
}

// The four files hold the same text in different bytes and must load as the same UTF-8 string,
// without the mark. In the file without a mark, E7 followed by E3 cannot be UTF-8, which leaves
// Windows-1252. The UTF-16 bytes need the explicit length 24, 2 for the mark and 2 for each of 11
// characters, because a plain C string would end at the first zero byte.
TEST(TLeitorCarregarArquivo, DecodesByMarkOrContent) {
  testsupport::TempDir dir;
  struct Caso {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"utf8.xml", "<a>Ação</a>"},
      {"bom.xml", "\xEF\xBB\xBF<a>Ação</a>"},
      {"cp1252.xml", "<a>A\xE7\xE3o</a>"},
      {"utf16.xml", std::string("\xFF\xFE<\0a\0>\0A\0\xE7\0\xE3\0o\0<\0/\0a\0>\0", 24)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testsupport::WriteFile(dir / c.nome, c.bytes);
    TLeitor l;
    EXPECT_TRUE(l.CarregarArquivo((dir / c.nome).string()));
    EXPECT_EQ(l.Arquivo, "<a>Ação</a>");
  }
  std::istringstream in("<b>1</b>");
  TLeitor l;
  EXPECT_TRUE(l.CarregarArquivo(in));
  EXPECT_EQ(l.Arquivo, "<b>1</b>");
  // A missing file raises an exception; callers do not learn of it through a false result.
  EXPECT_THROW(l.CarregarArquivo((dir / "missing.xml").string()), EROReVIzException);
}

TEST(TLeitor, ReadsBackWhatTheWriterWrote) {
  TGerador g;
  // With accent removal on, Feijão would be stored as Feijao and could not come back equal.
  g.Opcoes.RetirarAcentos = false;
  const double quando = rtl::EncodeDate(2021, 3, 15) + rtl::EncodeTime(23, 59, 58, 0);
  g.wGrupo("doc versao=\"1.00\"");
  g.wGrupo("item nItem=\"1\"");
  g.wCampo(tcStr, "", "xProd", 1, 120, 1, "Arroz & Feijão <tipo \"1\"> 'bom'");
  g.wCampo(tcInt, "", "qItens", 1, 9, 1, 123456);
  // Raw 123456700 is 12345.67, which two decimals hold without loss, so the amount read back can
  // be compared for equality.
  g.wCampo(tcDe2, "", "vProd", 1, 15, 1, platform::rtl::Currency::FromRaw(123456700));
  // The smallest amount that ten decimals can show. Losing one place would turn it into zero.
  g.wCampo(tcDe10, "", "vUnit", 1, 21, 1, 0.0000000001);
  g.wCampo(tcDatHor, "", "dhEmi", 19, 19, 1, Variant::Data(quando));
  g.wCampo(tcEsp, "", "cEAN", 13, 13, 1, "7891000315507");
  g.wGrupo("/item");
  g.wGrupo("item nItem=\"2\"");
  g.wCampo(tcStr, "", "xProd", 1, 120, 1, "Segundo");
  g.wGrupo("/item");
  g.wGrupo("/doc");
  // Stops here if any value broke its limits, since reading back would then say nothing about
  // valid fields.
  ASSERT_TRUE(g.ListaDeAlertas.empty());

  TLeitor l;
  l.Arquivo = g.ArquivoFormatoXML;
  // The levels repeat the nesting used for writing: doc at 1, item at 2. Each rAtributo call below
  // reads from the group cut just before it.
  l.rExtrai(1, "doc");
  EXPECT_EQ(l.rAtributo("versao").AsString(), "1.00");
  l.rExtrai(2, "item");
  EXPECT_EQ(l.rAtributo("nItem").AsString(), "1");
  EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "Arroz & Feijão <tipo \"1\"> 'bom'");
  EXPECT_EQ(l.rCampo(tcInt, "qItens").AsInteger(), 123456);
  EXPECT_EQ(l.rCampo(tcDe2, "vProd").AsCurrency(), platform::rtl::Currency::FromRaw(123456700));
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe10, "vUnit").AsFloat(), 0.0000000001);
  EXPECT_EQ(l.rCampo(tcDatHor, "dhEmi").AsDateTime(), quando);
  EXPECT_EQ(l.rCampo(tcEsp, "cEAN").AsString(), "7891000315507");
  l.rExtrai(2, "item", "", 2);
  EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "Segundo");
}

// A list read item after item goes on from the item before; whatever the order of the calls and
// whatever happens to the text between them, each item is the one a fresh reader cuts out.
TEST(TLeitorRExtrai, ListsReadInAnyOrderGiveTheItemsAFreshReaderGives) {
  std::string lista = "<ret><cStat>104</cStat>";
  // Every seventh item has a second n inside obs, after its own. The items thus differ in length,
  // and a read of n has to stop at the first one.
  for (int i = 1; i <= 1600; ++i)
    lista += "<prot><n>" + std::to_string(i) + "</n>" + (i % 7 ? "" : "<obs><n>x</n></obs>") + "</prot>";
  lista += "</ret>";
  // Much shorter than the long list, so a place remembered from that list would lie beyond the end
  // of this text.
  const std::string curta = "<ret><prot><n>A</n></prot><prot><n>B</n></prot><prot><n>C</n></prot></ret>";
  // Closings with a prefix-like ending ("</prot:x>") count as closings too.
  const std::string prefixos = "<ret><prot>1</prot:x><prot>2</prot><prot>3</prot:y></ret>";

  // Each step: the text, then the group "ret" at level 1 and item `item` of "prot" at level 2.
  struct Passo {
    // Held by reference, because the loop below tells the texts apart by address. A copy in each
    // step would look like a new text every time.
    const std::string& texto;
    int item;
  };
  std::vector<Passo> emOrdem;
  // Goes to 1601, one past the last item, to cover the step off the end of the list after a full
  // run.
  for (int i = 1; i <= 1601; ++i) emOrdem.push_back({lista, i});
  const struct {
    const char* nome;
    std::vector<Passo> passos;
  } casos[] = {
      {"1600 em ordem e um a mais", emOrdem},
      {"fora de ordem", {{lista, 5}, {lista, 3}, {lista, 4}, {lista, 1600}, {lista, 1601}, {lista, 2}}},
      {"repetido", {{lista, 2}, {lista, 2}, {lista, 3}}},
      {"outro texto no meio", {{lista, 1}, {lista, 2}, {curta, 3}, {curta, 2}, {lista, 3}, {lista, 4}}},
      {"fechamentos com prefixo", {{prefixos, 1}, {prefixos, 2}, {prefixos, 3}, {prefixos, 4}}},
  };
  // The reference answer: a reader made for one single call has no earlier item to go on from.
  auto fresco = [](const std::string& texto, int item) {
    TLeitor l;
    l.Arquivo = texto;
    l.rExtrai(1, "ret");
    return l.rExtrai(2, "prot", "", item);
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // These two readers live through all steps of a case, so whatever they remember between calls
    // takes part in the test.
    TLeitor porNivel, direto;
    const std::string* anterior = nullptr;
    for (const Passo& p : c.passos) {
      // The text is loaded only when it changes. Loading it before every step could wipe the
      // remembered place and leave the continuing path untested.
      if (anterior != &p.texto) {
        porNivel.Arquivo = p.texto;
        porNivel.rExtrai(1, "ret");
        direto.Arquivo = p.texto;
        anterior = &p.texto;
      }
      const std::string esperado = fresco(p.texto, p.item);
      ASSERT_EQ(porNivel.rExtrai(2, "prot", "", p.item), esperado) << "item " << p.item;
      // The same list cut straight from the whole text (level 1).
      ASSERT_EQ(direto.rExtrai(1, "prot", "", p.item), esperado) << "item " << p.item;
    }
  }
  // The items themselves, each with its own fields.
  TLeitor l;
  // So far the readers were only shown to agree with a fresh one. Here the content itself is
  // checked: item i must hold the number i, also where obs adds an n of its own.
  l.Arquivo = lista;
  for (int i = 1; i <= 1600; ++i) {
    l.rExtrai(1, "prot", "", i);
    ASSERT_EQ(l.rCampo(tcInt, "n").AsInteger(), i);
  }
}
}  // namespace
}  // namespace edoc::frame
