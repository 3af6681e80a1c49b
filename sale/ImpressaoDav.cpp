// Printing of the DAV screen ("26*"): the 48-column text for a text printer, written in the terminal's
// code page to a port the printer picker names, or the A4 report; the DAV becomes printed only once a
// print went through.
#include <string>
#include <vector>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaDevice.h"
#include "platform/os/Clock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "sale/ApoioVenda.h"
#include "sale/Davs.h"
#include "sale/Tdmv.h"
#include "sale/TfImpressoras.h"
#include "sale/TfR_Dav01.h"

namespace sale {

using namespace platform::vcl;
namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

// One full row of the 48-column paper; the blocks of the text are parted by it.
const std::string kTracos(48, '-');

// The fixed columns rest on these two fillers. An item's first line is 3 digits, a blank, a code
// of 14, a blank and a description of 29: 3 + 1 + 14 + 1 + 29 = 48.
std::string Esquerda(const std::string& texto, int n) { return uf::CompletaTexto(texto, "R", " ", n); }
std::string Direita(const std::string& texto, int n) { return uf::CompletaTexto(texto, "L", " ", n); }
std::string Valor(const data::TField& f) { return uf::FormataValor(f.AsCurrency().ToDouble()); }

// The clock set on the main screen goes first and the platform's own is the fallback, so the date
// printed follows a clock that was put in its place.
rtl::TDateTime Hoje() {
  platform::os::Clock* relogio = foundation::TfPrincipal::Relogio;
  return rtl::DateOf((relogio != nullptr ? relogio : platform::os::Clock::Default())->Now());
}

// Moves the current row of the shared store dataset, opening it on first use. Callers read the
// store's fields straight from cdsLoja afterwards, so nothing may move that row in between.
bool LocalizaLoja(int loja) {
  data::TClientDataSet& l = dma->cdsLoja;
  if (!l.Active()) l.Open();
  return l.Locate("LOJ_CODIGO", data::Variant(int64_t{loja}));
}

// Where a DAV may be printed: a port of the devices layer (COMn, LPTn, TCP:, RAW:, FILE:) as it is,
// or a Windows printer share ("\\server\printer") as the CUPS queue of that name. Anything else: "".
std::string PortaImpressao(const std::string& endereco) {
  std::string e = rtl::Trim(endereco);
  // With "\\srv\caixa1" the search from index 2 finds the backslash at 5, the queue is "caixa1"
  // and the result "RAW:caixa1". A share without a queue gives "", and so does an empty server
  // name, where the backslash sits at index 2. A further backslash in the queue fails the
  // character test.
  if (e.size() > 2 && e[0] == '\\' && e[1] == '\\') {
    std::size_t barra = e.find('\\', 2);
    std::string fila = barra == std::string::npos ? "" : e.substr(barra + 1);
    bool ok = !fila.empty() && barra > 2;
    for (char c : fila) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.');
    return ok ? "RAW:" + fila : "";
  }
  // Upper case serves the comparison alone. The text returned at the end keeps the case it was
  // given, which matters for file paths and queue names.
  std::string u = rtl::UpperCase(e);
  // "COM1" passes, "COM" and "COM1:" do not. The length test is needed because a search for
  // non-digits starting at the end of "COM" finds none and would let the bare prefix through.
  bool numerada = (u.rfind("COM", 0) == 0 || u.rfind("LPT", 0) == 0) && u.size() > 3 &&
                  u.find_first_not_of("0123456789", 3) == std::string::npos;
  bool prefixada = u.rfind("TCP:", 0) == 0 || u.rfind("RAW:", 0) == 0 || u.rfind("FILE:", 0) == 0;
  if (!numerada && !prefixada) return "";
  // A throwaway device takes the port just to see whether it is accepted; it is never activated,
  // so nothing is sent. A port it throws on becomes "", which the caller reports as an invalid
  // printer.
  try {
    platform::devices::TVUDaDevice d;
    d.SetPorta(e);
    d.TipoPorta();
  } catch (const std::exception&) {
    return "";
  }
  return e;
}

// The customer's address of the DAV: street, number, complement, district and town.
std::string EnderecoCliente(data::TClientDataSet& davs) {
  auto f = [&davs](const char* n) -> data::TField& { return davs.FieldByName(n); };
  // Without a street the whole address is blank, even when number or district are filled in.
  if (f("CLI_ENDERECO").IsNull()) return "";
  std::string e = f("CLI_ENDERECO").AsString();
  if (!f("CLI_NUMERO").IsNull()) e += "," + f("CLI_NUMERO").AsString();
  // FindField answers null for a column the dataset lacks, where FieldByName would raise, so the
  // complement is optional both as a column and as a value.
  if (data::TField* c = davs.FindField("CLI_COMPL_ENDERECO"); c != nullptr && !c->IsNull()) e += " - " + c->AsString();
  if (!f("CLI_BAIRRO").IsNull()) e += " - " + f("CLI_BAIRRO").AsString();
  data::TClientDataSet& muni = dma->cdsMuni;
  if (!muni.Active()) muni.Open();
  // Town and state go in together, and only when the town's row is found. The lookup moves
  // cdsMuni, so a caller that needs another town must have copied its name before.
  if (!f("MUN_CODIGO").IsNull() && muni.Locate("MUN_CODIGO", f("MUN_CODIGO").Value()))
    e += " - " + muni.FieldByName("MUN_NOME").AsString() + " - " + f("CLI_UF").AsString();
  return e;
}

// The 48-column lines of the current DAV, in UTF-8.
std::vector<std::string> LinhasDav() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  data::TClientDataSet& itens = dmv->cdsItdv;
  auto f = [&davs](const char* n) -> data::TField& { return davs.FieldByName(n); };
  // Stays empty when the DAV has no seller or the seller is not found, and then the seller's line
  // is left out below.
  std::string vendedor;
  data::TClientDataSet& func = dma->cdsFunc;
  if (!func.Active()) func.Open();
  if (!f("FUN_CODIGO").IsNull() && func.Locate("FUN_CODIGO", f("FUN_CODIGO").Value()))
    vendedor = func.FieldByName("FUN_APELIDO").AsString();
  std::string numero = uf::InteiroComZeros(f("VEN_NUMDAV").AsLargeInt(), 13);

