/*
 * Runs a sale and its cancellation through the SAT component in the emulated environment and keeps
 * the XML of both. Emitir fills the sale, sends it, cancels it and throws if either step is not
 * accepted, so no test receives half-made documents. CFeEmitidos guards that work so it is shared,
 * and ConteudoQRCode builds an expected value without the printing code.
 */
#include "tests/edoc/print/CFeTeste.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "edoc/sat/TVUDaSAT.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/sat/SatTestSupport.h"

namespace printtest {

namespace rtl = platform::rtl;
using namespace edoc::sat::cfe;
using rtl::Currency;

namespace {

void Item(TCFe& cfe, int n, const char* xProd, const char* uCom, Currency qCom, double vUnCom, Currency vDesc,
          Currency vItem12741) {
  TDetCollectionItem& d = *cfe.Det.New();
  d.nItem = n;
  d.Prod.cProd = "P" + std::to_string(n);
  d.Prod.cEAN = "7891000100103";
  d.Prod.xProd = xProd;
  d.Prod.NCM = "04012010";
  d.Prod.CFOP = "5102";
  d.Prod.uCom = uCom;
  d.Prod.qCom = qCom;
  d.Prod.vUnCom = vUnCom;
  d.Prod.vDesc = vDesc;
  d.Imposto.vItem12741 = vItem12741;
  d.Imposto.ICMS.CSOSN = TdfCSOSNIcms::csosn102;
  d.Imposto.PIS.CST = TdfCstPis::pis49;
  d.Imposto.COFINS.CST = TdfCstCofins::cof49;
}

TCFeEmitidos Emitir() {
  sattest::AmbienteSAT amb;
  edoc::sat::TVUDaSAT sat;
  sattest::Preparar(sat);
  sat.InicializaCFe();
  TCFe& cfe = sat.CFe();
  // FromRaw counts ten-thousandths: 5000 is 0.50 and 25000 is 2.5 kg. The items come to 9.00,
  // 75.00 and 10.00, and the 0.50 off the subtotal leaves 93.50.
  Item(cfe, 1, "CAFÉ TORRADO 500G", "UN", Currency(2), 5.00, Currency(1), Currency::FromRaw(5000));
  Item(cfe, 2, "QUEIJO MINAS FRESCAL", "KG", Currency::FromRaw(25000), 30.00, Currency(), Currency::FromRaw(125000));
  Item(cfe, 3, "PÃO DE QUEIJO CONGELADO", "UN", Currency(2), 5.00, Currency(), Currency());
  cfe.Dest.CNPJCPF = "12345678909";
  cfe.Dest.xNome = "MARIA DA SILVA";
  cfe.Entrega.xLgr = "RUA DAS FLORES";
  cfe.Entrega.nro = "25";
  cfe.Entrega.xBairro = "CENTRO";
  cfe.Entrega.xMun = "SAO PAULO";
  cfe.Entrega.UF = "SP";
  cfe.Total.DescAcrEntr.vDescSubtot = Currency::FromRaw(5000);
  // 13.00 is the 0.50 and 12.50 of the first two items, entered by hand, so they change together.
  cfe.Total.vCFeLei12741 = Currency::FromRaw(130000);
  cfe.InfAdic.infCpl = "Volte sempre\rObrigado pela preferência";
  TMPCollectionItem& dinheiro = *cfe.Pagto.New();
  dinheiro.cMP = TdfCodigoMP::mpDinheiro;
  // Cash of 90.00 and 10.00 by card against 93.50 leave 6.50 of change.
  dinheiro.vMP = Currency(90);
  TMPCollectionItem& cartao = *cfe.Pagto.New();
  cartao.cMP = TdfCodigoMP::mpCartaodeCredito;
  cartao.vMP = Currency(10);
  cartao.cAdmC = 999;
  sat.EnviarDadosVenda();
  if (sat.Resposta().codigoDeRetorno() != 6000) throw std::runtime_error("venda recusada: " + sat.RespostaComando());
  TCFeEmitidos r;
  r.venda = sat.CFe().AsXMLString();
  // Cancels the sale just sent, so it has to follow it on the same component.
  sat.CancelarUltimaVenda();
  if (sat.Resposta().codigoDeRetorno() != 7000)
    throw std::runtime_error("cancelamento recusado: " + sat.RespostaComando());
  r.cancelamento = sat.CFeCanc().AsXMLString();
  return r;
}

}  // namespace

const TCFeEmitidos& CFeEmitidos() {
  static std::once_flag once;
  static TCFeEmitidos emitidos;
  // If Emitir throws, the flag stays unset and the next caller tries again.
  std::call_once(once, [] { emitidos = Emitir(); });
  return emitidos;
}

std::string ConteudoQRCode(const std::string& chave, double dataHora, long long centavos, const std::string& documento,
                           const std::string& assinatura) {
  char valor[32];
  // Whole cents avoid rounding: 9305 gives "93.05".
  std::snprintf(valor, sizeof valor, "%lld.%02lld", centavos / 100, centavos % 100);
  // In this format nn is the minutes, since mm is the month.
  return chave + "|" + rtl::FormatDateTime("yyyymmddhhnnss", dataHora) + "|" + valor + "|" + documento + "|" +
         assinatura;
}

}  // namespace printtest
