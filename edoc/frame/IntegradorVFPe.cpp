// Payment-validator messages: command writers, answer readers and the four sending operations.
#include "edoc/frame/IntegradorVFPe.h"

#include <initializer_list>

#include "edoc/frame/IntegradorSeguranca.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Turns four payment requests into Integrador XML commands, sends them and reads the answers. A
// request's AsXMLString wraps it in a TComandoVFPeW, whose GerarXml lists the parameters as Campo
// rows and leaves the layout to GerarComandoVFPe. On sending, EnviarMensagemVFPe puts the session
// number into the request, builds the command, passes it to comando_ and gives the returned text
// to the answer's SetXML. SetXML keeps the text, clears the fields and fills them through
// LeitorResposta, while IntegradorResposta reads the common header.
struct Campo {
  const char* nome;
  Variant valor;
  TdfTipoCampo tipo;
};

constexpr auto tcStr = TdfTipoCampo::tcStr;
constexpr auto tcInt = TdfTipoCampo::tcInt;
constexpr auto tcDe2 = TdfTipoCampo::tcDe2;
constexpr auto tcBoolStr = TdfTipoCampo::tcBoolStr;

// Clearing the text and the alerts first lets one writer run again without old output.
// AdicionarParametros is off because the Parametros group is opened and closed here, after the
// validator key; the rows go out in the order given. False means that at least one alert was
// raised.
bool GerarComandoVFPe(TGerador& g, int identificador, std::string_view metodo, const std::string& chave,
                      std::initializer_list<Campo> campos) {
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.Opcoes.IdentarXML = false;
  TMetodo m(g);
  m.AdicionarParametros = false;
  m.GerarMetodo(identificador, "VFP-e", metodo);
  TConstrutor(g).GerarConstructor("chaveAcessoValidador", chave);
  g.wGrupo("Parametros");
  TParametro p(g);
  for (const Campo& c : campos) p.GerarParametro(c.nome, c.valor, c.tipo, true);
  g.wGrupo("/Parametros");
  m.FinalizarMetodo();
  return g.ListaDeAlertas.empty();
}

// Reads leaves anywhere in an answer, tag names without regard to case.
class LeitorResposta {
 public:
  explicit LeitorResposta(const std::string& xml) {
    // Arquivo and Grupo both get the whole text, so a tag is searched in the entire answer and not
    // in one extracted group.
    leitor_.Arquivo = xml;
    leitor_.Grupo = xml;
  }
  std::string Texto(std::string_view tag) { return leitor_.rCampo(tcStr, tag).AsString(); }
  // Goes through InteiroEstrito instead of a tcInt read, so "12a3" gives 0 and not a number picked
  // out of it.
  int Inteiro(std::string_view tag) { return InteiroEstrito(Texto(tag)); }
  Currency Decimal(std::string_view tag) { return leitor_.rCampo(TdfTipoCampo::tcDe4, tag).AsCurrency(); }

 private:
  TLeitor leitor_;
};

// A plain text search made before any XML reading. The two SetXML methods that accept a bare value
// use it: "4711" is one, while a text containing "retorno" goes to the reader.
bool SemMarcacaoDeResposta(const std::string& xml) {
  return !rtl::ContainsText(xml, "retorno") && !rtl::ContainsText(xml, "Integrador");
}

}  // namespace

std::string& ChaveValidadorValorTexto() {
  // One string for the whole process, handed out by reference so that callers can set it; it
  // starts empty, which keeps the text form of ValorTotalVenda off.
  static std::string chave;
  return chave;
}

// ---- requests ----

void TEnviarPagamento::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = Currency();
  ValorTotalVenda = Currency();
}

template <>
bool TComandoVFPeW<TEnviarPagamento>::GerarXml() {
  const TEnviarPagamento& p = requisicao_;
  const std::string& chaveTexto = ChaveValidadorValorTexto();
  Campo valorTotal{"ValorTotalVenda", p.ValorTotalVenda, tcDe2};
  // The empty test is needed because a request without a key would otherwise equal an unset
  // special key and get the text form.
  if (!chaveTexto.empty() && p.ChaveAcessoValidador == chaveTexto) {
    rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
    fs.DecimalSeparator = ',';
    // Only the decimal separator differs from the invariant settings: 100.50 becomes "100,5". The
    // row turns into tcStr so that this text is written instead of a number with two decimals.
    valorTotal = {"ValorTotalVenda", rtl::CurrToStr(p.ValorTotalVenda, fs), tcStr};
  }
  return GerarComandoVFPe(Gerador, p.Identificador, "EnviarPagamento", p.ChaveAcessoValidador,
                          {{"ChaveRequisicao", p.ChaveRequisicao, tcStr},
                           {"Estabelecimento", p.Estabelecimento, tcStr},
                           {"SerialPos", p.SerialPOS, tcStr},
                           {"Cnpj", p.CNPJ, tcStr},
                           {"IcmsBase", p.IcmsBase, tcDe2},
                           valorTotal,
                           {"HabilitarMultiplosPagamentos", p.HabilitarMultiplosPagamentos, tcBoolStr},
                           {"HabilitarControleAntiFraude", p.HabilitarControleAntiFraude, tcBoolStr},
                           {"CodigoMoeda", p.CodigoMoeda, tcStr},
                           {"EmitirCupomNFCE", p.EmitirCupomNFCE, tcBoolStr},
                           {"OrigemPagamento", p.OrigemPagamento, tcStr}});
}

