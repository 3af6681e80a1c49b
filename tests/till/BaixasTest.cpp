// Settling receivables at the counter: the interest of an instalment, the selection screen (the list,
// its totals, marking, the rate's release), the payment screen (lines that must pay the net amount,
// the discount's limits and release) and F5 from the key to the receipt and the drawer, with what a
// refusal or a failed settlement leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "foundation/TfCapturaDigital.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/sale/DigitalTeste.h"
#include "tests/till/MovimentosTeste.h"
#include "till/BaixaTitulos.h"
#include "till/TfBaixasCR.h"
#include "till/TfFinanceCR.h"
#include "till/core/Caixa.h"

namespace tilltest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using rtl::Currency;
using till::TfBaixasCR;
using till::TfFinanceCR;

// Works on a copy of the global settings, so amounts in the tests are written with a point
// whatever separator the program uses, and the screens under test keep their own comma.
Currency C(const char* texto) {
  rtl::TFormatSettings ponto = rtl::FormatSettings;
  ponto.DecimalSeparator = '.';
  return rtl::StrToCurr(texto, ponto);
}

// The interest is rate * value / 100 / 30 for each day late: 300 at 2 % gives 0,20 a day, so 3
// after 15 days. A year counts as 365 days, not as twelve months. An instalment due today or
// later, or no longer open, owes nothing.
TEST(JurosTituloTest, SimpleInterestOverThirtyDayMonthsWithNothingRounded) {
  const rtl::TDateTime hoje = rtl::EncodeDate(2027, 3, 15);
  struct Caso {
    const char* nome;
    const char* situacao;
    const char* valor;
    const char* taxa;
    int diasAtraso;
    double juros;
  } casos[] = {
      {"15 days late", "A", "300", "2", 15, 3},
      {"due today", "A", "300", "2", 0, 0},
      {"due later", "A", "300", "2", -1, 0},
      {"settled", "L", "300", "2", 15, 0},
      {"a third of a cent kept", "A", "100", "2", 1, 2.0 * 100 / 100 / 30},
      {"half a cent kept", "A", "22.50", "2", 1, 0.015},
      {"a year late", "A", "1234.56", "2.5", 365, 365 * (2.5 * 1234.56 / 100 / 30)},
      {"no rate", "A", "300", "0", 15, 0},
  };
  // The due date is counted back from the fixed day, so -1 means due tomorrow. The comparison
  // allows only floating-point noise: an interest rounded to cents would turn 0,015 into another
  // figure and fail.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_DOUBLE_EQ(till::JurosTitulo(c.situacao, C(c.valor), C(c.taxa), hoje - c.diasAtraso, hoje), c.juros);
  }
}

class BaixasTest : public MovimentosTeste {
 protected:
  // The base suite comes first because InstalaBaixas is handed the sale screen through tela_,
  // which must already exist.
  static void SetUpTestSuite() {
    MovimentosTeste::SetUpTestSuite();
    till::InstalaBaixas(*tela_);
  }
  // Fixes what the expected figures depend on: a monthly rate of 2, instalments selected as they
  // are listed, and no receivables of customer 2 other than those a test inserts. Tests that need
  // another setting change it after this has run.
  void SetUp() override {
    MovimentosTeste::SetUp();
    uf::sUsaGaveta = "NAO";
    uf::sTefRecebimento = "N";
    uf::sModeloDisplay = "DISNENHUM";
    a_->Jme_Juros = Currency(2);
    a_->loj_autoselecionarbaixasreceber = "S";
    Executa("delete from CONTASRECEBER where CLI_CODIGO = 2");
  }
  // An instalment of customer 2 (form 5 unless said), due `atraso` days before the screen's day.
  static void Titulo(int numero, const char* valor, int atraso, const char* situacao = "A", int forma = 5,
                     int cliente = 2) {
    // The stored REC_JUROS is 9 on purpose: the list must show the shop's rate (2,00) and not the
    // row's. The entry date grows with the number, so ordering by either gives the same list. Only
    // a settled row gets a batch number.
    Executa("insert into CONTASRECEBER (REC_NUMERO, CLI_CODIGO, FPG_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_DATALANC, "
            "REC_DATAVENC, REC_VALOR, REC_VALORPAGO, REC_JUROS, REC_LOTE) values (" + std::to_string(numero) + ", " +
            std::to_string(cliente) + ", " + std::to_string(forma) + ", 1, '" + situacao +
            "', cast('2027-01-01' as date) + " + std::to_string(numero) + ", cast('2027-03-15' as date) - " +
            std::to_string(atraso) + ", " + valor + ", " + valor + ", 9, " + (*situacao == 'L' ? "5" : "null") + ")");
  }
  // The three open instalments of the rate 2,00 examples, one settled and one paid by card.
  static void Exemplo() {
    // The first three add up to 422,50. The last two must stay out of the open list: 17 because it
    // is settled, 19 because of its form 3. Either one slipping in would change the totals.
    Titulo(10, "300", 15);
    Titulo(12, "100", 0);
    Titulo(15, "22.50", 1);
    Titulo(17, "80", 20, "L");
    Titulo(19, "55", 20, "A", 3);
  }
  // The selection screen, opened as F5 opens it, answered by `tela`.
  static void Selecao(const std::function<void(TfBaixasCR&)>& tela) {
    // The answer is queued before the form is opened, since opening it blocks until it has a modal
    // result. If the test's steps leave the form open it is cancelled here, so that AbreFormulario
    // returns.
    test::AnswerNextModal([tela](TForm& form) {
      auto& f = dynamic_cast<TfBaixasCR&>(form);
      test::Activate(f);
      tela(f);
      if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
    });
    TfBaixasCR* selecao = nullptr;
    uf::AbreFormulario(selecao, "USU_PERFIS", 199);
  }
  // Calls the field's key handler directly, so it works whatever control has the focus. Entering
  // the customer is also what builds the list, so tests repeat it to have a changed rate applied.
  static void Cliente(TfBaixasCR& f, const char* codigo) {
    f.edtCodigoCli->SetText(codigo);
    Word enter = VK_RETURN;
    f.edtCodigoCliKeyDown(enter);
  }
  static void Tecla(TForm& f, Word tecla) { test::PressKey(f, tecla); }
  // The first three figures (value, interest, total) are for the whole list, the last three are
  // the same figures for the selected instalments only.
  static std::vector<std::string> Totais(TfBaixasCR& f) {
    return {f.lblVlrDoc->Caption(),  f.lblVlrJuros->Caption(),  f.lblVlrTotal->Caption(),
            f.lblVlrDocS->Caption(), f.lblVlrJurosS->Caption(), f.lblVlrTotalS->Caption()};
  }
  // Joins one column of the list, as displayed, with blanks. The walk leaves the dataset at its
  // end, so a test that wants to mark a certain row has to position the cursor again afterwards.
  static std::string Coluna(const char* campo) {
    std::string r;
    auto& l = p_->cdsBaix;
    for (l.First(); !l.Eof(); l.Next()) r += (r.empty() ? "" : " ") + l.FieldByName(campo).DisplayText();
    return r;
  }
  static std::string Fina(const char* campo) { return v_->cdsFina.FieldByName(campo).DisplayText(); }
};

