/*
 * Turns the message structs into SOAP 1.1 requests and the answers back into structs, and carries
 * both over HTTPS. Writing and reading walk the same TipoXML tables, so a field travels once it
 * has an entry there. A proxy operation goes through Chama, which builds the envelope with
 * EnvelopeRequisicao, posts it and passes the answer to LerResposta; CorpoSoap picks out the
 * answer element or raises the fault. OperacaoDe ties each request type to its operation name and
 * answer type. The proxy keeps just the endpoint settings between calls.
 */
#include "farmpop/ServicoSolicitacaoWS.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/dfe/DFeSSLErros.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/dfe/XmlDocumento.h"
#include "platform/rtl/StrUtils.h"

namespace farmpop {

namespace rtl = platform::rtl;
using platform::dfe::XmlDocumento;
using platform::dfe::XmlElemento;

namespace {

std::string EscapaXml(std::string_view s) { return platform::rtl::EscaparXml(s, true); }

constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";


// ---- writing ----

template <class T>
void EscreveObjeto(std::string& out, const T& obj);

void EscreveValor(std::string& out, const std::string& v) { out += EscapaXml(v); }
// Writes the shortest text that reads back as the same double, with a point whatever the locale:
// 0.1 gives "0.1". That text fits easily in 64 characters, so r.ec is not tested. NaN and infinity
// raise before anything is appended.
void EscreveValor(std::string& out, double v) {
  if (!std::isfinite(v)) throw EFarmpopErro("Quantidade inválida para o serviço Farmácia Popular");
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
// Invariant settings keep the machine's decimal separator out of the message.
void EscreveValor(std::string& out, Currency v) { out += rtl::CurrToStr(v, rtl::TFormatSettings::Invariant()); }
void EscreveValor(std::string& out, int v) { out += std::to_string(v); }
// Dereferences without a test: EscreveElemento has already returned for an unset value.
void EscreveValor(std::string& out, const TXSDateTime& v) { out += FormatXSDateTime(*v); }

// Writes one element by the type of its value. An empty string or a zero still gets its element;
// an unset date-time is the one value left out. A list becomes a wrapper with one child per item,
// named by the item's type: one medicine gives arrMedicamentoDTO around MedicamentoDTO, and an
// empty list gives an empty wrapper.
template <class M>
void EscreveElemento(std::string& out, const char* nome, const M& v) {
  if constexpr (std::is_same_v<M, TXSDateTime>) {
    if (!v) return;  // an unset date-time is left out
  }
  out += '<';
  out += nome;
  out += '>';
  if constexpr (std::is_same_v<M, ArrayOfMedicamentoDTO> || std::is_same_v<M, ArrayOfItemPesquisaDTO>) {
    using Item = typename M::value_type;
    for (const Item& item : v) {
      out += '<';
      out += TipoXML<Item>::nome;
      out += '>';
      EscreveObjeto(out, item);
      out += "</";
      out += TipoXML<Item>::nome;
      out += '>';
    }
  } else {
    EscreveValor(out, v);
  }
  out += "</";
  out += nome;
  out += '>';
}

// The fold over the comma operator runs left to right, so the elements come out in table order.
// Reordering a TipoXML table therefore changes the message.
template <class T>
void EscreveObjeto(std::string& out, const T& obj) {
  std::apply([&](const auto&... e) { (EscreveElemento(out, e.nome, obj.*e.membro), ...); }, TipoXML<T>::elementos);
}

// ---- reading ----

template <class T>
void LeObjeto(const XmlElemento& e, T& obj);

[[noreturn]] void ValorInvalido(const char* nome, std::string_view texto) {
  throw EFarmpopErro("Resposta do serviço Farmácia Popular com valor inválido em " + std::string(nome) + ": '" +
                     std::string(texto) + "'");
}

// The whole trimmed text must be a number: "1,5" stops at the comma and raises. from_chars also
// accepts "inf" and "nan", hence the finite test.
void LeValor(const char* nome, const std::string& texto, double& v) {
  const std::string_view t = rtl::TrimView(texto);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) ValorInvalido(nome, texto);
}
void LeValor(const char* nome, const std::string& texto, Currency& v) {
  // xsd:double in fixed point: decimal or exponent form, rounded to 4 decimals.
  double d = 0;
  LeValor(nome, texto, d);
  // A value the fixed-point type refuses is raised again as EFarmpopErro, with the element's name
  // and text.
  try {
    v = Currency::FromDouble(d);
  } catch (const rtl::Exception&) {
    ValorInvalido(nome, texto);
  }
}
void LeValor(const char* nome, const std::string& texto, int& v) {
  if (!rtl::TryStrToInt(rtl::TrimView(texto), v)) ValorInvalido(nome, texto);
}
// Raises again with the element's name, which ParseXSDateTime does not know.
void LeValor(const char* nome, const std::string& texto, TXSDateTime& v) {
  try {
    v = ParseXSDateTime(texto);
  } catch (const EFarmpopErro&) {
    ValorInvalido(nome, texto);
  }
}

// xsd:boolean has two spellings of true, "true" and "1".
bool Nulo(const XmlElemento& f) { return f.Atributo("nil") == "true" || f.Atributo("nil") == "1"; }

// Fields are looked up by name, so the order of elements in an answer does not matter, and those
// without a table entry are ignored.
template <class M>
void LeElemento(const XmlElemento& pai, const char* nome, M& v) {
  const XmlElemento f = pai.Filho(nome);
  if (!f || Nulo(f)) return;  // absent or nil: the default value
  if constexpr (std::is_same_v<M, ArrayOfMedicamentoDTO> || std::is_same_v<M, ArrayOfItemPesquisaDTO>) {
    // The children are taken as items whatever their names are. A nil child adds no item, so the
    // list can be shorter than the number of children.
    for (const XmlElemento& filho : f.Filhos()) {
      if (Nulo(filho)) continue;
      LeObjeto(filho, v.emplace_back());
    }
  } else if constexpr (std::is_same_v<M, std::string>) {
    // Strings keep their surrounding blanks; the other types are trimmed before they are read.
    v = f.Texto();
  } else {
    const std::string texto = f.Texto();
    // A blank number or date-time counts as absent and keeps its default, where LeValor would
    // raise.
    if (rtl::TrimView(texto).empty()) return;
    LeValor(nome, texto, v);
  }
}

template <class T>
void LeObjeto(const XmlElemento& e, T& obj) {
  std::apply([&](const auto&... el) { (LeElemento(e, el.nome, obj.*el.membro), ...); }, TipoXML<T>::elementos);
}

// The SOAP body's first element; raises EFarmpopFalha when it is a fault.
XmlElemento CorpoSoap(const XmlDocumento& doc) {
  const XmlElemento env = doc.Raiz();
  // A wrong root and a missing Body both leave corpo empty and end in the same error.
  const XmlElemento corpo = env.TemNome("Envelope") ? env.Filho("Body") : XmlElemento();
  if (!corpo) throw EFarmpopErro("Resposta do serviço Farmácia Popular não é um envelope SOAP");
  const XmlElemento primeiro = corpo.PrimeiroFilho();
  if (primeiro.TemNome("Fault")) {
    const std::string codigo = rtl::Trim(primeiro.Filho("faultcode").Texto());
    const std::string texto = rtl::Trim(primeiro.Filho("faultstring").Texto());
    // With both parts the message ends in "text (code)"; with one of them, that one stands alone
    // without brackets.
    throw EFarmpopFalha("Falha do serviço Farmácia Popular: " + (texto.empty() ? codigo : texto) +
                        (codigo.empty() || texto.empty() ? std::string() : " (" + codigo + ")"));
  }
  // This is an empty element when the Body has no children; LerResposta reports that case as
  // "vazia".
  return primeiro;
}

// TDateTime of the local date and time parts of t; false when the date is outside years 1..9999.
bool DeTm(const std::tm& t, int msec, TDateTime& v) {
  // std::tm counts years from 1900 and months from 0, so both are shifted before encoding. On
  // failure v is left untouched.
  TDateTime data = 0, hora = 0;
  if (!rtl::TryEncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, data) ||
      !rtl::TryEncodeTime(t.tm_hour, t.tm_min, t.tm_sec, msec, hora))
    return false;
  v = data + hora;
  return true;
}

// The request type alone selects the operation and its answer type at compile time. The primary
// template has no body, so a request type without a specialisation does not compile.
template <class In0>
struct OperacaoDe;
template <>
struct OperacaoDe<SolicitacaoDTO> {
  using Resposta = AutorizacaoDTO;
  static constexpr const char* nome = "executarSolicitacao";
};
template <>
struct OperacaoDe<ConfirmacaoDTO> {
  using Resposta = ConfirmacaoAutorizacaoDTO;
  static constexpr const char* nome = "confirmarAutorizacao";
};
template <>
struct OperacaoDe<RecebimentoDTO> {
  using Resposta = ConfirmacaoRecebimentoDTO;
  static constexpr const char* nome = "confirmarRecebimento";
};
template <>
struct OperacaoDe<PesquisaDTO> {
  using Resposta = RetornoPesquisaDTO;
  static constexpr const char* nome = "pesquisarAutorizacoes";
};
template <>
struct OperacaoDe<EstornoDTO> {
  using Resposta = ConfirmacaoEstornoDTO;
  static constexpr const char* nome = "executarEstorno";
};

// Each operation just forwards to Chama, where the type of in0 decides what is sent and what comes
// back.
class ProxySoap final : public ServicoSolicitacaoWS {
 public:
  explicit ProxySoap(TEnderecoServico e) : endereco_(std::move(e)) {}

