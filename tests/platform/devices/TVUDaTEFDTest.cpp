// The TEF component against its managers, each playing the same script: two of the file-exchange
// family (the manager program of tools/ over real folders), VeSPague over TCP (the same program on a
// loopback port) and the three manager libraries (the stand-in library of tools/).
#include "platform/devices/TVUDaTEFD.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/devices/TVUDaTEFDTroca.h"
#include "platform/rtl/PassoTeste.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace dev = platform::devices;
namespace rtl = platform::rtl;
namespace fs = std::filesystem;
using dev::TVUDaTEFD;
using dev::TVUDaTEFDTipo;
using rtl::Currency;

namespace {

using Diario = std::vector<std::vector<std::string>>;

// Counts the journal entries whose first field is the event. Blank entries are skipped first,
// since they have no first field to compare.
int Conta(const Diario& d, const std::string& evento) {
  int n = 0;
  for (const auto& e : d)
    if (!e.empty() && e[0] == evento) ++n;
  return n;
}

// What the host saw.
struct Host {
  std::vector<std::string> mensagens;               // opmOK / opmYesNo texts
  std::vector<std::string> operador;                // operator messages
  std::vector<std::pair<int, std::vector<std::string>>> vias;
  std::vector<std::string> comandos;                // coupon commands
  std::vector<std::vector<dev::TVUDaTEFDResp>> confirmadas;
  std::vector<std::string> qrcodes;
  std::vector<std::string> esperas;                 // waits: file or phase
  // Answering No by default ends the question about printing again, which would otherwise come
  // back as long as printing fails.
  int respostaYesNo = dev::tefMrNo;
  // What the print handler reports for each copy: 1 means printed, 0 means the printer did not
  // respond.
  int retornoImpressao = 1;
  std::string estadoECF = "L";
  // May stay unset; when set, it gets the file or phase being waited for and returns true to break
  // off the wait.
  std::function<bool(const std::string& arquivoOuFase)> interrompe;

  // The handlers capture this, so the Host must stay where it is for as long as the component can
  // call them. The fixture keeps it as a member, while its components are local to the tests.
  void Liga(TVUDaTEFD& tef) {
    tef.OnExibeMsg = [this](dev::TVUDaTEFDOperacaoMensagem op, const std::string& m, int& r) {
      using enum dev::TVUDaTEFDOperacaoMensagem;
      // Questions and notices share one list, in the order they were shown, so a test can check
      // the whole dialogue. Operator messages are kept apart.
      if (op == opmOK || op == opmYesNo) mensagens.push_back(m);
      if (op == opmExibirMsgOperador) operador.push_back(m);
      r = op == opmYesNo ? respostaYesNo : dev::tefMrOk;
    };
    tef.OnComandaECFImprimeVia = [this](dev::TVUDaTEFDTipoRelatorio, int via, const std::vector<std::string>& l, int& r) {
      // Recorded before the answer is given, so copies that fail to print are counted too.
      vias.emplace_back(via, l);
      r = retornoImpressao;
    };
    tef.OnComandaECF = [this](dev::TVUDaTEFDOperacaoECF op, dev::TVUDaTEFDResp*, int& r) {
      comandos.push_back(std::to_string(static_cast<int>(op)));
      r = 1;
    };
    tef.OnInfoECF = [this](dev::TVUDaTEFDInfoECF, std::string& r) { r = estadoECF; };
    tef.OnDepoisConfirmarTransacoes = [this](dev::TVUDaTEFDRespostasPendentes& l) {
      // The responses are copied because the component empties its pending list once they are
      // confirmed, and the tests look at them after that.
      confirmadas.emplace_back(l.begin(), l.end());
    };
    tef.OnExibeQRCode = [this](const std::string& d) { qrcodes.push_back(d); };
    tef.OnAguardaResp = [this](const std::string& f, int, bool& interromper) {
      esperas.push_back(f);
      // Only ever sets the flag to true, so whatever the component passed in stays when there is
      // no interruption.
      if (interrompe && interrompe(f)) interromper = true;
    };
  }
};

// A manager of the file-exchange family: tools/tef-manager over the folders of a temporary folder.
template <TVUDaTEFDTipo T>
struct Arquivos {
  // Arquivos, VeSPague and Biblioteca share no base class, but TefTest relies on the same members
  // in each: kTipo, diario, Inicia and Aplica. A new manager needs all four.
  static constexpr TVUDaTEFDTipo kTipo = T;
  std::unique_ptr<testsupport::BackgroundProgram> programa;
  std::string diario;
  fs::path pasta;

  void Inicia(const testsupport::TempDir& dir, const std::string& roteiro) {
    pasta = dir / "troca";
    // The exchange folders have to exist before the manager program starts to use them.
    fs::create_directories(pasta / "req");
    fs::create_directories(pasta / "resp");
    // The program gets no journal argument here, unlike in VeSPague: it keeps the journal in its
    // exchange folder, so this path has to match.
    diario = (pasta / "diario.txt").string();
    programa = std::make_unique<testsupport::BackgroundProgram>(
        std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", roteiro, "--pasta", pasta.string()}, "");
  }
  void Aplica(TVUDaTEFD& tef) const {
    // A reference to the component's own settings, so the paths below take effect without being
    // set back. They must name the folders created in Inicia.
    dev::TVUDaTEFDTEFDial& a = tef.TEFArquivos(T);
    a.ArqReq = (pasta / "req/intpos.001").string();
    a.ArqTemp = (pasta / "req/intpos.tmp").string();
    a.ArqResp = (pasta / "resp/intpos.001").string();
    a.ArqSTS = (pasta / "resp/intpos.sts").string();
    // A generous status wait, as the manager is a separate program. Tests that need the wait to
    // run out lower it afterwards.
    tef.EsperaSTS = 10;
  }
};
using Dial = Arquivos<TVUDaTEFDTipo::gpTefDial>;
using Disc = Arquivos<TVUDaTEFDTipo::gpTefDisc>;

// The manager over TCP: tools/tef-manager on a free loopback port.
struct VeSPague {
  static constexpr TVUDaTEFDTipo kTipo = TVUDaTEFDTipo::gpVeSPague;
  std::unique_ptr<testsupport::BackgroundProgram> programa;
  std::string diario;
  int porta = 0;

