/*
 * Turns the sale in hand into the SAT component's CF-e and leaves its XML in mVendaEnviar; nothing
 * is sent here. MontaCFe reloads the sale, finds its store, then fills recipient, items with their
 * taxes, totals, payments and the complementary text. That order matters: the item loop feeds
 * Somas and the shared TotalICMSCFe and TotalBaseCalculoCFe, and the totals and the text read
 * those sums afterwards. A missing store or a tax code outside its table raises ECFeVenda, which
 * ends the build with no XML stored.
 */
#include "checkout/MontaCFe.h"

#include "checkout/AdmSAT.h"
#include "checkout/RegrasFiscais.h"
#include "checkout/TabelasFiscais.h"
#include "edoc/sat/TCFe.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/RegimeTributario.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace data = platform::data;
namespace frame = edoc::frame;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using namespace edoc::sat::cfe;
using foundation::dma;
using rtl::Currency;
using sale::dmv;

namespace {

std::string Texto(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsString(); }
int Inteiro(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsInteger(); }
Currency Dinheiro(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).AsCurrency(); }
bool Nulo(const data::TDataSet& ds, const char* campo) { return ds.FieldByName(campo).IsNull(); }
// Judges by length alone, counted before the mask is removed: 11 characters fit a bare CPF, 14 a
// bare CNPJ or a CPF with its dots and dash. Check digits are not verified.
bool DocumentoCompleto(const std::string& t) { return t.size() == 11 || t.size() == 14; }
std::string SemSimbolos(const data::TDataSet& ds, const char* campo) { return uf::RemoveSimbolos(Texto(ds, campo)); }
// The first text that is not empty.
std::string OuEntao(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

// Opens the table on first use, so callers can locate in it without knowing whether another screen
// opened it.
data::TClientDataSet& Local(data::TClientDataSet& cds) {
  if (!cds.Active()) cds.Open();
  return cds;
}

// "Item 2 (PRODUTO X)", how a failure names the item.
std::string NomeItem(int nItem, const data::TDataSet& itsa) {
  return "Item " + std::to_string(nItem) + " (" + rtl::Trim(Texto(itsa, "PRO_DESCFISCAL")) + ")";
}

// The running sums of one build.
struct Somas {
  TImpostosAproximados aproximados;
  Currency pis, cofins;
};

// Walks a dataset with its controls disabled and its position restored, whatever happens.
class Percurso {
 public:
  explicit Percurso(data::TClientDataSet& ds) : ds_(ds), posicao_(ds.RecNo()) { ds_.DisableControls(); }
  ~Percurso() {
    // An empty dataset gives no position to return to, and a shorter one may no longer hold the
    // old row; in both cases the cursor stays where the walk ended.
    if (posicao_ > 0 && posicao_ <= ds_.RecordCount()) ds_.SetRecNo(posicao_);
    ds_.EnableControls();
  }
  // A copy would enable the controls a second time and move the cursor again.
  Percurso(const Percurso&) = delete;
  Percurso& operator=(const Percurso&) = delete;

 private:
  data::TClientDataSet& ds_;
  int posicao_;
};

// The document typed on the sale wins over the registered one; when neither has a complete length,
// CNPJCPF is not set. The name starts as the registered one and may be replaced below by the name
// typed on the sale.
void Destinatario(TCFe& cfe, const data::TDataSet& saia, const data::TDataSet& loja) {
  TDest& d = cfe.Dest;
  d.xNome = Texto(saia, "CLI_NOME");
  const std::string digitado = Texto(saia, "SDA_CPFCNPJ");
  const std::string cadastrado = Texto(saia, "CLI_CPF_CNPJ");
  if (DocumentoCompleto(digitado))
    d.CNPJCPF = uf::RemoveMascara(digitado);
  else if (DocumentoCompleto(cadastrado))
    d.CNPJCPF = uf::RemoveMascara(cadastrado);

  TEntrega& e = cfe.Entrega;
  const int cliente = Inteiro(saia, "CLI_CODIGO");
  const std::string tipoCadastro = Texto(saia, "CLI_TIPOCAD");
  const bool nomeDigitado = !Nulo(saia, "SDA_NOMECLI");
  const std::string enderecoDigitado = Texto(saia, "SDA_ENDCLI");
  // For a registered customer of type "F", or with no type, each address part falls back on its
  // own: typed street, then the customer's, then the store's. A street from the register can
  // therefore stand beside the store's number. City and state are the store's in every case.
  if (cliente > 1 && (tipoCadastro == "F" || Nulo(saia, "CLI_TIPOCAD"))) {
    if (nomeDigitado) d.xNome = SemSimbolos(saia, "SDA_NOMECLI");
    e.xLgr = uf::RemoveSimbolos(OuEntao(enderecoDigitado, OuEntao(Texto(saia, "CLI_ENDERECO"), Texto(loja, "LOJ_ENDERECO"))));
    e.nro = uf::RemoveSimbolos(OuEntao(Texto(saia, "CLI_NUMERO"), Texto(loja, "LOJ_NUMERO")));
    e.xBairro = uf::RemoveSimbolos(OuEntao(Texto(saia, "CLI_BAIRRO"), Texto(loja, "LOJ_BAIRRO")));
    e.xMun = SemSimbolos(loja, "MUN_NOME");
    e.UF = SemSimbolos(loja, "LOJ_UF");
  } else if (cliente > 1) {
    // Customers of other types use their registered data only; what was typed on the sale and the
    // store's address play no part.
    d.xNome = Texto(saia, "CLI_NOME");
    e.xLgr = SemSimbolos(saia, "CLI_ENDERECO");
    e.nro = SemSimbolos(saia, "CLI_NUMERO");
    e.xCpl = SemSimbolos(saia, "CLI_COMPL_ENDERECO");
    e.xBairro = SemSimbolos(saia, "CLI_BAIRRO");
    e.xMun = SemSimbolos(saia, "MUN_NOME");
    e.UF = SemSimbolos(saia, "CLI_UF");
  } else {
    if (nomeDigitado) d.xNome = SemSimbolos(saia, "SDA_NOMECLI");
    // With customer code 1 or lower, no typed address means no delivery data at all; the name
    // typed on the sale has already been taken by then.
    if (enderecoDigitado.empty()) return;
    e.xLgr = uf::RemoveSimbolos(enderecoDigitado);
    e.nro = uf::RemoveSimbolos(OuEntao(Texto(saia, "CLI_NUMERO"), Texto(loja, "LOJ_NUMERO")));
    e.xBairro = uf::RemoveSimbolos(OuEntao(Texto(saia, "CLI_BAIRRO"), Texto(loja, "LOJ_BAIRRO")));
    e.xMun = SemSimbolos(loja, "MUN_NOME");
    e.UF = cliente == 1 ? Texto(loja, "LOJ_UF") : Texto(saia, "CLI_UF");
  }
}

void ProdutoDoItem(TProd& p, const data::TDataSet& itsa) {
  p.cProd = CodigoProdutoDoItem(itsa);
  p.cEAN = GTINDoProdutoCFe(Texto(itsa, "PRO_CODIGO"), Texto(itsa, "PRO_CODIGOBAR"));
  p.xProd = Texto(itsa, "PRO_DESCFISCAL");
  p.NCM = Texto(itsa, "PRO_NCM");
  p.CFOP = std::to_string(Inteiro(itsa, "NAF_CFOP"));
  p.uCom = Texto(itsa, "PRO_UNIDADE");
  p.qCom = Dinheiro(itsa, "ISA_QTDE");
  p.vUnCom = Dinheiro(itsa, "ISA_PRECO").ToDouble();
  p.vDesc = Dinheiro(itsa, "ISA_DESCONTO");
  p.vRatAcr = Dinheiro(itsa, "ISA_ACRESCIMO");
  if (Inteiro(itsa, "NAF_CFOP") == 5656) {
    TobsFiscoDetCollectionItem& obs = *p.obsFiscoDet.New();
    obs.xCampoDet = "Cod. Produto ANP";
    const std::string anp = Texto(itsa, "ANP_CODIGO");
    // An empty or one-character code, such as "0", is replaced by the nines.
    obs.xTextoDet = anp.size() > 1 ? anp : "999999999";
  }
}

// PIS or COFINS of an item at the store's rate, for the codes 1 to 6; the layout's rate is a
// fraction (1.65 % is sent as 0.0165).
void Contribuicao(Currency& vBC, Currency& aliquota, int codigo, Currency taxa, Currency liquido, Currency& total) {
  // Both fields are zeroed first, so an item that does not qualify, say code 7 or a store rate of
  // 0, goes out with base and rate 0 and adds nothing to the total.
  vBC = aliquota = 0;
  if (taxa <= Currency(0) || codigo < 1 || codigo > 6) return;
  vBC = liquido;
  aliquota = taxa / Currency(100);
  total += ImpostoArredondadoABNT(liquido, taxa);
}

void ImpostosDoItem(TImposto& imp, int nItem, const data::TDataSet& itsa, const data::TDataSet& loja,
                    bool regimeNormal, Somas& s) {
  const Currency liquido = Dinheiro(itsa, "ISA_LIQUIDO");
  const std::string item = NomeItem(nItem, itsa);

  const TImpostosAproximados aproximados = ImpostosAproximados(Texto(loja, "LOJ_UF"), Texto(itsa, "PRO_NCM"), liquido);
  s.aproximados += aproximados;
  imp.vItem12741 = aproximados.Total();

  TICMS& icms = imp.ICMS;
  icms.orig = frame::TdfOrigemMercadoria::oeNacional;
  const int codigo = Inteiro(itsa, "ICM_CODIGO");
  // The regime picks the table: a normal-regime store looks the code up as a two-digit CST (0
  // becomes "00"), the others as a three-digit CSOSN (102 stays "102"). An unknown code stops the
  // whole build, not just this item.
  if (regimeNormal) {
    if (!CodigoParaCSTIcms(uf::InteiroComZeros(codigo, 2), icms.CST))
      throw ECFeVenda(item + ": situação tributária do ICMS " + uf::InteiroComZeros(codigo, 2) + " fora da tabela");
  } else if (!CodigoParaCSOSN(uf::InteiroComZeros(codigo, 3), icms.CSOSN)) {
    throw ECFeVenda(item + ": CSOSN " + uf::InteiroComZeros(codigo, 3) + " fora da tabela");
  }
  // The rate sent follows the tax letter; the value recorded, the item's own percentage.
  const Currency percentual = Dinheiro(itsa, "ISA_PERCICMS");
  icms.pICMS = AliquotaICMSCFe(percentual, Texto(itsa, "ISA_SIT_TRIB"), dma->Loj_CRT);
  icms.vICMS = 0;
  // The test is on the item's own percentage, not on pICMS, which may be 0 here. An item at 0 adds
  // to neither the tax total nor the base total.
  if (percentual > Currency(0)) {
    icms.vICMS = ImpostoArredondadoABNT(liquido, percentual);
    TotalICMSCFe += icms.vICMS;
    TotalBaseCalculoCFe += liquido;
  }

  const int codigoPis = Inteiro(itsa, "PIS_CODIGO");
  if (!CodigoParaCSTPis(uf::InteiroComZeros(codigoPis, 2), imp.PIS.CST))
    throw ECFeVenda(item + ": situação tributária do PIS " + uf::InteiroComZeros(codigoPis, 2) + " fora da tabela");
  const int codigoCofins = Inteiro(itsa, "COF_CODIGO");
  if (!CodigoParaCSTCofins(uf::InteiroComZeros(codigoCofins, 2), imp.COFINS.CST))
    throw ECFeVenda(item + ": situação tributária do COFINS " + uf::InteiroComZeros(codigoCofins, 2) +
                    " fora da tabela");
  Contribuicao(imp.PIS.vBC, imp.PIS.pPIS, codigoPis, Dinheiro(loja, "LOJ_PIS"), liquido, s.pis);
  Contribuicao(imp.COFINS.vBC, imp.COFINS.pCOFINS, codigoCofins, Dinheiro(loja, "LOJ_COFINS"), liquido, s.cofins);
}

// The type matters for class "4" alone: "C" gives a credit card, anything else, an empty type
// included, a debit card. Unlisted classes become mpOutros.
TdfCodigoMP MeioDaClasse(const std::string& classe, const std::string& tipo) {
  using enum TdfCodigoMP;
  if (classe == "1") return mpDinheiro;
  if (classe == "2" || classe == "3") return mpCheque;
  if (classe == "4") return tipo == "C" ? mpCartaodeCredito : mpCartaodeDebito;
  if (classe == "5" || classe == "7") return mpCreditoLoja;
  if (classe == "8") return mpValeAlimentacao;
  if (classe == "9") return mpValeRefeicao;
  return mpOutros;
}

void Pagamentos(TCFe& cfe) {
  data::TClientDataSet& formas = Local(dma->cdsForm);
  data::TClientDataSet& fisa = dmv->cdsFisa;
  Percurso percurso(fisa);
  for (fisa.First(); !fisa.Eof(); fisa.Next()) {
    TMPCollectionItem& mp = *cfe.Pagto.New();
    // Stays as cash, without a card administrator, when the line's payment form is not in the
    // table.
    mp.cMP = TdfCodigoMP::mpDinheiro;
    if (formas.Locate("FPG_CODIGO", data::Variant(int64_t{Inteiro(fisa, "FPG_CODIGO")}))) {
      if (Inteiro(formas, "ADC_CODIGO") > 0) mp.cAdmC = Inteiro(formas, "ADC_CODIGO");
      mp.cMP = MeioDaClasse(Texto(formas, "FPG_CODIGORES"), Texto(formas, "FPG_TIPO"));
    }
    // What the customer handed over: the value applied to the sale and the change.
    mp.vMP = Dinheiro(fisa, "FIN_VALORFPG") + Dinheiro(fisa, "FIN_VALORTROCO").Abs();
  }
}

std::string InformacoesComplementares(const data::TDataSet& saia, const Somas& s) {
  return TextoClienteDaVenda(saia) + "\r Nosso Número: " + Texto(saia, "SDA_NUMERO") +
         TextoImpostosAproximados(s.aproximados);
}

}  // namespace

