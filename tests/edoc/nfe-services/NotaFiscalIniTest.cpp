// The INI form of an NF-e: every test document written as INI, read back, written as XML (signed
// and valid against the official schema), read by the XML reader and written as INI again gives
// the same text; hand-written texts with the older names; the loader's failures; a failed load
// leaves the list as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe/NFeDocumentosDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using namespace edoc::nfe;
using rtl::Currency;
using rtl::EncodeDate;
using rtl::EncodeTime;

// LV_SHARED_DIR must be a string literal that the build defines. The path goes to SetPathSchemas
// and is what Validar checks the signed documents against.
const std::string kSchemas = std::string(LV_SHARED_DIR) + "/schemas/nfe/PL_009_V4";

// Lets the tables below state money, rates and quantities as plain decimals while the model holds
// Currency values.
Currency C(double v) { return Currency::FromDouble(v); }

// An NF-e of the groups the other test documents do not have: every kind of reference, a
// vehicle, a medicine, a weapon, a fuel with its meter, an imported item with NVE codes, lots,
// two declarations with additions and an export detail, a service, trailers, volumes with seals,
// billing, change, observations, processes, export, purchase and sugar cane.
void GruposDeProduto(TNFe& n) {
  // Runs before the other assignments so that they stand over whatever it sets.
  nfetest::PreencherEmitente(n, 55);
  n.Ide.natOp = "VENDA";
  n.Ide.indFinal = TdfConsumidorFinal::cfNao;
  n.Ide.dSaiEnt = EncodeDate(2026, 12, 22);
  // An issue type other than the normal one needs the moment and the reason of the contingency, so
  // dhCont and xJust are filled with it. The schema wants at least 15 characters of reason.
  n.Ide.tpEmis = frame::TdfTipoEmissao::teContingencia;
  // Dates are numbers of days, so a moment is the day plus a fraction: eight hours add one third.
  n.Ide.dhCont = EncodeDate(2026, 12, 21) + EncodeTime(8, 0, 0, 0);
  n.Ide.xJust = "Sistema da autoridade fora do ar desde as oito horas";
  // Each entry of NFref fills one kind of reference, since the schema allows a single choice per
  // entry. An access key has 44 digits; here they begin with state 35, then year and month 2612,
  // then the CNPJ.
  n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116";
  TNFrefCollectionItem* nf = n.Ide.NFref.New();
  nf->RefNF.cUF = 35;
  nf->RefNF.AAMM = "2612";
  nf->RefNF.CNPJ = "11222333000181";
  nf->RefNF.modelo = 1;
  nf->RefNF.serie = 2;
  nf->RefNF.nNF = 345;
  TNFrefCollectionItem* nfp = n.Ide.NFref.New();
  nfp->RefNFP.cUF = 35;
  nfp->RefNFP.AAMM = "2611";
  // The field holds either document: 11 digits are a CPF, 14 are a CNPJ.
  nfp->RefNFP.CNPJCPF = "12345678909";
  nfp->RefNFP.IE = "ISENTO";
  nfp->RefNFP.modelo = "04";
  nfp->RefNFP.serie = 0;
  nfp->RefNFP.nNF = 12;
  n.Ide.NFref.New()->refCTe = "35261211222333000181570010000000011000000019";
  TNFrefCollectionItem* ecf = n.Ide.NFref.New();
  ecf->RefECF.modelo = frame::TdfECFModRef::ECFModRef2D;
  ecf->RefECF.nECF = "001";
  ecf->RefECF.nCOO = "000123";
  n.Dest.CNPJCPF = "33000167000101";
  n.Dest.xNome = "OFICINA DO BAIRRO LTDA";
  n.Dest.indIEDest = TdfindIEDest::inContribuinte;
  n.Dest.IE = "111072115110";
  TenderDest& d = n.Dest.EnderDest;
  d.xLgr = "RUA DO COMERCIO";
  d.nro = "55";
  d.xBairro = "CENTRO";
  d.cMun = 3550308;
  d.xMun = "SAO PAULO";
  d.UF = "SP";
  // The postal code 01002000 is held as a number and loses its leading zero. Writing that zero in
  // the source would make the literal octal.
  d.CEP = 1002000;
  n.Retirada.CNPJCPF = "11222333000181";
  n.Retirada.xLgr = "RUA DO DEPOSITO";
  n.Retirada.nro = "9";
  n.Retirada.xBairro = "BRAS";
  n.Retirada.cMun = 3550308;
  n.Retirada.xMun = "SAO PAULO";
  n.Retirada.UF = "SP";

  TDetCollectionItem* carro = nfetest::Item(n, "AUTOMOVEL 1.0 FLEX", 1, 50000);
  carro->Prod.NCM = "87032100";
  TveicProd& v = carro->Prod.veicProd;
  v.tpOP = TdfTipoOperacao::toVendaConcessionaria;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "01";
  v.xCor = "BRANCO";
  v.pot = "75";
  v.Cilin = "999";
  v.pesoL = "950";
  v.pesoB = "1000";
  v.nSerie = "123456789";
  v.tpComb = "16";
  v.nMotor = "MOTOR123";
  v.CMT = "1.4000";
  v.dist = "2400";
  v.anoMod = 2027;
  v.anoFab = 2026;
  v.tpPint = "S";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = TdfCondicaoVeiculo::cvAcabado;
  v.cMod = "123456";
  v.cCorDENATRAN = "16";
  v.lota = 5;
  v.tpRest = 0;
  carro->Imposto.ICMS.CST = TdfCSTIcms::cst00;
  // The amounts agree with each other: 12% of 50000 is 6000 for ICMS, and 7% of 50000 is 3500 for
  // IPI below.
  carro->Imposto.ICMS.vBC = C(50000);
  carro->Imposto.ICMS.pICMS = C(12);
  carro->Imposto.ICMS.vICMS = C(6000);
  carro->Imposto.IPI.CST = TdfCstIpi::ipi50;
  carro->Imposto.IPI.cEnq = "999";
  carro->Imposto.IPI.vBC = C(50000);
  carro->Imposto.IPI.pIPI = C(7);
  carro->Imposto.IPI.vIPI = C(3500);

  TDetCollectionItem* remedio = nfetest::Item(n, "DIPIRONA 500MG", 10, 4.5);
  remedio->Prod.NCM = "30049099";
  TmedCollectionItem* med = remedio->Prod.med.New();
  med->cProdANVISA = "1234567890123";
  med->vPMC = C(6.9);
  TRastroCollectionItem* lote = remedio->Prod.rastro.New();
  lote->nLote = "L2026-01";
  lote->qLote = C(10);
  lote->dFab = EncodeDate(2026, 1, 10);
  lote->dVal = EncodeDate(2028, 1, 10);
  remedio->Imposto.ICMS.CST = TdfCSTIcms::cst60;
  // PIS goes by quantity here, 10 units at 0.10 giving 1.00, while the COFINS below goes by
  // percentage, 3% of 45 giving 1.35. One item thus takes both forms through the INI text.
  remedio->Imposto.PIS.CST = TdfCstPis::pis03;
  remedio->Imposto.PIS.qBCProd = C(10);
  remedio->Imposto.PIS.vAliqProd = C(0.1);
  remedio->Imposto.PIS.vPIS = C(1);
  // 0.65% of 45 is 0.2925, kept as 0.29.
  remedio->Imposto.PISST.vBc = C(45);
  remedio->Imposto.PISST.pPis = C(0.65);
  remedio->Imposto.PISST.vPIS = C(0.29);
  remedio->Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
  remedio->Imposto.COFINS.CST = TdfCstCofins::cof99;
  remedio->Imposto.COFINS.vBC = C(45);
  remedio->Imposto.COFINS.pCOFINS = C(3);
  remedio->Imposto.COFINS.vCOFINS = C(1.35);
  remedio->Imposto.COFINSST.vBC = C(45);
  remedio->Imposto.COFINSST.pCOFINS = C(3);
  remedio->Imposto.COFINSST.vCOFINS = C(1.35);
  // The opposite choice to the PISST flag above, so that one item has a substitution tax that
  // counts in the total and one that does not.
  remedio->Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;

  TDetCollectionItem* arma = nfetest::Item(n, "PISTOLA CALIBRE 380", 1, 4000);
  arma->Prod.NCM = "93020000";
  TarmaCollectionItem* a = arma->Prod.arma.New();
  a->tpArma = TdfTipoArma::taUsoPermitido;
  a->nSerie = "SER123";
  a->nCano = "CANO456";
  a->descr = "PISTOLA SEMIAUTOMATICA";
  arma->Imposto.ICMS.CST = TdfCSTIcms::cst41;

  TDetCollectionItem* gas = nfetest::Item(n, "GLP P13", 2, 100);
  gas->Prod.NCM = "27111910";
  TComb& comb = gas->Prod.comb;
  comb.cProdANP = 210203001;
  comb.descANP = "GLP";
  // The three gas shares add up to 100: 60.5 + 30 + 9.5.
  comb.pGLP = C(60.5);
  comb.pGNn = C(30);
  comb.pGNi = C(9.5);
  comb.vPart = C(80);
  comb.UFcons = "SP";
  // The base is the quantity that passed the meter: 1026 - 1000 = 26, and 26 at 0.10 gives 2.60.
  comb.CIDE.qBCProd = C(26);
  comb.CIDE.vAliqProd = C(0.1);
  comb.CIDE.vCIDE = C(2.6);
  comb.encerrante.nBico = 3;
  comb.encerrante.nBomba = 1;
  comb.encerrante.nTanque = 2;
  comb.encerrante.vEncIni = C(1000);
  comb.encerrante.vEncFin = C(1026);
  gas->Imposto.ICMS.CST = TdfCSTIcms::cst60;

  TDetCollectionItem* importado = nfetest::Item(n, "ROLAMENTO IMPORTADO", 4, 25);
  importado->Prod.NCM = "84821010";
  // Two codes on one item, so that a reader keeping just the first or swapping them is noticed.
  importado->Prod.NVE.New()->NVE = "AA0001";
  importado->Prod.NVE.New()->NVE = "AB0002";
  // Two declarations with two additions each make four additions, which must come back under the
  // right declaration. The values differ with j and k so that a mix-up changes the text.
  for (int j = 0; j < 2; ++j) {
    TDICollectionItem* di = importado->Prod.DI.New();
    di->nDi = "DI" + std::to_string(1000 + j);
    di->dDi = EncodeDate(2026, 11, 3 + j);
    di->xLocDesemb = "PORTO DE SANTOS";
    di->UFDesemb = "SP";
    di->dDesemb = EncodeDate(2026, 11, 10 + j);
    di->tpViaTransp = j == 0 ? TdfTipoViaTransp::tvMaritima : TdfTipoViaTransp::tvRodoviaria;
    di->vAFRMM = C(j == 0 ? 12.5 : 0);
    di->tpIntermedio = j == 0 ? TdfTipoIntermedio::tiContaPropria : TdfTipoIntermedio::tiEncomenda;
    // The buyer on whose order the goods came in is named only in the second declaration, the one
    // with tiEncomenda.
    if (j == 1) {
      di->CNPJ = "60746948000112";
      di->UFTerceiro = "RJ";
    }
    di->cExportador = "EXP-77";
    for (int k = 0; k < 2; ++k) {
      TAdiCollectionItem* adi = di->adi.New();
      adi->nAdicao = k + 1;
      adi->nSeqAdi = k + 1;
      adi->cFabricante = "FAB" + std::to_string(k);
      // The first addition has a discount of zero and the second of 1, so both the absent and the
      // present amount are written.
      adi->vDescDI = C(k);
    }
  }
  TdetExportCollectionItem* exp = importado->Prod.detExport.New();
  exp->nDraw = "20269999999";
  exp->nRE = "123456789012";
  exp->chNFe = "35261211222333000181550010000009991000047116";
  exp->qExport = C(4);
  importado->Imposto.ICMS.CST = TdfCSTIcms::cst00;
  importado->Imposto.ICMS.orig = TdfOrigemMercadoria::oeEstrangeiraImportacaoDireta;
  importado->Imposto.II.vBc = C(100);
  importado->Imposto.II.vDespAdu = C(5);
  importado->Imposto.II.vII = C(10);
  importado->Imposto.II.vIOF = C(0.38);

  TDetCollectionItem* servico = nfetest::Item(n, "INSTALACAO", 1, 150);
  // An item that is a service has no goods code and carries 00 in its place.
  servico->Prod.NCM = "00";
  servico->Prod.CFOP = "5933";
  TISSQN& iss = servico->Imposto.ISSQN;
  // 5% of 150 is 7.50. The ISSQN totals below repeat these figures.
  iss.vBC = C(150);
  iss.vAliq = C(5);
  iss.vISSQN = C(7.5);
  iss.cMunFG = 3550308;
  iss.cListServ = "14.01";
  iss.indISS = TdfindISS::iiExigivel;
  iss.indIncentivo = TdfindIncentivo::iiNao;
  n.Total.ISSQNtot.vServ = C(150);
  n.Total.ISSQNtot.vBC = C(150);
  n.Total.ISSQNtot.vISS = C(7.5);
  n.Total.ISSQNtot.dCompet = EncodeDate(2026, 12, 21);
  n.Total.ISSQNtot.cRegTrib = frame::TdfRegTribISSQN::RTISSMicroempresaMunicipal;

  n.Total.ICMSTot.vBC = C(50100);
  n.Total.ICMSTot.vICMS = C(6012);
  n.Total.ICMSTot.vII = C(10);
  n.Total.ICMSTot.vIPI = C(3500);
  n.Transp.modFrete = TdfModalidadeFrete::mfContaDestinatario;
  for (const char* placa : {"REB1A23", "REB4B56"}) {
    TreboqueCollectionItem* r = n.Transp.Reboque.New();
    r->placa = placa;
    r->UF = "SP";
  }
  for (int i = 0; i < 2; ++i) {
    TVolCollectionItem* vol = n.Transp.Vol.New();
    vol->qVol = i + 1;
    vol->esp = "CAIXA";
    vol->marca = "LUMI";
    vol->nVol = std::to_string(i + 1);
    vol->pesoL = C(10.5);
    vol->pesoB = C(11.25);
    // The seals are LAC0A and LAC0B for the first volume, LAC1A and LAC1B for the second. The
    // names tell which volume a seal belongs to after the nested groups are read back.
    vol->Lacres.New()->nLacre = "LAC" + std::to_string(i) + "A";
    vol->Lacres.New()->nLacre = "LAC" + std::to_string(i) + "B";
  }
  n.Cobr.Fat.nFat = "FAT-9";
  // The bill is 54370 less 370, that is 54000, and the single instalment below covers it whole.
  n.Cobr.Fat.vOrig = C(54370);
  n.Cobr.Fat.vDesc = C(370);
  n.Cobr.Fat.vLiq = C(54000);
  TDupCollectionItem* dup = n.Cobr.Dup.New();
  dup->nDup = "001";
  dup->dVenc = EncodeDate(2027, 1, 21);
  dup->vDup = C(54000);
  TpagCollectionItem* boleto = nfetest::Pagamento(n, TdfFormaPagamento::fpBoletoBancario, 54000);
  boleto->indPag = TdfIndicadorPagamento::ipPrazo;
  nfetest::Pagamento(n, TdfFormaPagamento::fpDinheiro, 420);
  // The change belongs to the list of payments and not to one of them. 54000 + 420 - 50 gives
  // 54370, the original value of the bill.
  n.pag.vTroco = C(50);
  n.InfAdic.infAdFisco = "Regime especial 12/2026";
  n.InfAdic.infCpl = "Entregar pela manha";
  n.InfAdic.obsFisco.New()->xCampo = "RE";
  // Index 0 is the entry appended on the line above only as long as obsFisco was empty before it.
  n.InfAdic.obsFisco.Items(0)->xTexto = "12";
  TprocRefCollectionItem* proc = n.InfAdic.procRef.New();
  proc->nProc = "PROC-1";
  proc->indProc = TdfIndicadorProcesso::ipJusticaFederal;
  n.exporta.UFSaidaPais = "SP";
  n.exporta.xLocExporta = "PORTO DE SANTOS";
  n.compra.xNEmp = "EMP-1";
  n.compra.xPed = "PED-2";
  n.compra.xCont = "CONT-3";
  n.cana.safra = "2026/2027";
  n.cana.ref = "12/2026";
  for (int dia = 1; dia <= 2; ++dia) {
    TForDiaCollectionItem* f = n.cana.fordia.New();
    f->dia = dia;
    // 10.5 on the first day and 21 on the second make the 31.5 of the month; with the 100 from
    // before, the general total is 131.5.
    f->qtde = C(10.5 * dia);
  }
  n.cana.qTotMes = 31.5;
  n.cana.qTotAnt = 100;
  n.cana.qTotGer = 131.5;
  TDeducCollectionItem* ded = n.cana.deduc.New();
  ded->xDed = "TAXA";
  ded->vDed = C(1.5);
  n.cana.vFor = C(500);
  n.cana.vTotDed = C(1.5);
  // 500 less the deduction of 1.50.
  n.cana.vLiqFor = C(498.5);
  n.infRespTec.CNPJ = "60746948000112";
  n.infRespTec.xContato = "Suporte";
  n.infRespTec.email = "suporte@example.com";
  n.infRespTec.fone = "1133334444";
}