  void Inicia(const testsupport::TempDir& dir, const std::string& roteiro) {
    diario = (dir / "diario.txt").string();
    // The port is chosen before the program starts, because both the manager and the component
    // have to be told the same number.
    porta = testsupport::FreeLoopbackPort();
    programa = std::make_unique<testsupport::BackgroundProgram>(
        std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", roteiro, "--porta", std::to_string(porta), "--diario",
                                 diario},
        "");
    // Waits until the manager accepts connections; otherwise the first start of the component
    // could find nobody there. A failed ASSERT leaves only this function, which is why it has to
    // return void.
    ASSERT_TRUE(testsupport::WaitForLoopbackPort(porta, 10000));
  }
  void Aplica(TVUDaTEFD& tef) const {
    tef.TEFVeSPague.EnderecoIP = "127.0.0.1";
    tef.TEFVeSPague.Porta = porta;
    tef.EsperaSTS = 10;
  }
};

// A manager library: the stand-in library of tools/ playing the script in process.
template <TVUDaTEFDTipo T>
struct Biblioteca {
  static constexpr TVUDaTEFDTipo kTipo = T;
  std::string diario, roteiro;

  // Starts nothing: the library is loaded by the component itself, so the paths are only noted
  // here and handed over in Aplica.
  void Inicia(const testsupport::TempDir& dir, const std::string& arquivo) {
    diario = (dir / "diario.txt").string();
    roteiro = arquivo;
  }
  void Aplica(TVUDaTEFD& tef) const {
    dev::TVUDaTEFDBibliotecaTEF& b = tef.TEFBiblioteca(T);
    b.NomeBiblioteca = LV_TEF_BIBLIOTECA;
    b.ArqRoteiro = roteiro;
    b.ArqDiario = diario;
    // Without this restriction the manager keeps its QR codes to itself. It is set whichever
    // library T stands for.
    tef.TEFCliSiTef.Restricoes = "{DevolveStringQRCode=1}";
  }
};
using EmProcesso = Biblioteca<TVUDaTEFDTipo::gpCliSiTef>;
using CliDTEF = Biblioteca<TVUDaTEFDTipo::gpCliDTEF>;
using PayGoWeb = Biblioteca<TVUDaTEFDTipo::gpPayGoWeb>;

template <typename G>
class TefTest : public ::testing::Test {
 protected:
  // A component on the manager G playing roteiro; another call gives a second component on the same
  // manager and folders (a program started again).
  std::unique_ptr<TVUDaTEFD> Componente(const std::string& roteiro = "") {
    // Only the first call writes the script and starts the manager; the script given to a later
    // call is not used, and the manager goes on with its journal.
    if (!iniciado_) {
      fs::path arq = dir_ / "roteiro.txt";
      testsupport::WriteFile(arq, roteiro);
      gerenciador_.Inicia(dir_, arq.string());
      iniciado_ = true;
    }
    auto tef = std::make_unique<TVUDaTEFD>();
    gerenciador_.Aplica(*tef);
    // All components of a test share this folder, so a second one finds the responses the first
    // left pending.
    tef->PathBackup = (dir_ / "pendentes").string();
    tef->MultiplosCartoes = true;
    tef->SetGPAtual(G::kTipo);
    host_.Liga(*tef);
    return tef;
  }

  // Read from the file at every call, so a count reflects the moment it is taken.
  Diario LeDiario() const { return dev::TTEFGerenciadorRoteiro::LeDiario(gerenciador_.diario); }
  int Pendentes() const {
    int n = 0;
    // The error code keeps a folder that does not exist yet from raising: the iteration is then
    // empty and the count is 0.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "pendentes", ec)) n += e.path().extension() == ".tef";
    return n;
  }
  // Waits (at most 20 s) for the manager to have journalled n events of a kind.
  void EsperaDiario(const std::string& evento, int n) {
    // Returns quietly when the time is up, so it is the checks after the call that fail if the
    // event never came.
    auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Conta(LeDiario(), evento) < n && std::chrono::steady_clock::now() < fim)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Declared first and therefore destroyed last, after the manager that works in the folder.
  testsupport::TempDir dir_;
  G gerenciador_;
  Host host_;
  bool iniciado_ = false;
};

using Gerenciadores = ::testing::Types<Dial, Disc, VeSPague, EmProcesso, CliDTEF, PayGoWeb>;
// Every TYPED_TEST below runs once for each of the six managers, so its expectations must hold for
// files, TCP and libraries alike.
TYPED_TEST_SUITE(TefTest, Gerenciadores);

// Has a single block, yet some tests make two sales with it: the block is then played again, so
// both sales carry NSU 123.
const char* const kDuasVias = R"(
transacao CRT
  via 1 VIA DO CLIENTE
  via 1 VALOR 10,50
  via 2 VIA DO ESTABELECIMENTO
  aprova nsu 123 rede VISANET autorizacao 654321 bin 411111 parcelas 3 data 25122026 hora 103015
fim
)";