  AutorizacaoDTO executarSolicitacao(const SolicitacaoDTO& in0, const UsuarioFarmaciaDTO& in1) override {
    return Chama(in0, in1);
  }
  ConfirmacaoAutorizacaoDTO confirmarAutorizacao(const ConfirmacaoDTO& in0, const UsuarioFarmaciaDTO& in1) override {
    return Chama(in0, in1);
  }
  ConfirmacaoRecebimentoDTO confirmarRecebimento(const RecebimentoDTO& in0, const UsuarioFarmaciaDTO& in1) override {
    return Chama(in0, in1);
  }
  RetornoPesquisaDTO pesquisarAutorizacoes(const PesquisaDTO& in0, const UsuarioFarmaciaDTO& in1) override {
    return Chama(in0, in1);
  }
  ConfirmacaoEstornoDTO executarEstorno(const EstornoDTO& in0, const UsuarioFarmaciaDTO& in1) override {
    return Chama(in0, in1);
  }

 private:
  template <class In0>
  typename OperacaoDe<In0>::Resposta Chama(const In0& in0, const UsuarioFarmaciaDTO& in1) {
    using Op = OperacaoDe<In0>;
    // A client per call, so no answer or connection setting carries over from an earlier one.
    platform::dfe::TDFeSSL http;
    http.SetArquivoCA(endereco_.ArquivoCA);
    http.SetTimeOut(endereco_.TimeOut);
    http.SetUseCertificateHTTP(false);
    http.SetProxyHost(endereco_.ProxyHost);
    http.SetProxyPort(endereco_.ProxyPort);
    http.SetProxyUser(endereco_.ProxyUser);
    http.SetProxyPass(endereco_.ProxyPass);
    // Built before the try and before any sending: a value that cannot be written, such as an
    // infinite quantity, raises with nothing sent.
    const std::string envelope = EnvelopeRequisicao(Op::nome, endereco_.NameSpace, in0, in1);
    std::string resposta;
    try {
      resposta = http.Enviar(envelope, endereco_.Url(), "", "text/xml; charset=utf-8");
    } catch (const platform::dfe::EDFeHTTPException&) {
      // A fault comes with an HTTP error status: its text says more than the status.
      const std::string& corpo = http.RespostaHTTP();
      // CorpoSoap is called for its exception, and its result is dropped. The Envelope and Body
      // test comes first because CorpoSoap would raise its own error for, say, a well-formed HTML
      // page, hiding the HTTP error. When the body holds no fault, the original exception goes on.
      if (!corpo.empty() && platform::dfe::XmlBemFormado(corpo)) {
        const XmlDocumento doc(corpo);
        if (const XmlElemento env = doc.Raiz(); env.TemNome("Envelope") && env.Filho("Body")) CorpoSoap(doc);
      }
      throw;
    }
    return LerResposta<typename Op::Resposta>(Op::nome, resposta);
  }

