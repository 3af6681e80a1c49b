// The card payments of an Integrador terminal against tools/integrador on this test's folders: a POS
// payment announced, its card data loaded and its status sent from the payment screen (homologation
// and production values), the validator's refusals, the store's keys, the status fall-backs, a TEF
// line's own id, and the fiscal answers with an Integrador that refuses or never answers.
#include <gtest/gtest.h>

#include <chrono>

#include "checkout/PagamentosIntegrador.h"
#include "checkout/RegrasFiscais.h"
#include "checkout/TfFinanceVendas.h"
#include "edoc/frame/IntegradorVFPe.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/support/Raises.h"

namespace checkouttest {
namespace {

namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using checkout::TfFinanceVendas;

// Drives the payment screen through its fields and compares three views of the result: the
// screen's messages, the sale's rows in FINANCEIROSDA and the commands the Integrador was sent. A
// case starts an Integrador with the behaviour it needs, makes a sale and works the screen inside
// the callback given to Pagamento. A POS payment goes through EnviarPagamento, which yields the
// Integrador's id, then VerificarStatusValidador, which loads the card data, and at the save
// EnviarStatusPagamento. A newly started Integrador numbers from 1, which is why small fixed ids
// can be expected. The later fixture builds on this one for the answers sent once the sale has its
// fiscal document.
class PagamentosIntegradorTest : public FechamentoTeste {
 protected:
  void SetUp() override {
    FechamentoTeste::SetUp();
    uf::sIntegradorNfce = "S";
    // With S the card data is loaded from the POS. The test of announced payments sets N for the
    // case where the operator types it from the slip.
    uf::sPosVpf = "S";
    FormaPos();
  }
  // Returns the given columns of the sale's payment rows as one text, the rows separated by a
  // space and taken in FIN_NUMERO order. A null in a concatenation makes the whole row null and
  // list leaves it out, so columns that may be null need a coalesce from the caller.
  std::string Linha(int sda, const std::string& colunas) {
    return Valor("select list(" + colunas + ", ' ') from (select * from FINANCEIROSDA where SDA_NUMERO = " +
                 std::to_string(sda) + " order by FIN_NUMERO)");
  }
  // On the payment screen: the POS form, the line's value when given, machine 1 with the id and the
  // POS data asked for (the questions that come answered Sim; the POS's amount warning answered and
  // kept in *aviso).
  void LinhaPos(TfFinanceVendas& tela, const std::string& valor = "", int perguntas = 2, std::string* aviso = nullptr) {
    DigitaCampo(tela, tela.edtCodigoFpg, std::to_string(kFormaPos));
    Enter(tela);
    if (!valor.empty()) {
      DigitaCampo(tela, tela.edtVlrFPG, valor);
      Enter(tela);
    }
    DigitaCampo(tela, tela.edtCodigoMaq, "1");
    // The answers are queued before the Enter, since the boxes open while that key is being
    // handled. Their number has to match the boxes that will open: 2 when the announcement goes
    // through and the loading follows, 1 when the announcement itself is refused.
    for (int i = 0; i < perguntas; ++i) RespondeDialogo(6);
    if (aviso != nullptr) RespondeMensagem(aviso);
    Enter(tela);
    Ativa(tela);
  }
  // Enter on the observations field saves the line. The payment's status is sent first, and when
  // that is refused the screen stays open with mrNone.
  static void Salva(TfFinanceVendas& tela) {
    tela.edtObs->SetFocus();
    Enter(tela);
  }
};

TEST_F(PagamentosIntegradorTest, APosPaymentIsAnnouncedLoadedAndSentBeforeItIsSaved) {
  struct Caso {
    const char* nome;
    bool producao;
    // The marks <id> and <sda> stand for numbers known only once the case has run; troca fills
    // them in before the comparison.
    const char *serial, *estabelecimento, *origem;
  } casos[] = {
      {"homologation", false, "<id>", "10", "Mesa 1234"},
      {"production", true, "000123", "01027058000191", "Venda ID: <sda>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new Integrador for each round starts its ids and its list of commands afresh, so both
    // rounds can expect id 1, authorisation A100001 and exactly one command of each kind.
    Integrador();
    // The environment decides what the announcement carries: in homologation our own payment id as
    // the serial and a fixed establishment and origin, in production the other establishment and
    // serial and an origin that names the sale.
    sh_->VUDaSAT1.Config().ide_tpAmb =
        c.producao ? edoc::frame::TdfTipoAmbiente::taProducao : edoc::frame::TdfTipoAmbiente::taHomologacao;
    int sda = Venda("35,90");
    int resultado = vcl::mrNone;
    std::string rodape;
    Pagamento([&](TfFinanceVendas& tela) {
      LinhaPos(tela);
      EXPECT_TRUE(tela.edtObs->Focused());
      EXPECT_EQ(tela.LblMensagens->Caption(), "Carga efetuada com sucesso.");
      rodape = tela.sbMensagensRodape->PanelText(1);
      Salva(tela);
      resultado = tela.ModalResult();
    });
    ASSERT_EQ(resultado, vcl::mrOk);
    EXPECT_EQ(rodape, "Autorizado...Código da Autorização: A100001");
    // Read after the screen has run, because our own id is taken while the payment is announced.
    // It is a different number from the Integrador's, and the row keeps both.
    std::string id = std::to_string(uf::iIdPagamento);
    // FIN_STATUS is N here just as on a line that was announced and never saved, so it is the S in
    // FIN_ENVIOPAGAMENTO that tells a finished payment from an abandoned one.
    EXPECT_EQ(Linha(sda, "FIN_IDPAGAMENTO || ':' || FIN_NOSSOIDPAGAMENTO || ':' || FIN_CODIGOAUTORIZACAO || ':' || "
                         "FIN_NSU || ':' || FIN_BIN || ':' || FIN_DONOCARTAO || ':' || FIN_DATAEXPIRACAO || ':' || "
                         "FIN_ULTIMOSQUATRODIGITOS || ':' || FIN_ENVIOPAGAMENTO || ':' || FIN_STATUS"),
              "1:" + id + ":A100001:NSU1:411111:CLIENTE TESTE:12/30:1234:S:N");

    // Replaces the first occurrence of each mark and returns a text without marks unchanged. For
    // sale 57, "Venda ID: <sda>" becomes "Venda ID: 57".
    auto troca = [&](std::string t) {
      for (auto [de, para] : {std::pair<std::string, std::string>{"<id>", id}, {"<sda>", std::to_string(sda)}})
        if (auto p = t.find(de); p != std::string::npos) t.replace(p, de.size(), para);
      return t;
    };
    auto pagamento = Comandos("EnviarPagamento");
    ASSERT_EQ(pagamento.size(), 1u);
    EXPECT_EQ(ParametroComando(pagamento[0], "chaveAcessoValidador"), "26359854-5698-1365-9856-965478231456");
    EXPECT_EQ(ParametroComando(pagamento[0], "ChaveRequisicao"), "2c3e5d12-7a41-4e8b-9c0d-1f2a3b4c5d6e");
    EXPECT_EQ(ParametroComando(pagamento[0], "SerialPos"), troca(c.serial));
    EXPECT_EQ(ParametroComando(pagamento[0], "Estabelecimento"), c.estabelecimento);
    EXPECT_EQ(ParametroComando(pagamento[0], "OrigemPagamento"), troca(c.origem));
    EXPECT_EQ(ParametroComando(pagamento[0], "Cnpj"), "11222333000181");
    auto verifica = Comandos("VerificarStatusValidador");
    ASSERT_EQ(verifica.size(), 1u);
    // The id returned by the announcement ties the commands together: the check and the status
    // both carry it as idFila. Our own id in its place would point at another payment.
    EXPECT_EQ(ParametroComando(verifica[0], "idFila"), "1");
    auto status = Comandos("EnviarStatusPagamento");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(ParametroComando(status[0], "idFila"), "1");
    EXPECT_EQ(ParametroComando(status[0], "CodigoAutorizacao"), "A100001");
    EXPECT_EQ(ParametroComando(status[0], "Tipo"), "ELO NFC");
    EXPECT_EQ(ParametroComando(status[0], "InstituicaoFinanceira"), "REDE CARTOES");
  }
}

TEST_F(PagamentosIntegradorTest, APosAmountOtherThanTheLinesKeepsItUnsaved) {
  Integrador();
  int sda = Venda("35,90");
  std::string aviso, recusa;
  int resultado = vcl::mrNone;
  Pagamento([&](TfFinanceVendas& tela) {
    LinhaPos(tela, "20,00", 2, &aviso);  // the POS charged the sale's total, 35,90
    Salva(tela);
    recusa = tela.LblMensagens->Caption();
    EXPECT_EQ(tela.ModalResult(), vcl::mrNone);
    // Bringing the line to the amount the POS charged is enough to save it on the same screen; the
    // card data loaded before remains valid for it.
    DigitaCampo(tela, tela.edtVlrFPG, "35,90");
    Salva(tela);
    resultado = tela.ModalResult();
  });
  // The notice gives the difference, 35,90 charged less 20,00 typed, and does not stop the
  // operator. The refusal comes only at the save and names the full POS amount.
  EXPECT_EQ(aviso, "Valor Informado no POS a maior em 15,90");
  EXPECT_EQ(recusa, "Valor do POS (35,90) diferente do Valor do Pagamento");
  EXPECT_EQ(resultado, vcl::mrOk);
  EXPECT_EQ(Linha(sda, "FIN_VALORFPG || ':' || FIN_ENVIOPAGAMENTO"), "35.90:S");
}

// The row tells how far the exchange got. Refused at the announcement it has no Integrador id,
// read as 0; refused at the check or at the status it keeps id 1, by which the payment can be
// asked about later. In none of the three cases is the status marked as sent.
TEST_F(PagamentosIntegradorTest, TheValidatorsRefusalsLeaveTheLineAsItWas) {
  struct Caso {
    const char* metodo;
    const char* mensagem;
    const char* rodape;
    const char* gravada;  // the line as written: status, Integrador id, status sent
  } casos[] = {
      {"EnviarPagamento", "Payment not complete", "Payment not complete", "N:0:-"},
      {"VerificarStatusValidador", "Erro. Nenhum dado encontrado no POS.", "Erro. Nenhum dado encontrado no POS",
       "N:1:-"},
      {"EnviarStatusPagamento", "Pagamento não enviado. Retorno: Payment not complete",
       "Pagamento não enviado. Retorno: Payment not complete", "N:1:-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.metodo);
    Integrador({"--recusar", c.metodo});
    int sda = Venda("35,90");
    std::string mensagem, rodape, id, autorizacao;
    bool focoMaquina = false;
    Pagamento([&](TfFinanceVendas& tela) {
      // A refused announcement ends before the second question, so only one answer is queued; a
      // spare one would be left over for some later box.
      LinhaPos(tela, "", std::string(c.metodo) == "EnviarPagamento" ? 1 : 2);
      focoMaquina = tela.edtCodigoMaq->Focused();
      // Only this refusal needs the save to show itself. The other two arrive while the Enter on
      // the machine's box is still being handled.
      if (std::string(c.metodo) == "EnviarStatusPagamento") {
        Salva(tela);
        EXPECT_EQ(tela.ModalResult(), vcl::mrNone);
      }
      mensagem = tela.LblMensagens->Caption();
      rodape = tela.sbMensagensRodape->PanelText(1);
      // These come from the dataset with the screen still open, where an unset id reads as an
      // empty string. The query further down reads the database row instead, where the coalesce
      // makes it 0.
      id = v_->cdsFisa.FieldByName("FIN_IDPAGAMENTO").AsString();
      autorizacao = v_->cdsFisa.FieldByName("FIN_CODIGOAUTORIZACAO").AsString();
    });
    EXPECT_EQ(mensagem, c.mensagem);
    EXPECT_EQ(rodape, c.rodape);
    if (std::string(c.metodo) == "EnviarPagamento") {
      // The focus is back on the machine's box, from where the operator can try again, and with no
      // id obtained there is nothing to check.
      EXPECT_TRUE(focoMaquina);
      EXPECT_EQ(id, "");
      EXPECT_TRUE(Comandos("VerificarStatusValidador").empty());
    } else if (std::string(c.metodo) == "VerificarStatusValidador") {
      EXPECT_TRUE(focoMaquina);
      EXPECT_EQ(id, "1");
      EXPECT_EQ(autorizacao, "");
    }
    // Nothing saved: the line is written only as the mark of the payment announced.
    EXPECT_EQ(Linha(sda, "FIN_STATUS || ':' || coalesce(FIN_IDPAGAMENTO, 0) || ':' || coalesce(FIN_ENVIOPAGAMENTO, '-')"),
              c.gravada);
  }
}

TEST_F(PagamentosIntegradorTest, APaymentAnnouncedAndNotSavedIsAskedByItsIdAtTheNextScreenNotChargedAgain) {
  Integrador();
  int sda = Venda("35,90");
  // The card passed and loaded, the screen gone before the line was saved.
  Pagamento([&](TfFinanceVendas& tela) { LinhaPos(tela); });
  // Both ids are in the database although the line was never saved. That early write is what
  // allows the next screen to recognise the payment.
  EXPECT_EQ(Linha(sda, "FIN_STATUS || ':' || FIN_IDPAGAMENTO || ':' || FIN_NOSSOIDPAGAMENTO"),
            "N:1:" + std::to_string(uf::iIdPagamento));
  // Kept aside because the global would change with another announcement; the comparison at the
  // end shows that the row still has its first id.
  const int nosso = uf::iIdPagamento;
  std::string mensagem;
  bool focoObs = false;
  int resultado = vcl::mrNone;
  // No machine is typed here. The screen finds the announced payment as it opens, loads its data
  // by the stored id and leaves the focus where a single Enter saves the line.
  Pagamento([&](TfFinanceVendas& tela) {
    mensagem = tela.LblMensagens->Caption();
    focoObs = tela.edtObs->Focused();
    EXPECT_EQ(tela.IdIntegrador(), 1);
    Salva(tela);
    resultado = tela.ModalResult();
  });
  EXPECT_EQ(mensagem, "Pagamento ID.Pag: 1 já efetuado no POS. Confirme.");
  EXPECT_TRUE(focoObs);
  ASSERT_EQ(resultado, vcl::mrOk);
  EXPECT_EQ(Linha(sda, "FIN_IDPAGAMENTO || ':' || FIN_NOSSOIDPAGAMENTO || ':' || FIN_CODIGOAUTORIZACAO || ':' || "
                       "FIN_NSU || ':' || FIN_VALORFPG || ':' || FIN_ENVIOPAGAMENTO || ':' || FIN_STATUS"),
            "1:" + std::to_string(nosso) + ":A100001:NSU1:35.90:S:N");
  // One announcement over two screens shows that the card was charged once. The check ran twice,
  // once on each screen, and the status went out only with the save.
  EXPECT_EQ(Comandos("EnviarPagamento").size(), 1u);
  auto verifica = Comandos("VerificarStatusValidador");
  ASSERT_EQ(verifica.size(), 2u);
  EXPECT_EQ(ParametroComando(verifica[1], "idFila"), "1");
  EXPECT_EQ(Comandos("EnviarStatusPagamento").size(), 1u);
}

TEST_F(PagamentosIntegradorTest, APaymentTheIntegradorReportsNotMadeGoesAndTheCardIsChargedAgain) {
  // The :1 limits the refusal to the payment with that id. Both checks of id 1 fail, the one on
  // the first screen and the one on opening the second, while id 2 is answered normally.
  Integrador({"--recusar", "VerificarStatusValidador:1"});
  int sda = Venda("35,90");
  Pagamento([&](TfFinanceVendas& tela) { LinhaPos(tela); });  // id 1: the POS reports nothing
  std::string mensagem;
  int resultado = vcl::mrNone;
  Pagamento([&](TfFinanceVendas& tela) {
    mensagem = tela.LblMensagens->Caption();
    // 0 means that the screen holds no announced payment any more, so the line can be charged from
    // the start.
    EXPECT_EQ(tela.IdIntegrador(), 0);
    LinhaPos(tela);  // id 2, charged
    Salva(tela);
    resultado = tela.ModalResult();
  });
  EXPECT_EQ(mensagem, "Pagamento ID.Pag: 1 não efetuado no POS");
  ASSERT_EQ(resultado, vcl::mrOk);
  // The row now has the second payment's id and the authorisation that belongs to it; nothing of
  // id 1 is left on it.
  EXPECT_EQ(Linha(sda, "FIN_IDPAGAMENTO || ':' || FIN_CODIGOAUTORIZACAO || ':' || FIN_ENVIOPAGAMENTO"), "2:A100002:S");
  EXPECT_EQ(Comandos("EnviarPagamento").size(), 2u);
}

// An id already on the line means the customer may have paid, so neither case announces again. The
// screen asks the Integrador by that id, or, when the slip is typed by hand, asks nothing and goes
// to the authorisation code.
TEST_F(PagamentosIntegradorTest, AnAnnouncedPaymentNotLoadedFromThePosStaysOnItsLineWithItsId) {
  struct Caso {
    const char* nome;
    const char* posVpf;
    std::vector<std::string> opcoes;
    const char* mensagem;  // the start of the screen's message
    bool focoMaquina;      // else the authorisation code
    std::size_t consultas;
  } casos[] = {
      {"the Integrador does not answer", "S", {"--sem-resposta"}, "Erro: Sem Resposta do Integrador", true, 1},
      {"the slip's data typed by hand", "N", {}, "ID. 5 Carregado com sucesso.", false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    uf::sPosVpf = c.posVpf;
    Integrador(c.opcoes, 1);
    int sda = Venda("35,90");
    LinhaPagamento(kFormaPos, "35,90", "N");
    auto& fisa = v_->cdsFisa;
    // Puts on the line what an earlier screen would have left: an announced payment on machine 1
    // without card data. The two ids differ, 5 and 7, so that mixing them up would show.
    fisa.Edit();
    fisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(5);
    fisa.FieldByName("FIN_NOSSOIDPAGAMENTO").SetAsInteger(7);
    fisa.FieldByName("MAQ_CODIGO").SetAsInteger(1);
    fisa.Post();
    // Post alone changes only the local dataset. ApplyUpdates writes to the database, and its
    // result is the number of errors, so 0 is needed before the screen is opened.
    ASSERT_EQ(fisa.ApplyUpdates(0), 0);
    std::string mensagem;
    Pagamento([&](TfFinanceVendas& tela) {
      mensagem = tela.LblMensagens->Caption();
      EXPECT_EQ(tela.IdIntegrador(), 5);
      EXPECT_EQ(tela.edtCodigoMaq->Focused(), c.focoMaquina);
      EXPECT_EQ(tela.edtCodigoAutorizacao->Focused(), !c.focoMaquina);
    });
    EXPECT_EQ(mensagem.rfind(c.mensagem, 0), 0u) << mensagem;
    EXPECT_TRUE(Comandos("EnviarPagamento").empty());
    EXPECT_EQ(Comandos("VerificarStatusValidador").size(), c.consultas);
    // Left with Esc: the line is still the payment's, for the next screen to ask again.
    EXPECT_EQ(Linha(sda, "FIN_STATUS || ':' || FIN_IDPAGAMENTO || ':' || FIN_NOSSOIDPAGAMENTO"), "N:5:7");
  }
}

// The store's row decides as long as it exists, even with an empty key; the default counts only
// when the row is gone. The steps go from a filled key to a cleared one and then to no row,
// because each of them destroys the state the one before needed.
TEST_F(PagamentosIntegradorTest, TheKeysAreTheStoresAsTheyAreAndTheDefaultWithoutAStoreRow) {
  Venda("35,90");
  EXPECT_EQ(checkout::ChaveValidador(), "26359854-5698-1365-9856-965478231456");
  checkout::sChaveValidadorPadrao = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  EXPECT_EQ(checkout::ChaveValidador(), "26359854-5698-1365-9856-965478231456");  // the store's own first
  // A store row with no key sends it empty, whatever the default.
  ASSERT_TRUE(a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
  a_->cdsLoja.Edit();
  a_->cdsLoja.FieldByName("LOJ_COD_IDENT_SEFAZ").Clear();
  a_->cdsLoja.Post();
  EXPECT_EQ(checkout::ChaveValidador(), "");
  // The sale's store missing from the local table: the default, also when it is empty.
  ASSERT_TRUE(a_->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{1})));
  // Delete removes the current row, so the Locate before it makes sure that it is the sale's store
  // that goes.
  a_->cdsLoja.Delete();
  EXPECT_EQ(checkout::ChaveValidador(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  checkout::sChaveValidadorPadrao.clear();
  EXPECT_EQ(checkout::ChaveValidador(), "");
}

TEST_F(PagamentosIntegradorTest, TheStatusFallsBackOnTheStoreAndOnFixedValues) {
  Venda("35,90");
  LinhaPagamento(kFormaPos, "35,90", "S");
  auto& fisa = v_->cdsFisa;
  fisa.Edit();
  // Zero instalments and a missing card name bring out the fall-backs: Parcelas becomes 1, and the
  // institution becomes the store's name, as does the card holder.
  fisa.FieldByName("FIN_QTDPARCELAS").SetAsInteger(0);
  fisa.FieldByName("CRE_NOME").Clear();
  fisa.Post();
  struct Caso {
    const char* nome;
    bool tef;
    const char* emissor;
    const char *autorizacao, *bin, *expira, *nsu, *tipo;
  } casos[] = {
      {"payment screen, NFC-e", false, "NFCE", "0000", "0000", "01/01", "", "ELO NFC"},
      {"payment screen, MF-e", false, "MFE", "0000", "0000", "01/01", "", "ELO CFE"},
      {"TEF line", true, "NFCE", "", "0000", "00/00", "0000", "ELO NFC"},
  };
  // The same bare line is read three times. The issuer changes only the type, NFC or CFE, while
  // the TEF flag changes the key and the fillers: an empty authorisation, 00/00 as the expiry and
  // 0000 as the payment code.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    uf::sEmissor = c.emissor;
    edoc::frame::TStatusPagamento s;
    checkout::sChaveValidadorPadrao = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    checkout::MontaStatusPagamento(s, 77, c.tef);
    // After a TEF transaction the terminal's default key, whatever the store's.
    EXPECT_EQ(s.ChaveAcessoValidador,
              c.tef ? "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0" : "26359854-5698-1365-9856-965478231456");
    EXPECT_EQ(s.CodigoAutorizacao, c.autorizacao);
    EXPECT_EQ(s.Bin, c.bin);
    EXPECT_EQ(s.DataExpiracao, c.expira);
    EXPECT_EQ(s.CodigoPagamento, c.nsu);
    EXPECT_EQ(s.Tipo, c.tipo);
    EXPECT_EQ(s.DonoCartao, "Mercadinho São João Comércio de Alimentos Ltda");
    EXPECT_EQ(s.InstituicaoFinanceira, "Mercadinho São João Comércio de Alimentos Ltda");
    EXPECT_EQ(s.Parcelas, 1);
    EXPECT_EQ(s.IDFila, 77);
    EXPECT_EQ(s.UltimosQuatroDigitos, 0);
    // Currency counts in ten-thousandths, so 35,90 is the raw value 359000.
    EXPECT_EQ(s.ValorPagamento, platform::rtl::Currency::FromRaw(359000));
  }
  std::vector<std::string> bandeiras;
  // The codes 0 and 10 lie just outside the named brands 1 to 9, and both give OUTROS.
  for (int codigo : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) bandeiras.push_back(checkout::Bandeira(codigo));
  EXPECT_EQ(bandeiras, (std::vector<std::string>{"OUTROS", "VISA", "MASTERCARD", "AMERICAN EXPRESS", "SOROCRED",
                                                 "DINERSCLUB", "ELO", "HIPERCARD", "AURA", "CABAL", "OUTROS"}));
}

TEST_F(PagamentosIntegradorTest, ATefLineTakesTheTerminalsNumberAndReportsItsCard) {
  Integrador();
  int sda = Venda("35,90");
  LinhaPagamento(4, "35,90", "N");
  auto& fisa = v_->cdsFisa;
  fisa.Edit();
  fisa.FieldByName("FIN_NSU").SetAsString("123456");
  fisa.Post();
  ASSERT_EQ(fisa.ApplyUpdates(0), 0);
  // There is no announcement on this path. The call gives the line one number for both id columns
  // and turns its status from N to S.
  ASSERT_TRUE(checkout::CarregaIdPagamento());
  std::string ids = Linha(sda, "FIN_IDPAGAMENTO || ':' || FIN_NOSSOIDPAGAMENTO || ':' || FIN_STATUS");
  // Takes the text before the first colon and builds the expected row from it. With 12:12:S the id
  // is 12, so the comparison proves both columns equal without knowing the number beforehand.
  std::string id = ids.substr(0, ids.find(':'));
  EXPECT_EQ(ids, id + ":" + id + ":S");
  checkout::sChaveValidadorPadrao = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  EXPECT_TRUE(checkout::EnviaStatusPagamentoTEF(std::stoi(id)));
  EXPECT_EQ(Linha(sda, "FIN_ENVIOPAGAMENTO"), "S");
  auto status = Comandos("EnviarStatusPagamento");
  ASSERT_EQ(status.size(), 1u);
  // The terminal's default key, not the store's.
  EXPECT_EQ(ParametroComando(status[0], "chaveAcessoValidador"), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_EQ(ParametroComando(status[0], "CodigoPagamento"), "123456");
  EXPECT_EQ(ParametroComando(status[0], "DataExpiracao"), "00/00");
  EXPECT_EQ(ParametroComando(status[0], "idFila"), id);
}

// Starts from a sale that already has its document key and its card lines written straight to the
// tables, so neither the payment screen nor an announcement is involved. The tests then send the
// fiscal answers and follow, line by line, which ones the Integrador has numbered.
class RespostaFiscalTest : public PagamentosIntegradorTest {
 protected:
  // An issued sale with two POS card lines the Integrador knows as 1 and 2.
  int VendaComCartoes() {
    int sda = Venda("50,00");
    Executa("update SAIDAS_APOIO set SDA_CHAVE = '23261211222333000181650010000000421000000424', "
            "SDA_NUMERONF = '42' where SDA_NUMERO = " + std::to_string(sda));
    // The key and the number were written behind the dataset's back, so it is opened again to see
    // them.
    uf::AbreCdsParametro(v_->cdsSaia, std::to_string(sda), "SDA_NUMERO", "I");
    for (auto [id, valor] : {std::pair{1, "20,00"}, {2, "30,00"}}) {
      LinhaPagamento(kFormaPos, valor, "S");
      auto& fisa = v_->cdsFisa;
      fisa.Edit();
      fisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(id);
      fisa.FieldByName("FIN_NSU").SetAsString("NSU" + std::to_string(id));
      fisa.FieldByName("FIN_CODIGOAUTORIZACAO").SetAsString("A10000" + std::to_string(id));
      fisa.Post();
      // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
      // compile in a function that returns int.
      EXPECT_EQ(fisa.ApplyUpdates(0), 0);
    }
    return sda;
  }
  // The coalesce keeps a line without an answer visible as 0 where list would drop it: "1 0" means
  // the first line is answered and the second still waits.
  std::string Respostas(int sda) { return Linha(sda, "coalesce(FIN_IDRESPOSTAFISCAL, 0)"); }
};

TEST_F(RespostaFiscalTest, ARefusedAnswerIsAskedAgainWithTheOthers) {
  int sda = VendaComCartoes();
  Integrador({"--recusar", "RespostaFiscal:2"});
  // One refusal makes the whole call report failure, yet the answer already obtained for the first
  // line is stored.
  EXPECT_FALSE(checkout::EnviaRespostaFiscalPagamentos());
  EXPECT_EQ(Respostas(sda), "1 0");
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "Erro Resposta Fiscal do MFE. ");
  auto pedidos = Comandos("RespostaFiscal");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(ParametroComando(pedidos[0], "ChaveAcesso"), "23261211222333000181650010000000421000000424");
  EXPECT_EQ(ParametroComando(pedidos[0], "NumeroDocumento"), "42");
  EXPECT_EQ(ParametroComando(pedidos[0], "Bandeira"), "ELO");
  EXPECT_EQ(ParametroComando(pedidos[0], "Adquirente"), "REDE CARTOES");
  EXPECT_EQ(ParametroComando(pedidos[0], "Nsu"), "NSU1");
  EXPECT_EQ(ParametroComando(pedidos[0], "NumerodeAprovacao"), "A100001");
  EXPECT_EQ(ParametroComando(pedidos[0], "CNPJ"), "11222333000181");

  // The restart also empties the list of commands, so the 2 counted below belong to the second
  // attempt alone.
  Integrador();
  EXPECT_TRUE(checkout::EnviaRespostaFiscalPagamentos());
  EXPECT_EQ(Respostas(sda), "1 2");  // both sent again; this Integrador numbers from 1
  EXPECT_EQ(Comandos("RespostaFiscal").size(), 2u);
}

TEST_F(RespostaFiscalTest, AnIntegradorThatNeverAnswersIsBoundedAndTheAnswersWaitForTheNextDocument) {
  int sda = VendaComCartoes();
  Integrador({"--sem-resposta"}, 1);
  // The issuing code asks through the hook the closing installed.
  ASSERT_TRUE(checkout::EnviaRespostaFiscal);
  // The steady clock is not moved by changes of the system time. The limit covers both lines
  // together, so a silent Integrador cannot hold up the issuing for each line without end.
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(checkout::EnviaRespostaFiscal());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
  EXPECT_EQ(Comandos("RespostaFiscal").size(), 2u);  // each line asked once
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1).rfind("Sem Resposta do Integrador", 0), 0u)
      << tela_->sbMensagensRodape->PanelText(1);
  EXPECT_EQ(Respostas(sda), "0 0");

  // The sale was issued; the next sale's document sends them first.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(sda));
  // The new sale becomes the current one, so the waiting answers have to be found through the
  // earlier sale's rows and its issued state, not through the open datasets.
  Venda("10,00");
  Integrador();
  // The result is not the number of answers sent: it is 0 here, where two go out, and 0 again
  // below, where there is nothing left to send.
  EXPECT_EQ(checkout::EnviaRespostasPendentes(), 0);
  EXPECT_EQ(Respostas(sda), "1 2");
  EXPECT_EQ(checkout::EnviaRespostasPendentes(), 0);
  EXPECT_EQ(Comandos("RespostaFiscal").size(), 2u);  // nothing sent twice

  // The payment screen with no answer: the error is shown, the line stays on the screen.
  Integrador({"--sem-resposta"}, 1);
  std::string mensagem;
  int resultado = vcl::mrNone;
  Pagamento([&](TfFinanceVendas& tela) {
    // The line is filled in directly as a payment already announced and loaded, so the first thing
    // to meet the silent Integrador is the status sent at the save.
    v_->cdsFisa.FieldByName("FPG_CODIGO").SetAsInteger(kFormaPos);
    v_->cdsFisa.FieldByName("FIN_IDPAGAMENTO").SetAsInteger(5);
    v_->cdsFisa.FieldByName("MAQ_CODIGO").SetAsInteger(1);
    v_->cdsFisa.FieldByName("FIN_CODIGOAUTORIZACAO").SetAsString("A1");
    v_->cdsFisa.FieldByName("FIN_NSU").SetAsString("N1");
    Salva(tela);
    mensagem = tela.LblMensagens->Caption();
    resultado = tela.ModalResult();
    // The dataset is still inserting, so the line was not posted and its data is there for another
    // attempt.
    EXPECT_EQ(v_->cdsFisa.State(), platform::data::TDataSetState::dsInsert);
  });
  EXPECT_EQ(mensagem.rfind("Erro: Sem Resposta do Integrador", 0), 0u) << mensagem;
  EXPECT_EQ(resultado, vcl::mrNone);
}

}  // namespace
}  // namespace checkouttest
