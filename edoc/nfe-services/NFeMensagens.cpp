#include "edoc/nfe-services/NFeMensagens.h"

#include <exception>

#include "edoc/frame/dfAuxiliar.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;
using frame::TLeitor;

namespace {

constexpr const char* kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

TdfTipoAmbiente LerAmbiente(TLeitor& l) {
  bool ok = false;
  return frame::StrToTipoAmbiente(ok, l.rCampo(TdfTipoCampo::tcStr, "tpAmb").AsString());
}
std::string Texto(TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcStr, tag).AsString(); }
int Inteiro(TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcInt, tag).AsInteger(); }
TDateTime DataHora(TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcDatHor, tag).AsDateTime(); }

void AbrirRaiz(frame::TGerador& g, const std::string& nome, const std::string& atributoNS, const std::string& versao) {
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.wGrupo(nome + " " + atributoNS + " versao=\"" + versao + "\"");
}

}  // namespace

std::string AtributoNameSpaceNFe() { return std::string("xmlns=\"") + kNameSpaceNFe + "\""; }

TConsStatServ::TConsStatServ(std::string versao, std::string atributoNS, std::string tagGrupoMsg, bool gerarcUF)
    : versao_(std::move(versao)),
      atributoNS_(std::move(atributoNS)),
      tagGrupoMsg_(std::move(tagGrupoMsg)),
      gerarcUF_(gerarcUF) {}