TYPED_TEST(TefTest, AnApprovedSaleStaysPendingUntilPrintedAndConfirmedOnce) {
  auto tef = this->Componente(kDuasVias);
  tef->Referencia = "V:77";
  tef->Inicializar(TypeParam::kTipo);
  EXPECT_TRUE(tef->Inicializado());

  // Currency holds four decimal places, so the raw value 105000 is 10,50.
  ASSERT_TRUE(tef->CRT(Currency::FromRaw(105000), "02", "77"));
  ASSERT_EQ(tef->RespostasPendentes().Count(), 1);
  const auto& r = tef->RespostasPendentes()[0];
  EXPECT_TRUE(r.TransacaoAprovada());
  EXPECT_EQ(r.NSU(), "123");
  EXPECT_EQ(r.Rede(), "VISANET");
  EXPECT_EQ(r.ValorTotal(), Currency::FromRaw(105000));
  EXPECT_EQ(r.CodigoAutorizacaoTransacao(), "654321");
  EXPECT_EQ(r.Bin(), "411111");
  EXPECT_EQ(r.QtdParcelas(), 3);
  EXPECT_EQ(r.DocumentoVinculado(), "77");
  // The script gives the date as day, month and year and the time without separators: 25122026 and
  // 103015.
  EXPECT_EQ(r.DataHoraTransacaoHost(), rtl::EncodeDate(2026, 12, 25) + rtl::EncodeTime(10, 30, 15, 0));
  EXPECT_EQ(tef->Req().NSU(), "123");
  // An approved sale is already on disk as one file, but the manager has not been told to keep it.
  // That happens only once the voucher is printed.
  EXPECT_EQ(this->Pendentes(), 1);
  EXPECT_EQ(Conta(this->LeDiario(), "CONFIRMADA"), 0);

  // Prints the copies, confirms at the manager, tells the host and then drops the pending response
  // and its file.
  tef->ImprimirTransacoesPendentes();
  ASSERT_EQ(this->host_.vias.size(), 2u);
  EXPECT_EQ(this->host_.vias[0].first, 1);
  // The two lines of via 1 in the script form one copy of two lines, not two copies.
  EXPECT_EQ(this->host_.vias[0].second, (std::vector<std::string>{"VIA DO CLIENTE", "VALOR 10,50"}));
  EXPECT_EQ(this->host_.vias[1].first, 2);
  ASSERT_EQ(this->host_.confirmadas.size(), 1u);
  EXPECT_EQ(this->host_.confirmadas[0][0].NSU(), "123");
  // The reference set on the component before the sale travels with the response, so the host can
  // tell which sale was confirmed.
  EXPECT_EQ(this->host_.confirmadas[0][0].Referencia(), "V:77");
  EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
  EXPECT_EQ(this->Pendentes(), 0);
  auto d = this->LeDiario();
  EXPECT_EQ(Conta(d, "CONFIRMADA"), 1);
  EXPECT_EQ(Conta(d, "DESFEITA"), 0);
}

TYPED_TEST(TefTest, DeclinedAbortedAndUnansweredSalesLeaveNothingPending) {
  auto tef = this->Componente(R"(
transacao CRT
  recusa Cartão bloqueado
fim
transacao CRT
  aborta
fim
transacao CRT
  sem-resposta
fim
transacao CRT
  sem-status
fim
)");
  // Short, so the third sale, which is never answered, runs out of time soon.
  tef->TempoEsperaResposta = 1;
  tef->Inicializar(TypeParam::kTipo);
  for (int i = 0; i < 4; ++i) {
    // Shortened only for the last sale, whose request is never acknowledged. The earlier ones keep
    // the long status wait and cannot fail for that reason on a slow machine.
    if (i == 3) tef->EsperaSTS = 1;
    EXPECT_FALSE(tef->CRT(Currency(20), "02", "1")) << i;
  }
  std::vector<std::string> esperado = {"Cartão bloqueado", "Operação cancelada",
                                       "Tempo esgotado aguardando a resposta do Gerenciador Padrão",
                                       "Gerenciador Padrão não está ativo"};
  // One message for each block of the script, in order. The third and fourth differ in how far the
  // manager got: it took the request and never answered, or never took it.
  EXPECT_EQ(this->host_.mensagens, esperado);
  EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
  EXPECT_EQ(this->Pendentes(), 0);
  // With nothing pending, printing does nothing and the host is not called.
  tef->ImprimirTransacoesPendentes();
  EXPECT_TRUE(this->host_.confirmadas.empty());
  EXPECT_EQ(Conta(this->LeDiario(), "CONFIRMADA"), 0);
}

TYPED_TEST(TefTest, SeveralCardsAreConfirmedTogetherAndADeclinedVoucherToo) {
  auto tef = this->Componente(R"(
transacao CRT
  via 1 CARTAO UM
  aprova rede REDECARD
fim
transacao CRT
  via 1 NAO AUTORIZADA
  recusa Saldo insuficiente | rede VISANET
fim
transacao CRT
  via 1 CARTAO TRES
  aprova rede AMEX
fim
)");
  tef->Inicializar(TypeParam::kTipo);
  EXPECT_TRUE(tef->CRT(Currency(10), "02", "5"));
  // The sale fails, but its response brings a voucher to be printed, so it joins the pending list.
  // A declined sale without a voucher, as in the previous test, does not.
  EXPECT_FALSE(tef->CRT(Currency(20), "02", "5"));
  EXPECT_TRUE(tef->CRT(Currency(30), "02", "5"));
  ASSERT_EQ(tef->RespostasPendentes().Count(), 3);
  // NSUs go on from the manager's highest.
  EXPECT_NE(tef->RespostasPendentes()[0].NSU(), tef->RespostasPendentes()[2].NSU());

  tef->ImprimirTransacoesPendentes();
  // The host hears of the three together in one call, in the order of the sales, while the manager
  // gets a separate confirmation for each, the declined one included.
  ASSERT_EQ(this->host_.confirmadas.size(), 1u);
  const auto& l = this->host_.confirmadas[0];
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(l[0].TransacaoAprovada());
  EXPECT_FALSE(l[1].TransacaoAprovada());
  EXPECT_EQ(l[1].Rede(), "VISANET");
  EXPECT_EQ(l[2].Rede(), "AMEX");
  EXPECT_EQ(this->host_.vias.size(), 3u);
  EXPECT_EQ(Conta(this->LeDiario(), "CONFIRMADA"), 3);
  EXPECT_EQ(this->Pendentes(), 0);
}

