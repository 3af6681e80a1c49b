/*
 * Builds the NFC-e of the sale in hand on the fiscal component, from the sale, item, payment and
 * store rows. MontaNFCe drives it: it reads the sale again, makes sure its numeric code is stored,
 * then fills identification, emitter and buyer, the items with their taxes, the totals, the
 * payments and the additional information. The order matters, because the tax step reads the
 * emitter's regime and the totals step reads the sums gathered item by item. Running sums travel
 * in Somas, while the ICMS base and ICMS build up in two variables declared outside this code. A
 * document that fails part-way is removed from the component before the error goes on.
 */
#include "checkout/MontaNFCe.h"

#include <array>
#include <string_view>

#include "checkout/RegrasFiscais.h"
#include "checkout/TabelasFiscais.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "foundation/RegimeTributario.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/os/Clock.h"
#include "platform/os/Network.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/PassoTeste.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace frame = edoc::frame;
namespace nfe = edoc::nfe;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;
using sale::dmv;

namespace {

constexpr const char* kNovaOperacao = "Digite uma nova operação: ";

std::string Texto(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsString(); }
int Inteiro(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsInteger(); }
Currency Dinheiro(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsCurrency(); }
// Blank or non-numeric text gives 0, so the callers need no check of their own.
int InteiroDe(const std::string& texto) { return rtl::StrToIntDef(rtl::Trim(texto), 0); }

// Opens the dataset at its first use and afterwards returns it as it is, without reading it again.
// The dataset and its cursor are shared, so a Locate through it moves the current row for other
// users too.
data::TClientDataSet& Local(data::TClientDataSet& cds) {
  if (!cds.Active()) cds.Open();
  return cds;
}

// The store profile value N of the store; false when the store has no such row.
bool PerfilLoja(int loja, int numero, std::string& valor) {
  data::TClientDataSet& cplo = Local(dma->cdsCplo);
  if (!cplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{loja}), data::Variant(int64_t{numero})}))
    return false;
  valor = Texto(cplo, "CPL_PERFIL");
  return true;
}

// A missing row and a value other than "S" both count as no.
bool PerfilLojaS(int loja, int numero) {
  std::string valor;
  return PerfilLoja(loja, numero, valor) && valor == "S";
}

foundation::TfPrincipal& Tela() { return sale::Tela(); }
edoc::nfe_services::TDUZaZIv& Componente() { return *Tela().DUZaZIv1; }

platform::os::Network& Rede() {
  return foundation::TfPrincipal::Rede != nullptr ? *foundation::TfPrincipal::Rede : *platform::os::Network::Default();
}

// "Item 2 (PRODUTO X)", how a failure names the item.
std::string NomeItem(int nItem, const data::TDataSet& itsa) {
  return "Item " + std::to_string(nItem) + " (" + rtl::Trim(Texto(itsa, "PRO_DESCFISCAL")) + ")";
}

// ---- the document's groups ----

void ComponenteParaNFCe() {
  // Has to run before the items are built: Produto reads the layout version set here to decide
  // what a product without GTIN sends.
  auto& geral = Componente().Configuracoes().Geral();
  geral.SetModeloDF(nfe::TdfModeloDF::moNFCe);
  static constexpr std::array kVersoes = {nfe::TdfVersaoDF::ve200, nfe::TdfVersaoDF::ve300,
                                          nfe::TdfVersaoDF::ve310, nfe::TdfVersaoDF::ve400};
  const int versao = Tela().rgVersaoDF->ItemIndex();
  // The radio group's position is the index into the table, so both must keep the same order. With
  // nothing selected the index is -1 and the component keeps the version it had; the QR code
  // version below works the same way.
  if (versao >= 0 && versao < static_cast<int>(kVersoes.size())) geral.SetVersaoDF(kVersoes[versao]);
  static constexpr std::array kQRCode = {nfe::TdfVersaoQrCode::veqr000, nfe::TdfVersaoQrCode::veqr100,
                                         nfe::TdfVersaoQrCode::veqr200};
  const int qr = Tela().rgVersaoQrCode->ItemIndex();
  if (qr >= 0 && qr < static_cast<int>(kQRCode.size())) geral.SetVersaoQRCode(kQRCode[qr]);
}

