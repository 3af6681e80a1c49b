// The TEF operation codes typed in the product field, against the managers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "checkout/AdmTEF.h"
#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "checkout/TForm4.h"
#include "checkout/TfCNC.h"
#include "foundation/Tdmp.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/TefTeste.h"

namespace checkouttest {
namespace {

namespace dev = platform::devices;
namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using platform::rtl::Currency;

// Types operation codes ending in * into the product field with Digita and checks what the TEF
// manager did with them. EmProcesso or Discado first puts a scripted manager in place, and the
// answers to the dialogs are queued before Digita, because the dialogs open and close inside that
// call. Results are then read from the message line, from the manager's journal and from the
// TEFSDA or TEFCXA rows. Tests that stand for a new run or a failing start replace the component
// on the screen and must give it its backup folder and events again.
class AdmTEFTest : public TefTeste {
 protected:
  // A confirmed card of the sale in hand (its TEFSDA row written), through the manager.
  std::string CartaoConfirmado() {
    LinhaPagamento(3, "25,00");
    checkout::EfetuaCartaoTEF(true);
    // The NSU is copied while the card is still the first pending response; the next call prints
    // and confirms it.
    std::string nsu = Tef().RespostasPendentes()[0].NSU();
    Tef().ImprimirTransacoesPendentes();
    // Reopens the same sale by its own number, so the code under test works on a dataset read
    // after the card's row was written.
    uf::AbreCdsParametro(v_->cdsSaia, v_->cdsSaia.FieldByName("SDA_NUMERO").AsString(), "SDA_NUMERO", "I");
    return nsu;
  }
  static void RespondeOk() {
    test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
  }
};

// In the menu line the first part is the title and the remaining three are the options offered.
// CNC has no menu, so it is approved without asking the operator anything.
const char* const kGerenciador = R"(
transacao ADM
  menu Administrativo | Reimpressão | Cancelamento | Relatório
  via 1 REIMPRESSAO
  aprova
fim
transacao CNC
  via 1 CANCELAMENTO
  aprova
fim
)";

TEST_F(AdmTEFTest, TheAdministrativeMenuIsTheManagersOwn) {
  EmProcesso(kGerenciador);
  std::vector<std::string> opcoes;
  test::AnswerNextModal([&](TForm& form) {
    auto& f = dynamic_cast<checkout::TForm4&>(form);
    opcoes = f.ListBox1->Items();
    // The index counts from zero, so 2 picks "Relatório", the last of the three options.
    f.ListBox1->SetItemIndex(2);
    f.btOk->Click();
  });
  Digita("60*");
  EXPECT_EQ(opcoes, (std::vector<std::string>{"Reimpressão", "Cancelamento", "Relatório"}));
  EXPECT_EQ(Linha(), "ADM executado com sucesso");
  auto d = LeDiario();
  bool escolha = false;
  // The size is tested before the fields are indexed, since journal entries differ in length. A
  // menu entry has three fields, the chosen option being the last.
  for (const auto& e : d) escolha |= e.size() == 3 && e[0] == "MENU" && e[2] == "Relatório";
  EXPECT_TRUE(escolha);
  EXPECT_EQ(Conta(d, "CONFIRMADA"), 1);  // its voucher printed, the operation confirmed at once
  EXPECT_TRUE(tela_->edtCodigoPro->Focused());
}

TEST_F(AdmTEFTest, ASaleCardIsCancelledThroughTheManagerAndItsRowMarked) {
  // The approval's network, date and time are fixed here so that the cancellation form can be
  // checked against them: 20122026 must come back as 20/12/2026 and 153000 as 15:30:00.
  EmProcesso(std::string("transacao CRT\n  aprova rede VISANET data 20122026 hora 153000\nfim\n") + kGerenciador);
  int sda = NovaVenda();
  std::string nsu = CartaoConfirmado();

  RespondeEntrada("v");  // lower case: a sale cancellation throughout
  // Accepts the "Confirma ?" question, which comes before the cancellation form; further down the
  // answer 7 declines it and no form needs an answer.
  RespondeDialogo(6);
  std::string rede, valor, data, hora;
  // The fields are copied out while the form is open, because the checks after Digita run once it
  // has closed.
  test::AnswerNextModal([&](TForm& form) {
    auto& f = dynamic_cast<checkout::TfCNC&>(form);
    EXPECT_EQ(f.edNSU->Text(), nsu);
    rede = f.cbxRede->Text();
    valor = f.edValor->Text();
    data = f.edData->Text();
    hora = f.meHora->Text();
    f.btCNC->Click();
  });
  Digita("61*");
  EXPECT_EQ(rede, "VISANET");
  EXPECT_EQ(valor, "25,00");
  EXPECT_EQ(data, "20/12/2026");
  EXPECT_EQ(hora, "15:30:00");
  EXPECT_EQ(Linha(), "CNC executado com sucesso");
  EXPECT_EQ(Valor("select TEF_SITUACAO from TEFSDA where SDA_NUMERO = " + std::to_string(sda)), "C");
  // Still one row: the cancellation changes the situation of the card's own row to "C" and adds no
  // second row.
  EXPECT_EQ(Valor("select count(*) from TEFSDA where SDA_NUMERO = " + std::to_string(sda)), "1");
  auto d = LeDiario();
  bool cnc = false;
  // The cancellation must name the transaction it undoes, so its fourth field has to be the NSU of
  // the original card.
  for (const auto& e : d) cnc |= e.size() >= 4 && e[0] == "TRANSACAO" && e[1] == "CNC" && e[3] == nsu;
  EXPECT_TRUE(cnc);
  // One confirmation belongs to the card's sale and the other to the CNC operation itself.
  EXPECT_EQ(Conta(d, "CONFIRMADA"), 2);

  // Already cancelled: told, and still offered; "Não" sends nothing.
  RespondeEntrada("V");
  std::string pergunta;
  RespondeDialogo(7, &pergunta);
  Digita("61*");
  EXPECT_EQ(pergunta, "Confirma ?");
  // The variable d still holds the journal as read before this attempt. A cancellation sent now
  // would make the difference at least two instead of one.
  EXPECT_EQ(Conta(LeDiario(), "TRANSACAO"), Conta(d, "TRANSACAO") + 1);  // only the start's ATV

  // No answer to the kind of cancellation.
  RespondeEntrada(nullptr);
  Digita("61*");
  EXPECT_EQ(Linha(), "Nenhuma modelo informado");
}

TEST_F(AdmTEFTest, AReceiptCardIsPickedFromTheDaysTransactions) {
  EmProcesso(kGerenciador);
  // Both rows carry the current date so that they appear in the day's list. This one, 777, is
  // active ("A") and can be cancelled; it belongs to no sale, so the test needs no NovaVenda.
  Executa("insert into TEFCXA (TEF_NUMERO, USU_CODIGO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, TEF_SITUACAO, "
          "FPG_CODIGO, LOJ_CODIGO, TEF_QTDPARCELAS) values (gen_id(GEN_NUMEROTEFC, 1), 1, '777', 'AMEX', 40, "
          "CURRENT_DATE, '08:00:00', 'A', 4, 1, 1)");
  Executa("insert into TEFCXA (TEF_NUMERO, USU_CODIGO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, TEF_SITUACAO, "
          "FPG_CODIGO, LOJ_CODIGO, TEF_QTDPARCELAS) values (gen_id(GEN_NUMEROTEFC, 1), 1, '778', 'AMEX', 41, "
          "CURRENT_DATE, '08:05:00', 'C', 4, 1, 1)");
  // The cancelled one picked: told, and nothing more.
  RespondeEntrada("r");
  test::AnswerNextModal([](TForm& form) {
    // Moves to the last row of the list, 778, which was inserted as already cancelled. No further
    // answers are queued, since the operation has to stop at the message.
    foundation::dmp->cdsPesqTefc.Last();
    dynamic_cast<checkout::TfPesqTefc&>(form).btSelecionar->Click();
  });
  Digita("61*");
  EXPECT_EQ(Linha(), "TEF já foi cancelado ?");

  RespondeEntrada("R");
  int linhas = 0;
  test::AnswerNextModal([&](TForm& form) {
    // The grid is counted inside the answer because it exists only while the form is open. Both
    // rows must be listed, the cancelled one included.
    linhas = test::Find<TDBGrid>(form, "dbgTefc").RowCount();
    foundation::dmp->cdsPesqTefc.First();
    dynamic_cast<checkout::TfPesqTefc&>(form).btSelecionar->Click();
  });
  // This confirmation comes between the picking of the transaction and the cancellation form, so
  // it is queued between their answers.
  RespondeDialogo(6);
  test::AnswerNextModal([](TForm& form) {
    auto& f = dynamic_cast<checkout::TfCNC&>(form);
    EXPECT_EQ(f.edNSU->Text(), "777");
    EXPECT_EQ(f.cbxRede->Text(), "AMEX");
    EXPECT_EQ(f.meHora->Text(), "08:00:00");
    f.btCNC->Click();
  });
  Digita("61*");
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(Linha(), "CNC executado com sucesso");
  // The inner select orders the rows before they are joined into one text. 777 has gone from A to
  // C, while 778 was C from the beginning.
  EXPECT_EQ(Valor("select list(TEF_NSU || TEF_SITUACAO, ' ') from (select * from TEFCXA order by TEF_NUMERO)"),
            "777C 778C");
  Executa("delete from TEFCXA");
}

TEST_F(AdmTEFTest, PendingCardsAreCancelledBy08) {
  EmProcesso("");
  NovaVenda();
  LinhaPagamento(3, "12,00");
  checkout::EfetuaCartaoTEF(true);
  // Stops the test if no card is pending, since the zero counts checked after 08* would then prove
  // nothing.
  ASSERT_EQ(Tef().RespostasPendentes().Count(), 1);
  RespondeOk();  // the cancelled transaction is told
  Digita("08*");
  EXPECT_EQ(Linha(), "Cancelamento Concluído");
  EXPECT_EQ(Tef().RespostasPendentes().Count(), 0);
  EXPECT_EQ(Conta(LeDiario(), "DESFEITA"), 1);
  EXPECT_EQ(Pendentes(), 0);
}

// A card a crash left pending is confirmed by 64* on the next run, before any start resolved it:
// confirmed at the manager once, its row written, the operator told; a second 64* has nothing to do.
TEST_F(AdmTEFTest, APendingCardIsConfirmedBy64AfterARestart) {
  EmProcesso("");
  const int venda = NovaVenda();
  LinhaPagamento(3, "12,00");
  checkout::EfetuaCartaoTEF(true);
  ASSERT_EQ(Pendentes(), 1);
  // Copied now, because the component holding the response is destroyed when the next run is
  // simulated.
  const std::string nsu = Tef().RespostasPendentes()[0].NSU();

  // The next run: a component of its own on the same folders, its manager not started yet.
  const std::string pendentes = Tef().PathBackup;
  // The assignment destroys the first component with its responses in memory, so the new one can
  // learn of the card only from what was left on disk. A new component has none of the earlier
  // settings, which is why they are given again below, with the same backup folder.
  tela_->VUDaTEFD1 = std::make_unique<dev::TVUDaTEFD>();
  Tef().MultiplosCartoes = true;
  Tef().PathBackup = pendentes;
  checkout::LigaEventosTEF(Tef());
  EmProcesso("");
  // The sale is opened again by number, as a restarted program would have to do before the card's
  // row can be written for it.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  std::string pergunta, aviso;
  RespondeDialogo(6, &pergunta);
  test::AnswerNextModal([&aviso](TForm& f) {
    aviso = test::Find<TLabel>(f, "Message").Caption();
    f.SetModalResult(mrOk);
  });
  Digita("64*");
  EXPECT_EQ(pergunta, "Confirma Transação Pendente? ");
  EXPECT_EQ(aviso, "Transação TEF confirmada. Rede: REDECARD NSU: " + nsu + " Valor: 12,00");
  EXPECT_EQ(Conta(LeDiario(), "CONFIRMADA"), 1);
  EXPECT_EQ(Pendentes(), 0);
  // The row is looked up by sale, NSU and active situation together, so a row written for another
  // card or left in another state would not count.
  EXPECT_EQ(Valor("select count(*) from TEFSDA where SDA_NUMERO = " + std::to_string(venda) + " and TEF_NSU = '" + nsu +
                  "' and TEF_SITUACAO = 'A'"),
            "1");

  // A yes is ready again, so the unchanged counts below cannot come from the operator refusing.
  RespondeDialogo(6);
  Digita("64*");
  EXPECT_EQ(Conta(LeDiario(), "CONFIRMADA"), 1);
  EXPECT_EQ(Valor("select count(*) from TEFSDA where SDA_NUMERO = " + std::to_string(venda)), "1");
}

TEST_F(AdmTEFTest, TheFileManagerIsStartedAndBroughtForwardBy62) {
  Discado("");
  // The program started by 62* is a small script that creates this file, which gives the test
  // proof that it really ran.
  fs::path marca = *dirTef_ / "ativado";
  fs::path exe = *dirTef_ / "tef_dial.sh";
  testsupport::WriteFile(exe, "#!/bin/sh\ntouch '" + marca.string() + "'\n");
  fs::permissions(exe, fs::perms::owner_all);
  Tef().TEFDial.GPExeName = exe.string();
  Digita("62*");
  EXPECT_EQ(Linha(), "AtivarGP Executado");
  // The program runs on its own and may finish after Digita returns, so the file is awaited for up
  // to 250 turns of 20 ms, about five seconds, and the loop ends as soon as it appears.
  for (int i = 0; i < 250 && !fs::exists(marca); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(marca));
  EXPECT_TRUE(Tef().TEFDial.Inicializado);
}

TEST_F(AdmTEFTest, TheCardModeAndTheStartOfTEF) {
  EmProcesso("");
  uf::sUsaTef = "N";
  Digita("59*");
  EXPECT_EQ(Linha(), "Terminal sem função de TEF");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "59*");  // the input is kept

