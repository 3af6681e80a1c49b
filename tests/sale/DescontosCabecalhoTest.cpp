// Header discounts and surcharges of a sale and of a DAV kept in step by the sales data module, by the
// store's profiles, and the payment lines, cash and change of the settlement record.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "tests/sale/LojaTeste.h"
#include "tests/support/Raises.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using platform::rtl::Currency;

// Checks how the sales data module recomputes a header when one of its fields is assigned, for a
// sale in cdsSaia and for a DAV in cdsDavs. The header tests open a record in edit, assign through
// SetAsCurrency and read the fields that had to follow, without posting. The profiles in a_ must
// be set before the assignment, since they decide what follows. The settlement test does the same
// on cdsFina, where assigning one payment line passes what is left of the net value to the next.
Currency C(const char* texto) { return Currency::FromDouble(std::stod(texto)); }

// Collects in avisos_ the texts meant for the operator, so a refusal that raises only a silent
// EAbort can still be told by its message.
class DescontosCabecalhoTest : public LojaTeste {
 protected:
  void SetUp() override {
    LojaTeste::SetUp();
    // Texts are appended, so a test comparing one exact text after another must clear avisos_ in
    // between. The hook is global and the lambda holds this, hence the reset in TearDown before
    // the fixture goes away.
    foundation::AvisoOperador = [this](const std::string& t) { avisos_ += t; };
  }
  void TearDown() override {
    foundation::AvisoOperador = nullptr;
    LojaTeste::TearDown();
  }
  // A pending sale of 100.00 of which 20.00 sold at a promotional price, in edit.
  data::TClientDataSet& Venda() {
    int venda = NovaVenda();
    // 80.00 at the normal price plus 20.00 promotional leaves a commercial value of 80.00, the
    // base of the discount percentages below. The first element names the tuple type so that the
    // second can be plain braces.
    for (auto [n, total, promocional] : {std::tuple{1, "80", "0"}, {2, "20", "20"}})
      Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_LIQUIDO, "
              "ISA_PROMOCIONAL, NAF_CFOP, ICM_CODIGO, ISA_ITEM) values (" +
              std::to_string(venda) + ", gen_id(GEN_NUMEROISA, 1), 'P', 1, " + total + ", " + total + ", " + total +
              ", " + promocional + ", 5102, 0, " + std::to_string(n) + ")");
    uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I");
    v_->cdsSaia.Edit();
    return v_->cdsSaia;
  }
  // A DAV of 100.00 gross of which 20.00 promotional, in edit.
  data::TClientDataSet& Dav() {
    // The number is fixed at 77, so a second call within one test needs the earlier row deleted
    // first.
    Executa("insert into VENDAS (VEN_NUMERO, CLI_CODIGO, SIT_CODIGO, LOJ_CODIGO, USU_CODIGO, VEN_DATA, VEN_TOTALBRUTO, "
            "VEN_PROMOCIONAL, VEN_TOTALLIQUIDO) values (77, 1, 1, 1, 1, CURRENT_DATE, 100, 20, 100)");
    uf::AbreCdsParametro(v_->cdsDavs, "77", "VEN_NUMERO", "I");
    v_->cdsDavs.Edit();
    return v_->cdsDavs;
  }
  static Currency V(data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsCurrency(); }

  std::string avisos_;
};