void Ide(nfe::TNFe& n, const data::TDataSet& saia, const data::TDataSet& loja, int64_t numeroNFCe) {
  nfe::TIde& ide = n.Ide;
  // MontaNFCe has already stored this code in the row when it was 0, so the value here is the one
  // kept for later rebuilds.
  ide.cNF = Inteiro(saia, "SDA_CNF");
  ide.natOp = "VENDA";
  ide.indPag = nfe::TdfIndicadorPagamento::ipVista;
  ide.modelo = 65;
  const std::string serie = rtl::Trim(Texto(saia, "SDA_SERIE"));
  // An empty series becomes 1, but a non-numeric one becomes 0 through InteiroDe.
  ide.serie = serie.empty() ? 1 : InteiroDe(serie);
  ide.nNF = static_cast<int>(numeroNFCe);
  // The present instant in the store's zone, whatever zone the machine runs in.
  platform::os::Clock* relogio = foundation::TfPrincipal::Relogio;
  const rtl::TDateTime agora =
      frame::HoraDaUF(rtl::Trim(Texto(loja, "LOJ_UF")), (relogio ? relogio : platform::os::Clock::Default())->Now(),
                      &Componente().Configuracoes().WebServices().TimeZoneConf());
  // One instant serves emission, exit and, when off line, the start of the contingency, so these
  // times cannot differ within a document.
  ide.dEmi = ide.dSaiEnt = ide.hSaiEnt = agora;
  ide.tpNF = nfe::TdfTipoNFe::tnSaida;
  ide.finNFe = nfe::TdfFinalidadeNFe::fnNormal;

  // The emission form of the settings; off line when it is the contingency or there is no connection.
  const std::string forma = Tela().cbFormaEmissao->Text();
  // Either condition is enough: a lost connection overrides whatever form is chosen on the screen.
  // The justification and the contingency time are filled together with this emission type and
  // cleared together in the other branch.
  if (forma == "teContingencia" || !Rede().InternetConnected()) {
    ide.tpEmis = nfe::TdfTipoEmissao::teOffLine;
    ide.xJust = "Sem conexão com a internet";
    ide.dhCont = agora;
  } else {
    const int indice = Tela().cbFormaEmissao->ItemIndex();
    // The list position is cast straight to the enumeration, so the combo's entries must stay in
    // the enumeration's order. No selection means normal emission.
    ide.tpEmis = indice >= 0 ? static_cast<nfe::TdfTipoEmissao>(indice) : nfe::TdfTipoEmissao::teNormal;
    ide.xJust.clear();
    ide.dhCont = 0;
  }

  const int ambiente = Tela().rgTipoAmb->ItemIndex();
  // The positions are mapped one by one: 0 is production, 1 is homologation, and anything else,
  // including no selection, keeps the environment already configured in the component.
  ide.tpAmb = ambiente == 1   ? nfe::TdfTipoAmbiente::taHomologacao
              : ambiente == 0 ? nfe::TdfTipoAmbiente::taProducao
                              : Componente().Configuracoes().WebServices().Ambiente();
  ide.verProc = "7.1";
  ide.cUF = InteiroDe(uf::UFParaCodigoIBGE(Texto(loja, "LOJ_UF")));
  ide.cMunFG = Inteiro(loja, "MUN_CODIGO");
  ide.tpImp = nfe::TdfTipoImpressao::tiNFCe;

  // Not a final consumer: a company (by its type, or a 14-character document with a state
  // registration) buying above 9,999.00.
  const std::string documento = Texto(saia, "CLI_CPF_CNPJ");
  const bool empresa =
      Texto(saia, "CLI_TIPO") == "J" || (documento.size() == 14 && Texto(saia, "CLI_IDENTIDADE").size() > 1);
  // The raw value has four decimals, so 99990000 is 9999.0000. The comparison is strict: a company
  // buying exactly 9999.00 is still a final consumer, and one buying 9999.01 is not.
  ide.indFinal = Dinheiro(saia, "SDA_LIQUIDO") > Currency::FromRaw(99990000) && empresa
                     ? nfe::TdfConsumidorFinal::cfNao
                     : nfe::TdfConsumidorFinal::cfConsumidorFinal;
  ide.indPres = nfe::TdfPresencaComprador::pcPresencial;
  ide.indIntermed = nfe::TindIntermed::iiSemOperacao;
}

// Must run before the items, because Impostos chooses between CST and CSOSN by the regime set at
// the end of this function.
void Emit(nfe::TNFe& n, const data::TDataSet& loja) {
  nfe::TEmit& e = n.Emit;
  e.CNPJCPF = Texto(loja, "LOJ_CNPJ");
  e.IE = Texto(loja, "LOJ_CGF");
  e.IEST.clear();
  e.xNome = Texto(loja, "LOJ_NOME");
  e.xFant = Texto(loja, "LOJ_FANTASIA");
  nfe::TenderEmit& end = e.EnderEmit;
  end.xLgr = Texto(loja, "LOJ_ENDERECO");
  end.nro = Texto(loja, "LOJ_NUMERO");
  end.xCpl = Texto(loja, "LOJ_COMPL_ENDERECO");
  end.xBairro = Texto(loja, "LOJ_BAIRRO");
  end.cMun = Inteiro(loja, "MUN_CODIGO");
  end.xMun = Texto(loja, "MUN_NOME");
  end.UF = Texto(loja, "LOJ_UF");
  // The postal code is kept as a number, so a leading zero is dropped: "01234-567" becomes
  // 1234567.
  end.CEP = InteiroDe(uf::ApenasNumeros(Texto(loja, "LOJ_CEP")));
  end.cPais = 1058;
  end.xPais = "BRASIL";
  end.fone = Texto(loja, "LOJ_FONE");
  // The store's regime by the table the CF-e uses too; an unknown code keeps the model's.
  e.CRT = foundation::CRTDaLoja(Texto(loja, "LOJ_CRT"), e.CRT);
}

