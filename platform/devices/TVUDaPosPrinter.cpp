/*
 * Turns text with inline tags into ESC/POS bytes, or plain text for models without ESC/POS, and
 * sends them to the printer's port. A print goes from Imprimir to Codificar, which tokenizes the
 * text and feeds a fresh TCodificador, and then to Enviar, which opens the port when needed,
 * checks the status and writes. Perfil maps the model to its abilities, and the encoder, the tag
 * report, the status check and the drawer all consult it. Data containing "<" should pass through
 * EscaparTags before it is joined to tagged text; the mark is undone after the tags have been
 * recognised.
 */
#include "platform/devices/TVUDaPosPrinter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/devices/TCodigoBarras.h"
#include "platform/devices/TZXingQRCode.h"
#include "platform/rtl/CodePagesDos.h"
#include "platform/rtl/Encoding.h"

namespace platform::devices {

namespace {

// A data "<" travels as this private-use character until the tags are decoded.
constexpr const char* kMenorLiteral = "\xEE\x80\xBC";  // U+E03C

// The key shared by kTags, Suportada and TCodificador::Tag. A new tag needs a row in the first and
// a case in the last; without a case in Suportada it counts as supported by every model.
enum class TTag {
  Zera, Ce, Ae, CondOn, CondOff, NegOn, NegOff, ExpOn, ExpOff, SubOn, SubOff, ItaOn, ItaOff, InvOn, InvOff,
  FonteNormal, FonteA, FonteB, Logo, LinhaSimples, LinhaDupla, Corte, CorteTotal, PularLinhas, Lf, MpOn, MpOff,
  MpConfigurar, MpEsquerda, MpTopo, MpAltura, MpLargura, MpEspaco, QrTipo, QrError, QrLargura, QrCode, Code128,
  Code128C, Ean13, Ean8
};

struct TDefTag {
  // Must be lower case, as must fecha: ComecaCom lowers only the input before comparing.
  const char* abre;
  const char* fecha;  // valued tags: content up to this; nullptr for a tag alone
  TTag tag;
};

// Longer names first, so that "<in>" is not read as "<i>" and "</corte_total>" not as "</corte>".
const TDefTag kTags[] = {
    {"</corte_total>", nullptr, TTag::CorteTotal},
    {"</corte>", nullptr, TTag::Corte},
    {"</pular_linhas>", nullptr, TTag::PularLinhas},
    {"</linha_simples>", nullptr, TTag::LinhaSimples},
    {"</linha_dupla>", nullptr, TTag::LinhaDupla},
    {"</mp_configurar>", nullptr, TTag::MpConfigurar},
    {"<mp_esquerda>", "</mp_esquerda>", TTag::MpEsquerda},
    {"<mp_topo>", "</mp_topo>", TTag::MpTopo},
    {"<mp_altura>", "</mp_altura>", TTag::MpAltura},
    {"<mp_largura>", "</mp_largura>", TTag::MpLargura},
    {"<mp_espaco>", "</mp_espaco>", TTag::MpEspaco},
    {"<qrcode_tipo>", "</qrcode_tipo>", TTag::QrTipo},
    {"<qrcode_error>", "</qrcode_error>", TTag::QrError},
    {"<qrcode_largura>", "</qrcode_largura>", TTag::QrLargura},
    {"<qrcode>", "</qrcode>", TTag::QrCode},
    {"<code128c>", "</code128c>", TTag::Code128C},
    {"<code128>", "</code128>", TTag::Code128},
    {"<ean13>", "</ean13>", TTag::Ean13},
    {"<ean8>", "</ean8>", TTag::Ean8},
    {"</zera>", nullptr, TTag::Zera},
    {"</logo>", nullptr, TTag::Logo},
    {"<mp>", nullptr, TTag::MpOn},
    {"</mp>", nullptr, TTag::MpOff},
    {"</ce>", nullptr, TTag::Ce},
    {"</ae>", nullptr, TTag::Ae},
    {"</fn>", nullptr, TTag::FonteNormal},
    {"</fa>", nullptr, TTag::FonteA},
    {"</fb>", nullptr, TTag::FonteB},
    {"</lf>", nullptr, TTag::Lf},
    {"<in>", nullptr, TTag::InvOn},
    {"</in>", nullptr, TTag::InvOff},
    {"<c>", nullptr, TTag::CondOn},
    {"</c>", nullptr, TTag::CondOff},
    {"<n>", nullptr, TTag::NegOn},
    {"</n>", nullptr, TTag::NegOff},
    {"<e>", nullptr, TTag::ExpOn},
    {"</e>", nullptr, TTag::ExpOff},
    {"<s>", nullptr, TTag::SubOn},
    {"</s>", nullptr, TTag::SubOff},
    {"<i>", nullptr, TTag::ItaOn},
    {"</i>", nullptr, TTag::ItaOff},
};

// When ehTag is false, tag keeps its default and means nothing, so test ehTag first. def points
// into the static kTags and is not owned.
struct TToken {
  bool ehTag = false;
  TTag tag = TTag::Zera;
  const TDefTag* def = nullptr;
  std::string texto;  // text, or the content of a valued tag
};

// True when padrao stands at pos, whatever the case of the input. An input too short for the
// pattern is no match, so the loop never reads past its end.
bool ComecaCom(const std::string& s, std::size_t pos, const char* padrao) {
  std::size_t n = std::char_traits<char>::length(padrao);
  if (pos + n > s.size()) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[pos + i])) != padrao[i]) return false;
  return true;
}

std::size_t AcharSemCaixa(const std::string& s, std::size_t pos, const char* padrao) {
  for (std::size_t i = pos; i < s.size(); ++i)
    if (ComecaCom(s, i, padrao)) return i;
  return std::string::npos;
}

