// The CF-e of a sale cancelled and re-printed on the emulated SAT (and on the MF-e through the
// Integrador): 02* sends the cancellation built from the kept CF-e (valid by the terminal's layout,
// whatever the memo shows), records the device's cancellation, returns the stock and receivables and
// prints the cancellation extract; refusals of the supervisor, the operator and the device change
// nothing; 03* and 04* print the kept sale or cancellation.
#include <gtest/gtest.h>

#include <filesystem>

#include "checkout/AdmSAT.h"
#include "checkout/CancelaDocumento.h"
#include "checkout/EmiteCFe.h"
#include "checkout/PosVenda.h"
#include "checkout/ReimprimeDocumento.h"
#include "foundation/TfPrincipal.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/XmlCheck.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using rtl::Currency;

class CancelaCFeTest : public CFeTeste {
 protected:
  static void SetUpTestSuite() {
    CFeTeste::SetUpTestSuite();
    checkout::InstalaPosVenda(*tela_);
  }
  void SetUp() override {
    CFeTeste::SetUp();
    PreparaEmissor();
    a_->loj_perfil103 = "N";
    uf::sBiometria = "NAO";
  }
  // The SAT through its library.
  virtual void PreparaEmissor() { PreparaDispositivo(); }
  // A sale of one item of 10,00 paid in cash with an open receivable of its customer, with its session.
  int NovaVenda() {
    const int venda = Venda({{}});
    Executa("update SAIDAS_APOIO set SDA_NUMEROSESSAO = " + std::to_string(2000 + venda) + " where SDA_NUMERO = " +
            std::to_string(venda));
    PagaEmDinheiro(venda);
    Executa("insert into CONTASRECEBER (REC_NUMERO, SDA_NUMERO, CLI_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_VALOR, "
            "REC_VALORPAGO) select coalesce(max(REC_NUMERO), 0) + 1, " +
            std::to_string(venda) + ", 1, 1, 'A', 10, 10 from CONTASRECEBER");
    return venda;
  }
  // NovaVenda's sale, its CF-e issued by the device; reopened as the sale in hand, the printer's file
  // emptied.
  int Emitida() {
    const int venda = NovaVenda();
    EXPECT_TRUE(uf::sEmissor == "MFE" ? checkout::EmiteViaIntegrador("MFE") : checkout::EmiteCFe())
        << Sat().RespostaComando();
    Abre(venda);
    fs::remove(ambiente_->Raiz() / "impressora.prn");
    return venda;
  }
  // NovaVenda's sale whose issue stopped at the step (the program ended there), reopened.
  int Pendente(const char* passo) {
    const int venda = NovaVenda();
    platform::rtl::TEST_AoPasso = [passo](const std::string& p) {
      if (p == passo) throw rtl::Exception("queda");
    };
    try {
      if (uf::sEmissor == "MFE")
        checkout::EmiteViaIntegrador("MFE");
      else
        checkout::EmiteCFe();
    } catch (const rtl::Exception&) {
    }
    platform::rtl::TEST_AoPasso = nullptr;
    test::ClearAnswers();
    return venda;
  }
  // 30* on the sale, the supervisor releasing it.
  void CancelaPendente(int venda) {
    Abre(venda);
    tela_->LbMensagens->SetCaption("");
    RespondeSenha("1");
    checkout::CancelaCupomPendente();
    test::ClearAnswers();
  }
  // Cancellations the device was sent, by the component's log.
  static int Cancelamentos() {
    const std::string log = tela_->mLog->Text();
    int n = 0;
    for (std::size_t i = log.find("CancelarUltimaVenda("); i != std::string::npos;
         i = log.find("CancelarUltimaVenda(", i + 1))
      ++n;
    return n;
  }
  std::string Rodape() const { return tela_->sbMensagensRodape->PanelText(1); }
};

