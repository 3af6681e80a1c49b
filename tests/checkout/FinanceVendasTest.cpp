// The payment screen on the demo store's database: the line it proposes, the change while the amount
// received is typed, the refusals of the save, the supervisor's release of form 66, the POS fields
// by form and terminal, and what Esc and a new opening leave behind.
#include <gtest/gtest.h>

#include "checkout/TfFinanceVendas.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/FechamentoTeste.h"

namespace checkouttest {
namespace {

namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using checkout::TfFinanceVendas;
using platform::rtl::Currency;

// Checks the payment screen by working it while it is open. A test starts a pending sale with
// Venda, then gives Pagamento a function that receives the open screen, types or sets fields, and
// copies what it sees into locals. The checks follow once the screen has closed, comparing those
// locals with the FINANCEIROSDA rows that Linhas reads back. The terminal's settings and the
// store's profiles are shared globals and module fields, so they must hold their values before the
// screen opens. Any password answer has to be queued before the key or click that asks for it.
class FinanceVendasTest : public FechamentoTeste {
 protected:
  // Store profile 295 of store 1 (the default form of a customer's sale) in the local table; none
  // when the text is empty.
  void Perfil295(const std::string& valor) {
    // Works on the local dataset in two steps, delete then append, so that cases run one after
    // another never see the profile of the previous one.
    auto& cplo = a_->cdsCplo;
    if (!cplo.Active()) cplo.Open();
    // Locate leaves the cursor on the row it finds, which is the row Delete then removes. Without
    // this, the case with no profile 295 would still read the value of the case before it.
    if (cplo.Locate("LOJ_CODIGO;PFL_CODIGO", {platform::data::Variant(int64_t{1}), platform::data::Variant(int64_t{295})}))
      cplo.Delete();
    if (valor.empty()) return;
    cplo.Append();
    cplo.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    cplo.FieldByName("PFL_CODIGO").SetAsInteger(295);
    cplo.FieldByName("CPL_PERFIL").SetAsString(valor);
    cplo.FieldByName("CPL_VALOR").SetAsString(valor);
    cplo.Post();
  }
  // Reads the database and not the screen's dataset, so a line still being edited does not show.
  // The inner select fixes the order by FIN_NUMERO, and the rows come joined by spaces, as in
  // "1:10.00:S 3:20.00:N". The columns go into the SQL as they are, so they must form one valid
  // expression. A null in any of them makes that row's text null, and LIST leaves it out.
  std::string Linhas(int sda, const std::string& colunas = "FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS") {
    return Valor("select list(" + colunas + ", ' ') from (select * from FINANCEIROSDA where SDA_NUMERO = " +
                 std::to_string(sda) + " order by FIN_NUMERO)");
  }
  // The current record of the payment dataset, that is, the line on the screen, whether or not it
  // has been saved.
  static std::string Campo(const char* nome) { return v_->cdsFisa.FieldByName(nome).AsString(); }
  static Currency Reais(const char* texto) {
    // A copy of the global settings with only the decimal separator changed. The case tables can
    // then write "35.90", while text typed on the screen goes on using the comma.
    platform::rtl::TFormatSettings ponto = platform::rtl::FormatSettings;
    ponto.DecimalSeparator = '.';
    return platform::rtl::StrToCurr(texto, ponto);
  }
};

// Customer 1 is the consumer and gets form 1 with plan 99 even when profile 295 says 3. Customer 2
// follows the profile: 3 gives form 3 with plan 1, and 1 gives form 1 with plan 99. A profile of 0
// or none leaves form and plan blank. In every case the whole balance of 35,90 is proposed as both
// value and amount received.
TEST_F(FinanceVendasTest, TheLineProposedForTheBalance) {
  struct Caso {
    const char* nome;
    int cliente;
    const char* perfil295;
    const char* forma;
    const char* plano;
  } casos[] = {
      {"consumer", 1, "3", "1", "99"},
      {"customer, profile 295 = 3", 2, "3", "3", "1"},
      {"customer, profile 295 = 1", 2, "1", "1", "99"},
      {"customer, profile 295 = 0", 2, "0", "", ""},
      {"customer, no profile 295", 2, "", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Perfil295(c.perfil295);
    int sda = Venda("35,90", c.cliente);
    std::string forma, plano, valor, recebido, status, saldo, numero;
    // Nothing is typed here, so what is copied is the untouched proposal.
    Pagamento([&](TfFinanceVendas& tela) {
      forma = Campo("FPG_CODIGO");
      plano = Campo("PLP_CODIGO");
      valor = tela.edtVlrFPG->Text();
      recebido = tela.edtVlrRecebido->Text();
      status = Campo("FIN_STATUS");
      saldo = tela.lblSaldoRestante->Caption();
      numero = tela.sbMensagensCabecalho->PanelText(2);
      EXPECT_TRUE(tela.edtCodigoFpg->Focused());
    });
    EXPECT_EQ(forma, c.forma);
    EXPECT_EQ(plano, c.plano);
    EXPECT_EQ(valor, "35,90");
    EXPECT_EQ(recebido, "35,90");
    EXPECT_EQ(status, "N");
    EXPECT_EQ(saldo, "35,90");
    EXPECT_EQ(numero, "Número: " + uf::InteiroComZeros(sda, 9));
    EXPECT_FALSE(uf::lConfirmado);
    EXPECT_EQ(Linhas(sda), "");  // left with Esc: nothing written
  }
}

// Pays 20,00 of a 35,90 sale and reads the change after each new amount received, without pressing
// Enter, which shows that it is recalculated as the text changes.
TEST_F(FinanceVendasTest, TheChangeFollowsTheAmountReceivedAndTheLineIsSaved) {
  int sda = Venda("35,90");
  Currency troco, menor;
  std::string mensagem, mensagemMenor;
  Pagamento([&](TfFinanceVendas& tela) {
    DigitaCampo(tela, tela.edtVlrFPG, "20,00");
    Enter(tela);
    EXPECT_TRUE(tela.edtVlrRecebido->Focused());
    DigitaCampo(tela, tela.edtVlrRecebido, "50.00");  // a typed "." is the decimal comma
    troco = v_->cdsFisa.FieldByName("FIN_VALORTROCO").AsCurrency();
    mensagem = tela.LblMensagens->Caption();
    DigitaCampo(tela, tela.edtVlrRecebido, "10,00");
    menor = v_->cdsFisa.FieldByName("FIN_VALORTROCO").AsCurrency();
    mensagemMenor = tela.LblMensagens->Caption();
    // The larger amount goes back in before the save, so the row must hold a change of 30.00 and
    // not the 10.00 shown last.
    DigitaCampo(tela, tela.edtVlrRecebido, "50,00");
    DigitaCampo(tela, tela.edtObs, "troco em notas");
    // Enter on the remarks field, the last one, is what runs the save and closes the screen with
    // mrOk.
    Enter(tela);
    EXPECT_EQ(tela.ModalResult(), vcl::mrOk);
  });
  EXPECT_EQ(troco, Currency(30));
  EXPECT_EQ(mensagem, "TROCO: 30,00");
  // Less than the value shows the difference as the change; the save would refuse it.
  EXPECT_EQ(menor, Currency(10));
  EXPECT_EQ(mensagemMenor, "TROCO: 10,00");
  EXPECT_TRUE(uf::lConfirmado);
  // The screen itself writes the line with status N, even though lConfirmado is already true.
  // Turning it into S is left to what runs after the screen.
  EXPECT_EQ(Linhas(sda, "FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_VALORPAGO || ':' || FIN_VALORTROCO || ':' || "
                        "FIN_STATUS || ':' || FIN_OBS"),
            "1:20.00:50.00:30.00:N:troco em notas");
  // Saving a line also marks the sale as subtotalled in SAIDAS_APOIO.
  EXPECT_EQ(Valor("select SDA_SUBTOTALIZOU from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(sda)), "S");
}

TEST_F(FinanceVendasTest, TheSaveRefusesALineThatCannotPay) {
  struct Caso {
    const char* nome;
    int cliente, forma, plano;
    const char *valor, *recebido;
    const char* mensagem;  // empty: saved; nullptr: not saved and nothing shown
  } casos[] = {
      {"TEF card, more received than the sale", 1, 3, 1, "35.90", "40.00", "TROCO para cartão não permitido"},
      {"TEF card, exactly the value", 1, 3, 1, "35.90", "35.90", ""},
      {"no value", 1, 1, 99, "0", "0", "Valor inválido"},
      {"received below the value", 1, 1, 99, "20.00", "10.00", "Vl Rec. deve ser igual ou maior vl. Pag"},
      {"above the remaining balance: not saved, nothing said", 1, 1, 99, "40.00", "40.00", nullptr},
      {"form 5 on the consumer", 1, 5, 1, "35.90", "35.90", "Forma Inválida para este cliente!"},
      {"form 5 with plan 99", 2, 5, 99, "35.90", "35.90", "Forma Inválida para este plano!"},
      {"form 5 on a customer", 2, 5, 1, "35.90", "35.90", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new sale for each case, because a line saved by an earlier one would reduce the balance
    // that the next is measured against.
    int sda = Venda("35,90", c.cliente);
    std::string mensagem;
    int resultado = vcl::mrNone;
    Pagamento([&](TfFinanceVendas& tela) {
      auto& fisa = v_->cdsFisa;
      fisa.FieldByName("FPG_CODIGO").SetAsInteger(c.forma);
      fisa.FieldByName("PLP_CODIGO").SetAsInteger(c.plano);
      fisa.FieldByName("FIN_VALORFPG").SetAsCurrency(Reais(c.valor));
      fisa.FieldByName("FIN_VALORPAGO").SetAsCurrency(Reais(c.recebido));
      tela.edtObs->SetFocus();
      Enter(tela);
      mensagem = tela.LblMensagens->Caption();
      resultado = tela.ModalResult();
    });
    // The null case has to be tested first, since the next branch reads the first character of the
    // message.
    if (c.mensagem == nullptr) {
      EXPECT_EQ(resultado, vcl::mrNone);
      // The silent refusal must not mention the balance, although the balance is what the value
      // exceeds.
      EXPECT_EQ(mensagem.find("Saldo"), std::string::npos) << mensagem;
      EXPECT_EQ(Linhas(sda), "");
    } else if (*c.mensagem == '\0') {
      EXPECT_EQ(resultado, vcl::mrOk) << mensagem;
      EXPECT_NE(Linhas(sda), "");
    } else {
      EXPECT_EQ(mensagem, c.mensagem);
      EXPECT_EQ(resultado, vcl::mrNone);  // the screen stayed open on the line
      EXPECT_EQ(Linhas(sda), "");
    }
  }
}

// Adds form 66 to the local table of forms, then tries to save it twice: once with the password
// screen abandoned, once with a supervisor's answer. Form and remarks are all the test touches, so
// the released line keeps the proposed value of 12,00.
TEST_F(FinanceVendasTest, Form66NeedsASupervisorsRelease) {
  auto& form = a_->cdsForm;
  form.Open();
  form.Append();
  form.FieldByName("FPG_CODIGO").SetAsInteger(66);
  form.FieldByName("FPG_DESCRICAO").SetAsString("VALE FUNCIONÁRIO");
  form.FieldByName("FPG_CODIGORES").SetAsString("7");
  form.FieldByName("FPG_TEF").SetAsString("N");
  form.Post();
  for (bool libera : {false, true}) {
    SCOPED_TRACE(libera ? "released" : "refused");
    int sda = Venda("12,00");
    int resultado = vcl::mrNone;
    bool focoObs = false;
    Pagamento([&](TfFinanceVendas& tela) {
      v_->cdsFisa.FieldByName("FPG_CODIGO").SetAsInteger(66);
      tela.edtObs->SetFocus();
      // Queued before Enter, because the password screen opens inside that key press and needs its
      // answer waiting. An empty user stands for leaving that screen.
      RespondeSenha(libera ? "1" : "");
      Enter(tela);
      resultado = tela.ModalResult();
      focoObs = tela.edtObs->Focused();
    });
    // Right 204 is the one asked for, and it stays recorded whether the release was given or not.
    EXPECT_EQ(a_->iPerfil, 204);
    EXPECT_EQ(resultado, libera ? vcl::mrOk : vcl::mrNone);
    if (!libera) {
      // A refusal returns the focus to the remarks field, from which the save can be tried again.
      EXPECT_TRUE(focoObs);
    }
    EXPECT_EQ(Linhas(sda), libera ? "66:12.00:N" : "");
  }
}

// Starts from a confirmed line of 10,00 and an unconfirmed one of 25,90, which together make up
// the sale. Only the confirmed one counts as paid.
TEST_F(FinanceVendasTest, EscLeavesNothingAndAnUnconfirmedLineGoesAtTheNextOpening) {
  int sda = Venda("35,90");
  LinhaPagamento(1, "10,00", "S");
  LinhaPagamento(3, "25,90", "N");  // its card transaction never ran
  // Raw currency counts ten-thousandths, so 259000 is 25,90: the sale's 35,90 less the confirmed
  // 10,00.
  uf::nSaldoRestante = Currency::FromRaw(259000);
  std::string linhasAbertas, mensagem;
  Pagamento([&](TfFinanceVendas& tela) {
    // Read before any key is pressed, which shows that the opening itself removes the unconfirmed
    // line and that Esc is not what does it.
    linhasAbertas = Linhas(sda);
    DigitaCampo(tela, tela.edtVlrFPG, "5,00");
    vcl::test::PressKey(tela, vcl::VK_ESCAPE);
    mensagem = tela.LblMensagens->Caption();
  });
  EXPECT_EQ(linhasAbertas, "1:10.00:S");
  EXPECT_EQ(mensagem, "Operação Cancelada!");
  EXPECT_FALSE(uf::lConfirmado);
  EXPECT_EQ(Linhas(sda), "1:10.00:S");
}

// The machine and its authorization code are enabled for a POS card when the terminal uses the
// Integrador or issues MF-e. The NSU is enabled in those cases and also when sPosNsu is "S". Cash
// enables neither, even with sPosNsu "S", and nor does a TEF card on a terminal with TEF, even on
// MF-e.
TEST_F(FinanceVendasTest, ThePosFieldsFollowTheFormAndTheTerminal) {
  FormaPos();
  struct Caso {
    const char* nome;
    const char *emissor, *integrador, *posNsu, *usaTef;
    int forma;
    bool maquina, nsu;
  } casos[] = {
      {"cash", "NFCE", "N", "S", "N", 1, false, false},
      {"POS card, NFC-e with the NSU asked", "NFCE", "N", "S", "N", kFormaPos, false, true},
      {"POS card, NFC-e", "NFCE", "N", "N", "N", kFormaPos, false, false},
      {"POS card, Integrador NFC-e", "NFCE", "S", "N", "N", kFormaPos, true, true},
      {"POS card, MF-e", "MFE", "N", "N", "N", kFormaPos, true, true},
      {"TEF card, terminal with TEF", "MFE", "N", "N", "S", 4, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // All four settings are given in every case, so none is inherited from the case before.
    uf::sEmissor = c.emissor;
    uf::sIntegradorNfce = c.integrador;
    uf::sPosNsu = c.posNsu;
    uf::sUsaTef = c.usaTef;
    Venda("35,90");
    bool maquina = true, nsu = true, focoPlano = false;
    std::string maquinaCampo;
    Pagamento([&](TfFinanceVendas& tela) {
      // A machine is filled in beforehand so that its removal can be seen. Cash must clear it,
      // while a card form keeps it even where the field is disabled.
      v_->cdsFisa.FieldByName("MAQ_CODIGO").SetAsInteger(1);
      DigitaCampo(tela, tela.edtCodigoFpg, std::to_string(c.forma));
      // Enter on the form code applies the form's rules to the other fields and moves on to the
      // plan.
      Enter(tela);
      maquina = tela.edtCodigoMaq->Enabled() && tela.edtCodigoAutorizacao->Enabled();
      nsu = tela.edtNumAutorizacaoCartaoPOS->Enabled();
      focoPlano = tela.edtCodigoPlp->Focused();
      maquinaCampo = Campo("MAQ_CODIGO");
    });
    EXPECT_EQ(maquina, c.maquina);
    EXPECT_EQ(nsu, c.nsu);
    EXPECT_TRUE(focoPlano);
    // A form that is not a card loses the POS data.
    EXPECT_EQ(maquinaCampo, c.forma == 1 ? "" : "1");
  }
}

// Goes through form, plan and machine in one opening, giving each a code that must be refused. A
// valid code has to follow each refusal, since the next field is reached only by getting past the
// one before.
TEST_F(FinanceVendasTest, UnknownCodesKeepTheFocus) {
  FormaPos();
  uf::sIntegradorNfce = "S";  // the machine is asked for
  Venda("35,90");
  std::vector<std::string> mensagens;
  std::vector<bool> foco;
  Pagamento([&](TfFinanceVendas& tela) {
    DigitaCampo(tela, tela.edtCodigoFpg, "77");
    Enter(tela);
    mensagens.push_back(tela.LblMensagens->Caption());
    foco.push_back(tela.edtCodigoFpg->Focused());
    DigitaCampo(tela, tela.edtCodigoFpg, std::to_string(kFormaPos));
    Enter(tela);
    DigitaCampo(tela, tela.edtCodigoPlp, "12345");
    Enter(tela);
    mensagens.push_back(tela.LblMensagens->Caption());
    foco.push_back(tela.edtCodigoPlp->Focused());
    DigitaCampo(tela, tela.edtCodigoPlp, "1");
    Enter(tela);
    DigitaCampo(tela, tela.edtCodigoMaq, "2");  // a machine no longer in use
    Enter(tela);
    mensagens.push_back(tela.LblMensagens->Caption());
    foco.push_back(tela.edtCodigoMaq->Focused());
  });
  EXPECT_EQ(mensagens, (std::vector<std::string>{"Forma de Pagamento não cadastrada", "Plano de Pagamento não cadastrado",
                                                 "Maquineta P.O.S não cadastrada"}));
  EXPECT_EQ(foco, (std::vector<bool>{true, true, true}));
}

// The terminal's setting stays at "S" and only the store's profile 300 changes. With "S" a line
// without its NSU is refused and the focus moves to the missing field; with "N" the same line is
// saved.
TEST_F(FinanceVendasTest, AnNfceCardLineOnAPosNeedsItsNsuWhenTheStoreAsks) {
  FormaPos();
  uf::sPosNsu = "S";
  for (const char* perfil : {"S", "N"}) {
    SCOPED_TRACE(perfil);
    a_->loj_perfil300 = perfil;
    int sda = Venda("35,90");
    std::string mensagem;
    bool focoNsu = false;
    int resultado = vcl::mrNone;
    Pagamento([&](TfFinanceVendas& tela) {
      v_->cdsFisa.FieldByName("FPG_CODIGO").SetAsInteger(kFormaPos);
      tela.edtObs->SetFocus();
      Enter(tela);
      mensagem = tela.LblMensagens->Caption();
      focoNsu = tela.edtNumAutorizacaoCartaoPOS->Focused();
      resultado = tela.ModalResult();
    });
    if (std::string(perfil) == "S") {
      EXPECT_EQ(mensagem, "Núm. Autorização (NSU)");
      EXPECT_TRUE(focoNsu);
      EXPECT_EQ(Linhas(sda), "");
    } else {
      EXPECT_EQ(resultado, vcl::mrOk);
    }
  }
}

// The payment screen's forms and the sale screen's payment lines have their even rows coloured, and
// a double click on a line's status flips it once a supervisor with right 52 releases it.
TEST_F(FinanceVendasTest, TheGridsAreColouredAndASupervisorFlipsALinesStatus) {
  // The colours are checked first, on both grids, because the double clicks that follow change the
  // lines.
  int sda = Venda("35,90");
  constexpr vcl::TColor kPar = 14474426;
  vcl::TColor par = 0, impar = 0;
  Pagamento([&](TfFinanceVendas& tela) {
    vcl::TDBGrid& formas = *tela.dbgFormasPagamento;
    ASSERT_GE(formas.RowCount(), 5);
    // Picks row 1 or 3, whichever is not selected, and compares it with the row after it. The
    // minimum of five rows keeps row 4 within the grid when 3 is chosen.
    const int linha = formas.Row() == 1 ? 3 : 1;  // not the selected row
    par = formas.DrawnCell(linha, 0).Brush;
    impar = formas.DrawnCell(linha + 1, 0).Brush;
  });
  EXPECT_EQ(par, kPar);
  EXPECT_NE(impar, kPar);

  LinhaPagamento(1, "10,00", "S");
  LinhaPagamento(3, "20,00", "N");
  LinhaPagamento(1, "5,90", "S");
  vcl::TDBGrid& grade = *tela_->dbgFinanceiro;
  ASSERT_EQ(grade.RowCount(), 3);
  // Puts the cursor on a known record before the rows are drawn, since the selected row may be
  // painted differently.
  v_->cdsFisa.SetRecNo(1);
  EXPECT_EQ(grade.DrawnCell(1, 0).Brush, kPar);
  EXPECT_NE(grade.DrawnCell(2, 0).Brush, kPar);
  // The columns are found by field name, so reordering the grid does not break the test. Index 0
  // is a valid column, hence -1 for not found.
  int status = -1, valor = -1;
  for (int i = 0; i < static_cast<int>(grade.Columns().size()); ++i) {
    if (grade.Columns()[static_cast<size_t>(i)].FieldName == "FIN_STATUS") status = i;
    if (grade.Columns()[static_cast<size_t>(i)].FieldName == "FIN_VALORFPG") valor = i;
  }
  ASSERT_GE(status, 0);
  ASSERT_GE(valor, 0);

  struct Caso {
    const char* nome;
    int linha, coluna;
    const char* supervisor;  // nullptr: nobody is asked
    bool recusado;           // the release screen tells the user has no such right
    const char* linhas;
  } casos[] = {
      {"a double click outside the status", 2, valor, nullptr, false, "1:10.00:S 3:20.00:N 1:5.90:S"},
      {"an operator without right 52", 2, status, "2", true, "1:10.00:S 3:20.00:N 1:5.90:S"},
      {"the supervisor leaves", 2, status, "", false, "1:10.00:S 3:20.00:N 1:5.90:S"},
      {"the supervisor confirms a line", 2, status, "1", false, "1:10.00:S 3:20.00:S 1:5.90:S"},
      {"the supervisor unconfirms a line", 1, status, "1", false, "1:10.00:N 3:20.00:S 1:5.90:S"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Cleared each time so that a 0 afterwards shows that no right was asked for in this case.
    a_->iPerfil = 0;
    std::vector<std::string> mensagens;
    if (c.supervisor != nullptr) RespondeSenha(c.supervisor, "1234", c.recusado ? &mensagens : nullptr);
    v_->cdsFisa.SetRecNo(c.linha);
    grade.SetSelectedIndex(c.coluna);
    // The handler is called directly and finds its target through the current record and the
    // selected column, so both must be set first.
    grade.OnDblClick(&grade);
    // An answer left in the queue would mean that the release screen never opened, and it would
    // then be taken by the next case.
    EXPECT_EQ(vcl::test::PendingAnswers(), 0);
    EXPECT_EQ(mensagens.size(), c.recusado ? 1u : 0u);
    // Right 52 is recorded as soon as the release is asked for, even if the operator lacks it or
    // leaves the screen.
    EXPECT_EQ(a_->iPerfil, c.supervisor != nullptr ? 52 : 0);
    EXPECT_EQ(Linhas(sda), c.linhas);
  }
}

}  // namespace
}  // namespace checkouttest