std::string Desescapar(std::string s) {
  // The three-byte mark shrinks to one "<" at p, so the search resumes at p + 1, the first byte
  // not yet examined.
  for (std::size_t p = s.find(kMenorLiteral); p != std::string::npos; p = s.find(kMenorLiteral, p + 1))
    s.replace(p, 3, "<");
  return s;
}

// Text and known tags, in order; what is not a known tag is text.
std::vector<TToken> Tokenizar(const std::string& entrada) {
  std::vector<TToken> r;
  std::string texto;
  // Closes the text run gathered so far, so that it precedes the tag in the result. Empty runs
  // give no token, and the clear puts the moved-from string back into a known state.
  auto fecharTexto = [&] {
    if (!texto.empty()) r.push_back(TToken{false, TTag::Zera, nullptr, std::move(texto)});
    texto.clear();
  };
  std::size_t i = 0;
  while (i < entrada.size()) {
    const TDefTag* achou = nullptr;
    if (entrada[i] == '<')
      for (const auto& d : kTags)
        if (ComecaCom(entrada, i, d.abre)) {
          achou = &d;
          break;
        }
    // An unknown "<" is taken as one text character, and the scan goes on right after it.
    if (!achou) {
      texto += entrada[i++];
      continue;
    }
    fecharTexto();
    i += std::char_traits<char>::length(achou->abre);
    TToken t{true, achou->tag, achou, ""};
    if (achou->fecha) {
      // The content of a valued tag is taken raw: tags inside it are not decoded. Without a
      // closing tag it runs to the end of the input: "<ean8>1234" gives "1234", with fim = 10, and
      // the min below keeps i at 10 instead of 17.
      std::size_t fim = AcharSemCaixa(entrada, i, achou->fecha);
      if (fim == std::string::npos) fim = entrada.size();
      t.texto = Desescapar(entrada.substr(i, fim - i));
      i = std::min(entrada.size(), fim + std::char_traits<char>::length(achou->fecha));
    }
    r.push_back(std::move(t));
  }
  fecharTexto();
  return r;
}

// What a model can do. The defaults describe a full ESC/POS printer and Perfil switches abilities
// off. Perfil also fills the struct by position for the text models, so a new field needs a value
// there too.
struct TPerfil {
  bool escPos = true;
  bool modoPagina = true;
  bool guilhotina = true;
  bool gaveta = true;
  bool logo = true;
  bool condensado = true;
  bool code128c = true;
  bool qrNativo = true;
  bool barrasNativo = true;
  bool status = true;
};

// Each ESC/POS variant starts from the full profile and loses only what its case names; ppTexto
// and ppExterno lose everything.
TPerfil Perfil(TVUDaPosPrinterModelo m) {
  TPerfil p;
  using enum TVUDaPosPrinterModelo;
  switch (m) {
    case ppTexto:
    case ppExterno:
      p = TPerfil{false, false, false, false, false, false, false, false, false, false};
      break;
    case ppEscPos: break;
    case ppEscPosSemModoPagina: p.modoPagina = false; break;
    case ppEscPosSemGuilhotina: p.guilhotina = false; break;
    case ppEscPosSemGaveta: p.gaveta = false; break;
    case ppEscPosSemLogo: p.logo = false; break;
    case ppEscPosSemCondensado: p.condensado = false; break;
    case ppEscPosSemCode128C: p.code128c = false; break;
    case ppEscPosQRImagem: p.qrNativo = false; break;
    case ppEscPosBarrasImagem: p.qrNativo = p.barrasNativo = false; break;
    case ppEscPosCompacta: p.modoPagina = p.code128c = p.qrNativo = p.barrasNativo = false; break;
    case ppEscPosSemStatus: p.status = false; break;
  }
  return p;
}

// Tells whether Tag acts on t or drops it, along with its content. Code128C falls under the
// default even where the profile lacks subset C, because Tag then prints it in subset B.
bool Suportada(const TPerfil& p, TTag t) {
  switch (t) {
    case TTag::ItaOn:
    case TTag::ItaOff:
      return false;  // ESC/POS has no italic
    case TTag::MpOn: case TTag::MpOff: case TTag::MpConfigurar: case TTag::MpEsquerda: case TTag::MpTopo:
    case TTag::MpAltura: case TTag::MpLargura: case TTag::MpEspaco:
      return p.modoPagina;
    case TTag::Logo:
      return p.logo;
    case TTag::CondOn: case TTag::CondOff: case TTag::FonteB:
      return p.condensado;
    case TTag::Zera: case TTag::Ce: case TTag::Ae: case TTag::NegOn: case TTag::NegOff: case TTag::ExpOn:
    case TTag::ExpOff: case TTag::SubOn: case TTag::SubOff: case TTag::InvOn: case TTag::InvOff:
    case TTag::FonteNormal: case TTag::FonteA: case TTag::QrTipo: case TTag::QrError: case TTag::QrLargura:
      return p.escPos;
    default:
      return true;  // text models print rules, feeds and codes as text
  }
}

// Reads a non-negative number, ignoring blanks anywhere: " 1 2 " gives 12. Empty text, a sign or
// any other non-digit, or more than six digits gives padrao; the length limit also keeps atoi
// within range.
int Inteiro(const std::string& s, int padrao) {
  std::string t;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) t += c;
  if (t.empty() || !std::all_of(t.begin(), t.end(), ::isdigit) || t.size() > 6) return padrao;
  return std::atoi(t.c_str());
}

// Keeps only the low eight bits of each value, so callers must bring arguments into byte range
// first: 300 would go out as 44.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b & 0xFF);
  return s;
}