// Identifies the buyer in steps: first a document number, typed at the sale or else registered,
// then only a name for customer 1, or the full registration for other customers. A buyer with none
// of these stays without identification, which is not an error.
void Dest(nfe::TNFe& n, const data::TDataSet& saia) {
  nfe::TDest& d = n.Dest;
  d.indIEDest = nfe::TdfindIEDest::inNaoContribuinte;
  n.Transp.modFrete = nfe::TdfModalidadeFrete::mfSemFrete;

  const std::string digitado = uf::ApenasNumeros(Texto(saia, "SDA_CPFCNPJ"));
  const std::string cadastrado = Texto(saia, "CLI_CPF_CNPJ");
  const std::string digitosCadastro = uf::ApenasNumeros(cadastrado);
  // The number typed at the sale comes first, and counts only with 11 or 14 digits. A typed number
  // of another length is ignored and the registered one is tried under the same rule.
  if (digitado.size() == 11 || digitado.size() == 14)
    d.CNPJCPF = digitado;
  else if (digitosCadastro.size() == 14 || digitosCadastro.size() == 11)
    d.CNPJCPF = digitosCadastro;

  const int cliente = Inteiro(saia, "CLI_CODIGO");
  // Customer 1 takes its name from the sale row instead of the customer's registration and gets no
  // address.
  if (cliente == 1) {
    if (!saia.FieldByName("SDA_NOMECLI").IsNull()) d.xNome = uf::RemoveSimbolos(Texto(saia, "SDA_NOMECLI"));
    return;
  }
  if (cliente < 1 || (cadastrado.size() != 11 && cadastrado.size() != 14)) return;
  // For a registered customer this replaces a number typed at the sale, so document, name and
  // address all come from the same registration.
  d.CNPJCPF = cadastrado;
  d.xNome = uf::RemoveSimbolos(Texto(saia, "CLI_NOME"));
  nfe::TenderDest& end = d.EnderDest;
  end.xLgr = uf::RemoveSimbolos(Texto(saia, "CLI_ENDERECO"));
  const std::string numero = Texto(saia, "CLI_NUMERO");
  if (!numero.empty()) end.nro = uf::RemoveSimbolos(numero);
  end.xBairro = uf::RemoveSimbolos(Texto(saia, "CLI_BAIRRO"));
  const std::string cep = Texto(saia, "CLI_CEP");
  if (!cep.empty()) end.CEP = InteiroDe(uf::ApenasNumeros(cep));
  end.cMun = Inteiro(saia, "MUN_CODIGO");
  end.xMun = uf::RemoveSimbolos(Texto(saia, "MUN_NOME"));
  end.UF = uf::RemoveSimbolos(Texto(saia, "CLI_UF"));
  end.fone = uf::RemoveSimbolos(Texto(saia, "CLI_FONE"));
}

void Produto(nfe::TProd& p, int nItem, const data::TDataSet& itsa, const data::TDataSet& saia, int loja) {
  p.nItem = nItem;
  p.cProd = CodigoProdutoDoItem(itsa);
  // The store's profile 76 turns GTINs on for all its products; without it each product's own flag
  // decides.
  const bool temGTIN = PerfilLojaS(loja, 76) || Texto(itsa, "PRO_GTIN") == "S";
  const bool leiaute400 = Componente().Configuracoes().Geral().VersaoDF() >= nfe::TdfVersaoDF::ve400;
  p.cEAN = p.cEANTrib = GTINDoProduto(Texto(itsa, "PRO_CODIGO"), Texto(itsa, "PRO_CODIGOBAR"), temGTIN, leiaute400);
  p.xProd = Texto(itsa, "PRO_DESCFISCAL");
  p.NCM = Texto(itsa, "PRO_NCM");
  p.EXTIPI.clear();
  p.CFOP = std::to_string(Inteiro(itsa, "NAF_CFOP"));
  p.uCom = p.uTrib = Texto(itsa, "PRO_UNIDADE");
  p.qCom = p.qTrib = Dinheiro(itsa, "ISA_QTDE");
  // The item total goes in before discount and surcharge, which have their own fields below. The
  // taxes are worked out on the net value instead, in Impostos.
  p.vProd = Dinheiro(itsa, "ISA_TOTAL");
  // Unrounded, so that quantity times unit value gives the item total as stored.
  const double quantidade = p.qCom.ToDouble();
  // A zero quantity gives a unit value of 0 instead of a division by zero. A total of 10.00 for a
  // quantity of 3 gives 3.333..., which a value with four decimals could not hold.
  p.vUnCom = p.vUnTrib = quantidade != 0 ? p.vProd.ToDouble() / quantidade : 0;
  p.vDesc = Dinheiro(itsa, "ISA_DESCONTO");
  p.vOutro = Dinheiro(itsa, "ISA_ACRESCIMO");
  p.vFrete = p.vSeg = 0;

  // The fuel group is filled only when the CFOP is a fuel one and the product's group is "1" or
  // "2". Other items leave here with that group untouched.
  if (!CfopCombustivel(Inteiro(itsa, "NAF_CFOP"))) return;
  const std::string grupo = Texto(itsa, "PRO_GRUPOPRODUTOS_ANP");
  if (grupo != "1" && grupo != "2") return;
  nfe::TComb& c = p.comb;
  c.cProdANP = InteiroDe(Texto(itsa, "ANP_CODIGO"));
  c.descANP = Texto(itsa, "PRO_DESCRICAO_ANP");
  c.UFcons = Texto(saia, "CLI_UF");
  if (grupo == "1") {
    c.pGLP = Dinheiro(itsa, "PRO_PERCGLP_ANP");
    c.vPart = Dinheiro(itsa, "PRO_VALORPARTIDA_ANP");
  }
}

