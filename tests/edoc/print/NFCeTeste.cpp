/*
 * Fills an NFC-e and sets up the component that prints it, both with fixed data so that the
 * expected texts stay the same. The document is built by hand, its authorisation and QR code
 * included, so nothing is signed or sent here. Its key, items, totals and payments agree with each
 * other, and a change to one of them has to be carried to the rest.
 */
#include "tests/edoc/print/NFCeTeste.h"

#include "platform/rtl/SysUtils.h"

namespace printtest {

namespace rtl = platform::rtl;
using namespace edoc;
using rtl::Currency;

void NFCeAutorizada(nfe::TNFe& n) {
  // The key repeats fields set below: 35, year and month 2403, the issuer's CNPJ, model 65, series
  // 001 and number 000000123.
  n.infNFe.ID = std::string("NFe") + kChaveNFCe;
  n.infNFe.SetVersao(4.0);
  n.Ide.cUF = 35;
  n.Ide.modelo = 65;
  n.Ide.serie = 1;
  n.Ide.nNF = 123;
  n.Ide.dEmi = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 30, 0, 0);
  n.Ide.tpAmb = nfe::TdfTipoAmbiente::taProducao;
  n.Ide.tpEmis = nfe::TdfTipoEmissao::teNormal;
  n.Emit.CNPJCPF = "11222333000181";
  n.Emit.xNome = "PADARIA SÃO JOSÉ LTDA";
  n.Emit.xFant = "PADARIA SÃO JOSÉ";
  n.Emit.IE = "111072115110";
  auto& e = n.Emit.EnderEmit;
  e.xLgr = "AVENIDA PAULISTA";
  e.nro = "1000";
  e.xCpl = "LOJA 2";
  e.xBairro = "BELA VISTA";
  e.xMun = "SAO PAULO";
  e.UF = "SP";
  // Kept as a number, so the leading zero of 01310-100 is lost and must be restored when printed.
  e.CEP = 1310100;
  e.fone = "1132654000";
  n.Dest.CNPJCPF = "12345678909";
  n.Dest.xNome = "MARIA DA SILVA";

  // Raw amounts count ten-thousandths: 0.5 KG x 12.90 is 6.45, held as 64500.
  struct TItem {
    const char* cProd;
    const char* cEAN;
    const char* xProd;
    const char* uCom;
    Currency qCom;
    double vUnCom;
    Currency vProd, vDesc, vFrete;
  } itens[] = {
      {"1001", "7891000100103", "PÃO FRANCÊS", "KG", Currency::FromRaw(5000), 12.90, Currency::FromRaw(64500), 0, 0},
      {"2002", "SEM GTIN", "CAFÉ TORRADO E MOÍDO EXTRA FORTE 500G", "UN", 2, 18.50, 37, 2, Currency::FromRaw(15000)},
      {"3003", "", "LEITE INTEGRAL 1L", "UN", 3, 4.99, Currency::FromRaw(149700), 0, 0},
  };
  int numero = 0;
  for (const auto& i : itens) {
    auto* d = n.Det.New();
    d->Prod.nItem = ++numero;
    d->Prod.cProd = i.cProd;
    d->Prod.cEAN = i.cEAN;
    d->Prod.xProd = i.xProd;
    d->Prod.uCom = i.uCom;
    d->Prod.qCom = i.qCom;
    d->Prod.vUnCom = i.vUnCom;
    d->Prod.vProd = i.vProd;
    d->Prod.vDesc = i.vDesc;
    d->Prod.vFrete = i.vFrete;
  }
  auto& t = n.Total.ICMSTot;
  // 6.45 + 37.00 + 14.97 is 58.42; less 2.00 of discount plus 1.50 of freight gives 57.92.
  t.vProd = Currency::FromRaw(584200);
  t.vDesc = 2;
  t.vFrete = Currency::FromRaw(15000);
  t.vNF = Currency::FromRaw(579200);
  t.vICMS = Currency::FromRaw(69500);
  t.vTotTrib = Currency::FromRaw(98700);

  auto* dinheiro = n.pag.New();
  dinheiro->tPag = frame::TdfFormaPagamento::fpDinheiro;
  dinheiro->vPag = 50;
  auto* cartao = n.pag.New();
  cartao->tPag = frame::TdfFormaPagamento::fpCartaoCredito;
  cartao->vPag = 10;
  cartao->tpIntegra = frame::TtpIntegra::tiPagIntegrado;
  cartao->tBand = frame::TdfBandeiraCartao::bcVisa;
  cartao->cAut = "123456";
  // 50 in cash and 10 by card, less 57.92, leaves 2.08.
  n.pag.vTroco = Currency::FromRaw(20800);

  n.InfAdic.infCpl = "Obrigado pela preferência;Volte sempre";
  n.infNFeSupl.qrCode = kQRCodeNFCe;
  n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  n.procNFe.nProt = "135240000012345";
  n.procNFe.dhRecbto = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(14, 30, 5, 0);
  n.procNFe.cStat = 100;
  n.signature.DigestValue = "W7oP0n2yK3nFh1rI5mUoZc0wYkA=";
}

void ConfigurarComponente(nfe_services::TDUZaZIv& c) {
  auto& geral = c.Configuracoes().Geral();
  geral.SetModeloDF(nfe::TdfModeloDF::moNFCe);
  geral.SetVersaoDF(nfe::TdfVersaoDF::ve400);
  geral.SetVersaoQRCode(nfe::TdfVersaoQrCode::veqr200);
  geral.SetIdCSC("1");
  geral.SetCSC("0123456789ABCDEF0123456789ABCDEF");
  c.Configuracoes().WebServices().SetUF("SP");
  // The component is in homologation although the document itself says production.
  c.Configuracoes().WebServices().SetAmbiente(frame::TdfTipoAmbiente::taHomologacao);
}

}  // namespace printtest