// Two bytes, low one first, as ESC/POS expects its 16-bit arguments: 576 becomes 40 02 in
// hexadecimal.
std::string Palavra(int v) { return Bytes({v & 0xFF, (v >> 8) & 0xFF}); }

// Argument of the ESC t command that selects the printer's character table. The -1 for the
// remaining pages makes Inicio leave the command out. Keep this in step with ConverterPagina, or
// the printer shows other characters than those encoded.
int CodigoTabela(TVUDaPosPaginaCodigo p) {
  switch (p) {
    case TVUDaPosPaginaCodigo::pc437: return 0;
    case TVUDaPosPaginaCodigo::pc850: return 2;
    case TVUDaPosPaginaCodigo::pc860: return 3;
    case TVUDaPosPaginaCodigo::pc1252: return 16;
    case TVUDaPosPaginaCodigo::pc852: return 18;
    default: return -1;
  }
}

std::string ConverterPagina(const std::string& utf8, TVUDaPosPaginaCodigo p) {
  switch (p) {
    case TVUDaPosPaginaCodigo::pc437: return platform::rtl::Utf8ToDosCodePage(utf8, 437);
    case TVUDaPosPaginaCodigo::pc850: return platform::rtl::Utf8ToDosCodePage(utf8, 850);
    case TVUDaPosPaginaCodigo::pc852: return platform::rtl::Utf8ToDosCodePage(utf8, 852);
    case TVUDaPosPaginaCodigo::pc860: return platform::rtl::Utf8ToDosCodePage(utf8, 860);
    case TVUDaPosPaginaCodigo::pc1252: return platform::rtl::Utf8ToWin1252(utf8);
    // Pages without a conversion pass the UTF-8 bytes on unchanged.
    default: return utf8;
  }
}

