// The data module of the template DANFE: the report template, the PDF filter and the eighteen in-memory
// tables the templates read by name (the document, its parties, items, totals, billing, payments,
// transport, places and notes; the events; the voided range), how each is filled, and how a DANFE, an
// event batch or a voided range is prepared, shown, printed or written to PDF.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "edoc/nfe/TNFe.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/ModeloRelatorio.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe_services {
class TDUZaZIv;
class TEventoNFe;
class TRetInutNFe;
}  // namespace edoc::nfe_services

namespace edoc::print {

class EDUZaZIvDANFEFR : public platform::rtl::Exception {
 public:
  using platform::rtl::Exception::Exception;
};

enum class TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum class TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };

class TDUZaZIvDANFEFR;

class TDUZaZIvFRClass {
 public:
  // Raises EDUZaZIvException "AOwner deve ser do tipo TROReVIzDANFeReport" without an owner.
  explicit TDUZaZIvFRClass(TDUZaZIvDANFEFR* AOwner);
  ~TDUZaZIvFRClass();
  TDUZaZIvFRClass(const TDUZaZIvFRClass&) = delete;
  TDUZaZIvFRClass& operator=(const TDUZaZIvFRClass&) = delete;

  TDUZaZIvDANFEFR& DANFEClassOwner;
  // What is being printed (borrowed).
  const nfe::TNFe* NFe = nullptr;
  const nfe_services::TEventoNFe* Evento = nullptr;
  const nfe_services::TRetInutNFe* Inutilizacao = nullptr;

  platform::report::TModeloRelatorio frxReport;
  platform::report::TFiltroPDF frxPDFExport;

  platform::data::TClientDataSet cdsIdentificacao, cdsEmitente, cdsDestinatario, cdsDadosProdutos, cdsParametros,
      cdsDuplicatas, cdsCalculoImposto, cdsTransportador, cdsVeiculo, cdsVolumes, cdsEventos, cdsISSQN, cdsFatura,
      cdsLocalRetirada, cdsLocalEntrega, cdsInformacoesAdicionais, cdsPagamento, cdsInutilizacao;

  // Templates: a file name ending in ".fr3" (any case), or the template text itself.
  std::string FastFile, FastFileEvento, FastFileInutilizacao;
  // Kept for the settings: QPdfWriter always embeds fonts and backgrounds; there is no thread-safe mode.
  // PrintMode places the pages on the sheets (pmScale PrintOnSheet pages to a sheet, pmJoin small pages
  // one below another, pmSplit large ones cut); ZoomModePadrao is the preview's first zoom.
  bool IncorporarBackgroundPdf = true;
  bool IncorporarFontesPdf = true;
  bool OtimizaImpressaoPdf = true;
  TfrxPrintMode PrintMode = TfrxPrintMode::pmDefault;
  int PrintOnSheet = 0;
  std::set<TBorderIcon> BorderIcon{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
  bool ExibeCaptionButton = false;
  TfrxZoomMode ZoomModePadrao = TfrxZoomMode::zmDefault;
  bool ThreadSafe = false;
  // The national NF-e portal named in the authenticity hint.
  std::string PortalNFe = "www.nfe.fazenda.gov.br";

  // The datasets the template sees, in their fixed order.
  void SetDataSetsToFrxReport();
  void CarregaDadosNFe();
  void CarregaDadosEventos();
  void CarregaDadosInutilizacao();

  // True when pages were built. Without ANFE the DANFE takes every NF-e of the component, in order.
  bool PrepareReport(const nfe::TNFe* ANFE = nullptr);
  bool PrepareReportEvento(const nfe::TNFe* ANFE = nullptr);
  bool PrepareReportInutilizacao();
  // The report with its pages when the template is set and the preparation built pages; else null.
  platform::report::TModeloRelatorio* GetPreparedReport();
  platform::report::TModeloRelatorio* GetPreparedReportEvento();
  platform::report::TModeloRelatorio* GetPreparedReportInutilizacao();

  void ImprimirDANFE(const nfe::TNFe* ANFe);
  void ImprimirDANFEResumido(const nfe::TNFe* ANFe);
  void ImprimirDANFEPDF(const nfe::TNFe* ANFe);
  void ImprimirEVENTO(const nfe::TNFe* ANFe);
  void ImprimirEVENTOPDF(const nfe::TNFe* ANFe);
  void ImprimirINUTILIZACAO(const nfe::TNFe* ANFe);
  void ImprimirINUTILIZACAOPDF(const nfe::TNFe* ANFe);

  // Capitals without accents; letters, digits, blank, "'" and "-" kept; other characters dropped.
  static std::string TrataNomeMunicipio(std::string_view nome);

  // The fills, each recreating its table (CarregaDadosNFe runs them in order).
  void CarregaParametros();
  void CarregaIdentificacao();
  void CarregaEmitente();
  void CarregaDestinatario();
  void CarregaDadosProdutos();
  void CarregaCalculoImposto();
  void CarregaTransportador();
  void CarregaVeiculo();
  void CarregaVolumes();
  void CarregaDuplicatas();
  void CarregaISSQN();
  void CarregaLocalRetirada();
  void CarregaLocalEntrega();
  void CarregaFatura();
  void CarregaPagamento();
  void CarregaInformacoesAdicionais();

 private:
  nfe_services::TDUZaZIv* Componente() const;
  nfe_services::TDUZaZIv& ComponenteExigido() const;
  void CarregarModelo(const std::string& modelo, const std::string& palavra, const std::string& de);
  void OpcoesImpressao();
  void AplicarMargens();
  void AntesDeImprimir(platform::report::TControle& obj);
  void Mostrar();
  void ExportarPDF(const std::string& titulo, const std::string& id, const std::string& sufixo);
};

}  // namespace edoc::print
