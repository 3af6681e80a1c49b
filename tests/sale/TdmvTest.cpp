// The sales data module on the demo store: keys, look-up checks of headers and payment lines, and the
// pricing of sale and DAV items, read back from the database.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/DbError.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exception.h"
#include "tests/sale/LojaTeste.h"
#include "tests/support/Raises.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using rtl::Currency;

// Amounts in the case tables are text and pass through std::stod, so they use a decimal point
// ("12.5") and must not be null or empty: a null pointer is undefined behaviour and an empty text
// throws.
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

class TdmvTest : public LojaTeste {
 protected:
  data::TClientDataSet& saia() { return v_->cdsSaia; }
  data::TClientDataSet& itsa() { return v_->cdsItsa; }
  std::string Campo(data::TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsString(); }
};

// A new row carries -1 as its key and shows it as blank; the generator's value appears in the same
// field once the row is written. The test follows this for the sale's header and then for an item
// of it.
TEST_F(TdmvTest, NewRowsShowNoKeyUntilWrittenThenTheGeneratorsValue) {
  uf::AbreCdsParametro(saia(), "", "SDA_NUMERO", "I");
  ASSERT_TRUE(itsa().Active());
  saia().Append();
  EXPECT_EQ(saia().FieldByName("SDA_NUMERO").AsInteger(), -1);
  EXPECT_EQ(saia().FieldByName("SDA_NUMERO").DisplayText(), "");
  // gen_id with an increment of 0 reads the generator without moving it. The value is taken before
  // the Cancel, so the next sale getting exactly antes + 1 shows that cancelling used up no
  // number.
  int antes = std::stoi(Valor("select gen_id(GEN_NUMEROSDA, 0) from RDB$DATABASE"));
  saia().Cancel();

  int numero = NovaVenda();
  EXPECT_EQ(numero, antes + 1);
  EXPECT_EQ(saia().FieldByName("SDA_NUMERO").DisplayText(), std::to_string(numero));
  EXPECT_EQ(Campo(saia(), "SIT_DESCRICAO"), "PENDENTE");
  EXPECT_EQ(Campo(saia(), "SDA_FORMAEMISSAODESCRICAO"), "SEM EMISSÃO");

  Produto("KEY1");
  itsa().Append();
  EXPECT_EQ(itsa().FieldByName("ISA_NUMERO").AsInteger(), -1);
  itsa().FieldByName("ISA_ITEM").SetAsInteger(1);
  itsa().FieldByName("PRO_CODIGO").SetAsString("KEY1");
  // Two units at the price of 10 that Produto gives by default make the 20 expected of the
  // header's SDA_LIQUIDO at the end.
  itsa().FieldByName("ISA_QTDE").SetAsCurrency(2);
  itsa().Post();
  ASSERT_EQ(itsa().ApplyUpdates(0), 0);
  int isa = itsa().FieldByName("ISA_NUMERO").AsInteger();
  EXPECT_GT(isa, 0);
  // The test does not set SDA_NUMERO on the item, so finding the sale's number in the written row
  // shows that the item takes it from its header.
  EXPECT_EQ(Valor("select SDA_NUMERO from ITENS_SDA where ISA_NUMERO = " + std::to_string(isa)), std::to_string(numero));
  // The header's totals follow its items in the database.
  EXPECT_EQ(Dinheiro("select SDA_LIQUIDO from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(numero)), Currency(20));
}

// A DAV gets two numbers when it is written: its key from GEN_NUMEROVEN, shared by the stores, and
// VEN_NUMDAV from the generator of the store in LOJ_CODIGO. Store 3 is used so that a number taken
// from store 1's generator would show.
TEST_F(TdmvTest, ADavTakesItsNumberFromItsStoresGenerator) {
  Executa("insert into LOJAS (LOJ_CODIGO, LOJ_NOME, MUN_CODIGO) values (3, 'Loja Três', 2304400)");
  foundation::TdmBin bin;
  // The new store has to be in the file made from bin.Loja as well as in the table. cdsLoja is
  // closed afterwards so that rows loaded before the insert are not used for the look-up.
  bin.GeraArquivos({&bin.Loja}, uf::sPastaBase);
  a_->cdsLoja.Close();
  uf::AbreCdsParametro(v_->cdsDavs, "", "VEN_NUMERO", "I");
  // Both expected numbers are read with an increment of 0 before the DAV is written, and are one
  // above the current values. Reading them after ApplyUpdates would give expectations one too
  // high.
  int64_t numdav = std::stoll(Valor("select gen_id(GEN_NUMDAV3, 0) from RDB$DATABASE")) + 1;
  int64_t numero = std::stoll(Valor("select gen_id(GEN_NUMEROVEN, 0) from RDB$DATABASE")) + 1;
  v_->cdsDavs.Append();
  v_->cdsDavs.FieldByName("CLI_CODIGO").SetAsInteger(2);
  v_->cdsDavs.FieldByName("SIT_CODIGO").SetAsInteger(1);
  v_->cdsDavs.FieldByName("LOJ_CODIGO").SetAsInteger(3);
  v_->cdsDavs.FieldByName("USU_CODIGO").SetAsInteger(1);
  v_->cdsDavs.FieldByName("VEN_DATA").SetAsDateTime(uf::dDataServidor);
  EXPECT_EQ(Campo(v_->cdsDavs, "USU_APELIDO"), "SUPERVISOR");
  EXPECT_EQ(Campo(v_->cdsDavs, "CLI_NOME"), "José de Alencar Ribeiro");
  v_->cdsDavs.Post();
  ASSERT_EQ(v_->cdsDavs.ApplyUpdates(0), 0);
  EXPECT_EQ(v_->cdsDavs.FieldByName("VEN_NUMERO").AsLargeInt(), numero);
  EXPECT_EQ(Valor("select VEN_NUMDAV from VENDAS where VEN_NUMERO = " + std::to_string(numero)), std::to_string(numdav));
  // This compares with a fixed 0, so it holds only while nothing has advanced GEN_NUMDAV1 in this
  // database.
  EXPECT_EQ(Valor("select gen_id(GEN_NUMDAV1, 0) from RDB$DATABASE"), "0");
}

// A refused code raises from the assignment itself and leaves the field as it was: store 1 stays
// after 9 is refused, and a customer never set stays null. The row remains in insert state, so the
// test goes on setting fields in it.
TEST_F(TdmvTest, HeaderLookUpsRefuseUnknownCodesAndKeepTheOldValue) {
  uf::AbreCdsParametro(saia(), "", "SDA_NUMERO", "I");
  saia().Append();
  saia().FieldByName("LOJ_CODIGO").SetAsInteger(1);
  EXPECT_RAISES(saia().FieldByName("LOJ_CODIGO").SetAsInteger(9), rtl::Exception, "LOJA não cadastrada");
  EXPECT_EQ(saia().FieldByName("LOJ_CODIGO").AsInteger(), 1);
  EXPECT_RAISES(saia().FieldByName("CLI_CODIGO").SetAsInteger(999), rtl::Exception, "CLIENTE não cadastrado");
  EXPECT_TRUE(saia().FieldByName("CLI_CODIGO").IsNull());
  // The customer query has to be closed after a refusal too, not just after a customer is found.
  EXPECT_FALSE(v_->qrInfoClie.Active());
  saia().FieldByName("SIT_CODIGO").SetAsInteger(77);  // an unknown state is accepted without a description
  EXPECT_TRUE(saia().FieldByName("SIT_DESCRICAO").IsNull());
  saia().FieldByName("SIT_CODIGO").SetAsInteger(3);
  EXPECT_EQ(Campo(saia(), "SIT_DESCRICAO"), "CANCELADA");

  uf::AbreCdsParametro(v_->cdsDavs, "", "VEN_NUMERO", "I");
  v_->cdsDavs.Append();
  // The DAV's header is stricter than the sale's: state 77, accepted above without a description,
  // is refused here. The customer's message also differs in its capitals between the two headers,
  // and the checks compare each with its own text.
  EXPECT_RAISES(v_->cdsDavs.FieldByName("SIT_CODIGO").SetAsInteger(77), rtl::Exception, "SITUAÇÃO não cadastrada");
  EXPECT_RAISES(v_->cdsDavs.FieldByName("USU_CODIGO").SetAsInteger(99), rtl::Exception, "USUÁRIO não cadastrado");
  EXPECT_RAISES(v_->cdsDavs.FieldByName("FUN_CODIGO").SetAsInteger(99), rtl::Exception, "VENDEDOR não cadastrado");
  EXPECT_RAISES(v_->cdsDavs.FieldByName("CLI_CODIGO").SetAsInteger(99), rtl::Exception, "CLIENTE Não Cadastrado");
  v_->cdsDavs.Cancel();
}

// One call to LeAberturaVenda answers for the whole opening: whether the session was already used,
// the next keys of the sale and of its item, and the customer's row, which is held for the
// header's check. The first half compares the session and the keys with separate queries; the
// second half follows the held customer until it is used or dropped.
TEST_F(TdmvTest, ASalesOpeningChecksItsSessionTakesItsKeysAndReadsTheCustomerForTheHeadersCheckOnce) {
  // A sale of the store's device 000004019 (characters 23 to 31 of its key) with session 123456.
  const int venda = NovaVenda();
  Executa("update SAIDAS_APOIO set SDA_NUMEROSESSAO = 123456, "
          "SDA_CHAVE = '35261211111111000191590000040190000011234567' where SDA_NUMERO = " +
          std::to_string(venda));
  // The first case matches the stored sale in session, store and device. The other three change
  // one of these at a time, so a reading that ignored any of the three would report a used session
  // where false is expected.
  struct Caso {
    int sessao, loja;
    const char* serie;
    bool usada;
  } casos[] = {{123456, 1, "000004019", true},
               {123457, 1, "000004019", false},
               {123456, 1, "000009999", false},
               {123456, 2, "000004019", false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.sessao) + "/" + std::to_string(c.loja) + "/" + c.serie);
    // The generators are read again in every case, with an increment of 0, because the calls and
    // sales before it may have moved them. The expected keys are the next values after these.
    const int64_t sda = std::stoll(Valor("select gen_id(GEN_NUMEROSDA, 0) from RDB$DATABASE"));
    const int64_t isa = std::stoll(Valor("select gen_id(GEN_NUMEROISA, 0) from RDB$DATABASE"));
    sale::Tdmv::TAberturaLida a = v_->LeAberturaVenda(c.sessao, c.loja, c.serie, 2);
    EXPECT_EQ(a.sessaoUsada, c.usada);
    // What the session check by itself finds.
    v_->qrInfoSess.ParamByName("SDA_NUMEROSESSAO").SetAsInteger(c.sessao);
    v_->qrInfoSess.ParamByName("LOJ_CODIGO").SetAsInteger(c.loja);
    v_->qrInfoSess.ParamByName("SDA_NUMEROSAT").SetAsString(c.serie);
    v_->qrInfoSess.Open();
    EXPECT_EQ(a.sessaoUsada, !v_->qrInfoSess.IsEmpty());
    // The query is closed before the next case sets its parameters, since an open one would still
    // hold the rows of the previous case.
    v_->qrInfoSess.Close();
    EXPECT_EQ(a.venda, sda + 1);
    EXPECT_EQ(a.item, isa + 1);
  }

  // The header's check of that customer takes the reading (made before the name changed here), once.
  uf::AbreCdsParametro(saia(), "", "SDA_NUMERO", "I");
  // Setting CLI_CODIGO on a new row runs the header's check, and the name, limit and city it
  // copies come back as one text. The row is cancelled, so calls can follow one another without
  // leaving a sale behind, and the customer query must be closed whichever way the check got its
  // data.
  auto cliente = [this](int codigo) {
    saia().Append();
    saia().FieldByName("CLI_CODIGO").SetAsInteger(codigo);
    std::string nome = Campo(saia(), "CLI_NOME") + "/" + Campo(saia(), "CLI_LIMITE") + "/" + Campo(saia(), "MUN_NOME");
    EXPECT_FALSE(v_->qrInfoClie.Active());
    saia().Cancel();
    return nome;
  };
  // The loop's last call left a reading of customer 2, and this check uses it up. The customer has
  // not changed since, so lido also equals what the table holds and serves as the reference below.
  const std::string lido = cliente(2);
  v_->LeAberturaVenda(654321, 1, "", 2);
  Executa("update CLIENTES set CLI_NOME = 'Outro Nome' where CLI_CODIGO = 2");
  // The first check still gives the old name, from the reading made before the update. The second
  // finds no reading left and goes to the table. The expected text takes the city from lido, as
  // what follows its last slash.
  EXPECT_EQ(cliente(2), lido);
  EXPECT_EQ(cliente(2), "Outro Nome/1500/" + lido.substr(lido.rfind('/') + 1));
  // Another customer's check reads its own and drops the reading; so does EsqueceClienteLido.
  v_->LeAberturaVenda(654321, 1, "", 2);
  EXPECT_EQ(cliente(3), "Francisca das Chagas Lima/1500/" + lido.substr(lido.rfind('/') + 1));
  // The reading made just above holds "Outro Nome". With the table put back first, the next check
  // can tell the two apart: lido means the reading was dropped by customer 3, "Outro Nome" would
  // mean it was still held.
  Executa("update CLIENTES set CLI_NOME = 'José de Alencar Ribeiro' where CLI_CODIGO = 2");
  EXPECT_EQ(cliente(2), lido);
  v_->LeAberturaVenda(654321, 1, "", 2);
  // Here the reading holds the real name and the table the other one, so getting "Outro Nome"
  // after EsqueceClienteLido shows that the check went to the table.
  Executa("update CLIENTES set CLI_NOME = 'Outro Nome' where CLI_CODIGO = 2");
  v_->EsqueceClienteLido();
  EXPECT_EQ(cliente(2), "Outro Nome/1500/" + lido.substr(lido.rfind('/') + 1));
  // Other tests look for this customer by its real name, so it goes back.
  Executa("update CLIENTES set CLI_NOME = 'José de Alencar Ribeiro' where CLI_CODIGO = 2");
  // A customer that is not there is refused as the check refuses it when it reads.
  v_->LeAberturaVenda(654321, 1, "", 999);
  saia().Append();
  EXPECT_RAISES(saia().FieldByName("CLI_CODIGO").SetAsInteger(999), rtl::Exception, "CLIENTE não cadastrado");
  EXPECT_TRUE(saia().FieldByName("CLI_CODIGO").IsNull());
  EXPECT_FALSE(v_->qrInfoClie.Active());
  saia().Cancel();
}

// Profile 126 chooses where the sale's price table comes from. With "1" it is the customer's, or
// "1" when the customer has none; with "2" it is profile 127, or "1" when that is empty; with "0"
// it is the customer's as it stands, so a null stays empty.
TEST_F(TdmvTest, TheSalesPriceTableFollowsStoreProfile126) {
  Executa("update CLIENTES set CLI_PRECO = '3' where CLI_CODIGO = 3");
  Executa("update CLIENTES set CLI_PRECO = NULL where CLI_CODIGO = 2");
  struct Caso {
    const char* p126;
    const char* p127;
    int cliente;
    const char* tabela;
  } casos[] = {{"1", "4", 3, "3"}, {"1", "4", 2, "1"}, {"2", "4", 3, "4"}, {"2", "", 3, "1"}, {"0", "4", 3, "3"},
               {"0", "4", 2, ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.p126) + "/" + c.p127 + "/" + std::to_string(c.cliente));
    a_->loj_perfil126 = c.p126;
    a_->loj_perfil127 = c.p127;
    // The header is opened again for each case after the profiles are set, and the table is read
    // from CLI_PRECO as soon as the customer is chosen, before anything is posted.
    uf::AbreCdsParametro(saia(), "", "SDA_NUMERO", "I");
    saia().Append();
    saia().FieldByName("CLI_CODIGO").SetAsInteger(c.cliente);
    EXPECT_EQ(Campo(saia(), "CLI_PRECO"), c.tabela);
    saia().Cancel();
  }
  Executa("update CLIENTES set CLI_PRECO = '1' where CLI_CODIGO in (2, 3)");
}

