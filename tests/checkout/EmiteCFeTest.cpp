// The CF-e of a sale issued against the emulated SAT through its library: the sale row written from
// the device's CF-e before the extract prints; refusals, busy, malformed and lost answers leaving the
// sale pending or recovered, never issued twice; a row that cannot be written recovered at the next
// issue; the credit-sale duplicate by the store's profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "checkout/AdmSAT.h"
#include "checkout/EmiteCFe.h"
#include "checkout/EmiteNFCe.h"
#include "edoc/sat/TCFe.h"
#include "foundation/TfPrincipal.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/checkout/CFeTeste.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace checkouttest {
namespace {

namespace fs = std::filesystem;
namespace uf = foundation::uFuncoes;
using checkout::EmiteCFe;

class EmiteCFeTest : public CFeTeste {
 protected:
  void SetUp() override {
    CFeTeste::SetUp();
    PreparaDispositivo();
    checkout::ImprimeDuplicata = [this] { ++duplicatas_; };
  }
  void TearDown() override {
    checkout::ImprimeDuplicata = nullptr;
    platform::rtl::TEST_AoPasso = nullptr;
    CFeTeste::TearDown();
  }
  // A paid sale of two items (19.00 and 10.00 at 18 %), of the customer, with its session.
  int VendaPaga(int cliente = 1) {
    const int venda = Venda({{.qtde = "2", .total = "20", .desconto = "1"}, {}}, cliente);
    Executa("update SAIDAS_APOIO set SDA_NUMEROSESSAO = " + std::to_string(1000 + venda) + " where SDA_NUMERO = " +
            std::to_string(venda));
    Pagamento(venda, 1, "25", "", "0");
    Pagamento(venda, 6, "4");
    return venda;
  }
  std::string Coluna(int venda, const std::string& coluna) {
    return Valor("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  }
  int duplicatas_ = 0;
};

TEST_F(EmiteCFeTest, AnIssuedSaleIsRecordedThenPrinted) {
  const int venda = VendaPaga();
  std::string gravadoAoImprimir;
  platform::rtl::TEST_AoPasso = [&](const std::string& passo) {
    if (passo == "cfe-impresso") gravadoAoImprimir = Coluna(venda, "SIT_CODIGO");
  };
  ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);

  const edoc::sat::TCFe& cfe = Sat().CFe();
  const std::string chave = cfe.infCFe.ID;
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(gravadoAoImprimir, "2");
  EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), chave);
  EXPECT_EQ(Coluna(venda, "SDA_NUMERONF"), std::to_string(cfe.ide.nCFe));
  EXPECT_EQ(Coluna(venda, "SDA_NOCCF"), std::to_string(cfe.ide.cNF));
  EXPECT_EQ(Coluna(venda, "SDA_ESPECIE"), "0");
  EXPECT_EQ(Coluna(venda, "SDA_SERIE"), "1");
  EXPECT_EQ(Coluna(venda, "SDA_FORMAEMISSAO"), "1");
  auto dinheiro = [&](const std::string& c) {
    return Dinheiro("select " + c + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  };
  EXPECT_EQ(dinheiro("SDA_VRTOTALNF"), platform::rtl::Currency(29));
  EXPECT_EQ(dinheiro("SDA_VRBASECALC"), platform::rtl::Currency(29));
  EXPECT_EQ(dinheiro("SDA_VRICMS"), platform::rtl::Currency::FromRaw(52200));
  EXPECT_EQ(Valor("select count(*) from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda) +
                  " and SDA_DATAEMISSAONF = '" + platform::rtl::FormatDateTime("yyyy-mm-dd", cfe.ide.dEmi()) + "'"),
            "1");
  EXPECT_EQ(cfe.Total.vCFe, platform::rtl::Currency(29));
  EXPECT_EQ(cfe.Pagto.vTroco, platform::rtl::Currency(0));

  // Kept as the device signed it, and shown.
  const std::string mes = platform::rtl::FormatDateTime("yyyymm", cfe.ide.dEmi());
  const fs::path kept = fs::path(platform::rtl::ExecFolder(platform::rtl::ParamStr0())) / "Vendas" /
                        sattest::kCNPJEmitente / mes / ("AD" + chave + ".xml");
  ASSERT_TRUE(fs::exists(kept)) << kept;
  EXPECT_EQ(sattest::ErroAssinatura(testsupport::ReadFile(kept), ambiente_->Raiz()), "");
  EXPECT_EQ(checkout::ControlesSAT.mRecebido->Text(), testsupport::ReadFile(kept));

  // The extract: its key and its QR code, read from the paper.
  const std::vector<std::string> codigos = CodigosImpressos("extrato-cfe");
  ASSERT_FALSE(codigos.empty());
  bool qr = false;
  for (const std::string& c : codigos) qr = qr || c.rfind(chave + "|", 0) == 0;
  EXPECT_TRUE(qr) << testing::PrintToString(codigos);
  EXPECT_EQ(duplicatas_, 0);

  // Issued once: a second issue sends nothing.
  EXPECT_FALSE(EmiteCFe());
  EXPECT_EQ(Linha(), "CFe já Enviado ao Fisco. Núm. Doc: " + std::to_string(cfe.ide.nCFe));
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);
}