TEST_F(BaixasTest, TheListTheInterestAndTheTotalsOfTheChosenInstalments) {
  Exemplo();
  std::vector<std::string> todos, marcados, semTaxa;
  std::string numeros, ordem, juros;
  Selecao([&](TfBaixasCR& f) {
    EXPECT_EQ(f.edtJurosMensal->Text(), "2,00");
    EXPECT_EQ(Totais(f), std::vector<std::string>(6, "0,00"));
    Cliente(f, "2");
    EXPECT_EQ(f.edtNomeCliente->Text(), "José de Alencar Ribeiro");
    ordem = Coluna("REC_NUMERO");
    juros = Coluna("REC_JUROS");
    todos = Totais(f);
    // Receivable 12 (the second row) left out.
    p_->cdsBaix.SetRecNo(2);
    // Everything starts selected, so F7 on the second row takes the mark off. The selected value
    // falls from 422,50 to 322,50 while the interest stays 3,02, because receivable 12 is due
    // today and owes none.
    Tecla(f, VK_F7);
    marcados = Totais(f);
    // Besides answering whether there is something to pay, this writes the chosen numbers to
    // sTitulosSelecionados and the payment record to cdsFina; both are checked once the screen is
    // closed.
    ASSERT_TRUE(f.PreparaRecebimento());
    numeros = uf::sTitulosSelecionados;
    // A rate that is no number: no interest at all.
    f.edtJurosMensal->SetText("dois");
    // Loading the list again applies the unreadable rate as zero and selects all three instalments
    // anew, which is why the chosen value is back at 422,50.
    Cliente(f, "2");
    semTaxa = Totais(f);
  });
  EXPECT_EQ(ordem, "10 12 15");
  EXPECT_EQ(juros, "2,00 2,00 2,00");
  // 300,00 15 days late: 3,00; 100,00 due today: 0,00; 22,50 a day late: 0,015 kept; 3,015 shows 3,02.
  EXPECT_EQ(todos, (std::vector<std::string>{"422,50", "3,02", "425,52", "422,50", "3,02", "425,52"}));
  EXPECT_EQ(marcados, (std::vector<std::string>{"422,50", "3,02", "425,52", "322,50", "3,02", "325,52"}));
  EXPECT_EQ(numeros, "10,15");
  EXPECT_EQ(semTaxa, (std::vector<std::string>{"422,50", "0,00", "422,50", "422,50", "0,00", "422,50"}));
  // The record carries the selected amounts (322,50 + 3,02 = 325,52), but FIN_VLRDEBITO holds the
  // total of the whole list, 425,52, including the instalment left out. The four payment lines are
  // still at zero; the payment screen proposes the first one when it opens.
  EXPECT_EQ(Fina("FIN_VLRDOC") + " " + Fina("FIN_VLRJUROS") + " " + Fina("FIN_VLRTOTAL") + " " +
                Fina("FIN_VLRDESC") + " " + Fina("FIN_VLRLIQUIDO") + " " + Fina("FIN_VALOR1") + "/" +
                Fina("FIN_VALOR2") + "/" + Fina("FIN_VALOR3") + "/" + Fina("FIN_VALOR4") + "/" +
                Fina("FP2_CODIGO") + Fina("FP3_CODIGO") + Fina("FP4_CODIGO") + " " +
                Fina("FIN_VLRDEBITO") + " " + Fina("FIN_SITUACAO") + " " + Fina("CLI_CODIGO") + " " + Fina("CLI_NOME"),
            "322,50 3,02 325,52 0,00 325,52 0,00/0,00/0,00/0,00/ 425,52 A 2 José de Alencar Ribeiro");
}

