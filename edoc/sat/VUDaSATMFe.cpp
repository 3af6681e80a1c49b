// The MF-e back-end: SAT commands as Integrador commands of the "MF-e" component.
#include "edoc/sat/VUDaSATMFe.h"

#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/sat/TVUDaSAT.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::sat {

namespace rtl = platform::rtl;

namespace {

// SAT commands are sent through the owner's Integrador instead of a vendor library. Each command
// becomes a method name with "name=value" parameters, which Enviar loads into the Integrador and
// submits; XML payloads first go through BlocoXMLMFe, which compacts them into a CDATA block.
// Payment messages take another path: Pagamento encloses the Integrador's own typed call between
// the owner's IniciaComando and FinalizaComando. From construction to destruction this back-end
// replaces two event handlers of the Integrador, which therefore has to outlive it.
constexpr std::string_view kCDataInicio = "<![CDATA[";

// These four are the whitespace characters of XML; a no-break space, for example, counts as text.
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An i equal to the size gives an empty view and so false, which BlocoXMLMFe relies on when a text
// runs to the end; a larger i would make substr throw.
bool Comeca(std::string_view s, std::size_t i, std::string_view prefixo) { return s.substr(i).starts_with(prefixo); }

// Text or an attribute value as written, on one line and in characters the command file holds:
// a character outside Windows-1252 becomes a character reference, and so does a line break when
// quebraComoReferencia (text); otherwise (markup) a line break becomes a blank.
void AcrescentarTexto(std::string& r, std::string_view texto, bool quebraComoReferencia) {
  // The loop header has no increment: each branch moves i past what it consumed.
  for (std::size_t i = 0; i < texto.size();) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      if (quebraComoReferencia) {
        r += c == '\r' ? "&#13;" : "&#10;";
      } else {
        // Inside markup a line break is a blank to any parser; a CR LF is one.
        r += ' ';
        if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      }
      ++i;
      continue;
    }
    // ASCII bytes are the same in UTF-8 and Windows-1252. The cast is needed because char may be
    // signed, and bytes from 0x80 up would then compare as negative and pass for ASCII.
    if (static_cast<unsigned char>(c) < 0x80) {
      r += c;
      ++i;
      continue;
    }
    const std::size_t inicio = i;
    // NextCodePoint advances i past the character, so the bytes from inicio to i are its UTF-8
    // form; the substr below has to come after it.
    const char32_t cp = rtl::NextCodePoint(texto, i);
    const std::string_view caractere = texto.substr(inicio, i - inicio);
    // A character that survives the round trip exists in Windows-1252: "ç" is kept as it is, while
    // U+4E2D does not come back equal and becomes "&#20013;".
    if (rtl::Win1252ToUtf8(rtl::Utf8ToWin1252(caractere)) == caractere)
      r += caractere;
    else
      r += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
  }
}

// Where the markup that starts at i ends (one past its ">"); the text's end when it never does.
std::size_t FimDaMarcacao(std::string_view xml, std::size_t i) {
  auto depois = [&](std::string_view fim, std::size_t de) {
    const std::size_t p = xml.find(fim, de);
    return p == std::string_view::npos ? xml.size() : p + fim.size();
  };
  // The search starts after the opening characters, so that the dashes of "<!--" cannot also serve
  // as those of "-->"; "<!-->" does not close itself.
  if (Comeca(xml, i, "<!--")) return depois("-->", i + 4);
  if (Comeca(xml, i, "<?")) return depois("?>", i + 2);
  // aspas holds the quote that is open, or 0. A ">" inside a value does not end the tag: for <a
  // b="x>y"> the result is 11, not 8. The other kind of quote inside a value is ignored.
  char aspas = 0;
  for (std::size_t j = i + 1; j < xml.size(); ++j) {
    const char c = xml[j];
    if (aspas != 0) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '>') {
      return j + 1;
    }
  }
  return xml.size();
}

