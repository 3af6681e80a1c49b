// Cancelling a sale after the fact on the demo store's database: 02* of an issued NFC-e through the
// loopback authority's cancellation event (stock back, receivables cancelled, the cancelled DANFE on
// the receipt printer), the answers that do and do not cancel, the refusals that send nothing, a
// stock procedure that fails once after the authority accepted (recorded, told, completed by the next
// 02*); 30* of pending sales, asking the authority first about a key sent before.
#include <gtest/gtest.h>

#include "checkout/CancelaDocumento.h"
#include "checkout/EmiteNFCe.h"
#include "checkout/PosVenda.h"
#include "foundation/TFCaixaMensagem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/EstadoVenda.h"
#include "tests/checkout/NFCeTeste.h"

namespace checkouttest {
namespace {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using rtl::Currency;
using tools::sefazpeer::NFeOutcome;

constexpr const char* kJustificativa = "Cliente desistiu da compra no caixa";

class CancelaDocumentoTest : public NFCeTeste {
 protected:
  static void SetUpTestSuite() {
    NFCeTeste::SetUpTestSuite();
    checkout::InstalaPosVenda(*tela_);
  }
  void SetUp() override {
    NFCeTeste::SetUp();
    a_->loj_perfil103 = "N";
    uf::sBiometria = "NAO";
  }

  // A sale of one item of 10,00 paid in cash, numbered, with an open receivable of its customer.
  int VendaPaga(int numeroNF) {
    const int venda = Venda({{}}, 1, numeroNF);
    PagaEmDinheiro(venda);
    Executa("insert into CONTASRECEBER (REC_NUMERO, SDA_NUMERO, CLI_CODIGO, LOJ_CODIGO, REC_SITUACAO, REC_VALOR, "
            "REC_VALORPAGO) select coalesce(max(REC_NUMERO), 0) + 1, " +
            std::to_string(venda) + ", 1, 1, 'A', 10, 10 from CONTASRECEBER");
    return venda;
  }
  // The same sale issued and authorised, reopened as the sale in hand.
  int Emitida(int numeroNF) {
    const int venda = VendaPaga(numeroNF);
    EXPECT_TRUE(checkout::EmiteNFCe("N")) << checkout::UltimaMensagemFiscal;
    Abre(venda);
    std::filesystem::remove(raiz_->Path() / "impressora.prn");
    return venda;
  }
  // The supervisor's release, the justification and the confirmation of a 02* that goes to the authority.
  static void RespondeCancelamento(const char* justificativa = kJustificativa) {
    RespondeSenha("1");
    RespondeEntrada(justificativa);
    RespondeDialogo(mrYes);
  }
  // Answers the next message box, keeping its text.
  static void GuardaMensagem(std::string& texto) {
    test::AnswerNextModal([&texto](TForm& f) {
      auto& caixa = dynamic_cast<foundation::TFCaixaMensagem&>(f);
      texto = caixa.LTexto->Caption();
      caixa.btnOk->Click();
    });
  }
};

TEST_F(CancelaDocumentoTest, AnNFCeCancelledAtTheAuthorityReturnsStockAndReceivablesAndPrintsTheCancelledDanfe) {
  const int venda = Emitida(601);
  const std::string chave = Campo(venda, "SDA_CHAVE");
  const Currency estoque = Estoque();
  ASSERT_EQ(Receber(venda), 1);

  RespondeCancelamento();
  checkout::CancelaDocumento();

  EXPECT_EQ(eventos_->EventosRegistrados(), 1);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
  EXPECT_FALSE(Campo(venda, "SDA_DATACANC").empty());
  EXPECT_EQ(Campo(venda, "SDA_CHAVE"), chave);
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 0);
  EXPECT_EQ(Linha(), "Documento Cancelado com sucesso");
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "Cancelamento Autorizado.");
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SIT_CODIGO").AsInteger(), 3);
  // The cancelled DANFE: the event with its justification, on the printer's file.
  const std::string impresso = Impresso();
  EXPECT_NE(impresso.find("EVENTO"), std::string::npos);
  EXPECT_NE(impresso.find("JUSTIFICATIVA"), std::string::npos);
  EXPECT_NE(impresso.find(kJustificativa), std::string::npos);
}

