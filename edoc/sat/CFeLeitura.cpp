// Field reads shared by the CF-e readers.
#include "edoc/sat/CFeLeitura.h"

#include "edoc/frame/dfConversao.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::sat::leitura {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;

// Turns tags and attributes of the reader's current group into typed values. The small converters
// serve the group readers further down, which fill the caller's structures field by field. Lookups
// depend on the current group, so the caller selects it first; LerAssinatura and LerObsFisco
// change it themselves and do not restore it.
std::string Texto(frame::TLeitor& l, std::string_view tag) { return l.rCampo(TdfTipoCampo::tcStr, tag).AsString(); }

int Inteiro(frame::TLeitor& l, std::string_view tag) {
  int64_t v = 0;
  // A value outside the int range becomes 0 instead of wrapping: 3000000000 reads as 0.
  if (!l.rCampo(TdfTipoCampo::tcInt, tag).TryAsInt64(v) || v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<int>(v);
}

rtl::Currency Moeda(frame::TLeitor& l, std::string_view tag) {
  return l.rCampo(TdfTipoCampo::tcDe4, tag).AsCurrency();
}

double DataHora(frame::TLeitor& l, std::string_view tagData, std::string_view tagHora) {
  // The date gives whole days and the time a fraction of one, so day 45000 at 18:00 becomes
  // 45000.75.
  return l.rCampo(TdfTipoCampo::tcDatCFe, tagData).AsDateTime() + l.rCampo(TdfTipoCampo::tcHorCFe, tagHora).AsDateTime();
}

std::string ChaveDoId(std::string_view id) {
  return rtl::StringReplace(rtl::UpperCase(id), "CFE", "", rtl::TReplaceFlag::rfReplaceAll);
}

bool AtributoDecimal(frame::TLeitor& l, std::string_view nome, double& valor) {
  std::string texto = rtl::Trim(l.rAtributo(nome).AsString());
  // A decimal comma is accepted: "0,08" is parsed as "0.08", whatever the locale.
  for (char& c : texto)
    if (c == ',') c = '.';
  return !texto.empty() && rtl::TryStrToFloat(texto, valor, rtl::TFormatSettings::Invariant());
}

void LerIdentificacao(frame::TLeitor& l, TIdentificacaoCFe& ide) {
  ide.cUF = Inteiro(l, "cUF");
  ide.cNF = Inteiro(l, "cNF");
  ide.modelo = Inteiro(l, "mod");
  ide.nserieSAT = Inteiro(l, "nserieSAT");
  ide.nCFe = Inteiro(l, "nCFe");
  ide.SetDataHoraEmissao(DataHora(l, "dEmi", "hEmi"));
  ide.cDV = Inteiro(l, "cDV");
  ide.CNPJ = Texto(l, "CNPJ");
  ide.signAC = Texto(l, "signAC");
  ide.assinaturaQRCODE = Texto(l, "assinaturaQRCODE");
  ide.numeroCaixa = Inteiro(l, "numeroCaixa");
}

void LerAssinatura(frame::TLeitor& l, frame::TSignature& s) {
  // The signature stands outside infCFe, so the search is widened from the last group read to the
  // whole text.
  l.Grupo = l.Arquivo;
  s.URI = l.rAtributo("URI", "<Reference").AsString();
  s.DigestValue = Texto(l, "DigestValue");
  s.SignatureValue = Texto(l, "SignatureValue");
  s.X509Certificate = Texto(l, "X509Certificate");
}

bool LerObsFisco(frame::TLeitor& l, int nivel, int n, std::string& xCampo, std::string& xTexto) {
  // Extraction makes the n-th entry the current group for the two reads below; when there is none,
  // the caller's strings stay untouched.
  if (l.rExtrai(nivel, "obsFisco", "", n).empty()) return false;
  xCampo = l.rAtributo("xCampo").AsString();
  xTexto = Texto(l, "xTexto");
  return true;
}

}  // namespace edoc::sat::leitura
