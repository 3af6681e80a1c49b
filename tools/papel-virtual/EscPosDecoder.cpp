/*
 * Interprets an ESC/POS byte stream as a printer would, producing a record of lines, codes, cuts
 * and drawer pulses plus a text transcript, and optionally drawing it on a virtual paper. Executar
 * calls Passo until the input ends; each call consumes one command or one character. Characters
 * gather in pendente_ until Lf converts, aligns, draws and records them as a line, so commands
 * that print or move the paper first close any pending line. Positions advance with or without a
 * paper, which keeps the record the same in both cases. Unknown or truncated commands raise
 * std::runtime_error, and no partial result is returned.
 */
#include "tools/papel-virtual/EscPosDecoder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/devices/TCodigoBarras.h"
#include "platform/devices/TZXingQRCode.h"
#include "platform/report/TPapelVirtual.h"
#include "platform/rtl/CodePagesDos.h"
#include "platform/rtl/Encoding.h"

namespace tools::papelvirtual {

std::string TLinhaEscPos::Texto() const {
  std::string r;
  for (const auto& s : segmentos) r += s.texto;
  return r;
}

// Spaces are ignored, so a bold word padded with regular spaces still counts as bold; an empty or
// blank line does not.
bool TLinhaEscPos::Negrito() const {
  bool algum = false;
  for (const auto& s : segmentos)
    for (char c : s.texto)
      if (c != ' ') {
        if (!s.negrito) return false;
        algum = true;
      }
  return algum;
}

namespace {

// Compares the whole type, so codes that were marked "-cortado" or "-nao-cabe" are left out.
std::vector<std::string> DoTipo(const std::vector<TCodigoEscPos>& v, const std::string& tipo) {
  std::vector<std::string> r;
  for (const auto& c : v)
    if (c.tipo == tipo) r.push_back(c.dados);
  return r;
}

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

struct TRegiao {
  int x = 0, y = 0, w = 0, h = 0;
};

// Good for one run: Executar moves the result out, and the input is held by reference, so it must
// outlive the object.
class TDecodificador {
 public:
  TDecodificador(const std::string& b, int largura, platform::report::TPapelVirtual* papel)
      : b_(b), largura_(largura), papel_(papel) {}

  TEscPosDecodificado Executar() {
    while (i_ < b_.size()) Passo();
    // Text at the end of the stream with no line feed after it still becomes a line.
    if (!pendente_.empty()) Lf();
    return std::move(r_);
  }

 private:
  // Every operand read through here is bounds-checked, so a command cut off by the end of the data
  // raises instead of reading past it.
  unsigned char U(std::size_t k) const {
    if (k >= b_.size()) throw std::runtime_error("comando ESC/POS incompleto no fim dos dados");
    return static_cast<unsigned char>(b_[k]);
  }

  // Table -1 means none has been selected since the last initialization, and the bytes pass
  // unchanged. An unknown table raises only when text is printed with it, not when it is selected.
  std::string ParaUtf8(const std::string& bytes) const {
    switch (tabela_) {
      case -1: return bytes;
      case 0: return platform::rtl::DosCodePageToUtf8(bytes, 437);
      case 2: return platform::rtl::DosCodePageToUtf8(bytes, 850);
      case 3: return platform::rtl::DosCodePageToUtf8(bytes, 860);
      case 18: return platform::rtl::DosCodePageToUtf8(bytes, 852);
      case 16: return platform::rtl::Win1252ToUtf8(bytes);
      default: throw std::runtime_error("tabela de caracteres desconhecida: " + std::to_string(tabela_));
    }
  }

  int CelulaX() const { return (fonteB_ ? 9 : 12) * (larguraDupla_ ? 2 : 1); }
  int CelulaY() const { return (fonteB_ ? 17 : 24) * (alturaDupla_ ? 2 : 1); }
  int LarguraAtual() const { return modoPagina_ ? regiao_.w : largura_; }

  // Wraps before a character that would overflow: at 384 dots and 12 per cell, 32 characters fill
  // the line and the 33rd starts another. The test for pending text lets a cell wider than the
  // line through, rather than emitting an empty line before it.
  void Caractere(char c) {
    if (pendenteLargura_ + CelulaX() > LarguraAtual() && !pendente_.empty()) Lf();
    TSegmentoEscPos estilo{"", negrito_, fonteB_, larguraDupla_, sublinhado_, invertido_};
    if (pendente_.empty() || !MesmoEstilo(pendente_.back().seg, estilo)) pendente_.push_back({estilo, "", CelulaX(), CelulaY()});
    pendente_.back().bytes += c;
    pendenteLargura_ += CelulaX();
  }