// The rows go in as 15, 10, 12, so the expected order cannot come from the order of insertion.
TEST_F(BaixasTest, ThreeSelectedInstalmentsAreListedInOrderWithoutBlanks) {
  Titulo(15, "10", 3);
  Titulo(10, "10", 3);
  Titulo(12, "10", 3);
  Selecao([](TfBaixasCR& f) {
    Cliente(f, "2");
    EXPECT_TRUE(f.PreparaRecebimento());
  });
  EXPECT_EQ(uf::sTitulosSelecionados, "10,12,15");
}

TEST_F(BaixasTest, WithProfile179NothingStartsSelectedAndF6AsksForAChoice) {
  Exemplo();
  a_->loj_autoselecionarbaixasreceber = "N";
  std::string caixa;
  std::vector<std::string> totais;
  bool marcada = true;
  Selecao([&](TfBaixasCR& f) {
    marcada = f.cbSelecao->Checked();
    Cliente(f, "2");
    EXPECT_EQ(Coluna("REC_SEL"), "N N N");
    totais = Totais(f);
    // The answer to the message has to be waiting before F6 is pressed, because the message is
    // modal. With nothing selected the selection screen stays open, which the mrNone below checks.
    RespondeMensagem(&caixa);
    Tecla(f, VK_F6);
    EXPECT_EQ(f.ModalResult(), mrNone);
    // Marked by Enter in the grid: the payment goes on.
    f.dbgReceber->SetFocus();
    p_->cdsBaix.First();
    Tecla(f, VK_RETURN);
    EXPECT_EQ(Coluna("REC_SEL"), "S N N");
  });
  EXPECT_FALSE(marcada);
  EXPECT_EQ(totais, (std::vector<std::string>{"422,50", "3,02", "425,52", "0,00", "0,00", "0,00"}));
  EXPECT_EQ(caixa, "Nenhum Título selecionado!!!");
}

TEST_F(BaixasTest, SettledInstalmentsCannotBeMarked) {
  Exemplo();
  std::string um, todos, semCliente;
  Selecao([&](TfBaixasCR& f) {
    // Before a customer is chosen there is no list to mark, and F11 says so instead of doing
    // nothing.
    RespondeMensagem(&semCliente);
    Tecla(f, VK_F11);
    f.edtSituacao->SetItemIndex(0);  // BAIXADOS
    Cliente(f, "2");
    EXPECT_EQ(Coluna("REC_NUMERO") + "/" + Coluna("REC_SITUACAO"), "17/L");
    RespondeMensagem(&um);
    Tecla(f, VK_F7);
    RespondeMensagem(&todos);
    // Both the single mark (F7) and the mark for all (F11) are refused, each with its own text,
    // and the row keeps the S it was showing.
    Tecla(f, VK_F11);
    EXPECT_EQ(Coluna("REC_SEL"), "S");
    // Since a settled row can still read S in the list, PreparaRecebimento must turn it down by
    // itself: it shows a message, returns false and leaves the list of chosen numbers empty.
    RespondeMensagem();
    EXPECT_FALSE(f.PreparaRecebimento());
  });
  EXPECT_EQ(semCliente, "Nenhum cliente selecionado!!!");
  EXPECT_EQ(um, "Impossível selecionar título baixado");
  EXPECT_EQ(todos, "Impossível selecionar títulos baixados");
  EXPECT_EQ(uf::sTitulosSelecionados, "");
}

TEST_F(BaixasTest, F12ChangesTheRateOnlyAfterTheSupervisorsRelease) {
  Exemplo();
  std::string recusada, liberada, juros;
  Selecao([&](TfBaixasCR& f) {
    // The first request gets no release, so the rate has to stay at 2,00 and no new rate is asked
    // for.
    RespondeSenha("");
    Tecla(f, VK_F12);
    recusada = f.edtJurosMensal->Text();
    // Two dialogs follow each other here, first the release and then the new rate, and the answers
    // are queued in that order. Afterwards the focus is back on the customer's code, since the
    // list has to be loaded again for 3,00 to count.
    RespondeSenha("1");
    RespondeEntrada("3,00");
    Tecla(f, VK_F12);
    liberada = f.edtJurosMensal->Text();
    EXPECT_TRUE(f.edtCodigoCli->Focused());
    Cliente(f, "2");
    juros = f.lblVlrJuros->Caption();
  });
  EXPECT_EQ(a_->iPerfil, 203);
  EXPECT_EQ(recusada, "2,00");
  EXPECT_EQ(liberada, "3,00");
  EXPECT_EQ(juros, "4,52");  // 4,50 + 0,0225
}