  std::vector<std::string> l;
  std::string loja, endereco, bairro, cidade, fone, cnpj;
  // The store's data is copied into strings here, because the customer's address further down
  // moves the same town dataset. A store that is not found leaves these strings empty and their
  // lines print blank, so the layout keeps its number of lines.
  if (LocalizaLoja(f("LOJ_CODIGO").AsInteger())) {
    data::TClientDataSet& lj = dma->cdsLoja;
    loja = lj.FieldByName("LOJ_NOME").AsString();
    endereco = lj.FieldByName("LOJ_ENDERECO").AsString() + ", " + lj.FieldByName("LOJ_NUMERO").AsString();
    bairro = lj.FieldByName("LOJ_BAIRRO").AsString();
    fone = lj.FieldByName("LOJ_FONE").AsString();
    cnpj = lj.FieldByName("LOJ_CNPJ").AsString();
    data::TClientDataSet& muni = dma->cdsMuni;
    if (!muni.Active()) muni.Open();
    if (muni.Locate("MUN_CODIGO", lj.FieldByName("MUN_CODIGO").Value())) cidade = muni.FieldByName("MUN_NOME").AsString();
  }
  // The configured prefix is joined to the first rule and takes no line of its own.
  l = {uf::sFonteDav + kTracos,
       "            DOCUMENTO AUXILIAR DE VENDA         ",
       kTracos,
       "               PEDIDO N." + numero,
       "DENOMINACAO",
       loja,
       endereco,
       bairro,
       cidade,
       fone,
       cnpj,
       kTracos,
       "              NAO E DOCUMENTO FISCAL            ",
       "              NAO COMPROVA PAGAMENTO            ",
       "          NAO E VALIDO COMO RECIBO E COMO       ",
       "              GARANTIA DE MERCADORIA            ",
       kTracos,
       "Emissao.: " + rtl::DateToStr(Hoje()),
       "Situacao: ABERTO"};
  if (!vendedor.empty()) l.push_back("Vendedor: " + vendedor);
  if (!f("VEN_OBS").IsNull()) l.push_back(f("VEN_OBS").AsString());
  for (const std::string& t : {kTracos, std::string("IDENTIFICACAO DO DESTINATARIO                   "), kTracos,
                               "CNPJ/CPF: " + f("CLI_CPF_CNPJ").AsString(), "Nome: " + f("CLI_NOME").AsString(),
                               "Endereco:" + EnderecoCliente(davs), kTracos, "NO. DOCUMENTO: " + numero, kTracos,
                               std::string("CODIGO DESCRICAO QTD UN VL UNIT VL DESC VL.TOTAL"), kTracos})
    l.push_back(t);
  // Counts every row of the grid, cancelled ones too, since they are also printed.
  int quantos = 0;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    ++quantos;
    auto i = [&itens](const char* n) -> data::TField& { return itens.FieldByName(n); };
    std::string item = uf::InteiroComZeros(i("IVD_ITEM").AsInteger(), 3);
    // Both forms fill the same 29 columns: 19 of description plus the 10 characters of
    // "-Cancelado", or 29 of description.
    std::string descricao = i("IVD_CANCELADO").AsString() == "S" ? Esquerda(i("PRO_DESCRICAO").AsString(), 19) + "-Cancelado"
                                                                  : Esquerda(i("PRO_DESCRICAO").AsString(), 29);
    l.push_back(item + " " + Esquerda(i("PRO_CODIGO").AsString(), 14) + " " + descricao);
    l.push_back(Direita(uf::FormataQuantidade(i("IVD_QTDE").AsCurrency().ToDouble()), 18) + " " +
                Esquerda(i("PRO_UNIDADE").AsString(), 2) + " " + Direita(Valor(i("IVD_PRECO")), 9) + "       " +
                Direita(Valor(i("IVD_LIQUIDO")), 11));
    // An item gets at most one adjustment line: a discount hides a surcharge on the same item, and
    // with neither above zero there is no line.
    if (i("IVD_DESCONTO").AsCurrency() > rtl::Currency(0))
      l.push_back("desconto item: " + item + "  " + Valor(i("IVD_DESCONTO")));
    else if (i("IVD_ACRESCIMO").AsCurrency() > rtl::Currency(0))
      l.push_back("acrescimo item: " + item + "  " + Valor(i("IVD_ACRESCIMO")));
  }
  l.push_back(kTracos);
  // The singular and plural texts are padded to the same length, so the total stays in its column
  // whatever the count.
  l.push_back(Esquerda(uf::FormataInteiro(quantos), 3) +
              (quantos == 1 ? " Item                 Valor Total: " : " Itens                Valor Total: ") +
              Direita(Valor(f("VEN_TOTALLIQUIDO")), 9));
  l.push_back(kTracos);
  // The gross, adjustment and net block is printed only when the sale has an adjustment, and a
  // discount takes precedence over a surcharge. Without either, the total line above is all there
  // is.
  if (f("VEN_TOTALDESC").AsCurrency() > rtl::Currency(0)) {
    l.push_back("VALOR TOTAL...: " + Direita(Valor(f("VEN_TOTALBRUTO")), 9));
    l.push_back("VALOR DESCONTO: " + Direita(Valor(f("VEN_TOTALDESC")), 9));
    l.push_back("VALOR LIQUIDO.: " + Direita(Valor(f("VEN_TOTALLIQUIDO")), 9));
  } else if (f("VEN_TOTALACRESC").AsCurrency() > rtl::Currency(0)) {
    l.push_back("VALOR TOTAL....: " + Direita(Valor(f("VEN_TOTALBRUTO")), 9));
    l.push_back("VALOR ACRESCIMO: " + Direita(Valor(f("VEN_TOTALACRESC")), 9));
    l.push_back("VALOR LIQUIDO..: " + Direita(Valor(f("VEN_TOTALLIQUIDO")), 9));
  }
  for (const std::string& t : {kTracos, std::string("     E VEDADA A AUTENTICACAO DESTE DOCUMENTO    "), kTracos,
                               std::string("             NAO E DOCUMENTO FISCAL             "), kTracos,
                               "MD-5: " + uf::sMd5, Esquerda("Lumivendo-e v7.1", 49)})
    l.push_back(t);
  // Blank lines fed after the text. A setting that is empty or not a number gives 1; zero or a
  // negative number gives none.
  int rodape = rtl::StrToIntDef(rtl::Trim(uf::sLinhasRodapeDav), 1);
  for (int i = 0; i < rodape; ++i) l.push_back(std::string(48, ' '));
  return l;
}

}  // namespace

