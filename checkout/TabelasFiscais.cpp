/*
 * Turns a fiscal situation code given as text into the matching enumeration member, or answers
 * false. The four public lookups share one template: each passes its own fixed table and the
 * reader of its enumeration, and the reader runs only after the table has matched. The tables are
 * constant, so no state is kept between calls and their order is free.
 */
#include "checkout/TabelasFiscais.h"

#include <array>
#include <string_view>

namespace checkout {

namespace frame = edoc::frame;

namespace {

constexpr std::array<std::string_view, 13> kCSTIcms = {"00", "10", "20", "30", "40", "41", "50",
                                                        "51", "60", "70", "80", "81", "90"};
constexpr std::array<std::string_view, 10> kCSOSN = {"101", "102", "103", "201", "202",
                                                      "203", "300", "400", "500", "900"};
// PIS and COFINS share their 32 codes.
constexpr std::array<std::string_view, 32> kPisCofins = {
    "01", "02", "03", "04", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99",
};

// A code of the table, read as the enumeration's member through the enumeration's own code reader.
template <class E, std::size_t N>
bool Procura(const std::array<std::string_view, N>& tabela, const std::string& codigo, E& valor,
             E (*ler)(bool&, std::string_view)) {
  for (std::string_view c : tabela) {
    // The comparison is on the exact text: "0" does not find "00".
    if (c != codigo) continue;
    bool ok = true;
    E lido = ler(ok, c);
    // The reader can still refuse a listed code; valor is written only after it accepts, so the
    // caller's variable is unchanged on false.
    if (!ok) return false;
    valor = lido;
    return true;
  }
  return false;
}

}  // namespace

bool CodigoParaCSTIcms(const std::string& codigo, frame::TdfCSTIcms& cst) {
  return Procura(kCSTIcms, codigo, cst, &frame::StrToCSTIcms);
}
bool CodigoParaCSOSN(const std::string& codigo, frame::TdfCSOSNIcms& csosn) {
  return Procura(kCSOSN, codigo, csosn, &frame::StrToCSOSNIcms);
}
bool CodigoParaCSTPis(const std::string& codigo, frame::TdfCstPis& cst) {
  return Procura(kPisCofins, codigo, cst, &frame::StrToCstPis);
}
bool CodigoParaCSTCofins(const std::string& codigo, frame::TdfCstCofins& cst) {
  return Procura(kPisCofins, codigo, cst, &frame::StrToCstCofins);
}

}  // namespace checkout
