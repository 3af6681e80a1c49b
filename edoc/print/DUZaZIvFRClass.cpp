/*
 * Fills in-memory tables from an NF-e, its events or a voided number range and runs a
 * FastReport-style model over them, to show, print or export the result as PDF. Every job starts
 * in one of the PrepareReport methods: it loads the model, points NFe, Evento or Inutilizacao at
 * the source, fills the tables and prepares the pages. Mostrar or ExportarPDF then delivers what
 * was prepared. Those three pointers and the tables are shared state, so they have to be set
 * before the loaders and AntesDeImprimir read them. Settings and many formatted texts come from
 * the owner, DANFEClassOwner. Missing models, events or answers are reported by exception, while a
 * false result means nothing was prepared.
 */
#include "edoc/print/DUZaZIvFRClass.h"

#include <algorithm>

#include <filesystem>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/frame/dfUtil.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "edoc/nfe-services/TinutNFe.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "edoc/nfe/dfConversaoNFe.h"
#include "edoc/print/DFeReportFortes.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "edoc/print/TextosFiscais.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::print {

namespace rtl = platform::rtl;
namespace data = platform::data;
namespace report = platform::report;
using data::TClientDataSet;
using data::TFieldType;
using frame::TdfTipoAmbiente;
using frame::TdfTipoEmissao;
using nfe::TNFe;
using platform::rtl::Currency;