TYPED_TEST(TefTest, CancellingThePendingUndoesEachAtTheManager) {
  auto tef = this->Componente(kDuasVias);
  tef->Inicializar(TypeParam::kTipo);
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "5"));
  ASSERT_TRUE(tef->CRT(Currency(12), "02", "5"));
  // Undoes each sale at the manager, removes its file and shows one message for it.
  tef->CancelarTransacoesPendentes();
  EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
  EXPECT_EQ(this->Pendentes(), 0);
  ASSERT_EQ(this->host_.mensagens.size(), 2u);
  EXPECT_EQ(this->host_.mensagens[0], "Transação TEF cancelada. Rede: VISANET NSU: 123 Valor: 10,00");
  // Both carry NSU 123; each has its own finalisation.
  EXPECT_EQ(Conta(this->LeDiario(), "DESFEITA"), 2);
}

TYPED_TEST(TefTest, AVoucherThatCannotBePrintedIsOfferedAgainThenUndone) {
  auto tef = this->Componente(kDuasVias);
  tef->Inicializar(TypeParam::kTipo);
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "5"));
  // The printer fails and the operator declines another attempt, so the sale is undone rather than
  // confirmed without a voucher.
  this->host_.retornoImpressao = 0;
  this->host_.respostaYesNo = dev::tefMrNo;
  tef->ImprimirTransacoesPendentes();
  // Only the first message is checked, since the question comes before anything that reports the
  // cancellation.
  EXPECT_EQ(this->host_.mensagens.front(), "Impressora não responde. Tentar imprimir novamente ?");
  EXPECT_TRUE(this->host_.confirmadas.empty());
  EXPECT_EQ(Conta(this->LeDiario(), "DESFEITA"), 1);
  EXPECT_EQ(this->Pendentes(), 0);
}

TYPED_TEST(TefTest, AFailingStartRaisesItsReason) {
  auto tef = this->Componente("inicio falha Pinpad desconectado\n");
  // The message has to be the reason given by the manager, word for word and without a prefix.
  try {
    tef->Inicializar(TypeParam::kTipo);
    FAIL() << "started";
  } catch (const dev::EVUDaTEFDErro& e) {
    EXPECT_EQ(e.Message(), "Pinpad desconectado");
  }
  EXPECT_FALSE(tef->Inicializado());
  EXPECT_FALSE(tef->TEFDial.Inicializado || tef->TEFCliSiTef.Inicializado);
}

TYPED_TEST(TefTest, AResponseACrashLeftIsResolvedAtTheNextStartAndConfirmedOnce) {
  {
    auto tef = this->Componente(kDuasVias);
    tef->Referencia = "V:9";
    tef->Inicializar(TypeParam::kTipo);
    ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));
    ASSERT_TRUE(tef->CRT(Currency(11), "02", "9"));
    // The second is confirmed, then the program stops before telling the host.
    platform::rtl::TEST_AoPasso = [](const std::string& passo) {
      // Throws the first time this step is reached, so exactly one confirmation gets to the
      // manager and the other sale is still open.
      if (passo == "tef-confirmada") throw std::runtime_error("queda");
    };
    EXPECT_THROW(tef->ImprimirTransacoesPendentes(), std::runtime_error);
    // The hook is global, so it is cleared before the next component passes the same step.
    platform::rtl::TEST_AoPasso = nullptr;
  }
  // The files are removed only after the host has been told, so both sales are still on disk, the
  // confirmed one too.
  EXPECT_EQ(this->Pendentes(), 2);
  EXPECT_EQ(Conta(this->LeDiario(), "CONFIRMADA"), 1);

  auto tef = this->Componente();
  std::vector<std::string> perguntadas;
  // Confirmar decides each response separately: those set to true are confirmed, and without a
  // handler they are undone, as the next test shows.
  tef->OnTransacoesPendentesAoIniciar = [&](dev::TVUDaTEFDRespostasPendentes& l) {
    for (auto& r : l) {
      // The new component never set a reference, so V:9 can only come from the saved response.
      perguntadas.push_back(r.Referencia() + "/" + r.NSU());
      r.Confirmar = true;
    }
  };
  tef->Inicializar(TypeParam::kTipo);
  // The one whose confirmation was sent is not asked about; the other is.
  EXPECT_EQ(perguntadas, (std::vector<std::string>{"V:9/123"}));
  ASSERT_EQ(this->host_.confirmadas.size(), 1u);
  // The host is told of both, because the crash came before it heard of the first.
  EXPECT_EQ(this->host_.confirmadas[0].size(), 2u);
  EXPECT_EQ(this->Pendentes(), 0);
  auto d = this->LeDiario();
  // One confirmation from before the crash and one from this start.
  EXPECT_EQ(Conta(d, "CONFIRMADA"), 2);
  EXPECT_EQ(Conta(d, "REPETIDA"), 0);  // the acknowledged one is not sent again
  EXPECT_EQ(Conta(d, "CONFLITO"), 0);
  // A second start finds nothing left.
  this->host_.confirmadas.clear();
  tef->Inicializar(TypeParam::kTipo);
  EXPECT_TRUE(this->host_.confirmadas.empty());
}

