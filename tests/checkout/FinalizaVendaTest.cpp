// F6 on the sale screen, offscreen, against the loopback tax authority and the in-process TEF
// manager: two cash lines (the balance, then the NFC-e and its DANFE), a TEF card approved (its voucher
// printed after the DANFE and confirmed once) and declined, a TEF that does not start, the extra
// discount's refusal, a failed emission and the F6 that issues it without the payment screen, the
// drawer on "FILE:", a POS line without its Integrador id, and a CF-e terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "checkout/AdmSAT.h"
#include "checkout/AdmTEF.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/EventosTEF.h"
#include "checkout/FinalizaVenda.h"
#include "checkout/TfFinanceVendas.h"
#include "foundation/TfSh.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/EscPosDecoder.h"
#include "till/core/Tdmr.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using checkout::TfFinanceVendas;
using tools::sefazpeer::NFeOutcome;

class FinalizaVendaTest : public NFCeTeste {
 protected:
  static void SetUpTestSuite() {
    NFCeTeste::SetUpTestSuite();
    r_ = new till::core::Tdmr();
    till::core::dmr = r_;
    sh_ = new foundation::TfSh();
    foundation::fSh = sh_;
    checkout::InstalaTEF(*tela_);
    checkout::TempoDestaqueViaMs = 0;
    checkout::InstalaSAT(*tela_);
    checkout::InstalaFinalizacao(*tela_);
  }
  static void TearDownTestSuite() {
    checkout::ControlesSAT = {};
    foundation::TfPrincipal::IniciadorTEF = nullptr;
    foundation::fSh = nullptr;
    delete sh_;
    till::core::dmr = nullptr;
    delete r_;
    NFCeTeste::TearDownTestSuite();
  }
  void SetUp() override {
    NFCeTeste::SetUp();
    dirTef_ = std::make_unique<testsupport::TempDir>();
    tela_->VUDaTEFD1 = std::make_unique<dev::TVUDaTEFD>();
    dev::TVUDaTEFD& tef = *tela_->VUDaTEFD1;
    tef.MultiplosCartoes = true;
    tef.PathBackup = (*dirTef_ / "pendentes").string();
    checkout::LigaEventosTEF(tef);
    uf::sUsaGaveta = "NAO";
    uf::sModeloTef = "0";
    vcl::test::SetStrictModal(true);  // a screen nobody expected fails the test
  }
  void TearDown() override {
    vcl::test::SetStrictModal(false);
    tela_->VUDaPosPrinter1->Desativar();
    NFCeTeste::TearDown();
  }
  // The in-process manager playing the script, TEF in use.
  void Tef(const std::string& roteiro) {
    testsupport::WriteFile(*dirTef_ / "roteiro.txt", roteiro);
    diario_ = (*dirTef_ / "diario.txt").string();
    dev::TVUDaTEFD& tef = *tela_->VUDaTEFD1;
    tef.TEFCliSiTef.NomeBiblioteca = LV_TEF_BIBLIOTECA;
    tef.TEFCliSiTef.ArqRoteiro = (*dirTef_ / "roteiro.txt").string();
    tef.TEFCliSiTef.ArqDiario = diario_;
    uf::sUsaTef = "S";
    uf::sModeloTef = "4";
  }
  int Conta(const std::string& evento) const {
    int n = 0;
    for (const auto& e : dev::TTEFGerenciadorRoteiro::LeDiario(diario_)) n += !e.empty() && e[0] == evento;
    return n;
  }
  // F6 with the operator's work on the payment screen.
  void F6(const std::function<void(TfFinanceVendas&)>& operador) {
    RespondePagamento(operador);
    Tecla(vcl::VK_F6);
  }
  // A line of the form for that value (and amount received), saved.
  static std::function<void(TfFinanceVendas&)> Paga(int forma, const std::string& valor, const std::string& recebido = "") {
    return [=](TfFinanceVendas& tela) {
      DigitaCampo(tela, tela.edtCodigoFpg, std::to_string(forma));
      Enter(tela);
      DigitaCampo(tela, tela.edtVlrFPG, valor);
      Enter(tela);
      if (!recebido.empty()) DigitaCampo(tela, tela.edtVlrRecebido, recebido);
      tela.edtObs->SetFocus();
      Enter(tela);
      EXPECT_EQ(tela.ModalResult(), vcl::mrOk) << tela.LblMensagens->Caption();
    };
  }
  std::string Linhas(int venda) {
    return Valor("select list(FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS, ' ') from (select * from "
                 "FINANCEIROSDA where SDA_NUMERO = " + std::to_string(venda) + " order by FIN_NUMERO)");
  }
  testsupport::TEscPosDecodificado Papel(const std::string& nome) {
    return testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", nome).decodificado;
  }

