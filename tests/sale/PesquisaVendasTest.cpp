// The sale documents tab of the search page on the demo store: which documents restricted and free
// users see under the typed codes and their answers, the emission forms and kinds, the code fields,
// the grid's colours and order, and a chosen document opened as the sale in hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/ApoioPesquisas.h"
#include "sale/PesquisaVendas.h"
#include "sale/TfPesquisas2.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using sale::TAbaPesquisaVendas;

// Documents of a January long past, apart from the sales the other tests make today.
struct Documento {
  const char* nome;
  int dia, loja, usuario, cliente, situacao;
  const char* especie;
  const char* forma;
};

const std::vector<Documento> kDocumentos = {
    {"A", 10, 1, 2, 1, 1, "9", "0"}, {"B", 11, 2, 2, 2, 2, "0", "0"}, {"C", 11, 1, 3, 1, 3, "9", "1"},
    {"D", 12, 2, 3, 2, 1, "9", "2"}, {"E", 12, 1, 2, 1, 2, "5", "0"}, {"F", 20, 1, 2, 1, 1, "9", "0"},
    {"G", 12, 1, 1, 1, 1, "0", "0"}};

class PesquisaVendasTest : public TelaTeste {
 protected:
  static void SetUpTestSuite() {
    TelaTeste::SetUpTestSuite();
    for (const Documento& d : kDocumentos) {
      Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, SDA_HORA, "
              "NAF_CFOP, SDA_PRAZO, SDA_ESPECIE, SDA_FORMAEMISSAO, SDA_LIQUIDO) values (gen_id(GEN_NUMEROSDA, 1), " +
              std::to_string(d.cliente) + ", " + std::to_string(d.situacao) + ", " + std::to_string(d.loja) + ", " +
              std::to_string(d.usuario) + ", '2023-01-" + std::to_string(d.dia) + "', '09:00:00', 5102, '0', '" +
              d.especie + "', '" + d.forma + "', 1234.5)");
      numeros_[Valor("select max(SDA_NUMERO) from SAIDAS_APOIO")] = d.nome;
    }
  }
  void SetUp() override {
    TelaTeste::SetUp();
    TAbaPesquisaVendas& aba = Aba();
    for (TEdit* e : {aba.edtCodigo1, aba.edtNome1, aba.edtCodigo2, aba.edtNome2, aba.edtCodigo3, aba.edtNome3}) e->Clear();
    aba.cbFormaEmissao->SetItemIndex(3);
    tela_->edtDe->SetDate(rtl::EncodeDate(2023, 1, 10));
    tela_->edtAte->SetDate(rtl::EncodeDate(2023, 1, 12));
    tela_->AbaPesquisas->SetTabVisible(true);
    tela_->PageControl1->SetActivePage(tela_->AbaPesquisas);
  }
  void TearDown() override {
    tela_->AbaPesquisas->SetTabVisible(false);
    tela_->MostraAbaItens();
    TelaTeste::TearDown();
  }

  static TAbaPesquisaVendas& Aba() { return *sale::AbaPesquisaVendas(); }
  // The documents the grid lists, by their names in kDocumentos, in the grid's order.
  static std::string Listados() {
    std::string r;
    TDBGrid& grade = *Aba().dbgPesqVend;
    for (int i = 0; i < grade.RowCount(); ++i) r += numeros_[grade.Cell(i, 2)];
    return r;
  }
  // Enter in a field of the tab, as the operator types it.
  static void Enter(TEdit& campo, const std::string& texto) {
    campo.SetFocus();
    campo.SetText(texto);
    test::PressKey(*tela_, VK_RETURN);
  }

  static inline std::map<std::string, std::string> numeros_;
};

struct CasoFiltro {
  const char* caso;
  int usuario;
  bool livreVazio;       // the login's USU_LIVRE cleared
  const char* loja;      // typed codes
  const char* outro;
  const char* cliente;
  int individualiza;     // answer to "Individualiza ?", 0 when it must not be asked
  int pendentes;         // answer to the pending question
  int forma;             // index of the emission form
  const char* listados;  // in the order store, date, number
};

