/*
 * Checks the settings and formatting helpers shared by printed reports. The decimals object
 * belongs to the report, so digits, masks and mode set on it steer the next quantity or unit price
 * formatted. Folder and document name are linked as well: a full path given to either setter is
 * split between the two. Setters correct or ignore unusable input instead of raising, which is why
 * the tests read the values back after each call.
 */
#include "edoc/frame/TROReVIzReport.h"

#include <gtest/gtest.h>

using edoc::frame::TDetFormato;
using edoc::frame::TROReVIzReport;

TEST(TROReVIzReport, DecimalsAreClampedAndCopiesNeverNegative) {
  TROReVIzReport r;
  auto& cd = r.CasasDecimais();
  // Quantities allow 0 to 4 decimals and unit prices 0 to 10, so 12 becomes 4 in one and 10 in the
  // other, and -1 becomes 0 in both.
  struct Caso {
    int valor, qCom, vUnCom;
  } casos[] = {{7, 4, 7}, {-1, 0, 0}, {12, 4, 10}, {3, 3, 3}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    cd.SetqCom(c.valor);
    cd.SetvUnCom(c.valor);
    EXPECT_EQ(cd.qCom(), c.qCom);
    EXPECT_EQ(cd.vUnCom(), c.vUnCom);
  }
  EXPECT_EQ(r.NumCopias(), 1);
  r.SetNumCopias(3);
  r.SetNumCopias(-2);
  // A negative count is ignored and the earlier 3 stays; it is not raised to 0, which is itself an
  // accepted value.
  EXPECT_EQ(r.NumCopias(), 3);
  r.SetNumCopias(0);
  EXPECT_EQ(r.NumCopias(), 0);
}

TEST(TROReVIzReport, QuantitiesAndUnitPrices) {
  TROReVIzReport r;
  // A whole quantity loses its decimals unless forcar is set, and that holds with a mask too: 3
  // stays "3". With forcar and no decimals, 1234.5 rounds up to "1.235", where the dot separates
  // thousands.
  struct Caso {
    double valor;
    bool forcar;
    int qCom;
    TDetFormato formato;
    const char* esperado;
  } casos[] = {
      {2, false, 2, TDetFormato::tdetInteger, "2"},
      {1500, false, 2, TDetFormato::tdetInteger, "1500"},
      {2.5, false, 3, TDetFormato::tdetInteger, "2,500"},
      {2, true, 2, TDetFormato::tdetInteger, "2,00"},
      {1234.5, true, 0, TDetFormato::tdetInteger, "1.235"},
      {1234.5, false, 2, TDetFormato::tdetMascara, "1.234,50"},
      {3, false, 2, TDetFormato::tdetMascara, "3"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    r.CasasDecimais().SetFormato(c.formato);
    r.CasasDecimais().SetqCom(c.qCom);
    r.CasasDecimais().SetMaskqCom("###,##0.00");
    EXPECT_EQ(r.FormatarQuantidade(c.valor, c.forcar), c.esperado);
  }
  r.CasasDecimais().SetFormato(TDetFormato::tdetInteger);
  r.CasasDecimais().SetvUnCom(3);
  EXPECT_EQ(r.FormatarValorUnitario(1234.5678), "1.234,568");
  // Unlike a quantity, a whole unit price keeps its decimals.
  EXPECT_EQ(r.FormatarValorUnitario(2), "2,000");
  r.CasasDecimais().SetFormato(TDetFormato::tdetMascara);
  r.CasasDecimais().SetMaskvUnCom(",0.0000");
  EXPECT_EQ(r.FormatarValorUnitario(1234.5), "1.234,5000");
}

TEST(TROReVIzReport, PdfFolderAndDocumentName) {
  TROReVIzReport r;
  std::string padrao = r.PathPDF();
  EXPECT_EQ(padrao.substr(padrao.size() - 4), "pdf/");
  r.SetPathPDF("  /tmp/notas/danfe-1.pdf ");
  EXPECT_EQ(r.PathPDF(), "/tmp/notas/");
  EXPECT_EQ(r.NomeDocumento(), "danfe-1.pdf");
  r.SetPathPDF("");
  EXPECT_EQ(r.PathPDF(), "/tmp/notas/");
  r.SetPathPDF("/tmp/outra");
  EXPECT_EQ(r.PathPDF(), "/tmp/outra/");
  EXPECT_EQ(r.NomeDocumento(), "danfe-1.pdf");
  r.SetNomeDocumento("relatorio");
  EXPECT_EQ(r.NomeDocumento(), "relatorio.pdf");
  r.SetNomeDocumento("/tmp/terceira/cupom.PDF");
  EXPECT_EQ(r.NomeDocumento(), "cupom.PDF");
  EXPECT_EQ(r.PathPDF(), "/tmp/terceira/");
  r.SetNomeDocumento("   ");
  EXPECT_EQ(r.NomeDocumento(), "cupom.PDF");
}

TEST(TROReVIzReport, AplicaTagWrapsEveryOccurrence) {
  // The search ignores word limits, so the TOTAL inside SUBTOTAL is wrapped too. An empty search
  // text changes nothing.
  EXPECT_EQ(TROReVIzReport::AplicaTag("TOTAL R$ 10 - SUBTOTAL", "TOTAL", "<n>"), "<n>TOTAL</n> R$ 10 - SUB<n>TOTAL</n>");
  EXPECT_EQ(TROReVIzReport::AplicaTag("a b", "b", "<e><n>"), "a <e><n>b</e></n>");
  EXPECT_EQ(TROReVIzReport::AplicaTag("abc", "", "<n>"), "abc");
}