// The payment screen on a payment record of interest 10,00 over 100,00 (total 110,00), or of a net
// amount given.
class FinanceCRTest : public BaixasTest {
 protected:
  // Empties the dataset first, so the screen finds exactly one record even when a test loops over
  // several cases. The discount starts at zero, which makes the net amount equal to the total
  // until a discount is typed.
  static void Registro(const char* doc, const char* juros) {
    auto& fina = v_->cdsFina;
    fina.EmptyDataSet();
    fina.Append();
    fina.FieldByName("FIN_VLRDOC").SetAsCurrency(C(doc));
    fina.FieldByName("FIN_VLRJUROS").SetAsCurrency(C(juros));
    fina.FieldByName("FIN_VLRDESC").SetAsCurrency(Currency(0));
    fina.FieldByName("FIN_VLRTOTAL").SetAsCurrency(C(doc) + C(juros));
    fina.FieldByName("FIN_VLRLIQUIDO").SetAsCurrency(C(doc) + C(juros));
    fina.FieldByName("FIN_SITUACAO").SetAsString("A");
    fina.FieldByName("CLI_CODIGO").SetAsInteger(2);
    fina.Post();
  }
  // The counterpart of Selecao for the payment screen: queue the answer, open the form, and cancel
  // it if the steps have not closed it. It skips the selection screen, so Registro must have
  // filled cdsFina before.
  static void Pagamento(const std::function<void(TfFinanceCR&)>& tela) {
    test::AnswerNextModal([tela](TForm& form) {
      auto& f = dynamic_cast<TfFinanceCR&>(form);
      test::Activate(f);
      tela(f);
      if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
    });
    TfFinanceCR* financeiro = nullptr;
    uf::AbreFormulario(financeiro, "USU_PERFIS", 199);
  }
  // Selecting the old text makes the typed text replace it, and Enter makes the screen take the
  // value and move on. The cast is unchecked, so the control passed must really be a TEdit.
  static void Digita(TfFinanceCR& f, TControl* campo, const char* texto) {
    campo->SetFocus();
    static_cast<TEdit*>(campo)->SelectAll();
    test::TypeText(f, texto);
    test::PressKey(f, VK_RETURN);
  }
  // Enter in the observation field is what confirms the payment, so the focus is put there
  // whichever field was typed in last.
  static void Confirma(TfFinanceCR& f) {
    f.edtObs->SetFocus();
    test::PressKey(f, VK_RETURN);
  }
  // Shows the four lines as form code and amount: 60,00 in form 1 with the rest in form 5 reads
  // "1:60,00 | 5:40,00 | :0,00 | :0,00". An unused line has no code and a zero amount.
  static std::string Linhas() {
    std::string r;
    for (int n = 1; n <= 4; ++n) {
      std::string i = std::to_string(n);
      r += (n > 1 ? " | " : "") + Fina(("FP" + i + "_CODIGO").c_str()) + ":" + Fina(("FIN_VALOR" + i).c_str());
    }
    return r;
  }
  // Sets the logged operator's two limits: the first applies to a discount within the interest, as
  // a percentage of that interest; the second to a discount above it, as a percentage of the
  // total.
  static void Limites(const char* caixa, const char* maiorJuros) {
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_DESC_CAIXA").SetAsCurrency(C(caixa));
    a_->cdsLogin.FieldByName("USU_DESCMAIORJUROS").SetAsCurrency(C(maiorJuros));
    a_->cdsLogin.Post();
  }
};

TEST_F(FinanceCRTest, TheLinesMayPayLessThanTheNetAmountButNotMore) {
  Registro("100", "0");
  std::string proposta, sessenta, cem, acima, abaixo;
  std::vector<bool> abertas;
  Pagamento([&](TfFinanceCR& f) {
    EXPECT_EQ(f.Caption(), "[ Lumivendo-e ] [ v7.1 ]");
    EXPECT_TRUE(f.edtVlrDesconto->Focused());
    proposta = Linhas();
    // Typed with a point here and with a comma two steps on; both are read as decimals. The
    // missing 40,00 goes to the second line in form 5, and raising the first line back to 100,00
    // clears that line again.
    Digita(f, f.edtValor[0], "60.00");
    sessenta = Linhas();
    Digita(f, f.edtValor[0], "100,00");
    cem = Linhas();
    // 100,01 over two lines is refused, then 99,00 is confirmed.
    Digita(f, f.edtValor[0], "90");
    Digita(f, f.edtValor[1], "10,01");
    Confirma(f);
    acima = f.lblMensagem->Caption();
    abertas.push_back(f.ModalResult() == mrNone);
    // 99,00: the last line emptied by hand (the record fills each line's rest into the next).
    Digita(f, f.edtValor[1], "5");
    // 90 + 5 + 4 leaves 1,00 of the net amount, which the record places in the fourth line by
    // itself. To pay only 99,00 that line has to be emptied by hand.
    Digita(f, f.edtValor[2], "4");
    EXPECT_EQ(Linhas(), "1:90,00 | 5:5,00 | 5:4,00 | 5:1,00");
    Digita(f, f.edtValor[3], "0");
    // Zeroing the amount is not enough: a line with a form and no amount blocks the confirmation,
    // so the form's code is erased as well.
    f.edtCodigoFor[3]->SetFocus();
    f.edtCodigoFor[3]->SelectAll();
    test::PressKey(f, VK_BACK);
    test::PressKey(f, VK_RETURN);
    Confirma(f);
    abaixo = f.lblMensagem->Caption();
    abertas.push_back(f.ModalResult() == mrNone);
  });
  EXPECT_EQ(proposta, "1:100,00 | :0,00 | :0,00 | :0,00");
  EXPECT_EQ(sessenta, "1:60,00 | 5:40,00 | :0,00 | :0,00");
  EXPECT_EQ(cem, "1:100,00 | :0,00 | :0,00 | :0,00");
  EXPECT_EQ(acima, "A soma das parcelas é maior que o vl a pagar");
  EXPECT_NE(abaixo, "A soma das parcelas é menor que o vl a pagar");
  EXPECT_EQ(abertas, (std::vector<bool>{true, false}));
  EXPECT_TRUE(uf::lConfirmado);
  EXPECT_EQ(uf::iClienteRecebimento, 2);
}

