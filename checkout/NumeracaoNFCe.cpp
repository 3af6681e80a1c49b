/*
 * Voids ranges of document numbers at the tax authority and reads or restarts the database
 * generator behind a store's NFC-e numbers. Each public operation asks for the supervisor's
 * release first, then for its input, and only then does its work. NumerosNFCe holds the one SELECT
 * that turns the stored text numbers into integers: NFCeEmitidaNaFaixa uses it to refuse a range
 * or restart that would meet an issued document, MarcaInutilizadas to find the sales whose numbers
 * were voided. A voiding or a restart shares its transaction with its audit line. Loja and
 * Liberador depend on the current row of datasets shared through dma.
 */
#include "checkout/NumeracaoNFCe.h"

#include <memory>
#include <stdexcept>

#include "checkout/PosVenda.h"
#include "edoc/nfe-services/NFeEventosWebServices.h"
#include "edoc/nfe-services/NFeWebServices.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "sale/ApoioVenda.h"

namespace checkout {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

constexpr const char* kTituloInutilizacao = "Inutilização ";
constexpr const char* kTituloDefine = "Setar Sequenciador da NFCe";
// The last number an NFC-e can have (nine digits).
constexpr long long kUltimoNumeroNFCe = 999999999;

// The NFC-e sale rows of store :LOJA numbered :PRIMEIRO to :ULTIMO, with the number N and the series S
// as integers (a series left empty is 1); the columns asked of them.
std::string NumerosNFCe(const std::string& colunas) {
  // The SIMILAR TO tests guard the CASTs: a number that is not 1 to 12 digits becomes NULL, which
  // BETWEEN never matches, so that row drops out instead of raising. "000123" becomes 123; a
  // series that is not 1 to 3 digits counts as 1. The text ends inside the outer WHERE, so callers
  // add further conditions with AND and can use N and S.
  return "SELECT " + colunas +
         " FROM (SELECT IIF(TRIM(SDA_NUMERONF) SIMILAR TO '[0-9]{1,12}', CAST(TRIM(SDA_NUMERONF) AS BIGINT), NULL) N, "
         "IIF(TRIM(SDA_SERIE) SIMILAR TO '[0-9]{1,3}', CAST(TRIM(SDA_SERIE) AS INTEGER), 1) S, SIT_CODIGO, CSD_CODIGO, "
         "SDA_NUMERO FROM SAIDAS_APOIO WHERE LOJ_CODIGO = :LOJA AND SDA_ESPECIE = '9') "
         "WHERE N BETWEEN :PRIMEIRO AND :ULTIMO";
}

// A box of the numbering (information).
void Caixa(const std::string& texto) { uf::MostraMensagem(texto, 2); }

// The operator line and the status bar.
void Informa(const std::string& texto) {
  sale::Mensagem(texto);
  sale::Tela().EscreveRodape(texto);
}

// An input box; false when abandoned.
bool Pede(const std::string& titulo, const std::string& prompt, std::string& valor) {
  return platform::vcl::InputQuery(titulo, prompt, valor);
}

// The store of the local stores with that code, or nullptr.
data::TClientDataSet* Loja(int codigo) {
  // Moves the cursor of the shared dataset: the pointer returned is dma->cdsLoja itself, so its
  // fields must be read before anything locates another store. The caller does not own it.
  data::TClientDataSet& loja = dma->cdsLoja;
  if (!loja.Active()) loja.Open();
  return loja.Locate("LOJ_CODIGO", data::Variant(int64_t{codigo})) ? &loja : nullptr;
}

// Reads whichever row cdsUsua stands on at the moment of the call; nothing may move that dataset
// between the release and the audit line.
int Liberador() { return dma->cdsUsua.FieldByName("USU_CODIGO").AsInteger(); }

bool LiberaInutilizacao() { return LiberaSupervisor("Autorização p/ Inutilização", "Autorização p/ Inutilização"); }
bool LiberaSequenciador() {
  return LiberaSupervisor("Autorização p/ Sequenciador NFCe", "Autorização p/ Sequenciador NFCe");
}

// The pending sales cancelled holding a number of the range voided: their numbers are void now.
void MarcaInutilizadas(int loja, int serie, int primeiro, int ultimo) {
  // Runs inside the caller's transaction and does not commit. The UPDATE has no store filter of
  // its own: store, NFC-e species, range and series all come through the SDA_NUMERO list.
  // Requiring CSD_CODIGO = 0 leaves rows that already carry another code as they are.
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  q.SetSQL("UPDATE SAIDAS_APOIO SET CSD_CODIGO = 5 WHERE SIT_CODIGO = 3 AND CSD_CODIGO = 0 AND SDA_NUMERO IN (" +
           NumerosNFCe("SDA_NUMERO") + " AND S = :SERIE)");
  q.ParamByName("LOJA").SetAsInteger(loja);
  q.ParamByName("PRIMEIRO").SetAsInteger(primeiro);
  q.ParamByName("ULTIMO").SetAsInteger(ultimo);
  q.ParamByName("SERIE").SetAsInteger(serie);
  q.ExecSQL();
}

}  // namespace

