// A card sale through each TEF manager of the settings list (and PayGoWeb), each against its stand-in:
// tools/tef-manager over folders of its own for the file-exchange family, the same program on a
// loopback port for VeSPague, the stand-in library of tools/ for the library managers. For each: the
// approval with its menu and field (the CliSiTef screens TForm4 and TForm5, the CliDTEF TForm7, the
// manager's own elsewhere) and its QR code, the vouchers printed once the sale is done; a decline; a
// cancellation by the operator during the wait (Esc, or the pinpad's cancel button); a card a crash
// left pending, confirmed by 64* in the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "checkout/TForm4.h"
#include "checkout/TForm5.h"
#include "checkout/TForm7.h"
#include "foundation/uFuncoes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/TefTeste.h"

namespace checkouttest {
namespace {

namespace dev = platform::devices;
namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using dev::TVUDaTEFD;
using Meio = TVUDaTEFD::TMeio;

const char* const kRoteiro = R"(
transacao CRT
  menu Tipo de cartão | Crédito | Débito | escolha 1
  campo Últimos dígitos | 4 | 4 | tcString | 4321
  qrcode 0002010102122699
  via 1 VIA DO CLIENTE
  via 2 VIA DA LOJA
  aprova
fim
transacao CRT
  recusa Cartão recusado
fim
transacao CRT
  aguarda 23 1
  aprova
fim
transacao CRT
  via 1 VIA PENDENTE
  aprova
fim
)";

class GerenciadoresTEFTest : public TefTeste, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    TefTeste::SetUp();
    vcl::test::SetStrictModal(true);  // a screen nobody expected fails the test
  }
  void TearDown() override {
    vcl::test::SetStrictModal(false);
    vcl::test::ClearAnswers();
    TefTeste::TearDown();
  }

  dev::TVUDaTEFDTipo Tipo() const { return dev::TipoTEF(GetParam()); }

  // The stand-in of the manager, started, playing the script; the component set up for it.
  void Inicia() {
    roteiro_ = *dirTef_ / "roteiro.txt";
    testsupport::WriteFile(roteiro_, kRoteiro);
    diario_ = (*dirTef_ / "diario.txt").string();
    switch (TVUDaTEFD::Meio(Tipo())) {
      case Meio::Arquivos:
        fs::create_directories(*dirTef_ / "troca" / "req");
        fs::create_directories(*dirTef_ / "troca" / "resp");
        gerenciador_ = std::make_unique<testsupport::BackgroundProgram>(
            std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", roteiro_.string(), "--pasta",
                                     (*dirTef_ / "troca").string(), "--diario", diario_},
            "");
        break;
      case Meio::TCP:
        porta_ = testsupport::FreeLoopbackPort();
        gerenciador_ = std::make_unique<testsupport::BackgroundProgram>(
            std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", roteiro_.string(), "--porta",
                                     std::to_string(porta_), "--diario", diario_},
            "");
        ASSERT_TRUE(testsupport::WaitForLoopbackPort(porta_, 10000));
        break;
      case Meio::Biblioteca:
      case Meio::Nenhum:
        break;
    }
    uf::sModeloTef = std::to_string(GetParam());
    Liga(Tef());
  }

  // A component of the screen on this manager, its events bound and watched.
  void Liga(TVUDaTEFD& tef) {
    tef.SetGPAtual(Tipo());
    tef.EsperaSTS = 10;
    fs::path troca = *dirTef_ / "troca";
    switch (TVUDaTEFD::Meio(Tipo())) {
      case Meio::Arquivos: {
        dev::TVUDaTEFDTEFDial& a = tef.TEFArquivos(Tipo());
        a.ArqReq = (troca / "req/intpos.001").string();
        a.ArqTemp = (troca / "req/intpos.tmp").string();
        a.ArqResp = (troca / "resp/intpos.001").string();
        a.ArqSTS = (troca / "resp/intpos.sts").string();
        break;
      }
      case Meio::TCP:
        tef.TEFVeSPague.EnderecoIP = "127.0.0.1";
        tef.TEFVeSPague.Porta = porta_;
        break;
      case Meio::Biblioteca: {
        dev::TVUDaTEFDBibliotecaTEF& b = tef.TEFBiblioteca(Tipo());
        b.NomeBiblioteca = LV_TEF_BIBLIOTECA;
        b.ArqRoteiro = roteiro_.string();
        b.ArqDiario = diario_;
        tef.TEFCliSiTef.Restricoes = "{DevolveStringQRCode=1}";
        break;
      }
      case Meio::Nenhum:
        break;
    }
    checkout::LigaEventosTEF(tef);
    auto espera = tef.OnAguardaResp;
    tef.OnAguardaResp = [this, espera](const std::string& fase, int segundos, bool& interromper) {
      espera(fase, segundos, interromper);
      esperas_.push_back(Linha());
      if (!cancela_) return;
      // The operator gives up: the pinpad's cancel button, or Esc on any other wait for the answer.
      const bool resposta = fase == "23" || (fase.find("resp") != std::string::npos && fase.find("intpos.001") != std::string::npos);
      if (!resposta) return;
      if (fase == "23" && checkout::ControlesTEF.bCancelarResp->Visible())
        checkout::ControlesTEF.bCancelarResp->Click();
      else
        tela_->TeclouEsc = true;
    };
    auto qr = tef.OnExibeQRCode;
    tef.OnExibeQRCode = [this, qr](const std::string& dados) {
      qrcodes_.push_back(dados);
      qr(dados);
    };
  }

  // The screens of the manager's menu and field, as the manager's client shows them.
  void RespondeTelas() {
    if (Tipo() == dev::TVUDaTEFDTipo::gpCliSiTef) {
      vcl::test::AnswerNextModal([](vcl::TForm& f) {
        auto& menu = dynamic_cast<checkout::TForm4&>(f);
        EXPECT_EQ(menu.ListBox1->Items(), (std::vector<std::string>{"Crédito", "Débito"}));
        menu.ListBox1->SetItemIndex(1);
        menu.btOk->Click();
      });
      vcl::test::AnswerNextModal([](vcl::TForm& f) {
        auto& campo = dynamic_cast<checkout::TForm5&>(f);
        campo.Edit1->SetText("4321");
        campo.btOk->Click();
      });
    } else if (Tipo() == dev::TVUDaTEFDTipo::gpCliDTEF) {
      vcl::test::AnswerNextModal([](vcl::TForm& f) {
        auto& menu = dynamic_cast<checkout::TForm7&>(f);
        EXPECT_EQ(menu.pnlInformacao->Caption(), "Tipo de cartão");
        menu.ListBox1->SetItemIndex(1);
        menu.btOk->Click();
      });
    }
  }

  // Answers the component's next message box (MessageDlg) with OK; its text lands in *texto.
  static void RespondeCaixa(std::string* texto) {
    vcl::test::AnswerNextModal([texto](vcl::TForm& f) {
      *texto = vcl::test::Find<vcl::TLabel>(f, "Message").Caption();
      f.SetModalResult(vcl::mrOk);
    });
  }

  bool NoDiario(const std::string& evento, const std::string& valor) const {
    for (const auto& e : LeDiario())
      if (e.size() >= 3 && e[0] == evento && e[2] == valor) return true;
    return false;
  }

  std::string Linhas(int venda) {
    return Valor("select list(FIN_VALORFPG || ':' || FIN_STATUS, ' ') from (select * from FINANCEIROSDA where "
                 "SDA_NUMERO = " + std::to_string(venda) + " order by FIN_NUMERO)");
  }

  fs::path roteiro_;
  int porta_ = 0;
  bool cancela_ = false;
  std::vector<std::string> esperas_, qrcodes_;
};

