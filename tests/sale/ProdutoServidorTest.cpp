// The item's product look-up on a Firebird server of the test's own: the product and stock datasets it
// fills hold what their own readings give (fields, descriptions and values), also after the tables'
// columns change and for a product after another.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/sale/LojaTeste.h"
#include "tests/sale/ServidorCentral.h"

namespace saletest {
namespace {

namespace data = platform::data;
namespace uf = foundation::uFuncoes;

class ProdutoServidorTest : public LojaTeste {
 protected:
  static void SetUpTestSuite() {
    LojaTeste::SetUpTestSuite();
    servidor_ = new ServidorCentral(dir_->Path(), con_->sqlCon, banco_);
  }
  static void TearDownTestSuite() {
    delete servidor_;
    LojaTeste::TearDownTestSuite();
  }

  // Every field of the dataset: its description and its value, one line each.
  static std::string Retrato(data::TDataSet& ds) {
    std::string out = std::to_string(ds.RecordCount()) + " rows\n";
    for (int i = 0; i < ds.FieldCount(); ++i) {
      data::TField& f = ds.Fields(i);
      const data::TFieldDef& d = f.Def();
      out += d.name + " " + std::to_string(static_cast<int>(d.type)) + " " + std::to_string(d.size) + " " +
             std::to_string(d.scale) + " " + d.originTable + "." + d.originField + " r" + std::to_string(d.required) +
             " ro" + std::to_string(d.readOnly) + " c" + std::to_string(d.calculated) + " p" +
             std::to_string(d.providerFlags) + " [" + d.displayFormat + "] " + (f.IsNull() ? "NULL" : f.AsString()) +
             "\n";
    }
    return out;
  }
  // The product and stock datasets as the look-up leaves them.
  static std::string PelaConsulta(const std::string& codigo) {
    EXPECT_TRUE(v_->ProcuraProdutoLoja(codigo, 1));
    return Retrato(b_->cdsProd) + Retrato(b_->cdsEsto);
  }
  // The same datasets read by their own providers.
  static std::string Proprias(const std::string& codigo) {
    uf::AbreCdsParametro(b_->cdsProd, codigo, "PRO_CODIGO", "A");
    b_->cdsEsto.Close();
    b_->cdsEsto.ParamByName("PRO_CODIGO").SetAsString(codigo);
    b_->cdsEsto.ParamByName("LOJ_CODIGO").SetAsInteger(1);
    b_->cdsEsto.Open();
    return Retrato(b_->cdsProd) + Retrato(b_->cdsEsto);
  }

  static inline ServidorCentral* servidor_ = nullptr;
};

TEST_F(ProdutoServidorTest, TheLookUpFillsTheProductAndStockAsTheirOwnReadingsDo) {
  Produto("COL1", "PRO_REF='R1', PRO_PRCCUSTO=6.5", "PRO_PRECO2=11.25");
  Produto("COL2", "PRO_FRACIONADO='S'");
  // One product, then another after the datasets were read by their own providers for the first.
  std::string lido = PelaConsulta("COL1");
  EXPECT_NE(lido.find("PRO_REF 1"), std::string::npos) << lido;
  EXPECT_EQ(lido, Proprias("COL1"));
  lido = PelaConsulta("COL2");
  EXPECT_EQ(lido, Proprias("COL2"));
  EXPECT_EQ(PelaConsulta("COL1"), Proprias("COL1"));

  // A column added by another connection, seen once the terminal connects again.
  servidor_->direto.ExecuteDirect("alter table PRODUTOS add PRO_NOVA varchar(5)");
  servidor_->direto.ExecuteDirect("update PRODUTOS set PRO_NOVA = 'n1' where PRO_CODIGO = 'COL1'");
  con_->sqlCon.Reconnect();
  lido = PelaConsulta("COL1");
  EXPECT_NE(lido.find("PRO_NOVA 1 5 0 PRODUTOS.PRO_NOVA"), std::string::npos) << lido;
  EXPECT_NE(lido.find("] n1\n"), std::string::npos) << lido;
  EXPECT_EQ(lido, Proprias("COL1"));

  // A column added to the stock on the terminal's own connection, and one taken from the product.
  Executa("alter table ESTOQUE add EST_NOVA integer");
  Executa("update ESTOQUE set EST_NOVA = 7 where PRO_CODIGO = 'COL2'");
  Executa("alter table PRODUTOS drop PRO_NOVA");
  lido = PelaConsulta("COL2");
  EXPECT_NE(lido.find("EST_NOVA 3 0 0 ESTOQUE.EST_NOVA"), std::string::npos) << lido;
  EXPECT_EQ(lido.find("PRO_NOVA"), std::string::npos) << lido;
  EXPECT_EQ(lido, Proprias("COL2"));
  EXPECT_EQ(v_->qrPPro.FieldCount(), 8);
  EXPECT_EQ(v_->qrPPro.FieldByName("PRO_FRACIONADO").AsString(), "S");
}

}  // namespace
}  // namespace saletest
