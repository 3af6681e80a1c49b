// Printing a DAV: the 48-column text through the printer picker to a port (compared with golden
// files byte for byte), the targets refused, the A4 report in its preview printed to a PDF and to a
// CUPS queue, and the state a print leaves.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/TfImpressoras.h"
#include "tests/sale/DavTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RunProgram.h"
#include "tests/support/CupsLocal.h"
#include "tests/support/Substitutos.h"
#include "tests/support/Visualizacao.h"

namespace saletest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

const char* const kSuite = "sale_dav";

std::string Le(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DavImpressaoTest : public DavTeste {
 protected:
  void SetUp() override {
    DavTeste::SetUp();
    relogio_ = std::make_unique<testsupport::FixedClock>(platform::rtl::EncodeDateTime(2026, 12, 24, 10, 30, 0, 0));
    foundation::TfPrincipal::Relogio = relogio_.get();
    uf::sModeloDav = "1";
    uf::sFonteDav = "";
    uf::sLinhasRodapeDav = "3";
    NovaSaida();
  }
  // The terminal's DAV port: a new file.
  void NovaSaida() {
    saida_ = dir_->Path() / ("dav-" + std::to_string(++n_) + ".txt");
    uf::sPortaImpressoraDav = "FILE:" + saida_.string();
  }
  void TearDown() override {
    foundation::TfPrincipal::Relogio = nullptr;
    DavTeste::TearDown();
  }
  // Answers the printer picker with the row of that address.
  static void Escolhe(const std::string& endereco) {
    test::AnswerNextModal([endereco](TForm& form) {
      auto& picker = dynamic_cast<sale::TfImpressoras&>(form);
      ASSERT_TRUE(picker.cdsImpr.Locate("TIM_ENDERECO", platform::data::Variant(endereco))) << endereco;
      picker.dbgImpressoras->SetFocus();
      test::PressKey(form, VK_RETURN);
    });
  }
  // A DAV with the items typed, numbered 39001 for the golden files.
  int DavComItens(const std::vector<std::string>& entradas) {
    int dav = NovoDav();
    for (const std::string& e : entradas) DigitaDav(e);
    Executa("update VENDAS set VEN_NUMDAV = 39001 where VEN_NUMERO = " + std::to_string(dav));
    sale::TfDavs::ReabreDav(dav);
    return dav;
  }
  std::string Imprime() {
    Escolhe("LOCAL");
    DigitaDav("26*");
    return fs::exists(saida_) ? Le(saida_) : "";
  }
  static std::string Golden(const std::string& nome) {
    return Le(fs::path(LV_SOURCE_DIR) / "tests" / "fixtures" / "dav" / nome);
  }

  std::unique_ptr<testsupport::FixedClock> relogio_;
  fs::path saida_;
  static inline int n_ = 0;
};

TEST_F(DavImpressaoTest, TextPrintsEqualTheGoldenFiles) {
  Produto("G39A", "PRO_DESCRICAO='ARROZ TIPO 1 PACOTE 5KG COM UMA DESCRICAO LONGA'", "PRO_PRECO1=24.9");
  Produto("G39B", "PRO_DESCRICAO='FEIJAO CARIOCA', PRO_FRACIONADO='S', PRO_UNIDADE='KG'", "PRO_PRECO1=8.5");
  int um = DavComItens({"G39A"});
  std::string texto = Imprime();
  testsupport::SaveArtifact(kSuite, "dav-um-item.txt", texto);
  EXPECT_EQ(texto, Golden("dav-um-item.txt"));
  EXPECT_EQ(LinhaDav(), "Impressão concluída");
  EXPECT_EQ(Dav(um, "SIT_CODIGO") + Dav(um, "VEN_STATUS"), "2I");

  // Several items, with an item discount and a surcharge.
  NovaSaida();
  DavComItens({"-V1", "G39A", "+P10", "G39B"});
  texto = Imprime();
  testsupport::SaveArtifact(kSuite, "dav-varios-itens.txt", texto);
  EXPECT_EQ(texto, Golden("dav-varios-itens.txt"));

  // The closing blank lines: a number, 1 for what is not a number, none for 0.
  std::string base = Golden("dav-um-item.txt");
  std::string branca = std::string(48, ' ') + "\r\n";
  std::string semRodape = base.substr(0, base.size() - 3 * branca.size());
  for (auto [linhas, esperado] : {std::pair{"x", semRodape + branca}, std::pair{"0", semRodape}}) {
    SCOPED_TRACE(linhas);
    NovaSaida();
    uf::sLinhasRodapeDav = linhas;
    DavComItens({"G39A"});
    EXPECT_EQ(Imprime(), esperado);
  }
}

TEST_F(DavImpressaoTest, AFailedOrRefusedPrintLeavesTheDavPending) {
  Produto("R39A");
  int dav = DavComItens({"R39A"});
  struct Caso {
    std::string endereco;
    std::string linha;
  } casos[] = {
      {"NENHUMA", ""},
      {"FILE:" + (dir_->Path() / "nao-existe" / "dav.txt").string(), "Impressão não concluída: "},
      {(dir_->Path() / "solto.txt").string(), "Impressora inválida: "},
      {"LPT1; rm -rf /", "Impressora inválida: "},
  };
  // The printers of the store, from its local table file.
  auto& timp = a_->cdsTimp;
  if (!timp.Active()) timp.Open();
  int codigo = 390;
  for (const Caso& c : casos) {
    if (c.endereco == "NENHUMA") continue;
    timp.Append();
    timp.FieldByName("TIM_CODIGO").SetAsInteger(++codigo);
    timp.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    timp.FieldByName("TIM_ENDERECO").SetAsString(c.endereco);
    timp.Post();
  }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.endereco);
    davs_->LbMensagens->SetCaption("");
    Escolhe(c.endereco);
    DigitaDav("26*");
    EXPECT_EQ(LinhaDav().substr(0, c.linha.size()), c.linha);
    EXPECT_NE(LinhaDav(), "Impressão concluída");
    EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "1A");
  }
  EXPECT_FALSE(fs::exists(dir_->Path() / "solto.txt"));

  // A Windows printer share goes to the CUPS queue of its name, printed raw.
  testsupport::TProgramasSubstitutos programas;
  programas.CriarLeitor("lp");
  programas.Antes();
  timp.Append();
  timp.FieldByName("TIM_CODIGO").SetAsInteger(399);
  timp.FieldByName("LOJ_CODIGO").SetAsInteger(1);
  timp.FieldByName("TIM_ENDERECO").SetAsString("\\\\caixa01\\davs");
  timp.Post();
  Escolhe("\\\\caixa01\\davs");
  DigitaDav("26*");
  EXPECT_EQ(LinhaDav(), "Impressão concluída");
  EXPECT_NE(programas.Argumentos("lp").find("-d\ndavs\n-o\nraw"), std::string::npos) << programas.Argumentos("lp");
  EXPECT_NE(programas.Entrada("lp").find("PEDIDO N."), std::string::npos);
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "2I");
  // Printed again: no refusal, no change.
  Escolhe("LOCAL");
  DigitaDav("26*");
  EXPECT_EQ(LinhaDav(), "Impressão concluída");
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "2I");
}

