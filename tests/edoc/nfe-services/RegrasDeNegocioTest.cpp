// The local rejection rules of an NF-e and an NFC-e: a valid signed document of each model passes
// every rule; one table of small mutations of those documents, each with exactly the failure lines
// it must add (by code and item); the text of several failures; the collection's check.
#include "edoc/nfe-services/RegrasDeNegocioNFe.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/edoc/nfe-services/VendaDeTeste.h"
#include "tests/support/Artifacts.h"
#include "tests/support/FixedClock.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/TempDir.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using frame::TdfTipoEmissao;
using nfe::Currency;
using nfe::TDateTime;
using nfe::TNFe;

// Used for amounts with cents, such as C(1.65); whole amounts in this file are built as
// Currency(100) directly.
Currency C(double v) { return Currency::FromDouble(v); }

// The instant of the fixed clock: the authority is taken to receive at 10:05.
const TDateTime kAgora = rtl::EncodeDate(2026, 12, 21) + rtl::EncodeTime(10, 0, 0, 0);
// A TDateTime counts days, so a minute is 1/1440 of one. With the receipt taken at 10:05, kAgora +
// 10 * kMinuto is 10:10, already after it, while kAgora + kMinuto would still be before it.
constexpr TDateTime kMinuto = 1.0 / (24 * 60);

// Picks one of the two valid base documents. The cases start from one of them and change as little
// as possible, so a rule that rejects a base breaks nearly the whole table at once.
enum class Modelo { NFCe, NFe };

// A counter sale (two items of 5,00 paid in cash) issued a minute ago to an anonymous consumer.
void NFCeValida(TNFe& n) {
  // The number 101 comes back in the header of the failure text, where the tests below look for
  // it. The two items of 5,00 make the 10,00 that the payment cases count with.
  nfeservicostest::VendaNFCe(n, 101, 2);
  // One minute before the clock keeps the sale clear of two rules: 703 rejects an emission after
  // the receipt, and 704 rejects an NFC-e that is six minutes old.
  n.Ide.dEmi = kAgora - kMinuto;
  // Needed for the base to pass: an NFC-e whose recipient is marked as a taxpayer fails with 789.
  n.Dest.indIEDest = nfe::TdfindIEDest::inNaoContribuinte;
}

// A sale to a shop in the same city: two taxed items, the carrier, an invoice in two
// instalments paid by bank slip, and an accountant allowed to download it.
void NFeValida(TNFe& n) {
  // Called first because the lines below overwrite what it sets; a field not set here, such as the
  // emitter's IE, keeps the helper's value. Zero items leaves the list empty, so the loop below
  // numbers its own from 1.
  nfeservicostest::VendaNFCe(n, 2001, 0);
  // Drops the helper's cash entry, so that the bank slip added at the end is pag.Items(0), the
  // entry the payment cases edit.
  n.pag.Clear();
  n.Ide.modelo = 55;
  n.Ide.natOp = "VENDA DE MERCADORIA";
  n.Ide.serie = 1;
  // Must differ from the document number 2001, or rule 897 fires.
  n.Ide.cNF = 81234;
  n.Ide.dEmi = kAgora - 60 * kMinuto;
  // A day ahead satisfies the three exit date rules together: not 31 days ahead (504), not 31 days
  // back (505) and not before the emission (506).
  n.Ide.dSaiEnt = kAgora + 1;
  n.Ide.tpImp = nfe::TdfTipoImpressao::tiRetrato;
  n.Ide.indFinal = nfe::TdfConsumidorFinal::cfNao;
  n.Emit.CRT = nfe::TdfCRT::crtRegimeNormal;
  // The last two digits are check digits that fit the rest; the case for rule 208 turns the final
  // 01 into 02.
  n.Dest.CNPJCPF = "33000167000101";
  n.Dest.xNome = "MERCADINHO BOM PRECO LTDA";
  n.Dest.indIEDest = nfe::TdfindIEDest::inContribuinte;
  n.Dest.IE = "111072115110";
  nfe::TenderDest& e = n.Dest.EnderDest;
  e.xLgr = "RUA AUGUSTA";
  e.nro = "500";
  e.xBairro = "CONSOLACAO";
  // The first two digits are the state, 35 for SP, and the last is a check digit. The cases use
  // 3550309 for a bad digit and 3304557 for a valid municipality of RJ, state 33.
  e.cMun = 3550308;
  e.xMun = "SAO PAULO";
  e.UF = "SP";
  // The postal code is held as a number, so 01305-000 loses its leading zero; written with it, the
  // literal would be read as octal.
  e.CEP = 1305000;
  n.autXML.New()->CNPJCPF = "60746948000112";
  for (const char* produto : {"REFRIGERANTE COLA 2L", "SUCO DE UVA 1L"}) {
    nfe::TDetCollectionItem* d = n.Det.New();
    // New has already added the item, so Count gives 1 for the first and 2 for the second. This is
    // the number that failure lines quote, which is why Items(0) shows up as "/1" in the table.
    d->Prod.nItem = n.Det.Count();
    d->Prod.cProd = "R" + std::to_string(n.Det.Count());
    // Both codes are filled with the same valid GTIN because one without the other is rejected:
    // 885 when the taxable one is missing, 886 when the commercial one is.
    d->Prod.cEAN = "7891000315507";
    d->Prod.cEANTrib = "7891000315507";
    d->Prod.xProd = produto;
    d->Prod.NCM = "22021000";
    d->Prod.CFOP = "5102";
    d->Prod.uCom = "UN";
    d->Prod.qCom = Currency(10);
    d->Prod.vUnCom = 10;
    // 10 units at 10,00 give 100,00; the two items together give the 200,00 of the totals, the
    // invoice and the payment.
    d->Prod.vProd = Currency(100);
    d->Prod.uTrib = "UN";
    d->Prod.qTrib = Currency(10);
    d->Prod.vUnTrib = 10;
    nfe::TICMS& icms = d->Imposto.ICMS;
    icms.CST = frame::TdfCSTIcms::cst00;
    icms.vBC = Currency(100);
    icms.pICMS = Currency(18);
    // 18 % of the base of 100,00. Rule 528 recomputes this product and tolerates a difference of
    // one cent but not of two.
    icms.vICMS = Currency(18);
    d->Imposto.PIS.CST = frame::TdfCstPis::pis01;
    d->Imposto.PIS.vBC = Currency(100);
    // On a base of 100,00 the rate and the value are the same figure: 1.65 % gives 1,65 here, and
    // 7.6 % gives 7,60 for COFINS below.
    d->Imposto.PIS.pPIS = C(1.65);
    d->Imposto.PIS.vPIS = C(1.65);
    d->Imposto.COFINS.CST = frame::TdfCstCofins::cof01;
    d->Imposto.COFINS.vBC = Currency(100);
    d->Imposto.COFINS.pCOFINS = C(7.6);
    d->Imposto.COFINS.vCOFINS = C(7.6);
  }
  // Twice the figures of one item: 2 x 18,00 = 36,00 of ICMS, 2 x 1,65 = 3,30 of PIS, 2 x 7,60 =
  // 15,20 of COFINS. These taxes are not added to vNF, which stays at the 200,00 of the products.
  // A change to an item above must be carried here, since one cent of difference is a failure.
  nfe::TICMSTot& t = n.Total.ICMSTot;
  t.vBC = Currency(200);
  t.vICMS = Currency(36);
  t.vProd = Currency(200);
  t.vPIS = C(3.3);
  t.vCOFINS = C(15.2);
  t.vNF = Currency(200);
  n.Transp.modFrete = nfe::TdfModalidadeFrete::mfContaEmitente;
  n.Transp.Transporta.CNPJCPF = "60746948000112";
  n.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS";
  n.Transp.Transporta.IE = "111072115110";
  n.Transp.Transporta.xEnder = "RODOVIA 1, KM 2";
  n.Transp.Transporta.xMun = "SAO PAULO";
  // The carrier's IE is checked against this state: with a blank state both 559 and 544 are
  // reported.
  n.Transp.Transporta.UF = "SP";
  n.Cobr.Fat.nFat = "2001";
  n.Cobr.Fat.vOrig = Currency(200);
  // Original less discount must give the net value, 200 - 0 = 200 (896), and the two instalments
  // of 100,00 must add up to the invoice (872).
  n.Cobr.Fat.vLiq = Currency(200);
  for (int i = 1; i <= 2; ++i) {
    nfe::TDupCollectionItem* dup = n.Cobr.Dup.New();
    dup->nDup = "00" + std::to_string(i);
    // DateOf drops the time, so the instalments fall due 30 and 60 days after 21 December 2026, on
    // 20 January and 19 February 2027. The dates must not run backwards, or rule 867 fires.
    dup->dVenc = rtl::DateOf(kAgora) + 30 * i;
    dup->vDup = Currency(100);
  }
  nfe::TpagCollectionItem* p = n.pag.New();
  p->indPag = nfe::TdfIndicadorPagamento::ipPrazo;
  p->tPag = frame::TdfFormaPagamento::fpBoletoBancario;
  // Equal to vNF, so no change is due; 250,00 here without change would bring 866.
  p->vPag = Currency(200);
}

