// A program killed at each step of a card payment (the crash harness), from the manager's approved
// response to the written row, then started again: each transaction is resolved once (an issued
// sale: its row and one confirmation; otherwise undone) and none stays pending. The program is this
// executable run as a child (the disabled test below) over the file exchange with tools/tef-manager.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "checkout/AdmTEF.h"
#include "checkout/EventosTEF.h"
#include "checkout/TEFVenda.h"
#include "foundation/TFCaixaMensagem.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/devices/TVUDaTEFDRoteiro.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/vcl/Testing.h"
#include "sale/Tdmv.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/TefTeste.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "till/core/Tdmr.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;
namespace uf = foundation::uFuncoes;

// The child's own steps around the card: its line written, then the sale issued (the flow stands in
// for the document's issue).
constexpr const char* kLinha = "venda-linha";
constexpr const char* kEmitida = "venda-emitida";

// The program's modules on the database, the main screen with its TEF part, the component on the
// folders of the exchange.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    r = std::make_unique<till::core::Tdmr>();
    till::core::dmr = r.get();
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    checkout::InstalaTEF(*tela);
    checkout::TempoDestaqueViaMs = 0;
    TefDiscadoFilho(*tela->VUDaTEFD1, dir);
    testsupport::ImpressoraDeRecibos(*tela, "FILE:" + (dir / "impressora.prn").string());
    uf::iFormaPagTef = 3;
  }
  ~Programa() {
    foundation::fPrincipal = nullptr;
    tela.reset();
    till::core::dmr = nullptr;
  }

  std::unique_ptr<till::core::Tdmr> r;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child: one card payment under the crash harness (LV_QUEDA_PASSO), or the program started again
// (LV_QUEDA_PASSO "reinicio") resolving what was left.
TEST(QuedaFilho, DISABLED_Roda) {
  fs::path dir = Ambiente("LV_QUEDA_DIR");
  std::string passo = Ambiente("LV_QUEDA_PASSO");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  dev::TVUDaTEFD& tef = *prog.tela->VUDaTEFD1;
  if (passo == "reinicio") {
    // The operator reads what was resolved.
    platform::vcl::test::AnswerNextModal(
        [](platform::vcl::TForm& f) { dynamic_cast<foundation::TFCaixaMensagem&>(f).btnOk->Click(); });
    tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
    platform::vcl::test::ClearAnswers();
    return;
  }
  tef.Inicializar(dev::TVUDaTEFDTipo::gpTefDial);
  int sda = std::stoi(prog.Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE"));
  prog.Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
               "SDA_HORA, NAF_CFOP, SDA_ESPECIE, SDA_PRAZO) values (" + std::to_string(sda) +
               ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '9', '0')");
  prog.Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, "
               "FIN_VALORPAGO, FIN_STATUS) values (" + std::to_string(sda) +
               ", gen_id(GEN_NUMEROFSD, 1), 1, 3, 42, 42, 'N')");
  testsupport::WriteFile(dir / "venda", std::to_string(sda));
  uf::AbreCdsParametro(prog.v->cdsSaia, std::to_string(sda), "SDA_NUMERO", "I");
  prog.v->cdsFisa.Last();

  InstalaQueda(dir);
  checkout::EfetuaCartaoTEF(true);
  platform::rtl::PassoTeste(kLinha);
  prog.Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(sda));
  uf::AbreCdsParametro(prog.v->cdsSaia, std::to_string(sda), "SDA_NUMERO", "I");
  platform::rtl::PassoTeste(kEmitida);
  tef.ImprimirTransacoesPendentes();
}

int Roda(const fs::path& dir, const std::string& passo) {
  return EsperaFilho(
      IniciaFilho("QuedaFilho.DISABLED_Roda", {{"LV_QUEDA_DIR", dir.string()}, {"LV_QUEDA_PASSO", passo}}));
}