TEST_F(CancelaCFeTest, ACFeCancelledByTheDeviceReturnsStockAndReceivablesAndPrintsTheCancellationExtract) {
  const int venda = Emitida();
  const std::string chave = Campo(venda, "SDA_CHAVE");
  const Currency estoque = Estoque();
  ASSERT_EQ(Receber(venda), 1);

  RespondeSenha("1");
  // The memo edited while the operator confirms: what is sent is still the CF-e's cancellation.
  std::string mostrado;
  test::AnswerNextModal([&mostrado](TForm& f) {
    mostrado = checkout::ControlesSAT.mCancelamentoEnviar->Text();
    checkout::ControlesSAT.mCancelamentoEnviar->SetText("<CFeCanc><infCFe chCanc=\"CFe0\"/></CFeCanc>");
    f.SetModalResult(mrYes);
  });
  checkout::CancelaDocumento();
  ASSERT_EQ(Sat().Resposta().codigoDeRetorno(), 7000) << Sat().RespostaComando();

  // The application form sent: the sale's key, valid by the layout's schema, the one the memo showed.
  testsupport::SaveArtifact("checkout", "cancelamento-cfe-enviado.xml", mostrado);
  EXPECT_EQ(testsupport::SchemaErrors(mostrado, std::string(LV_SHARED_DIR) + "/schemas/cfe/cancelamento_0008.xsd"), "");
  EXPECT_NE(mostrado.find("chCanc=\"CFe" + chave + "\""), std::string::npos) << mostrado;
  EXPECT_EQ(Cancelamentos(), 1);

  const std::string chaveCanc = Sat().CFeCanc().infCFe.ID;
  ASSERT_EQ(chaveCanc.size(), 44u);
  EXPECT_NE(chaveCanc, chave);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_CHAVECANC"), chaveCanc);
  EXPECT_EQ(Campo(venda, "SDA_NUMEROSESSAOCANC"), std::to_string(uf::iNumeroSessao));
  EXPECT_NE(Campo(venda, "SDA_NUMEROSESSAOCANC"), Campo(venda, "SDA_NUMEROSESSAO"));
  EXPECT_FALSE(Campo(venda, "SDA_DATACANC").empty());
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 0);
  EXPECT_EQ(Linha(), "Documento Cancelado com Sucesso");
  EXPECT_EQ(Rodape(), Sat().Resposta().mensagemRetorno());
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
  // The device's cancellation kept under its own key, and its extract on the printer.
  EXPECT_TRUE(fs::exists(checkout::ArquivoCFe(true, chaveCanc, uf::dDataServidor)));
  EXPECT_NE(checkout::ControlesSAT.mRecebido->Text().find(chaveCanc), std::string::npos);
  EXPECT_NE(Impresso().find("CANCELAMENTO"), std::string::npos);

  // Cancelled: a second 02* stops before the supervisor is asked.
  checkout::CancelaDocumento();
  EXPECT_EQ(Linha(), "DOCUMENTO já está cancelado");
  EXPECT_EQ(test::PendingAnswers(), 0);
  EXPECT_EQ(Cancelamentos(), 1);
}

// A terminal on layout 0.07 sends the cancellation of that layout.
TEST_F(CancelaCFeTest, TheCancellationFollowsTheTerminalsLayout) {
  tela_->sfeVersaoEnt->SetValue(0.07);
  tela_->AplicaConfiguracaoSat();
  const int venda = Emitida();
  RespondeSenha("1");
  RespondeDialogo(mrYes);
  checkout::CancelaDocumento();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  const std::string enviado = checkout::ControlesSAT.mCancelamentoEnviar->Text();
  testsupport::SaveArtifact("checkout", "cancelamento-cfe-0007-enviado.xml", enviado);
  EXPECT_EQ(testsupport::SchemaErrors(enviado, std::string(LV_SHARED_DIR) + "/schemas/cfe/cancelamento_0007.xsd"), "");
}

// On an MF-e terminal the cancellation goes through the Integrador.
class CancelaMFeTest : public CancelaCFeTest {
 protected:
  void PreparaEmissor() override { PreparaMFe(); }
};

TEST_F(CancelaMFeTest, AnMFesCFeIsCancelledThroughTheIntegrador) {
  const int venda = Emitida();
  const Currency estoque = Estoque();
  MetodosIntegrador();
  RespondeSenha("1");
  RespondeDialogo(mrYes);
  checkout::CancelaDocumento();
  EXPECT_EQ(MetodosIntegrador(), std::vector<std::string>{"CancelarUltimaVenda"});
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "SDA_CHAVECANC"), Sat().CFeCanc().infCFe.ID);
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 0);
  EXPECT_EQ(Linha(), "Documento Cancelado com Sucesso");
}