// A payment line fills itself from its codes: the plan gives the number of instalments, the form
// may change the plan, and the machine gives its description. One line is kept in insert state
// through the whole test, so each step starts from what the step before left in it.
TEST_F(TdmvTest, PaymentLinesTakeTheirPlanFormAndMachine) {
  Executa("insert into PLANOSPAG (PLP_CODIGO, PLP_DESCRICAO, PLP_PARCELAS) values (90, 'NOVENTA', 4)");
  Executa("insert into PLANOSPAG (PLP_CODIGO, PLP_DESCRICAO, PLP_PARCELAS) values (91, 'SEM PARCELAS', 0)");
  Executa("insert into PLANOSPAG (PLP_CODIGO, PLP_DESCRICAO, PLP_PARCELAS) values (12, '12 PARCELAS', 12)");
  foundation::TdmBin bin;
  // The plans inserted above have to reach the file made from bin.Plan too, and cdsPlan is closed
  // so that rows loaded earlier do not hide them.
  bin.GeraArquivos({&bin.Plan}, uf::sPastaBase);
  a_->cdsPlan.Close();
  NovaVenda();
  data::TClientDataSet& fisa = v_->cdsFisa;
  fisa.Append();
  // Plan 90 takes the 4 instalments of its row, while plan 91, whose row says 0, gets 1.
  struct Plano {
    int codigo, parcelas;
  } planos[] = {{12, 12}, {2, 2}, {88, 1}, {99, 1}, {90, 4}, {91, 1}};
  for (const Plano& p : planos) {
    SCOPED_TRACE(p.codigo);
    fisa.FieldByName("PLP_CODIGO").SetAsInteger(p.codigo);
    EXPECT_EQ(fisa.FieldByName("FIN_QTDPARCELAS").AsInteger(), p.parcelas);
  }
  EXPECT_RAISES(fisa.FieldByName("PLP_CODIGO").SetAsInteger(55), rtl::Exception, "PLANO DE PAGAMENTO não cadastrado");

  fisa.FieldByName("PLP_CODIGO").SetAsInteger(6);
  fisa.FieldByName("FPG_CODIGO").SetAsInteger(2);  // forms 1 and 2 leave the plan
  EXPECT_EQ(fisa.FieldByName("PLP_CODIGO").AsInteger(), 6);
  EXPECT_EQ(Campo(fisa, "FPG_DESCRICAO"), "CHEQUE");
  // Form 3 replaces plan 6 with plan 1 and brings the instalments to 1 with it. That is the plan
  // the written line shows at the end.
  fisa.FieldByName("FPG_CODIGO").SetAsInteger(3);
  EXPECT_EQ(fisa.FieldByName("PLP_CODIGO").AsInteger(), 1);
  EXPECT_EQ(fisa.FieldByName("FIN_QTDPARCELAS").AsInteger(), 1);
  EXPECT_EQ(Campo(fisa, "CRE_CNPJ"), "01027058000191");
  EXPECT_RAISES(fisa.FieldByName("FPG_CODIGO").SetAsInteger(77), rtl::Exception, "FORMA DE PAGAMENTO não cadastrada");
  // While this shared flag is on, form 1 is refused and form 4 is accepted. It is turned off
  // straight afterwards because it belongs to uFuncoes, not to the fixture, and would reach the
  // tests that follow.
  uf::lExigeFormaTef = true;
  EXPECT_RAISES(fisa.FieldByName("FPG_CODIGO").SetAsInteger(1), rtl::Exception, "FORMA DE PAGAMENTO deve ser para TEF");
  fisa.FieldByName("FPG_CODIGO").SetAsInteger(4);
  uf::lExigeFormaTef = false;

  fisa.FieldByName("MAQ_CODIGO").SetAsInteger(1);
  EXPECT_EQ(Campo(fisa, "MAQ_DESCRICAO"), "POS BALCÃO");
  fisa.FieldByName("MAQ_CODIGO").SetAsInteger(7);  // unknown machine: accepted, nothing copied
  EXPECT_EQ(Campo(fisa, "MAQ_DESCRICAO"), "POS BALCÃO");
  // The amount of the form is copied to the amount paid, which the test does not set itself.
  fisa.FieldByName("FIN_VALORFPG").SetAsCurrency(C("12.5"));
  EXPECT_EQ(fisa.FieldByName("FIN_VALORPAGO").AsCurrency(), C("12.5"));
  fisa.Post();
  ASSERT_EQ(fisa.ApplyUpdates(0), 0);
  // The text read back joins form 4, plan 1 and 1 instalment, the last values the line was given.
  EXPECT_EQ(Valor("select FPG_CODIGO || '/' || PLP_CODIGO || '/' || FIN_QTDPARCELAS from FINANCEIROSDA where FIN_NUMERO = " +
                  fisa.FieldByName("FIN_NUMERO").AsString()),
            "4/1/1");
}