// As the help line says: Enter after the amount received goes to the change, where Enter confirms.
TEST_F(FinanceCRTest, EnterOnTheChangeConfirms) {
  Registro("100", "0");
  bool noTroco = false;
  std::string troco;
  Pagamento([&](TfFinanceCR& f) {
    // 150 received for 100 gives a change of 50, shown without decimals. The next Enter is pressed
    // in the change field, without passing through the observation.
    Digita(f, f.edtVlrRecebido, "150");
    noTroco = f.edtVlrTroco->Focused();
    troco = f.edtVlrTroco->Text();
    test::PressKey(f, VK_RETURN);
  });
  EXPECT_TRUE(noTroco);
  EXPECT_EQ(troco, "50");
  EXPECT_TRUE(uf::lConfirmado);
}

TEST_F(FinanceCRTest, ALineWithAFormAndNoAmountIsNotConfirmedAndF6Cancels) {
  Registro("100", "0");
  std::string mensagem;
  Pagamento([&](TfFinanceCR& f) {
    Digita(f, f.edtValor[0], "60");
    Digita(f, f.edtValor[1], "0");
    Confirma(f);
    mensagem = f.lblMensagem->Caption();
    // The screen closes with mrOk although nothing was confirmed, so a caller has to go by
    // lConfirmado and not by the modal result.
    EXPECT_EQ(f.ModalResult(), mrOk);
  });
  EXPECT_EQ(mensagem, "Títulos Não Confirmados");
  EXPECT_FALSE(uf::lConfirmado);

  Pagamento([&](TfFinanceCR& f) {
    Digita(f, f.edtValor[0], "60");
    Tecla(f, VK_F6);
    mensagem = f.lblMensagem->Caption();
  });
  EXPECT_EQ(mensagem, "OPERAÇÃO CANCELADA");
  EXPECT_FALSE(uf::lConfirmado);
  // Cancelling must not leave the payment record in edit mode, or whatever uses it next would find
  // a half-made change.
  EXPECT_EQ(v_->cdsFina.State(), platform::data::TDataSetState::dsBrowse);
}