// The common gate of both models: it needs an open DAV, refuses stores of ES and PB, and then lets
// the configured model choose the printing routine. Those routines make their own checks of the
// receipt and the items.
void TfDavs::ImprimeDav() {
  if (!DavAberto()) return Mensagens("Nenhum DAV selecionado");
  // The DAV's own store decides, whatever row other screens left current.
  if (LocalizaLoja(dmv->cdsDavs.FieldByName("LOJ_CODIGO").AsInteger())) {
    std::string uf = dma->cdsLoja.FieldByName("LOJ_UF").AsString();
    if (uf == "ES" || uf == "PB") return Mensagens("PERFIL não permite impressão de DAV");
  }
  if (uf::sModeloDav == "1") return ImprimeDavTexto();
  if (uf::sModeloDav == "2") return ImprimeDavA4();
  Mensagens("Nenhum modelo encontrado");
}

void TfDavs::ImprimeDavTexto() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  if (davs.FieldByName("VEN_NOCOO").AsInteger() != 0) return Mensagens("CUPOM FISCAL deste DAV já impresso!");
  if (dmv->cdsItdv.IsEmpty()) return Mensagens("Nenhum item informado");
  // The text is complete before the picker opens, so a dataset moved while the operator chooses
  // cannot change what is printed.
  std::vector<std::string> linhas = LinhasDav();

  // The picker hands its choice back through this shared string. Clearing it first makes a picker
  // closed without a choice read as empty instead of repeating the previous one.
  dma->sLocal.clear();
  TfImpressoras* picker = nullptr;
  uf::AbreFormulario(picker, "USU_PERFIS", 202);
  std::string escolha = dma->sLocal;
  if (escolha.empty() || escolha == "NENHUMA") return;
  // "LOCAL" stands for the configured port, or LPT1 when none is configured; any other choice is
  // itself the address.
  std::string endereco = escolha == "LOCAL" ? (uf::sPortaImpressoraDav.empty() ? "LPT1" : uf::sPortaImpressoraDav) : escolha;
  std::string porta = PortaImpressao(endereco);
  if (porta.empty()) return Mensagens("Impressora inválida: " + endereco);

  std::string texto;
  // The lines are built in UTF-8 and converted only here, so the column filling above never works
  // on the converted bytes.
  for (const std::string& l : linhas) texto += rtl::Utf8ToWin1252(l) + "\r\n";
  Mensagens("Aguarde. Imprimindo...");
  // Closing the port is inside the try as well: an error at any of these steps leaves the method
  // before MarcaImpresso, and the DAV stays as it was.
  try {
    platform::devices::TVUDaDevice dispositivo;
    dispositivo.SetPorta(porta);
    dispositivo.Ativar();
    dispositivo.EnviaString(texto);
    dispositivo.Desativar();
  } catch (const std::exception& e) {
    return Mensagens(std::string("Impressão não concluída: ") + e.what());
  }
  Mensagens("Impressão concluída");
  MarcaImpresso();
}

