// The sale screen's answers to the TEF component and its prompt screens, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "checkout/TForm4.h"
#include "checkout/TForm5.h"
#include "checkout/TForm7.h"
#include "foundation/TFCaixaMensagem.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/checkout/TefTeste.h"
#include "tests/support/EscPosDecoder.h"

namespace checkouttest {
namespace {

namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using namespace checkout;
using dev::TVUDaTEFDInfoECF;
using dev::TVUDaTEFDOperacaoECF;

// The fixture adds no member of its own; the screen, the folders and the helpers used below are
// inherited from TefTeste.
class EventosTEFTest : public TefTeste {};

// The handlers write their answer into the last argument, so each check reads r after the call.
// The first table covers questions about the coupon, the second the commands that may move its
// simulated state.
TEST_F(EventosTEFTest, TheSimulatedCouponAnswersItsStateAndCommands) {
  // The raw value counts ten-thousandths, so 123400 is 12.34 and the handler must write it as
  // "12,34", with a decimal comma.
  uf::nSubTotalTef = platform::rtl::Currency::FromRaw(123400);
  // Two states share the letter "O", and the payment state is the one where the subtotal answers
  // "0" although nSubTotalTef still holds 12,34.
  struct Caso {
    sale::tEstadoEcfSimulado estado;
    const char* estadoEcf;
    const char* subTotal;
  } casos[] = {{sale::tpsLivre, "L", "12,34"},   {sale::tpsVenda, "V", "12,34"},      {sale::tpsSubTotal, "O", "12,34"},
               {sale::tpsTotalPagar, "O", "12,34"}, {sale::tpsPagamento, "P", "0"}, {sale::tpsRelatorio, "R", "12,34"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estadoEcf);
    sale::estadoSimuladoEcf = c.estado;
    std::string r;
    VUDaTEFD1InfoECF(TVUDaTEFDInfoECF::ineEstadoECF, r);
    EXPECT_EQ(r, c.estadoEcf);
    VUDaTEFD1InfoECF(TVUDaTEFDInfoECF::ineSubTotal, r);
    EXPECT_EQ(r, c.subTotal);
    // The total to pay is "0" in all six states; it does not follow nSubTotalTef as the subtotal
    // does.
    VUDaTEFD1InfoECF(TVUDaTEFDInfoECF::ineTotalAPagar, r);
    EXPECT_EQ(r, "0");
  }

  // Each row gives the state expected after the command and the one line it adds to the coupon
  // memo; nullptr stands for a memo left empty.
  struct Comando {
    TVUDaTEFDOperacaoECF op;
    sale::tEstadoEcfSimulado depois;
    const char* log;
  } comandos[] = {{TVUDaTEFDOperacaoECF::opeAbreGerencial, sale::tpsVenda, "Abre Gerencial"},
                  {TVUDaTEFDOperacaoECF::opeFechaGerencial, sale::tpsRelatorio, nullptr},
                  {TVUDaTEFDOperacaoECF::opeFechaVinculado, sale::tpsRelatorio, nullptr},
                  {TVUDaTEFDOperacaoECF::opePulaLinhas, sale::tpsVenda, "PulaLinhas"},
                  {TVUDaTEFDOperacaoECF::opeSubTotalizaCupom, sale::tpsVenda, "Sub Totaliza"},
                  {TVUDaTEFDOperacaoECF::opeFechaCupom, sale::tpsLivre, nullptr},
                  {TVUDaTEFDOperacaoECF::opeCancelaCupom, sale::tpsVenda, nullptr},
                  {TVUDaTEFDOperacaoECF::opeImprimePagamentos, sale::tpsVenda, "ImprimePagamentos"}};
  for (const Comando& c : comandos) {
    SCOPED_TRACE(static_cast<int>(c.op));
    // State and memo are global to the rows, so both are reset before each command. A row
    // expecting tpsVenda therefore says that the command leaves the state alone.
    sale::estadoSimuladoEcf = sale::tpsVenda;
    ControlesTEF.MemoCupomTEF->Clear();
    // Starting from -1 shows that the handler itself wrote the 1.
    int r = -1;
    VUDaTEFD1ComandaECF(c.op, nullptr, r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(sale::estadoSimuladoEcf, c.depois);
    EXPECT_EQ(ControlesTEF.MemoCupomTEF->Lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
  }
  // No reset is needed here: the last row above ended in tpsVenda, and this command alone must
  // take the coupon to tpsPagamento.
  int r = 0;
  VUDaTEFD1ComandaECFSubtotaliza(0, r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsPagamento);

  // A voucher the printer cannot take answers 0.
  tela_->cbxPorta->SetText("FILE:" + (*dirTef_ / "nao-existe" / "x.prn").string());
  // The port names a file in a folder that does not exist, so the print fails. r begins at 1
  // because a handler that left it untouched would otherwise pass.
  r = 1;
  VUDaTEFD1ComandaECFImprimeVia(dev::TVUDaTEFDTipoRelatorio::trVinculado, 1, {"LINHA"}, r);
  EXPECT_EQ(r, 0);
  // The voucher's text reaches the memo even though the printer refused it.
  EXPECT_EQ(ControlesTEF.MemoCupomTEF->Lines().back(), "LINHA");
}

// Two conditions decide on field 777: the header must be CRT and the current manager must not be
// gpPayGo. The last row keeps a manager that gets the field and changes the header to ADM, which
// is enough to leave it out.
TEST_F(EventosTEFTest, TheCardRequestCarriesField777ButForThePayGoManager) {
  sTextoCampo777 = kTextoCampo777Padrao;
  struct Caso {
    dev::TVUDaTEFDTipo gp;
    const char* header;
    bool grava;
  } casos[] = {{dev::TVUDaTEFDTipo::gpCliSiTef, "CRT", true},
               {dev::TVUDaTEFDTipo::gpTefDial, "CRT", true},
               {dev::TVUDaTEFDTipo::gpPayGo, "CRT", false},
               {dev::TVUDaTEFDTipo::gpTefDial, "ADM", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.header);
    Tef().SetGPAtual(c.gp);
    // An Esc left over from before must be forgotten when a request is sent; if it stayed set, the
    // first wait for the answer would be interrupted at once.
    tela_->TeclouEsc = true;
    dev::TVUDaTEFDReq req;
    // Field 000-000 carries the header the handler looks at, so it has to be written before the
    // call. Reading an absent 777 gives an empty text.
    req.GravaInformacao(0, 0, c.header);
    VUDaTEFD1AntesFinalizarRequisicao(req);
    EXPECT_FALSE(tela_->TeclouEsc);
    EXPECT_EQ(req.Conteudo().LeInformacao(777, 777), c.grava ? "ZJUEX EFKHJLDI" : "");
  }
}

// Esc and the button both take effect through the next VUDaTEFD1AguardaResp call, which sets
// interromper; neither stops a wait directly.
TEST_F(EventosTEFTest, EscAndTheCancelButtonEndAWait) {
  Tef().SetGPAtual(dev::TVUDaTEFDTipo::gpTefDial);
  bool interromper = false;
  VUDaTEFD1AguardaResp("intpos.001", 5, interromper);
  EXPECT_FALSE(interromper);
  EXPECT_EQ(Linha(), "Aguardando: 5");
  // The wait consumes the key: it reports the interruption once and puts TeclouEsc back to false,
  // so the same press cannot end a later wait.
  tela_->TeclouEsc = true;
  VUDaTEFD1AguardaResp("intpos.001", 4, interromper);
  EXPECT_TRUE(interromper);
  EXPECT_FALSE(tela_->TeclouEsc);

  // The pinpad phase of the in-process manager: its message and the button once.
  Tef().SetGPAtual(dev::TVUDaTEFDTipo::gpCliSiTef);
  // The component blocks the screen during a transaction. The pinpad wait has to enable it again,
  // or the operator could not reach the cancel button.
  Tef().BloquearMouseTeclado(true);
  EXPECT_FALSE(tela_->Enabled());
  interromper = false;
  VUDaTEFD1AguardaResp("23", 30, interromper);
  EXPECT_FALSE(interromper);
  EXPECT_TRUE(tela_->Enabled());
  EXPECT_TRUE(ControlesTEF.bCancelarResp->Visible());
  EXPECT_EQ(Linha(), "Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar");
  // A marker text: if the second wait with the same code wrote its message again, "outra" would be
  // replaced.
  tela_->Mensagens("outra", "");
  VUDaTEFD1AguardaResp("23", 29, interromper);
  EXPECT_EQ(Linha(), "outra");  // nothing new on the same wait
  // The click leaves interromper as it was; the call that follows turns it into an interruption.
  ControlesTEF.bCancelarResp->Click();
  VUDaTEFD1AguardaResp("23", 28, interromper);
  EXPECT_TRUE(interromper);
  // A new request clears the cancel; the button shows only while an answer is awaited.
  VUDaTEFD1MudaEstadoReq(dev::TVUDaTEFDReqEstado::reqIniciando);
  EXPECT_FALSE(CancelarRespostaTEF);
  // The button follows the state of the answer: hidden once it is concluded, back when another one
  // is awaited.
  VUDaTEFD1MudaEstadoResp(dev::TVUDaTEFDRespEstado::respConcluida);
  EXPECT_FALSE(ControlesTEF.bCancelarResp->Visible());
  VUDaTEFD1MudaEstadoResp(dev::TVUDaTEFDRespEstado::respAguardandoResposta);
  EXPECT_TRUE(ControlesTEF.bCancelarResp->Visible());
}

// The script would approve the payment once its wait is over, so an empty result below can come
// only from the cancel having reached the manager.
TEST_F(EventosTEFTest, AnInProcessPinpadWaitEndsOnCancelResp) {
  EmProcesso(R"(
transacao CRT
  aguarda 23 20
  aprova
fim
)");
  NovaVenda();
  LinhaPagamento(3, "9,00");
  // The operator presses the button during the wait.
  int chamadas = 0;
  // The real handler is wrapped rather than replaced. It runs first and the click follows on the
  // third call, so the cancel is picked up by the handler's next call; the test on exactly 3 keeps
  // it to a single click.
  Tef().OnAguardaResp = [&](const std::string& f, int s, bool& i) {
    VUDaTEFD1AguardaResp(f, s, i);
    if (++chamadas == 3) ControlesTEF.bCancelarResp->Click();
  };
  // The answer to the box is queued beforehand, because EfetuaCartaoTEF does not return while the
  // box is open.
  test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });  // "Operação cancelada"
  auto inicio = std::chrono::steady_clock::now();
  checkout::EfetuaCartaoTEF(true);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
  // A cancelled payment leaves neither an answer waiting for confirmation nor a record in cdsFisa.
  EXPECT_EQ(Tef().RespostasPendentes().Count(), 0);
  EXPECT_EQ(v_->cdsFisa.RecordCount(), 0);
}

TEST_F(EventosTEFTest, MessagesGoToTheOperatorLineOrABox) {
  int r = 0;
  tela_->Mensagens("antes", "");
  // Operator and customer messages share one line on this screen.
  for (auto op : {dev::TVUDaTEFDOperacaoMensagem::opmExibirMsgOperador, dev::TVUDaTEFDOperacaoMensagem::opmExibirMsgCliente}) {
    VUDaTEFD1ExibeMsg(op, "Insira o cartão", r);
    EXPECT_EQ(Linha(), "Insira o cartão");
  }
  VUDaTEFD1ExibeMsg(dev::TVUDaTEFDOperacaoMensagem::opmRemoverMsgOperador, "", r);
  EXPECT_EQ(Linha(), "");
  std::string visto;
  // The reply must be queued before the call, which blocks until the box closes; its modal result
  // then comes back in r.
  test::AnswerNextModal([&](TForm& f) { f.SetModalResult(mrNo); });
  VUDaTEFD1ExibeMsg(dev::TVUDaTEFDOperacaoMensagem::opmYesNo, "Imprimir?", r);
  EXPECT_EQ(r, mrNo);
  test::AnswerNextModal([&](TForm& f) { f.SetModalResult(mrOk); });
  VUDaTEFD1ExibeMsg(dev::TVUDaTEFDOperacaoMensagem::opmOK, "Aprovada", r);
  EXPECT_EQ(r, mrOk);
  // The tear-off message comes back to what was there.
  TempoDestaqueViaMs = 300;
  // The message stays for TempoDestaqueViaMs, then the previous line returns. "guardada" is that
  // previous line, and it has to survive the wait.
  tela_->Mensagens("guardada", "");
  VUDaTEFD1ExibeMsg(dev::TVUDaTEFDOperacaoMensagem::opmDestaqueVia, "Destaque a 1ª Via", r);
  // The duration is a global, so it goes back to zero for the tests that follow.
  TempoDestaqueViaMs = 0;
  EXPECT_EQ(Linha(), "guardada");
  // The footer panel is not restored: it keeps the last text of the countdown, with 0 remaining.
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "Destaque a 1ª Via 0");
}

// Three prompts: a decimal one with a maximum, a text one with a minimum, and one left through
// btRetentar. The form's checks run inside the modal callback, the results are checked after the
// call returns.
TEST_F(EventosTEFTest, TheFieldPromptFiltersItsKeysAndKeepsItsMinimum) {
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<TForm5&>(form);
    // The decimal prompt opens at "0,00" and not with the "9" passed in resposta.
    EXPECT_EQ(f.Edit1->Text(), "0,00");
    EXPECT_EQ(f.Panel1->Caption(), "Valor do saque");
    f.Edit1->SetText("");
    // Of the keys typed, a and b are dropped and 1 2 , 3 4 5 fill the six characters allowed; the
    // comma counts as one of them, so 6 and 7 find no room.
    test::TypeText(f, "1a2,3b4567");  // letters refused; the seventh character too
    EXPECT_EQ(f.Edit1->Text(), "12,345");
    f.btOk->Click();
  });
  std::string resposta = "9";
  bool digitado = false, voltar = false;
  // The numbers after the title are the minimum, 0, and the maximum, 6. The later calls pass 0 as
  // maximum and still accept text, so 0 sets no limit.
  VUDaTEFD1CliSiTefObtemCampo("Valor do saque", 0, 6, 1, dev::TVUDaTEFDCliSiTefOperacaoCampo::tcDouble, resposta,
                              digitado, voltar);
  EXPECT_TRUE(digitado);
  EXPECT_FALSE(voltar);
  EXPECT_EQ(resposta, "12,345");

  std::string aviso;
  bool abertaComFoco = false;
  test::AnswerNextModal([&](TForm& form) {
    auto& f = dynamic_cast<TForm5&>(form);
    test::TypeText(f, "abc");
    // Refused (three of four): the minimum is told, then the prompt is still there with the focus.
    test::AnswerNextModal([&](TForm& caixa) {
      aviso = dynamic_cast<foundation::TFCaixaMensagem&>(caixa).LTexto->Caption();
      dynamic_cast<foundation::TFCaixaMensagem&>(caixa).btnOk->Click();
      // The zero timer puts this off until the event loop runs again after the click on the box.
      // Checked directly here, the box would still be open and hold the focus. Adding "d" makes
      // four characters, so the second btOk is accepted.
      QTimer::singleShot(0, [&f, &abertaComFoco] {
        abertaComFoco = f.Visible() && f.Edit1->Focused();
        test::TypeText(f, "d");
        f.btOk->Click();
      });
    });
    f.btOk->Click();
  });
  resposta.clear();
  VUDaTEFD1CliSiTefObtemCampo("Código", 4, 0, 0, dev::TVUDaTEFDCliSiTefOperacaoCampo::tcString, resposta, digitado,
                              voltar);
  EXPECT_EQ(aviso, "O Tamanho Mínimo para este campo e: 4");
  EXPECT_TRUE(abertaComFoco);
  EXPECT_EQ(resposta, "abcd");

  // Going back reports voltar without digitado and leaves the caller's text as it was; digitado
  // was true from the prompt before, so the handler must clear it.
  test::AnswerNextModal([](TForm& form) { dynamic_cast<TForm5&>(form).btRetentar->Click(); });
  resposta = "x";
  VUDaTEFD1CliSiTefObtemCampo("Código", 0, 0, 0, dev::TVUDaTEFDCliSiTefOperacaoCampo::tcString, resposta, digitado,
                              voltar);
  EXPECT_FALSE(digitado);
  EXPECT_TRUE(voltar);
  EXPECT_EQ(resposta, "x");
}

