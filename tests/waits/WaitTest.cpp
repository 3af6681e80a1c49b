// A call to the loopback authority that the peer delays: the screen keeps repainting and running its
// timer, the operator line shows the wait, keys do not reach the screen, and Esc cancels the call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/Wait.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/support/TestPki.h"
#include "tools/sefaz-peer/TaxAuthorityPeer.h"

namespace {

using namespace platform::vcl;

const char* kStatusNs = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

std::string Envelope() {
  return std::string("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                     "<nfeDadosMsg xmlns=\"") +
         kStatusNs + "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                     "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  // Returning false passes the event on, so the widget still paints itself while it is being
  // counted.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& pki = testsupport::TestPki::Get();
    tools::sefazpeer::PeerOptions o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    o.caFile = pki.caCert;
    // Longer than the 15 s for which the service may hold its answer (1500 turns of 10 ms), as is
    // the client's timeout below. A wait in these tests therefore ends by Esc or by the release,
    // not by a timeout.
    o.ioTimeoutMs = 20000;
    peer = std::make_unique<tools::sefazpeer::TaxAuthorityPeer>(o);
    // The authority answers only once released (at most 15 s).
    peer->AddService("NFeStatusServico4", [this](const tools::sefazpeer::SoapRequest&) {
      for (int i = 0; i < 1500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return std::string("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                         "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>");
    });
    peer->Start();
    ssl.SetArquivoPFX(pki.clientPfx);
    ssl.SetSenha(pki.clientPassword);
    ssl.SetArquivoCA(pki.caCert);
    ssl.SetTimeOut(20000);

    form.SetBounds(0, 0, 400, 200);
    LbMensagens = new TLabel(&form);
    LbMensagens->SetName("LbMensagens");
    LbMensagens->SetBounds(10, 10, 380, 30);
    edtCodigoPro = new TEdit(&form);
    edtCodigoPro->SetName("edtCodigoPro");
    edtCodigoPro->SetBounds(10, 50, 200, 24);
    tmrRelogio = new TTimer(&form);
    tmrRelogio->SetInterval(20);
    tmrRelogio->OnTimer = [this](TComponent*) { ++ticks; };
    // The counter watches the label because its caption changes during the wait: a repaint shows
    // that the screen is really being drawn.
    LbMensagens->Widget()->installEventFilter(&counter);
    // Called again and again while a call waits, and with Finished set when the wait ends. The
    // caption counts tenths of a second, so 1250 ms shows as 12.
    Application->OnWait = [this](const platform::rtl::TWaitProgress& p) {
      if (p.Finished) {
        finished = true;
        return;
      }
      ++steps;
      LbMensagens->SetCaption("Aguarde... " + std::to_string(p.ElapsedMs / 100) + " (Esc cancela)");
    };
    test::SetStrictModal(false);
  }
  void TearDown() override {
    // Comes first, so that a service still in its loop can return and is not holding the peer when
    // Stop is called.
    release = true;
    // The handler refers to this fixture, while Application outlives it.
    Application->OnWait = nullptr;
    test::SetStrictModal(true);
    peer->Stop();
  }

  // Atomic, because the test sets it while the service's loop reads it on another thread.
  std::atomic<bool> release{false};
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> peer;
  platform::dfe::TDFeSSL ssl;
  TForm form{nullptr};
  TLabel* LbMensagens;
  TEdit* edtCodigoPro;
  TTimer* tmrRelogio;
  PaintCounter counter;
  int ticks = 0, steps = 0;
  bool finished = false;
};

// The peer is not released, so the first call can only end by the Esc sent at 600 ms. The checks
// after it compare what the screen did meanwhile, and a second call shows that the cancellation
// left the connection object and the keyboard usable.
TEST_F(WaitTest, ADelayedCallKeepsTheScreenAliveAndEscCancelsIt) {
  form.Show();
  QElapsedTimer shown;
  shown.start();
  while (QApplication::activeWindow() != form.Widget() && shown.elapsed() < 5000) QApplication::processEvents();
  edtCodigoPro->SetFocus();
  // The operator types, then gives up, while the call waits.
  QTimer::singleShot(300, form.Widget(), [this] { test::TypeText(form, "123"); });
  QTimer::singleShot(600, form.Widget(), [this] { test::PressKey(form, VK_ESCAPE); });
  int paintsBefore = counter.paints;
  QElapsedTimer t;
  t.start();
  try {
    ssl.Enviar(Envelope(), peer->Url("NFeStatusServico4"), std::string(kStatusNs) + "/nfeStatusServicoNF");
    FAIL() << "the call was not cancelled";
  } catch (const platform::rtl::EWaitCancelled& e) {
    EXPECT_STREQ(e.what(), "Operação cancelada pelo operador");
  }
  // Far below the 15 s the peer could take, so the call really was cut short. The lower limit of
  // 550 leaves some slack for a timer set to 600 that fires a little early.
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_GE(t.elapsed(), 550);
  EXPECT_GT(steps, 5);
  EXPECT_GT(ticks, 5);
  EXPECT_GT(counter.paints, paintsBefore + 2);
  EXPECT_EQ(LbMensagens->Caption().rfind("Aguarde... ", 0), 0u) << LbMensagens->Caption();
  EXPECT_TRUE(finished);
  // The "123" typed at 300 ms, during the wait, did not reach the field.
  EXPECT_EQ(edtCodigoPro->Text(), "");
  EXPECT_FALSE(Application->Waiting());

  // Released, the next call answers, and keys reach the screen again.
  release = true;
  steps = 0;
  std::string answer = ssl.Enviar(Envelope(), peer->Url("NFeStatusServico4"), "");
  EXPECT_NE(answer.find("<cStat>107</cStat>"), std::string::npos) << answer;
  test::TypeText(form, "9");
  // Only "9" is there, so the earlier keys were dropped and not merely held back until the wait
  // ended.
  EXPECT_EQ(edtCodigoPro->Text(), "9");
}

// Keys are kept from the waiting screen, but a modal screen opened on top of it must still get
// them, or the operator could not answer it.
TEST_F(WaitTest, AModalScreenOpenedDuringTheWaitGetsItsKeys) {
  form.Show();
  std::string typed;
  // A timer opens a modal screen while the call waits; the operator answers it with the keyboard.
  QTimer::singleShot(200, form.Widget(), [&] {
    // This runs inside the wait of Enviar below. The peer is released only after ShowModal
    // returns, so the question is answered while the call is still pending.
    TForm modal(nullptr);
    modal.SetName("fPergunta");
    auto* edit = new TEdit(&modal);
    edit->SetName("edtResposta");
    auto* ok = new TButton(&modal);
    ok->SetModalResult(mrOk);
    // As the default button it is pressed by Enter, which closes the screen with mrOk.
    ok->SetDefault(true);
    // Planned before ShowModal, which does not return until the screen has been answered.
    test::AnswerNextModal([&](TForm& f) {
      test::Find<TEdit>(f, "edtResposta").SetFocus();
      test::TypeText(f, "42");
      test::PressKey(f, VK_RETURN);
    });
    EXPECT_EQ(modal.ShowModal(), mrOk);
    // Copied out here because the field belongs to the modal screen, which ends with this block.
    typed = edit->Text();
    release = true;
  });
  std::string answer = ssl.Enviar(Envelope(), peer->Url("NFeStatusServico4"), "");
  EXPECT_EQ(typed, "42");
  EXPECT_NE(answer.find("<cStat>107</cStat>"), std::string::npos) << answer;
}

}  // namespace
