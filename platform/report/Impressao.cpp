// Printing through QPrinter (the CUPS queues of the machine), the print dialog and the preview window.
#include "platform/report/Impressao.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "platform/os/Process.h"
#include "platform/report/QtRelatorio.h"
#include "platform/rtl/Exception.h"

namespace platform::report {

namespace {

// Portrait A4 in millimetres, the sheet used by each mode except mfPagina.
constexpr double kA4Largura = 210, kA4Altura = 297;

// Empty in normal printing; a folder here makes ImprimirPaginas write PDF files there instead of
// using a queue.
std::string& PastaPDF() {
  static std::string pasta;
  return pasta;
}

// The screen callbacks the program supplies through DefinirTelasImpressao; TemTela checks them
// before a window is opened.
TTelasImpressao& Telas() {
  static TTelasImpressao telas;
  return telas;
}

std::vector<test::TImpressaoPDF>& Impressoes() {
  static std::vector<test::TImpressaoPDF> v;
  return v;
}

// A piece of a page (report pixels) placed on a sheet (millimetres).
struct TPedaco {
  // An index into the page list, not a copy: sheets must be painted with the same list they were
  // built from.
  std::size_t pagina = 0;
  QRectF origem;
  QRectF destino;
};
struct TFolha {
  QSizeF tamanhoMm;
  std::vector<TPedaco> pedacos;
};

QRectF Inteira(const TPagina& p) {
  return QRectF(0, 0, p.LarguraMm * kPixelsPorMilimetro, p.AlturaMm * kPixelsPorMilimetro);
}

// The box of a page scaled to fit a cell, kept in proportion, at the cell's top and centred across it.
QRectF Encaixar(const TPagina& p, const QRectF& celula) {
  // A page of 210 x 100 in a cell of 105 x 148.5 gets k = min(0.5, 1.485) = 0.5 and takes 105 x
  // 50. Nothing caps k at 1, so a small page is enlarged. The floor of 1.0 avoids a division by
  // zero.
  const double k = std::min(celula.width() / std::max(1.0, p.LarguraMm), celula.height() / std::max(1.0, p.AlturaMm));
  const double w = p.LarguraMm * k, h = p.AlturaMm * k;
  return QRectF(celula.x() + (celula.width() - w) / 2, celula.y(), w, h);
}

// Decides which part of which page goes where, without painting: each mode only builds rectangles,
// which PintarFolha later turns into device coordinates. No pages give no sheets.
std::vector<TFolha> MontarFolhas(const TPaginas& paginas, TModoFolhas modo, int porFolha) {
  std::vector<TFolha> folhas;
  const QSizeF a4(kA4Largura, kA4Altura);
  switch (modo) {
    case TModoFolhas::mfPagina:
      for (std::size_t i = 0; i < paginas.size(); ++i) {
        const TPagina& p = paginas[i];
        // Each sheet takes the size of its page, at true scale, so sheet numbers and page numbers
        // agree.
        folhas.push_back({QSizeF(p.LarguraMm, p.AlturaMm), {{i, Inteira(p), QRectF(0, 0, p.LarguraMm, p.AlturaMm)}}});
      }
      break;
    case TModoFolhas::mfEscala: {
      const int n = std::max(1, porFolha);
      // The grid is as near to square as it can be: 6 pages give 3 columns and 2 rows, cells of 70
      // x 148.5; 5 pages give the same grid with one cell left empty.
      const int colunas = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
      const int linhas = (n + colunas - 1) / colunas;
      const double cw = kA4Largura / colunas, ch = kA4Altura / linhas;
      for (std::size_t i = 0; i < paginas.size(); ++i) {
        if (i % static_cast<std::size_t>(n) == 0) folhas.push_back({a4, {}});
        // Cells fill from left to right, then downwards. With n = 6, page index 7 has k = 1:
        // second sheet, second column, first row, x = 70.
        const int k = static_cast<int>(i % static_cast<std::size_t>(n));
        const QRectF celula((k % colunas) * cw, (k / colunas) * ch, cw, ch);
        folhas.back().pedacos.push_back({i, Inteira(paginas[i]), Encaixar(paginas[i], celula)});
      }
      break;
    }
    case TModoFolhas::mfJuntar: {
      // y is how far down the current sheet is filled. Three pages of 210 x 120 land at 0 and 120,
      // and the third, which would reach 360, opens a new sheet.
      double y = kA4Altura;
      for (std::size_t i = 0; i < paginas.size(); ++i) {
        const TPagina& p = paginas[i];
        // Wide pages shrink to the sheet's width, narrow ones keep their size: 420 wide gives 0.5,
        // 80 wide stays at 1.
        const double k = std::min(1.0, kA4Largura / std::max(1.0, p.LarguraMm));
        double w = p.LarguraMm * k, h = p.AlturaMm * k;
        // A page still taller than a sheet is reduced again to fit one: 80 x 594 becomes 40 x 297.
        if (h > kA4Altura) {
          const double r = kA4Altura / h;
          w *= r;
          h = kA4Altura;
        }
        // The 0.01 mm absorbs rounding, so pages that fill the sheet exactly are not pushed to the
        // next one.
        if (folhas.empty() || y + h > kA4Altura + 0.01) {
          folhas.push_back({a4, {}});
          y = 0;
        }
        folhas.back().pedacos.push_back({i, Inteira(p), QRectF((kA4Largura - w) / 2, y, w, h)});
        y += h;
      }
      break;
    }
    case TModoFolhas::mfDividir:
      for (std::size_t i = 0; i < paginas.size(); ++i) {
        const TPagina& p = paginas[i];
        // The page is cut into A4 tiles at true size, row by row: 297 x 420 gives four sheets, the
        // last holding 87 x 123. The 0.01 mm keeps rounding from adding an empty strip as one more
        // sheet.
        for (double y = 0; y < p.AlturaMm - 0.01; y += kA4Altura)
          for (double x = 0; x < p.LarguraMm - 0.01; x += kA4Largura) {
            const double w = std::min(kA4Largura, p.LarguraMm - x), h = std::min(kA4Altura, p.AlturaMm - y);
            const double px = kPixelsPorMilimetro;
            folhas.push_back({a4, {{i, QRectF(x * px, y * px, w * px, h * px), QRectF(0, 0, w, h)}}});
          }
      }
      break;
  }
  return folhas;
}

// ExactMatch keeps an odd size as it is instead of taking a standard size near it, and the floor
// of 1 mm avoids an empty, invalid size.
QPageSize TamanhoFolha(const TFolha& f) {
  return QPageSize(QSizeF(std::max(1.0, f.tamanhoMm.width()), std::max(1.0, f.tamanhoMm.height())),
                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void PreparaFolha(QPrinter& printer, const TFolha& f, bool ativa = false) {
  if (ativa || printer.paintingActive()) {
    // Between sheets only the size may change.
    printer.setPageSize(TamanhoFolha(f));
    return;
  }
  // The orientation stays Portrait since the size already carries it: a landscape A4 arrives as
  // 297 wide by 210 high and must not be turned again.
  printer.setPageLayout(QPageLayout(TamanhoFolha(f), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

void PintarFolha(QPainter& p, const QPrinter& printer, const TPaginas& paginas, const TFolha& f) {
  const double s = printer.resolution() / 25.4;  // device pixels per millimetre
  for (const TPedaco& c : f.pedacos) {
    // Each piece sets its own clip and transform; without save and restore they would add up from
    // one piece to the next.
    p.save();
    p.translate(c.destino.x() * s, c.destino.y() * s);
    p.setClipRect(QRectF(0, 0, c.destino.width() * s, c.destino.height() * s));
    // One factor serves both axes, so origem and destino must have the same proportions, as
    // MontarFolhas makes them.
    const double k = c.destino.width() * s / std::max(1.0, c.origem.width());
    p.scale(k, k);
    // This shift comes after the scaling because it is in report pixels. It brings the wanted part
    // to the corner: for the second tile of a divided page, the strip that starts at 210 mm.
    p.translate(-c.origem.x(), -c.origem.y());
    PintarPagina(p, paginas[c.pagina]);
    p.restore();
  }
}

// Paints the sheets (from..to, 1-based; 0 for all), the copies the printer does not make itself.
void Pintar(QPrinter& printer, const TPaginas& paginas, const std::vector<TFolha>& folhas, int copias, int de,
            int ate, bool previa = false) {
  // Past this point there is at least one sheet, so the clamped numbers below index the list
  // validly.
  if (folhas.empty()) return;
  // Numbers past the end are brought back to the last sheet: with 3 sheets, 2 to 9 paints 2 and 3.
  const int primeira = de > 0 ? std::min<int>(de, static_cast<int>(folhas.size())) : 1;
  const int ultima = ate > 0 ? std::min<int>(ate, static_cast<int>(folhas.size())) : static_cast<int>(folhas.size());
  // The preview's printer is already painting: its first sheet was given before.
  if (!previa) PreparaFolha(printer, folhas[static_cast<std::size_t>(primeira - 1)]);
  QPainter p;
  if (!p.begin(&printer)) throw rtl::Exception("a impressora não aceitou o trabalho");
  bool primeiraFolha = true;
  // Copies come out collated: 2 copies of 3 sheets paint 1 2 3 1 2 3.
  for (int c = 0; c < std::max(1, copias); ++c)
    for (int i = primeira; i <= ultima; ++i) {
      const TFolha& f = folhas[static_cast<std::size_t>(i - 1)];
      // QPainter::begin opens the first page itself, so newPage is called only before later
      // sheets, including the first sheet of a further copy. The size is set before newPage,
      // because it applies to the page being opened.
      if (!primeiraFolha) {
        PreparaFolha(printer, f, true);
        printer.newPage();
      }
      primeiraFolha = false;
      PintarFolha(p, printer, paginas, f);
    }
  if (!p.end()) throw rtl::Exception("a impressora não aceitou o trabalho");
}

std::string Minusculas(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of accented letters can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The indented reason lines lpstat prints under a queue's state line, joined.
std::string MotivoLpstat(const std::string& saida) {
  std::istringstream in(saida);
  std::string linha, motivo;
  bool primeira = true;
  while (std::getline(in, linha)) {
    // The first line is the state itself and is skipped; the first line without an indent ends the
    // reason. Two indented lines "A" and "B" give "A; B".
    if (primeira) {
      primeira = false;
      continue;
    }
    if (linha.empty() || (linha[0] != '\t' && linha[0] != ' ')) break;
    const auto a = linha.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    if (!motivo.empty()) motivo += "; ";
    motivo += linha.substr(a);
  }
  return motivo;
}

std::string NomeArquivo(const std::string& titulo) {
  std::string r;
  // "Vendas 01/02" becomes "Vendas 01_02"; bytes of accented letters are above 0x20 and stay.
  for (char c : titulo) r += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  if (r.empty() || r == "." || r == "..") r = "relatorio";
  return r;
}

bool TemTela() {
  // Widgets need a QApplication; a plain QCoreApplication, or none, makes the cast null and the
  // answer false.
  return Telas().Executar && Telas().Erro && Telas().Salvar && qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Qt's print dialog as a modal screen (form "frmImprimir", the dialog "dialogoImpressao"). True when the
// operator confirmed it.
bool DialogoImpressao(QPrinter& printer, int folhas) {
  if (!TemTela()) throw rtl::Exception("Diálogo de impressão indisponível: o programa não tem tela");
  QPrintDialog dialogo(&printer);
  dialogo.setObjectName("dialogoImpressao");
  // The limits count sheets, not report pages, so the range the operator types can go to Pintar
  // unchanged.
  dialogo.setMinMax(1, std::max(1, folhas));
  dialogo.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                     QAbstractPrintDialog::PrintShowPageSize);
  return Telas().Executar(dialogo, "frmImprimir", "Imprimir", false) == QDialog::Accepted;
}

}  // namespace

// Returns an empty string when no problem was found, else the text for the operator. The checks go
// from the queue's existence to its state and then to whether it takes jobs, and the first problem
// found is the one reported.
std::string ProblemaImpressora(const std::string& nome) {
  GarantirAplicacao();
  std::string fila = nome;
  // No name means the system's default queue, which is then checked by its real name.
  if (fila.empty()) {
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    if (padrao.isNull()) return "Nenhuma impressora padrão definida neste computador";
    fila = padrao.printerName().toStdString();
  }
  if (!QPrinterInfo::availablePrinterNames().contains(Q(fila))) return "Impressora " + fila + " não encontrada";
  std::string saida;
  // Without lpstat, or when it fails, only what Qt knows of the queue is used.
  const bool lpstat = os::ProgramInPath("lpstat");
  if (lpstat && os::RunProgramOutput({"lpstat", "-p", fila}, saida) == 0 && saida.find(" disabled") != std::string::npos) {
    const std::string motivo = MotivoLpstat(saida);
    return "Impressora " + fila + " parada" + (motivo.empty() ? std::string() : ": " + motivo);
  }
  if (QPrinterInfo::printerInfo(Q(fila)).state() == QPrinter::Error) return "Impressora " + fila + " parada";
  saida.clear();
  if (lpstat && os::RunProgramOutput({"lpstat", "-a", fila}, saida) == 0 &&
      saida.find("not accepting") != std::string::npos) {
    const std::string motivo = MotivoLpstat(saida);
    return "Impressora " + fila + " não está aceitando trabalhos" + (motivo.empty() ? std::string() : ": " + motivo);
  }
  return "";
}

// Returns false only when the operator cancels the dialog; failures throw, and an empty page list
// counts as done without a job.
bool ImprimirPaginas(const TPaginas& paginas, const TOpcoesImpressao& opcoes) {
  GarantirAplicacao();
  const std::vector<TFolha> folhas = MontarFolhas(paginas, opcoes.Folhas, opcoes.PaginasPorFolha);
  if (folhas.empty()) return true;
  const bool testePDF = !PastaPDF().empty();
  const std::string& pedida = opcoes.Impressora.Nome;
  // Without the dialog the queue asked for must be there and ready; with it the operator may choose another.
  if (!testePDF && !opcoes.MostrarDialogo)
    if (const std::string problema = ProblemaImpressora(pedida); !problema.empty())
      throw rtl::Exception("Erro ao imprimir: " + problema);

  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Q(opcoes.Titulo));
  printer.setFullPage(true);
  // Gives the dialog the first sheet's size to start from; Pintar sets the size again for the
  // first sheet of the range chosen.
  PreparaFolha(printer, folhas.front());
  printer.setCopyCount(std::max(1, opcoes.Impressora.Copias));
  printer.setDuplex(opcoes.Impressora.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
  // The number in front keeps jobs with the same title apart: "1-Vendas.pdf", then "2-Vendas.pdf".
  const std::string arquivoPDF =
      testePDF ? (std::filesystem::path(PastaPDF()) /
                  (std::to_string(Impressoes().size() + 1) + "-" + NomeArquivo(opcoes.Titulo) + ".pdf"))
                     .string()
               : std::string();
  if (testePDF) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(arquivoPDF));
  } else if (!pedida.empty() && QPrinterInfo::availablePrinterNames().contains(Q(pedida))) {
    // A queue that is not available gets past this test only when the dialog is shown, since the
    // check above has thrown otherwise; the operator then chooses.
    printer.setPrinterName(Q(pedida));
  }
  if (opcoes.MostrarDialogo && !DialogoImpressao(printer, static_cast<int>(folhas.size()))) return false;

  // Read after the dialog, where the operator may have turned the job into a PDF file.
  const bool paraArquivo = printer.outputFormat() == QPrinter::PdfFormat;
  std::string fila = paraArquivo ? printer.outputFileName().toStdString() : printer.printerName().toStdString();
  // The dialog may have changed format and file name, so both are set again for the PDF folder.
  if (testePDF) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(arquivoPDF));
  } else if (!paraArquivo) {
    // The queue is checked as it stands after the dialog, since it may differ from the one asked
    // for.
    if (const std::string problema = ProblemaImpressora(fila); !problema.empty())
      throw rtl::Exception("Erro ao imprimir: " + problema);
  }
  // Zeros mean all sheets to Pintar and stay when no range was chosen.
  int de = 0, ate = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    de = printer.fromPage();
    ate = printer.toPage();
  }
  // The print system makes the copies of a queue; a file gets them painted.
  const int copias = paraArquivo || testePDF ? printer.copyCount() : 1;
  // Adds the queue or file name to the short message Pintar throws.
  try {
    Pintar(printer, paginas, folhas, copias, de, ate);
  } catch (const rtl::Exception& e) {
    throw rtl::Exception("Erro ao imprimir" + (fila.empty() ? std::string() : " em " + fila) + ": " + e.Message());
  }
  if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
    throw rtl::Exception("Erro ao imprimir" + (fila.empty() ? std::string() : " em " + fila) +
                         ": o sistema de impressão recusou o trabalho");
  // Recorded only after success, so a failed job leaves its number to the next one.
  if (testePDF) Impressoes().push_back({arquivoPDF, pedida, copias});
  return true;
}

// Returns true once at least one print from the window went through, whatever happened after it.
// An empty page list opens no window.
bool VisualizarPaginas(const TPaginas& paginas, const TOpcoesVisualizacao& opcoes) {
  GarantirAplicacao();
  if (!TemTela()) throw rtl::Exception("Visualização indisponível: o programa não tem tela");
  if (paginas.empty()) return false;
  // The preview shows whole pages whatever opcoes.Impressao.Folhas asks, so the printed sheets can
  // be laid out differently from those on the screen.
  const std::vector<TFolha> folhas = MontarFolhas(paginas, TModoFolhas::mfPagina, 1);
  const std::string titulo = opcoes.Impressao.Titulo;

  // The preview's printer outlives the window that paints on it.
  QPrinter previa(QPrinter::ScreenResolution);
  previa.setFullPage(true);
  // Pintar does not prepare the first sheet when it paints the preview, so its size must be set
  // here.
  PreparaFolha(previa, folhas.front());
  QDialog janela;
  janela.setObjectName("visualizacao");
  janela.resize(900, 700);

  QWidget* area = &janela;
  // Widgets created with a parent belong to the window and are deleted with it.
  auto* barra = new QToolBar(area);
  barra->setObjectName("barra");
  auto* quadro = new QPrintPreviewWidget(&previa, area);
  quadro->setObjectName("previa");
  auto* rotulo = new QLabel(area);
  rotulo->setObjectName("lbPagina");
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(barra);
  layout->addWidget(quadro, 1);
  layout->addWidget(rotulo);

  // This and other handlers below capture local variables by reference, so the call to Executar
  // must not return while the window can still use them.
  QObject::connect(quadro, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
    try {
      Pintar(*p, paginas, folhas, 1, 0, 0, true);
    } catch (const std::exception&) {
      // A page that cannot be painted stays blank on the screen; printing it tells why.
    }
  });
  auto mostrarPagina = [quadro, rotulo] {
    rotulo->setText(QString("Página %1 de %2").arg(quadro->currentPage()).arg(quadro->pageCount()));
  };
  QObject::connect(quadro, &QPrintPreviewWidget::previewChanged, mostrarPagina);