  TEnderecoServico endereco_;
};

}  // namespace

// Homologacao changes the path but not the host, so the caller must set a Host that matches it.
std::string TEnderecoServico::Url() const {
  return "https://" + Host + ":" + std::to_string(Porta) +
         (Homologacao ? "/farmaciahomologa" : "/farmaciapopular") + "/services/ServicoSolicitacaoWS";
}

// Checks the namespace and the host here, so that a missing setting shows before the first call.
// Trimming serves the test alone: the values are kept as given.
std::unique_ptr<ServicoSolicitacaoWS> GetServicoSolicitacaoWS(const TEnderecoServico& endereco) {
  if (rtl::Trim(endereco.NameSpace).empty())
    throw EFarmpopErro("Namespace do serviço Farmácia Popular não configurado");
  if (rtl::Trim(endereco.Host).empty())
    throw EFarmpopErro(std::string("Endereço do serviço Farmácia Popular (") +
                       (endereco.Homologacao ? "homologação" : "produção") + ") não configurado");
  return std::make_unique<ProxySoap>(endereco);
}

// The operation element declares ns as the default namespace, so in0, in1 and all their unprefixed
// children belong to it. ns is escaped, but operacao is written as it is and must be a valid XML
// name.
template <class In0>
std::string EnvelopeRequisicao(std::string_view operacao, std::string_view ns, const In0& in0,
                               const UsuarioFarmaciaDTO& in1) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"";
  out += kSoap11;
  out += "\" xmlns:xsi=\"";
  out += kXsi;
  out += "\"><soapenv:Body><";
  out += operacao;
  out += " xmlns=\"" + EscapaXml(ns) + "\"><in0>";
  EscreveObjeto(out, in0);
  out += "</in0><in1>";
  EscreveObjeto(out, in1);
  out += "</in1></";
  out += operacao;
  out += "></soapenv:Body></soapenv:Envelope>";
  return out;
}

