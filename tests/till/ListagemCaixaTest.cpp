// "20*": the selection screen of the till listing and its two reports in the preview, printed from it
// and read back with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "platform/vcl/Testing.h"
#include "sale/TfPesquisas2.h"
#include "tests/support/Artifacts.h"
#include "tests/support/CupsLocal.h"
#include "tests/till/ListagensTeste.h"
#include "till/TfR_Caix01.h"
#include "till/TfM_Caix01.h"

namespace tilltest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

class ListagemCaixaTest : public ListagensTeste {
 protected:
  // "20*" released by the supervisor's password, the screen answered by `tela`, then closed.
  static void Lista(const std::function<void(till::TfM_Caix01&)>& tela) {
    RespondeSenha("1");
    test::AnswerNextModal([tela](TForm& form) {
      auto& f = dynamic_cast<till::TfM_Caix01&>(form);
      // The pickers start on the clock's day; the movements are on the working date.
      EXPECT_EQ(f.edtDe->Date(), platform::rtl::EncodeDate(2027, 3, 15));
      f.edtDe->SetDate(uf::dDataServidor);
      f.edtAte->SetDate(uf::dDataServidor);
      tela(f);
      f.btnCancelar->Click();
    });
    Digita("20*");
  }
  // Types into an edit of the screen and presses Enter on it.
  static void Confirma(TEdit* edit, const std::string& texto, void (till::TfM_Caix01::*tecla)(Word&),
                       till::TfM_Caix01& f) {
    edit->SetText(texto);
    Word enter = VK_RETURN;
    (f.*tecla)(enter);
  }
  // The pieces of the text that match, in order, its blanks squeezed.
  static std::vector<std::string> Trechos(const std::string& texto, const std::string& padrao) {
    std::vector<std::string> r;
    const std::string t = std::regex_replace(texto, std::regex(" {2,}"), " ");
    const std::regex re(padrao);
    for (auto it = std::sregex_iterator(t.begin(), t.end(), re); it != std::sregex_iterator(); ++it)
      r.push_back(it->str());
    return r;
  }
  using V = std::vector<std::string>;
};

TEST_F(ListagemCaixaTest, TheAnalyticListingOfARestrictedUserShowsItsOwnMovementsByPaymentForm) {
  Lista([](till::TfM_Caix01& f) {
    // Whatever it types, a restricted user lists its own movements of its own store.
    EXPECT_EQ(f.edtCodigoUsu->Text(), "2");
    EXPECT_EQ(f.edtUsuario->Text(), "BEATRIZ");
    f.edtCodigoLoj->SetText("2");
    f.edtCodigoUsu->SetText("3");
    f.rgModelo->SetItemIndex(0);
    RespondeVisualizacao();
    f.btnOk->Click();
    EXPECT_EQ(f.edtCodigoUsu->Text(), "2");
    EXPECT_EQ(f.edtUsuario->Text(), "BEATRIZ");
    EXPECT_TRUE(f.btnOk->Enabled());
  });
  const std::string pdf = PdfAberto("listagem-analitica");
  ASSERT_NE(pdf, "");
  EXPECT_EQ(Trechos(pdf, "LOJA: .*|LISTAGEM DE CAIXA|USUARIO: .*"),
            (V{"LOJA: 1 - Mercadinho São João - SÃO JOÃO", "LISTAGEM DE CAIXA",
               "USUARIO: BEATRIZ - PERÍODO DE " + Hoje() + " ATÉ " + Hoje()}));
  // Each payment form's rows, then its entries and exits, in the forms' order.
  EXPECT_EQ(Trechos(pdf, "FORMA DE PAGAMENTO: .*|(ENTRADAS|SAÍDAS): [0-9,]+"),
            (V{"FORMA DE PAGAMENTO: DINHEIRO", "ENTRADAS: 210,00", "SAÍDAS: 45,00", "FORMA DE PAGAMENTO: CHEQUE",
               "ENTRADAS: 40,00", "SAÍDAS: 5,00", "FORMA DE PAGAMENTO: CARTÃO DE CRÉDITO", "ENTRADAS: 60,00",
               "SAÍDAS: 0,00", "FORMA DE PAGAMENTO: CARTÃO DE DÉBITO", "ENTRADAS: 15,00", "SAÍDAS: 0,00",
               "FORMA DE PAGAMENTO: BOLETO ANTIGO", "ENTRADAS: 12,00", "SAÍDAS: 0,00",
               // "TOTAL ENTRADAS:" and "TOTAL SAÍDAS:" of the summary
               "ENTRADAS: 250,00", "SAÍDAS: 50,00"}));
  // The kind column: a sale of kind U shows as E, every debit as D; credit and debit columns.
  EXPECT_EQ(Trechos(pdf, "(VENDA 102|CANC-VENDA 103|SANGRIA EM CHEQUE) [A-Z] .*"),
            (V{"VENDA 102 E " + Hoje() + " " + Hoje() + " 30,00 0,00 0,00 30,00",
               "CANC-VENDA 103 D " + Hoje() + " " + Hoje() + " 20,00 0,00 0,00 20,00",
               "SANGRIA EM CHEQUE D " + Hoje() + " " + Hoje() + " 5,00 0,00 0,00 5,00"}));
  // The four boxes with the day's figures: the top-up with the sales only, the cancelled sale out of
  // them, the inactive form in none.
  const std::string valor = " -?[0-9.]+,[0-9]{2}";
  EXPECT_EQ(Trechos(pdf, "(DINHEIRO:|CARTÕES:|RECARGAS|TOTAL DA VENDA:|TOTAL DO REC:|ESPECIE:)" + valor),
            (V{"DINHEIRO: 130,00", "DINHEIRO: 0,00", "ESPECIE: 130,00", "CARTÕES: 60,00", "CARTÕES: 15,00",
               "CARTÕES: 75,00", "RECARGAS 10,00", "TOTAL DO REC: 55,00", "TOTAL DA VENDA: 200,00"}));
  EXPECT_EQ(Trechos(pdf, "(TOTAL ENTRADAS:|TOTAL SAÍDAS:|SALDO:|SALDO ANTERIOR:|SALDO ATUAL:)" + valor),
            (V{"TOTAL ENTRADAS: 250,00", "TOTAL SAÍDAS: 50,00", "SALDO: 200,00", "SALDO ANTERIOR: 0,00",
               "SALDO ATUAL: 200,00"}));
  EXPECT_EQ(Trechos(pdf, "PÁGINA: 1 Usuário: BEATRIZ " + std::string(kHoje) + " 12:00:00").size(), 1u);
}