  Digita("66*");
  EXPECT_EQ(Linha(), "Modo TEF");
  EXPECT_EQ(uf::sUsaTef, "S");
  EXPECT_EQ(uf::sTefRecebimento, "S");
  EXPECT_TRUE(tela_->imgTEFVerde->Visible());
  Digita("67*");
  EXPECT_EQ(Linha(), "Modo P.O.S.");
  EXPECT_EQ(uf::sUsaTef, "N");
  EXPECT_EQ(uf::sTefRecebimento, "N");
  EXPECT_FALSE(tela_->imgTEFVerde->Visible());

  // The mode is set directly and not by 66*, so the start checked next is the work of 59* alone.
  uf::sUsaTef = "S";
  Digita("59*");
  EXPECT_EQ(Linha(), "TEF Inicializado");
  EXPECT_TRUE(tela_->imgTEFVerde->Visible());

  // A manager that does not start: told, light off; the card mode is still TEF.
  EmProcesso("inicio falha Pinpad desconectado\n");
  // The component used so far has already started. A new one is needed to see a start fail, with
  // its events connected again so that its messages reach the screen.
  tela_->VUDaTEFD1 = std::make_unique<dev::TVUDaTEFD>();
  Tef().PathBackup = (*dirTef_ / "outro").string();
  checkout::LigaEventosTEF(Tef());
  EmProcesso("inicio falha Pinpad desconectado\n");
  Digita("59*");
  EXPECT_EQ(Linha(), "TEF não inicializado");
  // The reason written after "inicio falha" in the script reaches the operator unchanged in the
  // footer.
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "Pinpad desconectado");
  EXPECT_FALSE(tela_->imgTEFVerde->Visible());
  Digita("66*");
  EXPECT_EQ(uf::sUsaTef, "S");

  // Other managers: no start and no light.
  uf::sModeloTef = "17";
  // A marker text: finding it unchanged after 59* shows that the code wrote no message.
  tela_->Mensagens("antes", "");
  Digita("59*");
  EXPECT_EQ(Linha(), "antes");
  EXPECT_FALSE(tela_->imgTEFVerde->Visible());
}

