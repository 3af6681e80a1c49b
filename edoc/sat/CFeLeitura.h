// Field reads the sale and the cancellation CF-e readers share, on the element reader's current
// group: texts trimmed and decoded, integers and money 0 when absent, dates and times zero.
#pragma once

#include <string>
#include <string_view>

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/TSignature.h"
#include "edoc/sat/CFeDocumento.h"
#include "platform/rtl/Currency.h"

namespace edoc::sat::leitura {

std::string Texto(frame::TLeitor& l, std::string_view tag);
int Inteiro(frame::TLeitor& l, std::string_view tag);
platform::rtl::Currency Moeda(frame::TLeitor& l, std::string_view tag);
// YYYYMMDD plus hhmmss, the two fields of one date-time; raises EConvertError on parts that make
// no date or time.
double DataHora(frame::TLeitor& l, std::string_view tagData, std::string_view tagHora);
// The infCFe identifier without its prefix: upper-cased, every "CFE" removed.
std::string ChaveDoId(std::string_view id);
// A decimal attribute of the current group; false when absent or not a number.
bool AtributoDecimal(frame::TLeitor& l, std::string_view nome, double& valor);

// Every field of the identification, 0 or empty when absent. The current group must be ide.
void LerIdentificacao(frame::TLeitor& l, TIdentificacaoCFe& ide);

// The emitter's CNPJ (else CPF), names and registrations, each kept when absent or empty, and its
// address (overwritten) when the group has one. The current group must be emit.
template <class TEmit>
void LerEmitente(frame::TLeitor& l, TEmit& e) {
  auto manter = [&](std::string& campo, const std::string& lido) {
    if (!lido.empty()) campo = lido;
  };
  manter(e.CNPJ, l.rCampoCNPJCPF());
  manter(e.xNome, Texto(l, "xNome"));
  manter(e.xFant, Texto(l, "xFant"));
  manter(e.IE, Texto(l, "IE"));
  manter(e.IM, Texto(l, "IM"));
  const std::string emit = l.Grupo;
  if (!l.rExtrai(2, "enderEmit").empty()) {
    e.EnderEmit.xLgr = Texto(l, "xLgr");
    e.EnderEmit.nro = Texto(l, "nro");
    e.EnderEmit.xCpl = Texto(l, "xCpl");
    e.EnderEmit.xBairro = Texto(l, "xBairro");
    e.EnderEmit.xMun = Texto(l, "xMun");
    e.EnderEmit.CEP = Inteiro(l, "CEP");
  }
  l.Grupo = emit;
}

// The signature values, searched in the whole text.
void LerAssinatura(frame::TLeitor& l, frame::TSignature& s);

// The n-th (from 1) obsFisco of the level above as xCampo and xTexto; false when there is none.
bool LerObsFisco(frame::TLeitor& l, int nivel, int n, std::string& xCampo, std::string& xTexto);

}  // namespace edoc::sat::leitura
