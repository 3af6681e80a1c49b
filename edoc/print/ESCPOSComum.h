// What the receipt-printer renderers of fiscal documents share: the link to the printer, data made
// safe among the printer's tags, money and date texts, the QR line and the height of a QR region,
// and printing composed lines through the printer's buffer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "edoc/print/TextosFiscais.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::print {

using platform::devices::TVUDaPosPrinter;
using platform::rtl::Currency;
using platform::rtl::TDateTime;

// The receipt printer a renderer prints on: never owned; forgotten when the printer is destroyed.
class TVinculoPosPrinter : public platform::devices::TAvisoRemocaoPosPrinter {
 public:
  TVinculoPosPrinter() = default;
  ~TVinculoPosPrinter() override;
  TVinculoPosPrinter(const TVinculoPosPrinter&) = delete;
  TVinculoPosPrinter& operator=(const TVinculoPosPrinter&) = delete;

  TVUDaPosPrinter* Impressora() const { return impressora_; }
  void SetImpressora(TVUDaPosPrinter* impressora);
  // The linked printer; raises "Componente PosPrinter não associado" without one.
  TVUDaPosPrinter& Exigir() const;
  void PosPrinterRemovida(const TVUDaPosPrinter* impressora) override;

 private:
  TVUDaPosPrinter* impressora_ = nullptr;
};

// A value from a document, an answer or the settings, ready to be put among tags: its "<" can never
// open a tag, and its line breaks (a lone CR included) print as line breaks.
std::string Dados(std::string_view texto);
// Trimmed first.
std::string DadosTrim(std::string_view texto);

std::string Quebrar(std::string_view texto, int colunas);
std::string Espacar(std::string_view texto, int colunas);
// Printed lines of a composed text.
int ContarLinhas(std::string_view texto);

bool TagNaoSuportada(const TVUDaPosPrinter& impressora, std::string_view tag);

// The QR code of content (data, escaped here) as a printer line, with the module width when it is
// given (largura > 0).
std::string LinhaQRCode(std::string_view conteudo, int largura = 0);
// Height of a page-mode region holding the QR code of content: the printer's estimate, or the real
// symbol at the error level sent ("0") when that is taller, so that the symbol is never clipped.
// Raises "QRCode muito grande" as the estimate does.
int AlturaRegiaoQRCode(const TVUDaPosPrinter& impressora, const std::string& conteudo);

// Appends the lines to the printer's buffer and prints them with the copies asked. On any failure the
// buffer is left as it was found, and the printer's error passes through.
void ImprimirLinhas(TVUDaPosPrinter& impressora, const std::vector<std::string>& linhas, int copias,
                    bool pulaLinha = false);

}  // namespace edoc::print
