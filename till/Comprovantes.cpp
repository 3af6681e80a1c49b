// The till's receipts on the receipt printer.
#include "till/Comprovantes.h"

#include <exception>
#include <string>
#include <vector>

#include "foundation/Tdma.h"
#include "foundation/Tdmp.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/StrUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"
#include "till/ApoioCaixa.h"
#include "till/core/Tdmr.h"

namespace till {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;

namespace {

// The receipts are laid out for 48 columns; D is the ruled line and B the blank one.
const std::string D(48, '-');
const std::string B(48, ' ');

std::string Valor(Currency v) { return rtl::FormataRealBR(v, "###,##0.00"); }
// Text from the data, safe among the printer's tags.
std::string Dado(const std::string& texto) { return platform::devices::TVUDaPosPrinter::EscaparTags(texto); }

// Lines of a receipt, each ending in a line feed.
class TTexto {
 public:
  // Each << makes a whole line, so pieces of the same line must be joined with + first, which
  // binds tighter.
  TTexto& operator<<(const std::string& linha) {
    texto_ += linha + "\n";
    return *this;
  }
  // Adds no line feed of its own, as the lines of the other text already end in one.
  TTexto& operator+=(const TTexto& outro) {
    texto_ += outro.texto_;
    return *this;
  }
  TTexto& Brancos(int n) {
    for (int i = 0; i < n; ++i) *this << B;
    return *this;
  }
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

// A till row as the receipts read it from any of the till's datasets (a column the dataset does not
// have reads as empty).
struct TMovimento {
  int numero = 0, usuario = 0, loja = 0, cliente = 0, forma = 0;
  std::string apelido, historico, data, hora;
  Currency valor, troco, recebido, devedorAtual;
};

// One reader serves cdsCaix, cdsPesqCaix and qrLoteCaix, whose columns differ. FindField gives
// null for an absent column where FieldByName would raise, so such a column becomes 0 or an empty
// text.
TMovimento LeMovimento(data::TDataSet& d) {
  auto campo = [&d](const char* nome) { return d.FindField(nome); };
  auto inteiro = [&](const char* nome) { return campo(nome) != nullptr ? campo(nome)->AsInteger() : 0; };
  auto texto = [&](const char* nome) { return campo(nome) != nullptr ? campo(nome)->AsString() : std::string(); };
  auto dinheiro = [&](const char* nome) { return campo(nome) != nullptr ? campo(nome)->AsCurrency() : Currency(0); };
  auto quando = [&](const char* nome, const char* formato) {
    data::TField* f = campo(nome);
    // A null date or time prints as nothing instead of being formatted as day zero.
    return f == nullptr || f->IsNull() ? std::string() : FormataData(formato, f->AsDateTime());
  };
  TMovimento m;
  m.numero = inteiro("CXA_NUMERO");
  m.usuario = inteiro("USU_CODIGO");
  m.loja = inteiro("LOJ_CODIGO");
  m.cliente = inteiro("CLI_CODIGO");
  m.forma = inteiro("FPG_CODIGO");
  m.apelido = texto("USU_APELIDO");
  m.historico = texto("CXA_HISTORICO");
  m.data = quando("CXA_DATA", "dd/mm/yyyy");
  m.hora = quando("CXA_HORA", "hh:nn:ss");
  m.valor = dinheiro("CXA_VALORPAGO");
  m.troco = dinheiro("CXA_VLRTROCO");
  m.recebido = dinheiro("CXA_VLRRECEBIDO");
  m.devedorAtual = dinheiro("CXA_VLRDEVEDORATUAL");
  return m;
}

std::string LinhaLoja(int loja) {
  std::string fantasia;
  till::core::ProcuraLista(dma->cdsLoja, "LOJ_CODIGO", data::Variant(int64_t{loja}), "LOJ_FANTASIA", &fantasia);
  return "Loja: " + std::to_string(loja) + " - " + Dado(fantasia);
}

// Puts cdsLogin back on the logged user's row; a closed login dataset is left closed.
void PoeLoginNoUsuario() {
  if (dma->cdsLogin.Active()) dma->cdsLogin.Locate("USU_CODIGO", data::Variant(int64_t{dma->Usu_CodigoI}));
}

// Profile 103 "S": the terminal sells only.
bool SomenteVenda(const std::string& mensagem) {
  // True means stop: the operator has been told and the entry cleared, so the caller only has to
  // return.
  if (dma->loj_perfil103 != "S") return false;
  sale::Tela().Mensagens(mensagem, sale::kNovaOperacao);
  sale::Tela().LimpaEntrada();
  return true;
}

std::string Titulo(const std::string& tipo) {
  // Any kind but "SA" takes the supply title. Both texts are padded to 48 characters, which keeps
  // them centred between the ruled lines.
  return tipo == "SA" ? "   Comprovante de Retirada do Caixa (SANGRIA)   "
                      : " Comprovante de Retirada do Caixa (SUPRIMENTO)  ";
}

// Prints each copy as its own job ending in a full cut. A printer error is told and the operator may
// print again; false when the operator gave up (the copies left are not printed).
bool ImprimeCopias(const std::vector<std::string>& copias) {
  for (const std::string& copia : copias) {
    // Repeats only the copy that failed; those before it are already on paper and are not printed
    // again.
    for (;;) {
      try {
        // Inside the try, so an error while configuring the printer also leads to the question,
        // and each new attempt configures it again.
        sale::Tela().ConfiguraImpressora(9);
        sale::Tela().VUDaPosPrinter1->Imprimir(copia + "</corte_total>");
        break;
      } catch (const std::exception& e) {
        std::string erro = "Falha na impressão: " + std::string(e.what());
        sale::Tela().Mensagens(erro, "Tecle <enter> p/continuar.");
        // Only the answer 6 prints again; any other gives up this copy and those after it.
        if (uf::MostraDialogo(erro + ". Imprimir novamente ?", 3, 3, 0) != 6) {
          sale::Tela().Mensagens("Impressão não concluída.", sale::kNovaOperacao);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

void ImprimeComprovanteSangria(const std::string& tipo, const std::string& modo) {
  if (SomenteVenda("PDV configurado somente para venda")) return;
  std::vector<std::string> copias;
  // Mode "I" reads the row from the till's own dataset cdsCaix; any other mode reads the current
  // row of the search tab.
  if (modo == "I") {
    TMovimento m = LeMovimento(till::core::dmr->cdsCaix);
    std::string apelido;
    // The row's user is named from the user list; when the code is not there, the logged user's
    // code and nickname are printed instead.
    std::string usuario =
        till::core::ProcuraLista(dma->cdsUsua, "USU_CODIGO", data::Variant(int64_t{m.usuario}), "USU_APELIDO", &apelido)
            ? uf::InteiroComZeros(m.usuario, 3) + " - " + apelido
            : uf::InteiroComZeros(dma->Usu_CodigoI, 3) + " - " + dma->cdsLogin.FieldByName("USU_APELIDO").AsString();
    sale::Tela().Mensagens("Imprimindo comprovante.", sale::kNovaOperacao);
    TTexto via;
    via << D << Titulo(tipo) << D << LinhaLoja(m.loja) << D << "Número...: " + std::to_string(m.numero)
        << "Data/Hora: " + m.data + "/" + m.hora << "Usuário: " + Dado(usuario) << D << "Ref. " + Dado(m.historico)
        << "a Importância supra de " + Valor(m.valor) << D << B << "         Assinatura_____________________________";
    TTexto texto = via;
    // Brancos returns the text itself, so the second copy is appended after three blank lines.
    // Both copies go as one job with a single cut at the end.
    texto.Brancos(3) += via;
    texto.Brancos(9);
    copias.push_back(texto.Texto());
  } else {
    TMovimento m = LeMovimento(foundation::dmp->cdsPesqCaix);
    sale::Tela().Mensagens("Re-Imprimindo comprovante.", sale::kNovaOperacao);
    // The re-print has one copy and says so, with today's date on its own line; the date and time
    // of the movement still come from the row. Here every kind but "SU" is titled as a withdrawal.
    TTexto texto;
    texto << D << Titulo(tipo == "SU" ? "SU" : "SA") << D << "Re-Impressão - Data/Hora: " + FormataData("dd/mm/yyyy", Hoje())
          << D << LinhaLoja(m.loja) << D << "Número: " + std::to_string(m.numero)
          << "Data/Hora: " + m.data + "/" + m.hora
          << "Usuário: " + std::to_string(m.usuario) + " - " + Dado(m.apelido) << D << "Ref. " + Dado(m.historico)
          << "a Importância supra de " + Valor(m.valor) << D << B << "         ASSINATURA_____________________________";
    texto.Brancos(6);
    copias.push_back(texto.Texto());
  }
  if (ImprimeCopias(copias))
    sale::Tela().Mensagens(modo == "I" ? "Impressão Concluída." : "Reimpressão Concluída.", sale::kNovaOperacao);
  // Runs whether or not the copies were printed.
  PoeLoginNoUsuario();
}

void ImprimeComprovanteRecebimento(const std::string& modo) {
  PoeLoginNoUsuario();
  // Any mode but "I" is a re-print, which changes where the batch comes from, the extra heading
  // and the number of copies.
  bool reimpressao = modo != "I";
  int lote = uf::iRetorno;
  if (reimpressao) {
    data::TClientDataSet& pesquisa = foundation::dmp->cdsPesqCaix;
    data::TField* campo = pesquisa.Active() ? pesquisa.FindField("CXA_LOTE") : nullptr;
    // A closed search, no row, or a row without a batch all give 0, which ends below in "Nenhum
    // registro a ser listado.".
    lote = campo != nullptr && !pesquisa.IsEmpty() && !campo->IsNull() ? campo->AsInteger() : 0;
  }
  data::TSQLQuery& q = sale::dmv->qrLoteCaix;
  q.Close();
  q.ParamByName("CXA_LOTE").SetAsInteger(lote);
  q.Open();
  std::vector<TMovimento> linhas;
  // The rows are copied out so that the query can be closed before anything is printed.
  for (q.First(); !q.Eof(); q.Next()) linhas.push_back(LeMovimento(q));
  q.Close();
  // The batch is tested as well as the rows, so rows that happened to carry batch 0 would not be
  // printed as a receipt.
  if (lote <= 0 || linhas.empty()) {
    sale::Tela().Mensagens("Nenhum registro a ser listado.", sale::kNovaOperacao);
    return;
  }
  sale::Tela().Mensagens("Imprimindo Comprovante de Recebimento.", sale::kNovaOperacao);
  // The batch has a row for each payment, and the heading, customer, debt and change come from the
  // first. Only the total adds them all: rows of 50,00 and 30,00 print as two lines and a total of
  // 80,00.
  const TMovimento& m = linhas.front();
  Currency total;
  for (const TMovimento& l : linhas) total += l.valor;
  TTexto texto;
  texto << D << "          Comprovante de Recebimento            " << D;
  if (reimpressao) texto << "Re-Impressão - Data/Hora: " + FormataData("dd/mm/yyyy", Hoje()) << D;
  texto << LinhaLoja(m.loja) << D << "Número: " + std::to_string(m.numero) << "Data/Hora: " + m.data + "/" + m.hora
        << "Usuário: " + std::to_string(m.usuario) + "-" + Dado(m.apelido) << D
        << "Recebemos de (" + std::to_string(m.cliente) + ")" << Dado(m.historico);
  for (const TMovimento& l : linhas) {
    std::string forma;
    till::core::ProcuraLista(dma->cdsForm, "FPG_CODIGO", data::Variant(int64_t{l.forma}), "FPG_DESCRICAO", &forma);
    // 36 columns for the form and 12 for the amount fill the 48. The text is padded before it is
    // escaped, so the escapes do not count in the width.
    texto << Dado(uf::CompletaTexto(forma, "R", " ", 36)) + uf::CompletaTexto(Valor(l.valor), "L", " ", 12);
  }
  texto << (reimpressao ? "a Importancia de " : "a Importância de ") + Valor(total)
        << "ref pag. de compras efetuadas a prazo. Pelo    " << "presente firmamos. Valor devedor   "
        << "a pagar de R$: " + Valor(m.devedorAtual);
  // Without change the line is left out, in keeping with the settlement, which stores the received
  // amount as 0 in that case.
  if (m.troco > Currency(0)) texto << "Vlr Recebido " + Valor(m.recebido) + " Troco: " + Valor(m.troco);
  texto << " CAIXA: " + Dado(m.apelido) + " -via unica-" << D << B << "         Assinatura_____________________________";
  texto.Brancos(6);
  std::vector<std::string> copias{texto.Texto()};
  // The second copy is for the first printing only, and only when sCopiaRecebimento is "S"; it is
  // cut apart from the first.
  if (!reimpressao && uf::sCopiaRecebimento == "S") copias.push_back(texto.Texto());
  if (ImprimeCopias(copias)) sale::Tela().Mensagens("Impressão Concluída.", sale::kNovaOperacao);
  PoeLoginNoUsuario();
}

// Prints the paper a customer signs for a sale on credit, in two copies. Without a sale, with a
// customer code up to 1 or without an amount in form 5 it returns silently.
void ImprimeDuplicata() {
  data::TClientDataSet& saia = sale::dmv->cdsSaia;
  data::TClientDataSet& fisa = sale::dmv->cdsFisa;
  if (!saia.Active() || saia.IsEmpty()) return;
  int cliente = saia.FieldByName("CLI_CODIGO").AsInteger();
  struct TLinha {
    std::string plano, forma;
    Currency valor;
  };
  std::vector<TLinha> linhas;
  Currency credito;
  if (fisa.Active()) {
    // The loop walks a dataset the sale also uses, so its current record is kept and restored
    // afterwards.
    int atual = fisa.RecNo();
    for (fisa.First(); !fisa.Eof(); fisa.Next()) {
      Currency valor = fisa.FieldByName("FIN_VALORFPG").AsCurrency();
      linhas.push_back({fisa.FieldByName("PLP_DESCRICAO").AsString(), fisa.FieldByName("FPG_DESCRICAO").AsString(), valor});
      // All payment lines are printed, but only those in form 5 add to the credit that the debt
      // figures below depend on.
      if (fisa.FieldByName("FPG_CODIGO").AsInteger() == 5) credito += valor;
    }
    if (atual > 0) fisa.SetRecNo(atual);
  }
  if (cliente <= 1 || credito <= Currency(0)) return;

  data::TSQLQuery& soma = sale::dmv->qrSomaRece;
  soma.Close();
  soma.ParamByName("CLI_CODIGO").SetAsInteger(cliente);
  soma.Open();
  // Both sums are rounded to cents before use, so that the comparison with the credit is not
  // missed over smaller fractions.
  Currency aberto = soma.FieldByName("VALOR").AsCurrency().RoundTo(2);
  Currency juros = soma.FieldByName("JUROS").AsCurrency().RoundTo(2);
  soma.Close();
  // The open amount is taken to include this sale, so its credit is subtracted to get the earlier
  // debt: 300,00 open, 10,00 of interest and 100,00 of credit give 210,00 before and 310,00 to
  // pay. When this credit is all that is open, the earlier debt prints as 0,00.
  Currency anterior = aberto == credito ? Currency(0) : aberto + juros - credito;
  Currency aPagar = aberto + juros;
  auto valor11 = [](Currency v) { return uf::CompletaTexto(Valor(v), "L", " ", 11); };

  TTexto texto;
  texto << D << "    DUPLICATA DE VENDA MERCANTIL A PRAZO        " << D << "             NAO E DOCUMENTO FISCAL             "
        << "              NAO COMPROVA PAGAMENTO            " << "         NAO E VALIDO COMO RECIBO E COMO        "
        << "             GARANTIA DE MERCADORIA             " << D << "PLANO      FORMA DE PAGAMENTO              VALOR" << D;
  // Names are cut to 10 and 26 characters and then padded, so a line measures 10+1+26+1+10 = 48.
  // Escaping comes last, so that a cut cannot split an escape.
  for (const TLinha& l : linhas)
    texto << Dado(uf::CompletaTexto(rtl::LeftStr(l.plano, 10), "R", " ", 10) + " " +
                  uf::CompletaTexto(rtl::LeftStr(l.forma, 26), "R", " ", 26)) +
                 " " + uf::CompletaTexto(Valor(l.valor), "L", " ", 10);
  texto << D << "  VALOR DEBITO ANTERIOR--> R$" + valor11(anterior) << "    VALOR TOTAL A PAGAR--> R$" + valor11(aPagar);
  Currency limite = saia.FieldByName("CLI_LIMITE").AsCurrency();
  // A limit of 0 prints neither line. The balance can be negative: a limit of 500,00 with 620,00
  // to pay shows -120,00.
  if (limite > Currency(0))
    texto << D << " VALOR LIMITE DO CLIENTE-> R$" + valor11(limite) << " SALDO DO CLIENTE.......-> R$" + valor11(limite - aPagar);
  texto << D << "   RECONHECO(EMOS) A EXATIDAO DESTA DUPLICATA DE" << "VENDA MERCANTIL, COM PAGAMENTO PARCELADO NA     "
        << "IMPORTANCIA ACIMA QUE PAGAREI(REMOS) A SUA ORDEM" << "NA PRACA E VENCIMENTO ACIMA INDICADOS" << D
        << std::to_string(cliente) + " - " + Dado(saia.FieldByName("CLI_NOME").AsString())
        << "NUM. DAV: " + saia.FieldByName("SDA_NUMERO").AsString() + " - DATA:" + FormataData("dd/mm/yyyy", Hoje())
        << "ASSINATURA:                               " << "    --------------------------------------"
        << std::string(42, ' ');
  // Two separate jobs, each with its own cut.
  ImprimeCopias({texto.Texto(), texto.Texto()});
}

// Loads the instalments of one sale and leaves the store list on the logged store, even when the
// load fails, because ImprimeCarne prints the heading from whatever store row is current. The
// error still reaches the caller.
void CarregaCarne(int sdaNumero, int cliCodigo) {
  data::TClientDataSet& carne = dma->cdsCarne;
  try {
    carne.Close();
    carne.Params().Clear();
    carne.ParamByName("CLI_CODIGO").SetAsInteger(cliCodigo);
    carne.ParamByName("SDA_NUMERO").SetAsInteger(sdaNumero);
    carne.Open();
  } catch (...) {
    LocalizaLojaLogada();
    throw;
  }
  LocalizaLojaLogada();
}

// Prints what is already loaded: cdsCarne must hold the instalments, cdsSaia the sale with its
// customer, and cdsLoja must stand on the right store. CarregaCarne prepares the first and the
// last.
void ImprimeCarne() {
  if (dma->loj_perfil103 == "S") {
    sale::Tela().ValidaPerfil103();
    return;
  }
  data::TClientDataSet& carne = dma->cdsCarne;
  data::TClientDataSet& saia = sale::dmv->cdsSaia;
  data::TClientDataSet& loja = dma->cdsLoja;
  sale::Tela().Mensagens("Imprimindo Carnê.", sale::kNovaOperacao);
  auto de = [](data::TDataSet& d, const char* campo) { return Dado(d.FieldByName(campo).AsString()); };
  TTexto texto;
  texto << D << "Não é Documento Fiscal, não comprova pagamento, " << "não é válido como Recibo." << D
        << "Loja: " + de(loja, "LOJ_CODIGO") + " - " + de(loja, "LOJ_FANTASIA")
        << "End." + de(loja, "LOJ_ENDERECO") + "," + de(loja, "LOJ_NUMERO") << "Bairro: " + de(loja, "LOJ_BAIRRO")
        << "Cid: " + de(loja, "MUN_NOME") + "-" + de(loja, "LOJ_UF") + " - " + de(loja, "LOJ_FONE") << D
        << "Cliente: " + de(saia, "CLI_CODIGO") + "-" + de(saia, "CLI_NOME")
        << "End:" + de(saia, "CLI_ENDERECO") + "," + de(saia, "CLI_NUMERO") << "Bairro: " + de(saia, "CLI_BAIRRO")
        << "Cid: " + de(saia, "MUN_NOME") + "-" + de(saia, "CLI_UF") + " - " + de(saia, "CLI_FONE") << D
        << "No Documento     Data Venc.  Valor-R$ Data Pag. " << D;
  for (carne.First(); !carne.Eof(); carne.Next()) {
    data::TField& vencimento = carne.FieldByName("REC_DATAVENC");
    // Ten blanks are as wide as a printed date, so the amount stays in its column when there is no
    // due date.
    std::string data = vencimento.IsNull() ? std::string(10, ' ') : FormataData("dd/mm/yyyy", vencimento.AsDateTime());
    // 16 for the document, 10 for the date, 9 for the amount and 10 for the payment date to be
    // filled in, with three blanks between, make 48.
    texto << Dado(uf::CompletaTexto(carne.FieldByName("REC_DOC").AsString(), "R", " ", 16)) + " " + data + " " +
                 uf::CompletaTexto(Valor(carne.FieldByName("REC_VALOR").AsCurrency()), "L", " ", 9) + " __________"
          << "         ASSINATURA_____________________________";
  }
  if (ImprimeCopias({texto.Texto()})) sale::Tela().Mensagens("Impressão Concluída.", sale::kNovaOperacao);
}

void ImprimeCarneCupom() {
  if (SomenteVenda("PDV configurado somente para venda")) return;
  data::TClientDataSet& saia = sale::dmv->cdsSaia;
  bool venda = saia.Active() && !saia.IsEmpty();
  // Without a sale the load still runs with both codes 0, so cdsCarne does not keep the
  // instalments of an earlier sale.
  CarregaCarne(venda ? saia.FieldByName("SDA_NUMERO").AsInteger() : 0, venda ? saia.FieldByName("CLI_CODIGO").AsInteger() : 0);
  // The sale is tested again because ImprimeCarne reads the customer from its row.
  if (!venda || dma->cdsCarne.IsEmpty()) {
    sale::Tela().Mensagens("Nenhum registro a ser listado.", sale::kNovaOperacao);
    return;
  }
  ImprimeCarne();
}

}  // namespace till
