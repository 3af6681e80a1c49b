// Check digits of Brazilian documents: CNPJ, CPF, GTIN and its GS1 prefix, and the state
// registration (IE) of every state. A number may carry its usual mask characters (". / -" and
// blanks); any other character makes it invalid.
#include <array>
#include <string>
#include <string_view>

#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::frame {

namespace {

// The digits of a number written with its mask; false when it holds anything else.
bool DigitosDaMascara(std::string_view s, std::string& digitos) {
  // A text without a single digit is refused, so true means that digitos holds one or more digits
  // and nothing else; the state rules rely on this when they index and convert. On false, digitos
  // may hold a partial result.
  digitos.clear();
  for (char c : s) {
    if (c >= '0' && c <= '9') digitos += c;
    else if (c != '.' && c != '/' && c != '-' && c != ' ') return false;
  }
  return !digitos.empty();
}

// Reads d[0], so the text must not be empty; both callers compare the length first. Repeated
// digits need a test of their own because their check digits can agree: 111.111.111-11 gives sums
// 54 and 65, both with remainder 10 and so digit 1.
bool TodosIguais(std::string_view d) { return d.find_first_not_of(d[0]) == std::string_view::npos; }

// No bounds check: the caller must have tested the length before asking for position i.
int D(std::string_view s, std::size_t i) { return s[i] - '0'; }

// Sum of digits [0, n) times the weights given left to right.
int SomaPesos(std::string_view s, std::initializer_list<int> pesos) {
  // The number of weights decides how many digits are read, so s needs at least that many; later
  // digits, such as the check digit itself, stay out of the sum.
  int soma = 0;
  std::size_t i = 0;
  for (int p : pesos) soma += D(s, i++) * p;
  return soma;
}

// Weights from `maior` down to 2 over the first (maior - 1) digits.
int SomaDecrescente(std::string_view s, int maior) {
  int soma = 0;
  for (int i = 0; i < maior - 1; ++i) soma += D(s, static_cast<std::size_t>(i)) * (maior - i);
  return soma;
}

// 11 - remainder, 0 when the remainder is 0 or 1.
int Mod11(int soma) {
  // A sum of 156 leaves 2 and gives 9. A sum of 155 leaves 1, and since 10 does not fit in one
  // digit the result is 0.
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

// 11 - remainder, 0 when that gives 10 or 11.
int Mod11Zero(int soma) {
  // Remainder 0 gives 11 and remainder 1 gives 10, both turned into 0, so the digit equals that of
  // Mod11 for the same sum.
  const int dv = 11 - soma % 11;
  return dv >= 10 ? 0 : dv;
}

// 11 - remainder, less 10 when that gives 10 or 11.
int Mod11Menos10(int soma) {
  // Differs from Mod11 only at remainder 0, where 11 becomes 1 instead of 0.
  const int dv = 11 - soma % 11;
  return dv >= 10 ? dv - 10 : dv;
}

bool ComecaCom(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool IE_AC(const std::string& d) {
  if (d.size() != 13 || !ComecaCom(d, "01")) return false;
  const int dv1 = Mod11Zero(SomaPesos(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  if (D(d, 11) != dv1) return false;
  // The second sum covers twelve digits, the first check digit included.
  return D(d, 12) == Mod11Zero(SomaPesos(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_AL(const std::string& d) {
  if (d.size() != 9 || !ComecaCom(d, "24")) return false;
  if (std::string_view("03578").find(d[2]) == std::string_view::npos) return false;
  // Multiplying by 10 before taking the remainder gives the complement to 11 directly: a sum of 58
  // gives 580 % 11 = 8, the same as 11 - 58 % 11.
  int dv = (SomaDecrescente(d, 9) * 10) % 11;
  if (dv == 10) dv = 0;
  return D(d, 8) == dv;
}

bool IE_AP(const std::string& d) {
  if (d.size() != 9 || !ComecaCom(d, "03")) return false;
  const long n = std::stol(d.substr(0, 8));
  int p = 0, dd = 0;
  // p is added to the sum and dd is the digit used when the result is 11; outside these two ranges
  // both stay 0. For 03012345 the sum is 74, plus 5 makes 79, remainder 2, digit 9.
  if (n >= 3000001 && n <= 3017000) { p = 5; dd = 0; }
  else if (n >= 3017001 && n <= 3019022) { p = 9; dd = 1; }
  int dv = 11 - (p + SomaDecrescente(d, 9)) % 11;
  if (dv == 10) dv = 0;
  else if (dv == 11) dv = dd;
  return D(d, 8) == dv;
}

bool IE_AM(const std::string& d) {
  if (d.size() != 9) return false;
  const int soma = SomaDecrescente(d, 9);
  // A sum below 11 is subtracted directly, so eight zeros give 11, which no digit equals, and
  // 000000000 is refused; Mod11 alone would give 0 and accept it.
  const int dv = soma < 11 ? 11 - soma : Mod11(soma);
  return D(d, 8) == dv;
}

bool IE_BA(const std::string& d) {
  if (d.size() != 8 && d.size() != 9) return false;
  const std::size_t base = d.size() - 2;  // digits before the two check digits
  // The first digit of eight, or the second of nine, picks the modulus for both check digits: 0 to
  // 5 and 8 use 10, while 6, 7 and 9 use 11.
  const char decide = d.size() == 8 ? d[0] : d[1];
  const bool mod10 = std::string_view("0123458").find(decide) != std::string_view::npos;
  auto calc = [&](std::string_view s, int maior) {
    int soma = 0;
    for (int i = 0; i < maior - 1; ++i) soma += D(s, static_cast<std::size_t>(i)) * (maior - i);
    if (mod10) {
      const int r = soma % 10;
      return r == 0 ? 0 : 10 - r;
    }
    return Mod11(soma);
  };
  // The second check digit comes first, over the base digits.
  const int dv2 = calc(d, static_cast<int>(base) + 1);
  if (D(d, base + 1) != dv2) return false;
  // The last check digit takes part in the one before it, so it is appended to the base, where it
  // gets weight 2. For 123456 the first sum is 77, giving 3; 1234563 then sums to 104, giving 6,
  // so 12345663 passes.
  const std::string comDv2 = d.substr(0, base) + static_cast<char>('0' + dv2);
  return D(d, base) == calc(comDv2, static_cast<int>(base) + 2);
}

// The length test comes first so that D(d, 8) cannot read past the end. 123456789 passes: its
// first eight digits sum to 156, which leaves 2 and gives 9.
bool IE_CE(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11Zero(SomaDecrescente(d, 9)); }

bool IE_DF(const std::string& d) {
  if (d.size() != 13 || !ComecaCom(d, "07")) return false;
  if (D(d, 11) != Mod11Zero(SomaPesos(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) return false;
  return D(d, 12) == Mod11Zero(SomaPesos(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_ES(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11(SomaDecrescente(d, 9)); }

bool IE_GO(const std::string& d) {
  if (d.size() != 9) return false;
  const int pre = std::stoi(d.substr(0, 2));
  if (!(pre == 10 || pre == 11 || pre == 15 || (pre >= 20 && pre <= 29))) return false;
  const long n = std::stol(d.substr(0, 8));
  // This one number takes either 0 or 1 as its check digit, so it is settled before the general
  // rule.
  if (n == 11094402) return d[8] == '0' || d[8] == '1';
  // Remainder 1 would give 10; it becomes 1 for numbers from 10103105 to 10119997 and 0 for the
  // others.
  const int r = SomaDecrescente(d, 9) % 11;
  int dv;
  if (r == 0) dv = 0;
  else if (r == 1) dv = (n >= 10103105 && n <= 10119997) ? 1 : 0;
  else dv = 11 - r;
  return D(d, 8) == dv;
}

bool IE_MA(const std::string& d) {
  return d.size() == 9 && ComecaCom(d, "12") && D(d, 8) == Mod11(SomaDecrescente(d, 9));
}

bool IE_MT(std::string d) {
  if (d.size() > 11) return false;
  // Zeros on the left line the weights up from the right for shorter numbers. The length test
  // above keeps 11 - d.size() from wrapping around.
  d = std::string(11 - d.size(), '0') + d;
  return D(d, 10) == Mod11(SomaPesos(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_MS(const std::string& d) {
  if (d.size() != 9 || !(ComecaCom(d, "28") || ComecaCom(d, "50"))) return false;
  const int r = SomaDecrescente(d, 9) % 11;
  int dv = r == 0 ? 0 : 11 - r;
  if (dv > 9) dv = 0;
  return D(d, 8) == dv;
}

bool IE_MG(const std::string& d) {
  if (d.size() != 13) return false;
  // First digit: municipality (3) + "0" + order (8), weights 1, 2 alternating, digits of the
  // products summed; the digit takes the sum to the next ten.
  const std::string base = d.substr(0, 3) + "0" + d.substr(3, 8);
  int soma = 0;
  for (std::size_t i = 0; i < base.size(); ++i) {
    // A 9 under weight 2 gives 18 and counts as 1 + 8 = 9.
    const int p = D(base, i) * (i % 2 == 0 ? 1 : 2);
    soma += p / 10 + p % 10;
  }
  // A sum of 32 gives 8; the outer remainder turns the 10 of a sum such as 40 into 0.
  const int dv1 = (10 - soma % 10) % 10;
  if (D(d, 11) != dv1) return false;
  // The second digit works on the number as written: without the inserted zero, but with the first
  // check digit.
  return D(d, 12) == Mod11(SomaPesos(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_PA(const std::string& d) {
  return d.size() == 9 && ComecaCom(d, "15") && D(d, 8) == Mod11(SomaDecrescente(d, 9));
}

bool IE_PB(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11Zero(SomaDecrescente(d, 9)); }

bool IE_PR(const std::string& d) {
  if (d.size() != 10) return false;
  // Counted from the right, the weights run from 2 to 7 and then start again at 2.
  if (D(d, 8) != Mod11(SomaPesos(d, {3, 2, 7, 6, 5, 4, 3, 2}))) return false;
  return D(d, 9) == Mod11(SomaPesos(d, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
}

bool IE_PE(const std::string& d) {
  if (d.size() == 9) {
    // The nine-digit form has two check digits, and the sum for the second includes the first.
    if (D(d, 7) != Mod11(SomaDecrescente(d, 8))) return false;
    return D(d, 8) == Mod11(SomaDecrescente(d, 9));
  }
  if (d.size() == 14)
    return D(d, 13) == Mod11Menos10(SomaPesos(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
  return false;
}

bool IE_PI(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11Zero(SomaDecrescente(d, 9)); }

bool IE_RJ(const std::string& d) {
  // For 1234567 the sum is 106, remainder 7, so 12345674 passes.
  return d.size() == 8 && D(d, 7) == Mod11(SomaPesos(d, {2, 7, 6, 5, 4, 3, 2}));
}

bool IE_RN(const std::string& d) {
  if ((d.size() != 9 && d.size() != 10) || !ComecaCom(d, "20")) return false;
  // The length is also the highest weight, so the digit just before the check digit gets weight 2
  // in both forms.
  const int maior = static_cast<int>(d.size());
  int dv = (SomaDecrescente(d, maior) * 10) % 11;
  if (dv == 10) dv = 0;
  return D(d, d.size() - 1) == dv;
}

bool IE_RS(const std::string& d) {
  if (d.size() != 10) return false;
  return D(d, 9) == Mod11Zero(SomaPesos(d, {2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool IE_RO(const std::string& d) {
  if (d.size() == 14)
    return D(d, 13) == Mod11Menos10(SomaPesos(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  if (d.size() == 9) {
    // The first three digits take no part in the nine-digit form: the sum covers the fourth to the
    // eighth only.
    const std::string s = d.substr(3);
    return D(d, 8) == Mod11Menos10(SomaPesos(s, {6, 5, 4, 3, 2}));
  }
  return false;
}

bool IE_RR(const std::string& d) {
  if (d.size() != 9 || !ComecaCom(d, "24")) return false;
  // The remainder by 9 is the digit itself, so a registration ending in 9 can't pass.
  return D(d, 8) == SomaPesos(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
}

bool IE_SC(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11(SomaDecrescente(d, 9)); }

bool IE_SP(std::string_view texto, const std::string& d) {
  // The text is needed beside the digits because d no longer shows whether there was a P.
  const std::string t = platform::rtl::UpperCase(platform::rtl::Trim(texto));
  if (!t.empty() && t[0] == 'P') {  // rural producer: P + 12 digits, check digit in position 9
    if (d.size() != 12) return false;
    // The remainder itself is the digit, not its complement to 11, and % 10 turns 10 into 0. The
    // last three digits are not checked in this form.
    return D(d, 8) == SomaPesos(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
  }
  if (d.size() != 12) return false;
  if (D(d, 8) != SomaPesos(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10) return false;
  return D(d, 11) == SomaPesos(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
}

bool IE_SE(const std::string& d) { return d.size() == 9 && D(d, 8) == Mod11Zero(SomaDecrescente(d, 9)); }

bool IE_TO(const std::string& d) {
  std::string s;
  if (d.size() == 11) {
    const std::string tipo = d.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
    // Leaving out the two type digits brings the eleven-digit form to the nine digits of the short
    // one, so one sum serves both.
    s = d.substr(0, 2) + d.substr(4);
  } else if (d.size() == 9) {
    s = d;
  } else {
    return false;
  }
  return D(s, 8) == Mod11(SomaDecrescente(s, 9));
}

}  // namespace

bool ValidarCNPJ(std::string_view cnpj) {
  std::string d;
  if (!DigitosDaMascara(cnpj, d) || d.size() != 14 || TodosIguais(d)) return false;
  // For 11.222.333/0001-81 the two sums are 102 and 120: remainder 3 gives 8 and remainder 10
  // gives 1.
  if (D(d, 12) != Mod11(SomaPesos(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) return false;
  return D(d, 13) == Mod11(SomaPesos(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool ValidarCPF(std::string_view cpf) {
  std::string d;
  if (!DigitosDaMascara(cpf, d) || d.size() != 11 || TodosIguais(d)) return false;
  // For 123.456.789-09 the sums are 210 and 255: remainder 1 gives 0 and remainder 2 gives 9.
  if (D(d, 9) != Mod11(SomaDecrescente(d, 10))) return false;
  return D(d, 10) == Mod11(SomaDecrescente(d, 11));
}

bool ValidarGTIN(std::string_view gtin) {
  const std::string g = platform::rtl::Trim(gtin);
  if (!SoNumeros(g)) return false;
  if (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14) return false;
  int soma = 0;
  int peso = 3;
  // The walk goes left from the digit before the check digit, so weight 3 falls there whatever the
  // length. For 12345670 the sum is 60 and the digit 0.
  for (std::size_t i = g.size() - 1; i-- > 0;) {
    soma += D(g, i) * peso;
    peso = peso == 3 ? 1 : 3;
  }
  return D(g, g.size() - 1) == (10 - soma % 10) % 10;
}

bool ValidarPrefixoGTIN(std::string_view gtin) {
  // Only length and prefix are judged here; the check digit is left to ValidarGTIN.
  const std::string g = platform::rtl::Trim(gtin);
  if (!SoNumeros(g)) return false;
  std::string prefixo;
  if (g.size() == 8) {
    // GTIN-8: numbers beginning 0 or 2 are for restricted circulation.
    if (g[0] == '0' || g[0] == '2') return false;
    prefixo = g.substr(0, 3);
  } else if (g.size() == 12) {
    // Twelve digits are read as thirteen with a leading zero, so a number beginning 61 has prefix
    // 061.
    prefixo = "0" + g.substr(0, 2);
  } else if (g.size() == 13) {
    prefixo = g.substr(0, 3);
  } else if (g.size() == 14) {
    // The first of the fourteen digits stands before the prefix and is skipped.
    prefixo = g.substr(1, 3);
  } else {
    return false;
  }
  const int p = std::stoi(prefixo);
  // Ranges assigned to GS1 member organisations (and the book and serial numbers); restricted
  // circulation, coupons and refund receipts are refused.
  struct Faixa { int de, ate; };
  // Both ends are included, so {380, 380} is a single prefix. A prefix in no range is refused, for
  // example 020 to 029 and 200 to 299.
  static constexpr Faixa kFaixas[] = {
      {1, 19},    {30, 39},   {60, 139},  {300, 379}, {380, 380}, {383, 383}, {385, 385}, {387, 387},
      {389, 389}, {400, 440}, {450, 459}, {460, 469}, {470, 471}, {474, 489}, {490, 499}, {500, 509},
      {520, 521}, {528, 531}, {535, 535}, {539, 539}, {540, 549}, {560, 560}, {569, 569}, {570, 579},
      {590, 590}, {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616},
      {618, 631}, {640, 649}, {650, 650}, {680, 681}, {690, 699}, {700, 709}, {729, 729}, {730, 739},
      {740, 746}, {750, 750}, {754, 755}, {759, 759}, {760, 769}, {770, 771}, {773, 773}, {775, 775},
      {777, 777}, {778, 779}, {780, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 839}, {840, 849},
      {850, 850}, {858, 860}, {865, 865}, {867, 867}, {868, 869}, {870, 879}, {880, 880}, {883, 885},
      {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 899}, {900, 919}, {930, 939}, {940, 949},
      {950, 951}, {955, 955}, {958, 958}, {960, 969}, {977, 979},
  };
  // The table starts at 1, so prefix 000 has to be decided before the search.
  if (p == 0) return g.size() == 12 || (g.size() == 13 && g[0] == '0');  // UPC-A (US, Canada)
  for (const auto& f : kFaixas)
    if (p >= f.de && p <= f.ate) return true;
  return false;
}

bool ValidarIE(std::string_view ie, std::string_view uf) {
  const std::string t = platform::rtl::UpperCase(platform::rtl::Trim(ie));
  const std::string u = platform::rtl::UpperCase(platform::rtl::Trim(uf));
  // Tested before the digits are extracted, since that step refuses letters. The exemption still
  // needs a state that UFToCodigoUF knows.
  if (t == "ISENTO") return UFToCodigoUF(u) != 0;
  std::string texto = t;
  // The P is removed from a copy, because IE_SP still looks for it in t; in other states it stays
  // and makes the number invalid.
  if (u == "SP" && !texto.empty() && texto[0] == 'P') texto.erase(0, 1);
  std::string d;
  if (!DigitosDaMascara(texto, d)) return false;
  // From here d holds digits only, but of any length: each rule must test the length before it
  // indexes.
  if (u == "AC") return IE_AC(d);
  if (u == "AL") return IE_AL(d);
  if (u == "AP") return IE_AP(d);
  if (u == "AM") return IE_AM(d);
  if (u == "BA") return IE_BA(d);
  if (u == "CE") return IE_CE(d);
  if (u == "DF") return IE_DF(d);
  if (u == "ES") return IE_ES(d);
  if (u == "GO") return IE_GO(d);
  if (u == "MA") return IE_MA(d);
  if (u == "MT") return IE_MT(d);
  if (u == "MS") return IE_MS(d);
  if (u == "MG") return IE_MG(d);
  if (u == "PA") return IE_PA(d);
  if (u == "PB") return IE_PB(d);
  if (u == "PR") return IE_PR(d);
  if (u == "PE") return IE_PE(d);
  if (u == "PI") return IE_PI(d);
  if (u == "RJ") return IE_RJ(d);
  if (u == "RN") return IE_RN(d);
  if (u == "RS") return IE_RS(d);
  if (u == "RO") return IE_RO(d);
  if (u == "RR") return IE_RR(d);
  if (u == "SC") return IE_SC(d);
  if (u == "SP") return IE_SP(t, d);
  if (u == "SE") return IE_SE(d);
  if (u == "TO") return IE_TO(d);
  return false;
}

}  // namespace edoc::frame