  static bool MesmoEstilo(const TSegmentoEscPos& a, const TSegmentoEscPos& b) {
    return a.negrito == b.negrito && a.condensado == b.condensado && a.expandido == b.expandido &&
           a.sublinhado == b.sublinhado && a.invertido == b.invertido;
  }

  // Page mode advances its own cursor and leaves y_ alone until the page is printed.
  int& Cursor() { return modoPagina_ ? cursorPagina_ : y_; }

  // Also runs with nothing pending, when it records an empty line and advances by the line
  // spacing.
  void Lf() {
    TLinhaEscPos linha;
    linha.alinhamento = alinhamento_;
    linha.modoPagina = modoPagina_;
    int alturaLinha = espaco_;
    for (auto& p : pendente_) {
      p.seg.texto = ParaUtf8(p.bytes);
      linha.segmentos.push_back(p.seg);
      // Tall text pushes the next line down: a 48-dot cell needs 50 against a spacing of 30, while
      // a 24-dot cell needs 26 and the spacing wins.
      alturaLinha = std::max(alturaLinha, p.ch + 2);
    }
    if (papel_) {
      int base = modoPagina_ ? regiao_.x : 0;
      int x = base;
      // With 384 dots available and 120 of text, centring starts at 132 and right alignment at
      // 264.
      if (alinhamento_ == 1) x = base + (LarguraAtual() - pendenteLargura_) / 2;
      if (alinhamento_ == 2) x = base + LarguraAtual() - pendenteLargura_;
      int y = modoPagina_ ? topoPagina_ + regiao_.y + cursorPagina_ : y_;
      for (auto& p : pendente_) {
        platform::report::TEstiloTextoPapel e;
        e.LarguraCelula = p.seg.condensado ? 9 : 12;
        e.AlturaCelula = p.seg.condensado ? 17 : 24;
        e.EscalaX = p.seg.expandido ? 2 : 1;
        // Recovers the vertical scale from the stored cell height: 48 / 24 and 34 / 17 both give
        // 2.
        e.EscalaY = p.ch / e.AlturaCelula;
        e.Negrito = p.seg.negrito;
        e.Sublinhado = p.seg.sublinhado;
        e.Invertido = p.seg.invertido;
        x += papel_->Texto(x, y, p.seg.texto, e);
      }
    }
    // Taken before the move below, which may leave linha without its segments.
    std::string texto = linha.Texto();
    r_.transcricao += texto + "\n";
    r_.linhas.push_back(std::move(linha));
    pendente_.clear();
    pendenteLargura_ = 0;
    Cursor() += alturaLinha;
  }

  void FecharLinhaSePendente() {
    if (!pendente_.empty()) Lf();
  }

  // The max with 0 keeps an object wider than the area at its left edge instead of starting it
  // outside.
  int XAlinhado(int w) const {
    int base = modoPagina_ ? regiao_.x : 0;
    if (alinhamento_ == 1) return base + std::max(0, (LarguraAtual() - w) / 2);
    if (alinhamento_ == 2) return base + std::max(0, LarguraAtual() - w);
    return base;
  }

  // A page is drawn where the paper stood when page mode began.
  int YAtual() const { return modoPagina_ ? topoPagina_ + regiao_.y + cursorPagina_ : y_; }

  // Stores the number of lines recorded so far, which places the code among them: after two lines
  // it holds 2. Callers close the pending line first so that it is included.
  void Codigo(const std::string& tipo, const std::string& dados) {
    r_.codigos.push_back({tipo, dados, static_cast<int>(r_.linhas.size())});
    std::string marca = tipo;
    std::transform(marca.begin(), marca.end(), marca.begin(), ::toupper);
    r_.transcricao += "[" + marca + "] " + dados + "\n";
  }