TEST_F(PesquisaVendasTest, UsersSeeTheDocumentsOfThePeriodTheirFreedomAndAnswersAllow) {
  const std::vector<CasoFiltro> casos = {
      {"restrito com loja", 2, false, "2", "", "", 0, 7, 3, "B"},
      {"restrito sem loja", 2, false, "", "", "", 0, 7, 3, "AB"},
      {"restrito com outro usuário", 2, false, "", "3", "", 0, 7, 3, "AB"},
      {"sem USU_LIVRE, livre", 2, true, "", "3", "", 0, 7, 3, "CD"},
      {"livre sem individualizar", 1, false, "2", "", "", 7, 7, 3, "ACGBD"},
      {"livre individualizado", 1, false, "", "", "", 6, 7, 3, "G"},
      {"livre com outro usuário", 1, false, "", "3", "", 0, 7, 3, "CD"},
      {"livre com cliente", 1, false, "", "", "2", 7, 7, 3, "BD"},
      {"pendentes", 1, false, "", "", "", 7, 6, 3, "AGD"},
      {"sem emissão", 1, false, "", "", "", 7, 7, 0, "AGB"},
      {"normal", 1, false, "", "", "", 7, 7, 1, "C"},
      {"contingência", 1, false, "", "", "", 7, 7, 2, "D"},
      {"código em letras", 2, false, "ab", "", "", 0, 7, 3, ""},
  };
  for (const CasoFiltro& c : casos) {
    SCOPED_TRACE(c.caso);
    Loga(c.usuario);
    if (c.livreVazio) {
      a_->cdsLogin.Edit();
      a_->cdsLogin.FieldByName("USU_LIVRE").Clear();
      a_->cdsLogin.Post();
    }
    TAbaPesquisaVendas& aba = Aba();
    aba.edtCodigo1->SetText(c.loja);
    aba.edtCodigo2->SetText(c.outro);
    aba.edtCodigo3->SetText(c.cliente);
    aba.cbFormaEmissao->SetItemIndex(c.forma);
    std::string individualiza, pendentes;
    if (c.individualiza != 0) RespondeDialogo(c.individualiza, &individualiza);
    RespondeDialogo(c.pendentes, &pendentes);
    aba.btnPesqData->Click();
    EXPECT_EQ(individualiza, c.individualiza != 0 ? "Individualiza ?" : "");
    EXPECT_EQ(pendentes, "       SIM - Documentos Pendentes      NÃO - todas os Cupons  ");
    EXPECT_EQ(Listados(), c.listados);
    EXPECT_TRUE(aba.dbgPesqVend->Focused());
  }
}

TEST_F(PesquisaVendasTest, TheGridShowsTheStateByColourSortsByATitleAndOpensTheChosenSale) {
  int emMaos = NovaVenda();
  RespondeDialogo(7);
  RespondeDialogo(7);
  TAbaPesquisaVendas& aba = Aba();
  aba.btnPesqData->Click();
  ASSERT_EQ(Listados(), "ACGBD");
  TDBGrid& grade = *aba.dbgPesqVend;
  std::vector<std::string> titulos;
  for (const TColumn& coluna : grade.Columns()) titulos.push_back(coluna.Title);
  EXPECT_EQ(titulos, (std::vector<std::string>{"Mod", "Forma Emissão", "Nosso No.", "Data", "Situação", "Usu", "Cliente",
                                               "Op", "Vlr. Líquido"}));
  EXPECT_EQ(grade.Cell(0, 0) + "/" + grade.Cell(2, 0) + "/" + grade.Cell(1, 1) + "/" + grade.Cell(0, 8),
            "NFCe/SATe/NORMAL/1.234,50");
  // C, cancelled, is the second record: red on the light background of even records; the pending ones
  // green, the issued one blue.
  TDBGrid::TCellLook cancelada = grade.DrawnCell(1, 4);
  EXPECT_EQ(cancelada.Text, "CANCELADA");
  EXPECT_EQ(cancelada.FontColor, clRed);
  EXPECT_EQ(cancelada.Brush, sale::kCorLinhaParAzul);
  EXPECT_EQ(grade.DrawnCell(2, 4).FontColor, clGreen);
  EXPECT_NE(grade.DrawnCell(2, 4).Brush, sale::kCorLinhaParAzul);
  EXPECT_EQ(grade.DrawnCell(3, 4).FontColor, clBlue);

  // A click on "Usu" sorts by the user.
  aba.dbgPesqVendTitleClick(5);
  EXPECT_EQ(Listados(), "GABCD");
  // The next search, like the sale screen's look-up of a pending sale, keeps its own order.
  RespondeDialogo(7);
  RespondeDialogo(7);
  aba.btnPesqData->Click();
  EXPECT_EQ(Listados(), "ACGBD");

  // Enter on a row makes that sale the sale in hand, on the items page with the product field clear.
  foundation::dmp->cdsPesqVend.Locate("SDA_NUMERO", platform::data::Variant(int64_t{std::stoi(
                                                        Valor("select min(SDA_NUMERO) from SAIDAS_APOIO where SDA_DATA "
                                                              "= '2023-01-12' and SIT_CODIGO = 1"))}));
  int escolhida = foundation::dmp->cdsPesqVend.FieldByName("SDA_NUMERO").AsInteger();
  tela_->edtCodigoPro->SetText("123");
  grade.SetFocus();
  test::PressKey(*tela_, VK_RETURN);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), escolhida);
  EXPECT_NE(escolhida, emMaos);
  EXPECT_EQ(tela_->PageControl1->ActivePage(), tela_->AbaEmissor);
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  EXPECT_TRUE(tela_->edtCodigoPro->Focused());

  // An empty result opens nothing.
  tela_->edtDe->SetDate(rtl::EncodeDate(2022, 1, 1));
  tela_->edtAte->SetDate(rtl::EncodeDate(2022, 1, 2));
  RespondeDialogo(7);
  RespondeDialogo(7);
  aba.btnPesqData->Click();
  EXPECT_EQ(grade.RowCount(), 0);
  aba.dbgPesqVendDblClick();
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), escolhida);
}

