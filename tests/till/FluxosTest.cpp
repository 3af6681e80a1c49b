// "16*": a supervisor's release, the withdrawal or supply entered on TfFluxos as one till row of the
// logged user, its signed receipt in two copies and, when the terminal says so, the drawer; the entry
// screen's refusals and its search page.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/till/MovimentosTeste.h"
#include "till/TfFluxos.h"

namespace tilltest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using till::TfFluxos;

// Drives the withdrawal and supply screen from the typed command to the stored row and the printed
// paper. Fluxo queues a password and a callback for the modal entry screen, then types the
// command; the callback runs inside Digita, so a box raised by a button needs its answer queued in
// the callback, before the click. The callbacks fill the row mostly through the shared dataset
// r_->cdsCaix instead of the edits. SetUp notes the highest row number, and Novos counts the rows
// above it.
const std::string D(48, '-');
// The paper is 48 columns wide, so an empty receipt line is expected as 48 blanks.
const std::string B(48, ' ');

class FluxosTest : public MovimentosTeste {
 protected:
  void SetUp() override {
    MovimentosTeste::SetUp();
    // The drawer setting is a global, so it is switched off before each test; a test that wants
    // the drawer turns it on itself.
    uf::sUsaGaveta = "NAO";
    ultimo_ = Ultimo();
  }
  // On an empty table max is null; coalesce makes it 0, so stoi has a number to read.
  static int Ultimo() { return std::stoi(Valor("select coalesce(max(CXA_NUMERO), 0) from CAIXAS")); }
  // Rows written since the test began.
  int Novos() const {
    // Rows inserted by Movimento count too, not only those saved on the screen.
    return std::stoi(Valor("select count(*) from CAIXAS where CXA_NUMERO > " + std::to_string(ultimo_)));
  }
  // Takes any SQL expression over the highest-numbered row, so check Novos first: with nothing
  // saved it would read an older row.
  std::string Coluna(const std::string& coluna) const {
    return Valor("select " + coluna + " from CAIXAS where CXA_NUMERO = (select max(CXA_NUMERO) from CAIXAS)");
  }
  // "16*" released by supervisor 1, the entry screen answered by tela.
  static void Fluxo(const std::function<void(TfFluxos&)>& tela) {
    RespondeSenha("1");
    // The cast to a reference throws if another form opens in place of the entry screen.
    test::AnswerNextModal([tela](TForm& form) { tela(dynamic_cast<TfFluxos&>(form)); });
    Digita("16*");
  }
  static void PoeValor(const char* valor) {
    r_->cdsCaix.FieldByName("CXA_VALORPAGO").SetAsCurrency(rtl::Currency::FromDouble(std::stod(valor)));
  }
  // Save enabled together with New disabled marks a row still being entered.
  static bool Editando(TfFluxos& f) { return f.btnGravar->Enabled() && !f.btnNovo->Enabled(); }
  static std::string Dia(rtl::TDateTime data) {
    int a, m, d;
    rtl::DecodeDate(data, a, m, d);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", d, m, a);
    return texto;
  }
  int ultimo_ = 0;
};

TEST_F(FluxosTest, AWithdrawalIsSavedAndItsReceiptPrintedTwiceOnOneCutThenTheDrawer) {
  uf::sUsaGaveta = "SIM";
  Fluxo([](TfFluxos& f) {
    f.btnNovoClick();
    EXPECT_TRUE(f.edtCodigoUsu->ReadOnly());
    EXPECT_FALSE(f.edtUsuario->Enabled());
    PoeValor("50");
    RespondeDialogo(6);
    f.btnGravarClick();
  });
  ASSERT_EQ(Novos(), 1);
  std::string numero = Coluna("CXA_NUMERO");
  // A withdrawal of 50 saved as row 8 reads DST|C8|50.00|1|1|1|SANGRIA|12:00:00.0000; the document
  // is the letter C and the row's own number.
  EXPECT_EQ(Coluna("CXA_TIPO || CXA_TIPODOC || CXA_DESTINO || '|' || CXA_DOC || '|' || CXA_VALORDOC || '|' || "
                   "USU_CODIGO || '|' || LOJ_CODIGO || '|' || FPG_CODIGO || '|' || CXA_HISTORICO || '|' || CXA_HORA"),
            "DST|C" + numero + "|50.00|1|1|1|SANGRIA|12:00:00.0000");
  std::string via = Linhas({D, "   Comprovante de Retirada do Caixa (SANGRIA)   ", D, "Loja: 1 - Mercadinho São João", D,
                            "Número...: " + numero, "Data/Hora: " + Dia(uf::dDataServidor) + "/12:00:00",
                            "Usuário: 001 - SUPERVISOR", D, "Ref. SANGRIA", "a Importância supra de 50,00", D, B,
                            "         Assinatura_____________________________"});
  // Three blank lines part the two copies and nine follow the second. Comparing the whole paper
  // also proves that there is a single cut and that the drawer opens after it.
  EXPECT_EQ(Papel("sangria"), via + Linhas({B, B, B}) + via + Linhas({B, B, B, B, B, B, B, B, B}) + kCorte + "[GAVETA 1]\n");
  EXPECT_EQ(Linha(), "Gaveta Aberta");
  EXPECT_FALSE(uf::lConfirmado);
}

