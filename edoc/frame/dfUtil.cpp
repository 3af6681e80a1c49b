// Document utilities: access key, random code, number formats, validators of export, drawback,
// RECOPI and NVE numbers, the signature template, municipality look-ups, CSRT hash, namespaces.
#include "edoc/frame/dfUtil.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/dfAuxiliar.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

// Read from the clock at each call, so the validators that use it can judge the same number
// differently from one year to the next.
int AnoDoisDigitos() { return rtl::YearOf(rtl::Now()) % 100; }

// Within `margem` years of the current two-digit year, across the turn of the century too.
bool AnoProximo(int aa, int margem) {
  const int atual = AnoDoisDigitos();
  int dif = aa - atual;
  // Takes the shorter way round the century. With the clock in 2099, "01" gives 1 - 99 = -98, then
  // 2, which a margin of 2 accepts; with the clock in 2001, "99" gives 98, then -2.
  if (dif > 50) dif -= 100;
  if (dif < -50) dif += 100;
  return dif >= -margem && dif <= margem;
}

// Prepares text for an attribute in double quotes; the apostrophe is left alone, so the result
// does not suit single quotes. Input must be unescaped, because an entity already present has its
// ampersand escaped again.
std::string EscaparAtributo(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

}  // namespace

int64_t GerarCodigoNumerico(int64_t numeroDocumento) {
  // Uniform over 0..99999998 by rejection of the top, incomplete block of 32-bit draws.
  constexpr uint64_t kFaixa = 99999999;
  // The range fits 42 whole times into 2^32, so the limit is 4199999958. Taking the remainder of
  // draws above it would favour the low codes; about 2 percent of draws are thrown away instead.
  constexpr uint64_t kLimite = (uint64_t{1} << 32) / kFaixa * kFaixa;
  for (;;) {
    uint32_t bruto = 0;
    try {
      platform::dfe::RandomBytes(sizeof bruto).copy(reinterpret_cast<char*>(&bruto), sizeof bruto);
    } catch (const std::exception&) {
      throw EROReVIzException("Falha ao gerar o código numérico da chave de acesso");
    }
    if (bruto >= kLimite) continue;
    const auto codigo = static_cast<int64_t>(bruto % kFaixa);
    // A code refused for this document number leads to a fresh draw, not to an adjusted value, so
    // the accepted codes stay equally likely.
    if (CodigoNumericoValido(codigo, numeroDocumento)) return codigo;
  }
}

// Joins UF (2), year and month (4), document (14), model (2), series (3), number (9), emission
// type (1), code (8) and check digit (1): 44 digits when each number fits its width. A code drawn
// here is not handed back separately; the caller finds it in digits 36 to 43 of the key.
std::string GerarChaveAcesso(int codigoUF, TDateTime dataEmissao, std::string_view cnpjCpf, int serie,
                             int64_t numero, int tipoEmissao, int64_t codigoNumerico, int modelo) {
  // A code of 0 or less is no valid code (0 is forbidden): draw one.
  if (codigoNumerico <= 0) codigoNumerico = GerarCodigoNumerico(numero);
  std::string doc = ApenasDigitos(cnpjCpf);
  // An 11-digit CPF gets three leading zeros to fill the 14 places; anything longer keeps its
  // first 14 digits.
  doc = doc.size() >= 14 ? doc.substr(0, 14) : std::string(14 - doc.size(), '0') + doc;
  std::string chave = NumeroComZeros(codigoUF, 2) + rtl::FormatDateTime("yymm", dataEmissao) + doc +
                      NumeroComZeros(modelo, 2) + NumeroComZeros(serie, 3) + NumeroComZeros(numero, 9) +
                      NumeroComZeros(tipoEmissao, 1) + NumeroComZeros(codigoNumerico, 8);
  // Computed over the 43 digits before it, so it must be added last. The character arithmetic
  // relies on DigitoModulo11 giving 0 to 9.
  chave += static_cast<char>('0' + DigitoModulo11(chave));
  return chave;
}

// "1234" becomes "000.001.234". Beyond nine characters the first nine are kept and the rest is
// dropped; characters other than digits are not removed.
std::string FormatarNumeroDocumento(std::string_view numero) {
  std::string n = rtl::Trim(numero);
  n = n.size() >= 9 ? n.substr(0, 9) : std::string(9 - n.size(), '0') + n;
  return n.substr(0, 3) + "." + n.substr(3, 3) + "." + n.substr(6, 3);
}