TEST_F(EventosTEFTest, TheMenusReturnTheChosenOptionOrGoBack) {
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<TForm4&>(form);
    EXPECT_EQ(f.Panel1->Caption(), "Forma de pagamento");
    EXPECT_EQ(f.ListBox1->Items(), (std::vector<std::string>{"Crédito", "Débito", "Voucher"}));
    EXPECT_EQ(f.ListBox1->ItemIndex(), 0);
    EXPECT_TRUE(f.ListBox1->Focused());
    EXPECT_FALSE(f.Memo1->Visible());
    // Indexes count from zero, so the third option, "Voucher", comes back as 2 when Enter confirms
    // it.
    f.ListBox1->SetItemIndex(2);
    test::PressKey(f, VK_RETURN);
  });
  int item = -1;
  // Begins as true to show that a confirmed choice clears it.
  bool voltar = true;
  VUDaTEFD1CliSiTefExibeMenu("Forma de pagamento", {"Crédito", "Débito", "Voucher"}, item, voltar);
  EXPECT_EQ(item, 2);
  EXPECT_FALSE(voltar);

  test::AnswerNextModal([](TForm& form) { dynamic_cast<TForm4&>(form).btRetentar->Click(); });
  item = -1;
  VUDaTEFD1CliSiTefExibeMenu("Forma", {"A"}, item, voltar);
  EXPECT_TRUE(voltar);
  EXPECT_EQ(item, -1);

  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<TForm7&>(form);
    EXPECT_EQ(f.Caption(), "TEF Direção");
    EXPECT_EQ(f.pnlInformacao->Caption(), "Escolha a rede");
    // An option is selected before cancelling: item must stay -1 all the same. Cancelling also
    // differs from going back, since voltar, true after the previous menu, ends false.
    f.ListBox1->SetItemIndex(1);
    f.btCancelar->Click();
  });
  item = -1;
  VUDaTEFD1CliDTEFExibeMenu("Escolha a rede", {"A", "B"}, item, voltar);
  EXPECT_EQ(item, -1);
  EXPECT_FALSE(voltar);
}

