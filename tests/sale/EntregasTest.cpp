// The deliveries tab and codes on the demo store: new deliveries for the consumer and for a customer, the
// required fields, the states that refuse a change, 71*/72*/75* on another sale, which becomes the sale in
// hand, and the ticket on a file port read back as the printer's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/vcl/Testing.h"
#include "sale/EntregasVenda.h"
#include "tests/foundation/ImpressoraRecibos.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/EscPosDecoder.h"
#include "tests/support/FirebirdDatabase.h"
#include "tests/support/TempDir.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using sale::TAbaEntregas;

// Adds a receipt printer that writes to a file in a temporary folder, so a test can read back what
// was printed. Each test begins on the items tab, which makes NaAba false until something opens
// the deliveries tab.
class EntregasTest : public TelaTeste {
 protected:
  void SetUp() override {
    TelaTeste::SetUp();
    pasta_ = std::make_unique<testsupport::TempDir>();
    testsupport::ImpressoraDeRecibos(*tela_, "FILE:" + Arquivo().string());
    tela_->MostraAbaItens();
  }
  void TearDown() override {
    // The printer is deactivated before its folder goes, since its port is a file in there. The
    // base class closes the sale last.
    tela_->VUDaPosPrinter1->Desativar();
    pasta_.reset();
    TelaTeste::TearDown();
  }

  std::filesystem::path Arquivo() const { return pasta_->Path() / "impressora.prn"; }
  // A file that does not exist reads as empty text, so comparing with "" means that nothing was
  // printed.
  std::string Impresso() const {
    return std::filesystem::exists(Arquivo()) ? testsupport::ReadFile(Arquivo()) : std::string();
  }
  static TAbaEntregas& Aba() { return *sale::AbaEntregas(); }
  static bool NaAba() { return tela_->PageControl1->ActivePage() == tela_->AbaEntregas; }