// Raster picture (GS v 0) of a module grid, each module scaled to escala dots.
std::string Raster(const std::vector<std::vector<bool>>& linhas, int escalaX, int escalaY) {
  if (linhas.empty()) return "";
  // The first row sets the width for the whole picture, so no row may be shorter than it.
  int largura = static_cast<int>(linhas[0].size()) * escalaX;
  // Rounded up to whole bytes: 21 modules at 3 dots are 63 dots, hence 8 bytes, with the last bit
  // left white.
  int bytesLinha = (largura + 7) / 8;
  int altura = static_cast<int>(linhas.size()) * escalaY;
  std::string r = Bytes({0x1D, 0x76, 0x30, 0x00}) + Palavra(bytesLinha) + Palavra(altura);
  for (const auto& linha : linhas) {
    std::string bits(static_cast<std::size_t>(bytesLinha), '\0');
    // Each dot looks up its module by division, and the highest bit is the leftmost dot: x = 10
    // sets 0x20 in byte 1.
    for (int x = 0; x < largura; ++x)
      if (linha[static_cast<std::size_t>(x / escalaX)]) bits[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    // Vertical scaling repeats the finished row of dots; a bar code uses this to stretch its
    // single row to the full height.
    for (int k = 0; k < escalaY; ++k) r += bits;
  }
  return r;
}

// Encoder for one Codificar call. Output gathers in out_, while pendente_ holds text not yet
// converted to the code page; it has to be flushed before other bytes are added, or the order
// would change.
class TCodificador {
 public:
  TCodificador(const TVUDaPosPrinter& p, TVUDaPosPrinterModelo modelo, TVUDaPosPaginaCodigo pagina,
               bool codificarPagina, int condensadas, const TVUDaConfigQRCode& qr, const TVUDaConfigLogo& logo,
               const TVUDaConfigBarras& barras, bool cortaPapel, int linhasEntreCupons, int espaco)
      : p_(p), perfil_(Perfil(modelo)), pagina_(codificarPagina ? pagina : TVUDaPosPaginaCodigo::pcNone),
        condensadas_(condensadas), qr_(qr), logo_(logo), barras_(barras), cortaPapel_(cortaPapel),
        linhasEntreCupons_(linhasEntreCupons), espaco_(espaco) {}

  // Returns the opening commands instead of appending them, so that Codificar can put them first
  // and the Zera tag can repeat them midway. ESC @ resets the printer, so the table and the line
  // spacing must follow it.
  std::string Inicio() const {
    if (!perfil_.escPos) return "";
    std::string r = Bytes({0x1B, 0x40});
    int tabela = CodigoTabela(pagina_);
    if (tabela >= 0) r += Bytes({0x1B, 0x74, tabela});
    r += espaco_ > 0 ? Bytes({0x1B, 0x33, espaco_}) : Bytes({0x1B, 0x32});
    return r;
  }

  // Appends text, turning line ends into Lf and dropping CR, so "\r\n" feeds once. Bytes from 0x80
  // up pass through, as they belong to UTF-8 characters that Descarregar converts.
  void Texto(const std::string& t) {
    for (char c : Desescapar(t)) {
      if (c == '\r') continue;
      if (c == '\n') {
        Lf();
        continue;
      }
      // Control bytes in a text would be printer commands (a drawer pulse, a cut): never sent.
      if (c == '\t') c = ' ';
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
      // A rule leaves its line open. The first printable character after it ends that line,
      // whereas a line feed in the text ends it by itself, so no blank line appears.
      if (regraPendente_) Lf();
      pendente_ += c;
    }
    Descarregar();
  }

  void Tag(const TToken& t) {
    if (!Suportada(perfil_, t.tag)) return;
    Descarregar();
    switch (t.tag) {
      // The encoder's own state goes back to its defaults together with the printer's; otherwise
      // rule widths and QR settings would no longer match what the reset printer does.
      case TTag::Zera:
        Zerar();
        out_ += Inicio();
        break;
      case TTag::Ce: Cmd({0x1B, 0x61, 1}); break;
      case TTag::Ae: Cmd({0x1B, 0x61, 0}); break;
      // The flag is kept besides the command because ColunasAtuais needs it to size later rules.
      case TTag::CondOn: case TTag::FonteB: condensado_ = true; Cmd({0x1B, 0x4D, 1}); break;
      case TTag::CondOff: case TTag::FonteA: condensado_ = false; Cmd({0x1B, 0x4D, 0}); break;
      case TTag::NegOn: Cmd({0x1B, 0x45, 1}); break;
      case TTag::NegOff: Cmd({0x1B, 0x45, 0}); break;
      case TTag::ExpOn: expandido_ = true; Cmd({0x1D, 0x21, 0x10}); break;
      case TTag::ExpOff: expandido_ = false; Cmd({0x1D, 0x21, 0x00}); break;
      case TTag::SubOn: Cmd({0x1B, 0x2D, 1}); break;
      case TTag::SubOff: Cmd({0x1B, 0x2D, 0}); break;
      case TTag::InvOn: Cmd({0x1D, 0x42, 1}); break;
      case TTag::InvOff: Cmd({0x1D, 0x42, 0}); break;
      case TTag::ItaOn: case TTag::ItaOff: break;
      // Switches off font B, bold, double width, underline and inverse in one go. Alignment stays
      // as it was.
      case TTag::FonteNormal:
        condensado_ = expandido_ = false;
        Cmd({0x1B, 0x4D, 0, 0x1B, 0x45, 0, 0x1D, 0x21, 0, 0x1B, 0x2D, 0, 0x1D, 0x42, 0});
        break;
      case TTag::Logo:
        // The 6, 0 after the command is the length of what follows: two function bytes, two key
        // codes and two scale factors, which are held to 1 or 2.
        if (!logo_.IgnorarLogo)
          out_ += Bytes({0x1D, 0x28, 0x4C, 6, 0, 0x30, 0x45, logo_.KeyCode1, logo_.KeyCode2,
                         std::clamp(logo_.FatorX, 1, 2), std::clamp(logo_.FatorY, 1, 2)});
        break;
      case TTag::LinhaSimples: Regra('-'); break;
      case TTag::LinhaDupla: Regra('='); break;
      case TTag::Corte: Cortar(true); break;
      case TTag::CorteTotal: Cortar(false); break;
      case TTag::PularLinhas: Avancar(linhasEntreCupons_); break;
      case TTag::Lf: Lf(); break;
      case TTag::MpOn: Cmd({0x1B, 0x4C}); break;
      // Form feed prints the page and returns to standard mode. It skips Cmd, which is fine
      // because each profile with page mode also has escPos.
      case TTag::MpOff: out_ += '\x0C'; break;
      // The region tags only store their values; nothing is sent until MpConfigurar. Text that is
      // not a number counts as 0.
      case TTag::MpEsquerda: mpEsquerda_ = Inteiro(t.texto, 0); break;
      case TTag::MpTopo: mpTopo_ = Inteiro(t.texto, 0); break;
      case TTag::MpAltura: mpAltura_ = Inteiro(t.texto, 0); break;
      case TTag::MpLargura: mpLargura_ = Inteiro(t.texto, 0); break;
      case TTag::MpEspaco: mpEspaco_ = Inteiro(t.texto, 0); break;
      case TTag::MpConfigurar:
        // ESC W takes left, top, width and height in this order, which differs from the parameter
        // order of ConfigurarRegiaoModoPagina.
        out_ += Bytes({0x1B, 0x57}) + Palavra(mpEsquerda_) + Palavra(mpTopo_) + Palavra(mpLargura_) +
                Palavra(mpAltura_) + Bytes({0x1B, 0x54, 0});
        // The spacing argument is one byte, hence the limit of 255; zero selects the printer's
        // default spacing.
        out_ += mpEspaco_ > 0 ? Bytes({0x1B, 0x33, std::min(mpEspaco_, 255)}) : Bytes({0x1B, 0x32});
        break;
      // An unreadable value falls back to the configuration and a number out of range is clamped:
      // "9" gives 2. The QR settings hold for later codes until Zera.
      case TTag::QrTipo: qrTipo_ = std::clamp(Inteiro(t.texto, qr_.Tipo), 1, 2); break;
      case TTag::QrError: qrErro_ = std::clamp(Inteiro(t.texto, qr_.ErrorLevel), 0, 3); break;
      case TTag::QrLargura: qrLargura_ = std::clamp(Inteiro(t.texto, qr_.LarguraModulo), 1, 16); break;
      case TTag::QrCode: QRCode(t.texto); break;
      case TTag::Code128: Barras(TTipoCodigoBarras::bcCode128, t.texto, false); break;
      // Without subset C commands the same data goes in subset B.
      case TTag::Code128C: Barras(TTipoCodigoBarras::bcCode128, t.texto, perfil_.code128c); break;
      case TTag::Ean13: Barras(TTipoCodigoBarras::bcEAN13, t.texto, false); break;
      case TTag::Ean8: Barras(TTipoCodigoBarras::bcEAN8, t.texto, false); break;
    }
  }

  // Call it last and once, since it moves the output out. A rule still open at the end gets no
  // line feed here.
  std::string Fim() {
    Descarregar();
    return std::move(out_);
  }

 private:
  // Commands vanish on text models, which would print their bytes as characters.
  void Cmd(std::initializer_list<int> b) {
    if (perfil_.escPos) out_ += Bytes(b);
  }

  // The page-mode values and an open rule are not touched.
  void Zerar() {
    condensado_ = expandido_ = false;
    qrTipo_ = qr_.Tipo;
    qrErro_ = qr_.ErrorLevel;
    qrLargura_ = qr_.LarguraModulo;
  }

  // Converts the gathered run as a whole: a UTF-8 character may span several bytes and could not
  // be converted byte by byte.
  void Descarregar() {
    if (pendente_.empty()) return;
    out_ += ConverterPagina(pendente_, pagina_);
    pendente_.clear();
  }

  // Pending text has to go out before the line feed. This feed also closes an open rule, so the
  // flag falls.
  void Lf() {
    Descarregar();
    out_ += '\n';
    regraPendente_ = false;
  }

  // Width of a rule in the current font. With 48 normal and 64 condensed columns, double width
  // gives 24 and 32.
  int ColunasAtuais() const {
    int c = condensado_ && perfil_.condensado ? condensadas_ : p_.ColunasFonteNormal();
    return expandido_ && perfil_.escPos ? c / 2 : c;
  }

  void Regra(char c) {
    // Two rules in a row need a feed between them, or the second would continue the first one's
    // line.
    if (regraPendente_) Lf();
    out_ += std::string(static_cast<std::size_t>(ColunasAtuais()), c);
    regraPendente_ = true;
  }

  void Avancar(int linhas) {
    // Comes before the test of linhas, so that an open rule is ended even when no feed is asked
    // for.
    if (regraPendente_) Lf();
    if (linhas <= 0) return;
    if (perfil_.escPos)
      out_ += Bytes({0x1B, 0x64, linhas});
    else
      out_ += std::string(static_cast<std::size_t>(linhas), '\n');
  }

  // Feeds first because the blade sits above the print head and this form of GS V does not feed.
  // Without a cutter, or with cutting switched off, the feed alone remains.
  void Cortar(bool parcial) {
    Avancar(linhasEntreCupons_);
    if (perfil_.guilhotina && cortaPapel_) out_ += Bytes({0x1D, 0x56, parcial ? 1 : 0});
  }

  void LinhaDeTexto(const std::string& t) {
    if (regraPendente_) Lf();
    out_ += ConverterPagina(t, pagina_) + "\n";
  }

  // Prints the code by the printer's own commands, as a picture when the model lacks them, or as a
  // line of text when there is no ESC/POS. Empty content prints nothing.
  void QRCode(const std::string& conteudo) {
    if (conteudo.empty()) return;
    if (!perfil_.escPos) {
      LinhaDeTexto(conteudo);
      return;
    }
    if (regraPendente_) Lf();
    if (perfil_.qrNativo) {
      // The length counts the three function bytes besides the data: 300 bytes give 303, sent as
      // 2F 01 in hexadecimal.
      int n = static_cast<int>(conteudo.size()) + 3;
      // Model, module size and error level must be set before the data is stored, and the last
      // command prints what was stored. The model and level go as digit characters, so model 2 is
      // sent as 50.
      out_ += Bytes({0x1D, 0x28, 0x6B, 4, 0, 0x31, 0x41, 48 + qrTipo_, 0});
      out_ += Bytes({0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x43, qrLargura_});
      out_ += Bytes({0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x45, 48 + qrErro_});
      out_ += Bytes({0x1D, 0x28, 0x6B}) + Palavra(n) + Bytes({0x31, 0x50, 0x30}) + conteudo;
      out_ += Bytes({0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x51, 0x30});
      return;
    }
    TZXingQRCode qr;
    qr.SetQuietZone(0);
    qr.SetEncoding(TQRCodeEncoding::qrBytes);
    qr.SetNivelCorrecao(static_cast<TQRCodeNivelCorrecao>(qrErro_));
    // Library errors are rethrown as the printer's own exception type, the one the rest of this
    // class raises.
    try {
      qr.SetData(conteudo);
    } catch (const EQRCodeException& e) {
      throw EVUDaPosPrinterException(e.Message());
    }
    std::vector<std::vector<bool>> linhas(static_cast<std::size_t>(qr.Rows()));
    for (int r = 0; r < qr.Rows(); ++r)
      for (int c = 0; c < qr.Columns(); ++c) linhas[static_cast<std::size_t>(r)].push_back(qr.IsBlack(r, c));
    // The same factor both ways keeps the modules square.
    out_ += Raster(linhas, qrLargura_, qrLargura_);
  }

  // Follows the same three ways as QRCode: text line, picture or native command. subconjuntoC is
  // only a wish, met when the data allows it.
  void Barras(TTipoCodigoBarras tipo, const std::string& dados, bool subconjuntoC) {
    if (dados.empty()) return;
    if (!perfil_.escPos) {
      LinhaDeTexto(dados);
      return;
    }
    if (regraPendente_) Lf();
    // Used as arguments of the native commands and, in the picture, as dots per module and total
    // height.
    int largura = std::clamp(barras_.LarguraLinha, 1, 6), altura = std::clamp(barras_.Altura, 1, 255);
    if (!perfil_.barrasNativo) {
      TCodigoBarras cb;
      try {
        cb = GerarCodigoBarras(tipo, dados);
      } catch (const ECodigoBarrasException& e) {
        throw EVUDaPosPrinterException(e.Message());
      }
      // One row of modules is enough, since Raster repeats it altura times.
      std::vector<std::vector<bool>> linhas(1, cb.Modulos);
      out_ += Raster(linhas, largura, altura);
      if (barras_.MostrarCodigo) out_ += "\n" + cb.Texto + "\n";
      return;
    }
    // Height, module width and the place of the readable text (2 is below, 0 none) are separate
    // commands that must precede GS k, which prints.
    out_ += Bytes({0x1D, 0x68, altura, 0x1D, 0x77, largura, 0x1D, 0x48, barras_.MostrarCodigo ? 2 : 0});
    std::string corpo;
    int m = 0;
    switch (tipo) {
      case TTipoCodigoBarras::bcCode128: {
        m = 73;
        bool digitos = std::all_of(dados.begin(), dados.end(), ::isdigit);
        // Subset C packs two digits into one byte: "1234" becomes "{C" plus the values 12 and 34.
        // An odd count or any other character falls back to subset B.
        if (subconjuntoC && digitos && dados.size() % 2 == 0) {
          corpo = "{C";
          for (std::size_t i = 0; i < dados.size(); i += 2)
            corpo += static_cast<char>((dados[i] - '0') * 10 + (dados[i + 1] - '0'));
        } else {
          // "{" itself is written twice in subset B.
          corpo = "{B";
          for (char c : dados) corpo += c == '{' ? std::string("{{") : std::string(1, c);
        }
        break;
      }
      case TTipoCodigoBarras::bcEAN13: m = 67; corpo = dados; break;
      case TTipoCodigoBarras::bcEAN8: m = 68; corpo = dados; break;
    }
    // The length travels in one byte, which Bytes would cut silently. The two-character subset
    // prefix counts too, leaving 253 bytes for subset B data, fewer when it holds "{".
    if (corpo.size() > 255) throw EVUDaPosPrinterException("Código de barras muito grande");
    out_ += Bytes({0x1D, 0x6B, m, static_cast<int>(corpo.size())}) + corpo;
  }

  // A reference, so the encoder must not outlive the printer; Codificar keeps it as a local.
  const TVUDaPosPrinter& p_;
  TPerfil perfil_;
  TVUDaPosPaginaCodigo pagina_;
  int condensadas_;
  TVUDaConfigQRCode qr_;
  TVUDaConfigLogo logo_;
  TVUDaConfigBarras barras_;
  bool cortaPapel_;
  int linhasEntreCupons_;
  int espaco_;
  std::string out_;
  std::string pendente_;
  bool regraPendente_ = false;
  bool condensado_ = false;
  bool expandido_ = false;
  // These initializers read qr_, so they must stay declared after it: members are initialized in
  // declaration order.
  int qrTipo_ = qr_.Tipo;
  int qrErro_ = qr_.ErrorLevel;
  int qrLargura_ = qr_.LarguraModulo;
  int mpEsquerda_ = 0, mpTopo_ = 0, mpAltura_ = 0, mpLargura_ = 0, mpEspaco_ = 0;
};

}  // namespace