// The shared table plus the document of this file. The name of an entry also becomes the name of
// its saved artifacts, so it has to be unique and fit for a file name.
std::vector<nfetest::DocumentoDeTeste> Documentos() {
  std::vector<nfetest::DocumentoDeTeste> r = nfetest::DocumentosDaTabela();
  r.push_back({"nfe-grupos-de-produto", GruposDeProduto});
  return r;
}

// GoogleTest builds a new fixture for each test, so each starts with a fresh directory, a fresh
// component and an empty list of documents.
class Ini : public ::testing::Test {
 protected:
  Ini() { Configurar(c); }

  // Sets what signing and validating need, the certificate with its password and the schema
  // directory, and keeps the file paths inside the temporary directory.
  void Configurar(TDUZaZIv& d) {
    const auto& pki = testsupport::TestPki::Get();
    auto& conf = d.Configuracoes();
    conf.Geral().SetModeloDF(TdfModeloDF::moNFe);
    conf.Geral().SetVersaoDF(TdfVersaoDF::ve400);
    conf.Geral().SetIdCSC("1");
    conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    conf.WebServices().SetUF("SP");
    conf.WebServices().SetAmbiente(frame::TdfTipoAmbiente::taHomologacao);
    conf.WebServices().TimeZoneConf().SetModoDeteccao(frame::TTimeZoneModoDeteccao::tzUF);
    conf.Certificados().SetArquivoPFX(pki.clientPfx);
    conf.Certificados().SetSenha(pki.clientPassword);
    conf.Arquivos().SetPathSchemas(kSchemas);
    conf.Arquivos().SetPathSalvar((dir / "docs").string());
    // Names a file that nothing here creates.
    conf.Arquivos().SetIniServicos((dir / "nenhum.ini").string());
    conf.Arquivos().SetSalvar(false);
  }