  // A delivery of sale `venda` written straight to the database.
  static void Entrega(int venda, const char* situacao, const std::string& cliente = "ANA") {
    // The dates are fixed so that the ticket's lines can be compared literally, and the
    // observation holds angle brackets to show that they are printed as plain text. The row
    // bypasses the screen: call Reabre, or type a code that loads the sale, before looking at
    // cdsEnde.
    Executa("insert into ENDENTREGAS_SDA (EES_NUMERO, SDA_NUMERO, EES_DATALANC, EES_HORALANC, LOJ_CODIGO, USU_CODIGO, "
            "EES_SITUACAO, EES_DATAENTREGA, EES_HORAENTREGA, EES_CLIENTE, EES_ENDERECO, EES_BAIRRO, EES_CIDADE, EES_UF, "
            "EES_OBS) values (gen_id(GEN_NUMEROEES, 1), " + std::to_string(venda) +
            ", '2024-03-05', '10:30:00', 1, 1, '" + situacao + "', '2024-03-06', '15:00:00', '" + cliente +
            "', 'RUA DAS FLORES, 10', 'CENTRO', 'FORTALEZA', 'CE', 'PORTAO <AZUL>')");
  }
  // State of the sale's first delivery by number, read from the table and not from the screen. A
  // sale without deliveries gives "", which the tests use as proof of a deletion.
  static std::string Situacao(int venda) {
    return Valor("select first 1 EES_SITUACAO from ENDENTREGAS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                 " order by EES_NUMERO");
  }
  static void Reabre(int venda) { uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }
  static std::string Campo(const char* nome) { return v_->cdsEnde.FieldByName(nome).AsString(); }

  std::unique_ptr<testsupport::TempDir> pasta_;
};

TEST_F(EntregasTest, ANewDeliveryOfTheConsumerTakesTheStoresCityAndIsSaved) {
  int venda = NovaVenda(1);
  Digita("70*");
  EXPECT_TRUE(NaAba());
  TAbaEntregas& aba = Aba();
  // Novo starts the insertion and swaps the buttons: it disables itself and enables Gravar until
  // the row is saved or undone.
  aba.btnNovoEE->Click();
  EXPECT_FALSE(aba.btnNovoEE->Enabled());
  EXPECT_TRUE(aba.btnGravarEE->Enabled());
  EXPECT_TRUE(aba.edtCodigoPreEE->Focused());
  // The four fields are joined by bars, so "|||" means that each of them is blank. A sale of the
  // consumer has no name or address to copy, whereas city and state still come from the store.
  EXPECT_EQ(Campo("EES_CLIENTE") + "|" + Campo("EES_ENDERECO") + "|" + Campo("EES_BAIRRO") + "|" + Campo("EES_FONE"),
            "|||");
  EXPECT_EQ(Campo("EES_CIDADE") + "/" + Campo("EES_UF") + "/" + Campo("EES_SITUACAO") + "/" + Campo("LOJ_CODIGO") + "/" +
                Campo("USU_CODIGO"),
            "Fortaleza/CE/P/1/1");
  EXPECT_EQ(v_->cdsEnde.FieldByName("EES_DATAENTREGA").AsDateTime(), uf::dDataServidor);

  // A state typed outside P, C and F turns back into P at the next key.
  aba.edtSituacaoEntrega->SetFocus();
  // Selected first so that the typed letter replaces the P instead of following it. The field
  // shows the X until the next key is handled.
  aba.edtSituacaoEntrega->SelectAll();
  test::TypeText(*tela_, "x");
  EXPECT_EQ(aba.edtSituacaoEntrega->Text(), "X");
  test::PressKey(*tela_, VK_LEFT);
  EXPECT_EQ(aba.edtSituacaoEntrega->Text(), "P");

  // An unknown delivery person is refused; a known one names itself.
  aba.edtCodigoPreEE->SetFocus();
  // The refused save leaves the insertion open, so the wrong code can be replaced and the same row
  // saved afterwards.
  test::TypeText(*tela_, "99");
  aba.btnGravarEE->Click();
  EXPECT_EQ(Linha(), "PRESTADOR não cadastrado");
  aba.edtCodigoPreEE->SelectAll();
  test::TypeText(*tela_, "1");
  aba.edtObsEntregaEE->SetFocus();
  test::TypeText(*tela_, "tocar a campainha");
  std::string pergunta;
  // Queued before the Enter below, because saving brings up the print question. With this answer
  // the row is saved and the printer's file must stay empty.
  RespondeDialogo(7, &pergunta);
  // Enter in the observations saves.
  test::PressKey(*tela_, VK_RETURN);
  EXPECT_EQ(pergunta, "Imprime ? ");
  EXPECT_FALSE(NaAba());
  EXPECT_TRUE(aba.btnNovoEE->Enabled());
  // The customer goes through coalesce because in SQL one null would make the whole joined text
  // null. The "-" in the expected text shows that the name was stored as null.
  EXPECT_EQ(Valor("select PRE_CODIGO || '/' || EES_SITUACAO || '/' || EES_OBS || '/' || coalesce(EES_CLIENTE, '-') || '/' || "
                  "EES_CIDADE from ENDENTREGAS_SDA where SDA_NUMERO = " + std::to_string(venda)),
            "1/P/TOCAR A CAMPAINHA/-/Fortaleza");
  EXPECT_EQ(aba.edtPrestadorEE->Text(), "ENTREGAS");
  EXPECT_EQ(Impresso(), "");
}

TEST_F(EntregasTest, ANewDeliveryOfACustomerTakesTheCustomersAddressAndDesfazerWritesNothing) {
  int venda = NovaVenda(2);
  Digita("70*");
  TAbaEntregas& aba = Aba();
  aba.btnNovoEE->Click();
  EXPECT_EQ(Campo("EES_CLIENTE"), "José de Alencar Ribeiro");
  EXPECT_EQ(Campo("EES_ENDERECO"), "Rua Barão do Rio Branco, 102");
  EXPECT_EQ(Campo("EES_BAIRRO") + "/" + Campo("EES_CIDADE") + "/" + Campo("EES_UF"), "Centro/Fortaleza/CE");
  // Fechar keeps the tab while a row is being edited (its button is disabled meanwhile).
  EXPECT_FALSE(aba.btnFecharEE->Enabled());
  // The handler is called directly, since the point is its own refusal behind the disabled button.
  aba.btnFecharEEClick();
  EXPECT_EQ(Linha(), "Entrega em modo de edição!");
  EXPECT_TRUE(NaAba());
  aba.btnDesfazerEE->Click();
  EXPECT_FALSE(NaAba());
  // Both sides are checked: no row reached the table, and none is left waiting in the dataset.
  EXPECT_EQ(Valor("select count(*) from ENDENTREGAS_SDA where SDA_NUMERO = " + std::to_string(venda)), "0");
  EXPECT_TRUE(v_->cdsEnde.IsEmpty());
}

TEST_F(EntregasTest, GravarWithoutADeliveryDateNamesTheFieldAndWritesNothing) {
  int venda = NovaVenda();
  Digita("70*");
  TAbaEntregas& aba = Aba();
  aba.btnNovoEE->Click();
  // Novo has already filled in the server's date, so it must be cleared to make the required field
  // empty.
  v_->cdsEnde.FieldByName("EES_DATAENTREGA").Clear();
  std::string aviso;
  test::AnswerNextModal([&aviso](TForm& form) {
    aviso = test::Find<TLabel>(form, "Message").Caption();
    test::Find<TButton>(form, "OK").Click();
  });
  aba.btnGravarEE->Click();
  EXPECT_EQ(aviso, "Preencha o campo \" Data Entrega\"");
  EXPECT_TRUE(aba.edtDtEntregaEE->Focused());
  EXPECT_TRUE(aba.btnGravarEE->Enabled());
  // The refusal keeps the insertion open with the focus on the missing date, ready to be
  // corrected.
  EXPECT_EQ(v_->cdsEnde.State(), platform::data::TDataSetState::dsInsert);
  EXPECT_EQ(Valor("select count(*) from ENDENTREGAS_SDA where SDA_NUMERO = " + std::to_string(venda)), "0");
  // Ends the insertion that the refused save left open on the shared dataset.
  aba.btnDesfazerEE->Click();
}

// A delivery state and the one message that both Alterar and Excluir must give for it.
struct CasoRecusa {
  const char* situacao;
  const char* mensagem;
};

TEST_F(EntregasTest, CancelledAndFinishedDeliveriesAreNeitherAlteredNorDeleted) {
  for (const CasoRecusa& caso : {CasoRecusa{"C", "Entrega está Cancelada"}, CasoRecusa{"F", "Entrega já finalizada"}}) {
    SCOPED_TRACE(caso.situacao);
    int venda = NovaVenda();
    Entrega(venda, caso.situacao);
    Reabre(venda);
    TAbaEntregas& aba = Aba();
    aba.btnAlterarEE->Click();
    EXPECT_EQ(Linha(), caso.mensagem);
    // Still browsing, so the refusal came before the row was put into edit.
    EXPECT_EQ(v_->cdsEnde.State(), platform::data::TDataSetState::dsBrowse);
    EXPECT_TRUE(aba.btnNovoEE->Enabled());
    // Both buttons give the same text, so the line is cleared to prove that Excluir wrote its own.
    tela_->LbMensagens->SetCaption("");
    aba.btnExcluirEE->Click();
    EXPECT_EQ(Linha(), caso.mensagem);
    EXPECT_EQ(Situacao(venda), caso.situacao);
  }
  // A pending one is deleted.
  int venda = NovaVenda();
  Entrega(venda, "P");
  Reabre(venda);
  Aba().btnExcluirEE->Click();
  EXPECT_EQ(Linha(), "ENTREGA excluída com sucesso");
  EXPECT_EQ(Situacao(venda), "");
}

// One code typed with a sale's number: the delivery state before it, the message shown and the
// state after it. Without a delivery the state after is "", which is what Situacao returns when it
// finds no row.
struct CasoCodigo {
  const char* codigo;
  const char* antes;  // nullptr: the sale has no delivery
  const char* mensagem;
  const char* depois;
};

TEST_F(EntregasTest, DeliveryCodesChangeTheStateOfAnotherSaleWhichBecomesTheSaleInHand) {
  // The two codes are not symmetrical. 72* still cancels a finished delivery (F becomes C), but
  // 71* does not finish a cancelled one (C stays C).
  for (const CasoCodigo& caso : std::vector<CasoCodigo>{{"71*", "P", "Entrega Finalizada com Sucesso", "F"},
                                                        {"71*", "F", "Entrega já finalizada", "F"},
                                                        {"71*", "C", "Entrega está Cancelada", "C"},
                                                        {"72*", "P", "Entrega Cancelada com Sucesso", "C"},
                                                        {"72*", "F", "Entrega Cancelada com Sucesso", "C"},
                                                        {"72*", "C", "Entrega está Cancelada", "C"},
                                                        {"71*", nullptr, "Entrega não encontrada", ""},
                                                        {"72*", nullptr, "Entrega não encontrada", ""},
                                                        {"75*", nullptr, "Entrega não encontrada", ""}}) {
    SCOPED_TRACE(std::string(caso.codigo) + (caso.antes ? caso.antes : "-"));
    int outra = NovaVenda();
    if (caso.antes != nullptr) Entrega(outra, caso.antes);
    // A second sale takes the place of the first, so `outra` really is another sale when the code
    // is typed.
    NovaVenda();
    tela_->LbMensagens->SetCaption("");
    Digita(caso.codigo + std::to_string(outra));
    EXPECT_EQ(Linha(), caso.mensagem);
    EXPECT_EQ(Situacao(outra), caso.depois);
    // Checked for refused codes too: the typed sale becomes the sale in hand even when its
    // delivery is missing or cannot change.
    EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), outra);
    if (caso.antes != nullptr) {
      EXPECT_EQ(Campo("EES_SITUACAO"), caso.depois);
    }
    EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  }
  // On the sale in hand itself the tab shows the new state.
  int venda = NovaVenda();
  Entrega(venda, "P");
  Reabre(venda);
  Digita("71*" + std::to_string(venda));
  EXPECT_EQ(Campo("EES_SITUACAO"), "F");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);

  // Without a number the codes only reset the input line.
  for (const char* codigo : {"71*", "72*  ", "75*"}) {
    tela_->LbMensagens->SetCaption("");
    Digita(codigo);
    EXPECT_EQ(Linha(), "") << codigo;
    EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  }
}

