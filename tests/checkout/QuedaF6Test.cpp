// A program killed at each step of closing a sale with F6 (a cash line, then a TEF card for the rest),
// from the saved line to the confirmed voucher, then started again and pressing F6 until the sale is
// issued: the authority (NFC-e) or the device (CF-e on the SAT or the MF-e) holds one document for the
// sale, naming the card charged; the manager confirmed one card transaction, the sale has one TEF row
// and exactly its two payment lines, nothing is left pending. The program is this executable run as a
// child (the disabled test below), over the file exchange with tools/tef-manager or on the in-process
// client, against the parent's tax authority peer or emulated device.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "checkout/AdmSAT.h"
#include "checkout/AdmTEF.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/EventosTEF.h"
#include "checkout/FinalizaVenda.h"
#include "checkout/TfFinanceVendas.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmBin.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "till/core/Tdmr.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// The program: its modules on the database, logged in as the supervisor, the main screen with its
// document part (LV_QUEDA_EMISSOR: "NFCE", the default, for the parent's authority; "SAT" or "MFE" on
// the parent's emulated device), its TEF part (LV_QUEDA_TEF: "discado", the default, on the exchange's
// folders; "emprocesso", the in-process client on the manager library) and the closing.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    r = std::make_unique<till::core::Tdmr>();
    till::core::dmr = r.get();
    if (EmissorFilho() != "NFCE") {
      sh = std::make_unique<foundation::TfSh>();
      foundation::fSh = sh.get();
    }
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    LogaSupervisor(dir);
    uf::dDataServidor = con->DataServidor();
    foundation::TfPrincipal::Rede = &rede;
    PreparaEmissorFilho(*tela, sh.get(), dir);
    checkout::InstalaTEF(*tela);
    checkout::TempoDestaqueViaMs = 0;
    checkout::InstalaFinalizacao(*tela);
    if (EmProcesso())
      TefEmProcessoFilho(*tela->VUDaTEFD1, dir, LV_TEF_BIBLIOTECA);
    else
      TefDiscadoFilho(*tela->VUDaTEFD1, dir);
    uf::sClientSitef = "S";
    tela->Show();
    test::SetStrictModal(true);  // a box nobody answers ends the run instead of waiting
  }
  static bool EmProcesso() { return Ambiente("LV_QUEDA_TEF") == "emprocesso"; }
  // The TEF component started on its manager, its pending responses resolved.
  void IniciaTEF() {
    tela->VUDaTEFD1->Inicializar(EmProcesso() ? dev::TVUDaTEFDTipo::gpCliSiTef : dev::TVUDaTEFDTipo::gpTefDial);
  }
  ~Programa() {
    std::fprintf(stderr, "filho: %s | %s\n", tela->LbMensagens->Caption().c_str(),
                 checkout::UltimaMensagemFiscal.c_str());
    test::ClearAnswers();
    foundation::TfPrincipal::Rede = nullptr;
    checkout::ControlesSAT = {};
    foundation::fPrincipal = nullptr;
    tela.reset();
    foundation::fSh = nullptr;
    sh.reset();
    till::core::dmr = nullptr;
  }
  void Abre(int venda) { uf::AbreCdsParametro(v->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }
  // One F6 press on the sale: a payment screen that opens takes a cash line of 10,00 while the sale has
  // none confirmed, else a TEF card for the rest. Boxes the press opens are answered.
  void F6(int venda) {
    Abre(venda);
    const bool temDinheiro =
        Valor("select count(*) from FINANCEIROSDA where FPG_CODIGO = 1 and FIN_STATUS = 'S' and SDA_NUMERO = " +
              std::to_string(venda)) != "0";
    RespondePagamento([temDinheiro](checkout::TfFinanceVendas& t) {
      if (!temDinheiro) {
        DigitaCampo(t, t.edtVlrFPG, "10,00");
        Enter(t);
      } else {
        DigitaCampo(t, t.edtCodigoFpg, "3");
        Enter(t);
      }
      t.edtObs->SetFocus();
      Enter(t);
    });
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
    checkout::FinalizaVenda();
    test::ClearAnswers();
  }

  testsupport::FakeNetwork rede;
  std::unique_ptr<till::core::Tdmr> r;
  std::unique_ptr<foundation::TfSh> sh;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child: a new sale of 24,00 closed with two F6 presses, killed at the step LV_QUEDA_PASSO names
// (the crash harness); or ("reinicio") the program started again, its pending card transactions
// resolved, and F6 pressed on the sale of LV_QUEDA_VENDA until it is issued. LV_QUEDA_MODO
// "contingencia": the terminal issues in off-line contingency and, once the sale is issued, 27*
// sends the kept document (in the first run as in the restart). "08": recording the authorised NFC-e
// fails once (the issue ends with the card pending and the sale not recorded) and the operator types
// 08*, which must record the sale and keep its card rather than undo it.
TEST(QuedaF6Filho, DISABLED_Roda) {
  const fs::path dir = Ambiente("LV_QUEDA_DIR");
  const std::string passo = Ambiente("LV_QUEDA_PASSO");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  const bool contingencia = Ambiente("LV_QUEDA_MODO") == "contingencia";
  if (contingencia) prog.tela->cbFormaEmissao->SetText("teContingencia");
  // 27* on the sale still kept in contingency.
  auto envia = [&](int venda) {
    if (!contingencia ||
        prog.Valor("select SDA_FORMAEMISSAO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)) != "2")
      return;
    prog.Abre(venda);
    for (int i = 0; i < 2; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrNo); });
    checkout::ReenviaNFCeContingencia();
    test::ClearAnswers();
  };
  auto emitida = [&](int venda) {
    return prog.Valor("select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)) == "2";
  };
  if (passo == "reinicio") {
    const int venda = std::stoi(Ambiente("LV_QUEDA_VENDA"));
    // What the start resolved is told in boxes, read and closed.
    for (int i = 0; i < 4; ++i)
      test::AnswerNextModal([](TForm& f) {
        if (auto* m = dynamic_cast<foundation::TFCaixaMensagem*>(&f)) {
          std::fprintf(stderr, "caixa: %s\n", m->LTexto->Caption().c_str());
          m->btnOk->Click();
        }
        f.SetModalResult(mrOk);
      });
    prog.IniciaTEF();
    test::ClearAnswers();
    TerminaInicio(*prog.tela);
    for (int i = 0; i < 4 && !emitida(venda); ++i) prog.F6(venda);
    envia(venda);
    return;
  }
  InstalaQueda(dir);
  if (Ambiente("LV_QUEDA_MODO") == "08") {
    platform::rtl::TEST_AoPasso = [harness = platform::rtl::TEST_AoPasso, falhou = false](const std::string& p) mutable {
      if (harness) harness(p);
      if (p == "nfce-respondido" && !falhou) {
        falhou = true;
        throw platform::rtl::Exception("falha ao gravar a venda");
      }
    };
  }
  prog.IniciaTEF();
  const int venda = std::stoi(prog.Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE"));
  const std::string v = std::to_string(venda);
  prog.Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
               "SDA_HORA, NAF_CFOP, SDA_ESPECIE, SDA_PRAZO) values (" + v +
               ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '" + (EmissorFilho() == "NFCE" ? "9" : "0") +
               "', '0')");
  prog.Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
               "ISA_LIQUIDO, ISA_PERCICMS, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (" + v +
               ", gen_id(GEN_NUMEROISA, 1), '1301', 1, 24, 24, 24, 18, 1, 5102, 0, 1, 1)");
  testsupport::WriteFile(dir / "venda", v);
  prog.F6(venda);
  prog.F6(venda);
  envia(venda);
  if (Ambiente("LV_QUEDA_MODO") == "08") {
    prog.Abre(venda);
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
    checkout::CancelaTEFPendente();
    test::ClearAnswers();
  }
}

class QuedaF6 : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UsePrivateFirebirdEnvironment();
    testsupport::CreateDatabase(dir_ / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
    fs::create_directories(dir_ / "dial" / "req");
    fs::create_directories(dir_ / "dial" / "resp");
    testsupport::WriteFile(dir_ / "roteiro.txt",
                           "transacao CRT\n  via 1 COMPROVANTE DO CARTAO\n  aprova rede VISANET\nfim\n");
  }
  // The peers of the emitter and of the TEF kind: the authority or the device, the manager program
  // (the in-process client plays the script itself).
  void IniciaPares() {
    if (emissor_ == "NFCE")
      sefaz_ = SefazNFCe(cenarios_, dir_ / "servicos.ini");
    else
      dispositivo_ = std::make_unique<DispositivoFilhos>(dir_.Path(), emissor_);
    if (tef_ == "discado")
      gerenciador_ = std::make_unique<testsupport::BackgroundProgram>(
          std::vector<std::string>{LV_TEF_MANAGER_EXE, "--roteiro", (dir_ / "roteiro.txt").string(), "--pasta",
                                   (dir_ / "dial").string()},
          "");
  }
  std::string modo_ = "normal";
  std::string emissor_ = "NFCE";
  std::string tef_ = "discado";
  int Roda(const std::string& passo, int venda) {
    const auto& pki = testsupport::TestPki::Get();
    return EsperaFilho(IniciaFilho("QuedaF6Filho.DISABLED_Roda",
                                   {{"LV_QUEDA_DIR", dir_.Path().string()},
                                    {"LV_QUEDA_PASSO", passo},
                                    {"LV_QUEDA_VENDA", std::to_string(venda)},
                                    {"LV_QUEDA_MODO", modo_},
                                    {"LV_QUEDA_EMISSOR", emissor_},
                                    {"LV_QUEDA_TEF", tef_},
                                    {"LV_QUEDA_PFX", pki.clientPfx},
                                    {"LV_QUEDA_SENHA", pki.clientPassword},
                                    {"LV_QUEDA_CA", pki.caCert}}));
  }
  std::string Valor(platform::data::TSQLConnection& con, const std::string& sql) {
    platform::data::TSQLQuery q(con);
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? std::string() : platform::rtl::Trim(q.Fields(0).AsString());
  }
  std::vector<std::vector<std::string>> Diario() {
    return dev::TTEFGerenciadorRoteiro::LeDiario((dir_ / "dial" / "diario.txt").string());
  }
  int Conta(const std::string& evento) {
    int n = 0;
    for (const auto& e : Diario()) n += !e.empty() && e[0] == evento;
    return n;
  }
  // The NSUs the manager confirmed (or undid) from its journal's entry `desde` on.
  std::set<std::string> ConfirmadasDesde(std::size_t desde, const std::string& evento = "CONFIRMADA") {
    std::set<std::string> r;
    const auto diario = Diario();
    for (std::size_t i = desde; i < diario.size(); ++i)
      if (diario[i].size() > 1 && diario[i][0] == evento) r.insert(diario[i][1]);
    return r;
  }
  // The card authorisations (cAut) of the NFC-e kept under the key.
  std::set<std::string> CartoesDoDocumento(const std::string& chave) {
    const fs::path arquivo = dir_ / "XMLs" / "NFCe" / ("20" + chave.substr(2, 4)) / (chave + "-nfe.xml");
    const std::string xml = testsupport::ReadFile(arquivo);
    std::set<std::string> r;
    static const std::regex cAut("<cAut>([^<]*)</cAut>");
    for (std::sregex_iterator i(xml.begin(), xml.end(), cAut), fim; i != fim; ++i) r.insert((*i)[1]);
    return r;
  }

  // The card payments (cMP 03 or 04) of the CF-e: their values.
  static std::multiset<std::string> CartoesDoCFe(const std::string& xml) {
    std::multiset<std::string> r;
    static const std::regex mp("<MP>\\s*<cMP>0[34]</cMP>\\s*<vMP>([^<]*)</vMP>");
    for (std::sregex_iterator i(xml.begin(), xml.end(), mp), fim; i != fim; ++i) r.insert((*i)[1]);
    return r;
  }

  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> sefaz_;
  std::unique_ptr<DispositivoFilhos> dispositivo_;
  std::unique_ptr<testsupport::BackgroundProgram> gerenciador_;

  // The harness over F6 in the mode; the steps.
  std::vector<std::string> CadaPassoDoF6();
};