TEST_F(ListagemCaixaTest, TheSyntheticListingSumsEachFormWithThePreviousBalanceInTheFirstSubTotal) {
  LogaLivre();
  a_->loj_saldoanterior = "S";
  Lista([](till::TfM_Caix01& f) {
    // A free user's code fields are empty at first; the store and user typed are listed.
    EXPECT_EQ(f.edtCodigoUsu->Text(), "");
    EXPECT_EQ(f.rgModelo->ItemIndex(), 1);
    f.edtCodigoLoj->SetText("1");
    // The user picked in the users' search; its nickname comes with Enter.
    test::AnswerNextModal([](TForm& busca) {
      auto& t = dynamic_cast<sale::TfPesquisas2&>(busca);
      EXPECT_EQ(t.plDescricao->Caption(), "Usuários");
      t.edtTexto->SetFocus();
      test::TypeText(busca, "BEATRIZ");
      test::PressKey(busca, VK_RETURN);
      test::PressKey(busca, VK_RETURN);
    });
    f.btnPesqUsuaClick();
    EXPECT_EQ(f.edtCodigoUsu->Text(), "2");
    Confirma(f.edtCodigoUsu, f.edtCodigoUsu->Text(), &till::TfM_Caix01::edtCodigoUsuKeyDown, f);
    EXPECT_EQ(f.edtUsuario->Text(), "BEATRIZ");
    RespondeVisualizacao(true);
    Word enter = VK_RETURN;
    f.edtAteKeyDown(enter);  // Enter in the end date lists
  });
  // Maximised at the page's width; PDF first among the save types, then the spreadsheet.
  EXPECT_EQ(vista_.caption, "Listagem de Caixa - Sintética");
  EXPECT_TRUE(vista_.maximizada);
  EXPECT_EQ(vista_.zoom, 1);
  EXPECT_EQ(vista_.filtroSalvar, "Arquivo PDF");
  EXPECT_EQ(vista_.paginasVistas.back(), vista_.paginas);
  const std::string pdf = PdfAberto("listagem-sintetica");
  ASSERT_NE(pdf, "");
  const std::string valor = " -?[0-9.]+,[0-9]{2}";
  EXPECT_EQ(Trechos(pdf, "LOJA: .*|USUARIO: .*|SALDO ANTERIOR:" + valor),
            (V{"LOJA: Mercadinho São João - SÃO JOÃO", "USUARIO: 2-BEATRIZ - PERÍODO DE " + Hoje() + " ATÉ " + Hoje(),
               "SALDO ANTERIOR: 180,00"}));
  // The first form's sub-total opens with the previous balance; the total has none of it.
  EXPECT_EQ(Trechos(pdf, "(SUB-TOTAL:|TOTAL:)" + valor + valor + valor),
            (V{"SUB-TOTAL: 390,00 45,00 345,00", "SUB-TOTAL: 40,00 5,00 35,00", "SUB-TOTAL: 60,00 0,00 60,00",
               "SUB-TOTAL: 15,00 0,00 15,00", "SUB-TOTAL: 12,00 0,00 12,00", "TOTAL: 337,00 50,00 287,00"}));
  EXPECT_EQ(Trechos(pdf, "DINHEIRO|CHEQUE|CARTÃO DE CRÉDITO|CARTÃO DE DÉBITO|BOLETO ANTIGO"),
            (V{"DINHEIRO", "CHEQUE", "CARTÃO DE CRÉDITO", "CARTÃO DE DÉBITO", "BOLETO ANTIGO"}));
  // The same pages as a spreadsheet beside the PDF.
  const std::string csv =
      testsupport::ReadFile(testsupport::ArtifactDir("till") / "listagem-sintetica.csv");
  EXPECT_NE(csv.find("\r\nDINHEIRO\r\n210,00;0,00\r\n0,00;45,00\r\nSUB-TOTAL:;390,00;45,00;345,00\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\nTOTAL:;337,00;50,00;287,00\r\n"), std::string::npos);
}