TEST_F(TdmvTest, DeliveriesCheckTheirDeliveryPerson) {
  NovaVenda();
  data::TClientDataSet& ende = v_->cdsEnde;
  ende.Append();
  // The refusal leaves the delivery in insert state, so a valid code can follow in the same row.
  EXPECT_RAISES(ende.FieldByName("PRE_CODIGO").SetAsInteger(8), rtl::Exception, "PRESTADOR não cadastrado");
  ende.FieldByName("PRE_CODIGO").SetAsInteger(1);
  EXPECT_EQ(Campo(ende, "PRE_APELIDO"), "ENTREGAS");
  ende.FieldByName("PRE_CODIGO").Clear();  // clearing skips the check and keeps the nickname
  EXPECT_EQ(Campo(ende, "PRE_APELIDO"), "ENTREGAS");
  ende.Cancel();
}

// One sale item priced from a product, with the store's settings of the case.
struct CasoPreco {
  const char* nome;
  const char* produto;   // PRODUTOS columns
  const char* estoque;   // ESTOQUE columns
  // With 0 the header keeps the price table it got when the sale was made; a higher number is
  // written to SDA_PRECO before the item is added.
  int sdaPreco = 0;
  // The store's promotion mode: in "S" an amount is taken off the price, in "O" the promotional
  // price PRO_PRECOP1 replaces it.
  const char* p108 = "S";
  const char* p126 = "1";
  const char* p127 = "1";
  const char* qtde = "1";
  int decimaisPreco = 2;
  // The price and the total have no default, so every case must name them; one left out would be a
  // null pointer handed to C.
  const char* preco;
  const char* total;
  // The promotional amount is that of the whole line, not of one unit: 2 at 8.75 give 17.5. It is
  // 0 when no promotion applied.
  const char* promocional = "0";
  const char* percIcms = "0";
  // What the tax field displays, which is not always the stored rate: with ICM_CODIGO 102 it shows
  // "12,00" while ISA_PERCICMS is written as 0.
  const char* letraMostrada = "";
  int cfop = 5405;
  // The extra discount is recorded on the item but not taken off: with 5 per cent the price and
  // the total both stay at 10.
  const char* descExtra = "0";
};

