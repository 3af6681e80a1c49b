/*
 * Holds the data side of a sale: the statements that read a sale and a DAV with their detail rows,
 * and the field checks that fill, price and total them. A constructed Tdmv binds queries to
 * providers and providers to client datasets, details nested in their header, and then hangs
 * validators on the fields. Writing a field therefore drives the rest: a product code loads the
 * product and stock rows shared through Tdmb, sets price and tax, and a later quantity recomputes
 * the line. Store profiles read from Tdma choose between the rules. Values have to be written in
 * the order the validators depend on, such as the store and customer before an item. Some readings
 * are made once, in a single request, and handed to several datasets.
 */
#include "sale/Tdmv.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DbError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"

namespace sale {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using data::TClientDataSet;
using data::TField;
using data::TFieldDef;
using data::TSQLQuery;
using foundation::dma;
using foundation::dmb;
using foundation::dmCon;
using rtl::Currency;

namespace {

// Three readers share this text: qrSaia for the open dataset, qrCabecalho_ for a fresh look at the
// header, and the block of InsereELeCabecalho, which pairs the result with qrSaia's columns by
// position. Its one parameter must stay :SDA_NUMERO, the name the block declares as input.
// SDA_COMERCIO is the base of percentage discounts: a total of 200.00 with 50.00 promotional gives
// 150.00, and a null promotional part counts as 0.
const char* kSqlSaia =
    "SELECT SDA.SDA_NUMERO, SDA.CLI_CODIGO, SDA.SIT_CODIGO, SDA.LOJ_CODIGO, SDA.ECF_CODIGO, SDA.USU_CODIGO, "
    "SDA.SDA_DATA, SDA.SDA_DATAEMISSAONF, SDA.SDA_HORA, SDA.SDA_HORABAIXA, SDA.SDA_DATABAIXA, SDA.SDA_NUMERONF, "
    "SDA.NAF_CFOP, SDA.SDA_QUANTIDADE, SDA.SDA_VRICMS, SDA.SDA_VRBASECALC, SDA.SDA_VRTOTALNF, SDA.SDA_TOTAL, "
    "SDA.SDA_VRCANC, SDA.SDA_DESCONTO, SDA.SDA_LIQUIDO, SDA.SDA_ACRESCIMO, SDA.SDA_PERCACRESC, SDA.SDA_PERCDESC, "
    "SDA.SDA_TROCO, SDA.SDA_OBS, SDA.SDA_CPFCNPJ, SDA.SDA_NOMECLI, SDA.SDA_ENDCLI, "
    "CLI.CLI_NOME, CLI.CLI_ENDERECO, CLI.CLI_BAIRRO, CLI.CLI_NUMERO, CLI.MUN_CODIGO, CLI.CLI_UF, CLI.CLI_FONE, "
    "CLI.CLI_CPF_CNPJ, CLI.CLI_CEP, CLI.CLI_TIPO, CLI.CLI_COMPL_ENDERECO, CLI.CLI_BLOQUEIO, CLI.CLI_IDENTIDADE, "
    "CLI.CLI_LN, CLI.CLI_SPC, CLI.CLI_LIMITE, CLI.CLI_TIPOCAD, SDA.SDA_PRAZO, SDA.SDA_ESPECIE, MUN.MUN_NOME, "
    "SDA.VEN_NUMERO, SDA.SDA_SERIE, SDA.SDA_NOCCF, SDA.SDA_NOCOOC, CLI.CLI_PRECO, SIT.SIT_DESCRICAO, "
    "SDA.SDA_PROMOCIONAL, SDA.SDA_OPERACAO, SDA.TER_CODIGO, SDA.FUN_CODIGO, SDA.SDA_CHAVE, SDA.SDA_PROTOCOLO, "
    "SDA.SDA_CHAVECANC, SDA.SDA_SUBTOTALIZOU, SDA.SDA_FORMAEMISSAO, SDA.CSD_CODIGO, SDA.SDA_NUMEROSESSAO, "
    "SDA.SDA_NUMEROSESSAOCANC, SDA.SDA_DESCONTOEXTRA, SDA.SDA_EFETUOUDESCONTOEXTRA, SDA.SDA_TOTALDESCPROMOCIONAL, "
    "SDA.SDA_DATACANC, SDA.SDA_CNF, SDA.SDA_PRECO, "
    "CAST(CASE SDA.SDA_FORMAEMISSAO WHEN '1' THEN 'NORMAL' WHEN '2' THEN 'CONTIGÊNCIA' ELSE 'SEM EMISSÃO' END "
    "AS VARCHAR(11)) AS SDA_FORMAEMISSAODESCRICAO, "
    "SDA.SDA_TOTAL - COALESCE(SDA.SDA_PROMOCIONAL, 0) AS SDA_COMERCIO "
    "FROM SAIDAS_APOIO SDA INNER JOIN CLIENTES CLI ON CLI.CLI_CODIGO = SDA.CLI_CODIGO "
    "INNER JOIN SITUACAO SIT ON SIT.SIT_CODIGO = SDA.SIT_CODIGO "
    // A customer without a city must not hide the sale: left join.
    "LEFT JOIN MUNICIPIOS MUN ON MUN.MUN_CODIGO = CLI.MUN_CODIGO "
    "WHERE SDA.SDA_NUMERO = :SDA_NUMERO";

// The sales of a store's fiscal device (characters 23 to 31 of the key) that carry a session number.
const char* kSqlSessao =
    "SELECT SDA.SDA_NUMERONF, SDA.SDA_NUMEROSESSAO FROM SAIDAS_APOIO SDA "
    "WHERE SDA.SDA_NUMEROSESSAO = :SDA_NUMEROSESSAO AND SDA.LOJ_CODIGO = :LOJ_CODIGO "
    "AND SUBSTRING(SDA.SDA_CHAVE FROM 23 FOR 9) = :SDA_NUMEROSAT";

// A customer's reading for the header's customer check (qrInfoClie): its columns, and its city's join.
const char* kColunasInfoClie =
    "CLI.CLI_NOME, CLI.CLI_ENDERECO, CLI.CLI_CEP, CLI.CLI_FANTASIA, CLI.CLI_BAIRRO, MUN.MUN_NOME, "
    "CLI.CLI_FONE, CLI.CLI_UF, CLI.CLI_CPF_CNPJ, CLI.CLI_PONTOREF, CLI.CLI_TIPO, CLI.CLI_CELULAR, "
    "CLI.CLI_IDENTIDADE, CLI.CLI_PRECO, CLI.MUN_CODIGO, CLI.CLI_NUMERO, CLI.CLI_BLOQUEIO, CLI.CLI_LN, "
    "CLI.CLI_SPC, CLI.CLI_LIMITE, CLI.CLI_EMAIL, CLI.CLI_TIPOCAD";
// A left join, so a customer without a city is still found. Kept apart from the column list
// because the two statements built from them, qrInfoClie and qrAbertura_, put different tables
// before the join.
const char* kMunicipioInfoClie = "LEFT JOIN MUNICIPIOS MUN ON MUN.MUN_CODIGO = CLI.MUN_CODIGO";

// The PRO columns come from the join, which is evaluated when the sale is read. On a row still
// being inserted many of them are filled by cdsItsaPRO_CODIGOValidate instead, so a column added
// here for display usually needs a copy there too.
const char* kSqlItsa =
    "SELECT ISA.SDA_NUMERO, ISA.ISA_NUMERO, ISA.PRO_CODIGO, PRO.PRO_DESCFISCAL, PRO.PRO_ICMS, PRO.PRO_UNIDADE, "
    "ISA.ISA_QTDE, ISA.ISA_PRECO, ISA.ISA_TOTAL, ISA.ISA_LIQUIDO, ISA.ISA_DESCONTO, ISA.ISA_PERCICMS, "
    "ISA.ISA_PERC_RED_ICMS, ISA.ISA_PRCCOMPRA, ISA.ISA_PRCCUSTO, ISA.ISA_PERCACRESC, ISA.ISA_PERCDESC, "
    "ISA.ISA_ACRESCIMO, ISA.ISA_SIT_TRIB, ISA.NAF_CFOP, ISA.ICM_CODIGO, ISA.PIS_CODIGO, ISA.COF_CODIGO, "
    "ISA.CNR_CODIGO, ISA.ISA_OBS, ISA.ISA_CANCELADO, ISA.ISA_ITEM, ISA.ISA_PROMOCIONAL, PRO.PRO_UNIDBAIXA, "
    "PRO.PRO_FRACIONADO, PRO.PRO_NCM, PRO.PRO_REF, PRO.PRO_PRECOESCALONADO, PRO.PRO_CODIGOBAR, PRO.ICA_CODIGO, "
    "ISA.ISA_MODELOPROMOCIONAL, PRO.PRO_CODIGOCONTABIL, PRO.PRO_GTIN, ISA.PRK_CODIGO, ISA.ISA_PERCDESCEXTRA, "
    "PRO.ANP_CODIGO, PRO.PRO_DESCRICAO_ANP, PRO.PRO_PERCGLP_ANP, PRO.PRO_VALORPARTIDA_ANP, PRO.PRO_GRUPOPRODUTOS_ANP "
    "FROM ITENS_SDA ISA INNER JOIN PRODUTOS PRO ON PRO.PRO_CODIGO = ISA.PRO_CODIGO "
    "WHERE ISA.SDA_NUMERO = :SDA_NUMERO ORDER BY ISA.SDA_NUMERO, ISA.ISA_NUMERO, ISA.ISA_ITEM";

// The creditor is reached through the payment form and the card machine through the payment
// itself. Both are left joins, so a payment with neither is still listed, with those columns null;
// a payment whose form or plan is not registered is not.
const char* kSqlFisa =
    "SELECT FIN.SDA_NUMERO, FIN.FIN_NUMERO, FIN.PLP_CODIGO, FIN.FPG_CODIGO, FPG.FPG_DESCRICAO, PLP.PLP_DESCRICAO, "
    "FIN.FIN_VALORFPG, FIN.FIN_VALORPAGO, FIN.FIN_VALORTROCO, FIN.FIN_STATUS, FIN.FIN_OBS, FIN.FIN_FINANCEIRO, "
    "FIN.FIN_NSU, CRE.CRE_CNPJ, CRE.CRE_NOME, FIN.MAQ_CODIGO, MAQ.MAQ_NUMERO, MAQ.MAQ_CODIGOADQUIRENTE, "
    "MAQ.MAQ_DESCRICAO, FIN.FIN_IDPAGAMENTO, FIN.FIN_CODIGOAUTORIZACAO, FIN.FIN_BIN, FIN.FIN_DONOCARTAO, "
    "FIN.FIN_DATAEXPIRACAO, FIN.FIN_QTDPARCELAS, FIN.FIN_ULTIMOSQUATRODIGITOS, FIN.FIN_ENVIOPAGAMENTO, "
    "FIN.FIN_IDRESPOSTAFISCAL, FIN.FIN_NOSSOIDPAGAMENTO "
    "FROM FINANCEIROSDA FIN INNER JOIN FORMASPAG FPG ON FPG.FPG_CODIGO = FIN.FPG_CODIGO "
    "INNER JOIN PLANOSPAG PLP ON PLP.PLP_CODIGO = FIN.PLP_CODIGO "
    "LEFT JOIN CREDORES CRE ON CRE.CRE_CODIGO = FPG.CRE_CODIGO "
    "LEFT JOIN MAQUINETAS MAQ ON MAQ.MAQ_CODIGO = FIN.MAQ_CODIGO "
    "WHERE FIN.SDA_NUMERO = :SDA_NUMERO ORDER BY FIN.FIN_NUMERO";

// The creditor is optional here as well: CRE_CNPJ is null for a form without one, and the row
// still appears.
const char* kSqlTefs =
    "SELECT TEF.SDA_NUMERO, TEF.TEF_NUMERO, TEF.TEF_NSU, TEF.TEF_REDE, TEF.TEF_VALOR, TEF.TEF_DATA, TEF.TEF_HORA, "
    "TEF.TEF_SITUACAO, TEF.LOJ_CODIGO, TEF.FPG_CODIGO, TEF.TEF_QTDPARCELAS, CRE.CRE_CNPJ, "
    "TEF.TEF_CODIGOAUTORIZACAO, TEF.TEF_BIN, TEF.TEF_DONOCARTAO, TEF.TEF_DATAEXPIRACAO, TEF.TEF_ULTIMOSQUATRODIGITOS "
    "FROM TEFSDA TEF INNER JOIN FORMASPAG FPG ON FPG.FPG_CODIGO = TEF.FPG_CODIGO "
    "LEFT JOIN CREDORES CRE ON CRE.CRE_CODIGO = FPG.CRE_CODIGO "
    "WHERE TEF.SDA_NUMERO = :SDA_NUMERO ORDER BY TEF.TEF_NUMERO";

// The left join keeps a delivery that has no courier yet; PRE_APELIDO is then null until the
// PRE_CODIGO check fills it.
const char* kSqlEnde =
    "SELECT EES.EES_NUMERO, EES.EES_DATALANC, EES.EES_HORALANC, EES.LOJ_CODIGO, EES.SDA_NUMERO, EES.EES_CLIENTE, "
    "EES.EES_ENDERECO, EES.EES_COMPL_ENDERECO, EES.EES_BAIRRO, EES.EES_CIDADE, EES.EES_UF, EES.EES_FONE, "
    "EES.PRE_CODIGO, EES.USU_CODIGO, EES.EES_SITUACAO, EES.EES_DATAENTREGA, EES.EES_HORAENTREGA, "
    "EES.EES_DATAENTREGUE, EES.EES_HORAENTREGUE, EES.EES_OBS, PRE.PRE_APELIDO, EES.EES_NUMENDERECO "
    "FROM ENDENTREGAS_SDA EES LEFT JOIN PRESTADORES PRE ON PRE.PRE_CODIGO = EES.PRE_CODIGO "
    "WHERE EES.SDA_NUMERO = :SDA_NUMERO ORDER BY EES.EES_NUMERO";

// VEN_COMERCIO plays the part SDA_COMERCIO has in a sale: the total less what was sold at
// promotional prices, the base on which AplicaRegra works out discount percentages. Customer,
// situation and user are inner joins, so a document missing one of them is not read at all.
const char* kSqlDavs =
    "SELECT VEN.VEN_NUMERO, VEN.VEN_NUMDAV, VEN.CLI_CODIGO, VEN.SIT_CODIGO, VEN.LOJ_CODIGO, VEN.ECF_CODIGO, "
    "VEN.USU_CODIGO, VEN.VEN_DATA, VEN.VEN_DATABAIXA, VEN.VEN_HORA, VEN.VEN_HORABAIXA, VEN.VEN_TOTALBRUTO, "
    "VEN.VEN_TOTALDESC, VEN.VEN_TOTALACRESC, VEN.VEN_TOTALLIQUIDO, VEN.VEN_TOTALCANC, VEN.VEN_PERCDESC, "
    "VEN.VEN_OBS, VEN.VEN_QUANT, VEN.VEN_PERCACRESC, CLI.CLI_NOME, CLI.CLI_FANTASIA, CLI.CLI_ENDERECO, "
    "CLI.CLI_BAIRRO, CLI.MUN_CODIGO, CLI.CLI_UF, CLI.CLI_CEP, CLI.CLI_FONE, CLI.CLI_CELULAR, CLI.CLI_PONTOREF, "
    "CLI.CLI_CPF_CNPJ, CLI.CLI_IDENTIDADE, CLI.CLI_COMPL_ENDERECO, CLI.CLI_PRECO, USU.USU_APELIDO, "
    "SIT.SIT_DESCRICAO, CLI.CLI_BLOQUEIO, CLI.CLI_LIMITE, CLI.CLI_EMAIL, VEN.FUN_CODIGO, VEN.VEN_ENVIO, "
    "CLI.CLI_NUMERO, VEN.VEN_NOECF, VEN.VEN_NOCOO, VEN.VEN_NOCCF, VEN.VEN_NOCOOV, VEN.FUN_COMISSAO, VEN.SDA_NUMERO, "
    "VEN.VEN_PROMOCIONAL, VEN.VEN_ENTREGA, VEN.VEN_CPFCNPJ, VEN.VEN_NOMECLI, VEN.VEN_ENDCLI, VEN.VEN_OPERACAO, "
    "VEN.VEN_STATUS, VEN.VEN_NUMAUTORIZACAO, VEN.VEN_TOTALMS, VEN.VEN_CRM, VEN.VEN_UFCRM, VEN.VEN_DATARECEITA, "
    "VEN.VEN_ENVIARCAIXA, VEN.VEN_TOTALBRUTO - COALESCE(VEN.VEN_PROMOCIONAL, 0) AS VEN_COMERCIO "
    "FROM VENDAS VEN INNER JOIN CLIENTES CLI ON CLI.CLI_CODIGO = VEN.CLI_CODIGO "
    "INNER JOIN SITUACAO SIT ON SIT.SIT_CODIGO = VEN.SIT_CODIGO "
    "INNER JOIN USUARIOS USU ON USU.USU_CODIGO = VEN.USU_CODIGO "
    "WHERE VEN.VEN_NUMERO = :VEN_NUMERO";

// Ordered by the item's position within the document rather than by its key, so the rows come in
// item order whatever keys the generator gave them.
const char* kSqlItdv =
    "SELECT IVD.VEN_NUMERO, IVD.IVD_NUMERO, IVD.PRO_CODIGO, IVD.IVD_QTDE, IVD.IVD_PRECO, IVD.IVD_TOTAL, "
    "IVD.IVD_PERCDESCONTO, IVD.IVD_LIQUIDO, IVD.IVD_DESCONTO, IVD.IVD_ACRESCIMO, IVD.IVD_PERCACRESC, "
    "IVD.IVD_PRCCOMPRA, IVD.IVD_PRCCUSTO, IVD.IVD_OPERACAO, IVD.LOJ_CODIGO, IVD.FUN_CODIGO, PRO.PRO_DESCRICAO, "
    "PRO.PRO_TIPO, PRO.PRO_UNIDADE, PRO.PRO_UNIDBAIXA, PRO.PRO_FRACIONADO, IVD.IVD_SIT_TRIB, IVD.IVD_CANCELADO, "
    "IVD.IVD_ITEM, IVD.IVD_PROMOCIONAL, IVD.IVD_QTDEAUTORIZADA, IVD.IVD_QTDEAPRESENTADA, IVD.IVD_QTDEDIARIA, "
    "IVD.IVD_TOTALMS, IVD.IVD_TOTALPAC, IVD.IVD_TIPO "
    "FROM ITENSVEN IVD INNER JOIN PRODUTOS PRO ON PRO.PRO_CODIGO = IVD.PRO_CODIGO "
    "WHERE IVD.VEN_NUMERO = :VEN_NUMERO ORDER BY IVD.VEN_NUMERO, IVD.IVD_ITEM";

// One tax letter of the stock row's PRO_IMPOSTO, with the rate an item takes from it and the text
// shown for it.
struct LetraImposto {
  const char* letra;
  Currency percentual;
  const char* texto;
};

// Raw values are ten-thousandths, so 73700 is 7.37 per cent. The letters I, S and N carry a rate
// of 0 and are still known letters: AliquotaLetra returns true for them, which keeps such an item
// off the path for unknown letters. The text is stored, not formatted from the rate, so both have
// to be changed together.
const std::array<LetraImposto, 16> kLetras = {{
    {"0", Currency::FromRaw(180000), "18,00"}, {"1", Currency::FromRaw(170000), "17,00"},
    {"2", Currency::FromRaw(250000), "25,00"}, {"3", Currency::FromRaw(70000), "7,00"},
    {"4", Currency::FromRaw(120000), "12,00"}, {"5", Currency::FromRaw(270000), "27,00"},
    {"6", Currency::FromRaw(73700), "7,37"},   {"7", Currency::FromRaw(56000), "5,60"},
    {"8", Currency::FromRaw(88000), "8,80"},   {"9", Currency::FromRaw(40000), "4,00"},
    {"A", Currency::FromRaw(59300), "05,93"},  {"B", Currency::FromRaw(93200), "09,32"},
    {"C", Currency::FromRaw(280000), "28,00"}, {"I", Currency(0), "I"},
    {"S", Currency(0), "F"},                   {"N", Currency(0), "N"},
}};

// Prepara asks for the connection once, while Tdmv is being constructed, and nothing here binds it
// again. The connection module has to exist before the Tdmv whose queries are to use it.
data::TSQLConnection* Conexao() { return dmCon != nullptr ? &dmCon->sqlCon : nullptr; }

void Prepara(TSQLQuery& q, const char* sql) {
  q.SetSQLConnection(Conexao());
  q.SetSQL(sql);
}

// The field, declared before the dataset opens so that its handlers and flags stay across reopens.
TField& Campo(data::TDataSet& ds, const std::string& nome, bool obrigatorio = false) {
  // The required flag counts only when the field is created. A later call with true for a field
  // already declared returns it unchanged, so the call that marks a field required has to be the
  // first one to name it.
  TField* f = ds.FindField(nome);
  if (f == nullptr) f = &ds.AddFieldDef({.name = nome, .required = obrigatorio});
  return *f;
}

// Opens a query for its look-up (on a reading already made, when given) and closes it again whatever
// happens.
class Consulta {
 public:
  // With a reading given, the query takes its rows and no request is made. Otherwise it is closed
  // first, so that a query left open is run again with the parameters just set. The object must
  // stay in scope for as long as the query's fields are being read.
  explicit Consulta(TSQLQuery& q, std::shared_ptr<data::detail::RecordSet> lido = nullptr) : q_(q) {
    if (lido) {
      q_.OpenWith(std::move(lido));
      return;
    }
    q_.Close();
    q_.Open();
  }
  // Runs on a throw as well, so a validator can refuse the value in the middle of a look-up
  // without leaving the shared query open.
  ~Consulta() { q_.Close(); }
  Consulta(const Consulta&) = delete;
  Consulta& operator=(const Consulta&) = delete;