std::string TEnviarPagamento::AsXMLString() const {
  // The writer keeps only a reference to this request, so it must not outlive it. The result of
  // GerarXml is dropped: alerts do not stop the text from being returned.
  TEnviarPagamentoW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

void TEnviarPagamento::SetAsXMLString(const std::string& xml) {
  // The flags, CodigoMoeda and OrigemPagamento are neither cleared nor read here, so they keep
  // what the object held before.
  Clear();
  LeitorResposta l(xml);
  Identificador = l.Inteiro("identificador");
  ChaveAcessoValidador = l.Texto("chaveAcessoValidador");
  ChaveRequisicao = l.Texto("chaveRequisicao");
  Estabelecimento = l.Texto("Estabelecimento");
  CNPJ = l.Texto("CNPJ");
  SerialPOS = l.Texto("SerialPOS");
  IcmsBase = l.Decimal("IcmsBase");
  ValorTotalVenda = l.Decimal("ValorTotalVenda");
}

template <>
bool TComandoVFPeW<TStatusPagamento>::GerarXml() {
  const TStatusPagamento& s = requisicao_;
  return GerarComandoVFPe(Gerador, s.Identificador, "EnviarStatusPagamento", s.ChaveAcessoValidador,
                          {{"CodigoAutorizacao", s.CodigoAutorizacao, tcStr},
                           {"Bin", s.Bin, tcStr},
                           {"DonoCartao", s.DonoCartao, tcStr},
                           {"DataExpiracao", s.DataExpiracao, tcStr},
                           {"InstituicaoFinanceira", s.InstituicaoFinanceira, tcStr},
                           {"Parcelas", s.Parcelas, tcInt},
                           {"CodigoPagamento", s.CodigoPagamento, tcStr},
                           {"ValorPagamento", s.ValorPagamento, tcDe2},
                           {"idFila", s.IDFila, tcInt},
                           {"Tipo", s.Tipo, tcStr},
                           {"UltimosQuatroDigitos", s.UltimosQuatroDigitos, tcInt}});
}

std::string TStatusPagamento::AsXMLString() const {
  TStatusPagamentoW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

template <>
bool TComandoVFPeW<TVerificarStatusValidador>::GerarXml() {
  const TVerificarStatusValidador& v = requisicao_;
  return GerarComandoVFPe(Gerador, v.Identificador, "VerificarStatusValidador", v.ChaveAcessoValidador,
                          {{"idFila", v.IDFila, tcInt}, {"cnpj", v.CNPJ, tcStr}});
}

std::string TVerificarStatusValidador::AsXMLString() const {
  TVerificarStatusValidadorW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

template <>
bool TComandoVFPeW<TRespostaFiscal>::GerarXml() {
  const TRespostaFiscal& r = requisicao_;
  return GerarComandoVFPe(Gerador, r.Identificador, "RespostaFiscal", r.ChaveAcessoValidador,
                          {{"idFila", r.IDFila, tcInt},
                           {"ChaveAcesso", r.ChaveAcesso, tcStr},
                           {"Nsu", r.Nsu, tcStr},
                           {"NumerodeAprovacao", r.NumerodeAprovacao, tcStr},
                           {"Bandeira", r.Bandeira, tcStr},
                           {"Adquirente", r.Adquirente, tcStr},
                           {"CNPJ", r.CNPJ, tcStr},
                           {"ImpressaoFiscal", r.ImpressaoFiscal, tcStr},
                           {"NumeroDocumento", r.NumeroDocumento, tcStr}});
}

std::string TRespostaFiscal::AsXMLString() const {
  TRespostaFiscalW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// ---- answers ----

void TRespostaPagamento::Clear() {
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void TRespostaPagamento::SetXML(const std::string& xml) {
  // Stored before anything is read, and Clear leaves xml_ alone, so XML() still gives the answer
  // when a later read throws.
  xml_ = xml;
  Clear();
  LeitorResposta l(xml);
  IDPagamento = l.Inteiro("IDPagamento");
  Mensagem = l.Texto("Mensagem");
  StatusPagamento = l.Texto("StatusPagamento");
  Retorno = l.Texto("retorno");
  IntegradorResposta.LerResposta(xml);
}

void TRespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::SetXML(const std::string& xml) {
  xml_ = xml;
  Clear();
  if (SemMarcacaoDeResposta(xml)) {
    // A bare value such as "4711" has no tags to read: it is kept whole and IntegradorResposta
    // stays cleared.
    Retorno = xml;
    return;
  }
  Retorno = LeitorResposta(xml).Texto("retorno");
  IntegradorResposta.LerResposta(xml);
}

void TRespostaVerificarStatusValidador::Clear() {
  // Clearing first matters when a read in SetXML throws midway: the fields not reached are then
  // blank instead of holding an earlier answer.
  IntegradorResposta.Clear();
  CodigoAutorizacao.clear();
  Bin.clear();
  DonoCartao.clear();
  DataExpiracao.clear();
  InstituicaoFinanceira.clear();
  Parcelas = 0;
  UltimosQuatroDigitos = 0;
  CodigoPagamento.clear();
  ValorPagamento = Currency();
  IDFila = 0;
  Tipo.clear();
  Retorno.clear();
}

void TRespostaVerificarStatusValidador::SetXML(const std::string& xml) {
  xml_ = xml;
  Clear();
  LeitorResposta l(xml);
  // These are the payment items that TStatusPagamento sends, read back from an answer; a text
  // without markup has no shortcut here.
  CodigoAutorizacao = l.Texto("CodigoAutorizacao");
  Bin = l.Texto("Bin");
  DonoCartao = l.Texto("DonoCartao");
  DataExpiracao = l.Texto("DataExpiracao");
  InstituicaoFinanceira = l.Texto("InstituicaoFinanceira");
  Parcelas = l.Inteiro("Parcelas");
  UltimosQuatroDigitos = l.Inteiro("UltimosQuatroDigitos");
  CodigoPagamento = l.Texto("CodigoPagamento");
  ValorPagamento = l.Decimal("ValorPagamento");
  IDFila = l.Inteiro("idFila");
  Tipo = l.Texto("Tipo");
  Retorno = l.Texto("retorno");
  IntegradorResposta.LerResposta(xml);
}

void TRetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

void TRetornoRespostaFiscal::SetXML(const std::string& xml) {
  xml_ = xml;
  Clear();
  if (SemMarcacaoDeResposta(xml)) {
    IdRespostaFiscal = xml;
    return;
  }
  IdRespostaFiscal = LeitorResposta(xml).Texto("retorno");
  IntegradorResposta.LerResposta(xml);
}

// ---- sending ----

template <class Resposta, class Requisicao>
std::unique_ptr<Resposta> TVUZuDezerarezi::EnviarMensagemVFPe(const std::string& operacao, Requisicao& requisicao) {
  auto resposta = std::make_unique<Resposta>();
  GerarNumeroSessao();
  // The number must be in the request before AsXMLString runs, because the XML carries it as the
  // identifier. EnviaComando gets the same number, and the caller's request keeps it afterwards.
  requisicao.Identificador = numeroSessao_;
  const std::string comando = requisicao.AsXMLString();
  DoLog(operacao + "( " + comando + " )");
  comando_.EnviaComando(numeroSessao_, operacao, comando, 0);
  // comando_ serves all four operations, so its answer is taken before another command goes out.
  resposta->SetXML(comando_.Resposta());
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVUZuDezerarezi::EnviarPagamento(TEnviarPagamento& Pagamento) {
  // The operation name goes to the log and to EnviaComando, and GerarXml writes the same name into
  // the command as its method.
  return EnviarMensagemVFPe<TRespostaPagamento>("EnviarPagamento", Pagamento);
}

std::unique_ptr<TRespostaStatusPagamento> TVUZuDezerarezi::EnviarStatusPagamento(TStatusPagamento& StatusPagamento) {
  return EnviarMensagemVFPe<TRespostaStatusPagamento>("EnviarStatusPagamento", StatusPagamento);
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVUZuDezerarezi::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return EnviarMensagemVFPe<TRespostaVerificarStatusValidador>("VerificarStatusValidador",
                                                               AVerificarStatusValidador);
}

std::unique_ptr<TRetornoRespostaFiscal> TVUZuDezerarezi::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
  return EnviarMensagemVFPe<TRetornoRespostaFiscal>("RespostaFiscal", ARespostaFiscal);
}

}  // namespace edoc::frame