// With interest 10 in a total of 110, a discount up to the interest is measured against the
// interest (5 is 50 %) and one above it against the total (11 is 10 %). sCampo tells which of the
// user's limits applies, and nDesconto holds the whole percentage a supervisor's release is
// weighed with.
TEST_F(FinanceCRTest, TheDiscountIsComparedWithTheLimitOfItsKind) {
  struct Caso {
    const char* nome;
    const char* desconto;
    const char* limiteCaixa;
    const char* limiteMaiorJuros;
    bool liberacao;
    const char* percentual;
    const char* campo;
    const char* mensagem;
  } casos[] = {
      {"half the interest against 40", "5", "40", "0", true, "50", "USU_DESC_CAIXA",
       "50,00 (%) desc. é maior que vl do usuário"},
      {"half the interest against 60", "5", "60", "0", false, "50", "USU_DESC_CAIXA", ""},
      // Of the interest the whole part counts: 40,9 % is 40.
      {"40,9 % against 40", "4.09", "40", "0", false, "40", "USU_DESC_CAIXA", ""},
      {"41 % against 40", "4.1", "40", "0", true, "41", "USU_DESC_CAIXA", "41,00 (%) desc. é maior que vl do usuário"},
      {"above the interest: 10 % of the total", "11", "100", "5", true, "10", "USU_DESCMAIORJUROS",
       "Vl. desconto ultrapassa o vl. juros em  10,00 %"},
      // Of the total the 4 decimals are compared and shown; the release then weighs the whole part.
      {"above the interest: 10,5 % of the total", "11.55", "100", "10", true, "10", "USU_DESCMAIORJUROS",
       "Vl. desconto ultrapassa o vl. juros em  10,50 %"},
      {"above the interest within the limit", "11", "0", "10", false, "10", "USU_DESCMAIORJUROS", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Registro("100", "10");
    Limites(c.limiteCaixa, c.limiteMaiorJuros);
    bool pediu = false;
    std::string mensagem;
    Pagamento([&](TfFinanceCR& f) {
      // The discount is typed before the answer is queued, and the answer is queued only where a
      // release is expected. The supervisor's screen should come up on confirming.
      Digita(f, f.edtVlrDesconto, c.desconto);
      // The supervisor's screen, left without a release.
      if (c.liberacao)
        test::AnswerNextModal([&](TForm& form) {
          pediu = form.Name() == "fSenha2";
          test::PressKey(form, VK_ESCAPE);
          if (form.ModalResult() == mrNone) test::Find<TButton>(form, "btnFechar").Click();
        });
      Confirma(f);
      mensagem = f.lblMensagem->Caption();
    });
    EXPECT_EQ(pediu, c.liberacao);
    EXPECT_EQ(a_->nDesconto, C(c.percentual));
    EXPECT_EQ(a_->sCampo, c.campo);
    // With the supervisor's screen left unanswered, a payment that needed the release is not
    // confirmed; one within the limit goes through without asking.
    EXPECT_EQ(uf::lConfirmado, !c.liberacao);
    if (c.liberacao) {
      EXPECT_EQ(mensagem, "Títulos Não Confirmados");
    }
    // Drops any answer not used, so that it cannot be taken by the first dialog of the next case.
    test::ClearAnswers();
  }
}

TEST_F(FinanceCRTest, ASupervisorReleasesOnlyADiscountTheirOwnLimitHolds) {
  Limites("40", "0");
  struct Caso {
    const char* desconto;
    bool liberado;
  } casos[] = {{"4.09", true}, {"4.1", false}};
  // The accepted discount runs before the refused one, so the second pass also checks that
  // iUsuarioDesconto goes back to 0 and does not keep the supervisor of the first.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.desconto);
    // Supervisor 1 may give 40 % of the interest.
    a_->cdsUsua.Locate("USU_CODIGO", platform::data::Variant(int64_t{1}));
    a_->cdsUsua.Edit();
    a_->cdsUsua.FieldByName("USU_DESC_CAIXA").SetAsCurrency(Currency(40));
    a_->cdsUsua.Post();
    // The operator's own 30 % is below both discounts, so each needs a release. Against the
    // supervisor's 40 %, 4,09 of 10,00 counts as 40 and is allowed, while 4,1 counts as 41 and is
    // refused.
    Limites("30", "0");
    Registro("100", "10");
    std::vector<std::string> mensagens;
    Pagamento([&](TfFinanceCR& f) {
      Digita(f, f.edtVlrDesconto, c.desconto);
      RespondeSenha("1", "1234", c.liberado ? nullptr : &mensagens);
      Confirma(f);
    });
    EXPECT_EQ(uf::lConfirmado, c.liberado);
    EXPECT_EQ(till::iUsuarioDesconto, c.liberado ? 1 : 0);
    if (!c.liberado) {
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0].rfind("41,00 %  de desconto desta operação é superior", 0), 0u) << mensagens[0];
    }
    test::ClearAnswers();
  }
}


// The test reader is prepared with the suite's connection, so it is set up after the base suite
// and released before that is torn down.
class FinanceCRDigitalTest : public FinanceCRTest {
 protected:
  static void SetUpTestSuite() {
    FinanceCRTest::SetUpTestSuite();
    saletest::LeitorDigitalTeste::Prepara(con_->sqlCon);
  }
  static void TearDownTestSuite() {
    saletest::LeitorDigitalTeste::Libera();
    FinanceCRTest::TearDownTestSuite();
  }
};

TEST_F(FinanceCRDigitalTest, TheFingerOfASupervisorWhoseLimitHoldsTheDiscountReleasesIt) {
  uf::sBiometria = "SIM";
  a_->cdsUsua.Locate("USU_CODIGO", platform::data::Variant(int64_t{1}));
  a_->cdsUsua.Edit();
  a_->cdsUsua.FieldByName("USU_DESC_CAIXA").SetAsCurrency(Currency(60));
  a_->cdsUsua.Post();
  struct Caso {
    unsigned dedo;
    bool liberado;
  } casos[] = {{77, false}, {11, true}};  // nobody's finger, then the supervisor's
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dedo);
    // A discount of 5 is 50 % of the interest: above the operator's 40 and within the supervisor's
    // 60. What decides between the two cases is therefore only whose finger is on the reader.
    Limites("40", "0");
    Registro("100", "10");
    std::string caixa;
    Pagamento([&](TfFinanceCR& f) {
      Digita(f, f.edtVlrDesconto, "5");
      // The finger must be in place before confirming, because confirming is what starts the
      // reading. Only the unknown finger brings up a message to answer.
      saletest::LeitorDigitalTeste::PoeDedo(c.dedo);
      if (!c.liberado) RespondeMensagem(&caixa);
      Confirma(f);
    });
    EXPECT_EQ(uf::lConfirmado, c.liberado);
    EXPECT_EQ(till::iUsuarioDesconto, c.liberado ? 1 : 0);
    EXPECT_EQ(caixa, c.liberado ? "" : "Digital não confere!!!");
    // The capture form must be gone after a refusal as well as after a match, or the next reading
    // would meet a leftover one.
    EXPECT_EQ(foundation::fCapturaDigital, nullptr);
  }
}