// Each case makes a product, sets the store's profiles, sells one item of it and reads the written
// row back, so what is checked is what reached the database and not just the screen's fields.
TEST_F(TdmvTest, SaleItemsArePricedByTheRules) {
  // In mode "S" 10 less 0.5 gives 9.5 through the last day of the period, and the full 10 one day
  // later or when the period has no end. Mode "O" accepts a period without a start but not one
  // starting tomorrow. Quantity 6 falls in the range 6-999 and takes PRO_PRECO2, 6 x 9 = 54; 0.5
  // is in neither range and keeps the first price, 0.5 x 10 = 5. With three decimals the price
  // stays 1.999 while 3 x 1.999 = 5.997 is written as 6.
  const CasoPreco casos[] = {
      {.nome = "letra 4", .produto = "", .estoque = "PRO_IMPOSTO='4'", .preco = "10", .total = "10",
       .percIcms = "12", .letraMostrada = "12,00"},
      {.nome = "letra A", .produto = "", .estoque = "PRO_IMPOSTO='A'", .preco = "10", .total = "10",
       .percIcms = "5.93", .letraMostrada = "05,93"},
      {.nome = "letra S", .produto = "", .estoque = "PRO_IMPOSTO='S'", .preco = "10", .total = "10",
       .letraMostrada = "F"},
      {.nome = "letra fora da tabela", .produto = "", .estoque = "PRO_IMPOSTO='F'", .preco = "10", .total = "10",
       .cfop = 5102},
      {.nome = "ICM 102", .produto = "", .estoque = "PRO_IMPOSTO='4', ICM_CODIGO=102", .preco = "10", .total = "10",
       .letraMostrada = "12,00"},
      {.nome = "SDA_PRECO 3", .produto = "", .estoque = "PRO_PRECO3=7", .sdaPreco = 3, .preco = "7", .total = "7",
       .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "perfil 126 2 / 127 4", .produto = "", .estoque = "PRO_PRECO4=6.5", .p126 = "2", .p127 = "4",
       .preco = "6.5", .total = "6.5", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "promoção S no período", .produto = "",
       .estoque = "PRO_DESCONTO1=0.5, EST_DTINIPROMOCAO=CURRENT_DATE-1, EST_DTFINPROMOCAO=CURRENT_DATE",
       .preco = "9.5", .total = "9.5", .promocional = "9.5", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "promoção S um dia depois", .produto = "",
       .estoque = "PRO_DESCONTO1=0.5, EST_DTINIPROMOCAO=CURRENT_DATE-3, EST_DTFINPROMOCAO=CURRENT_DATE-1",
       .preco = "10", .total = "10", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "promoção sem fim", .produto = "", .estoque = "PRO_DESCONTO1=0.5, EST_DTINIPROMOCAO=CURRENT_DATE-3",
       .preco = "10", .total = "10", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "promoção O", .produto = "",
       .estoque = "PRO_PRECOP1=8.75, EST_DTFINPROMOCAO=CURRENT_DATE+2, PRO_MODELOPROMOCIONAL='X'", .p108 = "O",
       .qtde = "2", .preco = "8.75", .total = "17.5", .promocional = "17.5", .percIcms = "18",
       .letraMostrada = "18,00"},
      {.nome = "promoção O fora do período", .produto = "",
       .estoque = "PRO_PRECOP1=8.75, EST_DTINIPROMOCAO=CURRENT_DATE+1, EST_DTFINPROMOCAO=CURRENT_DATE+2",
       .p108 = "O", .qtde = "2", .preco = "10", .total = "20", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "faixa 6-999", .produto = "PRO_PRECOESCALONADO='S', PRO_FRACIONADO='S'",
       .estoque = "EST_QTDINI1=1, EST_QTDFIN1=5, EST_QTDINI2=6, EST_QTDFIN2=999, PRO_PRECO2=9", .qtde = "6",
       .preco = "9", .total = "54", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "fora das faixas", .produto = "PRO_PRECOESCALONADO='S', PRO_FRACIONADO='S'",
       .estoque = "EST_QTDINI1=1, EST_QTDFIN1=5, EST_QTDINI2=6, EST_QTDFIN2=999, PRO_PRECO2=9", .qtde = "0.5",
       .preco = "10", .total = "5", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "preço de 3 decimais", .produto = "", .estoque = "PRO_PRECO1=1.999", .qtde = "3", .decimaisPreco = 3,
       .preco = "1.999", .total = "6", .percIcms = "18", .letraMostrada = "18,00"},
      {.nome = "desconto extra", .produto = "", .estoque = "PRO_PERCDESC1=5", .preco = "10", .total = "10",
       .percIcms = "18", .letraMostrada = "18,00", .descExtra = "5"},
  };
  int n = 0;
  for (const CasoPreco& c : casos) {
    SCOPED_TRACE(c.nome);
    // A product of its own for each case (PRC1, PRC2 and so on) keeps the prices and periods of
    // one case out of the next.
    std::string codigo = "PRC" + std::to_string(++n);
    Produto(codigo, c.produto, c.estoque);
    a_->loj_perfil108 = c.p108;
    a_->loj_perfil126 = c.p126;
    a_->loj_perfil127 = c.p127;
    a_->Loj_Qtdecimalpreco = c.decimaisPreco;
    int numero = NovaVenda();
    // The price table is posted on the header before the item is added, because the item is priced
    // from it: table 3 makes the item take PRO_PRECO3.
    if (c.sdaPreco > 0) {
      saia().Edit();
      saia().FieldByName("SDA_PRECO").SetAsInteger(c.sdaPreco);
      saia().Post();
    }
    itsa().Append();
    itsa().FieldByName("ISA_ITEM").SetAsInteger(1);
    itsa().FieldByName("PRO_CODIGO").SetAsString(codigo);
    // The quantity comes after the product, so the price cannot be final when the product is
    // chosen: the range cases need it settled by the quantity.
    itsa().FieldByName("ISA_QTDE").SetAsCurrency(C(c.qtde));
    EXPECT_EQ(itsa().FieldByName("ISA_SIT_TRIB").DisplayText(), c.letraMostrada);
    itsa().Post();
    ASSERT_EQ(itsa().ApplyUpdates(0), 0);
    // The sale has a single item, so its number is enough to pick the row.
    std::string onde = " from ITENS_SDA where SDA_NUMERO = " + std::to_string(numero);
    EXPECT_EQ(Dinheiro("select ISA_PRECO" + onde), C(c.preco));
    EXPECT_EQ(Dinheiro("select ISA_TOTAL" + onde), C(c.total));
    // The cases set no ordinary discount or surcharge, so the net amount equals the total.
    EXPECT_EQ(Dinheiro("select ISA_LIQUIDO" + onde), C(c.total));
    EXPECT_EQ(Dinheiro("select ISA_PROMOCIONAL" + onde), C(c.promocional));
    EXPECT_EQ(Dinheiro("select ISA_PERCICMS" + onde), C(c.percIcms));
    EXPECT_EQ(Dinheiro("select ISA_PERCDESCEXTRA" + onde), C(c.descExtra));
    EXPECT_EQ(Valor("select NAF_CFOP" + onde), std::to_string(c.cfop));
    EXPECT_EQ(Dinheiro("select SDA_TOTAL from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(numero)), C(c.total));
  }
}

// Profile 217 of the store supplies the item's CFOP. The test first gives it a recognisable value,
// 5929, and then removes the row to reach the fallback of 5102.
TEST_F(TdmvTest, AStoreWithoutProfile217GivesCfop5102) {
  Produto("CFOP1", "", "PRO_IMPOSTO='T'");
  a_->cdsCplo.Open();
  ASSERT_TRUE(a_->cdsCplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{1}), data::Variant(int64_t{217})}));
  a_->cdsCplo.Edit();
  a_->cdsCplo.FieldByName("CPL_VALOR").SetAsCurrency(5929);
  // Neither this edit nor the deletion further down is sent with ApplyUpdates; the item's look-up
  // sees them in the open cdsCplo, which therefore stays open until the end of the test.
  a_->cdsCplo.Post();
  NovaVenda();
  itsa().Append();
  itsa().FieldByName("PRO_CODIGO").SetAsString("CFOP1");
  EXPECT_EQ(itsa().FieldByName("NAF_CFOP").AsInteger(), 5929);
  itsa().Cancel();
  a_->cdsCplo.Delete();
  NovaVenda();
  itsa().Append();
  itsa().FieldByName("PRO_CODIGO").SetAsString("CFOP1");
  EXPECT_EQ(itsa().FieldByName("NAF_CFOP").AsInteger(), 5102);
  itsa().Cancel();
  a_->cdsCplo.Close();
}