TYPED_TEST(TefTest, APendingResponseTheHostDoesNotConfirmIsUndone) {
  {
    auto tef = this->Componente(kDuasVias);
    tef->Inicializar(TypeParam::kTipo);
    // The component ends here with the sale neither printed nor cancelled, as after a crash.
    ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));
  }
  auto tef = this->Componente();
  tef->Inicializar(TypeParam::kTipo);  // no handler: undone
  EXPECT_EQ(this->Pendentes(), 0);
  EXPECT_TRUE(this->host_.confirmadas.empty());
  EXPECT_EQ(Conta(this->LeDiario(), "DESFEITA"), 1);
}

TYPED_TEST(TefTest, AWaitEndsWhenTheHostInterrupts) {
  auto tef = this->Componente(R"(
transacao CRT
  aguarda 23 8
  aprova
fim
transacao CRT
  aprova
fim
)");
  tef->Inicializar(TypeParam::kTipo);
  // The wait for the response (the file exchange) or the pinpad phase (in-process).
  this->host_.interrompe = [](const std::string& f) { return f == "23" || f.find("resp/intpos.001") != std::string::npos; };
  auto inicio = std::chrono::steady_clock::now();
  // The host interrupts at the first matching wait, so the sale has to end within 6 seconds
  // although the script holds the phase for 8.
  EXPECT_FALSE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(6));
  EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
  // A manager working through files runs on after the interruption, while the others learn of it
  // and end the sale themselves.
  if (TVUDaTEFD::Meio(TypeParam::kTipo) == TVUDaTEFD::TMeio::Arquivos) {
    // The manager still answers once its phase is over: nobody took that response, so the next
    // request finds it and has it undone.
    this->host_.interrompe = nullptr;
    // Waits for the late answer to be written. A request sent earlier would meet the manager still
    // busy with its 8-second phase and would not test the leftover response.
    this->EsperaDiario("TRANSACAO", 2);
    EXPECT_TRUE(tef->CRT(Currency(5), "02", "9"));
    // The leftover approval is undone and not confirmed: its sale had already been reported as
    // failed.
    EXPECT_EQ(Conta(this->LeDiario(), "DESFEITA"), 1);
  } else {
    EXPECT_EQ(this->host_.mensagens.back(), "Operação cancelada");
  }
}

// ---- the file exchange only

class TefDialTest : public TefTest<Dial> {};

// escrita-lenta lets the response file exist before it is whole. A record counts only with its end
// mark, so one read too early has to be read again and not taken as an answer without NSU or
// lines.
TEST_F(TefDialTest, AHalfWrittenResponseIsReadOnlyOnceComplete) {
  auto tef = Componente(R"(
transacao CRT
  escrita-lenta 700
  via 1 LINHA UM
  via 1 LINHA DOIS
  via 2 LINHA TRES
  aprova nsu 5555
fim
)");
  tef->Inicializar(TVUDaTEFDTipo::gpTefDial);
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_EQ(tef->RespostasPendentes()[0].NSU(), "5555");
  EXPECT_EQ(tef->RespostasPendentes()[0].ImagemComprovante2aVia(), std::vector<std::string>{"LINHA TRES"});
}

TEST_F(TefDialTest, AnAbsentManagerIsToldWithinTheStatusWait) {
  // Built by hand, because Componente would start a manager and this test needs none. The exchange
  // files lie directly in the temporary folder.
  auto tef = std::make_unique<TVUDaTEFD>();
  tef->TEFDial.ArqReq = (dir_ / "req.001").string();
  tef->TEFDial.ArqTemp = (dir_ / "req.tmp").string();
  tef->TEFDial.ArqResp = (dir_ / "resp.001").string();
  tef->TEFDial.ArqSTS = (dir_ / "resp.sts").string();
  tef->PathBackup = (dir_ / "pendentes").string();
  tef->EsperaSTS = 1;
  try {
    tef->Inicializar(TVUDaTEFDTipo::gpTefDial);
    FAIL();
  } catch (const dev::EVUDaTEFDErro& e) {
    EXPECT_EQ(e.Message(), "Gerenciador Padrão não está ativo");
  }
  // A manager started later would otherwise find the old request and act on it.
  EXPECT_FALSE(fs::exists(dir_ / "req.001"));  // the request the manager never took is gone
}

TEST_F(TefDialTest, AdministrationAndCancellationAreConfirmedAtOnce) {
  auto tef = Componente(R"(
transacao ADM
  via 1 REIMPRESSAO
  aprova
fim
transacao CNC
  via 1 CANCELAMENTO
  aprova
fim
)");
  tef->Inicializar(TVUDaTEFDTipo::gpTefDial);
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));  // a sale card in hand stays pending
  EXPECT_TRUE(tef->ADM());
  EXPECT_TRUE(tef->CNC("REDECARD", "4321", rtl::EncodeDate(2026, 12, 1) + rtl::EncodeTime(9, 8, 7, 0), Currency(15)));
  // Administration and cancellation do not wait for a receipt: each is confirmed by itself, in a
  // host call of its own, and leaves the sale already pending untouched.
  ASSERT_EQ(host_.confirmadas.size(), 2u);
  EXPECT_EQ(host_.confirmadas[0][0].Header(), "ADM");
  EXPECT_EQ(host_.confirmadas[1][0].Header(), "CNC");
  // The cancellation block of the script names neither nsu nor rede, so both values come from the
  // arguments of CNC.
  EXPECT_EQ(host_.confirmadas[1][0].NSU(), "4321");
  EXPECT_EQ(host_.confirmadas[1][0].Rede(), "REDECARD");
  EXPECT_EQ(tef->RespostasPendentes().Count(), 1);
  EXPECT_EQ(tef->RespostasPendentes()[0].Header(), "CRT");
}

