// A program killed at each step of closing an MF-e sale paid by a card on a POS machine through the
// Integrador (the payment announced, the POS data loaded, the status sent, the line saved and
// confirmed, the CF-e issued, the fiscal answer), then started again and pressing F6 the way the
// screens offer until the sale is issued: the device holds one CF-e for the sale, the validator
// charged the card once, for the line's amount, and holds the line's card data and one fiscal answer
// for it; the sale has that one confirmed line and nothing is left pending. The program is this
// executable run as a child (the disabled test below) with tools/integrador and the emulated device.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "checkout/AdmSAT.h"
#include "checkout/FinalizaVenda.h"
#include "checkout/PagamentosIntegrador.h"
#include "checkout/TfFinanceVendas.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/checkout/FechamentoTeste.h"
#include "tests/checkout/Filho.h"
#include "tests/edoc/sat/SatTestSupport.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "till/core/Tdmr.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// The store's POS card form and machine of the demo store.
constexpr int kFormaPosDemo = 6;

// An MF-e terminal of the demo store that reports its card payments, with the POS load on: the
// modules on the database, the supervisor logged in, the main screen with its SAT pages on the
// Integrador's folders below dir and the closing installed.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    r = std::make_unique<till::core::Tdmr>();
    till::core::dmr = r.get();
    sh = std::make_unique<foundation::TfSh>();
    foundation::fSh = sh.get();
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    LogaSupervisor(dir);
    a->cdsUsua.Open();
    a->Usu_CodigoI = a->Loj_CodigoI = 1;
    a->loj_perfil107 = "1";
    uf::dDataServidor = con->DataServidor();
    checkout::InstalaSAT(*tela);
    testsupport::ImpressoraDeRecibos(*tela, "FILE:" + (dir / "impressora.prn").string());
    uf::sNumeroTerminal = "1";
    ConfiguraAbaSAT(*tela);
    ConfiguraAbaMFe(*tela, dir / "integrador", 10);
    uf::sUsaTef = "N";
    uf::sPosVpf = "S";
    edoc::frame::TTemposIntegrador& t = sh->VUZuDezerarezi1.ComandoIntegrador().Tempos;
    t.EsperaMinimaMs = 0;
    t.ReenvioMs = 60000;
    t.IntervaloMs = 5;
    t.PausaListagemMs = 1;
    tela->AplicaConfiguracaoSat();
    sh->VUDaSAT1.Inicializar();
    checkout::InstalaFinalizacao(*tela);
    tela->Show();
    test::SetStrictModal(true);  // a box nobody answers ends the run instead of waiting
  }
  ~Programa() {
    std::fprintf(stderr, "filho: %s\n", tela->LbMensagens->Caption().c_str());
    test::ClearAnswers();
    checkout::ControlesSAT = {};
    foundation::fPrincipal = nullptr;
    tela.reset();
    foundation::fSh = nullptr;
    sh.reset();
    till::core::dmr = nullptr;
  }
  void Abre(int venda) { uf::AbreCdsParametro(v->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }
  static void RespondeCaixas() {
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
  }
  // One F6 press on the sale. A payment screen that opens is worked as its state offers: a line it
  // took up with the POS data already loaded is saved; otherwise the POS card for the balance, the id
  // asked for, the card passed and loaded, the line saved. Boxes the press opens are answered.
  void F6(int venda) {
    Abre(venda);
    RespondePagamento([](checkout::TfFinanceVendas& t) {
      // The screen's own questions come first; the press's boxes after it.
      test::ClearAnswers();
      platform::data::TClientDataSet& fisa = sale::dmv->cdsFisa;
      if (fisa.FieldByName("FIN_IDPAGAMENTO").AsInteger() == 0) {
        DigitaCampo(t, t.edtCodigoFpg, std::to_string(kFormaPosDemo));
        Enter(t);
        DigitaCampo(t, t.edtCodigoMaq, "1");
        for (int i = 0; i < 2; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrYes); });
        Enter(t);
        test::ClearAnswers();
        Ativa(t);
      } else if (platform::rtl::Trim(fisa.FieldByName("FIN_CODIGOAUTORIZACAO").AsString()).empty()) {
        // Taken up without the POS data (no answer then): asked again from the machine.
        DigitaCampo(t, t.edtCodigoMaq, "1");
        test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrYes); });
        Enter(t);
        test::ClearAnswers();
        Ativa(t);
      }
      t.edtObs->SetFocus();
      Enter(t);
      std::fprintf(stderr, "filho: a tela: %s\n", t.LblMensagens->Caption().c_str());
      RespondeCaixas();
    });
    RespondeCaixas();
    checkout::FinalizaVenda();
    test::ClearAnswers();
  }

  std::unique_ptr<till::core::Tdmr> r;
  std::unique_ptr<foundation::TfSh> sh;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child: a new sale of 24,00 closed by one F6 with the POS card, killed at the step