  // Loads a text or a file and returns the last document of the list, the one the load appended.
  // The check is an EXPECT because an ASSERT cannot stand in a function that returns a value.
  // Callers go on using earlier references after further loads, so they rely on documents keeping
  // their place in memory.
  NotaFiscal& Lida(const std::string& ini) {
    EXPECT_TRUE(c.NotasFiscais().LoadFromIni(ini));
    return *c.NotasFiscais().Items(c.NotasFiscais().Count() - 1);
  }

  // Declared before the component, so the directory exists before it and is removed after it.
  testsupport::TempDir dir;
  TDUZaZIv c;
};

TEST_F(Ini, EveryTestDocumentComesBackFromItsIniTextAndFromTheXmlWrittenOfIt) {
  for (const auto& documento : Documentos()) {
    SCOPED_TRACE(documento.nome);
    c.NotasFiscais().Clear();
    // The document as its XML says it: the writer's own forms (digits of CNPJ, CFOP).
    NotaFiscal& original = *c.NotasFiscais().Add();
    documento.preencher(original.NFe());
    const std::string xml = original.GerarXML();
    NotaFiscal& inicio = *c.NotasFiscais().Add();
    // The starting point of the comparison is what the XML reader yields, not the model as filled
    // by hand, which may hold forms the writer changes.
    inicio.LerXML(xml);
    const std::string ini = inicio.GerarNFeIni();
    testsupport::SaveArtifact("NotaFiscalIni", std::string(documento.nome) + ".ini", ini);

    // rfind from position 0 is a test for the beginning: the text must open with this section and
    // the key of the document.
    EXPECT_EQ(ini.rfind("[infNFe]\r\nID=NFe" + inicio.NumID() + "\r\n", 0), 0u);
    // Two line ends in a row would be an empty line between sections.
    EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\n[procNFe]\r\n"), std::string::npos);
    // The bracket is left open so that a section of any number would match.
    EXPECT_EQ(ini.find("[autXML"), std::string::npos);

    NotaFiscal& daIni = Lida(ini);
    EXPECT_EQ(daIni.NumID(), inicio.NumID());
    EXPECT_EQ(daIni.GerarNFeIni(), ini);

    NotaFiscal& daXml = *c.NotasFiscais().Add();
    // XML() is taken from the loaded document with no call to GerarXML, so the load itself must
    // have left the XML ready.
    daXml.LerXML(daIni.XML());
    EXPECT_EQ(daXml.GerarNFeIni(), ini);

    // The schemas in use are those of version 4.00, so documents of an older version stop at the
    // text comparison.
    if (daIni.NFe().infNFe.Versao() >= 4) {
      // Signing comes first because the schema requires the signature element.
      daIni.Assinar();
      EXPECT_NO_THROW(daIni.Validar()) << daIni.ErroValidacaoCompleto();
      testsupport::SaveArtifact("NotaFiscalIni", std::string(documento.nome) + "-nfe.xml", daIni.XMLAssinado());
    }
  }
}

