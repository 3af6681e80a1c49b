/*
 * Writes sales, payments and card transactions straight into the database with SQL, then reopens
 * the sale so that the screen's dataset shows them. The suite set-up adds the reference rows once
 * and regenerates the local table files from them. A test normally starts with Venda, which
 * returns the sale number that the other helpers take. Most arguments are pasted into the
 * statements as SQL text, so their form matters: numbers need a decimal point, and quoting differs
 * from one field to the next.
 */
#include "tests/checkout/VendaTeste.h"

#include <gtest/gtest.h>

#include "foundation/TdmBin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace checkouttest {

namespace uf = foundation::uFuncoes;

void VendaTeste::SetUpTestSuite() {
  saletest::TelaTeste::SetUpTestSuite();
  // Payment forms without a payment-means code (the class decides), card brands past the demo's,
  // and a product row for the plain items.
  for (int b = 5; b <= 12; ++b)
    Executa("insert into BANDEIRAS_CARTOES (BAC_CODIGO, BAC_DESCRICAO) values (" + std::to_string(b) + ", 'B" +
            std::to_string(b) + "')");
  // The fields are fragments of the insert below. classe and tef get their quotes there, while
  // tipo, bandeira and meio go in bare so that they can be NULL; a text in tipo therefore brings
  // its own quotes, as in "'C'".
  struct Forma {
    int codigo;
    const char* classe;
    const char* tipo;
    const char* tef;
    const char* bandeira;
    const char* meio;
  };
  // Forma{29, "4", "'D'", "N", "12", "4"} becomes the values (29, 'FORMA 29', '4', 'D', 'N', 'A',
  // 2, 12, 4).
  for (const Forma& f : {Forma{20, "6", "NULL", "N", "NULL", "0"}, Forma{21, "8", "NULL", "N", "NULL", "0"},
                         Forma{22, "9", "NULL", "N", "NULL", "0"}, Forma{23, "3", "NULL", "N", "NULL", "0"},
                         Forma{24, "7", "NULL", "N", "NULL", "0"}, Forma{25, "X", "'C'", "N", "NULL", "0"},
                         Forma{26, "X", "'D'", "N", "NULL", "0"}, Forma{27, "1", "NULL", "N", "NULL", "11"},
                         Forma{28, "1", "NULL", "N", "NULL", "25"}, Forma{29, "4", "'D'", "N", "12", "4"},
                         Forma{30, "4", "'C'", "N", "6", "3"}})
    Executa(std::string("insert into FORMASPAG (FPG_CODIGO, FPG_DESCRICAO, FPG_CODIGORES, FPG_TIPO, FPG_TEF, "
                        "FPG_SITUACAO, CRE_CODIGO, BCN_CODIGO, CMP_CODIGO) values (") +
            std::to_string(f.codigo) + ", 'FORMA " + std::to_string(f.codigo) + "', '" + f.classe + "', " + f.tipo +
            ", '" + f.tef + "', 'A', 2, " + f.bandeira + ", " + f.meio + ")");
  Executa("insert into TABELA_FONTE_IBPTAX (TCI_UF, TCI_NCM, TCI_ALIQNAC, TCI_ALIQINT, TCI_ALIQEST, TCI_ALIQMUN) "
          "values ('CE', '99999901', 13.45, 0, 7.77, 2.05)");
  Produto("NF1");
  // Comes last because the files are copies of the tables and must include the rows inserted
  // above.
  RegeraArquivos();
}

// Writes the main and the auxiliary tables again, then closes the open files so that later reads
// do not go on using the old ones.
void VendaTeste::RegeraArquivos() {
  foundation::TdmBin bin;
  std::vector<foundation::TdmBin::Tabela*> todas = bin.Principais();
  for (auto* t : bin.Auxiliares()) todas.push_back(t);
  bin.GeraArquivos(todas, uf::sPastaBase);
  // Remembered before the files are closed, so that the same user can be logged in again
  // afterwards. With a code of 0 or less no login is repeated.
  const int usuario = a_->Usu_CodigoI;
  a_->FechaArquivos();
  if (usuario > 0) Loga(usuario);
}

