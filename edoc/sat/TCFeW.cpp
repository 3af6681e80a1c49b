// The CF-e writer: both forms of the document, element by element.
#include "edoc/sat/TCFeW.h"

#include "edoc/frame/TGerador.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/CFeEscrita.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::sat::cfe {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;
using frame::TGerador;
using frame::Variant;
using enum frame::TdfTipoCampo;

namespace {

constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";

// Text made only of blanks counts as empty, so a field holding just spaces neither opens a group
// nor passes for a filled one.
bool Vazio(std::string_view s) { return rtl::TrimView(s).empty(); }

// Switches the field writer to keep the blank runs and the line breaks (as a character reference
// for CR, the system's line separator) of one field, and back, also when writing fails.
class TextoLivre {
 public:
  // Both options are saved before they are overwritten. The generator is held by reference and
  // must outlive this object, because the destructor writes to it again.
  explicit TextoLivre(TGerador& g)
      : g_(g), retirarEspacos_(g.Opcoes.RetirarEspacos), quebraLinha_(g.Opcoes.QuebraLinha) {
    g_.Opcoes.RetirarEspacos = false;
    g_.Opcoes.QuebraLinha = "&#13;";
  }
  ~TextoLivre() {
    g_.Opcoes.RetirarEspacos = retirarEspacos_;
    g_.Opcoes.QuebraLinha = quebraLinha_;
  }
  // A copy would restore the options a second time when it goes, possibly after other code has
  // changed them, so one object answers for one change.
  TextoLivre(const TextoLivre&) = delete;
  TextoLivre& operator=(const TextoLivre&) = delete;