void TfDavs::ImprimeDavA4() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  if (davs.FieldByName("VEN_NOCOO").AsInteger() != 0) return Mensagens("CUPOM FISCAL deste DAV já impresso!");
  // A DAV with an empty status is left without a message.
  if (davs.FieldByName("VEN_STATUS").AsString().empty()) return;
  if (dmv->cdsItdv.IsEmpty()) return Mensagens("Nenhum item a sem impresso");
  // The call is made for its effect on the current store row; its answer is not used.
  LocalizaLoja(davs.FieldByName("LOJ_CODIGO").AsInteger());
  TfR_Dav01 relatorio;
  relatorio.Preenche();
  // The operator prints from the preview; a print that failed was told there and leaves the DAV as it
  // was, and so does closing the preview without printing.
  bool impresso = false;
  try {
    impresso = relatorio.qrR_Dav.Visualizar();
  } catch (const std::exception& e) {
    return Mensagens(std::string("Impressão não concluída: ") + e.what());
  }
  if (!impresso) return;
  Mensagens("Impressão concluída");
  MarcaImpresso();
}

// Takes a DAV from situation 1 to 2 with status "I". In any other situation nothing is written, so
// printing again leaves the record alone.
void TfDavs::MarcaImpresso() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  if (davs.FieldByName("SIT_CODIGO").AsInteger() != 1) return;
  // Read before the write, because the DAV is reopened by this number once it is saved.
  int numero = davs.FieldByName("VEN_NUMERO").AsInteger();
  try {
    davs.Edit();
    davs.FieldByName("VEN_STATUS").SetAsString("I");
    davs.FieldByName("SIT_CODIGO").SetAsInteger(2);
    davs.Post();
    // No error is tolerated, and a non-zero count is turned into an exception so that a refused
    // write and a raised one share the same undo.
    if (davs.ApplyUpdates(0) != 0) throw rtl::Exception("DAV não gravado");
  } catch (const std::exception&) {
    // Cancel drops an edit still open; CancelUpdates drops a change already posted to the local
    // log but not applied, which would otherwise go out with the next write.
    davs.Cancel();
    if (davs.ChangeCount() > 0) davs.CancelUpdates();
    return;
  }
  ReabreDav(numero);
}

}  // namespace sale