// The NVE codes of the model, not of the reader's output, come back through XML, INI and XML again.
TEST_F(Ini, NveCodesOfTheModelSurviveXmlIniAndXml) {
  // Lists the codes with the one-based number of their item, such as 5:AA0001 for the first code
  // of a fifth item. Comparing these lists finds lost codes, a changed order and codes that moved
  // to another item.
  auto codigos = [](const TNFe& n) {
    std::vector<std::string> v;
    for (int i = 0; i < n.Det.Count(); ++i)
      for (int j = 0; j < n.Det.Items(i)->Prod.NVE.Count(); ++j)
        v.push_back(std::to_string(i + 1) + ":" + n.Det.Items(i)->Prod.NVE.Items(j)->NVE);
    return v;
  };
  int comNVE = 0;
  for (const auto& documento : Documentos()) {
    SCOPED_TRACE(documento.nome);
    c.NotasFiscais().Clear();
    NotaFiscal& original = *c.NotasFiscais().Add();
    documento.preencher(original.NFe());
    // Taken before any XML is written. A code dropped by the XML writer would go unseen in the
    // round trip above, which compares only what had already passed through it.
    const std::vector<std::string> esperados = codigos(original.NFe());
    if (!esperados.empty()) ++comNVE;
    NotaFiscal& lida = *c.NotasFiscais().Add();
    lida.LerXML(original.GerarXML());
    EXPECT_EQ(codigos(lida.NFe()), esperados);
    NotaFiscal& daIni = Lida(lida.GerarNFeIni());
    EXPECT_EQ(codigos(daIni.NFe()), esperados);
    NotaFiscal& daXml = *c.NotasFiscais().Add();
    daXml.LerXML(daIni.XML());
    EXPECT_EQ(codigos(daXml.NFe()), esperados);
  }
  // Two empty lists compare equal, so without a document that has codes the whole loop would pass
  // and prove nothing.
  EXPECT_GT(comNVE, 0);
}

