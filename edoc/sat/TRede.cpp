// The SAT's network settings and their "config" XML.
#include "edoc/sat/TRede.h"

#include "edoc/frame/TLeitor.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/sat/CFeEscrita.h"
#include "edoc/sat/CFeLeitura.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TextLines.h"

namespace edoc::sat {

namespace rtl = platform::rtl;
using frame::TdfTipoCampo;

namespace {

// Turns network settings into a config document and back. GetXMLString hands the settings to a
// TRedeW, whose GerarXml writes the elements that the interface, the LAN type and the proxy call
// for; SetXMLString hands a text to a TRedeR, whose LerXml clears the settings first and then
// reads the elements whatever those choices are. LoadFromFile and SaveToFile are built on these
// two methods. The code tables serve both directions, so a code that was written is recognised
// when it is read.
constexpr auto kTipoInterface = frame::MakeTabelaEnum<TTipoInterface>({
    {"ETHE", TTipoInterface::infETHE},
    {"WIFI", TTipoInterface::infWIFI},
});
// An absent element reads as empty text, which this table lists, so a document without seg gives
// segNONE.
constexpr auto kSegSemFio = frame::MakeTabelaEnum<TSegSemFio>({
    {"", TSegSemFio::segNONE},
    {"WEP", TSegSemFio::segWEP},
    {"WPA", TSegSemFio::segWPA},
    {"WPA2", TSegSemFio::segWPA2},
    {"WPAPERSONAL", TSegSemFio::segWPA_PERSONAL},
    {"WPAENTERPRISE", TSegSemFio::segWPA_ENTERPRISE},
});
constexpr auto kTipoLan = frame::MakeTabelaEnum<TTipoLan>({
    {"DHCP", TTipoLan::lanDHCP},
    {"PPPoE", TTipoLan::lanPPPoE},
    {"IPFIX", TTipoLan::lanIPFIX},
});

}  // namespace

std::string TipoInterfaceToStr(TTipoInterface t) { return kTipoInterface.ToStr(t); }
TTipoInterface StrToTipoInterface(bool& ok, std::string_view s) { return kTipoInterface.StrTo(ok, s); }
std::string SegSemFioToStr(TSegSemFio t) { return kSegSemFio.ToStr(t); }
TSegSemFio StrToSegSemFio(bool& ok, std::string_view s) { return kSegSemFio.StrTo(ok, s); }
std::string TipoLanToStr(TTipoLan t) { return kTipoLan.ToStr(t); }
TTipoLan StrToTipoLan(bool& ok, std::string_view s) { return kTipoLan.StrTo(ok, s); }

std::string TRede::GetXMLString() const {
  TRedeW w(*this);
  // Set before GerarXml, which looks at IdentarXML as soon as it starts the text. Its result is
  // dropped here, so values that raise alerts still end up in the returned XML.
  w.Opcoes().IdentarXML = true;
  w.Opcoes().TamanhoIdentacao = 3;
  w.GerarXml();
  return w.Gerador().ArquivoFormatoXML;
}

void TRede::SetXMLString(const std::string& AValue) {
  TRedeR r(*this);
  // The whole text is tested, not its declaration. "São" in Windows-1252 is 53 E3 6F; E3 opens a
  // three-byte UTF-8 sequence that 6F cannot continue, so the text is converted.
  r.Leitor().Arquivo = rtl::IsValidUtf8(AValue) ? AValue : rtl::Win1252ToUtf8(AValue);
  r.LerXml();
}

bool TRede::LoadFromFile(const std::string& AFileName) {
  std::string bytes;
  if (!rtl::LoadFileBytes(AFileName, bytes)) throw rtl::EInOutError("Não foi possível ler o arquivo " + AFileName);
  // Reached only with the bytes in hand, because SetXMLString clears the settings. A readable file
  // without a config element still leaves them cleared and gives true.
  SetXMLString(bytes);
  return true;
}

bool TRede::SaveToFile(const std::string& AFileName, bool /*ApenasTagsAplicacao*/) const {
  std::string texto;
  for (const std::string& linha : rtl::SplitLines(GetXMLString())) texto += linha + "\r\n";
  rtl::SaveFileAtomic(AFileName, texto, true);
  return true;
}

bool TRedeW::GerarXml() {
  frame::TGerador& g = gerador_;
  g.ArquivoFormatoXML = std::string(escrita::kDeclaracaoXML);
  if (g.Opcoes.IdentarXML) g.ArquivoFormatoXML += "\r\n";
  // Alerts of an earlier run go too, since the result is judged by this list alone.
  g.ListaDeAlertas.clear();
  const TRede& r = rede_;
  g.wGrupo("config");
  g.wCampo(TdfTipoCampo::tcStr, "C01", "tipoInter", 1, 4, 1, TipoInterfaceToStr(r.tipoInter), "Tipo de interface");
  // Wireless values held by a wired setting are left out, so writing and reading back does not
  // keep them.
  if (r.tipoInter == TTipoInterface::infWIFI) {
    g.wCampo(TdfTipoCampo::tcStr, "C02", "SSID", 1, 32, 0, r.SSID, "Nome da rede");
    g.wCampo(TdfTipoCampo::tcStr, "C03", "seg", 1, 25, 0, SegSemFioToStr(r.seg), "Segurança");
    g.wCampo(TdfTipoCampo::tcStr, "C04", "codigo", 1, 64, 0, r.codigo, "Senha da rede");
  }
  g.wCampo(TdfTipoCampo::tcStr, "C05", "tipoLan", 1, 8, 1, TipoLanToStr(r.tipoLan), "Tipo de rede");
  if (r.tipoLan == TTipoLan::lanPPPoE) {
    g.wCampo(TdfTipoCampo::tcStr, "C11", "usuario", 1, 64, 0, r.usuario, "Usuário PPPoE");
    g.wCampo(TdfTipoCampo::tcStr, "C12", "senha", 1, 64, 0, r.senha, "Senha PPPoE");
  } else if (r.tipoLan == TTipoLan::lanIPFIX) {
    g.wCampo(TdfTipoCampo::tcStr, "C06", "lanIP", 1, 15, 0, r.lanIP, "Endereço IP");
    g.wCampo(TdfTipoCampo::tcStr, "C07", "lanMask", 1, 15, 0, r.lanMask, "Máscara");
    g.wCampo(TdfTipoCampo::tcStr, "C08", "lanGW", 1, 15, 0, r.lanGW, "Gateway");
    g.wCampo(TdfTipoCampo::tcStr, "C09", "lanDNS1", 1, 15, 0, r.lanDNS1, "DNS preferencial");
    g.wCampo(TdfTipoCampo::tcStr, "C10", "lanDNS2", 1, 15, 0, r.lanDNS2, "DNS alternativo");
  }
  g.wCampo(TdfTipoCampo::tcInt, "C13", "proxy", 1, 1, 1, r.proxy, "Proxy");
  // 1 and 2 both write the proxy's elements; with 0 the proxy element stands alone.
  if (r.proxy > 0) {
    g.wCampo(TdfTipoCampo::tcStr, "C14", "proxy_ip", 1, 15, 0, r.proxy_ip, "Endereço do proxy");
    g.wCampo(TdfTipoCampo::tcInt, "C15", "proxy_porta", 1, 5, 0, r.proxy_porta, "Porta do proxy");
    g.wCampo(TdfTipoCampo::tcStr, "C16", "proxy_user", 1, 64, 0, r.proxy_user, "Usuário do proxy");
    g.wCampo(TdfTipoCampo::tcStr, "C17", "proxy_senha", 1, 64, 0, r.proxy_senha, "Senha do proxy");
  }
  g.wGrupo("/config");
  return g.ListaDeAlertas.empty();
}

TRedeR::TRedeR(TRede& AOwner) : leitor_(std::make_unique<frame::TLeitor>()), rede_(AOwner) {}
TRedeR::~TRedeR() = default;

bool TRedeR::LerXml() {
  TRede& r = rede_;
  r.Clear();
  frame::TLeitor& l = *leitor_;
  if (l.rExtrai(1, "config").empty()) return true;
  using leitura::Inteiro;
  using leitura::Texto;
  bool ok = false;
  // ok is filled but not consulted: an unlisted code is no error here and gives the first value.
  r.tipoInter = StrToTipoInterface(ok, Texto(l, "tipoInter"));
  r.SSID = Texto(l, "SSID");
  r.seg = StrToSegSemFio(ok, Texto(l, "seg"));
  r.codigo = Texto(l, "codigo");
  r.tipoLan = StrToTipoLan(ok, Texto(l, "tipoLan"));
  r.lanIP = Texto(l, "lanIP");
  r.lanMask = Texto(l, "lanMask");
  r.lanGW = Texto(l, "lanGW");
  r.lanDNS1 = Texto(l, "lanDNS1");
  r.lanDNS2 = Texto(l, "lanDNS2");
  r.usuario = Texto(l, "usuario");
  r.senha = Texto(l, "senha");
  r.proxy = Inteiro(l, "proxy");
  r.proxy_ip = Texto(l, "proxy_ip");
  r.proxy_porta = Inteiro(l, "proxy_porta");
  r.proxy_user = Texto(l, "proxy_user");
  r.proxy_senha = Texto(l, "proxy_senha");
  return true;
}

}  // namespace edoc::sat
