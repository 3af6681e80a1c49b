// 02* of an issued NFC-e (and 30* of a pending sale) under the crash harness: the program is killed at each step the cancellation
// names (answered, recorded, stock and receivables returned, printed), started again, and the cashier
// types 02* on the sale again as the screens offer. Each time the sale ends cancelled with its stock
// returned and its receivable cancelled exactly once, and the authority holds one cancellation. The
// program is this executable run as a child (the disabled test below) against the parent's authority.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>

#include "checkout/AdmSAT.h"
#include "checkout/CancelaDocumento.h"
#include "checkout/EmiteCFe.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/PosVenda.h"
#include "foundation/TdmBin.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Query.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/checkout/Filho.h"
#include "tests/checkout/NFCeTeste.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;

// The sale screen's answers to the supervisor, the justification and the confirmation.
struct Operador : saletest::TelaTeste {
  using TelaTeste::RespondeDialogo;
  using TelaTeste::RespondeEntrada;
  using TelaTeste::RespondeSenha;
};

// The program on the emitter of LV_QUEDA_EMISSOR: "NFCE" (the default) for the parent's authority,
// "SAT" or "MFE" on the parent's emulated device.
struct Programa : ModulosFilho {
  explicit Programa(const fs::path& dir) : ModulosFilho(dir) {
    if (EmissorFilho() != "NFCE") {
      sh = std::make_unique<foundation::TfSh>();
      foundation::fSh = sh.get();
    }
    // The demo store's passwords are scrambled with the demo key.
    std::string chave = testsupport::ReadFile(fs::path(LV_SOURCE_DIR) / "db" / "demo-store.key");
    chave.erase(chave.find_last_not_of("\r\n") + 1);
    uf::DefineChaveCodifica(chave);
    tela = std::make_unique<foundation::TfPrincipal>(nullptr);
    foundation::fPrincipal = tela.get();
    tela->OnShow = nullptr;
    LogaSupervisor(dir);
    a->cdsUsua.Open();
    a->Usu_CodigoI = 1;
    a->Usu_CodigoA = "1";
    a->Loj_CodigoI = 1;
    a->Loj_CodigoA = "1";
    a->loj_perfil103 = "N";
    uf::dDataServidor = con->DataServidor();
    uf::sBiometria = "NAO";
    foundation::TfPrincipal::Rede = &rede;
    PreparaEmissorFilho(*tela, sh.get(), dir);
    checkout::InstalaPosVenda(*tela);
    test::SetStrictModal(true);
  }
  ~Programa() {
    std::fprintf(stderr, "filho: %s | %s\n", tela->LbMensagens->Caption().c_str(),
                 tela->sbMensagensRodape->PanelText(1).c_str());
    test::ClearAnswers();
    foundation::TfPrincipal::Rede = nullptr;
    checkout::ControlesSAT = {};
    foundation::fPrincipal = nullptr;
    tela.reset();
    foundation::fSh = nullptr;
    sh.reset();
  }
  // The sale's document issued as the closing issues it; false when it was not.
  bool Emite() {
    if (EmissorFilho() == "SAT") return checkout::EmiteCFe();
    if (EmissorFilho() == "MFE") return checkout::EmiteViaIntegrador("MFE");
    return checkout::EmiteNFCe("N");
  }
  void Abre(int venda) { uf::AbreCdsParametro(v->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }
  // 02* on the sale, with the answers a cancellation asks for (the justification only the authority's).
  void Cancela(int venda) {
    Abre(venda);
    Operador::RespondeSenha("1");
    if (EmissorFilho() == "NFCE") Operador::RespondeEntrada("Cliente desistiu da compra no caixa");
    Operador::RespondeDialogo(mrYes);
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
    checkout::CancelaDocumento();
    test::ClearAnswers();
  }
  // 30* on the pending sale, with the supervisor's release.
  void CancelaPendente(int venda) {
    Abre(venda);
    Operador::RespondeSenha("1");
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrOk); });
    checkout::CancelaCupomPendente();
    test::ClearAnswers();
  }

  testsupport::FakeNetwork rede;
  std::unique_ptr<foundation::TfSh> sh;
  std::unique_ptr<foundation::TfPrincipal> tela;
};