// The sale's species decides: an NFC-e of a SAT terminal is cancelled at the authority.
TEST_F(CancelaDocumentoTest, AnNFCeOfASatTerminalIsCancelledAtTheAuthority) {
  const int venda = Emitida(605);
  uf::sEmissor = "SAT";
  RespondeCancelamento();
  checkout::CancelaDocumento();
  uf::sEmissor = "NFCE";
  EXPECT_EQ(eventos_->EventosRegistrados(), 1);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "2");
  EXPECT_EQ(Linha(), "Documento Cancelado com sucesso");
}

TEST_F(CancelaDocumentoTest, OnlyRegisteredCancellationsCancelTheSale) {
  struct Caso {
    int cStat;
    const char* motivo;
    bool cancela;
  };
  const Caso casos[] = {
      {155, "Cancelamento homologado fora de prazo", true},
      {136, "Evento registrado, mas não vinculado a NF-e", false},
      {501, "Rejeição: Prazo de cancelamento superior ao previsto na Legislação", false},
      {218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ", false},
  };
  int numero = 610;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cStat);
    const int venda = Emitida(++numero);
    const Currency estoque = Estoque();
    eventos_->ForcarEvento(Campo(venda, "SDA_CHAVE"), c.cStat, c.motivo);
    RespondeCancelamento();
    checkout::CancelaDocumento();
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), c.cancela ? "3" : "2");
    EXPECT_EQ(Campo(venda, "CSD_CODIGO"), c.cancela ? "2" : "0");
    EXPECT_EQ(Estoque(), c.cancela ? estoque + Currency(1) : estoque);
    EXPECT_EQ(Receber(venda), c.cancela ? 0 : 1);
    EXPECT_EQ(Impresso().empty(), !c.cancela);
    if (!c.cancela) {
      EXPECT_EQ(Linha(), "Documento Não Cancelado.");
      EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), std::to_string(c.cStat) + "-" + c.motivo);
    }
    std::filesystem::remove(raiz_->Path() / "impressora.prn");
  }
}

// The authority registered the cancellation but its answer was lost: the document is asked about,
// and the sale is cancelled, its stock returned and its receivables cancelled exactly once, by the
// 02* that lost the answer when the consult already tells, else by the retry answered 573.
TEST_F(CancelaDocumentoTest, ACancellationWhoseAnswerWasLostIsRecordedOnceFromTheConsult) {
  for (const bool consultaAtrasada : {false, true}) {
    SCOPED_TRACE(consultaAtrasada ? "the consult tells only at the retry" : "the consult tells at once");
    const int venda = Emitida(consultaAtrasada ? 701 : 700);
    const std::string chave = Campo(venda, "SDA_CHAVE");
    const Currency estoque = Estoque();
    const int registrados = eventos_->EventosRegistrados();
    ASSERT_EQ(Receber(venda), 1);
    eventos_->PerderRespostas(1);
    // A consult that does not yet know of the registration (the authority's own delay).
    if (consultaAtrasada) eventos_->AoCancelar = nullptr;
    RespondeCancelamento();
    checkout::CancelaDocumento();
    EXPECT_EQ(eventos_->EventosRegistrados(), registrados + 1);
    if (consultaAtrasada) {
      EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
      EXPECT_EQ(Linha(), "Documento Não Cancelado.");
      EXPECT_EQ(Estoque(), estoque);
      cenarios_->Cancel(chave);
      RespondeCancelamento();
      checkout::CancelaDocumento();
      eventos_->AoCancelar = [c = cenarios_](const std::string& k) { c->Cancel(k); };
    }
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
    EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "2");
    EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
    EXPECT_EQ(Estoque(), estoque + Currency(1));
    EXPECT_EQ(Receber(venda), 0);
    EXPECT_EQ(Linha(), "Documento Cancelado com sucesso");
    EXPECT_EQ(eventos_->EventosRegistrados(), registrados + 1);
    // A further 02* changes nothing.
    checkout::CancelaDocumento();
    EXPECT_EQ(Linha(), "DOCUMENTO já está cancelado");
    EXPECT_EQ(Estoque(), estoque + Currency(1));
  }
}