// Printed from the preview to the machine's print system: a CUPS daemon of the test's own, its
// default queue writing the job to a file.
TEST_F(ListagemCaixaTest, TheListingPrintsFromThePreviewToACupsQueue) {
  impressora_.reset();
  testsupport::TCupsLocal cups;
  const auto trabalho = cups.CriarFila("Escritorio");
  cups.Padrao("Escritorio");
  Lista([](till::TfM_Caix01& f) {
    f.rgModelo->SetItemIndex(0);
    RespondeVisualizacao();
    f.btnOk->Click();
  });
  ASSERT_TRUE(cups.EsperarTrabalhos("Escritorio"));
  const auto paginas = testsupport::TextoPaginasPDF(trabalho);
  ASSERT_GE(paginas.size(), 1u);
  EXPECT_NE(paginas[0].find("LISTAGEM DE CAIXA"), std::string::npos) << paginas[0];
  EXPECT_NE(paginas[0].find("FORMA DE PAGAMENTO: DINHEIRO"), std::string::npos);
}

TEST_F(ListagemCaixaTest, TheScreenRefusesUnknownCodesAndCodesThatAreNoNumber) {
  LogaLivre();
  std::vector<std::string> mensagens;
  auto mensagem = [&mensagens] {
    auto* m = &mensagens.emplace_back();
    RespondeMensagem(m);
  };
  Lista([&](till::TfM_Caix01& f) {
    mensagem();
    Confirma(f.edtCodigoLoj, "7", &till::TfM_Caix01::edtCodigoLojKeyDown, f);
    EXPECT_EQ(f.edtCodigoLoj->Text(), "");
    Confirma(f.edtCodigoLoj, "2", &till::TfM_Caix01::edtCodigoLojKeyDown, f);
    EXPECT_EQ(f.edtLoja->Text(), "FILIAL");
    mensagem();
    Confirma(f.edtCodigoUsu, "9", &till::TfM_Caix01::edtCodigoUsuKeyDown, f);
    EXPECT_EQ(f.edtCodigoUsu->Text(), "");
    // Typed codes that are no number: refused before any query runs.
    rela_->qrCaix01.SetSQL("-- not run");
    rela_->qrCaix02.SetSQL("-- not run");
    rela_->qrCaix03.SetSQL("-- not run");
    a_->loj_saldoanterior = "S";
    f.edtCodigoUsu->SetText("1' or '1'='1");
    mensagem();
    f.btnOk->Click();
    f.edtCodigoUsu->SetText("");
    f.edtCodigoLoj->SetText("1 or 1=1");
    mensagem();
    f.btnOk->Click();
    for (auto* q : {&rela_->qrCaix01, &rela_->qrCaix02, &rela_->qrCaix03}) EXPECT_EQ(q->SQL(), "-- not run");
    // A start after the end lists nothing.
    f.edtCodigoLoj->SetText("1");
    f.edtDe->SetDate(uf::dDataServidor + 1);
    mensagem();
    f.btnOk->Click();
    EXPECT_TRUE(f.btnOk->Enabled());
  });
  EXPECT_EQ(mensagens, (V{"Loja não cadastrada", "Usuário não cadastrado!", "Código do usuário inválido",
                          "Código da loja inválido", "Nenhum registro a ser listado!!"}));
  EXPECT_TRUE(impressora_->Arquivos().empty());
}

