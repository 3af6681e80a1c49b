// The XML field writer: formats, checks and writes the fields of every document writer.
#include "edoc/frame/TGerador.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "edoc/frame/EROReVIzException.h"
#include "edoc/frame/TLeitor.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextLines.h"

namespace edoc::frame {

namespace rtl = platform::rtl;

namespace {

constexpr std::string_view kSlotFim = "\xC2\xA8";  // "¨", end of a TXT field slot

// Zero-filled on the left to `largura` characters, after a leading minus sign.
std::string ZerosEsquerda(std::string s, int largura) {
  // The width counts the sign: "-5" to width 4 gives "-005". Text already wide enough is returned
  // whole, never cut.
  const int len = rtl::Length(s);
  if (len >= largura) return s;
  const std::size_t pos = (!s.empty() && s[0] == '-') ? 1 : 0;
  s.insert(pos, static_cast<std::size_t>(largura - len), '0');
  return s;
}

void SubstituirTodos(std::string& s, std::string_view de, std::string_view para) {
  if (de.empty()) return;
  std::size_t p = 0;
  while ((p = s.find(de, p)) != std::string::npos) {
    s.replace(p, de.size(), para);
    // Continues after the inserted text, so a replacement that contains the searched text cannot
    // loop forever.
    p += para.size();
  }
}

// "0.00" ... "0.0000000000" for 2 ... 10 decimals.
std::string_view MascaraDecimais(int casas) {
  static constexpr std::string_view kZeros = "0.0000000000";
  // Takes the "0." plus one zero per decimal: 2 decimals give the first 4 characters, "0.00". The
  // source text has ten zeros, so larger counts would not get a longer mask.
  return kZeros.substr(0, static_cast<std::size_t>(casas) + 2);
}

// Returns -1 for kinds that are not decimal; callers use "greater than 0" as the test for a
// decimal field.
int CasasDecimais(TdfTipoCampo t) {
  switch (t) {
    case TdfTipoCampo::tcDe2: return 2;
    case TdfTipoCampo::tcDe3: return 3;
    case TdfTipoCampo::tcDe4: return 4;
    case TdfTipoCampo::tcDe6: return 6;
    case TdfTipoCampo::tcDe8: return 8;
    case TdfTipoCampo::tcDe10: return 10;
    default: return -1;
  }
}


// A leaf's name: the group text's first word, without the closing "/" and the prefix.
std::string_view NomeDoGrupo(std::string_view tag, std::string_view prefixo) {
  // With tag "/det" or "det nItem=1" the result is "det" in both cases, so an opening and its
  // closing give the same name.
  if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
  tag = tag.substr(0, tag.find_first_of(" \t\r\n"));
  if (!prefixo.empty() && tag.substr(0, prefixo.size()) == prefixo) tag.remove_prefix(prefixo.size());
  return tag;
}

// Whether the text read holds the value the writer was given, compared as the kind reads it.
bool MesmoValorLido(TdfTipoCampo tipo, const Variant& valor, const std::string& lido) {
  using enum TdfTipoCampo;
  // The text read is still escaped XML, so it is unescaped before comparing with the plain value.
  const std::string texto = ReverterTextoXML(lido);
  try {
    if (CasasDecimais(tipo) > 0) {
      std::string t = rtl::Trim(texto);
      for (char& c : t)
        if (c == ',') c = '.';
      double lidoReal = 0;
      if (t.empty() || !rtl::TryStrToFloat(t, lidoReal, rtl::TFormatSettings::Invariant())) return false;
      rtl::Currency moeda;
      // Values not held as a double are compared exactly as currency: "10.5" read equals 10.50
      // given.
      if (valor.VarType() != Variant::Tipo::vtDouble && valor.TryAsCurrency(moeda)) {
        rtl::Currency c;
        return rtl::TryStrToCurr(t, c, rtl::TFormatSettings::Invariant()) && c == moeda;
      }
      double real = 0;
      // Doubles get a relative tolerance with a floor: 1e-9 for values up to 1, and 0.000001 for
      // 1000.
      return valor.TryAsFloat(real) && std::fabs(lidoReal - real) <= 1e-9 * std::max(1.0, std::fabs(real));
    }
    switch (tipo) {
      case tcStr:
      case tcStrOrig:
      case tcEsp:
      case tcNumStr:
        return rtl::Trim(texto) == rtl::Trim(valor.Texto() ? *valor.Texto() : valor.AsString());
      case tcInt: {
        int64_t v = 0;
        return valor.TryAsInt64(v) && !rtl::Trim(texto).empty() &&
               TLeitor::ConverterCampo(tcInt, "", rtl::Trim(texto)).AsInt64() == v;
      }
      case tcBoolStr: {
        const std::string t = rtl::LowerCase(rtl::Trim(texto));
        const bool b = valor.AsBoolean();
        // The text must agree with the value and also be one of the four accepted forms; otherwise
        // unknown text would pass as false.
        return (t == "true" || t == "1") == b && (t == "true" || t == "1" || t == "false" || t == "0");
      }
      default: {
        const double lidoData = TLeitor::ConverterCampo(tipo, "", rtl::Trim(texto)).AsDateTime();
        // Dates are counted in days, so 0.5 / 86400 is half a second, which absorbs rounding in
        // the fraction but still tells neighbouring seconds apart.
        return std::fabs(lidoData - valor.AsDateTime()) < 0.5 / 86400;
      }
    }
  } catch (const std::exception&) {
    // Text that cannot be converted counts as different, so wCampo formats the field from the
    // value instead of repeating what was read.
    return false;
  }
}

std::string Juntar(const std::vector<std::string>& linhas) {
  std::string r;
  for (const auto& l : linhas) r += l + "\r\n";
  return r;
}

}  // namespace

void TGerador::Escrever(std::initializer_list<std::string_view> partes, bool identar) {
  const bool quebrar = identar && Opcoes.IdentarXML;
  if (quebrar) {
    // The level can fall below zero through unbalanced groups or the adjustment in wGrupo; a
    // negative count cast to an unsigned size would ask for a huge string.
    const int nivel = Opcoes.NivelIdentacao < 0 ? 0 : Opcoes.NivelIdentacao;
    ArquivoFormatoXML.append(static_cast<std::size_t>(Opcoes.TamanhoIdentacao * nivel), ' ');
  }
  for (std::string_view p : partes) ArquivoFormatoXML += p;
  if (quebrar) ArquivoFormatoXML += "\r\n";
}

// Writes an opening tag, or a closing one when TAG starts with "/", and keeps four things in step
// with it: the TXT group, the path used in alerts, the place in a read document and the
// indentation. Each opening needs its matching closing, with the same Identar.
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  const bool fechamento = !TAG.empty() && TAG[0] == '/';
  std::string texto;
  texto.reserve(TAG.size() + Prefixo.size());
  if (fechamento) texto += '/';
  texto += Prefixo;
  texto += TAG.substr(fechamento ? 1 : 0);

