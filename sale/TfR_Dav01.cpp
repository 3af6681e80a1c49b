/*
 * Builds the DAV page once, in the constructor, and fills it in two stages. Preenche copies the
 * header data from dmv->cdsDavs and dma->cdsLoja into labels, so it has to run before printing,
 * with both datasets on the wanted record. While the report prints, the items group walks
 * dmv->cdsItdv and the BeforePrint handlers write the current row, the totals and the closing
 * label. Control names tie the layout to the code that fills it: lookups skip a name they don't
 * find, so a rename on one side leaves the label as it was, with no error.
 */
#include "sale/TfR_Dav01.h"

#include "foundation/Tdma.h"
#include "foundation/uFuncoes.h"
#include "sale/Tdmv.h"

namespace sale {

using namespace platform::report;
namespace data = platform::data;
namespace uf = foundation::uFuncoes;
using foundation::dma;

namespace {

// Columns of the item rows and their titles: left, width, alignment.
struct TColuna {
  // Suffix of two labels: "tit" plus nome in the heading band and "det" plus nome in the item
  // band.
  const char* nome;
  const char* titulo;
  int left, width;
  TAlinhamentoTexto alinhamento;
};
// The order is shared with textos in QRBand2BeforePrint, which pairs text and column by index; a
// column added here needs its text at the same place there, or the loop reads past the end of
// textos. The last column ends at 636 + 70 = 706, just before the cancelled mark at 708.
constexpr TColuna kColunas[] = {
    {"Item", "", 0, 30, TAlinhamentoTexto::atEsquerda},
    {"Codigo", "CÓDIGO", 32, 96, TAlinhamentoTexto::atEsquerda},
    {"Produto", "PRODUTO", 130, 228, TAlinhamentoTexto::atEsquerda},
    {"Qtd", "QTD", 360, 56, TAlinhamentoTexto::atDireita},
    {"Un", "UN", 420, 26, TAlinhamentoTexto::atEsquerda},
    {"Unit", "VL UNIT", 448, 64, TAlinhamentoTexto::atDireita},
    {"Desc", "VL DESC", 514, 56, TAlinhamentoTexto::atDireita},
    {"Acresc", "VL ACRESC", 572, 62, TAlinhamentoTexto::atDireita},
    {"Total", "VL TOTAL", 636, 70, TAlinhamentoTexto::atDireita},
};

// Item rows and totals both take their money text from here, so the two print in one format.
std::string Valor(const data::TField& f) { return uf::FormataValor(f.AsCurrency().ToDouble()); }

}  // namespace

// The band handlers set here capture this, so the object must stay alive for as long as qrR_Dav
// can print.
TfR_Dav01::TfR_Dav01() : qrR_Dav("qrR_Dav") {
  qrR_Dav.Titulo = "DAV";
  qrR_Dav.LarguraPapelMm = 210;
  qrR_Dav.AlturaPapelMm = 297;

  Cab_Pag = qrR_Dav.CriarBanda("Cab_Pag", TTipoBanda::btTitulo);
  Cab_Pag->Height = 250;
  // Read after the paper size is set, because the full-width labels, the totals box and the
  // cancelled mark are all measured from it.
  int largura = qrR_Dav.LarguraUtil();
  auto* titulo = Rotulo(Cab_Pag, "lblTitulo", 0, 0, largura, true, TAlinhamentoTexto::atCentro);
  titulo->Caption = "DOCUMENTO AUXILIAR DE VENDA - \"PEDIDO\"";
  titulo->Font.Altura = 16;
  Rotulo(Cab_Pag, "lblAviso1", 0, 22, largura, false, TAlinhamentoTexto::atCentro)->Caption =
      "NÃO É DOCUMENTO FISCAL - NÃO É VÁLIDO COMO RECIBO E COMO GARANTIA DE";
  Rotulo(Cab_Pag, "lblAviso2", 0, 36, largura, false, TAlinhamentoTexto::atCentro)->Caption =
      "MERCADORIA - NÃO COMPROVA PAGAMENTO";
  Rotulo(Cab_Pag, "lblEmitente", 0, 56, largura, true, TAlinhamentoTexto::atCentro)->Caption =
      "IDENTIFICAÇÃO DO ESTABELECIMENTO EMITENTE";
  Rotulo(Cab_Pag, "lblDenominacao", 0, 72, largura, true)->Caption = "DENOMINAÇÃO";
  // Tops are 86, 100, 114 and 128; with a height of 14 the last line ends at 142, clear of the
  // next heading at 148.
  for (int i = 1; i <= 4; ++i) Rotulo(Cab_Pag, "lblLoja" + std::to_string(i), 0, 72 + 14 * i, largura);
  Rotulo(Cab_Pag, "lblDestinatario", 0, 148, largura, true)->Caption = "IDENTIFICAÇÃO DESTINATÁRIO";
  // Tops run from 162 to 204, so the last line ends at 218, above the number row at 224.
  for (int i = 1; i <= 4; ++i) Rotulo(Cab_Pag, "lblCliente" + std::to_string(i), 0, 148 + 14 * i, largura);
  // Three labels share this row: 0 to 250, 250 to 480, and 480 to the right edge. They end at 238,
  // inside the band's height of 250.
  Rotulo(Cab_Pag, "lblNumero", 0, 224, 250, true);
  Rotulo(Cab_Pag, "lblNumeroFiscal", 250, 224, 230, true);
  Rotulo(Cab_Pag, "lblEmissao", 480, 224, largura - 480, true);

  itens_ = qrR_Dav.CriarGrupo("Itens");
  // Moves the shared cursor of cdsItdv: record 1 rewinds, so a second print starts again from the
  // first item, and later records step forward. Returning false ends the group; an empty dataset
  // is at Eof right after First, so it gives no item row. The detail handler reads whatever row
  // the cursor is on, so nothing else may move it during printing.
  itens_->OnDataRecord = [](int RecNo) {
    data::TClientDataSet& itdv = dmv->cdsItdv;
    if (RecNo == 1)
      itdv.First();
    else
      itdv.Next();
    return !itdv.Eof();
  };
  Grupo = itens_->CriarBanda("Grupo", TTipoBanda::btCabecalho);
  Grupo->Height = 18;
  QRBand2 = itens_->CriarBanda("QRBand2", TTipoBanda::btDetalhe);
  QRBand2->Height = 15;
  // Title and value labels come from the same entry, so a changed position or width moves both
  // together.
  for (const TColuna& c : kColunas) {
    Rotulo(Grupo, std::string("tit") + c.nome, c.left, 2, c.width, true, c.alinhamento)->Caption = c.titulo;
    Rotulo(QRBand2, std::string("det") + c.nome, c.left, 0, c.width, false, c.alinhamento);
  }
  Rotulo(QRBand2, "detCancelado", 708, 0, largura - 708);
  QRBand2->BeforePrint = [this](TControle& s, bool& p) { QRBand2BeforePrint(s, p); };

  Cab_grupo = itens_->CriarBanda("Cab_grupo", TTipoBanda::btSumario);
  Cab_grupo->Height = 80;
  Rotulo(Cab_grupo, "lblQtdItens", 0, 8, 200, true);
  auto* caixa = Cab_grupo->Criar<TDesenho>("shpTotais");
  caixa->Forma = TFormaDesenho::fdRetangulo;
  caixa->Left = largura - 260;
  caixa->Top = 4;
  caixa->Width = 260;
  caixa->Height = 72;
  const char* totais[][2] = {{"TOTAL BRUTO:", "lblTotalBruto"},
                             {"TOTAL DO DESCONTO:", "lblTotalDesconto"},
                             {"TOTAL ACRÉSCIMO:", "lblTotalAcrescimo"},
                             {"TOTAL LIQUIDO:", "lblTotalLiquido"}};
  // Rows sit at 8, 24, 40 and 56; the last ends at 70, within the box that spans 4 to 76. The
  // caption label takes the value label's name plus "Titulo", which keeps the two names distinct
  // for Procurar.
  for (int i = 0; i < 4; ++i) {
    Rotulo(Cab_grupo, std::string(totais[i][1]) + "Titulo", largura - 254, 8 + 16 * i, 140, true)->Caption = totais[i][0];
    Rotulo(Cab_grupo, totais[i][1], largura - 110, 8 + 16 * i, 104, false, TAlinhamentoTexto::atDireita);
  }
  Cab_grupo->BeforePrint = [this](TControle& s, bool& p) { Cab_grupoBeforePrint(s, p); };

  ChildBand1 = qrR_Dav.CriarBanda("ChildBand1", TTipoBanda::btSumario);
  ChildBand1->Top = 0;
  // The observation has no fixed length, so the band takes its height from the memo.
  ChildBand1->AutoSize = true;
  auto* obs = ChildBand1->Criar<TMemo>("memObs");
  obs->Align = TAlinhamento::alTopo;
  QRBand1 = qrR_Dav.CriarBanda("QRBand1", TTipoBanda::btSumario);
  QRBand1->Top = 1;
  QRBand1->Height = 24;
  Rotulo(QRBand1, "lblMd5", 0, 6, 300);
  Rotulo(QRBand1, "lblVedada", 300, 6, largura - 300, false, TAlinhamentoTexto::atDireita)->Caption =
      "É VEDADA A AUTENTICAÇÃO DESTE DOCUMENTO - NÃO É DOCUMENTO FISCAL";
  QRBand1->BeforePrint = [this](TControle& s, bool& p) { QRBand1BeforePrint(s, p); };
}

// Creates a one-line label inside pai. Height 14 and font 11 are the defaults; the caller adjusts
// the rest through the returned pointer, as the title does with its font of 16. Names should be
// unique over the whole report, since Procura stops at the first match.
TRotulo* TfR_Dav01::Rotulo(TControle* pai, const std::string& nome, int left, int top, int width, bool negrito,
                           TAlinhamentoTexto a) {
  auto* l = pai->Criar<TRotulo>(nome);
  l->Left = left;
  l->Top = top;
  l->Width = width;
  l->Height = 14;
  l->Font.Altura = 11;
  l->Font.Negrito = negrito;
  l->Alignment = a;
  return l;
}

namespace {
// Depth-first search through a section's bands and, by recursion, its nested groups. It gives the
// first control with that name, or null when there is none.
TControle* Procura(TSecao& s, const std::string& nome) {
  for (const TSecao::TItem& i : s.Itens()) {
    if (i.Banda != nullptr)
      if (TControle* c = i.Banda->Procurar(nome)) return c;
    if (i.Grupo != nullptr)
      if (TControle* c = Procura(*i.Grupo, nome)) return c;
  }
  return nullptr;
}
}  // namespace

// Reads the current DAV and store records without moving either cursor. Item rows and totals are
// left to the BeforePrint handlers.
void TfR_Dav01::Preenche() {
  data::TClientDataSet& davs = dmv->cdsDavs;
  data::TClientDataSet& loja = dma->cdsLoja;
  auto v = [&davs](const char* n) { return davs.FieldByName(n).AsString(); };
  auto l = [&loja](const char* n) { return loja.FieldByName(n).AsString(); };
  // Opens the cities dataset on first use and leaves it open, positioned on the city found. A null
  // or unknown code gives an empty name, so the address line still prints.
  auto cidade = [](const data::TField& municipio) {
    data::TClientDataSet& muni = dma->cdsMuni;
    if (!muni.Active()) muni.Open();
    return !municipio.IsNull() && muni.Locate("MUN_CODIGO", municipio.Value()) ? muni.FieldByName("MUN_NOME").AsString()
                                                                               : std::string();
  };
  auto poe = [this](const std::string& nome, const std::string& texto) {
    if (auto* r = dynamic_cast<TRotulo*>(Procura(qrR_Dav, nome)); r != nullptr) r->Caption = texto;
  };
  // The separator comes with the text: "SALA 2" becomes " - SALA 2", and an empty complement adds
  // nothing, not even the dash.
  auto complemento = [](const std::string& c) { return c.empty() ? std::string() : " - " + c; };
  poe("lblLoja1", "LOJA: " + l("LOJ_CODIGO") + " - " + l("LOJ_NOME") + " - " + l("LOJ_FANTASIA"));
  poe("lblLoja2", "ENDEREÇO: " + l("LOJ_ENDERECO") + ", " + l("LOJ_NUMERO") + complemento(l("LOJ_COMPL_ENDERECO")) +
                      " BAIRRO: " + l("LOJ_BAIRRO"));
  poe("lblLoja3", "CIDADE: " + cidade(loja.FieldByName("MUN_CODIGO")) + " ESTADO: " + l("LOJ_UF") + " FONES: " +
                      l("LOJ_FONE") + " - " + l("LOJ_CELULAR"));
  poe("lblLoja4", "CNPJ: " + l("LOJ_CNPJ") + " - I.E: " + l("LOJ_CGF") + " - EMAIL: " + l("LOJ_EMAIL"));
  poe("lblCliente1", "CLIENTE: " + v("CLI_CODIGO") + " - " + v("CLI_NOME") + " - " + v("CLI_FANTASIA"));
  std::string complemCli;
  // FindField answers null for an absent column where FieldByName would raise, so a DAV dataset
  // without this column still prints, with no complement.
  if (data::TField* c = davs.FindField("CLI_COMPL_ENDERECO")) complemCli = c->AsString();
  poe("lblCliente2", "ENDEREÇO: " + v("CLI_ENDERECO") + ", " + v("CLI_NUMERO") + complemento(complemCli) +
                         " BAIRRO: " + v("CLI_BAIRRO"));
  poe("lblCliente3", "CIDADE: " + cidade(davs.FieldByName("MUN_CODIGO")) + " ESTADO: " + v("CLI_UF") + " FONES: " +
                         v("CLI_FONE") + " - " + v("CLI_CELULAR"));
  poe("lblCliente4", "CNPJ: " + v("CLI_CPF_CNPJ") + " - I.E: " + v("CLI_IDENTIDADE") + " - EMAIL: " + v("CLI_EMAIL"));
  poe("lblNumero", "Nº DOCUMENTO: " + uf::InteiroComZeros(davs.FieldByName("VEN_NUMDAV").AsLargeInt(), 13));
  poe("lblNumeroFiscal", "Nº DOCUMENTO FISCAL: " + v("VEN_NOCOO"));
  poe("lblEmissao", "DT EMISSÃO " + v("VEN_DATA"));
  if (auto* obs = dynamic_cast<TMemo*>(ChildBand1->Procurar("memObs")); obs != nullptr) obs->Lines = v("VEN_OBS");
  // Replaces the constructor's plain "DAV" with the same number text that lblNumero shows.
  qrR_Dav.Titulo = "DAV-" + uf::InteiroComZeros(davs.FieldByName("VEN_NUMDAV").AsLargeInt(), 13);
}

// Runs for each item row once OnDataRecord has placed the cursor, and rewrites the same set of
// labels each time.
void TfR_Dav01::QRBand2BeforePrint(TControle& Sender, bool& /*PrintIt*/) {
  data::TClientDataSet& itdv = dmv->cdsItdv;
  auto i = [&itdv](const char* n) -> data::TField& { return itdv.FieldByName(n); };
  // Nine texts in the order of kColunas.
  const std::string textos[] = {i("IVD_ITEM").AsString(),
                                i("PRO_CODIGO").AsString(),
                                i("PRO_DESCRICAO").AsString(),
                                uf::FormataQuantidade(i("IVD_QTDE").AsCurrency().ToDouble()),
                                i("PRO_UNIDADE").AsString(),
                                Valor(i("IVD_PRECO")),
                                Valor(i("IVD_DESCONTO")),
                                Valor(i("IVD_ACRESCIMO")),
                                Valor(i("IVD_LIQUIDO"))};
  for (std::size_t c = 0; c < std::size(kColunas); ++c)
    if (auto* r = dynamic_cast<TRotulo*>(Sender.Procurar(std::string("det") + kColunas[c].nome))) r->Caption = textos[c];
  // The blank matters: the label is reused from row to row, so without it the mark of a cancelled
  // item would stay on the rows after it.
  if (auto* r = dynamic_cast<TRotulo*>(Sender.Procurar("detCancelado")))
    r->Caption = i("IVD_CANCELADO").AsString() == "S" ? "-cancelado" : " ";
}

// The count is of the rows in cdsItdv, cancelled ones included, while the four totals come from
// the DAV's own record and are not summed from the printed rows. A count of 1 takes the singular
// caption; 0 takes the plural.
void TfR_Dav01::Cab_grupoBeforePrint(TControle& Sender, bool& /*PrintIt*/) {
  data::TClientDataSet& davs = dmv->cdsDavs;
  int quantos = dmv->cdsItdv.RecordCount();
  auto poe = [&Sender](const char* nome, const std::string& texto) {
    if (auto* r = dynamic_cast<TRotulo*>(Sender.Procurar(nome))) r->Caption = texto;
  };
  poe("lblQtdItens", (quantos == 1 ? "Qtd. Item: " : "Qtd. Itens: ") + uf::FormataInteiro(quantos));
  poe("lblTotalBruto", Valor(davs.FieldByName("VEN_TOTALBRUTO")));
  poe("lblTotalDesconto", Valor(davs.FieldByName("VEN_TOTALDESC")));
  poe("lblTotalAcrescimo", Valor(davs.FieldByName("VEN_TOTALACRESC")));
  poe("lblTotalLiquido", Valor(davs.FieldByName("VEN_TOTALLIQUIDO")));
}

// uf::sMd5 is read as the band prints, so the label shows the value held at that moment and not
// the one from construction.
void TfR_Dav01::QRBand1BeforePrint(TControle& Sender, bool& /*PrintIt*/) {
  if (auto* r = dynamic_cast<TRotulo*>(Sender.Procurar("lblMd5")))
    r->Caption = "MD5-" + uf::sMd5 + " Lumivendo-e " + "7.1";
}

}  // namespace sale