std::string GeradorNFCe(int loja) {
  if (loja < 0) throw std::invalid_argument("Código de loja inválido: " + std::to_string(loja));
  return "GEN_NUMERONFCE" + std::to_string(loja);
}

long long NFCeEmitidaNaFaixa(int loja, int serie, long long primeiro, long long ultimo) {
  data::TSQLQuery q(foundation::dmCon->sqlCon);
  // ORDER BY N puts the lowest issued number on the first row, the one returned. The SERIE
  // parameter exists in the text only when a series was given, so it is bound under the same
  // condition below.
  q.SetSQL(NumerosNFCe("N") + " AND (SIT_CODIGO = 2 OR CSD_CODIGO IN (2, 4))" +
           (serie != 0 ? " AND S = :SERIE" : "") + " ORDER BY N");
  q.ParamByName("LOJA").SetAsInteger(loja);
  q.ParamByName("PRIMEIRO").SetAsInteger(primeiro);
  q.ParamByName("ULTIMO").SetAsInteger(ultimo);
  if (serie != 0) q.ParamByName("SERIE").SetAsInteger(serie);
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldByName("N").AsLargeInt();
}

void InutilizaNFCe() {
  if (!LiberaInutilizacao()) return;
  // The login's store is only the suggested value; the operator may type another, and every later
  // step uses the typed code.
  std::string texto = dma->cdsLogin.FieldByName("LOJ_CODIGO").AsString();
  if (!Pede("Informe o Código da Loja ", "Loja", texto)) return;
  const int codigo = rtl::StrToInt(rtl::Trim(texto));
  data::TClientDataSet* loja = Loja(codigo);
  if (loja == nullptr) {
    Caixa("LOJA não cadastrada");
    return;
  }
  // Copied now, while the shared store dataset is still on the right row.
  const std::string cnpj = loja->FieldByName("LOJ_CNPJ").AsString();

  // Each number converted as it is typed: a text that is no whole number goes no further.
  auto numero = [](const std::string& prompt, std::string preset, int& valor) {
    if (!Pede(kTituloInutilizacao, prompt, preset)) return false;
    valor = rtl::StrToInt(rtl::Trim(preset));
    return true;
  };
  int ano = 0, modelo = 0, serie = 0, primeiro = 0, ultimo = 0;
  // The || chain stops at the first box abandoned, so later questions are not asked and nothing
  // has been sent or written yet.
  if (!numero("Ano (exemplo: 2017) ", std::to_string(rtl::YearOf(uf::dDataServidor)), ano) ||
      !numero("Modelo (exemplo: 65) ", "65", modelo) || !numero("Serie (exemplo: 1)", "1", serie) ||
      !numero("Número Inicial", "", primeiro) || !numero("Número Final", "", ultimo))
    return;
  std::string justificativa;
  if (!Pede(kTituloInutilizacao, "Justificativa (Informe no mínimo 15 letras )", justificativa)) return;
  // Trimmed before the length test, so that blanks at the ends do not count towards the 15
  // characters.
  justificativa = rtl::Trim(justificativa);
  if (rtl::Length(justificativa) < 15) {
    Informa("Informe na justificativa no mínino 15 letras");
    return;
  }
  if (primeiro > ultimo) {
    Informa("Número Inicial maior que o Número Final");
    return;
  }
  // Only model 65 is checked, because the query behind it sees only sale rows of species '9';
  // MarcaInutilizadas is skipped for other models for the same reason.
  if (modelo == 65) {
    if (const long long emitida = NFCeEmitidaNaFaixa(codigo, serie, primeiro, ultimo)) {
      Informa("A NFCe " + std::to_string(emitida) + " desta faixa foi emitida: faixa não inutilizada");
      return;
    }
  }

  edoc::nfe_services::TWebServices& ws = sale::Tela().DUZaZIv1->WebServices();
  // The point of no return: a refusal raises here, so the rows and the audit line below are
  // reached only once the range is voided.
  ws.Inutiliza(cnpj, justificativa, ano, modelo, serie, primeiro, ultimo);
  const edoc::nfe_services::TNFeInutilizacao& inut = ws.Inutilizacao();
  sale::Mensagem(inut.Msg());
  sale::Tela().EscreveRodape(inut.RetWS());

  // Voided at the authority: the sales that held those numbers and the audit line.
  try {
    // The database can no longer undo the voiding, so a failure here is shown to the operator
    // instead of raised. The marks and the audit line are committed together or not at all. The
    // quantity logged counts both ends, 10 to 12 giving 3, and is computed in double so that a
    // wide range cannot overflow an int.
    std::unique_ptr<data::TTransaction> t = foundation::dmCon->sqlCon.StartTransaction();
    if (modelo == 65) MarcaInutilizadas(codigo, serie, primeiro, ultimo);
    dma->GerarLogs(Liberador(), primeiro,
                   "INU-NFCE LOJA " + std::to_string(codigo) + " ANO " + std::to_string(ano) + " MOD " +
                       std::to_string(modelo) + " SERIE " + std::to_string(serie) + ": " + std::to_string(primeiro) +
                       " A " + std::to_string(ultimo),
                   static_cast<double>(ultimo) - primeiro + 1, 0, inut.Protocolo(), dma->Usu_CodigoI,
                   kLogInutilizacaoNFCe);
    t->Commit();
  } catch (const std::exception& e) {
    const std::string falha = "Faixa inutilizada na SEFAZ, mas não registrada no banco: " + std::string(e.what());
    sale::Mensagem(falha);
    uf::MostraMensagem(falha, 1);
  }
}

