// The voiding of a range of NF-e or NFC-e numbers: the request inutNFe with its signed infInut,
// its writer and reader, and the reader of the authority's answer retInutNFe (also inside a
// processed voiding). Texts are UTF-8.
#pragma once

#include <string>

#include "edoc/frame/TGerador.h"
#include "edoc/frame/TLeitor.h"
#include "edoc/frame/TSignature.h"
#include "edoc/frame/dfConversao.h"
#include "platform/rtl/SysUtils.h"

namespace edoc::nfe_services {

class TRetInutNFe {
 public:
  TRetInutNFe() = default;
  TRetInutNFe(const TRetInutNFe&) = delete;
  TRetInutNFe& operator=(const TRetInutNFe&) = delete;

  frame::TLeitor Leitor;  // the caller puts the text into Leitor.Arquivo
  std::string versao, Id;
  frame::TdfTipoAmbiente tpAmb = frame::TdfTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo, xJust;
  int cUF = 0, ano = 0;
  std::string CNPJ, CPF;  // the issuer's: one of them
  int Modelo = 0, Serie = 0, nNFIni = 0, nNFFin = 0;
  platform::rtl::TDateTime dhRecbto = 0;  // local time, the zone dropped
  std::string nProt;

  // Reads an answer, a request or a processed voiding. Never raises; false when neither
  // retInutNFe nor infInut is found or reading fails.
  bool LerXml();
};

class TinutNFe {
 public:
  TinutNFe();
  TinutNFe(const TinutNFe&) = delete;
  TinutNFe& operator=(const TinutNFe&) = delete;

  frame::TGerador Gerador;
  frame::TLeitor Leitor;
  frame::TdfTipoAmbiente tpAmb = frame::TdfTipoAmbiente::taProducao;
  int cUF = 0;
  int ano = 0;  // four digits or two; GerarXML reduces a year above 2000 by 2000
  std::string CNPJ;  // formatted or digits
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0, nNFFin = 0;
  std::string xJust;
  std::string ID;  // Id of infInut, built by GerarXML or read back
  std::string Versao;
  TRetInutNFe RetInutNFe;        // filled by LerXMLFromString
  frame::TSignature signature;   // written after infInut when its URI is not empty
  std::string XML;               // the text last read by LerXMLFromString

  // Writes the request into Gerador.ArquivoFormatoXML; true when no alert was raised (the XML is
  // complete either way).
  bool GerarXML();
  // The digits of ID + "-ped-inu.xml".
  std::string ObterNomeArquivo() const;
  // Reads a saved request or processed voiding; false when it holds no answer or request.
  bool LerXMLFromString(const std::string& AXML);
  // The same from a file; a missing or unreadable file raises EROReVIzException.
  bool LerXML(const std::string& CaminhoArquivo);
};

}  // namespace edoc::nfe_services
