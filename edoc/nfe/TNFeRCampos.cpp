// Field reads of the NF-e reader.
#include "edoc/nfe/TNFeRCampos.h"

#include <limits>

#include "edoc/frame/TLeitor.h"
#include "edoc/nfe/EDUZaZIvException.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;
using platform::dfe::XmlElemento;

// Walks the parsed tree for the reader. Iniciar sets the root, Grupo or Entrar puts a group in a
// level's slot, and the field reads look below whichever group was taken last. Both searches use
// the list that Abaixo keeps for a level, built on first use and again once another element stands
// there. The state is in the shared TNFeRNiveis, so copies of TNFeRCampos made on it see the same
// current group, and taking a group moves it for all of them.
void TNFeRNiveis::Iniciar(XmlElemento raiz) {
  Nivel.fill({});
  Indices.fill({});
  Nivel[0] = raiz;
  Atual = raiz;
  NivelAtual = 0;
}

TNFeRNiveis::Indice& TNFeRNiveis::Abaixo(int nivel) {
  Indice& indice = Indices[static_cast<std::size_t>(nivel)];
  const XmlElemento dono = Nivel[static_cast<std::size_t>(nivel)];
  // The list is good as long as the same element owns it. Entrar therefore clears nothing: a new
  // group in the slot no longer equals dono, and the next search rebuilds.
  if (indice.dono == dono && (dono || indice.abaixo.empty())) return indice;
  indice.dono = dono;
  indice.abaixo.clear();
  indice.item = 0;
  // A depth walk; from the root, no document-level group lies among the items.
  const bool doDocumento = nivel == 0;
  XmlElemento e = dono.PrimeiroFilho();
  while (e) {
    indice.abaixo.push_back({e.NomeLocal(), e});
    XmlElemento proximo = doDocumento && e.TemNome("det") ? XmlElemento() : e.PrimeiroFilho();
    // Without a child to enter, the walk takes the next sibling, climbing until an ancestor has
    // one. Stopping at dono keeps it inside the group: below dono, <a><b/></a><c/> is listed as a,
    // b, c.
    for (XmlElemento a = e; !proximo && a && !(a == dono); a = a.Pai()) proximo = a.Proximo();
    e = proximo;
  }
  return indice;
}

bool TNFeRCampos::Grupo(int nivel, std::string_view tag, int item) {
  // A failed search leaves no current group, so later field reads give empty values instead of
  // those of the group before. The slot of the level itself keeps its old element, so callers must
  // check the result before going a level deeper.
  n.Atual = {};
  n.NivelAtual = -1;
  if (nivel < 1 || nivel >= TNFeRNiveis::kNiveis || item < 1) return false;
  TNFeRNiveis::Indice& fonte = n.Abaixo(nivel - 1);
  // The item after the one found last goes on from it.
  const bool continua = fonte.item > 0 && item == fonte.item + 1 && fonte.tag == tag;
  // If item 2 was found at position 7, asking for item 3 starts at position 8 with 2 already
  // counted. A list read in order is thus passed over once.
  std::size_t i = continua ? fonte.posicao + 1 : 0;
  int achados = continua ? fonte.item : 0;
  for (; i < fonte.abaixo.size(); ++i) {
    if (fonte.abaixo[i].nome != tag || ++achados < item) continue;
    fonte.tag = tag;
    fonte.item = item;
    fonte.posicao = i;
    Entrar(nivel, fonte.abaixo[i].e);
    return true;
  }
  fonte.item = 0;
  return false;
}

void TNFeRCampos::Entrar(int nivel, XmlElemento e) {
  n.Nivel[static_cast<std::size_t>(nivel)] = e;
  n.Atual = e;
  n.NivelAtual = nivel;
}

XmlElemento TNFeRCampos::Campo(std::string_view tag) const {
  if (n.NivelAtual < 0) return {};
  tag = rtl::TrimView(tag);
  auto baixo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const TNFeRNiveis::Elemento& x : n.Abaixo(n.NivelAtual).abaixo) {
    if (x.nome.size() != tag.size()) continue;
    std::size_t i = 0;
    while (i < tag.size() && baixo(x.nome[i]) == baixo(tag[i])) ++i;
    if (i == tag.size()) return x.e;
  }
  return {};
}

std::string TNFeRCampos::Str(std::string_view tag) const {
  const XmlElemento e = Campo(tag);
  return e ? rtl::Trim(e.Texto()) : std::string();
}

bool TNFeRCampos::Tem(std::string_view tag) const {
  const XmlElemento e = Campo(tag);
  return e && (!e.Folha() || !rtl::Trim(e.Texto()).empty());
}

int TNFeRCampos::Int(std::string_view tag) const {
  const int64_t v = frame::TLeitor::ConverterCampo(TdfTipoCampo::tcInt, tag, Str(tag)).AsInt64();
  // The converted value is 64 bits wide; one that does not fit an int raises here instead of being
  // cut by the cast.
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: número grande demais.");
  return static_cast<int>(v);
}

rtl::Currency TNFeRCampos::Cur(std::string_view tag) const {
  return frame::TLeitor::ConverterCampo(TdfTipoCampo::tcDe4, tag, Str(tag)).AsCurrency();
}

double TNFeRCampos::Dbl(std::string_view tag) const {
  return frame::TLeitor::ConverterCampo(TdfTipoCampo::tcDe10, tag, Str(tag)).AsFloat();
}

rtl::TDateTime TNFeRCampos::Dat(std::string_view tag) const { return Data(TdfTipoCampo::tcDat, tag); }
rtl::TDateTime TNFeRCampos::DatHor(std::string_view tag) const { return Data(TdfTipoCampo::tcDatHor, tag); }
rtl::TDateTime TNFeRCampos::Hor(std::string_view tag) const { return Data(TdfTipoCampo::tcHor, tag); }

std::string TNFeRCampos::CNPJCPF() const {
  std::string r = Str("CNPJ");
  if (r.empty()) r = Str("CPF");
  return r;
}

bool TNFeRCampos::TemGrupoIniciadoPor(std::string_view inicio) const {
  if (n.NivelAtual < 0) return false;
  for (const TNFeRNiveis::Elemento& x : n.Abaixo(n.NivelAtual).abaixo)
    if (x.nome.starts_with(inicio)) return true;
  return false;
}

int TNFeRCampos::Inteiro(std::string_view tag, std::string_view texto) {
  int v = 0;
  const std::string t = rtl::Trim(texto);
  if (t.empty() || !rtl::TryStrToInt(t, v))
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: \"" + t + "\" não é um número inteiro.");
  return v;
}

rtl::TDateTime TNFeRCampos::Data(TdfTipoCampo tipo, std::string_view tag) const {
  // Read before the try, so that the message can quote the text that failed to convert.
  const std::string texto = Str(tag);
  try {
    return frame::TLeitor::ConverterCampo(tipo, tag, texto).AsDateTime();
  } catch (const rtl::EConvertError&) {
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: \"" + texto +
                            "\" não é uma data ou hora válida.");
  }
}

}  // namespace edoc::nfe