// The child: a new sale of 24,00 paid in cash with an open receivable, its document issued, then 02*
// on it under the harness (LV_QUEDA_PASSO); or ("reinicio") 02* typed again on the sale of dir/venda. LV_QUEDA_MODO
// "30": the sale is left pending, never issued, and 30* cancels it (typed again at the restart).
TEST(QuedaCancelamentoFilho, DISABLED_Roda) {
  const fs::path dir = Ambiente("LV_QUEDA_DIR");
  ASSERT_FALSE(dir.empty());
  Programa prog(dir);
  const bool pendente = Ambiente("LV_QUEDA_MODO") == "30";
  if (Ambiente("LV_QUEDA_PASSO") == "reinicio") {
    TerminaInicio(*prog.tela);
    const int venda = std::stoi(testsupport::ReadFile(dir / "venda"));
    if (pendente)
      prog.CancelaPendente(venda);
    else
      prog.Cancela(venda);
    return;
  }
  const int venda = prog.NovaVendaEmDinheiro();
  const std::string v = std::to_string(venda);
  prog.Executa("insert into CONTASRECEBER (REC_NUMERO, SDA_NUMERO, CLI_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_VALOR, "
               "REC_VALORPAGO) select coalesce(max(REC_NUMERO), 0) + 1, " + v + ", 1, 1, 'A', 24, 24 from CONTASRECEBER");
  prog.Abre(venda);
  if (!pendente) {
    for (int i = 0; i < 4; ++i) test::AnswerNextModal([](TForm& f) { f.SetModalResult(mrNo); });
    ASSERT_TRUE(prog.Emite()) << checkout::UltimaMensagemFiscal << prog.tela->LbMensagens->Caption();
    test::ClearAnswers();
  }
  testsupport::WriteFile(dir / "venda", v);
  // The stock with the sale out, before the cancellation.
  testsupport::WriteFile(dir / "estoque",
                         prog.Valor("select EST_QUANTIDADE from ESTOQUE where PRO_CODIGO = '1301' and LOJ_CODIGO = 1"));
  InstalaQueda(dir);
  if (pendente)
    prog.CancelaPendente(venda);
  else
    prog.Cancela(venda);
}

class QuedaCancelamento : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UsePrivateFirebirdEnvironment();
    testsupport::CreateDatabase(dir_ / "LUMIVENDO.FDB", {"schema.sql", "demo-store.sql"});
    sefaz_ = SefazNFCe(cenarios_, dir_ / "servicos.ini");
  }
  // 02* of a CF-e of the emitter, under the harness.
  void CadaPassoDoCancelamentoCFe(const std::string& emissor);
  int Roda(const std::string& passo) {
    const auto& pki = testsupport::TestPki::Get();
    return EsperaFilho(IniciaFilho("QuedaCancelamentoFilho.DISABLED_Roda",
                                   {{"LV_QUEDA_DIR", dir_.Path().string()},
                                    {"LV_QUEDA_PASSO", passo},
                                    {"LV_QUEDA_MODO", modo_},
                                    {"LV_QUEDA_EMISSOR", emissor_},
                                    {"LV_QUEDA_PFX", pki.clientPfx},
                                    {"LV_QUEDA_SENHA", pki.clientPassword},
                                    {"LV_QUEDA_CA", pki.caCert}}));
  }
  std::string Valor(const std::string& sql) {
    platform::data::TSQLConnection con;
    foundation::TdmCon::ConectaBanco(con, (dir_ / "LUMIVENDO.FDB").string(), "");
    platform::data::TSQLQuery q(con);
    q.SetSQL(sql);
    q.Open();
    const std::string r = q.IsEmpty() ? std::string() : platform::rtl::Trim(q.Fields(0).AsString());
    q.Close();
    con.Close();
    return r;
  }
  double Estoque() {
    const std::string q = Valor("select EST_QUANTIDADE from ESTOQUE where PRO_CODIGO = '1301' and LOJ_CODIGO = 1");
    EXPECT_FALSE(q.empty());
    return q.empty() ? 0 : std::stod(q);
  }

  std::string modo_ = "02";
  std::string emissor_ = "NFCE";
  testsupport::TempDir dir_;
  std::shared_ptr<tools::sefazpeer::NFeScenarios> cenarios_ = std::make_shared<tools::sefazpeer::NFeScenarios>();
  std::unique_ptr<tools::sefazpeer::TaxAuthorityPeer> sefaz_;
};

