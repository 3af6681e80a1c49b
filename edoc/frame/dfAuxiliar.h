// Layout auxiliary routines shared by the writers, readers and services of the electronic
// documents: state codes, the ISO date-time text and the time zone of a state, the XML text
// treatment, the validators of the codes the layouts carry and the parts of an access key.
// Texts are UTF-8. Nothing here raises except the TimeZoneStr setter of TTimeZoneConf.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "edoc/frame/Variant.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

using platform::rtl::TDateTime;

// A Boolean parameter that takes a bool and nothing else: keeps two argument orders of one
// routine apart, so that a call written for one order cannot bind to the other.
class StrictBool {
 public:
  template <class T>
    requires std::same_as<T, bool>
  constexpr StrictBool(T v) : v_(v) {}  // NOLINT: implicit on purpose
  constexpr operator bool() const { return v_; }

 private:
  bool v_;
};

// ---------------------------------------------------------------------------------------------
// Time-zone settings.

enum class TTimeZoneModoDeteccao { tzSistema, tzUF, tzManual };

class TTimeZoneConf {
 public:
  TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
  // Another mode clears TimeZoneStr; tzManual fills an empty TimeZoneStr with the machine's zone.
  void SetModoDeteccao(TTimeZoneModoDeteccao modo);
  const std::string& TimeZoneStr() const { return timeZoneStr_; }
  // Only under tzManual (otherwise cleared). Blank takes the machine's zone; otherwise it must
  // read "+hh:mm"/"-hh:mm" with hour -11..14 and minute 0..59, else raises EROReVIzException.
  void SetTimeZoneStr(std::string_view value);
  void Assign(const TTimeZoneConf& source);

 private:
  TTimeZoneModoDeteccao modo_ = TTimeZoneModoDeteccao::tzSistema;
  std::string timeZoneStr_;
};

// The one instance the date-time writers consult; created on first use, lives to program end.
TTimeZoneConf& TimeZoneConfGlobal();

// ---------------------------------------------------------------------------------------------
// Codes, texts and numbers.

// State letters of an IBGE code (90, 91 give "DF"); empty for a code ValidarCodigoUF rejects.
std::string CodigoUFToUF(int codigo);
// IBGE code of state letters; 0 for "EX" and for letters ValidarUF rejects.
int UFToCodigoUF(std::string_view uf);
bool ValidarCodigoUF(int codigo);
// One of the 27 letter pairs or "EX" (abroad).
bool ValidarUF(std::string_view uf);
// Zero-filled on the left to exactly `width` characters (only the rightmost kept).
std::string NumeroComZeros(int64_t numero, int width);
// "yyyy-mm-ddThh:nn:ss", no zone.
std::string DataHoraToISO(TDateTime dataHora);
// Trimmed; with the flag an all-digit text of 1 or 2 characters is zero-filled to 3.
std::string AjustarNumeroEndereco(bool ajustar, std::string_view numero);
Variant SeVariant(bool condicao, const Variant& primeiro, const Variant& segundo);
// Not empty and every character a digit 0-9.
bool SoNumeros(std::string_view texto);
// The digits of a text, in order.
std::string ApenasDigitos(std::string_view texto);

// Text content made safe for XML: accents removed when asked, control characters and malformed
// UTF-8 made blanks, "& < > \" '" escaped, runs of blanks collapsed when asked, line breaks
// replaced by QuebraLinha when asked (CR LF and CR count as LF), trimmed.
std::string TratarTextoXML(StrictBool RetirarEspacos, std::string_view texto, StrictBool RetirarAcentos,
                           StrictBool SubstituirQuebrasLinha, std::string_view QuebraLinha);
// The same with the replacement text before the flag; the flag says whether to trim.
std::string TratarTextoXML(StrictBool RetirarEspacos, std::string_view texto, StrictBool RetirarAcentos,
                           std::string_view QuebraLinha, StrictBool Trim);