TEST_F(PesquisaVendasTest, CodeFieldsNameTheirCodeOrClearAnUnknownOne) {
  TAbaPesquisaVendas& aba = Aba();
  Enter(*aba.edtCodigo1, "1");
  EXPECT_EQ(aba.edtNome1->Text(), a_->cdsLoja.FieldByName("LOJ_NOMEABR").AsString());
  EXPECT_FALSE(aba.edtNome1->Text().empty());
  Enter(*aba.edtCodigo2, "2");
  EXPECT_EQ(aba.edtNome2->Text(), "BEATRIZ");
  Enter(*aba.edtCodigo3, "2");
  EXPECT_EQ(aba.edtNome3->Text(), "José de Alencar Ribeiro");
  EXPECT_TRUE(tela_->edtDe->Focused());

  struct Caso {
    TEdit* codigo;
    TEdit* nome;
    const char* digitado;
    const char* mensagem;
  };
  for (const Caso& c : {Caso{aba.edtCodigo1, aba.edtNome1, "ab", "LOJA não cadastrada!"},
                        Caso{aba.edtCodigo2, aba.edtNome2, "99", "USUÁRIO não cadastrado."},
                        Caso{aba.edtCodigo3, aba.edtNome3, "999", "CLIENTE não cadastrado!"}}) {
    SCOPED_TRACE(c.digitado);
    c.nome->SetText("ANTIGO");
    Enter(*c.codigo, c.digitado);
    EXPECT_EQ(Linha(), c.mensagem);
    EXPECT_EQ(c.codigo->Text() + c.nome->Text(), "");
    EXPECT_TRUE(c.codigo->Focused());
  }
  // An empty code clears its name.
  aba.edtNome2->SetText("BEATRIZ");
  Enter(*aba.edtCodigo2, "");
  EXPECT_EQ(aba.edtNome2->Text(), "");
}

TEST_F(PesquisaVendasTest, TheCustomerIsChosenOnlyWhileNoSaleIsInProgress) {
  TAbaPesquisaVendas& aba = Aba();
  NovaVenda();
  Enter(*aba.edtCodigo3, "2");
  EXPECT_EQ(aba.edtNome3->Text(), "");
  EXPECT_EQ(uf::sEstadoCaixa, "em modo de Venda");
  aba.btnPesqClie->Click();  // no search screen opens

  v_->cdsSaia.Close();
  test::AnswerNextModal([](TForm& form) {
    auto& t = dynamic_cast<sale::TfPesquisas2&>(form);
    EXPECT_EQ(foundation::dmp->sTabela, "Clientes");
    t.edtTexto->SetFocus();
    test::TypeText(form, "ALENCAR");
    test::PressKey(form, VK_RETURN);
    test::PressKey(form, VK_RETURN);
  });
  aba.btnPesqClie->Click();
  EXPECT_EQ(aba.edtCodigo3->Text() + " " + aba.edtNome3->Text(), "2 José de Alencar Ribeiro");
  EXPECT_TRUE(tela_->edtDe->Focused());
}

}  // namespace
}  // namespace saletest
