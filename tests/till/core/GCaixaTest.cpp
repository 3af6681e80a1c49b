// The settlement procedure of a receipt batch: what it settles and writes for a payment split over cash
// and credit, what the till's reversal undoes of it, and the batches it refuses with nothing written.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/DbError.h"
#include "platform/rtl/Currency.h"
#include "tests/till/core/TillFixture.h"

namespace {

namespace data = platform::data;
using platform::rtl::Currency;

// Turns a decimal text with a point into currency; a text that is not a number makes std::stod
// throw.
Currency Dinheiro(const char* valor) { return Currency::FromDouble(std::stod(valor)); }

// The procedure's parameters as GravaBaixaTitulos passes them (forms 0 for empty lines).
struct Baixa {
  int cliente = 2;
  // Four payment lines, matched by position with the amounts in valor. A line with form 0 and
  // amount 0 counts as empty.
  int fp[4] = {1, 0, 0, 0};
  const char* valor[4] = {"0", "0", "0", "0"};
  const char* total = "0";
  const char* juros = "0";
  int lote = 0;  // 0: a new batch
  std::string titulos;
  const char* recebido = "0";
  const char* troco = "0";
};

// Gives each test a known set of receivables and runs the settlement and its reversal through the
// data module's own queries. Refusals by the procedures reach the tests as EFirebirdError.
class GCaixaTest : public tilltest::TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    Exec("delete from CONTASRECEBER where CLI_CODIGO = 2");
    // Customer 2: two open receivables and one more not listed, one settled; customer 3 owns 9104.
    Titulo(9101, 2, "A", "300");
    Titulo(9102, 2, "A", "100");
    Titulo(9103, 2, "A", "25");
    Titulo(9105, 2, "L", "70");
    // The delete above covers customer 2 only, so number 9104 is freed separately before it is
    // given to customer 3.
    Exec("delete from CONTASRECEBER where REC_NUMERO = 9104");
    Titulo(9104, 3, "A", "50");
  }
  // Writes the amount to both REC_VALOR and REC_VALORPAGO, even for an open receivable, since the
  // debt is summed from REC_VALORPAGO. The row was launched 45 days ago and fell due 15 days ago.
  void Titulo(int numero, int cliente, const char* situacao, const char* valor) {
    Exec("insert into CONTASRECEBER (REC_NUMERO, CLI_CODIGO, FPG_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_DATALANC, "
         "REC_DATAVENC, REC_VALOR, REC_VALORPAGO, REC_JUROS) values (" + std::to_string(numero) + ", " +
         std::to_string(cliente) + ", 5, 1, '" + situacao + "', current_date - 45, current_date - 15, " + valor +
         ", " + valor + ", 2)");
  }
  // Takes the next number from the database generator, so each call uses one up, even if the batch
  // is refused later.
  int NovoLote() { return static_cast<int>(Count("select gen_id(GEN_LOTEREC, 1) from RDB$DATABASE")); }
  // Works on a copy of the batch, so the number filled in here reaches the caller only through the
  // return value.
  int Executa(Baixa b) {
    if (b.lote == 0) b.lote = NovoLote();
    data::TSQLQuery& g = r->qrLiquTotal;
    g.ParamByName("CLI_CODIGO").SetAsInteger(b.cliente);
    // The query is shared between runs, so all four lines are set each time, empty ones included;
    // otherwise a form or amount of the previous batch would remain.
    for (int i = 0; i < 4; ++i) {
      std::string n = std::to_string(i + 1);
      g.ParamByName("FP" + n + "_CODIGO").SetAsInteger(b.fp[i]);
      g.ParamByName("REC_VALOR" + n).SetAsCurrency(Dinheiro(b.valor[i]));
    }
    g.ParamByName("LOJ_CODIGO").SetAsInteger(1);
    g.ParamByName("USU_CODIGO").SetAsInteger(2);
    g.ParamByName("CLI_NOME").SetAsString("José de Alencar Ribeiro");
    g.ParamByName("REC_TOTAL").SetAsCurrency(Dinheiro(b.total));
    g.ParamByName("REC_JUROS").SetAsCurrency(Dinheiro(b.juros));
    g.ParamByName("REC_LOTE").SetAsInteger(b.lote);
    g.ParamByName("REC_OBSERVACOES").SetAsString("saldo");
    g.ParamByName("REC_NUMEROSEL").SetAsString(b.titulos);
    g.ParamByName("REC_VLRRECEBIDO").SetAsCurrency(Dinheiro(b.recebido));
    g.ParamByName("REC_VLRTROCO").SetAsCurrency(Dinheiro(b.troco));
    g.ParamByName("TER_CODIGO").SetAsInteger(1);
    g.ParamByName("TIPO").SetAsString("I");
    g.ExecSQL();
    return b.lote;
  }
  // Customer 2's receivables and the till rows of receipt batches, as text.
  std::string Estado() {
    // Covers customers 2 and 3 and counts till rows of any batch, so that a before and after
    // comparison shows a stray write. The coalesce is needed because joining a NULL would turn the
    // whole text into NULL.
    return Rows("select REC_NUMERO || REC_SITUACAO || '=' || REC_VALORPAGO || ' lote ' || "
                "coalesce(cast(REC_LOTE as varchar(12)), '-') from CONTASRECEBER where CLI_CODIGO in (2, 3) "
                "order by REC_NUMERO") +
           " | " + std::to_string(Count("select count(*) from CAIXAS where CXA_LOTE is not null"));
  }
  // The reference batch: titles 300 + 100 plus interest 3 make the total of 403, paid with 363 in
  // cash and 40 on form 5. The customer hands over 400 and gets 37 back, which leaves the 363.
  // Other tests change one part of it at a time.
  static Baixa DinheiroEPrazo(int lote = 0) {
    Baixa b;
    b.titulos = "9101,9102";
    b.fp[1] = 5;
    b.valor[0] = "363";
    b.valor[1] = "40";
    b.total = "403";
    b.juros = "3";
    b.recebido = "400";
    b.troco = "37";
    b.lote = lote;
    return b;
  }
  // The reversal finds the batch by its document, "R" followed by the batch number, as the
  // settlement wrote it. It leaves the till rows in place.
  void Reverte(int lote) {
    data::TSQLQuery& aec = r->qrAEC_Receber;
    aec.ParamByName("REC_DOC").SetAsString("R" + std::to_string(lote));
    aec.ParamByName("USU_CODIGO").SetAsInteger(2);
    aec.ParamByName("TIPO").SetAsString("A");
    aec.ExecSQL();
  }
};