// The running sums of one build.
struct Somas {
  TImpostosAproximados aproximados;
  Currency pis, cofins;
  Currency vProd, vDesc, vOutro;
};

// Fills the taxes of one item and adds them to the running sums. A tax code outside its table, or
// one that does not suit the emitter's regime, raises ENFCeVenda naming the item, and MontaNFCe
// then drops the whole document.
void Impostos(nfe::TNFe& n, nfe::TImposto& imp, int nItem, const data::TDataSet& itsa, const data::TDataSet& loja,
              int numeroLoja, Somas& s) {
  const Currency liquido = Dinheiro(itsa, "ISA_LIQUIDO");

  // Approximate tax burden: each estimate held as money, then truncated to cents.
  const TImpostosAproximados aproximados = ImpostosAproximados(Texto(loja, "LOJ_UF"), Texto(itsa, "PRO_NCM"), liquido);
  s.aproximados += aproximados;
  imp.vTotTrib = aproximados.Total();

  nfe::TICMS& icms = imp.ICMS;
  const int origem = Inteiro(itsa, "ICA_CODIGO");
  // The range is checked before the cast, so a code outside 0 to 8 becomes national origin rather
  // than an invalid enumeration value.
  icms.orig = origem >= 0 && origem <= 8 ? static_cast<nfe::TdfOrigemMercadoria>(origem)
                                         : nfe::TdfOrigemMercadoria::oeNacional;
  icms.pICMS = icms.vICMS = icms.vBC = 0;

  const int codigo = Inteiro(itsa, "ICM_CODIGO");
  const bool combustivel = CfopCombustivel(Inteiro(itsa, "NAF_CFOP"));
  const bool simples = n.Emit.CRT == nfe::TdfCRT::crtSimplesNacional;
  const std::string item = NomeItem(nItem, itsa);
  // The size of the code tells the two tables apart: below 99 it is looked up as a two-digit CST,
  // above 99 as a three-digit CSOSN. Code 5 is looked up as "05" and 102 as "102".
  if (codigo < 99) {
    // On a fuel CFOP the codes 60 and 41 take their own enumeration values, cstRep60 and cstRep41,
    // and so must be tested before the general table.
    if (combustivel && codigo == 60) {
      icms.CST = nfe::TdfCSTIcms::cstRep60;
    } else if (combustivel && codigo == 41) {
      icms.CST = nfe::TdfCSTIcms::cstRep41;
    } else if (!CodigoParaCSTIcms(uf::InteiroComZeros(codigo, 2), icms.CST)) {
      throw ENFCeVenda(item + ": situação tributária do ICMS " + uf::InteiroComZeros(codigo, 2) + " fora da tabela");
    }
  } else if (codigo > 99 && !CodigoParaCSOSN(uf::InteiroComZeros(codigo, 3), icms.CSOSN)) {
    throw ENFCeVenda(item + ": CSOSN " + uf::InteiroComZeros(codigo, 3) + " fora da tabela");
  }
  // The writer takes the group of the emitter's regime: a code of the other regime would be written
  // empty.
  if (simples && icms.CSOSN == nfe::TdfCSOSNIcms::csosnVazio)
    throw ENFCeVenda(item + ": situação do ICMS " + uf::InteiroComZeros(codigo, 2) +
                     " não é um CSOSN, e o emitente é do Simples Nacional");
  if (!simples && codigo > 99)
    throw ENFCeVenda(item + ": CSOSN " + uf::InteiroComZeros(codigo, 3) + " em emitente fora do Simples Nacional");

  const Currency aliquota = Dinheiro(itsa, "ISA_PERCICMS");
  // Code 102 carries no ICMS even when the item row has a rate. For it, and for a rate of zero,
  // base, rate and tax keep the zeros set above and nothing is added to the totals.
  if (codigo != 102 && aliquota > Currency(0)) {
    icms.pICMS = aliquota;
    icms.vBC = liquido;
    icms.vICMS = ImpostoArredondadoABNT(liquido, aliquota);
    // Both totals live outside this function and only grow here. MontaNFCe zeroes them before its
    // item loop; without that, a second build would add to the first one's values.
    TotalBaseCalculoNFCe += liquido;
    TotalICMSNFCe += icms.vICMS;
  }
  icms.modBC = nfe::TdfDeterminacaoBaseIcms::dbiValorOperacao;
  std::string perfil70;
  if (PerfilLoja(numeroLoja, 70, perfil70)) {
    static constexpr std::array kModos = {
        nfe::TdfDeterminacaoBaseIcmsST::dbisPrecoTabelado, nfe::TdfDeterminacaoBaseIcmsST::dbisListaNegativa,
        nfe::TdfDeterminacaoBaseIcmsST::dbisListaPositiva, nfe::TdfDeterminacaoBaseIcmsST::dbisListaNeutra,
        nfe::TdfDeterminacaoBaseIcmsST::dbisMargemValorAgregado, nfe::TdfDeterminacaoBaseIcmsST::dbisPauta};
    const bool umDigito = perfil70.size() == 1 && perfil70[0] >= '0' && perfil70[0] <= '5';
    // A single digit from 0 to 5 is the position in the table: "0" gives dbisPrecoTabelado and "5"
    // gives dbisPauta. Other text, such as "12" or an empty value, gives dbisMargemValorAgregado.
    // A store without profile 70 leaves the field as the model had it.
    icms.modBCST = umDigito ? kModos[perfil70[0] - '0'] : nfe::TdfDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
  }
  icms.pMVAST = icms.pRedBCST = icms.pRedBC = icms.vBCST = icms.pICMSST = icms.vICMSST = 0;
  icms.vBCSTRet = icms.vICMSSTRet = 0;
  // Comes after the zeroing above, which would otherwise erase it. Raw 100 with four decimals is
  // 0.01, so items with this CFOP carry one cent in both withheld fields.
  if (Inteiro(itsa, "NAF_CFOP") == 5656) icms.vBCSTRet = icms.vICMSSTRet = Currency::FromRaw(100);

  // PIS and COFINS: the store's rate on the net value, truncated to cents, for the taxed codes.
  const int codigoPis = Inteiro(itsa, "PIS_CODIGO");
  if (!CodigoParaCSTPis(uf::InteiroComZeros(codigoPis, 2), imp.PIS.CST))
    throw ENFCeVenda(item + ": situação tributária do PIS " + uf::InteiroComZeros(codigoPis, 2) + " fora da tabela");
  const int codigoCofins = Inteiro(itsa, "COF_CODIGO");
  if (!CodigoParaCSTCofins(uf::InteiroComZeros(codigoCofins, 2), imp.COFINS.CST))
    throw ENFCeVenda(item + ": situação tributária do COFINS " + uf::InteiroComZeros(codigoCofins, 2) +
                     " fora da tabela");
  // Codes outside this list keep zero base, rate and tax even when the store has a rate.
  auto tributado = [](int c) { return c == 1 || c == 2 || c == 3 || c == 50; };
  imp.PIS.pPIS = imp.PIS.vPIS = imp.PIS.vBC = imp.PIS.qBCProd = imp.PIS.vAliqProd = 0;
  const Currency taxaPis = Dinheiro(loja, "LOJ_PIS");
  if (taxaPis > Currency(0) && tributado(codigoPis)) {
    imp.PIS.pPIS = taxaPis;
    imp.PIS.vBC = liquido;
    imp.PIS.vPIS = ImpostoTruncado(liquido, taxaPis);
    // The truncated item values are summed, so the document's total equals the sum of its items.
    // Two items of 10.00 at 0.65% give 0.06 each and 0.12 in all, where the rate on 20.00 would
    // give 0.13. COFINS below follows the same rule.
    s.pis += imp.PIS.vPIS;
  }
  imp.COFINS.pCOFINS = imp.COFINS.vCOFINS = imp.COFINS.vBC = imp.COFINS.qBCProd = imp.COFINS.vAliqProd = 0;
  const Currency taxaCofins = Dinheiro(loja, "LOJ_COFINS");
  if (taxaCofins > Currency(0) && tributado(codigoCofins)) {
    imp.COFINS.pCOFINS = taxaCofins;
    imp.COFINS.vBC = liquido;
    imp.COFINS.vCOFINS = ImpostoTruncado(liquido, taxaCofins);
    s.cofins += imp.COFINS.vCOFINS;
  }
}

