// Till movement rows and receipt card rows written through the till data module, the field checks of a
// movement, and the database logic of the till: the reversal procedure and the rows of issued and
// cancelled sales.
#include "till/core/Tdmr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/Raises.h"
#include "tests/till/core/TillFixture.h"

namespace {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using data::Variant;
using rtl::Currency;

// The table of field cases holds plain numbers and text, and these two wrap them as Variant so
// that each row of the table stays on one line.
Variant Int(int64_t v) { return Variant(v); }
Variant Text(const std::string& v) { return Variant(v); }

// Keeps the text of the next message the data modules tell the operator.
std::shared_ptr<std::string> ExpectMessage() {
  // The string is shared between the handler and the caller, so the caller can read it after this
  // function has returned and the message has come.
  auto text = std::make_shared<std::string>();
  foundation::AvisoOperador = [text](const std::string& t) {
    *text = t;
    // The handler takes itself off after one message, so a later message cannot overwrite the text
    // a test is about to check.
    foundation::AvisoOperador = nullptr;
  };
  return text;
}

// NewMovement is the common start of the movement tests. It leaves the row appended but not
// posted, so a test can still change fields before it calls Post and ApplyUpdates.
class TdmrTest : public tilltest::TillTest {
 protected:
  // A new movement as the withdrawal screen starts it: opened empty, appended, filled.
  void NewMovement(const std::string& tipo, Currency valor, int usuario = 1) {
    data::TClientDataSet& c = r->cdsCaix;
    // Closed first, so that the Open below runs with the cleared parameter and not with the number
    // an earlier step looked for.
    c.Close();
    c.ParamByName("CXA_NUMERO").Clear();
    c.Open();
    c.Append();
    c.FieldByName("CXA_DATA").SetAsDateTime(uf::dDataServidor);
    c.FieldByName("CXA_DESTINO").SetAsString("T");
    c.FieldByName("CXA_DATAVENC").SetAsDateTime(uf::dDataServidor);
    c.FieldByName("CXA_HORA").SetAsDateTime(rtl::Time());
    // A placeholder. A successful apply replaces it with "C" and the generated number, while a
    // refused apply leaves it at "1"; the tests below check both.
    c.FieldByName("CXA_DOC").SetAsString("1");
    c.FieldByName("FPG_CODIGO").SetAsInteger(1);
    // Assigning the direction also fills CXA_HISTORICO: "D" gives "SANGRIA" and "C" gives
    // "SUPRIMENTO". The payment form is assigned before it, so after this method the history is
    // the one the direction set.
    c.FieldByName("CXA_TIPO").SetAsString(tipo);
    // "D" makes a withdrawal of document kind "S", and whatever else is passed makes a supply of
    // kind "E".
    c.FieldByName("CXA_TIPODOC").SetAsString(tipo == "D" ? "S" : "E");
    c.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    c.FieldByName("USU_CODIGO").SetAsInteger(usuario);
    c.FieldByName("CXA_VALORPAGO").SetAsCurrency(valor);
  }
};

// Follows one withdrawal of 50,00 through its life: pending with a temporary key, applied with its
// final number, read back from the server, and then changed, when the number-based document and
// the document value must stay as they were.
TEST_F(TdmrTest, NewMovementTakesItsNumberDocumentAndValueWhenApplied) {
  NewMovement("D", Currency::FromUnits(50));
  data::TClientDataSet& c = r->cdsCaix;
  // Until the row is applied its key is -1, which the screen shows as blank. The final number
  // comes only with ApplyUpdates.
  EXPECT_EQ(c.FieldByName("CXA_NUMERO").AsInteger(), -1);
  EXPECT_EQ(c.FieldByName("CXA_NUMERO").DisplayText(), "");
  EXPECT_EQ(c.FieldByName("CXA_HISTORICO").AsString(), "SANGRIA");
  c.Post();
  // ApplyUpdates returns how many rows failed, and its argument is how many failures are
  // tolerated. ASSERT stops the test here, because all that follows needs the stored row.
  ASSERT_EQ(c.ApplyUpdates(0), 0);

  int numero = c.FieldByName("CXA_NUMERO").AsInteger();
  EXPECT_GT(numero, 0);
  // gen_id with a step of 0 reads the generator without advancing it. Equality therefore shows
  // that the row holds the latest number drawn and that none was drawn after it.
  EXPECT_EQ(numero, Count("select gen_id(GEN_NUMEROCXA, 0) from RDB$DATABASE"));
  // The number is also left in uf::iRetorno, which a later test uses to find the row it has just
  // stored.
  EXPECT_EQ(uf::iRetorno, numero);
  EXPECT_EQ(c.FieldByName("CXA_DOC").AsString(), "C" + std::to_string(numero));
  // Nothing in NewMovement sets CXA_VALORDOC; applying the new row copies the paid value into it.
  EXPECT_EQ(c.FieldByName("CXA_VALORDOC").AsCurrency(), Currency::FromUnits(50));
  EXPECT_EQ(c.FieldByName("CXA_NUMERO").DisplayText(), std::to_string(numero));
  // The temporary -1 must never reach the table as a key.
  EXPECT_EQ(Count("select count(*) from CAIXAS where CXA_NUMERO < 0"), 0);

  // Read back from the server; a later change of the value leaves the document and its value alone.
  uf::AbreCdsParametro(c, std::to_string(numero), "CXA_NUMERO", "I");
  ASSERT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(c.FieldByName("CXA_DOC").AsString(), "C" + std::to_string(numero));
  EXPECT_EQ(c.FieldByName("CXA_VALORDOC").AsCurrency(), Currency::FromUnits(50));
  EXPECT_EQ(c.FieldByName("CXA_VALORPAGO").AsCurrency(), Currency::FromUnits(50));
  c.Edit();
  // FromRaw counts ten-thousandths: 12345000 / 10000 = 1234.50.
  c.FieldByName("CXA_VALORPAGO").SetAsCurrency(Currency::FromRaw(12345000));
  c.Post();
  ASSERT_EQ(c.ApplyUpdates(0), 0);
  // The server joins the numbers with a point and no thousands separator, "1234.50", while
  // DisplayText below gives the same value in the screen's form, "1.234,50". The document value is
  // still 50.00, so the edit changed only the paid value.
  EXPECT_EQ(Value("select CXA_DOC || '|' || CXA_VALORDOC || '|' || CXA_VALORPAGO from CAIXAS where CXA_NUMERO = " +
                  std::to_string(numero)),
            Text("C" + std::to_string(numero) + "|50.00|1234.50"));
  EXPECT_EQ(c.FieldByName("CXA_VALORPAGO").DisplayText(), "1.234,50");
  EXPECT_EQ(c.FieldByName("CXA_VALORDOC").DisplayText(), "50,00");
  // An interest that was never entered stays null and shows as blank, not as "0,00".
  EXPECT_TRUE(c.FieldByName("CXA_JUROS").IsNull());
  EXPECT_EQ(c.FieldByName("CXA_JUROS").DisplayText(), "");

  // A number that no row has gives an open, empty dataset and no error.
  uf::AbreCdsParametro(c, "987654", "CXA_NUMERO", "I");
  EXPECT_TRUE(c.IsEmpty());
}

// A server refusal must leave the row as it was before the attempt, so that the operator can
// simply apply it again. The trigger made here refuses the first insert and lets the second
// through.
TEST_F(TdmrTest, ARefusedApplyStoresNothingAndKeepsTheRowPending) {
  // Firebird does not roll a sequence back with its transaction. The refused insert is undone but
  // its draw of 1 remains, so the second attempt draws 2 and passes; a counter kept in a table
  // would be undone too and refuse for ever.
  Exec("CREATE SEQUENCE LV_TESTE_FALHA");
  Exec("CREATE TRIGGER LV_TESTE_RECUSA FOR CAIXAS BEFORE INSERT AS BEGIN "
       "IF (GEN_ID(LV_TESTE_FALHA, 1) = 1) THEN EXCEPTION E_RECEBER 'Recusado uma vez'; END");
  // Other tests of the suite leave rows in the same database, so the test compares with a count
  // taken now and not with a fixed number.
  int64_t antes = Count("select count(*) from CAIXAS");
  NewMovement("C", Currency::FromUnits(20));
  r->cdsCaix.Post();
  // Installed just before the apply, so that the text caught is the one this refusal produces.
  auto shown = ExpectMessage();
  // The refusal comes back as one failed row together with a message to the operator; it does not
  // leave ApplyUpdates as an exception.
  EXPECT_EQ(r->cdsCaix.ApplyUpdates(0), 1);
  EXPECT_NE(shown->find("Recusado uma vez"), std::string::npos) << *shown;
  EXPECT_EQ(Count("select count(*) from CAIXAS"), antes);
  // The change is still pending, and both the key and the document are back at their temporary
  // values, so the retry fills them in as for a new row.
  EXPECT_EQ(r->cdsCaix.ChangeCount(), 1);
  EXPECT_EQ(r->cdsCaix.FieldByName("CXA_NUMERO").AsInteger(), -1);
  EXPECT_EQ(r->cdsCaix.FieldByName("CXA_DOC").AsString(), "1");

  // The same row goes through once the server accepts it.
  ASSERT_EQ(r->cdsCaix.ApplyUpdates(0), 0);
  int numero = r->cdsCaix.FieldByName("CXA_NUMERO").AsInteger();
  EXPECT_GT(numero, 0);
  EXPECT_EQ(Count("select count(*) from CAIXAS"), antes + 1);
  EXPECT_EQ(Value("select CXA_DOC from CAIXAS where CXA_NUMERO = " + std::to_string(numero)),
            Text("C" + std::to_string(numero)));
  // The database lives for the whole suite, so the trigger is dropped to keep it off the movements
  // that later tests insert.
  Exec("DROP TRIGGER LV_TESTE_RECUSA");
}

// Each case assigns one field of a fresh row and checks three things: whether the code was
// refused, what the history became, and that the shared user table did not move. Form 10 changes
// the history only when the user is already set, since the text carries the user's name. For the
// direction, "D" gives "SANGRIA" and the other two codes tried, "C" and "X", give "SUPRIMENTO".
TEST_F(TdmrTest, FieldChecksRefuseUnknownCodesAndSetTheHistory) {
  struct Case {
    const char* campo;
    Variant valor;
    bool comUsuario;      // USU_CODIGO 7 set before the assignment
    const char* erro;     // "" when accepted
    // The history expected afterwards. The value "antes" is written before the assignment under
    // test, so finding it again means the check left the history alone.
    const char* historico;
  } cases[] = {
      {"FPG_CODIGO", Int(99), true, "FORMA DE PAGAMENTO Não Cadastrada", "antes"},
      {"FPG_CODIGO", Int(9), true, "FORMA DE PAGAMENTO Não Cadastrada", "antes"},  // inactive: not in the list
      {"FPG_CODIGO", Int(10), false, "", "antes"},
      {"FPG_CODIGO", Int(10), true, "", "SANGRIA EM CARTÃO - CX: JOÃO"},
      {"LOJ_CODIGO", Int(9), true, "LOJA não cadastrada", "antes"},
      {"LOJ_CODIGO", Int(1), true, "", "antes"},
      {"BAN_CONTA", Text("99999-9"), true, "CONTA BANCÁRIA não cadastrada", "antes"},
      {"BAN_CONTA", Text("   "), true, "", "antes"},
      {"BAN_CONTA", Text("12345-6"), true, "", "antes"},
      {"CXA_TIPO", Text("D"), true, "", "SANGRIA"},
      {"CXA_TIPO", Text("C"), true, "", "SUPRIMENTO"},
      {"CXA_TIPO", Text("X"), true, "", "SUPRIMENTO"},
  };
  data::TClientDataSet& c = r->cdsCaix;
  c.ParamByName("CXA_NUMERO").Clear();
  c.Open();
  a->cdsUsua.Open();
  a->cdsUsua.Locate("USU_CODIGO", Int(2));  // the releasing supervisor of an earlier step
  int linha = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE("case " + std::to_string(linha++) + ": " + k.campo);
    // A new row for each case, cancelled at the end of the loop, so that no value passes from one
    // case to the next.
    c.Append();
    if (k.comUsuario) c.FieldByName("USU_CODIGO").SetAsInteger(7);
    c.FieldByName("CXA_HISTORICO").SetAsString("antes");
    data::TField& campo = c.FieldByName(k.campo);
    if (*k.erro) {
      EXPECT_RAISES(campo.SetValue(k.valor), rtl::Exception, k.erro);
      // A refused code is not kept: the field is still null, as it was in the new row.
      EXPECT_TRUE(campo.IsNull());
    } else {
      EXPECT_NO_THROW(campo.SetValue(k.valor));
      // The case's value is first converted to the type of the field, so that both sides are
      // compared in the same form.
      EXPECT_TRUE(data::VariantEquals(campo.Value(), data::ConvertVariant(k.valor, campo.DataType())));
    }
    EXPECT_EQ(c.FieldByName("CXA_HISTORICO").AsString(), k.historico);
    // For form 10 the name "JOÃO" of user 7 is needed, yet the user table must still stand on user
    // 2, because other steps rely on its current row.
    EXPECT_EQ(a->cdsUsua.FieldByName("USU_CODIGO").AsInteger(), 2);
    c.Cancel();
  }