  // Must come before the attribute is handled, because gtCampo writes into the group selected
  // here.
  gtNivel(ID);

  // The first attribute of the tag also feeds the TXT: with infNFe Id="X1" the field is Id and the
  // value X1. The name is the text between the first blank and the first equals sign, the value
  // what lies between the first two quotes.
  if (texto.find("=\"") != std::string::npos || texto.find("= \"") != std::string::npos) {
    const std::size_t q1 = texto.find('"');
    const std::size_t q2 = texto.find('"', q1 + 1);
    const std::size_t blank = texto.find(' ');
    const std::size_t igual = texto.find('=');
    if (q2 != std::string::npos && blank != std::string::npos && blank < igual)
      gtCampo(rtl::Trim(texto.substr(blank + 1, igual - blank - 1)), texto.substr(q1 + 1, q2 - q1 - 1));
  }

  if (!TagNaLista(texto, IgnorarTagNivel)) {
    if (!fechamento) {
      TagNivel += '<';
      TagNivel += texto;
      TagNivel += '>';
    } else {
      const std::string nome = texto.substr(1);
      // An opening such as det nItem="1" is stored with its attribute, so a search for the bare
      // name would not find it. Everything from the first "<det" on is dropped, including whatever
      // was opened inside.
      if (nome.rfind("det", 0) == 0) {
        const std::size_t p = TagNivel.find("<det");
        if (p != std::string::npos) TagNivel.erase(p);
      } else {
        const std::size_t p = TagNivel.find("<" + nome + ">");
        if (p != std::string::npos) TagNivel.erase(p, nome.size() + 2);
      }
    }
  }