// Needs the item loop finished: it compares the sale row with the sums gathered there, and takes
// the tax totals from them.
void Totais(nfe::TNFe& n, const data::TDataSet& saia, const Somas& s) {
  const Currency total = Dinheiro(saia, "SDA_TOTAL");
  const Currency desconto = Dinheiro(saia, "SDA_DESCONTO");
  const Currency acrescimo = Dinheiro(saia, "SDA_ACRESCIMO");
  // The authority checks these sums: a sale whose totals drifted from its items is refused here,
  // before anything is signed.
  auto confere = [](const char* nome, Currency venda, Currency itens) {
    // The comparison is exact, so a difference of one cent already refuses the sale. Cancelled
    // items are not in the sums, so the sale row must not count them either.
    if (venda == itens) return;
    throw ENFCeVenda("Totais da venda diferem dos itens: " + std::string(nome) + " " +
                     uf::FormataValor(venda.ToDouble()) + " na venda, " + uf::FormataValor(itens.ToDouble()) +
                     " nos itens");
  };
  confere("produtos", total, s.vProd);
  confere("descontos", desconto, s.vDesc);
  confere("acréscimos", acrescimo, s.vOutro);

  nfe::TICMSTot& t = n.Total.ICMSTot;
  t.vBC = TotalBaseCalculoNFCe;
  t.vICMS = TotalICMSNFCe;
  t.vBCST = t.vST = 0;
  t.vProd = total;
  t.vFrete = t.vSeg = t.vII = t.vIPI = 0;
  t.vDesc = desconto;
  t.vPIS = s.pis;
  t.vCOFINS = s.cofins;
  t.vOutro = acrescimo;
  // With products of 100.00, a surcharge of 5.00 and a discount of 10.00, the document's value is
  // 95.00.
  t.vNF = total + acrescimo - desconto;
  t.vTotTrib = s.aproximados.Total();
  n.Total.retTrib = nfe::TretTrib{};
  n.Transp.modFrete = nfe::TdfModalidadeFrete::mfSemFrete;
}