TEST_F(DavImpressaoTest, RefusalsOfBothForms) {
  Produto("F39A");
  int dav = DavComItens({"F39A"});
  for (const char* modelo : {"1", "2"}) {
    SCOPED_TRACE(modelo);
    uf::sModeloDav = modelo;
    Executa("update VENDAS set VEN_NOCOO = 12 where VEN_NUMERO = " + std::to_string(dav));
    sale::TfDavs::ReabreDav(dav);
    DigitaDav("26*");
    EXPECT_EQ(LinhaDav(), "CUPOM FISCAL deste DAV já impresso!");
  }
  uf::sModeloDav = "";
  DigitaDav("26*");
  EXPECT_EQ(LinhaDav(), "Nenhum modelo encontrado");
  // The DAV's store in the state PB, whichever store row other screens left current.
  auto& lojas = a_->cdsLoja;
  if (!lojas.Active()) lojas.Open();
  ASSERT_TRUE(lojas.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
  lojas.Edit();
  lojas.FieldByName("LOJ_UF").SetAsString("PB");
  lojas.Post();
  lojas.Last();
  uf::sModeloDav = "1";
  DigitaDav("26*");
  EXPECT_EQ(LinhaDav(), "PERFIL não permite impressão de DAV");
  EXPECT_EQ(Dav(dav, "SIT_CODIGO"), "1");
}

TEST_F(DavImpressaoTest, A4ReportInBandOrderAndPrintedOnlyWhenTheOperatorPrints) {
  Produto("A39A", "PRO_DESCRICAO='CAFE TORRADO 500G'", "PRO_PRECO1=15");
  Produto("A39B", "PRO_DESCRICAO='ACUCAR CRISTAL 1KG'", "PRO_PRECO1=4.5");
  int dav = DavComItens({"A39A", "A39B"});
  Executa("update VENDAS set VEN_OBS = 'ENTREGAR NA PORTARIA' where VEN_NUMERO = " + std::to_string(dav));
  sale::TfDavs::ReabreDav(dav);
  uf::sModeloDav = "2";
  testsupport::TImpressoraPDF impressora;

  // The preview closed without printing: nothing printed, the DAV still pending.
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista, false);
  DigitaDav("26*");
  EXPECT_EQ(vista.paginas, 1);
  EXPECT_TRUE(vista.maximizada);
  EXPECT_TRUE(impressora.Arquivos().empty());
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "1A");

  // Printed from the preview: the report's text in band order, the DAV printed.
  testsupport::TVisualizacaoVista impressa;
  testsupport::ResponderVisualizacao(impressa);
  DigitaDav("26*");
  ASSERT_EQ(impressora.Arquivos().size(), 1u);
  const fs::path pdf = impressora.Arquivos()[0];
  testsupport::SaveArtifact(kSuite, "dav-a4.pdf", Le(pdf));
  auto r = testsupport::RunProgram({"pdftotext", "-raw", pdf.string(), "-"});
  ASSERT_EQ(r.status, 0) << r.output;
  std::size_t de = 0;
  for (const char* parte :
       {"DOCUMENTO AUXILIAR DE VENDA - \"PEDIDO\"", "IDENTIFICAÇÃO DO ESTABELECIMENTO EMITENTE", "LOJA: 1 - ",
        "IDENTIFICAÇÃO DESTINATÁRIO", "CLIENTE: 1 - CONSUMIDOR FINAL", "Nº DOCUMENTO: 0000000039001", "CÓDIGO",
        "VL TOTAL", "CAFE TORRADO 500G", "15,00", "ACUCAR CRISTAL 1KG", "Qtd. Itens: 2", "TOTAL BRUTO:", "19,50",
        "TOTAL LIQUIDO:", "ENTREGAR NA PORTARIA", "MD5- Lumivendo-e 7.1", "É VEDADA A AUTENTICAÇÃO"}) {
    std::size_t i = r.output.find(parte, de);
    ASSERT_NE(i, std::string::npos) << parte << " after " << de << " in:\n" << r.output;
    de = i + std::string(parte).size();
  }
  EXPECT_EQ(LinhaDav(), "Impressão concluída");
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "2I");
}