 private:
  TGerador& g_;
  bool retirarEspacos_;
  std::string quebraLinha_;
};

// What tells PIS from COFINS in their groups: tags, layout identifiers and the few sizes that
// differ.
struct Contribuicao {
  const char* grupo;        // "PIS"
  char letra;               // 'Q' (R for the ST group)
  char letraST;
  const char* aliquota;     // "pPIS"
  const char* valor;        // "vPIS"
  int minValorAliq;         // size of the value in the rate group
  int minQtdeQtde;          // size of qBCProd in the quantity group
  int minQtdeST;            // size of qBCProd and vAliqProd in the ST group
  int minValorST;           // size and occurrence of the value in the ST group
  int occValorST;
};

// The two constants let the same two functions write both contributions. With kPIS the CST is
// identified as Q07 and the ST base as R02; with kCOFINS these become S07 and T02.
constexpr Contribuicao kPIS{"PIS", 'Q', 'R', "pPIS", "vPIS", 1, 1, 5, 3, 1};
constexpr Contribuicao kCOFINS{"COFINS", 'S', 'T', "pCOFINS", "vCOFINS", 3, 5, 4, 1, 0};

// Builds a layout identifier with at least two digits: Id('Q', 7) gives "Q07" and Id('Q', 10)
// gives "Q10".
std::string Id(char letra, int n) {
  std::string r(1, letra);
  if (n < 10) r += '0';
  return r + std::to_string(n);
}

// Callers fill this by position, and the five amounts share one type, so swapping two of them
// still compiles and puts a value under the wrong tag. Keep the member order and the braced lists
// in GerarPIS, GerarPISST, GerarCOFINS and GerarCOFINSST in step.
struct ValoresContribuicao {
  std::string cst;  // the two-digit situation code
  Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// PIS or COFINS: the variant by the situation code, CST 50 to 99 by rate or by quantity.
void EscreverContribuicao(TGerador& g, const Contribuicao& c, const ValoresContribuicao& v, bool completo) {
  // The tag prefix for the outer group and its variants: "PIS" gives "PISAliq", "PISQtde",
  // "PISNT", "PISSN" and "PISOutr".
  const std::string grupo = c.grupo;
  // Each variant starts with the CST, so the three field lambdas share this one. The numbers
  // passed to wCampo are the smallest size, the largest size and the occurrence, where 1 marks a
  // required field and 0 an optional one.
  auto cst = [&] { g.wCampo(tcStr, Id(c.letra, 7), "CST", 2, 2, 1, v.cst, "Situação tributária"); };
  auto porAliquota = [&](int minValor) {
    cst();
    g.wCampo(tcDe2, Id(c.letra, 8), "vBC", 3, 15, 1, v.vBC, "Base de cálculo");
    g.wCampo(tcDe4, Id(c.letra, 9), c.aliquota, 5, 5, 1, v.aliquota, "Alíquota");
    // The amount is left out of the application form, which carries only base and rate. It keeps
    // identifier 10 in the rate and in the quantity variant, so by quantity the identifiers run
    // 11, 12, 10.
    if (completo) g.wCampo(tcDe2, Id(c.letra, 10), c.valor, minValor, 15, 1, v.valor, "Valor");
  };
  auto porQuantidade = [&](int minQtde) {
    cst();
    g.wCampo(tcDe4, Id(c.letra, 11), "qBCProd", minQtde, 16, 1, v.qBCProd, "Quantidade vendida");
    g.wCampo(tcDe4, Id(c.letra, 12), "vAliqProd", 5, 15, 1, v.vAliqProd, "Alíquota em reais");
    if (completo) g.wCampo(tcDe2, Id(c.letra, 10), c.valor, 3, 15, 1, v.valor, "Valor");
  };

  // A name opens a group and the same name with a leading slash closes it. The variant opened in
  // the switch must be closed within its own case, before the outer group is closed at the end.
  g.wGrupo(grupo, Id(c.letra, 1));
  // The code is compared as a number, so "01" matches case 1. Text that is no number becomes 0 and
  // falls to the default, the Outr group, like every other code without a case of its own.
  switch (rtl::StrToIntDef(v.cst, 0)) {
    case 1:
    case 2:
    case 5:
      g.wGrupo(grupo + "Aliq", Id(c.letra, 2));
      porAliquota(c.minValorAliq);
      g.wGrupo("/" + grupo + "Aliq");
      break;
    case 3:
      g.wGrupo(grupo + "Qtde", Id(c.letra, 3));
      porQuantidade(c.minQtdeQtde);
      g.wGrupo("/" + grupo + "Qtde");
      break;
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
      // These codes carry no amounts: the group holds the CST alone, and any base, rate or value
      // in the model is not written. Code 49 below works the same way in its SN group.
      g.wGrupo(grupo + "NT", Id(c.letra, 4));
      cst();
      g.wGrupo("/" + grupo + "NT");
      break;
    case 49:
      g.wGrupo(grupo + "SN", Id(c.letra, 5));
      cst();
      g.wGrupo("/" + grupo + "SN");
      break;
    default: {
      const std::string outr = grupo + "Outr";
      g.wGrupo(outr, Id(c.letra, 6));
      const Currency zero;
      // Base and rate exclude quantity and unit rate. Filling both sides only raises an alert;
      // writing goes on, and the test below then picks the quantity side. With vBC 100.00 and
      // qBCProd 2, the alert is raised, qBCProd is written and vBC is not.
      if (v.aliquota + v.vBC > zero && v.vAliqProd + v.qBCProd > zero)
        g.wAlerta(Id(c.letra, 6), outr, "Grupo " + outr,
                  "As TAG <vBC> e <" + std::string(c.aliquota) +
                      "> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
      // Quantity decides. When quantity and unit rate add up to nothing the rate fields are
      // written, even if they are zero too, so the group has its fields in either case.
      if (v.vAliqProd + v.qBCProd <= zero)
        porAliquota(3);
      else
        porQuantidade(5);
      g.wGrupo("/" + outr);
    }
  }
  g.wGrupo("/" + grupo);
}

// PIS-ST or COFINS-ST, written only when one of its values is above zero.
void EscreverContribuicaoST(TGerador& g, const Contribuicao& c, const ValoresContribuicao& v, bool completo) {
  const Currency zero;
  // An item without substitution gets no ST group at all, unlike the plain contribution, whose
  // group is always written. A single value above zero is enough to open it.
  if (!(v.vBC > zero || v.aliquota > zero || v.qBCProd > zero || v.vAliqProd > zero || v.valor > zero)) return;
  const std::string grupo = std::string(c.grupo) + "ST";
  g.wGrupo(grupo, Id(c.letraST, 1));
  // The same choice as in the Outr group, with quantity taking precedence, but no alert is raised
  // when both sides are filled. There is no CST here, and the fields are optional.
  if (v.vAliqProd + v.qBCProd <= zero) {
    g.wCampo(tcDe2, Id(c.letraST, 2), "vBC", 3, 15, 0, v.vBC, "Base de cálculo");
    g.wCampo(tcDe4, Id(c.letraST, 3), c.aliquota, 5, 5, 0, v.aliquota, "Alíquota");
  } else {
    g.wCampo(tcDe4, Id(c.letraST, 4), "qBCProd", c.minQtdeST, 16, 0, v.qBCProd, "Quantidade vendida");
    g.wCampo(tcDe4, Id(c.letraST, 5), "vAliqProd", c.minQtdeST, 15, 0, v.vAliqProd, "Alíquota em reais");
  }
  // For PIS the amount is required with a smallest size of 3; for COFINS it is optional with a
  // smallest size of 1. Both figures come from the constants above.
  if (completo) g.wCampo(tcDe2, Id(c.letraST, 6), c.valor, c.minValorST, 15, c.occValorST, v.valor, "Valor");
  g.wGrupo("/" + grupo);
}

}  // namespace

// The writer keeps a reference to the model and owns only its generator, so the model must outlive
// the writer.
TCFeW::TCFeW(TCFe& AOwner) : cfe_(AOwner), gerador_(std::make_unique<TGerador>()) {
  gerador_->IgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

TCFeW::~TCFeW() = default;

// The prefix and any punctuation of the ID are dropped. While the ID is empty the name is just
// "-cfe.xml", so documents without an ID would share one file name.
std::string TCFeW::ObterNomeArquivo() const { return frame::ApenasDigitos(cfe_.infCFe.ID) + "-cfe.xml"; }

bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
  // Stored before anything is written, because the group methods take no parameter for the form
  // and read this member instead.
  ApenasTagsAplicacao_ = ApenasTagsAplicacao;
  const bool completo = !ApenasTagsAplicacao;
  TGerador& g = *gerador_;
  // The generator is reused between calls, so text, alerts, tag level and indentation start
  // afresh. Alerts left from an earlier call would also turn the result of this one to false.
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  g.LayoutArquivoTXT.clear();
  g.ListaDeAlertas.clear();
  g.TagNivel.clear();
  g.Opcoes.NivelIdentacao = 0;

  const std::size_t inicio = escrita::AbrirDocumento(g, cfe_);
  g.wGrupo("CFe");
  std::string infCFe = "infCFe";
  // The attributes are joined into the tag text in a fixed order. The application form carries
  // versaoDadosEnt alone; versao, versaoSB and Id belong to the complete form. An empty ID is
  // written as Id="" without the "CFe" prefix.
  if (completo) infCFe += " versao=\"" + escrita::VersaoXML(cfe_.infCFe.versao) + "\"";
  infCFe += " versaoDadosEnt=\"" + escrita::VersaoXML(cfe_.infCFe.versaoDadosEnt) + "\"";
  if (completo) {
    infCFe += " versaoSB=\"" + frame::NumeroComZeros(cfe_.infCFe.versaoSB, 6) + "\"";
    infCFe += " Id=\"" + (cfe_.infCFe.ID.empty() ? std::string() : "CFe" + escrita::AtributoXML(cfe_.infCFe.ID)) + "\"";
  }
  g.wGrupo(infCFe, "A01");
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarEntrega();
  GerarDet();
  GerarTotal();
  GerarPgto();
  GerarInfAdic();
  // From data layout 8 on, the observations for the tax authority stand directly under infCFe and
  // come from the model's own list. Up to layout 7, GerarInfAdic writes the list held in InfAdic
  // instead, so one document never carries both.
  if (completo && cfe_.infCFe.versaoDadosEnt >= VersaoCFe(8))
    escrita::EscreverObsFisco(g, cfe_.obsFisco, "ZA01", "ZA02", "ZA03");
  g.wGrupo("/infCFe");
  // The application form is what the device signs: it never carries a signature.
  escrita::FecharComAssinatura(g, cfe_, cfe_.signature, cfe_.infCFe.ID,
                               completo && escrita::GerarAssinatura(opcoes_.GerarTagAssinatura, cfe_.signature),
                               "CFe", inicio);
  // Alerts do not stop the writing: on false the text has still been generated, and ListaDeAlertas
  // tells what was objected to.
  return g.ListaDeAlertas.empty();
}

void TCFeW::GerarIde() {
  TGerador& g = *gerador_;
  const Tide& ide = cfe_.ide;
  const bool completo = !ApenasTagsAplicacao_;
  g.wGrupo("ide", "B01");
  // Number, series, date, check digit and environment appear only in the complete form. The
  // application form has just the software house's CNPJ, signAC and the till number.
  if (completo) {
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código da UF");
    // The field is written first and checked afterwards, so an unknown code stays in the text and
    // is reported by the alert.
    if (!frame::ValidarCodigoUF(ide.cUF)) g.wAlerta("B02", "cUF", "Código da UF", kConteudoInvalido);
    g.wCampo(tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Código numérico");
    g.wCampo(tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
    g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Número de série do SAT");
    g.wCampo(tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do cupom");
    g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 0, Variant::Data(ide.dEmi()), "Data de emissão");
    g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, Variant::Data(ide.hEmi()), "Hora de emissão");
    g.wCampo(tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Dígito verificador");
    g.wCampo(tcStr, "B10", "tpAmb", 1, 1, 0, frame::TipoAmbienteToStr(ide.tpAmb), "Ambiente");
  }
  g.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
  g.wCampo(tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo");
  if (completo)
    g.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE, "Assinatura do QR Code");
  g.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
  g.wGrupo("/ide");
}

void TCFeW::GerarEmit() {
  TGerador& g = *gerador_;
  const TEmit& e = cfe_.Emit;
  const bool completo = !ApenasTagsAplicacao_;
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
  if (completo) {
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 0, e.xNome, "Razão social");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
    escrita::EscreverEnderEmit(g, e.EnderEmit, opcoes_.AjustarTagNro, 0);
  }
  g.wCampo(tcStrOrig, "C12", "IE", 2, 14, 1, escrita::IEComBrancos(e.IE), "Inscrição estadual");
  // Whether IM is filled decides about two fields: IM itself and, for a document that was not read
  // with it, cRegTribISSQN below.
  const bool temIM = !Vazio(e.IM);
  if (temIM) g.wCampo(tcStr, "C13", "IM", 1, 15, 1, e.IM, "Inscrição municipal");
  if (completo)
    g.wCampo(tcInt, "C14", "cRegTrib", 1, 1, 1, rtl::StrToIntDef(frame::RegTribToStr(e.cRegTrib), 0),
             "Regime tributário");
  // A read document keeps the regime it had, with or without IM.
  if ((temIM || g.Lido("cRegTribISSQN")) && e.cRegTribISSQN != TdfRegTribISSQN::RTISSNenhum)
    g.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, 1, rtl::StrToIntDef(frame::RegTribISSQNToStr(e.cRegTribISSQN), 0),
             "Regime especial de tributação do ISSQN");
  g.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, 1, frame::IndRatISSQNToStr(e.indRatISSQN), "Rateio do desconto");
  g.wGrupo("/emit");
}

void TCFeW::GerarDest() {
  TGerador& g = *gerador_;
  // The group is written even when the buyer is not identified; GerarEntrega, by contrast, leaves
  // its group out when it has nothing to say.
  g.wGrupo("dest", "E01");
  g.wCampoCNPJCPF("E02", "E03", cfe_.Dest.CNPJCPF, false, true);
  g.wCampo(tcStr, "E04", "xNome", 1, 60, 0, cfe_.Dest.xNome, "Nome do destinatário");
  g.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
  TGerador& g = *gerador_;
  const TEntrega& e = cfe_.Entrega;
  // One filled field is enough for the whole group. The required ones are then passed on even if
  // blank: with only UF filled, xLgr, nro, xBairro and xMun still go to the field writer as
  // required.
  if (Vazio(e.xLgr) && Vazio(e.nro) && Vazio(e.xCpl) && Vazio(e.xBairro) && Vazio(e.xMun) && Vazio(e.UF)) return;
  g.wGrupo("entrega", "G01");
  g.wCampo(tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
  g.wCampo(tcStr, "G03", "nro", 1, 60, 1, frame::AjustarNumeroEndereco(opcoes_.AjustarTagNro, e.nro), "Número");
  g.wCampo(tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
  g.wCampo(tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
  g.wCampo(tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Município");
  g.wCampo(tcStr, "G07", "UF", 2, 2, 1, e.UF, "UF");
  if (!frame::ValidarUF(e.UF)) g.wAlerta("G07", "UF", "UF", kConteudoInvalido);
  g.wGrupo("/entrega");
}

void TCFeW::GerarDet() {
  TGerador& g = *gerador_;
  // The items are taken by non-const reference because the loop changes the model: indRegra is set
  // on each one.
  for (TDetCollectionItem& det : cfe_.Det) {
    g.wGrupo("det nItem=\"" + std::to_string(det.nItem) + "\"", "H01");
    // Must come before GerarProd, which writes indRegra. Fuel is truncated and everything else
    // rounded, so a rule set by the caller or read from a file is replaced here.
    det.Prod.indRegra = det.Prod.EhCombustivel ? TdfindRegra::irTruncamento : TdfindRegra::irArredondamento;
    GerarProd(det);
    GerarImposto(det);
    g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do produto");
    g.wGrupo("/det");
  }
  // All items are written whatever their number; item 501 brings a single alert after the loop,
  // not a cut.
  if (cfe_.Det.Count() > 500)
    g.wAlerta("H02", "nItem", "Item", "Número de ocorrências maior que o máximo permitido - Máximo 500");
}

void TCFeW::GerarProd(TDetCollectionItem& det) {
  TGerador& g = *gerador_;
  const TProd& p = det.Prod;
  const bool completo = !ApenasTagsAplicacao_;
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto");
  g.wCampo(tcStr, "I03", "cEAN", 8, 14, 0, p.cEAN, "GTIN");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do produto");
  g.wCampo(tcStr, "I05", "NCM", 2, 8, 0, p.NCM, "NCM");
  // CEST is written only from data layout 8 on; for an older layout a filled CEST stays in the
  // model and is not written.
  if (cfe_.infCFe.versaoDadosEnt >= VersaoCFe(8)) g.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "CEST");
  // Only the digits go out, so a CFOP kept as "5.102" is written as "5102".
  g.wCampo(tcEsp, "I06", "CFOP", 4, 4, 1, frame::ApenasDigitos(p.CFOP), "CFOP");
  g.wCampo(tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade comercial");
  g.wCampo(tcDe4, "I08", "qCom", 5, 15, 1, p.qCom, "Quantidade comercial");
  // Fuel prices keep three decimals, other prices two. The choice hangs on the same flag that
  // selects truncation in GerarDet.
  g.wCampo(p.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom, "Valor unitário");
  if (completo) g.wCampo(tcDe2, "I10", "vProd", 3, 15, 1, p.vProd, "Valor bruto");
  g.wCampo(tcStr, "I11", "indRegra", 1, 1, 1, frame::IndRegraToStr(p.indRegra), "Regra de cálculo");
  g.wCampo(tcDe2, "I12", "vDesc", 3, 15, 0, p.vDesc, "Desconto");
  g.wCampo(tcDe2, "I13", "vOutro", 3, 15, 0, p.vOutro, "Outras despesas");
  if (completo) {
    g.wCampo(tcDe2, "I14", "vItem", 3, 15, 1, p.vItem, "Valor líquido do item");
    g.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, 0, p.vRatDesc, "Rateio do desconto");
    g.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, 0, p.vRatAcr, "Rateio do acréscimo");
  }
  // Written in both forms and whatever the layout version. The field name is an attribute inside
  // hand-built tag text, hence the call to AtributoXML.
  for (const TobsFiscoDetCollectionItem& obs : p.obsFiscoDet) {
    g.wGrupo("obsFiscoDet xCampoDet=\"" + escrita::AtributoXML(obs.xCampoDet) + "\"", "I18");
    g.wCampo(tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Conteúdo do campo");
    g.wGrupo("/obsFiscoDet");
  }
  g.wGrupo("/prod");
}

void TCFeW::GerarImposto(const TDetCollectionItem& det) {
  TGerador& g = *gerador_;
  const TImposto& i = det.Imposto;
  g.wGrupo("imposto", "M01");
  g.wCampo(tcDe2, "M02", "vItem12741", 3, 15, 0, i.vItem12741, "Tributos aproximados do item");
  // An item is taxed either as goods or as a service, and cNatOp decides: 0 leads to the ICMS
  // group, 1 or more to ISSQN. PIS and COFINS follow in both cases.
  if (i.ISSQN.cNatOp <= 0)
    GerarICMS(i);
  else
    GerarISSQN(i.ISSQN);
  GerarPIS(i.PIS);
  GerarPISST(i.PISST);
  GerarCOFINS(i.COFINS);
  GerarCOFINSST(i.COFINSST);
  g.wGrupo("/imposto");
}

void TCFeW::GerarICMS(const TImposto& imposto) {
  TGerador& g = *gerador_;
  const TICMS& icms = imposto.ICMS;
  const bool completo = !ApenasTagsAplicacao_;
  using enum frame::TdfCSTIcms;
  using enum frame::TdfCSOSNIcms;

  // Stays empty for a code that none of the lists below names; the ICMS group is then written with
  // nothing inside.
  std::string variante;
  bool comAliquota = false;
  // The item's own group: a CSOSN makes it a Simples Nacional item, whatever the issuer's regime.
  const bool simples = icms.CSOSN != csosnVazio;
  if (!simples) {
    if (icms.CST == cst00 || icms.CST == cst20 || icms.CST == cst90) {
      // CST 00, 20 and 90 share this group, the one with a rate. Codes 40, 41, 50 and 60 share
      // ICMS40, which holds only origin and CST. For Simples items, ICMSSN900 and ICMSSN102 split
      // the same way.
      variante = "ICMS00";
      comAliquota = true;
    } else if (icms.CST == cst40 || icms.CST == cst41 || icms.CST == cst50 || icms.CST == cst60) {
      variante = "ICMS40";
    }
  } else if (icms.CSOSN == csosn102 || icms.CSOSN == csosn300 || icms.CSOSN == csosn400 || icms.CSOSN == csosn500) {
    variante = "ICMSSN102";
  } else if (icms.CSOSN == csosn900) {
    variante = "ICMSSN900";
    comAliquota = true;
  }

  g.wGrupo("ICMS", "N01");
  if (!variante.empty()) {
    g.wGrupo(variante);
    g.wCampo(tcStr, "N06", "Orig", 1, 1, 1, frame::OrigemMercadoriaToStr(icms.orig), "Origem da mercadoria");
    if (simples)
      g.wCampo(tcStr, "N10", "CSOSN", 3, 3, 1, frame::CSOSNIcmsToStr(icms.CSOSN), "CSOSN");
    else
      g.wCampo(tcStr, "N07", "CST", 2, 2, 1, frame::CSTIcmsToStr(icms.CST), "Situação tributária");
    if (comAliquota) {
      g.wCampo(tcDe2, "N08", "pICMS", 3, 5, 1, icms.pICMS, "Alíquota");
      // The application form gives the rate only; the ICMS amount belongs to the complete form.
      if (completo) g.wCampo(tcDe2, "N09", "vICMS", 3, 15, 1, icms.vICMS, "Valor do ICMS");
    }
    g.wGrupo("/" + variante);
  }
  g.wGrupo("/ICMS");
}

void TCFeW::GerarPIS(const TPIS& pis) {
  EscreverContribuicao(*gerador_, kPIS,
                       {frame::CstPisToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd},
                       !ApenasTagsAplicacao_);
}

void TCFeW::GerarPISST(const TPISST& pisst) {
  // The first value is empty because the ST groups have no CST.
  EscreverContribuicaoST(*gerador_, kPIS, {"", pisst.vBc, pisst.pPis, pisst.vPIS, pisst.qBCProd, pisst.vAliqProd},
                         !ApenasTagsAplicacao_);
}

void TCFeW::GerarCOFINS(const TCOFINS& cofins) {
  EscreverContribuicao(*gerador_, kCOFINS,
                       {frame::CstCofinsToStr(cofins.CST), cofins.vBC, cofins.pCOFINS, cofins.vCOFINS,
                        cofins.qBCProd, cofins.vAliqProd},
                       !ApenasTagsAplicacao_);
}

void TCFeW::GerarCOFINSST(const TCOFINSST& cofinsst) {
  EscreverContribuicaoST(*gerador_, kCOFINS,
                         {"", cofinsst.vBC, cofinsst.pCOFINS, cofinsst.vCOFINS, cofinsst.qBCProd, cofinsst.vAliqProd},
                         !ApenasTagsAplicacao_);
}

void TCFeW::GerarISSQN(const TISSQN& s) {
  TGerador& g = *gerador_;
  const bool completo = !ApenasTagsAplicacao_;
  const Currency zero;
  // Without a value above zero nothing is written, not even cNatOp or the municipality.
  if (!(s.vDeducISSQN > zero || s.vBC > zero || s.vAliq > zero || s.vISSQN > zero)) return;
  g.wGrupo("ISSQN", "U01");
  g.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, 1, s.vDeducISSQN, "Dedução");
  // Base and ISSQN amount are kept for the complete form; the application form states the
  // deduction and the rate.
  if (completo) g.wCampo(tcDe2, "U03", "vBC", 3, 15, 1, s.vBC, "Base de cálculo");
  g.wCampo(tcDe2, "U04", "vAliq", 5, 5, 1, s.vAliq, "Alíquota");
  if (completo) g.wCampo(tcDe2, "U05", "vISSQN", 3, 15, 1, s.vISSQN, "Valor do ISSQN");
  g.wCampo(tcInt, "U06", "cMunFG", 7, 7, 0, s.cMunFG, "Município do fato gerador");
  if (!frame::ValidarMunicipio(s.cMunFG)) g.wAlerta("U06", "cMunFG", "Município do fato gerador", kConteudoInvalido);
  g.wCampo(tcStr, "U07", "cListServ", 5, 5, 0, s.cListServ, "Item da lista de serviços");
  // The code as the list holds it: "01.01" is item 101.
  if (opcoes_.ValidarListaServicos && !Vazio(s.cListServ) &&
      !frame::ValidarListaServico(rtl::StrToIntDef(frame::ApenasDigitos(s.cListServ), 0)))
    g.wAlerta("U07", "cListServ", "Item da lista de serviços", kConteudoInvalido);
  g.wCampo(tcStr, "U08", "cServTribMun", 20, 20, 0, s.cServTribMun, "Código de tributação do município");
  g.wCampo(tcInt, "U09", "cNatOp", 2, 2, 1, s.cNatOp, "Natureza da operação");
  g.wCampo(tcStr, "U10", "indIncFisc", 1, 1, 1, frame::IndIncentivoToStr(s.indIncFisc), "Incentivo fiscal");
  g.wGrupo("/ISSQN");
}

void TCFeW::GerarTotal() {
  TGerador& g = *gerador_;
  const TTotal& t = cfe_.Total;
  const bool completo = !ApenasTagsAplicacao_;
  const Currency zero;
  g.wGrupo("total", "W01");
  const TICMSTot& i = t.ICMSTot;
  // Only the complete form has these totals, and only if one of them is above zero. Once the group
  // is open all eight are written as required fields, zeros included. ISSQNtot below follows the
  // same rule with its six.
  if (completo && (i.vICMS > zero || i.vProd > zero || i.vDesc > zero || i.vPIS > zero || i.vCOFINS > zero ||
                   i.vPISST > zero || i.vCOFINSST > zero || i.vOutro > zero)) {
    g.wGrupo("ICMSTot", "W02");
    g.wCampo(tcDe2, "W03", "vICMS", 3, 15, 1, i.vICMS, "Total do ICMS");
    g.wCampo(tcDe2, "W04", "vProd", 3, 15, 1, i.vProd, "Total dos produtos");
    g.wCampo(tcDe2, "W05", "vDesc", 3, 15, 1, i.vDesc, "Total dos descontos");
    g.wCampo(tcDe2, "W06", "vPIS", 3, 15, 1, i.vPIS, "Total do PIS");
    g.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, 1, i.vCOFINS, "Total da COFINS");
    g.wCampo(tcDe2, "W08", "vPISST", 3, 15, 1, i.vPISST, "Total do PIS-ST");
    g.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, 1, i.vCOFINSST, "Total da COFINS-ST");
    g.wCampo(tcDe2, "W10", "vOutro", 3, 15, 1, i.vOutro, "Outras despesas");
    g.wGrupo("/ICMSTot");
  }
  if (completo) g.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, t.vCFe, "Total do cupom");
  const TISSQNtot& s = t.ISSQNtot;
  if (completo && (s.vBC > zero || s.vISS > zero || s.vPIS > zero || s.vCOFINS > zero || s.vPISST > zero ||
                   s.vCOFINSST > zero)) {
    g.wGrupo("ISSQNtot", "W12");
    g.wCampo(tcDe2, "W13", "vBC", 3, 15, 1, s.vBC, "Base de cálculo do ISSQN");
    g.wCampo(tcDe2, "W14", "vISS", 3, 15, 1, s.vISS, "Total do ISSQN");
    g.wCampo(tcDe2, "W15", "vPIS", 3, 15, 1, s.vPIS, "PIS dos serviços");
    g.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, 1, s.vCOFINS, "COFINS dos serviços");
    g.wCampo(tcDe2, "W17", "vPISST", 3, 15, 1, s.vPISST, "PIS-ST dos serviços");
    g.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, 1, s.vCOFINSST, "COFINS-ST dos serviços");
    g.wGrupo("/ISSQNtot");
  }
  const TDescAcrEntr& d = t.DescAcrEntr;
  // The one group of totals the application form can carry: discount or surcharge on the whole
  // sale. Either opens it, and both fields are optional, as a sale usually has just one.
  if (d.vDescSubtot > zero || d.vAcresSubtot > zero) {
    g.wGrupo("DescAcrEntr", "W19");
    g.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, 0, d.vDescSubtot, "Desconto sobre o subtotal");
    g.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, 0, d.vAcresSubtot, "Acréscimo sobre o subtotal");
    g.wGrupo("/DescAcrEntr");
  }
  g.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, 1, t.vCFeLei12741, "Tributos aproximados do cupom");
  g.wGrupo("/total");
}