// A component of the model, in São Paulo homologation, on a machine in São Paulo's zone whose clock
// reads kAgora.
struct Componente {
  // The clock starts at kAgora, and a test may move it later through relogio.Set, as the UTC check
  // does.
  explicit Componente(Modelo modelo) : relogio(kAgora) {
    nfeservicostest::ConfigurarComponente(c, (dir / "docs").string(), (dir / "nenhum.ini").string());
    // The shared setup serves the NFC-e, so the component is switched to the other model just for
    // an NF-e.
    if (modelo == Modelo::NFe) c.Configuracoes().Geral().SetModeloDF(nfe::TdfModeloDF::moNFe);
    // The component is given the address of the clock, so the clock has to outlive it; the member
    // order below sees to that.
    c.SetRelogio(&relogio);
  }
  // Adds the valid document of the model to the component's collection and returns it by
  // reference. The collection holds the document, and the reference stays usable when another one
  // is added, as the collection test does with two.
  NotaFiscal& Nova(Modelo modelo) {
    NotaFiscal& n = *c.NotasFiscais().Add();
    (modelo == Modelo::NFCe ? NFCeValida : NFeValida)(n.NFe());
    return n;
  }

  // The order of the members matters. They are built from top to bottom, so the zone is set before
  // the component exists, and destroyed from bottom to top, so the component goes before the clock
  // it points to and the directory it was configured with.
  testsupport::FusoDaMaquina fuso{"America/Sao_Paulo"};
  testsupport::TempDir dir;
  testsupport::FixedClock relogio;
  TDUZaZIv c;
};

// The codes of the failure lines after the header, an item rule's as "code/item".
std::vector<std::string> Codigos(const std::string& erros) {
  // The text of a passing document is empty and holds no CR LF, so it gives an empty list, which
  // is what a case without expected lines compares with.
  std::vector<std::string> codigos;
  std::size_t inicio = erros.find("\r\n");
  if (inicio == std::string::npos) return codigos;
  // Adding 2 steps over the CR LF that ends the header. The header itself is not looked at here;
  // the tests that compare the whole text cover it.
  for (inicio += 2; inicio < erros.size();) {
    const std::size_t fim = erros.find("\r\n", inicio);
    if (fim == std::string::npos) {
      // A last line without its CR LF becomes an entry that cannot equal a code, so the comparison
      // fails and shows the text instead of losing the line.
      codigos.push_back("sem CR LF: " + erros.substr(inicio));
      break;
    }
    const std::string linha = erros.substr(inicio, fim - inicio);
    // A line opens with its three-digit code, as in "209-Rejeição: ...", which gives "209".
    std::string codigo = linha.substr(0, 3);
    const std::size_t item = linha.find("[nItem: ");
    // The mark "[nItem: " has 8 characters and the line ends in "]". For a line closing with
    // "[nItem: 1]" the size is item + 10, so the length taken is 10 - 9 = 1 and the result reads
    // "777/1". The bracket must be the last character of the line.
    if (item != std::string::npos) codigo += "/" + linha.substr(item + 8, linha.size() - item - 9);
    codigos.push_back(codigo);
    inicio = fim + 2;
  }
  return codigos;
}