TEST_F(GCaixaTest, CashAndCreditSettleTheListedReceivablesAndTheReversalUndoesAll) {
  std::string antes = Estado();
  int lote = Executa(DinheiroEPrazo());
  std::string l = std::to_string(lote);

  // 9103 was not in the list, so it stays open with no batch and no payment date.
  EXPECT_EQ(Rows("select trim(REC_NUMERO || REC_SITUACAO || coalesce(REC_LOTE, '') || iif(REC_DATAPAG = current_date, ' hoje', '')) "
                 "from CONTASRECEBER where REC_NUMERO in (9101, 9102, 9103) order by REC_NUMERO"),
            "9101L" + l + " hoje; 9102L" + l + " hoje; 9103A");
  // Debt before: 300 + 100 + 25 open; after: 425 - 400 settled + 40 left on credit.
  EXPECT_EQ(Rows("select CXA_TIPO || CXA_TIPODOC || CXA_DESTINO || ' ' || CXA_DOC || ' f' || FPG_CODIGO || ' v' || "
                 "CXA_VALORPAGO || '/' || CXA_VALORDOC || ' j' || CXA_JUROS || ' r' || coalesce(CXA_VLRRECEBIDO, '-') "
                 "|| ' t' || coalesce(CXA_VLRTROCO, '-') || ' c' || CLI_CODIGO || ' u' || USU_CODIGO || ' d' || "
                 "CXA_VLRDEVEDORANTERIOR || '>' || CXA_VLRDEVEDORATUAL || ' ' || CXA_HISTORICO || "
                 "iif(CXA_DATA = current_date, ' hoje', '') from CAIXAS where CXA_LOTE = " + l +
                 " order by CXA_NUMERO"),
            "CRT R" + l + " f1 v363.00/363.00 j3.00 r400.00 t37.00 c2 u2 d425.00>65.00 RECEBIMENTO José de Alencar "
            "Ribeiro hoje; CRT R" + l + " f5 v40.00/40.00 j0.00 r- t- c2 u2 d425.00>65.00 RECEBIMENTO José de "
            "Alencar Ribeiro hoje");
  // The credit line becomes a new open receivable due in 30 days. It points to the batch as its
  // origin, but has no settling batch of its own yet.
  EXPECT_EQ(Rows("select FPG_CODIGO || REC_SITUACAO || '=' || REC_VALOR || '/' || REC_VALORPAGO || ' +' || "
                 "(REC_DATAVENC - current_date) || ' ' || REC_DOC || ' ' || REC_OBSERVACOES || "
                 "iif(REC_DATALANC = current_date, ' hoje', '') || coalesce(' baixado ' || REC_LOTE, '') "
                 "from CONTASRECEBER where REC_LOTEORIGEM = " + l),
            "5A=40.00/40.00 +30 R" + l + " saldo hoje");
  // 25 of the unlisted 9103 plus the new 40, the same 65 that the till rows carry as the debt
  // after.
  EXPECT_EQ(Count("select sum(REC_VALORPAGO) from CONTASRECEBER where CLI_CODIGO = 2 and REC_SITUACAO = 'A'"), 65);

  Reverte(lote);
  EXPECT_EQ(Rows("select REC_NUMERO || REC_SITUACAO || coalesce(cast(REC_LOTE as varchar(12)), '-') || "
                 "coalesce(cast(REC_DATAPAG as varchar(10)), '-') from CONTASRECEBER where REC_NUMERO in (9101, 9102)"),
            "9101A--; 9102A--");
  EXPECT_EQ(Count("select count(*) from CONTASRECEBER where REC_LOTEORIGEM = " + l), 0);
  // The till rows survive the reversal and Estado counts them, so they are removed by hand before
  // the comparison with the start.
  Exec("delete from CAIXAS where CXA_LOTE = " + l);
  EXPECT_EQ(Estado(), antes);
}

