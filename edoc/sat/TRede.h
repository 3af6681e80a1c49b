// The network settings of a SAT device (its own interface: wired or wireless, DHCP, PPPoE or a fixed
// address, proxy), written as the "config" XML the device's network command receives and read back
// from such a document or a file the operator saved. Texts are UTF-8. The pass phrase, the PPPoE
// and proxy passwords and the proxy user are secrets: files are written owner-only and log lines
// mask them (TVUDaSAT).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "edoc/frame/TGerador.h"

namespace edoc::frame {
class TLeitor;
}

namespace edoc::sat {

enum class TTipoInterface { infETHE, infWIFI };
enum class TSegSemFio { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum class TTipoLan { lanDHCP, lanPPPoE, lanIPFIX };

// Codes of the layout; reading ignores letter case and gives the first value (ok false) for an
// unlisted code.
std::string TipoInterfaceToStr(TTipoInterface t);
TTipoInterface StrToTipoInterface(bool& ok, std::string_view s);
std::string SegSemFioToStr(TSegSemFio t);  // segNONE has the empty code
TSegSemFio StrToSegSemFio(bool& ok, std::string_view s);
std::string TipoLanToStr(TTipoLan t);
TTipoLan StrToTipoLan(bool& ok, std::string_view s);

class TRede {
 public:
  // Wired, no security, DHCP, no proxy, every text empty.
  void Clear() { *this = TRede(); }

  // The "config" XML, indented (3 blanks), with its UTF-8 declaration.
  std::string GetXMLString() const;
  // Reads a "config" XML into the settings (cleared first; missing elements give empty texts, 0
  // and the first value of each code).
  void SetXMLString(const std::string& AValue);
  std::string AsXMLString() const { return GetXMLString(); }
  void SetAsXMLString(const std::string& AValue) { SetXMLString(AValue); }

  // Reads the file (UTF-8, or Windows-1252 when it is not valid UTF-8) into the settings. A file
  // that cannot be read raises platform::rtl::EInOutError and leaves the settings as they were.
  bool LoadFromFile(const std::string& AFileName);
  // Writes GetXMLString to the file, CR LF line ends, readable by its owner only (it holds the
  // secrets); the old file is replaced whole or kept (platform::rtl::EInOutError). The second
  // argument has no effect.
  bool SaveToFile(const std::string& AFileName, bool ApenasTagsAplicacao = false) const;

  TTipoInterface tipoInter = TTipoInterface::infETHE;
  std::string SSID;
  TSegSemFio seg = TSegSemFio::segNONE;
  std::string codigo;
  TTipoLan tipoLan = TTipoLan::lanDHCP;
  std::string lanIP;
  std::string lanMask;
  std::string lanGW;
  std::string lanDNS1;
  std::string lanDNS2;
  std::string usuario;
  std::string senha;
  int proxy = 0;  // 0 none, 1 with configuration, 2 transparent
  std::string proxy_ip;
  int proxy_porta = 0;
  std::string proxy_user;
  std::string proxy_senha;

  friend bool operator==(const TRede&, const TRede&) = default;
};

// Writes a TRede (not owned) as the "config" document.
class TRedeW {
 public:
  explicit TRedeW(const TRede& AOwner) : rede_(AOwner) {}
  TRedeW(const TRedeW&) = delete;
  TRedeW& operator=(const TRedeW&) = delete;

  frame::TGerador& Gerador() { return gerador_; }
  const TRede& Rede() const { return rede_; }
  frame::TGeradorOpcoes& Opcoes() { return gerador_.Opcoes; }

  // Writes the document into Gerador().ArquivoFormatoXML (emptied first). True when no alert.
  bool GerarXml();

 private:
  frame::TGerador gerador_;
  const TRede& rede_;
};

// Reads a "config" document into a TRede (not owned).
class TRedeR {
 public:
  explicit TRedeR(TRede& AOwner);
  ~TRedeR();
  TRedeR(const TRedeR&) = delete;
  TRedeR& operator=(const TRedeR&) = delete;

  frame::TLeitor& Leitor() { return *leitor_; }
  TRede& Rede() { return rede_; }

  // Clears the settings and reads Leitor().Arquivo; every element is read whatever the kinds.
  bool LerXml();

 private:
  std::unique_ptr<frame::TLeitor> leitor_;
  TRede& rede_;
};

}  // namespace edoc::sat