  // Whichever of the form and the direction comes last sets the history; the accented text is kept.
  NewMovement("D", Currency::FromRaw(125000), 7);
  // The direction and the user are already set by NewMovement, so this last assignment replaces
  // "SANGRIA" with the text for the card form.
  c.FieldByName("FPG_CODIGO").SetAsInteger(10);
  c.Post();
  ASSERT_EQ(c.ApplyUpdates(0), 0);
  EXPECT_EQ(Value("select CXA_HISTORICO from CAIXAS where CXA_NUMERO = " + std::to_string(uf::iRetorno)),
            Text("SANGRIA EM CARTÃO - CX: JOÃO"));
  // The row is loaded again so that the accents are checked on the way back from the server too,
  // not only on the way in.
  uf::AbreCdsParametro(c, std::to_string(uf::iRetorno), "CXA_NUMERO", "I");
  EXPECT_EQ(c.FieldByName("CXA_HISTORICO").AsString(), "SANGRIA EM CARTÃO - CX: JOÃO");
  EXPECT_EQ(c.FieldByName("CXA_VALORDOC").AsCurrency(), Currency::FromRaw(125000));
}

// Two card rows are stored, then looked up by number and network, and one of them is cancelled. As
// with the movements, the key is -1 until the apply.
TEST_F(TdmrTest, ReceiptCardRowsTakeTheirGeneratorAndAreFoundByTheExactNsu) {
  data::TClientDataSet& t = r->cdsTefc;
  t.ParamByName("TEF_NUMERO").Clear();
  t.Open();
  int numeros[2] = {0, 0};
  // The first number is the beginning of the second, so a search by prefix would find two rows for
  // "123" and fail the count below.
  const char* nsus[2] = {"123", "1234"};
  for (int i = 0; i < 2; ++i) {
    t.Append();
    EXPECT_EQ(t.FieldByName("TEF_NUMERO").AsInteger(), -1);
    t.FieldByName("TEF_LOTE").SetAsInteger(5);
    t.FieldByName("CLI_CODIGO").SetAsInteger(3);
    t.FieldByName("USU_CODIGO").SetAsInteger(1);
    t.FieldByName("TEF_NSU").SetAsString(nsus[i]);
    t.FieldByName("TEF_REDE").SetAsString("REDECARD");
    t.FieldByName("TEF_VALOR").SetAsCurrency(Currency::FromUnits(10 * (i + 1)));
    t.FieldByName("TEF_DATA").SetAsDateTime(uf::dDataServidor);
    t.FieldByName("TEF_SITUACAO").SetAsString("A");
    t.FieldByName("FPG_CODIGO").SetAsInteger(3);
    t.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    t.FieldByName("TEF_QTDPARCELAS").SetAsInteger(1);
    t.Post();
    ASSERT_EQ(t.ApplyUpdates(0), 0);
    numeros[i] = t.FieldByName("TEF_NUMERO").AsInteger();
    // Read with step 0, the generator shows the number this row has just taken.
    EXPECT_EQ(numeros[i], Count("select gen_id(GEN_NUMEROTEFC, 0) from RDB$DATABASE"));
  }

  // The misses come close on purpose: "12" begins both stored numbers, "12345" extends the longer
  // one, and "REDE" begins "REDECARD". Both the number and the network must match in full.
  struct Case {
    const char* nsu;
    const char* rede;
    int achado;  // index in numeros, -1 for none
  } cases[] = {{"123", "REDECARD", 0}, {"1234", "REDECARD", 1}, {"12", "REDECARD", -1}, {"123", "REDE", -1},
               {"12345", "REDECARD", -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.nsu) + "/" + k.rede);
    data::TSQLQuery& q = r->qrInfoTefc;
    // The query is closed before its parameters change, so that each case runs it again and does
    // not see the previous result.
    q.Close();
    q.ParamByName("TEF_NSU").SetAsString(k.nsu);
    q.ParamByName("TEF_REDE").SetAsString(k.rede);
    q.Open();
    if (k.achado < 0) {
      EXPECT_TRUE(q.IsEmpty());
    } else {
      ASSERT_EQ(q.RecordCount(), 1);
      EXPECT_EQ(q.FieldByName("TEF_NUMERO").AsInteger(), numeros[k.achado]);
      // FindField gives nullptr for a column the result lacks, where FieldByName would raise; the
      // lookup does not return the number of instalments.
      EXPECT_EQ(q.FindField("TEF_QTDPARCELAS"), nullptr);
    }
  }

  // A cancellation marks the row it found.
  uf::AbreCdsParametro(t, std::to_string(numeros[0]), "TEF_NUMERO", "I");
  t.Edit();
  t.FieldByName("TEF_SITUACAO").SetAsString("C");
  t.Post();
  ASSERT_EQ(t.ApplyUpdates(0), 0);
  EXPECT_EQ(Value("select TEF_SITUACAO || TEF_NSU from TEFCXA where TEF_NUMERO = " + std::to_string(numeros[0])),
            Text("C123"));
  // The second row keeps "A", so the cancellation touched only the row that was loaded by its key.
  EXPECT_EQ(Value("select TEF_SITUACAO from TEFCXA where TEF_NUMERO = " + std::to_string(numeros[1])), Text("A"));
}