TEST_F(CancelaCFeTest, RefusalsBeforeAndByTheDeviceChangeNothing) {
  const int venda = Emitida();
  const Currency estoque = Estoque();
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    int enviados;
    const char* linha;
  };
  const Caso casos[] = {
      {"supervisor refuses", [] { RespondeSenha(""); }, 0, "Operação Cancelada"},
      {"confirmation refused",
       [] {
         RespondeSenha("1");
         RespondeDialogo(mrNo);
       },
       0, nullptr},
      {"the device refuses",
       [this] {
         ambiente_->Controle({"codigo 07004"});
         RespondeSenha("1");
         RespondeDialogo(mrYes);
       },
       1, "Cancelamento não efetuado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Abre(venda);
    tela_->LbMensagens->SetCaption("");
    c.prepara();
    checkout::CancelaDocumento();
    EXPECT_EQ(test::PendingAnswers(), 0);
    EXPECT_EQ(Cancelamentos(), c.enviados);
    if (c.linha != nullptr) {
      EXPECT_EQ(Linha(), c.linha);
    }
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
    EXPECT_EQ(Campo(venda, "SDA_CHAVECANC"), "");
    EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
  }
  EXPECT_EQ(Rodape(), Sat().Resposta().mensagemRetorno());

  // The kept CF-e gone: the file error, nothing sent.
  fs::remove(checkout::ArquivoCFe(false, Campo(venda, "SDA_CHAVE"), uf::dDataServidor));
  Abre(venda);
  RespondeSenha("1");
  EXPECT_THROW(checkout::CancelaDocumento(), rtl::EInOutError);
  EXPECT_EQ(Cancelamentos(), 1);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Estoque(), estoque);
  EXPECT_EQ(Receber(venda), 1);
}

// The program stops once the device registered the cancellation, before the sale records it: the sale
// stays issued, and the next 02* asks the device about the session the cancellation was sent under
// before sending anything. A device that cannot tell (busy) changes nothing; the one that tells has
// its cancellation recorded, and no second one is sent.
TEST_F(CancelaCFeTest, ACancellationTheDeviceRegisteredBeforeTheProgramStoppedIsRecordedByTheNext02) {
  const int venda = Emitida();
  const Currency estoque = Estoque();
  auto cancela = [&](const std::vector<std::string>& controle) {
    Abre(venda);
    ambiente_->Controle(controle);
    RespondeSenha("1");
    RespondeDialogo(mrYes);
    checkout::CancelaDocumento();
    EXPECT_EQ(test::PendingAnswers(), 0);
  };
  platform::rtl::TEST_AoPasso = [](const std::string& passo) {
    if (passo == "cancelamento-cfe-respondido") throw rtl::Exception("queda");
  };
  EXPECT_THROW(cancela({}), rtl::Exception);
  platform::rtl::TEST_AoPasso = nullptr;
  test::ClearAnswers();
  EXPECT_EQ(Cancelamentos(), 1);
  EXPECT_EQ(ambiente_->ValorEstado("cancelada"), "1");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");

  cancela({"ocupada"});
  EXPECT_EQ(Cancelamentos(), 1);
  EXPECT_EQ(Linha(), "Cancelamento não efetuado");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Estoque(), estoque);
  EXPECT_EQ(Receber(venda), 1);

  cancela({});
  EXPECT_EQ(Cancelamentos(), 1);
  EXPECT_EQ(Sat().Resposta().codigoDeRetorno(), 7000) << Sat().RespostaComando();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "SDA_CHAVECANC"), Sat().CFeCanc().infCFe.ID);
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 0);
  EXPECT_EQ(Linha(), "Documento Cancelado com Sucesso");
}

