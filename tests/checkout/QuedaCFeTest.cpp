// A program killed at each step of issuing a pending sale's CF-e (built, sent, recorded by the device,
// answered, written, printed), then started again and issued again: the device holds exactly one
// CF-e for each sale and the sale row its key. The program is this executable run as a child (the
// disabled test below) on the emulated SAT's library, or on the MF-e through tools/integrador.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteCFe.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "sale/Tdmv.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/checkout/Filho.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;

// The program's modules on the database, the main screen with its SAT pages, the devices module's
// SAT component on the emulator's library, the supervisor of store 1 logged in.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    sh = std::make_unique<foundation::TfSh>();
    foundation::fSh = sh.get();
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    LogaSupervisor(dir);
    uf::dDataServidor = con->DataServidor();
    PreparaCFeFilho(*tela, *sh, dir, Ambiente("LV_QUEDA_EMISSOR"));
  }
  ~Programa() {
    checkout::ControlesSAT = {};
    foundation::fPrincipal = nullptr;
    tela.reset();
    foundation::fSh = nullptr;
    sh.reset();
  }
  void Abre(const std::string& venda) { uf::AbreCdsParametro(v->cdsSaia, venda, "SDA_NUMERO", "I"); }

  std::unique_ptr<foundation::TfSh> sh;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child: a new paid sale's CF-e issued under the crash harness (LV_QUEDA_PASSO), or
// ("reinicio") the program started again issuing the same sale.
TEST(QuedaCFeFilho, DISABLED_Roda) {
  fs::path dir = Ambiente("LV_QUEDA_DIR");
  std::string passo = Ambiente("LV_QUEDA_PASSO");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  // The issue as the closing of the terminal's emitter calls it.
  auto emite = [] { return uf::sEmissor == "MFE" ? checkout::EmiteViaIntegrador("MFE") : checkout::EmiteCFe(); };
  if (passo == "reinicio") {
    TerminaInicio(*prog.tela);
    prog.Abre(testsupport::ReadFile(dir / "venda"));
    emite();
    return;
  }
  const std::string sda = prog.Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE");
  prog.Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
               "SDA_HORA, NAF_CFOP, SDA_ESPECIE, SDA_PRAZO, SDA_TOTAL, SDA_LIQUIDO, SDA_NUMEROSESSAO) values (" +
               sda + ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '0', '0', 12, 12, " + sda + "7)");
  prog.Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
               "ISA_LIQUIDO, ISA_PERCICMS, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (" +
               sda + ", gen_id(GEN_NUMEROISA, 1), '1001', 3, 4, 12, 12, 18, 1, 5102, 0, 1, 1)");
  prog.Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, "
               "FIN_VALORPAGO, FIN_STATUS) values (" + sda + ", gen_id(GEN_NUMEROFSD, 1), 1, 1, 12, 12, 'S')");
  testsupport::WriteFile(dir / "venda", sda);
  prog.Abre(sda);
  InstalaQueda(dir);
  emite();
}

int Roda(const fs::path& dir, const std::string& passo, const std::string& emissor) {
  return EsperaFilho(IniciaFilho("QuedaCFeFilho.DISABLED_Roda", {{"LV_QUEDA_DIR", dir.string()},
                                                                  {"LV_QUEDA_PASSO", passo},
                                                                  {"LV_QUEDA_EMISSOR", emissor}}));
}

// Every step on a terminal of the emitter ("SAT": the device's library in the program; "MFE": the
// Integrador, another program, so the device's own step is left out).
void CadaPassoMorto(const std::string& emissor) {
  testsupport::TempDir dir;
  testsupport::UsePrivateFirebirdEnvironment();  // the children use this process's engine folders
  testsupport::CreateDatabase(dir / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  DispositivoFilhos dispositivo(dir.Path(), emissor);
  sattest::AmbienteSAT& ambiente = dispositivo.Ambiente();

  int emitidas = 0;
  auto confere = [&](const std::string&) {
    EXPECT_EQ(ambiente.VendasEmitidas(), ++emitidas);
    const std::string sda = testsupport::ReadFile(dir / "venda");
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir / "LUMIVENDO.FDB").string(), "");
    platform::data::TSQLQuery q(con);
    q.SetSQL("select SIT_CODIGO, SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + sda);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    const std::string chave = q.Fields(1).AsString();
    q.Close();
    con.Close();
    ASSERT_EQ(chave.size(), 44u);
    // The one CF-e the device issued for the sale is the one under its key.
    const std::vector<std::string> emitidos = dispositivo.Chaves("06000");
    EXPECT_EQ(std::count(emitidos.begin(), emitidos.end(), chave), 1);
  };
  // Built, sent, answered, recorded, printed.
  EXPECT_GE(CadaPasso(dir.Path(), [&](const std::string& passo) { return Roda(dir.Path(), passo, emissor); }, confere)
                .size(),
            5u);
  // The library's device killed with the program once it registered the sale (the MF-e is another
  // program: nothing of it dies with this one).
  if (emissor == "SAT") {
    SCOPED_TRACE("killed inside the device after it registered the sale");
    ambiente.Controle({"morrer apos-registro"});
    int status = Roda(dir.Path(), "apos-registro", emissor);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    status = Roda(dir.Path(), "reinicio", emissor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    confere("apos-registro");
  }
}

TEST(QuedaCFe, EachStepKilledLeavesOneCFeOnTheSatAndItsKeyOnTheSale) { CadaPassoMorto("SAT"); }
TEST(QuedaCFe, EachStepKilledLeavesOneCFeOnTheMFeAndItsKeyOnTheSale) { CadaPassoMorto("MFE"); }

}  // namespace
}  // namespace checkouttest