TEST_P(GerenciadoresTEFTest, ACardSaleApprovedDeclinedCancelledAndConfirmedAfterARestart) {
  Inicia();
  const Meio meio = TVUDaTEFD::Meio(Tipo());
  const int venda = NovaVenda();

  // Approved: the manager's menu and field answered, its QR code shown, the card pending until the
  // sale is done; then its vouchers printed and the card confirmed once, its row written.
  LinhaPagamento(3, "10,00");
  RespondeTelas();
  checkout::EfetuaCartaoTEF(true);
  EXPECT_EQ(vcl::test::PendingAnswers(), 0);
  ASSERT_EQ(Tef().RespostasPendentes().Count(), 1) << Linha();
  const std::string nsu = Tef().RespostasPendentes()[0].NSU();
  EXPECT_EQ(Linhas(venda), "10.00:S");
  EXPECT_TRUE(NoDiario("MENU", "Débito"));
  EXPECT_TRUE(NoDiario("CAMPO", "4321"));
  // The file exchange's managers keep their QR codes on their own screen.
  const std::vector<std::string> qr = meio == Meio::Arquivos ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"0002010102122699", ""};
  EXPECT_EQ(qrcodes_, qr);
  EXPECT_EQ(Impresso().find("VIA DO CLIENTE"), std::string::npos);
  Tef().ImprimirTransacoesPendentes();
  EXPECT_NE(Impresso().find("VIA DO CLIENTE"), std::string::npos);
  EXPECT_NE(Impresso().find("VIA DA LOJA"), std::string::npos);
  EXPECT_EQ(Conta(LeDiario(), "CONFIRMADA"), 1);
  EXPECT_EQ(Valor("select count(*) from TEFSDA where SDA_NUMERO = " + std::to_string(venda) + " and TEF_NSU = '" + nsu +
                  "' and TEF_SITUACAO = 'A'"),
            "1");

  // Declined: told, the line taken away.
  LinhaPagamento(3, "5,00");
  std::string recusa;
  RespondeCaixa(&recusa);
  checkout::EfetuaCartaoTEF(true);
  EXPECT_EQ(recusa, "Cartão recusado");
  EXPECT_EQ(Tef().RespostasPendentes().Count(), 0);

  // Cancelled by the operator during the wait: the pinpad's message and cancel button for the managers
  // that report the pinpad phase, the seconds left for the others.
  LinhaPagamento(3, "6,00");
  cancela_ = true;
  std::string cancelada;
  RespondeCaixa(&cancelada);
  checkout::EfetuaCartaoTEF(true);
  cancela_ = false;
  EXPECT_FALSE(cancelada.empty());
  EXPECT_EQ(Tef().RespostasPendentes().Count(), 0);
  ASSERT_FALSE(esperas_.empty());
  const bool pinpad = Tipo() == dev::TVUDaTEFDTipo::gpCliSiTef || Tipo() == dev::TVUDaTEFDTipo::gpVeSPague ||
                      Tipo() == dev::TVUDaTEFDTipo::gpPayGoWeb;
  if (pinpad) {
    EXPECT_EQ(esperas_.back(), "Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar");
  } else {
    EXPECT_EQ(esperas_.back().rfind("Aguardando: ", 0), 0u) << esperas_.back();
  }
  EXPECT_EQ(Linhas(venda), "10.00:S");

  // A card approved, then the program ends before the sale is done; the next run's 64* confirms it.
  LinhaPagamento(3, "7,00");
  checkout::EfetuaCartaoTEF(true);
  ASSERT_EQ(Pendentes(), 1);
  const std::string pendente = Tef().RespostasPendentes()[0].NSU();
  const std::string backup = Tef().PathBackup;
  tela_->VUDaTEFD1 = std::make_unique<TVUDaTEFD>();
  Tef().MultiplosCartoes = true;
  Tef().PathBackup = backup;
  Liga(Tef());
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  std::string aviso;
  RespondeDialogo(6);
  RespondeCaixa(&aviso);
  Digita("64*");
  EXPECT_EQ(aviso, "Transação TEF confirmada. Rede: REDECARD NSU: " + pendente + " Valor: 7,00");
  EXPECT_EQ(Conta(LeDiario(), "CONFIRMADA"), 2);
  EXPECT_EQ(Pendentes(), 0);
  EXPECT_EQ(Valor("select count(*) from TEFSDA where SDA_NUMERO = " + std::to_string(venda) + " and TEF_NSU = '" +
                  pendente + "'"),
            "1");
}

// The settings list's managers 1 to 15, and PayGoWeb (18).
INSTANTIATE_TEST_SUITE_P(Todos, GerenciadoresTEFTest, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18),
                         [](const ::testing::TestParamInfo<int>& i) { return dev::NomeTipoTEF(dev::TipoTEF(i.param)); });

}  // namespace
}  // namespace checkouttest