// The refusals leave the item in different states. An unknown or service product ends the insert,
// so the test appends again before the next code; an unpriced one keeps the row in insert state
// with the code empty, and that row has to be cancelled.
TEST_F(TdmvTest, UnknownServiceAndUnpricedProductsAreRefused) {
  Produto("SERV1", "PRO_TIPO='S'");
  Produto("SEMPRECO", "", "PRO_PRECO1=NULL");
  NovaVenda();
  itsa().Append();
  EXPECT_RAISES(itsa().FieldByName("PRO_CODIGO").SetAsString("NAOEXISTE"), rtl::Exception, "PRODUTO não cadastrado");
  EXPECT_EQ(itsa().State(), data::TDataSetState::dsBrowse);
  itsa().Append();
  EXPECT_RAISES(itsa().FieldByName("PRO_CODIGO").SetAsString("SERV1"), rtl::Exception, "PRODUTO é de serviço");
  EXPECT_EQ(itsa().State(), data::TDataSetState::dsBrowse);
  itsa().Append();
  EXPECT_RAISES(itsa().FieldByName("PRO_CODIGO").SetAsString("SEMPRECO"), rtl::Exception, "PRODUTO com preço inválido");
  EXPECT_EQ(itsa().State(), data::TDataSetState::dsInsert);
  EXPECT_TRUE(itsa().FieldByName("PRO_CODIGO").IsNull());
  itsa().Cancel();
  EXPECT_EQ(itsa().RecordCount(), 0);
}