namespace {

constexpr const char* kCRLF = "\r\n";

// A field of the table: text with its size (0: no limit), or another kind.
struct TCampo {
  const char* nome;
  TFieldType tipo;
  // Counted in characters, not bytes, because Txt cuts through Cortar.
  int tamanho;
};
// One-letter names keep the column lists in the constructor and in the event and voided-range
// loaders readable.
constexpr TFieldType S = TFieldType::ftString, F = TFieldType::ftFloat, I = TFieldType::ftInteger,
                     B = TFieldType::ftBoolean, D = TFieldType::ftDateTime, L = TFieldType::ftBlob;

// Replaces the whole structure of a table and leaves it open and empty. The old fields are cleared
// first, so calling it again on the same table, as the event and voided-range loaders do, does not
// pile up duplicate columns.
void Definir(TClientDataSet& t, std::initializer_list<TCampo> campos) {
  t.Close();
  t.ClearFields();
  for (const TCampo& c : campos) {
    data::TFieldDef d;
    d.name = c.nome;
    // A text column declared with size 0 becomes a memo. Txt cuts values for ftString columns
    // only, so such a column takes text of any length; Mensagem0 is one.
    d.type = c.tipo == S && c.tamanho == 0 ? TFieldType::ftMemo : c.tipo;
    d.size = c.tamanho;
    t.AddFieldDef(d);
  }
  t.CreateDataSet();
}

// Closes the table and makes it again, empty.
void Recriar(TClientDataSet& t) {
  // The field definitions stay, so this works only on a table that has been through Definir. It
  // also drops the rows of the previous document, which would otherwise print again when several
  // are prepared in turn.
  t.Close();
  t.CreateDataSet();
}

// The first n characters (UTF-8 code points) of s.
std::string Cortar(const std::string& s, int n) {
  // A size of zero or less means no limit.
  if (n <= 0) return s;
  std::size_t i = 0;
  for (int k = 0; k < n && i < s.size(); ++k) {
    // Each turn takes one lead byte and then its continuation bytes (10xxxxxx), so an accented
    // letter is never split. With "São" and n = 2 the result is "Sã", which is three bytes long.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// Writes text into the current row, which must be in append or edit state. Text longer than its
// ftString column is shortened silently; memo and other columns get the value whole.
void Txt(TClientDataSet& t, const char* campo, const std::string& v) {
  data::TField& f = t.FieldByName(campo);
  f.SetAsString(f.DataType() == TFieldType::ftString ? Cortar(v, f.Size()) : v);
}
void Num(TClientDataSet& t, const char* campo, double v) { t.FieldByName(campo).SetAsFloat(v); }
void Num(TClientDataSet& t, const char* campo, Currency v) { t.FieldByName(campo).SetAsFloat(v.ToDouble()); }
void Int(TClientDataSet& t, const char* campo, int v) { t.FieldByName(campo).SetAsInteger(v); }

std::string Dinheiro(double v) { return rtl::FormataRealBR(v, ",0.00"); }
std::string Dinheiro(Currency v) { return rtl::FormataRealBR(v, ",0.00"); }
std::string Data(rtl::TDateTime d) {
  rtl::TFormatSettings fs;
  return rtl::FormatDateTime("dd/mm/yyyy", d, fs);
}
std::string Hora(rtl::TDateTime d) {
  rtl::TFormatSettings fs;
  return rtl::FormatDateTime(fs.LongTimeFormat, d, fs);
}
std::string Numero(int v) { return std::to_string(v); }
// The protocol and its date-time, nothing after the blank when there is no date.
std::string ProtocoloData(const std::string& nProt, rtl::TDateTime dh) {
  return nProt + " " + (dh == 0 ? std::string() : DataHora(dh));
}

// The address fields of a party or a place (the country code only for parties).
template <class E>
void Endereco(TClientDataSet& t, const E& e, bool comPais) {
  // The table must have these column names and a row already open. xMun goes in without accents
  // and in capitals, and CEP and Fone go in masked, so code that reads the columns back gets the
  // printed form.
  Txt(t, "XLgr", e.xLgr);
  Txt(t, "Nro", e.nro);
  Txt(t, "XCpl", e.xCpl);
  Txt(t, "XBairro", e.xBairro);
  Txt(t, "CMun", Numero(e.cMun));
  Txt(t, "XMun", TDUZaZIvFRClass::TrataNomeMunicipio(e.xMun));
  Txt(t, "UF", e.UF);
  Txt(t, "CEP", rtl::FormataCEP(e.CEP));
  // This is an ordinary run-time test, so the type passed as E needs a cPais member even where
  // comPais is false.
  if (comPais) Txt(t, "CPais", Numero(e.cPais));
  Txt(t, "XPais", e.xPais);
  Txt(t, "Fone", rtl::FormataFone(e.fone));
}

// A CNPJ in its mask, its digits zero-padded to 14 (none: fourteen zeros).
std::string CNPJ14(const std::string& cnpj) {
  std::string d = frame::ApenasDigitos(cnpj);
  // An empty value gives fourteen zeros rather than a blank, and an 11-digit CPF would come out
  // padded and masked as a CNPJ.
  if (d.size() < 14) d.insert(0, 14 - d.size(), '0');
  return rtl::FormataCNPJouCPF(d);
}

// CarregaParametros uses this for the watermark, in test as well as in production.
bool Cancelado(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }
// Tested after cancellation when the watermark is chosen, and also picks the title of the protocol
// box.
bool Denegado(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

std::string TpAmbTexto(TdfTipoAmbiente a) {
  return a == TdfTipoAmbiente::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL";
}

// Decides in CarregarModelo whether a model setting is a file path or the text of a report. Case
// does not matter, and a string shorter than four characters is never a path.
bool TerminaEmFR3(const std::string& s) { return s.size() >= 4 && rtl::UpperCase(s.substr(s.size() - 4)) == ".FR3"; }

// Parts of a text split at ";" (a part starting with a double quote runs to its closing quote and may
// hold ";"; a doubled quote inside stands for one); a final ";" leaves one more, empty, part.
std::vector<std::string> PartesPontoEVirgula(const std::string& s) {
  // Worked example: a;"b;c";d gives the three parts a, b;c and d, and "x""y" gives x"y. An empty
  // text gives one empty part, so the result always has at least one element.
  std::vector<std::string> partes;
  std::string atual;
  std::size_t i = 0;
  bool inicio = true;
  while (i < s.size()) {
    // A quote counts as a delimiter only at the start of a part; further on it is an ordinary
    // character. A quote that is never closed runs to the end of the text.
    if (inicio && s[i] == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            atual += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        atual += s[i++];
      }
      // Whatever stands between the closing quote and the next ";" is added to the same part.
      inicio = false;
      continue;
    }
    if (s[i] == ';') {
      partes.push_back(std::move(atual));
      atual.clear();
      inicio = true;
      ++i;
      continue;
    }
    atual += s[i++];
    inicio = false;
  }
  partes.push_back(std::move(atual));
  return partes;
}

std::string Substituir(std::string s, const std::string& de, const std::string& para) {
  // An empty search text returns the input unchanged. CarregaDadosEventos relies on this when no
  // component is linked and the line-break marker is therefore empty.
  if (de.empty()) return s;
  return rtl::StringReplace(s, de, para, rtl::TReplaceFlag::rfReplaceAll);
}

}  // namespace

// The owner is held by reference, so a null pointer is turned into an exception in the
// initialiser, before anything can use it. The owner has to outlive this object. The body then
// defines the tables that hold document data; those for events and voided ranges are defined by
// their own loaders.
TDUZaZIvFRClass::TDUZaZIvFRClass(TDUZaZIvDANFEFR* AOwner)
    : DANFEClassOwner(AOwner ? *AOwner
                             : throw nfe::EDUZaZIvException("AOwner deve ser do tipo TROReVIzDANFeReport")) {
  frxReport.OnReportPrint = "frxReportOnReportPrint";
  // The handler keeps this object's address, so the object must not be copied or moved while the
  // report can still call it.
  frxReport.OnBeforePrint = [this](report::TControle& obj) { AntesDeImprimir(obj); };
  frxPDFExport.Subject = "Exportando DANFE para PDF";
  frxPDFExport.ShowProgress = false;

  // The sizes are real limits, since Txt cuts to them. DEmi has room for 19 characters because
  // model 65 puts date and time there, while other models write only the date.
  Definir(cdsIdentificacao,
          {{"Id", S, 44},      {"Versao", F, 0},     {"Chave", S, 60},     {"cUF", S, 2},         {"cNF", S, 9},
           {"NatOp", S, 60},   {"IndPag", S, 1},     {"Mod_", S, 2},       {"Serie", S, 3},       {"NNF", S, 11},
           {"DEmi", S, 19},    {"DSaiEnt", S, 10},   {"TpNF", S, 1},       {"CMunFG", S, 7},      {"TpImp", S, 1},
           {"TpEmis", S, 1},   {"CDV", S, 1},        {"TpAmb", S, 1},      {"FinNFe", S, 1},      {"ProcEmi", S, 1},
           {"VerProc", S, 6},  {"HoraSaida", S, 10}, {"MensagemFiscal", S, 200}, {"URL", S, 1000}});
  Definir(cdsEmitente, {{"CNPJ", S, 18}, {"XNome", S, 60}, {"XFant", S, 60}, {"XLgr", S, 60},
                        {"Nro", S, 60},  {"XCpl", S, 60},  {"XBairro", S, 60}, {"CMun", S, 7},
                        {"XMun", S, 60}, {"UF", S, 2},     {"CEP", S, 9},     {"CPais", S, 4},
                        {"XPais", S, 60}, {"Fone", S, 17}, {"IE", S, 15},     {"IM", S, 15},
                        {"IEST", S, 15}, {"CRT", S, 1},    {"DESCR_CST", S, 30}, {"DADOS_ENDERECO", S, 1000}});
  Definir(cdsDestinatario, {{"CNPJCPF", S, 20}, {"XNome", S, 60}, {"XLgr", S, 60}, {"Nro", S, 60},
                            {"XCpl", S, 60},    {"XBairro", S, 60}, {"CMun", S, 7}, {"XMun", S, 60},
                            {"UF", S, 2},       {"CEP", S, 9},     {"CPais", S, 4}, {"XPais", S, 60},
                            {"Fone", S, 17},    {"IE", S, 18},     {"Consumidor", S, 400}});
  // Item amounts such as VProd and vBC are text columns: they arrive already formatted by Dinheiro
  // or by the owner. Quantities and unit values are kept twice, as numbers in QCom or VUnCom and
  // as finished text in Quantidade and ValorUnitario.
  Definir(cdsDadosProdutos,
          {{"ChaveNFe", S, 50},   {"CProd", S, 60},      {"cEAN", S, 60},       {"XProd", S, 120},
           {"infAdProd", S, 1000}, {"NCM", S, 9},        {"EXTIPI", S, 8},      {"genero", S, 8},
           {"CFOP", S, 4},        {"UCom", S, 6},        {"QCom", F, 0},        {"VUnCom", F, 0},
           {"VProd", S, 18},      {"cEANTrib", S, 60},   {"UTrib", S, 6},       {"QTrib", F, 0},
           {"vUnTrib", F, 0},     {"vFrete", S, 18},     {"vOutro", S, 18},     {"vSeg", S, 18},
           {"vDesc", S, 18},      {"ORIGEM", S, 1},      {"CST", S, 3},         {"vBC", S, 18},
           {"pICMS", S, 18},      {"vICMS", S, 18},      {"vIPI", S, 18},       {"pIPI", S, 18},
           {"vIPIDevol", S, 18},  {"VTotTrib", S, 18},   {"vISSQN", S, 18},     {"vBcISSQN", S, 18},
           {"vBcST", S, 18},      {"pMVAST", S, 18},     {"pICMSST", S, 18},    {"vICMSST", S, 18},
           {"DescricaoProduto", S, 2000}, {"Unidade", S, 14}, {"Quantidade", S, 50}, {"ValorUnitario", S, 50},
           {"ValorLiquido", S, 18}, {"ValorAcrescimos", S, 18}, {"ValorDescontos", S, 18}});
  Definir(cdsParametros,
          {{"poscanhoto", S, 1},         {"poscanhotolayout", S, 1},      {"ResumoCanhoto", S, 200},
           {"Mensagem0", S, 0},          {"Imagem", S, 256},              {"Sistema", S, 300},
           {"Usuario", S, 60},           {"Fax", S, 60},                  {"Site", S, 60},
           {"Email", S, 60},             {"Desconto", S, 60},             {"TotalLiquido", S, 60},
           {"ChaveAcesso_Descricao", S, 90}, {"Contingencia_ID", S, 36},  {"Contingencia_Descricao", S, 60},
           {"Contingencia_Valor", S, 60}, {"LinhasPorPagina", I, 0},      {"LogoExpandido", S, 1},
           {"DESCR_CST", S, 30},         {"ConsultaAutenticidade", S, 300}, {"sDisplayFormat", S, 25},
           {"iFormato", I, 0},           {"Casas_qCom", I, 0},            {"Casas_vUnCom", I, 0},
           {"Mask_qCom", S, 30},         {"Mask_vUnCom", S, 30},          {"LogoCarregado", L, 0},
           {"QrCodeCarregado", L, 0},    {"QrCodeLateral", S, 1},         {"ImprimeEm1Linha", S, 1},
           {"ImprimeEmDuasLinhas", S, 1}, {"DescricaoViaEstabelec", S, 30}, {"QtdeItens", I, 0},
           {"ExpandirDadosAdicionaisAuto", S, 1}, {"ImprimeDescAcrescItem", I, 0}, {"nProt", S, 30},
           {"dhRecbto", D, 0},           {"ExibeICMSDesoneradoComoDesconto", B, 0}});
  Definir(cdsDuplicatas, {{"NDup", S, 60}, {"DVenc", S, 10}, {"VDup", F, 0}, {"ChaveNFe", S, 50}});
  // Unlike the item table, the totals stay numeric, so nothing here formats them before the model
  // gets them.
  Definir(cdsCalculoImposto,
          {{"VBC", F, 0},       {"VICMS", F, 0},    {"VBCST", F, 0},   {"VST", F, 0},      {"VProd", F, 0},
           {"VFrete", F, 0},    {"VSeg", F, 0},     {"VDesc", F, 0},   {"vICMSDeson", F, 0}, {"VII", F, 0},
           {"VIPI", F, 0},      {"VPIS", F, 0},     {"VCOFINS", F, 0}, {"VOutro", F, 0},   {"VNF", F, 0},
           {"VTotTrib", F, 0},  {"VFCP", F, 0},     {"VFCPST", F, 0},  {"VFCPSTRet", F, 0}, {"VIPIDevol", F, 0},
           {"ValorApagar", F, 0}, {"VTribPerc", F, 0}, {"VTribFonte", S, 100}, {"vTroco", F, 0},
           {"vTotPago", F, 0}});
  Definir(cdsTransportador, {{"ModFrete", S, 20}, {"CNPJCPF", S, 18}, {"XNome", S, 60}, {"IE", S, 15},
                             {"XEnder", S, 60},   {"XMun", S, 60},    {"UF", S, 2}});
  Definir(cdsVeiculo, {{"PLACA", S, 8}, {"UF", S, 2}, {"RNTC", S, 20}});
  Definir(cdsVolumes, {{"QVol", F, 0}, {"Esp", S, 60}, {"Marca", S, 60}, {"NVol", S, 60}, {"PesoL", F, 0},
                       {"PesoB", F, 0}});
  Definir(cdsISSQN, {{"vSERV", F, 0}, {"vBC", F, 0}, {"vISS", F, 0}, {"vDescIncond", F, 0}, {"vISSRet", F, 0}});
  Definir(cdsFatura, {{"iForma", I, 0}, {"Pagamento", S, 20}, {"nFat", S, 60}, {"vOrig", F, 0}, {"vDesc", F, 0},
                      {"vLiq", F, 0}});
  // Both places share one structure because CarregaLocal fills either of them.
  for (TClientDataSet* t : {&cdsLocalRetirada, &cdsLocalEntrega})
    Definir(*t, {{"CNPJ", S, 18}, {"XNome", S, 60}, {"XLgr", S, 60}, {"Nro", S, 60}, {"XCpl", S, 60},
                 {"XBairro", S, 60}, {"CMun", S, 7}, {"XMun", S, 60}, {"UF", S, 2}, {"CEP", S, 9},
                 {"CPais", S, 4}, {"XPais", S, 60}, {"Fone", S, 17}, {"IE", S, 15}});
  Definir(cdsInformacoesAdicionais, {{"OBS", S, 6900}, {"LinhasOBS", I, 0}, {"MensagemSEFAZ", S, 200}});
  Definir(cdsPagamento, {{"tPag", S, 50}, {"vPag", F, 0}, {"vTroco", F, 0}, {"CNPJ", S, 50}, {"tBand", S, 50},
                         {"cAut", S, 20}});
}

TDUZaZIvFRClass::~TDUZaZIvFRClass() = default;

// Gives null when the owner has no component or one of another type. Callers that can do without
// it use this; the others use ComponenteExigido.
nfe_services::TDUZaZIv* TDUZaZIvFRClass::Componente() const {
  return dynamic_cast<nfe_services::TDUZaZIv*>(DANFEClassOwner.DUZaZIv());
}

// For steps that cannot go on without the component: looping over its documents, reading its
// events or voiding answer, and making the contingency key.
nfe_services::TDUZaZIv& TDUZaZIvFRClass::ComponenteExigido() const {
  nfe_services::TDUZaZIv* c = Componente();
  if (!c) throw EDUZaZIvDANFEFR("Propriedade DUZaZIv não assinalada.");
  return *c;
}

void TDUZaZIvFRClass::SetDataSetsToFrxReport() {
  // CarregarModelo calls this on every preparation, so the earlier registrations are cleared
  // before the tables are added again under the same names.
  frxReport.LimparConjuntos();
  const std::pair<const char*, TClientDataSet*> conjuntos[] = {
      {"Identificacao", &cdsIdentificacao},
      {"Emitente", &cdsEmitente},
      {"Destinatario", &cdsDestinatario},
      {"DadosProdutos", &cdsDadosProdutos},
      {"CalculoImposto", &cdsCalculoImposto},
      {"Transportador", &cdsTransportador},
      {"Veiculo", &cdsVeiculo},
      {"Volumes", &cdsVolumes},
      {"Eventos", &cdsEventos},
      {"ISSQN", &cdsISSQN},
      {"Fatura", &cdsFatura},
      {"LocalRetirada", &cdsLocalRetirada},
      {"LocalEntrega", &cdsLocalEntrega},
      {"InformacoesAdicionais", &cdsInformacoesAdicionais},
      {"Pagamento", &cdsPagamento},
      {"Parametros", &cdsParametros},
      {"Duplicatas", &cdsDuplicatas},
      {"Inutilizacao", &cdsInutilizacao},
  };
  for (const auto& [nome, ds] : conjuntos) frxReport.AdicionarConjunto(nome, *ds);
}

// Brings a town name down to plain capitals: ASCII letters, digits, blank, apostrophe and hyphen
// stay, and other ASCII characters are dropped. Accented Latin letters lose their accent, and the
// remaining non-ASCII characters become one blank each. "São João d'Oeste" gives "SAO JOAO
// D'OESTE".
std::string TDUZaZIvFRClass::TrataNomeMunicipio(std::string_view nome) {
  std::string r;
  for (std::size_t i = 0; i < nome.size();) {
    const auto c = static_cast<unsigned char>(nome[i]);
    if (c < 0x80) {
      ++i;
      if (std::isalpha(c))
        r += static_cast<char>(std::toupper(c));
      else if (std::isdigit(c) || c == ' ' || c == '\'' || c == '-')
        r += static_cast<char>(c);
      continue;
    }
    // One UTF-8 character; Latin-1 ones by their code.
    unsigned cp = 0;
    std::size_t n = 1;
    if ((c & 0xE0) == 0xC0 && i + 1 < nome.size()) {
      // Joins the five low bits of the first byte with the six of the second. For "ã", bytes C3
      // A3, this is C0 + 23 = E3, which falls in the range replaced by "A".
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(nome[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      // Longer sequences are only skipped: cp stays 0 and the character ends as a blank. The same
      // happens to a stray byte, which is taken as a length of one.
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
    }
    // A sequence cut off at the end of the text can take i past the size; the loop test then
    // simply ends the loop.
    i += n;
    const char* troca = " ";
    if ((cp >= 0xC0 && cp <= 0xC5) || (cp >= 0xE0 && cp <= 0xE5))
      troca = "A";
    else if (cp == 0xC7 || cp == 0xE7)
      troca = "C";
    else if ((cp >= 0xC8 && cp <= 0xCB) || (cp >= 0xE8 && cp <= 0xEB))
      troca = "E";
    else if ((cp >= 0xCC && cp <= 0xCF) || (cp >= 0xEC && cp <= 0xEF))
      troca = "I";
    else if (cp == 0xD1 || cp == 0xF1)
      troca = "N";
    else if ((cp >= 0xD2 && cp <= 0xD6) || (cp >= 0xF2 && cp <= 0xF6))
      troca = "O";
    else if ((cp >= 0xD9 && cp <= 0xDC) || (cp >= 0xF9 && cp <= 0xFC))
      troca = "U";
    else if (cp == 0xDD || cp == 0xFD || cp == 0xFF)
      troca = "Y";
    r += troca;
  }
  return r;
}

// ---- document, parties, items, totals ----------------------------------------------------------

void TDUZaZIvFRClass::CarregaParametros() {
  // Builds the single row of settings, watermark and key or protocol box. It also runs without a
  // document, for a voided range: the part that reads NFe is skipped and only the owner's settings
  // are written.
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  TClientDataSet& t = cdsParametros;
  Recriar(t);
  t.Append();
  // Starts these columns as empty text, since the branches below fill them only in some cases.
  for (const char* c : {"poscanhoto", "poscanhotolayout", "ResumoCanhoto", "Mensagem0", "Contingencia_ID"})
    Txt(t, c, "");
  Txt(t, "ConsultaAutenticidade",
      "Consulta de autenticidade no portal nacional da NF-e\r" + PortalNFe + "/portal ou no site da Sefaz autorizadora");
  t.FieldByName("ExibeICMSDesoneradoComoDesconto").SetAsBoolean(o.ExibeICMSDesoneradoComoDesconto);
  Txt(t, "poscanhoto", Numero(static_cast<int>(o.PosCanhoto)));
  Txt(t, "poscanhotolayout", Numero(static_cast<int>(o.PosCanhotoLayout)));
  // Collects the watermark. In test the "no fiscal value" text wins over everything else; in
  // production the order is cancelled, denied, not authorised, then the simplified layout's text.
  std::string mensagem0;
  if (NFe && !NFe->infNFe.ID.empty()) {
    const TNFe& n = *NFe;
    const int cStat = n.procNFe.cStat;
    const TdfTipoEmissao tpEmis = n.Ide.tpEmis;
    if (o.ExibeResumoCanhoto)
      Txt(t, "ResumoCanhoto",
          !o.TextoResumoCanhoto.empty() ? o.TextoResumoCanhoto
                                        : "Emissão: " + Data(n.Ide.dEmi) + "  Dest/Reme: " + n.Dest.xNome +
                                              "  Valor Total: " + Dinheiro(n.Total.ICMSTot.vNF));
    // Watermark.
    if (n.Ide.tpAmb == TdfTipoAmbiente::taHomologacao) {
      // In test, an emission type other than normal or offline adds the contingency line, and only
      // there does a cancelled status change the text. A normal document in test shows just the
      // "no fiscal value" line.
      if (tpEmis != TdfTipoEmissao::teNormal && tpEmis != TdfTipoEmissao::teOffLine)
        mensagem0 = Cancelado(cStat) ? "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA"
                                     : "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
      else
        mensagem0 = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
    } else if (tpEmis == TdfTipoEmissao::teNormal || tpEmis == TdfTipoEmissao::teSCAN ||
               tpEmis == TdfTipoEmissao::teDPEC || tpEmis == TdfTipoEmissao::teOffLine) {
      // The owner's Cancelada flag is enough by itself, whereas a cancelled status counts only
      // when the document also has a protocol number.
      if (o.Cancelada || (!n.procNFe.nProt.empty() && Cancelado(cStat)))
        mensagem0 = "NFe Cancelada";
      else if (Denegado(cStat))
        mensagem0 = "NFe denegada pelo Fisco";
      else if (o.Protocolo.empty() && n.procNFe.nProt.empty())
        mensagem0 = "NFe sem Autorização de Uso da SEFAZ";
      else if (n.Ide.tpImp == frame::TdfTipoImpressao::tiSimplificado)
        mensagem0 = "EMISSÃO NORMAL";
    }
    // Key and protocol box.
    switch (tpEmis) {
      case TdfTipoEmissao::teContingencia:
      case TdfTipoEmissao::teFSDA: {
        // The contingency key is made by the component, so printing such a document without one
        // linked throws. The key replaces the protocol in the box, and the portal text set above
        // is blanked again.
        const std::string chave = ComponenteExigido().GerarChaveContingencia(n);
        Txt(t, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        Txt(t, "Contingencia_ID", chave);
        Txt(t, "Contingencia_Descricao", "DADOS DA NF-E");
        Txt(t, "Contingencia_Valor", frame::FormatarChaveAcesso(chave));
        Txt(t, "ConsultaAutenticidade", "");
        break;
      }
      case TdfTipoEmissao::teDPEC:
        if (!n.procNFe.nProt.empty()) {
          Txt(t, "Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
          Txt(t, "Contingencia_Valor", ProtocoloData(n.procNFe.nProt, o.Recebimento(n)));
        } else {
          // Without an authorisation protocol the owner's Protocolo is shown as the registration
          // number; if that is empty too, the value column is not written.
          Txt(t, "Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
          if (!o.Protocolo.empty()) Txt(t, "Contingencia_Valor", o.Protocolo);
        }
        break;
      case TdfTipoEmissao::teOffLine:
        // The box title is not written for offline emission; only the value, the protocol and its
        // date are.
        Txt(t, "Contingencia_Valor", ProtocoloData(n.procNFe.nProt, o.Recebimento(n)));
        Txt(t, "nProt", n.procNFe.nProt);
        t.FieldByName("dhRecbto").SetAsDateTime(o.Recebimento(n));
        break;
      default: {
        Txt(t, "ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        Txt(t, "Contingencia_ID", "");
        Txt(t, "Contingencia_Descricao", o.Cancelada || cStat == 101 || cStat == 151 || cStat == 155
                                             ? "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"
                                         : Denegado(cStat) ? "PROTOCOLO DE DENEGAÇÃO DE USO"
                                                           : "PROTOCOLO DE AUTORIZAÇÃO DE USO");
        // A Protocolo set on the owner takes precedence over the one stored in the document. It
        // may be a bare number or a number, a hyphen and a date-time.
        if (o.Protocolo.empty()) {
          if (n.procNFe.nProt.empty()) {
            Txt(t, "Contingencia_Valor", "NFe sem Autorização de Uso da SEFAZ");
          } else {
            Txt(t, "Contingencia_Valor", ProtocoloData(n.procNFe.nProt, o.Recebimento(n)));
            Txt(t, "nProt", n.procNFe.nProt);
            t.FieldByName("dhRecbto").SetAsDateTime(o.Recebimento(n));
          }
        } else {
          Txt(t, "Contingencia_Valor", o.Protocolo);
          // The text is split at the first hyphen: "123 - " followed by a date and time gives
          // nProt "123", and the rest is parsed for dhRecbto.
          const auto traco = o.Protocolo.find('-');
          if (traco != std::string::npos) {
            Txt(t, "nProt", rtl::Trim(o.Protocolo.substr(0, traco)));
            rtl::TFormatSettings fs;
            // Day before month, whatever the default settings say.
            fs.ShortDateFormat = "dd/mm/yyyy";
            rtl::TDateTime dh = 0;
            // Text that does not parse is stored as 0, the value used here for "no date", so a
            // half-read result cannot slip through.
            if (!rtl::TryStrToDateTime(rtl::Trim(o.Protocolo.substr(traco + 1)), dh, fs)) dh = 0;
            t.FieldByName("dhRecbto").SetAsDateTime(dh);
          } else {
            Txt(t, "nProt", rtl::Trim(o.Protocolo));
            t.FieldByName("dhRecbto").SetAsDateTime(0);
          }
        }
      }
    }
    Int(t, "QtdeItens", n.Det.Count());
  }
  // The break puts the owner's MarcaDaguaMSG on a line of its own. It is added only when there is
  // a text before it, so a lone MarcaDaguaMSG has no empty line above.
  if (!mensagem0.empty()) mensagem0 += "\n\r";
  Txt(t, "Mensagem0", mensagem0 + o.MarcaDaguaMSG);
  Txt(t, "LogoExpandido", o.ExpandeLogoMarca() ? "1" : "0");
  Txt(t, "Sistema", o.Sistema().empty() ? std::string("Lumivendo-e") : o.Sistema());
  Txt(t, "Usuario", o.Usuario().empty() ? std::string() : " - " + o.Usuario());
  Txt(t, "Fax", o.Fax().empty() ? std::string() : " - FAX " + o.Fax());
  Txt(t, "Site", o.Site());
  Txt(t, "Email", o.Email());
  Txt(t, "Desconto", o.ImprimeDescPorPercentual ? "%" : "VALOR");
  Txt(t, "TotalLiquido", o.ImprimeTotalLiquido ? "LÍQUIDO" : "TOTAL");
  Int(t, "LinhasPorPagina", 0);
  Txt(t, "ExpandirDadosAdicionaisAuto", o.ExpandirDadosAdicionaisAuto ? "S" : "N");
  Txt(t, "sDisplayFormat", ",0.%.*d");
  Int(t, "iFormato", static_cast<int>(o.CasasDecimais().Formato()));
  Int(t, "Casas_qCom", o.CasasDecimais().qCom());
  Int(t, "Casas_vUnCom", o.CasasDecimais().vUnCom());
  Txt(t, "Mask_qCom", o.CasasDecimais().MaskqCom());
  Txt(t, "Mask_vUnCom", o.CasasDecimais().MaskvUnCom());
  Int(t, "ImprimeDescAcrescItem", static_cast<int>(o.ImprimeDescAcrescItem));
  if (!o.Logo().empty()) {
    Txt(t, "Imagem", o.Logo());
    std::string bytes;
    std::error_code ec;
    // Logo may be a file path or the picture's bytes. When it is not a regular file, or the file
    // cannot be read, the setting itself is stored as the picture. The error_code form keeps
    // is_regular_file from throwing on a value that is no path.
    if (!std::filesystem::is_regular_file(o.Logo(), ec) || !rtl::LoadFileBytes(o.Logo(), bytes)) bytes = o.Logo();
    t.FieldByName("LogoCarregado").SetAsString(bytes);
  }
  t.Post();
}

// Needs NFe set. It has to run before CarregaDestinatario, which reads the Mod_ column written
// here.
void TDUZaZIvFRClass::CarregaIdentificacao() {
  const TNFe& n = *NFe;
  const auto& ide = n.Ide;
  TClientDataSet& t = cdsIdentificacao;
  Recriar(t);
  t.Append();
  Txt(t, "Id", frame::ApenasDigitos(n.infNFe.ID));
  Num(t, "Versao", n.infNFe.Versao());
  Txt(t, "Chave", ChaveEmGrupos(n.infNFe.ID));
  Txt(t, "cUF", Numero(ide.cUF));
  Txt(t, "cNF", Numero(ide.cNF));
  Txt(t, "NatOp", ide.natOp);
  Txt(t, "IndPag", frame::IndicadorPagamentoToStr(ide.indPag));
  Txt(t, "Mod_", Numero(ide.modelo));
  Txt(t, "Serie", Numero(ide.serie));
  Txt(t, "NNF", frame::FormatarNumeroDocumento(Numero(ide.nNF)));
  Txt(t, "DEmi", Data(ide.dEmi));
  // A zero date means no exit date and prints as blank instead of as the calendar's starting day.
  Txt(t, "DSaiEnt", ide.dSaiEnt == 0 ? std::string() : Data(ide.dSaiEnt));
  Txt(t, "TpNF", frame::TipoNFeToStr(ide.tpNF));
  Txt(t, "CMunFG", Numero(ide.cMunFG));
  Txt(t, "TpImp", frame::TipoImpressaoToStr(ide.tpImp));
  Txt(t, "TpEmis", frame::TipoEmissaoToStr(ide.tpEmis));
  Txt(t, "CDV", Numero(ide.cDV));
  Txt(t, "TpAmb", frame::TipoAmbienteToStr(ide.tpAmb));
  Txt(t, "FinNFe", nfe::FinalidadeNFeToStr(ide.finNFe));
  Txt(t, "ProcEmi", frame::ProcessoEmissaoToStr(ide.procEmi));
  Txt(t, "VerProc", ide.verProc);
  std::string horaSaida;
  // Layout 2.0 has the exit time in its own field; other versions carry it as the fraction of
  // dSaiEnt, so x.75 means 18:00. A fraction of exactly zero counts as no time given, so midnight
  // prints blank. The version is a double, hence the tolerance.
  if (std::abs(n.infNFe.Versao() - 2.0) < 1e-9) {
    if (ide.hSaiEnt != 0) horaSaida = Hora(ide.hSaiEnt);
  } else if (ide.dSaiEnt - std::floor(ide.dSaiEnt) != 0) {
    horaSaida = Hora(ide.dSaiEnt);
  }
  Txt(t, "HoraSaida", horaSaida);
  if (ide.modelo == 65) {
    // Overwrites the date-only value written above, because the consumer receipt shows the time of
    // issue as well.
    Txt(t, "DEmi", DataHora(ide.dEmi));
    std::string msg;
    if (ide.tpEmis != TdfTipoEmissao::teNormal && n.procNFe.nProt.empty())
      msg = std::string("EMITIDA EM CONTINGÊNCIA") + kCRLF + "Pendente de autorização";
    if (ide.tpAmb == TdfTipoAmbiente::taHomologacao)
      msg += std::string(kCRLF) + kCRLF + "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    if (msg.empty()) msg = "ÁREA DE MENSAGEM FISCAL";
    // When only the test message applies, msg starts with two line breaks left for a contingency
    // text; Trim removes them. With both messages the breaks stay between them.
    Txt(t, "MensagemFiscal", rtl::Trim(msg));
    // The component is passed as a pointer that may be null here.
    Txt(t, "URL", URLConsultaNFCe(n, Componente()));
  } else {
    Txt(t, "MensagemFiscal", "");
    Txt(t, "URL", "");
  }
  t.Post();
}

void TDUZaZIvFRClass::CarregaEmitente() {
  const TNFe& n = *NFe;
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  const auto& e = n.Emit.EnderEmit;
  TClientDataSet& t = cdsEmitente;
  Recriar(t);
  t.Append();
  Txt(t, "CNPJ", rtl::FormataCNPJouCPF(n.Emit.CNPJCPF));
  Txt(t, "XNome", o.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant));
  Txt(t, "XFant", n.Emit.xFant);
  Endereco(t, e, true);
  Txt(t, "IE", n.Emit.IE);
  Txt(t, "IM", n.Emit.IM);
  Txt(t, "IEST", n.Emit.IEST);
  Txt(t, "CRT", frame::CRTToStr(n.Emit.CRT));
  // Heading for the tax-situation column of the items: emitters with CRT 1 use CSOSN codes, the
  // others CST.
  Txt(t, "DESCR_CST", rtl::Trim(t.FieldByName("CRT").AsString()) == "1" ? "CSOSN" : "CST");
  // The address block is composed from the columns just written, not from the document, so it
  // repeats their masks, cuts and accent-free town name. Endereco therefore has to run first.
  auto campo = [&](const char* c) { return rtl::Trim(t.FieldByName(c).AsString()); };
  std::string end = campo("XLgr") + ", " + campo("Nro");
  if (!campo("XCpl").empty()) end += ", " + campo("XCpl");
  end += " - " + campo("XBairro") + " - " + campo("XMun") + " - " + campo("UF") + " - CEP: " + campo("CEP") + "\r" +
         " Fone: " + campo("Fone");
  if (!rtl::Trim(o.Fax()).empty()) end += " - FAX: " + rtl::FormataFone(rtl::Trim(o.Fax()));
  if (!rtl::Trim(o.Site()).empty()) end += "\r" + rtl::Trim(o.Site());
  if (!rtl::Trim(o.Email()).empty()) end += "\r" + rtl::Trim(o.Email());
  Txt(t, "DADOS_ENDERECO", end);
  t.Post();
}

// Fills the recipient's row and, for model 65, the ready-made consumer text. It takes the model
// from cdsIdentificacao, so that table must already hold the same document.
void TDUZaZIvFRClass::CarregaDestinatario() {
  const TNFe& n = *NFe;
  const auto& d = n.Dest;
  const auto& e = d.EnderDest;
  TClientDataSet& t = cdsDestinatario;
  Recriar(t);
  t.Append();
  Txt(t, "CNPJCPF", !d.idEstrangeiro.empty() ? d.idEstrangeiro : rtl::FormataCNPJouCPF(d.CNPJCPF));
  Txt(t, "XNome", d.xNome);
  Endereco(t, e, true);
  Txt(t, "IE", d.IE);
  if (cdsIdentificacao.Active() && !cdsIdentificacao.IsEmpty() && cdsIdentificacao.FieldByName("Mod_").AsString() == "65") {
    auto campo = [&](const char* c) { return rtl::Trim(t.FieldByName(c).AsString()); };
    std::string c;
    // A foreign identity goes before CNPJ or CPF. Otherwise an empty number means an unidentified
    // consumer, and the length of the raw, unmasked number tells a CPF (11) from a CNPJ.
    if (!d.idEstrangeiro.empty())
      c = "ESTRANGEIRO: " + campo("CNPJCPF") + " " + campo("XNome");
    else if (campo("CNPJCPF").empty())
      c = "CONSUMIDOR NÃO IDENTIFICADO";
    else
      c = std::string(d.CNPJCPF.size() == 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") + campo("CNPJCPF") + " " +
          campo("XNome");
    // Each address line is added only when its leading column has content, so a sale without an
    // address leaves no stray commas or dashes.
    if (!campo("XLgr").empty()) c += "\r" + campo("XLgr") + ", " + campo("Nro");
    if (!campo("XCpl").empty()) c += "\r" + campo("XCpl");
    if (!campo("XMun").empty()) c += "\r" + campo("XBairro") + " - " + campo("XMun") + "/" + campo("UF");
    Txt(t, "Consumidor", c);
  }
  t.Post();
}

void TDUZaZIvFRClass::CarregaDadosProdutos() {
  if (!cdsParametros.Active()) CarregaParametros();
  const TNFe& n = *NFe;
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  TClientDataSet& t = cdsDadosProdutos;
  Recriar(t);
  for (int i = 0; i < n.Det.Count(); ++i) {
    const auto& det = *n.Det.Items(i);
    const auto& p = det.Prod;
    const auto& icms = det.Imposto.ICMS;
    t.Append();
    Txt(t, "ChaveNFe", n.infNFe.ID);
    Txt(t, "CProd", o.ManterCodigo(p.cEAN, p.cProd));
    Txt(t, "cEAN", p.cEAN);
    // A ";" in the product name stands for a line break in print.
    Txt(t, "XProd", Substituir(p.xProd, ";", "\r"));
    Txt(t, "infAdProd", o.ManterinfAdProd(n, i));
    Txt(t, "NCM", p.NCM);
    Txt(t, "EXTIPI", p.EXTIPI);
    Txt(t, "genero", "");
    Txt(t, "CFOP", p.CFOP);
    Txt(t, "UCom", p.uCom);
    Num(t, "QCom", p.qCom);
    Num(t, "VUnCom", p.vUnCom);
    Txt(t, "VProd", o.ManterVprod(p.vProd.ToDouble(), p.vDesc.ToDouble()));
    Txt(t, "cEANTrib", p.cEANTrib);
    Txt(t, "UTrib", p.uTrib);
    Num(t, "QTrib", p.qTrib);
    Num(t, "vUnTrib", p.vUnTrib);
    Txt(t, "vFrete", Dinheiro(p.vFrete));
    Txt(t, "vOutro", Dinheiro(p.vOutro));
    Txt(t, "vSeg", Dinheiro(p.vSeg));
    Txt(t, "vDesc", Dinheiro(o.ManterVDesc(p.vDesc, p.vUnCom, p.qCom.ToDouble())));
    Txt(t, "ORIGEM", frame::OrigemMercadoriaToStr(icms.orig));
    Txt(t, "CST", o.ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST));
    Txt(t, "vBC", Dinheiro(icms.vBC));
    Txt(t, "pICMS", Dinheiro(icms.pICMS));
    Txt(t, "vICMS", Dinheiro(icms.vICMS));
    Txt(t, "vIPI", Dinheiro(det.Imposto.IPI.vIPI));
    Txt(t, "pIPI", Dinheiro(det.Imposto.IPI.pIPI));
    Txt(t, "vIPIDevol", Dinheiro(det.vIPIDevol));
    Txt(t, "VTotTrib", o.ManterdvTotTrib(det.Imposto.vTotTrib.ToDouble()));
    Txt(t, "vISSQN", Dinheiro(det.Imposto.ISSQN.vISSQN));
    Txt(t, "vBcISSQN", Dinheiro(det.Imposto.ISSQN.vBC));
    Txt(t, "vBcST", Dinheiro(icms.vBCST));
    Txt(t, "pMVAST", Dinheiro(icms.pMVAST));
    Txt(t, "pICMSST", Dinheiro(icms.pICMSST));
    Txt(t, "vICMSST", Dinheiro(icms.vICMSST));
    Txt(t, "DescricaoProduto", o.ManterXProd(n, i));
    const bool tributavel = o.ImprimeValor == frame::TImprimirUnidQtdeValor::iuTributavel;
    // Both units are printed only when they differ. With "CX" and "UN" the cells hold two values;
    // with "UN" and "UN" the test fails and the last branch prints the commercial values once.
    const bool ambos = o.ImprimeValor == frame::TImprimirUnidQtdeValor::iuComercialETributavel && p.uCom != p.uTrib;
    if (ambos) {
      Txt(t, "Unidade", o.ManterUnidades(p.uCom, p.uTrib));
      Txt(t, "Quantidade", o.ManterQuantidades(p.qCom.ToDouble(), p.qTrib.ToDouble()));
      Txt(t, "ValorUnitario", o.ManterValoresUnitarios(p.vUnCom, p.vUnTrib));
    } else if (tributavel) {
      Txt(t, "Unidade", p.uTrib);
      Txt(t, "Quantidade", o.FormatarQuantidade(p.qTrib.ToDouble(), true));
      Txt(t, "ValorUnitario", o.FormatarValorUnitario(p.vUnTrib));
    } else {
      Txt(t, "Unidade", p.uCom);
      Txt(t, "Quantidade", o.FormatarQuantidade(p.qCom.ToDouble(), true));
      Txt(t, "ValorUnitario", o.FormatarValorUnitario(p.vUnCom));
    }
    // The owner's discount comes back as a double and is turned into Currency, so the sums below
    // are done in fixed-point money.
    const Currency vDesc = Currency::FromDouble(o.ManterVDesc(p.vDesc, p.vUnCom, p.qCom.ToDouble()));
    const Currency acrescimos = p.vOutro + p.vFrete + p.vSeg;
    // Example: product 100, discount 10, relieved ICMS 5 and freight 8. With the option on,
    // discounts show 15.00 and the net value is 100 - 10 - 5 + 8 = 93.00; with it off they are
    // 10.00 and 98.00.
    if (o.ExibeICMSDesoneradoComoDesconto) {
      Txt(t, "ValorDescontos", Dinheiro(vDesc + icms.vICMSDeson));
      Txt(t, "ValorLiquido", Dinheiro(p.vProd - vDesc - icms.vICMSDeson + acrescimos));
    } else {
      Txt(t, "ValorDescontos", Dinheiro(vDesc));
      Txt(t, "ValorLiquido", Dinheiro(p.vProd - vDesc + acrescimos));
    }
    Txt(t, "ValorAcrescimos", Dinheiro(acrescimos));
    t.Post();
  }
}

void TDUZaZIvFRClass::CarregaCalculoImposto() {
  const TNFe& n = *NFe;
  const auto& tot = n.Total.ICMSTot;
  TClientDataSet& t = cdsCalculoImposto;
  Recriar(t);
  t.Append();
  Num(t, "VBC", tot.vBC);
  Num(t, "VICMS", tot.vICMS);
  Num(t, "VBCST", tot.vBCST);
  Num(t, "VST", tot.vST);
  Num(t, "VProd", tot.vProd);
  Num(t, "VFrete", tot.vFrete);
  Num(t, "VSeg", tot.vSeg);
  Num(t, "VDesc", tot.vDesc);
  Num(t, "vICMSDeson", tot.vICMSDeson);
  Num(t, "VII", tot.vII);
  Num(t, "VIPI", tot.vIPI);
  Num(t, "VPIS", tot.vPIS);
  Num(t, "VCOFINS", tot.vCOFINS);
  Num(t, "VOutro", tot.vOutro);
  Num(t, "VNF", tot.vNF);
  Num(t, "VTotTrib", tot.vTotTrib);
  Num(t, "VFCP", tot.vFCP);
  Num(t, "VFCPST", tot.vFCPST);
  Num(t, "VFCPSTRet", tot.vFCPSTRet);
  Num(t, "VIPIDevol", tot.vIPIDevol);
  Num(t, "ValorApagar", tot.vNF);
  Num(t, "VTribPerc",
      DANFEClassOwner.ManterVTribPerc(tot.vTotTrib.ToDouble(), tot.vProd.ToDouble(), tot.vNF.ToDouble()));
  // Without a configured source the column stays unset, so no empty "(Fonte: )" is stored.
  if (!DANFEClassOwner.FonteTributos.empty()) Txt(t, "VTribFonte", "(Fonte: " + DANFEClassOwner.FonteTributos + ")");
  Num(t, "vTroco", n.pag.vTroco);
  // The amount handed over is rebuilt from the invoice value and the change: 95.00 with 5.00
  // change gives 100.00.
  Num(t, "vTotPago", n.pag.vTroco + tot.vNF);
  t.Post();
}

// ---- billing, payments, transport, places, notes -----------------------------------------------

void TDUZaZIvFRClass::CarregaTransportador() {
  const TNFe& n = *NFe;
  const auto& tr = n.Transp.Transporta;
  TClientDataSet& t = cdsTransportador;
  Recriar(t);
  t.Append();
  bool ok = false;
  // The wording of the freight mode depends on the layout version, so the numeric version is
  // converted first.
  const nfe::TdfVersaoDF versao = nfe::DblToVersaoDF(ok, n.infNFe.Versao());
  Txt(t, "ModFrete", nfe::ModalidadeFreteToDescricao(n.Transp.modFrete, versao));
  Txt(t, "CNPJCPF", rtl::FormataCNPJouCPF(tr.CNPJCPF));
  Txt(t, "XNome", tr.xNome);
  Txt(t, "IE", tr.IE);
  Txt(t, "XEnder", tr.xEnder);
  Txt(t, "XMun", TrataNomeMunicipio(tr.xMun));
  Txt(t, "UF", tr.UF);
  t.Post();
}

// Adds one row even when the document names no vehicle, so the table is never empty after loading.
void TDUZaZIvFRClass::CarregaVeiculo() {
  const auto& v = NFe->Transp.veicTransp;
  TClientDataSet& t = cdsVeiculo;
  Recriar(t);
  t.Append();
  Txt(t, "PLACA", v.placa);
  Txt(t, "UF", v.UF);
  Txt(t, "RNTC", v.RNTC);
  t.Post();
}

// One row for each group of volumes; a document without any leaves the table empty, unlike the
// vehicle and carrier tables.
void TDUZaZIvFRClass::CarregaVolumes() {
  TClientDataSet& t = cdsVolumes;
  Recriar(t);
  for (int i = 0; i < NFe->Transp.Vol.Count(); ++i) {
    const auto& v = *NFe->Transp.Vol.Items(i);
    t.Append();
    Num(t, "QVol", static_cast<double>(v.qVol));
    Txt(t, "Esp", v.esp);
    Txt(t, "Marca", v.marca);
    Txt(t, "NVol", v.nVol);
    Num(t, "PesoL", v.pesoL);
    Num(t, "PesoB", v.pesoB);
    t.Post();
  }
}

void TDUZaZIvFRClass::CarregaDuplicatas() {
  const TNFe& n = *NFe;
  TClientDataSet& t = cdsDuplicatas;
  Recriar(t);
  // For a cash sale in layouts up to 3.10, with the invoice box shown, the instalments are left
  // out and CarregaFatura writes "PAGAMENTO À VISTA" instead. The small tolerance lets a stored
  // 3.10 pass the comparison.
  if (DANFEClassOwner.ExibeCampoFatura && n.Ide.indPag == frame::TdfIndicadorPagamento::ipVista &&
      n.infNFe.Versao() <= 3.10 + 1e-9)
    return;
  for (int i = 0; i < n.Cobr.Dup.Count(); ++i) {
    const auto& d = *n.Cobr.Dup.Items(i);
    t.Append();
    Txt(t, "NDup", d.nDup);
    Txt(t, "DVenc", Data(d.dVenc));
    Num(t, "VDup", d.vDup);
    Txt(t, "ChaveNFe", n.infNFe.ID);
    t.Post();
  }
}

void TDUZaZIvFRClass::CarregaISSQN() {
  const auto& s = NFe->Total.ISSQNtot;
  TClientDataSet& t = cdsISSQN;
  Recriar(t);
  t.Append();
  Num(t, "vSERV", s.vServ);
  Num(t, "vBC", s.vBC);
  Num(t, "vISS", s.vISS);
  Num(t, "vDescIncond", s.vDescIncond);
  Num(t, "vISSRet", s.vISSRet);
  t.Post();
}

namespace {

void CarregaLocal(TClientDataSet& t, const nfe::TLocal& l) {
  Recriar(t);
  // A place without a street counts as not given and leaves the table empty. The country code is
  // not written for a place, although the column exists.
  if (l.xLgr.empty()) return;
  t.Append();
  Txt(t, "CNPJ", rtl::FormataCNPJouCPF(l.CNPJCPF));
  Txt(t, "XNome", l.xNome);
  Endereco(t, l, false);
  Txt(t, "IE", l.IE);
  t.Post();
}

}  // namespace

void TDUZaZIvFRClass::CarregaLocalRetirada() { CarregaLocal(cdsLocalRetirada, NFe->Retirada); }
void TDUZaZIvFRClass::CarregaLocalEntrega() { CarregaLocal(cdsLocalEntrega, NFe->Entrega); }

// Writes at most one row, with the payment title and, when there is a number, the invoice amounts.
// The table stays empty when the owner has switched the box off.
void TDUZaZIvFRClass::CarregaFatura() {
  const TNFe& n = *NFe;
  TClientDataSet& t = cdsFatura;
  Recriar(t);
  if (!DANFEClassOwner.ExibeCampoFatura) return;
  using frame::TdfIndicadorPagamento;
  const bool v4 = n.infNFe.Versao() >= 4.0 - 1e-9;
  t.Append();
  Int(t, "iForma", static_cast<int>(n.Ide.indPag));
  // From layout 4.0 the title is fixed and the payment indicator of the header is not consulted
  // for it.
  if (v4)
    Txt(t, "Pagamento", "DADOS DA FATURA");
  else if (n.Ide.indPag == TdfIndicadorPagamento::ipVista)
    Txt(t, "Pagamento", "PAGAMENTO À VISTA");
  else if (n.Ide.indPag == TdfIndicadorPagamento::ipPrazo)
    Txt(t, "Pagamento", "PAGAMENTO A PRAZO");
  else if (n.Ide.indPag == TdfIndicadorPagamento::ipOutras)
    Txt(t, "Pagamento", "OUTROS");
  const auto& fat = n.Cobr.Fat;
  if (!fat.nFat.empty()) {
    Txt(t, "nFat", fat.nFat);
    Num(t, "vOrig", fat.vOrig);
    Num(t, "vDesc", fat.vDesc);
    Num(t, "vLiq", fat.vLiq);
  }
  // Without an invoice number, the row is worth keeping only for its cash or term title, so in
  // layout 4.0 or for "OUTROS" it is discarded. The row was opened before this is known, hence
  // Cancel rather than an early return.
  if (fat.nFat.empty() && (v4 || n.Ide.indPag == TdfIndicadorPagamento::ipOutras))
    t.Cancel();
  else
    t.Post();
}

void TDUZaZIvFRClass::CarregaPagamento() {
  const TNFe& n = *NFe;
  TClientDataSet& t = cdsPagamento;
  Recriar(t);
  // The payment table is filled only when the owner asks for the payments as a box; for the other
  // choices it stays empty.
  if (DANFEClassOwner.ExibeCampoDePagamento != nfe::TdfInformacoesDePagamento::eipQuadro) return;
  for (int i = 0; i < n.pag.Count(); ++i) {
    const auto& p = *n.pag.Items(i);
    t.Append();
    Txt(t, "tPag", frame::FormaPagamentoToDescricao(p.tPag, p.xPag));
    Num(t, "vPag", p.vPag);
    Txt(t, "CNPJ", CNPJ14(p.CNPJ));
    Txt(t, "tBand", frame::BandeiraCartaoToDescricao(p.tBand));
    Txt(t, "cAut", p.cAut);
    t.Post();
  }
  // Change is added as a last row among the payments, so a sum over vPag would count it too.
  if (n.pag.vTroco > Currency()) {
    t.Append();
    Txt(t, "tPag", "Troco R$");
    Num(t, "vPag", n.pag.vTroco);
    t.Post();
  }
}

void TDUZaZIvFRClass::CarregaInformacoesAdicionais() {
  const TNFe& n = *NFe;
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  TClientDataSet& t = cdsInformacoesAdicionais;
  Recriar(t);
  t.Append();
  // The order of these calls is the order on paper. Nothing is inserted between the pieces, so a
  // break between two of them has to come from a ";" in the pieces themselves.
  const std::string texto = o.ManterDocreferenciados(n) + o.ManterPagamentos(n) + o.ManterInfAdFisco(n) +
                            o.ManterObsFisco(n) + o.ManterProcreferenciado(n) + o.ManterInfContr(n) +
                            o.ManterInfCompl(n) + o.ManterContingencia(n);
  if (!rtl::Trim(texto).empty()) {
    std::string obs;
    // Each part ends with a line break, the last one included: "a;b" becomes two lines, each
    // closed by CR and LF. The column then cuts the whole at 6900 characters.
    for (const std::string& parte : PartesPontoEVirgula(texto)) obs += parte + kCRLF;
    Txt(t, "OBS", obs);
    // A flag for "there are notes", not a number of lines.
    Int(t, "LinhasOBS", 1);
  } else {
    Txt(t, "OBS", "");
    Int(t, "LinhasOBS", 0);
  }
  Txt(t, "MensagemSEFAZ", n.procNFe.xMsg);
  t.Post();
}

// Loads the document in NFe into its tables. The order matters: CarregaDestinatario reads the
// model from the row that CarregaIdentificacao writes. PrepareReport calls this once per document,
// and each loader empties its table first.
void TDUZaZIvFRClass::CarregaDadosNFe() {
  CarregaParametros();
  CarregaIdentificacao();
  CarregaEmitente();
  CarregaDestinatario();
  CarregaDadosProdutos();
  CarregaCalculoImposto();
  CarregaTransportador();
  CarregaVeiculo();
  CarregaVolumes();
  CarregaDuplicatas();
  CarregaISSQN();
  CarregaLocalRetirada();
  CarregaLocalEntrega();
  CarregaFatura();
  CarregaPagamento();
  CarregaInformacoesAdicionais();
}

// ---- events and voided ranges ------------------------------------------------------------------

void TDUZaZIvFRClass::CarregaDadosEventos() {
  // Defines the table again on each call, so it exists, empty, even when no event is set.
  // Otherwise it adds one row for each event of the set, joining what was sent (InfEvento) with
  // what was answered (RetInfEvento).
  TClientDataSet& t = cdsEventos;
  Definir(t, {{"DescricaoTipoEvento", S, 150}, {"Modelo", S, 2}, {"Serie", S, 3}, {"Numero", S, 9},
              {"MesAno", S, 5}, {"Barras", S, 44}, {"ChaveAcesso", S, 60}, {"cOrgao", I, 0},
              {"tpAmb", S, 100}, {"dhEvento", D, 0}, {"TipoEvento", S, 6}, {"DescEvento", S, 100},
              {"nSeqEvento", I, 0}, {"versaoEvento", S, 10}, {"cStat", I, 0}, {"xMotivo", S, 100},
              {"nProt", S, 20}, {"dhRegEvento", D, 0}, {"xJust", L, 0}, {"xCondUso", L, 0}, {"xCorrecao", L, 0}});
  if (!Evento) return;
  nfe_services::TDUZaZIv* c = Componente();
  const std::string quebra = c ? c->Configuracoes().WebServices().QuebradeLinha() : std::string();
  for (int i = 0; i < Evento->Evento.Count(); ++i) {
    const auto& ev = *Evento->Evento.Items(i);
    const auto& inf = ev.InfEvento;
    const auto& ret = ev.RetInfEvento;
    const std::string& k = inf.chNFe;
    // Reads a piece of the access key by its zero-based position. A key too short for the piece
    // gives an empty text, where a plain substr could throw.
    auto parte = [&](std::size_t de, std::size_t n) { return de < k.size() ? k.substr(de, n) : std::string(); };
    t.Append();
    Txt(t, "DescricaoTipoEvento", nfe_services::TInfEvento::DescricaoTipoEvento(inf.tpEvento));
    Txt(t, "Modelo", parte(20, 2));
    Txt(t, "Serie", parte(22, 3));
    Txt(t, "Numero", parte(25, 9));
    // The key stores year and month as AAMM from position 2, so taking position 4 first prints
    // month/year.
    Txt(t, "MesAno", parte(4, 2) + "/" + parte(2, 2));
    Txt(t, "Barras", k);
    Txt(t, "ChaveAcesso", frame::FormatarChaveAcesso(k));
    Int(t, "cOrgao", inf.cOrgao());
    Txt(t, "tpAmb", TpAmbTexto(inf.tpAmb));
    t.FieldByName("dhEvento").SetAsDateTime(inf.dhEvento);
    Txt(t, "TipoEvento", inf.TipoEvento());
    Txt(t, "DescEvento", inf.DescEvento());
    Int(t, "nSeqEvento", inf.nSeqEvento);
    Txt(t, "versaoEvento", inf.versaoEvento);
    Int(t, "cStat", ret.cStat);
    Txt(t, "xMotivo", ret.xMotivo);
    Txt(t, "nProt", ret.nProt);
    t.FieldByName("dhRegEvento").SetAsDateTime(ret.dhRegEvento);
    // A correction letter fills the conditions of use and the correction text; the other event
    // types fill the justification. The columns that do not apply stay unset.
    if (inf.tpEvento == frame::TdfTpEvento::teCCe) {
      // Breaks the fixed legal wording into lines: before its item "I" and after each ";".
      std::string cond = Substituir(inf.detEvento.xCondUso(), "com: I", "com:\r I");
      t.FieldByName("xCondUso").SetAsString(Substituir(cond, ";", ";\r"));
      // The configured line-break marker in the correction text is turned into a real break. With
      // no component linked the marker is empty and the text stays as it was.
      t.FieldByName("xCorrecao").SetAsString(Substituir(inf.detEvento.xCorrecao, quebra, "\r"));
    } else {
      t.FieldByName("xJust").SetAsString(inf.detEvento.xJust);
    }
    t.Post();
  }
}

// Loads the settings row and then a single row with the answer to a voiding request.
// PrepareReportInutilizacao clears NFe beforehand, so that the settings row does not take its
// watermark and protocol from an earlier document.
void TDUZaZIvFRClass::CarregaDadosInutilizacao() {
  CarregaParametros();
  TClientDataSet& t = cdsInutilizacao;
  Definir(t, {{"ID", S, 44}, {"CNPJ", S, 20}, {"nProt", S, 20}, {"Modelo", I, 0}, {"Serie", I, 0}, {"Ano", I, 0},
              {"nNFIni", I, 0}, {"nNFFin", I, 0}, {"xJust", S, 50}, {"versao", S, 20}, {"TpAmb", S, 32},
              {"verAplic", S, 20}, {"cStat", I, 0}, {"xMotivo", S, 50}, {"cUF", S, 2}, {"dhRecbto", D, 0}});
  if (!Inutilizacao) return;
  const auto& r = *Inutilizacao;
  t.Append();
  Txt(t, "ID", frame::ApenasDigitos(r.Id));
  Txt(t, "CNPJ", CNPJ14(r.CNPJ));
  Txt(t, "nProt", r.nProt);
  Int(t, "Modelo", r.Modelo);
  Int(t, "Serie", r.Serie);
  Int(t, "Ano", r.ano);
  Int(t, "nNFIni", r.nNFIni);
  Int(t, "nNFFin", r.nNFFin);
  Txt(t, "xJust", r.xJust);
  Txt(t, "versao", r.versao);
  Txt(t, "TpAmb", TpAmbTexto(r.tpAmb));
  Txt(t, "verAplic", r.verAplic);
  Int(t, "cStat", r.cStat);
  Txt(t, "xMotivo", r.xMotivo);
  Txt(t, "cUF", frame::CodigoUFToSigla(r.cUF));
  t.FieldByName("dhRecbto").SetAsDateTime(r.dhRecbto);
  t.Post();
}

// ---- preparing, showing, printing, exporting ---------------------------------------------------

void TDUZaZIvFRClass::CarregarModelo(const std::string& modelo, const std::string& palavra, const std::string& de) {
  SetDataSetsToFrxReport();
  const std::string aparado = rtl::Trim(modelo);
  if (aparado.empty()) throw EDUZaZIvDANFEFR("Caminho do arquivo de impressão " + de + palavra + " não assinalado.");
  // The test uses the trimmed setting, but a model given as text is loaded exactly as received.
  if (!TerminaEmFR3(aparado)) {
    frxReport.CarregarTexto(modelo);
    return;
  }
  if (!frxReport.CarregarArquivo(rtl::MapWindowsPath(aparado)))
    throw EDUZaZIvDANFEFR("Caminho do arquivo de impressão " + de + palavra + " \"" + modelo + "\" inválido.");
}

void TDUZaZIvFRClass::OpcoesImpressao() {
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  if (!o.NomeDocumento().empty()) frxReport.FileName = o.NomeDocumento();
}

void TDUZaZIvFRClass::AplicarMargens() {
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  for (report::TPagina& p : frxReport.Paginas())
    report::AlterarMargens(p, o.MargemEsquerda(), o.MargemSuperior(), o.MargemDireita(), o.MargemInferior());
}

// Prepares the given document or, with null, those of the component one after the other in a
// single report. Afterwards NFe still points at the last one, which is not owned and must stay
// alive until printing or exporting ends. The result is that of the last document, and false when
// the component has none.
bool TDUZaZIvFRClass::PrepareReport(const TNFe* ANFE) {
  CarregarModelo(FastFile, "DANFE", "do ");
  OpcoesImpressao();
  bool result = false;
  if (ANFE) {
    NFe = ANFE;
    CarregaDadosNFe();
    result = frxReport.Preparar(true);
  } else {
    nfe_services::TDUZaZIv& c = ComponenteExigido();
    for (int i = 0; i < c.QuantidadeNFe(); ++i) {
      NFe = &c.NFe(i);
      CarregaDadosNFe();
      // Only the first document starts a new report; the later ones are added to its pages. NFe
      // and the tables must already hold this document, since AntesDeImprimir reads them while the
      // pages are made.
      result = frxReport.Preparar(i == 0);
    }
  }
  if (NFe) AplicarMargens();
  return result;
}

// Prepares the component's events, together with an NF-e when there is one: the one given, else
// the component's first. Events can be printed without any document, but the component is required
// and an empty event set throws.
bool TDUZaZIvFRClass::PrepareReportEvento(const TNFe* ANFE) {
  CarregarModelo(FastFileEvento, "EVENTO", "do ");
  OpcoesImpressao();
  nfe_services::TDUZaZIv& c = ComponenteExigido();
  if (c.EventoNFe().Evento.Count() == 0) throw EDUZaZIvDANFEFR("Evento não foi assinalado.");
  Evento = &c.EventoNFe();
  CarregaDadosEventos();
  NFe = ANFE ? ANFE : c.QuantidadeNFe() > 0 ? &c.NFe(0) : nullptr;
  if (NFe) {
    // The inner quotes make the value a string in the report's expressions. It is set only when a
    // document was found.
    frxReport.DefinirVariavel("PossuiNFe", "'S'");
    CarregaDadosNFe();
  }
  const bool result = frxReport.Preparar(true);
  AplicarMargens();
  return result;
}

bool TDUZaZIvFRClass::PrepareReportInutilizacao() {
  CarregarModelo(FastFileInutilizacao, "INUTILIZAÇÃO", "de ");
  OpcoesImpressao();
  nfe_services::TDUZaZIv& c = ComponenteExigido();
  const nfe_services::TRetInutNFe& ret = c.InutNFe().RetInutNFe;
  // An answer with no id, no protocol and status 0 is taken as never received.
  if (ret.Id.empty() && ret.nProt.empty() && ret.cStat == 0) throw EDUZaZIvDANFEFR("INUTILIZAÇÃO não foi assinalada.");
  Inutilizacao = &ret;
  // Drops a document left from an earlier job: CarregaParametros then skips its document part, and
  // AntesDeImprimir returns at once.
  NFe = nullptr;
  CarregaDadosInutilizacao();
  const bool result = frxReport.Preparar(true);
  AplicarMargens();
  return result;
}

// Returns null when no model is configured, where PrepareReport would throw. The report returned
// belongs to this object, and the next preparation replaces its content.
report::TModeloRelatorio* TDUZaZIvFRClass::GetPreparedReport() {
  return !rtl::Trim(FastFile).empty() && PrepareReport(nullptr) ? &frxReport : nullptr;
}

report::TModeloRelatorio* TDUZaZIvFRClass::GetPreparedReportEvento() {
  return !rtl::Trim(FastFileEvento).empty() && PrepareReportEvento(nullptr) ? &frxReport : nullptr;
}

report::TModeloRelatorio* TDUZaZIvFRClass::GetPreparedReportInutilizacao() {
  return !rtl::Trim(FastFileInutilizacao).empty() && PrepareReportInutilizacao() ? &frxReport : nullptr;
}

// Runs before a control is printed and adjusts the model to the current document. Controls are
// looked up by name, and a model that lacks one is simply left as it is.
void TDUZaZIvFRClass::AntesDeImprimir(report::TControle& obj) {
  if (!NFe) return;
  const TNFe& n = *NFe;
  const bool temImagem = cdsParametros.Active() && !cdsParametros.IsEmpty() &&
                         !cdsParametros.FieldByName("Imagem").AsString().empty();
  // Shows or hides a header band according to whether a logo is set. ImgLogo follows it, but only
  // in a model that has the named band.
  auto cabecalho = [&](const char* nome) {
    report::TControle* c = frxReport.Procurar(nome);
    if (!c) return;
    c->Visible = temImagem;
    if (report::TControle* logo = frxReport.Procurar("ImgLogo")) logo->Visible = c->Visible;
  };
  if (n.Ide.modelo == 55) {
    if (n.Ide.tpImp == frame::TdfTipoImpressao::tiSimplificado) cabecalho("PageHeader1");
    return;
  }
  if (n.Ide.modelo != 65) return;
  cabecalho("ReportTitle1");
  // Compares the first nine characters only, so ImgQrCode1 or ImgQrCode2 match as well. The code
  // is drawn at this moment, from the document being prepared, so each receipt in a joint report
  // gets its own.
  if (obj.Nome().compare(0, 9, "ImgQrCode") == 0) {
    if (auto* img = dynamic_cast<report::TImagem*>(&obj)) img->Picture = report::FiguraQRCode(QRCodeNFCe(n, Componente()));
  }
  if (report::TControle* c = frxReport.Procurar("Memo25"))
    c->Visible = cdsParametros.Active() && !cdsParametros.IsEmpty() &&
                 !cdsParametros.FieldByName("Contingencia_Valor").AsString().empty();
  if (report::TControle* c = frxReport.Procurar("ValorTributos"))
    c->Visible = cdsCalculoImposto.Active() && !cdsCalculoImposto.IsEmpty() &&
                 cdsCalculoImposto.FieldByName("VTotTrib").AsFloat() > 0;
  const bool contingencia = n.Ide.tpEmis != TdfTipoEmissao::teNormal;
  for (const char* nome : {"ChildContingenciaCabecalho", "ChildContingenciaIdentificacao"})
    if (report::TControle* c = frxReport.Procurar(nome)) c->Visible = contingencia;
}

// Sends the prepared report to the preview or straight to the printer, following the owner's
// settings. With the preview on, this method does not print; it hands the print options over to
// the preview.
void TDUZaZIvFRClass::Mostrar() {
  const TDUZaZIvDANFEFR& o = DANFEClassOwner;
  report::TOpcoesImpressao imp;
  imp.Impressora.Nome = o.Impressora();
  // Zero or negative settings count as one, here and for the pages per sheet below.
  imp.Impressora.Copias = std::max(1, o.NumCopias());
  imp.MostrarDialogo = o.MostraSetup();
  switch (PrintMode) {
    case TfrxPrintMode::pmDefault: imp.Folhas = report::TModoFolhas::mfPagina; break;
    case TfrxPrintMode::pmSplit: imp.Folhas = report::TModoFolhas::mfDividir; break;
    case TfrxPrintMode::pmJoin: imp.Folhas = report::TModoFolhas::mfJuntar; break;
    case TfrxPrintMode::pmScale: imp.Folhas = report::TModoFolhas::mfEscala; break;
  }
  imp.PaginasPorFolha = std::max(1, PrintOnSheet);
  if (o.MostraPreview()) {
    report::TOpcoesVisualizacao v;
    v.Impressao = imp;
    switch (ZoomModePadrao) {
      case TfrxZoomMode::zmDefault: v.Zoom = report::TZoomVisualizacao::zvPercentual; break;
      case TfrxZoomMode::zmWholePage: v.Zoom = report::TZoomVisualizacao::zvPaginaInteira; break;
      case TfrxZoomMode::zmPageWidth: v.Zoom = report::TZoomVisualizacao::zvLarguraPagina; break;
      case TfrxZoomMode::zmManyPages: v.Zoom = report::TZoomVisualizacao::zvVariasPaginas; break;
    }
    // The preview's title-bar buttons follow BorderIcon: without the maximise one it opens at its size.
    v.Maximizada = BorderIcon.count(TBorderIcon::biMaximize) > 0;
    frxReport.Visualizar(v);
    return;
  }
  frxReport.Imprimir(imp);
}

// Writes the prepared pages to a PDF. The file takes the owner's document name or, when that is
// blank, the digits of id plus the suffix: "NFe123" with "-nfe.pdf" gives "123-nfe.pdf".
void TDUZaZIvFRClass::ExportarPDF(const std::string& titulo, const std::string& id, const std::string& sufixo) {
  TDUZaZIvDANFEFR& o = DANFEClassOwner;
  frxPDFExport.Author = frxPDFExport.Creator = frxPDFExport.Producer = o.Sistema();
  frxPDFExport.Title = frxPDFExport.Subject = frxPDFExport.Keywords = titulo;
  std::string nome = rtl::Trim(o.NomeDocumento());
  if (nome.empty()) nome = frame::ApenasDigitos(id) + sufixo;
  frxPDFExport.FileName = ArquivoRelatorio(nome, o.PathPDF());
  frxReport.Titulo = titulo;
  frxReport.Exportar(frxPDFExport);
  // Done last, so the owner learns the path only after the export has returned without an
  // exception.
  o.DefinirArquivoPDF(frxPDFExport.FileName);
}

void TDUZaZIvFRClass::ImprimirDANFE(const TNFe* ANFe) {
  if (PrepareReport(ANFe)) Mostrar();
}

// There is no separate summary layout here; the result depends on the model in FastFile.
void TDUZaZIvFRClass::ImprimirDANFEResumido(const TNFe* ANFe) { ImprimirDANFE(ANFe); }

void TDUZaZIvFRClass::ImprimirDANFEPDF(const TNFe* ANFe) {
  if (!PrepareReport(ANFe)) {
    // Clears the path of an earlier export, so that a caller does not take the old file for the
    // result of this call.
    frxPDFExport.FileName.clear();
    DANFEClassOwner.DefinirArquivoPDF("");
    return;
  }
  // With several documents in one report, NFe is the last one, so the file is named after it
  // unless the owner sets a name.
  ExportarPDF("Nota Fiscal Eletrônica", NFe->infNFe.ID, "-nfe.pdf");
}

void TDUZaZIvFRClass::ImprimirEVENTO(const TNFe*) {
  if (PrepareReportEvento(nullptr)) Mostrar();
}

void TDUZaZIvFRClass::ImprimirEVENTOPDF(const TNFe* ANFe) {
  if (!PrepareReportEvento(ANFe)) {
    frxPDFExport.FileName.clear();
    DANFEClassOwner.DefinirArquivoPDF("");
    return;
  }
  // The first event exists at this point, because PrepareReportEvento throws on an empty set. Its
  // id names the file even when the set holds more events.
  ExportarPDF("Eventos Nota Fiscal Eletrônica", Evento->Evento.Items(0)->InfEvento.id, "-procEventoNFe.pdf");
}

void TDUZaZIvFRClass::ImprimirINUTILIZACAO(const TNFe*) {
  if (PrepareReportInutilizacao()) Mostrar();
}

// Takes no document: its data come from the component's voiding answer, whose Id also gives the
// default file name.
void TDUZaZIvFRClass::ImprimirINUTILIZACAOPDF(const TNFe*) {
  if (!PrepareReportInutilizacao()) {
    frxPDFExport.FileName.clear();
    DANFEClassOwner.DefinirArquivoPDF("");
    return;
  }
  ExportarPDF("Inutilização de Numeração", Inutilizacao->Id, "-procInutNFe.pdf");
}

}  // namespace edoc::print
