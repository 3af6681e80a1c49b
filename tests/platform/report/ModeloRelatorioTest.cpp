// Report templates: bands bound to datasets by name, texts with field and variable references and their
// formats, visibility, the before-print callback, pages appended and given new margins, the PDF's
// information, and templates that do not load (with their line) or hold a script.
#include "platform/report/ModeloRelatorio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "tests/support/Artifacts.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::report;
using platform::data::TClientDataSet;
using platform::data::TFieldType;
namespace fs = std::filesystem;

// Adds one field definition, which must happen before CreateDataSet. The size is given for strings
// only; numbers and dates leave it at 0.
void Campo(TClientDataSet& ds, const std::string& nome, TFieldType tipo, int tamanho = 0) {
  platform::data::TFieldDef d;
  d.name = nome;
  d.type = tipo;
  d.size = tamanho;
  ds.AddFieldDef(d);
}

// Items: code, description, quantity, price, date.
struct Itens {
  TClientDataSet ds;
  Itens() {
    Campo(ds, "Codigo", TFieldType::ftString, 10);
    Campo(ds, "Descricao", TFieldType::ftString, 60);
    Campo(ds, "Quantidade", TFieldType::ftFloat);
    Campo(ds, "Preco", TFieldType::ftFloat);
    Campo(ds, "Data", TFieldType::ftDateTime);
    Campo(ds, "Obs", TFieldType::ftString, 60);
    ds.CreateDataSet();
  }
  void Adicionar(const std::string& codigo, const std::string& descricao, double qtd, double preco,
                 const std::string& obs = "") {
    ds.Append();
    ds.FieldByName("Codigo").SetAsString(codigo);
    ds.FieldByName("Descricao").SetAsString(descricao);
    ds.FieldByName("Quantidade").SetAsFloat(qtd);
    ds.FieldByName("Preco").SetAsFloat(preco);
    // The whole part counts days and the fraction is the part of the day, so .5 is noon.
    ds.FieldByName("Data").SetAsDateTime(45383.5);  // 01/04/2024 12:00:00
    // Without a note the field is left unset, which is what the visivelSe condition of the child
    // band reacts to.
    if (!obs.empty()) ds.FieldByName("Obs").SetAsString(obs);
    ds.Post();
  }
};