TEST_F(TdmvTest, NegativeItemDiscountsAndSurchargesAreRefused) {
  Produto("NEG1");
  NovaVenda();
  itsa().Append();
  itsa().FieldByName("PRO_CODIGO").SetAsString("NEG1");
  itsa().FieldByName("ISA_QTDE").SetAsCurrency(3);
  itsa().FieldByName("ISA_DESCONTO").SetAsCurrency(3);
  // Three units at 10 make 30, less a discount of 3. The refused negatives change nothing, so the
  // surcharge of 2 added later brings 27 to 29.
  EXPECT_EQ(itsa().FieldByName("ISA_LIQUIDO").AsCurrency(), Currency(27));
  EXPECT_RAISES(itsa().FieldByName("ISA_DESCONTO").SetAsCurrency(-1), rtl::Exception,
                "Impossível efetuar Desconto Negativo!!!");
  EXPECT_RAISES(itsa().FieldByName("ISA_PERCDESC").SetAsCurrency(-1), rtl::Exception,
                "Impossível efetuar Desconto Negativo!!!");
  EXPECT_RAISES(itsa().FieldByName("ISA_PERCACRESC").SetAsCurrency(-1), rtl::Exception,
                "Impossível efetuar Acréscimo Negativo!!!");
  EXPECT_EQ(itsa().FieldByName("ISA_DESCONTO").AsCurrency(), Currency(3));
  itsa().FieldByName("ISA_ACRESCIMO").SetAsCurrency(2);
  EXPECT_EQ(itsa().FieldByName("ISA_LIQUIDO").AsCurrency(), Currency(29));
  itsa().Cancel();
}