  if (TextosLidos) {
    const std::string_view nome = NomeDoGrupo(TAG, {});
    if (!fechamento && nome == TextosLidos->Raiz()) {
      // The root starts a single level with an empty place, so the places below it begin at its
      // children. Before the root opens nothing is tracked, and closing it empties the list again.
      niveisLidos_.assign(1, NivelLido{});
    } else if (!niveisLidos_.empty()) {
      if (fechamento)
        niveisLidos_.pop_back();
      else
        niveisLidos_.push_back(NivelLido{LugarDoFilho(nome, true), {}});
    }
  }

  // A closing steps back before it is written and an opening steps forward afterwards, so both
  // tags stand in the same column and the content one level deeper.
  if (fechamento && Identar) --Opcoes.NivelIdentacao;
  const bool foraDoNivel = TagNaLista(texto, IgnorarTagIdentacao);
  if (foraDoNivel) --Opcoes.NivelIdentacao;
  Escrever({"<", texto, ">"}, true);
  if (foraDoNivel) ++Opcoes.NivelIdentacao;
  if (!fechamento && Identar) ++Opcoes.NivelIdentacao;
}

// Formats one field by its kind, raises alerts and then writes it. A negative ocorrencias skips
// the field, 0 omits it when empty, and 1 writes it even when empty, except where a read document
// lacked it. Alerts do not stop the writing.
void TGerador::wCampo(TdfTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                      int ocorrencias, const Variant& valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
  if (ocorrencias < 0) return;
  const std::string_view id = rtl::TrimView(ID);
  const std::string_view atributo = rtl::TrimView(Atributo);
  std::string tag = Prefixo;
  tag += rtl::TrimView(TAG);

  std::string conteudo;
  bool vazio = false;
  using enum TdfTipoCampo;
  switch (Tipo) {
    case tcStr:
      conteudo = valor.Texto() ? rtl::Trim(*valor.Texto()) : rtl::Trim(valor.AsString());
      vazio = conteudo.empty();
      break;
    case tcStrOrig:
      conteudo = valor.AsString();
      vazio = conteudo.empty();
      break;
    case tcNumStr:
      conteudo = rtl::Trim(valor.AsString());
      // Emptiness is decided before padding, since filling an empty text with zeros would make it
      // look like a value.
      vazio = conteudo.empty();
      conteudo = ZerosEsquerda(std::move(conteudo), min);
      break;
    case tcInt: {
      int64_t v = 0;
      if (!valor.TryAsInt64(v)) {
        v = 0;
        wAlerta(id, tag, Descricao, "Conteúdo inválido");
      }
      conteudo = ZerosEsquerda(std::to_string(v), min);
      // A zero counts as empty only in an optional field; a required one is written as zero,
      // padded to min.
      vazio = v == 0 && ocorrencias == 0;
      break;
    }
    case tcEsp:
      conteudo = rtl::Trim(valor.AsString());
      vazio = valor.AsString().empty();
      if (!SoNumeros(conteudo)) wAlerta(id, tag, Descricao, "Conteúdo inválido");
      break;
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor:
    case tcDatHorCFe: {
      const double d = valor.AsDateTime();
      // Day zero is taken as no date, so a value holding just a time of day is empty for the date
      // kinds.
      vazio = std::trunc(d) == 0;
      const char* formato = Tipo == tcDat       ? "yyyy-mm-dd"
                            : Tipo == tcDatCFe  ? "yyyymmdd"
                            : Tipo == tcDatVcto ? "dd/mm/yyyy"
                            : Tipo == tcDatHor  ? "yyyy-mm-dd\"T\"hh:nn:ss"
                                                : "yyyymmddhhnnss";
      conteudo = rtl::FormatDateTime(formato, d);
      break;
    }
    case tcHor:
    case tcHorCFe: {
      const double d = valor.AsDateTime();
      conteudo = rtl::FormatDateTime(Tipo == tcHor ? "hh:nn:ss" : "hhnnss", d);
      // Midnight cannot be told apart from a missing time, so it counts as empty.
      vazio = rtl::FormatDateTime("hhnnss", d) == "000000";
      break;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
      const int casas = CasasDecimais(Tipo);
      if (!Opcoes.SuprimirDecimais) {
        // The limits come without the separator, so both grow by one to make room for it: a max of
        // 15 accepts 16 characters. With SuprimirDecimais they stay as given.
        ++min;
        ++max;
      }
      thread_local rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
      // The settings object is reused by the whole thread, so the separator is set on every call;
      // another writer may have left a different one.
      fs.DecimalSeparator = Opcoes.DecimalChar;
      const std::string_view mascara = MascaraDecimais(casas);
      bool zero = false;
      bool inteiro = false;
      rtl::Currency moeda;
      double real = 0;
      // Up to 4 decimals fit a currency, which formats without binary rounding. Values held as a
      // double and kinds with more decimals take the floating-point path.
      const bool emMoeda = casas <= 4 && valor.VarType() != Variant::Tipo::vtDouble && valor.TryAsCurrency(moeda);
      if (emMoeda) {
        zero = moeda == rtl::Currency(0);
        inteiro = moeda.Raw() % rtl::Currency::kScale == 0;
      } else if (valor.TryAsFloat(real) && std::isfinite(real)) {
        zero = real == 0;
        inteiro = real == std::trunc(real);
      } else {
        real = 0;
        zero = true;
        inteiro = true;
        wAlerta(id, tag, Descricao, "Conteúdo inválido");
      }
      // Whole numbers lose their decimals under SuprimirDecimais: 12 gives "12", while 12.5 with
      // two decimals still gives "12.50".
      const std::string_view m = (Opcoes.SuprimirDecimais && inteiro) ? std::string_view("0") : mascara;
      conteudo = emMoeda ? rtl::FormatCurr(m, moeda, fs) : rtl::FormatFloat(m, real, fs);
      conteudo = ZerosEsquerda(std::move(conteudo), min);
      vazio = zero && ocorrencias == 0;
      const std::size_t sep = conteudo.find(Opcoes.DecimalChar);
      if (sep != std::string::npos && static_cast<int>(conteudo.size() - sep - 1) > casas)
        wAlerta(id, tag, Descricao, "Numero máximo de casas decimais permitidas " + std::to_string(casas));
      break;
    }
    case tcBoolStr: {
      bool b = false;
      try {
        b = valor.AsBoolean();
      } catch (const rtl::Exception&) {
        wAlerta(id, tag, Descricao, "Conteúdo inválido");
      }
      conteudo = b ? "true" : "false";
      break;
    }
  }

  const int tamanho = rtl::Length(conteudo);
  std::string alerta;
  // Empty content is reported only for a required field with min above 0, and the "too short" test
  // starts at one character. The text "AB" with min 3 gives the minimum alert followed by [AB].
  if (ocorrencias == 1 && vazio && min > 0) alerta = "Nenhum valor informado";
  else if (tamanho < min && tamanho >= 1) alerta = "Tamanho menor que o mínimo permitido";
  if (tamanho > max) alerta = "Tamanho maior que o máximo permitido";
  if (!alerta.empty() && !vazio) {
    const std::string dado = valor.AsString();
    if (!dado.empty()) alerta += " [" + dado + "]";
  }
  // Called without a test, because wAlerta ignores a blank message.
  wAlerta(id, tag, Descricao, alerta);

  if (Opcoes.SomenteValidar) return;
  // The TXT takes the value as formatted here, before any XML escaping and whatever text a read
  // document held.
  if (!LayoutArquivoTXT.empty()) gtCampo(tag, vazio ? std::string() : conteudo);

  const std::string_view espaco = atributo.empty() ? "" : " ";
  if (TextosLidos && !niveisLidos_.empty()) {
    // A read document: what was read, where the value is still the one read.
    const TTextosLidos::Folha* lida = TextosLidos->Achar(LugarDoFilho(rtl::TrimView(TAG), true));
    if (lida && MesmoValorLido(Tipo, valor, lida->texto)) {
      if (lida->resumida)
        Escrever({"<", tag, espaco, atributo, "/>"}, true);
      else
        Escrever({"<", tag, espaco, atributo, ">", lida->texto, "</", tag, ">"}, true);
      return;
    }
    // The group was in the read document but this field was not. A field without value then stays
    // out even if required, and a zero number counts as no value here; a real value falls through
    // and is written normally.
    if (!lida && TextosLidos->TemGrupo(niveisLidos_.back().lugar)) {
      bool semValor = vazio;
      if (!semValor && (Tipo == tcInt || CasasDecimais(Tipo) > 0)) {
        double real = 0;
        semValor = valor.TryAsFloat(real) && real == 0;
      } else if (!semValor && (Tipo == tcStr || Tipo == tcStrOrig || Tipo == tcEsp || Tipo == tcNumStr)) {
        semValor = rtl::Trim(valor.AsString()).empty();
      }
      if (semValor) {
        // Adds the alert when the checks above were silent, for instance with min 0, so that the
        // omission of a required field is still reported.
        if (ocorrencias == 1 && alerta.empty()) wAlerta(id, tag, Descricao, "Nenhum valor informado");
        return;  // absent as it was read
      }
    }
  }
  if (ocorrencias == 1 && vazio) {
    if (Opcoes.TagVaziaNoFormatoResumido)
      Escrever({"<", tag, espaco, atributo, "/>"}, true);
    else
      Escrever({"<", tag, espaco, atributo, "></", tag, ">"}, true);
  } else if (ocorrencias == 1 || !vazio) {
    if (ParseTextoXML) {
      // The untrimmed kind keeps its blanks; it is only escaped.
      conteudo = Tipo == tcStrOrig
                     ? TratarTextoXML(false, conteudo, Opcoes.RetirarAcentos, Opcoes.QuebraLinha, false)
                     : TratarTextoXML(Opcoes.RetirarEspacos, conteudo, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha);
    }
    Escrever({"<", tag, espaco, atributo, ">", conteudo, "</", tag, ">"}, true);
  }
}