std::vector<std::string> QuedaF6::CadaPassoDoF6() {
  IniciaPares();
  int lotes = 0, confirmadas = 0;
  std::size_t diario = 0, emitidos = 0;
  // The device held the sale's CF-e when the program was started again.
  bool cfeAntes = false;
  auto documentos = [&] {
    return dispositivo_ ? dispositivo_->Documentos("06000") : std::vector<DispositivoFilhos::Documento>{};
  };
  auto roda = [&](const std::string& passo) {
    if (passo == "reinicio") {
      cfeAntes = documentos().size() > emitidos;
      return Roda(passo, std::stoi(testsupport::ReadFile(dir_ / "venda")));
    }
    cfeAntes = false;
    fs::remove(dir_ / "venda");
    lotes = cenarios_->Lots();
    emitidos = documentos().size();
    confirmadas = Conta("CONFIRMADA");
    diario = Diario().size();
    return Roda(passo, 0);
  };
  const auto passos = CadaPasso(dir_.Path(), roda, [&](const std::string&) {
    const int venda = std::stoi(testsupport::ReadFile(dir_ / "venda"));
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir_ / "LUMIVENDO.FDB").string(), "");
    const std::string v = std::to_string(venda);
    EXPECT_EQ(Valor(con, "select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + v), "2");
    const std::string chave = Valor(con, "select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + v);
    const std::string numero = Valor(con, "select SDA_NUMERONF from SAIDAS_APOIO where SDA_NUMERO = " + v);
    // Exactly the two lines, both confirmed; one approved card whose NSU and authorisation code are the
    // card line's.
    EXPECT_EQ(Valor(con, "select list(FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS, ' ') from (select * "
                         "from FINANCEIROSDA where SDA_NUMERO = " + v + " order by FIN_NUMERO)"),
              "1:10.00:S 3:14.00:S");
    EXPECT_EQ(Valor(con, "select count(*) || ':' || max(T.TEF_SITUACAO) || ':' || max(T.TEF_VALOR) || ':' || "
                         "iif(max(T.TEF_NSU) = max(F.FIN_NSU), 'mesmo NSU', 'outro NSU') || ':' || "
                         "iif(max(T.TEF_CODIGOAUTORIZACAO) = max(F.FIN_CODIGOAUTORIZACAO), 'mesmo código', "
                         "'outro código') from TEFSDA T "
                         "join FINANCEIROSDA F on F.SDA_NUMERO = T.SDA_NUMERO and F.FPG_CODIGO = 3 "
                         "where T.SDA_NUMERO = " + v),
              "1:A:14.00:mesmo NSU:mesmo código");
    const std::string nsuTef = Valor(con, "select TEF_NSU from TEFSDA where SDA_NUMERO = " + v);
    const std::string codigoTef = Valor(con, "select TEF_CODIGOAUTORIZACAO from TEFSDA where SDA_NUMERO = " + v);
    const std::string nsuLinha = Valor(con, "select FIN_NSU from FINANCEIROSDA where FPG_CODIGO = 3 and SDA_NUMERO = " + v);
    con.Close();
    ASSERT_EQ(chave.size(), 44u);
    // The card charged is the one confirmed at the manager, on the TEF row and the line (the
    // manager's authorisation code is "A" and the NSU).
    EXPECT_EQ(ConfirmadasDesde(diario), std::set<std::string>{nsuTef});
    EXPECT_EQ(nsuLinha, nsuTef);
    EXPECT_EQ(codigoTef, "A" + nsuTef);
    if (emissor_ == "NFCE") {
      // One NFC-e for the sale, sent once, naming the card charged.
      EXPECT_EQ(CartoesDoDocumento(chave), ConfirmadasDesde(diario));
      int daVenda = 0;
      for (const auto& [k, cStat] : cenarios_->Held())
        daVenda += k.substr(25, 9) == uf::InteiroComZeros(std::stoll(numero), 9) && cStat == 100;
      EXPECT_EQ(daVenda, 1);
      EXPECT_EQ(cenarios_->Lots() - lotes, 1);
    } else {
      // One CF-e issued by the device for this sale, under its key, whose card payment is the charge.
      const auto todos = documentos();
      EXPECT_EQ(todos.size() - emitidos, 1u);
      int comChave = 0;
      for (const auto& d : todos) {
        if (d.chave != chave) continue;
        ++comChave;
        EXPECT_EQ(CartoesDoCFe(d.xml), std::multiset<std::string>{"14.00"});
      }
      EXPECT_EQ(comChave, 1);
      // The CF-e names no NSU: a card is right only when the one it was issued with stays. A CF-e
      // the device held before the restart was issued with the card of the killed run.
      if (cfeAntes) {
        EXPECT_EQ(ConfirmadasDesde(diario, "DESFEITA"), std::set<std::string>{});
      }
    }
    // One card confirmed at the manager; nothing pending anywhere.
    EXPECT_EQ(Conta("CONFIRMADA") - confirmadas, 1);
    EXPECT_EQ(Conta("CONFLITO"), 0);
    int pendentes = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "pendentes", ec)) pendentes += e.path().extension() == ".tef";
    EXPECT_EQ(pendentes, 0);
  });
  return passos;
}