// LV_QUEDA_PASSO names (the crash harness); or ("reinicio") the program started again pressing F6
// on the sale until it is issued, then starting the next sale's document (which sends the fiscal
// answers still pending).
TEST(QuedaIntegradorFilho, DISABLED_Roda) {
  const fs::path dir = Ambiente("LV_QUEDA_DIR");
  const std::string passo = Ambiente("LV_QUEDA_PASSO");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  auto emitida = [&](int venda) {
    return prog.Valor("select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)) == "2";
  };
  auto pendentes = [&] {
    prog.v->cdsSaia.Close();
    checkout::EnviaRespostasPendentes();
  };
  if (passo == "reinicio") {
    TerminaInicio(*prog.tela);
    const int venda = std::stoi(testsupport::ReadFile(dir / "venda"));
    for (int i = 0; i < 4 && !emitida(venda); ++i) prog.F6(venda);
    pendentes();
    return;
  }
  InstalaQueda(dir);
  const int venda = std::stoi(prog.Valor("select gen_id(GEN_NUMEROSDA, 1) from RDB$DATABASE"));
  const std::string v = std::to_string(venda);
  prog.Executa("insert into SAIDAS_APOIO (SDA_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, SDA_DATA, "
               "SDA_HORA, NAF_CFOP, SDA_ESPECIE, SDA_PRAZO, SDA_NUMEROSESSAO) values (" + v +
               ", 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 5102, '9', '0', " + v + "7)");
  prog.Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, "
               "ISA_LIQUIDO, ISA_PERCICMS, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, COF_CODIGO) values (" + v +
               ", gen_id(GEN_NUMEROISA, 1), '1301', 1, 24, 24, 24, 18, 1, 5102, 0, 1, 1)");
  testsupport::WriteFile(dir / "venda", v);
  prog.F6(venda);
  pendentes();
}

// The validator's book: each line split on blanks.
std::vector<std::vector<std::string>> Livro(const fs::path& arquivo) {
  std::vector<std::vector<std::string>> r;
  std::ifstream f(arquivo);
  for (std::string l; std::getline(f, l);) {
    std::istringstream campos(l);
    std::vector<std::string> linha;
    for (std::string c; campos >> c;) linha.push_back(c);
    if (!linha.empty()) r.push_back(linha);
  }
  return r;
}

std::string Valor(platform::data::TSQLConnection& con, const std::string& sql) {
  platform::data::TSQLQuery q(con);
  q.SetSQL(sql);
  q.Open();
  return q.IsEmpty() ? std::string() : platform::rtl::Trim(q.Fields(0).AsString());
}

