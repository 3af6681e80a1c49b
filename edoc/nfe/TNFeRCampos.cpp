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

namespace {

// The next element after e in document order, staying below raiz; e's own elements are skipped
// when descer is false.
XmlElemento Seguinte(XmlElemento e, const XmlElemento& raiz, bool descer) {
  if (descer)
    if (XmlElemento f = e.PrimeiroFilho()) return f;
  while (e && !(e == raiz)) {
    if (XmlElemento s = e.Proximo()) return s;
    e = e.Pai();
  }
  return {};
}

}  // namespace

void TNFeRNiveis::Iniciar(XmlElemento raiz) {
  Nivel.fill({});
  Listas.fill({});
  Nivel[0] = raiz;
  Atual = raiz;
}

bool TNFeRCampos::Grupo(int nivel, std::string_view tag, int item) {
  n.Atual = {};
  if (nivel < 1 || nivel >= TNFeRNiveis::kNiveis || item < 1) return false;
  const XmlElemento fonte = n.Nivel[static_cast<std::size_t>(nivel - 1)];
  if (!fonte) return false;
  TNFeRNiveis::Lista& lista = n.Listas[static_cast<std::size_t>(nivel)];
  if (!(lista.fonte == fonte) || lista.tag != tag) lista = TNFeRNiveis::Lista{fonte, fonte, std::string(tag), {}, false};
  const bool doDocumento = nivel == 1;
  while (static_cast<int>(lista.itens.size()) < item && !lista.completa) {
    const bool descer = !(doDocumento && lista.ultimo.TemNome("det"));
    lista.ultimo = Seguinte(lista.ultimo, fonte, descer || lista.ultimo == fonte);
    if (!lista.ultimo) {
      lista.completa = true;
    } else if (lista.ultimo.TemNome(tag)) {
      lista.itens.push_back(lista.ultimo);
    }
  }
  if (static_cast<int>(lista.itens.size()) < item) return false;
  Entrar(nivel, lista.itens[static_cast<std::size_t>(item - 1)]);
  return true;
}

void TNFeRCampos::Entrar(int nivel, XmlElemento e) {
  n.Nivel[static_cast<std::size_t>(nivel)] = e;
  n.Atual = e;
}

XmlElemento TNFeRCampos::Campo(std::string_view tag) const { return n.Atual.Procurar(rtl::TrimView(tag), true); }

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
  const XmlElemento raiz = n.Atual;
  for (XmlElemento e = Seguinte(raiz, raiz, true); e; e = Seguinte(e, raiz, true))
    if (e.Nome().starts_with(inicio)) return true;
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
  const std::string texto = Str(tag);
  try {
    return frame::TLeitor::ConverterCampo(tipo, tag, texto).AsDateTime();
  } catch (const rtl::EConvertError&) {
    throw EDUZaZIvException("Tag <" + std::string(tag) + "> com conteúdo inválido: \"" + texto +
                            "\" não é uma data ou hora válida.");
  }
}

}  // namespace edoc::nfe