// ---- payments ----

frame::TdfFormaPagamento FormaDoCodigo(const std::string& codigo) {
  // A code the library does not know becomes fpOutro instead of an error.
  bool ok = true;
  frame::TdfFormaPagamento f = frame::StrToFormaPagamento(ok, codigo);
  return ok ? f : frame::TdfFormaPagamento::fpOutro;
}

// Codes 1 to 5 and 10 to 19 are looked up with two digits, 3 as "03"; codes outside these ranges
// count as cash.
frame::TdfFormaPagamento FormaDoMeio(int cmp) {
  if ((cmp >= 1 && cmp <= 5) || (cmp >= 10 && cmp <= 19)) return FormaDoCodigo(uf::InteiroComZeros(cmp, 2));
  return frame::TdfFormaPagamento::fpDinheiro;
}

// Used only when the payment form has no means code above 0. Class "4" does not reach this
// function, because Pagamentos sends it to Cartao; a class not listed is taken as a card, credit
// for type "C" and debit otherwise.
frame::TdfFormaPagamento FormaDaClasse(const std::string& classe, const std::string& tipo) {
  if (classe == "1") return frame::TdfFormaPagamento::fpDinheiro;
  if (classe == "2" || classe == "3") return frame::TdfFormaPagamento::fpCheque;
  if (classe == "5" || classe == "7") return frame::TdfFormaPagamento::fpCreditoLoja;
  if (classe == "6") return frame::TdfFormaPagamento::fpOutro;
  if (classe == "8") return frame::TdfFormaPagamento::fpValeAlimentacao;
  if (classe == "9") return frame::TdfFormaPagamento::fpValeRefeicao;
  return tipo == "C" ? frame::TdfFormaPagamento::fpCartaoCredito : frame::TdfFormaPagamento::fpCartaoDebito;
}

frame::TdfBandeiraCartao Bandeira(int codigo) {
  // The table's codes start at 1 and the enumeration at 0, so 1 becomes value 0 and 9 becomes
  // value 8. Codes outside 1 to 9 become bcOutros.
  return codigo >= 1 && codigo <= 9 ? static_cast<frame::TdfBandeiraCartao>(codigo - 1)
                                    : frame::TdfBandeiraCartao::bcOutros;
}

void Cartao(nfe::TpagCollectionItem& p, const data::TDataSet& forma, Currency valor) {
  p.tpIntegra = frame::TtpIntegra::tiPagIntegrado;
  p.tPag = Texto(forma, "FPG_TIPO") == "C" ? frame::TdfFormaPagamento::fpCartaoCredito
                                           : frame::TdfFormaPagamento::fpCartaoDebito;
  p.tBand = Bandeira(Inteiro(forma, "BCN_CODIGO"));
  p.vPag = valor;
}

// Gathers the payments from two places: the sale's payment lines and, when TEF is in use, its
// transactions. Card lines of TEF forms are skipped in the first loop so that the same card is not
// counted again in the second.
void Pagamentos(nfe::TNFe& n, const data::TDataSet& saia, const std::string& modoEmissao) {
  data::TClientDataSet& formas = Local(dma->cdsForm);
  const bool usaTef = uf::sUsaTef == "S";
  // Moves the shared payment-form cursor to the line's form. What is read from formas afterwards
  // belongs to that form, so this must succeed before each such read; lines whose form is not
  // found are skipped.
  auto localiza = [&formas](const data::TDataSet& linha) {
    return formas.Locate("FPG_CODIGO", data::Variant(int64_t{Inteiro(linha, "FPG_CODIGO")}));
  };

  data::TClientDataSet& fisa = dmv->cdsFisa;
  for (fisa.First(); !fisa.Eof(); fisa.Next()) {
    if (!localiza(fisa)) continue;
    const Currency valor = Dinheiro(fisa, "FIN_VALORFPG");
    if (Texto(formas, "FPG_CODIGORES") != "4") {
      nfe::TpagCollectionItem* p = n.pag.New();
      const int cmp = Inteiro(formas, "CMP_CODIGO");
      p->tPag = cmp > 0 ? FormaDoMeio(cmp) : FormaDaClasse(Texto(formas, "FPG_CODIGORES"), Texto(formas, "FPG_TIPO"));
      p->vPag = valor;
      continue;
    }
    // A TEF form's card comes from its transaction row.
    if (usaTef && Texto(formas, "FPG_TEF") != "N") continue;
    nfe::TpagCollectionItem* p = n.pag.New();
    Cartao(*p, formas, valor);
    const std::string nsu = Texto(fisa, "FIN_NSU");
    // The card company's document and the authorization number go together. They are sent when TEF
    // is off and profile 300 is "S", when the integrator is on, or whenever the line has an NSU;
    // in the first two cases the number may be empty.
    if ((!usaTef && dma->loj_perfil300 == "S") || uf::sIntegradorNfce == "S" || !nsu.empty()) {
      p->CNPJ = Texto(fisa, "CRE_CNPJ");
      p->cAut = nsu;
    }
  }

  if (usaTef) {
    // Only approved transactions were charged; refused and cancelled ones are not payments.
    data::TClientDataSet& tefs = dmv->cdsTefs;
    for (tefs.First(); !tefs.Eof(); tefs.Next()) {
      if (Texto(tefs, "TEF_SITUACAO") != "A" || !localiza(tefs) || Texto(formas, "FPG_TEF") != "S") continue;
      nfe::TpagCollectionItem* p = n.pag.New();
      Cartao(*p, formas, Dinheiro(tefs, "TEF_VALOR"));
      p->cAut = Texto(tefs, "TEF_NSU");
      p->CNPJ = Texto(tefs, "CRE_CNPJ");
    }
  }

  // A document kept off line always says how it was paid: cash of the net value when the sale
  // gave no entry (never on top of real ones, which would claim twice the sale).
  if (modoEmissao == "S" && n.pag.Count() == 0) {
    nfe::TpagCollectionItem* p = n.pag.New();
    p->tPag = frame::TdfFormaPagamento::fpDinheiro;
    p->vPag = Dinheiro(saia, "SDA_LIQUIDO");
  }
}