// What the device answers but an issued sale leaves the sale pending, nothing printed; the next
// issue asks the device about the session first and issues exactly one CF-e.
TEST_F(EmiteCFeTest, AnswersThatAreNoIssueLeaveTheSalePendingAndTheNextIssueSendsOnce) {
  struct Caso {
    const char* controle;
    bool novaSessao;  // the device used the session without issuing
  } casos[] = {{"erro 1999", true}, {"ocupada", true}, {"codigo 06099", true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.controle);
    const int antes = ambiente_->VendasEmitidas();
    const int venda = VendaPaga();
    const std::string sessao = Coluna(venda, "SDA_NUMEROSESSAO");
    ambiente_->Controle({c.controle});
    EXPECT_FALSE(EmiteCFe());
    EXPECT_NE(Sat().Resposta().codigoDeRetorno(), 6000);
    EXPECT_FALSE(Sat().Resposta().mensagemRetorno().empty());
    EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "1");
    EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), "");
    EXPECT_EQ(ambiente_->VendasEmitidas(), antes);
    EXPECT_EQ(Impresso(), "");

    ambiente_->Controle({});
    ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
    EXPECT_EQ(ambiente_->VendasEmitidas(), antes + 1);
    EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
    EXPECT_EQ(Coluna(venda, "SDA_NUMEROSESSAO") != sessao, c.novaSessao);
    fs::remove(ambiente_->Raiz() / "impressora.prn");
  }
}

// The device issued, but its answer was lost, or came back unreadable: recovered through the session.
TEST_F(EmiteCFeTest, AnIssueWhoseAnswerWasLostOrUnreadableIsRecoveredNotSentAgain) {
  const int perdida = VendaPaga();
  ambiente_->Controle({"perdida"});
  ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
  EXPECT_EQ(Coluna(perdida, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);

  const int malformada = VendaPaga();
  const std::string sessao = Coluna(malformada, "SDA_NUMEROSESSAO");
  ambiente_->Controle({"malformada"});
  EXPECT_THROW(EmiteCFe(), std::exception);
  EXPECT_EQ(Coluna(malformada, "SIT_CODIGO"), "1");
  EXPECT_EQ(ambiente_->VendasEmitidas(), 2);
  ambiente_->Controle({});
  ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
  EXPECT_EQ(ambiente_->VendasEmitidas(), 2);
  EXPECT_EQ(Coluna(malformada, "SDA_NUMEROSESSAO"), sessao);
  EXPECT_EQ(Coluna(malformada, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
  EXPECT_NE(Coluna(malformada, "SDA_CHAVE"), Coluna(perdida, "SDA_CHAVE"));
}

// The sale row refuses the write after the device issued: not printed, the result False; the next
// issue records the CF-e the device holds.
TEST_F(EmiteCFeTest, ARowThatCannotBeWrittenIsRecordedAtTheNextIssue) {
  const int venda = VendaPaga();
  Executa("create trigger TR_TESTE_RECUSA for SAIDAS_APOIO before update as begin "
          "if (new.SIT_CODIGO = 2 and new.SDA_NUMERO = " + std::to_string(venda) +
          ") then new.CLI_CODIGO = null; end");
  EXPECT_FALSE(EmiteCFe());
  const std::string chave = Sat().CFe().infCFe.ID;
  EXPECT_EQ(Linha(), "CFe emitido, mas a venda não foi gravada: emita novamente para registrar");
  EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(Impresso(), "");
  Executa("drop trigger TR_TESTE_RECUSA");

  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);
  EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), chave);
  EXPECT_FALSE(Impresso().empty());
}

TEST_F(EmiteCFeTest, TheDuplicateFollowsTheCreditSaleProfiles) {
  struct Caso {
    int cliente;
    const char* perfil100;
    const char* perfil103;
    int duplicatas;
  } casos[] = {{2, "S", "N", 1}, {2, "S", "S", 0}, {2, "N", "N", 0}, {1, "S", "N", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.cliente) + c.perfil100 + c.perfil103);
    a_->loj_perfil100 = c.perfil100;
    a_->loj_perfil103 = c.perfil103;
    duplicatas_ = 0;
    VendaPaga(c.cliente);
    ASSERT_TRUE(EmiteCFe()) << Sat().RespostaComando();
    EXPECT_EQ(duplicatas_, c.duplicatas);
  }
}

}  // namespace
}  // namespace checkouttest