  static inline till::core::Tdmr* r_ = nullptr;
  static inline foundation::TfSh* sh_ = nullptr;
  std::unique_ptr<testsupport::TempDir> dirTef_;
  std::string diario_;
};

TEST_F(FinalizaVendaTest, TwoCashLinesTheBalanceThenTheDocument) {
  const int venda = Venda({{}});
  F6(Paga(1, "4,00"));
  EXPECT_EQ(Linha(), "Saldo Restante: 6,00");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(Linhas(venda), "1:4.00:S");
  EXPECT_EQ(Impresso(), "");

  F6(Paga(1, "6,00", "10,00"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE").size(), 44u);
  EXPECT_EQ(Linhas(venda), "1:4.00:S 1:6.00:S");
  EXPECT_EQ(Linha(), "Caixa Livre - Troco: 4,00");
  EXPECT_EQ(cenarios_->Lots(), 1);
  auto papel = Papel("f6-dinheiro");
  EXPECT_EQ(papel.QRCodes().size(), 1u);
  EXPECT_TRUE(papel.gavetas.empty());
  EXPECT_TRUE(tela_->Enabled());
  // The issued sale is not sent again.
  Tecla(vcl::VK_F6);
  EXPECT_EQ(Linha(), "DOCUMENTO já Enviado ao Fisco");
  EXPECT_EQ(cenarios_->Lots(), 1);
}

TEST_F(FinalizaVendaTest, ATefCardApprovedHasItsVoucherAfterTheDanfeAndConfirmedOnce) {
  Tef("transacao CRT\n  via 1 COMPROVANTE DO CLIENTE\n  via 2 COMPROVANTE DA LOJA\n  aprova rede VISANET\nfim\n");
  const int venda = Venda({{}});
  F6(Paga(3, "10,00"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Linhas(venda), "3:10.00:S");
  EXPECT_EQ(Valor("select count(*) || ':' || max(TEF_SITUACAO) from TEFSDA where SDA_NUMERO = " + std::to_string(venda)),
            "1:A");
  EXPECT_EQ(Conta("CONFIRMADA"), 1);
  EXPECT_EQ(Conta("DESFEITA"), 0);
  auto papel = Papel("f6-tef-aprovado");
  const std::string& t = papel.transcricao;
  const auto qr = t.find("[QRCODE]");
  const auto via = t.find("COMPROVANTE DO CLIENTE");
  ASSERT_NE(qr, std::string::npos) << t;
  ASSERT_NE(via, std::string::npos) << t;
  EXPECT_LT(qr, via);  // the voucher after the DANFE
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
  EXPECT_TRUE(tela_->Enabled());
}

// Any order of card, cash and another form pays the sale: each line on its own press, the
// document issued by the press that paid the last one.
TEST_F(FinalizaVendaTest, AnyMixOfCardCashAndOtherFormsPaysTheSale) {
  struct Caso {
    std::vector<std::pair<int, std::string>> linhas;  // form, value
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {{{3, "4,00"}, {1, "6,00"}}, "3:4.00:S 1:6.00:S"},
      {{{1, "4,00"}, {3, "6,00"}}, "1:4.00:S 3:6.00:S"},
      {{{3, "2,00"}, {1, "3,00"}, {8, "5,00"}}, "3:2.00:S 1:3.00:S 8:5.00:S"},
      {{{3, "2,00"}, {1, "3,00"}, {3, "5,00"}}, "3:2.00:S 1:3.00:S 3:5.00:S"},
      {{{1, "2,00"}, {3, "3,00"}, {1, "5,00"}}, "1:2.00:S 3:3.00:S 1:5.00:S"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.esperado);
    Tef("transacao CRT\n  via 1 COMPROVANTE DO CLIENTE\n  aprova rede VISANET\nfim\n");
    const int venda = Venda({{}});
    for (std::size_t i = 0; i < caso.linhas.size(); ++i) {
      F6(Paga(caso.linhas[i].first, caso.linhas[i].second));
      if (i + 1 < caso.linhas.size()) {
        EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1") << Linha();
      }
    }
    EXPECT_EQ(Linhas(venda), caso.esperado);
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2") << Linha();
  }
}

TEST_F(FinalizaVendaTest, ADeclinedCardLeavesTheBalance) {
  Tef("transacao CRT\n  recusa Saldo insuficiente\nfim\n");
  const int venda = Venda({{}});
  RespondePagamento(Paga(3, "10,00"));
  // The manager's refusal, told in its box.
  vcl::test::AnswerNextModal([](vcl::TForm& f) { f.SetModalResult(vcl::mrOk); });
  Tecla(vcl::VK_F6);
  EXPECT_EQ(Linha(), "Saldo Restante: 10,00");
  EXPECT_EQ(Linhas(venda), "");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(cenarios_->Lots(), 0);
  EXPECT_TRUE(tela_->Enabled());
}

TEST_F(FinalizaVendaTest, ATefThatDoesNotStartSendsThePaymentToTheManualWay) {
  Tef("inicio falha Gerenciador fora do ar\n");
  const int venda = Venda({{}});
  F6(Paga(3, "10,00"));
  EXPECT_EQ(Linha(), "TEF não inicializado. Direcionado para manual");
  EXPECT_EQ(uf::sUsaTef, "N");
  EXPECT_EQ(Linhas(venda), "3:10.00:N");
  EXPECT_TRUE(tela_->Enabled());
  // The next press drops the unconfirmed line and takes a line by hand.
  F6(Paga(1, "10,00"));
  EXPECT_EQ(Linhas(venda), "1:10.00:S");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
}

TEST_F(FinalizaVendaTest, AnExtraDiscountNeedsItsMinimumInCash) {
  a_->loj_perfil356 = 50;
  const int venda = Venda({{.total = "100"}});
  Executa("update SAIDAS_APOIO set SDA_EFETUOUDESCONTOEXTRA = 'S' where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
  F6(Paga(1, "40,00"));
  F6(Paga(7, "60,00"));
  EXPECT_EQ(Linha(), "Impossível Finalizar. Dinheiro menor que valor desconto extra!");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  // Paid already: the next F6 goes to the emission and is refused the same way.
  Tecla(vcl::VK_F6);
  EXPECT_EQ(Linha(), "Impossível Finalizar. Dinheiro menor que valor desconto extra!");
  EXPECT_EQ(cenarios_->Lots(), 0);
}

TEST_F(FinalizaVendaTest, AFailedEmissionIsIssuedByTheNextF6WithoutAPayment) {
  for (const char* gaveta : {"NAO", "SIM"}) {
    SCOPED_TRACE(gaveta);
    uf::sUsaGaveta = gaveta;
    fs::remove(raiz_->Path() / "impressora.prn");
    cenarios_->SetDefault({.cStat = 539});
    const int venda = Venda({{}});
    F6(Paga(1, "10,00", "14,00"));
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
    EXPECT_NE(Linha().find("Rejeicao"), std::string::npos) << Linha();
    EXPECT_EQ(Impresso(), "");
    // No payment screen opens (strict mode would fail on it).
    cenarios_->SetDefault({.cStat = 100});
    Tecla(vcl::VK_F6);
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
    EXPECT_EQ(Linhas(venda), "1:10.00:S");
    auto papel = Papel(std::string("f6-reemissao-gaveta-") + gaveta);
    EXPECT_EQ(papel.QRCodes().size(), 1u);
    if (std::string(gaveta) == "SIM") {
      EXPECT_EQ(papel.gavetas.size(), 2u);  // two opening commands in a row
      EXPECT_EQ(Linha(), "Gaveta Aberta");
    } else {
      EXPECT_TRUE(papel.gavetas.empty());
      EXPECT_EQ(Linha(), "Efetue o Troco de 4,00");
    }
  }
}

TEST_F(FinalizaVendaTest, TheNFCeOfThePressThatPaysOpensNoDrawer) {
  uf::sUsaGaveta = "SIM";
  const int venda = Venda({{}});
  F6(Paga(1, "10,00"));
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_TRUE(Papel("f6-gaveta").gavetas.empty());
}

TEST_F(FinalizaVendaTest, OnAnIntegradorTerminalAPosLineWithoutItsIdStopsTheSale) {
  uf::sIntegradorNfce = "S";
  const int venda = Venda({{.total = "30"}});
  // A POS card line confirmed before, with its NSU and no payment id.
  Pagamento(venda, 30, "20", "NSU777");
  F6(Paga(1, "10,00"));
  EXPECT_EQ(Linha(), "Forma de Pag.: FORMA 30 sem Ident. Sefaz");
  EXPECT_EQ(Linhas(venda), "30:20.00:S 1:10.00:S");  // nothing removed
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(cenarios_->Lots(), 0);
}

// On a SAT terminal the press that pays the sale issues its CF-e on the device, records it and prints
// its extract; a refused sale is issued by the next F6; a card's voucher leaves the till free.
TEST_F(FinalizaVendaTest, ACfeTerminalIssuesTheCfeOfThePaidSale) {
  const char* raiz = std::getenv("QUENRIVOSA_ROOT");
  const std::string raizAnterior = raiz != nullptr ? raiz : "";
  {
    sattest::AmbienteSAT ambiente;
    fs::create_directories(platform::rtl::ExecFolder(platform::rtl::ParamStr0()));
    uf::sEmissor = "SAT";
    ConfiguraAbaSAT(*tela_);
    tela_->AplicaConfiguracaoSat();
    edoc::sat::TVUDaSAT& sat = sh_->VUDaSAT1;
    sat.Inicializar();
    AtivaDispositivo(sat);
    const int venda = Venda({{}});
    F6(Paga(1, "10,00"));
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
    EXPECT_EQ(Campo(venda, "SDA_CHAVE"), sat.CFe().infCFe.ID);
    EXPECT_EQ(Campo(venda, "SDA_ESPECIE"), "0");
    EXPECT_EQ(ambiente.VendasEmitidas(), 1);
    EXPECT_EQ(Papel("f6-cfe").QRCodes().size(), 1u);
    EXPECT_TRUE(tela_->Enabled());

    // The device refuses the next sale: the cashier sees its code and text, the sale stays pending
    // and the next F6 issues it, without the payment screen, after an administration command too.
    const int recusada = Venda({{}});
    ambiente.Controle({"codigo 06003"});
    F6(Paga(1, "10,00"));
    EXPECT_EQ(Linha(), "06003 - SAT não vinculado ao AC");
    EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "06003 - SAT não vinculado ao AC");
    EXPECT_EQ(Campo(recusada, "SIT_CODIGO"), "1");
    EXPECT_EQ(ambiente.VendasEmitidas(), 1);
    ambiente.Controle({});
    // An administration command in between runs on a session of its own, not the pending sale's.
    auto* consulta = dynamic_cast<vcl::TMenuItem*>(tela_->FindComponent("ConsultarSAT1"));
    ASSERT_NE(consulta, nullptr);
    const int sessaoVenda = uf::iNumeroSessao;
    consulta->Click();
    EXPECT_NE(sat.Resposta().numeroSessao(), sessaoVenda);
    Tecla(vcl::VK_F6);
    EXPECT_EQ(Campo(recusada, "SIT_CODIGO"), "2");
    EXPECT_EQ(Campo(recusada, "SDA_CHAVE"), sat.CFe().infCFe.ID);
    EXPECT_EQ(ambiente.VendasEmitidas(), 2);

    // Paid by a card: its voucher, printed after the extract, leaves the till free, so that the
    // next customer's first scan opens a sale.
    Tef("transacao CRT\n  via 1 COMPROVANTE DO CLIENTE\n  aprova rede VISANET\nfim\n");
    const int cartao = Venda({{}});
    F6(Paga(3, "10,00"));
    EXPECT_EQ(Campo(cartao, "SIT_CODIGO"), "2") << Linha();
    EXPECT_EQ(ambiente.VendasEmitidas(), 3);
    EXPECT_EQ(Conta("CONFIRMADA"), 1);
    EXPECT_NE(Papel("f6-cfe-cartao").transcricao.find("COMPROVANTE DO CLIENTE"), std::string::npos);
    EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
    sat.DesInicializar();
  }
  if (raizAnterior.empty())
    unsetenv("QUENRIVOSA_ROOT");
  else
    setenv("QUENRIVOSA_ROOT", raizAnterior.c_str(), 1);
}

}  // namespace
}  // namespace checkouttest