TEST(QuedaTEF, EachStepKilledIsResolvedOnceAtTheRestart) {
  testsupport::TempDir dir;
  testsupport::UsePrivateFirebirdEnvironment();  // the children use this process's engine folders
  testsupport::CreateDatabase(dir / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  fs::create_directories(dir / "dial" / "req");
  fs::create_directories(dir / "dial" / "resp");
  testsupport::WriteFile(dir / "roteiro.txt", "transacao CRT\n  via 1 COMPROVANTE\n  aprova rede VISANET\nfim\n");
  testsupport::BackgroundProgram gerenciador({LV_TEF_MANAGER_EXE, "--roteiro", (dir / "roteiro.txt").string(), "--pasta",
                                              (dir / "dial").string()},
                                             "");
  const std::string diario = (dir / "dial" / "diario.txt").string();

  // The n-th card transaction is the n-th run's that was not a restart; the sale was issued when the
  // run was killed at its "venda-emitida" step or later (or ran to its end).
  int crt = -1, morto = 0;
  auto roda = [&](const std::string& passo) {
    if (passo != "reinicio") {
      ++crt;
      morto = passo == "grava" ? 0 : std::stoi(passo);
    }
    return Roda(dir.Path(), passo);
  };
  const auto passos = CadaPasso(dir.Path(), roda, [&](const std::string&) {
    const std::vector<std::string> gravados = PassosGravados(dir.Path());
    const auto emitidaEm = std::find(gravados.begin(), gravados.end(), kEmitida) - gravados.begin();
    const bool emitida = morto == 0 || morto > emitidaEm;

    // The manager's side: this payment's transaction, confirmed once or undone once.
    auto d = dev::TTEFGerenciadorRoteiro::LeDiario(diario);
    std::string finalizacao, nsu;
    int n = 0;
    for (const auto& e : d)
      if (e.size() >= 4 && e[0] == "TRANSACAO" && e[1] == "CRT" && n++ == crt) {
        finalizacao = "CRT-" + e[2] + "-" + e[3];
        nsu = e[3];
      }
    ASSERT_FALSE(nsu.empty());
    int confirmadas = 0, desfeitas = 0, conflitos = 0;
    for (const auto& e : d) {
      if (e.size() >= 4 && e[3] == finalizacao) {
        confirmadas += e[0] == "CONFIRMADA";
        desfeitas += e[0] == "DESFEITA";
      }
      conflitos += !e.empty() && e[0] == "CONFLITO";
    }
    EXPECT_EQ(confirmadas, emitida ? 1 : 0);
    EXPECT_EQ(desfeitas, emitida ? 0 : 1);
    EXPECT_EQ(conflitos, 0);

    // The database: the issued sale's row once; otherwise no row and no line of that card.
    const std::string sda = testsupport::ReadFile(dir / "venda");
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir / "LUMIVENDO.FDB").string(), "");
    auto valor = [&](const std::string& sql) {
      platform::data::TSQLQuery q(con);
      q.SetSQL(sql);
      q.Open();
      return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    };
    EXPECT_EQ(valor("select count(*) || ':' || coalesce(max(TEF_NSU), '') || ':' || trim(coalesce(max(TEF_SITUACAO), '')) "
                    "from TEFSDA where SDA_NUMERO = " + sda),
              emitida ? "1:" + nsu + ":A" : "0::");
    EXPECT_EQ(valor("select count(*) from FINANCEIROSDA where FIN_STATUS = 'S' and SDA_NUMERO = " + sda),
              emitida ? "1" : "0");
    con.Close();
    // Nothing left pending.
    int pendentes = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "pendentes", ec)) pendentes += e.path().extension() == ".tef";
    EXPECT_EQ(pendentes, 0);
    EXPECT_FALSE(fs::exists(dir / "dial" / "resp" / "intpos.001"));
  });
  // The manager's response, the line, the issue, the confirmation and its end.
  EXPECT_GE(passos.size(), 7u);
}

}  // namespace
}  // namespace checkouttest
