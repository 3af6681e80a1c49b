/*
 * Lays out the synthetic till listing band by band in the constructor, then fills it through
 * handlers the report engine calls while it prints. The report start seeds the running totals,
 * each detail row adds to the payment form's and the listing's totals, and the two footers show
 * them and clear them afterwards. Handlers pass data to each other only through the four Currency
 * members, so the order start, rows, group footer, summary matters. Nothing here sets the captions
 * of qrLoja, qrPeriodo and qrUsuario; the caller fills them before Preview.
 */
#include "till/TfR_Caix02.h"

#include <filesystem>

#include "foundation/uFuncoes.h"
#include "till/ApoioListagens.h"
#include "till/RelatorioCaixa.h"
#include "till/TdmRela.h"

namespace till {

using namespace platform::report;
using namespace till::relatorio;
using listagem::Dinheiro;
using platform::rtl::Currency;
namespace uf = foundation::uFuncoes;

namespace {

// Looks dmRela up at each call, so it must exist from construction until printing ends.
platform::data::TClientDataSet& Grupos() { return dmRela->cdsCaix03; }

// The three money columns: entries, exits, balance (right edges in mm).
constexpr double kEntradas = 125, kSaidas = 160, kSaldo = 195.9, kLargura = 30;

}  // namespace

TfR_Caix02::TfR_Caix02() {
  Prepara(qrR_Caix, "Listagem de Caixa - Sintética", Grupos());
  // The handlers capture this, which stays valid because the class can be neither copied nor
  // moved.
  qrR_Caix.BeforePrint = [this](TSecao&, bool& PrintIt) { qrR_CaixBeforePrint(PrintIt); };
  const TFonte f = Fonte(), negrito = Fonte(true);
  const int h = Linha(f);

  TBanda* cabecalho = Banda(qrR_Caix, qrR_Caix, "QRBand1", TTipoBanda::btCabecalho, 0);
  TCabecalho c = Cabecalho(*cabecalho);
  qrLoja = c.qrLoja;
  qrPeriodo = c.qrPeriodo;
  RotuloAte(cabecalho, "qrlSaldoAnt", kSaidas, kLargura, c.Altura + 2, negrito, "SALDO ANTERIOR:");
  qrSaldoAnt = RotuloAte(cabecalho, "qrSaldoAnt", kSaldo, kLargura, c.Altura + 2, negrito);
  // Taller than the common header by the previous balance's line, which starts 2 below it.
  cabecalho->Height = c.Altura + 2 + h;

  TBanda* colunas = Banda(qrR_Caix, qrR_Caix, "QRBand2", TTipoBanda::btCabecalho, h + 4);
  colunas->Top = 1;
  int i = 0;
  // Each heading ends at its column's right edge with a 22 mm rule under it: for the entries, from
  // 103 to 125.
  for (auto [fim, texto] : {std::pair{kEntradas, "VR. ENTRADAS"}, {kSaidas, "VR.SAÍDAS"}, {kSaldo, "SALDO"}}) {
    const std::string n = std::to_string(++i);
    RotuloAte(colunas, "qrlColuna" + n, fim, kLargura, 0, negrito, texto);
    Regua(colunas, "qrRegraColuna" + n, h, fim - 22, 22);
  }

  TBanda* grupo = Banda(qrR_Caix, qrR_Caix, "QRGroup1", TTipoBanda::btCabecalhoGrupo, h + 4);
  // The group changes when this text does, so rows of one payment form must be adjacent in the
  // dataset or the form gets several sub-totals.
  grupo->Expressao = [] { return Grupos().FieldByName("FPG_DESCRICAO").AsString(); };
  grupo->BeforePrint = [this](TControle&, bool&) { QRGroup1BeforePrint(); };
  Regua(grupo, "qrRegraGrupo", 0);
  qrFormaPag = Rotulo(grupo, "qrFormaPag", 0, 90, 4, negrito, TAlinhamentoTexto::atEsquerda);

  TBanda* detalhe = Banda(qrR_Caix, qrR_Caix, "QRBand3", TTipoBanda::btDetalhe, h);
  detalhe->BeforePrint = [this](TControle&, bool&) { QRBand3BeforePrint(); };
  detalhe->AfterPrint = [this](TBanda&) { QRBand3AfterPrint(); };
  // The first row needs these zeros, since QRBand3AfterPrint restores them only after a row has
  // printed.
  qrEntradas = RotuloAte(detalhe, "qrEntradas", kEntradas, kLargura, 0, f, "0,00");
  qrSaidas = RotuloAte(detalhe, "qrSaidas", kSaidas, kLargura, 0, f, "0,00");

  TBanda* rodapeGrupo = Banda(qrR_Caix, qrR_Caix, "QRBand6", TTipoBanda::btRodapeGrupo, h + 6);
  grupo->FooterBand = rodapeGrupo;
  rodapeGrupo->BeforePrint = [this](TControle&, bool&) { QRBand6BeforePrint(); };
  rodapeGrupo->AfterPrint = [this](TBanda&) { QRBand6AfterPrint(); };
  Rotulo(rodapeGrupo, "qrlSubTotal", 0, 40, 0, negrito, TAlinhamentoTexto::atEsquerda, "SUB-TOTAL:");
  qrEntradasGru = RotuloAte(rodapeGrupo, "qrEntradasGru", kEntradas, kLargura, 0, negrito, "0,00");
  qrSaidasGru = RotuloAte(rodapeGrupo, "qrSaidasGru", kSaidas, kLargura, 0, negrito, "0,00");
  qrSaldoGru = RotuloAte(rodapeGrupo, "qrSaldoGru", kSaldo, kLargura, 0, negrito, "0,00");
  Regua(rodapeGrupo, "qrRegraSubTotal", h + 1);

  TBanda* sumario = Banda(qrR_Caix, qrR_Caix, "QRBand4", TTipoBanda::btSumario, h + 10);
  sumario->BeforePrint = [this](TControle&, bool&) { QRBand4BeforePrint(); };
  sumario->AfterPrint = [this](TBanda&) { QRBand4AfterPrint(); };
  Rotulo(sumario, "qrlTotal", 0, 40, 4, negrito, TAlinhamentoTexto::atEsquerda, "TOTAL:");
  qrEntradasGer = RotuloAte(sumario, "qrEntradasGer", kEntradas, kLargura, 4, negrito, "0,00");
  qrSaidasGer = RotuloAte(sumario, "qrSaidasGer", kSaidas, kLargura, 4, negrito, "0,00");
  qrSaldoGer = RotuloAte(sumario, "qrSaldoGer", kSaldo, kLargura, 4, negrito, "0,00");
  Regua(sumario, "qrRegraTotal", h + 5);

  qrUsuario = Rodape(qrR_Caix);
}

void TfR_Caix02::qrR_CaixBeforePrint(bool& PrintIt) {
  // The previous balance opens the first payment form's sub-total (entries when positive, exits when
  // negative), never the final total.
  qrSaldoAnt->Caption = Dinheiro(uf::nSaldoAnterior);
  const Currency saldo = uf::nSaldoAnterior;
  // With a previous balance of -50,00, a first form with entries of 200,00 and exits of 30,00
  // shows 200,00, 80,00 and 120,00 in its sub-total, while the listing's total counts exits of
  // 30,00.
  nEntradasGru = saldo > Currency(0) ? saldo : Currency(0);
  nSaidasGru = saldo < Currency(0) ? -saldo : Currency(0);
  nEntradasGer = nSaidasGer = 0;
  // No rows means no report, even when there is a previous balance to show.
  PrintIt = !Grupos().IsEmpty();
}

void TfR_Caix02::QRGroup1BeforePrint() { qrFormaPag->Caption = Grupos().FieldByName("FPG_DESCRICAO").AsString(); }

void TfR_Caix02::QRBand3BeforePrint() {
  const std::string tipo = Grupos().FieldByName("CXA_TIPO").AsString();
  const Currency total = Grupos().FieldByName("NTOTAL").AsCurrency();
  // A row fills one column and the other keeps its 0,00. A type other than "C" or "D" prints zeros
  // in both and enters no total.
  if (tipo == "C") {
    qrEntradas->Caption = Dinheiro(total);
    nEntradasGru += total;
    nEntradasGer += total;
  } else if (tipo == "D") {
    qrSaidas->Caption = Dinheiro(total);
    nSaidasGru += total;
    nSaidasGer += total;
  }
}

// Without this, a "D" row after a "C" row would repeat the earlier entry beside its own exit.
void TfR_Caix02::QRBand3AfterPrint() { qrEntradas->Caption = qrSaidas->Caption = Dinheiro(0); }

void TfR_Caix02::QRBand6BeforePrint() {
  qrEntradasGru->Caption = Dinheiro(nEntradasGru);
  qrSaidasGru->Caption = Dinheiro(nSaidasGru);
  qrSaldoGru->Caption = Dinheiro(nEntradasGru - nSaidasGru);
}

void TfR_Caix02::QRBand6AfterPrint() {
  // Cleared only once the sub-total is printed; the group header must not do it, or the first form
  // would lose the previous balance.
  nEntradasGru = nSaidasGru = 0;
  qrEntradasGru->Caption = qrSaidasGru->Caption = qrSaldoGru->Caption = Dinheiro(0);
}

void TfR_Caix02::QRBand4BeforePrint() {
  qrEntradasGer->Caption = Dinheiro(nEntradasGer);
  qrSaidasGer->Caption = Dinheiro(nSaidasGer);
  qrSaldoGer->Caption = Dinheiro(nEntradasGer - nSaidasGer);
}

void TfR_Caix02::QRBand4AfterPrint() {
  nEntradasGer = nSaidasGer = 0;
  qrEntradasGer->Caption = qrSaidasGer->Caption = qrSaldoGer->Caption = Dinheiro(0);
}

bool TfR_Caix02::Preview() {
  // The synthetic listing can be saved as a spreadsheet too.
  qrR_Caix.SalvarPlanilha = true;
  return qrR_Caix.Visualizar();
}

}  // namespace till
