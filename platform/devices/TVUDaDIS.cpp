/*
 * Drives a customer display of fixed-width lines over a port. Ativar must succeed before anything
 * is written; Escrever then fits the text to the line, converts it to the display's code page and
 * sends it through Envia. A UTF-8 copy of the lines is kept in memory, blanked by LimparDisplay
 * and emptied by Desativar.
 */
#include "platform/devices/TVUDaDIS.h"

#include "platform/rtl/CodePagesDos.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace platform::devices {

namespace rtl = platform::rtl;

// Case does not matter. An unknown name gives disNenhum, which Ativar refuses, so a wrong setting
// shows up only on activation.
TVUDaDISModelo ModeloDisplay(const std::string& nome) {
  std::string n = rtl::UpperCase(nome);
  if (n == "DISGERTECSERIAL") return TVUDaDISModelo::disGertecSerial;
  if (n == "DISGERTECTECLADO") return TVUDaDISModelo::disGertecTeclado;
  if (n == "DISKEYTECTECLADO") return TVUDaDISModelo::disKeytecTeclado;
  if (n == "DISSMAKTECLADO") return TVUDaDISModelo::disSmakTeclado;
  return TVUDaDISModelo::disNenhum;
}

void TVUDaDIS::Ativar() {
  // Closing first lets a second call apply changed settings; if a check below throws, the display
  // is left inactive.
  Desativar();
  if (Modelo == TVUDaDISModelo::disNenhum) throw EDeviceException("Modelo de display não informado");
  if (Colunas < 1 || LinhasCount < 1) throw EDeviceException("Tamanho de display inválido");
  porta_.SetPorta(Porta);
  porta_.Ativar();
  // Set only once the port has opened, since Envia relies on this flag.
  ativo_ = true;
  linhas_.assign(static_cast<std::size_t>(LinhasCount), std::string(static_cast<std::size_t>(Colunas), ' '));
}

void TVUDaDIS::Desativar() {
  porta_.Desativar();
  ativo_ = false;
  linhas_.clear();
}

void TVUDaDIS::Envia(const std::string& bytes) {
  if (!ativo_) throw EDeviceException("Display não está ativo");
  porta_.EnviaString(bytes);
}

void TVUDaDIS::LimparDisplay() {
  // Sent before the copy is blanked, so an exception here leaves the copy as it was.
  Envia("\x0C");
  for (std::string& l : linhas_) l.assign(static_cast<std::size_t>(Colunas), ' ');
}

std::string TVUDaDIS::Ajusta(const std::string& texto, TVUDaDISAlinhamento alinhamento) const {
  // Cut and padded by character, not by byte, so an accented letter never splits.
  std::vector<std::string> chars;
  // Stops at Colunas characters, so the padding computed below cannot be negative.
  for (std::size_t i = 0; i < texto.size() && static_cast<int>(chars.size()) < Colunas;) {
    std::size_t inicio = i;
    // NextCodePoint moves i past the character, and the bytes from inicio to i are that character
    // in UTF-8.
    char32_t cp = rtl::NextCodePoint(texto, i);
    if (cp < 0x20 || cp == 0x7F) {
      chars.push_back(" ");  // no control byte may reach the display's command parser
      continue;
    }
    chars.push_back(texto.substr(inicio, i - inicio));
  }
  int livre = Colunas - static_cast<int>(chars.size());
  // Centred text puts an odd space on the right: 7 characters in 20 columns leave 13, 6 before and
  // 7 after.
  int antes = alinhamento == TVUDaDISAlinhamento::alDireita ? livre
              : alinhamento == TVUDaDISAlinhamento::alCentro ? livre / 2
                                                             : 0;
  std::string r(static_cast<std::size_t>(antes), ' ');
  for (const std::string& c : chars) r += c;
  r.append(static_cast<std::size_t>(livre - antes), ' ');
  return r;
}

void TVUDaDIS::Escrever(int linha, const std::string& texto, TVUDaDISAlinhamento alinhamento) {
  if (!ativo_) throw EDeviceException("Display não está ativo");
  // Lines count from 1, while the copy is indexed from 0.
  if (linha < 1 || linha > LinhasCount) throw EDeviceException("Linha de display inválida: " + std::to_string(linha));
  std::string conteudo = Ajusta(texto, alinhamento);
  std::string comando = "\x1B" "l";
  comando += static_cast<char>(1);
  comando += static_cast<char>(linha);
  // Converted only after fitting, because Ajusta counts characters in UTF-8. The full-width
  // padding overwrites whatever the line showed before.
  Envia(comando + rtl::Utf8ToDosCodePage(conteudo, 850));
  // Reached only when the send did not throw, and keeps the text in UTF-8.
  linhas_[static_cast<std::size_t>(linha - 1)] = conteudo;
}

}  // namespace platform::devices