// The receivables are written down as text before any reversal, and each accepted reversal must
// bring back exactly that text. A supply has no receivable to undo, so reversing it is accepted
// and changes none.
TEST_F(TdmrTest, ReversalProcedureUndoesABatchAcceptsASupplyAndRefusesAnUnknownDocument) {
  data::TSQLQuery& aec = r->qrAEC_Receber;
  // Sets all three parameters on every call, so nothing is left over from the one before. An error
  // of the procedure reaches the caller as an exception.
  auto reverte = [&](const std::string& doc, const char* tipo) {
    aec.ParamByName("REC_DOC").SetAsString(doc);
    aec.ParamByName("USU_CODIGO").SetAsInteger(1);
    aec.ParamByName("TIPO").SetAsString(tipo);
    aec.ExecSQL();
  };
  // In SQL, joining text with a null gives null for the whole expression, so an open receivable
  // would lose its row text. The coalesce calls put "-" for a missing batch or payment date.
  const std::string receber =
      "select REC_NUMERO || REC_SITUACAO || coalesce(cast(REC_LOTE as varchar(12)), '-') || "
      "coalesce(cast(REC_DATAPAG as varchar(10)), '-') from CONTASRECEBER order by REC_NUMERO";

  NewMovement("C", Currency::FromUnits(30));
  r->cdsCaix.Post();
  ASSERT_EQ(r->cdsCaix.ApplyUpdates(0), 0);
  std::string suprimento = r->cdsCaix.FieldByName("CXA_DOC").AsString();
  // Taken before the first reversal and used again at the end of the test, so it must not be read
  // anew after the batch.
  std::string antes = Rows(receber);
  EXPECT_NO_THROW(reverte(suprimento, "A"));
  EXPECT_EQ(Rows(receber), antes);

  // The first case is a document that does not exist. The other two use the document accepted
  // above with a kind other than "A", which shows that the kind alone is enough for a refusal.
  for (auto [doc, tipo] : {std::pair{std::string("C987654"), "A"}, {suprimento, "E"}, {suprimento, "X"}}) {
    SCOPED_TRACE(doc + " " + tipo);
    try {
      reverte(doc, tipo);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const data::EFirebirdError& e) {
      // Searched for inside the message, since the server's error can carry more text around the
      // procedure's own.
      EXPECT_NE(e.Message().find("Não foi possível alterar o contas a receber"), std::string::npos) << e.Message();
    }
  }

  // A receipt batch settles receivable 1 and writes its till row; reversing its document opens it again.
  data::TSQLQuery& g = r->qrLiquTotal;
  // The batch has room for four payment forms. Only the first is used, form 1 with the full 120;
  // the others get code 0 and a value of zero.
  for (const char* p : {"FP2_CODIGO", "FP3_CODIGO", "FP4_CODIGO"}) g.ParamByName(p).SetAsInteger(0);
  for (const char* p : {"REC_VALOR2", "REC_VALOR3", "REC_VALOR4", "REC_JUROS", "REC_VLRTROCO"})
    g.ParamByName(p).SetAsCurrency(Currency());
  g.ParamByName("CLI_CODIGO").SetAsInteger(3);
  g.ParamByName("FP1_CODIGO").SetAsInteger(1);
  g.ParamByName("LOJ_CODIGO").SetAsInteger(1);
  g.ParamByName("USU_CODIGO").SetAsInteger(1);
  g.ParamByName("REC_VALOR1").SetAsCurrency(Currency::FromUnits(120));
  g.ParamByName("CLI_NOME").SetAsString("Cliente");
  g.ParamByName("REC_TOTAL").SetAsCurrency(Currency::FromUnits(120));
  g.ParamByName("REC_LOTE").SetAsInteger(77);
  g.ParamByName("REC_OBSERVACOES").SetAsString("");
  // The receivables to settle are passed as text; here it is just receivable 1.
  g.ParamByName("REC_NUMEROSEL").SetAsString("1");
  g.ParamByName("REC_VLRRECEBIDO").SetAsCurrency(Currency::FromUnits(120));
  g.ParamByName("TER_CODIGO").SetAsInteger(1);
  g.ParamByName("TIPO").SetAsString("I");
  g.ExecSQL();
  // "L77" is state L followed by batch 77. On the next line, "R77R" is document R77 followed by
  // the document kind R.
  EXPECT_EQ(Value("select REC_SITUACAO || REC_LOTE from CONTASRECEBER where REC_NUMERO = 1"), Text("L77"));
  EXPECT_EQ(Value("select CXA_DOC || CXA_TIPODOC from CAIXAS where CXA_LOTE = 77"), Text("R77R"));
  // The document of the batch's till row is the key for the reversal. Comparing with the first
  // text proves that state, batch number and payment date are all back.
  reverte("R77", "A");
  EXPECT_EQ(Rows(receber), antes);
}