void InfAdic(nfe::TNFe& n, const data::TDataSet& saia, const Somas& s) {
  const std::string t = TextoClienteDaVenda(saia) + TextoImpostosAproximados(s.aproximados);
  n.InfAdic.infCpl = t;
  n.InfAdic.infAdFisco.clear();

  // These values are the ones LeResponsavelTecnico last read, so it has to be called before a
  // document is built.
  n.infRespTec.CNPJ = ResponsavelTecnico.CNPJ;
  n.infRespTec.xContato = ResponsavelTecnico.xContato;
  n.infRespTec.email = ResponsavelTecnico.email;
  n.infRespTec.fone = ResponsavelTecnico.fone;
}

// The product field gets the focus when the build ends, however it ends.
struct FocoNoProduto {
  // As a destructor it runs on a normal return, an early return and an exception alike. The main
  // form may not exist, hence the null test.
  ~FocoNoProduto() {
    if (foundation::fPrincipal != nullptr) sale::Foca(foundation::fPrincipal->edtCodigoPro);
  }
};

}  // namespace

// Replaces all four values at each call; a key absent from the file leaves its field empty rather
// than keeping the earlier value.
void LeResponsavelTecnico(const std::string& arquivoIni) {
  rtl::TIniFile ini(arquivoIni);
  ResponsavelTecnico.CNPJ = ini.ReadString("RESPTEC", "CNPJ", "");
  ResponsavelTecnico.xContato = ini.ReadString("RESPTEC", "CONTATO", "");
  ResponsavelTecnico.email = ini.ReadString("RESPTEC", "EMAIL", "");
  ResponsavelTecnico.fone = ini.ReadString("RESPTEC", "FONE", "");
}

bool CfopCombustivel(int cfop) {
  struct Faixa {
    int de, ate;
  };
  // Both ends of a range are included, so 5651 and 5667 are fuel and 5668 is not. The array's size
  // must be changed along with its entries: a size larger than the list would add {0, 0} ranges,
  // and CFOP 0 would then count as fuel.
  static constexpr std::array<Faixa, 20> kFaixas = {{
      {1651, 1653}, {1656, 1656}, {1658, 1664}, {1920, 1920}, {1949, 1949}, {2651, 2653}, {2658, 2664},
      {2920, 2920}, {2949, 2949}, {3651, 3653}, {5651, 5667}, {5920, 5920}, {5949, 5949}, {6651, 6653},
      {6655, 6667}, {6920, 6920}, {6949, 6949}, {7651, 7651}, {7654, 7654}, {7667, 7667},
  }};
  for (const Faixa& f : kFaixas)
    if (cfop >= f.de && cfop <= f.ate) return true;
  return false;
}

// Prefers the product code and falls back to the bar code. A product code is used only when its
// own check digit is right; only a bar code can have its last digit changed. An empty product code
// skips the bar code and ends without a GTIN.
std::string GTINDoProduto(const std::string& proCodigo, const std::string& proCodigoBar, bool temGTIN,
                          bool leiaute400) {
  std::string c = uf::ApenasNumeros(proCodigo);
  // A code of other characters only is not a product with a GTIN.
  if (c.empty() && !proCodigo.empty()) return "";
  auto tamanhoGTIN = [](const std::string& d) { return d.size() == 8 || d.size() == 13 || d.size() == 14; };
  if (!c.empty()) {
    // A code such as "123" has no GTIN length, so the bar code takes its place at once. One with
    // the right length but a wrong check digit is emptied, and the test after this pair then takes
    // the bar code too.
    if (!tamanhoGTIN(c))
      c = uf::ApenasNumeros(proCodigoBar);
    else if (!GTINValido(c))
      c.clear();
    if (c.empty()) c = uf::ApenasNumeros(proCodigoBar);
  }
  if (temGTIN && tamanhoGTIN(c)) {
    // The last digit recomputed: a bar code with a wrong one goes corrected.
    const std::string corpo = c.substr(0, c.size() - 1);
    if (c.size() == 8) return corpo + std::to_string(uf::DigitoEAN8(corpo));
    // Bar code 7891234567890 has the body 789123456789, whose check digit is 5, so 7891234567895
    // is sent. A number that was already right comes out unchanged.
    if (c.size() == 13) return corpo + std::to_string(uf::DigitoEAN13(corpo));
    return corpo + uf::DigitoGTIN14(corpo);
  }
  return leiaute400 ? "SEM GTIN" : "";
}