namespace checkouttest {
namespace {

using checkout::EmiteViaIntegrador;

class EmiteViaIntegradorTest : public CFeTeste {
 protected:
  void TearDown() override {
    foundation::TfPrincipal::Rede = nullptr;
    CFeTeste::TearDown();
  }
  int VendaPaga() {
    const int venda = Venda({{.qtde = "2", .total = "20"}});
    Executa("update SAIDAS_APOIO set SDA_NUMEROSESSAO = " + std::to_string(2000 + venda) + " where SDA_NUMERO = " +
            std::to_string(venda));
    Pagamento(venda, 1, "20");
    return venda;
  }
  std::string Coluna(int venda, const std::string& coluna) {
    return Valor("select " + coluna + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  }
  std::string Rodape() { return tela_->sbMensagensRodape->PanelText(1); }
};

// Operational, the MF-e issues the sale: the answer's message on the footer and the operator line.
TEST_F(EmiteViaIntegradorTest, AnOperationalMFeIssuesTheSale) {
  PreparaMFe();
  const int venda = VendaPaga();
  ASSERT_TRUE(EmiteViaIntegrador("MFE")) << Sat().RespostaComando();
  EXPECT_TRUE(a_->lResposta);
  EXPECT_EQ(MetodosIntegrador(), (std::vector<std::string>{"ConsultarStatusOperacionalMFE", "EnviarDadosVenda"}));
  EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
  EXPECT_EQ(sattest::ErroAssinatura(Sat().CFe().AsXMLString(), ambiente_->Raiz()), "");
  const std::string mensagem = Sat().Resposta().mensagemRetorno();
  EXPECT_FALSE(mensagem.empty());
  EXPECT_EQ(Linha(), mensagem);
  EXPECT_EQ(Rodape(), mensagem);
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);
}

TEST_F(EmiteViaIntegradorTest, AnMFeNotOperationalIsToldAndNothingIsSent) {
  PreparaMFe();
  const int venda = VendaPaga();
  ambiente_->Controle({"codigo 10001"});
  EXPECT_FALSE(EmiteViaIntegrador("MFE"));
  EXPECT_FALSE(a_->lResposta);
  EXPECT_EQ(MetodosIntegrador(), (std::vector<std::string>{"ConsultarStatusOperacionalMFE"}));
  EXPECT_EQ(Sat().Resposta().codigoDeRetorno(), 10001);
  EXPECT_EQ(Linha(), Sat().Resposta().mensagemRetorno());
  EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(ambiente_->VendasEmitidas(), 0);
}

// The MF-e took the sale and its answer never came: told as a problem; the next issue finds the CF-e
// under the sale's session and records it without sending the sale again.
TEST_F(EmiteViaIntegradorTest, ASaleWhoseAnswerNeverCameIsRecoveredThroughItsSession) {
  PreparaMFe({"--perder", "EnviarDadosVenda"}, 2);
  const int venda = VendaPaga();
  const std::string sessao = Coluna(venda, "SDA_NUMEROSESSAO");
  EXPECT_FALSE(EmiteViaIntegrador("MFE"));
  EXPECT_EQ(Linha().rfind("Problemas com SAT/MFE. Mensagem MFE/SAT: ", 0), 0u) << Linha();
  EXPECT_NE(Linha().find(". Mensagem originalSem Resposta do Integrador"), std::string::npos) << Linha();
  EXPECT_EQ(Rodape(), "Problemas com SAT/MFE. Verifique");
  EXPECT_EQ(Coluna(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);
  MetodosIntegrador();

  ASSERT_TRUE(EmiteViaIntegrador("MFE")) << Sat().RespostaComando();
  EXPECT_EQ(MetodosIntegrador(), (std::vector<std::string>{"ConsultarStatusOperacionalMFE", "ConsultarNumeroSessao"}));
  EXPECT_EQ(ambiente_->VendasEmitidas(), 1);
  EXPECT_EQ(Coluna(venda, "SDA_NUMEROSESSAO"), sessao);
  EXPECT_EQ(Coluna(venda, "SDA_CHAVE"), Sat().CFe().infCFe.ID);
}

// An NFC-e terminal's issue that fails on a sale whose key is already stored: the document exists.
TEST_F(EmiteViaIntegradorTest, AnNFCeWhoseKeyIsStoredCountsAsIssuedAlthoughTheCallFailed) {
  testsupport::FakeNetwork rede;
  rede.connected = false;
  foundation::TfPrincipal::Rede = &rede;
  uf::sEmissor = "NFCE";
  uf::sIntegradorNfce = "S";
  const int venda = VendaPaga();
  Executa("update SAIDAS_APOIO set SDA_CHAVE = '" + std::string(44, '3') + "' where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
  a_->lResposta = false;
  EXPECT_FALSE(EmiteViaIntegrador("NFCE"));
  EXPECT_TRUE(a_->lResposta);
  EXPECT_EQ(Rodape(), "Resposta: " + checkout::UltimaMensagemFiscal);

  a_->lResposta = true;
  EXPECT_FALSE(EmiteViaIntegrador("SAT"));
  EXPECT_TRUE(a_->lResposta);
  EXPECT_EQ(ambiente_->VendasEmitidas(), 0);
}

// The start drops the send and cancellation marks of sales that hold their outcome under the marked
// session, and keeps every other line, each file replaced whole.
TEST_F(EmiteCFeTest, TheStartDropsTheMarksOfSalesThatHoldTheirOutcome) {
  struct Caso {
    const char* nome;
    int situacao, sessao, sessaoCanc;
    bool ficaEnvio, ficaCancelamento;  // the sale's send mark and cancellation mark of session 700 stay
  } casos[] = {
      {"pending under the marked session", 1, 700, 0, true, true},
      {"issued under the marked session", 2, 700, 0, false, true},
      {"issued under another session", 2, 701, 0, true, true},
      {"cancelled while pending", 3, 700, 0, false, true},
      {"cancellation recorded under the marked session", 3, 700, 700, false, false},
      {"cancellation recorded under another session", 3, 700, 702, false, true},
  };
  std::string envio, cancelamento, ficamEnvio, ficamCancelamento;
  for (const Caso& c : casos) {
    const int venda = Venda({{}});
    Executa("update SAIDAS_APOIO set SIT_CODIGO = " + std::to_string(c.situacao) + ", SDA_NUMEROSESSAO = " +
            std::to_string(c.sessao) + ", SDA_NUMEROSESSAOCANC = " + (c.sessaoCanc ? std::to_string(c.sessaoCanc) : "NULL") +
            " where SDA_NUMERO = " + std::to_string(venda));
    const std::string linha = std::to_string(venda) + " 700\n";
    envio += linha;
    cancelamento += linha;
    if (c.ficaEnvio) ficamEnvio += linha;
    if (c.ficaCancelamento) ficamCancelamento += linha;
  }
  // A sale this database does not hold, and a line that names none, are kept as they are.
  for (const std::string& outra : {std::string("999999 700\n"), std::string("nada\n")}) {
    envio += outra;
    cancelamento += outra;
    ficamEnvio += outra;
    ficamCancelamento += outra;
  }
  testsupport::WriteFile(checkout::ArquivoEnvioCFe(), envio);
  testsupport::WriteFile(checkout::ArquivoCancelamentoCFe(), cancelamento);
  struct stat antes {};
  ASSERT_EQ(::stat(checkout::ArquivoEnvioCFe().c_str(), &antes), 0);

  ASSERT_TRUE(tela_->Ganchos.PendenciasAoIniciar);
  tela_->Ganchos.PendenciasAoIniciar();
  EXPECT_EQ(testsupport::ReadFile(checkout::ArquivoEnvioCFe()), ficamEnvio);
  EXPECT_EQ(testsupport::ReadFile(checkout::ArquivoCancelamentoCFe()), ficamCancelamento);
  // Replaced by a new file renamed over it, nothing left beside it.
  struct stat depois {};
  ASSERT_EQ(::stat(checkout::ArquivoEnvioCFe().c_str(), &depois), 0);
  EXPECT_NE(depois.st_ino, antes.st_ino);
  int arquivos = 0;
  for (const auto& e : fs::directory_iterator(fs::path(checkout::ArquivoEnvioCFe()).parent_path()))
    arquivos += e.path().filename().string().rfind("CFe", 0) == 0;
  EXPECT_EQ(arquivos, 2);

  // Nothing more to drop: the files stay as they are.
  tela_->Ganchos.PendenciasAoIniciar();
  struct stat denovo {};
  ASSERT_EQ(::stat(checkout::ArquivoEnvioCFe().c_str(), &denovo), 0);
  EXPECT_EQ(denovo.st_ino, depois.st_ino);
  EXPECT_EQ(testsupport::ReadFile(checkout::ArquivoCancelamentoCFe()), ficamCancelamento);
}

}  // namespace
}  // namespace checkouttest