// A text written by hand, as an older program writes it: older key names, short section names,
// mixed case, gaps in the numbered groups and both number forms.
const char* const kIniAntigo =
    "[ide]\n"
    "Codigo=123\nNaturezaOperacao=VENDA\nnNF=42\ndhEmi=21/12/2026 10:30:00\ndEmi=01/01/2020\n"
    "dSaiEnt=22-12-2026\ncUF=11\ntpAmb=2\n"
    "[NFREF001]\nTIPO=nfe\nrefNFe=35261211222333000181550010000009991000047116\n"
    "[nfref002]\nIE=ISENTO\nCNPJ=12345678909\nmod=04\nAAMM=2611\n"
    "[NFref004]\nrefCTe=35261211222333000181570010000000011000000019\n"
    "[emit]\nCNPJ=11222333000181\nRazao=MERCADO EXEMPLO LTDA\nIE=111072115110\nCRT=1\nLogradouro=RUA A\n"
    "Numero=\nBairro=CENTRO\nCidadeCod=3550308\nCidade=SAO PAULO\nUF=SP\n"
    "[dest]\nCPF=12345678909\nNomeRazao=MARIA\nindIEDest=9\n"
    "[autXML01]\nCNPJCPF=60.746.948/0001-12\n"
    "[Produto001]\nCodigo=A1\nDescricao=ARROZ\nNCM=10063021\nCFOP=5102\nUnidade=KG\nQuantidade=1.234,56\n"
    "ValorUnitario=1,234.5\nValorTotal=abc\nnItem=7\nqTrib=\nuTrib=\n"
    "[DI001001]\nnDi=1\nNumeroDI=2\n"
    "[adi001001001]\nNumeroAdicao=5\n"
    "[ICMS001]\nCSOSN=102\n"
    "[PISST001]\nQuantidade=\n"
    "[ISSQN001]\nValorBase=100\nvBC=50\nMunicipioFatoGerador=3550308\n"
    "[det002]\ncProd=\nqCom=2\n"
    "[ICMS002]\nCST=\n"
    "[IPI002]\nCST=07\nvIPI=5\n"
    "[PIS002]\nCST=04\nvPIS=9\n"
    "[Produto004]\ncProd=NAO-LIDO\n"
    "[Volume001]\nEspecie=CAIXA\n"
    "[lacres001001]\nnLacre=L1\n"
    "[Lacre001002]\nnLacre=L2\n"
    "[Volume002]\nMarca=\n"
    "[PAG001]\ntPag=03\nvPag=10\nvTroco=5\n"
    "[pag002]\ntPag=01\nvPag=1\nvTroco=0\n"
    "[Avulsa]\nCNPJ=60746948000112\nvDAR=12,34567\n"
    "[compra]\nxPed=123\n"
    "[procNFe]\nnProt=135260000000001\n";