TEST_F(ListagemCaixaTest, TheListingIsReleasedOrRefused) {
  // Not released by the supervisor.
  RespondeSenha("");
  Digita("20*");
  EXPECT_EQ(ListagensTeste::Linha(), "Operação não autorizada");
  // An operator without the right to ask for releases (199, which also opens the screen).
  Direito(a_->cdsLogin, 2, 199, 'N');
  std::string caixa;
  RespondeMensagem(&caixa);
  Digita("20*");
  EXPECT_EQ(caixa, "Usuário sem permissão p/ executar esta ação!");
  EXPECT_EQ(ListagensTeste::Linha(), "Operação não autorizada");
  // A selling-only terminal asks nothing.
  a_->loj_perfil103 = "S";
  Digita("20*");
  EXPECT_EQ(ListagensTeste::Linha(), "PDV configurado somente para venda");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

// The summary boxes of small days of movements (each case on a day of its own): what the Part's
// classification puts in each box.
TEST_F(ListagemCaixaTest, TheSummaryBoxesSortEachMovementByClassAndKind) {
  struct TCaso {
    const char* nome;
    std::vector<std::tuple<int, const char*, const char*, const char*, const char*>> movimentos;  // form, C/D, kind, value, history
    int saldoAnterior;
    std::map<std::string, std::string> esperado;
    const char* grupo;  // the group footer: entries and exits
  };
  const std::string venda = "RESUMO VENDA POR FORMA PAGAMENTO|", rec = "RESUMO RECEBIMENTO POR FORMA PAG.|",
                    caixa = "RESUMO DO CAIXA|";
  const std::vector<TCaso> casos{
      {"a cancelled cash sale",
       {{1, "C", "V", "30", "VENDA 1"}, {1, "D", "X", "30", "CANC-VENDA 1"}},
       0,
       {{venda + "DINHEIRO:", "0,00"}, {caixa + "TOTAL ENTRADAS:", "30,00"}, {caixa + "TOTAL SAÍDAS:", "30,00"}},
       "ENTRADAS:\n30,00\nSAÍDAS:\n30,00"},
      {"a cheque sangria",
       {{2, "D", "S", "15", "SANGRIA"}},
       0,
       {{venda + "CHEQUE A VISTA:", "0,00"}, {caixa + "TOTAL ENTRADAS:", "0,00"}, {caixa + "TOTAL SAÍDAS:", "15,00"},
        {caixa + "SALDO:", "-15,00"}},
       "ENTRADAS:\n0,00\nSAÍDAS:\n15,00"},
      {"a supply and a cash receipt",
       {{1, "C", "E", "25", "SUPRIMENTO"}, {1, "C", "R", "10", "RECEBIMENTO"}},
       0,
       {{rec + "DINHEIRO:", "10,00"}, {rec + "TOTAL DO REC:", "10,00"}, {venda + "TOTAL DA VENDA:", "0,00"},
        {caixa + "TOTAL ENTRADAS:", "35,00"}},
       "ENTRADAS:\n35,00\nSAÍDAS:\n0,00"},
      {"a form the terminal does not know",
       {{9, "C", "V", "12", "VENDA 2"}, {9, "D", "S", "4", "SANGRIA"}},
       0,
       {{venda + "TOTAL DA VENDA:", "0,00"}, {caixa + "TOTAL ENTRADAS:", "0,00"}, {caixa + "TOTAL SAÍDAS:", "0,00"}},
       "ENTRADAS:\n12,00\nSAÍDAS:\n4,00"},
      {"a top-up and a negative previous balance",
       {{1, "C", "F", "100", "RECARGA"}, {1, "D", "S", "30", "SANGRIA"}},
       -20,
       {{venda + "RECARGAS", "100,00"}, {venda + "DINHEIRO:", "0,00"}, {venda + "TOTAL DA VENDA:", "100,00"},
        {rec + "TOTAL DO REC:", "0,00"}, {caixa + "SALDO ANTERIOR:", "-20,00"}, {caixa + "SALDO ATUAL:", "50,00"}},
       "ENTRADAS:\n100,00\nSAÍDAS:\n30,00"},
  };
  int dia = 40;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++dia;
    for (auto [forma, tipo, tipoDoc, valor, historico] : c.movimentos)
      M(3, 2, forma, "CURRENT_DATE - " + std::to_string(dia), tipo, tipoDoc, valor, historico);
    till::TSelecaoCaixa s;
    s.De = s.Ate = uf::dDataServidor - dia;
    s.Loja = 2;
    s.Usuario = 3;
    rela_->AbreAnalitico(s);
    uf::nSaldoAnterior = c.saldoAnterior;
    till::TfR_Caix01 r;
    ASSERT_TRUE(r.qrR_Caix.Preparar());
    const std::string texto = platform::report::TextoPaginas(r.qrR_Caix.Paginas());
    auto caixas = Caixas(texto);
    for (const auto& [chave, v] : c.esperado) EXPECT_EQ(caixas[chave], v) << chave;
    EXPECT_NE(texto.find(c.grupo), std::string::npos) << texto;
    // The summary clears what it printed.
    EXPECT_EQ(uf::nSaldoAnterior, platform::rtl::Currency(0));
  }
}

}  // namespace
}  // namespace tilltest