TEST_F(GCaixaTest, WhatTheLinesLeaveUnpaidStaysOpenOnCreditAndTheReversalTakesItBack) {
  std::string antes = Estado();
  Baixa b = DinheiroEPrazo();
  // Amount and form are cleared together: an amount left on form 0 is refused, as the "no form"
  // case further down shows.
  b.valor[1] = "0";
  b.fp[1] = 0;
  b.recebido = "363";
  b.troco = "0";
  int lote = Executa(b);
  std::string l = std::to_string(lote);
  // 403 due, 363 paid: the 40 left is a new open receivable of the batch, counted in the debt after.
  EXPECT_EQ(Rows("select FPG_CODIGO || REC_SITUACAO || '=' || REC_VALORPAGO || ' ' || REC_DOC from CONTASRECEBER "
                 "where REC_LOTEORIGEM = " + l),
            "5A=40.00 R" + l);
  // One till row only, for the cash: the remainder of 40 is a debt and not a payment, yet it
  // counts in the 65 still owed (25 + 40).
  EXPECT_EQ(Rows("select FPG_CODIGO || ' ' || CXA_VALORPAGO || ' d' || CXA_VLRDEVEDORATUAL from CAIXAS where CXA_LOTE = " +
                 l),
            "1 363.00 d65.00");
  Reverte(lote);
  Exec("delete from CAIXAS where CXA_LOTE = " + l);
  EXPECT_EQ(Estado(), antes);
}

