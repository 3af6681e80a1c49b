/*
 * Holds the link between a renderer and its receipt printer, and the small steps that turn
 * document values into printer lines. A renderer escapes values with Dados, wraps or spaces them,
 * and hands the finished lines to ImprimirLinhas, which prints through the printer's own buffer.
 */
#include "edoc/print/ESCPOSComum.h"

#include <algorithm>

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/frame/dfUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/TextLines.h"
#include "platform/rtl/TextoColunas.h"

namespace edoc::print {

namespace rtl = platform::rtl;

// Withdraws the registration made in SetImpressora, so the printer keeps no pointer to a destroyed
// link.
TVinculoPosPrinter::~TVinculoPosPrinter() {
  if (impressora_) impressora_->RemoveFreeNotification(this);
}

void TVinculoPosPrinter::SetImpressora(TVUDaPosPrinter* impressora) {
  if (impressora == impressora_) return;
  // The old printer is released before the new one registers, so notices come from the current
  // printer alone.
  if (impressora_) impressora_->RemoveFreeNotification(this);
  impressora_ = impressora;
  if (impressora_) impressora_->FreeNotification(this);
}

TVUDaPosPrinter& TVinculoPosPrinter::Exigir() const {
  if (!impressora_) throw rtl::Exception("Componente PosPrinter não associado");
  return *impressora_;
}

void TVinculoPosPrinter::PosPrinterRemovida(const TVUDaPosPrinter* impressora) {
  // A notice about a printer other than the linked one changes nothing.
  if (impressora == impressora_) impressora_ = nullptr;
}

std::string Dados(std::string_view texto) {
  return TVUDaPosPrinter::EscaparTags(rtl::NormalizarQuebras(texto));
}

std::string DadosTrim(std::string_view texto) { return Dados(rtl::Trim(texto)); }

std::string Quebrar(std::string_view texto, int colunas) { return rtl::QuebrarLinhas(texto, colunas); }

std::string Espacar(std::string_view texto, int colunas) { return rtl::EspacarColunas(texto, colunas); }

int ContarLinhas(std::string_view texto) { return static_cast<int>(rtl::SplitLines(texto).size()); }

bool TagNaoSuportada(const TVUDaPosPrinter& impressora, std::string_view tag) {
  // Held in a local so that begin and end belong to the same container.
  const auto tags = impressora.TagsNaoSuportadas();
  return std::find(tags.begin(), tags.end(), std::string(tag)) != tags.end();
}

std::string LinhaQRCode(std::string_view conteudo, int largura) {
  std::string r = "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error>";
  if (largura > 0) r += "<qrcode_largura>" + std::to_string(largura) + "</qrcode_largura>";
  return r + "<qrcode>" + TVUDaPosPrinter::EscaparTags(std::string(conteudo)) + "</qrcode>";
}

int AlturaRegiaoQRCode(const TVUDaPosPrinter& impressora, const std::string& conteudo) {
  int estimada = impressora.CalcularAlturaQRCodeAlfaNumM(conteudo);
  return std::max(estimada, impressora.CalcularAlturaQRCode(conteudo, 0));
}

void ImprimirLinhas(TVUDaPosPrinter& impressora, const std::vector<std::string>& linhas, int copias,
                    bool pulaLinha) {
  auto& buffer = impressora.Buffer();
  // The copy includes lines queued before this call, so a failure drops just the ones added here.
  const std::vector<std::string> antes = buffer;
  try {
    buffer.insert(buffer.end(), linhas.begin(), linhas.end());
    impressora.Imprimir("", pulaLinha, true, true, copias);
  } catch (...) {
    buffer = antes;
    throw;
  }
}

}  // namespace edoc::print