// Picks the element by size: up to 11 digits go to CPF, longer numbers and an empty one to CNPJ. A
// read document that has just one of the two for this place overrides the size.
void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             StrictBool obrigatorio, StrictBool PreencheZeros) {
  std::string d = ApenasDigitos(rtl::Trim(CNPJCPF));
  const int ocorrencia = obrigatorio ? 1 : 0;
  // A read document keeps the element it had, whatever the size of the number.
  const bool cpfLido = Lido("CPF") && !Lido("CNPJ");
  const bool cnpjLido = Lido("CNPJ") && !Lido("CPF");
  if (cpfLido || (!cnpjLido && !d.empty() && d.size() <= 11)) {
    // The padded number is the one written and validated: "1234567890" becomes "01234567890".
    if (PreencheZeros) d = ZerosEsquerda(d, 11);
    wCampo(TdfTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencia, d, "CPF");
    if (!ValidarCPF(d)) wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
  } else {
    // An optional empty number stays empty so that it can be omitted; a required one becomes 14
    // zeros.
    if (PreencheZeros && (obrigatorio || !d.empty()) && d.size() != 14) d = ZerosEsquerda(d, 14);
    wCampo(TdfTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencia, d, "CNPJ");
    if (!d.empty() && !ValidarCNPJ(d)) wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
  }
  // Checks the size after any padding: 12 digits without zero filling go to the CNPJ branch and
  // raise this alert, with both field numbers joined by a hyphen.
  if (d.size() != 0 && d.size() != 11 && d.size() != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, StrictBool PreencheZeros,
                             StrictBool obrigatorio, std::string_view CNPJCPF) {
  wCampoCNPJCPF(ID1, ID2, CNPJCPF, obrigatorio, PreencheZeros);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, StrictBool obrigatorio) {
  if (cPais == 1058) {
    const std::string d = ApenasDigitos(rtl::Trim(CNPJ));
    wCampo(TdfTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, d, "CNPJ(MF)");
    if (!d.empty() && !ValidarCNPJ(d)) wAlerta(ID, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  } else {
    // For any cPais other than 1058 the number given is ignored and an empty required field is
    // requested. The limits 0 and 0 keep the length checks quiet. wCampoCPF follows the same rule.
    wCampo(TdfTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "", "CNPJ(MF)");
  }
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, StrictBool obrigatorio, int cPais) {
  wCampoCNPJ(ID, CNPJ, cPais, obrigatorio);
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, StrictBool obrigatorio) {
  if (cPais == 1058) {
    const std::string d = ApenasDigitos(rtl::Trim(CPF));
    wCampo(TdfTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, d, "CPF");
    if (!d.empty() && !ValidarCPF(d)) wAlerta(ID, "CPF", "CPF", "Conteúdo inválido");
  } else {
    wCampo(TdfTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "", "CPF");
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  if (rtl::TrimView(Alerta).empty()) return;
  // The alert is the format text with its markers filled in, so a format that lacks a marker
  // simply omits that part.
  std::string linha = Opcoes.FormatoAlerta;
  SubstituirTodos(linha, "%TAGNIVEL%", TagNivel);
  SubstituirTodos(linha, "%TAG%", TAG);
  SubstituirTodos(linha, "%ID%", ID);
  SubstituirTodos(linha, "%MSG%", Alerta);
  SubstituirTodos(linha, "%DESCRICAO%", rtl::Trim(Descricao));
  ListaDeAlertas.push_back(std::move(linha));
}

// Appends the text as it is, without escaping or indentation, so the caller must supply valid XML.
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }

// Builds the place of the next child with this name under the current level: after one counted det
// below infNFe[1], the next is infNFe[1]/det[2]. With contar the occurrence is used up, so each
// field or group written may count just once. A level must be open.
std::string TGerador::LugarDoFilho(std::string_view nome, bool contar) {
  NivelLido& nivel = niveisLidos_.back();
  auto it = std::find_if(nivel.filhos.begin(), nivel.filhos.end(), [&](const auto& f) { return f.first == nome; });
  int n = it == nivel.filhos.end() ? 1 : it->second + 1;
  if (contar) {
    if (it == nivel.filhos.end())
      nivel.filhos.emplace_back(std::string(nome), 1);
    else
      it->second = n;
  }
  std::string lugar = nivel.lugar;
  if (!lugar.empty()) lugar += '/';
  lugar += nome;
  lugar += '[' + std::to_string(n) + ']';
  return lugar;
}

const TTextosLidos::Folha* TGerador::Lido(std::string_view TAG) const {
  if (!TextosLidos || niveisLidos_.empty()) return nullptr;
  // Dropping const changes nothing here, because without contar LugarDoFilho only reads. The place
  // is the one the next wCampo of that name will take, so ask before writing the field.
  return TextosLidos->Achar(const_cast<TGerador*>(this)->LugarDoFilho(rtl::TrimView(TAG), false));
}

// Opens a TXT record by copying the layout lines that carry the mark of this group; gtCampo later
// fills their slots. With an empty ID no group is selected, so the fields that follow do not reach
// the TXT.
void TGerador::gtNivel(std::string_view ID) {
  IDNivel = rtl::UpperCase(rtl::TrimView(ID));
  if (LayoutArquivoTXT.empty() || IDNivel.empty()) return;
  // An empty text means a new document, so positions remembered from an earlier one no longer
  // apply.
  if (ArquivoFormatoTXT.empty()) inicioNivelTXT_.clear();
  if (!ArquivoFormatoTXT.empty() && ArquivoFormatoTXT.back() != '\n') ArquivoFormatoTXT += "\r\n";
  // Recorded after the line break and before the lines are added, so it points at the first of
  // them. A repeated group overwrites its position, and only its newest record can still be
  // filled.
  inicioNivelTXT_[IDNivel] = ArquivoFormatoTXT.size();
  const std::string marca = "<" + IDNivel + ">";
  for (const auto& linha : LayoutArquivoTXT)
    if (rtl::UpperCase(linha).find(marca) != std::string::npos) ArquivoFormatoTXT += linha + "\r\n";
}

// Replaces the field's slot with its value in each line of the current group: with value 35,
// "|CUF¨" becomes "|35". A field for which the layout has no slot is ignored.
void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const auto nivel = inicioNivelTXT_.find(IDNivel);
  if (nivel == inicioNivelTXT_.end() || nivel->second > ArquivoFormatoTXT.size()) return;
  const std::string marca = "<" + IDNivel + ">";
  const std::string slot = "|" + rtl::UpperCase(rtl::Trim(Tag)) + std::string(kSlotFim);
  // Only the lines of the latest opening of the group: earlier records keep their values.
  std::size_t inicio = nivel->second;
  while (inicio < ArquivoFormatoTXT.size()) {
    std::size_t fim = ArquivoFormatoTXT.find('\n', inicio);
    if (fim == std::string::npos) fim = ArquivoFormatoTXT.size();
    const std::string linha = ArquivoFormatoTXT.substr(inicio, fim - inicio);
    // Slots are searched without regard to case, but the position found is applied to the original
    // line, so upper-casing must keep the byte length.
    const std::string maiuscula = rtl::UpperCase(linha);
    std::size_t p;
    if (maiuscula.find(marca) != std::string::npos && (p = maiuscula.find(slot)) != std::string::npos) {
      // Tested only once a slot has been found, so a "|" in a field that does not go to the TXT
      // raises no error.
      if (ConteudoProcessado.find('|') != std::string_view::npos)
        throw EROReVIzException("O conteúdo do campo " + rtl::Trim(Tag) +
                                " contém \"|\", o separador do formato TXT: o TXT não pode ser gerado.");
      const std::string novo = "|" + std::string(ConteudoProcessado);
      const std::size_t onde = inicio + p;
      ArquivoFormatoTXT.replace(onde, slot.size(), novo);
      // Sizes are in bytes and "¨" takes two: "|CUF¨" has 6 and "|35" has 3, so the later text
      // moves back by 3. The signed type is needed because the change may be negative.
      const std::ptrdiff_t delta =
          static_cast<std::ptrdiff_t>(novo.size()) - static_cast<std::ptrdiff_t>(slot.size());
      // The openings after this line move with the text.
      for (auto& [id, desde] : inicioNivelTXT_)
        if (desde > onde) desde = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(desde) + delta);
      // Without this shift the scan would continue in the wrong place and could skip lines after a
      // shorter value or reread part of this one after a longer value.
      fim = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(fim) + delta);
    }
    inicio = fim + 1;
  }
}