TEST(RegrasDeNegocio, ValidSignedDocumentsOfBothModelsPassEveryRule) {
  for (Modelo modelo : {Modelo::NFCe, Modelo::NFe}) {
    SCOPED_TRACE(modelo == Modelo::NFCe ? "NFC-e" : "NF-e");
    Componente k(modelo);
    NotaFiscal& n = k.Nova(modelo);
    n.Assinar();
    // The layout is validated before the rules are tried, so the two base documents are shown to
    // be well formed and not merely accepted by the rules.
    EXPECT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto();
    testsupport::SaveArtifact("RegrasDeNegocio", n.NumID() + "-nfe.xml", n.XMLAssinado());
    EXPECT_TRUE(n.ValidarRegrasdeNegocios()) << n.ErroRegrasdeNegocios();
    EXPECT_EQ(n.ErroRegrasdeNegocios(), "");
    // Starts with some text in it to show that the collection's check empties the caller's string
    // when nothing fails.
    std::string erros = "antes";
    EXPECT_TRUE(k.c.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
  }
  // The same instant on a machine in UTC: the document's times are São Paulo's, and so is the
  // present they are checked against.
  Componente k(Modelo::NFCe);
  // Made after k, so UTC takes the place of the São Paulo zone that k has just set for the
  // machine.
  const testsupport::FusoDaMaquina utc("UTC");
  // São Paulo is three hours behind UTC, so 13:00 on this machine is the 10:00 of kAgora, and the
  // emission at 09:59 remains a minute old.
  k.relogio.Set(rtl::IncHour(kAgora, 3));
  NotaFiscal& n = k.Nova(Modelo::NFCe);
  n.Assinar();
  EXPECT_TRUE(n.ValidarRegrasdeNegocios()) << n.ErroRegrasdeNegocios();
  k.relogio.Set(rtl::IncHour(kAgora, 2));  // 07:00 in São Paulo: the document is ahead of it
  EXPECT_FALSE(n.ValidarRegrasdeNegocios());
}

void Contingencia(TNFe& n, TdfTipoEmissao tipo) {
  // The three fields belong together: a contingency type without justification fails with 557, and
  // a justification or a time under normal emission fails with 556. The start at 09:00 lies before
  // the receipt; cases that need another time set dhCont after this call.
  n.Ide.tpEmis = tipo;
  n.Ide.xJust = "SEM CONEXAO COM A SEFAZ DESDE AS NOVE";
  n.Ide.dhCont = kAgora - 60 * kMinuto;
}

// A ninth digit of the number: the key changes and its check digit no longer fits.
void TrocarDigitoVerificador(TNFe& n) {
  // The ID ends in the check digit of the key. A 6 becomes 7 and a 9 wraps to 0, so the key keeps
  // its length and the digit is sure to differ. It has to run once the key exists, hence as a
  // case's last step, because GerarXML would write a fitting digit again.
  char& dv = n.infNFe.ID.back();
  dv = dv == '9' ? '0' : static_cast<char>(dv + 1);
}

// The second item a service (NCM "00") taxed by ISSQN: its value and PIS/COFINS move to the
// service totals.
void ServicoNoSegundoItem(TNFe& n) {
  // The item keeps its ICMS, so vBC and vICMS stay as they are. The products drop from 200,00 to
  // 100,00, the other 100,00 goes to vServ, and vNF stays at 200,00 because it covers both.
  n.Det.Items(1)->Prod.NCM = "00";
  n.Total.ICMSTot.vProd = Currency(100);
  n.Total.ICMSTot.vPIS = C(1.65);
  n.Total.ICMSTot.vCOFINS = C(7.6);
  n.Total.ISSQNtot.vServ = Currency(100);
  n.Total.ISSQNtot.vPIS = C(1.65);
  n.Total.ISSQNtot.vCOFINS = C(7.6);
}

// The second item outside the total: every total but vProd (unless asked) leaves it out.
void SegundoItemForaDoTotal(TNFe& n, bool tambemVProd) {
  // The totals below are left with the first item alone, 18,00 of ICMS for instance. The payment
  // drops to 100,00 too, or it would exceed vNF and bring 866. The invoice stays at 200,00 without
  // a failure, so it is not compared with vNF.
  n.Det.Items(1)->Prod.IndTot = frame::TdfIndicadorTotal::itNaoSomaTotalNFe;
  nfe::TICMSTot& t = n.Total.ICMSTot;
  t.vBC = Currency(100);
  t.vICMS = Currency(18);
  t.vPIS = C(1.65);
  t.vCOFINS = C(7.6);
  t.vNF = Currency(100);
  // Without this vProd stays at 200,00 while the counted items add up to 100,00, and rule 564 is
  // the one failure.
  if (tambemVProd) t.vProd = Currency(100);
  n.pag.Items(0)->vPag = Currency(100);
}

// The first item LPG with those percentages, sold by the kilo with its starting value.
void Glp(TNFe& n, int glp, int gnn, int gni) {
  nfe::TProd& p = n.Det.Items(0)->Prod;
  // This product code is what makes the item LPG for the rules: a percentage on an item without it
  // is rejected with 461.
  p.comb.cProdANP = 210203001;
  p.comb.descANP = "GLP";
  // The three percentages must add up to 100: 60 + 30 + 10 passes, 60 + 30 + 5 fails with 855.
  p.comb.pGLP = Currency(glp);
  p.comb.pGNn = Currency(gnn);
  p.comb.pGNi = Currency(gni);
  p.comb.vPart = Currency(100);
  p.comb.UFcons = "SP";
  p.uTrib = "KG";
}

// The first item's ICMS (base 100,00 at 18 %) as given, the total following it.
void IcmsDoPrimeiroItem(TNFe& n, double icms) {
  n.Det.Items(0)->Imposto.ICMS.vICMS = C(icms);
  // The 18 is the second item's ICMS. With 18,02 on the first item the total becomes 36,02, so the
  // sum still matches and 528 is not joined by 532.
  n.Total.ICMSTot.vICMS = C(18 + icms);
}

// 10,00 paid with `pago` in cash and `troco` given back.
void Troco(TNFe& n, int pago, int troco) {
  // The sale is worth 10,00. Paid 15 with 5 back leaves 10 and passes; 15 with 3 back leaves 12
  // and fails with 869; 15 with nothing back fails with 866.
  n.pag.Items(0)->vPag = Currency(pago);
  n.pag.vTroco = Currency(troco);
}

// A return of goods to the supplier, referencing the note it returns.
void Devolucao(TNFe& n) {
  // The reference on the next line is required, since a return without one fails with 321. The
  // base's payment is left alone, so callers change it themselves to suit rule 871.
  n.Ide.finNFe = nfe::TdfFinalidadeNFe::fnDevolucao;
  n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116";
}

// The table fills these fields by position, so their order is part of its notation; a new field
// belongs at the end with a default, as `depois` has.
struct Caso {
  const char* nome;
  Modelo modelo;
  // Runs before the XML is generated, so the key is written from the changed document. It receives
  // the component's settings as well, because some rules compare the document with them.
  std::function<void(TNFe&, TConfiguracoesNFe&)> mutar;
  // The expected codes in the order they are reported, repeated where a rule fails twice. An empty
  // list means that the document must pass.
  std::vector<std::string> linhas;
  // After the key was written from the document.
  std::function<void(TNFe&)> depois = {};
};

using Conf = TConfiguracoesNFe;
const Modelo N65 = Modelo::NFCe;
const Modelo N55 = Modelo::NFe;

std::vector<Caso> Casos() {
  using namespace nfe;
  using frame::TdfCSTIcms;
  using frame::TdfFormaPagamento;
  using frame::TdfIndicadorTotal;
  // Many cases change one field. The longer ones also adjust the fields that other rules tie to
  // it, so that the list shows just the rule under test; where one change breaks several rules,
  // all their codes are listed.
  std::vector<Caso> casos = {
      // Identification, emitter and settings.
      {"version 3.00", N65, [](TNFe& n, Conf&) { n.infNFe.SetVersao(3); }, {"701"}},
      {"series changed after the key", N65, [](TNFe&, Conf&) {}, {"502"}, [](TNFe& n) { n.Ide.serie = 3; }},
      {"numeric code equal to the number", N65, [](TNFe& n, Conf&) { n.Ide.cNF = n.Ide.nNF; }, {"897"}},
      {"authoriser in another state", N65, [](TNFe&, Conf& c) { c.WebServices().SetUF("RJ"); }, {"226"}},
      {"issued after the receipt", N65, [](TNFe& n, Conf&) { n.Ide.dEmi = kAgora + 10 * kMinuto; }, {"703"}},
      {"issued 31 days ago", N55, [](TNFe& n, Conf&) { n.Ide.dEmi = kAgora - 31; }, {"228"}},
      {"check digit", N65, [](TNFe&, Conf&) {}, {"253"}, TrocarDigitoVerificador},
      {"municipality of the event with a bad digit", N65, [](TNFe& n, Conf&) { n.Ide.cMunFG = 3550309; }, {"270"}},
      {"municipality of the event in another state", N65, [](TNFe& n, Conf&) { n.Ide.cMunFG = 3304557; }, {"271"}},
      {"SVC-AN type under normal emission", N55, [](TNFe& n, Conf&) { n.Ide.tpEmis = TdfTipoEmissao::teSVCAN; },
       {"570"}},
      {"normal type under SCAN", N55, [](TNFe&, Conf& c) { c.Geral().SetFormaEmissao(TdfTipoEmissao::teSCAN); },
       {"571"}},
      {"normal type under SVC", N55, [](TNFe&, Conf& c) { c.Geral().SetFormaEmissao(TdfTipoEmissao::teSVCRS); },
       {"713"}},
      {"production settings", N65,
       [](TNFe&, Conf& c) { c.WebServices().SetAmbiente(frame::TdfTipoAmbiente::taProducao); }, {"252"}},
      {"loose note in contingency", N55,
       [](TNFe& n, Conf&) {
         // The base is issued normally, so the contingency on the next line is what this kind of
         // issue is refused for.
         n.Ide.procEmi = TdfProcessoEmissao::peAvulsaFisco;
         Contingencia(n, TdfTipoEmissao::teContingencia);
       },
       {"370"}},
      {"justification under normal emission", N65, [](TNFe& n, Conf&) { n.Ide.xJust = "QUEDA"; }, {"556"}},
      {"contingency time under normal emission", N65, [](TNFe& n, Conf&) { n.Ide.dhCont = kAgora - kMinuto; },
       {"556"}},
      {"FS-DA without justification", N55, [](TNFe& n, Conf&) { n.Ide.tpEmis = TdfTipoEmissao::teFSDA; }, {"557"}},
      {"contingency after the receipt", N55,
       [](TNFe& n, Conf&) {
         Contingencia(n, TdfTipoEmissao::teContingencia);
         // Set after the helper, which would otherwise put the time back to 09:00. It gives 10:10,
         // past the receipt at 10:05.
         n.Ide.dhCont = kAgora + 10 * kMinuto;
       },
       {"558"}},
      {"contingency 31 days ago", N55,
       [](TNFe& n, Conf&) {
         Contingencia(n, TdfTipoEmissao::teContingencia);
         n.Ide.dhCont = kAgora - 31;
       },
       {"569"}},
      // The key carries the emitter, so its check fails too.
      {"emitter CNPJ", N65, [](TNFe& n, Conf&) { n.Emit.CNPJCPF = "11222333000182"; }, {"253", "207"}},
      {"emitter municipality with a bad digit", N65, [](TNFe& n, Conf&) { n.Emit.EnderEmit.cMun = 3550309; },
       {"272"}},
      {"emitter municipality in another state", N65, [](TNFe& n, Conf&) { n.Emit.EnderEmit.cMun = 3304557; },
       {"226", "273"}},
      {"no emitter IE", N65, [](TNFe& n, Conf&) { n.Emit.IE = ""; }, {"229", "209"}},
      {"emitter IE", N65, [](TNFe& n, Conf&) { n.Emit.IE = "111072115111"; }, {"209"}},
      {"recipient CNPJ", N55, [](TNFe& n, Conf&) { n.Dest.CNPJCPF = "33000167000102"; }, {"208"}},
      {"recipient CPF", N55, [](TNFe& n, Conf&) { n.Dest.CNPJCPF = "123.456.789-00"; }, {"237"}},
      {"recipient without document", N55, [](TNFe& n, Conf&) { n.Dest.CNPJCPF = ""; }, {}},
      // Places.
      {"pickup abroad", N55,
       [](TNFe& n, Conf&) {
         n.Retirada.CNPJCPF = "60746948000112";
         n.Retirada.xLgr = "RUA DO PORTO";
         n.Retirada.UF = "EX";
         n.Retirada.xMun = "EXTERIOR";
         // 9999999 is the municipality that goes with the state "EX"; the next case shows another
         // number there failing with 513.
         n.Retirada.cMun = 9999999;
       },
       {}},
      {"pickup abroad with a municipality", N55,
       [](TNFe& n, Conf&) {
         n.Retirada.UF = "EX";
         n.Retirada.xMun = "EXTERIOR";
         n.Retirada.cMun = 1234567;
       },
       {"513"}},
      {"pickup municipality with a bad digit", N55,
       [](TNFe& n, Conf&) {
         n.Retirada.UF = "SP";
         n.Retirada.xMun = "SAO PAULO";
         n.Retirada.cMun = 3550309;
       },
       {"276"}},
      {"pickup municipality in another state", N55,
       [](TNFe& n, Conf&) {
         // The municipality is valid in itself, but its prefix 35 is SP and not RJ, so 277 is
         // reported and not the check digit's 276.
         n.Retirada.UF = "RJ";
         n.Retirada.xMun = "SAO PAULO";
         n.Retirada.cMun = 3550308;
       },
       {"277"}},
      {"delivery abroad with a municipality", N55,
       [](TNFe& n, Conf&) {
         n.Entrega.UF = "EX";
         n.Entrega.xMun = "EXTERIOR";
         n.Entrega.cMun = 1234567;
       },
       {"515"}},
      {"delivery municipality with a bad digit", N55,
       [](TNFe& n, Conf&) {
         n.Entrega.UF = "SP";
         n.Entrega.xMun = "SAO PAULO";
         n.Entrega.cMun = 3550309;
       },
       {"278"}},
      {"delivery municipality in another state", N55,
       [](TNFe& n, Conf&) {
         n.Entrega.UF = "MG";
         n.Entrega.xMun = "SAO PAULO";
         n.Entrega.cMun = 3550308;
       },
       {"279"}},
      // Carrier.
      {"carrier CNPJ", N55, [](TNFe& n, Conf&) { n.Transp.Transporta.CNPJCPF = "60746948000113"; }, {"542"}},
      {"carrier CPF", N55, [](TNFe& n, Conf&) { n.Transp.Transporta.CNPJCPF = "12345678900"; }, {"543"}},
      {"carrier IE without state", N55, [](TNFe& n, Conf&) { n.Transp.Transporta.UF = " "; }, {"559", "544"}},
      {"carrier IE", N55, [](TNFe& n, Conf&) { n.Transp.Transporta.IE = "111072115111"; }, {"544"}},

      // NFC-e restrictions.
      {"NFC-e six minutes old", N65, [](TNFe& n, Conf&) { n.Ide.dEmi = kAgora - 6 * kMinuto; }, {"704"}},
      {"NFC-e six minutes old in contingency", N65,
       [](TNFe& n, Conf&) {
         // The same age that brings 704 under normal emission passes here: the age limit does not
         // apply to a sale in contingency.
         n.Ide.dEmi = kAgora - 6 * kMinuto;
         Contingencia(n, TdfTipoEmissao::teContingencia);
       },
       {}},
      {"NFC-e off line from SP, six minutes old", N65,
       [](TNFe& n, Conf&) {
         // Off line the age limit is lifted as well; what remains is 712, which refuses this type
         // for SP and, as the next case shows, not for RJ.
         n.Ide.dEmi = kAgora - 6 * kMinuto;
         Contingencia(n, TdfTipoEmissao::teOffLine);
       },
       {"712"}},
      {"NFC-e off line from RJ", N65,
       [](TNFe& n, Conf& c) {
         // Moving the emitter takes all these fields at once. A settings state that differs from
         // the emitter's brings 226, and the municipalities must carry the prefix 33 to avoid 271
         // and 273.
         c.WebServices().SetUF("RJ");
         n.Ide.cUF = 33;
         n.Ide.cMunFG = 3304557;
         n.Emit.EnderEmit.cMun = 3304557;
         n.Emit.EnderEmit.UF = "RJ";
         // The base's registration was made for SP, so it is replaced by the exempt mark, which
         // passes in RJ.
         n.Emit.IE = "ISENTO";
         Contingencia(n, TdfTipoEmissao::teOffLine);
       },
       {}},
      {"NFC-e with exit date", N65, [](TNFe& n, Conf&) { n.Ide.dSaiEnt = n.Ide.dEmi; }, {"705"}},
      {"NFC-e of an entry", N65, [](TNFe& n, Conf&) { n.Ide.tpNF = TdfTipoNFe::tnEntrada; }, {"706"}},
      {"NFC-e interstate", N65, [](TNFe& n, Conf&) { n.Ide.idDest = TdfDestinoOperacao::doInterestadual; }, {"707"}},
      {"NFC-e portrait DANFE", N65, [](TNFe& n, Conf&) { n.Ide.tpImp = TdfTipoImpressao::tiRetrato; }, {"709"}},
      {"NFC-e by SCAN", N65,
       [](TNFe& n, Conf& c) {
         // Settings and document change together; if one of them stayed normal, the mismatch rules
         // 570 or 571 would come into play too.
         c.Geral().SetFormaEmissao(TdfTipoEmissao::teSCAN);
         n.Ide.tpEmis = TdfTipoEmissao::teSCAN;
       },
       {"782"}},
      {"NFC-e by SVC", N65,
       [](TNFe& n, Conf& c) {
         c.Geral().SetFormaEmissao(TdfTipoEmissao::teSVCAN);
         n.Ide.tpEmis = TdfTipoEmissao::teSVCAN;
       },
       {"783"}},
      {"NFC-e of adjustment", N65, [](TNFe& n, Conf&) { n.Ide.finNFe = TdfFinalidadeNFe::fnAjuste; }, {"715"}},
      {"NFC-e not to the final consumer", N65, [](TNFe& n, Conf&) { n.Ide.indFinal = TdfConsumidorFinal::cfNao; },
       {"716"}},
      {"NFC-e over the internet", N65, [](TNFe& n, Conf&) { n.Ide.indPres = TdfPresencaComprador::pcInternet; },
       {"717"}},
      {"NFC-e delivered home", N65,
       [](TNFe& n, Conf&) {
         n.Ide.indPres = TdfPresencaComprador::pcEntregaDomicilio;
         // Home delivery lifts the NFC-e's bans on freight and on a carrier, which bring 753 and
         // 754 in a counter sale.
         n.Transp.modFrete = TdfModalidadeFrete::mfContaEmitente;
         n.Transp.Transporta.CNPJCPF = "60746948000112";
         n.Transp.Transporta.xNome = "ENTREGAS RAPIDAS";
         // A street in the delivery place is enough as the address. The case without a carrier
         // gives it in the recipient's address instead, and that also keeps 787 away.
         n.Entrega.xLgr = "RUA AUGUSTA";
       },
       {}},
      {"NFC-e referencing a document", N65,
       [](TNFe& n, Conf&) { n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116"; }, {"708"}},
      {"NFC-e with IE of substitute", N65, [](TNFe& n, Conf&) { n.Emit.IEST = "111072115110"; }, {"718"}},
      {"NFC-e delivered home without address", N65,
       [](TNFe& n, Conf&) {
         n.Ide.indPres = TdfPresencaComprador::pcEntregaDomicilio;
         n.Transp.Transporta.CNPJCPF = "60746948000112";
         n.Transp.Transporta.xNome = "ENTREGAS RAPIDAS";
       },
       {"787"}},
      {"NFC-e to a taxpayer", N65, [](TNFe& n, Conf&) { n.Dest.indIEDest = TdfindIEDest::inContribuinte; },
       {"789"}},
      {"NFC-e with recipient IE", N65, [](TNFe& n, Conf&) { n.Dest.IE = "111072115110"; }, {"729"}},
      {"NFC-e with Suframa", N65, [](TNFe& n, Conf&) { n.Dest.ISUF = "123456789"; }, {"730"}},
      {"NFC-e with freight", N65, [](TNFe& n, Conf&) { n.Transp.modFrete = TdfModalidadeFrete::mfContaEmitente; },
       {"753"}},
      {"NFC-e with a carrier", N65, [](TNFe& n, Conf&) { n.Transp.Transporta.xMun = "SAO PAULO"; }, {"754"}},
      {"NFC-e delivered home without carrier", N65,
       [](TNFe& n, Conf&) {
         n.Ide.indPres = TdfPresencaComprador::pcEntregaDomicilio;
         n.Dest.EnderDest.xLgr = "RUA AUGUSTA";
       },
       {"786"}},
      {"NFC-e with ICMS withheld on transport", N65,
       [](TNFe& n, Conf&) {
         n.Transp.retTransp.vServ = Currency(10);
         n.Transp.retTransp.CFOP = "5352";
         n.Transp.retTransp.cMunFG = 3550308;
       },
       {"755"}},
      {"NFC-e with a vehicle", N65,
       [](TNFe& n, Conf&) {
         n.Transp.veicTransp.placa = "ABC1D23";
         n.Transp.veicTransp.UF = "SP";
       },
       {"756"}},
      {"NFC-e with a trailer", N65, [](TNFe& n, Conf&) { n.Transp.Reboque.New()->placa = "XYZ9K87"; }, {"757"}},
      {"NFC-e with a wagon", N65, [](TNFe& n, Conf&) { n.Transp.vagao = "V-1"; }, {"758"}},
      {"NFC-e with a ferry", N65, [](TNFe& n, Conf&) { n.Transp.balsa = "B-1"; }, {"759"}},
      {"NFC-e with an instalment", N65,
       [](TNFe& n, Conf&) { n.Cobr.Dup.New()->vDup = Currency(10); }, {"760"}},
      {"NFC-e with a purchase order", N65, [](TNFe& n, Conf&) { n.compra.xPed = "778"; }, {"762"}},
      {"NFC-e with sugar cane", N65,
       [](TNFe& n, Conf&) {
         // Two kinds of sugar cane entries are filled along with the harvest, yet the rule reports
         // one line for the whole group.
         n.cana.safra = "2026";
         n.cana.fordia.New()->dia = 1;
         n.cana.deduc.New()->xDed = "FRETE";
       },
       {"763"}},

      // NF-e dates, references and parties.
      {"exit 31 days ahead", N55, [](TNFe& n, Conf&) { n.Ide.dSaiEnt = kAgora + 31; }, {"504"}},
      {"exit 31 days ago", N55, [](TNFe& n, Conf&) { n.Ide.dSaiEnt = kAgora - 31; }, {"505", "506"}},
      {"exit before the emission", N55, [](TNFe& n, Conf&) { n.Ide.dSaiEnt = n.Ide.dEmi - kMinuto; }, {"506"}},
      {"NF-e with the NFC-e DANFE", N55, [](TNFe& n, Conf&) { n.Ide.tpImp = TdfTipoImpressao::tiMsgEletronica; },
       {"710"}},
      {"NF-e off line", N55, [](TNFe& n, Conf&) { Contingencia(n, TdfTipoEmissao::teOffLine); }, {"711"}},
      {"complementary without reference", N55,
       [](TNFe& n, Conf&) { n.Ide.finNFe = TdfFinalidadeNFe::fnComplementar; }, {"254"}},
      {"complementary with two references", N55,
       [](TNFe& n, Conf&) {
         n.Ide.finNFe = TdfFinalidadeNFe::fnComplementar;
         n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116";
         // The keys are of notes 999 and 998 of the same emitter, so the count of references is
         // the one thing wrong.
         n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009981000047110";
       },
       {"255"}},
      {"complementary of a note of another issuer", N55,
       [](TNFe& n, Conf&) {
         n.Ide.finNFe = TdfFinalidadeNFe::fnComplementar;
         TRefNF& r = n.Ide.NFref.New()->RefNF;
         r.CNPJ = "60746948000112";
         // The state agrees with the emitter's, so the foreign CNPJ alone causes the failure.
         r.cUF = 35;
         r.nNF = 5;
       },
       {"269"}},
      {"complementary of a producer's note of another state", N55,
       [](TNFe& n, Conf&) {
         n.Ide.finNFe = TdfFinalidadeNFe::fnComplementar;
         TRefNFP& r = n.Ide.NFref.New()->RefNFP;
         // The emitter's own CNPJ with its punctuation adds no failure of its own; the state 33
         // below, against the emitter's 35, brings the 678.
         r.CNPJCPF = "11.222.333/0001-81";
         r.cUF = 33;
         r.nNF = 5;
       },
       {"678"}},
      {"return without reference", N55, [](TNFe& n, Conf&) { n.Ide.finNFe = TdfFinalidadeNFe::fnDevolucao; },
       {"321", "871"}},
      {"NF-e delivered home", N55,
       [](TNFe& n, Conf&) { n.Ide.indPres = TdfPresencaComprador::pcEntregaDomicilio; }, {"794"}},
      {"interstate without recipient document", N55,
       [](TNFe& n, Conf&) {
         n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
         // A blank counts as no document. Within the state that is accepted, as an earlier case
         // shows; across states it fails with 721.
         n.Dest.CNPJCPF = " ";
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = 3304557;
       },
       {"721"}},
      {"foreign id not to the final consumer", N55, [](TNFe& n, Conf&) { n.Dest.idEstrangeiro = "P-1234"; },
       {"723"}},
      {"recipient without name", N55, [](TNFe& n, Conf&) { n.Dest.xNome = " "; }, {"724"}},
      {"recipient without address", N55, [](TNFe& n, Conf&) { n.Dest.EnderDest.xLgr = ""; }, {"726"}},
      {"abroad with a municipality", N55,
       [](TNFe& n, Conf&) {
         n.Ide.idDest = TdfDestinoOperacao::doExterior;
         // A recipient abroad who is marked as a taxpayer fails with 790, so the mark is changed
         // to leave 509 alone.
         n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 1234567;
       },
       {"509"}},
      {"abroad to SP", N55,
       [](TNFe& n, Conf&) {
         // The address stays in São Paulo, which contradicts an operation abroad and gives 727.
         n.Ide.idDest = TdfDestinoOperacao::doExterior;
         n.Dest.indIEDest = TdfindIEDest::inNaoContribuinte;
       },
       {"727"}},
      {"interstate abroad", N55,
       [](TNFe& n, Conf&) {
         n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
       },
       {"771"}},
      {"internal to another state, not in person", N55,
       [](TNFe& n, Conf&) {
         // The base's kind of presence would let a buyer from another state through; a sale over
         // the internet has no such excuse and gives 773.
         n.Ide.indPres = TdfPresencaComprador::pcInternet;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = 3304557;
       },
       {"773"}},
      {"abroad to a taxpayer", N55,
       [](TNFe& n, Conf&) {
         n.Ide.idDest = TdfDestinoOperacao::doExterior;
         n.Dest.EnderDest.UF = "EX";
         n.Dest.EnderDest.cMun = 9999999;
       },
       {"790"}},
      {"NF-e 3.10 with payments", N55, [](TNFe& n, Conf&) { n.infNFe.SetVersao(3.1); }, {"768"}},
      {"NF-e 3.10 without payments", N55,
       [](TNFe& n, Conf&) {
         n.infNFe.SetVersao(3.1);
         // In layout 3.10 an NF-e must carry no payments (768), while in 4.00 it must carry some
         // (769), so changing the version means clearing them too.
         n.pag.Clear();
       },
       {}},
      {"NF-e 4.00 without payments", N55, [](TNFe& n, Conf&) { n.pag.Clear(); }, {"769"}},
      {"NFC-e without payments", N65, [](TNFe& n, Conf&) { n.pag.Clear(); }, {"769", "865"}},
      {"in person away without reference", N55,
       [](TNFe& n, Conf&) { n.Ide.indPres = TdfPresencaComprador::pcPresencialForaEstabelecimento; }, {"864"}},
      {"interstate with vehicle and trailer", N55,
       [](TNFe& n, Conf&) {
         // The recipient's state and municipality move together with the destination; otherwise
         // 772 would be reported for an interstate sale inside SP.
         n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
         n.Dest.EnderDest.UF = "RJ";
         n.Dest.EnderDest.cMun = 3304557;
         n.Transp.veicTransp.placa = "ABC1D23";
         n.Transp.Reboque.New()->placa = "XYZ9K87";
       },
       {"868"}},
      // Invoice and instalments.
      {"invoice discount above the original", N55, [](TNFe& n, Conf&) { n.Cobr.Fat.vDesc = Currency(300); },
       {"895", "896"}},
      {"invoice net value", N55, [](TNFe& n, Conf&) { n.Cobr.Fat.vLiq = Currency(150); }, {"896"}},
      {"instalment without number", N55, [](TNFe& n, Conf&) { n.Cobr.Dup.Items(1)->nDup = ""; }, {"857"}},
      {"instalment without due date", N55, [](TNFe& n, Conf&) { n.Cobr.Dup.Items(0)->dVenc = 0; }, {"894", "867"}},
      {"instalments falling due backwards", N55,
       [](TNFe& n, Conf&) { n.Cobr.Dup.Items(1)->dVenc = rtl::DateOf(kAgora) + 10; }, {"867"}},
      {"instalments short of the invoice", N55, [](TNFe& n, Conf&) { n.Cobr.Dup.Items(1)->vDup = Currency(50); },
       {"872"}},
      {"invoice rules not for an adjustment", N55,
       [](TNFe& n, Conf&) {
         // For an adjustment the invoice rules are skipped. In a normal note this net value would
         // bring 896, and an instalment without a due date 894 and 867.
         n.Ide.finNFe = TdfFinalidadeNFe::fnAjuste;
         n.Cobr.Fat.vLiq = Currency(150);
         n.Cobr.Dup.Items(1)->dVenc = 0;
       },
       {}},
      // Download authorisations.
      {"download CPF", N55, [](TNFe& n, Conf&) { n.autXML.New()->CNPJCPF = "12345678900"; }, {"325"}},
      {"download CNPJ", N55, [](TNFe& n, Conf&) { n.autXML.New()->CNPJCPF = "60746948000113"; }, {"323"}},

      // Items.
      {"incomplete NCM", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.NCM = "1234"; }, {"777/1"}},
      {"service item with NCM 00", N55, [](TNFe& n, Conf&) { ServicoNoSegundoItem(n); }, {}},
      {"NFC-e CFOP with a point", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.CFOP = "5.102"; }, {}},
      {"NFC-e interstate CFOP", N65, [](TNFe& n, Conf&) { n.Det.Items(1)->Prod.CFOP = "6102"; }, {"725/2"}},
      {"NFC-e CFOP part of a listed one", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.CFOP = "510"; },
       {"725/1"}},
      {"NFC-e import CFOP", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.CFOP = "3102"; }, {"725/1", "743/1"}},
      {"NFC-e item outside the total", N65,
       [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.IndTot = TdfIndicadorTotal::itNaoSomaTotalNFe; },
       {"774/1", "564", "610"}},
      {"NFC-e new vehicle", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.veicProd.chassi = "9BWZZZ377VT004251"; },
       {"736/1"}},
      {"NFC-e medicine", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.med.New()->vPMC = Currency(10); },
       {"737/1"}},
      {"NFC-e gun", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.arma.New()->nSerie = "123"; }, {"738/1"}},
      {"NFC-e RECOPI", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.nRECOPI = "20261221123456789012"; },
       {"348/1"}},
      {"NFC-e CST 50", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.ICMS.CST = TdfCSTIcms::cst50; },
       {"766/1"}},
      {"NFC-e CST 51", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.ICMS.CST = TdfCSTIcms::cst51; },
       {"740/1"}},
      {"NFC-e ICMS shared between states", N65,
       [](TNFe& n, Conf&) { n.Det.Items(1)->Imposto.ICMS.CST = TdfCSTIcms::cstPart90; }, {"741/2"}},
      {"NFC-e IPI", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.IPI.cEnq = "999"; }, {"742/1"}},
      {"NFC-e PIS-ST", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.PISST.vPIS = Currency(1); }, {"746/1"}},
      {"NFC-e COFINS-ST", N65, [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.COFINSST.pCOFINS = Currency(3); },
       {"749/1"}},
      {"LPG item", N55, [](TNFe& n, Conf&) { Glp(n, 60, 30, 10); }, {}},
      {"LPG without starting value", N55,
       [](TNFe& n, Conf&) {
         Glp(n, 60, 30, 10);
         n.Det.Items(0)->Prod.comb.vPart = Currency();
       },
       {"856/1"}},
      {"LPG percentages short of 100", N55, [](TNFe& n, Conf&) { Glp(n, 60, 30, 5); }, {"855/1"}},
      {"LPG by the unit", N55,
       [](TNFe& n, Conf&) {
         Glp(n, 60, 30, 10);
         // Written in lower case like a plain unit; what matters is that LPG must be taxed by the
         // kilo.
         n.Det.Items(0)->Prod.uTrib = "un";
       },
       {"854/1"}},
      {"LPG percentages on another fuel", N55, [](TNFe& n, Conf&) { n.Det.Items(1)->Prod.comb.pGNn = Currency(5); },
       {"461/2"}},
      {"ICMS one cent off", N55, [](TNFe& n, Conf&) { IcmsDoPrimeiroItem(n, 18.01); }, {}},
      {"ICMS two cents off", N55, [](TNFe& n, Conf&) { IcmsDoPrimeiroItem(n, 18.02); }, {"528/1"}},
      {"ICMS two cents off in a complementary note", N55,
       [](TNFe& n, Conf&) {
         IcmsDoPrimeiroItem(n, 18.02);
         n.Ide.finNFe = TdfFinalidadeNFe::fnComplementar;
         // A complementary note needs exactly one reference: none gives 254 and two give 255. With
         // it in place, the difference of two cents is shown to be ignored.
         n.Ide.NFref.New()->refNFe = "35261211222333000181550010000009991000047116";
       },
       {}},
      {"Suframa relief without registration", N55,
       [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.ICMS.motDesICMS = frame::TdfMotivoDesoneracaoICMS::mdiSuframa; },
       {"625/1"}},
      {"ISSQN without municipal registration", N55,
       [](TNFe& n, Conf&) { n.Det.Items(0)->Imposto.ISSQN.cMunFG = 3550308; }, {"530/1"}},
      {"ISSQN municipality with a bad digit", N55,
       [](TNFe& n, Conf&) {
         // The emitter's municipal registration is filled so that 530 stays silent and the
         // municipality's check digit is the one failure.
         n.Emit.IM = "12345";
         n.Det.Items(1)->Imposto.ISSQN.cMunFG = 3550309;
       },
       {"287/2"}},
      {"GTIN check digit", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEAN = "7891000315508"; }, {"611/1"}},
      {"GTIN prefix", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEAN = "2000000000008"; }, {"882/1"}},
      {"GTIN without taxable GTIN", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEANTrib = "SEM GTIN"; },
       {"885/1"}},
      {"taxable GTIN check digit", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEANTrib = "7891000315508"; },
       {"612/1"}},
      {"taxable GTIN prefix", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEANTrib = "2000000000008"; },
       {"884/1"}},
      {"taxable GTIN without GTIN", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEAN = "SEM GTIN"; },
       {"886/1"}},
      {"no GTIN at all", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.cEAN = " "; }, {"886/1", "889/1"}},
      {"irrelevant scale without maker", N55,
       [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.indEscala = TdfIndEscala::ieNaoRelevante; }, {"879/1"}},
      {"maker CNPJ", N55, [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.CNPJFab = "60746948000113"; }, {"489/1"}},
      {"made after the emission", N55,
       [](TNFe& n, Conf&) {
         TRastroCollectionItem* r = n.Det.Items(0)->Prod.rastro.New();
         r->dFab = n.Ide.dEmi + 1;
         // The expiry lies after the manufacture, which keeps 870 out; the one thing wrong is a
         // manufacture a day after the emission.
         r->dVal = n.Ide.dEmi + 100;
       },
       {"877/1"}},
      {"expiring before it was made", N55,
       [](TNFe& n, Conf&) {
         TRastroCollectionItem* r = n.Det.Items(1)->Prod.rastro.New();
         r->dFab = n.Ide.dEmi - 10;
         // Both dates lie before the emission, so 877 is silent, and the expiry ten days before
         // the manufacture gives 870.
         r->dVal = n.Ide.dEmi - 20;
       },
       {"870/2"}},
      {"medicine without batch", N55,
       [](TNFe& n, Conf&) { n.Det.Items(0)->Prod.med.New()->cProdANVISA = "1234567890123"; }, {"873/1"}},
      {"item rules of layout 4 not for 3.10", N55,
       [](TNFe& n, Conf&) {
         n.infNFe.SetVersao(3.1);
         n.pag.Clear();
         // The same code brings 611 in layout 4.00.
         n.Det.Items(0)->Prod.cEAN = "7891000315508";
       },
       {}},

      // Totals.
      {"interstate to the emitter's state", N55,
       [](TNFe& n, Conf&) { n.Ide.idDest = TdfDestinoOperacao::doInterestadual; }, {"772"}},
      {"interstate fuel consumed elsewhere", N55,
       [](TNFe& n, Conf&) {
         n.Ide.idDest = TdfDestinoOperacao::doInterestadual;
         // Fuel consumed in another state justifies an interstate operation with a recipient in
         // the emitter's own state, so the 772 of the previous case does not appear.
         n.Det.Items(0)->Prod.comb.UFcons = "RJ";
       },
       {}},
      {"item outside the total, left out", N55, [](TNFe& n, Conf&) { SegundoItemForaDoTotal(n, true); }, {}},
      {"item outside the total, summed", N55, [](TNFe& n, Conf&) { SegundoItemForaDoTotal(n, false); }, {"564"}},
      {"total with the ICMS relief", N55,
       [](TNFe& n, Conf&) {
         n.Det.Items(0)->Imposto.ICMS.vICMSDeson = Currency(10);
         // The relief stands in the item and in the total, so 795 is satisfied. vNF stays at
         // 200,00 and passes without the 10,00 being taken off.
         n.Total.ICMSTot.vICMSDeson = Currency(10);
       },
       {}},
      {"import item, total not compared", N55,
       [](TNFe& n, Conf&) {
         n.Det.Items(0)->Prod.CFOP = "3102";
         // The items add up to 200,00, so 610 would fire in a note without an import CFOP. The
         // payment of 200,00 against 250,00 is not reported either.
         n.Total.ICMSTot.vNF = Currency(250);
       },
       {}},

      // Payments.
      {"NFC-e 3.10 paid short", N65,
       [](TNFe& n, Conf&) {
         n.infNFe.SetVersao(3.1);
         // One below the 10,00 of the sale. In layout 3.10 the short payment is reported as 767,
         // in 4.00 as 865.
         n.pag.Items(0)->vPag = Currency(9);
       },
       {"767"}},
      {"NFC-e 3.10 paid in full", N65,
       [](TNFe& n, Conf&) {
         n.infNFe.SetVersao(3.1);
         // The entry keeps its amount of 10,00, so the sum is still complete; in 3.10 the kind of
         // payment does not matter to this check.
         n.pag.Items(0)->tPag = TdfFormaPagamento::fpSemPagamento;
       },
       {}},
      {"NFC-e with two entries without payment", N65,
       [](TNFe& n, Conf&) {
         // The cash entry stays in front and covers the sale, so the amounts are right and 899 is
         // about the entries without payment alone.
         n.pag.New()->tPag = TdfFormaPagamento::fpSemPagamento;
         n.pag.New()->tPag = TdfFormaPagamento::fpSemPagamento;
       },
       {"899"}},
      {"NFC-e paid short", N65, [](TNFe& n, Conf&) { n.pag.Items(0)->vPag = Currency(9); }, {"865"}},
      {"NFC-e paid 15 with 5 of change", N65, [](TNFe& n, Conf&) { Troco(n, 15, 5); }, {}},
      {"NFC-e paid 15 without change", N65, [](TNFe& n, Conf&) { Troco(n, 15, 0); }, {"866"}},
      {"NFC-e paid 15 with 3 of change", N65, [](TNFe& n, Conf&) { Troco(n, 15, 3); }, {"869"}},
      {"NF-e paid over without change", N55, [](TNFe& n, Conf&) { n.pag.Items(0)->vPag = Currency(250); },
       {"866"}},
      {"return paid twice in cash", N55,
       [](TNFe& n, Conf&) {
         Devolucao(n);
         n.pag.Items(0)->tPag = TdfFormaPagamento::fpDinheiro;
         // Rule 871 is reported once for each offending entry, which is why its code is expected
         // twice.
         n.pag.New()->tPag = TdfFormaPagamento::fpDinheiro;
       },
       {"871", "871"}},
      {"return without payment", N55,
       [](TNFe& n, Conf&) {
         Devolucao(n);
         n.pag.Items(0)->tPag = TdfFormaPagamento::fpSemPagamento;
         // A return is paid with nothing: the zero amount against a vNF of 200,00 is accepted.
         n.pag.Items(0)->vPag = Currency();
       },
       {}},
  };
  // A total that differs from its items' sum by one cent.
  struct Total {
    const char* codigo;
    const char* nome;
    // A pointer to the member lets one table and one loop serve all these totals.
    Currency TICMSTot::*campo;
  };
  static const Total kTotais[] = {
      {"531", "total ICMS base", &TICMSTot::vBC},      {"532", "total ICMS", &TICMSTot::vICMS},
      {"795", "total ICMS relief", &TICMSTot::vICMSDeson}, {"533", "total ICMS-ST base", &TICMSTot::vBCST},
      {"534", "total ICMS-ST", &TICMSTot::vST},         {"564", "total products", &TICMSTot::vProd},
      {"535", "total freight", &TICMSTot::vFrete},      {"536", "total insurance", &TICMSTot::vSeg},
      {"537", "total discount", &TICMSTot::vDesc},      {"601", "total import tax", &TICMSTot::vII},
      {"538", "total IPI", &TICMSTot::vIPI},            {"602", "total PIS", &TICMSTot::vPIS},
      {"603", "total COFINS", &TICMSTot::vCOFINS},      {"604", "total other", &TICMSTot::vOutro},
      {"861", "total FCP", &TICMSTot::vFCP},            {"862", "total FCP-ST", &TICMSTot::vFCPST},
      {"859", "total FCP-ST withheld", &TICMSTot::vFCPSTRet}, {"863", "total IPI returned", &TICMSTot::vIPIDevol},
      {"610", "total of the note", &TICMSTot::vNF},     {"685", "total approximate taxes", &TICMSTot::vTotTrib},
  };
  for (const Total& t : kTotais) {
    // The lambda runs after this function has returned, so it takes its own copy of the member
    // pointer and no reference to the loop's entry.
    const auto campo = t.campo;
    // Adds a cent to the base's value, so 200,00 becomes 200,01 and an unused total becomes 0,01.
    // A cent on freight or products does not bring 610 along, because vNF is compared with the sum
    // of the items and not with the other totals.
    casos.push_back({t.nome, N55, [campo](TNFe& n, Conf&) { (n.Total.ICMSTot.*campo) += C(0.01); }, {t.codigo}});
  }
  // The NFC-e leaves the FCP-ST and returned IPI totals alone.
  for (Currency TICMSTot::*campo : {&TICMSTot::vFCPST, &TICMSTot::vFCPSTRet, &TICMSTot::vIPIDevol})
    casos.push_back({"NFC-e FCP-ST and returned IPI totals", N65,
                     [campo](TNFe& n, Conf&) { (n.Total.ICMSTot.*campo) += C(0.01); }, {}});
  // Neither item of the base is a service, so the sum is zero and any value here is a difference.
  casos.push_back({"total ISSQN PIS", N55, [](TNFe& n, Conf&) { n.Total.ISSQNtot.vPIS = C(0.01); }, {"608"}});
  casos.push_back({"total ISSQN COFINS", N55, [](TNFe& n, Conf&) { n.Total.ISSQNtot.vCOFINS = C(0.01); }, {"609"}});
  return casos;
}