TEST_F(EntregasTest, TheTicketIsPrintedTwiceWithTheLoggedStoresLines) {
  int outra = NovaVenda();
  // The name contains tags that look like print markup. They must reach the paper letter by
  // letter, as the customer line below expects.
  Entrega(outra, "F", "MARIA <B>DAS</B> DORES");
  NovaVenda();
  // Another store row current in the store table: the ticket keeps the logged store.
  a_->cdsLoja.Open();
  // Posting the appended row leaves the table standing on store 9. A ticket that read the current
  // row would show OUTRA LOJA instead of store 1.
  a_->cdsLoja.Append();
  a_->cdsLoja.FieldByName("LOJ_CODIGO").SetAsInteger(9);
  a_->cdsLoja.FieldByName("LOJ_FANTASIA").SetAsString("OUTRA LOJA");
  a_->cdsLoja.Post();
  Digita("75*" + std::to_string(outra));
  EXPECT_EQ(Linha(), "Impressão Concluída.");
  const testsupport::TPapelImpresso papel =
      testsupport::ImprimirPapelVirtual(Impresso(), 576, "sale", "entrega-duas-vias");
  const testsupport::TEscPosDecodificado& d = papel.decodificado;
  // One full cut per copy.
  EXPECT_EQ(d.cortesTotais, 2);
  std::vector<std::string> textos = d.Textos();
  // Counts the printed lines that equal the whole text, so a wrong blank or a cut line also fails.
  // Each expected line must appear twice, once per copy.
  auto conta = [&textos](const std::string& linha) { return std::count(textos.begin(), textos.end(), linha); };
  EXPECT_EQ(conta("-----------------E N T R E G A------------------"), 2);
  EXPECT_EQ(conta("Loja........: 1 - Mercadinho São João"), 2);
  EXPECT_EQ(conta("Endereço....: Avenida Bezerra de Menezes,1500"), 2);
  EXPECT_EQ(conta("Cidade/UF...: Fortaleza-CE - 8532221100"), 2);
  EXPECT_EQ(conta("Nosso Numero: " + std::to_string(outra)), 2);
  // The inserted 2024-03-05 comes out with the day first.
  EXPECT_EQ(conta("Data Lanç...: 05/03/2024"), 2);
  EXPECT_EQ(conta("Cliente.....: MARIA <B>DAS</B> DORES"), 2);
  EXPECT_EQ(conta("Cidade......: FORTALEZA-CE - "), 2);
  EXPECT_EQ(conta("Dt/Hr.Entreg: 06/03/2024-15:00:00"), 2);
  EXPECT_EQ(conta("Observações.: PORTAO <AZUL>"), 2);
  EXPECT_EQ(conta("Ass do Cliente ---------------------------------"), 2);
  // The printed sale is the sale in hand.
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), outra);
  a_->cdsLoja.Close();
}

