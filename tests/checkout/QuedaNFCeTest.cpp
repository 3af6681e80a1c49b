// A program killed at each step of issuing a pending sale's NFC-e (number taken, code written, built,
// signed, kept, sent, answered, written, printed), then started again and issuing again, in normal
// emission and in off-line contingency with the later send (F11): the authority holds exactly one
// authorised NFC-e per sale, nothing is sent twice, and the sale row holds that document's key. The
// program is this executable run as a child (the disabled test below) against the tax authority peer
// of the parent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "checkout/EmiteNFCe.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/vcl/Testing.h"
#include "sale/PesquisaVendas.h"
#include "sale/Tdmv.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// The program's modules on the database, logged in as the supervisor, the main screen with its NFC-e
// part set up for the parent's authority.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    LogaSupervisor(dir);
    uf::dDataServidor = con->DataServidor();
    uf::sEmissor = "NFCE";
    foundation::TfPrincipal::Rede = &rede;
    PreparaNFCe(*tela, dir, Ambiente("LV_QUEDA_PFX"), Ambiente("LV_QUEDA_SENHA"), Ambiente("LV_QUEDA_CA"),
                (dir / "servicos.ini").string());
    checkout::InstalaNFCe(*tela);
    // Whatever box an issue opens is answered "Não" (no store's copy, no confirmation receipt).
    test::SetStrictModal(true);
    for (int i = 0; i < 8; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrNo); });
  }
  ~Programa() {
    // What the operator read, for the parent's failures.
    std::fprintf(stderr, "filho: %s | %s\n", tela->LbMensagens->Caption().c_str(),
                 checkout::UltimaMensagemFiscal.c_str());
    test::ClearAnswers();
    foundation::TfPrincipal::Rede = nullptr;
    foundation::fPrincipal = nullptr;
    tela.reset();
  }
  void Abre(int venda) { uf::AbreCdsParametro(v->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }
  // F11 on the sale: the search results on it, then the send of its kept document.
  void F11(int venda) {
    sale::TFiltroVendas filtro;
    filtro.Condicoes.push_back({"SDA.SDA_NUMERO", "=", {platform::data::Variant(int64_t{venda})},
                                platform::data::TFieldType::ftInteger});
    sale::PesquisaVendas(filtro);
    checkout::EnviaNFCeContingencia(venda, Valor("select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " +
                                                 std::to_string(venda)));
  }

  testsupport::FakeNetwork rede;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child. LV_QUEDA_MODO "normal" (F6's issue), "contingencia" (01*, then F11 once the network is
// back), "guarda" (01* only) or "f11" (the kept document sent); LV_QUEDA_PASSO what the crash harness does with the steps (a number: killed at that step), or
// "reinicio": the program started again, issuing the sale of LV_QUEDA_VENDA (0: a new sale) as far
// as it goes.
TEST(QuedaNFCeFilho, DISABLED_Roda) {
  const fs::path dir = Ambiente("LV_QUEDA_DIR");
  const std::string modo = Ambiente("LV_QUEDA_MODO");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  int venda = std::atoi(Ambiente("LV_QUEDA_VENDA").c_str());
  if (venda == 0) {
    venda = prog.NovaVendaEmDinheiro();
    const std::string v = std::to_string(venda);
    testsupport::WriteFile(dir / "venda", v);
  }
  prog.Abre(venda);
  InstalaQueda(dir);
  const bool pendente = prog.v->cdsSaia.FieldByName("SIT_CODIGO").AsInteger() == 1;
  if (modo == "normal") {
    if (pendente) checkout::EmiteNFCe("N");
    return;
  }
  prog.tela->cbFormaEmissao->SetText("teContingencia");
  if (pendente) checkout::EmiteNFCeContingencia();
  if (modo == "guarda") return;
  // The kept document sent once the network is back, in the same run.
  prog.rede.connected = true;
  if (prog.Valor("select SDA_FORMAEMISSAO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)) == "2")
    prog.F11(venda);
}

class QuedaNFCe : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UsePrivateFirebirdEnvironment();  // the children use this process's engine folders
    testsupport::CreateDatabase(dir_ / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
    sefaz_ = SefazNFCe(cenarios_, dir_ / "servicos.ini");
  }

  pid_t Inicia(const std::string& modo, const std::string& passo, int venda) {
    const auto& pki = testsupport::TestPki::Get();
    return IniciaFilho("QuedaNFCeFilho.DISABLED_Roda",
                       {{"LV_QUEDA_DIR", dir_.Path().string()}, {"LV_QUEDA_MODO", modo}, {"LV_QUEDA_PASSO", passo},
                        {"LV_QUEDA_VENDA", std::to_string(venda)}, {"LV_QUEDA_PFX", pki.clientPfx},
                        {"LV_QUEDA_SENHA", pki.clientPassword}, {"LV_QUEDA_CA", pki.caCert}});
  }
  static int Espera(pid_t pid) { return EsperaFilho(pid); }
  // A run killed at the step (by itself at the harness's step number; "enviado": by this process once
  // the authority holds the lot and before it answers), then the restart; the sale of the first run.
  int Queda(const std::string& modo, const std::string& passo, int venda) {
    fs::remove(dir_ / "venda");
    const int lotes = cenarios_->Lots();
    if (passo == "enviado") cenarios_->SetDefault({.delayMs = 3000});
    const pid_t pid = Inicia(modo, passo, venda);
    if (passo == "enviado") {
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (cenarios_->Lots() == lotes && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_GT(cenarios_->Lots(), lotes) << "o lote não chegou";
      ::kill(pid, SIGKILL);
    }
    int status = Espera(pid);
    cenarios_->SetDefault({});
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (venda == 0) venda = std::stoi(testsupport::ReadFile(dir_ / "venda"));
    status = Espera(Inicia(modo == "f11" ? "contingencia" : modo, "reinicio", venda));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return venda;
  }
  // A sale kept in contingency by a run that goes to its end.
  int Guardada() {
    fs::remove(dir_ / "venda");
    const int status = Espera(Inicia("guarda", "nenhum", 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return std::stoi(testsupport::ReadFile(dir_ / "venda"));
  }

  // The sale holds the one document the authority authorised for its number, sent once.
  void Confere(int venda, int lotesAntes) {
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir_ / "LUMIVENDO.FDB").string(), "");
    auto valor = [&](const std::string& campo) {
      platform::data::TSQLQuery q(con);
      q.SetSQL("select " + campo + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
      q.Open();
      return q.IsEmpty() ? std::string() : platform::rtl::Trim(q.Fields(0).AsString());
    };
    const std::string chave = valor("SDA_CHAVE"), numero = valor("SDA_NUMERONF");
    EXPECT_EQ(valor("SIT_CODIGO"), "2");
    EXPECT_EQ(valor("SDA_FORMAEMISSAO"), "1");
    EXPECT_FALSE(valor("SDA_PROTOCOLO").empty());
    con.Close();
    ASSERT_EQ(chave.size(), 44u);
    std::vector<std::string> daVenda;
    for (const auto& [k, cStat] : cenarios_->Held())
      if (k.substr(25, 9) == uf::InteiroComZeros(std::stoll(numero), 9) && cStat == 100) daVenda.push_back(k);
    EXPECT_EQ(daVenda, std::vector<std::string>{chave});
    EXPECT_EQ(cenarios_->Lots() - lotesAntes, 1);
  }

  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> sefaz_;

  // The harness over one mode: each run a new sale (for "f11" a sale kept in contingency first),
  // killed at each step in turn, restarted, and checked. The steps.
  std::vector<std::string> CadaPassoDe(const std::string& modo) {
    int venda = 0, lotes = 0;
    auto roda = [&](const std::string& passo) {
      if (passo == "reinicio") return Espera(Inicia(modo == "f11" ? "contingencia" : modo, passo, venda));
      venda = modo == "f11" ? Guardada() : 0;
      lotes = cenarios_->Lots();
      fs::remove(dir_ / "venda");
      const int status = Espera(Inicia(modo, passo, venda));
      if (venda == 0) venda = std::stoi(testsupport::ReadFile(dir_ / "venda"));
      return status;
    };
    return CadaPasso(dir_.Path(), roda, [&](const std::string&) { Confere(venda, lotes); });
  }
};

TEST_F(QuedaNFCe, NormalEmissionKilledAtEachStepIssuesOnceAtTheRestart) {
  // Number, code, built, signed, kept, answered, recorded, printed.
  EXPECT_GE(CadaPassoDe("normal").size(), 8u);
  // Killed once the authority holds the lot, before its answer.
  const int lotes = cenarios_->Lots();
  Confere(Queda("normal", "enviado", 0), lotes);
}

TEST_F(QuedaNFCe, ContingencyKilledAtEachStepIssuesOnceAtTheRestartAndTheLaterSend) {
  // 01* (number, code, built, signed, kept, recorded, printed), then F11 (answered, recorded, printed).
  EXPECT_GE(CadaPassoDe("contingencia").size(), 10u);
  const int venda = Guardada();
  const int lotes = cenarios_->Lots();
  Confere(Queda("f11", "enviado", venda), lotes);
}

}  // namespace
}  // namespace checkouttest