// Inserts the items, sums them into the sale's header, sets the number if there is one and opens
// the sale last, so that the dataset loads the finished row. The database does the arithmetic:
// total 10, quantity 2, discount 1 and surcharge 0.5 give a price of 10 / 2 and a net value of 10
// - 1 + 0.5 = 9.5. The quantity must not be zero, since it is a divisor.
int VendaTeste::Venda(const std::vector<Item>& itens, int cliente, int numeroNF) {
  int venda = NovaVenda(cliente);
  int n = 0;
  for (const Item& i : itens) {
    // Item numbers start at 1 and follow the order of the vector; a cancelled item uses up a
    // number too.
    ++n;
    Executa("insert into ITENS_SDA (SDA_NUMERO, ISA_NUMERO, PRO_CODIGO, ISA_QTDE, ISA_PRECO, ISA_TOTAL, ISA_DESCONTO, "
            "ISA_ACRESCIMO, ISA_LIQUIDO, ISA_PERCICMS, ISA_CANCELADO, ISA_ITEM, NAF_CFOP, ICM_CODIGO, PIS_CODIGO, "
            "COF_CODIGO, ISA_SIT_TRIB, ISA_OBS) values (" +
            std::to_string(venda) + ", GEN_ID(GEN_NUMEROISA, 1), '" + i.produto + "', " + i.qtde + ", " + i.total +
            " / " + i.qtde + ", " + i.total + ", " + i.desconto + ", " + i.acrescimo + ", " + i.total + " - " +
            i.desconto + " + " + i.acrescimo + ", " + i.percIcms + ", '" + i.cancelado + "', " + std::to_string(n) +
            ", " + std::to_string(i.cfop) + ", " + std::to_string(i.icm) + ", " + std::to_string(i.pis) + ", " +
            std::to_string(i.cofins) + ", " + i.sitTrib + ", " + i.obs + ")");
  }
  Totaliza(venda);
  if (numeroNF > 0)
    Executa("update SAIDAS_APOIO set SDA_NUMERONF = '" + std::to_string(numeroNF) + "' where SDA_NUMERO = " +
            std::to_string(venda));
  Abre(venda);
  return venda;
}

// Derives the four header totals from the item rows. Cancelled items are left out, and coalesce
// turns the missing sum of a sale without valid items into 0 instead of NULL. Call it again after
// changing items by hand.
void VendaTeste::Totaliza(int venda) {
  const std::string v = std::to_string(venda);
  const std::string soma = "(select coalesce(sum(%s), 0) from ITENS_SDA where SDA_NUMERO = " + v +
                           " and ISA_CANCELADO <> 'S')";
  // Works on a copy of the template, so each call finds the %s placeholder still in place.
  auto de = [&soma](const std::string& coluna) {
    std::string s = soma;
    return s.replace(s.find("%s"), 2, coluna);
  };
  Executa("update SAIDAS_APOIO set SDA_TOTAL = " + de("ISA_TOTAL") + ", SDA_DESCONTO = " + de("ISA_DESCONTO") +
          ", SDA_ACRESCIMO = " + de("ISA_ACRESCIMO") + ", SDA_LIQUIDO = " + de("ISA_LIQUIDO") +
          " where SDA_NUMERO = " + v);
}

void VendaTeste::Pagamento(int venda, int forma, const std::string& valor, const std::string& nsu,
                           const std::string& troco) {
  // The same value is stored as the form's value and as the paid value. An empty nsu or troco
  // becomes NULL; nsu is quoted here, the amounts are not.
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO, "
          "FIN_STATUS, FIN_NSU, FIN_VALORTROCO) values (" +
          std::to_string(venda) + ", GEN_ID(GEN_NUMEROFSD, 1), 1, " + std::to_string(forma) + ", " + valor + ", " +
          valor + ", 'S', " + (nsu.empty() ? std::string("NULL") : "'" + nsu + "'") + ", " +
          (troco.empty() ? std::string("NULL") : troco) + ")");
  Abre(venda);
}