 private:
  TSQLQuery& q_;
};

// A local dataset of Tdma, opened (from its file) when it is not.
TClientDataSet& Local(TClientDataSet& cds) {
  // The table stays open for later look-ups. Callers then use Locate, which moves the current row
  // of a dataset shared with the rest of the program, so a value should be taken right after its
  // own Locate.
  if (!cds.Active()) cds.Open();
  return cds;
}

// Takes a pointer to the profile member, so that the check for a missing Tdma stands in one place.
// Without the module the answer is an empty profile, and rules that wait for a value such as \"1\"
// or \"2\" stay off.
std::string Perfil(const std::string foundation::Tdma::*campo) { return dma != nullptr ? dma->*campo : ""; }

int DecimaisPreco() { return dma != nullptr ? dma->Loj_Qtdecimalpreco : 2; }

// The promotion period of the current stock row holds the date: a missing start counts as passed, a
// missing end as over.
bool PromocaoAtiva(const TField& inicio, const TField& fim, rtl::TDateTime data) {
  // Both ends are included: with no start and an end equal to the given date the promotion is
  // active, while a row with neither date has none. The comparison is between full date-time
  // values, so a time of day in either one counts.
  if (!inicio.IsNull() && inicio.AsDateTime() > data) return false;
  return !fim.IsNull() && data <= fim.AsDateTime();
}

// The price of the last quantity band (1..12) of the stock row that holds q; 0 when none does.
Currency PrecoPorFaixa(const data::TDataSet& esto, Currency q) {
  // The loop runs through all twelve bands instead of stopping at the first match, so where bands
  // overlap the highest numbered wins: with 1 to 5 at 10.00 and 5 to 10 at 9.00, a quantity of 5
  // costs 9.00. A band lacking either limit is skipped. Since 0 means no band, a matching band
  // priced 0 is treated by the callers as none.
  Currency preco = 0;
  for (int i = 1; i <= 12; ++i) {
    std::string n = std::to_string(i);
    const TField& ini = esto.FieldByName("EST_QTDINI" + n);
    const TField& fin = esto.FieldByName("EST_QTDFIN" + n);
    if (ini.IsNull() || fin.IsNull()) continue;
    if (ini.AsCurrency() <= q && q <= fin.AsCurrency())
      preco = esto.FieldByName("PRO_PRECO" + n).AsCurrency().RoundTo(DecimaisPreco());
  }
  return preco;
}

// Copies the value as it is, whatever its type, so a null stays null instead of becoming empty
// text or zero.
void CopiaTexto(TField& destino, const TField& origem) { destino.SetValue(origem.Value()); }

// The columns of a document header's discount and surcharge.
struct TCabecalho {
  // These names let AplicaRegra serve the sale and the DAV with one set of rules.
  const char* total;
  const char* desconto;
  // A percentage of comercio, whereas percAcresc below is a percentage of total: discounts leave
  // promotional goods out, surcharges do not.
  const char* percDesc;
  const char* acrescimo;
  const char* percAcresc;
  const char* liquido;
  const char* comercio;  // the total less the part sold at promotional prices
};
// The members are all plain strings, so the compiler would accept two of them swapped; the order
// must follow TCabecalho exactly.
const TCabecalho kSaia{"SDA_TOTAL",     "SDA_DESCONTO", "SDA_PERCDESC", "SDA_ACRESCIMO",
                       "SDA_PERCACRESC", "SDA_LIQUIDO",  "SDA_COMERCIO"};
const TCabecalho kDavs{"VEN_TOTALBRUTO",  "VEN_TOTALDESC",    "VEN_PERCDESC", "VEN_TOTALACRESC",
                       "VEN_PERCACRESC", "VEN_TOTALLIQUIDO", "VEN_COMERCIO"};

// The percentage the part is of the base, in 4 decimals; 0 for a base of 0.
Currency Percentual(Currency parte, Currency base) {
  // Multiplies before dividing to keep the decimals: 1 of 3 gives 100 / 3 = 33.3333, while
  // dividing first would give 0.3333 and then 33.33.
  return base == Currency(0) ? Currency(0) : parte * Currency(100) / base;
}

// A negative value is told to the operator and the assignment aborted without a further message.
void RecusaNegativoAvisando(const TField& campo, const char* texto) {
  if (campo.AsCurrency() >= Currency(0)) return;
  foundation::AvisaOperador(texto);
  throw rtl::EAbort();
}

// The discount or surcharge rules of one header field, each acting only under its profile value.
enum class TRegra { Desconto, PercDesconto, Acrescimo, PercAcrescimo };

// The profile says which of a pair leads: \"1\" the amount, with the percentage derived from it,
// \"2\" the percentage, with the amount derived. As a rule acts under one of the two values only,
// the write it makes to the paired field meets that field's rule switched off, and the two do not
// feed each other. Negative values are refused before the profile is looked at, so under any
// setting.
void AplicaRegra(TClientDataSet& cds, const TCabecalho& c, TRegra regra, const TField& campo,
                 const std::string& perfil) {
  auto v = [&cds](const char* n) { return cds.FieldByName(n).AsCurrency(); };
  auto poe = [&cds](const char* n, Currency valor) { cds.FieldByName(n).SetAsCurrency(valor); };
  // Read before any write below, so the rule works on the value being validated even when other
  // header fields change during it.
  Currency valor = campo.AsCurrency();
  switch (regra) {
    case TRegra::Desconto:
      if (valor < Currency(0)) throw rtl::Exception("IMPOSSÍVEL EFETUAR DESCONTO NEGATIVO");
      if (perfil != "1") return;
      // With a total of 200.00, of which 150.00 is not promotional, a surcharge of 10.00 and a
      // discount of 15.00, the net is 200 + 10 - 15 = 195.00 and the percentage 15 * 100 / 150 =
      // 10.
      poe(c.liquido, v(c.total) + v(c.acrescimo) - (valor > Currency(0) ? valor : Currency(0)));
      poe(c.percDesc, valor > Currency(0) ? Percentual(valor, v(c.comercio)) : Currency(0));
      return;
    case TRegra::PercDesconto:
      RecusaNegativoAvisando(campo, "Impossível efetuar Desconto Negativo!!!");
      if (perfil != "2") return;
      // The reverse of the rule above: 10 per cent of the 150.00 is 15.00. The amount has to be
      // written first, because the net on the next line reads it back from the row.
      poe(c.desconto, valor > Currency(0) ? v(c.comercio) * valor / Currency(100) : Currency(0));
      poe(c.liquido, v(c.total) + v(c.acrescimo) - v(c.desconto));
      return;
    case TRegra::Acrescimo:
      RecusaNegativoAvisando(campo, "Impossível efetuar Acréscimo Negativo!!!");
      if (perfil != "1") return;
      poe(c.liquido, v(c.total) + (valor > Currency(0) ? valor : Currency(0)) - v(c.desconto));
      // Taken on the whole total: a surcharge of 10.00 on 200.00 is 5 per cent, even if part of
      // the sale is promotional.
      poe(c.percAcresc, valor > Currency(0) ? Percentual(valor, v(c.total)) : Currency(0));
      return;
    case TRegra::PercAcrescimo:
      RecusaNegativoAvisando(campo, "Impossível efetuar Acréscimo Negativo!!!");
      if (perfil != "2") return;
      // 5 per cent of 200.00 gives 10.00, which must be in the row before the net is computed from
      // it.
      poe(c.acrescimo, valor > Currency(0) ? v(c.total) * valor / Currency(100) : Currency(0));
      poe(c.liquido, v(c.total) + v(c.acrescimo) - v(c.desconto));
      return;
  }
}

}  // namespace

// Builds the whole chain without reading a sale: statements first, then providers with their keys,
// then client datasets and finally the field handlers. Only the in-memory payment row of CriaFina
// is created here.
Tdmv::Tdmv()
    : dspSaia(qrSaia),
      dspItsa(qrItsa),
      dspFisa(qrFisa),
      dspTefs(qrTefs),
      dspEnde(qrEnde),
      dspDavs(qrDavs),
      dspItdv(qrItdv),
      dspInfoItemProm(qrInfoItemProm) {
  // The first instance becomes the shared one and a later instance does not replace it. The
  // destructor clears the pointer only if it is its own, so destroying a second Tdmv leaves the
  // shared one in place.
  if (dmv == nullptr) dmv = this;
  Prepara(qrSaia, kSqlSaia);
  Prepara(qrItsa, kSqlItsa);
  Prepara(qrFisa, kSqlFisa);
  Prepara(qrTefs, kSqlTefs);
  Prepara(qrEnde, kSqlEnde);
  Prepara(qrDavs, kSqlDavs);
  // The same statement on a query of its own, so that LeCabecalhoVenda can read the header again
  // without touching qrSaia, which feeds the open cdsSaia.
  Prepara(qrCabecalho_, kSqlSaia);
  Prepara(qrItdv, kSqlItdv);

  // How a provider writes its rows: the table that receives them, the columns that identify a row,
  // and the key field with the generator that numbers new rows. The readings join other tables
  // too, so the target has to be named.
  struct Ligacao {
    data::TDataSetProvider& dsp;
    const char* tabela;
    const char* chaves;
    const char* campoChave;
    const char* gerador;
  };
  for (const Ligacao& l : {Ligacao{dspSaia, "SAIDAS_APOIO", "SDA_NUMERO", "SDA_NUMERO", "GEN_NUMEROSDA"},
                           Ligacao{dspItsa, "ITENS_SDA", "SDA_NUMERO;ISA_NUMERO", "ISA_NUMERO", "GEN_NUMEROISA"},
                           Ligacao{dspFisa, "FINANCEIROSDA", "SDA_NUMERO;FIN_NUMERO", "FIN_NUMERO", "GEN_NUMEROFSD"},
                           Ligacao{dspTefs, "TEFSDA", "SDA_NUMERO;TEF_NUMERO", "TEF_NUMERO", "GEN_NUMEROTEFS"},
                           Ligacao{dspEnde, "ENDENTREGAS_SDA", "EES_NUMERO;SDA_NUMERO", "EES_NUMERO", "GEN_NUMEROEES"},
                           Ligacao{dspDavs, "VENDAS", "VEN_NUMERO", "VEN_NUMERO", "GEN_NUMEROVEN"},
                           Ligacao{dspItdv, "ITENSVEN", "VEN_NUMERO;IVD_NUMERO", "IVD_NUMERO", "GEN_NUMEROIVD"}}) {
    l.dsp.SetUpdateTableName(l.tabela);
    l.dsp.SetKeyFields(l.chaves);
    l.dsp.SetKeyGenerator(l.campoChave, l.gerador);
  }
  // The name given here is the name of the nested dataset field in the header, and SetDataSetField
  // below has to use the same one. Detail rows live inside the header row, which is how a sale and
  // its items travel as one packet.
  dspSaia.AddDetail("qrItsa", dspItsa);
  dspSaia.AddDetail("qrFisa", dspFisa);
  dspSaia.AddDetail("qrTefs", dspTefs);
  dspSaia.AddDetail("qrEnde", dspEnde);
  dspDavs.AddDetail("qrItdv", dspItdv);
  cdsSaia.SetProvider(&dspSaia);
  cdsDavs.SetProvider(&dspDavs);
  cdsItsa.SetDataSetField(cdsSaia, "qrItsa");
  cdsFisa.SetDataSetField(cdsSaia, "qrFisa");
  cdsTefs.SetDataSetField(cdsSaia, "qrTefs");
  cdsEnde.SetDataSetField(cdsSaia, "qrEnde");
  cdsItdv.SetDataSetField(cdsDavs, "qrItdv");

  // Selects exactly the columns kColunasInfoClie lists, in that order, because LeAberturaVenda
  // builds a reading that stands in for this query's own.
  Prepara(qrInfoClie, (std::string("SELECT ") + kColunasInfoClie + " FROM CLIENTES CLI " + kMunicipioInfoClie +
                        " WHERE CLI.CLI_CODIGO = :CLI_CODIGO")
                           .c_str());
  // One request for all that opening a sale needs. RDB$DATABASE has a single row and the customer
  // is left joined to it, so a row comes back even for an unknown customer. LeAberturaVenda takes
  // the columns by position: sale number, item number, session flag, customer code, then the
  // customer's columns. Generators step outside transactions, so numbers drawn here are not given
  // back if the sale does not go on.
  Prepara(qrAbertura_,
          (std::string("SELECT gen_id(GEN_NUMEROSDA, 1), gen_id(GEN_NUMEROISA, 1), CASE WHEN EXISTS(") + kSqlSessao +
           ") THEN 1 ELSE 0 END, CLI.CLI_CODIGO, " + kColunasInfoClie +
           " FROM RDB$DATABASE LEFT JOIN CLIENTES CLI ON CLI.CLI_CODIGO = :CLI_CODIGO " + kMunicipioInfoClie)
              .c_str());
  qrPPro.SetSingleRow(true);  // FIRST 1
  // These eight columns must stay the same, and in the same order, as the first eight of
  // qrPProCompleto: ProcuraProdutoLoja fills this query from that one's rows. The inner join means
  // that a product without a stock row in the store is not found.
  Prepara(qrPPro,
          "SELECT FIRST 1 PRO.PRO_FRACIONADO, PRA.PRO_CODIGO, EST.EST_APOIO, PRO.PRO_ESTOQUE, PRO.PRO_SITUACAO, "
          "EST.PRO_EMITEFISCO, PRO.PRO_KIT, PRO.PRO_BALANCA FROM PRODUTOS PRO "
          "INNER JOIN ESTOQUE EST ON EST.PRO_CODIGO = PRO.PRO_CODIGO "
          "LEFT JOIN PROD_AGREGADOS PRA ON PRA.PRA_CODIGO = PRO.PRO_CODIGO "
          "WHERE PRO.PRO_CODIGO = :PRO_CODIGO AND EST.LOJ_CODIGO = :LOJ_CODIGO");
  qrPProCompleto.SetSingleRow(true);  // FIRST 1
  // The order of the parts matters more than the names, which repeat between them: eight columns
  // for qrPPro, the product's own with the supplier's two, the stock row's own with the store's
  // name, and the store's code last. PartesDe checks this layout before the rows are split.
  Prepara(qrPProCompleto,
          "SELECT FIRST 1 PRO.PRO_FRACIONADO, PRA.PRO_CODIGO, EST.EST_APOIO, PRO.PRO_ESTOQUE, PRO.PRO_SITUACAO, "
          "EST.PRO_EMITEFISCO, PRO.PRO_KIT, PRO.PRO_BALANCA, PRO.*, CRE.CRE_CNPJ, CRE.CRE_NOME, EST.*, LOJ.LOJ_NOME, "
          "LOJ.LOJ_CODIGO FROM PRODUTOS PRO "
          "INNER JOIN ESTOQUE EST ON EST.PRO_CODIGO = PRO.PRO_CODIGO "
          "LEFT JOIN PROD_AGREGADOS PRA ON PRA.PRA_CODIGO = PRO.PRO_CODIGO "
          "LEFT JOIN CREDORES CRE ON CRE.CRE_CODIGO = PRO.CRE_CODIGO "
          "LEFT JOIN LOJAS LOJ ON LOJ.LOJ_CODIGO = EST.LOJ_CODIGO "
          "WHERE PRO.PRO_CODIGO = :PRO_CODIGO AND EST.LOJ_CODIGO = :LOJ_CODIGO");
  qrProdutoCodigoBarra.SetSingleRow(true);  // FIRST 1
  // Several products may share a bar code; the ordering makes the lowest code the one returned
  // each time.
  Prepara(qrProdutoCodigoBarra,
          "SELECT FIRST 1 PRO.PRO_CODIGO FROM PRODUTOS PRO WHERE PRO.PRO_CODIGOBAR = :PRO_CODIGOBAR "
          "ORDER BY PRO.PRO_CODIGO");
  Prepara(qrInfoSess, kSqlSessao);
  Prepara(qrInfoAten,
          "SELECT VEN.VEN_NUMERO FROM VENDAS VEN WHERE VEN.VEN_NUMCONT = :VEN_NUMCONT AND VEN.SIT_CODIGO = 1");
  Prepara(qrInfoPres, "SELECT PRE.PRE_CODIGO, PRE.PRE_APELIDO FROM PRESTADORES PRE WHERE PRE.PRE_CODIGO = :PRE_CODIGO");
  Prepara(qrInfoItemProm, "SELECT ISA.ISA_PRECO FROM ITENS_SDA ISA ORDER BY ISA.ISA_PRECO");
  cdsInfoItemProm.SetProvider(&dspInfoItemProm);
  // Rules in force today by the database server's date, with the first and last day of validity
  // included.
  Prepara(qrInfoRegrProm,
          "SELECT RPR.RPR_IDREGRA, RPI.RPI_DESCONTO, RPI.RPI_COMPARA, RPI.RPI_TIPODESCONTO "
          "FROM REGRAS_PROMOCOESITENS RPI INNER JOIN REGRAS_PROMOCOES RPR ON RPR.RPR_NUMERO = RPI.RPR_NUMERO "
          "WHERE RPR.RPR_SITUACAO = 'A' AND CURRENT_DATE BETWEEN RPR.RPR_INICIOVAL AND RPR.RPR_FIMVAL");
  // Credits less debits of payment form 1 for one user and store on the server's current date.
  // Entries of another type add 0, and with no entries at all the sum is null rather than 0.
  Prepara(qrSaldoCaixaDinheiro,
          "SELECT SUM(CASE WHEN CXA.CXA_TIPO = 'C' THEN CXA.CXA_VALORPAGO ELSE 0.00 END - "
          "CASE WHEN CXA.CXA_TIPO = 'D' THEN CXA.CXA_VALORPAGO ELSE 0.00 END) AS CXA_VALORPAGO FROM CAIXAS CXA "
          "WHERE CXA.FPG_CODIGO = 1 AND CXA.CXA_DATA = CURRENT_DATE AND CXA.USU_CODIGO = :USU_CODIGO "
          "AND CXA.LOJ_CODIGO = :LOJ_CODIGO");
  // Interest is counted per day, a thirtieth of the rate, on overdue accounts: 300.00 at a rate of
  // 3 is 9.00 for thirty days, 0.30 a day, so 3.00 after ten days. Accounts not yet due give null,
  // which the sum ignores; with none overdue JUROS itself is null.
  Prepara(qrSomaRece,
          "SELECT SUM(REC.REC_VALORPAGO) AS VALOR, SUM(CASE WHEN REC.REC_DATAVENC < CURRENT_DATE THEN "
          "(((REC.REC_VALORPAGO * REC.REC_JUROS) / 100) / 30) * (CURRENT_DATE - REC.REC_DATAVENC) END) AS JUROS "
          "FROM CONTASRECEBER REC WHERE REC.CLI_CODIGO = :CLI_CODIGO AND REC.REC_SITUACAO = 'A'");
  Prepara(qrVlrDebi,
          "SELECT SUM(REC.REC_VALORPAGO) AS REC_VALORTOTAL FROM CONTASRECEBER REC "
          "WHERE REC.CLI_CODIGO = :CLI_CODIGO AND REC.REC_SITUACAO = 'A'");
  Prepara(qrCancCR, "EXECUTE PROCEDURE G_FIN_CONTASRECEBER(:SDA_NUMERO, :FIN_NUMERO, :TIPO)");
  Prepara(qrLoteCaix,
          "SELECT CXA.CXA_NUMERO, CXA.VEN_NUMERO, CXA.USU_CODIGO, CXA.FPG_CODIGO, CXA.LOJ_CODIGO, CXA.CXA_DOC, "
          "CXA.CXA_HISTORICO, CXA.CXA_DOC_ANT, CXA.CXA_DATA, CXA.CXA_DATAVENC, CXA.CXA_TIPO, CXA.CXA_TIPODOC, "
          "CXA.CXA_VALORDOC, CXA.CXA_DESCONTO, CXA.CXA_JUROS, CXA.CXA_VALORPAGO, CXA.CXA_HORA, CXA.CXA_DESTINO, "
          "CXA.CXA_NOCOO, CXA.CXA_NOECF, CXA.CXA_VLRTROCO, CXA.CXA_VLRRECEBIDO, CXA.CLI_CODIGO, USU.USU_APELIDO, "
          "CXA.CXA_VLRDEVEDORATUAL FROM CAIXAS CXA INNER JOIN USUARIOS USU ON USU.USU_CODIGO = CXA.USU_CODIGO "
          "WHERE CXA.CXA_LOTE = :CXA_LOTE ORDER BY CXA.FPG_CODIGO");

  // Has to come before the display formats below. They too declare fields through Campo, and
  // FIN_VALORPAGO declared there first would lose its required flag.
  LigaCampos();
  CriaFina();
  // Money in the store's format, on the sale screen's grids too.
  for (const char* c : {"ISA_TOTAL", "ISA_DESCONTO", "ISA_ACRESCIMO", "ISA_LIQUIDO"})
    Campo(cdsItsa, c).SetDisplayFormat("###,##0.00");
  for (const char* c : {"FIN_VALORFPG", "FIN_VALORPAGO", "FIN_VALORTROCO"}) Campo(cdsFisa, c).SetDisplayFormat("###,##0.00");

  for (TClientDataSet* cds : {&cdsSaia, &cdsItsa, &cdsFisa, &cdsTefs, &cdsEnde, &cdsDavs, &cdsItdv,
                              &cdsFina, &cdsInfoItemProm})
    cds->OnReconcileError = foundation::MostraErroGravacao;
}

// Closes the two headers while the queries, providers and handlers they use still exist; members
// are destroyed only after this body has run.
Tdmv::~Tdmv() {
  cdsSaia.Close();
  cdsDavs.Close();
  if (dmv == this) dmv = nullptr;
}

// Hangs the rules on the fields while the datasets are still closed. A handler often writes other
// fields whose handlers then run in turn, so the effect of one assignment can reach well beyond
// its own validator.
void Tdmv::LigaCampos() {
  // New rows carry the key -1 until their packet is applied; a negative key shows as empty text.
  struct Chave {
    TClientDataSet& cds;
    const char* campo;
  };
  for (const Chave& c : {Chave{cdsSaia, "SDA_NUMERO"}, Chave{cdsItsa, "ISA_NUMERO"}, Chave{cdsFisa, "FIN_NUMERO"},
                         Chave{cdsTefs, "TEF_NUMERO"}, Chave{cdsEnde, "EES_NUMERO"}, Chave{cdsDavs, "VEN_NUMERO"},
                         Chave{cdsItdv, "IVD_NUMERO"}}) {
    // Captured by value, since the handler outlives this loop. The -1 it puts in a new row is a
    // placeholder that the provider's generator replaces with the real key.
    std::string campo = c.campo;
    Campo(c.cds, campo, true);
    c.cds.OnNewRecord = [campo](data::TDataSet& ds) { ds.FieldByName(campo).SetAsInteger(-1); };
  }
  for (auto [cds, campo] : {std::pair{&cdsSaia, "SDA_NUMERO"}, {&cdsDavs, "VEN_NUMERO"}, {&cdsEnde, "EES_NUMERO"}})
    Campo(*cds, campo).OnGetText = foundation::TdmCon::MostraID;

  for (const char* c : {"CLI_CODIGO", "SIT_CODIGO", "LOJ_CODIGO", "SDA_DATA", "USU_CODIGO", "SDA_PRAZO", "SDA_ESPECIE",
                        "NAF_CFOP", "SDA_HORA"})
    Campo(cdsSaia, c, true);
  // Both are filled from the stock row when the product code is validated, so an item whose
  // product was never looked up lacks them.
  for (const char* c : {"NAF_CFOP", "ICM_CODIGO"}) Campo(cdsItsa, c, true);
  for (const char* c : {"PLP_CODIGO", "FPG_CODIGO", "FIN_VALORPAGO"}) Campo(cdsFisa, c, true);
  for (const char* c : {"EES_DATALANC", "EES_HORALANC", "EES_DATAENTREGA", "EES_HORAENTREGA", "LOJ_CODIGO",
                        "EES_SITUACAO", "USU_CODIGO", "SDA_NUMERO"})
    Campo(cdsEnde, c, true);
  for (auto [c, rotulo] : {std::pair{"EES_DATALANC", "Data Lançamento"}, {"EES_HORALANC", "Hora Lançamento"},
                           {"EES_DATAENTREGA", "Data Entrega"}, {"EES_HORAENTREGA", "Hora Entrega"},
                           {"LOJ_CODIGO", "Loja"}, {"EES_SITUACAO", "Situação"}, {"USU_CODIGO", "Usuário"}})
    Campo(cdsEnde, c).SetDisplayLabel(rotulo);
  Campo(cdsDavs, "VEN_DATA", true);
  for (const char* c : {"IVD_QTDE", "IVD_PRECO", "IVD_TOTAL", "IVD_CANCELADO"}) Campo(cdsItdv, c, true);

  // Details follow their header: open whenever it is.
  cdsSaia.AfterOpen = [this](data::TDataSet&) {
    for (TClientDataSet* d : {&cdsItsa, &cdsFisa, &cdsTefs, &cdsEnde})
      if (!d->Active()) d->Open();
  };
  cdsDavs.AfterOpen = [this](data::TDataSet&) {
    if (!cdsItdv.Active()) cdsItdv.Open();
  };

  // A cancelled detail edit also cancels the header's pending edit.
  cdsSaia.AfterCancel = [this](data::TDataSet&) { cdsSaia.Cancel(); };
  // An item refused by cdsItsaPRO_CODIGOValidate is cancelled there, and through this handler the
  // header's unposted changes go with it. Header values that must survive a refused product have
  // to be posted before the item is started.
  for (TClientDataSet* d : {&cdsItsa, &cdsFisa, &cdsTefs})
    d->AfterCancel = [this](data::TDataSet&) { cdsSaia.Cancel(); };
  cdsItdv.AfterCancel = [this](data::TDataSet&) { cdsDavs.Cancel(); };
  // Unlike the other details, this one leaves the header's edit alone. It brings the four details
  // back in step with the header instead: closed ones are opened when there is a sale row, and all
  // are closed when there is none.
  cdsEnde.AfterCancel = [this](data::TDataSet&) {
    bool linha = cdsSaia.Active() && !cdsSaia.IsEmpty();
    for (TClientDataSet* d : {&cdsItsa, &cdsFisa, &cdsTefs, &cdsEnde}) {
      if (linha && !d->Active()) d->Open();
      if (!linha) d->Close();
    }
  };

  // Look-ups of the header.
  auto loja = [](TField& f) {
    // Shared by the sale and the DAV. Null passes, as a missing value is the business of the
    // required flag, while an absent Tdma counts as an unregistered store, because nothing can
    // then confirm the code.
    if (f.IsNull()) return;
    if (dma == nullptr || !Local(dma->cdsLoja).Locate("LOJ_CODIGO", f.Value()))
      throw rtl::Exception("LOJA não cadastrada");
  };
  Campo(cdsSaia, "LOJ_CODIGO").OnValidate = loja;
  Campo(cdsDavs, "LOJ_CODIGO").OnValidate = loja;
  // Looks in the local table and only brings the description along. The DAV's check of the same
  // field, further down, asks the server and refuses a code for which no description comes back.
  Campo(cdsSaia, "SIT_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull() || dma == nullptr) return;
    TClientDataSet& situ = Local(dma->cdsSitu);
    if (situ.Locate("SIT_CODIGO", f.Value()))
      cdsSaia.FieldByName("SIT_DESCRICAO").SetAsString(situ.FieldByName("SIT_DESCRICAO").AsString());
  };
  Campo(cdsSaia, "CLI_CODIGO").OnValidate = [this](TField& f) { cdsSaiaCLI_CODIGOValidate(f); };

  Campo(cdsDavs, "SIT_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    std::string d = dmCon->getPesq1("SITUACAO", "SIT_DESCRICAO", f.AsInteger());
    if (d.empty()) throw rtl::Exception("SITUAÇÃO não cadastrada");
    cdsDavs.FieldByName("SIT_DESCRICAO").SetAsString(d);
  };
  Campo(cdsDavs, "USU_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    std::string a = dmCon->getPesq1("USUARIOS", "USU_APELIDO", f.AsInteger());
    if (a.empty()) throw rtl::Exception("USUÁRIO não cadastrado");
    cdsDavs.FieldByName("USU_APELIDO").SetAsString(a);
  };
  Campo(cdsDavs, "FUN_CODIGO").OnValidate = [](TField& f) {
    if (f.IsNull()) return;
    if (dma == nullptr || !Local(dma->cdsFunc).Locate("FUN_CODIGO", f.Value()))
      throw rtl::Exception("VENDEDOR não cadastrado");
  };
  Campo(cdsDavs, "CLI_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    qrInfoClie.ParamByName("CLI_CODIGO").SetAsInteger(f.AsInteger());
    Consulta c(qrInfoClie);
    if (qrInfoClie.IsEmpty()) throw rtl::Exception("CLIENTE Não Cadastrado");
    for (const char* n : {"CLI_NOME", "CLI_FANTASIA", "CLI_ENDERECO", "CLI_BAIRRO", "CLI_CEP", "MUN_CODIGO", "CLI_UF",
                          "CLI_FONE", "CLI_CELULAR", "CLI_CPF_CNPJ", "CLI_PONTOREF", "CLI_IDENTIDADE", "CLI_PRECO",
                          "CLI_NUMERO", "CLI_EMAIL"})
      CopiaTexto(cdsDavs.FieldByName(n), qrInfoClie.FieldByName(n));
  };
  // The DAV number is taken from the store's own generator when the new DAV is posted.
  cdsDavs.BeforePost = [this](data::TDataSet& ds) {
    // Applies to a new row without a number, so a post repeated after a refusal keeps the number
    // already drawn. The store is part of the generator's name, GEN_NUMDAV3 for store 3, and so
    // LOJ_CODIGO must be set before the post.
    if (ds.State() != data::TDataSetState::dsInsert || !ds.FieldByName("VEN_NUMDAV").IsNull()) return;
    int loja = ds.FieldByName("LOJ_CODIGO").AsInteger();
    ds.FieldByName("VEN_NUMDAV").SetAsLargeInt(dmCon->GetNewGenerator("GEN_NUMDAV" + std::to_string(loja)));
  };

  // Payment lines.
  Campo(cdsFisa, "PLP_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    TClientDataSet* plan = dma != nullptr ? &Local(dma->cdsPlan) : nullptr;
    if (plan == nullptr || !plan->Locate("PLP_CODIGO", f.Value()))
      throw rtl::Exception("PLANO DE PAGAMENTO não cadastrado");
    cdsFisa.FieldByName("PLP_DESCRICAO").SetAsString(plan->FieldByName("PLP_DESCRICAO").AsString());
    int codigo = f.AsInteger();
    int parcelas = codigo;
    // Up to 87 the plan's code is itself the number of instalments, so plan 3 gives 3. Plans 88
    // and 99 give 1. Other codes above 87 take PLP_PARCELAS from the plan, with anything below 1
    // raised to 1: plan 90 registered with 6 gives 6, and with 0 gives 1.
    if (codigo == 88 || codigo == 99) {
      parcelas = 1;
    } else if (codigo > 87) {
      parcelas = plan->FieldByName("PLP_PARCELAS").AsInteger();
      if (parcelas < 1) parcelas = 1;
    }
    cdsFisa.FieldByName("FIN_QTDPARCELAS").SetAsInteger(parcelas);
  };
  Campo(cdsFisa, "FPG_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    TClientDataSet* form = dma != nullptr ? &Local(dma->cdsForm) : nullptr;
    if (form == nullptr || !form->Locate("FPG_CODIGO", f.Value()))
      throw rtl::Exception("FORMA DE PAGAMENTO não cadastrada");
    // While this shared flag is set, forms not marked for TEF are refused, even though they are
    // registered.
    if (uf::lExigeFormaTef && form->FieldByName("FPG_TEF").AsString() != "S")
      throw rtl::Exception("FORMA DE PAGAMENTO deve ser para TEF");
    // FindField rather than FieldByName: the local table may lack one of these columns, which is
    // then left as it is in the payment.
    for (const char* n : {"FPG_DESCRICAO", "CRE_NOME", "CRE_CNPJ"})
      if (TField* origem = form->FindField(n)) CopiaTexto(cdsFisa.FieldByName(n), *origem);
    // Goes through the PLP_CODIGO check, which also sets one instalment. A different plan must
    // therefore be assigned after the form; assigned before, it is overwritten for every form
    // above 2.
    if (f.AsInteger() > 2) cdsFisa.FieldByName("PLP_CODIGO").SetAsInteger(1);
  };
  Campo(cdsFisa, "MAQ_CODIGO").OnValidate = [this](TField& f) {
    // Null, zero and negative codes mean no machine, and pass without a look-up.
    if (f.IsNull() || f.AsInteger() <= 0 || dma == nullptr) return;
    TClientDataSet& maqu = Local(dma->cdsMaqu);
    if (!maqu.Locate("MAQ_CODIGO", f.Value())) return;
    for (const char* n : {"MAQ_CODIGOADQUIRENTE", "MAQ_DESCRICAO", "MAQ_NUMERO"})
      CopiaTexto(cdsFisa.FieldByName(n), maqu.FieldByName(n));
  };
  // The amount due is taken as the amount paid. A payment of a different amount has to write
  // FIN_VALORPAGO after this field.
  Campo(cdsFisa, "FIN_VALORFPG").OnValidate = [this](TField& f) {
    cdsFisa.FieldByName("FIN_VALORPAGO").SetValue(f.Value());
  };

  Campo(cdsEnde, "PRE_CODIGO").OnValidate = [this](TField& f) {
    if (f.IsNull()) return;
    qrInfoPres.ParamByName("PRE_CODIGO").SetAsInteger(f.AsInteger());
    Consulta c(qrInfoPres);
    if (qrInfoPres.IsEmpty()) throw rtl::Exception("PRESTADOR não cadastrado");
    cdsEnde.FieldByName("PRE_APELIDO").SetAsString(qrInfoPres.FieldByName("PRE_APELIDO").AsString());
  };

  // Items and their pricing.
  Campo(cdsItsa, "PRO_CODIGO").OnValidate = [this](TField& f) { cdsItsaPRO_CODIGOValidate(f); };
  Campo(cdsItsa, "ISA_SIT_TRIB").OnGetText = cdsItsaISA_SIT_TRIBGetText;
  // ISA_PRECO gets no handler here, because RecalculaItem writes it and would be entered again. A
  // price set by hand shows in the totals once the quantity, surcharge or a discount field is
  // written after it.
  for (const char* c : {"ISA_QTDE", "ISA_ACRESCIMO"}) Campo(cdsItsa, c).OnValidate = [this](TField&) { RecalculaItem(); };
  // The refusal comes first and throws, so a negative value leaves the line's totals as they were.
  for (const char* c : {"ISA_DESCONTO", "ISA_PERCDESC"})
    Campo(cdsItsa, c).OnValidate = [this](TField& f) {
      RecusaNegativo(f, "Impossível efetuar Desconto Negativo!!!");
      RecalculaItem();
    };
  Campo(cdsItsa, "ISA_PERCACRESC").OnValidate = [this](TField& f) {
    RecusaNegativo(f, "Impossível efetuar Acréscimo Negativo!!!");
    RecalculaItem();
  };
  Campo(cdsItdv, "PRO_CODIGO").OnValidate = [this](TField& f) { cdsItdvPRO_CODIGOValidate(f); };
  for (const char* c : {"IVD_QTDE", "IVD_PRECO"}) Campo(cdsItdv, c).OnValidate = [this](TField&) { RecalculaItemDav(); };
  for (const char* c : {"IVD_DESCONTO", "IVD_PERCDESCONTO"})
    Campo(cdsItdv, c).OnValidate = [this](TField& f) {
      RecusaNegativo(f, "Impossível efetuar Desconto Negativo!!!");
      RecalculaItemDav();
    };
  for (const char* c : {"IVD_ACRESCIMO", "IVD_PERCACRESC"})
    Campo(cdsItdv, c).OnValidate = [this](TField& f) {
      RecusaNegativo(f, "Impossível efetuar Acréscimo Negativo!!!");
      RecalculaItemDav();
    };

  // Header discounts and surcharges.
  Campo(cdsSaia, "SDA_DESCONTO").OnValidate = [this](TField& f) { cdsSaiaSDA_DESCONTOValidate(f); };
  Campo(cdsSaia, "SDA_PERCDESC").OnValidate = [this](TField& f) { cdsSaiaSDA_PERCDESCValidate(f); };
  Campo(cdsSaia, "SDA_ACRESCIMO").OnValidate = [this](TField& f) { cdsSaiaSDA_ACRESCIMOValidate(f); };
  Campo(cdsSaia, "SDA_PERCACRESC").OnValidate = [this](TField& f) { cdsSaiaSDA_PERCACRESCValidate(f); };
  Campo(cdsDavs, "VEN_TOTALDESC").OnValidate = [this](TField& f) { cdsDavsVEN_TOTALDESCValidate(f); };
  Campo(cdsDavs, "VEN_PERCDESC").OnValidate = [this](TField& f) { cdsDavsVEN_PERCDESCValidate(f); };
  Campo(cdsDavs, "VEN_TOTALACRESC").OnValidate = [this](TField& f) { cdsDavsVEN_TOTALACRESCValidate(f); };
  Campo(cdsDavs, "VEN_PERCACRESC").OnValidate = [this](TField& f) { cdsDavsVEN_PERCACRESCValidate(f); };
}

void Tdmv::cdsSaiaSDA_DESCONTOValidate(TField& Sender) {
  AplicaRegra(cdsSaia, kSaia, TRegra::Desconto, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}
void Tdmv::cdsSaiaSDA_PERCDESCValidate(TField& Sender) {
  AplicaRegra(cdsSaia, kSaia, TRegra::PercDesconto, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}
// The sale's surcharges follow a profile of their own, so a store can lead discounts by amount and
// surcharges by percentage.
void Tdmv::cdsSaiaSDA_ACRESCIMOValidate(TField& Sender) {
  AplicaRegra(cdsSaia, kSaia, TRegra::Acrescimo, Sender, Perfil(&foundation::Tdma::loj_perfil249));
}
void Tdmv::cdsSaiaSDA_PERCACRESCValidate(TField& Sender) {
  AplicaRegra(cdsSaia, kSaia, TRegra::PercAcrescimo, Sender, Perfil(&foundation::Tdma::loj_perfil249));
}
void Tdmv::cdsDavsVEN_TOTALDESCValidate(TField& Sender) {
  AplicaRegra(cdsDavs, kDavs, TRegra::Desconto, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}
void Tdmv::cdsDavsVEN_PERCDESCValidate(TField& Sender) {
  AplicaRegra(cdsDavs, kDavs, TRegra::PercDesconto, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}
// In a DAV the profile of the discounts governs surcharges too, so both are led in the same way.
void Tdmv::cdsDavsVEN_TOTALACRESCValidate(TField& Sender) {
  AplicaRegra(cdsDavs, kDavs, TRegra::Acrescimo, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}
void Tdmv::cdsDavsVEN_PERCACRESCValidate(TField& Sender) {
  AplicaRegra(cdsDavs, kDavs, TRegra::PercAcrescimo, Sender, Perfil(&foundation::Tdma::loj_perfil61));
}

// Builds an in-memory row for settling an amount, split over at most four payment lines. Its
// handlers keep the lines adding up to the net amount as they are typed.
void Tdmv::CriaFina() {
  using data::TFieldType;
  auto dinheiro = [this](const std::string& nome, const char* formato = "#####0.00") -> TField& {
    return cdsFina.AddFieldDef({.name = nome, .type = TFieldType::ftBCD, .scale = 4, .displayFormat = formato});
  };
  auto texto = [this](const std::string& nome, int tamanho) -> TField& {
    return cdsFina.AddFieldDef({.name = nome, .type = TFieldType::ftString, .size = tamanho});
  };
  for (const char* n : {"FIN_VLRDOC", "FIN_VLRJUROS", "FIN_VLRTOTAL"}) dinheiro(n);
  dinheiro("FIN_VLRDESC").OnValidate = [this](TField& f) { cdsFinaFIN_VLRDESCValidate(f); };
  dinheiro("FIN_VLRLIQUIDO");
  for (int n = 1; n <= 4; ++n) {
    std::string i = std::to_string(n);
    // The line number is captured by value, so one method serves all four code fields after the
    // loop has ended.
    cdsFina.AddFieldDef({.name = "FP" + i + "_CODIGO", .type = TFieldType::ftInteger}).OnValidate =
        [this, n](TField& f) { cdsFinaFPn_CODIGOValidate(f, n); };
    texto("FP" + i + "_DESCRICAO", 40);
  }
  dinheiro("FIN_VALOR1").OnValidate = [this](TField& f) { cdsFinaFIN_VALOR1Validate(f); };
  dinheiro("FIN_VALOR2").OnValidate = [this](TField& f) { cdsFinaFIN_VALOR2Validate(f); };
  dinheiro("FIN_VALOR3").OnValidate = [this](TField& f) { cdsFinaFIN_VALOR3Validate(f); };
  // The last line has no handler, since there is no further line to take a remainder. This also
  // ends the chain that starts at FIN_VALOR1.
  dinheiro("FIN_VALOR4");
  texto("FIN_OBS", 100);
  dinheiro("FIN_VLRRECEBIDO").OnValidate = [this](TField& f) { cdsFinaFIN_VLRRECEBIDOValidate(f); };
  dinheiro("FIN_VLRTROCO");
  texto("FIN_SITUACAO", 1);
  dinheiro("FIN_VLRDEBITO", "##0.00");
  cdsFina.AddFieldDef({.name = "CLI_CODIGO", .type = TFieldType::ftInteger});
  texto("CLI_NOME", 60);
  for (const char* n : {"FIN_TOTAL", "FIN_VLRDINHEIRO"})
    cdsFina.AddFieldDef(
        {.name = n, .type = TFieldType::ftBCD, .scale = 4, .calculated = true, .displayFormat = "#####0.00"});
  cdsFina.OnCalcFields = [this](data::TDataSet& ds) { cdsFinaCalcFields(ds); };
  // The structure is made from the definitions present at this moment, so every field has to be
  // declared above.
  cdsFina.CreateDataSet();
}

void Tdmv::cdsFinaFIN_VLRDESCValidate(TField& Sender) {
  Currency liquido = cdsFina.FieldByName("FIN_VLRTOTAL").AsCurrency() - Sender.AsCurrency();
  cdsFina.FieldByName("FIN_VLRLIQUIDO").SetAsCurrency(liquido);
  cdsFina.FieldByName("FIN_VALOR1").SetAsCurrency(liquido);
}

void Tdmv::RestoParaLinha(int n) {
  Currency soma = 0;
  for (int i = 1; i < n; ++i) soma += cdsFina.FieldByName("FIN_VALOR" + std::to_string(i)).AsCurrency();
  Currency liquido = cdsFina.FieldByName("FIN_VLRLIQUIDO").AsCurrency();
  std::string linha = std::to_string(n);
  if (liquido <= soma) {
    for (int i = n; i <= 4; ++i) {
      std::string l = std::to_string(i);
      cdsFina.FieldByName("FIN_VALOR" + l).SetAsCurrency(0);
      cdsFina.FieldByName("FP" + l + "_CODIGO").Clear();
      cdsFina.FieldByName("FP" + l + "_DESCRICAO").Clear();
    }
    return;
  }
  cdsFina.FieldByName("FIN_VALOR" + linha).SetAsCurrency(liquido - soma);
  // The code is validated like a typed one, so form 5 has to exist in the payment forms table or
  // the split stops with an exception. The operator may replace it afterwards.
  cdsFina.FieldByName("FP" + linha + "_CODIGO").SetAsInteger(5);
}

void Tdmv::cdsFinaFIN_VALOR1Validate(TField&) { RestoParaLinha(2); }
void Tdmv::cdsFinaFIN_VALOR2Validate(TField&) { RestoParaLinha(3); }
void Tdmv::cdsFinaFIN_VALOR3Validate(TField&) { RestoParaLinha(4); }

// Change is counted against the lines paid with form 1, not the whole amount: 50.00 received with
// 37.50 in those lines gives 12.50. A smaller receipt gives a negative figure, which stays visible
// as the amount still short.
void Tdmv::cdsFinaFIN_VLRRECEBIDOValidate(TField& Sender) {
  cdsFina.FieldByName("FIN_VLRTROCO").SetAsCurrency(Sender.AsCurrency() -
                                                    cdsFina.FieldByName("FIN_VLRDINHEIRO").AsCurrency());
}

// Null returns early because RestoParaLinha clears codes of unused lines; it clears the
// description itself, right after the code.
void Tdmv::cdsFinaFPn_CODIGOValidate(TField& Sender, int n) {
  if (Sender.IsNull()) return;
  TClientDataSet* form = dma != nullptr ? &Local(dma->cdsForm) : nullptr;
  if (form == nullptr || !form->Locate("FPG_CODIGO", Sender.Value()))
    throw rtl::Exception("FORMA DE PAGAMENTO não cadastrada");
  cdsFina.FieldByName("FP" + std::to_string(n) + "_DESCRICAO")
      .SetAsString(form->FieldByName("FPG_DESCRICAO").AsString());
}

void Tdmv::cdsFinaCalcFields(data::TDataSet& DataSet) {
  Currency soma = 0, dinheiro = 0;
  for (int n = 1; n <= 4; ++n) {
    std::string i = std::to_string(n);
    Currency valor = DataSet.FieldByName("FIN_VALOR" + i).AsCurrency();
    soma += valor;
    if (DataSet.FieldByName("FP" + i + "_CODIGO").AsInteger() == 1) dinheiro += valor;
  }
  DataSet.FieldByName("FIN_TOTAL")
      .SetAsCurrency(DataSet.FieldByName("FIN_VALOR1").AsCurrency() > Currency(0) ? soma : Currency(0));
  DataSet.FieldByName("FIN_VLRDINHEIRO").SetAsCurrency(dinheiro);
}

// For item fields: the refusal carries its message in the exception, where the header's rules tell
// the operator and abort silently. Null passes.
void Tdmv::RecusaNegativo(TField& campo, const char* texto) {
  if (!campo.IsNull() && campo.AsCurrency() < Currency(0)) throw rtl::Exception(texto);
}

// Checks the customer, copies the data the sale shows and settles the customer's price table. An
// item priced before this has run would not see that table.
void Tdmv::cdsSaiaCLI_CODIGOValidate(TField& Sender) {
  if (Sender.IsNull()) return;
  const int codigo = Sender.AsInteger();
  qrInfoClie.ParamByName("CLI_CODIGO").SetAsInteger(codigo);
  // The sale's opening read this customer with its first request: not read again.
  TClienteLido lido = std::exchange(clienteLido_, {});
  // The stored reading is taken out on the first check, whether or not it is for this customer, so
  // it serves once and a later change of customer goes to the server. A stored reading without
  // rows is used as well: an unknown customer is refused without a second request.
  Consulta c(qrInfoClie, lido.codigo == codigo ? std::move(lido.leitura) : nullptr);
  if (qrInfoClie.IsEmpty()) throw rtl::Exception("CLIENTE não cadastrado");
  for (const char* n : {"CLI_NOME", "CLI_ENDERECO", "CLI_BAIRRO", "MUN_CODIGO", "CLI_UF", "CLI_FONE", "CLI_CPF_CNPJ",
                        "CLI_TIPO", "CLI_NUMERO", "MUN_NOME", "CLI_CEP", "CLI_TIPOCAD", "CLI_IDENTIDADE", "CLI_BLOQUEIO",
                        "CLI_LN", "CLI_SPC", "CLI_LIMITE"})
    CopiaTexto(cdsSaia.FieldByName(n), qrInfoClie.FieldByName(n));
  // Profile \"1\" keeps the customer's table, or \"1\" when there is none. Profile \"2\" ignores
  // it for the store's table in loj_perfil127, again with \"1\" as the fallback. Under another
  // value the customer's table is stored as it stands, even empty, and TabelaPreco settles it
  // later.
  std::string tabela = qrInfoClie.FieldByName("CLI_PRECO").AsString();
  std::string perfil126 = Perfil(&foundation::Tdma::loj_perfil126);
  if (perfil126 == "1") {
    if (tabela.empty()) tabela = "1";
  } else if (perfil126 == "2") {
    tabela = Perfil(&foundation::Tdma::loj_perfil127);
    if (tabela.empty()) tabela = "1";
  }
  cdsSaia.FieldByName("CLI_PRECO").SetAsString(tabela);
}

// The result is a suffix for column names, \"2\" leading to PRO_PRECO2, so it must never be empty.
// A table set on the sale itself wins over everything: with sdaPreco 3 the answer is \"3\"
// whatever the customer has. Callers that do not want the sale's own table pass 0.
std::string Tdmv::TabelaPreco(int sdaPreco, const std::string& cliPreco) {
  if (sdaPreco > 0) return std::to_string(sdaPreco);
  std::string t;
  if (Perfil(&foundation::Tdma::loj_perfil126) == "2") {
    t = Perfil(&foundation::Tdma::loj_perfil127);
    if (t.empty()) t = "1";
  } else {
    t = rtl::Trim(cliPreco);
  }
  return t.empty() ? "1" : t;
}

// The outputs are set on both paths, so an unknown letter leaves a rate of 0 and no text instead
// of earlier values. The returned flag is what tells an unknown letter from a known one with a
// rate of 0.
bool Tdmv::AliquotaLetra(const std::string& letra, Currency& percentual, std::string& texto) {
  for (const LetraImposto& l : kLetras)
    if (letra == l.letra) {
      percentual = l.percentual;
      texto = l.texto;
      return true;
    }
  percentual = 0;
  texto.clear();
  return false;
}

// The result of the look-up is not needed: for an unknown letter the text comes back cleared and
// the cell is shown blank.
void Tdmv::cdsItsaISA_SIT_TRIBGetText(TField& Sender, std::string& Text, bool /*DisplayText*/) {
  Currency percentual;
  AliquotaLetra(Sender.AsString(), percentual, Text);
}

// Leaves Tdmb's product and stock datasets on this product and store, with a request only for what
// is not there yet. It runs on every recalculation of a line, so skipping the reading matters. An
// unknown product leaves the product dataset empty, which the callers test.
void Tdmv::PosicionaProduto(const std::string& codigo, int loja) {
  TClientDataSet& prod = dmb->cdsProd;
  TClientDataSet& esto = dmb->cdsEsto;
  bool mesmoProduto = prod.Active() && !prod.IsEmpty() && prod.FieldByName("PRO_CODIGO").AsString() == codigo;
  if (!mesmoProduto) uf::AbreCdsParametro(prod, codigo, "PRO_CODIGO", "A");
  // The stock is recognised by its parameters and not by its row, because an empty result for a
  // product without stock in the store is a valid answer too. The store is wrapped as a 64-bit
  // value since variants compare equal only when they hold the same type.
  bool mesmoEstoque = mesmoProduto && esto.Active() && esto.ParamByName("PRO_CODIGO").Value() == data::Variant(codigo) &&
                      esto.ParamByName("LOJ_CODIGO").Value() == data::Variant(int64_t{loja});
  if (mesmoEstoque) return;
  esto.Close();
  esto.ParamByName("PRO_CODIGO").SetAsString(codigo);
  esto.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  esto.Open();
}

namespace {

// qrPPro's 8 columns come first in qrPProCompleto.
constexpr size_t kColunasPPro = 8;

// The set a part of the reading goes in: the one the part was given last time when nobody holds it any
// more (its dataset was closed or took other rows), emptied, with its descriptions; otherwise a new one.
// It takes the columns [de, ate) of the rows read, moved out of them (the rows are not used again).
std::shared_ptr<data::detail::RecordSet> Parte(std::shared_ptr<data::detail::RecordSet>& dado,
                                               const std::vector<data::TFieldDef>& defs,
                                               std::vector<std::vector<data::Variant>>& linhas, size_t de,
                                               size_t ate) {
  // A count of 1 means that this cache is the last holder, so the set can be emptied and filled
  // again. If a dataset still holds it, clearing would empty that dataset's rows, hence the new
  // set.
  if (dado && dado.use_count() == 1) {
    dado->rows.clear();
    dado->deleted.clear();
  } else {
    dado = std::make_shared<data::detail::RecordSet>();
    dado->defs = defs;
  }
  // Columns outside the range stay in the rows, so the same reading can be split by several calls
  // as long as their ranges do not overlap.
  dado->rows.reserve(linhas.size());
  for (auto& linha : linhas) {
    std::vector<data::Variant> valores;
    valores.reserve(ate - de);
    for (size_t i = de; i < ate && i < linha.size(); ++i) valores.push_back(std::move(linha[i]));
    // A row shorter than the range is filled up with nulls, so that each record has as many values
    // as the set has descriptions in use.
    valores.resize(ate - de);
    auto r = std::make_shared<data::detail::Record>();
    // Sized before the values are moved away on the next line; after the move the vector could no
    // longer give the count.
    r->nested.resize(valores.size());
    r->values = std::move(valores);
    dado->rows.push_back(std::move(r));
  }
  return dado;
}

}  // namespace

// Works out once per description where the product and stock columns lie in a reading of
// qrPProCompleto. The comparison is by pointer, and keeping that pointer also keeps the
// description alive, so its address cannot come to mean another one.
Tdmv::PartesProduto& Tdmv::PartesDe(const std::shared_ptr<const std::vector<data::TFieldDef>>& defs) {
  PartesProduto& p = partesProduto_;
  if (p.de == defs) return p;
  // PRO.* with the supplier's 2 (Tdmb's product row); EST.* with the store's name (Tdmb's stock row); the
  // store's code, which tells that the store row exists.
  const std::vector<data::TFieldDef>& d = *defs;
  const size_t n = d.size();
  const size_t ppro = std::min(kColunasPPro, n);
  // The search starts after qrPPro's columns, because some of those come from ESTOQUE as well and
  // would be taken for the start of the stock part.
  size_t estoque = ppro;
  while (estoque < n && d[estoque].originTable != "ESTOQUE") ++estoque;
  p.estoque = estoque;
  // Confirms the layout before anyone splits by position. With 120 product columns the stock part
  // starts at 8 + 120 + 2 = 130, right after the supplier's two. The size tests stand first
  // because they keep the indexes that follow within the vector. When the layout does not match,
  // the reading serves qrPPro alone.
  p.inteiras = estoque > ppro + 2 && n >= estoque + 3 && ppro == kColunasPPro && d[ppro].originTable == "PRODUTOS" &&
               d[estoque - 2].name == "CRE_CNPJ" && d[estoque - 1].name == "CRE_NOME" && d[n - 2].name == "LOJ_NOME" &&
               d[n - 1].name == "LOJ_CODIGO";
  p.ppro.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(ppro));
  p.produto.clear();
  p.estoqueDefs.clear();
  // Sets kept from an earlier description have its columns, so they are dropped and Parte makes
  // new ones.
  for (auto& c : p.conjuntos) c.reset();
  if (p.inteiras) {
    p.produto.assign(d.begin() + static_cast<std::ptrdiff_t>(ppro), d.begin() + static_cast<std::ptrdiff_t>(estoque));
    p.estoqueDefs.assign(d.begin() + static_cast<std::ptrdiff_t>(estoque), d.end() - 1);
  }
  // Recorded last: if something above throws, the next call does not take the half-built parts for
  // finished ones.
  p.de = defs;
  return p;
}

// Reads product, stock and store in one request and shares the rows out to qrPPro and, when
// possible, to Tdmb's two datasets. PosicionaProduto then finds them in place when the item's code
// is validated. The result says whether the product has a stock row in the store.
bool Tdmv::ProcuraProdutoLoja(const std::string& codigo, int loja) {
  qrPPro.Close();  // a reading that fails leaves no earlier product in it
  qrPProCompleto.ParamByName("PRO_CODIGO").SetAsString(codigo);
  qrPProCompleto.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  data::TSQLQuery::TRows lido = qrPProCompleto.FetchRows();
  PartesProduto& partes = PartesDe(lido.defs);
  const size_t n = lido.defs->size();
  // Whether the product and stock datasets take this reading is known before qrPPro takes its columns.
  const bool encontrado = !lido.rows.empty();
  // The last column is the code of the left-joined store, so null there means that the store
  // itself is not registered.
  const bool lojaLida = encontrado && partes.inteiras && !data::IsNull(lido.rows.front()[n - 1]);
  qrPPro.ParamByName("PRO_CODIGO").SetAsString(codigo);
  qrPPro.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  // Opened even without rows, so that after a miss qrPPro is open and empty for this product
  // rather than closed.
  qrPPro.OpenWith(Parte(partes.conjuntos[0], partes.ppro, lido.rows, 0, partes.ppro.size()));
  if (!encontrado) return false;

  // The product and stock datasets take the same reading only where it is theirs as a whole and they
  // have nothing of their own to lose; otherwise the field checks read them as they always did.
  TClientDataSet& prod = dmb->cdsProd;
  TClientDataSet& esto = dmb->cdsEsto;
  // Closed, or browsing with no unapplied changes. Giving new rows to a dataset being edited would
  // discard the edit.
  auto livre = [](TClientDataSet& ds) {
    return !ds.Active() || (ds.State() == data::TDataSetState::dsBrowse && ds.ChangeCount() == 0);
  };
  if (!lojaLida || !livre(prod) || !livre(esto)) return true;
  prod.Close();
  // The product dataset may not have its parameter yet, so it is added when missing.
  data::TParam* p = prod.Params().FindParam("PRO_CODIGO");
  if (!p) p = &prod.Params().Add("PRO_CODIGO");
  p->SetAsString(codigo);
  prod.OpenWith(Parte(partes.conjuntos[1], partes.produto, lido.rows, kColunasPPro, partes.estoque));
  esto.Close();
  // PosicionaProduto recognises the stock by these two parameters; without them it would read the
  // same row again.
  esto.ParamByName("PRO_CODIGO").SetAsString(codigo);
  esto.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  esto.OpenWith(Parte(partes.conjuntos[2], partes.estoqueDefs, lido.rows, partes.estoque, n - 1));
  return true;
}

// Returns the header as the server has it, as names with values, and leaves cdsSaia alone. An
// empty list means that there is no such sale, or that one of its inner-joined rows is missing.
std::vector<std::pair<std::string, data::Variant>> Tdmv::LeCabecalhoVenda(int numero) {
  qrCabecalho_.ParamByName("SDA_NUMERO").SetAsInteger(numero);
  std::shared_ptr<data::detail::RecordSet> lido = qrCabecalho_.Fetch();
  if (lido->rows.empty()) return {};
  std::vector<std::string> nomes;
  for (const data::TFieldDef& d : lido->defs) nomes.push_back(d.name);
  return ValoresCabecalho(nomes, lido->rows.front()->values);
}

// Pairs names and values by position and keeps those that cdsSaia can take: a column it has no
// field for, a calculated field or a nested detail dataset is left out.
std::vector<std::pair<std::string, data::Variant>> Tdmv::ValoresCabecalho(const std::vector<std::string>& nomes,
                                                                          const std::vector<data::Variant>& linha) {
  std::vector<std::pair<std::string, data::Variant>> valores;
  for (size_t i = 0; i < nomes.size() && i < linha.size(); ++i) {
    const TField* campo = cdsSaia.FindField(nomes[i]);
    if (campo != nullptr && !campo->Calculated() && campo->DataType() != data::TFieldType::ftDataSet)
      valores.emplace_back(nomes[i], linha[i]);
  }
  return valores;
}

namespace {

// The type a block's output takes for a column of a reading: its table column's, or for a column
// computed by the reading the type its description gives; "" when there is none to name.
std::string TipoDaColuna(const data::TColumnInfo& c) {
  // Naming the table's column lets the server repeat its exact type. Columns computed by the
  // statement have no such origin: a decimal with scale 2 becomes NUMERIC(18, 2). An unnamed type
  // makes InsereELeCabecalho give up before anything is run.
  if (!c.relation.empty() && !c.field.empty())
    return "TYPE OF COLUMN " + data::QuoteIdentifier(c.relation) + "." + data::QuoteIdentifier(c.field);
  switch (c.type) {
    case data::TFieldType::ftString: return c.size > 0 ? "VARCHAR(" + std::to_string(c.size) + ")" : "";
    case data::TFieldType::ftBCD: return "NUMERIC(18, " + std::to_string(c.scale) + ")";
    case data::TFieldType::ftSmallint:
    case data::TFieldType::ftInteger: return "INTEGER";
    case data::TFieldType::ftLargeint: return "BIGINT";
    default: return "";
  }
}

}  // namespace

// Inserts a row and reads the sale's header back in the same request. An empty result tells the
// caller that the row was not written this way and has to be written and read separately.
std::vector<std::pair<std::string, data::Variant>> Tdmv::InsereELeCabecalho(const data::TInsertStatement& insert,
                                                                            int numero) {
  // qrSaia's columns as the sale's last reading described them (the dataset is open on this connection).
  const std::vector<data::TColumnInfo>& colunas = qrSaia.Columns();
  // The columns are known once qrSaia has been opened. Without them the block's outputs cannot be
  // declared, so nothing is sent.
  if (colunas.empty() || insert.columns.empty()) return {};
  std::vector<std::string> tipos, nomes;
  for (const data::TColumnInfo& c : colunas) {
    tipos.push_back(TipoDaColuna(c));
    if (tipos.back().empty()) return {};
    nomes.push_back(c.name);
  }
  // qrSaia's own statement reads the sale: its :SDA_NUMERO is the block's input of that name.
  const std::string texto =
      BlocoInsereELe(insert, "SDA_NUMERO TYPE OF COLUMN SAIDAS_APOIO.SDA_NUMERO = ?", tipos, kSqlSaia);
  // The parameters are positional: the insert's own values in their order, then the sale's number
  // for the input declared above.
  std::vector<data::TBoundParam> parametros = insert.params;
  parametros.push_back({data::TFieldType::ftLargeint, data::Variant(int64_t{numero})});
  // A failed reading took the insert with it: the row is then written and read apart.
  std::string falhaLeitura;
  data::TStatementResult r = ExecutaBloco(*qrSaia.SQLConnection(), texto, parametros, falhaLeitura);
  if (r.rows.empty()) return {};
  return ValoresCabecalho(nomes, r.rows.front());
}

Tdmv::TAberturaLida Tdmv::LeAberturaVenda(int sessao, int loja, const std::string& serie, int cliente) {
  // Forgotten first, so that a reading that fails below leaves no customer of an earlier sale
  // behind.
  clienteLido_ = {};
  qrAbertura_.ParamByName("SDA_NUMEROSESSAO").SetAsInteger(sessao);
  qrAbertura_.ParamByName("LOJ_CODIGO").SetAsInteger(loja);
  qrAbertura_.ParamByName("SDA_NUMEROSAT").SetAsString(serie);
  qrAbertura_.ParamByName("CLI_CODIGO").SetAsInteger(cliente);
  std::shared_ptr<data::detail::RecordSet> lido = qrAbertura_.Fetch();
  constexpr size_t kCliente = 3;  // CLI_CODIGO, then qrInfoClie's columns
  if (lido->rows.size() != 1 || lido->defs.size() <= kCliente)
    throw data::EDatabaseError("Abertura da venda não lida");
  const std::vector<data::Variant>& linha = lido->rows.front()->values;
  // Converts before taking the value, so the integer type in which the server describes a column
  // does not matter.
  auto inteiro = [&linha](size_t i) {
    return std::get<int64_t>(data::ConvertVariant(linha[i], data::TFieldType::ftLargeint));
  };
  // The result starts with the session flag, which is the third column of the reading; the sale's
  // number and the first item's number are the first two.
  TAberturaLida a{inteiro(2) != 0, inteiro(0), inteiro(1)};
  // Skips the customer's code itself, which leaves exactly the columns of qrInfoClie.
  std::shared_ptr<data::detail::RecordSet> leitura = data::detail::ColumnsOf(*lido, kCliente + 1, lido->defs.size());
  // For an unknown customer the left join gives one row of nulls. Removing it makes the reading
  // empty, which is what the customer check tests in order to refuse the code.
  if (data::IsNull(linha[kCliente])) leitura->rows.clear();
  clienteLido_ = {cliente, std::move(leitura)};
  return a;
}

// After this the next customer check reads from the server.
void Tdmv::EsqueceClienteLido() { clienteLido_ = {}; }

// Fills a new item from the product and the store's stock row, then prices it. The header's store,
// date, price table and customer table have to be set already, since all of them are used here.
void Tdmv::cdsItsaPRO_CODIGOValidate(TField& Sender) {
  if (Sender.IsNull()) return;
  std::string codigo = Sender.AsString();
  int loja = cdsSaia.FieldByName("LOJ_CODIGO").AsInteger();
  PosicionaProduto(codigo, loja);
  TClientDataSet& prod = dmb->cdsProd;
  TClientDataSet& esto = dmb->cdsEsto;
  if (prod.IsEmpty()) {
    // The row is dropped before the throw, so that a refused product leaves no half-filled item.
    // The header's pending edit is cancelled with it.
    cdsItsa.Cancel();
    throw rtl::Exception("PRODUTO não cadastrado");
  }
  if (prod.FieldByName("PRO_TIPO").AsString() == "S") {
    cdsItsa.Cancel();
    throw rtl::Exception("PRODUTO é de serviço");
  }

  auto item = [this](const char* n) -> TField& { return cdsItsa.FieldByName(n); };
  item("PRO_DESCFISCAL").SetValue(prod.FieldByName("PRO_DESCFISCAL").Value());
  item("ISA_PRCCOMPRA").SetValue(prod.FieldByName("PRO_PRCCOMPRA").Value());
  item("ISA_PRCCUSTO").SetValue(prod.FieldByName("PRO_PRCCUSTO").Value());
  for (const char* n : {"PRO_FRACIONADO", "ANP_CODIGO", "PRO_DESCRICAO_ANP", "PRO_PERCGLP_ANP", "PRO_VALORPARTIDA_ANP",
                        "PRO_NCM", "PRO_REF", "PRO_UNIDADE", "PRO_PRECOESCALONADO"})
    CopiaTexto(item(n), prod.FieldByName(n));
  item("ISA_SIT_TRIB").SetValue(esto.FieldByName("PRO_IMPOSTO").Value());
  CopiaTexto(item("COF_CODIGO"), esto.FieldByName("COF_CODIGO"));
  CopiaTexto(item("PIS_CODIGO"), esto.FieldByName("PIS_CODIGO"));
  // A code of zero or null is not copied, so the item's field stays as it was.
  if (esto.FieldByName("CNR_CODIGO").AsInteger() > 0) CopiaTexto(item("CNR_CODIGO"), esto.FieldByName("CNR_CODIGO"));
  CopiaTexto(item("NAF_CFOP"), esto.FieldByName("NAF_CFOP"));
  CopiaTexto(item("ICM_CODIGO"), esto.FieldByName("ICM_CODIGO"));
  // Both start at 0, so an item that takes neither tax branch below has no rate left from an
  // earlier product.
  item("ISA_PERC_RED_ICMS").SetAsCurrency(0);
  item("ISA_PERCICMS").SetAsCurrency(0);

  // With code 102 the item keeps the zero rates and the stock row's CFOP. Otherwise the letter
  // decides: \"0\" gives 18.00, \"I\" gives 0, and a letter outside the table leaves the rate at 0
  // and replaces the CFOP.
  if (item("ICM_CODIGO").AsInteger() != 102) {
    std::string letra = item("ISA_SIT_TRIB").AsString();
    Currency percentual;
    std::string texto;
    if (AliquotaLetra(letra, percentual, texto)) {
      item("ISA_PERCICMS").SetAsCurrency(percentual);
      item("ISA_PERC_RED_ICMS").SetAsCurrency(0);
      if (letra == "I" || letra == "S" || letra == "N") CopiaTexto(item("NAF_CFOP"), esto.FieldByName("NAF_CFOP"));
    } else {
      int cfop = 0;
      if (dma != nullptr) {
        TClientDataSet& cplo = Local(dma->cdsCplo);
        if (cplo.Locate("LOJ_CODIGO;PFL_CODIGO", {data::Variant(int64_t{loja}), data::Variant(int64_t{217})}))
          cfop = static_cast<int>(cplo.FieldByName("CPL_VALOR").AsCurrency().Trunc());
      }
      // The store's parameter, cut to a whole number, is used when it is at least 1; a missing
      // table, a missing row or a smaller value gives 5102.
      item("NAF_CFOP").SetAsInteger(cfop < 1 ? 5102 : cfop);
      CopiaTexto(item("ICM_CODIGO"), esto.FieldByName("ICM_CODIGO"));
    }
  }

  // A product without a count, or with 0, is taken as one unit.
  int unidades = prod.FieldByName("PRO_UNIDBAIXA").AsInteger();
  item("PRO_UNIDBAIXA").SetAsInteger(unidades == 0 ? 1 : unidades);

  std::string t = TabelaPreco(cdsSaia.FieldByName("SDA_PRECO").AsInteger(), cdsSaia.FieldByName("CLI_PRECO").AsString());
  const TField& preco = esto.FieldByName("PRO_PRECO" + t);
  // Null means that the product has no price in this table, and the item is refused. A price of 0
  // passes this test.
  if (preco.IsNull()) throw rtl::Exception("PRODUTO com preço inválido");
  int decimais = DecimaisPreco();
  Currency precoArredondado = preco.AsCurrency().RoundTo(decimais);
  item("ISA_PRECO").SetAsCurrency(precoArredondado);
  // Cleared before the promotion is examined, so that changing the product of a row does not carry
  // over an earlier promotion.
  item("ISA_PROMOCIONAL").SetAsCurrency(0);
  item("ISA_MODELOPROMOCIONAL").Clear();

  std::string modo = Perfil(&foundation::Tdma::loj_perfil108);
  if (PromocaoAtiva(esto.FieldByName("EST_DTINIPROMOCAO"), esto.FieldByName("EST_DTFINPROMOCAO"),
                    cdsSaia.FieldByName("SDA_DATA").AsDateTime())) {
    Currency desconto = esto.FieldByName("PRO_DESCONTO" + t).AsCurrency();
    Currency promocional = esto.FieldByName("PRO_PRECOP" + t).AsCurrency();
    const TField& modelo = esto.FieldByName("PRO_MODELOPROMOCIONAL");
    // In mode \"S\" PRO_DESCONTO is an amount off the table price: 10.00 less 1.50 sells at 8.50.
    // In mode \"O\" PRO_PRECOP is the selling price itself.
    if (modo == "S" && desconto > Currency(0)) {
      item("ISA_PRECO").SetAsCurrency(precoArredondado - desconto);
      item("ISA_PROMOCIONAL").SetAsCurrency(precoArredondado - desconto);
      // The reduction is already in the price, so the line's discount goes to 0. This write runs
      // RecalculaItem, which is why the price is set before it; the recalculation also turns
      // ISA_PROMOCIONAL from a unit price into the amount of the line.
      item("ISA_DESCONTO").SetAsCurrency(0);
      if (!modelo.IsNull()) CopiaTexto(item("ISA_MODELOPROMOCIONAL"), modelo);
    } else if (modo == "O" && promocional > Currency(0)) {
      item("ISA_PRECO").SetAsCurrency(promocional);
      item("ISA_PROMOCIONAL").SetAsCurrency(promocional.RoundTo(decimais));
      item("ISA_DESCONTO").SetAsCurrency(0);
      if (!modelo.IsNull()) CopiaTexto(item("ISA_MODELOPROMOCIONAL"), modelo);
    }
    // While the promotion's dates hold, neither quantity bands nor the extra discount are
    // considered here, even if the mode gave no promotional price.
    return;
  }
  if (item("PRO_PRECOESCALONADO").AsString() == "S") {
    // Uses the quantity the row has now. A quantity written later has its band looked up again by
    // RecalculaItem.
    Currency faixa = PrecoPorFaixa(esto, item("ISA_QTDE").AsCurrency());
    item("ISA_PRECO").SetAsCurrency(faixa == Currency(0) ? precoArredondado : faixa);
  } else {
    item("ISA_PERCDESCEXTRA").SetAsCurrency(esto.FieldByName("PRO_PERCDESC" + t).AsCurrency().RoundTo(decimais));
  }
}

// Runs whenever the quantity, surcharge or a discount of an item is written. It totals the line,
// then updates the promotional part, or for a product with quantity bands replaces the price and
// totals again.
void Tdmv::RecalculaItem() {
  TField& codigo = cdsItsa.FieldByName("PRO_CODIGO");
  int loja = cdsSaia.FieldByName("LOJ_CODIGO").AsInteger();
  // The stock row must be the item's own product, whatever was looked up last.
  if (!codigo.IsNull()) PosicionaProduto(codigo.AsString(), loja);
  auto item = [this](const char* n) -> TField& { return cdsItsa.FieldByName(n); };

  auto totais = [&item]() {
    // The price is cut to cents before multiplying, whatever number of decimals the store uses:
    // 3.333 becomes 3.33, times 3 is 9.99, and with 1.00 of surcharge and 0.50 of discount the net
    // is 10.49.
    Currency p = item("ISA_PRECO").AsCurrency().RoundTo(2);
    Currency total = (item("ISA_QTDE").AsCurrency() * p).RoundTo(2);
    item("ISA_TOTAL").SetAsCurrency(total);
    item("ISA_LIQUIDO").SetAsCurrency(
        (total + item("ISA_ACRESCIMO").AsCurrency() - item("ISA_DESCONTO").AsCurrency()).RoundTo(2));
  };
  // Done before the exits below, so the line has totals even without a product or a stock row.
  totais();
  if (codigo.IsNull() || dmb->cdsEsto.IsEmpty()) return;
  TClientDataSet& esto = dmb->cdsEsto;

  std::string t = TabelaPreco(0, cdsSaia.FieldByName("CLI_PRECO").AsString());
  if (item("PRO_PRECOESCALONADO").AsString() != "S") {
    if (!PromocaoAtiva(esto.FieldByName("EST_DTINIPROMOCAO"), esto.FieldByName("EST_DTFINPROMOCAO"),
                       cdsSaia.FieldByName("SDA_DATA").AsDateTime()))
      return;
    std::string modo = Perfil(&foundation::Tdma::loj_perfil108);
    const TField& modelo = esto.FieldByName("PRO_MODELOPROMOCIONAL");
    Currency promocional = esto.FieldByName("PRO_PRECOP" + t).AsCurrency();
    if (modo == "S" && esto.FieldByName("PRO_DESCONTO" + t).AsCurrency() > Currency(0)) {
      // The amount of the whole line, since the promotional price is already the item's price. In
      // the other mode it is rebuilt from the stock row: 3 units at 8.90 give 26.70.
      item("ISA_PROMOCIONAL").SetAsCurrency(item("ISA_TOTAL").AsCurrency());
      if (!modelo.IsNull()) CopiaTexto(item("ISA_MODELOPROMOCIONAL"), modelo);
    } else if (modo == "O" && promocional > Currency(0)) {
      item("ISA_PROMOCIONAL").SetAsCurrency(item("ISA_QTDE").AsCurrency() * promocional);
      if (!modelo.IsNull()) CopiaTexto(item("ISA_MODELOPROMOCIONAL"), modelo);
    } else {
      // No promotion applies in this mode, so values from an earlier calculation are removed from
      // the row.
      item("ISA_PROMOCIONAL").SetAsCurrency(0);
      item("ISA_MODELOPROMOCIONAL").Clear();
    }
    return;
  }
  Currency faixa = PrecoPorFaixa(esto, item("ISA_QTDE").AsCurrency());
  // Without a band the price in the row is kept. With one, say 12 units falling in a band at 9.00,
  // the totals already written belong to the old price and are computed again as 108.00.
  if (faixa > Currency(0)) {
    item("ISA_PRECO").SetAsCurrency(faixa);
    // The totals follow the band's price.
    totais();
  }
}

// The DAV's counterpart of the item check: same look-up and refusals, but without tax fields and
// quantity bands. The document's store, date and customer must be set first.
void Tdmv::cdsItdvPRO_CODIGOValidate(TField& Sender) {
  if (Sender.IsNull()) return;
  std::string codigo = Sender.AsString();
  int loja = cdsDavs.FieldByName("LOJ_CODIGO").AsInteger();
  PosicionaProduto(codigo, loja);
  TClientDataSet& prod = dmb->cdsProd;
  TClientDataSet& esto = dmb->cdsEsto;
  if (prod.IsEmpty()) {
    cdsItdv.Cancel();
    throw rtl::Exception("PRODUTO não cadastrado");
  }
  auto item = [this](const char* n) -> TField& { return cdsItdv.FieldByName(n); };
  item("LOJ_CODIGO").SetAsInteger(loja);
  CopiaTexto(item("PRO_DESCRICAO"), prod.FieldByName("PRO_DESCRICAO"));
  item("IVD_PRCCOMPRA").SetValue(prod.FieldByName("PRO_PRCCOMPRA").Value());
  item("IVD_PRCCUSTO").SetValue(prod.FieldByName("PRO_PRCCUSTO").Value());
  for (const char* n : {"PRO_TIPO", "PRO_FRACIONADO", "PRO_UNIDADE"}) CopiaTexto(item(n), prod.FieldByName(n));
  item("IVD_SIT_TRIB").SetValue(esto.FieldByName("PRO_IMPOSTO").Value());
  int unidades = prod.FieldByName("PRO_UNIDBAIXA").AsInteger();
  item("PRO_UNIDBAIXA").SetAsInteger(unidades == 0 ? 1 : unidades);

  // A DAV passes 0, as it has no price table of its own; the profile or the customer decides.
  std::string t = TabelaPreco(0, cdsDavs.FieldByName("CLI_PRECO").AsString());
  const TField& preco = esto.FieldByName("PRO_PRECO" + t);
  if (preco.IsNull()) throw rtl::Exception("PRODUTO com preço inválido");
  item("IVD_PRECO").SetAsCurrency(preco.AsCurrency());
  item("IVD_PROMOCIONAL").SetAsCurrency(0);

  std::string modo = Perfil(&foundation::Tdma::loj_perfil108);
  // Without a promotion mode a positive PRO_DESCONTO is enough to sell at PRO_PRECOL, and the
  // promotion dates are not consulted.
  if (modo != "S" && modo != "O") {
    if (esto.FieldByName("PRO_DESCONTO" + t).AsCurrency() > Currency(0)) {
      item("IVD_PRECO").SetAsCurrency(esto.FieldByName("PRO_PRECOL" + t).AsCurrency());
      item("IVD_PROMOCIONAL").SetAsCurrency(item("IVD_PRECO").AsCurrency());
    }
    return;
  }
  const TField& inicio = esto.FieldByName("EST_DTINIPROMOCAO");
  // Here a promotion needs a start date; PromocaoAtiva alone would take a missing one as already
  // passed.
  if (inicio.IsNull() || !PromocaoAtiva(inicio, esto.FieldByName("EST_DTFINPROMOCAO"),
                                        cdsDavs.FieldByName("VEN_DATA").AsDateTime()))
    return;
  // The promotional columns are read for tables 1 to 3, and other tables use those of table 1: a
  // customer on table 5 has the normal price from PRO_PRECO5 and the promotional one from
  // PRO_PRECOL1.
  if (t != "1" && t != "2" && t != "3") t = "1";
  if (modo == "S" && esto.FieldByName("PRO_DESCONTO" + t).AsCurrency() > Currency(0)) {
    item("IVD_PRECO").SetAsCurrency(esto.FieldByName("PRO_PRECOL" + t).AsCurrency());
    item("IVD_PROMOCIONAL").SetAsCurrency(item("IVD_PRECO").AsCurrency());
  } else if (modo == "O" && esto.FieldByName("PRO_PRECOP" + t).AsCurrency() > Currency(0)) {
    item("IVD_PRECO").SetAsCurrency(esto.FieldByName("PRO_PRECOP" + t).AsCurrency());
    item("IVD_PROMOCIONAL").SetAsCurrency(item("IVD_PRECO").AsCurrency());
  }
}

// Recomputes a DAV line after its quantity, price, discount or surcharge changes; it does nothing
// until the product is known.
void Tdmv::RecalculaItemDav() {
  TField& codigo = cdsItdv.FieldByName("PRO_CODIGO");
  if (codigo.IsNull()) return;
  auto item = [this](const char* n) -> TField& { return cdsItdv.FieldByName(n); };
  Currency total = item("IVD_QTDE").AsCurrency() * item("IVD_PRECO").AsCurrency();
  Currency liquido = total + item("IVD_ACRESCIMO").AsCurrency() - item("IVD_DESCONTO").AsCurrency();
  // With \"A\", or no setting, amounts are rounded to cents, and the net is computed again from
  // the rounded total so that the shown figures add up: 1.5 at 3.333 is 4.9995, shown as 5.00.
  // Otherwise the four decimals remain.
  if (uf::sTruncaArredonda == "A" || uf::sTruncaArredonda.empty()) {
    total = total.RoundTo(2);
    liquido = (total + item("IVD_ACRESCIMO").AsCurrency() - item("IVD_DESCONTO").AsCurrency()).RoundTo(2);
  }
  item("IVD_TOTAL").SetAsCurrency(total);
  item("IVD_LIQUIDO").SetAsCurrency(liquido);

  PosicionaProduto(codigo.AsString(), cdsDavs.FieldByName("LOJ_CODIGO").AsInteger());
  TClientDataSet& esto = dmb->cdsEsto;
  if (esto.IsEmpty()) return;
  const TField& inicio = esto.FieldByName("EST_DTINIPROMOCAO");
  if (inicio.IsNull() || !PromocaoAtiva(inicio, esto.FieldByName("EST_DTFINPROMOCAO"),
                                        cdsDavs.FieldByName("VEN_DATA").AsDateTime()))
    return;
  std::string t = cdsDavs.FieldByName("CLI_PRECO").AsString();
  if (t != "1" && t != "2" && t != "3") t = "1";
  // The check of the product put a unit price in this field; from here on it holds the amount of
  // the line.
  if (esto.FieldByName("PRO_DESCONTO" + t).AsCurrency() > Currency(0))
    item("IVD_PROMOCIONAL").SetAsCurrency(item("IVD_TOTAL").AsCurrency());
}

void Tdmv::FormatosItens(const std::string& qtde, const std::string& preco) {
  Campo(cdsItsa, "ISA_QTDE").SetDisplayFormat(qtde);
  Campo(cdsItsa, "ISA_PRECO").SetDisplayFormat(preco);
}

namespace {

// SUM(field + 0) over the rows of a dataset as they are shown; null without a value to sum.
data::Variant Soma(data::TDataSet& ds, const char* campo) {
  // A closed dataset gives null, as does one whose rows all have the field null, so the screen can
  // tell nothing to add from a sum of zero. Values 1.00, null and 2.50 give 3.50.
  if (!ds.Active()) return {};
  rtl::Currency soma;
  bool algum = false;
  for (int linha = 0; linha < ds.DisplayRowCount(); ++linha)
    ds.ReadDisplayRow(linha, [&] {
      const data::TField& f = ds.FieldByName(campo);
      if (f.IsNull()) return;
      soma += f.AsCurrency();
      algum = true;
    });
  return algum ? data::Variant(soma) : data::Variant();
}

}  // namespace

// Adds up the items as they stand in the dataset, apart from the header's own SDA_DESCONTO.
data::Variant Tdmv::SDA_TOTDESC() { return Soma(cdsItsa, "ISA_DESCONTO"); }
data::Variant Tdmv::SDA_TOTACRESC() { return Soma(cdsItsa, "ISA_ACRESCIMO"); }

}  // namespace sale
