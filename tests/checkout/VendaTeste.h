// The fixture of the suites that build a fiscal document from a sale: the sale screen on the demo
// store with payment forms of every class, an approximate-tax row and a plain product, and sales
// written row by row by the test.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Currency.h"

#include "tests/sale/TelaTeste.h"

namespace checkouttest {

// One item row of a test sale; texts are SQL literals of the columns.
struct Item {
  std::string produto = "NF1";
  std::string qtde = "1";
  std::string total = "10";
  std::string desconto = "0";
  std::string acrescimo = "0";
  std::string cancelado = "N";
  int icm = 0;
  std::string percIcms = "18";
  int pis = 1;
  int cofins = 1;
  int cfop = 5102;
  std::string sitTrib = "NULL";
  std::string obs = "NULL";
};

class VendaTeste : public saletest::TelaTeste {
 protected:
  static void SetUpTestSuite();

  // A sale of customer `cliente` with its items, totals summed from the non-cancelled ones, number
  // `numeroNF` (none when 0); reopened in dmv->cdsSaia.
  static int Venda(const std::vector<Item>& itens, int cliente = 1, int numeroNF = 0);
  static void Totaliza(int venda);
  // A confirmed payment line (with its change, when given) and a TEF transaction of the sale; then
  // the sale reopened.
  static void Pagamento(int venda, int forma, const std::string& valor, const std::string& nsu = "",
                        const std::string& troco = "");
  static void Tef(int venda, int forma, const std::string& valor, const std::string& nsu,
                  const std::string& situacao = "A");
  // The consumer's typed document, name and the sale's note (empty: NULL); then the sale reopened.
  static void Consumidor(int venda, const std::string& documento, const std::string& nome,
                         const std::string& obs = "");
  // A cash line of the sale's net value.
  static void PagaEmDinheiro(int venda);
  static void Abre(int venda);
  // The local table files written again from the database (after a test changed a table they copy).
  static void RegeraArquivos();
  // A column of a sale's row as the database holds it now, trimmed.
  static std::string Campo(int venda, const std::string& campo);
  // The stock of the plain product NF1 in store 1, and the receivables of a sale.
  static platform::rtl::Currency Estoque();
  static int Receber(int venda);
  // Answers the next open dialog with the file (typed, as the operator may), or abandons it (null);
  // its caption lands in *titulo.
  static void RespondeArquivo(const std::string* arquivo, std::string* titulo = nullptr);
};

}  // namespace checkouttest