bool TConsStatServ::GerarXML() {
  const std::string raiz = "consStatServ" + tagGrupoMsg_;
  AbrirRaiz(gerador_, raiz, atributoNS_, versao_);
  gerador_.wCampo(TdfTipoCampo::tcStr, "FP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  if (gerarcUF_) gerador_.wCampo(TdfTipoCampo::tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  gerador_.wCampo(TdfTipoCampo::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  gerador_.wGrupo("/" + raiz);
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsStatServ::ObterNomeArquivo() const {
  return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()) + "-ped-sta.xml";
}

bool TRetConsStatServ::LerXml() {
  try {
    if (leitor_.rExtrai(1, "retConsStatServ" + tagGrupoMsg_).empty()) return false;
    versao = leitor_.rAtributo("versao").AsString();
    tpAmb = LerAmbiente(leitor_);
    verAplic = Texto(leitor_, "verAplic");
    cStat = Inteiro(leitor_, "cStat");
    xMotivo = Texto(leitor_, "xMotivo");
    cUF = Inteiro(leitor_, "cUF");
    dhRecbto = DataHora(leitor_, "dhRecbto");
    tMed = Inteiro(leitor_, "tMed");
    dhRetorno = DataHora(leitor_, "dhRetorno");
    xObs = Texto(leitor_, "xObs");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TretEnvNFe::LerXml() {
  try {
    if (leitor_.rExtrai(1, "retEnviNFe").empty()) return false;
    versao = leitor_.rAtributo("versao").AsString();
    tpAmb = LerAmbiente(leitor_);
    verAplic = Texto(leitor_, "verAplic");
    cStat = Inteiro(leitor_, "cStat");
    xMotivo = Texto(leitor_, "xMotivo");
    cUF = Inteiro(leitor_, "cUF");
    if (!leitor_.rExtrai(2, "infRec").empty()) {
      infRec.nRec = Texto(leitor_, "nRec");
      infRec.dhRecbto = DataHora(leitor_, "dhRecbto");
      infRec.tMed = Inteiro(leitor_, "tMed");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TConsReciDFe::TConsReciDFe(std::string versao, std::string atributoNS, std::string tagGrupoMsg)
    : versao_(std::move(versao)), atributoNS_(std::move(atributoNS)), tagGrupoMsg_(std::move(tagGrupoMsg)) {}

bool TConsReciDFe::GerarXML() {
  const std::string raiz = "consReci" + tagGrupoMsg_;
  AbrirRaiz(gerador_, raiz, atributoNS_, versao_);
  gerador_.wCampo(TdfTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  gerador_.wCampo(TdfTipoCampo::tcEsp, "BP04", "nRec", 1, 15, 1, nRec, "Numero do recibo");
  gerador_.wGrupo("/" + raiz);
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return frame::ApenasDigitos(nRec) + "-ped-rec.xml"; }

bool TRetConsReciDFe::LerXML() {
  try {
    if (leitor_.rExtrai(1, "retConsReci" + tagGrupoMsg_).empty()) return false;
    versao = leitor_.rAtributo("versao").AsString();
    tpAmb = LerAmbiente(leitor_);
    verAplic = Texto(leitor_, "verAplic");
    nRec = Texto(leitor_, "nRec");
    cStat = Inteiro(leitor_, "cStat");
    xMotivo = Texto(leitor_, "xMotivo");
    cUF = Inteiro(leitor_, "cUF");
    cMsg = Inteiro(leitor_, "cMsg");
    xMsg = Texto(leitor_, "xMsg");
    ProtDFe.Clear();
    if (cStat != 104) return true;
    const std::string tagProt = "prot" + tagGrupoMsg_;
    for (int n = 1;; ++n) {
      const std::string prot = leitor_.rExtrai(1, tagProt, "", n);
      if (prot.empty()) break;
      TProtDFeCollectionItem& item = ProtDFe.New();
      item.XMLprotDFe = prot;
      if (leitor_.rExtrai(2, "infProt").empty()) continue;
      item.Id = leitor_.rAtributo("Id").AsString();
      item.tpAmb = LerAmbiente(leitor_);
      item.verAplic = Texto(leitor_, "verAplic");
      item.chDFe = Texto(leitor_, ("ch" + tagGrupoMsg_).c_str());
      item.dhRecbto = DataHora(leitor_, "dhRecbto");
      item.nProt = Texto(leitor_, "nProt");
      item.digVal = Texto(leitor_, "digVal");
      item.cStat = Inteiro(leitor_, "cStat");
      item.xMotivo = Texto(leitor_, "xMotivo");
      item.cMSg = Inteiro(leitor_, "cMsg");
      item.xMsg = Texto(leitor_, "xMsg");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TConsSitNFe::GerarXML() {
  AbrirRaiz(gerador_, "consSitNFe", AtributoNameSpaceNFe(), Versao);
  gerador_.wCampo(TdfTipoCampo::tcStr, "EP03", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb),
                  "Identificação do Ambiente");
  gerador_.wCampo(TdfTipoCampo::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  gerador_.wCampo(TdfTipoCampo::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  gerador_.wGrupo("/consSitNFe");
  return gerador_.ListaDeAlertas.empty();
}

std::string TConsSitNFe::ObterNomeArquivo() const { return frame::ApenasDigitos(chNFe) + "-ped-sit.xml"; }

bool TRetConsSitNFe::LerXml() {
  try {
    if (leitor_.rExtrai(1, "retConsSitNFe").empty()) return false;
    versao = leitor_.rAtributo("versao").AsString();
    tpAmb = LerAmbiente(leitor_);
    verAplic = Texto(leitor_, "verAplic");
    nRec = Texto(leitor_, "nRec");
    cStat = Inteiro(leitor_, "cStat");
    xMotivo = Texto(leitor_, "xMotivo");
    cUF = Inteiro(leitor_, "cUF");
    dhRecbto = DataHora(leitor_, "dhRecbto");
    chNfe = Texto(leitor_, "chNFe");

    switch (cStat) {
      case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303: {
        const std::string prot = leitor_.rExtrai(1, "protNFe");
        if (prot.empty()) break;
        XMLprotNFe = prot;
        if (leitor_.rExtrai(2, "infProt").empty()) break;
        protNFe.tpAmb = LerAmbiente(leitor_);
        protNFe.verAplic = Texto(leitor_, "verAplic");
        protNFe.chNFe = Texto(leitor_, "chNFe");
        protNFe.dhRecbto = DataHora(leitor_, "dhRecbto");
        protNFe.nProt = Texto(leitor_, "nProt");
        protNFe.digVal = Texto(leitor_, "digVal");
        protNFe.cStat = Inteiro(leitor_, "cStat");
        protNFe.xMotivo = Texto(leitor_, "xMotivo");
        protNFe.cMsg = Inteiro(leitor_, "cMsg");
        protNFe.xMsg = Texto(leitor_, "xMsg");
        break;
      }
      default: break;
    }

    retCancNFe.cStat = 0;
    if ((cStat == 101 || cStat == 151 || cStat == 155) && !leitor_.rExtrai(1, "infCanc").empty()) {
      retCancNFe.tpAmb = LerAmbiente(leitor_);
      retCancNFe.verAplic = Texto(leitor_, "verAplic");
      retCancNFe.cStat = Inteiro(leitor_, "cStat");
      retCancNFe.xMotivo = Texto(leitor_, "xMotivo");
      retCancNFe.cUF = Inteiro(leitor_, "cUF");
      retCancNFe.chNFE = Texto(leitor_, "chNFe");
      retCancNFe.dhRecbto = DataHora(leitor_, "dhRecbto");
      retCancNFe.nProt = Texto(leitor_, "nProt");
    }

    procEventoNFe = TRetEventoNFeCollection();
    for (int n = 1;; ++n) {
      const std::string ev = leitor_.rExtrai(1, "procEventoNFe", "", n);
      if (ev.empty()) break;
      TRetEventoNFeCollectionItem* item = procEventoNFe.New();
      item->XML = ev;
      item->RetEventoNFe.Leitor.Arquivo = ev;
      item->RetEventoNFe.LerXml();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace edoc::nfe_services