  void ImprimirQR() {
    FecharLinhaSePendente();
    Codigo("qrcode", qrDados_);
    platform::devices::TZXingQRCode qr;
    qr.SetQuietZone(0);
    qr.SetEncoding(platform::devices::TQRCodeEncoding::qrBytes);
    qr.SetNivelCorrecao(static_cast<platform::devices::TQRCodeNivelCorrecao>(qrErro_));
    qr.SetData(qrDados_);
    // A symbol of 21 rows at 3 dots per module is 63 dots high and moves the cursor 71, with 4
    // dots of margin above and 4 below.
    int lado = qr.Rows() * qrModulo_;
    // A page-mode region shows only what fits its height: a taller symbol is cut off.
    int limite = modoPagina_ ? topoPagina_ + regiao_.y + regiao_.h : -1;
    // The suffix on the type makes QRCodes skip a symbol that does not fit with its margins. A
    // limit of -1 stands for the continuous paper, where nothing is cut.
    if (limite >= 0 && YAtual() + lado + 8 > limite) {
      r_.codigos.back().tipo += "-cortado";
      r_.transcricao += "[CORTADO]\n";
    }
    if (papel_) {
      // A module is drawn only if its whole row ends within the limit.
      int x0 = XAlinhado(lado), y0 = YAtual() + 4;
      for (int r = 0; r < qr.Rows(); ++r)
        for (int c = 0; c < qr.Columns(); ++c)
          if (qr.IsBlack(r, c) && (limite < 0 || y0 + (r + 1) * qrModulo_ <= limite))
            papel_->Retangulo(x0 + c * qrModulo_, y0 + r * qrModulo_, qrModulo_, qrModulo_);
    }
    Cursor() += lado + 8;
  }

  void ImprimirBarras(int m, const std::string& corpo) {
    FecharLinhaSePendente();
    std::string dados, tipo;
    platform::devices::TTipoCodigoBarras t = platform::devices::TTipoCodigoBarras::bcCode128;
    if (m == 73) {
      tipo = "code128";
      if (corpo.size() < 2 || corpo[0] != '{') throw std::runtime_error("CODE-128 sem conjunto inicial");
      char conjunto = 0;
      for (std::size_t k = 0; k < corpo.size(); ++k) {
        // A brace followed by A, B or C switches the set and adds no data, and a doubled brace is
        // one literal brace: "{BAB{{" yields "AB{". This cannot clash with set C data, whose
        // values stop at 99 while a brace is 123.
        if (corpo[k] == '{' && k + 1 < corpo.size()) {
          char s = corpo[k + 1];
          if (s == 'A' || s == 'B' || s == 'C') {
            conjunto = s;
            ++k;
            continue;
          }
          if (s == '{') {
            dados += '{';
            ++k;
            continue;
          }
          throw std::runtime_error("CODE-128 com função desconhecida");
        }
        if (conjunto == 'C') {
          unsigned char v = static_cast<unsigned char>(corpo[k]);
          if (v > 99) throw std::runtime_error("CODE-128 C com valor acima de 99");
          // Each set C byte carries two digits, leading zero included: 12 becomes "12" and 5
          // becomes "05".
          dados += static_cast<char>('0' + v / 10);
          dados += static_cast<char>('0' + v % 10);
        } else {
          dados += corpo[k];
        }
      }
    } else if (m == 67) {
      tipo = "ean13";
      dados = corpo;
      t = platform::devices::TTipoCodigoBarras::bcEAN13;
    } else if (m == 68) {
      tipo = "ean8";
      dados = corpo;
      t = platform::devices::TTipoCodigoBarras::bcEAN8;
    } else {
      throw std::runtime_error("símbolo de código de barras desconhecido: " + std::to_string(m));
    }
    Codigo(tipo, dados);
    auto cb = platform::devices::GerarCodigoBarras(t, dados);
    // Each entry of Modulos is one bar or space unit: 95 of them at 3 dots need 285.
    int w = static_cast<int>(cb.Modulos.size()) * barrasLargura_;
    if (w > LarguraAtual()) {
      // A printer leaves out a bar code wider than the paper.
      r_.codigos.back().tipo += "-nao-cabe";
      r_.transcricao += "[NAO CABE]\n";
      // Leaves before the cursor moves, so the omitted code takes up no height.
      return;
    }
    if (papel_) {
      int x0 = XAlinhado(w), y0 = YAtual() + 4;
      for (std::size_t k = 0; k < cb.Modulos.size(); ++k)
        if (cb.Modulos[k]) papel_->Retangulo(x0 + static_cast<int>(k) * barrasLargura_, y0, barrasLargura_, barrasAltura_);
      if (barrasHri_ == 2) {
        platform::report::TEstiloTextoPapel e;
        int tw = static_cast<int>(cb.Texto.size()) * 12;
        papel_->Texto(XAlinhado(tw), y0 + barrasAltura_ + 4, cb.Texto, e);
      }
    }
    // The 30 extra dots make room for the text under the bars. With the initial height of 162 this
    // advances 200, or 170 without text.
    Cursor() += barrasAltura_ + 8 + (barrasHri_ == 2 ? 30 : 0);
  }

