#include "edoc/nfe-services/TinutNFe.h"

#include "edoc/frame/dfAuxiliar.h"
#include "edoc/nfe-services/TEventoNFe.h"

namespace edoc::nfe_services {

using edoc::frame::TdfTipoCampo;

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Each line break (CR LF, LF or CR) becomes ";".
std::string QuebrasComPontoEVirgula(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      r += ';';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      r += ';';
    } else {
      r += s[i];
    }
  }
  return r;
}

std::string Texto(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcStr, tag).AsString(); }
int Inteiro(frame::TLeitor& l, const char* tag) { return l.rCampo(TdfTipoCampo::tcInt, tag).AsInteger(); }

}  // namespace

bool TRetInutNFe::LerXml() {
  frame::TLeitor& l = Leitor;
  try {
    if (!l.rExtrai(1, "inutNFe").empty()) Id = l.rAtributo("Id").AsString();
    if (l.rExtrai(1, "retInutNFe").empty() && l.rExtrai(1, "infInut").empty()) return false;
    bool ok = true;
    versao = l.rAtributo("versao").AsString();
    tpAmb = frame::StrToTipoAmbiente(ok, Texto(l, "tpAmb"));
    verAplic = Texto(l, "verAplic");
    cStat = Inteiro(l, "cStat");
    xMotivo = Texto(l, "xMotivo");
    cUF = Inteiro(l, "cUF");
    ano = Inteiro(l, "ano");
    CNPJ = Texto(l, "CNPJ");
    Modelo = Inteiro(l, "mod");
    Serie = Inteiro(l, "serie");
    nNFIni = Inteiro(l, "nNFIni");
    nNFFin = Inteiro(l, "nNFFin");
    dhRecbto = l.rCampo(TdfTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
    nProt = Texto(l, "nProt");
    if (!l.rExtrai(1, "infInut").empty()) xJust = Texto(l, "xJust");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TinutNFe::TinutNFe() { Gerador.IgnorarTagNivel = "|?xml version|inutNFe xmlns|infInut Id|"; }

bool TinutNFe::GerarXML() {
  frame::TGerador& g = Gerador;
  const std::string cnpj = frame::ApenasDigitos(CNPJ);
  ID = "ID" + frame::NumeroComZeros(cUF, 2) + frame::NumeroComZeros(ano, 4).substr(2, 2) + cnpj +
       frame::NumeroComZeros(modelo, 2) + frame::NumeroComZeros(serie, 3) + frame::NumeroComZeros(nNFIni, 9) +
       frame::NumeroComZeros(nNFFin, 9);

  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  g.wGrupo(std::string("inutNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  g.wGrupo("infInut Id=\"" + ID + "\"");
  if (ID.size() < 43) g.wAlerta("DP04", "ID", "", "ID de inutilização inválido");

  g.wCampo(TdfTipoCampo::tcStr, "DP05", "tpAmb", 1, 1, 1, frame::TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  g.wCampo(TdfTipoCampo::tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  g.wCampo(TdfTipoCampo::tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!frame::ValidarCodigoUF(cUF))
    g.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
  if (ano > 2000) ano -= 2000;
  g.wCampo(TdfTipoCampo::tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  g.wCampo(TdfTipoCampo::tcStr, "DP09", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
  if (!frame::ValidarCNPJ(cnpj)) g.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  g.wCampo(TdfTipoCampo::tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  g.wCampo(TdfTipoCampo::tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  g.wCampo(TdfTipoCampo::tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  g.wCampo(TdfTipoCampo::tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  if (nNFFin < nNFIni)
    g.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  g.wCampo(TdfTipoCampo::tcStr, "CP14", "xJust", 15, 255, 1, QuebrasComPontoEVirgula(xJust), "Justificativa");
  g.wGrupo("/infInut");

  if (!signature.URI.empty()) {
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  g.wGrupo("/inutNFe");
  return g.ListaDeAlertas.empty();
}

std::string TinutNFe::ObterNomeArquivo() const { return frame::ApenasDigitos(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
  frame::TLeitor& l = Leitor;
  l.Arquivo = AXML;
  bool ok = true;
  try {
    if (!l.rExtrai(1, "infInut").empty()) {
      XML = AXML;
      ID = l.rAtributo("Id").AsString();
      Versao = l.rAtributo("versao").AsString();
      tpAmb = frame::StrToTipoAmbiente(ok, Texto(l, "tpAmb"));
      cUF = Inteiro(l, "cUF");
      ano = Inteiro(l, "ano");
      CNPJ = Texto(l, "CNPJ");
      modelo = Inteiro(l, "mod");
      serie = Inteiro(l, "serie");
      nNFIni = Inteiro(l, "nNFIni");
      nNFFin = Inteiro(l, "nNFFin");
      xJust = Texto(l, "xJust");
    }
    if (!l.rExtrai(1, "Signature").empty()) {
      signature.URI = l.rAtributo("URI", "Reference").AsString();
      signature.DigestValue = Texto(l, "DigestValue");
      signature.SignatureValue = Texto(l, "SignatureValue");
      signature.X509Certificate = Texto(l, "X509Certificate");
    }
  } catch (const std::exception&) {
    return false;
  }

  TRetInutNFe ret;
  ret.Leitor.Arquivo = AXML;
  const bool result = ret.LerXml();
  if (ID.empty()) {
    ID = ret.Id;
    tpAmb = ret.tpAmb;
  }
  TRetInutNFe& r = RetInutNFe;
  r.Id = ret.Id;
  r.tpAmb = ret.tpAmb;
  r.verAplic = ret.verAplic;
  r.cStat = ret.cStat;
  r.xMotivo = ret.xMotivo;
  r.cUF = ret.cUF;
  r.xJust = ret.xJust;
  r.ano = ret.ano;
  r.CNPJ = ret.CNPJ;
  r.Modelo = ret.Modelo;
  r.Serie = ret.Serie;
  r.nNFIni = ret.nNFIni;
  r.nNFFin = ret.nNFFin;
  r.dhRecbto = ret.dhRecbto;
  r.nProt = ret.nProt;
  return result;
}

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
  frame::TLeitor arquivo;
  arquivo.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

}  // namespace edoc::nfe_services
