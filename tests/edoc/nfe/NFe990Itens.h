// The benchmarks' NF-e of 990 items (the layout's maximum): a sale between two companies in São
// Paulo, every item with ICMS 00, PIS and COFINS by rate.
#pragma once

#include <string>

#include "edoc/nfe/TNFe.h"
#include "platform/rtl/SysUtils.h"

namespace benchnfe {

// Fills the caller's document in place: header, issuer and recipient first, then 990 items in a
// loop, then one payment. The amounts are literals, alike in each item, and no totals are filled.
// Det.New() adds to what the document already holds, so it has to arrive empty: a second call
// would repeat the item numbers 1 to 990.
inline void NFe990Itens(edoc::nfe::TNFe& n) {
  using namespace edoc::nfe;
  using platform::rtl::Currency;
  n.infNFe.SetVersao(4);
  n.Ide.cUF = 35;
  n.Ide.cNF = 4711;
  n.Ide.natOp = "VENDA";
  n.Ide.modelo = 55;
  n.Ide.serie = 1;
  n.Ide.nNF = 1;
  n.Ide.dEmi = platform::rtl::EncodeDate(2026, 12, 21);
  n.Ide.cMunFG = 3550308;
  n.Ide.verProc = "bench";
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "MERCADO EXEMPLO LTDA";
  n.Emit.IE = "111072115110";
  n.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  n.Emit.EnderEmit.nro = "100";
  n.Emit.EnderEmit.xBairro = "CENTRO";
  n.Emit.EnderEmit.cMun = 3550308;
  n.Emit.EnderEmit.xMun = "SAO PAULO";
  n.Emit.EnderEmit.UF = "SP";
  n.Dest.CNPJCPF = "33000167000101";
  n.Dest.xNome = "CLIENTE";
  // Runs after the issuer's address is complete, since it copies the values of that moment. The
  // cast limits the assignment to the TEndereco part of the recipient's address.
  static_cast<TEndereco&>(n.Dest.EnderDest) = n.Emit.EnderEmit;
  for (int i = 1; i <= 990; ++i) {
    TDetCollectionItem* d = n.Det.New();
    d->Prod.nItem = i;
    d->Prod.cProd = std::to_string(100000 + i);
    d->Prod.cEAN = "7891000315507";
    d->Prod.cEANTrib = "7891000315507";
    // The "&" has to be escaped in XML, so each item exercises that path too.
    d->Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i) + " & CIA";
    d->Prod.NCM = "22021000";
    d->Prod.CFOP = "5102";
    d->Prod.uCom = "UN";
    d->Prod.qCom = Currency(2);
    d->Prod.vUnCom = 7.49;
    d->Prod.vProd = Currency::FromDouble(14.98);
    d->Prod.uTrib = "UN";
    d->Prod.qTrib = Currency(2);
    d->Prod.vUnTrib = 7.49;
    d->Imposto.vTotTrib = Currency::FromDouble(3.1);
    d->Imposto.ICMS.CST = TdfCSTIcms::cst00;
    d->Imposto.ICMS.vBC = d->Prod.vProd;
    d->Imposto.ICMS.pICMS = Currency(18);
    // 18% of 14.98 is 2.6964, held as 2.70; likewise PIS is 0.24717, held as 0.25, and COFINS
    // 1.13848, held as 1.14.
    d->Imposto.ICMS.vICMS = Currency::FromDouble(2.7);
    d->Imposto.PIS.CST = TdfCstPis::pis01;
    d->Imposto.PIS.vBC = d->Prod.vProd;
    d->Imposto.PIS.pPIS = Currency::FromDouble(1.65);
    d->Imposto.PIS.vPIS = Currency::FromDouble(0.25);
    d->Imposto.COFINS.CST = TdfCstCofins::cof01;
    d->Imposto.COFINS.vBC = d->Prod.vProd;
    d->Imposto.COFINS.pCOFINS = Currency::FromDouble(7.6);
    d->Imposto.COFINS.vCOFINS = Currency::FromDouble(1.14);
  }
  n.pag.New()->vPag = Currency(14830);
}

}  // namespace benchnfe