// A sale in state 1 of user 2 with three payment lines: cash 30,00 and card 20,00 confirmed, one more
// card line of 15,00 still "N".
class VendasCaixaTest : public tilltest::TillTest {
 protected:
  // The sale is written straight to the tables in state 1, and the lines follow it. Each test
  // takes its own sale number, because the rows stay in the database for the rest of the suite.
  void NovaVenda(int numero) {
    Exec("INSERT INTO SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, SDA_HORA, "
         "NAF_CFOP) VALUES (" + std::to_string(numero) + ", 1, 1, 1, 2, CURRENT_DATE, CURRENT_TIME, 5102)");
    struct Linha {
      int forma;
      const char* valor;
      const char* status;
    } linhas[] = {{1, "30", "S"}, {3, "20", "S"}, {3, "15", "N"}};
    // The payment lines are numbered 1, 2 and 3 within the sale. Each amount is written as both
    // the form's value and the paid value.
    int n = 0;
    for (const Linha& l : linhas)
      Exec("INSERT INTO FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO, "
           "FIN_STATUS) VALUES (" + std::to_string(numero) + ", " + std::to_string(++n) + ", 1, " +
           std::to_string(l.forma) + ", " + l.valor + ", " + l.valor + ", '" + l.status + "')");
  }
  // The sale's till rows: kind, direction, form, value, user, store and history, in number order.
  std::string Linhas(int numero) {
    // For example, "VC1=30.00/30.00 u2 l1 VENDA 88" is kind V, credit C, form 1, paid and document
    // value 30.00, user 2, store 1 and the history "VENDA 88".
    return Rows("select CXA_TIPODOC || CXA_TIPO || FPG_CODIGO || '=' || CXA_VALORPAGO || '/' || CXA_VALORDOC || "
                "' u' || USU_CODIGO || ' l' || LOJ_CODIGO || ' ' || CXA_HISTORICO from CAIXAS where VEN_NUMERO = " +
                std::to_string(numero) + " order by CXA_NUMERO");
  }
};