TEST_F(Ini, AHandWrittenTextWithOlderNamesReadsAsTheLongForm) {
  const TNFe& n = Lida(kIniAntigo).NFe();
  EXPECT_EQ(n.Ide.cNF, 123);
  EXPECT_EQ(n.Ide.natOp, "VENDA");
  EXPECT_EQ(n.Ide.nNF, 42);
  // The text names neither model nor series, and 65 results although the fixture configures moNFe.
  EXPECT_EQ(n.Ide.modelo, 65);
  EXPECT_EQ(n.Ide.serie, 1);
  EXPECT_DOUBLE_EQ(n.Ide.dEmi, EncodeDate(2026, 12, 21) + EncodeTime(10, 30, 0, 0));  // dhEmi over dEmi
  // Hyphens separate a date as well as slashes do, and a date without a time is a whole day.
  EXPECT_DOUBLE_EQ(n.Ide.dSaiEnt, EncodeDate(2026, 12, 22));
  // The state and municipality of the issue come from the emitter's section.
  EXPECT_EQ(n.Ide.cUF, 35);
  EXPECT_EQ(n.Ide.cMunFG, 3550308);
  EXPECT_EQ(n.Ide.verProc, "DUZaZIv");
  EXPECT_DOUBLE_EQ(n.infNFe.Versao(), 4);
  ASSERT_EQ(n.Ide.NFref.Count(), 2);  // NFref003 missing ends the references
  EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "35261211222333000181550010000009991000047116");
  // [nfref002] has no TIPO key, yet its IE, CNPJ and mod end up in the producer's reference.
  EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.IE, "ISENTO");
  EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.CNPJCPF, "12345678909");
  EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.modelo, "04");
  EXPECT_EQ(n.Emit.xNome, "MERCADO EXEMPLO LTDA");
  EXPECT_EQ(n.Emit.CRT, TdfCRT::crtSimplesNacional);
  EXPECT_EQ(n.Emit.EnderEmit.nro, "");  // present and empty
  EXPECT_EQ(n.Emit.EnderEmit.cMun, 3550308);
  // The text has no country.
  EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(n.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(n.Dest.xNome, "MARIA");
  ASSERT_EQ(n.autXML.Count(), 1);
  // The punctuation of 60.746.948/0001-12 is gone, leaving the 14 digits.
  EXPECT_EQ(n.autXML.Items(0)->CNPJCPF, "60746948000112");
  // 12,34567 is rounded to the four decimals a Currency holds.
  EXPECT_EQ(n.Avulsa.vDAR, Currency::FromDouble(12.3457));

  ASSERT_EQ(n.Det.Count(), 2);  // Produto001 and det002; Produto004 is past the gap
  const TDetCollectionItem& a = *n.Det.Items(0);
  // The position in the text decides the number; nItem=7 is ignored.
  EXPECT_EQ(a.Prod.nItem, 1);
  EXPECT_EQ(a.Prod.cProd, "A1");
  // 1.234,56 reads as 1234.56 and, below, 1,234.5 as 1234.5. In both, the separator that comes
  // last is the decimal one.
  EXPECT_EQ(a.Prod.qCom, Currency::FromDouble(1234.56));
  EXPECT_DOUBLE_EQ(a.Prod.vUnCom, 1234.5);
  // The text abc counts as zero here and does not fail the load, unlike the day and addition
  // numbers in the failed-load test.
  EXPECT_EQ(a.Prod.vProd, Currency());
  EXPECT_EQ(a.Prod.qTrib, a.Prod.qCom);  // empty: the commercial quantity
  EXPECT_EQ(a.Prod.uTrib, "");           // present and empty
  // No key at all for the taxable unit price, so the commercial one is taken.
  EXPECT_DOUBLE_EQ(a.Prod.vUnTrib, 1234.5);
  ASSERT_EQ(a.Prod.DI.Count(), 1);
  // Both nDi=1 and NumeroDI=2 are present, and the older name wins.
  EXPECT_EQ(a.Prod.DI.Items(0)->nDi, "2");
  ASSERT_EQ(a.Prod.DI.Items(0)->adi.Count(), 1);
  EXPECT_EQ(a.Prod.DI.Items(0)->adi.Items(0)->nAdicao, 5);
  // With no key for it, the sequence is the position of the addition in its declaration.
  EXPECT_EQ(a.Prod.DI.Items(0)->adi.Items(0)->nSeqAdi, 1);
  EXPECT_EQ(a.Imposto.ICMS.CSOSN, frame::TdfCSOSNIcms::csosn102);
  EXPECT_EQ(a.Imposto.ICMS.CST, TdfCSTIcms::cst00);
  EXPECT_EQ(a.Imposto.ICMS.orig, TdfOrigemMercadoria::oeNacional);
  EXPECT_EQ(a.Imposto.PISST.vBc, Currency());  // read (the quantity key is there): all 0
  // As with the declaration number, ValorBase=100 wins over vBC=50.
  EXPECT_EQ(a.Imposto.ISSQN.vBC, Currency(100));
  EXPECT_EQ(a.Imposto.ISSQN.cMunFG, 3550308);

  const TDetCollectionItem& b = *n.Det.Items(1);
  EXPECT_EQ(b.Prod.nItem, 2);
  EXPECT_EQ(b.Prod.cProd, "");
  EXPECT_EQ(b.Imposto.ICMS.CST, TImposto{}.ICMS.CST);  // CST= with no CSOSN: not read
  EXPECT_EQ(b.Imposto.IPI.CST, TdfCstIpi::ipi00);       // 07 is no IPI code: values unread
  EXPECT_EQ(b.Imposto.IPI.vIPI, Currency());
  EXPECT_EQ(b.Imposto.PIS.CST, TdfCstPis::pis04);
  // 04 is a valid PIS code, so its value is read, in contrast to the IPI section above.
  EXPECT_EQ(b.Imposto.PIS.vPIS, Currency(9));

  // [Volume002] holds only an empty Marca and adds no volume.
  ASSERT_EQ(n.Transp.Vol.Count(), 1);
  EXPECT_EQ(n.Transp.Vol.Items(0)->esp, "CAIXA");
  EXPECT_EQ(n.Transp.Vol.Items(0)->qVol, 0);
  // [lacres001001] and [Lacre001002] feed the same list. The first three digits are the volume and
  // the last three the seal.
  ASSERT_EQ(n.Transp.Vol.Items(0)->Lacres.Count(), 2);
  EXPECT_EQ(n.Transp.Vol.Items(0)->Lacres.Items(1)->nLacre, "L2");
  ASSERT_EQ(n.pag.Count(), 2);
  EXPECT_EQ(n.pag.Items(0)->tPag, TdfFormaPagamento::fpCartaoCredito);
  // The first payment says 5 and the second 0; the later zero does not erase the amount.
  EXPECT_EQ(n.pag.vTroco, Currency(5));
  EXPECT_EQ(n.compra.xPed, "123");
  EXPECT_EQ(n.procNFe.nProt, "");  // the protocol never comes from the text

  // Written back, the change stands in the last payment; nothing was lost of the text's values.
  const std::string escrito = c.NotasFiscais().GerarIni();
  const auto pag2 = escrito.find("[pag002]");
  ASSERT_NE(pag2, std::string::npos);
  EXPECT_NE(escrito.find("vTroco=5\r\n", pag2), std::string::npos);
  // The first vTroco of the whole text is the one found after [pag002], which proves that [pag001]
  // has none.
  EXPECT_EQ(escrito.find("vTroco="), escrito.find("vTroco=", pag2));
}