// A tag with its attribute values: whitespace on one line, values through AcrescentarTexto.
void AcrescentarMarcacao(std::string& r, std::string_view marcacao) {
  char aspas = 0;
  std::size_t de = 0;
  for (std::size_t j = 0; j < marcacao.size(); ++j) {
    const char c = marcacao[j];
    if (aspas == 0 && (c == '"' || c == '\'')) {
      // The piece up to and including the opening quote is written, and de moves to the first
      // character of the value. The closing quote is added separately below.
      AcrescentarTexto(r, marcacao.substr(de, j + 1 - de), false);
      aspas = c;
      de = j + 1;
    } else if (aspas != 0 && c == aspas) {
      AcrescentarTexto(r, marcacao.substr(de, j - de), false);
      r += c;
      aspas = 0;
      de = j + 1;
    }
  }
  // Writes what follows the last closed quote. It also covers a quote that never closes, such as
  // an apostrophe inside a comment, so no markup is lost.
  AcrescentarTexto(r, marcacao.substr(de), false);
}

std::string Inteiro(int v) { return rtl::IntToStr(v); }

}  // namespace

// Copies the XML as alternating markup and text, leaving out blank texts that only indent. "<a>\n
// <b> </b>\n</a>" becomes "<a><b> </b></a>" between the CDATA opening and fim: the blank in b is
// content, the others are not. The caller's fim has to close the CDATA section.
std::string BlocoXMLMFe(std::string_view xml, std::string_view fim) {
  // A "]]>" in the payload would end the CDATA section early and leave the rest to be read as
  // markup of the command.
  if (xml.find("]]>") != std::string_view::npos)
    throw EVUDaSATErro("O XML contém \"]]>\" e não pode ser enviado ao MF-e");
  std::string r(kCDataInicio);
  r.reserve(xml.size() + kCDataInicio.size() + fim.size());
  // A blank text is the content of an element only between its start tag and its end tag.
  bool aposAbertura = false;
  for (std::size_t i = 0; i < xml.size();) {
    if (xml[i] == '<') {
      const std::size_t f = FimDaMarcacao(xml, i);
      const std::string_view marcacao = xml.substr(i, f - i);
      AcrescentarMarcacao(r, marcacao);
      // True only for a complete start tag. End tags, comments, declarations, instructions,
      // self-closed tags and unterminated markup clear it, so in "<a><!--x--> </a>" the blank is
      // dropped.
      aposAbertura = marcacao.size() > 2 && marcacao[1] != '/' && marcacao[1] != '!' && marcacao[1] != '?' &&
                     marcacao.ends_with(">") && !marcacao.ends_with("/>");
      i = f;
      continue;
    }
    std::size_t j = xml.find('<', i);
    if (j == std::string_view::npos) j = xml.size();
    // Never empty, because xml[i] is not "<" here; the loop therefore always advances.
    const std::string_view texto = xml.substr(i, j - i);
    bool branco = true;
    for (char c : texto) branco = branco && Branco(c);
    // A text with any other character is kept whole, including its outer blanks. A kept line break
    // becomes a reference, so "<b>\n</b>" gives "<b>&#10;</b>".
    if (!branco || (aposAbertura && Comeca(xml, j, "</"))) AcrescentarTexto(r, texto, true);
    i = j;
  }
  r += fim;
  return r;
}

// ---------------------------------------------------------------------------------------------

TVUDaSATMFe_integrador_XML::TVUDaSATMFe_integrador_XML(TVUDaSAT* AOwner)
    : TVUDaSATClass(AOwner),
      FIntegrador([&]() -> frame::TVUZuDezerarezi& {
        // FIntegrador is a reference and must be bound in the initializer list, so the lambda
        // makes the null test before dereferencing. The base constructor has already refused a
        // null AOwner. A raise here happens before any handler is replaced.
        if (AOwner->Integrador() == nullptr) throw EVUDaSATErro("Componente VUZuDezerarezi não atribuido a VUDaSAT");
        return *AOwner->Integrador();
      }()) {
  fpModeloStr = "MFe_Integrador_XML";
  // The previous handlers must be saved before the assignments below overwrite them; the
  // destructor puts them back.
  FOldOnGetNumeroSessao = FIntegrador.OnGetNumeroSessao;
  FOldOnGravarLog = FIntegrador.OnGravarLog;
  TVUDaSAT& sat = Owner();
  // The session number is read when the Integrador asks for it, not now, so it is the one current
  // at that moment.
  FIntegrador.OnGetNumeroSessao = [&sat](int& NumeroSessao) { NumeroSessao = sat.numeroSessao(); };
  // The Integrador's lines (already masked) go to the SAT log only.
  FIntegrador.OnGravarLog = [&sat](const std::string& ALogLine, bool& Tratado) {
    sat.DoLog(ALogLine);
    Tratado = true;
  };
}

