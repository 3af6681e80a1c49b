#include "edoc/nfe-services/TRetEventoNFe.h"

#include <charconv>

#include "edoc/nfe/dfConversaoNFe.h"
#include "platform/rtl/Exception.h"

namespace edoc::nfe_services {

using edoc::frame::TdfTipoCampo;

namespace {

std::string Texto(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcStr, tag).AsString(); }
int Inteiro(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcInt, tag).AsInteger(); }
TDateTime DataHora(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcDatHor, tag).AsDateTime(); }
Currency Valor(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcDe2, tag).AsCurrency(); }

TdfTipoAmbiente Ambiente(frame::TLeitor& l) {
  bool ok = true;
  return frame::StrToTipoAmbiente(ok, Texto(l, "tpAmb"));
}

// The number's shortest decimal text ("1.00" gives "1").
std::string VersaoCurta(frame::TLeitor& l, const char* tag) {
  const double v = l.rCampo(TdfTipoCampo::tcDe2, tag).AsCurrency().ToDouble();
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void LerEvento(frame::TLeitor& l, TInfEvento& ev, frame::TSignature& assinatura) {
  bool ok = true;
  l.rExtrai(2, "infEvento");
  ev.id = l.rAtributo("Id").AsString();
  ev.SetcOrgao(Inteiro(l, "cOrgao"));
  ev.tpAmb = Ambiente(l);
  ev.CNPJ = l.rCampoCNPJCPF();
  ev.chNFe = Texto(l, "chNFe");
  ev.dhEvento = DataHora(l, "dhEvento");
  ev.tpEvento = edoc::nfe::StrToTpEventoNFe(ok, Texto(l, "tpEvento"));
  ev.nSeqEvento = Inteiro(l, "nSeqEvento");
  ev.versaoEvento = VersaoCurta(l, "verEvento");

  if (!l.rExtrai(3, "detEvento").empty()) {
    TDetEvento& d = ev.detEvento;
    d.descEvento = Texto(l, "descEvento");
    d.xCorrecao = Texto(l, "xCorrecao");
    d.SetxCondUso(Texto(l, "xCondUso"));
    d.nProt = Texto(l, "nProt");
    d.xJust = Texto(l, "xJust");
    d.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
    d.tpAutor = frame::StrToTipoAutor(ok, Texto(l, "tpAutor"));
    d.verAplic = Texto(l, "verAplic");
    d.dhEmi = DataHora(l, "dhEmi");
    d.tpNF = frame::StrToTipoNFe(ok, Texto(l, "tpNF"));
    d.IE = Texto(l, "IE");
    d.dhEntrega = DataHora(l, "dhEntrega");
    d.nDoc = Texto(l, "nDoc");
    d.xNome = Texto(l, "xNome");
    d.latGPS = l.rCampo(TdfTipoCampo::tcDe6, "latGPS").AsFloat();
    d.longGPS = l.rCampo(TdfTipoCampo::tcDe6, "longGPS").AsFloat();
    d.hashComprovante = Texto(l, "hashComprovante");
    d.dhHashComprovante = DataHora(l, "dhHashComprovante");
    d.nProtEvento = Texto(l, "nProtEvento");
    d.tpAutorizacao = edoc::nfe::StrToAutorizacao(ok, Texto(l, "tpAutorizacao"));

    if (!l.rExtrai(4, "dest").empty()) {
      d.dest.UF = Texto(l, "UF");
      d.dest.CNPJCPF = l.rCampoCNPJCPF();
      d.dest.idEstrangeiro = Texto(l, "idEstrangeiro");
      d.dest.IE = Texto(l, "IE");
      d.vNF = Valor(l, "vNF");
      d.vICMS = Valor(l, "vICMS");
      d.vST = Valor(l, "vST");
    }
    for (int i = 1; !l.rExtrai(4, "autXML", "", i).empty(); ++i) d.autXML.New()->CNPJCPF = l.rCampoCNPJCPF();
  }

  if (!l.rExtrai(2, "Signature").empty()) {
    assinatura.URI = l.rAtributo("URI", "Reference").AsString();
    assinatura.DigestValue = Texto(l, "DigestValue");
    assinatura.SignatureValue = Texto(l, "SignatureValue");
    assinatura.X509Certificate = Texto(l, "X509Certificate");
  }
}

void LerResposta(frame::TLeitor& l, TRetInfEvento& r) {
  bool ok = true;
  r.Id = l.rAtributo("Id").AsString();
  r.tpAmb = Ambiente(l);
  r.verAplic = Texto(l, "verAplic");
  r.cOrgao = Inteiro(l, "cOrgao");
  r.cStat = Inteiro(l, "cStat");
  r.xMotivo = Texto(l, "xMotivo");
  r.chNFe = Texto(l, "chNFe");
  r.tpEvento = edoc::nfe::StrToTpEventoNFe(ok, Texto(l, "tpEvento"));
  r.xEvento = Texto(l, "xEvento");
  r.nSeqEvento = Inteiro(l, "nSeqEvento");
  r.CNPJDest = Texto(l, "CNPJDest");
  if (r.CNPJDest.empty()) r.CNPJDest = Texto(l, "CPFDest");
  r.emailDest = Texto(l, "emailDest");
  r.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
  r.dhRegEvento = DataHora(l, "dhRegEvento");
  r.nProt = Texto(l, "nProt");
}

}  // namespace

bool TRetEventoNFe::LerXml() {
  bool result = false;
  frame::TLeitor& l = Leitor;
  try {
    if (!l.rExtrai(1, "evento").empty()) {
      LerEvento(l, InfEvento, signature);
      result = true;
    }

    if (l.rExtrai(1, "retEnvEvento").empty() && l.rExtrai(1, "retEvento").empty()) return result;
    versao = l.rAtributo("versao").AsString();
    idLote = Inteiro(l, "idLote");
    tpAmb = Ambiente(l);
    verAplic = Texto(l, "verAplic");
    cOrgao = Inteiro(l, "cOrgao");
    cStat = Inteiro(l, "cStat");
    xMotivo = Texto(l, "xMotivo");

    for (int i = 1; !l.rExtrai(2, "infEvento", "", i).empty(); ++i) {
      TRetInfEvento& r = retEvento.New()->RetInfEvento;
      r.XML = l.Grupo;
      LerResposta(l, r);
      for (int j = 1; !l.rExtrai(3, "chNFePend", "", j).empty(); ++j)
        retEvento.Items(retEvento.Count() - 1)->RetInfEvento.chNFePend.New()->ChavePend = Texto(l, "chNFePend");
    }
    result = true;
  } catch (const std::exception&) {
    result = false;
  }
  return result;
}

}  // namespace edoc::nfe_services