// 30* of a sale whose issue stopped after the send was marked: the device is asked by the sale's
// session before anything is recorded. The program stopped after the device issued (its answer never
// reached the row): a busy device changes nothing, the one that answers has its CF-e recorded as the
// issue records it, left to 02*, and nothing is sent again. Stopped before the send: the device holds
// nothing under the session and the sale is cancelled as a pending one.
TEST_F(CancelaCFeTest, A30OfASaleWhoseSendWasMarkedAsksTheDeviceFirst) {
  const int emitida = Pendente("cfe-respondido");
  const int emitidas = ambiente_->VendasEmitidas();
  ASSERT_EQ(Campo(emitida, "SIT_CODIGO"), "1");
  const Currency estoque = Estoque();

  ambiente_->Controle({"ocupada"});
  CancelaPendente(emitida);
  EXPECT_EQ(Linha().rfind("CFe enviado antes não consultado: ", 0), 0u) << Linha();
  EXPECT_EQ(Campo(emitida, "SIT_CODIGO"), "1");
  EXPECT_EQ(Receber(emitida), 1);

  CancelaPendente(emitida);
  EXPECT_EQ(Linha(), "CFe emitido pelo SAT/MFE e gravado na venda: para cancelar use 02*");
  EXPECT_EQ(Campo(emitida, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(emitida, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
  EXPECT_EQ(Campo(emitida, "SDA_CHAVE").size(), 44u);
  EXPECT_EQ(ambiente_->VendasEmitidas(), emitidas);
  // Issued: its stock goes out as for any issued sale; its receivable stays.
  EXPECT_EQ(Estoque(), estoque - Currency(1));
  EXPECT_EQ(Receber(emitida), 1);
  CancelaPendente(emitida);
  EXPECT_EQ(Linha(), "DOCUMENTO deve está pendente");

  const int nunca = Pendente("cfe-enviando");
  ASSERT_EQ(ambiente_->VendasEmitidas(), emitidas);
  CancelaPendente(nunca);
  EXPECT_EQ(Campo(nunca, "SIT_CODIGO") + ":" + Campo(nunca, "CSD_CODIGO"), "3:5");
  EXPECT_EQ(Campo(nunca, "SDA_CHAVE"), "");
  EXPECT_EQ(Receber(nunca), 0);
  EXPECT_EQ(ambiente_->VendasEmitidas(), emitidas);
}

TEST_F(CancelaMFeTest, A30OfASaleTheMFeIssuedRecordsItsCFe) {
  const int venda = Pendente("cfe-respondido");
  ASSERT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  CancelaPendente(venda);
  EXPECT_EQ(Linha(), "CFe emitido pelo SAT/MFE e gravado na venda: para cancelar use 02*");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
  EXPECT_EQ(Receber(venda), 1);
}

TEST_F(CancelaCFeTest, ReprintingPrintsTheKeptSaleOrCancellationAndNamesAMissingFile) {
  const int venda = Emitida();
  const std::string arquivo = checkout::ArquivoCFe(false, Campo(venda, "SDA_CHAVE"), uf::dDataServidor);
  checkout::ReimprimeCupom();
  EXPECT_EQ(Linha(), "Impresso com sucesso");
  EXPECT_NE(Impresso().find(Sat().CFe().Emit.xNome), std::string::npos);
  EXPECT_EQ(Impresso().find("CANCELAMENTO"), std::string::npos);

  // 04* on a SAT terminal: the file picked.
  fs::remove(ambiente_->Raiz() / "impressora.prn");
  RespondeArquivo(&arquivo);
  checkout::ReimprimeXML();
  EXPECT_EQ(Linha(), "Impresso com sucesso");
  EXPECT_FALSE(Impresso().empty());

  // Cancelled: its cancellation extract.
  RespondeSenha("1");
  RespondeDialogo(mrYes);
  checkout::CancelaDocumento();
  ASSERT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  fs::remove(ambiente_->Raiz() / "impressora.prn");
  checkout::ReimprimeCupom();
  EXPECT_EQ(Linha(), "Impresso com sucesso");
  EXPECT_NE(Impresso().find("CANCELAMENTO"), std::string::npos);

  // A kept file missing is named.
  fs::remove(checkout::ArquivoCFe(true, Campo(venda, "SDA_CHAVECANC"), uf::dDataServidor));
  checkout::ReimprimeCupom();
  EXPECT_EQ(Linha(), checkout::ArquivoCFe(true, Campo(venda, "SDA_CHAVECANC"), uf::dDataServidor));
}

}  // namespace
}  // namespace checkouttest