TVUDaSATMFe_integrador_XML::~TVUDaSATMFe_integrador_XML() {
  // Restores what was there before, an empty handler included. Two back-ends on the same
  // Integrador would have to be destroyed in reverse order of creation for the original handlers
  // to return.
  FIntegrador.OnGetNumeroSessao = std::move(FOldOnGetNumeroSessao);
  FIntegrador.OnGravarLog = std::move(FOldOnGravarLog);
}

std::string TVUDaSATMFe_integrador_XML::Enviar(const std::string& metodo, std::initializer_list<Parametro> parametros) {
  // The Integrador is kept between commands and Parametros is appended to below, so clearing comes
  // first; otherwise an earlier command's parameters could go out again.
  FIntegrador.Clear();
  FIntegrador.NomeComponente = "MF-e";
  FIntegrador.NomeMetodo = metodo;
  // The names used here contain no "=", so the first one in an entry separates name from value
  // even when the value has more, as XML attributes do.
  for (const auto& [nome, valor] : parametros) FIntegrador.Parametros.push_back(nome + "=" + valor);
  return FIntegrador.Enviar(true);
}

std::string TVUDaSATMFe_integrador_XML::AssociarAssinatura(const std::string& CNPJvalue,
                                                           const std::string& assinaturaCNPJs) {
  return Enviar("AssociarAssinatura", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                       {"cnpjValue", CNPJvalue},
                                       {"assinaturaCNPJs", assinaturaCNPJs}});
}

std::string TVUDaSATMFe_integrador_XML::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
  // The method names are the Integrador's, not always the SAT's: some commands end in "MFe", the
  // network and status ones in "MFE", and others keep their name.
  return Enviar("AtivarMFe", {{"subComando", Inteiro(subComando)},
                              {"codigoDeAtivacao", codigoDeAtivacao()},
                              {"CNPJ", CNPJ},
                              {"cUF", Inteiro(cUF)}});
}

std::string TVUDaSATMFe_integrador_XML::AtualizarSoftwareSAT() {
  return Enviar("AtualizarSoftwareMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TVUDaSATMFe_integrador_XML::BloquearSAT() {
  return Enviar("BloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TVUDaSATMFe_integrador_XML::CancelarUltimaVenda(const std::string& chave,
                                                            const std::string& dadosCancelamento) {
  // The key is reduced to its digits, so a prefix such as "CFe" may be present in chave; the
  // library back-end passes it unchanged.
  return Enviar("CancelarUltimaVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                        {"chave", frame::ApenasDigitos(chave)},
                                        {"dadosCancelamento", BlocoXMLMFe(dadosCancelamento)}});
}

std::string TVUDaSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
  // The certificate goes as given; only XML payloads are wrapped by BlocoXMLMFe.
  return Enviar("ComunicarCertificadoICPBRASIL",
                {{"codigoDeAtivacao", codigoDeAtivacao()}, {"certificado", certificado}});
}

std::string TVUDaSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
  // This block ends in "|||]]>", which places three bars after the XML but still inside the CDATA
  // section.
  return Enviar("ConfigurarInterfaceDeRedeMFE", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                                 {"dadosConfiguracao", BlocoXMLMFe(dadosConfiguracao, "|||]]>")}});
}

std::string TVUDaSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao) {
  return Enviar("ConsultarNumeroSessao",
                {{"codigoDeAtivacao", codigoDeAtivacao()}, {"cNumeroDeSessao", Inteiro(cNumeroDeSessao)}});
}

std::string TVUDaSATMFe_integrador_XML::ConsultarSAT() { return Enviar("ConsultarMFe", {}); }