TEST_F(QuedaCancelamento, A02KilledAtEachStepEndsCancelledWithStockAndReceivablesReturnedOnce) {
  auto roda = [&](const std::string& passo) { return Roda(passo); };
  const auto passos = CadaPasso(dir_.Path(), roda, [&](const std::string&) {
    const std::string v = testsupport::ReadFile(dir_ / "venda");
    const double estoque = std::stod(testsupport::ReadFile(dir_ / "estoque"));
    EXPECT_EQ(Valor("select SIT_CODIGO || ':' || CSD_CODIGO || ':' || SDA_ESTORNOPENDENTE from SAIDAS_APOIO "
                    "where SDA_NUMERO = " + v),
              "3:2:N");
    EXPECT_EQ(Estoque(), estoque + 1);
    EXPECT_EQ(Valor("select count(*) from CONTASRECEBER where SDA_NUMERO = " + v), "0");
    const std::string chave = Valor("select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + v);
    EXPECT_TRUE(cenarios_->Cancelled(chave));
  });
  // Answered, recorded, returned (and printed).
  EXPECT_GE(passos.size(), 3u);
}

}  // namespace
}  // namespace checkouttest

namespace checkouttest {
namespace {

// 30* of a pending sale never issued: cancelled (its number never taken: CSD 5) and its receivable
// cancelled, whatever step it was killed at; its stock, never taken out by an issue, stays as it was.
TEST_F(QuedaCancelamento, A30KilledAtEachStepEndsCancelledWithItsReceivableCancelledOnce) {
  modo_ = "30";
  const auto passos = CadaPasso(dir_.Path(), [&](const std::string& passo) { return Roda(passo); },
                                [&](const std::string&) {
                                  const std::string v = testsupport::ReadFile(dir_ / "venda");
                                  const double estoque = std::stod(testsupport::ReadFile(dir_ / "estoque"));
                                  EXPECT_EQ(Valor("select SIT_CODIGO || ':' || CSD_CODIGO from SAIDAS_APOIO "
                                                  "where SDA_NUMERO = " + v),
                                            "3:5");
                                  EXPECT_EQ(Estoque(), estoque);
                                  EXPECT_EQ(Valor("select count(*) from CONTASRECEBER where SDA_NUMERO = " + v), "0");
                                });
  EXPECT_GE(passos.size(), 1u);
}

// 02* of a CF-e: the device holds one cancellation of the sale's CF-e and the sale records that one,
// cancelled with its stock returned and its receivable cancelled once, whatever step it was killed at.
void QuedaCancelamento::CadaPassoDoCancelamentoCFe(const std::string& emissor) {
  emissor_ = emissor;
  DispositivoFilhos dispositivo(dir_.Path(), emissor);
  const auto passos = CadaPasso(dir_.Path(), [&](const std::string& passo) { return Roda(passo); },
                                [&](const std::string&) {
    const std::string v = testsupport::ReadFile(dir_ / "venda");
    const double estoque = std::stod(testsupport::ReadFile(dir_ / "estoque"));
    EXPECT_EQ(Valor("select SIT_CODIGO || ':' || SDA_ESTORNOPENDENTE from SAIDAS_APOIO where SDA_NUMERO = " + v),
              "3:N");
    EXPECT_EQ(Estoque(), estoque + 1);
    EXPECT_EQ(Valor("select count(*) from CONTASRECEBER where SDA_NUMERO = " + v), "0");
    const std::string chave = Valor("select SDA_CHAVE from SAIDAS_APOIO where SDA_NUMERO = " + v);
    const std::string chaveCanc = Valor("select SDA_CHAVECANC from SAIDAS_APOIO where SDA_NUMERO = " + v);
    std::vector<std::string> daVenda;
    for (const auto& d : dispositivo.Documentos("07000"))
      if (d.xml.find("chCanc=\"CFe" + chave + "\"") != std::string::npos) daVenda.push_back(d.chave);
    EXPECT_EQ(daVenda, std::vector<std::string>{chaveCanc});
  });
  // Sending, answered, recorded, returned, printed.
  EXPECT_GE(passos.size(), 5u);
}

TEST_F(QuedaCancelamento, A02OfASatCFeKilledAtEachStepEndsCancelledOnceOnTheDeviceAndInTheSale) {
  CadaPassoDoCancelamentoCFe("SAT");
}

TEST_F(QuedaCancelamento, A02OfAnMFeCFeKilledAtEachStepEndsCancelledOnceOnTheDeviceAndInTheSale) {
  CadaPassoDoCancelamentoCFe("MFE");
}

}  // namespace
}  // namespace checkouttest