// The bands are deliberately not in printing order: the footer comes first here and last on the
// page. Inside a quoted value '' stands for one quote, and in a memo [[ stands for a literal
// bracket. A child band must follow the band named in its "de" attribute.
const char* const kModelo = R"(<?xml version="1.0" encoding="UTF-8"?>
<relatorio>
  <variavel nome="Loja" valor="'Padaria d''Oeste'"/>
  <variavel nome="Via" valor="1"/>
  <pagina largura="80" altura="297" esquerda="2" topo="3" direita="2" base="2" continua="sim"/>
  <banda nome="Rodape1" tipo="rodape" altura="5">
    <memo nome="MemoRodape">FIM [Via]</memo>
  </banda>
  <banda nome="Titulo1" tipo="titulo" altura="5" esticar="sim">
    <memo nome="MemoTitulo" largura="76" alinhamento="centro" negrito="sim">
      [Loja]
      Preços em [[R$]
    </memo>
  </banda>
  <banda nome="Itens1" tipo="dados" dados="Itens" altura="4" esticar="sim">
    <memo nome="MemoItem" largura="36">[Itens.Codigo] [Itens.Descricao]</memo>
    <memo nome="MemoValor" esquerda="36" largura="40" alinhamento="direita">[Itens.Quantidade#n3] x [Itens.Preco#moeda]</memo>
  </banda>
  <banda nome="Obs1" tipo="filha" de="Itens1" altura="4" visivelSe="Itens.Obs">
    <memo nome="MemoObs" largura="76">Obs: [Itens.Obs]</memo>
  </banda>
  <banda nome="Sumario1" tipo="sumario" altura="4" esticar="sim">
    <linha nome="Linha1" largura="76" estilo="pontilhado"/>
    <memo nome="MemoData" topo="1" largura="76">[Itens.Data#data] [Itens.Data#hora] [Itens.Data] [Itens.Preco]</memo>
    <memo nome="MemoOculto" topo="5" largura="76" visivel="nao">NUNCA</memo>
  </banda>
</relatorio>
)";

TEST(ModeloRelatorio, BandasDeDadosPorNomeTextosComReferenciasFormatosEVisibilidade) {
  Itens itens;
  itens.Adicionar("001", "PÃO FRANCÊS", 1.5, 12.9);
  itens.Adicionar("002", "CAFÉ", 1234, 1234.5, "moído na hora");
  // The numbers bring out the formats: 1234 needs a thousands separator and becomes 1.234,000 with
  // #n3, while 0.5 becomes 0,50 with #moeda and plain 0,5 without a format.
  itens.Adicionar("003", "LEITE", 2, 0.5);
  TModeloRelatorio m;
  m.CarregarTexto(kModelo);
  m.AdicionarConjunto("ITENS", itens.ds);  // names without regard to case
  // Replaces the value 1 declared in the template, so the footer reads FIM 2.
  m.DefinirVariavel("via", "2");
  ASSERT_TRUE(m.Preparar());
  ASSERT_EQ(m.Paginas().size(), 1u);
  const std::string texto = TextoPaginas(m.Paginas());
  // Title, each item with its child only when it has a note, summary, footer; the last row's values
  // in the summary; the hidden memo left out.
  const std::vector<std::string> esperado{"Padaria d'Oeste",
                                          "Preços em [R$]",
                                          "001 PÃO FRANCÊS",
                                          "1,500 x 12,90",
                                          "002 CAFÉ",
                                          "1.234,000 x 1.234,50",
                                          "Obs: moído na hora",
                                          "003 LEITE",
                                          "2,000 x 0,50",
                                          "01/04/2024 12:00:00 01/04/2024 12:00:00 0,5",
                                          "FIM 2"};
  std::string junto;
  for (const auto& e : esperado) junto += e + "\n";
  // The whole text is compared, so the order of the bands and the absence of NUNCA are checked as
  // well.
  EXPECT_EQ(texto, junto);
  // This is what a child band printed for an item without a note would leave behind.
  EXPECT_EQ(texto.find("Obs: \n"), std::string::npos);
  EXPECT_EQ(m.Relatorio()->MargemSuperior, 3);

  // A second print follows the rows as they are now; an empty dataset prints no data band.
  itens.ds.EmptyDataSet();
  // Called without an argument, Preparar starts over and does not add to the earlier pages.
  ASSERT_TRUE(m.Preparar());
  const std::string vazio = TextoPaginas(m.Paginas());
  // Each item row printed before held a 0 in its code, as did the dates in the summary, so a
  // single leftover value would show here.
  EXPECT_EQ(vazio.find("0"), std::string::npos) << vazio;
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the title.
  EXPECT_EQ(vazio.rfind("Padaria d'Oeste\nPreços em [R$]\n", 0), 0u) << vazio;
  EXPECT_NE(vazio.find("FIM 2"), std::string::npos) << vazio;
}

TEST(ModeloRelatorio, AntesDeImprimirCadaObjetoPodeEsconderOuPintar) {
  Itens itens;
  itens.Adicionar("001", "A", 1, 1);
  itens.Adicionar("002", "B", 1, 1);
  // Items 3 and 4 carry notes so that the missing child band can be put down to its hidden parent
  // and not to an empty field.
  itens.Adicionar("003", "C", 1, 1, "sem a banda mãe");
  itens.Adicionar("004", "D", 1, 1, "também");
  TModeloRelatorio m;
  m.CarregarTexto(kModelo);
  m.AdicionarConjunto("Itens", itens.ds);
  std::map<std::string, int> chamadas;
  // Counts the calls for each object and changes visibility while the report is being prepared.
  // The dataset stands on the row being printed, so RecNo tells which item the call is for.
  m.OnBeforePrint = [&](TControle& c) {
    ++chamadas[c.Nome()];
    // The second item's value is hidden; from the third item on, the item band (its child goes with
    // it: an invisible band is not asked again); the footer band as a whole.
    if (c.Nome() == "MemoValor") c.Visible = itens.ds.RecNo() != 2;
    if (c.Nome() == "Itens1") c.Visible = itens.ds.RecNo() != 3;
    // The title prints before the footer, so hiding the footer from here still takes effect. The
    // lower-case name shows that Procurar ignores case.
    if (c.Nome() == "Titulo1") m.Procurar("rodape1")->Visible = false;
  };
  ASSERT_TRUE(m.Preparar());
  const std::string texto = TextoPaginas(m.Paginas());
  // The summary's date comes straight after 002 B, which proves that the value of item 2 and all
  // of items 3 and 4 were left out.
  EXPECT_NE(texto.find("001 A\n1,000 x 1,00\n002 B\n01/04/2024"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("Obs:"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("FIM"), std::string::npos);
  // Asked for items 1, 2 and 3. The third call hides the band, so item 4 brings no fourth call.
  EXPECT_EQ(chamadas["Itens1"], 3);
  // The memos of a band are asked only once the band itself stays visible, which leaves items 1
  // and 2.
  EXPECT_EQ(chamadas["MemoItem"], 2);
  EXPECT_EQ(chamadas["MemoValor"], 2);  // asked again once hidden
  // Items 1 and 2 have no note, so the callback is asked even where the visivelSe condition then
  // keeps the band off the page.
  EXPECT_EQ(chamadas["Obs1"], 2);       // not after the hidden band
  EXPECT_EQ(chamadas["Titulo1"], 1);
  EXPECT_EQ(chamadas.count("MemoOculto"), 0u);  // invisible in the template: never asked
  // The title's callback had already hidden the footer, so its own turn never came.
  EXPECT_EQ(chamadas.count("Rodape1"), 0u);
  EXPECT_EQ(m.Procurar("NaoExiste"), nullptr);
  EXPECT_NE(dynamic_cast<TDesenho*>(m.Procurar("Linha1")), nullptr);
}

TEST(ModeloRelatorio, PaginasAcrescentadasMargensNovasEInformacoesDoPDF) {
  Itens itens;
  itens.Adicionar("001", "A", 1, 1);
  TModeloRelatorio m;
  m.CarregarTexto(kModelo);
  m.AdicionarConjunto("Itens", itens.ds);
  ASSERT_TRUE(m.Preparar());
  // With false the pages already prepared are kept and the new ones follow them, giving one page
  // from each call.
  ASSERT_TRUE(m.Preparar(false));
  ASSERT_EQ(m.Paginas().size(), 2u);
  // Taken before the margins change, since AlterarMargens moves the page's operations in place.
  const double x = m.Paginas()[1].Operacoes.front().X, y = m.Paginas()[1].Operacoes.front().Y;
  const double altura = m.Paginas()[1].AlturaMm;
  // 0 keeps a margin; 5 on the left and top moves what the page holds by 3 and 2 mm.
  AlterarMargens(m.Paginas()[1], 5, 5, 0, 0);
  // The template's left margin is 2 mm and its top margin 3 mm, so setting both to 5 moves the
  // content by 3 and 2 mm. Positions are in pixels, hence the factor.
  EXPECT_NEAR(m.Paginas()[1].Operacoes.front().X - x, 3 * kPixelsPorMilimetro, 1e-6);
  EXPECT_NEAR(m.Paginas()[1].Operacoes.front().Y - y, 2 * kPixelsPorMilimetro, 1e-6);
  // The page grows by the 2 mm added at the top; the bottom margin was passed as 0 and stays as it
  // was.
  EXPECT_NEAR(m.Paginas()[1].AlturaMm - altura, 2, 1e-6);
  EXPECT_EQ(m.Paginas()[1].MargemDireita, 2);

  testsupport::TempDir dir;
  TFiltroPDF pdf;
  pdf.FileName = (dir / "modelo.pdf").string();
  pdf.Title = "Nota Fiscal Eletrônica";
  pdf.Subject = "Exportando (DANFE) para PDF";
  pdf.Keywords = "NFC-e";
  pdf.Author = "Lumivendo-e";
  pdf.Creator = "Lumivendo-e criador";
  pdf.Producer = "Lumivendo-e produtor";
  m.Exportar(pdf);
  // The file is read back with an independent tool, so pdfinfo must be installed, and pdftotext
  // for the check further down.
  const auto info = testsupport::RunProgram({"pdfinfo", pdf.FileName});
  ASSERT_EQ(info.status, 0) << info.output;
  // The spacing follows pdfinfo's column layout. The line break after the author makes sure that
  // nothing follows the name, and two pages show that the appended one was exported too.
  for (const char* linha :
       {"Title:           Nota Fiscal Eletrônica", "Subject:         Exportando (DANFE) para PDF",
        "Keywords:        NFC-e", "Author:          Lumivendo-e\n", "Creator:         Lumivendo-e criador",
        "Producer:        Lumivendo-e produtor", "Pages:           2"})
    EXPECT_NE(info.output.find(linha), std::string::npos) << linha << "\n" << info.output;
  const auto texto = testsupport::RunProgram({"pdftotext", "-raw", pdf.FileName, "-"});
  EXPECT_NE(texto.output.find("001 A"), std::string::npos) << texto.output;
  // Keeps a copy outside the temporary directory for looking at later; overwriting lets the test
  // run again over an earlier copy.
  fs::copy_file(pdf.FileName, testsupport::ArtifactDir("platform_report") / "modelo.pdf",
                fs::copy_options::overwrite_existing);
}

TEST(ModeloRelatorio, ArquivoOuTextoEUmModeloQueNaoCarregaDeixaOAnterior) {
  testsupport::TempDir dir;
  const fs::path arquivo = dir / "Modelo.FR3";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is loaded below.
  std::ofstream(arquivo) << R"(<relatorio><banda nome="T" tipo="titulo" altura="4"><memo>DO ARQUIVO</memo></banda></relatorio>)";
  TModeloRelatorio m;
  // A missing file is reported by returning false, not by an exception, and with no template
  // loaded Preparar returns false as well.
  EXPECT_FALSE(m.CarregarArquivo((dir / "falta.fr3").string()));
  EXPECT_FALSE(m.Carregado());
  EXPECT_FALSE(m.Preparar());
  ASSERT_TRUE(m.CarregarArquivo(arquivo.string()));
  EXPECT_EQ(m.FileName, arquivo.string());
  // The failed load must leave the template from the file in place, which the next print confirms.
  EXPECT_THROW(m.CarregarTexto("<relatorio><script>ShowMessage('x')</script></relatorio>"), platform::rtl::Exception);
  ASSERT_TRUE(m.Preparar());
  EXPECT_EQ(TextoPaginas(m.Paginas()), "DO ARQUIVO\n");
  m.CarregarTexto(R"(<relatorio><banda nome="T" tipo="titulo" altura="4"><memo>DO TEXTO</memo></banda></relatorio>)");
  // A template loaded from text has no file, so the name of the earlier one must not linger.
  EXPECT_EQ(m.FileName, "");
  ASSERT_TRUE(m.Preparar());
  EXPECT_EQ(TextoPaginas(m.Paginas()), "DO TEXTO\n");
}

TEST(ModeloRelatorio, ModelosInvalidosFalhamComSuaLinha) {
  const struct {
    const char* modelo;
    const char* mensagem;
  } casos[] = {
      {"<relatorio>\n<script>begin end.</script>\n</relatorio>", "(linha 2): scripts não são aceitos"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\">\n<memo>x</memo>\n<script/>\n</banda></relatorio>",
       "(linha 4): scripts não são aceitos"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\" OnBeforePrint=\"B1\"/></relatorio>",
       "(linha 2): atributo \"OnBeforePrint\" desconhecido em <banda>"},
      {"<relatorio>\n\n<banda nome=\"B\" tipo=\"titulo\"><memo>[Itens.Preco#moeda2]</memo></banda></relatorio>",
       "(linha 3): formato \"moeda2\" desconhecido"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\"><memo>[Desconhecida]</memo></banda></relatorio>",
       "(linha 2): variável \"Desconhecida\" não declarada"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\"><memo>[Itens.Preco + 1]</memo></banda></relatorio>",
       "(linha 2): referência \"Itens.Preco + 1\" inválida"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\"><memo>aberto [Itens.Preco</memo></banda></relatorio>",
       "(linha 2): \"[\" sem \"]\""},
      {"<relatorio>\n<banda nome=\"C\" tipo=\"filha\" de=\"P\"/>\n<banda nome=\"P\" tipo=\"titulo\"/></relatorio>",
       "(linha 2): banda \"P\" de \"C\" não existe antes dela"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"grupo\"/></relatorio>", "(linha 2): tipo de banda \"grupo\" desconhecido"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\"/>\n<banda nome=\"b\" tipo=\"sumario\"/></relatorio>",
       "(linha 3): nome \"b\" repetido"},
      {"<relatorio>\n<variavel nome=\"V\" valor=\"Now()\"/></relatorio>", "(linha 2): expressão \"Now()\" inválida"},
      {"<relatorio>\n<pagina largura=\"oitenta\"/></relatorio>", "(linha 2): valor \"oitenta\" de \"largura\""},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\" esticar=\"true\"/></relatorio>", "deve ser \"sim\" ou \"nao\""},
      {"<!DOCTYPE r [<!ENTITY a \"aaaa\">]>\n<relatorio/>", "declarações de documento não são aceitas"},
      {"<relatorio>\n<banda nome=\"B\" tipo=\"titulo\">\n</relatorio>", "(linha 3)"},
      {"<report/>", "(linha 1): o elemento raiz deve ser <relatorio>"},
      {"", "(linha 1)"},
  };
  for (const auto& c : casos) {
    TModeloRelatorio m;
    try {
      m.CarregarTexto(c.modelo);
      // Reached only when the load did not throw, so a template accepted by mistake is reported
      // along with its text.
      ADD_FAILURE() << "loaded: " << c.modelo;
    } catch (const platform::rtl::Exception& e) {
      EXPECT_NE(e.Message().find("Modelo de relatório inválido"), std::string::npos) << e.Message();
      // Only a part of the message is compared, because the general text checked above is in it
      // too.
      EXPECT_NE(e.Message().find(c.mensagem), std::string::npos) << c.modelo << "\n-> " << e.Message();
    }
    // A failed first load must leave the object with no template, not with a half-read one.
    EXPECT_FALSE(m.Carregado());
  }
}

TEST(ModeloRelatorio, ReferenciasAConjuntosOuCamposQueNaoExistemFalhamAoPreparar) {
  Itens itens;
  itens.Adicionar("001", "A", 1, 1);
  TModeloRelatorio m;
  // Loading succeeds although no dataset named Itens is known yet: dataset and field names are
  // looked up only by Preparar.
  m.CarregarTexto(kModelo);
  EXPECT_THROW(
      {
        try {
          m.Preparar();
        } catch (const platform::rtl::Exception& e) {
          EXPECT_EQ(e.Message(), "Conjunto de dados \"Itens\" não encontrado no relatório");
          // Thrown again so that the outer check sees the exception too; this way both its type
          // and its exact text are tested.
          throw;
        }
      },
      platform::rtl::Exception);
  // This dataset has Codigo but lacks the other fields, so the error names Descricao, the next
  // reference in the item memo.
  TClientDataSet outro;
  Campo(outro, "Codigo", TFieldType::ftString, 10);
  outro.CreateDataSet();
  // One row gives the data band a record to print.
  outro.Append();
  outro.Post();
  m.AdicionarConjunto("Itens", outro);
  try {
    m.Preparar();
    ADD_FAILURE() << "prepared";
  } catch (const platform::rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Campo \"Descricao\" não encontrado em \"Itens\"");
  }
  // Arithmetic is refused as a variable's value here too, as it is inside a memo reference.
  EXPECT_THROW(m.DefinirVariavel("Via", "Via + 1"), platform::rtl::Exception);
}

}  // namespace