// F5 on the sale screen, with the logged supervisor's till open.
class F5Test : public FinanceCRTest {
 protected:
  // Runs after the base set-up because it overrides it: the drawer is switched on again and the
  // operator may give 80 % of the interest.
  void SetUp() override {
    FinanceCRTest::SetUp();
    uf::sUsaGaveta = "SIM";
    Limites("80", "0");
    // 99,50 thirty days late at 2,00: interest 1,99; with a discount of 1,49 the net amount is 100,00.
    Titulo(20, "99.50", 30);
    // An increment of 0 reads the generator without using up a number, so every batch created by
    // the test is greater than this value.
    ultimoLote_ = std::stoi(Valor("select gen_id(GEN_LOTEREC, 0) from RDB$DATABASE"));
  }
  // F5 with the selection and payment screens answered in turn (the payment screen opens from the
  // selection's F6): customer 2 chosen, then what `pagamento` does before Enter in the observation.
  static void F5(const std::function<void(TfFinanceCR&)>& pagamento, bool respondeMensagem = false) {
    // Answers are taken in the order the forms open. The payment screen opens inside the first
    // answer, while F6 is still being handled there, so its own answer must already be queued
    // before the key is sent.
    test::AnswerNextModal([](TForm& form) {
      auto& f = dynamic_cast<TfBaixasCR&>(form);
      test::Activate(f);
      Cliente(f, "2");
      test::PressKey(f, VK_F6);
      if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
    });
    test::AnswerNextModal([pagamento](TForm& form) {
      auto& f = dynamic_cast<TfFinanceCR&>(form);
      test::Activate(f);
      pagamento(f);
      Confirma(f);
      if (f.ModalResult() == mrNone) f.SetModalResult(mrCancel);
    });
    if (respondeMensagem) RespondeMensagem();
    // Qualified because the fixture's own Tecla, which takes a form, hides the one that sends a
    // key to the sale screen.
    TelaTeste::Tecla(VK_F5);
  }
  // The discount brings the net amount to 100,00; 60 in cash leaves 40 on credit in form 5. Change
  // is due only on the cash part: 100 received less 60 gives 40.
  static void SessentaEmDinheiro(TfFinanceCR& f) {
    Digita(f, f.edtVlrDesconto, "1,49");
    Digita(f, f.edtValor[0], "60");
    Digita(f, f.edtVlrRecebido, "100");
  }
  // What the settlement left: the instalment, the batch's till rows, the receivable left on credit,
  // the audit lines.
  std::string Baixa() const {
    // "A | 0 | 0 | 0" means nothing was touched: the instalment is open, with no till rows above
    // the starting batch, no receivable born of a settlement and no release logged.
    return Valor("select REC_SITUACAO from CONTASRECEBER where REC_NUMERO = 20") + " | " +
           Valor("select count(*) from CAIXAS where CXA_LOTE > " + std::to_string(ultimoLote_)) + " | " +
           Valor("select count(*) from CONTASRECEBER where REC_LOTEORIGEM is not null") + " | " +
           Valor("select count(*) from LOGS where LOG_DOC = 'SEL'");
  }
  // The batch generator's value before the test acts; rows with a greater batch number belong to
  // the test.
  int ultimoLote_ = 0;
};

TEST_F(F5Test, ANetOf100PaidInCashAndOnCreditIsSettledPrintedAndTheDrawerOpened) {
  F5(SessentaEmDinheiro);
  int lote = std::stoi(Valor("select max(CXA_LOTE) from CAIXAS"));
  std::string l = std::to_string(lote);
  EXPECT_GT(lote, ultimoLote_);
  EXPECT_EQ(Valor("select REC_SITUACAO || ' ' || REC_LOTE from CONTASRECEBER where REC_NUMERO = 20"), "L " + l);
  // The interest left after the discount, 1,99 - 1,49 = 0,50, goes entirely to the first line. The
  // credit line has no received amount or change; coalesce turns those nulls into "-", since a
  // null would blank the whole row's text. The debt goes from 99,50, the value without interest,
  // to the 40,00 still owed.
  EXPECT_EQ(Valor("select list(CXA_TIPO || CXA_TIPODOC || ' f' || FPG_CODIGO || ' ' || CXA_VALORPAGO || ' j' || "
                  "CXA_JUROS || ' r' || coalesce(CXA_VLRRECEBIDO, '-') || ' t' || coalesce(CXA_VLRTROCO, '-') || ' u' || "
                  "USU_CODIGO || ' c' || CLI_CODIGO || ' d' || CXA_VLRDEVEDORANTERIOR || '>' || CXA_VLRDEVEDORATUAL, "
                  "'; ') from (select * from CAIXAS where CXA_LOTE = " + l + " order by CXA_NUMERO)"),
            "CR f1 60.00 j0.50 r100.00 t40.00 u1 c2 d99.50>40.00; CR f5 40.00 j0.00 r- t- u1 c2 d99.50>40.00");
  // The part paid in form 5 comes back as a new open receivable, tied to the batch through
  // REC_LOTEORIGEM.
  EXPECT_EQ(Valor("select REC_SITUACAO || ' ' || FPG_CODIGO || ' ' || REC_VALORPAGO from CONTASRECEBER "
                  "where REC_LOTEORIGEM = " + l),
            "A 5 40.00");
  // 1,49 of the interest's 1,99: 74,87 %, whole part 74 within the operator's 80 %, logged under the operator.
  EXPECT_EQ(Valor("select USU_CODIGO || ' ' || LOG_NOREGISTRO || ' ' || LOG_DESCRICAO || ' ' || LOG_QTDE || ' ' || "
                  "LOG_DOC || ' ' || USU_CODIGL || ' ' || LOG_OPERACAO || ' ' || LOG_VALOR from LOGS where LOG_DOC = 'SEL'"),
            "1 1 BXT- LIB % DESCONTO:74,00 1.0000 SEL 1 3 74.0000");
  std::string papel = Papel("baixa-dinheiro-prazo");
  for (const char* trecho : {"Comprovante de Recebimento", "Recebemos de (2)", "RECEBIMENTO José de Alencar Ribeiro",
                             "a Importância de 100,00", "a pagar de R$: 40,00", "Vlr Recebido 100,00 Troco: 40,00",
                             "[CORTE TOTAL]\n[GAVETA 1]\n"})
    EXPECT_NE(papel.find(trecho), std::string::npos) << trecho << "\n" << papel;
  EXPECT_EQ(Linha(), "Gaveta Aberta");
}