// The items' discount and surcharge aggregates follow the rows as they stand, the row being typed
// included, and are null while there is nothing to sum.
TEST_F(TdmvTest, TheItemsKeepTheirDiscountAndSurchargeSums) {
  Produto("AGR1");
  NovaVenda();
  // The sums are variants: null stands for no items, and is not the same as a sum of zero. Further
  // down std::get throws if the variant does not hold a Currency.
  EXPECT_TRUE(data::IsNull(v_->SDA_TOTDESC()));
  EXPECT_TRUE(data::IsNull(v_->SDA_TOTACRESC()));
  itsa().Append();
  itsa().FieldByName("PRO_CODIGO").SetAsString("AGR1");
  itsa().FieldByName("ISA_QTDE").SetAsCurrency(3);
  itsa().FieldByName("ISA_DESCONTO").SetAsCurrency(Currency::FromDouble(1.25));
  // The item has not been posted yet, so this shows that the sum already counts the row being
  // typed.
  EXPECT_EQ(std::get<Currency>(v_->SDA_TOTDESC()), Currency::FromDouble(1.25));
  itsa().FieldByName("ISA_ACRESCIMO").SetAsCurrency(2);
  EXPECT_EQ(std::get<Currency>(v_->SDA_TOTACRESC()), Currency(2));
  itsa().Cancel();
  EXPECT_TRUE(data::IsNull(v_->SDA_TOTDESC()));
  EXPECT_TRUE(data::IsNull(v_->SDA_TOTACRESC()));
}

// A DAV item priced from a product.
struct CasoDav {
  const char* nome;
  const char* estoque;
  // Besides "S" and "O", a store may have "N" or an empty mode; the discount of the price table is
  // then taken off with no period asked for.
  const char* p108;
  // The price table of customer 2, to whom each DAV is made. Table "5" is read as table 1.
  const char* cliPreco;
  // "T" keeps the third decimal of the total, "A" rounds it: 3 x 0.333 is written as 0.999 or as
  // 1.
  const char* trunca;
  const char* qtde;
  const char* preco;
  const char* total;
  // In modes "S" and "O" this is the amount of the whole line, 2 x 9 = 18; with "N" it is the
  // unit's net price, 8.5 for a line of 17.
  const char* promocional;
};