std::string FormatarChaveAcesso(std::string_view chave) {
  const std::string d = ApenasDigitos(chave);
  std::string r;
  for (std::size_t i = 0; i < d.size(); i += 4) {
    if (i) r += ' ';
    r += d.substr(i, 4);
  }
  return r;
}

// Reports only that such a tag starts somewhere; the signature itself is not verified. A tag with
// a namespace prefix does not match.
bool XmlEstaAssinado(std::string_view xml) {
  // "<signature" in any letter case, looked for in place.
  constexpr std::string_view kTag = "<signature";
  // The length test keeps the comparison inside the text. It can end the search outright, since a
  // later "<" would have even less room after it.
  for (std::size_t p = xml.find('<'); p != std::string_view::npos && p + kTag.size() <= xml.size();
       p = xml.find('<', p + 1)) {
    std::size_t i = 1;
    while (i < kTag.size() && (xml[p + i] | 0x20) == kTag[i]) ++i;
    if (i == kTag.size()) return true;
  }
  return false;
}

bool ValidarNRE(std::string_view nre) {
  if (nre.empty() || nre == "000000000000") return true;
  // Must come before the conversions below: std::stoi throws on text that does not start with a
  // number.
  if (nre.size() != 12 || !SoNumeros(nre)) return false;
  if (!AnoProximo(std::stoi(std::string(nre.substr(0, 2))), 1)) return false;
  // The last three digits are a sequence that may not be 000. The seven digits between year and
  // sequence are checked only for being digits.
  const int seq = std::stoi(std::string(nre.substr(9, 3)));
  return seq >= 1 && seq <= 999;
}

bool ValidarNumeroDrawback(std::string_view numero) {
  std::string d = ApenasDigitos(numero);
  // The 11-digit form carries a four-digit year; dropping its first two digits turns "2024..."
  // into "24...", so the century is not checked.
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9) return false;
  if (!AnoProximo(std::stoi(d.substr(0, 2)), 2)) return false;
  return DigitoModulo11(std::string_view(d).substr(0, 8)) == d[8] - '0';
}

bool ValidarRECOPI(std::string_view recopi) {
  const std::string d = ApenasDigitos(recopi);
  // Comparing both lengths refuses input with separators, which ApenasDigitos would otherwise have
  // removed unnoticed.
  if (d.size() != 20 || d.size() != recopi.size()) return false;
  auto digito = [&](std::size_t n) {
    int soma = 0;
    for (std::size_t i = 0; i < n; ++i) soma += (d[i] - '0') * static_cast<int>(i + 1);
    const int r = soma % 11;
    return r == 10 ? 0 : r;
  };
  // Weights run 1, 2, 3... from the left, and the second sum includes the first check digit. For
  // eighteen ones the sum is 171, remainder 6; then 171 + 6 * 19 = 285, remainder 10, which counts
  // as 0, so the number ends in "60".
  return digito(18) == d[18] - '0' && digito(19) == d[19] - '0';
}