// Positions must match the enum values: SetModelo turns an index into the enum and AbrirGaveta
// turns the enum back into an index here.
const std::vector<std::string>& NomesModelosPosPrinter() {
  static const std::vector<std::string> nomes{
      "ppTexto", "ppEscPos", "ppEscPosSemModoPagina", "ppEscPosSemGuilhotina", "ppEscPosSemGaveta",
      "ppEscPosSemLogo", "ppEscPosSemCondensado", "ppEscPosSemCode128C", "ppEscPosQRImagem",
      "ppEscPosBarrasImagem", "ppEscPosCompacta", "ppEscPosSemStatus", "ppExterno"};
  return nomes;
}

// SetPaginaDeCodigo casts an index in this list straight to the enum, so both must keep the same
// order.
const std::vector<std::string>& NomesPaginasCodigoPosPrinter() {
  static const std::vector<std::string> nomes{"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"};
  return nomes;
}

TVUDaPosPrinter::TVUDaPosPrinter() = default;

TVUDaPosPrinter::~TVUDaPosPrinter() {
  std::vector<TAvisoRemocaoPosPrinter*> avisos;
  // The list is emptied before the calls, so an observer that calls RemoveFreeNotification from
  // its callback does not disturb the loop.
  avisos.swap(avisos_);
  for (auto* a : avisos) a->PosPrinterRemovida(this);
}

