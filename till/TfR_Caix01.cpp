/*
 * Lays out and fills the analytic till report, one line per movement of dmRela->cdsCaix01, grouped
 * by payment form and closed by a summary of framed boxes. The constructor only creates bands and
 * labels and binds the callbacks; the values are set while the report engine walks the dataset.
 * Each detail line adds its amount to the group totals and to Totais, the group footer prints and
 * clears the former, and the summary prints and clears the latter. The caller opens the dataset
 * and sets the title labels before calling Preview.
 */
#include "till/TfR_Caix01.h"

#include <functional>

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "till/ApoioListagens.h"
#include "till/RelatorioCaixa.h"
#include "till/TdmRela.h"

namespace till {

using namespace platform::report;
using namespace till::relatorio;
using platform::rtl::Currency;
using listagem::Dinheiro;
namespace uf = foundation::uFuncoes;

namespace {

platform::data::TClientDataSet& Caixa() { return dmRela->cdsCaix01; }
std::string Campo(const char* nome) { return Caixa().FieldByName(nome).AsString(); }
// A null date prints as blank instead of being formatted, which matters for movements with no due
// date.
std::string DataCampo(const char* nome) {
  platform::data::TField& f = Caixa().FieldByName(nome);
  return f.IsNull() ? std::string() : listagem::DataImpressa(f.AsDateTime());
}

}  // namespace

// The callbacks hold this, so the object must stay at the same address from construction to the
// end of the preview; a copy would carry callbacks that still point at the first one.
TfR_Caix01::TfR_Caix01() {
  Prepara(qrR_Caix, "[ LISTAGENS DE CAIXA ]", Caixa());
  qrR_Caix.BeforePrint = [this](TSecao&, bool& PrintIt) { qrR_CaixBeforePrint(PrintIt); };
  const TFonte f = Fonte(), negrito = Fonte(true);
  const int h = Linha(f);

  TBanda* cabecalho = Banda(qrR_Caix, qrR_Caix, "QRBand1", TTipoBanda::btCabecalho, 0);
  TCabecalho c = Cabecalho(*cabecalho);
  // The band is created with height 0 because only Cabecalho knows how much room its contents
  // take.
  cabecalho->Height = c.Altura;
  qrLoja = c.qrLoja;
  qrPeriodo = c.qrPeriodo;

  // The column positions are repeated by the detail band below, so a column moved here must be
  // moved there too. RotuloAte takes the right edge: "VALOR" ends at 135.8 with width 15 and so
  // starts at 120.8, just after the due date, which ends at 120.4.
  TBanda* colunas = Banda(qrR_Caix, qrR_Caix, "QRBand2", TTipoBanda::btCabecalho, h + 4);
  colunas->Top = 1;
  const auto esquerda = TAlinhamentoTexto::atEsquerda;
  Rotulo(colunas, "qrlUsuario", 0, 17, 0, negrito, esquerda, "USUÁRIO");
  Rotulo(colunas, "qrlDocumento", 17.6, 19, 0, negrito, esquerda, "DOCUMENTO");
  Rotulo(colunas, "qrlHistorico", 37, 45, 0, negrito, esquerda, "HISTÓRICO");
  Rotulo(colunas, "qrlTp", 82.6, 5, 0, negrito, esquerda, "TP");
  Rotulo(colunas, "qrlDtPag", 87.9, 16, 0, negrito, esquerda, "DT. PAG.");
  Rotulo(colunas, "qrlDtVenc", 104.4, 16, 0, negrito, esquerda, "DT. VENC.");
  RotuloAte(colunas, "qrlValor", 135.8, 15, 0, negrito, "VALOR");
  RotuloAte(colunas, "qrlJuros", 151.1, 15, 0, negrito, "JUROS");
  RotuloAte(colunas, "qrlDesc", 166.4, 15, 0, negrito, "DESC.");
  RotuloAte(colunas, "qrlEntrada", 181.1, 14, 0, negrito, "ENTRADA");
  RotuloAte(colunas, "qrlSaida", 195.5, 14, 0, negrito, "SAÍDA");
  Regua(colunas, "qrRegraColunas", h);

  TBanda* grupo = Banda(qrR_Caix, qrR_Caix, "QRGroup1", TTipoBanda::btCabecalhoGrupo, h + 4);
  // A new group starts when this value changes from one row to the next, so the rows must arrive
  // ordered by payment form; otherwise one form would be split over several groups, each with its
  // own partial totals.
  grupo->Expressao = [] { return Campo("FPG_CODIGO"); };
  grupo->BeforePrint = [this](TControle&, bool&) { QRGroup1BeforePrint(); };
  qrFormaPag = Rotulo(grupo, "qrFormaPag", 0, 190, 0, negrito, esquerda);
  Regua(grupo, "qrRegraGrupo", h);

  TBanda* detalhe = Banda(qrR_Caix, qrR_Caix, "QRBand3", TTipoBanda::btDetalhe, h);
  detalhe->BeforePrint = [this](TControle&, bool&) { QRBand3BeforePrint(); };
  detalhe->AfterPrint = [this](TBanda&) { QRBand3AfterPrint(); };
  qrUsuApelido_ = Rotulo(detalhe, "qrUsuApelido", 0, 17, 0, Fonte(true, 7), esquerda);
  qrDoc_ = Rotulo(detalhe, "qrDoc", 17.6, 19, 0, f, esquerda);
  qrHistorico_ = Rotulo(detalhe, "qrHistorico", 37, 45, 0, f, esquerda);
  qrTp = Rotulo(detalhe, "qrTp", 82.6, 5, 0, f, esquerda);
  qrData_ = Rotulo(detalhe, "qrData", 87.9, 16, 0, f, esquerda);
  qrDataVenc_ = Rotulo(detalhe, "qrDataVenc", 104.4, 16, 0, f, esquerda);
  qrValorDoc_ = RotuloAte(detalhe, "qrValorDoc", 135.8, 15, 0, f);
  qrJuros_ = RotuloAte(detalhe, "qrJuros", 151.1, 15, 0, f);
  qrDesconto_ = RotuloAte(detalhe, "qrDesconto", 166.4, 15, 0, f);
  qrCredito = RotuloAte(detalhe, "qrCredito", 181.1, 14, 0, f);
  qrDebito = RotuloAte(detalhe, "qrDebito", 195.5, 14, 0, f);

  // The height h + 8 holds a rule at 0, the text at 4, a second rule at 4 + h and 4 units of space
  // below it.
  TBanda* rodapeGrupo = Banda(qrR_Caix, qrR_Caix, "QRBand6", TTipoBanda::btRodapeGrupo, h + 8);
  grupo->FooterBand = rodapeGrupo;
  rodapeGrupo->BeforePrint = [this](TControle&, bool&) { QRBand6BeforePrint(); };
  rodapeGrupo->AfterPrint = [this](TBanda&) { QRBand6AfterPrint(); };
  Regua(rodapeGrupo, "qrRegraGrupo1", 0);
  RotuloAte(rodapeGrupo, "qrlEntradas", 138, 18, 4, negrito, "ENTRADAS:");
  qrTotalFPGCre = RotuloAte(rodapeGrupo, "qrTotalFPGCre", 160, 20, 4, negrito, "0,00");
  RotuloAte(rodapeGrupo, "qrlSaidas", 178, 14, 4, negrito, "SAÍDAS:");
  qrTotalFpgDeb = RotuloAte(rodapeGrupo, "qrTotalFpgDeb", 195.9, 17, 4, negrito, "0,00");
  Regua(rodapeGrupo, "qrRegraGrupo2", 4 + h);

  // Created with height 0; Resumo sets the real height after placing the last line.
  TBanda* sumario = Banda(qrR_Caix, qrR_Caix, "QRBand4", TTipoBanda::btSumario, 0);
  sumario->BeforePrint = [this](TControle&, bool&) { QRBand4BeforePrint(); };
  sumario->AfterPrint = [this](TBanda&) { QRBand4AfterPrint(); };
  Resumo(*sumario);

  qrUsuario = Rodape(qrR_Caix);
}

// Creates the summary once, at construction, when no total is known yet. Each amount is therefore
// stored in resumo_ as a label paired with a function, and QRBand4BeforePrint calls the functions
// once the detail lines have been added up.
void TfR_Caix01::Resumo(TBanda& banda) {
  const TFonte f = Fonte(), negrito = Fonte(true);
  const int h = Linha(f);
  struct TLinha {
    const char* Legenda;
    std::function<Currency()> Valor;
    bool Negrito = false;
  };
  // The functions below refer to the member Totais through this reference, so they see its later
  // values. Resetting it by assignment keeps them valid, since the object stays in place.
  const TTotaisCaixa& t = Totais;
  // A framed box of lines, its title in bold; its height.
  int caixas = 0;
  // Draws one box and returns its height, which is h for the title and for each line plus 4 of
  // margin: ten lines give 4 + 11h. Captions take 60% of the width and amounts the rest. In a box
  // 64 wide at 0, the caption runs from 1.5 to 39.9 and the amount from 39.9 to 62.5.
  auto caixa = [&](const char* titulo, double esquerda, double largura, int topo, const std::vector<TLinha>& linhas) {
    // The box number and line number keep control names distinct, as in "qrValor2_3" for the third
    // line of the second box. The underscore also separates these captions from the plain
    // "qrLegenda1" names used for the key at the bottom.
    const std::string n = std::to_string(++caixas);
    const int altura = 4 + h * static_cast<int>(linhas.size() + 1);
    Moldura(&banda, "qrCaixa" + n, esquerda, largura, topo, altura);
    Rotulo(&banda, "qrTituloCaixa" + n, esquerda + 1.5, largura - 3, topo + 2, negrito, TAlinhamentoTexto::atEsquerda,
           titulo);
    int y = topo + 2 + h;
    int i = 0;
    for (const TLinha& l : linhas) {
      const std::string m = n + "_" + std::to_string(++i);
      const TFonte& fl = l.Negrito ? negrito : f;
      Rotulo(&banda, "qrLegenda" + m, esquerda + 1.5, largura * 0.6, y, fl, TAlinhamentoTexto::atEsquerda, l.Legenda);
      resumo_.push_back({RotuloAte(&banda, "qrValor" + m, esquerda + largura - 1.5, largura * 0.4 - 3, y, fl),
                         l.Valor});
      y += h;
    }
    return altura;
  };
  const int vendas = caixa("RESUMO VENDA POR FORMA PAGAMENTO", 0, 64, 0,
                           {{"DINHEIRO:", [&t] { return t.nTotalEspV; }},
                            {"CHEQUE A VISTA:", [&t] { return t.nTotalChqav; }},
                            {"CHEQUE PRE-DATADO:", [&t] { return t.nTotalChqpv; }},
                            {"CARTÕES:", [&t] { return t.nTotalCarV; }},
                            {"PROMISSÓRIA", [&t] { return t.nTotalProV; }},
                            {"FINANCEIRAS:", [&t] { return t.nTotalFinV; }},
                            {"DUPLICATAS:", [&t] { return t.nTotalDupV; }},
                            {"TICKETS:", [&t] { return t.nTotalTktV; }},
                            {"RECARGAS", [&t] { return t.nTotalEspF; }},
                            {"TOTAL DA VENDA:", [&t] { return t.TotalVendas(); }, true}});
  // The returned height is not needed: with nine lines this box is shorter than the ten-line sales
  // box beside it, which already counts in the position of the signatures.
  caixa("RESUMO RECEBIMENTO POR FORMA PAG.", 65, 64, 0,
        {{"DINHEIRO:", [&t] { return t.nTotalEspR; }},
         {"CHEQUE A VISTA:", [&t] { return t.nTotalChqar; }},
         {"CHEQUE PRE-DATADO:", [&t] { return t.nTotalChqpr; }},
         {"CARTÕES:", [&t] { return t.nTotalCarR; }},
         {"PROMISSÓRIA", [&t] { return t.nTotalProR; }},
         {"FINANCEIRAS:", [&t] { return t.nTotalFinR; }},
         {"DUPLICATAS:", [&t] { return t.nTotalDupR; }},
         {"TICKETS:", [&t] { return t.nTotalTktR; }},
         {"TOTAL DO REC:", [&t] { return t.TotalRecebimentos(); }, true}});
  // Adds sales and receipts for each form. The "RECARGAS" amount of the sales box, nTotalEspF, is
  // not part of "ESPECIE" here.
  const int mini = caixa("MINI RESUMO FORMA PAGAMENTO", 131, 64.9, 0,
                         {{"ESPECIE:", [&t] { return t.nTotalEspR + t.nTotalEspV; }},
                          {"CHQ A VISTA:", [&t] { return t.nTotalChqar + t.nTotalChqav; }},
                          {"CHQ PRE-DATADO:", [&t] { return t.nTotalChqpr + t.nTotalChqpv; }},
                          {"TICKETS:", [&t] { return t.nTotalTktR + t.nTotalTktV; }},
                          {"CARTÕES:", [&t] { return t.nTotalCarR + t.nTotalCarV; }}});
  // The period's balance and the running balance are separate lines. With entries of 500, exits of
  // 120 and a previous balance of 100, "SALDO" is 380 and "SALDO ATUAL" is 480. The previous
  // balance is read from the global when the band prints, not when the box is created.
  const int resumoCaixa =
      caixa("RESUMO DO CAIXA", 131, 64.9, mini + 6,
            {{"TOTAL ENTRADAS:", [&t] { return t.nCreditos; }},
             {"TOTAL SAÍDAS:", [&t] { return t.nDebitos; }},
             {"SALDO:", [&t] { return t.nCreditos - t.nDebitos; }, true},
             {"SALDO ANTERIOR:", [] { return uf::nSaldoAnterior; }},
             {"SALDO ATUAL:", [&t] { return t.nCreditos - t.nDebitos + uf::nSaldoAnterior; }, true}});
  // The signatures go below the taller column. On the right, two boxes of five lines with a gap of
  // 6 take 14 + 12h, against 4 + 11h for the sales box, so the signatures start at 26 + 12h.
  int y = std::max(vendas, mini + 6 + resumoCaixa) + 12;
  Rotulo(&banda, "qrGerente", 0, 62, y, f, TAlinhamentoTexto::atEsquerda, "GERENTE:_______________________");
  Rotulo(&banda, "qrFinanceiro", 65, 64, y, f, TAlinhamentoTexto::atEsquerda, "FINANCEIRO:____________________");
  y += 2 * h;
  int i = 0;
  for (const char* legenda : {"LEGENDA", "V-venda", "R-Recebimento de títulos", "S-sangria", "E-suprimento",
                              "X - Cancelamento", "F - Recargas"}) {
    Rotulo(&banda, "qrLegenda" + std::to_string(++i), 0, 62, y, negrito, TAlinhamentoTexto::atEsquerda, legenda);
    y += h;
  }
  banda.Height = y + 4;
}

// Totals start from zero on each run, so nothing left from an earlier run is counted. An open but
// empty dataset cancels the printing.
void TfR_Caix01::qrR_CaixBeforePrint(bool& PrintIt) {
  nTotalFpgCre = nTotalFpgDeb = 0;
  Totais = {};
  PrintIt = !Caixa().IsEmpty();
}

void TfR_Caix01::QRGroup1BeforePrint() { qrFormaPag->Caption = "FORMA DE PAGAMENTO: " + Campo("FPG_DESCRICAO"); }

// Fills the labels from the current row and adds its amount to the totals, so it must run exactly
// once per row. The widths given to Cabe (17, 19 and 45) repeat the label widths set in the
// constructor and must change with them.
void TfR_Caix01::QRBand3BeforePrint() {
  const TFonte f = Fonte();
  const std::string tipo = Campo("CXA_TIPO"), tipoDoc = Campo("CXA_TIPODOC");
  qrUsuApelido_->Caption = Cabe(qrUsuApelido_->Font, Campo("USU_APELIDO"), 17);
  qrDoc_->Caption = Cabe(f, Campo("CXA_DOC"), 19);
  qrHistorico_->Caption = Cabe(f, Campo("CXA_HISTORICO"), 45);
  qrData_->Caption = DataCampo("CXA_DATA");
  qrDataVenc_->Caption = DataCampo("CXA_DATAVENC");
  qrValorDoc_->Caption = Dinheiro(Caixa().FieldByName("CXA_VALORDOC").AsCurrency());
  qrJuros_->Caption = Dinheiro(Caixa().FieldByName("CXA_JUROS").AsCurrency());
  qrDesconto_->Caption = Dinheiro(Caixa().FieldByName("CXA_DESCONTO").AsCurrency());
  const Currency valor = Caixa().FieldByName("CXA_VALORPAGO").AsCurrency();
  // The amount goes into one column only and the other is blanked. Any CXA_TIPO other than "C" is
  // treated as an exit. A credit of 50 with document type "U" prints "E" and 50 under "ENTRADA"; a
  // debit prints "D" whatever its document type.
  if (tipo == "C") {
    qrTp->Caption = tipoDoc == "E" || tipoDoc == "U" ? "E" : tipoDoc;
    qrCredito->Caption = Dinheiro(valor);
    qrDebito->Caption = "";
    nTotalFpgCre += valor;
  } else {
    qrTp->Caption = "D";
    qrDebito->Caption = Dinheiro(valor);
    qrCredito->Caption = "";
    nTotalFpgDeb += valor;
  }
  // A form the terminal does not know counts in its group only.
  platform::data::TClientDataSet& formas = foundation::dma->cdsForm;
  // The dataset is opened on demand and left open, and Locate moves the current row of this shared
  // dataset. The lookup is needed because Totais.Soma classifies by FPG_CODIGORES, not by the
  // row's own FPG_CODIGO. For a form that is not found, the amount appears in the group footer but
  // in no summary box.
  if (!formas.Active()) formas.Open();
  if (formas.Locate("FPG_CODIGO", Caixa().FieldByName("FPG_CODIGO").Value()))
    Totais.Soma(formas.FieldByName("FPG_CODIGORES").AsString(), tipo, tipoDoc, Campo("CXA_HISTORICO"), valor);
}

void TfR_Caix01::QRBand3AfterPrint() { qrCredito->Caption = qrDebito->Caption = ""; }

// Runs after the last line of the group. Credits of 10 and 5 and a debit of 3 in one form give 15
// for entries and 3 for exits.
void TfR_Caix01::QRBand6BeforePrint() {
  qrTotalFPGCre->Caption = Dinheiro(nTotalFpgCre);
  qrTotalFpgDeb->Caption = Dinheiro(nTotalFpgDeb);
}

// Without this reset the next payment form would start with the amounts of the one just printed.
void TfR_Caix01::QRBand6AfterPrint() {
  nTotalFpgCre = nTotalFpgDeb = 0;
  qrTotalFPGCre->Caption = qrTotalFpgDeb->Caption = Dinheiro(0);
}

// The amounts are computed only now, when the detail lines have been added to Totais; the order of
// resumo_ does not matter, since each entry carries its own label.
void TfR_Caix01::QRBand4BeforePrint() {
  for (TValor& v : resumo_) v.Rotulo->Caption = Dinheiro(v.Valor());
}

// Clears the global previous balance as well as the totals, so it cannot leak into a later
// listing. Printing the summary again would show "SALDO ANTERIOR" as zero unless the balance is
// set first.
void TfR_Caix01::QRBand4AfterPrint() {
  Totais = {};
  uf::nSaldoAnterior = 0;
}

// Starts the run that fires the callbacks above, so cdsCaix01 must be open and stay open until
// this returns.
bool TfR_Caix01::Preview() { return qrR_Caix.Visualizar(); }

}  // namespace till
