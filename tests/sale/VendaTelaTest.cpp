// The sale screen on the demo store: opening a sale by Insert and by the first item, the item texts
// with their prefixes, the operation codes and keys of the sale screen, the scale, and the search of the
// operator's pending sale; rows and totals read back from the database.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

#include "foundation/TFCaixaMensagem.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "sale/AberturaVenda.h"
#include "sale/ApoioVenda.h"
#include "sale/BalancaVenda.h"
#include "sale/EstadoVenda.h"
#include "sale/OperacoesVenda.h"
#include "sale/PesquisaVendas.h"
#include "sale/TfAbreCab.h"
#include "sale/TfTelaMsn.h"
#include "tests/sale/TelaTeste.h"
#include "tests/support/BalancaPty.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using rtl::Currency;

// Turns an expected value written with a decimal point into Currency, so amounts are compared as
// exact decimals. std::stod throws on an empty text, so callers must not pass one.
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

// Adds answers for the identification and warning screens, and short readers that go to the
// database, so a test can compare the screen with what was really written.
class VendaTelaTest : public TelaTeste {
 protected:
  // Answers the identification screen: the code field, then (when given) the name field.
  static void RespondeIdentificacao(const std::string& codigo, const char* nome = nullptr, std::string* aviso = nullptr) {
    // The handler takes one of two ways. With aviso set it keeps the refusal text and leaves the
    // screen; otherwise it goes on to the name field. The pointers are kept as they are, so nome
    // and aviso must outlive the screen; the calls pass literals and locals.
    test::AnswerNextModal([codigo, nome, aviso](TForm& form) {
      auto& cab = dynamic_cast<sale::TfAbreCab&>(form);
      EXPECT_EQ(cab.lblCaixa->Caption(), foundation::dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
      cab.edtCodigo->SetText(codigo);
      Word enter = VK_RETURN;
      cab.edtCodigoKeyDown(enter);
      if (aviso != nullptr) {
        *aviso = cab.lbMensagem->Caption();
        // A refused document leaves the screen open, and "000" is the code that aborts it, so the
        // modal loop can end.
        cab.edtCodigo->SetText("000");
        cab.edtCodigoKeyDown(enter);
        return;
      }
      // Enter on the code can already have closed the screen, as "000" does, and then the name
      // field must be left alone.
      if (cab.ModalResult() == mrNone) {
        if (nome != nullptr) cab.edtNomeCli->SetText(nome);
        cab.edtNomeCliKeyDown(enter);
      }
    });
  }
  static void RespondeAviso(std::string* mensagem, std::string* pessoa) {
    test::AnswerNextModal([mensagem, pessoa](TForm& form) {
      auto& aviso = dynamic_cast<sale::TfTelaMsn&>(form);
      *mensagem = aviso.lbAMensagem->Caption();
      *pessoa = aviso.lbAPessoa->Caption();
      test::PressKey(form, VK_ESCAPE);
      // Makes sure the modal loop ends even when Esc alone did not close the screen; otherwise the
      // test would hang here.
      if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
    });
  }
  // Returns 0 for an empty table, so std::stoi always has a number. Tests compare it before and
  // after an action: the same value means that no sale was created.
  static int UltimaVenda() { return std::stoi(Valor("select coalesce(max(SDA_NUMERO), 0) from SAIDAS_APOIO")); }
  // Reads the row with the highest ISA_ITEM, that is, the last item entered. The column goes into
  // the SQL as text, so an expression such as coalesce(PRK_CODIGO, '') works too.
  static std::string Item(int venda, const std::string& coluna) {
    return Valor("select first 1 " + coluna + " from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                 " order by ISA_ITEM desc");
  }
  // Counts every row of the sale, whatever its ISA_CANCELADO says.
  static int Itens(int venda) {
    return std::stoi(Valor("select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)));
  }
};

TEST_F(VendaTelaTest, InsertOpensAConsumerSale) {
  uf::sEmissor = "NFCE";
  uf::sNumeroTerminal = "2";
  // An empty code with no name opens the sale for the consumer, customer 1.
  RespondeIdentificacao("");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  int venda = UltimaVenda();
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);
  EXPECT_EQ(uf::iRetorno, venda);
  std::string onde = " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  // The columns are joined in one text: customer 1, situation 1, term 0, SDA_ESPECIE 9 for NFCE,
  // CFOP 5102, operation C, terminal 2 as set above, SDA_FORMAEMISSAO 0, and N. A NULL in any of
  // them would make the whole text NULL, so this also proves that each one is filled.
  EXPECT_EQ(Valor("select CLI_CODIGO || '/' || SIT_CODIGO || '/' || SDA_PRAZO || '/' || SDA_ESPECIE || '/' || NAF_CFOP || '/' "
                  "|| SDA_OPERACAO || '/' || TER_CODIGO || '/' || SDA_FORMAEMISSAO || '/' || SDA_SUBTOTALIZOU" + onde),
            "1/1/0/9/5102/C/2/0/N");
  // Read on its own with coalesce, because this column is expected to be NULL and would have wiped
  // out the joined text above.
  EXPECT_EQ(Valor("select coalesce(SDA_CPFCNPJ, '-')" + onde), "-");
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsVenda);
  EXPECT_EQ(sale::ContadorTransacoesTEF, -1);

  // A pending sale on screen: Insert creates nothing.
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Já existe um DAV aberto pendente");
  // No identification answer was queued for the second Insert, so the refusal has to come before
  // that screen.
  EXPECT_EQ(UltimaVenda(), venda);
}

TEST_F(VendaTelaTest, InsertWithTheCpfOfNoCustomerKeepsTheCpfAndName) {
  uf::sEmissor = "SAT";
  // The CPF's check digits are right: the weighted sums 295 and 347 leave 9 and 6 modulo 11, which
  // give 2 and 5. It therefore passes the document check and only fails to match a customer.
  RespondeIdentificacao("52998224725", "MARIA DAS DORES DE TAL");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  int venda = UltimaVenda();
  // The sale stays with customer 1 and carries the typed CPF and name in its own columns.
  // SDA_ESPECIE is 0 under SAT, where the NFCE sale above has 9.
  EXPECT_EQ(Valor("select CLI_CODIGO || '/' || SDA_CPFCNPJ || '/' || SDA_NOMECLI || '/' || SDA_ESPECIE from SAIDAS_APOIO "
                  "where SDA_NUMERO = " + std::to_string(venda)),
            "1/52998224725/MARIA DAS DORES DE TAL/0");
}

TEST_F(VendaTelaTest, TheIdentificationScreenAbortsOnThreeZerosAndRefusesABadDocument) {
  int antes = UltimaVenda();
  RespondeIdentificacao("000");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Operação Abortada!");
  std::string aviso;
  // The last digit is wrong. The first nine digits give a first check digit of 0, then the sum 255
  // leaves 2 modulo 11 and calls for 9, but the text ends in 00.
  RespondeIdentificacao("12345678900", nullptr, &aviso);
  sale::TeclaInsert();
  EXPECT_EQ(aviso, "DOCUMENTO Inválido");
  EXPECT_EQ(Linha(), "Operação Abortada!");
  // Neither the abort nor the refused document may use up a sale number or leave a row behind.
  EXPECT_EQ(UltimaVenda(), antes);
}

TEST_F(VendaTelaTest, ABlockedCustomerByCodeIsReleasedByASupervisorsPassword) {
  // Customer 4 is blocked; picked by its code, the block comes from its row.
  int antes = UltimaVenda();
  RespondeIdentificacao("4");
  // An empty code leaves the supervisor dialog with Esc. It is queued second because the block is
  // checked once the identification screen has closed.
  RespondeSenha("");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "EVENTO BQ ");
  EXPECT_EQ(UltimaVenda(), antes);
  // iPerfil keeps the number of the right that was asked for, here 36, so the test can tell which
  // release was shown.
  EXPECT_EQ(a_->iPerfil, 36);

  RespondeIdentificacao("4");
  RespondeSenha("1");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  std::string venda = std::to_string(UltimaVenda());
  // With the release, the sale is written for customer 4 with SDA_PRAZO 1, where the consumer's
  // sale has 0.
  EXPECT_EQ(Valor("select CLI_CODIGO || '/' || SDA_PRAZO from SAIDAS_APOIO where SDA_NUMERO = " + venda), "4/1");

  // A sale-only terminal opens it without any release.
  v_->cdsSaia.Close();
  // The sale on screen was closed first, because Insert creates nothing while one is pending. No
  // password is queued here, so the identification screen alone must be enough to open the sale.
  a_->loj_perfil103 = "S";
  RespondeIdentificacao("4");
  sale::TeclaInsert();
  EXPECT_GT(UltimaVenda(), std::stoi(venda));
}

TEST_F(VendaTelaTest, OverdueReceivablesAreReleasedByPasswordOrAsked) {
  // Customer 3 owes an instalment launched 45 days ago, due 15 days ago.
  a_->loj_diasvencido = 10;
  int antes = UltimaVenda();
  // The age limit is 10 days here, and the instalment is past it both by its launch 45 days ago
  // and by its 15 days of delay, so a release is asked.
  RespondeIdentificacao("3");
  RespondeSenha("");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Operação não autorizada");
  EXPECT_EQ(UltimaVenda(), antes);
  RespondeIdentificacao("3");
  RespondeSenha("1");
  sale::TeclaInsert();
  EXPECT_EQ(Valor("select CLI_CODIGO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(UltimaVenda())), "3");
  // Below the store's limits nothing is asked; 15 days late reach a limit of 15 days.
  v_->cdsSaia.Close();
  a_->loj_diasvencido = 50;
  // 50 lies above both the 45 days since the launch and the 15 days of delay, so that limit can no
  // longer ask. 16 is one day more than the delay, so this one does not ask either.
  a_->loj_diasliquidacao = 16;
  RespondeIdentificacao("3");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  // The sale just opened is pending, and Insert would stop at it without reaching the check.
  v_->cdsSaia.Close();
  // Equal to the delay: 15 days late against a limit of 15 already asks, so the limit itself
  // counts as overdue.
  a_->loj_diasliquidacao = 15;
  RespondeIdentificacao("3");
  RespondeSenha("");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Operação não autorizada");
}

TEST_F(VendaTelaTest, TheFirstItemOpensASaleForTheConsumer) {
  int antes = UltimaVenda();
  // The quantity is typed before the code because confirming the code is what enters the item.
  tela_->edtQtde->SetText("2");
  Digita("1001");
  int venda = UltimaVenda();
  ASSERT_GT(venda, antes);
  EXPECT_EQ(Item(venda, "PRO_CODIGO"), "1001");
  // 2 units at 3,60 make 7,20, read from the sale's header, so the item has also been added to the
  // total.
  EXPECT_EQ(Dinheiro("select SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), C("7.2"));
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  // The quantity goes back to 1 after an item, so the next scan sells a single unit unless the
  // operator types another quantity.
  EXPECT_EQ(tela_->edtQtde->Text(), "1");
  EXPECT_EQ(Linha(), "2,000  X  ARROZ TIPO 1 1 L");
  EXPECT_TRUE(uf::lItemLancado);
  // The next item goes into the same sale with the next number.
  Digita("1002");
  EXPECT_EQ(UltimaVenda(), venda);
  EXPECT_EQ(Item(venda, "ISA_ITEM"), "2");
}

// A sale just opened is on screen as a reading of it shows it: its row as the database gives it back
// (defaults, the customer's, the city's and the state's columns: a customer without a price table reads
// back without one, whatever the store's profile made of it), its empty details, the same screen.
TEST_F(VendaTelaTest, ANewSaleIsShownAsItsReadingShowsIt) {
  // The customer has no price table while the store's profile is given values for it, so a default
  // that only the screen had filled in would differ from the row read back.
  Executa("update CLIENTES set CLI_PRECO = NULL where CLI_CODIGO = 2");
  a_->loj_perfil126 = "2";
  a_->loj_perfil127 = "3";
  // A snapshot of all that shows a sale: the header's fields, the row counts of its details, the
  // query's parameter, the operator line and the picture of the window.
  struct Estado {
    std::vector<std::string> campos;
    std::vector<int> linhas;  // items, payment lines, card transactions, deliveries, pending changes
    std::string parametro, mensagem;
    QImage tela;
  };
  const auto estado = [] {
    // Lets pending paint events run first; otherwise the picture could still show the previous
    // state.
    Application->ProcessMessages();
    Estado e;
    data::TClientDataSet& saia = v_->cdsSaia;
    // Nested dataset fields are left out, since their rows are counted below. NULL is written as
    // <null>, so it doesn't compare equal to an empty text.
    for (int i = 0; i < saia.FieldCount(); ++i)
      if (saia.Fields(i).DataType() != data::TFieldType::ftDataSet)
        e.campos.push_back(saia.Fields(i).FieldName() + "=" +
                           (saia.Fields(i).IsNull() ? std::string("<null>") : saia.Fields(i).AsString()));
    e.linhas = {v_->cdsItsa.RecordCount(), v_->cdsFisa.RecordCount(), v_->cdsTefs.RecordCount(),
                v_->cdsEnde.RecordCount(), saia.ChangeCount()};
    e.parametro = data::VariantToText(saia.Params().ParamByName("SDA_NUMERO").Value(), data::TFieldType::ftInteger);
    e.mensagem = Linha();
    e.tela = QGuiApplication::primaryScreen()->grabWindow(tela_->Widget()->winId()).toImage();
    return e;
  };
  // Takes the state as the opening left it, reads the same sale again from the database, and
  // compares both. The number must be the newest one, which shows that the screen is on the sale
  // just opened and not on an older one.
  const auto confere = [&](const char* caso, int itens) {
    SCOPED_TRACE(caso);
    const Estado aberta = estado();
    const int venda = v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
    ASSERT_EQ(venda, UltimaVenda());
    EXPECT_EQ(aberta.parametro, std::to_string(venda));
    // The last 0 is the change count: a sale just opened must hold no edits that are still waiting
    // to be written.
    EXPECT_EQ(aberta.linhas, (std::vector<int>{itens, 0, 0, 0, 0}));
    sale::ReabreVenda(venda);
    const Estado lida = estado();
    EXPECT_EQ(aberta.campos, lida.campos);
    EXPECT_EQ(aberta.linhas, lida.linhas);
    EXPECT_EQ(aberta.mensagem, lida.mensagem);
    // Two null images compare equal, so without this check a failed grab would pass the comparison
    // below.
    EXPECT_FALSE(aberta.tela.isNull());
    EXPECT_TRUE(aberta.tela == lida.tela);
  };
  RespondeIdentificacao("2");
  sale::TeclaInsert();
  EXPECT_EQ(Linha(), "Modo de Venda");
  EXPECT_EQ(v_->cdsSaia.FieldByName("CLI_NOME").AsString(), "José de Alencar Ribeiro");
  EXPECT_EQ(v_->cdsSaia.FieldByName("MUN_NOME").AsString(), Valor("select MUN_NOME from MUNICIPIOS where MUN_CODIGO = 2304400"));
  EXPECT_TRUE(v_->cdsSaia.FieldByName("CLI_PRECO").IsNull());
  // A sale opened by Insert has no items yet; the ones opened by a scan further down already have
  // 1.
  confere("um cliente, por Insert", 0);
  Digita("1001");
  EXPECT_EQ(Linha(), "1,000  X  ARROZ TIPO 1 1 L");
  EXPECT_EQ(Itens(UltimaVenda()), 1);

  // The last sale still on screen, issued: the first scan opens the next one, for the consumer.
  const int anterior = UltimaVenda();
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(anterior));
  // The situation was changed directly in the table, so the sale is read again for the screen to
  // know that it was issued.
  sale::ReabreVenda(anterior);
  uf::sEstadoCaixa = "Livre";
  Digita("1002");
  ASSERT_GT(UltimaVenda(), anterior);
  EXPECT_EQ(v_->cdsSaia.FieldByName("CLI_CODIGO").AsInteger(), 1);
  // The sale opened by a scan is for customer 1, not for customer 2 of the sale before it, and
  // must match its reading just as one opened by Insert does.
  confere("o primeiro item, depois de uma venda emitida", 1);
  Digita("1001");
  EXPECT_EQ(Itens(UltimaVenda()), 2);

  // No sale open at all (the first sale after the start).
  v_->cdsSaia.Close();
  Digita("1001");
  confere("o primeiro item, sem venda aberta", 1);
}

// Items of every kind (a discount, a surcharge, a quantity, a kit) show, once written, the sale's totals
// and their product's columns as a reading of the sale shows them: every field of the header and of the
// items that the reading gives, and the screen.
TEST_F(VendaTelaTest, WrittenItemsShowTheSaleAsItsReadingShowsIt) {
  // PRO_FRACIONADO='S' lets a product be sold in parts of a unit, which the quantity 3,5 needs;
  // without it, a fraction is refused.
  Produto("LEIT1", "PRO_FRACIONADO='S', PRO_KIT='S'");
  // The price gives amounts with more than two decimals: 3,5 x 3,33 is 11,655 and 5 % of 3,33 is
  // 0,1665. If the screen and the database rounded differently, the two snapshots would differ.
  Produto("LEIT2", "PRO_FRACIONADO='S'", "PRO_PRECO1=3.33");
  const auto campos = [](data::TDataSet& ds) {
    std::vector<std::string> c;
    for (int i = 0; i < ds.FieldCount(); ++i)
      if (ds.Fields(i).DataType() != data::TFieldType::ftDataSet)
        c.push_back(ds.Fields(i).FieldName() + "=" + (ds.Fields(i).IsNull() ? std::string("<null>") : ds.Fields(i).AsString()));
    return c;
  };
  struct Estado {
    std::vector<std::string> cabecalho;
    std::vector<std::vector<std::string>> itens;
    QImage tela;
  };
  // Reading the items moves the cursor of the dataset the grid shows. Ending on the last row both
  // times keeps the selected row the same in the two pictures.
  const auto estado = [&] {
    Application->ProcessMessages();
    Estado e;
    e.cabecalho = campos(v_->cdsSaia);
    data::TClientDataSet& itsa = v_->cdsItsa;
    for (itsa.First(); !itsa.Eof(); itsa.Next()) e.itens.push_back(campos(itsa));
    itsa.Last();
    Application->ProcessMessages();
    e.tela = QGuiApplication::primaryScreen()->grabWindow(tela_->Widget()->winId()).toImage();
    return e;
  };
  int venda = NovaVenda();
  // The texts that start with - or + adjust the item after them, so seven texts give five items.
  for (const char* texto : {"LEIT1", "-5%", "LEIT2", "+V1", "LEIT1", "3,5*LEIT2", "LEIT2"}) {
    SCOPED_TRACE(texto);
    std::string t = texto;
    // The test splits "3,5*LEIT2" itself: "3,5" goes to the quantity field and "LEIT2" to the
    // product field. Texts without * keep the quantity 1 that the item before left.
    if (size_t x = t.find('*'); x != std::string::npos) {
      tela_->edtQtde->SetText(t.substr(0, x));
      t = t.substr(x + 1);
    }
    Digita(t);
    // An adjustment only waits for the next item and writes no row, so there is nothing to compare
    // yet.
    if (t[0] == '-' || t[0] == '+') continue;
    EXPECT_NE(Linha().find("X"), std::string::npos) << Linha();
    const Estado escrito = estado();
    // Checked before the sale is read again, because the reading would hide a change that had not
    // been sent.
    EXPECT_EQ(v_->cdsSaia.ChangeCount(), 0);
    sale::ReabreVenda(venda);
    const Estado lido = estado();
    EXPECT_EQ(escrito.cabecalho, lido.cabecalho);
    // The sizes must match before the loop, which indexes both lists with one counter.
    ASSERT_EQ(escrito.itens.size(), lido.itens.size());
    for (size_t i = 0; i < escrito.itens.size(); ++i) EXPECT_EQ(escrito.itens[i], lido.itens[i]) << "item " << i + 1;
    EXPECT_TRUE(escrito.tela == lido.tela);
  }
  EXPECT_EQ(Itens(venda), 5);
}

// "TOTAL:" follows the sale in hand; the grid shows money in the store's format, its columns as wide as
// their texts and the window.
TEST_F(VendaTelaTest, TheTotalFollowsTheSaleAndTheGridShowsWholeTextsInTheStoresFormat) {
  EXPECT_EQ(tela_->Label5->Caption(), "TOTAL:");
  // Sets the display formats from the store's decimals; the texts expected below, such as "2,000"
  // and "7,20", depend on them.
  tela_->DefineFormatosItens();  // the store's decimals, as at login
  tela_->edtQtde->SetText("2");
  Digita("1001");
  const int venda = UltimaVenda();
  EXPECT_EQ(tela_->lblTotal->Caption(), "7,20");
  Digita("1002");
  const std::string liquido = "select SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  // The expected text is built from the stored total, so the check doesn't depend on the second
  // product's price. The line below proves that the label has moved on from 7,20.
  EXPECT_EQ(tela_->lblTotal->Caption(), uf::FormataValor(Dinheiro(liquido).ToDouble()));
  EXPECT_NE(tela_->lblTotal->Caption(), "7,20");
  // An edit written and read back (a discount, a cancelled item ...).
  Executa("update SAIDAS_APOIO set SDA_LIQUIDO = 1234.5 where SDA_NUMERO = " + std::to_string(venda));
  // The update went past the screen's dataset, so the label changes only when the sale is opened
  // again. 1234.5 must appear with the thousands point and two decimals.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  EXPECT_EQ(tela_->lblTotal->Caption(), "1.234,50");

  TDBGrid& grade = *tela_->dbgItens;
  ASSERT_EQ(grade.RowCount(), 2);
  std::vector<std::string> linha;
  int largura = 0;
  // Collects the first row's texts, adds up the widths, and checks in every row that no text is
  // wider than its column.
  for (std::size_t c = 0; c < grade.Columns().size(); ++c) {
    linha.push_back(grade.Cell(0, static_cast<int>(c)));
    largura += grade.Columns()[c].Width;
    for (int r = 0; r < grade.RowCount(); ++r)
      EXPECT_LE(grade.TextWidth(grade.Cell(r, static_cast<int>(c))), grade.Columns()[c].Width)
          << grade.Columns()[c].Title << " " << grade.Cell(r, static_cast<int>(c));
  }
  // The first row in grid order: item 1, its code and description, quantity 2,000, price 3,60,
  // total 7,20, then 0,00 and 7,20.
  EXPECT_EQ(linha, (std::vector<std::string>{"1", "1001", "ARROZ TIPO 1 1 L", "2,000", "3,60", "7,20", "0,00", "7,20"}));
  // Together the columns fill the grid to within 40 pixels and do not run past its edge, so no
  // text is pushed out of view.
  EXPECT_GT(largura, grade.GridClientWidth() - 40);
  EXPECT_LE(largura, grade.GridClientWidth());

  // No sale has the number 0, so this opens an empty dataset, and the total must fall back to 0,00
  // instead of keeping the last sale's.
  uf::AbreCdsParametro(v_->cdsSaia, "0", "SDA_NUMERO", "I");
  EXPECT_EQ(tela_->lblTotal->Caption(), "0,00");
}

// The items grid keeps the width of every cell's text from fit to fit: after each change of the rows
// (an item appended or refused, a longer text, rows recalculated in place, an item cancelled, other
// display formats, an item deleted, a new sale) and of the grid (its width, its font) the columns are
// those a measurement of every cell gives.
TEST_F(VendaTelaTest, TheItemsColumnsAreThoseOfAFullMeasurementAfterEveryChange) {
  // Its description is longer than the others, so entering it has to widen a column.
  Produto("LONGO", "PRO_DESCFISCAL='PRODUTO DE DESCRICAO BEM MAIS LONGA QUE AS OUTRAS'");
  // A price of 0 makes the item be refused after it was typed, which tests the widths when a row
  // does not stay.
  Produto("SEMPRECO", "", "PRO_PRECO1=0");
  tela_->DefineFormatosItens();
  TDBGrid& grade = *tela_->dbgItens;
  const auto larguras = [&grade] {
    std::vector<int> w;
    for (const TColumn& c : grade.Columns()) w.push_back(c.Width);
    return w;
  };
  std::vector<int> antes;
  // Keeps the widths on screen, makes the screen forget its measurements and fit the grid from
  // scratch, then expects the same widths. The result tells whether they differ from the step
  // before; callers check it only where the step must change them, since a short item may change
  // nothing.
  const auto confere = [&](const char* passo) {
    SCOPED_TRACE(passo);
    const std::vector<int> mostradas = larguras();
    tela_->EsqueceMedidasGrades();
    tela_->AjustaColunasGrade(grade);
    EXPECT_EQ(larguras(), mostradas);
    for (int r = 0; r < grade.RowCount(); ++r)
      for (std::size_t c = 0; c < grade.Columns().size(); ++c)
        EXPECT_LE(grade.TextWidth(grade.Cell(r, static_cast<int>(c))), grade.Columns()[c].Width)
            << grade.Columns()[c].Title << " " << grade.Cell(r, static_cast<int>(c));
    const bool mudou = mostradas != antes;
    antes = mostradas;
    return mudou;
  };
  Digita("1001");
  confere("um item");
  Digita("1002");
  confere("outro item");
  Digita("LONGO");
  EXPECT_TRUE(confere("um texto mais longo"));
  tela_->edtQtde->SetText("12");
  Digita("1001");
  confere("uma quantidade maior");
  Digita("SEMPRECO");
  EXPECT_EQ(Linha(), "Vlr. bruto deve ser maior que zero");
  confere("um item recusado");
  const int venda = UltimaVenda();
  Executa("update ITENS_SDA set ISA_PRECO = 12345.67 where ISA_ITEM = 1 and SDA_NUMERO = " + std::to_string(venda));
  // The new price is in the table only, so the sale is opened again before "28*" recalculates the
  // rows.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  Digita("28*");
  EXPECT_EQ(Linha(), "Cupom Recalculado");
  // Item 1 has quantity 1, so its recalculated total equals the new price; finding it proves that
  // the recalculation reached the rows on screen.
  EXPECT_EQ(v_->cdsItsa.Locate("ISA_TOTAL", data::Variant(C("12345.67"))), true);
  EXPECT_TRUE(confere("as linhas recalculadas"));
  // An item cancelled elsewhere, its row brought up to date ("14*" reads the sale again).
  Executa("update ITENS_SDA set ISA_CANCELADO = 'S', ISA_DESCONTO = 1234.5, ISA_LIQUIDO = 0 where ISA_ITEM = 2 and "
          "SDA_NUMERO = " + std::to_string(venda));
  Digita("14*");
  EXPECT_EQ(Linha(), "Cupom Atualizado com Sucesso");
  // The discount of 1234.5 put on item 2 shows as a much longer text than 0,00, so the columns
  // have to change.
  EXPECT_TRUE(confere("um item cancelado"));
  // Texts that change with no change of the rows: the quantities' decimals, the thousands separator.
  const int decimais = a_->Loj_Qtdecimalquant;
  a_->Loj_Qtdecimalquant = 1;
  // The decimals take effect only when the formats are defined again. With one decimal, a quantity
  // of 12,000 is shown as 12,0.
  tela_->DefineFormatosItens();
  Digita("1002");
  EXPECT_TRUE(confere("outras casas nas quantidades"));
  a_->Loj_Qtdecimalquant = decimais;
  tela_->DefineFormatosItens();
  // The format settings are global to the program, so they are saved and put back for the steps
  // that follow.
  const rtl::TFormatSettings formatos = rtl::FormatSettings;
  rtl::FormatSettings.ThousandSeparator = '_';  // wider than the point (a blank may be as wide)
  Digita("1002");
  EXPECT_TRUE(confere("outro separador de milhar"));
  rtl::FormatSettings = formatos;
  // "13*" first asks for the item's number, here 3, and then for a supervisor, so the answers are
  // queued in that order.
  RespondeEntrada("3");
  RespondeSenha("1");
  Digita("13*");
  EXPECT_EQ(Linha(), "ITEM excluído com sucesso");
  confere("um item excluído");
  const int largura = tela_->Width();
  tela_->SetWidth(largura + 300);
  // The resize must be processed before the columns are looked at, or they would still be those of
  // the old width.
  Application->ProcessMessages();
  EXPECT_TRUE(confere("a janela mais larga"));
  tela_->SetWidth(largura);
  Application->ProcessMessages();
  // A font the grid takes from outside (its own and its parents' font settings stay as they were).
  QFont maior = grade.Widget()->font();
  maior.setPointSize(maior.pointSize() + 6);
  grade.Widget()->setFont(maior);
  // Setting the font on the Qt widget changes no row, so the fit is called by hand.
  tela_->AjustaColunasGrade(grade);
  EXPECT_TRUE(confere("uma fonte maior"));
  // A default QFont removes the widget's own font, and it takes its parents' font again.
  grade.Widget()->setFont(QFont());
  tela_->AjustaColunasGrade(grade);
  EXPECT_TRUE(confere("a fonte de volta"));
  // With the sale closed, the next scan opens a new one, and the grid must drop the widths of the
  // rows that are gone.
  v_->cdsSaia.Close();
  Digita("1002");
  ASSERT_GT(UltimaVenda(), venda);
  EXPECT_EQ(grade.RowCount(), 1);
  confere("a venda seguinte");
  // A sale read again (its long text among its rows) is measured when its items open.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  ASSERT_GT(grade.RowCount(), 1);
  EXPECT_TRUE(confere("a venda lida de novo"));
}

// The last customer's sale still on screen, issued or cancelled: the next customer's first scan opens
// a sale of its own.
TEST_F(VendaTelaTest, AfterAnIssuedOrCancelledSaleTheFirstScanOpensTheNextOne) {
  // The situations 2 and 3 must both count as finished: a scan may not add an item to such a sale.
  for (const char* situacao : {"2", "3"}) {
    SCOPED_TRACE(situacao);
    Digita("1001");
    const int anterior = UltimaVenda();
    const std::string itens = "select count(*) from ITENS_SDA where SDA_NUMERO = " + std::to_string(anterior);
    const std::string antes = Valor(itens);
    Executa(std::string("update SAIDAS_APOIO set SIT_CODIGO = ") + situacao +
            " where SDA_NUMERO = " + std::to_string(anterior));
    // Loads the changed situation into the dataset on screen, which is where the scan finds the
    // previous sale.
    uf::AbreCdsParametro(v_->cdsSaia, std::to_string(anterior), "SDA_NUMERO", "I");
    uf::sEstadoCaixa = "Livre";
    Digita("1002");
    const int venda = UltimaVenda();
    ASSERT_GT(venda, anterior);
    EXPECT_EQ(Item(venda, "PRO_CODIGO"), "1002");
    EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), venda);
    // The finished sale still has as many items as before the scan, so the new item went only into
    // the new sale.
    EXPECT_EQ(Valor(itens), antes);
  }
}

// One typed sequence and the row expected from it. The table sets fields by name, so a case gives
// only what differs from the defaults, in the order of the declaration.
struct CasoItem {
  const char* nome;
  std::vector<std::string> textos;  // typed one after the other; the last one is the product
  const char* qtde = "1";
  const char* linha;                // the operator line afterwards
  // False when the product is refused; the expected amounts then stay empty and are not read.
  bool grava = true;
  const char* produto = "";         // the item's PRO_CODIGO
  // The quantity written, which can differ from the one typed: 2 packs of 12 are written as 24.
  const char* isaQtde = "";
  const char* preco = "";
  const char* total = "";
  const char* desconto = "0";
  const char* liquido = "";
  bool aviso = false;               // the warning screen shows the refusal
  const char* kit = "";
};

TEST_F(VendaTelaTest, ItemTextsGiveTheirRows) {
  Produto("P10");
  Produto("P30", "", "PRO_PRECO1=30");
  Produto("P100", "", "PRO_PRECO1=100");
  Produto("P5", "", "PRO_PRECO1=5");
  // A pack of 12 at 24,00: two packs are written as 2 x 12 = 24 units at 24 / 12 = 2,00, and the
  // total stays 48,00.
  Produto("PACOTE", "PRO_UNIDBAIXA=12", "PRO_PRECO1=24");
  Produto("KIT1", "PRO_KIT='S'");
  Produto("INATIVO", "PRO_SITUACAO='I'");
  Produto("SEMFISCO", "", "PRO_EMITEFISCO='N'");
  // For the label 2000123012340 under formula 2: the first seven digits are the product and the
  // next five, 01234, are the weight, 1,234. At 10,00 this gives 12,34.
  Produto("2000123", "PRO_BALANCA='S', PRO_FRACIONADO='S'");
  // Found from the label 2123450012347, where the 2 and the next five digits, 12345, lead to the
  // product 2012345. Formula 1 reads the value as a price, 12,34, and divides it by the unit price
  // of 5,00, which gives the quantity 2,468.
  Produto("2012345", "PRO_BALANCA='S', PRO_FRACIONADO='S'", "PRO_PRECO1=5");
  // Formula 1 divides the label's price by the unit price, so a product priced at 0 has to be
  // refused instead of giving a quantity.
  Produto("2000999", "PRO_BALANCA='S', PRO_FRACIONADO='S'", "PRO_PRECO1=0");
  // Discounts keep the unit price and fill ISA_DESCONTO: 10 % of 3 x 10,00 is 3,00 and leaves
  // 27,00, while "-V2" takes 2,00 from each unit, 6,00 of 90,00. Surcharges go into the price
  // instead: "+5%" makes 10,00 into 10,50 and "+V1" makes 5,00 into 6,00. A surcharge typed after
  // a discount replaces it, so "-10%" followed by "+5%" writes no discount.
  const CasoItem casos[] = {
      {.nome = "código", .textos = {"1001"}, .qtde = "2", .linha = "2,000  X  ARROZ TIPO 1 1 L", .produto = "1001",
       .isaQtde = "2", .preco = "3.6", .total = "7.2", .liquido = "7.2"},
      {.nome = "código de barras", .textos = {"7890001000078"}, .linha = "1,000  X  ARROZ TIPO 1 1 L",
       .produto = "1001", .isaQtde = "1", .preco = "3.6", .total = "3.6", .liquido = "3.6"},
      {.nome = "etiqueta 20, fórmula 2", .textos = {"2000123012340"}, .linha = "1,234  X  PRODUTO 2000123",
       .produto = "2000123", .isaQtde = "1.234", .preco = "10", .total = "12.34", .liquido = "12.34"},
      {.nome = "etiqueta 2, fórmula 1", .textos = {"2123450012347"}, .linha = "2,468  X  PRODUTO 2012345",
       .produto = "2012345", .isaQtde = "2.468", .preco = "5", .total = "12.34", .liquido = "12.34"},
      {.nome = "etiqueta de preço do demo, fórmula 1", .textos = {"2000010007453"}, .linha = "0,500  X  PAO FRANCES KG",
       .produto = "2000010", .isaQtde = "0.5", .preco = "14.9", .total = "7.45", .liquido = "7.45"},
      {.nome = "etiqueta de preço, fórmula 1, sem preço", .textos = {"2000999012341"},
       .linha = "Preco Unit. deve ser maior que zero", .grava = false},
      {.nome = "=12.50", .textos = {"=12.50", "1001"}, .linha = "1,000  X  ARROZ TIPO 1 1 L", .produto = "1001",
       .isaQtde = "1", .preco = "12.5", .total = "12.5", .liquido = "12.5"},
      {.nome = "-10%", .textos = {"-10%", "P10"}, .qtde = "3", .linha = "3,000  X  PRODUTO P10", .produto = "P10",
       .isaQtde = "3", .preco = "10", .total = "30", .desconto = "3", .liquido = "27"},
      {.nome = "-P10", .textos = {"-P10", "P10"}, .qtde = "3", .linha = "3,000  X  PRODUTO P10", .produto = "P10",
       .isaQtde = "3", .preco = "10", .total = "30", .desconto = "3", .liquido = "27"},
      {.nome = "-V2", .textos = {"-V2", "P30"}, .qtde = "3", .linha = "3,000  X  PRODUTO P30", .produto = "P30",
       .isaQtde = "3", .preco = "30", .total = "90", .desconto = "6", .liquido = "84"},
      {.nome = "5-", .textos = {"5-", "P100"}, .linha = "1,000  X  PRODUTO P100", .produto = "P100", .isaQtde = "1",
       .preco = "100", .total = "100", .desconto = "5", .liquido = "95"},
      {.nome = "+5% esconde o desconto", .textos = {"-10%", "+5%", "P10"}, .qtde = "2", .linha = "2,000  X  PRODUTO P10",
       .produto = "P10", .isaQtde = "2", .preco = "10.5", .total = "21", .liquido = "21"},
      {.nome = "+V1", .textos = {"+V1", "P5"}, .qtde = "2", .linha = "2,000  X  PRODUTO P5", .produto = "P5",
       .isaQtde = "2", .preco = "6", .total = "12", .liquido = "12"},
      {.nome = "pacote de 12", .textos = {"PACOTE"}, .qtde = "2", .linha = "24,000  X  PRODUTO PACOTE",
       .produto = "PACOTE", .isaQtde = "24", .preco = "2", .total = "48", .liquido = "48"},
      {.nome = "kit", .textos = {"KIT1"}, .linha = "1,000  X  PRODUTO KIT1", .produto = "KIT1", .isaQtde = "1",
       .preco = "10", .total = "10", .liquido = "10", .kit = "KIT1"},
      {.nome = "fração de unidade inteira", .textos = {"P10"}, .qtde = "1,5", .linha = "UNIDADE DE VENDA inválida",
       .grava = false},
      {.nome = "desconhecido", .textos = {"NAOEXISTE"}, .linha = "PRODUTO Não Cadastrado", .grava = false, .aviso = true},
      {.nome = "inativo", .textos = {"INATIVO"}, .linha = "PRODUTO Inativo", .grava = false, .aviso = true},
      {.nome = "inativo fiscalmente", .textos = {"SEMFISCO"}, .linha = "PRODUTO inativo fiscalmente", .grava = false,
       .aviso = true},
  };
  for (const CasoItem& c : casos) {
    SCOPED_TRACE(c.nome);
    // The label formula is chosen by the case's name: those that contain "fórmula 1" run with 1,
    // all others with 2. Renaming a case can therefore change its result.
    uf::sFormulaPrecoEtiqueta = std::string(c.nome).find("fórmula 1") != std::string::npos ? "1" : "2";
    v_->cdsSaia.Close();
    // Together with the closed sale, this gives each case its own sale and leaves it no adjustment
    // from the case before.
    sale::ReiniciaEstadoVenda();
    int antes = UltimaVenda();
    std::string aviso, pessoa;
    // Queued only when the warning screen is expected; an answer that no screen takes would fail
    // the test in TearDown.
    if (c.aviso) RespondeAviso(&aviso, &pessoa);
    for (const std::string& t : c.textos) {
      tela_->edtQtde->SetText(c.qtde);
      Digita(t);
    }
    EXPECT_EQ(Linha(), c.linha);
    int venda = UltimaVenda();
    // This holds for refused products as well: the sale is opened before the product is checked
    // and stays there without items.
    ASSERT_EQ(venda, antes + 1) << "o primeiro item abre a venda";
    if (c.aviso) {
      // The warning screen shows the message in capitals, so both sides are converted before they
      // are compared.
      EXPECT_EQ(rtl::UpperCase(aviso), rtl::UpperCase(c.linha));
      EXPECT_EQ(pessoa, c.textos.back());
    }
    // Refused cases stop here, because their amounts are empty texts that C cannot convert.
    if (!c.grava) {
      EXPECT_EQ(Itens(venda), 0);
      EXPECT_EQ(v_->cdsItsa.RecordCount(), 0);
      continue;
    }
    // The queries below read ISA columns by sale number alone, which gives a single value only
    // while the sale has exactly one item.
    ASSERT_EQ(Itens(venda), 1);
    EXPECT_EQ(Item(venda, "PRO_CODIGO"), c.produto);
    EXPECT_EQ(Dinheiro("select ISA_QTDE from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C(c.isaQtde));
    EXPECT_EQ(Dinheiro("select ISA_PRECO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C(c.preco));
    EXPECT_EQ(Dinheiro("select ISA_TOTAL from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C(c.total));
    EXPECT_EQ(Dinheiro("select ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C(c.desconto));
    // A surcharge is already in ISA_PRECO, so this column stays 0 in every case.
    EXPECT_EQ(Dinheiro("select ISA_ACRESCIMO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), Currency(0));
    EXPECT_EQ(Dinheiro("select ISA_LIQUIDO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C(c.liquido));
    EXPECT_EQ(Item(venda, "coalesce(PRK_CODIGO, '')"), c.kit);
    EXPECT_EQ(Dinheiro("select SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), C(c.liquido));
    // An item written uses up the adjustments and the free price, so they don't reach the next
    // product.
    EXPECT_EQ(sale::DescontoPendente, Currency(0));
    EXPECT_EQ(sale::AcrescimoPendente, Currency(0));
    EXPECT_EQ(sale::PrecoLivre, Currency(0));
  }
}

TEST_F(VendaTelaTest, AnItemTheServerRefusesLeavesNoRowAndKeepsTheAdjustment) {
  Produto("RECUSA1", "PRO_FRACIONADO='S'");
  int venda = NovaVenda();
  std::string aviso;
  // The hook holds a reference to the local text, so it is taken out again below, before that text
  // goes away.
  foundation::AvisoOperador = [&aviso](const std::string& t) { aviso = t; };
  // Makes the server itself refuse the item: 600 units break the limit of 500, which nothing on
  // the screen checks. The constraint is dropped right after the attempt, so the second item and
  // the later tests can write again.
  Executa("alter table ITENS_SDA add constraint CK_TESTE_ITEM check (ISA_QTDE < 500)");
  Digita("-5%");
  tela_->edtQtde->SetText("600");
  Digita("RECUSA1");
  Executa("alter table ITENS_SDA drop constraint CK_TESTE_ITEM");
  foundation::AvisoOperador = nullptr;
  EXPECT_EQ(Linha(), "ERRO no item!");
  EXPECT_NE(aviso.find("CK_TESTE_ITEM"), std::string::npos) << aviso;
  EXPECT_EQ(Itens(venda), 0);
  EXPECT_EQ(v_->cdsItsa.RecordCount(), 0);
  // The row tried in memory must be gone without a trace; a change left behind would be sent again
  // with the next item.
  EXPECT_EQ(v_->cdsItsa.ChangeCount(), 0);
  // "-5%" is held as -5. It stays pending because no item has used it.
  EXPECT_EQ(sale::DescontoPendente, Currency(-5));
  // The next item takes the discount still pending.
  Digita("RECUSA1");
  // 1 unit at 10,00 with the 5 % still pending gives a discount of 0,50.
  EXPECT_EQ(Dinheiro("select ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C("0.5"));
}

TEST_F(VendaTelaTest, BadAdjustmentsAreRefusedAndLeaveNothingPending) {
  // The refused forms: an unknown letter where P or V is expected, letters in place of the number,
  // and the same mistakes with the sign at the end.
  struct Caso {
    const char* texto;
    const char* linha;
  } casos[] = {{"-X10", "Desconto Inválido"}, {"-abc%", "Desconto Inválido"}, {"+Y1", "Acréscimo Inválido"},
               {"abc-", "Desconto Inválido"}, {"2-x+", "Acréscimo Inválido"}};
  NovaVenda();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Digita(c.texto);
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(sale::DescontoPendente, Currency(0));
    EXPECT_EQ(sale::AcrescimoPendente, Currency(0));
    EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  }
}

TEST_F(VendaTelaTest, ADiscountAboveTheOperatorsLimitAsksTheDiscountRelease) {
  Produto("LIM1");
  Loga(2);  // limit 2 %
  Direito(a_->cdsLogin, 2, 199, 'S');
  int venda = NovaVenda();
  // The answer is queued before the text, because a percentage is compared with the operator's 2 %
  // as soon as it is typed.
  RespondeSenha("");
  Digita("-10%");
  EXPECT_EQ(Linha(), "Desconto bloqueado");
  EXPECT_EQ(a_->sCampo, "USU_PERCDESCPDV");
  // The release is asked with the requested percentage, 10, and the name of the user column that
  // holds the limit, so the supervisor's own limit can be compared.
  EXPECT_EQ(a_->nDesconto, Currency(10));
  EXPECT_EQ(sale::DescontoPendente, Currency(0));
  // The supervisor's limit (10 %) covers it.
  RespondeSenha("1");
  // The supervisor's limit is 10 % too, so a discount equal to the limit passes.
  Digita("-10%");
  EXPECT_EQ(Linha(), "Caixa Ocupado");
  EXPECT_EQ(sale::DescontoPendente, Currency(-10));
  Digita("LIM1");
  EXPECT_EQ(Dinheiro("select ISA_DESCONTO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), Currency(1));
  // A discount per unit met while the item is built asks too; refused, the new row goes.
  RespondeSenha("");
  // An amount per unit has no percentage until the product's price is known, so the dialog opens
  // at "LIM1": 1,00 of 10,00 is 10 %, above the operator's 2 %.
  Digita("-V1");
  Digita("LIM1");
  EXPECT_EQ(Linha(), "Desconto bloqueado");
  EXPECT_EQ(Itens(venda), 1);
  // A supervisor whose limit is below the discount refuses it.
  std::vector<std::string> mensagens;
  // User 3 gives a valid password but has a limit of 2 %. The message box of this refusal is
  // answered inside the dialog and its text is kept.
  RespondeSenha("3", "1234", &mensagens);
  Digita("-10%");
  EXPECT_EQ(Linha(), "Desconto bloqueado");
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0], "10,00 %  de desconto desta operação é superior  ao estabelecido para esta senha que é de 2,00 % ");
}

TEST_F(VendaTelaTest, AFreePriceNeedsRight358OrARelease) {
  Loga(2);  // no right 358
  Direito(a_->cdsLogin, 2, 199, 'S');
  int venda = NovaVenda();
  RespondeSenha("");
  Digita("=12.50");
  // The refused release leaves no free price, so the item below is sold at its own 3,60.
  EXPECT_EQ(sale::PrecoLivre, Currency(0));
  Digita("1001");
  EXPECT_EQ(Dinheiro("select ISA_PRECO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C("3.6"));
  RespondeSenha("1");
  Digita("=12.50");
  EXPECT_EQ(sale::PrecoLivre, C("12.5"));
  Digita("1001");
  // The sale now has two items, at 3,60 and 12,50, so the maximum picks the one with the free
  // price.
  EXPECT_EQ(Dinheiro("select max(ISA_PRECO) from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda)), C("12.5"));
}

TEST_F(VendaTelaTest, ShortStockAsksTheReleaseOfRight30) {
  Produto("EST0", "", "EST_APOIO=0");
  Produto("EST5", "", "EST_APOIO=5");
  // With this setting, a quantity above the stock asks for a release instead of going through.
  a_->loj_EstoqueApoio = "P";
  int venda = NovaVenda();
  RespondeSenha("");
  Digita("EST0");
  EXPECT_EQ(Linha(), "Qtd não autorizada");
  EXPECT_EQ(a_->iPerfil, 30);
  tela_->edtQtde->SetText("6");
  RespondeSenha("");
  Digita("EST5");
  EXPECT_EQ(Linha(), "Qtd não autorizada");
  EXPECT_EQ(Itens(venda), 0);
  // 5 units against a stock of 5 is not short, so no answer is queued here; the 6 units above
  // were.
  tela_->edtQtde->SetText("5");
  Digita("EST5");
  EXPECT_EQ(Itens(venda), 1);
  RespondeSenha("1");
  Digita("EST0");
  EXPECT_EQ(Itens(venda), 2);
}

TEST_F(VendaTelaTest, CodesAndKeysAnswerWithTheirFirstMessage) {
  NovaVenda();
  struct Caso {
    const char* nome;
    const char* qtde;
    const char* texto;
    const char* linha;
  } casos[] = {
      {"quantidade 0", "0", "1001", "Qtd. zerada é inválida"},
      {"quantidade -1", "-1", "1001", "Qtd. Negativa é Inválida"},
      {"produto 0", "1", "0", "PRODUTO inválido"},
      {"27* fora de contingência", "1", "27*", "Modo Venda sem Emissão"},
      {"60* sem TEF", "1", "60*", "Terminal sem função de TEF"},
      {"24* inválido", "1", "24*12345678900", "Documento Inválido"},
      {"código de outra parte", "1", "26*", "Operação ainda não disponível"},
  };
  // The number is kept at the start, so that each case can check that the same sale still has no
  // items.
  int venda = v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    tela_->edtQtde->SetText(c.qtde);
    Digita(c.texto);
    EXPECT_EQ(Linha(), c.linha);
    EXPECT_EQ(Itens(venda), 0);
  }
  // The refused quantities 0 and -1 do not stay in the field either.
  EXPECT_EQ(tela_->edtQtde->Text(), "1");
  Digita("27*");
  EXPECT_EQ(tela_->sbMensagensRodape->PanelText(1), "NFCe não foi emitido em contigência...");

  // A quantity can have up to five digits: 99999 stays, while 100000 and an empty field go back to
  // 1.
  struct CasoQtde {
    const char* texto;
    const char* fica;
    const char* linha;
  } quantidades[] = {{"99999", "99999", "Aguardando Itens"}, {"100000", "1", "Aguardando Itens"}, {"", "1", "Aguardando Itens"}};
  for (const CasoQtde& c : quantidades) {
    SCOPED_TRACE(c.texto);
    tela_->edtQtde->SetText(c.texto);
    Word enter = VK_RETURN;
    sale::edtQtdeKeyDown(enter);
    EXPECT_EQ(tela_->edtQtde->Text(), c.fica);
  }

  // 71* with no sale number only resets the input; 70* with no sale on screen does nothing more.
  tela_->LbMensagens->SetCaption("");
  Digita("71*");
  v_->cdsSaia.Close();
  Digita("70*");
  // The line was cleared before both codes, so an empty text proves that neither wrote a message.
  EXPECT_EQ(Linha(), "");
}

TEST_F(VendaTelaTest, TheConsumersDocumentGoesOnlyOnAPendingSaleWithoutKey) {
  int venda = NovaVenda();
  Digita("24*52998224725");
  EXPECT_EQ(Linha(), "Documento Gravado com Sucesso");
  std::string onde = " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  EXPECT_EQ(Valor("select SDA_CPFCNPJ" + onde), "52998224725");
  Executa("update SAIDAS_APOIO set SDA_CHAVE = '23260511222333000181650010000000011000000019' where SDA_NUMERO = " +
          std::to_string(venda));
  // The key was written straight to the table; "24*" looks at the sale on screen, which has to be
  // opened again to have it.
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  // This CPF has correct check digits, so the refusals from here on come from the state of the
  // sale and not from the number.
  Digita("24*11144477735");
  EXPECT_EQ(Linha(), "Documento já emitido");
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 3 where SDA_NUMERO = " + std::to_string(venda));
  uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
  Digita("24*11144477735");
  // The key is still there, so a cancelled sale is recognised before the key is looked at.
  EXPECT_EQ(Linha(), "Documento está cancelado");
  // Still the first document: neither refusal has overwritten it.
  EXPECT_EQ(Valor("select SDA_CPFCNPJ" + onde), "52998224725");
  v_->cdsSaia.Close();
  Digita("24*11144477735");
  EXPECT_EQ(Linha(), "Nenhum Documento Selecionado");
}

// Each item reads its product as the server has it then: a price, a cost or a blocking changed
// between two items of the same product is seen by the next one.
TEST_F(VendaTelaTest, AProductChangedBetweenTwoItemsIsSeenByTheNextOne) {
  Produto("MUDA1");
  int venda = NovaVenda();
  Digita("MUDA1");
  ASSERT_EQ(Itens(venda), 1);
  EXPECT_EQ(Dinheiro("select first 1 ISA_PRECO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                     " order by ISA_ITEM desc"),
            Currency(10));
  EXPECT_EQ(Dinheiro("select first 1 ISA_PRCCUSTO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                     " order by ISA_ITEM desc"),
            Currency(6));

  // The price is kept per store in ESTOQUE and the cost in PRODUTOS, so both tables have to be
  // read again for the next item.
  Executa("update ESTOQUE set PRO_PRECO1 = 12.5 where PRO_CODIGO = 'MUDA1' and LOJ_CODIGO = 1");
  Executa("update PRODUTOS set PRO_PRCCUSTO = 7 where PRO_CODIGO = 'MUDA1'");
  Digita("MUDA1");
  ASSERT_EQ(Itens(venda), 2);
  // Ordered by item number downwards, so this reads the second item; the first one keeps the price
  // it was sold at.
  EXPECT_EQ(Dinheiro("select first 1 ISA_PRECO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                     " order by ISA_ITEM desc"),
            C("12.5"));
  EXPECT_EQ(Dinheiro("select first 1 ISA_PRCCUSTO from ITENS_SDA where SDA_NUMERO = " + std::to_string(venda) +
                     " order by ISA_ITEM desc"),
            Currency(7));

  Executa("update PRODUTOS set PRO_SITUACAO = 'I' where PRO_CODIGO = 'MUDA1'");
  std::string aviso, pessoa;
  RespondeAviso(&aviso, &pessoa);
  Digita("MUDA1");
  EXPECT_EQ(Linha(), "PRODUTO Inativo");
  EXPECT_EQ(aviso, "PRODUTO INATIVO");
  // The blocked product adds no row, and the two items sold before it stay.
  EXPECT_EQ(Itens(venda), 2);
}

TEST_F(VendaTelaTest, F4RepeatsTheLastItemWithItsQuantity) {
  v_->cdsSaia.Close();
  tela_->LbMensagens->SetCaption("");
  Tecla(VK_F4);  // no pending sale: nothing
  EXPECT_EQ(Linha(), "");
  int venda = NovaVenda();
  Tecla(VK_F4);
  EXPECT_EQ(Linha(), "Nenhum Item a ser Repetido");
  tela_->edtQtde->SetText("3");
  Digita("1001");
  Tecla(VK_F4);
  EXPECT_EQ(Itens(venda), 2);
  // 3 + 3 = 6: the quantity comes from the repeated item, since the field had already gone back to
  // 1.
  EXPECT_EQ(Dinheiro("select SDA_QUANTIDADE from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)), Currency(6));
  EXPECT_EQ(tela_->edtCodigoPro->Text(), "");
  EXPECT_EQ(tela_->edtQtde->Text(), "1");
}

TEST_F(VendaTelaTest, F6AsksTheConsumersDocumentAndTheWithdrawal) {
  int venda = NovaVenda();
  Produto("P10F6");
  tela_->edtQtde->SetText("10");
  Digita("P10F6");
  ASSERT_EQ(Itens(venda), 1);
  // The sale is worth 10 x 10,00 = 100,00, above the 50 set here, so F6 asks for the document
  // first.
  a_->loj_perfil237 = 50;
  Tecla(VK_F6);
  EXPECT_EQ(Linha(), "CPF/CNPJ não informado");
  Digita("24*52998224725");
  Tecla(VK_F6);
  EXPECT_EQ(Linha(), "Operação ainda não disponível");
  Executa("insert into CAIXAS (CXA_NUMERO, USU_CODIGO, FPG_CODIGO, LOJ_CODIGO, CXA_DATA, CXA_TIPO, CXA_VALORPAGO, "
          "CXA_HISTORICO, CXA_DESTINO) values (900001, 1, 1, 1, CURRENT_DATE, 'C', 2500.75, 'VENDA', 'C')");
  Tecla(VK_F6);
  // The message names the part above the limit, 500,75 of the 2500,75 put in, not the whole
  // amount.
  EXPECT_EQ(Linha(), "Efetue Sangria. Valor Ultrapassou 500,75");
  // The suite shares one database, so the row is removed to keep the cash of later tests as it
  // was.
  Executa("delete from CAIXAS where CXA_NUMERO = 900001");
}

TEST_F(VendaTelaTest, F9PutsACustomerOnThePendingSaleAfterItsChecks) {
  int venda = NovaVenda();
  std::string onde = " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda);
  // F9 opens two input boxes, first the kind of search and then the customer's code, so two
  // answers are queued in that order.
  RespondeEntrada("2");
  RespondeEntrada("2");
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "Operação realizada com sucesso");
  EXPECT_EQ(Valor("select CLI_CODIGO" + onde), "2");
  // A blocked customer needs the release of right 36; refused, the sale keeps its customer.
  RespondeEntrada("2");
  RespondeEntrada("4");
  RespondeSenha("");
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "Operação não autorizada");
  // The customer accepted before, 2, is still on the sale; a refused change writes nothing.
  EXPECT_EQ(Valor("select CLI_CODIGO" + onde), "2");
  RespondeEntrada("2");
  RespondeEntrada("999");
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "Cliente não cadastrado");
  // A single answer is enough, because cancelling the first box ends the operation before the
  // second opens.
  RespondeEntrada(nullptr);
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "Nenhum modelo Informado!");
  v_->cdsSaia.Close();
  // Both boxes are answered although no sale is open: the missing sale is reported only after
  // them.
  RespondeEntrada("2");
  RespondeEntrada("2");
  Tecla(VK_F9);
  EXPECT_EQ(Linha(), "VENDA deve está pendente!");
}

TEST_F(VendaTelaTest, F12FindsOnlyTheStoresAndTheOperatorsSales) {
  Loga(2);
  int minha = NovaVenda();
  Loga(3);
  int alheia = NovaVenda();
  v_->cdsSaia.Close();
  Loga(2);
  RespondeEntrada("1");
  // The temporary text may end with this statement, because RespondeEntrada copies it into its own
  // string.
  RespondeEntrada(std::to_string(minha).c_str());
  Tecla(VK_F12);
  EXPECT_EQ(Linha(), "Registro Localizado com Sucesso!");
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), minha);
  RespondeEntrada("1");
  RespondeEntrada(std::to_string(alheia).c_str());
  Tecla(VK_F12);
  EXPECT_EQ(Linha(), "Nenhum Registro Localizado!");
  // A search without a result also takes the sale found before off the screen.
  EXPECT_TRUE(v_->cdsSaia.IsEmpty());
  // The same number that was found under choice 1 gives nothing under choice 5, so the first box
  // decides what the second text is compared with.
  RespondeEntrada("5");
  RespondeEntrada(std::to_string(minha).c_str());
  Tecla(VK_F12);
  EXPECT_EQ(Linha(), "Nenhum Registro Localizado!");
  RespondeEntrada(nullptr);
  Tecla(VK_F12);
  EXPECT_EQ(Linha(), "Nenhum modelo Informado!");
  // User 1 finds another operator's sale, and keeps it on screen as a free user.
  Loga(1);
  RespondeEntrada("1");
  RespondeEntrada(std::to_string(alheia).c_str());
  Tecla(VK_F12);
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), alheia);
}

TEST_F(VendaTelaTest, TheScaleWeightGoesIntoTheQuantityField) {
  // Stands for the scale on the port name COM14; the test sets its replies and counts the requests
  // it receives.
  testsupport::BalancaPty pty("COM14");
  uf::sModeloBalanca = "TOLEDO";
  uf::sPortaBalanca = "COM14";
  sale::AtivaBalanca("A");
  ASSERT_TRUE(sale::VUDaBAL1().Ativo());
  EXPECT_TRUE(tela_->imgBalancaVerde->Visible());
  // One weight between STX and ETX: 01250 becomes 1,250. The literals are kept apart because a \x
  // escape takes all the hex digits after it and would swallow the weight.
  pty.Responde("\x02" "01250" "\x03");
  Tecla(VK_END);
  EXPECT_EQ(tela_->edtQtde->Text(), "1,250");
  EXPECT_EQ(Linha(), "PESO: 1,250");
  pty.Responde("\x02" "00000" "\x03");
  Tecla(VK_END);
  // A weight of zero puts 1 in the field instead of 0, which would be refused with the next item.
  EXPECT_EQ(tela_->edtQtde->Text(), "1");
  EXPECT_EQ(Linha(), "NENHUM PESO encontrado na balança");
  uf::sModeloBalanca = "NAO";
  int pedidos = pty.Pedidos();
  Tecla(VK_END);
  // With the model set to NAO, the key sends no request, although the port is still open.
  EXPECT_EQ(pty.Pedidos(), pedidos);
  sale::AtivaBalanca("D");
  EXPECT_FALSE(sale::VUDaBAL1().Ativo());

  uf::sPortaBalanca = "COM99";
  // The port name leads to a device that does not exist, so opening it fails: the operator line
  // reports it and the green light stays off.
  platform::devices::DefinirCaminhoPorta("COM99", "/nao/existe/tty");
  sale::AtivaBalanca("A");
  EXPECT_EQ(Linha(), "BALANÇA não Inicializada");
  EXPECT_FALSE(tela_->imgBalancaVerde->Visible());
}

TEST_F(VendaTelaTest, ALoginReopensTheOperatorsPendingSaleOfToday) {
  // Cancels the pending sales of user 3 that other tests may have left; the login could otherwise
  // reopen one of them.
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 3 where USU_CODIGO = 3 and SIT_CODIGO = 1");
  Loga(3);
  int ontem = NovaVenda();
  tela_->edtQtde->SetText("1");
  Digita("1001");
  Executa("update SAIDAS_APOIO set SDA_DATA = CURRENT_DATE - 1 where SDA_NUMERO = " + std::to_string(ontem));
  v_->cdsSaia.Close();
  tela_->InicializaCaixa();
  EXPECT_EQ(Linha(), "Caixa Inicializado com Sucesso");
  // Yesterday's sale may not be reopened, whether the dataset ends up closed or open without rows.
  EXPECT_FALSE(v_->cdsSaia.Active() && !v_->cdsSaia.IsEmpty());
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsLivre);

  int hoje = NovaVenda();
  Digita("1001");
  v_->cdsSaia.Close();
  // Put back to free by hand, so the sale state checked below can only come from InicializaCaixa.
  sale::estadoSimuladoEcf = sale::tpsLivre;
  tela_->InicializaCaixa();
  ASSERT_TRUE(v_->cdsSaia.Active());
  EXPECT_EQ(v_->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), hoje);
  EXPECT_EQ(v_->cdsItsa.RecordCount(), 1);
  EXPECT_EQ(sale::estadoSimuladoEcf, sale::tpsVenda);
}

TEST_F(VendaTelaTest, ThePendingSaleOfTheDayIsTodaysNotYesterdays) {
  // A new user has no sales from other tests, so the search can find only the two made here.
  Executa("insert into USUARIOS (USU_CODIGO, USU_APELIDO, LOJ_CODIGO, USU_PERFIS) values (5, 'QUINTO', 1, 'S')");
  a_->Usu_CodigoI = 5;
  int ontem = NovaVenda();
  Executa("update SAIDAS_APOIO set SDA_DATA = CURRENT_DATE - 1 where SDA_NUMERO = " + std::to_string(ontem));
  // 0 means that nothing was found; otherwise the search returns the sale's number.
  EXPECT_EQ(sale::PesquisaVendas(sale::FiltroVendasPendentes(1, 5, uf::dDataServidor)), 0);
  int hoje = NovaVenda();
  EXPECT_EQ(sale::PesquisaVendas(sale::FiltroVendasPendentes(1, 5, uf::dDataServidor)), hoje);
  EXPECT_EQ(foundation::dmp->cdsPesqVend.FieldByName("SDA_COD_MOD").AsString(), "NFCe");
  EXPECT_EQ(foundation::dmp->cdsPesqVend.FieldByName("SDA_FORMAEMISSAODESCRICAO").AsString(), "SEM EMISSÃO");
  Executa("update SAIDAS_APOIO set SIT_CODIGO = 2 where SDA_NUMERO = " + std::to_string(hoje));
  // Once issued, today's sale is no longer pending and the search doesn't return it.
  EXPECT_EQ(sale::PesquisaVendas(sale::FiltroVendasPendentes(1, 5, uf::dDataServidor)), 0);
  sale::TFiltroVendas ruim = sale::FiltroVendasPendentes(1, 5, uf::dDataServidor);
  // The field of a condition has to be a plain column. An expression in its place must end in an
  // error and not in a wider result; the same goes for the order below.
  ruim.Condicoes[0].Campo = "SDA.LOJ_CODIGO = 1 OR 1";
  EXPECT_THROW(sale::PesquisaVendas(ruim), data::EDatabaseError);
  ruim = sale::FiltroVendasPendentes(1, 5, uf::dDataServidor);
  ruim.Ordem = "SDA.SDA_NUMERO; drop table SAIDAS_APOIO";
  EXPECT_THROW(sale::PesquisaVendas(ruim), data::EDatabaseError);
}

}  // namespace
}  // namespace saletest