// Null and repeated observers are ignored, so each is told once. The pointers are not owned; an
// observer that dies first must take itself off the list.
void TVUDaPosPrinter::FreeNotification(TAvisoRemocaoPosPrinter* aviso) {
  if (aviso && std::find(avisos_.begin(), avisos_.end(), aviso) == avisos_.end()) avisos_.push_back(aviso);
}

void TVUDaPosPrinter::RemoveFreeNotification(TAvisoRemocaoPosPrinter* aviso) {
  avisos_.erase(std::remove(avisos_.begin(), avisos_.end(), aviso), avisos_.end());
}

void TVUDaPosPrinter::SetModelo(TVUDaPosPrinterModelo m) {
  if (ativo_) throw EVUDaPosPrinterException("Não é possível mudar o modelo com a impressora ativa");
  modelo_ = m;
}

void TVUDaPosPrinter::SetModelo(int indice) {
  if (indice < 0 || indice >= static_cast<int>(NomesModelosPosPrinter().size()))
    throw EVUDaPosPrinterException("Modelo de impressora inválido: " + std::to_string(indice));
  SetModelo(static_cast<TVUDaPosPrinterModelo>(indice));
}

// Allowed while active, unlike the model and the port, because Codificar reads the page anew for
// each print.
void TVUDaPosPrinter::SetPaginaDeCodigo(int indice) {
  if (indice < 0 || indice >= static_cast<int>(NomesPaginasCodigoPosPrinter().size()))
    throw EVUDaPosPrinterException("Página de código inválida: " + std::to_string(indice));
  pagina_ = static_cast<TVUDaPosPaginaCodigo>(indice);
}