// Final pass over the TXT: drops records left untouched, turns unfilled slots into empty fields
// and removes the group marks. Run it after all fields are written, since no slots remain for
// gtCampo afterwards.
void TGerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  // Every slot text of the templates.
  std::vector<std::string> slots;
  for (const auto& modelo : LayoutArquivoTXT) {
    std::size_t p = 0;
    while ((p = modelo.find('|', p)) != std::string::npos) {
      const std::size_t f = modelo.find(kSlotFim, p + 1);
      if (f == std::string::npos) break;
      const std::size_t proximaBarra = modelo.find('|', p + 1);
      // Another bar before the end mark means that the text from p is a fixed field and not a
      // slot, so the search restarts at that bar.
      if (proximaBarra != std::string::npos && proximaBarra < f) {
        p = proximaBarra;
        continue;
      }
      slots.push_back(modelo.substr(p, f + kSlotFim.size() - p));
      p = f + kSlotFim.size();
    }
  }
  std::vector<std::string> saida;
  for (std::string linha : rtl::SplitLines(ArquivoFormatoTXT)) {
    bool modeloVazio = false;
    // A line still equal to its template, with slots in it, received no value. This test must come
    // before the replacements below, after which the line would no longer match.
    for (const auto& modelo : LayoutArquivoTXT)
      if (linha == modelo && linha.find(kSlotFim) != std::string::npos) modeloVazio = true;
    if (modeloVazio) continue;
    const std::size_t idPos = linha.find("^ID^");
    if (idPos != std::string::npos && idPos > 0) linha.replace(idPos, 4, ID);
    for (const auto& s : slots) SubstituirTodos(linha, s, "|");
    // Removes everything up to the first closing bracket, which is the group mark used by gtCampo
    // to find the line.
    const std::size_t gt = linha.find('>');
    if (gt != std::string::npos) linha.erase(0, gt + 1);
    linha = rtl::Trim(linha);
    const std::size_t barra = linha.find('|');
    const std::string registro = linha.substr(0, barra);
    // Lowers a final letter in the record name, so "B20A" becomes "B20a". Names of one or two
    // characters stay as they are, and "NOTA FISCAL" is excepted because it would lose its last
    // capital.
    if (registro.size() > 2 && registro != "NOTA FISCAL") {
      const char ultimo = registro.back();
      if ((ultimo >= 'A' && ultimo <= 'Z') || (ultimo >= 'a' && ultimo <= 'z'))
        linha[registro.size() - 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(ultimo)));
    }
    saida.push_back(std::move(linha));
  }
  ArquivoFormatoTXT = Juntar(saida);
  // The remembered positions refer to the text before this rewrite, so they must go; gtCampo then
  // finds no group and leaves the result alone.
  inicioNivelTXT_.clear();
}

// The XML is saved with the bytes it has, while any other format saves the TXT converted to
// Windows-1252. Failure to write is raised as EROReVIzException, so the result is never false.
bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TdfFormatoGravacao FormatoGravacao) {
  const std::string dados = FormatoGravacao == TdfFormatoGravacao::fgXML
                                ? ArquivoFormatoXML + "\r\n"
                                : rtl::Utf8ToWin1252(ArquivoFormatoTXT) + "\r\n";
  try {
    rtl::SaveFileAtomic(CaminhoArquivo, dados, true);
  } catch (const rtl::Exception& e) {
    throw EROReVIzException(e.Message());
  }
  return true;
}

}  // namespace edoc::frame