// Compares digits only and prefers the product code to the bar code. When neither is a valid GTIN
// the result is empty.
std::string GTINDoProdutoCFe(const std::string& proCodigo, const std::string& proCodigoBar) {
  const std::string c = uf::ApenasNumeros(proCodigo);
  if (GTINValido(c)) return c;
  const std::string barra = uf::ApenasNumeros(proCodigoBar);
  return GTINValido(barra) ? barra : "";
}

// The percentage counts only when it is exactly 5.6 (raw 56000 at four decimals), and that test
// comes first, so it holds even for letter "I" or regime "1". Otherwise those letters and that
// regime give 0, and the rest take the rate of their letter, or 0 when the letter has none.
Currency AliquotaICMSCFe(Currency percentual, const std::string& letra, const std::string& regimeLoja) {
  if (percentual == Currency::FromRaw(56000)) return percentual;
  if (letra == "I" || letra == "N" || letra == "S" || rtl::Trim(regimeLoja) == "1") return 0;
  Currency aliquota;
  std::string texto;
  return sale::Tdmv::AliquotaLetra(letra, aliquota, texto) ? aliquota : Currency(0);
}

void MontaCFe(int /*numeroVenda*/, const std::string& /*texto*/) {
  edoc::sat::TVUDaSAT& sat = foundation::fSh->VUDaSAT1;
  TCFe& cfe = sat.CFe();
  // Emptied before anything can fail, so a build that raises does not leave the previous sale's
  // XML behind.
  ControlesSAT.mVendaEnviar->Clear();

  // The rows as written, payment lines included.
  data::TClientDataSet& saia = dmv->cdsSaia;
  uf::AbreCdsParametro(saia, std::to_string(Inteiro(saia, "SDA_NUMERO")), "SDA_NUMERO", "I");
  const int numeroLoja = Inteiro(saia, "LOJ_CODIGO");
  data::TClientDataSet& loja = Local(dma->cdsLoja);
  // The cursor must stay on this row: the recipient and the item taxes read the store's fields
  // from it later.
  if (!loja.Locate("LOJ_CODIGO", data::Variant(int64_t{numeroLoja})))
    throw ECFeVenda("Loja " + std::to_string(numeroLoja) + " da venda não encontrada");

  foundation::TfPrincipal& tela = *foundation::fPrincipal;
  tela.AplicaConfiguracaoSat();
  // Items and payments are added with New, so the build relies on this call to start from an empty
  // document; the fields are filled after it.
  sat.InicializaCFe();
  cfe.IdentarXML = tela.cbxFormatXMLSAT->Checked();
  cfe.TamanhoIdentacao = 3;
  cfe.RetirarAcentos = tela.cbxRemoverAcentos->Checked();
  // The store's regime by the table the NFC-e uses too.
  cfe.Emit.cRegTrib = foundation::RegTribDaLoja(Texto(loja, "LOJ_CRT"));
  const bool regimeNormal = cfe.Emit.cRegTrib == frame::TdfRegTrib::RTRegimeNormal;
  // The till that issues the coupon: the terminal, not the store.
  cfe.ide.numeroCaixa = numeroLoja;
  Destinatario(cfe, saia, loja);

  // These two live outside the function and are added to item by item; without the reset a second
  // build would include the sale before it.
  TotalICMSCFe = TotalBaseCalculoCFe = 0;
  Somas s;
  {
    data::TClientDataSet& itsa = dmv->cdsItsa;
    Percurso percurso(itsa);
    int nItem = 0;
    for (itsa.First(); !itsa.Eof(); itsa.Next()) {
      // Cancelled rows are skipped before the number advances, so the numbering has no gaps: of
      // three rows with the second cancelled, the third goes out as item 2.
      if (Texto(itsa, "ISA_CANCELADO") == "S") continue;
      TDetCollectionItem& det = *cfe.Det.New();
      det.nItem = ++nItem;
      ProdutoDoItem(det.Prod, itsa);
      ImpostosDoItem(det.Imposto, nItem, itsa, loja, regimeNormal, s);
      if (!Nulo(itsa, "ISA_OBS")) det.infAdProd = Texto(itsa, "ISA_OBS");
    }
  }

  TTotal& t = cfe.Total;
  t.DescAcrEntr.vDescSubtot = 0;
  t.DescAcrEntr.vAcresSubtot = Dinheiro(saia, "SDA_ACRESCIMO");
  t.vCFeLei12741 = s.aproximados.Total();
  t.ICMSTot.vICMS = TotalICMSCFe;
  // Product total, discount, surcharge and net come from the sale's row, while the taxes are
  // summed from the items. Nothing here compares the two, so the row must already agree with its
  // items.
  t.ICMSTot.vProd = Dinheiro(saia, "SDA_TOTAL");
  t.ICMSTot.vDesc = Dinheiro(saia, "SDA_DESCONTO");
  t.ICMSTot.vPIS = s.pis;
  t.ICMSTot.vCOFINS = s.cofins;
  t.vCFe = Dinheiro(saia, "SDA_LIQUIDO");

  Pagamentos(cfe);
  cfe.InfAdic.infCpl = InformacoesComplementares(saia, s);

  // Generated last, since the XML has to hold the payments and the complementary text as well.
  ControlesSAT.mVendaEnviar->SetText(cfe.GerarXML(true));
  tela.mLog->AddLine("Venda Gerada");
}

}  // namespace checkout