void TVUDaPosPrinter::SetPorta(const std::string& porta) {
  if (ativo_) throw EVUDaPosPrinterException("Não é possível mudar a porta com a impressora ativa");
  device_.SetPorta(porta);
}

void TVUDaPosPrinter::SetColunasFonteNormal(int colunas) {
  if (colunas < 16 || colunas > 255)
    throw EVUDaPosPrinterException("Número de colunas inválido: " + std::to_string(colunas));
  colunas_ = colunas;
}

// Whole columns, rounded down: 48 gives 64 and 40 gives 53.
int TVUDaPosPrinter::ColunasFonteCondensada() const {
  // The condensed font's 9-dot cells on the paper that holds the normal font's 12-dot cells.
  return Perfil(modelo_).condensado ? colunas_ * 4 / 3 : colunas_;
}

std::vector<std::string> TVUDaPosPrinter::TagsNaoSuportadas() const {
  std::vector<std::string> r;
  TPerfil p = Perfil(modelo_);
  for (const auto& d : kTags) {
    // Code128C is also listed when an ESC/POS model has to replace subset C by subset B, though
    // Suportada accepts it. Text models are left out of that exception, as they print the data
    // itself.
    if (Suportada(p, d.tag) && !(d.tag == TTag::Code128C && p.escPos && !p.code128c)) continue;
    r.push_back(d.abre);
    if (d.fecha) r.push_back(d.fecha);
  }
  return r;
}

void TVUDaPosPrinter::Ativar() {
  if (ativo_) return;
  if (modelo_ == TVUDaPosPrinterModelo::ppExterno)
    throw EVUDaPosPrinterException("Modelo ppExterno não disponível neste sistema");
  try {
    device_.Ativar();
    // Here the opening only proves that the port answers. It is closed again and Enviar opens it
    // for each job, so ativo_ can be true while the device is closed.
    if (controlePorta_) device_.Desativar();
  } catch (const EDeviceException& e) {
    throw EVUDaPosPrinterException("Impressora não disponível: " + e.Message());
  }
  ativo_ = true;
}

void TVUDaPosPrinter::Desativar() {
  device_.Desativar();
  ativo_ = false;
}

std::string TVUDaPosPrinter::Codificar(const std::string& texto, bool decodificarTags, bool codificarPagina) const {
  TCodificador c(*this, modelo_, pagina_, codificarPagina, ColunasFonteCondensada(), configQRCode_, configLogo_,
                 configBarras_, cortaPapel_, linhasEntreCupons_, espacoEntreLinhas_);
  // Taken before any tag runs, so the job starts from a reset printer and styles of an earlier
  // print do not carry over.
  std::string r = c.Inicio();
  if (!decodificarTags) {
    c.Texto(texto);
    return r + c.Fim();
  }
  // With ignorarTags_ set, a tag is skipped together with its content, and only the text between
  // tags is printed.
  for (const TToken& t : Tokenizar(texto)) {
    if (!t.ehTag)
      c.Texto(t.texto);
    else if (!ignorarTags_)
      c.Tag(t);
  }
  return r + c.Fim();
}

// Raises when the printer reports a condition that prevents printing. Models without status and
// one-way ports are skipped, and a missing or malformed answer does not stop the print.
void TVUDaPosPrinter::VerificarStatus() {
  if (!Perfil(modelo_).status || !device_.Bidirecional()) return;
  // Drops old input, which would otherwise be read as the answer to the query below.
  device_.Limpar();
  // Offline cause (DLE EOT 2) and roll paper sensor (DLE EOT 4).
  device_.EnviaString(Bytes({0x10, 0x04, 0x02, 0x10, 0x04, 0x04}));
  std::string r = device_.LeString(tempoLimiteStatus_, 2);
  // In a status byte bits 1 and 4 are set and bits 0 and 7 clear, which rules out stray bytes.
  // 0x12 is valid with nothing to report, 0x16 adds the open cover and 0x32 the paper end.
  auto valido = [](unsigned char b) { return (b & 0x93) == 0x12; };
  if (r.size() >= 1 && valido(static_cast<unsigned char>(r[0]))) {
    unsigned char b = static_cast<unsigned char>(r[0]);
    if (b & 0x04) throw EVUDaPosPrinterException("Impressora com a tampa aberta");
    if (b & 0x20) throw EVUDaPosPrinterException("Impressora sem papel");
    if (b & 0x40) throw EVUDaPosPrinterException("Impressora em erro");
  }
  if (r.size() >= 2 && valido(static_cast<unsigned char>(r[1])) && (static_cast<unsigned char>(r[1]) & 0x60))
    throw EVUDaPosPrinterException("Impressora sem papel");
  // No answer: the model does not report its status over this port.
}

// Sends one finished job. Any failure closes the port but leaves ativo_ alone, so an active
// printer stays active and the next job reopens it.
void TVUDaPosPrinter::Enviar(const std::string& bytes) {
  if (modelo_ == TVUDaPosPrinterModelo::ppExterno)
    throw EVUDaPosPrinterException("Modelo ppExterno não disponível neste sistema");
  bool abriu = false;
  try {
    if (!device_.Ativo()) {
      device_.Ativar();
      abriu = true;
    }
    VerificarStatus();
    device_.EnviaString(bytes);
  } catch (const EDeviceException& e) {
    // A port that failed is closed, so that the next print opens it afresh.
    device_.Desativar();
    throw EVUDaPosPrinterException("Erro de impressão: " + e.Message());
  } catch (...) {
    device_.Desativar();
    throw;
  }
  // Closes only a port opened by this call, and only when it is opened per job or the printer is
  // inactive. An active printer without controlePorta_ keeps it open for the next job.
  if (abriu && (controlePorta_ || !ativo_)) device_.Desativar();
}