  bool impresso = false;
  // Adds a toolbar button with its shortcut and refreshes the page label after the action. The
  // inner lambda owns its copies of f and mostrarPagina, because acao's parameters are gone when
  // the button is pressed.
  auto acao = [&](const char* nome, const QString& texto, const QKeySequence& tecla, std::function<void()> f) {
    QAction* a = barra->addAction(texto);
    a->setObjectName(nome);
    a->setShortcut(tecla);
    // The key works whichever widget of the window has the focus.
    a->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(a, &QAction::triggered, [f = std::move(f), mostrarPagina] {
      f();
      mostrarPagina();
    });
  };
  acao("acPrimeira", "Primeira", QKeySequence(Qt::Key_Home), [quadro] { quadro->setCurrentPage(1); });
  // Pages count from 1; the clamps here and in the next action keep the number between 1 and
  // pageCount.
  acao("acAnterior", "Anterior", QKeySequence(Qt::Key_PageUp),
       [quadro] { quadro->setCurrentPage(std::max(1, quadro->currentPage() - 1)); });
  acao("acProxima", "Próxima", QKeySequence(Qt::Key_PageDown),
       [quadro] { quadro->setCurrentPage(std::min(quadro->pageCount(), quadro->currentPage() + 1)); });
  acao("acUltima", "Última", QKeySequence(Qt::Key_End), [quadro] { quadro->setCurrentPage(quadro->pageCount()); });
  barra->addSeparator();
  acao("acZoomMais", "Ampliar", QKeySequence(Qt::Key_Plus), [quadro] { quadro->zoomIn(); });
  acao("acZoomMenos", "Reduzir", QKeySequence(Qt::Key_Minus), [quadro] { quadro->zoomOut(); });
  acao("acLarguraPagina", "Largura da página", QKeySequence(), [quadro] { quadro->fitToWidth(); });
  acao("acPaginaInteira", "Página inteira", QKeySequence(), [quadro] { quadro->fitInView(); });
  barra->addSeparator();
  acao("acImprimir", "Imprimir", QKeySequence(Qt::CTRL | Qt::Key_P), [&] {
    try {
      // Cancelling the print dialog leaves impresso as it was; an error is shown and the preview
      // stays open.
      if (ImprimirPaginas(paginas, opcoes.Impressao)) impresso = true;
    } catch (const std::exception& e) {
      Telas().Erro(e.what());
    }
  });
  acao("acSalvar", "Salvar", QKeySequence(Qt::CTRL | Qt::Key_S), [&] {
    // nome goes in as the suggestion and is read back as the operator's choice.
    std::string nome = NomeArquivo(titulo) + ".pdf";
    if (!Telas().Salvar(opcoes.SalvarPlanilha ? "Arquivo PDF|*.pdf|Planilha (CSV)|*.csv" : "Arquivo PDF|*.pdf", nome))
      return;
    std::filesystem::path arquivo(nome);
    const std::string ext = Minusculas(arquivo.extension().string());
    // The type goes by the name's extension; any other name is a PDF.
    const bool csv = opcoes.SalvarPlanilha && ext == ".csv";
    // "x.PDF" stays, since the extension is compared in lower case; "x.txt" becomes "x.txt.pdf",
    // and so does "x.csv" become "x.csv.pdf" when spreadsheets are not offered.
    if (!csv && ext != ".pdf") arquivo += ".pdf";
    try {
      // Both filters receive the report pages, not the sheets, so the sheet layout does not affect
      // saved files.
      if (csv) {
        TFiltroCSV f;
        f.FileName = arquivo.string();
        f.Gravar(paginas, titulo);
      } else {
        TFiltroPDF f;
        f.FileName = arquivo.string();
        f.Gravar(paginas, titulo);
      }
    } catch (const std::exception& e) {
      Telas().Erro(e.what());
    }
  });
  barra->addSeparator();
  acao("acFechar", "Fechar", QKeySequence(Qt::Key_Escape), [&janela] { janela.reject(); });