TEST_F(TefDialTest, BringingTheManagerForwardStartsItsProgram) {
  auto tef = Componente("");
  fs::path marca = dir_ / "ativado";
  fs::path exe = dir_ / "gerenciador.sh";
  testsupport::WriteFile(exe, "#!/bin/sh\ntouch '" + marca.string() + "'\n");
  // A file just written cannot be executed, so the owner gets all permissions.
  fs::permissions(exe, fs::perms::owner_all);
  tef->TEFDial.GPExeName = exe.string();
  tef->AtivarGP(TVUDaTEFDTipo::gpTefDial);
  // The program runs as a process of its own, so its mark may appear after AtivarGP returns; the
  // loop allows it about 4 seconds.
  for (int i = 0; i < 200 && !fs::exists(marca); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(marca));
  tef->TEFDial.GPExeName = (dir_ / "nao-existe").string();
  EXPECT_THROW(tef->AtivarGP(TVUDaTEFDTipo::gpTefDial), dev::EVUDaTEFDErro);
}

// ---- the in-process manager only

class TefEmProcessoTest : public TefTest<EmProcesso> {};

TEST_F(TefEmProcessoTest, MenusPromptsPhasesAndQRCodesReachTheHost) {
  auto tef = Componente(R"(
transacao CRT
  mensagem Insira o cartão
  aguarda 23 0.3
  menu Forma de pagamento | Crédito à vista | Crédito parcelado
  campo Número de parcelas | 1 | 2 | tcDouble
  qrcode 00020101021226
  aprova
fim
)");
  std::vector<std::string> menus;
  // The handler answers through item; the next test cancels the menu by setting it to -1.
  tef->TEFCliSiTef.OnExibeMenu = [&](const std::string& t, const std::vector<std::string>& o, int& item, bool&) {
    menus.push_back(t + ":" + o[1]);
    item = 1;
  };
  std::vector<std::string> campos;
  // The answer goes back in v and counts only with digitado set to true; false means the operator
  // gave up.
  tef->TEFCliSiTef.OnObtemCampo = [&](const std::string& t, int mn, int mx, int, dev::TVUDaTEFDCliSiTefOperacaoCampo op,
                                      std::string& v, bool& digitado, bool&) {
    campos.push_back(t + ":" + std::to_string(mn) + ":" + std::to_string(mx) +
                     (op == dev::TVUDaTEFDCliSiTefOperacaoCampo::tcDouble ? ":double" : ""));
    v = "3";
    digitado = true;
  };
  tef->Inicializar(TVUDaTEFDTipo::gpCliSiTef);
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_EQ(host_.operador, std::vector<std::string>{"Insira o cartão"});
  EXPECT_FALSE(host_.esperas.empty());
  // For a manager in process the wait is named by its phase number as text, where the file
  // exchange names a file.
  EXPECT_EQ(host_.esperas.front(), "23");
  EXPECT_EQ(menus, std::vector<std::string>{"Forma de pagamento:Crédito parcelado"});
  EXPECT_EQ(campos, std::vector<std::string>{"Número de parcelas:1:2:double"});
  EXPECT_EQ(host_.qrcodes, (std::vector<std::string>{"00020101021226", ""}));
  auto d = LeDiario();
  EXPECT_EQ(Conta(d, "MENU"), 1);
  bool campo = false;
  // The journal entry of a field has three parts, the last being the value received, so this shows
  // that the typed 3 reached the manager.
  for (const auto& e : d) campo |= e.size() == 3 && e[0] == "CAMPO" && e[2] == "3";
  EXPECT_TRUE(campo);

  // Without the restriction the manager keeps its QR codes to itself.
  host_.qrcodes.clear();
  // Cleared after the start and still effective, so the restrictions are read for each
  // transaction.
  tef->TEFCliSiTef.Restricoes.clear();
  ASSERT_TRUE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_TRUE(host_.qrcodes.empty());
}

TEST_F(TefEmProcessoTest, ACancelledMenuOrPromptAbortsTheTransaction) {
  auto tef = Componente(R"(
transacao CRT
  menu Forma | Débito | Crédito
  aprova
fim
transacao CRT
  campo Senha | 4 | 6 | tcString
  aprova
fim
)");
  // Two ways of giving up: item -1 leaves a menu, and digitado false leaves a prompt. Both end the
  // sale with the same message as an abort by the manager, although the script would have approved
  // it.
  tef->TEFCliSiTef.OnExibeMenu = [](const std::string&, const std::vector<std::string>&, int& item, bool&) { item = -1; };
  tef->TEFCliSiTef.OnObtemCampo = [](const std::string&, int, int, int, dev::TVUDaTEFDCliSiTefOperacaoCampo,
                                     std::string&, bool& digitado, bool&) { digitado = false; };
  tef->Inicializar(TVUDaTEFDTipo::gpCliSiTef);
  EXPECT_FALSE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_FALSE(tef->CRT(Currency(10), "02", "9"));
  EXPECT_EQ(tef->RespostasPendentes().Count(), 0);
  EXPECT_EQ(host_.mensagens, (std::vector<std::string>{"Operação cancelada", "Operação cancelada"}));
}