// 573 and 218 say the cancellation may already be there: the consult decides.
TEST_F(CancelaDocumentoTest, ADuplicateOrAlreadyCancelledAnswerCancelsOnlyWhenTheConsultSaysCancelled) {
  int numero = 710;
  for (const int cStat : {573, 218}) {
    for (const bool cancelada : {true, false}) {
      SCOPED_TRACE(std::to_string(cStat) + (cancelada ? " cancelled" : " not cancelled"));
      const int venda = Emitida(++numero);
      const Currency estoque = Estoque();
      const std::string chave = Campo(venda, "SDA_CHAVE");
      if (cancelada) cenarios_->Cancel(chave);
      eventos_->ForcarEvento(chave, cStat, "Rejeição");
      RespondeCancelamento();
      checkout::CancelaDocumento();
      EXPECT_EQ(Campo(venda, "SIT_CODIGO"), cancelada ? "3" : "2");
      EXPECT_EQ(Estoque(), cancelada ? estoque + Currency(1) : estoque);
      EXPECT_EQ(Receber(venda), cancelada ? 0 : 1);
      std::filesystem::remove(raiz_->Path() / "impressora.prn");
    }
  }
}

TEST_F(CancelaDocumentoTest, RefusalsBeforeTheAuthorityChangeAndSendNothing) {
  const int venda = Emitida(620);
  const Currency estoque = Estoque();
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    const char* linha;
  };
  const Caso casos[] = {
      {"supervisor refuses", [] { RespondeSenha(""); }, "Operação Cancelada"},
      {"justification abandoned",
       [] {
         RespondeSenha("1");
         RespondeEntrada(nullptr);
       },
       nullptr},
      {"confirmation refused",
       [] {
         RespondeSenha("1");
         RespondeEntrada(kJustificativa);
         RespondeDialogo(mrNo);
       },
       nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Abre(venda);
    tela_->LbMensagens->SetCaption("");
    c.prepara();
    checkout::CancelaDocumento();
    EXPECT_EQ(test::PendingAnswers(), 0);
    if (c.linha != nullptr) {
      EXPECT_EQ(Linha(), c.linha);
    }
  }
  EXPECT_EQ(eventos_->Pedidos(), 0);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Estoque(), estoque);
  EXPECT_EQ(Receber(venda), 1);
}

TEST_F(CancelaDocumentoTest, SalesThatCannotBeCancelledAreRefusedBeforeTheSupervisorIsAsked) {
  struct Caso {
    const char* nome;
    std::string atualiza;  // SQL set list for the sale, empty for none
    const char* linha;
  };
  const Caso casos[] = {
      {"pending", "SIT_CODIGO = 1", "DOCUMENTO está pendente"},
      {"cancelled", "SIT_CODIGO = 3, CSD_CODIGO = 2", "DOCUMENTO já está cancelado"},
      {"no key", "SIT_CODIGO = 2, SDA_CHAVE = NULL", "DOCUMENTO ainda não foi enviado para SEFAZ"},
      {"no number", "SIT_CODIGO = 2, SDA_CHAVE = '" + std::string(44, '1') + "', SDA_NUMERONF = NULL",
       "DOCUMENTO ainda não foi enviado para SEFAZ"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int venda = VendaPaga(630);
    Executa("update SAIDAS_APOIO set " + c.atualiza + " where SDA_NUMERO = " + std::to_string(venda));
    Abre(venda);
    checkout::CancelaDocumento();
    EXPECT_EQ(Linha(), c.linha);
  }
  v_->cdsSaia.Close();
  checkout::CancelaDocumento();
  EXPECT_EQ(Linha(), "Nenhum DOCUMENTO selecionado");
  EXPECT_EQ(eventos_->Pedidos(), 0);
}

TEST_F(CancelaDocumentoTest, TheJustificationStartsEmptyAndNeedsFifteenToTwoHundredFiftyFiveCharacters) {
  struct Caso {
    std::string texto;
    bool valida;
  };
  const Caso casos[] = {{std::string(14, 'a'), false},
                        {std::string(15, 'a'), true},
                        {"  " + std::string(14, 'a') + "  ", false},
                        {std::string(255, 'a'), true},
                        {std::string(256, 'a'), false},
                        // Characters, not bytes: 15 accented letters are 30 bytes.
                        {"ããããããããããããããã", true},
                        {"", false}};
  for (const Caso& c : casos) EXPECT_EQ(checkout::JustificativaValida(c.texto), c.valida) << c.texto;

  // A short text is asked again (the box keeps it); what is sent is the trimmed text.
  const int venda = Emitida(640);
  std::string preset = "?", segunda;
  RespondeSenha("1");
  test::AnswerNextModal([&preset](TForm& f) {
    preset = test::Find<TEdit>(f, "Value").Text();
    test::Find<TEdit>(f, "Value").SetText("curta demais");
    test::Find<TButton>(f, "OK").Click();
  });
  test::AnswerNextModal([&segunda](TForm& f) {
    segunda = test::Find<TEdit>(f, "Value").Text();
    test::Find<TEdit>(f, "Value").SetText(std::string("  ") + kJustificativa + "  ");
    test::Find<TButton>(f, "OK").Click();
  });
  RespondeDialogo(mrYes);
  checkout::CancelaDocumento();
  EXPECT_EQ(preset, "");
  EXPECT_EQ(segunda, "curta demais");
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Componente().EventoNFe().Evento.Items(0)->InfEvento.detEvento.xJust, kJustificativa);
}