void ListaSequenciaNFCe() {
  if (!LiberaSequenciador()) return;
  std::string texto;
  if (!Pede("Listar Sequenciador NFCe", "Informe o código da loja:", texto)) return;
  // Also covers the conversion of the typed code: "abc" fails in StrToInt and "-3" in GeradorNFCe,
  // and both end in the error box.
  try {
    const std::string gerador = GeradorNFCe(rtl::StrToInt(rtl::Trim(texto)));
    // An increment of 0 reads the generator without using up a number.
    Caixa("Número do Sequenciador: " + std::to_string(foundation::dmCon->sqlCon.GenId(gerador, 0)));
  } catch (const std::exception& e) {
    Caixa("Problemas ao tentar lista o número do sequenciador. " + std::string(e.what()));
  }
}

void DefineSequenciaNFCe() {
  if (!LiberaSequenciador()) return;
  std::string texto;
  if (!Pede(kTituloDefine, "Informe o código da loja:", texto)) return;
  const int loja = rtl::StrToInt(rtl::Trim(texto));
  // Tested here so that a negative code gets the same message as an unknown store, before
  // GeradorNFCe could raise for it.
  if (loja < 0 || Loja(loja) == nullptr) {
    Caixa("LOJA não cadastrada");
    return;
  }
  texto.clear();
  if (!Pede(kTituloDefine, "Informe o número do novo sequenciador:", texto)) return;
  // Declared outside the try so that the handler can roll it back; it is still null when the
  // conversion or the check fails before the transaction starts.
  std::unique_ptr<data::TTransaction> t;
  try {
    const int64_t valor = rtl::StrToInt64(rtl::Trim(texto));
    if (valor < 0) throw std::invalid_argument("Número inválido: " + std::to_string(valor));
    // The engine's next value after RESTART WITH n is n + 1; the numbers from there on must be free,
    // or the numbering runs into an issued NFC-e.
    if (const long long emitida = NFCeEmitidaNaFaixa(loja, 0, valor + 1, kUltimoNumeroNFCe)) {
      Caixa("A NFCe " + std::to_string(emitida) + " da loja " + std::to_string(loja) +
            " já foi emitida: sequenciador não alterado");
      return;
    }
    t = foundation::dmCon->sqlCon.StartTransaction();
    // Neither a sequence name nor its restart value can be a bound parameter, so the statement is
    // put together as text, from integers only.
    foundation::dmCon->sqlCon.ExecuteDirect("ALTER SEQUENCE " + GeradorNFCe(loja) + " RESTART WITH " +
                                            std::to_string(valor));
    dma->GerarLogs(Liberador(), loja,
                   "SEQ-NFCE LOJA " + std::to_string(loja) + " REINICIADO EM " + std::to_string(valor), 1, 0,
                   GeradorNFCe(loja), dma->Usu_CodigoI, kLogSequenciaNFCe);
    t->Commit();
    Caixa("Sequenciador atualizado com sucesso");
  } catch (const std::exception&) {
    if (t) t->Rollback();
    Caixa("ATENÇÃO: transações não efetivadas no banco de dados");
  }
}

}  // namespace checkout