// The same data is read back by three routes: from the pixmap on screen, from the printer's
// command stream and from the picture of the printed paper.
TEST_F(EventosTEFTest, TheQRCodeShowsExactlyTheDataOnScreenAndOnPaper) {
  // Tag-like text in the data reaches the paper as data.
  const std::string dados = "00020101021226850014br.gov.bcb.pix2563qrpix.exemplo.com.br/qr/v2/cobv/9d36</qrcode>";
  VUDaTEFD1ExibeQRCode(dados);
  EXPECT_TRUE(ControlesTEF.pQRCode->Visible());
  QPixmap tela = static_cast<QLabel*>(ControlesTEF.imgQRCode->Widget())->pixmap();
  ASSERT_FALSE(tela.isNull());
  // One pixel per module: enlarged for the reader.
  std::filesystem::path png = *dirTef_ / "qrcode-tela.png";
  // The default scaling of QPixmap does no smoothing, so each module becomes a sharp 8 by 8 square
  // that the reader can tell apart.
  ASSERT_TRUE(tela.scaled(tela.width() * 8, tela.height() * 8).save(QString::fromStdString(png.string())));
  EXPECT_EQ(testsupport::LerCodigosComZbarimg(png), std::vector<std::string>{dados});

  auto papel = testsupport::ImprimirPapelVirtual(Impresso(), 576, "checkout", "qrcode-tef");
  // The data holds a closing tag of the print markup. Had it been interpreted, the code would come
  // out shorter than dados.
  EXPECT_EQ(papel.decodificado.QRCodes(), std::vector<std::string>{dados});
  EXPECT_EQ(papel.decodificado.cortesTotais, 1);
  EXPECT_EQ(testsupport::LerCodigosComZbarimg(papel.png), std::vector<std::string>{dados});

  // Clearing the code only hides the panel; the printer's output must stay exactly as it was.
  std::string antes = Impresso();
  VUDaTEFD1ExibeQRCode("");
  EXPECT_FALSE(ControlesTEF.pQRCode->Visible());
  EXPECT_EQ(Impresso(), antes);
}

}  // namespace
}  // namespace checkouttest