TEST(RegrasDeNegocio, EachMutationAddsExactlyItsLines) {
  // Collects the codes that some case has made fail, for the coverage check at the end.
  std::set<int> testados;
  for (const Caso& caso : Casos()) {
    SCOPED_TRACE(caso.nome);
    // A new component for each case, because mutations also change the settings and would
    // otherwise leak into the next one.
    Componente k(caso.modelo);
    NotaFiscal& n = *k.c.NotasFiscais().Add();
    (caso.modelo == N65 ? NFCeValida : NFeValida)(n.NFe());
    caso.mutar(n.NFe(), k.c.Configuracoes());
    // Writes the key from the mutated document. The step after it can then make key and document
    // disagree, as the cases for 502 and 253 need.
    n.GerarXML();
    if (caso.depois) caso.depois(n.NFe());
    EXPECT_EQ(n.ValidarRegrasdeNegocios(), caso.linhas.empty());
    // The whole list is compared, so an extra line, a missing one or another order fails the case.
    EXPECT_EQ(Codigos(n.ErroRegrasdeNegocios()), caso.linhas) << n.ErroRegrasdeNegocios();
    // The first three characters are the code without its item: "725/2" counts as 725.
    for (const std::string& l : caso.linhas) testados.insert(std::stoi(l.substr(0, 3)));
  }
  // 785's list of states without home delivery names no real state.
  for (int codigo : CodigosDasRegrasDeNegocio()) {
    if (codigo == 785) continue;
    // A rule added to the list of codes needs a case that makes it fail, or this reports its
    // number.
    EXPECT_TRUE(testados.count(codigo)) << "no case fails " << codigo;
  }
}

