// The event lot described in INI form: one section per event (EVENTO001, EVENTO002 ...), the
// EPEC recipient shared in DEST, the interested parties in autXML01, autXML02 ...
#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/LeitorIni.h"
#include "edoc/nfe-services/TEventoNFe.h"
#include "platform/rtl/MemIniFile.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TdfTpEvento;

namespace {

// The author's keys of the events that name one.
void LerAutor(const LeitorIni& l, const std::string& s, TDetEvento& d) {
  // Used by the EPEC, delivery proof, proof cancellation and interested party events. The last
  // text argument stands in for an absent key, so tpAutor falls back to code "1" and verAplic to
  // "1.0".
  d.cOrgaoAutor = l.I(s, {"cOrgaoAutor"});
  d.tpAutor = l.Cod(s, {"tpAutor"}, "1", frame::StrToTipoAutor);
  d.verAplic = l.S(s, {"verAplic"}, "1.0");
}

}  // namespace

// Replaces the lot with the events found in AIniStr. With CCe true each event becomes teCCe and
// the tpEvento key is not consulted. The result is true even when no event section is found, so a
// caller that needs at least one event must look at Evento.
bool TEventoNFe::LerFromIni(const std::string& AIniStr, bool CCe) {
  // Read in place: a text that fails half-way leaves in the lot the events read before.
  Evento.Clear();
  rtl::TMemIniFile ini;
  rtl::CarregarIniArquivoOuTexto(AIniStr, ini);
  const LeitorIni l(ini);
  TInfEventoCollection& eventos = Evento;
  // The idLote under EVENTO wins, then the one under CCE, then 0. With only idLote=7 under CCE,
  // the inner conversion gives the text "7" as the default and the outer one turns it into 7.
  idLote = rtl::StrToInt64Def(
      rtl::Trim(l.S("EVENTO", {"idLote"}, rtl::IntToStr(rtl::StrToInt64Def(rtl::Trim(l.S("CCE", {"idLote"})), 0)))),
      0);
  for (int n = 1; n <= LeitorIni::kMaximoRepeticoes; ++n) {
    const std::string s = LeitorIni::Secao("EVENTO", n);
    // "FIM" is the default for a missing chNFe, so the first section without an access key ends
    // the lot: with EVENTO001 and EVENTO003 but no EVENTO002, only the first is read.
    const std::string chave = l.S(s, {"chNFe"}, "FIM");
    if (chave == "FIM" || chave.empty()) break;
    TInfEvento& ev = eventos.New()->InfEvento;
    ev.chNFe = chave;
    ev.SetcOrgao(l.I(s, {"cOrgao"}));
    ev.CNPJ = l.S(s, {"CNPJ"});
    ev.dhEvento = l.D(s, {"dhEvento"});
    ev.tpEvento = CCe ? TdfTpEvento::teCCe : l.Cod(s, {"tpEvento"}, "", nfe::StrToTpEventoNFe);
    ev.nSeqEvento = l.I(s, {"nSeqEvento"}, 1);
    ev.versaoEvento = l.S(s, {"versaoEvento"}, "1.00");
    TDetEvento& d = ev.detEvento;
    if (ev.tpEvento == TdfTpEvento::teEPECNFe) {
      LerAutor(l, s, d);
      d.dhEmi = l.D(s, {"dhEmi"});
      d.tpNF = l.Cod(s, {"tpNF"}, "1", frame::StrToTipoNFe);
      d.IE = l.S(s, {"IE"});
      d.vNF = l.C(s, {"vNF"});
      d.vICMS = l.C(s, {"vICMS"});
      d.vST = l.C(s, {"vST"});
      d.dest.UF = l.S("DEST", {"DestUF"});
      d.dest.CNPJCPF = l.S("DEST", {"DestCNPJCPF"});
      d.dest.IE = l.S("DEST", {"DestIE"});
    } else {
      d.xCorrecao = l.S(s, {"xCorrecao"});
      d.SetxCondUso(l.S(s, {"xCondUso"}));
      d.nProt = l.S(s, {"nProt"});
      d.xJust = l.S(s, {"xJust"});
      d.cOrgaoAutor = l.I(s, {"cOrgaoAutor"});
      d.verAplic = l.S(s, {"verAplic"}, "1.0");
      d.chNFeRef = l.S(s, {"chNFeRef"});
      d.nProtEvento = l.S(s, {"nProtEvento"});
    }
    // These types read further keys on top of the general ones above; the other types, EPEC
    // included, are complete by now.
    switch (ev.tpEvento) {
      case TdfTpEvento::teComprEntregaNFe:
        LerAutor(l, s, d);
        d.dhEntrega = l.D(s, {"dhEntrega"});
        d.nDoc = l.S(s, {"nDoc"});
        d.xNome = l.S(s, {"xNome"});
        d.latGPS = l.R(s, {"latGPS"});
        d.longGPS = l.R(s, {"longGPS"});
        d.hashComprovante = l.S(s, {"hashComprovante"});
        d.dhHashComprovante = l.D(s, {"dhHashComprovante"});
        break;
      case TdfTpEvento::teCancComprEntregaNFe:
        LerAutor(l, s, d);
        d.nProtEvento = l.S(s, {"nProtEvento"});
        break;
      case TdfTpEvento::teAtorInteressadoNFe:
        LerAutor(l, s, d);
        d.tpAutorizacao = l.Cod(s, {"tpAutorizacao"}, "0", nfe::StrToAutorizacao);
        for (int j = 1; j <= 99; ++j) {
          // Punctuation is dropped before the test, so a section that is missing or holds no
          // digits ends the list.
          const std::string digitos = frame::ApenasDigitos(l.S("autXML" + frame::NumeroComZeros(j, 2), {"CNPJCPF"}));
          if (digitos.empty()) break;
          d.autXML.New()->CNPJCPF = digitos;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace edoc::nfe_services