template <class Resposta>
Resposta LerResposta(std::string_view operacao, std::string_view xml) {
  // The optional lets the document outlive the try block, which covers nothing but parsing.
  std::optional<XmlDocumento> doc;
  try {
    doc.emplace(xml);
  } catch (const platform::dfe::EDFeXmlException& e) {
    throw EFarmpopErro(std::string("Resposta do serviço Farmácia Popular inválida: ") + e.what());
  }
  const XmlElemento op = CorpoSoap(*doc);
  // For "executarEstorno" the answer must be "executarEstornoResponse".
  const std::string esperado = std::string(operacao) + "Response";
  if (!op.TemNome(esperado))
    throw EFarmpopErro("Resposta inesperada do serviço Farmácia Popular: " + (op ? op.Nome() : std::string("vazia")) +
                       " em lugar de " + esperado);
  // The return element is taken by position, not by name. A missing or nil one raises, since a
  // struct full of defaults would pass for a real answer.
  const XmlElemento out = op.PrimeiroFilho();
  if (!out || Nulo(out)) throw EFarmpopErro("Resposta do serviço Farmácia Popular sem retorno (" + esperado + ")");
  Resposta r;
  LeObjeto(out, r);
  return r;
}

// The two templates are defined in this source file, so other units can link just to the
// instantiations listed below. A new operation needs an OperacaoDe specialisation and a line here.
#define LV_FARMPOP_OPERACAO(In0)                                                                              \
  template std::string EnvelopeRequisicao<In0>(std::string_view, std::string_view, const In0&,              \
                                               const UsuarioFarmaciaDTO&);                                   \
  template OperacaoDe<In0>::Resposta LerResposta<OperacaoDe<In0>::Resposta>(std::string_view, std::string_view);
LV_FARMPOP_OPERACAO(SolicitacaoDTO)
LV_FARMPOP_OPERACAO(ConfirmacaoDTO)
LV_FARMPOP_OPERACAO(RecebimentoDTO)
LV_FARMPOP_OPERACAO(PesquisaDTO)
LV_FARMPOP_OPERACAO(EstornoDTO)
#undef LV_FARMPOP_OPERACAO