TEST_F(CancelaDocumentoTest, AStockFailureAfterTheAuthorityAcceptedKeepsTheCancellationAndTheNext02Completes) {
  Executa("recreate table TESTE_FALHA_ESTOQUE (N integer)");
  Executa("create exception E_TESTE_ESTOQUE 'estoque bloqueado pelo teste'");
  Executa("create or alter trigger TESTE_FALHA_ESTOQUE_BU for ESTOQUE before update as begin "
          "if (exists(select 1 from TESTE_FALHA_ESTOQUE)) then exception E_TESTE_ESTOQUE; end");
  const int venda = Emitida(650);
  Executa("insert into TESTE_FALHA_ESTOQUE values (1)");
  const Currency estoque = Estoque();

  std::string aviso;
  RespondeCancelamento();
  GuardaMensagem(aviso);
  checkout::CancelaDocumento();

  // Cancelled at the authority and recorded so: never written back as issued.
  EXPECT_EQ(eventos_->EventosRegistrados(), 1);
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "CSD_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "S");
  EXPECT_EQ(Estoque(), estoque);
  EXPECT_EQ(Receber(venda), 1);
  EXPECT_NE(aviso.find("estoque bloqueado pelo teste"), std::string::npos) << aviso;
  EXPECT_NE(aviso.find("02*"), std::string::npos) << aviso;
  EXPECT_NE(Impresso().find("JUSTIFICATIVA"), std::string::npos);

  // The next 02* on that sale, once the stock takes updates again: the supervisor, then the reversal only.
  Executa("delete from TESTE_FALHA_ESTOQUE");
  RespondeSenha("1");
  checkout::CancelaDocumento();
  EXPECT_EQ(eventos_->Pedidos(), 1);
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 0);
  EXPECT_EQ(Linha(), "Estoque e contas a receber estornados");

  // And then it is simply cancelled.
  checkout::CancelaDocumento();
  EXPECT_EQ(Linha(), "DOCUMENTO já está cancelado");
  Executa("drop trigger TESTE_FALHA_ESTOQUE_BU");
}

TEST_F(CancelaDocumentoTest, ASettledReceivableStopsTheReversalUntilItsSettlementIsUndone) {
  const int venda = Emitida(660);
  Executa("update CONTASRECEBER set REC_SITUACAO = 'L' where SDA_NUMERO = " + std::to_string(venda));
  const Currency estoque = Estoque();
  std::string aviso;
  RespondeCancelamento();
  GuardaMensagem(aviso);
  checkout::CancelaDocumento();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "3");
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "S");
  // The stock went back with the receivables: one transaction, undone together.
  EXPECT_EQ(Estoque(), estoque);
  EXPECT_EQ(Receber(venda), 1);
  EXPECT_NE(aviso.find("baixadas"), std::string::npos) << aviso;

  // Profile 103 leaves receivables alone.
  a_->loj_perfil103 = "S";
  RespondeSenha("1");
  checkout::CancelaDocumento();
  EXPECT_EQ(Campo(venda, "SDA_ESTORNOPENDENTE"), "N");
  EXPECT_EQ(Estoque(), estoque + Currency(1));
  EXPECT_EQ(Receber(venda), 1);
}

