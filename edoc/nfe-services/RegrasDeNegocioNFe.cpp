/*
 * Judges a NotaFiscal locally against the tax authority's rejection rules and returns the failures
 * as text, one message a line. The rules sit in tables of code, predicate and message; Aplicar
 * runs a table over a context struct and appends the message of each rule that fails.
 * FalhasDasRegrasDeNegocio drives the pass: document rules, model rules, download permissions,
 * items, totals, payments. The item pass also fills Somas, which the totals rules then compare
 * with the declared totals, so it has to come first. The two ValidarRegrasdeNegocios methods at
 * the end supply the clock and settings and keep the text, where an empty text means accepted.
 */
#include "edoc/nfe-services/RegrasDeNegocioNFe.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/NotasFiscais.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {
namespace {

namespace rtl = platform::rtl;
using frame::TdfTipoEmissao;
using nfe::Currency;
using nfe::TDateTime;
using nfe::TNFe;

// Ends each message, the header line of a refused document and each document's block in the list's
// report.
constexpr const char* kQuebra = "\r\n";
// TDateTime counts days, so one second is 1/86400; the rules write their tolerances as multiples
// of it, while a plain 30 means thirty days.
constexpr TDateTime kSegundo = 1.0 / 86400;

// What every document rule reads: the document, the settings and the receipt time R.
struct Documento {
  // Both are references, so the document and the settings must outlive the pass. Nothing here
  // changes them.
  const TNFe& n;
  const TConfiguracoesNFe& conf;
  // The clock's time plus the 300 seconds that FalhasDasRegrasDeNegocio adds, not the clock's time
  // itself. Every age or "in the future" test below is measured from this later moment.
  TDateTime R;
  // The state in the issuer's address and, below it, the number UFToCodigoUF gives for it. Both
  // are worked out once here because many rules compare with them.
  std::string ufEmit;
  int cUFEmit;