std::string FormatXSDateTime(TDateTime v) {
  // The milliseconds are decoded into z but not written: the text stops at whole seconds.
  int a, m, d, h, n, s, z;
  rtl::DecodeDate(v, a, m, d);
  rtl::DecodeTime(v, h, n, s, z);
  std::tm t{};
  t.tm_year = a - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = n;
  t.tm_sec = s;
  // -1 lets mktime decide whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  const std::time_t tt = std::mktime(&t);
  std::tm local{};
  // Reads the offset in force at that instant, which can differ from today's.
  localtime_r(&tt, &local);
  // Seconds to minutes: -10800 gives -180, written as "-03:00". The sign is printed apart, so the
  // parts are taken from the absolute value.
  const long offset = local.tm_gmtoff / 60;
  const int minutos = static_cast<int>(std::labs(offset) % (24 * 60));
  char zona[16];
  std::snprintf(zona, sizeof zona, "%c%02d:%02d", offset < 0 ? '-' : '+', minutos / 60, minutos % 60);
  return rtl::FormatDateTime("yyyy-mm-ddThh:nn:ss", v, rtl::TFormatSettings::Invariant()) + zona;
}

TDateTime ParseXSDateTime(std::string_view texto) {
  const std::string t = rtl::Trim(texto);
  // Always throws; the TDateTime return type lets it stand in a return statement.
  auto invalido = [&]() -> TDateTime { throw EFarmpopErro("Data e hora inválida: '" + t + "'"); };
  // Reads exactly n digits from pos, so a sign, a blank or the end of the text raises.
  auto numero = [&](std::size_t pos, std::size_t n) {
    int v = 0;
    if (pos + n > t.size()) invalido();
    for (std::size_t i = pos; i < pos + n; ++i) {
      if (t[i] < '0' || t[i] > '9') invalido();
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  // 19 is the length of "2024-01-31T10:20:30", the shortest text accepted. The separators are
  // checked here and the digits between them by numero.
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return invalido();
  const int a = numero(0, 4), m = numero(5, 2), d = numero(8, 2), h = numero(11, 2), n = numero(14, 2),
            s = numero(17, 2);
  std::size_t pos = 19;
  int ms = 0;
  if (pos < t.size() && t[pos] == '.') {
    std::size_t fim = pos + 1;
    while (fim < t.size() && t[fim] >= '0' && t[fim] <= '9') ++fim;
    if (fim == pos + 1) return invalido();
    // Pads, then cuts to three digits: "5" becomes "500" and "123456" becomes "123", so finer
    // digits are dropped, not rounded.
    const std::string frac = (t.substr(pos + 1, fim - pos - 1) + "000").substr(0, 3);
    ms = std::stoi(frac);
    pos = fim;
  }
  TDateTime data = 0, hora = 0;
  // Must come before timegm, which would quietly turn 31 February into a day in March.
  if (!rtl::TryEncodeDate(a, m, d, data) || !rtl::TryEncodeTime(h, n, s, ms, hora)) return invalido();
  if (pos == t.size()) return data + hora;  // no offset: as written
  int offset = 0;
  if (t[pos] == 'Z' && pos + 1 == t.size()) {
    offset = 0;
  } else if ((t[pos] == '+' || t[pos] == '-') && pos + 6 == t.size() && t[pos + 3] == ':') {
    // Takes exactly "+hh:mm" or "-hh:mm" up to the end of the text. The sign covers hours and
    // minutes alike: "-03:30" gives -210.
    offset = (numero(pos + 1, 2) * 60 + numero(pos + 4, 2)) * (t[pos] == '-' ? -1 : 1);
  } else {
    return invalido();
  }
  std::tm u{};
  u.tm_year = a - 1900;
  u.tm_mon = m - 1;
  u.tm_mday = d;
  u.tm_hour = h;
  u.tm_min = n;
  u.tm_sec = s;
  // timegm reads the fields as UTC, and subtracting the offset then gives the true instant: 10:00
  // at -03:00 is 10:00 plus 180 minutes, 13:00 UTC.
  const std::time_t utc = timegm(&u) - static_cast<std::time_t>(offset) * 60;
  // The offset may move the instant past year 9999 or before year 1.
  std::tm local{};
  TDateTime v = 0;
  // time_t holds whole seconds, so the milliseconds go to DeTm separately.
  if (!localtime_r(&utc, &local) || !DeTm(local, ms, v)) return invalido();
  return v;
}

}  // namespace farmpop