  // inicio is where the pixels begin in b_; Passo has already checked that the whole image is
  // present. Rows are packed eight pixels to a byte, highest bit first: x = 10 tests 0x20 in the
  // row's second byte.
  void Raster(int bytesLinha, int altura, std::size_t inicio) {
    FecharLinhaSePendente();
    Codigo("raster", std::to_string(bytesLinha * 8) + "x" + std::to_string(altura));
    if (papel_) {
      int x0 = XAlinhado(bytesLinha * 8), y0 = YAtual();
      for (int y = 0; y < altura; ++y)
        for (int x = 0; x < bytesLinha * 8; ++x)
          if (U(inicio + static_cast<std::size_t>(y * bytesLinha + x / 8)) & (0x80 >> (x % 8)))
            papel_->Retangulo(x0 + x, y0 + y, 1, 1);
    }
    Cursor() += altura + 4;
  }

  // The command carries no image, so a frame with a centred word takes its place; 48 by 24 is that
  // word's size at 12 dots per character.
  void Logo() {
    FecharLinhaSePendente();
    ++r_.logos;
    r_.transcricao += "[LOGO]\n";
    int w = std::min(240, LarguraAtual()), h = 96;
    if (papel_) {
      int x0 = XAlinhado(w), y0 = YAtual();
      papel_->Moldura(x0, y0, w, h);
      platform::report::TEstiloTextoPapel e;
      papel_->Texto(x0 + (w - 48) / 2, y0 + (h - 24) / 2, "LOGO", e);
    }
    Cursor() += h + 4;
  }

  void Zerar() {
    alinhamento_ = 0;
    negrito_ = sublinhado_ = invertido_ = fonteB_ = larguraDupla_ = alturaDupla_ = false;
    espaco_ = 30;
    tabela_ = -1;
    ++r_.inicializacoes;
  }