TEST_F(GCaixaTest, ABatchWhoseCreditWasSettledSinceIsNotReversed) {
  int lote = Executa(DinheiroEPrazo());
  int credito = static_cast<int>(
      Count("select REC_NUMERO from CONTASRECEBER where REC_LOTEORIGEM = " + std::to_string(lote)));
  // A second batch pays off the 40 that the first one left on credit, in cash and without
  // interest.
  Baixa segunda;
  segunda.titulos = std::to_string(credito);
  segunda.valor[0] = segunda.total = "40";
  int outro = Executa(segunda);
  // Taken after both batches, so the refused reversal must leave the second settlement standing
  // too.
  std::string antes = Estado();
  try {
    Reverte(lote);
    ADD_FAILURE() << "reversed";
  } catch (const data::EFirebirdError& e) {
    EXPECT_NE(e.Message().find("O saldo a prazo do lote " + std::to_string(lote) + " já foi baixado"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(Estado(), antes);
  // Once the later batch is reversed, the first one is too.
  Reverte(outro);
  // The order matters: reversing the later batch opens the 40 again, and only then can the first
  // batch take it back.
  EXPECT_NO_THROW(Reverte(lote));
  EXPECT_EQ(Count("select count(*) from CONTASRECEBER where REC_NUMERO in (9101, 9102) and REC_SITUACAO = 'A'"), 2);
}

TEST_F(GCaixaTest, RefusedBatchesSettleAndWriteNothing) {
  // A batch that goes through, kept for its number: the last case tries to use it again.
  int usado = Executa([] {
    Baixa b;
    b.titulos = "9103";
    b.valor[0] = b.total = "25";
    return b;
  }());
  // Opens 9103 again by hand but leaves the batch's till row, so the number still counts as used.
  Exec("update CONTASRECEBER set REC_SITUACAO = 'A', REC_LOTE = null where REC_NUMERO = 9103");
  // Each case changes the reference batch in one respect and names a part of the error expected. A
  // null muda marks the case that keeps the batch as it is and reuses the old number.
  struct Caso {
    const char* nome;
    void (*muda)(Baixa&);
    const char* mensagem;
  } casos[] = {
      {"settled", [](Baixa& b) { b.titulos = "9101,9105"; }, "Título 9105 não está em aberto para o cliente 2"},
      {"another's", [](Baixa& b) { b.titulos = "9104,9101"; }, "Título 9104 não está em aberto para o cliente 2"},
      {"unknown", [](Baixa& b) { b.titulos = "9101,9199"; }, "Título 9199 não está em aberto"},
      {"twice", [](Baixa& b) { b.titulos = "9101,9102,9101"; }, "Título 9101 não está em aberto"},
      {"text", [](Baixa& b) { b.titulos = "9101,9102 or 1=1"; }, "Lista de títulos inválida"},
      {"empty item", [](Baixa& b) { b.titulos = "9101,,9102"; }, "Lista de títulos inválida"},
      {"empty list", [](Baixa& b) { b.titulos = ""; }, "Lista de títulos inválida"},
      {"too long a number", [](Baixa& b) { b.titulos = "9101,99999999999"; }, "Lista de títulos inválida"},
      {"lines above", [](Baixa& b) { b.valor[0] = "363.01"; }, "As parcelas (403.0100) passam do total a pagar"},
      {"total without the interest",
       [](Baixa& b) {
         // 362 + 40 matches the lowered total of 402, so the lines are in order and only the
         // comparison with titles plus interest, 400 + 3, can refuse it.
         b.valor[0] = "362";
         b.total = "402";
       },
       "O total a pagar (402.0000) difere dos títulos (400.0000) mais os juros (3.0000)"},
      {"negative line",
       [](Baixa& b) {
         // 373 + 40 - 10 is still 403, so the sum alone would pass and the sign of the line has to
         // be checked by itself.
         b.fp[2] = 1;
         b.valor[2] = "-10";
         b.valor[0] = "373";
       },
       "Valor negativo na parcela 3"},
      {"no form", [](Baixa& b) { b.fp[1] = 0; }, "Forma de pagamento 0 da parcela 2 não cadastrada"},
      {"unknown form", [](Baixa& b) { b.fp[0] = 99; }, "Forma de pagamento 99 da parcela 1 não cadastrada"},
      {"unknown customer", [](Baixa& b) { b.cliente = 99; }, "Cliente 99 não cadastrado"},
      {"batch used", nullptr, "inválido ou já gravado"},
  };
  // Read after the used batch was written, so its till row is part of the state that each refusal
  // must preserve.
  std::string antes = Estado();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Baixa b = DinheiroEPrazo(c.muda == nullptr ? usado : 0);
    if (c.muda != nullptr) c.muda(b);
    try {
      Executa(b);
      ADD_FAILURE() << "settled";
    } catch (const data::EFirebirdError& e) {
      // Looks for a part of the text, as the server's error may carry more around the message.
      EXPECT_NE(e.Message().find(c.mensagem), std::string::npos) << e.Message();
    }
    // Checked after each case, so a partly written batch shows up under the name of the case that
    // caused it.
    EXPECT_EQ(Estado(), antes);
  }
  // Blanks between the numbers are no fault.
  Baixa b = DinheiroEPrazo();
  b.titulos = " 9101 , 9102 ";
  EXPECT_NO_THROW(Executa(b));
}

}  // namespace