TEST_F(Ini, TheLoaderReadsFilesAndTextsAndRefusesWhatIsNeither) {
  const std::string arquivo = (dir / "nota.ini").string();
  // The bytes E7 and E3 are not valid UTF-8 in this place, which makes the loader fall back to the
  // single-byte code page.
  rtl::SaveFileAtomic(arquivo, std::string("[Identificacao]\r\nnNF=12\r\nnatOp=Devolu\xE7\xE3o\r\n"));
  const TNFe& n = Lida(arquivo).NFe();
  EXPECT_EQ(n.Ide.nNF, 12);
  EXPECT_EQ(n.Ide.natOp, "Devolução");  // not UTF-8: Windows-1252
  // The file has only a number and a nature of operation; this and the next two values come
  // without a key.
  EXPECT_EQ(n.Ide.tpNF, TdfTipoNFe::tnSaida);
  EXPECT_EQ(n.Ide.tpImp, TdfTipoImpressao::tiRetrato);
  EXPECT_EQ(n.Ide.tpAmb, frame::TdfTipoAmbiente::taHomologacao);
  EXPECT_EQ(n.Det.Count(), 0);

  // A value in "\xHH" form; what the writer escapes reads back as it was.
  NotaFiscal& f = Lida("[ide]\ndhEmi=21/12/2026\n[Emitente]\nCNPJ=11222333000181\nUF=SP\nxNome=Fulano\\x41\nxFant=\\x20dois  \\x0D\\x0Alinhas\\x20\n");
  // The text above gives the issue date, CNPJ and state because writing INI needs an access key,
  // which is built from them. The blanks at the ends of xFant stand as \x20, those inside as
  // themselves.
  EXPECT_EQ(f.NFe().Emit.xNome, "FulanoA");
  EXPECT_EQ(f.NFe().Emit.xFant, " dois  \r\nlinhas ");
  // A value that itself contains a backslash and x41. If the writer did not escape the backslash,
  // it would read back as the letter A.
  f.NFe().Emit.xNome = "C:\\xampp\\x41";
  NotaFiscal& g = Lida(f.GerarNFeIni());
  EXPECT_EQ(g.NFe().Emit.xNome, "C:\\xampp\\x41");
  EXPECT_EQ(g.NFe().Emit.xFant, " dois  \r\nlinhas ");

  const int antes = c.NotasFiscais().Count();
  // An argument of this length gets the message for an invalid text, not the one for a file that
  // is not found.
  const std::string longo(255, 'a');
  struct {
    std::string argumento, mensagem;
  } falhas[] = {{(dir / "nao.ini").string(), "Arquivo: " + (dir / "nao.ini").string() + " não encontrado."},
                {"<NFe>", "String INI informada não é válida."},
                {"", "String INI informada não é válida."},
                {longo, "String INI informada não é válida."},
                {"sem secao\nx=1", "String INI informada não é válida."}};
  for (const auto& falha : falhas) {
    // Cut to 40 characters so that the long argument does not flood the output.
    SCOPED_TRACE(falha.argumento.substr(0, 40));
    EXPECT_RAISES(c.NotasFiscais().LoadFromIni(falha.argumento), rtl::Exception, falha.mensagem);
  }
  // Each failed load leaves its (empty) document in the list.
  EXPECT_EQ(c.NotasFiscais().Count(), antes + static_cast<int>(std::size(falhas)));
}