  // Each branch must advance i_ by the full length of its command, or the operands left over would
  // be read as text or as further commands.
  void Passo() {
    unsigned char c = U(i_);
    if (c == 0x0A) {
      Lf();
      ++i_;
      return;
    }
    if (c == 0x0C) {
      FecharLinhaSePendente();
      if (!modoPagina_) throw std::runtime_error("FF fora do modo página");
      // The paper moves by the height of the whole page, however far the page cursor got. The
      // pending line is closed while page mode is still on, so that it lands inside the region.
      y_ += alturaPagina_;
      modoPagina_ = false;
      ++i_;
      return;
    }
    if (c == 0x1B) {
      unsigned char k = U(i_ + 1);
      switch (k) {
        // The order matters: Lf reads the alignment, spacing and character table, so resetting
        // them first would print the pending line with the wrong settings.
        case 0x40: FecharLinhaSePendente(); Zerar(); i_ += 2; return;
        case 0x74: tabela_ = U(i_ + 2); i_ += 3; return;
        case 0x33: espaco_ = U(i_ + 2); i_ += 3; return;
        case 0x32: espaco_ = 30; i_ += 2; return;
        // The remainder by 48 accepts both the number and its ASCII digit: 1 and 49 both centre.
        case 0x61: alinhamento_ = U(i_ + 2) % 48; i_ += 3; return;
        case 0x4D: fonteB_ = (U(i_ + 2) & 1) != 0; i_ += 3; return;
        case 0x45: negrito_ = (U(i_ + 2) & 1) != 0; i_ += 3; return;
        case 0x2D: sublinhado_ = (U(i_ + 2) % 48) != 0; i_ += 3; return;
        case 0x64: {
          FecharLinhaSePendente();
          int n = U(i_ + 2);
          r_.linhasAvancadas += n;
          Cursor() += n * espaco_;
          for (int k2 = 0; k2 < n; ++k2) r_.transcricao += "\n";
          i_ += 3;
          return;
        }
        case 0x70: {
          // The low bit selects the drawer, numbered from 1: 0 and 48 give 1, 1 and 49 give 2. The
          // command's last two bytes are skipped.
          r_.gavetas.push_back((U(i_ + 2) & 1) + 1);
          r_.transcricao += "[GAVETA " + std::to_string((U(i_ + 2) & 1) + 1) + "]\n";
          i_ += 5;
          return;
        }
        case 0x4C:
          FecharLinhaSePendente();
          modoPagina_ = true;
          topoPagina_ = y_;
          alturaPagina_ = 0;
          // Until ESC W sets a region, the page spans the full width with zero height, so FF would
          // advance nothing.
          regiao_ = TRegiao{0, 0, largura_, 0};
          cursorPagina_ = 0;
          i_ += 2;
          return;
        case 0x57: {
          FecharLinhaSePendente();
          if (!modoPagina_) throw std::runtime_error("ESC W fora do modo página");
          // Operands are 16-bit with the low byte first: 0x40 0x02 is 576.
          auto palavra = [&](std::size_t k2) { return U(k2) | (U(k2 + 1) << 8); };
          regiao_ = TRegiao{palavra(i_ + 2), palavra(i_ + 4), palavra(i_ + 6), palavra(i_ + 8)};
          // A region wider than the paper is cut at its edge.
          regiao_.w = std::max(0, std::min(regiao_.w, largura_ - regiao_.x));
          // The page reaches down to the lowest region: one ending at 300 and another with y 100
          // and height 500 make it 600.
          alturaPagina_ = std::max(alturaPagina_, regiao_.y + regiao_.h);
          cursorPagina_ = 0;
          i_ += 10;
          return;
        }
        case 0x54: i_ += 3; return;
        default: throw std::runtime_error("comando ESC desconhecido: " + Hex(k));
      }
    }
    if (c == 0x1D) {
      unsigned char k = U(i_ + 1);
      switch (k) {
        case 0x21: {
          unsigned char n = U(i_ + 2);
          // The width and height fields are tested for non-zero only, so 0x11 doubles both and
          // 0x10 just the width.
          larguraDupla_ = (n & 0x70) != 0;
          alturaDupla_ = (n & 0x07) != 0;
          i_ += 3;
          return;
        }
        case 0x42: invertido_ = (U(i_ + 2) & 1) != 0; i_ += 3; return;
        case 0x56: {
          FecharLinhaSePendente();
          unsigned char m = U(i_ + 2);
          if (m == 0 || m == 48) {
            ++r_.cortesTotais;
            r_.transcricao += "[CORTE TOTAL]\n";
          } else {
            ++r_.cortesParciais;
            r_.transcricao += "[CORTE PARCIAL]\n";
          }
          // Cuts apply to the paper itself, hence y_ and not the page cursor; the mark sits in the
          // middle of the 12 dots added.
          if (papel_) papel_->Corte(y_ + 6);
          y_ += 12;
          i_ += 3;
          return;
        }
        case 0x68: barrasAltura_ = U(i_ + 2); i_ += 3; return;
        case 0x77: barrasLargura_ = U(i_ + 2); i_ += 3; return;
        case 0x48: barrasHri_ = U(i_ + 2) % 48; i_ += 3; return;
        case 0x6B: {
          int m = U(i_ + 2);
          // From 65 up, a length byte follows m; lower values use a form without one, which the
          // reads below could not parse.
          if (m < 65) throw std::runtime_error("GS k na forma antiga não é emitido");
          int n = U(i_ + 3);
          std::string corpo = b_.substr(i_ + 4, static_cast<std::size_t>(n));
          // substr stops quietly at the end of the input, so a shorter result is how truncation
          // shows.
          if (corpo.size() != static_cast<std::size_t>(n)) throw std::runtime_error("código de barras incompleto");
          ImprimirBarras(m, corpo);
          i_ += 4 + static_cast<std::size_t>(n);
          return;
        }
        case 0x76: {
          if (U(i_ + 2) != 0x30) throw std::runtime_error("GS v desconhecido");
          int bytesLinha = U(i_ + 4) | (U(i_ + 5) << 8), altura = U(i_ + 6) | (U(i_ + 7) << 8);
          // The width counts bytes and the height counts dot rows: 48 by 100 occupies 4800 bytes
          // after the 8-byte header.
          std::size_t fim = i_ + 8 + static_cast<std::size_t>(bytesLinha) * static_cast<std::size_t>(altura);
          if (fim > b_.size()) throw std::runtime_error("imagem incompleta");
          Raster(bytesLinha, altura, i_ + 8);
          i_ = fim;
          return;
        }
        case 0x28: {
          unsigned char fn = U(i_ + 2);
          // The length counts everything after itself, so p + len is the next command whichever
          // function runs.
          std::size_t len = U(i_ + 3) | (U(i_ + 4) << 8);
          std::size_t p = i_ + 5;
          if (p + len > b_.size()) throw std::runtime_error("GS ( incompleto");
          if (fn == 0x4C) {
            if (len != 6 || U(p) != 0x30 || U(p + 1) != 0x45) throw std::runtime_error("GS ( L desconhecido");
            Logo();
          } else if (fn == 0x6B) {
            if (U(p) != 0x31) throw std::runtime_error("GS ( k de símbolo que não é QR");
            // These functions only set state, except 0x51, which prints. The data must therefore
            // be stored by 0x50 beforehand, and it stays available for printing again.
            unsigned char f = U(p + 1);
            if (f == 0x41) qrModelo_ = U(p + 2) - 48;
            else if (f == 0x43) qrModulo_ = U(p + 2);
            else if (f == 0x45) qrErro_ = U(p + 2) - 48;
            else if (f == 0x50) qrDados_ = b_.substr(p + 3, len - 3);
            else if (f == 0x51) ImprimirQR();
            else throw std::runtime_error("função de QR desconhecida: " + Hex(f));
          } else {
            throw std::runtime_error("GS ( desconhecido: " + Hex(fn));
          }
          i_ = p + len;
          return;
        }
        default: throw std::runtime_error("comando GS desconhecido: " + Hex(k));
      }
    }
    // A real-time status request prints nothing, so its three bytes are skipped.
    if (c == 0x10 && U(i_ + 1) == 0x04) {
      i_ += 3;
      return;
    }
    // Bytes from 0x80 up are text in the selected table; c being unsigned keeps them out of this
    // test.
    if (c < 0x20) throw std::runtime_error("byte de controle inesperado: " + Hex(c));
    Caractere(static_cast<char>(c));
    ++i_;
  }