TEST(RegrasDeNegocio, SeveralFailuresAreListedInRuleOrderAfterTheHeader) {
  Componente k(N65);
  NotaFiscal& n = k.Nova(N65);
  n.NFe().Ide.tpNF = nfe::TdfTipoNFe::tnEntrada;
  n.NFe().Ide.finNFe = nfe::TdfFinalidadeNFe::fnAjuste;
  // Set last but reported first, since the text follows the order in which the rules run. That is
  // not the order of the codes either: the table has 253 before 207.
  n.NFe().Emit.IE = "111072115111";
  n.GerarXML();
  EXPECT_FALSE(n.ValidarRegrasdeNegocios());
  // Compares the text to the byte, including the blank before the first line's CR LF and the
  // repeated word in the line of 715.
  EXPECT_EQ(n.ErroRegrasdeNegocios(),
            "Erro(s) nas Regras de negócios da nota: 101\r\n"
            "209-Rejeição: IE do emitente inválida \r\n"
            "706-Rejeição: NFC-e para operação de entrada\r\n"
            "715-Rejeição: Rejeição: NFC-e com finalidade inválida\r\n");

  // Mended, the document passes and the old text is gone.
  n.NFe().Ide.tpNF = nfe::TdfTipoNFe::tnSaida;
  n.NFe().Ide.finNFe = nfe::TdfFinalidadeNFe::fnNormal;
  n.NFe().Emit.IE = "111072115110";
  // The XML is not generated again: the check reads the document's present fields, and none of the
  // three changed ones is part of the key.
  EXPECT_TRUE(n.ValidarRegrasdeNegocios());
  EXPECT_EQ(n.ErroRegrasdeNegocios(), "");
}