  // The layout version decides which tables apply: 4 and above brings the GTIN, lot, fuel and
  // invoice rules and other payment rules.
  double Versao() const { return n.infNFe.Versao(); }
  bool Layout4() const { return Versao() >= 4; }
  TdfTipoEmissao tpEmis() const { return n.Ide.tpEmis; }
};

// One rule of a table: its code, when it fails, and its message.
template <class C>
struct Regra {
  // Not used while checking; Codigos collects it. The number a user reads is written again inside
  // the message, so both have to be changed together.
  int codigo;
  // A plain function pointer: the lambdas in the tables cannot capture, so whatever a rule needs
  // must be reachable from its context struct. It returns true when the rule is broken, not when
  // it is met.
  bool (*falha)(const C&);
  const char* mensagem;
};

// Runs the whole table without stopping at a failure, so one pass reports everything and the
// table's order is the order of the messages. No predicate may therefore count on an earlier rule
// having passed. The sufixo closes the item messages, which end in an open bracket: "[nItem: "
// with "3]" becomes "[nItem: 3]".
template <class C, std::size_t N>
void Aplicar(const Regra<C> (&regras)[N], const C& c, std::string& e, std::string_view sufixo = {}) {
  for (const Regra<C>& r : regras) {
    if (!r.falha(c)) continue;
    e += r.mensagem;
    e += sufixo;
    e += kQuebra;
  }
}

// Reads the codes without calling a predicate, so it needs no document.
template <class C, std::size_t N>
void Codigos(const Regra<C> (&regras)[N], std::vector<int>& codigos) {
  for (const Regra<C>& r : regras) codigos.push_back(r.codigo);
}

// A field of blanks alone counts as not filled in.
bool Vazio(std::string_view s) { return rtl::Trim(s).empty(); }
// Drops punctuation, so that a formatted and an unformatted document number have the same length
// and compare equal.
std::string Digitos(std::string_view s) { return frame::ApenasDigitos(rtl::Trim(s)); }
// The first two digits of a code written in decimal (the state part of a municipality code).
int DoisPrimeiros(int codigo) {
  // to_string gives at least one digit, so stoi always has something to read: 3550308 gives 35,
  // and an unset code of 0 gives 0, which then simply fails to match a state.
  const std::string s = std::to_string(codigo);
  return std::stoi(s.substr(0, 2));
}
bool UmaDe(TdfTipoEmissao t, std::initializer_list<TdfTipoEmissao> lista) {
  for (TdfTipoEmissao x : lista)
    if (t == x) return true;
  return false;
}
// Zero and negative amounts both count as "not given".
bool Positivo(Currency v) { return v > Currency(); }

// States that refuse an NFC-e issued off line, and those that refuse home delivery (none).
constexpr std::string_view kUFsSemContingenciaOffLine[] = {"SP"};
// Adding a state's two letters to this list is enough to make rule 785 refuse home delivery there;
// Listada takes the length from the array's type.
constexpr std::string_view kUFsSemEntregaDomicilio[] = {"XX"};
template <std::size_t N>
bool Listada(const std::string_view (&lista)[N], std::string_view uf) {
  for (std::string_view x : lista)
    if (x == uf) return true;
  return false;
}

// The checks of a place (pickup or delivery) in the order 513/276/277 and 515/278/279.
bool ExteriorSemCodigo(const nfe::TLocal& l) { return l.UF == "EX" && l.cMun != 9999999; }
// Works only on a place that has a municipality name, so a document without a separate pickup or
// delivery place passes. The code 9999999 of a place abroad is left to ExteriorSemCodigo.
bool MunicipioInvalido(const nfe::TLocal& l) {
  return l.UF != "EX" && !l.xMun.empty() && !frame::ValidarMunicipio(l.cMun);
}
// The first two digits of a municipality code are its state's number: 3550308 begins with 35 and
// so belongs to SP. A place without a state or without a code is skipped, since there would be
// nothing to compare.
bool MunicipioForaDaUF(const nfe::TLocal& l) {
  return !l.UF.empty() && l.UF != "EX" && l.cMun > 0 && DoisPrimeiros(l.cMun) != frame::UFToCodigoUF(l.UF);
}

// Any one of the three fields is enough to say that a vehicle was given. Rule 756 uses it for the
// NFC-e and rule 868 for interstate operations.
bool TemVeiculo(const nfe::TTransp& t) {
  return !Vazio(t.veicTransp.placa) || !Vazio(t.veicTransp.UF) || !Vazio(t.veicTransp.RNTC);
}

using nfe::TdfConsumidorFinal;
using nfe::TdfDestinoOperacao;
using nfe::TdfFinalidadeNFe;
using nfe::TdfindIEDest;
using nfe::TdfPresencaComprador;
using nfe::TdfProcessoEmissao;
using nfe::TdfTipoImpressao;
using nfe::TdfTipoNFe;
using nfe::TdfModalidadeFrete;
using D = Documento;

// Applied to every document, whatever its model. Several rules can report the same mistake from
// different sides: a municipality code of 0, for instance, fails both the check of the code and
// the comparison with the state.
const Regra<D> kRegrasDoDocumento[] = {
    {701, [](const D& d) { return d.Versao() < 3.1; }, "701-Rejeição: Versão inválida"},
    {502, [](const D& d) { return !ConferirChaveComDados(d.n); },
     "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
    {897, [](const D& d) { return !frame::CodigoNumericoValido(d.n.Ide.cNF, d.n.Ide.nNF); },
     "897-Rejeição: Código numérico em formato inválido "},
    {226, [](const D& d) { return DoisPrimeiros(d.n.Emit.EnderEmit.cMun) != d.conf.WebServices().UFCodigo(); },
     "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {703, [](const D& d) { return d.n.Ide.dEmi > d.R; },
     "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
    {228, [](const D& d) { return d.R - d.n.Ide.dEmi > 30; }, "228-Rejeição: Data de Emissão muito atrasada"},
    {253, [](const D& d) { return !frame::ValidarChave(d.n.infNFe.ID); },
     "253-Rejeição: Digito Verificador da chave de acesso composta inválida"},
    {270, [](const D& d) { return !frame::ValidarMunicipio(d.n.Ide.cMunFG); },
     "270-Rejeição: Código Município do Fato Gerador: dígito inválido"},
    {271, [](const D& d) { return DoisPrimeiros(d.n.Ide.cMunFG) != d.cUFEmit; },
     "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
    {570,
     [](const D& d) {
       // This rule and the two after it hold the document's emission type against the one in the
       // settings. This one refuses a SCAN or SVC document while the settings say normal emission.
       return UmaDe(d.tpEmis(), {TdfTipoEmissao::teSCAN, TdfTipoEmissao::teSVCAN, TdfTipoEmissao::teSVCRS}) &&
              d.conf.Geral().FormaEmissao() == TdfTipoEmissao::teNormal;
     },
     "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"},
    {571,
     [](const D& d) {
       // The opposite direction: with SCAN in the settings, a document of any other emission type
       // is refused.
       return d.conf.Geral().FormaEmissao() == TdfTipoEmissao::teSCAN && d.tpEmis() != TdfTipoEmissao::teSCAN;
     },
     "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"},
    {713,
     [](const D& d) {
       // Either SVC type is accepted while the settings name one of the two; they need not be the
       // same one.
       return UmaDe(d.conf.Geral().FormaEmissao(), {TdfTipoEmissao::teSVCAN, TdfTipoEmissao::teSVCRS}) &&
              !UmaDe(d.tpEmis(), {TdfTipoEmissao::teSVCAN, TdfTipoEmissao::teSVCRS});
     },
     "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"},
    {252, [](const D& d) { return d.conf.WebServices().Ambiente() != d.n.Ide.tpAmb; },
     "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)"},
    {370,
     [](const D& d) {
       // Both kinds of avulsa note are allowed with normal emission only.
       return (d.n.Ide.procEmi == TdfProcessoEmissao::peAvulsaFisco ||
               d.n.Ide.procEmi == TdfProcessoEmissao::peAvulsaContribuinte) &&
              d.tpEmis() != TdfTipoEmissao::teNormal;
     },
     "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"},
    {556,
     [](const D& d) {
       // A dhCont of 0 means that no contingency was entered. Either a reason or a date left over
       // from an earlier attempt is enough to refuse a normal emission.
       return d.tpEmis() == TdfTipoEmissao::teNormal && (!d.n.Ide.xJust.empty() || d.n.Ide.dhCont != 0);
     },
     "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"},
    {557,
     [](const D& d) {
       // SCAN and the two SVC types are not in this list, so they pass here without a
       // justification.
       return UmaDe(d.tpEmis(), {TdfTipoEmissao::teContingencia, TdfTipoEmissao::teFSDA, TdfTipoEmissao::teOffLine}) &&
              d.n.Ide.xJust.empty();
     },
     "557-A Justificativa de entrada em contingência deve ser informada"},
    {558, [](const D& d) { return d.n.Ide.dhCont > d.R; },
     "558-Rejeição: Data de entrada em contingência posterior a data de recebimento"},
    {569, [](const D& d) { return d.n.Ide.dhCont > 0 && d.R - d.n.Ide.dhCont > 30; },
     "569-Rejeição: Data de entrada em contingência muito atrasada"},
    {207, [](const D& d) { return !frame::ValidarCNPJOuCPF(d.n.Emit.CNPJCPF); },
     "207-Rejeição: CNPJ do emitente inválido"},
    {272, [](const D& d) { return !frame::ValidarMunicipio(d.n.Emit.EnderEmit.cMun); },
     "272-Rejeição: Código Município do Emitente: dígito inválido"},
    {273, [](const D& d) { return DoisPrimeiros(d.n.Emit.EnderEmit.cMun) != d.cUFEmit; },
     "273-Rejeição: Código Município do Emitente: difere da UF do emitente"},
    {229, [](const D& d) { return d.n.Emit.IE.empty(); }, "229-Rejeição: IE do emitente não informada"},
    {209, [](const D& d) { return !frame::ValidarIE(d.n.Emit.IE, d.ufEmit); },
     "209-Rejeição: IE do emitente inválida "},
    {208,
     [](const D& d) { return Digitos(d.n.Dest.CNPJCPF).size() > 13 && !frame::ValidarCNPJ(d.n.Dest.CNPJCPF); },
     "208-Rejeição: CNPJ do destinatário inválido"},
    {513, [](const D& d) { return ExteriorSemCodigo(d.n.Retirada); },
     "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""},
    {276, [](const D& d) { return MunicipioInvalido(d.n.Retirada); },
     "276-Rejeição: Código Município do Local de Retirada: dígito inválido"},
    {277, [](const D& d) { return MunicipioForaDaUF(d.n.Retirada); },
     "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"},
    {515, [](const D& d) { return ExteriorSemCodigo(d.n.Entrega); },
     "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""},
    {278, [](const D& d) { return MunicipioInvalido(d.n.Entrega); },
     "278-Rejeição: Código Município do Local de Entrega: dígito inválido"},
    {279, [](const D& d) { return MunicipioForaDaUF(d.n.Entrega); },
     "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"},
    {542,
     [](const D& d) {
       // A number of 14 digits or more is taken for a CNPJ and checked as one here; the next rule
       // takes the short ones. Punctuation is dropped before counting, so a formatted number falls
       // on the same side.
       const std::string& doc = d.n.Transp.Transporta.CNPJCPF;
       return !Vazio(doc) && Digitos(doc).size() > 13 && !frame::ValidarCNPJ(doc);
     },
     "542-Rejeição: CNPJ do Transportador inválido"},
    {543,
     [](const D& d) {
       const std::string& doc = d.n.Transp.Transporta.CNPJCPF;
       // The blank test is needed here: an absent document has 0 digits, which is less than 12,
       // and would otherwise be checked as a CPF although a carrier is optional.
       return !Vazio(doc) && Digitos(doc).size() < 12 && !frame::ValidarCPF(doc);
     },
     "543-Rejeição: CPF do Transportador inválido"},
    {559, [](const D& d) { return !Vazio(d.n.Transp.Transporta.IE) && Vazio(d.n.Transp.Transporta.UF); },
     "559-Rejeição: UF do Transportador não informada"},
    {544,
     [](const D& d) {
       // An IE can be checked only by the rules of its state, so the carrier's own UF goes with
       // it, not the issuer's. Rule 559 just above reports an IE that comes without a state.
       const nfe::TTransporta& t = d.n.Transp.Transporta;
       return !Vazio(t.IE) && !frame::ValidarIE(t.IE, t.UF);
     },
     "544-Rejeição: IE do Transportador inválida"},
};

// Rules of model 65 alone, most of which refuse groups that belong to the NF-e. RegrasDoModelo
// applies this table whatever the layout version.
const Regra<D> kRegrasDaNFCe[] = {
    {704,
     [](const D& d) {
       // R already lies 300 seconds ahead of the clock, so the 600 seconds leave an NFC-e five
       // minutes. With the clock at 12:00, R is 12:05 and the limit 11:55: 11:56 passes, 11:54
       // fails. Only the emission types listed are held to it, so an NFC-e issued off line may
       // arrive later.
       return d.n.Ide.dEmi < d.R - 600 * kSegundo &&
              UmaDe(d.tpEmis(), {TdfTipoEmissao::teNormal, TdfTipoEmissao::teSCAN, TdfTipoEmissao::teSVCAN,
                                 TdfTipoEmissao::teSVCRS});
     },
     "704-Rejeição: NFC-e com Data-Hora de emissão atrasada"},
    {705, [](const D& d) { return d.n.Ide.dSaiEnt != 0; }, "705-Rejeição: NFC-e com data de entrada/saída"},
    {706, [](const D& d) { return d.n.Ide.tpNF == TdfTipoNFe::tnEntrada; },
     "706-Rejeição: NFC-e para operação de entrada"},
    {707, [](const D& d) { return d.n.Ide.idDest != TdfDestinoOperacao::doInterna; },
     "707-NFC-e para operação interestadual ou com o exterior"},
    {709,
     [](const D& d) {
       // The mirror of rule 710: the two print formats accepted here are the two refused for an
       // NF-e.
       return d.n.Ide.tpImp != TdfTipoImpressao::tiNFCe && d.n.Ide.tpImp != TdfTipoImpressao::tiMsgEletronica;
     },
     "709-Rejeição: NFC-e com formato de DANFE inválido"},
    {712,
     [](const D& d) {
       return d.tpEmis() == TdfTipoEmissao::teOffLine && Listada(kUFsSemContingenciaOffLine, d.ufEmit);
     },
     "712-Rejeição: NF-e com contingência off-line"},
    {782, [](const D& d) { return d.tpEmis() == TdfTipoEmissao::teSCAN; },
     "782-Rejeição: NFC-e não é autorizada pelo SCAN"},
    {783, [](const D& d) { return UmaDe(d.tpEmis(), {TdfTipoEmissao::teSVCAN, TdfTipoEmissao::teSVCRS}); },
     "783-Rejeição: NFC-e não é autorizada pela SVC"},
    {715, [](const D& d) { return d.n.Ide.finNFe != TdfFinalidadeNFe::fnNormal; },
     "715-Rejeição: Rejeição: NFC-e com finalidade inválida"},
    {716, [](const D& d) { return d.n.Ide.indFinal == TdfConsumidorFinal::cfNao; },
     "716-Rejeição: NFC-e em operação não destinada a consumidor final"},
    {717,
     [](const D& d) {
       // Home delivery counts as acceptable here; whether the state allows it is the next rule's
       // question.
       return d.n.Ide.indPres != TdfPresencaComprador::pcPresencial &&
              d.n.Ide.indPres != TdfPresencaComprador::pcEntregaDomicilio;
     },
     "717-Rejeição: NFC-e em operação não presencial"},
    {785,
     [](const D& d) {
       return d.n.Ide.indPres == TdfPresencaComprador::pcEntregaDomicilio && Listada(kUFsSemEntregaDomicilio, d.ufEmit);
     },
     "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF"},
    {708, [](const D& d) { return d.n.Ide.NFref.Count() > 0; },
     "708-Rejeição: NFC-e não pode referenciar documento fiscal"},
    {718, [](const D& d) { return !Vazio(d.n.Emit.IEST); },
     "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"},
    {787,
     [](const D& d) {
       // The street is taken as the sign that an address was given. The delivery place or the
       // recipient's own address will do; only when both lack it is the delivery refused.
       return d.n.Ide.indPres == TdfPresencaComprador::pcEntregaDomicilio && Vazio(d.n.Entrega.xLgr) &&
              Vazio(d.n.Dest.EnderDest.xLgr);
     },
     "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"},
    {789, [](const D& d) { return d.n.Dest.indIEDest != TdfindIEDest::inNaoContribuinte; },
     "789-Rejeição: NFC-e para destinatário contribuinte de ICMS"},
    {729, [](const D& d) { return !Vazio(d.n.Dest.IE); }, "729-Rejeição: NFC-e com informação da IE do destinatário"},
    {730, [](const D& d) { return !Vazio(d.n.Dest.ISUF); }, "730-Rejeição: NFC-e com Inscrição Suframa"},
    {753,
     [](const D& d) {
       // Freight on an NFC-e makes sense only with home delivery, so any other presence indicator
       // requires mfSemFrete.
       return d.n.Transp.modFrete != TdfModalidadeFrete::mfSemFrete &&
              d.n.Ide.indPres != TdfPresencaComprador::pcEntregaDomicilio;
     },
     "753-Rejeição: NFC-e com Frete"},
    {754,
     [](const D& d) {
       const nfe::TTransporta& t = d.n.Transp.Transporta;
       // Without home delivery not one field of the carrier may be filled. Rule 786 is the
       // counterpart: with home delivery the carrier's document and name become mandatory, so no
       // document can fail both.
       return d.n.Ide.indPres != TdfPresencaComprador::pcEntregaDomicilio &&
              (!Vazio(t.CNPJCPF) || !Vazio(t.xNome) || !Vazio(t.IE) || !Vazio(t.xEnder) || !Vazio(t.xMun) ||
               !Vazio(t.UF));
     },
     "754-Rejeição: NFC-e com dados do Transportador"},
    {786,
     [](const D& d) {
       const nfe::TTransporta& t = d.n.Transp.Transporta;
       return d.n.Ide.indPres == TdfPresencaComprador::pcEntregaDomicilio && (Vazio(t.CNPJCPF) || Vazio(t.xNome));
     },
     "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"},
    {755,
     [](const D& d) {
       // The group has no flag of its own in the model, so it counts as present once any of its
       // values is positive, its CFOP is filled or its municipality is set.
       const nfe::TretTransp& r = d.n.Transp.retTransp;
       return Positivo(r.vServ) || Positivo(r.vBCRet) || Positivo(r.pICMSRet) || Positivo(r.vICMSRet) ||
              !Vazio(r.CFOP) || r.cMunFG > 0;
     },
     "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"},
    {756, [](const D& d) { return TemVeiculo(d.n.Transp); }, "756-Rejeição: NFC-e com dados do veículo de Transporte"},
    {757, [](const D& d) { return d.n.Transp.Reboque.Count() > 0; },
     "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"},
    {758, [](const D& d) { return !Vazio(d.n.Transp.vagao); }, "758-Rejeição: NFC-e com dados do Vagão de Transporte"},
    {759, [](const D& d) { return !Vazio(d.n.Transp.balsa); }, "759-Rejeição: NFC-e com dados da Balsa de Transporte"},
    {760,
     [](const D& d) {
       // Invoice and instalments are refused together: a filled number, a positive amount or a
       // single instalment is enough.
       const nfe::TFat& f = d.n.Cobr.Fat;
       return !Vazio(f.nFat) || Positivo(f.vOrig) || Positivo(f.vDesc) || Positivo(f.vLiq) || d.n.Cobr.Dup.Count() > 0;
     },
     "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"},
    {769, [](const D& d) { return d.n.pag.Count() == 0; },
     "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento"},
    {762, [](const D& d) { return !Vazio(d.n.compra.xNEmp + d.n.compra.xPed + d.n.compra.xCont); },
     "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"},
    {763,
     [](const D& d) {
       // Days and deductions are collections, so one entry counts even when safra and ref are
       // blank.
       return !Vazio(d.n.cana.safra) || !Vazio(d.n.cana.ref) || d.n.cana.fordia.Count() > 0 ||
              d.n.cana.deduc.Count() > 0;
     },
     "763-Rejeição: NFC-e com dados de aquisição de Cana"},
};

// Rules of model 55 for any layout version. The exit date is optional and 0 when absent: rule 504
// needs no test for that, as 0 minus R is far below 30, but 505 and 506 do, or a missing date
// would look like a very old one.
const Regra<D> kRegrasDaNFe[] = {
    {504, [](const D& d) { return d.n.Ide.dSaiEnt - d.R > 30; },
     "504-Rejeição: Data de Entrada/Saída posterior ao permitido"},
    {505, [](const D& d) { return d.n.Ide.dSaiEnt != 0 && d.R - d.n.Ide.dSaiEnt > 30; },
     "505-Rejeição: Data de Entrada/Saída anterior ao permitido"},
    {506, [](const D& d) { return d.n.Ide.dSaiEnt != 0 && d.n.Ide.dSaiEnt < d.n.Ide.dEmi; },
     "506-Rejeição: Data de Saída menor que a Data de Emissão"},
    {710,
     [](const D& d) {
       return d.n.Ide.tpImp == TdfTipoImpressao::tiNFCe || d.n.Ide.tpImp == TdfTipoImpressao::tiMsgEletronica;
     },
     "710-Rejeição: NF-e com formato de DANFE inválido"},
    {711, [](const D& d) { return d.tpEmis() == TdfTipoEmissao::teOffLine; },
     "711-Rejeição: NF-e com contingência off-line"},
    {254,
     [](const D& d) { return d.n.Ide.finNFe == TdfFinalidadeNFe::fnComplementar && d.n.Ide.NFref.Count() == 0; },
     "254-Rejeição: NF-e complementar não possui NF referenciada"},
    {255,
     [](const D& d) { return d.n.Ide.finNFe == TdfFinalidadeNFe::fnComplementar && d.n.Ide.NFref.Count() > 1; },
     "255-Rejeição: NF-e complementar possui mais de uma NF referenciada"},
    {269,
     [](const D& d) {
       // Goes on only with exactly one reference, which also makes Items(0) valid. None and more
       // than one are already reported by rules 254 and 255.
       if (d.n.Ide.finNFe != TdfFinalidadeNFe::fnComplementar || d.n.Ide.NFref.Count() != 1) return false;
       const nfe::TNFrefCollectionItem& r = *d.n.Ide.NFref.Items(0);
       // Both sides are reduced to digits, so a CNPJ written with dots and slash equals the same
       // one written without.
       const std::string emitente = Digitos(d.n.Emit.CNPJCPF);
       // The reference can be an ordinary invoice or a producer's one; the ordinary one is looked
       // at first and, when its CNPJ is filled, decides alone. A reference with neither document
       // filled has no issuer to compare here and passes.
       if (!r.RefNF.CNPJ.empty()) return Digitos(r.RefNF.CNPJ) != emitente;
       return !r.RefNFP.CNPJCPF.empty() && Digitos(r.RefNFP.CNPJCPF) != emitente;
     },
     "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
    {678,
     [](const D& d) {
       if (d.n.Ide.finNFe != TdfFinalidadeNFe::fnComplementar || d.n.Ide.NFref.Count() != 1) return false;
       const nfe::TNFrefCollectionItem& r = *d.n.Ide.NFref.Items(0);
       // Here the invoice number, not the CNPJ, tells which kind of reference is filled. cUF is
       // the state's number, hence the comparison with cUFEmit and not with the letters.
       if (r.RefNF.nNF > 0) return r.RefNF.cUF != d.cUFEmit;
       return r.RefNFP.nNF > 0 && r.RefNFP.cUF != d.cUFEmit;
     },
     "678-Rejeição: NF referenciada com UF diferente da NF-e complementar"},
    {321,
     [](const D& d) { return d.n.Ide.finNFe == TdfFinalidadeNFe::fnDevolucao && d.n.Ide.NFref.Count() == 0; },
     "321-Rejeição: NF-e devolução não possui NF referenciada"},
    {794, [](const D& d) { return d.n.Ide.indPres == TdfPresencaComprador::pcEntregaDomicilio; },
     "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"},
    {237,
     [](const D& d) {
       // From 1 to 11 digits the number is taken for a CPF. An absent document gives 0 and passes
       // here; rule 721 asks for one in interstate operations, and rule 208 in the common table
       // checks a CNPJ.
       const std::size_t n = Digitos(d.n.Dest.CNPJCPF).size();
       return n > 0 && n <= 11 && !frame::ValidarCPF(d.n.Dest.CNPJCPF);
     },
     "237-Rejeição: CPF do destinatário inválido"},
    {721, [](const D& d) { return d.n.Ide.idDest == TdfDestinoOperacao::doInterestadual && Vazio(d.n.Dest.CNPJCPF); },
     "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF"},
    {723,
     [](const D& d) {
       // idEstrangeiro on an operation inside the state is accepted only together with the final
       // consumer indicator.
       return d.n.Ide.idDest == TdfDestinoOperacao::doInterna && !Vazio(d.n.Dest.idEstrangeiro) &&
              d.n.Ide.indFinal != TdfConsumidorFinal::cfConsumidorFinal;
     },
     "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"},
    {724, [](const D& d) { return Vazio(d.n.Dest.xNome); }, "724-Rejeição: NF-e sem o nome do destinatário"},
    {726, [](const D& d) { return Vazio(d.n.Dest.EnderDest.xLgr); },
     "726-Rejeição: NF-e sem a informação de endereço do destinatário"},
    {509, [](const D& d) { return d.n.Dest.EnderDest.UF == "EX" && d.n.Dest.EnderDest.cMun != 9999999; },
     "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior"},
    {727, [](const D& d) { return d.n.Ide.idDest == TdfDestinoOperacao::doExterior && d.n.Dest.EnderDest.UF != "EX"; },
     "727-Rejeição: Operação com Exterior e UF diferente de EX"},
    {771,
     [](const D& d) { return d.n.Ide.idDest == TdfDestinoOperacao::doInterestadual && d.n.Dest.EnderDest.UF == "EX"; },
     "771-Rejeição: Operação Interestadual e UF de destino com EX"},
    {773,
     [](const D& d) {
       // A buyer who is present may live in another state while the operation stays internal, so
       // pcPresencial lifts this rule.
       return d.n.Ide.idDest == TdfDestinoOperacao::doInterna && d.n.Dest.EnderDest.UF != d.ufEmit &&
              d.n.Ide.indPres != TdfPresencaComprador::pcPresencial;
     },
     "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"},
    {790,
     [](const D& d) {
       // For operations abroad the recipient has to be marked as a non-contributor; its IE is not
       // looked at.
       return d.n.Ide.idDest == TdfDestinoOperacao::doExterior && d.n.Dest.indIEDest != TdfindIEDest::inNaoContribuinte;
     },
     "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"},
    {768, [](const D& d) { return !d.Layout4() && d.n.pag.Count() > 0; },
     "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"},
    {769, [](const D& d) { return d.Layout4() && d.n.pag.Count() == 0; },
     "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"},
};

// NF-e of layout 4 or above.
const Regra<D> kRegrasDaNFe4[] = {
    {864,
     [](const D& d) {
       // A sale in person but away from the establishment must refer to at least one earlier
       // document.
       return d.n.Ide.indPres == TdfPresencaComprador::pcPresencialForaEstabelecimento && d.n.Ide.NFref.Count() == 0;
     },
     "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada"},
    {868,
     [](const D& d) {
       // Both the towing vehicle and the trailers count; either is enough to refuse an interstate
       // operation.
       return d.n.Ide.idDest == TdfDestinoOperacao::doInterestadual &&
              (TemVeiculo(d.n.Transp) || d.n.Transp.Reboque.Count() > 0);
     },
     "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"},
};

// The invoice of a normal or complementary NF-e of layout 4 or above.
const Regra<D> kRegrasDaFatura[] = {
    {895, [](const D& d) { return d.n.Cobr.Fat.vDesc > d.n.Cobr.Fat.vOrig; },
     "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura"},
    {896, [](const D& d) { return d.n.Cobr.Fat.vLiq != d.n.Cobr.Fat.vOrig - d.n.Cobr.Fat.vDesc; },
     "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"},
};

// One duplicate, with P the due date before it (the date of emission for the first).
struct Duplicata {
  // Holds references into the document and one date by value, because the loop in RegrasDoModelo
  // moves that date on from one instalment to the next.
  const D& d;
  const nfe::TDupCollectionItem& dup;
  TDateTime anterior;
};

// An unset due date is 0 and lies before any emission date, so 894 covers the missing date too.
// Equal dates pass both comparisons: an instalment may fall due on the day of emission or on the
// day of the one before it. With dues of 10 April and then 5 April, the second one fails 867.
const Regra<Duplicata> kRegrasDaDuplicata[] = {
    {857, [](const Duplicata& p) { return p.dup.nDup.empty(); },
     "857-Rejeição: Número da parcela inválido ou não informado"},
    {894, [](const Duplicata& p) { return p.dup.dVenc < rtl::DateOf(p.d.n.Ide.dEmi); },
     "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão"},
    {867, [](const Duplicata& p) { return p.anterior > p.dup.dVenc; },
     "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior"},
};

// The duplicates together: S is the sum of their values.
struct Parcelas {
  // Filled step by step while the instalments are checked one at a time, and judged once after the
  // last of them.
  const D& d;
  Currency soma;
};

const Regra<Parcelas> kRegrasDasParcelas[] = {
    {872,
     [](const Parcelas& p) {
       // The instalments have to cover the invoice: for 100.00, three of 33.33 make 99.99 and
       // fail, while a last one of 33.34 passes. The second comparison still applies when vLiq was
       // left at zero, using original value less discount.
       const nfe::TFat& f = p.d.n.Cobr.Fat;
       return (Positivo(f.vLiq) && p.soma < f.vLiq) || p.soma < f.vOrig - f.vDesc;
     },
     "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"},
};

// The digit count splits the entries at 11, so each is checked either as a CPF or as a CNPJ and
// never as both. An entry without digits falls on the CPF side.
const Regra<nfe::TautXMLCollectionItem> kRegrasDoDownload[] = {
    {325,
     [](const nfe::TautXMLCollectionItem& a) {
       return frame::ApenasDigitos(a.CNPJCPF).size() <= 11 && !frame::ValidarCPF(a.CNPJCPF);
     },
     "325-Rejeição: CPF autorizado para download inválido"},
    {323,
     [](const nfe::TautXMLCollectionItem& a) {
       return frame::ApenasDigitos(a.CNPJCPF).size() > 11 && !frame::ValidarCNPJ(a.CNPJCPF);
     },
     "323-Rejeição: CNPJ autorizado para download inválido"},
};

// Picks the tables by model, then by layout, then by purpose. Each early return leaves out
// everything below it, so a rule meant for all NF-e must be applied before the layout test.
void RegrasDoModelo(const D& d, std::string& e) {
  if (d.n.Ide.modelo == 65) {
    Aplicar(kRegrasDaNFCe, d, e);
    return;
  }
  // A model other than 65 and 55 has no model rules and gets only the common ones.
  if (d.n.Ide.modelo != 55) return;
  Aplicar(kRegrasDaNFe, d, e);
  if (!d.Layout4()) return;
  Aplicar(kRegrasDaNFe4, d, e);
  // Invoice and instalments are judged only for normal and complementary notes; a return or an
  // adjustment stops here.
  if (d.n.Ide.finNFe != TdfFinalidadeNFe::fnNormal && d.n.Ide.finNFe != TdfFinalidadeNFe::fnComplementar) return;
  Aplicar(kRegrasDaFatura, d, e);
  Parcelas parcelas{d, Currency()};
  // The first instalment is compared with the emission date, without its time of day, so that one
  // due on the same day is not taken for earlier.
  TDateTime anterior = rtl::DateOf(d.n.Ide.dEmi);
  for (int i = 0; i < d.n.Cobr.Dup.Count(); ++i) {
    const nfe::TDupCollectionItem& dup = *d.n.Cobr.Dup.Items(i);
    // Added up here so that the list is walked only once; the sum is judged after the loop.
    parcelas.soma += dup.vDup;
    Aplicar(kRegrasDaDuplicata, Duplicata{d, dup, anterior}, e);
    // Moved on only after the rules have run. Done earlier, each date would be compared with
    // itself and 867 could not fail.
    anterior = dup.dVenc;
  }
  // Without instalments the sum is 0, which is less than any positive invoice value, so an invoice
  // without instalments would be refused for no reason.
  if (d.n.Cobr.Dup.Count() > 0) Aplicar(kRegrasDasParcelas, parcelas, e);
}

// ---- items ----

using frame::TdfCSTIcms;
using frame::TdfIndicadorTotal;

// The codes of operation an NFC-e item may have.
constexpr std::string_view kCFOPsDaNFCe[] = {"XXXX", "5101", "5102", "5103", "5104",
                                             "5115", "5405", "5656", "5667", "5933"};
constexpr int kCodigoANPDoGLP = 210203001;
// The text that states that a product has no GTIN. It satisfies rule 889, which refuses only a
// blank field, but not the rules that need a real number.
constexpr std::string_view kSemGTIN = "SEM GTIN";

// What the item rules read. Apart from the two flags it holds references into the document, so an
// Item serves for one turn of the loop in RegrasDosItens and copies nothing.
struct Item {
  const D& d;
  const nfe::TDetCollectionItem& det;
  const nfe::TProd& prod;
  const nfe::TImposto& imposto;
  // True for a service item: NCM "00" or a filled service list code. It frees the item from rule
  // 777 and decides which totals its value, PIS and COFINS go to.
  bool servico;
  // True when the fuel code is that of GLP. The fuel rules ask for percentages, starting value and
  // unit when it is set and refuse the percentages when it is not.
  bool glp;
};

// Compares digits only, so a CFOP written as 5.102 matches 5102.
bool CFOPDaNFCe(const std::string& cfop) {
  const std::string digitos = Digitos(cfop);
  for (std::string_view c : kCFOPsDaNFCe)
    if (c == digitos) return true;
  return false;
}
// A CFOP beginning with 3 marks an import. For an NFC-e this alone fails rule 743; in the sums it
// switches off the check of the note's total.
bool CFOPDeImportacao(const std::string& cfop) { return !cfop.empty() && cfop[0] == '3'; }
// Given and not "SEM GTIN".
bool GTINInformado(const std::string& gtin) {
  const std::string t = rtl::Trim(gtin);
  return !t.empty() && t != kSemGTIN;
}
// The exact opposite of GTINInformado: blank and "SEM GTIN" are both "no number". Rules 885 and
// 886 use the pair to require that both codes of an item are real numbers or neither is.
bool SemGTIN(const std::string& gtin) {
  const std::string t = rtl::Trim(gtin);
  return t.empty() || t == kSemGTIN;
}
// pICMS / 100 × vBC against vICMS, exactly: both sides in units of 10^-10.
bool ICMSForaDaTolerancia(const nfe::TICMS& icms) {
  // Raw() counts ten-thousandths, so percentage times base carries 8 decimals and the division by
  // 100 makes it 10. Multiplying the declared tax by 1000000 brings it to the same unit. For 18%
  // of 100.00 both sides are 180000000000 when vICMS is 18.00. The 128 bits are needed because a
  // tax of about 922 million already exceeds 64 bits at this scale.
  const __int128 produto = static_cast<__int128>(icms.pICMS.Raw()) * icms.vBC.Raw();
  const __int128 informado = static_cast<__int128>(icms.vICMS.Raw()) * 1000000;
  const __int128 diferenca = produto > informado ? produto - informado : informado - produto;
  // One cent is 10^8 in this unit and is itself still accepted: against a computed 18.00, a
  // declared 18.01 passes and 18.02 fails.
  return diferenca > 100000000;  // 0,01
}

// Applied to every item of either model. A service is exempt, since its NCM may be just "00". The
// messages of all item tables end in an open bracket, which RegrasDosItens closes with the item
// number.
const Regra<Item> kRegrasDoItem[] = {
    {777, [](const Item& i) { return !i.servico && rtl::Trim(i.prod.NCM).size() < 8; },
     "777-Rejeição: Obrigatória a informação do NCM completo [nItem: "},
};

// Refuses the product groups and taxes that an NFC-e item may not carry. Groups without a flag of
// their own are recognised by a filled field or a collection that is not empty.
const Regra<Item> kRegrasDoItemDaNFCe[] = {
    {725, [](const Item& i) { return !CFOPDaNFCe(i.prod.CFOP); }, "725-Rejeição: NFC-e com CFOP inválido [nItem: "},
    {774, [](const Item& i) { return i.prod.IndTot == TdfIndicadorTotal::itNaoSomaTotalNFe; },
     "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: "},
    {736, [](const Item& i) { return !i.prod.veicProd.chassi.empty(); },
     "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: "},
    {737, [](const Item& i) { return i.prod.med.Count() > 0; }, "737-Rejeição: NFC-e com grupo de Medicamentos [nItem: "},
    {738, [](const Item& i) { return i.prod.arma.Count() > 0; }, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: "},
    {348, [](const Item& i) { return !i.prod.nRECOPI.empty(); }, "348-Rejeição: NFC-e com grupo RECOPI [nItem: "},
    {766, [](const Item& i) { return i.imposto.ICMS.CST == TdfCSTIcms::cst50; },
     "766-Rejeição: NFC-e com CST 50-Suspensão [nItem: "},
    {740, [](const Item& i) { return i.imposto.ICMS.CST == TdfCSTIcms::cst51; },
     "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: "},
    {741,
     [](const Item& i) {
       // Either of the two CST values for ICMS shared between states is refused.
       return i.imposto.ICMS.CST == TdfCSTIcms::cstPart10 || i.imposto.ICMS.CST == TdfCSTIcms::cstPart90;
     },
     "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: "},
    {742,
     [](const Item& i) {
       // Compares with zero rather than asking for a positive amount, so a negative IPI value also
       // counts as a filled group.
       const nfe::TIPI& ipi = i.imposto.IPI;
       return !ipi.cEnq.empty() || ipi.vBC != Currency() || ipi.qUnid != Currency() || ipi.vUnid != Currency() ||
              ipi.pIPI != Currency() || ipi.vIPI != Currency();
     },
     "742-Rejeição: NFC-e com grupo do IPI [nItem: "},
    {743,
     [](const Item& i) {
       // An import CFOP is enough to fail here, even when all the amounts of the group are zero.
       const nfe::TII& ii = i.imposto.II;
       return Positivo(ii.vBc) || Positivo(ii.vDespAdu) || Positivo(ii.vII) || Positivo(ii.vIOF) ||
              CFOPDeImportacao(i.prod.CFOP);
     },
     "743-Rejeição: NFC-e com grupo do II [nItem: "},
    {746,
     [](const Item& i) {
       const nfe::TPISST& p = i.imposto.PISST;
       return Positivo(p.vBc) || Positivo(p.pPis) || Positivo(p.qBCProd) || Positivo(p.vAliqProd) || Positivo(p.vPIS);
     },
     "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: "},
    {749,
     [](const Item& i) {
       const nfe::TCOFINSST& c = i.imposto.COFINSST;
       return Positivo(c.vBC) || Positivo(c.pCOFINS) || Positivo(c.qBCProd) || Positivo(c.vAliqProd) ||
              Positivo(c.vCOFINS);
     },
     "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: "},
};

const Regra<Item> kRegrasDoItemDaNFe4[] = {
    {856, [](const Item& i) { return i.glp && !Positivo(i.prod.comb.vPart); },
     "856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: "},
};

// Runs for every item, whatever the model and layout, after the tables of the model.
const Regra<Item> kRegrasDeTodoItem[] = {
    {528,
     [](const Item& i) {
       const TdfCSTIcms cst = i.imposto.ICMS.CST;
       // The product of base and rate is checked only for these four CST values and only in a note
       // of normal purpose; otherwise the declared tax may differ from it.
       return (cst == TdfCSTIcms::cst00 || cst == TdfCSTIcms::cst10 || cst == TdfCSTIcms::cst20 ||
               cst == TdfCSTIcms::cst70) &&
              i.d.n.Ide.finNFe == TdfFinalidadeNFe::fnNormal && ICMSForaDaTolerancia(i.imposto.ICMS);
     },
     "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: "},
    {625,
     [](const Item& i) {
       // The SUFRAMA registration belongs to the recipient, not the item, so one missing
       // registration is reported once for each item that claims this exemption.
       return i.imposto.ICMS.motDesICMS == frame::TdfMotivoDesoneracaoICMS::mdiSuframa && i.d.n.Dest.ISUF.empty();
     },
     "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: "},
    {530,
     [](const Item& i) {
       const nfe::TISSQN& s = i.imposto.ISSQN;
       // An issuer with a municipal registration passes at once. Otherwise any trace of ISSQN in
       // the item fails it: a positive amount, a municipality or a service code.
       return i.d.n.Emit.IM.empty() && (Positivo(s.vBC) || Positivo(s.vAliq) || Positivo(s.vISSQN) ||
                                        s.cMunFG >= 1 || !s.cListServ.empty());
     },
     "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: "},
    {287,
     [](const Item& i) {
       // A code of 0 means that no municipality was given and is not checked.
       return i.imposto.ISSQN.cMunFG > 0 && !frame::ValidarMunicipio(i.imposto.ISSQN.cMunFG);
     },
     "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: "},
};

// Items of layout 4 or above.
const Regra<Item> kRegrasDoItem4[] = {
    {611, [](const Item& i) { return GTINInformado(i.prod.cEAN) && !frame::ValidarGTIN(i.prod.cEAN); },
     "611-Rejeição: GTIN (cEAN) inválido [nItem: "},
    {882, [](const Item& i) { return GTINInformado(i.prod.cEAN) && !frame::ValidarPrefixoGTIN(i.prod.cEAN); },
     "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: "},
    {885, [](const Item& i) { return GTINInformado(i.prod.cEAN) && SemGTIN(i.prod.cEANTrib); },
     "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: "},
    {612, [](const Item& i) { return GTINInformado(i.prod.cEANTrib) && !frame::ValidarGTIN(i.prod.cEANTrib); },
     "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: "},
    {884,
     [](const Item& i) { return GTINInformado(i.prod.cEANTrib) && !frame::ValidarPrefixoGTIN(i.prod.cEANTrib); },
     "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: "},
    {886, [](const Item& i) { return GTINInformado(i.prod.cEANTrib) && SemGTIN(i.prod.cEAN); },
     "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: "},
    {889, [](const Item& i) { return Vazio(i.prod.cEAN); },
     "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: "},
    {879, [](const Item& i) { return i.prod.indEscala == nfe::TdfIndEscala::ieNaoRelevante && i.prod.CNPJFab.empty(); },
     "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: "},
    {489, [](const Item& i) { return !i.prod.CNPJFab.empty() && !frame::ValidarCNPJ(i.prod.CNPJFab); },
     "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: "},
    {854, [](const Item& i) { return i.glp && rtl::UpperCase(i.prod.uTrib) != "KG"; },
     "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: "},
};

// Pairs one lot with its item, because rule 877 has to reach the document's emission date through
// the item.
struct Rastro {
  const Item& i;
  const nfe::TRastroCollectionItem& r;
};

// Both comparisons are strict, so a lot made on the day of emission at the same time, or with
// equal manufacturing and expiry dates, passes.
const Regra<Rastro> kRegrasDoRastro[] = {
    {877, [](const Rastro& r) { return r.r.dFab > r.i.d.n.Ide.dEmi; },
     "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: "},
    {870, [](const Rastro& r) { return r.r.dVal < r.r.dFab; },
     "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: "},
};

// Lets rule 873 see a medicine together with the lots of its item: a medicine with an ANVISA code
// needs at least one lot, though not one for each medicine.
struct Medicamento {
  const Item& i;
  const nfe::TmedCollectionItem& m;
};

const Regra<Medicamento> kRegrasDoMedicamento[] = {
    {873, [](const Medicamento& m) { return !m.m.cProdANVISA.empty() && m.i.prod.rastro.Count() == 0; },
     "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: "},
};

const Regra<Item> kRegrasDoCombustivel[] = {
    {461,
     [](const Item& i) {
       const nfe::TComb& c = i.prod.comb;
       // RegrasDosItens applies this table to every item of layout 4, not just fuels; an ordinary
       // product passes because its percentages are not positive.
       return !i.glp && (Positivo(c.pGLP) || Positivo(c.pGNn) || Positivo(c.pGNi));
     },
     "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem: "},
    {855,
     [](const Item& i) {
       const nfe::TComb& c = i.prod.comb;
       // The comparison is exact in Currency: 33.33 + 33.33 + 33.34 makes 100 and passes, three
       // times 33.33 does not.
       return i.glp && c.pGLP + c.pGNn + c.pGNi != Currency(100);
     },
     "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: "},
};

// What the items add up to, and the flags of the pass.
struct Somas {
  // Each sum stands against one declared total in kRegrasDosTotais. PIS and COFINS are kept twice
  // because the note declares them apart for ICMS items and for ISSQN items.
  Currency vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFrete, vSeg, vDesc, vII, vIPI, vOutro, vFCP, vFCPST,
      vFCPSTRet, vIPIDevol, vProd, vPISICMS, vCOFINSICMS, vPISISSQN, vCOFINSISSQN;
  // One item is enough to set it. VNFEsperado then leaves out ICMS-ST, FCP-ST and returned IPI.
  bool faturamentoDireto = false;  // FD
  // One import item is enough to switch off rule 610 for the whole note.
  bool importacao = false;         // IMP
  // Set by RegrasDosItens, and only for layout 4 and above, when a fuel is consumed outside the
  // issuer's state. It lifts rule 772, since such a sale can be interstate although the buyer's
  // address is in the same state.
  bool consumoEmOutraUF = false;   // U
};

// Called once for each item. A new total needs a field in Somas, a line here and a rule in
// kRegrasDosTotais.
void Somar(const Item& i, Somas& s) {
  if (i.prod.veicProd.tpOP == nfe::TdfTipoOperacao::toFaturamentoDireto) s.faturamentoDireto = true;
  if (CFOPDeImportacao(i.prod.CFOP)) s.importacao = true;
  // An item marked as not part of the total adds nothing, not even its taxes. The two flags above
  // are set before this test, so such an item still influences which totals rules apply.
  if (i.prod.IndTot != TdfIndicadorTotal::itSomaTotalNFe) return;
  const nfe::TICMS& icms = i.imposto.ICMS;
  s.vTotTrib += i.imposto.vTotTrib;
  s.vBC += icms.vBC;
  s.vICMS += icms.vICMS;
  s.vICMSDeson += icms.vICMSDeson;
  s.vBCST += icms.vBCST;
  s.vICMSST += icms.vICMSST;
  s.vFrete += i.prod.vFrete;
  s.vSeg += i.prod.vSeg;
  s.vDesc += i.prod.vDesc;
  s.vII += i.imposto.II.vII;
  s.vIPI += i.imposto.IPI.vIPI;
  s.vOutro += i.prod.vOutro;
  s.vFCP += icms.vFCP;
  s.vFCPST += icms.vFCPST;
  s.vFCPSTRet += icms.vFCPSTRet;
  s.vIPIDevol += i.det.vIPIDevol;
  // The value of a service normally stays out of vProd, because VNFEsperado adds the services from
  // ISSQNtot.vServ and they would count twice. In an adjustment note they are added here as well.
  // The two lines after this send PIS and COFINS to the ISSQN sums for a service and to the ICMS
  // sums for anything else.
  if (!i.servico || i.d.n.Ide.finNFe == TdfFinalidadeNFe::fnAjuste) s.vProd += i.prod.vProd;
  (i.servico ? s.vPISISSQN : s.vPISICMS) += i.imposto.PIS.vPIS;
  (i.servico ? s.vCOFINSISSQN : s.vCOFINSICMS) += i.imposto.COFINS.vCOFINS;
}

// Checks and adds up in the same walk. The sums in s are complete only when it returns, so no
// totals rule may run before that.
void RegrasDosItens(const D& d, std::string& e, Somas& s) {
  for (int k = 0; k < d.n.Det.Count(); ++k) {
    const nfe::TDetCollectionItem& det = *d.n.Det.Items(k);
    const nfe::TProd& prod = det.Prod;
    // The references point into the item of the document, and servico and glp are settled once
    // here so that all tables judge the item alike.
    const Item i{d,
                 det,
                 prod,
                 det.Imposto,
                 rtl::Trim(prod.NCM) == "00" || !Vazio(det.Imposto.ISSQN.cListServ),
                 prod.comb.cProdANP == kCodigoANPDoGLP};
    // Uses the item's own nItem, not the loop's position, so the message names the number the
    // document shows.
    const std::string sufixo = std::to_string(prod.nItem) + "]";
    Aplicar(kRegrasDoItem, i, e, sufixo);
    if (d.n.Ide.modelo == 65) Aplicar(kRegrasDoItemDaNFCe, i, e, sufixo);
    if (d.n.Ide.modelo == 55 && d.Layout4()) Aplicar(kRegrasDoItemDaNFe4, i, e, sufixo);
    Aplicar(kRegrasDeTodoItem, i, e, sufixo);
    if (d.Layout4()) {
      Aplicar(kRegrasDoItem4, i, e, sufixo);
      // Only an item that names a state of consumption different from the issuer's sets the flag;
      // a product without one leaves it as it is.
      if (!prod.comb.UFcons.empty() && prod.comb.UFcons != d.ufEmit) s.consumoEmOutraUF = true;
      for (int r = 0; r < prod.rastro.Count(); ++r) Aplicar(kRegrasDoRastro, Rastro{i, *prod.rastro.Items(r)}, e, sufixo);
      for (int m = 0; m < prod.med.Count(); ++m)
        Aplicar(kRegrasDoMedicamento, Medicamento{i, *prod.med.Items(m)}, e, sufixo);
      Aplicar(kRegrasDoCombustivel, i, e, sufixo);
    }
    // Runs whether or not the item broke a rule, so a refused item does not also cause false
    // differences in the totals.
    Somar(i, s);
  }
}

// ---- totals ----

struct Totais {
  // Sets three things side by side: s is what the items add up to, t what the note declares, and
  // vNF the total worked out from s.
  const D& d;
  const Somas& s;
  const nfe::TICMSTot& t;
  Currency vNF;  // the expected total of the note
};

// Works from the sums of the items, not the declared totals; only the value of services comes from
// the document. Products 100.00, freight 10.00, IPI 3.00, ICMS-ST 8.00 and discount 5.00 give
// 116.00; with direct billing the ICMS-ST is left out and the result is 108.00.
Currency VNFEsperado(const TNFe& n, const Somas& s) {
  Currency v = s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + n.Total.ISSQNtot.vServ;
  if (!s.faturamentoDireto) v += s.vICMSST + s.vFCPST + s.vIPIDevol;
  return v - (s.vDesc + s.vICMSDeson);
}

// Apart from 772 and 610, each rule sets one declared total against the sum of the items. The
// comparison is exact, without the one cent that rule 528 grants, so a rounding difference in one
// item does no harm here as long as the total adds up the same figures.
const Regra<Totais> kRegrasDosTotais[] = {
    {772,
     [](const Totais& t) {
       // An interstate operation with a recipient in the issuer's own state is refused, unless the
       // fuel is consumed elsewhere or recipient and issuer have the same document number.
       const TNFe& n = t.d.n;
       return !t.s.consumoEmOutraUF && n.Ide.idDest == TdfDestinoOperacao::doInterestadual &&
              n.Dest.EnderDest.UF == t.d.ufEmit && n.Dest.CNPJCPF != n.Emit.CNPJCPF;
     },
     "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"},
    {531, [](const Totais& t) { return t.t.vBC != t.s.vBC; },
     "531-Rejeição: Total da BC ICMS difere do somatório dos itens"},
    {532, [](const Totais& t) { return t.t.vICMS != t.s.vICMS; },
     "532-Rejeição: Total do ICMS difere do somatório dos itens"},
    {795, [](const Totais& t) { return t.t.vICMSDeson != t.s.vICMSDeson; },
     "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"},
    {533, [](const Totais& t) { return t.t.vBCST != t.s.vBCST; },
     "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
    {534, [](const Totais& t) { return t.t.vST != t.s.vICMSST; },
     "534-Rejeição: Total do ICMS-ST difere do somatório dos itens"},
    {564, [](const Totais& t) { return t.t.vProd != t.s.vProd; },
     "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
    {535, [](const Totais& t) { return t.t.vFrete != t.s.vFrete; },
     "535-Rejeição: Total do Frete difere do somatório dos itens"},
    {536, [](const Totais& t) { return t.t.vSeg != t.s.vSeg; },
     "536-Rejeição: Total do Seguro difere do somatório dos itens"},
    {537, [](const Totais& t) { return t.t.vDesc != t.s.vDesc; },
     "537-Rejeição: Total do Desconto difere do somatório dos itens"},
    {601, [](const Totais& t) { return t.t.vII != t.s.vII; }, "601-Rejeição: Total do II difere do somatório dos itens"},
    {538, [](const Totais& t) { return t.t.vIPI != t.s.vIPI; },
     "538-Rejeição: Total do IPI difere do somatório dos itens"},
    {602, [](const Totais& t) { return t.t.vPIS != t.s.vPISICMS; },
     "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
    {603, [](const Totais& t) { return t.t.vCOFINS != t.s.vCOFINSICMS; },
     "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"},
    {604, [](const Totais& t) { return t.t.vOutro != t.s.vOutro; },
     "604-Rejeição: Total do vOutro difere do somatório dos itens"},
    {608, [](const Totais& t) { return t.d.n.Total.ISSQNtot.vPIS != t.s.vPISISSQN; },
     "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"},
    {609, [](const Totais& t) { return t.d.n.Total.ISSQNtot.vCOFINS != t.s.vCOFINSISSQN; },
     "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"},
    {861, [](const Totais& t) { return t.t.vFCP != t.s.vFCP; },
     "861-Rejeição: Total do FCP difere do somatório dos itens"},
    {862, [](const Totais& t) { return t.d.n.Ide.modelo == 55 && t.t.vFCPST != t.s.vFCPST; },
     "862-Rejeição: Total do FCP ST difere do somatório dos itens"},
    {859, [](const Totais& t) { return t.d.n.Ide.modelo == 55 && t.t.vFCPSTRet != t.s.vFCPSTRet; },
     "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"},
    {863, [](const Totais& t) { return t.d.n.Ide.modelo == 55 && t.t.vIPIDevol != t.s.vIPIDevol; },
     "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"},
    {610,
     [](const Totais& t) {
       // VNFEsperado has already taken off the exempted ICMS, and the second comparison adds it
       // back, so the note may state its total either way: with 116.00 expected and 4.00 exempted,
       // both 116.00 and 120.00 pass.
       return !t.s.importacao && t.t.vNF != t.vNF && t.t.vNF != t.vNF + t.s.vICMSDeson;
     },
     "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
    {685, [](const Totais& t) { return t.t.vTotTrib != t.s.vTotTrib; },
     "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"},
};

// ---- payments ----

struct Pagamentos {
  const D& d;
  // The sum of all payments, change not taken off. RegrasDosPagamentos fills it before any table
  // runs.
  Currency soma;  // Sp
  // The total the note declares, not the one worked out from the items, so a wrong total is
  // reported by rule 610 and does not change the verdict here.
  Currency vNF() const { return d.n.Total.ICMSTot.vNF; }
  Currency vTroco() const { return d.n.pag.vTroco; }
};

// Before layout 4 the payments of an NFC-e have to match the total exactly; change is judged only
// from layout 4 on.
const Regra<Pagamentos> kRegrasDoPagamentoDaNFCe3[] = {
    {767, [](const Pagamentos& p) { return p.soma != p.vNF(); },
     "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"},
};

const Regra<Pagamentos> kRegrasDoPagamentoDaNFCe[] = {
    {899,
     [](const Pagamentos& p) {
       // One payment marked as "no payment" is enough, even among others that are valid; the loop
       // ends at the first one found, so the message appears once.
       for (int i = 0; i < p.d.n.pag.Count(); ++i)
         if (p.d.n.pag.Items(i)->tPag == frame::TdfFormaPagamento::fpSemPagamento) return true;
       return false;
     },
     "899-Rejeição: Informado incorretamente o campo meio de pagamento"},
    {865, [](const Pagamentos& p) { return p.vNF() > p.soma; },
     "865-Rejeição: Total dos pagamentos menor que o total da nota"},
};

// With a total of 87.50 and 100.00 paid, no change fails 866, change of 12.50 passes both and
// change of 10.00 fails 869. Payments equal to the total pass when the change is zero.
const Regra<Pagamentos> kRegrasDoPagamento[] = {
    {866, [](const Pagamentos& p) { return p.vTroco() == Currency() && p.soma > p.vNF(); },
     "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota"},
    {869, [](const Pagamentos& p) { return Positivo(p.vTroco()) && p.vNF() != p.soma - p.vTroco(); },
     "869-Rejeição: Valor do troco incorreto"},
};

// Takes a single payment as its context, unlike the tables above, because a return must have no
// real payment at all.
const Regra<nfe::TpagCollectionItem> kRegrasDoPagamentoDaDevolucao[] = {
    {871, [](const nfe::TpagCollectionItem& p) { return p.tPag != frame::TdfFormaPagamento::fpSemPagamento; },
     "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"},
};

// Follows at most one of three paths: an NFC-e before layout 4, a normal or complementary note
// from layout 4 on, or a return from layout 4 on. Adjustments, and NF-e before layout 4, meet no
// rule here; for the latter, rule 768 already refuses any payment.
void RegrasDosPagamentos(const D& d, std::string& e) {
  Pagamentos p{d, Currency()};
  for (int i = 0; i < d.n.pag.Count(); ++i) p.soma += d.n.pag.Items(i)->vPag;
  const TdfFinalidadeNFe fin = d.n.Ide.finNFe;
  if (d.n.Ide.modelo == 65 && !d.Layout4()) {
    Aplicar(kRegrasDoPagamentoDaNFCe3, p, e);
  } else if (d.Layout4() && (fin == TdfFinalidadeNFe::fnNormal || fin == TdfFinalidadeNFe::fnComplementar)) {
    if (d.n.Ide.modelo == 65) Aplicar(kRegrasDoPagamentoDaNFCe, p, e);
    Aplicar(kRegrasDoPagamento, p, e);
  } else if (d.Layout4() && fin == TdfFinalidadeNFe::fnDevolucao) {
    // Checks each payment separately, so a return with two real payments gets the message twice.
    for (int i = 0; i < d.n.pag.Count(); ++i) Aplicar(kRegrasDoPagamentoDaDevolucao, *d.n.pag.Items(i), e);
  }
}

}  // namespace

// Builds the access key again from the document's fields and compares it with the one in the ID,
// so a field changed after the key was made is noticed. The check digit is not part of the
// comparison; rule 253 looks at that.
bool ConferirChaveComDados(const TNFe& n) {
  const std::string k = "NFe" + frame::ApenasDigitos(n.infNFe.ID);
  // 3 letters and 43 digits make 46: the key without its check digit. Anything shorter cannot hold
  // all the fields and is refused at once.
  if (k.size() < 46) return false;
  std::string emitente = frame::ApenasDigitos(n.Emit.CNPJCPF);
  // The key reserves 14 places for the issuer, so an 11-digit CPF gets three zeros in front. After
  // this the resize can only shorten, which keeps the later fields in their places whatever the
  // length entered.
  if (emitente.size() < 14) emitente.insert(0, 14 - emitente.size(), '0');
  emitente.resize(14);
  const std::string esperado = frame::NumeroComZeros(n.Ide.cUF, 2) + frame::NumeroComZeros(rtl::YearOf(n.Ide.dEmi), 2) +
                               frame::NumeroComZeros(rtl::MonthOf(n.Ide.dEmi), 2) + emitente +
                               frame::NumeroComZeros(n.Ide.modelo, 2) + frame::NumeroComZeros(n.Ide.serie, 3) +
                               frame::NumeroComZeros(n.Ide.nNF, 9) + frame::TipoEmissaoToStr(n.Ide.tpEmis) +
                               frame::NumeroComZeros(n.Ide.cNF, 8);
  // Starts at 3 to skip the letters "NFe" and stops at the length of the expected text, which
  // leaves the check digit out.
  return k.compare(3, esperado.size(), esperado) == 0;
}

// The order of the calls is the order of the messages. Each part runs even when an earlier one
// found failures, and an empty result means that no rule failed.
std::string FalhasDasRegrasDeNegocio(const TNFe& n, const TConfiguracoesNFe& conf, TDateTime agora) {
  // Receipt is put 300 seconds after agora. A document dated up to five minutes ahead of the clock
  // therefore still passes rule 703, while the age limits are reached five minutes sooner.
  const Documento d{n, conf, agora + 300 * kSegundo, n.Emit.EnderEmit.UF, frame::UFToCodigoUF(n.Emit.EnderEmit.UF)};
  std::string e;
  Aplicar(kRegrasDoDocumento, d, e);
  RegrasDoModelo(d, e);
  // Independent of the model, so it also runs for a document to which RegrasDoModelo applied
  // nothing.
  for (int i = 0; i < n.autXML.Count(); ++i) Aplicar(kRegrasDoDownload, *n.autXML.Items(i), e);
  Somas somas;
  RegrasDosItens(d, e, somas);
  // VNFEsperado is worked out here, once, from the finished sums. Moved above RegrasDosItens it
  // would see nothing but unfilled sums, and notes would be refused for their totals.
  Aplicar(kRegrasDosTotais, Totais{d, somas, n.Total.ICMSTot, VNFEsperado(n, somas)}, e);
  RegrasDosPagamentos(d, e);
  return e;
}

// Lists the codes of the tables in the order in which the check applies them. A table added to the
// check must be added here too. Codes are not made unique: 769 comes twice, once for the NFC-e and
// once for the NF-e.
std::vector<int> CodigosDasRegrasDeNegocio() {
  std::vector<int> c;
  Codigos(kRegrasDoDocumento, c);
  Codigos(kRegrasDaNFCe, c);
  Codigos(kRegrasDaNFe, c);
  Codigos(kRegrasDaNFe4, c);
  Codigos(kRegrasDaFatura, c);
  Codigos(kRegrasDaDuplicata, c);
  Codigos(kRegrasDasParcelas, c);
  Codigos(kRegrasDoDownload, c);
  Codigos(kRegrasDoItem, c);
  Codigos(kRegrasDoItemDaNFCe, c);
  Codigos(kRegrasDoItemDaNFe4, c);
  Codigos(kRegrasDeTodoItem, c);
  Codigos(kRegrasDoItem4, c);
  Codigos(kRegrasDoRastro, c);
  Codigos(kRegrasDoMedicamento, c);
  Codigos(kRegrasDoCombustivel, c);
  Codigos(kRegrasDosTotais, c);
  Codigos(kRegrasDoPagamentoDaNFCe3, c);
  Codigos(kRegrasDoPagamentoDaNFCe, c);
  Codigos(kRegrasDoPagamento, c);
  Codigos(kRegrasDoPagamentoDaDevolucao, c);
  return c;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
  // The document's times are the issuer's state's: so is the present it is checked against.
  const TConfiguracoesNFe& conf = dono_.Configuracoes();
  // Replaces the text of the previous run, so a corrected document does not keep old failures. The
  // clock's time is converted to the issuer's state first, because a difference of an hour would
  // upset the rules that count in minutes.
  erroRegrasdeNegocios_ = FalhasDasRegrasDeNegocio(
      *nfe_, conf, frame::HoraDaUF(nfe_->Emit.EnderEmit.UF, dono_.Relogio().Now(), &conf.WebServices().TimeZoneConf()));
  if (erroRegrasdeNegocios_.empty()) return true;
  // The header goes in only after a failure is certain; callers take an empty text as success.
  erroRegrasdeNegocios_.insert(0, "Erro(s) nas Regras de negócios da nota: " + std::to_string(nfe_->Ide.nNF) + kQuebra);
  return false;
}

// Goes on after a refused document, so a single call reports on the whole list. Each document also
// keeps its own text.
bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& erros) {
  erros.clear();
  bool todas = true;
  for (auto& n : itens_) {
    if (n->ValidarRegrasdeNegocios()) continue;
    // The document's text already ends in a line break, so this further one leaves a blank line
    // between documents.
    erros += n->ErroRegrasdeNegocios() + kQuebra;
    todas = false;
  }
  return todas;
}

}  // namespace edoc::nfe_services