TEST_F(EntregasTest, APrinterFailureIsToldAndNothingIsSaidPrinted) {
  int venda = NovaVenda();
  Entrega(venda, "P");
  // The folder is never created, so the printer's file cannot be opened.
  tela_->cbxPorta->SetText("FILE:" + (pasta_->Path() / "nao-existe" / "x.prn").string());
  Digita("75*" + std::to_string(venda));
  // Only the start of the message is compared, as the rest depends on the error. rfind with
  // position 0 returns 0 exactly when the text begins with it.
  EXPECT_EQ(Linha().rfind("Entrega não impressa: ", 0), 0u) << Linha();
  EXPECT_NE(tela_->sbMensagensRodape->PanelText(1).find("nao-existe"), std::string::npos);
  // A terminal for sale only prints nothing.
  tela_->cbxPorta->SetText("FILE:" + Arquivo().string());
  a_->loj_perfil103 = "S";
  Digita("75*" + std::to_string(venda));
  EXPECT_EQ(Linha(), "PDV configurado somente para venda. verifique o perfil 103");
  EXPECT_EQ(Impresso(), "");
}

TEST_F(EntregasTest, Code70OpensTheTabOnlyForAnOpenOrIssuedSaleOfATerminalThatIsNotForSaleOnly) {
  // SetUp leaves no sale open, and without one the code must not open the tab.
  Digita("70*");
  EXPECT_FALSE(NaAba());
  int venda = NovaVenda();
  a_->loj_perfil103 = "S";
  Digita("70*");
  EXPECT_EQ(Linha(), "PDV configurado somente para venda");
  EXPECT_FALSE(NaAba());
  a_->loj_perfil103 = "N";
  // Written to the table and then reopened, because the code judges the sale in hand. State 3 is
  // refused as cancelled, and state 2 opens the tab in the last step.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 3 where SDA_NUMERO = " + std::to_string(venda));
  Reabre(venda);
  Digita("70*");
  EXPECT_EQ(Linha(), "Cupom está Cancelado");
  EXPECT_FALSE(NaAba());
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(venda));
  Reabre(venda);
  Digita("70*");
  EXPECT_TRUE(NaAba());
}

}  // namespace
}  // namespace saletest