// Decodes XML text: removes the first CDATA wrapper when there is one (nothing else decoded);
// otherwise each entity and character reference is decoded once, in one pass. Trimmed.
std::string ReverterTextoXML(std::string_view texto);
// Accented Latin letters made plain; characters outside the printable range made blanks.
std::string RetirarAcentosTexto(std::string_view texto);
// True when the tag begins with one of the items of a bar-separated list ("|a|b c|").
bool TagNaLista(std::string_view tag, std::string_view lista);
// 1-based position of sub in texto at or after `inicio` (0 when none).
int PosAPartirDe(std::string_view sub, std::string_view texto, int inicio);

// ---------------------------------------------------------------------------------------------
// Validators (false rather than raise).

bool ValidarCNPJ(std::string_view cnpj);
bool ValidarCPF(std::string_view cpf);
bool ValidarGTIN(std::string_view gtin);
bool ValidarPrefixoGTIN(std::string_view gtin);
// As a CNPJ when it holds more than 11 digits, else as a CPF.
bool ValidarCNPJOuCPF(std::string_view documento);
bool ValidarIE(std::string_view ie, std::string_view uf);
// Exactly 4 digits with a month 01..12 in characters 3-4.
bool ValidarAAMM(std::string_view aamm);
bool ValidarChave(std::string_view chave);
bool ValidarMunicipio(int codigo);
// 1 listed country, 0 unlisted with a right check digit, -1 otherwise.
int ValidarCodigoPais(int codigo);
bool ValidarListaServico(int codigo);
bool ValidarISUF(std::string_view isuf);
bool ValidarModeloDocReferenciado(int modelo, double versao);

inline bool ValidarAnoMes(std::string_view aamm) { return ValidarAAMM(aamm); }
inline int ValidarPais(int codigo) { return ValidarCodigoPais(codigo); }
inline bool ValidarModeloNFReferenciada(int modelo, double versao) {
  return ValidarModeloDocReferenciado(modelo, versao);
}

// ---------------------------------------------------------------------------------------------
// Parts of an access key.

int CodigoUFDaChave(std::string_view chave);
std::string ModeloDaChave(std::string_view chave);
int64_t SerieDaChave(std::string_view chave);
std::string CNPJCPFDaChave(std::string_view chave);
int TipoEmissaoDaChave(std::string_view chave);
int64_t CodigoNumericoDaChave(std::string_view chave);
int DigitoDaChave(std::string_view chave);
// True when the code differs from the document number and from the 20 forbidden codes.
bool CodigoNumericoValido(int64_t codigo, int64_t numeroDocumento);
// Modulus-11 check digit of a digit text, weights 2..9 repeating from the rightmost digit;
// 0 when the remainder is 0 or 1.
int DigitoModulo11(std::string_view digitos);

// ---------------------------------------------------------------------------------------------
// Time.

// UTC offset text ("-03:00") of a state on a date, by the rule of conf (the process-wide
// TimeZoneConfGlobal() when none is given).
std::string FusoHorarioDaUF(std::string_view uf, TDateTime data, const TTimeZoneConf* conf = nullptr);
bool HorarioDeVeraoUF(std::string_view uf, TDateTime data);
// The machine's current UTC offset, "-03:00" form.
std::string FusoHorarioDaMaquina();
// The UTC offset that ends an ISO date-time text ("2026-12-27T02:43:00-03:00" gives "-03:00"); empty
// when it has none.
std::string FusoDoTexto(std::string_view dataHora);
// Seconds east of UTC of an offset text ("-03:00" gives -10800); false when it is no such text.
bool SegundosDoFuso(std::string_view fuso, long& segundos);
// A time written with the offset `de` as the same instant written with `para`; unchanged when either
// is no offset text.
TDateTime MudarFuso(TDateTime momento, std::string_view de, std::string_view para);
// The machine's local time as the same instant in the state's zone by the rule of conf (the
// process-wide one when none is given): the zone the fiscal times are written in. Under tzSistema
// the machine's time is the state's.
TDateTime HoraDaUF(std::string_view uf, TDateTime horaDaMaquina, const TTimeZoneConf* conf = nullptr);
// The present instant in the state's zone: HoraDaUF of the machine's clock.
TDateTime AgoraDaUF(std::string_view uf, const TTimeZoneConf* conf = nullptr);

}  // namespace edoc::frame