// With the opening date cleared the same payment is still settled, so this operation must not
// start requiring an open till.
TEST_F(F5Test, TheSettlementAsksForNoOpenTill) {
  a_->cdsLogin.Edit();
  a_->cdsLogin.FieldByName("USU_DTABERT").Clear();
  a_->cdsLogin.Post();
  F5(SessentaEmDinheiro);
  EXPECT_EQ(Valor("select REC_SITUACAO from CONTASRECEBER where REC_NUMERO = 20"), "L");
}

TEST_F(F5Test, RefusalsBeforeTheSelectionChangeNothing) {
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string linha;
  } casos[] = {
      {"cash above profile 359",
       [] {
         a_->loj_perfil359 = Currency(10);
         Movimento({.tipo = "'C'", .tipodoc = "'V'", .historico = "'VENDA'", .valor = "50"});
       },
       "Efetue Sangria. Valor Ultrapassou 40,00"},
      {"selling only", [] { a_->loj_perfil103 = "S"; }, "PDV configurado somente para venda"},
      {"nobody logged in", [] { a_->cdsLogin.Close(); }, "TERMINAL sem usuário"},
  };
  test::SetStrictModal(true);
  // What a case prepares is not undone before the next, so the table's order matters: selling only
  // is reported although the cash is still too high, and a missing login is reported over both. In
  // the first case, 50 in cash against a limit of 10 is 40,00 over.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    TelaTeste::Tecla(VK_F5);
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(Baixa(), "A | 0 | 0 | 0");
  }
  test::SetStrictModal(false);
}

TEST_F(F5Test, ASettlementTheDatabaseRefusesLeavesNothingWrittenNorPrinted) {
  struct Caso {
    const char* nome;
    const char* muda;
  } casos[] = {
      {"settled meanwhile", "update CONTASRECEBER set REC_SITUACAO = 'L' where REC_NUMERO = 20"},
      {"another customer's", "update CONTASRECEBER set CLI_CODIGO = 3 where REC_NUMERO = 20"},
      {"another value", "update CONTASRECEBER set REC_VALORPAGO = 90 where REC_NUMERO = 20"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string depois;
    // The row is changed while the payment screen is open, after the selection has read it and
    // before Enter confirms. The settlement must notice that the row no longer matches what was
    // chosen.
    F5(
        [&](TfFinanceCR& f) {
          SessentaEmDinheiro(f);
          Executa(c.muda);
          depois = Baixa();
        },
        true);
    // Compared with a snapshot taken after the change, because the change itself may already show
    // as settled; only what the failed settlement would add counts.
    EXPECT_EQ(Baixa(), depois);
    EXPECT_EQ(Valor("select count(*) from CAIXAS where CXA_LOTE > " + std::to_string(ultimoLote_)), "0");
    EXPECT_EQ(Valor("select count(*) from LOGS where LOG_DOC = 'SEL'"), "0");
    EXPECT_EQ(Impresso(), "");
    EXPECT_EQ(Linha(), "Transações não efetivadas no banco");
    // Deleted by number and not by customer, as one of the cases has moved the row to customer 3;
    // then it is put back as SetUp left it.
    Executa("delete from CONTASRECEBER where REC_NUMERO = 20");
    Titulo(20, "99.50", 30);
  }
}

TEST_F(F5Test, CancelledOnThePaymentScreenNothingIsSettled) {
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<TfBaixasCR&>(form);
    Cliente(f, "2");
    test::PressKey(f, VK_F6);
  });
  // Unlike the other helpers, neither answer here sets a modal result by hand, so F6 on the
  // payment screen has to lead to the closing of both screens.
  test::AnswerNextModal([](TForm& form) { test::PressKey(form, VK_F6); });
  TelaTeste::Tecla(VK_F5);
  EXPECT_EQ(Linha(), "Operação Cancelada");
  EXPECT_EQ(Baixa(), "A | 0 | 0 | 0");
}
}  // namespace
}  // namespace tilltest