TEST(QuedaIntegrador, AnMFeF6PaidOnAPosKilledAtEachStepChargesTheCardOnceForItsOneLineAndDocument) {
  sattest::AmbienteSAT ambiente;
  testsupport::TempDir dir;
  testsupport::UsePrivateFirebirdEnvironment();  // the children use this process's engine folders
  testsupport::CreateDatabase(dir / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
  {
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir / "LUMIVENDO.FDB").string(), "");
    con.ExecuteDirect("update LOJAS set LOJ_COD_IDENT_SEFAZ = '26359854-5698-1365-9856-965478231456', "
                      "LOJ_CHAVEREQUISICAO = '2c3e5d12-7a41-4e8b-9c0d-1f2a3b4c5d6e' where LOJ_CODIGO = 1");
    con.Close();
  }
  fs::create_directories(platform::rtl::ExecFolder(platform::rtl::ParamStr0()));
  {
    edoc::sat::TVUDaSAT sat;
    sattest::Configurar(sat);
    sat.Inicializar();
    AtivaDispositivo(sat);
  }
  const fs::path livro = dir / "livro.txt";
  edoc::frame::TVUZuDezerarezi cliente;
  auto integrador = IniciaIntegrador(dir / "integrador",
                                     {"--estado", ambiente.Estado().string(), "--livro", livro.string()}, cliente, 10);

  std::size_t desde = 0;
  int emitidas = 0;
  auto roda = [&](const std::string& passo) {
    if (passo != "reinicio") {
      fs::remove(dir / "venda");
      desde = Livro(livro).size();
    }
    return EsperaFilho(IniciaFilho("QuedaIntegradorFilho.DISABLED_Roda",
                                   {{"LV_QUEDA_DIR", dir.Path().string()}, {"LV_QUEDA_PASSO", passo}}));
  };
  auto confere = [&](const std::string&) {
    const std::string v = testsupport::ReadFile(dir / "venda");
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir / "LUMIVENDO.FDB").string(), "");
    EXPECT_EQ(Valor(con, "select SIT_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + v), "2");
    const std::string chave = Valor(con, "select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + v);
    // One line, confirmed, with the validator's id, its card data and its fiscal answer.
    EXPECT_EQ(Valor(con, "select list(FPG_CODIGO || ':' || FIN_VALORFPG || ':' || FIN_STATUS || ':' || "
                         "FIN_ENVIOPAGAMENTO || ':' || iif(FIN_IDRESPOSTAFISCAL > 0, 'resposta', 'sem resposta'), "
                         "' ') from FINANCEIROSDA where SDA_NUMERO = " + v),
              std::to_string(kFormaPosDemo) + ":24.00:S:S:resposta");
    const std::string id = Valor(con, "select FIN_IDPAGAMENTO from FINANCEIROSDA where SDA_NUMERO = " + v);
    const std::string nsu = Valor(con, "select FIN_NSU from FINANCEIROSDA where SDA_NUMERO = " + v);
    con.Close();
    ASSERT_EQ(chave.size(), 44u);
    // The device issued one CF-e for it.
    EXPECT_EQ(ambiente.VendasEmitidas(), ++emitidas);
    // The validator: one charge for the sale, the line's; its status and its fiscal answer only for it,
    // with the line's NSU and amount and the document's key.
    std::set<std::string> cobrados, comStatus, comResposta;
    const auto eventos = Livro(livro);
    for (std::size_t i = desde; i < eventos.size(); ++i) {
      const auto& e = eventos[i];
      SCOPED_TRACE(e[0] + " " + (e.size() > 1 ? e[1] : ""));
      ASSERT_GE(e.size(), 3u);
      if (e[0] == "pagamento") {
        EXPECT_TRUE(cobrados.insert(e[1]).second);
        EXPECT_EQ(e[2], "24.00");
      } else if (e[0] == "status") {
        comStatus.insert(e[1]);
        EXPECT_EQ(e[2], nsu);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(e[3], "24.00");
      } else if (e[0] == "fiscal") {
        comResposta.insert(e[1]);
        EXPECT_EQ(e[2], nsu);
        ASSERT_EQ(e.size(), 4u);
        EXPECT_EQ(e[3], chave);
      }
    }
    EXPECT_EQ(cobrados, std::set<std::string>{id});
    EXPECT_EQ(comStatus, std::set<std::string>{id});
    EXPECT_EQ(comResposta, std::set<std::string>{id});
  };
  // The id asked, the POS loaded, the status sent, the line saved and confirmed, the CF-e's steps.
  EXPECT_GE(CadaPasso(dir.Path(), roda, confere).size(), 9u);
}

}  // namespace
}  // namespace checkouttest