TEST_F(CancelaDocumentoTest, APendingSaleIsCancelledInTheDatabaseAfterTheAuthorityWasAsked) {
  struct Caso {
    const char* nome;
    int numeroNF;
    NFeOutcome envio;  // the first send of the sale, when it has a number
    bool envia;
    const char* situacao;
    const char* csd;
  };
  NFeOutcome rejeitado;
  rejeitado.lotStat = 225;
  NFeOutcome denegado;
  denegado.cStat = 301;
  const Caso casos[] = {
      {"never numbered", 0, {}, false, "3", "5"},
      {"numbered, never sent", 671, {}, false, "3", "0"},
      {"sent, the lot refused: the authority holds nothing", 672, rejeitado, true, "3", "0"},
      {"sent and denied: its number is used", 673, denegado, true, "3", "4"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int venda = VendaPaga(c.numeroNF);
    if (c.envia) {
      cenarios_->SetDefault(c.envio);
      EXPECT_FALSE(checkout::EmiteNFCe("N"));
      cenarios_->SetDefault({});
      Abre(venda);
      ASSERT_EQ(Campo(venda, "SDA_CHAVE").size(), 44u);
    }
    const Currency estoque = Estoque();
    const int consultas = cenarios_->Consults();
    RespondeSenha("1");
    checkout::CancelaCupomPendente();
    EXPECT_EQ(cenarios_->Consults(), consultas + (c.envia ? 1 : 0));
    EXPECT_EQ(Campo(venda, "SIT_CODIGO"), c.situacao);
    EXPECT_EQ(Campo(venda, "CSD_CODIGO"), c.csd);
    EXPECT_FALSE(Campo(venda, "SDA_DATACANC").empty());
    // A pending sale's stock never went out: nothing comes back.
    EXPECT_EQ(Estoque(), estoque);
    EXPECT_EQ(Receber(venda), 0);
  }
}

TEST_F(CancelaDocumentoTest, APendingSaleTheAuthorityAuthorisedIsRecordedAndLeftTo02) {
  const int venda = Emitida(680);
  const std::string protocolo = Campo(venda, "SDA_PROTOCOLO");
  // The answer was lost: the row still pending with the key sent.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 1, SDA_PROTOCOLO = NULL where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
  const Currency estoque = Estoque();
  RespondeSenha("1");
  checkout::CancelaCupomPendente();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "2");
  EXPECT_EQ(Campo(venda, "SDA_PROTOCOLO"), protocolo);
  // Issued: its stock goes out as for any issued sale.
  EXPECT_EQ(Estoque(), estoque - Currency(1));
  EXPECT_EQ(Receber(venda), 1);
  EXPECT_EQ(Linha(), "NFCe autorizada pela SEFAZ e gravada na venda: para cancelar use 02*");

  checkout::CancelaCupomPendente();
  EXPECT_EQ(Linha(), "DOCUMENTO deve está pendente");
}

TEST_F(CancelaDocumentoTest, APendingSaleWhoseKeyCannotBeAskedAboutIsNotCancelled) {
  const int venda = VendaPaga(690);
  NFeOutcome rejeitado;
  rejeitado.lotStat = 225;
  cenarios_->SetDefault(rejeitado);
  EXPECT_FALSE(checkout::EmiteNFCe("N"));
  Abre(venda);
  // The consult service fails (the next test gets the authority's services back).
  sefaz_->AddService("NFeConsultaProtocolo4", [](const tools::sefazpeer::SoapRequest&) -> std::string {
    throw tools::sefazpeer::SoapFault{500, "Servico indisponivel"};
  });
  RespondeSenha("1");
  checkout::CancelaCupomPendente();
  EXPECT_EQ(Campo(venda, "SIT_CODIGO"), "1");
  EXPECT_EQ(Receber(venda), 1);
  EXPECT_EQ(Linha().rfind("NFCe enviada antes não consultada: ", 0), 0u) << Linha();
}

// The codes on the sale screen: 02* only when the user's till allows selling, 30* whatever the till.
TEST_F(CancelaDocumentoTest, TheCodesRunOnlyWhenTheTillAllowsSelling) {
  auto caixa = [this](platform::rtl::TDateTime abertura) {
    a_->cdsLogin.Edit();
    if (abertura == 0)
      a_->cdsLogin.FieldByName("USU_DTABERT").Clear();
    else
      a_->cdsLogin.FieldByName("USU_DTABERT").SetAsDateTime(abertura);
    a_->cdsLogin.FieldByName("USU_DTFECH").Clear();
    a_->cdsLogin.Post();
  };
  v_->cdsSaia.Close();
  caixa(0);
  Digita("02*");
  EXPECT_NE(Linha(), "Nenhum DOCUMENTO selecionado");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  Digita("30*");
  EXPECT_EQ(Linha(), "Nenhum DOCUMENTO selecionado");

  caixa(uf::dDataServidor);
  Digita("02*");
  EXPECT_EQ(Linha(), "Nenhum DOCUMENTO selecionado");
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
}

}  // namespace
}  // namespace checkouttest