TEST_F(QuedaF6, AF6KilledAtEachStepLeavesOneDocumentOneCardAndItsTwoLines) {
  // The cash line, the card with its manager exchange, the NFC-e with its send and the vouchers.
  EXPECT_GE(CadaPassoDoF6().size(), 17u);
}

TEST_F(QuedaF6, An08AfterTheAuthorisedNFCeWasNotRecordedRecordsItAndKeepsTheCard) {
  modo_ = "08";
  EXPECT_GE(CadaPassoDoF6().size(), 17u);
}

TEST_F(QuedaF6, AF6PaidByTheInProcessTefClientKilledAtEachStepLeavesOneDocumentOneCardAndItsTwoLines) {
  tef_ = "emprocesso";
  EXPECT_GE(CadaPassoDoF6().size(), 15u);
}

TEST_F(QuedaF6, AF6OnTheSatWithACardKilledAtEachStepLeavesOneCFeOneCardAndItsTwoLines) {
  emissor_ = "SAT";
  EXPECT_GE(CadaPassoDoF6().size(), 15u);
}

TEST_F(QuedaF6, AF6OnTheMFeWithACardKilledAtEachStepLeavesOneCFeOneCardAndItsTwoLines) {
  emissor_ = "MFE";
  EXPECT_GE(CadaPassoDoF6().size(), 15u);
}

TEST_F(QuedaF6, AContingencyF6WithACardAndItsLaterSendKilledAtEachStepLeaveOneDocumentAndOneCard) {
  modo_ = "contingencia";
  // The cash line, the card, the kept NFC-e, the vouchers and the later send.
  EXPECT_GE(CadaPassoDoF6().size(), 17u);
}

}  // namespace
}  // namespace checkouttest