TEST_F(AdmTEFTest, TheStartReadsTheFileManagersSettingsAndTheStoreCode) {
  // SELVINT.INI beside the program: the dial-TEF files when CLIENTSITEF is "S".
  Discado("");
  fs::path exec = raiz_->Path() / "Lumivendo" / "exec";
  fs::create_directories(exec);
  dev::TVUDaTEFD& tef = Tef();
  // The file names are taken from the component as Discado set it, so this must come before the
  // reset below. After the reset, the settings file is what can bring those names back.
  testsupport::WriteFile(exec / "SELVINT.INI", "[TEF]\r\nARQREQ=" + tef.TEFDial.ArqReq + "\r\nARQRESP=" +
                                                   tef.TEFDial.ArqResp + "\r\nARQSTS=" + tef.TEFDial.ArqSTS +
                                                   "\r\nARQTEMP=" + tef.TEFDial.ArqTemp + "\r\nCAMPO777=OUTRO TEXTO\r\n");
  tef.TEFDial = dev::TVUDaTEFDTEFDial();
  uf::sClientSitef = "S";
  // "0" turns the reduced customer copy on, and "1", used in the loop at the end, turns it off.
  uf::sViaClienteReduzida = "0";
  checkout::InicializaTEF();
  EXPECT_EQ(Linha(), "TEF Inicializado");
  EXPECT_TRUE(tef.TEFDial.Inicializado);
  EXPECT_TRUE(tef.ImprimirViaClienteReduzida);
  EXPECT_EQ(tef.TEFCliSiTef.Restricoes, "{DevolveStringQRCode=1}");
  EXPECT_EQ(checkout::sTextoCampo777, "OUTRO TEXTO");
  fs::remove(exec / "SELVINT.INI");
  // This text is shared by the whole program, so the default is put back for the code that runs
  // afterwards.
  checkout::sTextoCampo777 = checkout::kTextoCampo777Padrao;

  // Another manager of the file exchange takes the files the settings name; a key left empty keeps
  // that manager's own folder. It is not started here (only 1 and 4 are).
  testsupport::WriteFile(exec / "SELVINT.INI", "[TEF]\r\nARQREQ=C:\\OUTRO\\req.001\r\nARQRESP=\r\n");
  uf::sModeloTef = "2";
  checkout::InicializaTEF();
  EXPECT_EQ(tef.GPAtual(), dev::TVUDaTEFDTipo::gpTefDisc);
  EXPECT_EQ(tef.TEFArquivos(dev::TVUDaTEFDTipo::gpTefDisc).ArqReq, "C:\\OUTRO\\req.001");
  EXPECT_EQ(tef.TEFArquivos(dev::TVUDaTEFDTipo::gpTefDisc).ArqResp, "C:\\TEF_DISC\\resp\\intpos.001");
  EXPECT_FALSE(tef.Inicializado(dev::TVUDaTEFDTipo::gpTefDisc));
  fs::remove(exec / "SELVINT.INI");
  uf::sModeloTef = "1";

  // The in-process manager's store code: "000000" becomes "00000000".
  for (const char* codigo : {"000000", "12345678"}) {
    EmProcesso("");
    uf::sCodigoLojaTef = codigo;
    uf::sViaClienteReduzida = "1";
    checkout::InicializaTEF();
    EXPECT_EQ(tef.TEFCliSiTef.CodigoLoja, std::string(codigo) == "000000" ? "00000000" : codigo);
    // The code in use is also written back to the setting, so the setting and the component hold
    // the same eight characters.
    EXPECT_EQ(uf::sCodigoLojaTef, tef.TEFCliSiTef.CodigoLoja);
    EXPECT_FALSE(tef.ImprimirViaClienteReduzida);
  }
}

}  // namespace
}  // namespace checkouttest
