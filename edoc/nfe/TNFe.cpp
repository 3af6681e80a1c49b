// The NF-e / NFC-e document model.
#include "edoc/nfe/TNFe.h"

#include <array>

#include "platform/rtl/SysUtils.h"

namespace edoc::nfe {

std::string TInfNFe::VersaoStr() const {
  // Always with a point, whatever the machine's locale.
  return "versao=\"" + platform::rtl::FormatFloat("0.00", Versao(), platform::rtl::TFormatSettings::Invariant()) + "\"";
}

// Reads the source through Versao(), unlike plain assignment of a TInfNFe, which would copy the
// stored number as it is. TNFe::Assign calls this method for that reason.
void TInfNFe::Assign(const TInfNFe& source) {
  if (this == &source) return;
  ID = source.ID;
  versao_ = source.Versao();
}

std::string TveicProd::CombDescricao() const {
  static const std::array<const char*, 18> kDescricoes = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  // A whole number only: "2" and "02" read 2; "2a" or blanks read 0.
  int code = 0;
  // Nine digits at most keep std::stoi within int (999999999 fits); a longer run could overflow
  // and throw.
  if (!tpComb.empty() && tpComb.size() <= 9) {
    bool digits = true;
    for (char c : tpComb) digits = digits && c >= '0' && c <= '9';
    if (digits) code = std::stoi(tpComb);
  }
  // Code n sits at index n - 1: "02" gives 2 and picks index 1. Code 0, the mark for unreadable
  // text, and 19 upwards fall through to the raw tpComb.
  if (code >= 1 && code <= 18) return kDescricoes[static_cast<size_t>(code - 1)];
  return tpComb;
}

TNFe::TNFe() {
  Emit.EnderEmit.xPais = "BRASIL";
  Emit.EnderEmit.cPais = 1058;
  Dest.EnderDest.xPais = "BRASIL";
  Dest.EnderDest.cPais = 1058;
}

// Members start from their in-class defaults, without the BRASIL values of TNFe(), and Assign then
// overwrites every one.
TNFe::TNFe(const TNFe& source) { Assign(source); }

TNFe& TNFe::operator=(const TNFe& source) {
  Assign(source);
  return *this;
}

TNFe::~TNFe() = default;

// The copy constructor, operator= and the reader's last step all pass through here, so a group
// added to TNFe needs its own line below or its data is silently lost on copying and on reading.
void TNFe::Assign(const TNFe& source) {
  if (this == &source) return;
  infNFe.Assign(source.infNFe);
  Ide = source.Ide;
  Emit = source.Emit;
  Avulsa = source.Avulsa;
  Dest = source.Dest;
  Retirada = source.Retirada;
  Entrega = source.Entrega;
  autXML = source.autXML;
  Det = source.Det;
  Total = source.Total;
  Transp = source.Transp;
  Cobr = source.Cobr;
  pag = source.pag;
  infIntermed = source.infIntermed;
  InfAdic = source.InfAdic;
  exporta = source.exporta;
  compra = source.compra;
  cana = source.cana;
  infNFeSupl = source.infNFeSupl;
  signature.Assign(source.signature);
  procNFe = source.procNFe;
  infRespTec = source.infRespTec;
  // Textos is a shared pointer to const data, so both documents then refer to the same texts.
  Leitura = source.Leitura;
  infNFeAssinado = source.infNFeAssinado;
}

std::string FusoDaEmissao(const TNFe& n, const frame::TTimeZoneConf* conf) {
  if (!n.Leitura.FusoEmi.empty()) return n.Leitura.FusoEmi;
  return frame::FusoHorarioDaUF(frame::CodigoUFToUF(n.Ide.cUF), n.Ide.dEmi, conf);
}

TDateTime RecebimentoNoFusoDaEmissao(const TNFe& n, const frame::TTimeZoneConf* conf) {
  const std::string& recebido = n.Leitura.FusoRecbto;
  // Without a known receipt offset there is nothing to convert from, so the time is returned as
  // stored.
  if (recebido.empty()) return n.procNFe.dhRecbto;
  return frame::MudarFuso(n.procNFe.dhRecbto, recebido, FusoDaEmissao(n, conf));
}

}  // namespace edoc::nfe