TEST_F(DescontosCabecalhoTest, HeadersFollowTheProfiles) {
  // One assignment and the five header values expected after it. A discount is measured on the
  // commercial value and a surcharge on the whole total: 8 of 80.00 is 10 % and 2.5 is 3.125 %,
  // but 5 of 100.00 is 5 %. An entry that the profile does not take is stored and moves nothing
  // else: a percentage of 10 on a sale under 61=1 leaves the discount at 0 and the net value at
  // 100.
  struct Caso {
    bool dav;
    const char* p61;
    const char* p249;
    const char* campo;
    const char* valor;
    const char* desconto, *percDesc, *acrescimo, *percAcresc, *liquido;
  };
  // Totals 100.00, promotional 20.00 (commercial 80.00); every case starts from nothing given.
  const Caso casos[] = {
      {false, "1", "1", "SDA_DESCONTO", "8", "8", "10", "0", "0", "92"},
      {false, "2", "1", "SDA_PERCDESC", "10", "8", "10", "0", "0", "92"},
      {false, "1", "1", "SDA_PERCDESC", "10", "0", "10", "0", "0", "100"},  // not the entry of profile "1"
      {false, "2", "1", "SDA_DESCONTO", "8", "8", "0", "0", "0", "100"},
      {false, "1", "1", "SDA_ACRESCIMO", "5", "0", "0", "5", "5", "105"},
      {false, "1", "2", "SDA_PERCACRESC", "2.5", "0", "0", "2.5", "2.5", "102.5"},
      {false, "1", "1", "SDA_DESCONTO", "0", "0", "0", "0", "0", "100"},
      {false, "1", "1", "SDA_DESCONTO", "2.5", "2.5", "3.125", "0", "0", "97.5"},
      // A DAV follows profile 61 for its surcharge too, whatever 249 says.
      {true, "1", "2", "VEN_TOTALDESC", "8", "8", "10", "0", "0", "92"},
      {true, "2", "1", "VEN_PERCDESC", "10", "8", "10", "0", "0", "92"},
      {true, "1", "2", "VEN_TOTALACRESC", "5", "0", "0", "5", "5", "105"},
      {true, "2", "1", "VEN_TOTALACRESC", "5", "0", "0", "5", "0", "100"},
      {true, "2", "1", "VEN_PERCACRESC", "5", "0", "0", "5", "5", "105"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.valor + " under 61=" + c.p61 + ", 249=" + c.p249);
    a_->loj_perfil61 = c.p61;
    a_->loj_perfil249 = c.p249;
    Executa("delete from VENDAS where VEN_NUMERO = 77");
    data::TClientDataSet& ds = c.dav ? Dav() : Venda();
    auto coluna = [&c](const char* venda, const char* dav) { return c.dav ? dav : venda; };
    // The expected percentages hold only on a base of 80.00, so a wrong base stops the test here
    // instead of failing in every column.
    ASSERT_EQ(V(ds, coluna("SDA_COMERCIO", "VEN_COMERCIO")), Currency(80));
    ds.FieldByName(c.campo).SetAsCurrency(C(c.valor));
    EXPECT_EQ(V(ds, coluna("SDA_DESCONTO", "VEN_TOTALDESC")), C(c.desconto));
    EXPECT_EQ(V(ds, coluna("SDA_PERCDESC", "VEN_PERCDESC")), C(c.percDesc));
    EXPECT_EQ(V(ds, coluna("SDA_ACRESCIMO", "VEN_TOTALACRESC")), C(c.acrescimo));
    EXPECT_EQ(V(ds, coluna("SDA_PERCACRESC", "VEN_PERCACRESC")), C(c.percAcresc));
    EXPECT_EQ(V(ds, coluna("SDA_LIQUIDO", "VEN_TOTALLIQUIDO")), C(c.liquido));
    // Dropping the edit unposted lets the next case open the same data set with nothing given.
    ds.Cancel();
    ds.Close();
  }
}

TEST_F(DescontosCabecalhoTest, SurchargeByPercentageOnADiscountedSale) {
  a_->loj_perfil61 = "1";
  a_->loj_perfil249 = "2";
  data::TClientDataSet& saia = Venda();
  saia.FieldByName("SDA_DESCONTO").SetAsCurrency(8);
  // The 5 % is taken on the total of 100.00, not on the 92.00 left by the discount, which would
  // give 4.60. The net value is then 100 - 8 + 5 = 97.
  saia.FieldByName("SDA_PERCACRESC").SetAsCurrency(5);
  EXPECT_EQ(V(saia, "SDA_ACRESCIMO"), Currency(5));
  EXPECT_EQ(V(saia, "SDA_LIQUIDO"), Currency(97));
}

TEST_F(DescontosCabecalhoTest, APercentageOfABaseOfNothingIsNothing) {
  a_->loj_perfil61 = "1";
  a_->loj_perfil249 = "1";
  data::TClientDataSet& saia = Venda();
  saia.FieldByName("SDA_TOTAL").SetAsCurrency(0);
  saia.FieldByName("SDA_PROMOCIONAL").SetAsCurrency(0);
  saia.FieldByName("SDA_COMERCIO").SetAsCurrency(0);
  // With total and commercial value both at zero the percentage has no divisor; it must come out
  // as 0 rather than raise.
  saia.FieldByName("SDA_DESCONTO").SetAsCurrency(3);
  EXPECT_EQ(V(saia, "SDA_PERCDESC"), Currency(0));
  saia.FieldByName("SDA_ACRESCIMO").SetAsCurrency(3);
  EXPECT_EQ(V(saia, "SDA_PERCACRESC"), Currency(0));
}

TEST_F(DescontosCabecalhoTest, NegativeValuesAreRefusedUnderAnyProfile) {
  for (const char* perfil : {"1", "2"}) {
    SCOPED_TRACE(perfil);
    a_->loj_perfil61 = a_->loj_perfil249 = perfil;
    data::TClientDataSet& saia = Venda();
    // Gives the discount fields something to lose. 4 and 5 agree under both profiles, as 5 % of
    // 80.00 is 4.00, so the same starting point serves each round.
    saia.FieldByName("SDA_DESCONTO").SetAsCurrency(4);
    saia.FieldByName("SDA_PERCDESC").SetAsCurrency(5);
    EXPECT_RAISES(saia.FieldByName("SDA_DESCONTO").SetAsCurrency(-1), platform::rtl::Exception,
                  "IMPOSSÍVEL EFETUAR DESCONTO NEGATIVO");
    // Fields whose refusal is an EAbort: the text reaches the operator through the hook instead of
    // the exception, and the field keeps its earlier value.
    struct Silencioso {
      const char* campo;
      const char* aviso;
    };
    for (const Silencioso& s : {Silencioso{"SDA_PERCDESC", "Impossível efetuar Desconto Negativo!!!"},
                                {"SDA_ACRESCIMO", "Impossível efetuar Acréscimo Negativo!!!"},
                                {"SDA_PERCACRESC", "Impossível efetuar Acréscimo Negativo!!!"}}) {
      avisos_.clear();
      Currency antes = V(saia, s.campo);
      EXPECT_THROW(saia.FieldByName(s.campo).SetAsCurrency(-1), platform::rtl::EAbort) << s.campo;
      EXPECT_EQ(avisos_, s.aviso);
      EXPECT_EQ(V(saia, s.campo), antes);
    }
    saia.Cancel();
  }
}