void VendaTeste::Tef(int venda, int forma, const std::string& valor, const std::string& nsu,
                    const std::string& situacao) {
  // Only the transaction row is written; a matching payment line has to be added with Pagamento if
  // the test needs one.
  Executa("insert into TEFSDA (SDA_NUMERO, TEF_NUMERO, TEF_NSU, TEF_REDE, TEF_VALOR, TEF_DATA, TEF_HORA, "
          "TEF_SITUACAO, LOJ_CODIGO, FPG_CODIGO) values (" +
          std::to_string(venda) + ", GEN_ID(GEN_NUMEROTEFS, 1), '" + nsu + "', 'REDE', " + valor +
          ", CURRENT_DATE, CURRENT_TIME, '" + situacao + "', 1, " + std::to_string(forma) + ")");
  Abre(venda);
}

void VendaTeste::Consumidor(int venda, const std::string& documento, const std::string& nome, const std::string& obs) {
  // The text goes between the quotes as it stands, so an apostrophe in it must arrive already
  // doubled.
  auto literal = [](const std::string& t) { return t.empty() ? std::string("NULL") : "'" + t + "'"; };
  Executa("update SAIDAS_APOIO set SDA_CPFCNPJ = " + literal(documento) + ", SDA_NOMECLI = " + literal(nome) +
          ", SDA_OBS = " + literal(obs) + " where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
}

void VendaTeste::PagaEmDinheiro(int venda) {
  // The amount is copied from SDA_LIQUIDO by the select, so the totals must be up to date first.
  // For an unknown sale the select finds no row and nothing is inserted.
  Executa("insert into FINANCEIROSDA (SDA_NUMERO, FIN_NUMERO, PLP_CODIGO, FPG_CODIGO, FIN_VALORFPG, FIN_VALORPAGO, "
          "FIN_STATUS) select SDA_NUMERO, GEN_ID(GEN_NUMEROFSD, 1), 1, 1, SDA_LIQUIDO, SDA_LIQUIDO, 'S' "
          "from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda));
  Abre(venda);
}

// There is one shared dataset, so it holds the sale opened last.
void VendaTeste::Abre(int venda) { uf::AbreCdsParametro(v_->cdsSaia, std::to_string(venda), "SDA_NUMERO", "I"); }

std::string VendaTeste::Campo(int venda, const std::string& campo) {
  // campo is pasted into the select list, and the value comes from the database, not from the open
  // dataset.
  return platform::rtl::Trim(
      Valor("select " + campo + " from SAIDAS_APOIO where SDA_NUMERO = " + std::to_string(venda)));
}

platform::rtl::Currency VendaTeste::Estoque() {
  return Dinheiro("select EST_QUANTIDADE from ESTOQUE where PRO_CODIGO = 'NF1' and LOJ_CODIGO = 1");
}

int VendaTeste::Receber(int venda) {
  return std::stoi(Valor("select count(*) from CONTASRECEBER where SDA_NUMERO = " + std::to_string(venda)));
}

// Must be called before the action that opens the dialog, because it only registers the answer.
void VendaTeste::RespondeArquivo(const std::string* arquivo, std::string* titulo) {
  using namespace platform::vcl;
  const std::string nome = arquivo != nullptr ? *arquivo : "";
  // The name is captured by value since the handler runs later, when *arquivo may be gone. titulo
  // is kept as a pointer and must stay valid until the dialog has been answered.
  test::AnswerNextModal([nome, titulo](TForm& f) {
    EXPECT_EQ(f.Name(), "OpenDialog");
    if (titulo != nullptr) *titulo = f.Caption();
    // An empty name cancels just as a null pointer does.
    if (nome.empty()) {
      test::Find<TButton>(f, "Cancel").Click();
      return;
    }
    test::Find<TEdit>(f, "FileName").SetText(nome);
    test::Find<TButton>(f, "OK").Click();
  });
}

}  // namespace checkouttest
