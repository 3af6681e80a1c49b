/*
 * Helpers shared by the till's screens and receipts, which read the main screen's clock and the
 * shared store, login and user lists of foundation::dma.
 */
#include "till/ApoioCaixa.h"

#include <cstdint>

#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "platform/os/Clock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "till/core/Tdmr.h"

namespace till {

namespace rtl = platform::rtl;

rtl::TDateTime Hoje() {
  platform::os::Clock* relogio = foundation::TfPrincipal::Relogio;
  return rtl::DateOf((relogio != nullptr ? relogio : platform::os::Clock::Default())->Now());
}

std::string FormataData(std::string_view formato, rtl::TDateTime data) {
  rtl::TFormatSettings fs;
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  return rtl::FormatDateTime(formato, data, fs);
}

void LocalizaLojaLogada() {
  platform::data::TClientDataSet& lojas = foundation::dma->cdsLoja;
  if (!lojas.Active()) lojas.Open();
  lojas.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{foundation::dma->Loj_CodigoI}));
}

namespace {

// Empty both when nobody is logged in and when the column is empty, so the two tests below answer
// false in either case.
std::string LivreDoLogin() {
  foundation::Tdma& a = *foundation::dma;
  return a.UsuarioLogado() ? a.cdsLogin.FieldByName("USU_LIVRE").AsString() : "";
}

}  // namespace

bool UsuarioLivre() {
  const std::string livre = LivreDoLogin();
  return !livre.empty() && livre != "N";
}

// Not the opposite of UsuarioLivre: "S" gives free and not restricted, "N" the reverse, an empty
// value false in both, and another value such as "X" true in both.
bool UsuarioRestritoNaPesquisa() {
  const std::string livre = LivreDoLogin();
  return !livre.empty() && livre != "S";
}

int CodigoDigitado(const std::string& texto) {
  int64_t n = 0;
  // Negative numbers and numbers above INT32_MAX also give 0: "-3" and "3000000000" both do.
  return rtl::TryStrToInt64(rtl::Trim(texto), n) && n >= 0 && n <= INT32_MAX ? static_cast<int>(n) : 0;
}

bool MostraApelido(platform::vcl::TEdit& codigo, platform::vcl::TEdit& apelido) {
  std::string nome;
  // An empty code counts as found without a search; nome stays empty, which clears the nickname.
  bool achou = rtl::Trim(codigo.Text()).empty() ||
               core::ProcuraLista(foundation::dma->cdsUsua, "USU_CODIGO",
                                  platform::data::Variant(int64_t{CodigoDigitado(codigo.Text())}), "USU_APELIDO", &nome);
  if (!achou) codigo.Clear();
  apelido.SetText(nome);
  return achou;
}

}  // namespace till