TEST(RegrasDeNegocio, TheCollectionChecksEachDocument) {
  Componente k(N65);
  std::string erros = "antes";
  // An empty collection passes, and the caller's old text is cleared all the same.
  EXPECT_TRUE(k.c.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, "");

  NotaFiscal& boa = k.Nova(N65);
  NotaFiscal& ma = k.Nova(N65);
  // Both documents start as number 101; this one gets its own number and numeric code, so its
  // header can be told apart.
  ma.NFe().Ide.nNF = 102;
  ma.NFe().Ide.cNF = 52116;
  ma.NFe().compra.xNEmp = "EMPENHO 1";
  // Generated after the numbers were changed, so that the second key agrees with them; a field
  // changed after the key brings 502.
  boa.GerarXML();
  ma.GerarXML();
  EXPECT_FALSE(k.c.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(boa.ErroRegrasdeNegocios(), "");
  // The passing document leaves no trace, not even a header. The doubled CR LF at the end is the
  // line's own and one that the collection adds after the document's text.
  EXPECT_EQ(erros,
            "Erro(s) nas Regras de negócios da nota: 102\r\n"
            "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)\r\n\r\n");
  EXPECT_EQ(ma.ErroRegrasdeNegocios() + "\r\n", erros);
}

}  // namespace
}  // namespace edoc::nfe_services