  // A run of characters in one style. The bytes stay raw until Lf converts them, and ch keeps the
  // cell height in force when the run began.
  struct TPendente {
    TSegmentoEscPos seg;
    std::string bytes;
    int cw, ch;
  };

  const std::string& b_;
  int largura_;
  platform::report::TPapelVirtual* papel_;
  std::size_t i_ = 0;
  TEscPosDecodificado r_;
  std::vector<TPendente> pendente_;
  // Sum of the cell widths in pendente_, used for wrapping and alignment; Lf resets both together.
  int pendenteLargura_ = 0;
  int y_ = 0;
  int alinhamento_ = 0;
  bool negrito_ = false, sublinhado_ = false, invertido_ = false, fonteB_ = false, larguraDupla_ = false,
       alturaDupla_ = false;
  int espaco_ = 30;
  int tabela_ = -1;
  bool modoPagina_ = false;
  TRegiao regiao_;
  // Paper position where page mode began; region and page cursor are relative to it.
  int topoPagina_ = 0;
  int alturaPagina_ = 0;
  int cursorPagina_ = 0;
  int qrModelo_ = 2, qrModulo_ = 3, qrErro_ = 0;
  std::string qrDados_;
  int barrasAltura_ = 162, barrasLargura_ = 3, barrasHri_ = 0;
};

}  // namespace

std::vector<std::string> TEscPosDecodificado::QRCodes() const { return DoTipo(codigos, "qrcode"); }

// Covers CODE-128 alone; EAN codes are found in codigos.
std::vector<std::string> TEscPosDecodificado::Barras() const { return DoTipo(codigos, "code128"); }

std::vector<std::string> TEscPosDecodificado::Textos() const {
  std::vector<std::string> r;
  for (const auto& l : linhas) r.push_back(l.Texto());
  return r;
}

// papel may be null, in which case only the record is built.
TEscPosDecodificado DecodificarEscPos(const std::string& bytes, int larguraPontos,
                                      platform::report::TPapelVirtual* papel) {
  return TDecodificador(bytes, larguraPontos, papel).Executar();
}

}  // namespace tools::papelvirtual
