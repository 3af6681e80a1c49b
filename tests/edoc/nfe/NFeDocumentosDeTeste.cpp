// The documents of the writer's schema table, shared by the writer's, the reader's and the
// services' tests.
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"

#include "platform/rtl/SysUtils.h"

namespace nfetest {

using namespace edoc::nfe;
using platform::rtl::Currency;
using platform::rtl::EncodeDate;
using platform::rtl::EncodeTime;

namespace {
// Builds fictional sales for the tests, in layers: PreencherEmitente sets the header and the
// store, Item and Pagamento append lines and payments with defaults, and each document then
// overrides what makes it different. Item adds up vProd and vNF as it goes, while the tax totals
// are typed by hand and have to follow the items. The 3.10 documents run their 4.00 counterpart
// and then alter it, so they depend on its order of payments. DocumentosDaTabela publishes them by
// name and by position, and the tests use both.
Currency C(double v) { return Currency::FromDouble(v); }
}  // namespace

// An NFC-e of layout 4.00 with a store in São Paulo and nothing else.
void PreencherEmitente(TNFe& n, int modelo) {
  n.infNFe.SetVersao(4);
  n.Ide.cUF = 35;
  n.Ide.cNF = 4711;
  n.Ide.natOp = "VENDA";
  n.Ide.modelo = modelo;
  n.Ide.serie = 1;
  n.Ide.nNF = 1001;
  // Date and time of day are summed into one value that carries no offset; the writer adds that,
  // and the tests expect 2026-12-21T10:30:15-03:00 under the state's rule.
  n.Ide.dEmi = EncodeDate(2026, 12, 21) + EncodeTime(10, 30, 15, 0);
  n.Ide.tpNF = TdfTipoNFe::tnSaida;
  n.Ide.cMunFG = 3550308;
  // Model 65 gets its own print type; any other value falls to portrait.
  n.Ide.tpImp = modelo == 65 ? TdfTipoImpressao::tiNFCe : TdfTipoImpressao::tiRetrato;
  n.Ide.tpAmb = TdfTipoAmbiente::taHomologacao;
  n.Ide.indFinal = TdfConsumidorFinal::cfConsumidorFinal;
  n.Ide.indPres = TdfPresencaComprador::pcPresencial;
  n.Ide.verProc = "Lumivendo-e 1.0";
  // The punctuation here, in IE and in fone has to be gone from the written XML, because the
  // schema takes digits there. Callers that compare with the model must expect the punctuated
  // text.
  n.Emit.CNPJCPF = "11.222.333/0001-81";
  n.Emit.xNome = "MERCADO EXEMPLO LTDA";
  n.Emit.xFant = "MERCADO EXEMPLO";
  n.Emit.IE = "111.072.115.110";
  n.Emit.CRT = TdfCRT::crtRegimeNormal;
  TenderEmit& e = n.Emit.EnderEmit;
  e.xLgr = "RUA DAS FLORES";
  e.nro = "100";
  e.xBairro = "CENTRO";
  e.cMun = 3550308;
  e.xMun = "SAO PAULO";
  e.UF = "SP";
  // The postal code has eight digits, 01001000, but a C++ literal with a leading zero would be
  // octal. The zero has to come back when the number is written.
  e.CEP = 1001000;
  e.fone = "(11) 3333-4444";
  n.Transp.modFrete = TdfModalidadeFrete::mfSemFrete;
}

// Appends one line and returns it still inside n.Det, so the caller can go on to set its ICMS
// group, which is left untouched here, or replace a default such as CFOP.
TDetCollectionItem* Item(TNFe& n, const std::string& xProd, double q, double preco) {
  TDetCollectionItem* d = n.Det.New();
  // New() has already counted this item, so Count() is its own number starting from 1: the first
  // one gets nItem 1 and cProd 1001.
  d->Prod.nItem = n.Det.Count();
  d->Prod.cProd = std::to_string(1000 + n.Det.Count());
  d->Prod.cEAN = "7891000315507";
  d->Prod.cEANTrib = "7891000315507";
  d->Prod.xProd = xProd;
  d->Prod.NCM = "22021000";
  d->Prod.CFOP = "5.102";
  d->Prod.uCom = "UN";
  d->Prod.qCom = C(q);
  d->Prod.vUnCom = preco;
  // The product is taken in double and converted once: 1.5 x 3.333333 enters as 4.9999995. The
  // totals below add this stored value rather than multiplying again, so they agree with the
  // items.
  d->Prod.vProd = C(q * preco);
  d->Prod.uTrib = "UN";
  d->Prod.qTrib = C(q);
  d->Prod.vUnTrib = preco;
  d->Imposto.PIS.CST = TdfCstPis::pis49;
  d->Imposto.COFINS.CST = TdfCstCofins::cof49;
  // Both totals grow with each call and start from what n holds, so n has to be empty at first.
  // Taxes set later on the item do not reach them.
  n.Total.ICMSTot.vProd += d->Prod.vProd;
  n.Total.ICMSTot.vNF += d->Prod.vProd;
  return d;
}

// Appends a payment at sight. Card details and tpIntegra are left to the caller, through the
// returned pointer.
TpagCollectionItem* Pagamento(TNFe& n, TdfFormaPagamento forma, double valor) {
  TpagCollectionItem* p = n.pag.New();
  p->indPag = TdfIndicadorPagamento::ipVista;
  p->tPag = forma;
  p->vPag = C(valor);
  return p;
}

namespace documentos {

// Three items take three ICMS paths: taxed, exempt, and tax already withheld earlier.
// NFCeConsumidor310 reuses this document and reaches its payments by index, so their order here
// matters.
void NFCeConsumidor(TNFe& n) {
  PreencherEmitente(n, 65);
  TDetCollectionItem* a = Item(n, "REFRIGERANTE COLA 2L", 2, 7.49);
  a->Imposto.ICMS.CST = TdfCSTIcms::cst00;
  a->Imposto.ICMS.vBC = a->Prod.vProd;
  a->Imposto.ICMS.pICMS = C(18);
  a->Imposto.ICMS.vICMS = C(2.70);
  TDetCollectionItem* b = Item(n, "ARROZ TIPO 1 5KG", 1, 24.9);
  b->Imposto.ICMS.CST = TdfCSTIcms::cst40;
  TDetCollectionItem* c = Item(n, "CERVEJA LATA 350ML", 1.5, 3.333333);
  // Changes the commercial unit alone; uTrib keeps the "UN" that Item gave it, so the two units
  // differ in this line.
  c->Prod.uCom = "KG";
  c->Imposto.ICMS.CST = TdfCSTIcms::cst60;
  // 18% of 4.00 is 0.72, of which 0.50 is the substitute's own tax and 0.22 the part withheld.
  c->Imposto.ICMS.vBCSTRet = C(4);
  c->Imposto.ICMS.pST = C(18);
  c->Imposto.ICMS.vICMSSubstituto = C(0.5);
  c->Imposto.ICMS.vICMSSTRet = C(0.22);
  // Of the three items only the first has a base, so the totals repeat its 14.98 and 2.70.
  n.Total.ICMSTot.vBC = C(14.98);
  n.Total.ICMSTot.vICMS = C(2.70);
  n.Total.ICMSTot.vTotTrib = C(5.12);
  Pagamento(n, TdfFormaPagamento::fpDinheiro, 30);
  TpagCollectionItem* debito = Pagamento(n, TdfFormaPagamento::fpCartaoDebito, 19.88);
  debito->tpIntegra = TtpIntegra::tiPagNaoIntegrado;
  // A payment of zero, which still occupies position 2 of the list.
  Pagamento(n, TdfFormaPagamento::fpPagamentoInstantaneo, 0);
  n.pag.vTroco = C(5.12);
  n.InfAdic.infCpl = "Obrigado pela preferencia";
  n.infRespTec.CNPJ = "60746948000112";
  n.infRespTec.xContato = "Suporte Lumivendo";
  n.infRespTec.email = "suporte@example.com";
  n.infRespTec.fone = "1133334444";
  // Fixed text, not computed from the fields above: changing them does not change it.
  n.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000010011000047110|2|2|1|"
      "0123456789ABCDEF0123456789ABCDEF01234567";
  n.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

void NFCeIdentificada(TNFe& n) {
  PreencherEmitente(n, 65);
  // Replaces the homologation set by PreencherEmitente. In homologation the writer puts a fixed
  // text in place of some names, as the tests that swap that text back show.
  n.Ide.tpAmb = TdfTipoAmbiente::taProducao;
  n.Dest.CNPJCPF = "123.456.789-09";
  n.Dest.xNome = "MARIA DA SILVA";
  n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
  n.Dest.Email = "maria@example.com";
  TDetCollectionItem* a = Item(n, "CAFE TORRADO 500G", 3, 18.5);
  a->Imposto.ICMS.CST = TdfCSTIcms::cst20;
  // 3 x 18.50 is 55.50; less 33.33% it leaves a base of 37.00, and 18% of that is 6.66.
  a->Imposto.ICMS.pRedBC = C(33.33);
  a->Imposto.ICMS.vBC = C(37.0);
  a->Imposto.ICMS.pICMS = C(18);
  a->Imposto.ICMS.vICMS = C(6.66);
  a->Imposto.ICMS.vICMSDeson = C(1.5);
  a->Imposto.ICMS.motDesICMS = TdfMotivoDesoneracaoICMS::mdiOutros;
  TpagCollectionItem* credito = Pagamento(n, TdfFormaPagamento::fpCartaoCredito, 55.5);
  // An integrated card payment brings the CNPJ, the brand and the authorization below, unlike the
  // debit card of NFCeConsumidor.
  credito->tpIntegra = TtpIntegra::tiPagIntegrado;
  credito->CNPJ = "01027058000191";
  credito->tBand = TdfBandeiraCartao::bcMasterCard;
  credito->cAut = "123456";
  n.infIntermed.CNPJ = "10573521000191";
  n.infIntermed.idCadIntTran = "LOJA-ONLINE";
  // Goes together with the infIntermed group filled just above.
  n.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
}

void NFeTransporteCobranca(TNFe& n) {
  PreencherEmitente(n, 55);
  n.Ide.natOp = "VENDA DE MERCADORIA";
  // Adding 1 moves the date by one day and keeps the time. It reads dEmi, so PreencherEmitente has
  // to come first.
  n.Ide.dSaiEnt = n.Ide.dEmi + 1;
  n.Ide.indFinal = TdfConsumidorFinal::cfNao;
  // The sale goes from SP to PR, which is also why the item's CFOP changes from 5.102 to 6102.
  n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
  TNFrefCollectionItem* ref = n.Ide.NFref.New();
  ref->refNFe = "35261211222333000181550010000009991000047116";
  n.Dest.CNPJCPF = "33000167000101";
  n.Dest.xNome = "DISTRIBUIDORA DESTINO SA";
  n.Dest.indIEDest = TdfindIEDest::inContribuinte;
  n.Dest.IE = "10.123.456-7";
  TenderDest& d = n.Dest.EnderDest;
  d.xLgr = "AVENIDA BRASIL";
  d.nro = "2000";
  d.xCpl = "GALPAO 3";
  d.xBairro = "INDUSTRIAL";
  d.cMun = 4106902;
  d.xMun = "CURITIBA";
  d.UF = "PR";
  d.CEP = 80000000;
  d.fone = "41 3000-0000";
  n.Entrega.CNPJCPF = "33000167000101";
  n.Entrega.xLgr = "RUA DA ENTREGA";
  n.Entrega.nro = "S/N";
  n.Entrega.xBairro = "PORTO";
  n.Entrega.cMun = 4106902;
  n.Entrega.xMun = "CURITIBA";
  n.Entrega.UF = "PR";
  n.autXML.New()->CNPJCPF = "60746948000112";
  TDetCollectionItem* a = Item(n, "CAIXA PAPELAO", 100, 2.5);
  a->Prod.CFOP = "6102";
  a->Prod.CEST = "10.010.00";
  a->Prod.indEscala = TdfIndEscala::ieRelevante;
  a->Imposto.ICMS.CST = TdfCSTIcms::cst10;
  a->Imposto.ICMS.vBC = C(250);
  a->Imposto.ICMS.pICMS = C(12);
  a->Imposto.ICMS.vICMS = C(30);
  a->Imposto.ICMS.modBCST = TdfDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
  // A 40% margin on 250 gives the base of 350; 18% of it is 63, and less the 30 of own ICMS leaves
  // 33.
  a->Imposto.ICMS.pMVAST = C(40);
  a->Imposto.ICMS.vBCST = C(350);
  a->Imposto.ICMS.pICMSST = C(18);
  a->Imposto.ICMS.vICMSST = C(33);
  a->Imposto.IPI.CST = TdfCstIpi::ipi50;
  a->Imposto.IPI.vBC = C(250);
  a->Imposto.IPI.pIPI = C(5);
  a->Imposto.IPI.vIPI = C(12.5);
  a->Imposto.PIS.CST = TdfCstPis::pis01;
  a->Imposto.PIS.vBC = C(250);
  a->Imposto.PIS.pPIS = C(1.65);
  a->Imposto.PIS.vPIS = C(4.13);
  a->Imposto.COFINS.CST = TdfCstCofins::cof01;
  a->Imposto.COFINS.vBC = C(250);
  a->Imposto.COFINS.pCOFINS = C(7.6);
  a->Imposto.COFINS.vCOFINS = C(19);
  a->Imposto.ICMSUFDest.vBCUFDest = C(250);
  a->Imposto.ICMSUFDest.pICMSUFDest = C(19);
  a->Imposto.ICMSUFDest.pICMSInter = C(12);
  a->Imposto.ICMSUFDest.pICMSInterPart = C(100);
  // The difference between 19% and 12% is 7%, or 17.50 on 250, and the share of 100% leaves all of
  // it to the destination.
  a->Imposto.ICMSUFDest.vICMSUFDest = C(17.5);
  a->infAdProd = "Lote 42";
  n.Transp.modFrete = TdfModalidadeFrete::mfContaEmitente;
  n.Transp.Transporta.CNPJCPF = "60746948000112";
  n.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS";
  // Blanks around the number and mixed separators inside it: the written field has to come out
  // clean of both.
  n.Transp.Transporta.IE = " 111.072.115-110 ";
  n.Transp.Transporta.xEnder = "RODOVIA 1, KM 2";
  n.Transp.Transporta.xMun = "SAO PAULO";
  n.Transp.Transporta.UF = "SP";
  n.Transp.veicTransp.placa = "ABC1D23";
  n.Transp.veicTransp.UF = "SP";
  TVolCollectionItem* vol = n.Transp.Vol.New();
  vol->qVol = 10;
  vol->esp = "CAIXA";
  vol->pesoL = C(120.5);
  vol->pesoB = C(130.25);
  vol->Lacres.New()->nLacre = "L-0001";
  n.Cobr.Fat.nFat = "1001";
  n.Cobr.Fat.vOrig = C(250);
  n.Cobr.Fat.vLiq = C(250);
  // The counter serves as number and as month: 001 falls due on January 20 and 002 on February 20.
  // Two parts of 125 make up the invoice's 250.
  for (int i = 1; i <= 2; ++i) {
    TDupCollectionItem* dup = n.Cobr.Dup.New();
    dup->nDup = "00" + std::to_string(i);
    dup->dVenc = EncodeDate(2027, i, 20);
    dup->vDup = C(125);
  }
  // Overrides the at-sight default of Pagamento, since the sale is billed in installments.
  Pagamento(n, TdfFormaPagamento::fpBoletoBancario, 250)->indPag = TdfIndicadorPagamento::ipPrazo;
  n.Total.ICMSTot.vBC = C(250);
  n.Total.ICMSTot.vICMS = C(30);
  n.Total.ICMSTot.vBCST = C(350);
  n.Total.ICMSTot.vST = C(33);
  n.Total.ICMSTot.vIPI = C(12.5);
  n.Total.ICMSTot.vICMSUFDest = C(17.5);
  n.InfAdic.obsCont.New()->xCampo = "PEDIDO";
  // Items(0) is the entry created on the line above, so the two lines cannot be swapped.
  n.InfAdic.obsCont.Items(0)->xTexto = "PED-778";
  n.compra.xPed = "778";
}

void SimplesNacional(TNFe& n) {
  PreencherEmitente(n, 65);
  // Overrides the normal regime set by PreencherEmitente; with it the CSOSN of each item counts
  // instead of the CST.
  n.Emit.CRT = TdfCRT::crtSimplesNacional;
  struct {
    TdfCSOSNIcms csosn;
    const char* nome;
  } itens[] = {{TdfCSOSNIcms::csosn101, "PAO FRANCES"}, {TdfCSOSNIcms::csosn102, "LEITE 1L"},
               {TdfCSOSNIcms::csosn500, "AGUA 500ML"},  {TdfCSOSNIcms::csosn900, "QUEIJO KG"},
               {TdfCSOSNIcms::csosn202, "SORVETE"},     {TdfCSOSNIcms::csosn400, "JORNAL"}};
  for (const auto& it : itens) {
    TDetCollectionItem* d = Item(n, it.nome, 1, 10);
    d->Imposto.ICMS.CST = TdfCSTIcms::cst90;  // ignored for a Simples issuer
    d->Imposto.ICMS.CSOSN = it.csosn;
    d->Imposto.PIS.CST = TdfCstPis::pis99;
    d->Imposto.COFINS.CST = TdfCstCofins::cof99;
  }
  // The indexes below follow the order of itens: 0 is 101, 2 is 500, 3 is 900 and 4 is 202.
  // Reordering that list would give the amounts to the wrong group. 102 and 400 get no amounts.
  TICMS& sn101 = n.Det.Items(0)->Imposto.ICMS;
  sn101.pCredSN = C(1.25);
  // 1.25% of 10.00 is 0.125, held as 0.13.
  sn101.vCredICMSSN = C(0.13);
  TICMS& sn500 = n.Det.Items(2)->Imposto.ICMS;
  sn500.vBCSTRet = C(8);
  sn500.pST = C(18);
  sn500.vICMSSTRet = C(1.44);
  TICMS& sn900 = n.Det.Items(3)->Imposto.ICMS;
  sn900.vBC = C(10);
  sn900.pICMS = C(18);
  sn900.vICMS = C(1.8);
  sn900.pCredSN = C(2);
  sn900.vCredICMSSN = C(0.2);
  TICMS& sn202 = n.Det.Items(4)->Imposto.ICMS;
  sn202.vBCST = C(14);
  sn202.pICMSST = C(18);
  // 18% of 14 is 2.52, less 1.80 of own ICMS at 18% of 10.
  sn202.vICMSST = C(0.72);
  sn202.vBCFCPST = C(14);
  sn202.pFCPST = C(2);
  sn202.vFCPST = C(0.28);
  // Six items of 10.00; a new entry in itens needs this raised too.
  Pagamento(n, TdfFormaPagamento::fpDinheiro, 60);
}

// One item of every ICMS group of the normal regime, each with the amounts that open its blocks.
void TodasAsSituacoesICMS(TNFe& n) {
  PreencherEmitente(n, 55);
  n.Dest.CNPJCPF = "33000167000101";
  n.Dest.xNome = "CLIENTE";
  n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
  TenderDest& d = n.Dest.EnderDest;
  d.xLgr = "RUA B";
  d.nro = "1";
  d.xBairro = "BELA VISTA";
  d.cMun = 3550308;
  d.xMun = "SAO PAULO";
  d.UF = "SP";
  const TdfCSTIcms csts[] = {TdfCSTIcms::cst00,     TdfCSTIcms::cst10,     TdfCSTIcms::cst20,
                             TdfCSTIcms::cst30,     TdfCSTIcms::cst41,     TdfCSTIcms::cst50,
                             TdfCSTIcms::cst51,     TdfCSTIcms::cst60,     TdfCSTIcms::cst70,
                             TdfCSTIcms::cst90,     TdfCSTIcms::cstPart10, TdfCSTIcms::cstPart90,
                             TdfCSTIcms::cstRep41,  TdfCSTIcms::cstRep60};
  for (TdfCSTIcms cst : csts) {
    TDetCollectionItem* item = Item(n, "ITEM " + CSTIcmsToStr(cst), 1, 100);
    TICMS& i = item->Imposto.ICMS;
    i.CST = cst;
    i.orig = TdfOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    // Each item receives nearly the same full set of amounts, whatever its CST, so the writer has
    // to pick those that belong to the group.
    i.vBC = C(100);
    i.pRedBC = C(10);
    i.pICMS = C(18);
    // The 18.00 of the operation less the deferred 10%, 1.80, gives 16.20. The ST amount builds on
    // it: 18% of 130 is 23.40, less 16.20 is 7.20.
    i.vICMS = C(16.2);
    i.vBCFCP = C(100);
    i.pFCP = C(2);
    i.vFCP = C(2);
    i.modBCST = TdfDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i.pMVAST = C(30);
    i.vBCST = C(130);
    i.pICMSST = C(18);
    i.vICMSST = C(7.2);
    i.vBCFCPST = C(130);
    i.pFCPST = C(2);
    // 2% of 130 is 2.60, less the 2.00 of own FCP.
    i.vFCPST = C(0.6);
    i.vICMSDeson = C(1);
    i.motDesICMS = TdfMotivoDesoneracaoICMS::mdiOutros;
    i.vICMSOp = C(18);
    i.pDif = C(10);
    i.vICMSDif = C(1.8);
    i.pFCPDif = C(1);
    i.vFCPDif = C(0.02);
    i.vFCPEfet = C(1.98);
    i.vBCSTRet = C(90);
    i.pST = C(18);
    i.vICMSSubstituto = C(3);
    i.vICMSSTRet = C(16.2);
    i.vBCFCPSTRet = C(90);
    i.pFCPSTRet = C(2);
    i.vFCPSTRet = C(1.8);
    i.pRedBCEfet = C(5);
    // 100 less the 5% reduction; 18% of 95 gives the 17.10 below.
    i.vBCEfet = C(95);
    i.pICMSEfet = C(18);
    i.vICMSEfet = C(17.1);
    i.vBCSTDest = C(50);
    i.vICMSSTDest = C(9);
    i.vICMSSTDeson = C(0.5);
    i.motDesICMSST = TdfMotivoDesoneracaoICMS::mdiOutros;
    // UFST and pBCOp mark a partition: only the partition groups carry them.
    if (cst == TdfCSTIcms::cstPart10 || cst == TdfCSTIcms::cstPart90) {
      i.pBCOp = C(100);
      i.UFST = "PR";
    }
  }
  // 14 situations at 100 each; adding one to csts changes this sum.
  Pagamento(n, TdfFormaPagamento::fpDinheiro, 1400);
}

// The same sale in the previous layout, 3.10.
void NFCeConsumidor310(TNFe& n) {
  // Has to run first, because the lines below overwrite what it sets.
  NFCeConsumidor(n);
  n.infNFe.SetVersao(3.1);
  // Position 1 is the debit card and position 2 the instant payment, in the order NFCeConsumidor
  // adds them.
  n.pag.Items(1)->tpIntegra = TtpIntegra::tiNaoInformado;
  n.pag.Items(2)->tPag = TdfFormaPagamento::fpValeAlimentacao;
  // A fresh object clears the whole group at once.
  n.infRespTec = TinfRespTec{};
  n.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx?chNFe="
      "35261211222333000181650010000010011000047119&nVersao=100&tpAmb=2&dhEmi="
      "323032362d31322d32315431303a33303a31352d30333a3030&vNF=49.88&vICMS=2.70&digVal="
      "41414141414141414141414141414141414141414141414141414141&cIdToken=000001&cHashQRCode="
      "0123456789abcdef0123456789abcdef01234567";
}

void NFe310(TNFe& n) {
  NFeTransporteCobranca(n);
  n.infNFe.SetVersao(3.1);
  // Replaces the plate that mixes a letter into the digits with one of three letters and four
  // digits.
  n.Transp.veicTransp.placa = "ABC1234";
}

}  // namespace documentos

// The list is built on the first call and lives until the program ends, so the reference can be
// kept. Tests take entries 0 and 2 by position and others by name: add new ones at the end.
const std::vector<DocumentoDeTeste>& DocumentosDaTabela() {
  using namespace documentos;
  static const std::vector<DocumentoDeTeste> documentos = {
      {"nfce-consumidor", NFCeConsumidor},
      {"nfce-identificada", NFCeIdentificada},
      {"nfe-transporte-cobranca", NFeTransporteCobranca},
      {"nfce-simples-nacional", SimplesNacional},
      {"nfe-situacoes-icms", TodasAsSituacoesICMS},
      {"nfce-consumidor-310", NFCeConsumidor310},
      {"nfe-310", NFe310},
  };
  return documentos;
}

}  // namespace nfetest
