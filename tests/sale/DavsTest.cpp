// The DAV screen on the demo store: opening DAVs, items by code, scale label and pack, the discount
// and surcharge prefixes, the refusals of the entry, the states that take no item, "13*", the
// customer's checks and "202*" from the sale screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/vcl/Testing.h"
#include "tests/sale/DavTeste.h"

namespace saletest {
namespace {

namespace uf = foundation::uFuncoes;
using namespace platform::vcl;
using platform::rtl::Currency;

Currency C(double v) { return Currency::FromDouble(v); }

class DavsTest : public DavTeste {
 protected:
  static Currency ItemValor(int dav, int item, const std::string& coluna) {
    return Dinheiro("select first 1 " + coluna + " from ITENSVEN where VEN_NUMERO = " + std::to_string(dav) +
                    " and IVD_ITEM = " + std::to_string(item));
  }
};

TEST_F(DavsTest, InsertOpensAPendingDavNumberedByTheStoresGenerator) {
  int dav = NovoDav("2");
  EXPECT_EQ(LinhaDav(), "DAV Aberto");
  EXPECT_EQ(Dav(dav, "SIT_CODIGO"), "1");
  EXPECT_EQ(Dav(dav, "VEN_STATUS"), "A");
  EXPECT_EQ(Dav(dav, "CLI_CODIGO"), "2");
  EXPECT_EQ(Dav(dav, "USU_CODIGO"), "1");
  EXPECT_EQ(Dav(dav, "LOJ_CODIGO"), "1");
  EXPECT_EQ(Dav(dav, "VEN_NUMDAV"), Valor("select gen_id(GEN_NUMDAV1, 0) from RDB$DATABASE"));
  int outro = NovoDav();
  EXPECT_EQ(std::stoll(Dav(outro, "VEN_NUMDAV")), std::stoll(Dav(dav, "VEN_NUMDAV")) + 1);
  EXPECT_EQ(Dav(outro, "CLI_CODIGO"), "1");

  // The identification screen abandoned opens nothing.
  Identificacao("000");
  test::PressKey(*davs_, VK_INSERT);
  EXPECT_EQ(v_->cdsDavs.FieldByName("VEN_NUMERO").AsInteger(), outro);
}

TEST_F(DavsTest, ItemsByCodeLabelAndPackTakeTheirPrefixes) {
  Produto("D39UN");
  Produto("D39V", "", "PRO_PRECO1=50");
  Produto("D39CX", "PRO_UNIDBAIXA=12", "PRO_PRECO1=24");
  Produto("2039001", "PRO_FRACIONADO='S', PRO_BALANCA='S'", "PRO_PRECO1=25");
  int dav = NovoDav();

  // An amount per unit: 3 x 1.50 of 150.00.
  DigitaDav("-V1.50");
  DigitaDav("D39V", "3");
  EXPECT_EQ(ItemValor(dav, 1, "IVD_QTDE"), C(3));
  EXPECT_EQ(ItemValor(dav, 1, "IVD_DESCONTO"), C(4.5));
  EXPECT_EQ(ItemValor(dav, 1, "IVD_PERCDESCONTO"), C(3));
  EXPECT_EQ(ItemValor(dav, 1, "IVD_LIQUIDO"), C(145.5));
  EXPECT_EQ(LinhaDav(), "3,000  X  PRODUTO D39V");
  // The loading of the DAV takes the sold goods of its store.
  EXPECT_EQ(ItemDav(dav, 1, "IVD_OPERACAO"), "V");
  EXPECT_EQ(ItemDav(dav, 1, "IVD_TIPO"), "F");
  EXPECT_EQ(ItemDav(dav, 1, "LOJ_CODIGO"), "1");

  // The next item has no discount; a surcharge wins over a discount typed after it.
  DigitaDav("D39UN");
  EXPECT_EQ(ItemValor(dav, 2, "IVD_DESCONTO"), C(0));
  DigitaDav("+P10");
  DigitaDav("-V2");
  DigitaDav("D39UN", "2");
  EXPECT_EQ(ItemValor(dav, 3, "IVD_PERCACRESC"), C(10));
  EXPECT_EQ(ItemValor(dav, 3, "IVD_ACRESCIMO"), C(2));
  EXPECT_EQ(ItemValor(dav, 3, "IVD_DESCONTO"), C(0));
  DigitaDav("D39UN");
  EXPECT_EQ(ItemValor(dav, 4, "IVD_ACRESCIMO") + ItemValor(dav, 4, "IVD_DESCONTO"), C(0));

  // A pack of 12 sells its units at the unit's price.
  DigitaDav("D39CX", "2");
  EXPECT_EQ(ItemValor(dav, 5, "IVD_QTDE"), C(24));
  EXPECT_EQ(ItemValor(dav, 5, "IVD_PRECO"), C(2));

  // Scale labels: characters 8 to 12 are grams (formula "2") or the amount (formula "1").
  uf::sFormulaPrecoEtiqueta = "2";
  DigitaDav("2039001012506");
  EXPECT_EQ(ItemDav(dav, 6, "PRO_CODIGO"), "2039001");
  EXPECT_EQ(ItemValor(dav, 6, "IVD_QTDE"), C(1.25));
  uf::sFormulaPrecoEtiqueta = "1";
  DigitaDav("2039001012506");
  EXPECT_EQ(ItemValor(dav, 7, "IVD_QTDE"), C(0.5));
  EXPECT_EQ(ItensDav(dav), 7);
  EXPECT_EQ(Dinheiro("select VEN_TOTALLIQUIDO from VENDAS where VEN_NUMERO = " + std::to_string(dav)),
            C(145.5 + 10 + 22 + 10 + 48 + 31.25 + 12.5));
}

TEST_F(DavsTest, EntryRefusals) {
  Produto("D39RF");
  int dav = NovoDav();
  struct Caso {
    const char* codigo;
    const char* quantidade;
    const char* linha;
  } casos[] = {
      {"D39RF", "1,5", "Unidade de Venda inválida.Venda somente em unidades"},
      {"D39RF", "0", "Quantidade zerada (nula) é inválida"},
      {"D39RF", "-2", "Quantidade Negativa é Inválida"},
      {"0", "1", "PRODUTO inválido"},
      {"-X5", "1", "Parâmetro p/ Desconto Inválido"},
      {"+Q5", "1", "Parâmetro p/ Acréscimo Inválido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.codigo) + " x " + c.quantidade);
    DigitaDav(c.codigo, c.quantidade);
    EXPECT_EQ(LinhaDav(), c.linha);
    EXPECT_EQ(ItensDav(dav), 0);
  }
  // An invalid prefix leaves the one prepared before.
  DigitaDav("-V1");
  DigitaDav("-X5");
  DigitaDav("D39RF");
  EXPECT_EQ(Dinheiro("select IVD_DESCONTO from ITENSVEN where VEN_NUMERO = " + std::to_string(dav)), C(1));

  std::string aviso;
  RespondeAviso(&aviso);
  DigitaDav("D39NADA");
  EXPECT_EQ(LinhaDav(), "PRODUTO não cadastrado");
  EXPECT_EQ(aviso, "PRODUTO Não Cadastrado");
  EXPECT_EQ(ItensDav(dav), 1);

  // A quantity above 99999 goes back to 1.
  davs_->edtQtde->SetText("100000");
  Word enter = VK_RETURN;
  davs_->edtQtdeKeyDown(enter);
  EXPECT_EQ(davs_->edtQtde->Text(), "1");
  davs_->edtQtde->SetText("99999");
  davs_->edtQtdeKeyDown(enter);
  EXPECT_EQ(davs_->edtQtde->Text(), "99999");
}

TEST_F(DavsTest, OnlyAnOpenUnprintedDavTakesItems) {
  Produto("D39ST");
  int dav = NovoDav();
  DigitaDav("D39ST");
  struct Caso {
    const char* situacao;
    const char* status;
    const char* linha;
  } casos[] = {{"1", "I", "DAV já impresso"}, {"2", "I", "DAV esta baixado"}, {"3", "A", "DAV está cancelado"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    Executa(std::string("update VENDAS set SIT_CODIGO = ") + c.situacao + ", VEN_STATUS = '" + c.status +
            "' where VEN_NUMERO = " + std::to_string(dav));
    sale::TfDavs::ReabreDav(dav);
    DigitaDav("D39ST");
    EXPECT_EQ(LinhaDav(), c.linha);
    EXPECT_EQ(ItensDav(dav), 1);
  }
  v_->cdsDavs.Close();
  DigitaDav("D39ST");
  EXPECT_EQ(LinhaDav(), "Nenhum DAV selecionado");

  // "77*" with the identification abandoned puts the item on a new consumer DAV, not on the printed one.
  sale::TfDavs::ReabreDav(dav);
  Identificacao("000");
  DigitaDav("77*D39ST");
  int novo = v_->cdsDavs.FieldByName("VEN_NUMERO").AsInteger();
  EXPECT_NE(novo, dav);
  EXPECT_EQ(ItensDav(novo), 1);
  EXPECT_EQ(Dav(novo, "CLI_CODIGO"), "1");
}

TEST_F(DavsTest, DeletingAnItemKeepsTheNumbersOfTheOthers) {
  Produto("D39EX");
  int dav = NovoDav();
  for (int i = 0; i < 3; ++i) DigitaDav("D39EX");
  RespondeEntrada("2");
  DigitaDav("13*");
  EXPECT_EQ(LinhaDav(), "ITEM excluído com sucesso");
  EXPECT_EQ(ItensDav(dav), 2);
  DigitaDav("D39EX");
  EXPECT_EQ(Valor("select list(IVD_ITEM) from (select IVD_ITEM from ITENSVEN where VEN_NUMERO = " + std::to_string(dav) +
                  " order by IVD_ITEM)"),
            "1,3,4");
  struct Caso {
    const char* resposta;
    const char* linha;
  } casos[] = {{"2", "Item não localizado."}, {"0", "ITEM inválido ou Negativo!"}, {"x", "ITEM inválido ou Negativo!"}};
  for (const Caso& c : casos) {
    RespondeEntrada(c.resposta);
    DigitaDav("13*");
    EXPECT_EQ(LinhaDav(), c.linha);
  }
  EXPECT_EQ(ItensDav(dav), 3);
  Executa("update VENDAS set VEN_STATUS = 'I', SIT_CODIGO = 2 where VEN_NUMERO = " + std::to_string(dav));
  sale::TfDavs::ReabreDav(dav);
  DigitaDav("13*");
  EXPECT_EQ(LinhaDav(), "DAV já Impresso.");
  EXPECT_EQ(ItensDav(dav), 3);
}

TEST_F(DavsTest, APrefixDiscountAboveTheOperatorsLimitAsksNoRelease) {
  Produto("D39DS");
  Loga(2);  // limit 2 %
  Direito(a_->cdsLogin, 2, 202, 'S');
  int dav = NovoDav();
  DigitaDav("-P5");
  DigitaDav("D39DS");
  EXPECT_EQ(ItemValor(dav, 1, "IVD_PERCDESCONTO"), C(5));
  EXPECT_EQ(ItemValor(dav, 1, "IVD_DESCONTO"), C(0.5));
}

TEST_F(DavsTest, CustomerEventsAskTheSupervisor) {
  Executa("insert into CLIENTES (CLI_CODIGO, CLI_NOME, CLI_BLOQUEIO, CLI_LIMITE, CLI_SITUACAO) "
          "values (3901, 'CLIENTE BLOQUEADO', 'S', 0, 'A')");
  int dav = NovoDav();
  RespondeEntrada("3901");
  RespondeSenha("");
  DigitaDav("17*");
  EXPECT_EQ(LinhaDav(), "Operação não autorizada");
  EXPECT_EQ(Dav(dav, "CLI_CODIGO"), "1");
  RespondeEntrada("3901");
  RespondeSenha("1");
  DigitaDav("17*");
  EXPECT_EQ(LinhaDav(), "Operação realizada com sucesso");
  EXPECT_EQ(Dav(dav, "CLI_CODIGO"), "3901");
  RespondeEntrada("987654");
  DigitaDav("17*");
  EXPECT_EQ(LinhaDav(), "CLIENTE não cadastrado");
  // With profile 103 other than "N" (empty included) the customer is assigned without the checks.
  for (const char* perfil : {"S", ""}) {
    SCOPED_TRACE(perfil);
    a_->loj_perfil103 = perfil;
    RespondeEntrada("1");
    DigitaDav("17*");
    RespondeEntrada("3901");
    DigitaDav("17*");
    EXPECT_EQ(Dav(dav, "CLI_CODIGO"), "3901");
  }
}

TEST_F(DavsTest, F12FindsDavsOfOtherStoresOnlyForAFreeUser) {
  int dav = NovoDav();
  std::string numdav = Dav(dav, "VEN_NUMDAV");
  Executa("update VENDAS set LOJ_CODIGO = 2 where VEN_NUMERO = " + std::to_string(dav));
  v_->cdsDavs.Close();
  RespondeEntrada("2");
  RespondeEntrada(numdav.c_str());
  test::PressKey(*davs_, VK_F12);
  EXPECT_EQ(v_->cdsDavs.FieldByName("VEN_NUMERO").AsInteger(), dav);
  Loga(2);
  v_->cdsDavs.Close();
  RespondeEntrada("1");
  RespondeEntrada(std::to_string(dav).c_str());
  test::PressKey(*davs_, VK_F12);
  EXPECT_EQ(LinhaDav(), "DAV não pertence a sua loja!");
  EXPECT_FALSE(sale::TfDavs::DavAberto());
  // An empty USU_LIVRE is held to the own store too; any other value is not.
  for (const char* livre : {"", "X"}) {
    SCOPED_TRACE(livre);
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString(livre);
    a_->cdsLogin.Post();
    v_->cdsDavs.Close();
    RespondeEntrada("1");
    RespondeEntrada(std::to_string(dav).c_str());
    test::PressKey(*davs_, VK_F12);
    EXPECT_EQ(sale::TfDavs::DavAberto(), *livre != '\0');
  }
  RespondeEntrada("2");
  RespondeEntrada("999999999");
  test::PressKey(*davs_, VK_F12);
  EXPECT_EQ(LinhaDav(), "Busca sem resultado!");
}

TEST_F(DavsTest, CodeFromTheSaleScreenShowsTheScreenUntil98) {
  sale::TfDavs* mostrada = nullptr;
  test::AnswerNextModal([&mostrada](TForm& form) {
    mostrada = dynamic_cast<sale::TfDavs*>(&form);
    ASSERT_NE(mostrada, nullptr);
    mostrada->edtCodigoPro->SetText("98*");
    Word enter = VK_RETURN;
    mostrada->edtCodigoProKeyDown(enter);
  });
  Digita("202*");
  EXPECT_NE(mostrada, nullptr);
  EXPECT_FALSE(v_->cdsDavs.Active());
}

TEST_F(DavsTest, ThePeriodSearchHoldsARestrictedUserToTheOwnDavsOfTheStoreTyped) {
  int meu = NovoDav();
  Loga(2);
  Direito(a_->cdsLogin, 2, 202, 'S');
  int dele = NovoDav();
  int outraLoja = NovoDav();
  Executa("update VENDAS set LOJ_CODIGO = 2 where VEN_NUMERO = " + std::to_string(outraLoja));
  auto lista = [] {
    std::vector<int> n;
    auto& l = p_->cdsPesqDavs;
    for (l.First(); !l.Eof(); l.Next()) n.push_back(l.FieldByName("VEN_NUMERO").AsInteger());
    std::sort(n.begin(), n.end());
    return n;
  };
  // Restricted: the own DAVs, of the store typed when one is typed; only the pending question.
  davs_->edtCodigo1->SetText("2");
  RespondeDialogo(7);
  davs_->btnPesqDataClick();
  EXPECT_EQ(lista(), std::vector<int>{outraLoja});
  davs_->edtCodigo1->Clear();
  RespondeDialogo(7);
  davs_->btnPesqDataClick();
  EXPECT_EQ(lista(), (std::vector<int>{dele, outraLoja}));
  // Free ("S", or empty): every user's of every store, the store typed is not applied; "Individualiza ?"
  // first.
  for (const char* livre : {"S", ""}) {
    SCOPED_TRACE(livre);
    Loga(1);
    a_->cdsLogin.Edit();
    a_->cdsLogin.FieldByName("USU_LIVRE").SetAsString(livre);
    a_->cdsLogin.Post();
    davs_->edtCodigo1->SetText("2");
    RespondeDialogo(7);
    RespondeDialogo(7);
    davs_->btnPesqDataClick();
    EXPECT_EQ(lista(), (std::vector<int>{meu, dele, outraLoja}));
  }
  EXPECT_EQ(davs_->lblQtdeDavs->Caption(), "Qtde. de DAVs: 3");
  // Enter on a row opens that DAV.
  ASSERT_TRUE(p_->cdsPesqDavs.Locate("VEN_NUMERO", platform::data::Variant(int64_t{meu})));
  davs_->AbreDavDaLista();
  EXPECT_EQ(v_->cdsDavs.FieldByName("VEN_NUMERO").AsInteger(), meu);
}

TEST_F(DavsTest, TheSalespersonAskedByTheStoreMustBeRegistered) {
  // One typed for a sale earlier does not reach a DAV of a store that asks for none.
  uf::sCodigoVendedor = "3";
  NovoDav();
  EXPECT_EQ(v_->cdsDavs.FieldByName("FUN_CODIGO").AsString(), "1");
  a_->loj_vendedor = "S";
  int antes = std::stoi(Valor("select coalesce(max(VEN_NUMERO), 0) from VENDAS"));
  std::string aviso;
  Identificacao("");
  RespondeEntrada("99");
  RespondeMensagem(&aviso);
  test::PressKey(*davs_, VK_INSERT);
  EXPECT_EQ(aviso, "VENDEDOR não cadastrado");
  EXPECT_EQ(std::stoi(Valor("select coalesce(max(VEN_NUMERO), 0) from VENDAS")), antes);
  // Another registered salesperson, or the operator's own when nothing is typed.
  Identificacao("");
  RespondeEntrada("2");
  test::PressKey(*davs_, VK_INSERT);
  EXPECT_EQ(v_->cdsDavs.FieldByName("FUN_CODIGO").AsString(), "2");
  Identificacao("");
  RespondeEntrada("");
  test::PressKey(*davs_, VK_INSERT);
  EXPECT_EQ(v_->cdsDavs.FieldByName("FUN_CODIGO").AsString(), "1");
}

}  // namespace
}  // namespace saletest
