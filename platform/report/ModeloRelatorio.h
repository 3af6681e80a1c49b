// Reports from templates: an XML file of our own format (or the same text held by a setting) describes
// the page, the bands and the objects on them; at print time the bands are bound to named datasets and
// the texts take field values and report variables. A template is data: it holds no code and nothing in
// it runs but the references below.
//
//   <relatorio>
//     <variavel nome="PossuiNFe" valor="'N'"/>                       default of a report variable
//     <pagina largura="80" altura="297" esquerda="2" topo="2" direita="2" base="2" continua="sim"/>
//     <banda nome="ReportTitle1" tipo="titulo" altura="12" esticar="sim">
//       <memo nome="Memo1" esquerda="0" topo="0" largura="76" altura="4" fonte="Arial" tamanho="8"
//             negrito="sim" alinhamento="centro">CNPJ: [Emitente.CNPJ]</memo>
//       <imagem nome="ImgLogo" esquerda="0" topo="0" largura="20" altura="12" campo="Parametros.LogoCarregado"
//               ajuste="proporcional"/>
//       <linha esquerda="0" topo="11" largura="76" estilo="pontilhado"/>
//     </banda>
//     <banda nome="MasterData1" tipo="dados" dados="DadosProdutos" altura="4" esticar="sim">...</banda>
//     <banda nome="Child1" tipo="filha" de="MasterData1" altura="4">...</banda>
//   </relatorio>
//
// Measures are millimetres (a point for decimals); font sizes points; flags "sim" or "nao".
// Band types: "titulo" (once, first), "cabecalho" (top of each page), "dados" (once per row of its
// dataset; without "dados", once), "filha" (after the band named by "de", each time that one prints),
// "sumario" (after the data), "rodape" (foot of each page). Bands print by type, then in file order.
// Every band and object may carry visivel="nao" and visivelSe="Conjunto.Campo" (or a variable name):
// printed only when that value is filled (a text not blank, a number not 0, a flag true).
// A memo keeps its width, wraps at it (quebrar="nao": only at line breaks) and grows with its text
// (esticar="nao": keeps its height); a band with esticar="sim" grows with what it holds.
// Memo texts: each line trimmed, lines joined by line breaks; "[Conjunto.Campo]" is the field of the
// dataset's current row (the row being printed for a data band's dataset, else the first),
// "[Variavel]" a report variable, "[Conjunto.Campo#formato]" with one of the formats "moeda"
// (1.234,50), "n0" to "n4" (decimals, thousands grouped), "data" (dd/mm/yyyy), "hora" (hh:nn:ss) and
// "datahora"; "[[" is a "[". A "<script>" is refused.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Relatorio.h"

namespace platform::data {
class TDataSet;
}

namespace platform::report {

class TModeloRelatorio {
 public:
  TModeloRelatorio();
  ~TModeloRelatorio();
  TModeloRelatorio(const TModeloRelatorio&) = delete;
  TModeloRelatorio& operator=(const TModeloRelatorio&) = delete;

  // Load a template in place of the one before. A text that is not a template raises
  // platform::rtl::Exception "Modelo de relatório inválido (linha N): ..." and leaves the report as it
  // was. CarregarArquivo returns false (nothing changed) when the file does not exist; it sets
  // FileName to the file, CarregarTexto clears it.
  bool CarregarArquivo(const std::string& caminho);
  void CarregarTexto(std::string_view texto);
  bool Carregado() const { return relatorio_ != nullptr; }
  std::string FileName;

  // The datasets the template sees, by name (not owned; names without regard to case).
  void LimparConjuntos();
  void AdicionarConjunto(const std::string& nome, data::TDataSet& conjunto);
  // A report variable from an expression that is a quoted text ('S', '' for a quote inside) or a
  // number; anything else raises platform::rtl::Exception. A load drops them (the template's defaults
  // stand until they are set again).
  void DefinirVariavel(const std::string& nome, const std::string& expressao);
  // The value of a variable ("" when it has none).
  std::string Variavel(const std::string& nome) const;
  // The value of a variable's expression (the same rule).
  static std::string ValorExpressao(const std::string& expressao);

  // The name of the procedure run when the report prints. Only a name: templates hold no code.
  std::string OnReportPrint;
  // Runs before each band and object prints, with it as Sender; it may change what it shows and its
  // visibility (Visible false leaves it out of that print).
  std::function<void(TControle& Sender)> OnBeforePrint;

  // Lays the template out on pages; limpar drops the pages built before, else the new pages follow
  // them. False (no pages added) when no template is loaded. Errors of a reference (a dataset or field
  // that is not there) raise platform::rtl::Exception.
  bool Preparar(bool limpar = true);
  TPaginas& Paginas() { return paginas_; }
  const TPaginas& Paginas() const { return paginas_; }

  // A band or object of the loaded template by name; null when there is none.
  TControle* Procurar(std::string_view nome) const;
  // The report the template was turned into (null before a load): paper and margins.
  TRelatorio* Relatorio() const { return relatorio_.get(); }

  // The job's and the PDF's title.
  std::string Titulo;
  // The prepared pages in the preview (true when printed from it), on the printer (false when the
  // print dialog was abandoned; raises when it cannot print), or through a filter. An empty job title
  // takes Titulo.
  bool Visualizar(TOpcoesVisualizacao opcoes) const;
  bool Imprimir(TOpcoesImpressao opcoes) const;
  void Exportar(const TFiltroRelatorio& filtro) const;

  struct TReferencia {
    std::string conjunto;  // empty: a variable
    std::string campo;
    std::string formato;
  };
  struct TParte {
    std::string literal;
    bool referencia = false;
    TReferencia ref;
  };
  struct TObjeto {
    std::vector<TParte> texto;
    bool temTexto = false;
    // A memo that grows with its text: the template's height, the least it keeps.
    bool esticar = false;
    int alturaModelo = 0;
    bool temCondicao = false;
    TReferencia condicao;
    bool temFigura = false;
    TReferencia figura;
    // A child band: its parent, and the parent's prints it has seen; a band: how often it printed.
    const TControle* pai = nullptr;
    int vistas = 0;
    int impressoes = 0;
  };
  struct TModelo;

 private:
  void Instalar(std::unique_ptr<TModelo> modelo);
  void AntesDeImprimir(TControle& c, bool& imprimir);
  data::TDataSet* Conjunto(const std::string& nome) const;
  std::string Valor(const TReferencia& ref) const;
  bool Preenchido(const TReferencia& ref) const;

  std::unique_ptr<TRelatorio> relatorio_;
  std::map<std::string, TControle*> objetos_;  // upper-case name
  std::map<const TControle*, TObjeto> info_;
  std::map<std::string, data::TDataSet*> conjuntos_;  // upper-case name
  std::map<std::string, std::string> variaveis_;      // upper-case name -> value
  std::map<std::string, std::string> padroes_;        // the template's defaults
  TPaginas paginas_;
};

}  // namespace platform::report
