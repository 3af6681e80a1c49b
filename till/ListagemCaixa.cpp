/*
 * Builds the till summaries as 48-column text and prints them on the receipt printer.
 * ListaCaixaTexto asks for the model, and GeraListagemCaixa settles the user and period, has the
 * previous balance calculated, opens the matching dataset of dmRela and hands over to the analytic
 * or the synthetic summary. The two Texto functions only build the string and take their rows from
 * the dataset already opened, so they cannot be called before it. The analytic one also uses the
 * shared form datasets of dma as its work tables.
 */
#include "till/ListagemCaixa.h"

#include <array>
#include <functional>
#include <vector>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Dialogs.h"
#include "sale/ApoioVenda.h"
#include "till/ApoioCaixa.h"
#include "till/ApoioListagens.h"
#include "till/TdmRela.h"
#include "till/TotaisCaixa.h"

namespace till {

namespace data = platform::data;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using foundation::dma;
using rtl::Currency;
using sale::kNovaOperacao;
using sale::Mensagem;
using namespace till::listagem;

namespace {

const std::string kTraco(48, '-');
const std::string kBranco(48, ' ');

// The lines of a receipt, each ending in a line feed. Blanks past the 48th column are dropped (two
// headings carry one), so that the printer does not wrap them into an empty line.
class TTexto {
 public:
  // Trimming stops at the first character that is not a blank, so a line with real text past
  // column 48 goes out whole. A full blank line has exactly 48 columns and is kept.
  TTexto& operator<<(std::string linha) {
    while (rtl::Length(linha) > 48 && linha.back() == ' ') linha.pop_back();
    texto_ += linha + "\n";
    return *this;
  }
  void Brancos(int n) {
    for (int i = 0; i < n; ++i) *this << kBranco;
  }
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

// A text cut to the width and filled with blanks on the right.
std::string Esquerda(int largura, const std::string& texto) { return uf::CompletaTexto(texto, "R", " ", largura); }
// Text from the data, safe among the printer's tags.
std::string Dado(const std::string& texto) { return platform::devices::TVUDaPosPrinter::EscaparTags(texto); }

// Prints the text, then the full cut, with the operator told before and after.
void Imprime(const std::string& texto) {
  // The cut is sent as a separate line after the text. An exception from the printer skips the
  // completion message and goes to the caller.
  foundation::TfPrincipal& tela = sale::Tela();
  tela.ConfiguraImpressora(9);
  Mensagem("Aguarde. Impressão", kNovaOperacao);
  tela.VUDaPosPrinter1->Imprimir(texto, false, true, true, 1);
  tela.VUDaPosPrinter1->ImprimirLinha("</corte_total>");
  Mensagem("Impressão concluída", kNovaOperacao);
}

}  // namespace

// Makes one pass over the movements, feeding two sets of totals: a table per payment form
// (cdsFpCx) and the totals per class in TTotaisCaixa. The pass starts at the current row of
// cdsCaix01 and leaves it at the end, so the dataset must be freshly opened for each call.
// uf::nSaldoAnterior must already hold the previous balance.
std::string TextoResumoCaixa(const std::string& usuario, const std::string& nome, const std::string& de,
                             const std::string& ate) {
  data::TClientDataSet& caixa = dmRela->cdsCaix01;
  data::TClientDataSet& formas = dma->cdsForm;
  data::TClientDataSet& porForma = dma->cdsFpCx;
  if (!formas.Active()) formas.Open();
  if (!porForma.Active()) porForma.CreateDataSet();
  // The table outlives the call, so it is emptied here; otherwise a second listing would add to
  // the sums of the first.
  porForma.EmptyDataSet();
  // Each form starts with a zero row, so a form without movements is still listed and the Locate
  // below finds a row to edit.
  for (formas.First(); !formas.Eof(); formas.Next()) {
    porForma.Append();
    porForma.FieldByName("FPG_CODIGO").SetAsInteger(formas.FieldByName("FPG_CODIGO").AsInteger());
    porForma.FieldByName("FPG_DESCRICAO").SetAsString(formas.FieldByName("FPG_DESCRICAO").AsString());
    porForma.FieldByName("FPG_VLCRED").SetAsCurrency(0);
    porForma.FieldByName("FPG_VLDEB").SetAsCurrency(0);
    porForma.FieldByName("FPG_QTDE").SetAsInteger(0);
    porForma.Post();
  }

  TTotaisCaixa t;
  for (; !caixa.Eof(); caixa.Next()) {
    const data::Variant forma = caixa.FieldByName("FPG_CODIGO").Value();
    // A movement of a form the terminal does not know counts nowhere.
    if (!formas.Locate("FPG_CODIGO", forma) || !porForma.Locate("FPG_CODIGO", forma)) continue;
    const std::string tipo = caixa.FieldByName("CXA_TIPO").AsString();
    const Currency valor = caixa.FieldByName("CXA_VALORPAGO").AsCurrency();
    porForma.Edit();
    // Only credits raise the quantity; whatever is not "C" counts as a debit. Credits of 100.00
    // and 50.00 and a debit of 30.00 in one form print as 150.00, 30.00, a difference of 120.00
    // and a quantity of 2.
    if (tipo == "C") {
      porForma.FieldByName("FPG_VLCRED").SetAsCurrency(porForma.FieldByName("FPG_VLCRED").AsCurrency() + valor);
      porForma.FieldByName("FPG_QTDE").SetAsInteger(porForma.FieldByName("FPG_QTDE").AsInteger() + 1);
    } else {
      porForma.FieldByName("FPG_VLDEB").SetAsCurrency(porForma.FieldByName("FPG_VLDEB").AsCurrency() + valor);
    }
    porForma.Post();
    t.Soma(formas.FieldByName("FPG_CODIGORES").AsString(), tipo, caixa.FieldByName("CXA_TIPODOC").AsString(),
           caixa.FieldByName("CXA_HISTORICO").AsString(), valor);
  }

  // Classes in the order the summary lists them.
  const int ordem[] = {1, 2, 3, 4, 7, 5, 6, 8};
  auto soma = [&](const std::array<Currency, 8>& v) {
    Currency s;
    for (Currency c : v) s += c;
    return s;
  };
  TTexto x;
  x << kTraco << "               Resumo de Cixaa                  " << kTraco
    << "Loja:" + dma->Loj_CodigoA + " - " + Dado(dma->Loj_Fantasia) << "Usuário:" + Dado(usuario) + "-" + Dado(nome)
    << "Data/hora:" + DataImpressa(Hoje());

  x << kTraco << "Resumo Venda por Forma Pagamento                " << kTraco;
  // Top-ups have their own line here, while the next two sections fold them into cash.
  x << "Dinheiro                     R$  " + Dinheiro(t.nTotalEspV) << "Recargas                     R$  " + Dinheiro(t.nTotalEspF)
    << "Cheque a Vista               R$  " + Dinheiro(t.nTotalChqav)
    << "Cheque Pre-Datado            R$  " + Dinheiro(t.nTotalChqpv)
    << "Cartões                      R$  " + Dinheiro(t.nTotalCarV) << "Promissorias                 R$  " + Dinheiro(t.nTotalProV)
    << "Financeiras                  R$  " + Dinheiro(t.nTotalFinV) << "Duplicatas                   R$  " + Dinheiro(t.nTotalDupV)
    << "Tickets                      R$  " + Dinheiro(t.nTotalTktV) << kTraco
    << "Total da Venda               R$  " + Dinheiro(t.TotalVendas());

  // Here receipts in cash count the top-ups too, as the sales do.
  x << kTraco << "Recebimento por Forma de Pagamento              " << kTraco;
  x << "Dinheiro                     R$  " + Dinheiro(t.nTotalEspR + t.nTotalEspF)
    << "Cheque a Vista               R$  " + Dinheiro(t.nTotalChqar)
    << "Cheque Pre-Datado            R$  " + Dinheiro(t.nTotalChqpr)
    << "Cartões                      R$  " + Dinheiro(t.nTotalCarR) << "Promissorias                 R$  " + Dinheiro(t.nTotalProR)
    << "FinaceirasS                  R$  " + Dinheiro(t.nTotalFinR) << "Duplicatas                   R$  " + Dinheiro(t.nTotalDupR)
    << "Tickets                      R$  " + Dinheiro(t.nTotalTktR) << kTraco
    << "Total do Recebimento         R$  " + Dinheiro(t.TotalRecebimentos() + t.nTotalEspF);

  x << kTraco << "Mini Resumo Geral por Forma de Pagamento         " << kTraco;
  x << "Dinheiro                     R$  " + Dinheiro(t.nTotalEspV + t.nTotalEspR + t.nTotalEspF)
    << "Cheque a Vista               R$  " + Dinheiro(t.nTotalChqav + t.nTotalChqar)
    << "Cheque Pre-Datado            R$  " + Dinheiro(t.nTotalChqpv + t.nTotalChqpr)
    << "Cartões                      R$  " + Dinheiro(t.nTotalCarV + t.nTotalCarR)
    << "Tickets                      R$  " + Dinheiro(t.nTotalTktV + t.nTotalTktR);

  // Credits of 1,000.00 and debits of 300.00 give 700.00 for the period; with a previous balance
  // of 200.00 the last line shows 900.00.
  const Currency periodo = t.nCreditos - t.nDebitos;
  x << kTraco << "Resumo Final do Caixa                            " << kTraco;
  x << "Total das Entradas(1)        R$  " + Dinheiro(t.nCreditos) << "Total das Saídas(2)          R$  " + Dinheiro(t.nDebitos)
    << "Saldo do Período(3) = (1)-(2)R$ " + Dinheiro(periodo) << kTraco
    << "Saldo Anterior(4)            R$  " + Dinheiro(uf::nSaldoAnterior) << kTraco
    // The label is the system's own; the value is the period's balance plus the previous one.
    << "Saldo Atual(5)   = (3)-(4)  R$  " + Dinheiro(periodo + uf::nSaldoAnterior) << kTraco;

  // A label takes 17 columns with its bar, then come 16 for the withdrawal, a bar and 14 for the
  // supply, 48 in all. A longer label would push the row past the paper width.
  const char* sangrias[] = {"Dinheiro     R$ |", "Chq. a Vista R$ |", "Chq. Pré-DT  R$ |", "Cartões      R$ |",
                            "Promissorias R$ |", "Financeiras  R$ |", "Duplicatas   R$ |", "Tickets      R$ |"};
  x << "Resumo          |Vl. Sangria     |Vl. Suprimento" << kTraco;
  for (int i = 0; i < 8; ++i) {
    const std::size_t c = static_cast<std::size_t>(ordem[i] - 1);
    x << sangrias[i] + Coluna(16, Dinheiro(t.Sangrias[c])) + "|" + Coluna(14, Dinheiro(t.Suprimentos[c]));
  }
  x << kTraco << "Totais       R$ |" + Coluna(16, Dinheiro(soma(t.Sangrias))) + "|" + Coluna(14, Dinheiro(soma(t.Suprimentos)))
    << kTraco;

  // Here the label takes 34 columns and the value 14, again 48.
  const char* cancelamentos[] = {"Dinheiro                      R$ |", "Chq. a Vista                  R$ |",
                                 "Chq. Pré-DT                   R$ |", "Cartões                       R$ |",
                                 "Promissorias                  R$ |", "Financeiras                   R$ |",
                                 "Duplicatas                    R$ |", "Tickets                       R$ |"};
  x << "Resumo de Cancelamentos          |Valor         " << kTraco;
  for (int i = 0; i < 8; ++i)
    x << cancelamentos[i] + Coluna(14, Dinheiro(t.Cancelamentos[static_cast<std::size_t>(ordem[i] - 1)]));
  x << kTraco << "Totais                        R$ |" + Coluna(14, Dinheiro(soma(t.Cancelamentos))) << kTraco;

  x << "F. Pagamento  |VL. Cred.|VL. Deb. |VL. Dif   Qtd" << kTraco;
  // These totals are summed from the table rows, separately from the nCreditos and nDebitos
  // printed above.
  Currency creditos, debitos;
  // The searches left the cursor on the form of the last movement, so the listing has to go back
  // to the first.
  for (porForma.First(); !porForma.Eof(); porForma.Next()) {
    const Currency cred = porForma.FieldByName("FPG_VLCRED").AsCurrency();
    const Currency deb = porForma.FieldByName("FPG_VLDEB").AsCurrency();
    creditos += cred;
    debitos += deb;
    // The columns are 14, 9, 9, 9 and 3 wide, with four bars between them. The description is cut
    // before its tags are escaped, so the characters that escaping adds are neither counted in the
    // width nor cut in half.
    x << Dado(Esquerda(14, porForma.FieldByName("FPG_DESCRICAO").AsString())) + "|" + Coluna(9, Dinheiro(cred)) + "|" +
             Coluna(9, Dinheiro(deb)) + "|" + Coluna(9, Dinheiro(cred - deb)) + "|" +
             Esquerda(3, uf::FormataInteiro(porForma.FieldByName("FPG_QTDE").AsInteger()));
  }
  x << kTraco << "Totais        |" + Coluna(9, Dinheiro(creditos)) + "|" + Coluna(9, Dinheiro(debitos)) + "|" +
                     Coluna(9, Dinheiro(creditos - debitos));

  x << kBranco << kTraco << "Assinatura Caixa                                " << kBranco << kTraco
    << "Assinatura Gerente                              " << kBranco << kTraco << "Período de " + Dado(de) + " até " + Dado(ate);
  // Blank lines leave paper between the period line and the cut that Imprime sends.
  x.Brancos(9);
  return x.Texto();
}

void ResumoCaixa(const std::string& usuario, const std::string& nome, const std::string& de, const std::string& ate) {
  // The text is complete before the printer is touched, so an error while building it prints
  // nothing.
  Imprime(TextoResumoCaixa(usuario, nome, de, ate));
}

// Lists the grouped rows of cdsCaix03 with a subtotal at each change of form and a grand total at
// the end. The rows must come ordered by FPG_CODIGO: a form whose rows are apart would get more
// than one subtotal.
std::string TextoResumoCaixaSintetico(const std::string& usuario, const std::string& nome, const std::string& de,
                                      const std::string& ate) {
  data::TClientDataSet& grupos = dmRela->cdsCaix03;
  TTexto x;
  x << kTraco << "               Resumo de Caixa                  " << kTraco
    << "Loja:" + dma->Loj_CodigoA + "-" + Dado(dma->Loj_Fantasia) << "Usuário:" + Dado(usuario) + "-" + Dado(nome)
    << "Data/Hora:" + DataImpressa(Hoje()) << kTraco << "Forma de Pagto|Vlr.Entr.|Vlr.Saída|Vlr.Saldo Qtd" << kTraco;
  // Shared by detail, subtotal and total rows, so that their three values keep the same widths.
  // Detail rows pass 0 as the balance, which is worked out only for the subtotals and the total.
  auto linha = [](const std::string& inicio, Currency a, Currency b, Currency c) {
    return inicio + Coluna(9, Dinheiro(a)) + " " + Coluna(9, Dinheiro(b)) + " " + Coluna(9, Dinheiro(c));
  };
  Currency entradas, saidas;
  grupos.First();
  while (!grupos.Eof()) {
    const int forma = grupos.FieldByName("FPG_CODIGO").AsInteger();
    const std::string nomeForma = Dado(Esquerda(14, grupos.FieldByName("FPG_DESCRICAO").AsString()));
    Currency entradasForma, saidasForma;
    // This loop makes the only advance through the dataset. Its first row always matches, so the
    // outer loop cannot stall, and the end is tested before the field is read.
    for (; !grupos.Eof() && grupos.FieldByName("FPG_CODIGO").AsInteger() == forma; grupos.Next()) {
      const std::string tipo = grupos.FieldByName("CXA_TIPO").AsString();
      const Currency total = grupos.FieldByName("NTOTAL").AsCurrency();
      const std::string qtd = " " + Coluna(3, uf::FormataInteiro(grupos.FieldByName("QTD").AsInteger()));
      // A row that is neither "C" nor "D" is neither printed nor added. A form with 500.00 in and
      // 120.00 out prints two rows and a subtotal of 500.00, 120.00 and 380.00.
      if (tipo == "C") {
        x << linha(nomeForma + " ", total, 0, 0) + qtd;
        entradasForma += total;
      } else if (tipo == "D") {
        x << linha(nomeForma + " ", 0, total, 0) + qtd;
        saidasForma += total;
      }
    }
    entradas += entradasForma;
    saidas += saidasForma;
    x << kTraco << linha("Sub-Total : ", entradasForma, saidasForma, entradasForma - saidasForma) << kTraco;
  }
  x << linha("Total     : ", entradas, saidas, entradas - saidas) << kTraco
    << "Assinatura Caixa                                " << kBranco << kTraco
    << "Assinatura Gerente                              " << kBranco << kTraco << "Período de " + Dado(de) + " Até " + Dado(ate);
  x.Brancos(6);
  return x.Texto();
}

void ResumoCaixaSintetico(const std::string& usuario, const std::string& nome, const std::string& de,
                          const std::string& ate) {
  Imprime(TextoResumoCaixaSintetico(usuario, nome, de, ate));
}

// Keeps two forms of the same choice: the texts de, ate, usuario and nome go on the receipt, and
// selecao goes to the queries. A change to one must be made in the other, or the receipt would
// name a period or user it does not show.
void GeraListagemCaixa(const std::string& modelo) {
  const std::string hoje = DataImpressa(uf::dDataServidor);
  std::string de = hoje, ate = hoje;
  std::string usuario = std::to_string(dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger());
  std::string nome;
  TSelecaoCaixa selecao;
  selecao.Loja = dma->Loj_CodigoI;
  // Without the free-user right nothing is asked: the listing is held to the logged user and the
  // server's date, which de and ate already carry.
  if (!UsuarioLivre()) {
    nome = dma->cdsLogin.FieldByName("USU_APELIDO").AsString();
    selecao.Usuario = dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger();
    selecao.De = selecao.Ate = rtl::DateOf(uf::dDataServidor);
    LocalizaLojaLogada();
  } else {
    Mensagem("Data Inicial(99/99/9999)", "Digite a data: ");
    if (!platform::vcl::InputQuery("Data Inicial(99/99/9999) ", "Informe a Data: ", de)) {
      Mensagem("Nenhum Data Informada", kNovaOperacao);
      return;
    }
    if (!uf::ValidaData(de)) return;
    Mensagem("Data Final(99/99/9999)", "Digite a data: ");
    // Unlike the first date, the answer to this prompt is not tested; whatever ate holds,
    // initially the server's date, goes on to the validation.
    platform::vcl::InputQuery("Data Final(99/99/9999) ", "Informe a Data: ", ate);
    if (!uf::ValidaData(ate)) return;
    // Converted only after both texts have passed validation, since StrToDate raises an error on a
    // text that is not a date.
    selecao.De = rtl::StrToDate(de);
    selecao.Ate = rtl::StrToDate(ate);

    Mensagem("Código do Usuário: ", "Informe o Código: ");
    platform::vcl::InputQuery("Código do Usuário", "Informe o Código:", usuario);
    usuario = rtl::Trim(usuario);
    if (usuario.empty()) {
      nome = "TODOS";
    } else {
      int codigo = 0;
      if (!CodigoValido(usuario, codigo, "Código do usuário inválido")) return;
      selecao.Usuario = codigo;
      LocalizaUsuario(codigo, nome);
    }
  }

  // Has to come before the printing, because the analytic summary reads the previous balance from
  // uf::nSaldoAnterior.
  dmRela->CalculaSaldoAnterior(selecao);
  // Common course of both models: open, print if there are rows, otherwise tell the operator.
  auto lista = [&](data::TClientDataSet& cds, const std::function<void()>& abre,
                   const std::function<void()>& imprime) {
    // The destructor closes the dataset on every way out, including an exception while opening or
    // printing, so the next listing opens it afresh.
    struct Fecha {
      data::TClientDataSet& cds;
      ~Fecha() { cds.Close(); }
    } fecha{cds};
    abre();
    if (!cds.IsEmpty()) {
      imprime();
      return;
    }
    Mensagem("Nenhum registro a ser listado", "Tecle <enter> p/continuar. ");
    uf::MostraMensagem("Nenhum registro a ser listado!", 2);
    Mensagem("Nenhum registro a ser listado", kNovaOperacao);
  };
  // Any answer other than "1" or "2" prints nothing.
  if (modelo == "1") {
    lista(dmRela->cdsCaix01, [&] { dmRela->AbreAnalitico(selecao); },
          [&] { ResumoCaixa(usuario, nome, de, ate); });
  } else if (modelo == "2") {
    lista(dmRela->cdsCaix03, [&] { dmRela->AbreSintetico(selecao); },
          [&] { ResumoCaixaSintetico(usuario, nome, de, ate); });
  }
}

void ListaCaixaTexto() {
  if (!LiberaListagem()) return;
  Mensagem("LISTAGEM ", "Infome o Modelo <1>Analitica <2>Sintetica");
  // Filled in beforehand, so accepting the prompt unchanged gives the analytic listing.
  std::string modelo = "1";
  if (!platform::vcl::InputQuery("LISTAGEM",
                                 "===================\r1 - Analitica      \r2 - Sintetica      \r"
                                 "===================\rInforme o Modelo          ",
                                 modelo)) {
    Mensagem("Nenhuma modelo informado", kNovaOperacao);
    return;
  }
  GeraListagemCaixa(modelo);
}

}  // namespace till
