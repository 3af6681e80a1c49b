// The DAV screen for the DAV suites: shown (not modally) over the sale screen of TelaTeste, with helpers
// that type into its entry field and answer the screens it opens.
#pragma once

#include <string>

#include "sale/Davs.h"
#include "tests/sale/TelaTeste.h"

namespace saletest {

class DavTeste : public TelaTeste {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types the text into the code field and confirms it.
  static void DigitaDav(const std::string& texto, const std::string& quantidade = "");
  // Answers the identification screen with the code (empty: the consumer).
  static void Identificacao(const std::string& codigo);
  // Answers the warning screen of an unknown product, its text in *mensagem.
  static void RespondeAviso(std::string* mensagem = nullptr);
  // Opens a DAV by Insert for the customer (empty: the consumer); its VEN_NUMERO.
  static int NovoDav(const std::string& cliente = "");
  // A DAV column of the database.
  static std::string Dav(int numero, const std::string& coluna);
  // A column of item `item` of DAV `numero`.
  static std::string ItemDav(int numero, int item, const std::string& coluna);
  static int ItensDav(int numero);
  static std::string LinhaDav();

  static inline sale::TfDavs* davs_ = nullptr;
};

}  // namespace saletest