  switch (opcoes.Zoom) {
    case TZoomVisualizacao::zvPercentual:
      // The percentage becomes a factor, 150 giving 1.5; values under 10 are raised to 10, which
      // keeps the factor above zero.
      quadro->setZoomFactor(std::max(10, opcoes.Percentual) / 100.0);
      break;
    case TZoomVisualizacao::zvPaginaInteira:
      quadro->fitInView();
      break;
    case TZoomVisualizacao::zvLarguraPagina:
      quadro->fitToWidth();
      break;
    case TZoomVisualizacao::zvVariasPaginas:
      quadro->setViewMode(QPrintPreviewWidget::FacingPagesView);
      quadro->fitInView();
      break;
  }
  // Makes the widget ask for its pages through paintRequested, so the handler must already be
  // connected.
  quadro->updatePreview();
  mostrarPagina();
  // The window's title is the caption, else the report's title, else a fixed word.
  Telas().Executar(janela, "frmVisualizar", !opcoes.Caption.empty() ? opcoes.Caption : titulo.empty() ? "Visualização" : titulo,
                   opcoes.Maximizada);
  return impresso;
}

// Replaces the whole set of callbacks. Until they are given, the print dialog and the preview
// throw.
void DefinirTelasImpressao(TTelasImpressao telas) { Telas() = std::move(telas); }

namespace test {

// An empty folder name returns to real printing. The list is cleared too, so file numbers start
// again at 1.
void ImprimirEmPDF(const std::string& pasta) {
  PastaPDF() = pasta;
  Impressoes().clear();
}

// Refers to the live list: later jobs add to it and ImprimirEmPDF empties it, so a caller that
// needs a fixed state must copy it.
const std::vector<TImpressaoPDF>& ImpressoesPDF() { return Impressoes(); }

}  // namespace test

}  // namespace platform::report