TEST_F(TefEmProcessoTest, AMissingOrBrokenScriptIsAFailedStart) {
  auto tef = Componente("transacao CRT\n  aprova\n");  // no "fim"
  // The script is read when the manager starts, not when the component is made, so that is where
  // the error appears.
  EXPECT_THROW(tef->Inicializar(TVUDaTEFDTipo::gpCliSiTef), dev::EVUDaTEFDErro);
  // The same component is used again: a failed start does not keep it from trying once more with
  // other settings.
  tef->TEFCliSiTef.ArqRoteiro = (dir_ / "nenhum.txt").string();
  try {
    tef->Inicializar(TVUDaTEFDTipo::gpCliSiTef);
    FAIL();
  } catch (const dev::EVUDaTEFDErro& e) {
    EXPECT_NE(e.Message().find("não encontrado"), std::string::npos);
  }
  EXPECT_THROW(tef->Inicializar(TVUDaTEFDTipo::gpCappta), dev::EVUDaTEFDErro);
}

// ---- how each manager is reached

TEST(TVUDaTEFDMeioTest, EachManagerOfTheListHasItsWayAndTheFileOnesTheirOwnFolders) {
  using M = TVUDaTEFD::TMeio;
  for (int n = 0; n <= 18; ++n) {
    SCOPED_TRACE(n);
    const TVUDaTEFDTipo gp = dev::TipoTEF(n);
    // A number not singled out here is expected to exchange files, so a manager reached in another
    // way needs a branch of its own.
    const M esperado = n == 0 || n == 16 ? M::Nenhum
                       : n == 6           ? M::TCP
                       : n == 4 || n == 11 || n == 18 ? M::Biblioteca
                                                      : M::Arquivos;
    EXPECT_EQ(TVUDaTEFD::Meio(gp), esperado);
  }
  TVUDaTEFD tef;
  // Addresses are compared because the call must return the component's own member: settings
  // changed through either name have to be the same settings.
  EXPECT_EQ(&tef.TEFArquivos(TVUDaTEFDTipo::gpTefDial), &tef.TEFDial);
  EXPECT_EQ(tef.TEFDial.ArqReq, "C:\\TEF_DIAL\\req\\intpos.001");
  // The defaults follow one pattern built on the manager's name: its folder, the req and resp
  // folders below it and the program to start.
  const dev::TVUDaTEFDTEFDial& hiper = tef.TEFArquivos(TVUDaTEFDTipo::gpHiperTef);
  EXPECT_EQ(hiper.ArqReq, "C:\\TEF_HIPERTEF\\req\\intpos.001");
  EXPECT_EQ(hiper.ArqResp, "C:\\TEF_HIPERTEF\\resp\\intpos.001");
  EXPECT_EQ(hiper.ArqSTS, "C:\\TEF_HIPERTEF\\resp\\intpos.sts");
  EXPECT_EQ(hiper.ArqTemp, "C:\\TEF_HIPERTEF\\req\\intpos.tmp");
  EXPECT_EQ(hiper.GPExeName, "C:\\TEF_HIPERTEF\\tef_hipertef.exe");
  EXPECT_EQ(tef.TEFArquivos(TVUDaTEFDTipo::gpBanese).ArqReq, "C:\\TEF_BANESE\\req\\intpos.001");
  // Asking for a manager through the wrong family raises, so settings can never land on an object
  // that the manager does not use.
  EXPECT_THROW(tef.TEFArquivos(TVUDaTEFDTipo::gpCliSiTef), dev::EVUDaTEFDErro);
  EXPECT_EQ(&tef.TEFBiblioteca(TVUDaTEFDTipo::gpCliDTEF), &tef.TEFCliDTEF);
  EXPECT_THROW(tef.TEFBiblioteca(TVUDaTEFDTipo::gpVeSPague), dev::EVUDaTEFDErro);
  try {
    tef.Inicializar(TVUDaTEFDTipo::gpCappta);
    FAIL();
  } catch (const dev::EVUDaTEFDErro& e) {
    EXPECT_EQ(e.Message(), "Gerenciador TEF gpCappta não disponível neste sistema");
  }
}