void TVUDaPosPrinter::Imprimir(const std::string& texto, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                               int copias) {
  std::string t = texto;
  // Empty text means printing the buffered lines. They leave the buffer before encoding and
  // sending.
  if (t.empty()) {
    for (const auto& linha : buffer_) t += linha + "\n";
    buffer_.clear();
  }
  // With nothing to print the port is not touched, and the feed of pulaLinha is not sent either.
  if (t.empty()) return;
  if (pulaLinha) t += "\n";
  std::string uma = Codificar(t, decodificarTags, codificarPagina);
  std::string job;
  // The text is encoded once and repeated, each copy with its own opening commands, and all go out
  // as one job with one status check. A count below 1 prints one copy.
  for (int i = 0; i < std::max(1, copias); ++i) job += uma;
  Enviar(job);
}

void TVUDaPosPrinter::ImprimirLinha(const std::string& linha) { Imprimir(linha, true); }

void TVUDaPosPrinter::AbrirGaveta(int gaveta) {
  if (gaveta != 1 && gaveta != 2) throw EVUDaPosPrinterException("Gaveta inválida: " + std::to_string(gaveta));
  if (!Perfil(modelo_).gaveta) throw EVUDaPosPrinterException("Modelo de impressora sem gaveta: " + NomesModelosPosPrinter()[static_cast<std::size_t>(modelo_)]);
  // ESC p counts in steps of 2 ms, hence the halving: 100 becomes 50. The clamp keeps a value of 1
  // from turning into 0 and large ones within a byte.
  int on = std::clamp(configGaveta_.TempoON / 2, 1, 255), off = std::clamp(configGaveta_.TempoOFF / 2, 1, 255);
  // Goes straight to Enviar, so no reset or text accompanies the pulse. Drawers 1 and 2 are
  // numbered 0 and 1 in the command.
  Enviar(Bytes({0x1B, 0x70, gaveta - 1, on, off}));
}

// Uses the tags so that the feed before the cut and the cutter tests of Cortar apply here too.
void TVUDaPosPrinter::CortarPapel(bool parcial) { Imprimir(parcial ? "</corte>" : "</corte_total>"); }

int TVUDaPosPrinter::CalcularAlturaTexto(int linhas) const {
  // Each line takes its spacing plus 2 dots, and a spacing of 0 counts as 60: three lines give
  // 186.
  return linhas * ((espacoEntreLinhas_ == 0 ? 60 : espacoEntreLinhas_) + 2);
}

// Estimates the height from the number of characters, not bytes, without building the code; 600
// characters or more raise.
int TVUDaPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& texto) const {
  static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
  std::size_t pos = 0;
  int n = 0;
  while (pos < texto.size()) {
    platform::rtl::NextCodePoint(texto, pos);
    ++n;
  }
  for (int v = 1; v <= 15; ++v)
    if (n < limites[v - 1]) return (21 + 4 * (v - 1) + 10) * 8;
  throw EVUDaPosPrinterException("QRCode muito grande");
}

// Builds the code with the same settings as the picture in QRCode to learn its real size. 21 rows
// at a module width of 4 give (21 + 2) * 4 = 92 dots. The width is the configured one, not that of
// a tag in the text.
int TVUDaPosPrinter::CalcularAlturaQRCode(const std::string& texto, int nivelErro) const {
  TZXingQRCode qr;
  qr.SetQuietZone(0);
  qr.SetEncoding(TQRCodeEncoding::qrBytes);
  qr.SetNivelCorrecao(static_cast<TQRCodeNivelCorrecao>(std::clamp(nivelErro, 0, 3)));
  try {
    qr.SetData(texto);
  } catch (const EQRCodeException& e) {
    throw EVUDaPosPrinterException(e.Message());
  }
  return (qr.Rows() + 2) * std::clamp(configQRCode_.LarguraModulo, 1, 16);
}

// Returns tags for the caller to put into the text; nothing is sent here. The configuring tag has
// to come last, because it sends the values stored by those before it.
std::string TVUDaPosPrinter::ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura) const {
  return "<mp_esquerda>" + std::to_string(esquerda) + "</mp_esquerda>" + "<mp_topo>" + std::to_string(topo) +
         "</mp_topo>" + "<mp_altura>" + std::to_string(altura) + "</mp_altura>" + "<mp_largura>" +
         std::to_string(largura) + "</mp_largura>" + "<mp_espaco>" + std::to_string(espacoEntreLinhas_) +
         "</mp_espaco>" + "</mp_configurar>";
}

// Working byte by byte is sound, since "<" never occurs inside a multibyte UTF-8 character. ">"
// needs no mark, as only "<" can start a tag.
std::string TVUDaPosPrinter::EscaparTags(const std::string& dados) {
  std::string r;
  r.reserve(dados.size());
  for (char c : dados) {
    if (c == '<')
      r += kMenorLiteral;
    else
      r += c;
  }
  return r;
}

// Strips everything from "<" to the next ">", known tag or not, unlike Tokenizar. The content of
// valued tags stays: "<ean8>123</ean8>" gives "123".
std::string TVUDaPosPrinter::RemoverTags(const std::string& texto) {
  std::string r;
  std::size_t i = 0;
  while (i < texto.size()) {
    if (texto[i] == '<') {
      std::size_t f = texto.find('>', i);
      // A "<" that is never closed is kept, with all that follows it.
      if (f == std::string::npos) {
        r += texto.substr(i);
        break;
      }
      i = f + 1;
      continue;
    }
    r += texto[i++];
  }
  // Must come after the stripping, or a "<" restored from data would be removed as the start of a
  // tag.
  return Desescapar(r);
}

}  // namespace platform::devices