bool ValidarNVE(std::string_view nve) {
  if (nve.size() != 6) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    const char c = nve[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return SoNumeros(nve.substr(2));
}

// Builds the signature skeleton with digest, signature value and certificate left empty, to be
// filled when signing. The uri is escaped here, but atributoSignature is inserted as given and
// must already be a complete, well-formed attribute.
std::string ModeloAssinaturaXML(std::string_view uri, bool adicionarCertificado,
                                std::string_view atributoSignature, TSSLDgst digest) {
  constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
  std::string metodo, resumo;
  switch (digest) {
    case TSSLDgst::dgstSHA256:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
      resumo = "http://www.w3.org/2001/04/xmlenc#sha256";
      break;
    case TSSLDgst::dgstSHA512:
      metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
      resumo = "http://www.w3.org/2001/04/xmlenc#sha512";
      break;
    // Any digest other than SHA-256 and SHA-512 ends up as SHA-1.
    default:
      metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
      resumo = "http://www.w3.org/2000/09/xmldsig#sha1";
  }
  std::string s = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  if (!atributoSignature.empty()) s += " " + std::string(atributoSignature);
  s += "><SignedInfo><CanonicalizationMethod Algorithm=\"" + std::string(kC14N) + "\" />";
  s += "<SignatureMethod Algorithm=\"" + metodo + "\" />";
  s += "<Reference URI=\"" + (uri.empty() ? std::string() : "#" + EscaparAtributo(uri)) + "\">";
  // Leaves the signature out of the data being digested; without it, filling in the values would
  // change the content they were computed from.
  s += "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />";
  s += "<Transform Algorithm=\"" + std::string(kC14N) + "\" /></Transforms>";
  s += "<DigestMethod Algorithm=\"" + resumo + "\" /><DigestValue></DigestValue></Reference></SignedInfo>";
  s += "<SignatureValue></SignatureValue><KeyInfo>";
  if (adicionarCertificado) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  s += "</KeyInfo></Signature>";
  return s;
}

// Returns the Id value without a leading "#". This is a case-sensitive text search, not XML
// parsing: an element that is not found moves the search to the start of the text, a missing
// attribute gives an empty string, and a missing quote throws.
std::string ExtrairURI(std::string_view xml, std::string_view elementoDocumento, std::string_view nomeAtributoId) {
  const std::string atributo = (nomeAtributoId.empty() ? std::string("Id") : std::string(nomeAtributoId)) + "=";
  std::size_t inicio = 0;
  if (!elementoDocumento.empty()) {
    const std::size_t p = xml.find("<" + std::string(elementoDocumento));
    if (p != std::string_view::npos) inicio = p;
  }
  const std::size_t a = xml.find(atributo, inicio);
  if (a == std::string_view::npos) return {};
  const std::size_t abre = xml.find('"', a + atributo.size());
  if (abre == std::string_view::npos) throw EROReVIzException("Não encontrei inicio do URI: aspas inicial");
  const std::size_t fecha = xml.find('"', abre + 1);
  if (fecha == std::string_view::npos) throw EROReVIzException("Não encontrei inicio do URI: aspas final");
  return std::string(xml.substr(abre + 1, fecha - abre - 1));
}

std::string CalcularHashCSRT(std::string_view csrt, std::string_view chave) {
  // The order, CSRT first and key second, and the Windows-1252 bytes are both part of the hash
  // input; changing either gives a different hash.
  const std::string dados = rtl::Utf8ToWin1252(std::string(csrt) + std::string(chave));
  return platform::dfe::EncodeBase64(platform::dfe::SHA1(dados));
}

// Cuts out the first group named tag and makes sure it declares a namespace. A group whose first
// attribute is xmlns is returned as it stands, and nameSpace is then ignored. An empty result
// means that no usable group was found.
std::string ExtrairGrupoComNameSpace(std::string_view xml, std::string_view tag, std::string_view nameSpace) {
  const std::string t(tag);
  const std::string fecha = "</" + t + ">";
  std::string r;
  const std::size_t comNs = xml.find("<" + t + " xmlns");
  if (comNs != std::string_view::npos) {
    const std::size_t f = xml.find(fecha, comNs);
    if (f != std::string_view::npos) r = std::string(xml.substr(comNs, f + fecha.size() - comNs));
  }
  // Second attempt, for an opening tag without attributes: the tag is rebuilt with nameSpace. A
  // group with no content counts as not found.
  if (r.empty()) {
    const std::string abre = "<" + t + ">";
    const std::size_t a = xml.find(abre);
    if (a != std::string_view::npos) {
      const std::size_t f = xml.find(fecha, a + abre.size());
      if (f != std::string_view::npos) {
        const std::string_view conteudo = xml.substr(a + abre.size(), f - a - abre.size());
        if (!conteudo.empty())
          r = "<" + t + " xmlns=\"" + std::string(nameSpace) + "\">" + std::string(conteudo) + fecha;
      }
    }
  }
  // Carries the XML declaration over to the extracted group, but only when there is one, so that
  // an empty result keeps its meaning.
  if (!r.empty()) {
    const std::size_t d = xml.find("<?");
    if (d != std::string_view::npos) {
      const std::size_t f = xml.find("?>", d);
      if (f != std::string_view::npos) r = std::string(xml.substr(d, f + 2 - d)) + r;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Municipalities: one shared table read from the cache file "VUDaIBGE.txt" (lines
// "code;UF;name", UTF-8) of the folder asked for.

namespace {

struct Municipio {
  int codigo = 0;
  std::string uf;
  std::string nome;
};

// The mutex guards both the path and the list. Only one file is held at a time, so callers that
// alternate between folders cause a reload on each change.
struct TabelaIBGE {
  std::mutex trava;
  std::string arquivo;
  std::vector<Municipio> cidades;
};

TabelaIBGE& Tabela() {
  static TabelaIBGE t;
  return t;
}

// Upper case without accents, for name comparison.
std::string Normalizar(std::string_view s) { return rtl::UpperCase(rtl::Trim(RetirarAcentosTexto(s))); }

// The caller must already hold trava and keep it while using the returned reference, since a later
// load replaces the list. Locking here as well would lock the same non-recursive mutex twice.
const std::vector<Municipio>& CarregarTabela(std::string_view pasta) {
  TabelaIBGE& t = Tabela();
  std::string dir = rtl::Trim(pasta).empty() ? rtl::ProgramFolder() : std::string(pasta);
  const std::string arquivo = rtl::IncludeTrailingPathDelimiter(dir) + "VUDaIBGE.txt";
  // The path is the cache key: a file edited on disk is not read again while its path is the one
  // loaded.
  if (arquivo == t.arquivo) return t.cidades;
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw EROReVIzException("Tabela de municípios não encontrada: " + arquivo);
  std::vector<Municipio> cidades;
  std::string linha;
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::size_t a = linha.find(';');
    const std::size_t b = a == std::string::npos ? a : linha.find(';', a + 1);
    // Covers lines with no semicolon or just one, because b takes over npos from a. Further
    // semicolons stay in the name.
    if (b == std::string::npos) continue;
    Municipio m;
    if (!rtl::TryStrToInt(rtl::Trim(linha.substr(0, a)), m.codigo)) continue;
    m.uf = rtl::UpperCase(rtl::Trim(linha.substr(a + 1, b - a - 1)));
    m.nome = rtl::Trim(linha.substr(b + 1));
    if (!rtl::IsValidUtf8(m.nome)) m.nome = rtl::Win1252ToUtf8(m.nome);
    cidades.push_back(std::move(m));
  }
  // The shared table is replaced only after the whole file has been read, so an exception while
  // reading leaves the previous one in place.
  t.cidades = std::move(cidades);
  t.arquivo = arquivo;
  return t.cidades;
}

}  // namespace

// The code alone decides, and the UF is ignored. An unknown code gives an empty name, while a code
// of 0 or less or a missing file throws.
std::string ObterNomeMunicipio(std::string_view /*uf*/, int codigo, std::string_view pasta) {
  if (codigo <= 0) throw EROReVIzException("Código do município não informado");
  // Held until the function returns, so the name is copied before another thread can replace the
  // table.
  std::lock_guard<std::mutex> lock(Tabela().trava);
  for (const auto& m : CarregarTabela(pasta))
    if (m.codigo == codigo) return m.nome;
  return {};
}

int ObterCodigoMunicipio(std::string_view nome, std::string_view uf, std::string_view pasta) {
  const std::string u = rtl::UpperCase(rtl::Trim(uf));
  if (UFToCodigoUF(u) == 0) throw EROReVIzException("UF inválida: " + u);
  const std::string procurado = Normalizar(nome);
  // An empty text is contained in every name, so without this test the second search would return
  // the first municipality of the UF.
  if (procurado.empty()) return 0;
  std::lock_guard<std::mutex> lock(Tabela().trava);
  const auto& cidades = CarregarTabela(pasta);
  // An exact name first; only without one the first name that contains the text.
  for (const auto& m : cidades)
    if (m.uf == u && Normalizar(m.nome) == procurado) return m.codigo;
  // When several names contain the text, the order of the lines in the file decides. 0 means that
  // nothing matched.
  for (const auto& m : cidades)
    if (m.uf == u && Normalizar(m.nome).find(procurado) != std::string::npos) return m.codigo;
  return 0;
}

}  // namespace edoc::frame