// Takes one sale through state 2, issued, and state 3, cancelled, repeating each step. The repeats
// matter because the till must hold one credit and one debit for each confirmed line, however
// often the sale is updated.
TEST_F(VendasCaixaTest, IssuingCreditsEachConfirmedLineAndCancellingDebitsThemOnce) {
  NovaVenda(501);
  Exec("UPDATE SAIDAS_APOIO SET SDA_OBS = 'itens' WHERE SDA_NUMERO = 501");
  // An update that does not touch the state writes no till row.
  EXPECT_EQ(Linhas(501), "");
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 2, SDA_NUMERONF = '88' WHERE SDA_NUMERO = 501");
  const std::string vendidas = "VC1=30.00/30.00 u2 l1 VENDA 88; VC3=20.00/20.00 u2 l1 VENDA 88";
  // The confirmed lines of 30 and 20 are credited; the line of 15, still "N", is left out, and so
  // there are two rows and not three.
  EXPECT_EQ(Linhas(501), vendidas);
  EXPECT_EQ(Count("select count(*) from CAIXAS where VEN_NUMERO = 501 and CXA_DATA = current_date and "
                  "CXA_DOC = '88' and CXA_DESTINO = 'T' and CXA_NUMERO > 0"),
            2);

  // Updated again while issued, or even sent back and issued again: no second credit.
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 2, SDA_PROTOCOLO = '123' WHERE SDA_NUMERO = 501");
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 1 WHERE SDA_NUMERO = 501");
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 2 WHERE SDA_NUMERO = 501");
  EXPECT_EQ(Linhas(501), vendidas);

  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 3 WHERE SDA_NUMERO = 501");
  const std::string canceladas =
      vendidas + "; XD1=30.00/30.00 u2 l1 CANC-VENDA 88; XD3=20.00/20.00 u2 l1 CANC-VENDA 88";
  // The credits stay as they are and each gets a debit of the same form and value, so the four
  // rows add up to zero: 30 + 20 - 30 - 20.
  EXPECT_EQ(Linhas(501), canceladas);
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 3, SDA_DATACANC = CURRENT_DATE WHERE SDA_NUMERO = 501");
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 2 WHERE SDA_NUMERO = 501");
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 3 WHERE SDA_NUMERO = 501");
  // Neither another update in state 3 nor going back to 2 and then to 3 adds a row.
  EXPECT_EQ(Linhas(501), canceladas);
}

TEST_F(VendasCaixaTest, RowsBelongToTheStateChangeAndAPendingSaleMovesNoMoney) {
  NovaVenda(502);
  {
    // The transaction is held open by hand so that the test can look at the till rows before
    // deciding what becomes of the state change.
    auto tx = con->sqlCon.StartTransaction();
    con->sqlCon.ExecuteDirect("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 2 WHERE SDA_NUMERO = 502");
    // Count runs on the same connection, so it sees the two rows although nothing has been
    // committed.
    EXPECT_EQ(Count("select count(*) from CAIXAS where VEN_NUMERO = 502"), 2);
    tx->Rollback();
  }
  // The rows went away with the state change, so they were written in its transaction. The sale is
  // in state 1 again, which is where the cancellation below starts.
  EXPECT_EQ(Linhas(502), "");

  // Cancelled before it was issued: nothing entered, nothing leaves.
  Exec("UPDATE SAIDAS_APOIO SET SIT_CODIGO = 3 WHERE SDA_NUMERO = 502");
  EXPECT_EQ(Linhas(502), "");
}

}  // namespace