// Returns true with exactly one document in the component. It returns false, with the component
// emptied, when the sale cannot be read, has no item left or its numeric code cannot be stored,
// and raises ENFCeVenda when the sale's data cannot make a valid document.
bool MontaNFCe(int /*numeroVenda*/, int64_t numeroNFCe, const std::string& modoEmissao) {
  // Declared first so that the focus is set on each way out below, including the early returns.
  FocoNoProduto foco;
  auto& notas = Componente().NotasFiscais();
  data::TClientDataSet& saia = dmv->cdsSaia;
  try {
    uf::AbreCdsParametro(saia, std::to_string(saia.FieldByName("SDA_NUMERO").AsInteger()), "SDA_NUMERO", "I");
  } catch (const std::exception&) {
    notas.Clear();
    sale::Mensagem("Sem Conexão com Servidor", kNovaOperacao);
    return false;
  }
  if (saia.IsEmpty()) {
    notas.Clear();
    sale::Mensagem("Sem Conexão com Servidor", kNovaOperacao);
    return false;
  }

  data::TClientDataSet& itsa = dmv->cdsItsa;
  bool algumItem = false;
  itsa.DisableControls();
  // Looks for one item not cancelled before touching the component's settings or drawing a numeric
  // code, so a fully cancelled sale leaves no trace in its row.
  for (itsa.First(); !itsa.Eof(); itsa.Next())
    if (Texto(itsa, "ISA_CANCELADO") != "S") algumItem = true;
  itsa.EnableControls();
  if (!algumItem) {
    notas.Clear();
    sale::Mensagem("Cupom sem item a enviar", kNovaOperacao);
    return false;
  }

  ComponenteParaNFCe();
  notas.Clear();
  // A reference into the component's list: it is no longer valid after notas.Clear(), so each
  // Clear below is followed by a return or a throw.
  nfe::TNFe& n = notas.Add()->NFe();

  // The numeric code is drawn once and kept: a rebuilt document keeps its access key. Without it
  // stored, a document sent now could never be found again under its key.
  if (Inteiro(saia, "SDA_CNF") == 0) {
    saia.Edit();
    saia.FieldByName("SDA_CNF").SetAsLargeInt(frame::GerarCodigoNumerico(InteiroDe(Texto(saia, "SDA_NUMERONF"))));
    saia.Post();
    if (saia.ApplyUpdates(0) != 0) {
      // Drops the change that was not saved, so the row does not keep a code the server never
      // stored and a later attempt draws a new one.
      saia.CancelUpdates();
      notas.Clear();
      return false;
    }
    platform::rtl::PassoTeste("nfce-codigo");
  }

  const int numeroLoja = Inteiro(saia, "LOJ_CODIGO");
  data::TClientDataSet& loja = Local(dma->cdsLoja);
  // Leaves the cursor on the sale's store; Ide, Emit and Impostos read that current row, so
  // nothing may move it until the items are done.
  if (!loja.Locate("LOJ_CODIGO", data::Variant(int64_t{numeroLoja}))) {
    // This throw happens outside the try block below, so the document has to be cleared here by
    // hand.
    notas.Clear();
    throw ENFCeVenda("Loja " + std::to_string(numeroLoja) + " da venda não cadastrada");
  }

  try {
    Ide(n, saia, loja, numeroNFCe);
    Emit(n, loja);
    Dest(n, saia);

    // Zeroed here because Impostos only adds to them; after the loop they hold this document's
    // sums alone.
    TotalBaseCalculoNFCe = TotalICMSNFCe = 0;
    Somas s;
    int nItem = 0;
    for (itsa.First(); !itsa.Eof(); itsa.Next()) {
      if (Texto(itsa, "ISA_CANCELADO") == "S") continue;
      nfe::TDetCollectionItem* det = n.Det.New();
      // The number grows only for items that are sent, so the numbering has no gaps: with the
      // second of three items cancelled, the first and third go as 1 and 2.
      Produto(det->Prod, ++nItem, itsa, saia, numeroLoja);
      Impostos(n, det->Imposto, nItem, itsa, loja, numeroLoja, s);
      s.vProd += det->Prod.vProd;
      s.vDesc += det->Prod.vDesc;
      s.vOutro += det->Prod.vOutro;
    }
    Totais(n, saia, s);
    Pagamentos(n, saia, modoEmissao);
    InfAdic(n, saia, s);
  } catch (...) {
    // A document that could not be finished is never left to be signed or sent.
    notas.Clear();
    throw;
  }
  return true;
}

}  // namespace checkout