void TCFeW::GerarPgto() {
  TGerador& g = *gerador_;
  g.wGrupo("pgto", "WA01");
  // Raised before the loop, which still writes every payment; 11 payments give one alert and 11 MP
  // groups.
  if (cfe_.Pagto.Count() > 10)
    g.wAlerta("WA02", "MP", "Meio de pagamento", "Número de ocorrências maior que o máximo permitido - Máximo 10");
  for (const TMPCollectionItem& mp : cfe_.Pagto) {
    g.wGrupo("MP", "WA02");
    g.wCampo(tcStr, "WA03", "cMP", 2, 2, 0, frame::CodigoMPToStr(mp.cMP), "Código do meio de pagamento");
    g.wCampo(tcDe2, "WA04", "vMP", 3, 15, 1, mp.vMP, "Valor do meio de pagamento");
    g.wCampo(tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora do cartão");
    g.wGrupo("/MP");
  }
  // The change is left out of the application form, which lists only the payments.
  if (!ApenasTagsAplicacao_) g.wCampo(tcDe2, "WA06", "vTroco", 3, 15, 1, cfe_.Pagto.vTroco, "Troco");
  g.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
  TGerador& g = *gerador_;
  const TInfAdic& a = cfe_.InfAdic;
  // Observations alone are enough to open the group, even with infCpl blank and in a form or
  // layout where they are not written here.
  if (Vazio(a.infCpl) && a.obsFisco.Count() == 0) return;
  g.wGrupo("infAdic", "Z01");
  {
    // The inner block limits the changed options to infCpl. They are back to their former values
    // before the observations are written, which therefore get the usual treatment of blanks and
    // line breaks.
    TextoLivre livre(g);
    g.wCampo(tcStr, "Z02", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares");
  }
  // The counterpart of the layout 8 test in GerarXml. The two limits must move together, or
  // observations would be written twice or not at all.
  if (!ApenasTagsAplicacao_ && cfe_.infCFe.versaoDadosEnt <= VersaoCFe(7))
    escrita::EscreverObsFisco(g, a.obsFisco, "Z03", "Z04", "Z05");
  g.wGrupo("/infAdic");
}

}  // namespace edoc::sat::cfe