TEST_F(DescontosCabecalhoTest, NegativeDavValuesAreRefused) {
  a_->loj_perfil61 = "1";
  data::TClientDataSet& davs = Dav();
  EXPECT_RAISES(davs.FieldByName("VEN_TOTALDESC").SetAsCurrency(-1), platform::rtl::Exception,
                "IMPOSSÍVEL EFETUAR DESCONTO NEGATIVO");
  EXPECT_THROW(davs.FieldByName("VEN_TOTALACRESC").SetAsCurrency(-1), platform::rtl::EAbort);
  // Only the surcharge text is here: the discount refusal carried its message in the exception and
  // sent nothing to the hook.
  EXPECT_EQ(avisos_, "Impossível efetuar Acréscimo Negativo!!!");
}

TEST_F(DescontosCabecalhoTest, SettlementSpreadsTheNetValueOverThePaymentLines) {
  data::TClientDataSet& fina = v_->cdsFina;
  ASSERT_TRUE(fina.Active());
  ASSERT_TRUE(fina.IsEmpty());
  fina.Append();
  fina.FieldByName("FIN_VLRTOTAL").SetAsCurrency(100);
  fina.FieldByName("FIN_VLRDESC").SetAsCurrency(10);
  // Writes the four lines as value/code; a line without a payment form shows nothing after the
  // slash.
  auto linhas = [&fina] {
    std::string t;
    for (int n = 1; n <= 4; ++n) {
      std::string i = std::to_string(n);
      t += uf::FormataValor(fina.FieldByName("FIN_VALOR" + i).AsFloat()) + "/" +
           fina.FieldByName("FP" + i + "_CODIGO").AsString() + " ";
    }
    return t;
  };
  EXPECT_EQ(V(fina, "FIN_VLRLIQUIDO"), Currency(90));
  EXPECT_EQ(linhas(), "90,00/ 0,00/ 0,00/ 0,00/ ");
  fina.FieldByName("FIN_VALOR1").SetAsCurrency(50);
  EXPECT_EQ(linhas(), "50,00/ 40,00/5 0,00/ 0,00/ ");
  EXPECT_EQ(fina.FieldByName("FP2_DESCRICAO").AsString(), "CREDIÁRIO");
  fina.FieldByName("FIN_VALOR2").SetAsCurrency(30);
  EXPECT_EQ(linhas(), "50,00/ 30,00/5 10,00/5 0,00/ ");
  fina.FieldByName("FIN_VALOR3").SetAsCurrency(5);
  EXPECT_EQ(linhas(), "50,00/ 30,00/5 5,00/5 5,00/5 ");
  EXPECT_EQ(V(fina, "FIN_TOTAL"), Currency(90));
  // 95 already exceeds the net 90, so nothing remains to spread and the later lines lose their
  // value, code and description.
  fina.FieldByName("FIN_VALOR1").SetAsCurrency(95);
  EXPECT_EQ(linhas(), "95,00/ 0,00/ 0,00/ 0,00/ ");
  EXPECT_EQ(fina.FieldByName("FP2_DESCRICAO").AsString(), "");

  // Change is given on the cash lines only.
  fina.FieldByName("FP1_CODIGO").SetAsInteger(1);
  fina.FieldByName("FIN_VALOR1").SetAsCurrency(50);
  fina.FieldByName("FP2_CODIGO").SetAsInteger(3);
  EXPECT_EQ(fina.FieldByName("FP1_DESCRICAO").AsString(), "DINHEIRO");
  EXPECT_EQ(V(fina, "FIN_VLRDINHEIRO"), Currency(50));
  fina.FieldByName("FIN_VLRRECEBIDO").SetAsCurrency(60);
  EXPECT_EQ(V(fina, "FIN_VLRTROCO"), Currency(10));

  // No total while the first line holds nothing.
  fina.FieldByName("FIN_VALOR1").SetAsCurrency(0);
  fina.FieldByName("FIN_VALOR2").SetAsCurrency(40);
  EXPECT_EQ(V(fina, "FIN_TOTAL"), Currency(0));

  EXPECT_RAISES(fina.FieldByName("FP3_CODIGO").SetAsInteger(99), platform::rtl::Exception,
                "FORMA DE PAGAMENTO não cadastrada");
  fina.Cancel();
}

}  // namespace
}  // namespace saletest