TEST_F(FluxosTest, TheEntryScreensCases) {
  struct Caso {
    const char* nome;
    std::function<void()> preenche;
    int confirma;  // answer to "Confirma ?"; 0: not asked
    std::string caixa;  // the message box shown, if any
    std::string gravado;  // CXA_TIPO, CXA_TIPODOC, CXA_DESTINO and BAN_CONTA of the row saved; empty: none
    std::string titulo = "";
  };
  auto campo = [](const char* nome, const char* valor) { r_->cdsCaix.FieldByName(nome).SetAsString(valor); };
  // A new movement is a withdrawal unless CXA_TIPO is changed. A bank account turns the
  // destination from T to B, giving DSB|12345-6, while an account of blanks counts as none and
  // gives DST| again.
  const Caso casos[] = {
      {"valor zero", [] { PoeValor("0"); }, 0, "Vlr. bruto deve ser maior que zero", ""},
      {"suprimento", [&] { campo("CXA_TIPO", "C"); PoeValor("30"); }, 6, "", "CET|", "(SUPRIMENTO)"},
      {"sangria", [] { PoeValor("20"); }, 6, "", "DST|", "(SANGRIA)"},
      {"conta para o banco", [&] { PoeValor("20"); campo("BAN_CONTA", "12345-6"); }, 6, "", "DSB|12345-6"},
      {"conta em branco", [&] { PoeValor("20"); campo("BAN_CONTA", " "); }, 6, "", "DST|"},
      {"não confirmado", [] { PoeValor("20"); }, 7, "Operação Cancelada", ""},
      {"histórico vazio", [&] { PoeValor("20"); campo("CXA_HISTORICO", ""); }, 0, "Preencha o campo \" Histórico\"", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Taken again on each pass, or a row saved by an earlier case would be counted in this one.
    ultimo_ = Ultimo();
    std::size_t impresso = Impresso().size();
    std::string caixa;
    bool ficouEditando = false;
    Fluxo([&](TfFluxos& f) {
      f.btnNovoClick();
      c.preenche();
      // Queued ahead of the message box, because a declined confirmation is followed by its own
      // message.
      if (c.confirma != 0) RespondeDialogo(c.confirma);
      if (!c.caixa.empty()) {
        // The program's message box, or the standard warning of a required field.
        test::AnswerNextModal([&caixa](TForm& form) {
          if (auto* mensagem = dynamic_cast<foundation::TFCaixaMensagem*>(&form)) {
            caixa = mensagem->LTexto->Caption();
            mensagem->btnOk->Click();
            return;
          }
          caixa = test::Find<TLabel>(form, "Message").Caption();
          test::Find<TButton>(form, "OK").Click();
        });
      }
      f.btnGravarClick();
      // Read before the undo below, which would end the editing.
      ficouEditando = Editando(f);
      // A refused movement leaves the screen open, so it is undone and closed for Digita to
      // return; a saved one needs neither.
      if (c.gravado.empty()) {
        f.btnDesfazerClick();
        f.btnFecharClick();
      }
    });
    EXPECT_EQ(caixa, c.caixa);
    EXPECT_EQ(ficouEditando, c.gravado.empty());
    if (c.gravado.empty()) {
      EXPECT_EQ(Novos(), 0);
      EXPECT_EQ(Impresso().size(), impresso);
      continue;
    }
    ASSERT_EQ(Novos(), 1);
    // Joining a null account would make the whole text null, hence the coalesce.
    EXPECT_EQ(Coluna("CXA_TIPO || CXA_TIPODOC || CXA_DESTINO || '|' || coalesce(BAN_CONTA, '')"), c.gravado);
    if (!c.titulo.empty()) {
      // The search starts where the paper ended before this case, so an earlier receipt cannot
      // match.
      EXPECT_NE(Impresso().find(c.titulo, impresso), std::string::npos);
    }
  }
}

// A new movement waits on its value, typed at once; a dot typed there is the decimal comma.
TEST_F(FluxosTest, ANewMovementTakesItsValueFirstADotTypedThereIsTheDecimalComma) {
  Fluxo([](TfFluxos& f) {
    test::Activate(f);
    f.btnNovoClick();
    EXPECT_TRUE(f.edtValor->Focused());
    // Typed at the form with no edit chosen, so the keys land where btnNovoClick left the focus.
    test::TypeText(f, "12.5");
    f.edtHistorico->SetFocus();
    RespondeDialogo(6);
    f.btnGravarClick();
  });
  ASSERT_EQ(Novos(), 1);
  // Had the dot been dropped, the value would be 125.00 instead of 12.50.
  EXPECT_EQ(Coluna("cast(CXA_VALORPAGO as varchar(20))"), "12.50");
}

TEST_F(FluxosTest, TheReleasesThatStopIt) {
  struct Caso {
    const char* nome;
    int operador;
    std::function<void()> responde;
  };
  std::vector<std::string> mensagens;
  std::string caixa;
  // The three cases end in the same message line; the texts kept in caixa and mensagens, compared
  // after the loop, tell the first two apart.
  const Caso casos[] = {
      // Operator 2 lacks right 155: the supervisor screen does not open.
      {"operador sem 155", 2, [&] { RespondeMensagem(&caixa); }},
      // Supervisor 2 lacks right 161.
      {"supervisor sem 161", 1, [&] { RespondeSenha("2", "1234", &mensagens); }},
      {"senha abandonada", 1, [] { RespondeSenha(""); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Loga(c.operador);
    if (c.operador == 2) Direito(a_->cdsLogin, 2, 155, 'N');
    c.responde();
    Digita("16*");
    EXPECT_EQ(Linha(), "Operação não autorizada!");
    EXPECT_EQ(Novos(), 0);
    EXPECT_EQ(Impresso(), "");
  }
  EXPECT_EQ(caixa, "Usuário sem permissão p/ executar esta ação!");
  EXPECT_EQ(mensagens, std::vector<std::string>{"Usuário sem autorização para efetuar esta operação!!!"});
}

TEST_F(FluxosTest, F12OpensAMovementByItsNumber) {
  int numero = Movimento({.tipo = "'C'", .tipodoc = "'E'", .historico = "'TROCO INICIAL'"});
  std::string caixa;
  std::string historico;
  Fluxo([&](TfFluxos& f) {
    // The first number matches no row, so both the number prompt and the warning after it need an
    // answer.
    RespondeEntrada("999999");
    RespondeMensagem(&caixa);
    Word f12 = VK_F12;
    f.FormKeyDown(f12, 0);
    RespondeEntrada(std::to_string(numero).c_str());
    // The key is passed by reference and the handler may change it, so it is set again before the
    // second press.
    f12 = VK_F12;
    f.FormKeyDown(f12, 0);
    historico = f.edtHistorico->Text();
    f.btnFecharClick();
  });
  EXPECT_EQ(caixa, "NÚMERO Não Localizado!!!");
  EXPECT_EQ(historico, "TROCO INICIAL");
  EXPECT_EQ(Novos(), 1);  // the test's own row only
  EXPECT_EQ(Impresso(), "");
}

TEST_F(FluxosTest, TheSearchPageKeepsARestrictedUserInTheOwnStore) {
  // Only this row should be found: the second belongs to store 2 and the third is a receipt. All
  // share a day of their own, which keeps other rows out of the search.
  int minha = Movimento({.usuario = 2, .data = "'2031-07-01'"});
  Movimento({.usuario = 2, .loja = 2, .data = "'2031-07-01'"});
  Movimento({.usuario = 2, .data = "'2031-07-01'", .tipo = "'C'", .tipodoc = "'R'"});
  Loga(2);
  Direito(a_->cdsLogin, 2, 155, 'S');
  Direito(a_->cdsLogin, 2, 199, 'S');
  a_->Loj_Nomeabr = "SÃO JOÃO";
  std::vector<int> achados;
  std::string loja, nome;
  Fluxo([&](TfFluxos& f) {
    f.dtpDe->SetDate(rtl::EncodeDate(2031, 7, 1));
    f.dtpAte->SetDate(rtl::EncodeDate(2031, 7, 1));
    // Store 2 is asked for, yet the search must put the user's own store 1 and its name back in
    // the edits.
    f.edtCodigo1->SetText("2");
    f.btnPesqDataClick();
    auto& cds = p_->cdsPesqCaix;
    for (cds.First(); !cds.Eof(); cds.Next()) achados.push_back(cds.FieldByName("CXA_NUMERO").AsInteger());
    loja = f.edtCodigo1->Text();
    nome = f.edtNome1->Text();
    f.btnFecharClick();
  });
  EXPECT_EQ(achados, std::vector<int>{minha});
  EXPECT_EQ(loja, "1");
  EXPECT_EQ(nome, "SÃO JOÃO");
}

}  // namespace
}  // namespace tilltest