// The A4 DAV on the machine's print system: a CUPS daemon of the test's own whose queue writes the
// job to a file; a stopped queue is told to the operator and leaves the DAV pending.
TEST_F(DavImpressaoTest, A4ReportOnACupsQueueAndAStoppedQueueLeavesTheDavPending) {
  Produto("A39A", "PRO_DESCRICAO='CAFE TORRADO 500G'", "PRO_PRECO1=15");
  int dav = DavComItens({"A39A"});
  sale::TfDavs::ReabreDav(dav);
  uf::sModeloDav = "2";
  testsupport::TCupsLocal cups;
  const fs::path trabalho = cups.CriarFila("Laser");
  cups.Padrao("Laser");

  cups.Parar("Laser", "Sem papel");
  std::string mensagem;
  testsupport::ResponderVisualizacaoComErro(mensagem);
  DigitaDav("26*");
  EXPECT_EQ(mensagem, "Erro ao imprimir: Impressora Laser parada: Sem papel");
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "1A");
  EXPECT_FALSE(fs::exists(trabalho));

  testsupport::RunProgramOrThrow({"cupsenable", "Laser"});
  testsupport::TVisualizacaoVista vista;
  testsupport::ResponderVisualizacao(vista);
  DigitaDav("26*");
  ASSERT_TRUE(cups.EsperarTrabalhos("Laser"));
  const auto paginas = testsupport::TextoPaginasPDF(trabalho);
  ASSERT_EQ(paginas.size(), 1u);
  EXPECT_NE(paginas[0].find("DOCUMENTO AUXILIAR DE VENDA"), std::string::npos) << paginas[0];
  EXPECT_NE(paginas[0].find("CAFE TORRADO 500G"), std::string::npos);
  EXPECT_EQ(Dav(dav, "SIT_CODIGO") + Dav(dav, "VEN_STATUS"), "2I");
}

}  // namespace
}  // namespace saletest