TEST(TVUDaTEFDMeioTest, ALibraryThatIsNotThereIsAFailedStartThatSaysSo) {
  testsupport::TempDir dir;
  TVUDaTEFD tef;
  tef.PathBackup = (dir / "pendentes").string();
  tef.TEFCliDTEF.NomeBiblioteca = (dir / "nenhuma.so").string();
  try {
    tef.Inicializar(TVUDaTEFDTipo::gpCliDTEF);
    FAIL();
  } catch (const dev::EVUDaTEFDErro& e) {
    // Only the start of the message is compared; rfind with position 0 matches nowhere else. The
    // rest is the system's own text and varies.
    EXPECT_EQ(e.Message().rfind("Biblioteca do gerenciador TEF gpCliDTEF não carregada: ", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(tef.Inicializado(TVUDaTEFDTipo::gpCliDTEF));
}

// A peer on the TCP exchange that acknowledges the request, then answers with what is no record and
// closes: the request ends as unanswered, the component's wait is over at once.
TEST(TVUDaTEFDMeioTest, ATCPManagerThatAnswersNoRecordIsNoResponse) {
  int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t n = sizeof a;
  // The address was bound without a port, so the system picked a free one. It is read back into a,
  // from which the component gets it below.
  ASSERT_EQ(::getsockname(servidor, reinterpret_cast<sockaddr*>(&a), &n), 0);
  ASSERT_EQ(::listen(servidor, 4), 0);
  std::thread peer([servidor] {
    // Serves two connections, one for the start and one for the sale, each carrying a single
    // request.
    for (int i = 0; i < 2; ++i) {
      int c = ::accept(servidor, nullptr, nullptr);
      if (c < 0) return;
      dev::TTEFCanal canal(c);
      auto pedido = canal.Recebe(5000);
      if (!pedido) return;
      // The acknowledgement repeats fields 0 and 1 of the request. The response to ATV is the same
      // record with field 9 added, sent after it.
      dev::TVUDaTEFDArquivo sts;
      sts.GravaInformacao(0, 0, pedido->LeInformacao(0));
      sts.GravaInformacao(1, 0, pedido->LeInformacao(1));
      if (pedido->LeInformacao(0) == "ATV") {
        dev::TVUDaTEFDArquivo r = sts;
        r.GravaInformacao(9, 0, "0");
        canal.Envia(sts);
        canal.Envia(r);
        continue;
      }
      canal.Envia(sts);
      // The first line is no field, so the record is refused in spite of its end mark. The size
      // leaves out the closing zero byte, and MSG_NOSIGNAL turns a connection already closed into
      // an error instead of a signal that ends the program.
      const char lixo[] = "isto não é um registro\r\n999-999 = 0\r\n";
      (void)!::send(c, lixo, sizeof lixo - 1, MSG_NOSIGNAL);
    }
  });
  testsupport::TempDir dir;
  TVUDaTEFD tef;
  Host host;
  host.Liga(tef);
  tef.PathBackup = (dir / "pendentes").string();
  tef.TEFVeSPague.EnderecoIP = "127.0.0.1";
  tef.TEFVeSPague.Porta = ntohs(a.sin_port);
  tef.Inicializar(TVUDaTEFDTipo::gpVeSPague);
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(tef.CRT(Currency(10), "02", "1"));
  // No waiting time was lowered here, so ending this early shows that the closed connection cuts
  // the wait short. The host still gets the message for an unanswered request.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  EXPECT_EQ(host.mensagens, std::vector<std::string>{"Tempo esgotado aguardando a resposta do Gerenciador Padrão"});
  EXPECT_EQ(tef.RespostasPendentes().Count(), 0);
  // The thread has to be joined before its object is destroyed, or the program would terminate. It
  // is done once both connections have been served.
  peer.join();
  ::close(servidor);
}

// ---- records and scripts

TEST(TVUDaTEFDArquivoTest, ARecordIsCompleteOnlyWithItsEndMark) {
  dev::TVUDaTEFDArquivo a;
  a.GravaInformacao(0, 0, "CRT");
  a.GravaInformacao(30, 0, "linha\r\n012-000 = 999");  // cannot forge a field
  a.GravaLinhas(712, 713, {"A", "B"});
  std::string texto = a.Texto();
  dev::TVUDaTEFDArquivo b;
  ASSERT_TRUE(b.Carrega(texto));
  // CR and LF each become one space, so the value stays on its line and its second half cannot be
  // read as field 012-000.
  EXPECT_EQ(b.LeInformacao(30), "linha  012-000 = 999");
  EXPECT_FALSE(b.Tem(12));
  EXPECT_EQ(b.LeLinhas(712, 713), (std::vector<std::string>{"A", "B"}));

  // Some cases are cut from the good text. They rely on it ending in the end mark and CR LF, so
  // dropping two characters leaves the mark without its line end.
  struct Caso {
    const char* nome;
    std::string texto;
  } casos[] = {
      {"cut before the end", texto.substr(0, texto.size() / 2)},
      {"end mark without its line end", texto.substr(0, texto.size() - 2)},
      {"no end mark", "000-000 = CRT\r\n"},
      {"a line that is not a field", "000-000 = CRT\r\nlixo\r\n999-999 = 0\r\n"},
      {"something after the end", texto + "001-000 = 2\r\n"},
      {"empty", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    dev::TVUDaTEFDArquivo x;
    EXPECT_FALSE(x.Carrega(c.texto));
    // A refused record must keep nothing, not even the lines that were readable before the bad
    // one; otherwise half a response could be taken for a real one.
    EXPECT_TRUE(x.Vazio());
  }
}

TEST(TTEFRoteiroTest, StatementsItCannotReadAreNamedWithTheirLine) {
  struct Caso {
    const char* texto;
    const char* erro;
  } casos[] = {
      {"aprova\n", "linha 1: \"aprova\" fora de um bloco de transação"},
      {"transacao XYZ\n", "linha 1: transação \"XYZ\" desconhecida"},
      {"transacao CRT\n  aguarda 23\nfim\n", "linha 2: esperado \"aguarda FASE SEGUNDOS\""},
      {"transacao CRT\n  menu Título\nfim\n", "linha 2: menu sem a opção escolhida"},
      {"transacao CRT\n  aprova nsu\nfim\n", "linha 2: chave sem valor"},
      {"transacao CRT\n  aprova cor azul\nfim\n", "linha 2: \"cor azul\" não é um dado da transação"},
      {"transacao CRT\n  via 3 x\nfim\n", "linha 2: via \"3\" desconhecida"},
      {"transacao CRT\n", "linha 2: bloco \"CRT\" sem \"fim\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    try {
      dev::TTEFRoteiro::Le(c.texto);
      // Adds a failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "read";
    } catch (const dev::ETEFRoteiro& e) {
      EXPECT_EQ(e.Message(), std::string("Roteiro do gerenciador TEF, ") + c.erro);
    }
  }
}

}  // namespace