TEST_F(Ini, AFailedLoadLeavesTheDocumentWithWhatWasRead) {
  // Comes before the faulty section in the first three cases, so there is something already read
  // to look for after the failure.
  const std::string inicio = "[Identificacao]\nnNF=1\n[Produto001]\ncProd=X\n";
  struct {
    const char* nome;
    std::string texto;
  } casos[] = {{"daily supply", inicio + "[cana]\nsafra=2026\n[forDia001]\ndia=x\n"},
               {"addition", inicio + "[DI001001]\nnDi=7\n[LADI001001001]\nnAdicao=A1\n"},
               {"ISSQN without municipality", inicio + "[ISSQN001]\nvBC=10\n"},
               {"date", "[Identificacao]\ndhEmi=31/02/2026\n"}};
  // A good load first puts a document at index 0; the document of the first case is therefore at
  // index 1.
  Lida("[Identificacao]\nnNF=1\n");
  int documentos = 1;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_THROW(c.NotasFiscais().LoadFromIni(caso.texto), rtl::EConvertError);
    // The count is raised inside the assertion, which evaluates its arguments once. If it fails
    // the test stops, so the index below is valid.
    ASSERT_EQ(c.NotasFiscais().Count(), ++documentos);
    const TNFe& lida = c.NotasFiscais().Items(documentos - 1)->NFe();
    // The date case has no common beginning and fails within its first section. It is found by its
    // place in the table, so a case inserted before it needs this index changed.
    if (caso.texto != casos[3].texto) {
      EXPECT_EQ(lida.Ide.nNF, 1);
      ASSERT_EQ(lida.Det.Count(), 1);
      EXPECT_EQ(lida.Det.Items(0)->Prod.cProd, "X");
    }
  }
  // The daily supply read up to its failing day: one entry appended.
  EXPECT_EQ(c.NotasFiscais().Items(1)->NFe().cana.fordia.Count(), 1);
}

TEST_F(Ini, WritingNeedsTheAccessKey) {
  // An empty list is no error and gives an empty text.
  EXPECT_EQ(c.NotasFiscais().GerarIni(), "");
  c.NotasFiscais().Add();
  // The added document was not filled in, so it has no valid key.
  EXPECT_RAISES(c.NotasFiscais().GerarIni(), EDUZaZIvException, "NFe Inconsistente para gerar INI. Chave Inválida.");
  c.Configuracoes().Geral().SetModeloDF(TdfModeloDF::moNFCe);
  // The document is the same as before; the configured model alone changes the name in the
  // message.
  EXPECT_RAISES(c.NotasFiscais().GerarIni(), EDUZaZIvException, "NFCe Inconsistente para gerar INI. Chave Inválida.");
}

}  // namespace
}  // namespace edoc::nfe_services