TEST_F(TdmvTest, DavItemsArePricedByTheRules) {
  // The discount belongs to the price table in use: table 1 gives 10 - 1.5 = 8.5, table 2 gives 12
  // - 2 = 10. Mode "S" needs a start date as well, so without one 2 units cost the full 20. In
  // mode "O" the price is PRO_PRECOP1, 7, and not the 11 of PRO_PRECO5.
  const CasoDav casos[] = {
      {"3 x 0,333 guardado", "PRO_PRECO1=0.333", "S", "1", "T", "3", "0.333", "0.999", "0"},
      {"3 x 0,333 arredondado", "PRO_PRECO1=0.333", "S", "1", "A", "3", "0.333", "1", "0"},
      {"lista líquida sem modo", "PRO_DESCONTO1=1.5", "N", "1", "A", "2", "8.5", "17", "8.5"},
      {"lista líquida da tabela 2", "PRO_PRECO2=12, PRO_DESCONTO2=2", "", "2", "A", "1", "10", "10", "10"},
      {"S no período", "PRO_DESCONTO1=1, EST_DTINIPROMOCAO=CURRENT_DATE, EST_DTFINPROMOCAO=CURRENT_DATE", "S", "1",
       "A", "2", "9", "18", "18"},
      {"S sem início", "PRO_DESCONTO1=1, EST_DTFINPROMOCAO=CURRENT_DATE", "S", "1", "A", "2", "10", "20", "0"},
      {"O no período, tabela 5 lida como 1",
       "PRO_PRECO5=11, PRO_PRECOP1=7, EST_DTINIPROMOCAO=CURRENT_DATE-1, EST_DTFINPROMOCAO=CURRENT_DATE", "O", "5",
       "A", "1", "7", "7", "7"},
  };
  int n = 0;
  for (const CasoDav& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string codigo = "DAV" + std::to_string(++n);
    Produto(codigo, "PRO_FRACIONADO='S'", c.estoque);
    // The customer's table is changed before the DAV is made, since the DAV learns it when
    // CLI_CODIGO is set below.
    Executa(std::string("update CLIENTES set CLI_PRECO = '") + c.cliPreco + "' where CLI_CODIGO = 2");
    a_->loj_perfil108 = c.p108;
    uf::sTruncaArredonda = c.trunca;
    uf::AbreCdsParametro(v_->cdsDavs, "", "VEN_NUMERO", "I");
    data::TClientDataSet& davs = v_->cdsDavs;
    data::TClientDataSet& itdv = v_->cdsItdv;
    davs.Append();
    davs.FieldByName("CLI_CODIGO").SetAsInteger(2);
    davs.FieldByName("SIT_CODIGO").SetAsInteger(1);
    davs.FieldByName("LOJ_CODIGO").SetAsInteger(1);
    davs.FieldByName("USU_CODIGO").SetAsInteger(1);
    davs.FieldByName("VEN_DATA").SetAsDateTime(uf::dDataServidor);
    davs.Post();
    itdv.Append();
    itdv.FieldByName("IVD_ITEM").SetAsInteger(1);
    itdv.FieldByName("IVD_CANCELADO").SetAsString("N");
    itdv.FieldByName("PRO_CODIGO").SetAsString(codigo);
    itdv.FieldByName("IVD_QTDE").SetAsCurrency(C(c.qtde));
    itdv.Post();
    // Header and item have been posted in memory up to here. The one ApplyUpdates on the header
    // writes both, and the DAV's key is read after it because the new row has no final number
    // before.
    ASSERT_EQ(davs.ApplyUpdates(0), 0);
    std::string onde = " from ITENSVEN where VEN_NUMERO = " + davs.FieldByName("VEN_NUMERO").AsString();
    EXPECT_EQ(Dinheiro("select IVD_PRECO" + onde), C(c.preco));
    EXPECT_EQ(Dinheiro("select IVD_TOTAL" + onde), C(c.total));
    EXPECT_EQ(Dinheiro("select IVD_PROMOCIONAL" + onde), C(c.promocional));
  }
  // Customer 2 goes back to price table 1, whatever the last case left.
  Executa("update CLIENTES set CLI_PRECO = '1' where CLI_CODIGO = 2");
}

// A write the database refuses does not raise from ApplyUpdates: it returns a count other than 0,
// hands the message to AvisoOperador and keeps the row as a pending change.
TEST_F(TdmvTest, ARefusedWriteIsReportedAndLeavesItsChangesPending) {
  Produto("REC1");
  NovaVenda();
  itsa().Append();
  itsa().FieldByName("PRO_CODIGO").SetAsString("REC1");
  itsa().FieldByName("ISA_QTDE").SetAsCurrency(1);
  itsa().Post();
  // The constraint is added after the item is posted in memory, so the quantity of 1 meets it when
  // the row is sent.
  Executa("alter table ITENS_SDA add constraint CK_TESTE_QTDE check (ISA_QTDE > 1)");
  std::string texto;
  foundation::AvisoOperador = [&texto](const std::string& t) { texto = t; };
  int erros = itsa().ApplyUpdates(0);
  // The handler refers to the local texto, so it must be removed before the test returns; the
  // constraint is dropped as well, or later items of quantity 1 would be refused.
  foundation::AvisoOperador = nullptr;
  Executa("alter table ITENS_SDA drop constraint CK_TESTE_QTDE");
  EXPECT_NE(erros, 0);
  EXPECT_TRUE(texto.starts_with("Um erro ocorreu ao tentar gravar o registro!!!\rMensagem Original ")) << texto;
  EXPECT_NE(texto.find("CK_TESTE_QTDE"), std::string::npos) << texto;
  EXPECT_EQ(itsa().ChangeCount(), 1);
  // The pending change is an insert, so cancelling it removes the row and the sale has no items
  // again.
  itsa().CancelUpdates();
  EXPECT_EQ(itsa().RecordCount(), 0);
}

}  // namespace
}  // namespace saletest