std::string TVUDaSATMFe_integrador_XML::ConsultarStatusOperacional() {
  return Enviar("ConsultarStatusOperacionalMFE", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TVUDaSATMFe_integrador_XML::DesbloquearSAT() {
  return Enviar("DesbloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TVUDaSATMFe_integrador_XML::EnviarDadosVenda(const std::string& dadosVenda) {
  // nrDocumento carries the session number of this sale; TesteFimAFim sends the same XML parameter
  // without it.
  return Enviar("EnviarDadosVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                     {"dadosVenda", BlocoXMLMFe(dadosVenda)},
                                     {"nrDocumento", Inteiro(numeroSessao())}});
}

std::string TVUDaSATMFe_integrador_XML::ExtrairLogs() {
  return Enviar("ExtrairLogs", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TVUDaSATMFe_integrador_XML::TesteFimAFim(const std::string& dadosVenda) {
  return Enviar("TesteFimAFim", {{"codigoDeAtivacao", codigoDeAtivacao()}, {"dadosVenda", BlocoXMLMFe(dadosVenda)}});
}

std::string TVUDaSATMFe_integrador_XML::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                                               int opcao, const std::string& novoCodigo) {
  // An empty argument stands for the configured activation code, as in the library back-end.
  const std::string atual = codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
  return Enviar("TrocarCodigoDeAtivacao", {{"codigoDeAtivacao", atual},
                                           {"opcao", Inteiro(opcao)},
                                           {"novoCodigo", novoCodigo},
                                           {"confNovoCodigo", novoCodigo}});
}

// ---- payment-validator messages ----

template <class Resposta>
std::unique_ptr<Resposta> TVUDaSATMFe_integrador_XML::Pagamento(
    const std::string& operacao, const std::function<std::unique_ptr<Resposta>()>& envio) {
  TVUDaSAT& sat = Owner();
  sat.DoLog(operacao);
  // Opens the command's frame, which both the failure path and the normal path below close with
  // FinalizaComando.
  sat.IniciaComando();
  std::unique_ptr<Resposta> resposta;
  try {
    resposta = envio();
  } catch (...) {
    // The frame is closed all the same; the Integrador's error is what the caller sees.
    try {
      // Should this raise as well, the inner catch absorbs it, and the bare throw below then
      // rethrows the exception of envio with its type intact.
      sat.FinalizaComando("");
    } catch (...) {
    }
    throw;
  }
  // Its XML has no "|" fields: session 0, which is no session to recover.
  sat.FinalizaComando(resposta ? resposta->XML() : std::string());
  // Can be null: a null result of envio is passed on after FinalizaComando received an empty text,
  // so callers have to test it.
  return resposta;
}

std::unique_ptr<frame::TRespostaPagamento> TVUDaSATMFe_integrador_XML::EnviarPagamento(
    frame::TEnviarPagamento& Pagamento) {
  // The parameter named Pagamento hides the member template, hence the this->.
  return this->Pagamento<frame::TRespostaPagamento>("EnviarPagamento",
                                                    [&] { return FIntegrador.EnviarPagamento(Pagamento); });
}

std::unique_ptr<frame::TRespostaStatusPagamento> TVUDaSATMFe_integrador_XML::EnviarStatusPagamento(
    frame::TStatusPagamento& StatusPagamento) {
  // The answer type is written out because it cannot be deduced from a lambda through
  // std::function. Capturing by reference is enough, since the lambda runs before Pagamento
  // returns.
  return Pagamento<frame::TRespostaStatusPagamento>(
      "EnviarStatusPagamento", [&] { return FIntegrador.EnviarStatusPagamento(StatusPagamento); });
}

std::unique_ptr<frame::TRespostaVerificarStatusValidador> TVUDaSATMFe_integrador_XML::VerificarStatusValidador(
    frame::TVerificarStatusValidador& AVerificarStatusValidador) {
  return Pagamento<frame::TRespostaVerificarStatusValidador>(
      "VerificarStatusValidador", [&] { return FIntegrador.VerificarStatusValidador(AVerificarStatusValidador); });
}

std::unique_ptr<frame::TRetornoRespostaFiscal> TVUDaSATMFe_integrador_XML::RespostaFiscal(
    frame::TRespostaFiscal& ARespostaFiscal) {
  // The template argument is the answer's type, TRetornoRespostaFiscal; TRespostaFiscal is the
  // message being sent, despite its name.
  return Pagamento<frame::TRetornoRespostaFiscal>("RespostaFiscal",
                                                  [&] { return FIntegrador.RespostaFiscal(ARespostaFiscal); });
}

}  // namespace edoc::sat
