// The SAT's network settings as the "config" document: what each kind writes and the round trip.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "edoc/sat/TRede.h"
#include "platform/rtl/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/XmlCheck.h"

namespace {

using namespace edoc::sat;

// Checks that the network settings write only the elements their interface, LAN and proxy kinds
// call for, and that reading such a document restores those fields and nothing else. The shared
// fixture fills every group of fields but leaves tipoInter, tipoLan and proxy at their defaults,
// so each test chooses the kinds itself and a field leaking from a group not chosen shows up.
// Written documents are examined by XPath; what is read back is compared as a whole object with
// operator==.
TRede Preenchida() {
  TRede r;
  r.SSID = "LOJA";
  r.seg = TSegSemFio::segWPA2;
  r.codigo = "chave-wifi";
  r.lanIP = "10.0.0.5";
  r.lanMask = "255.255.255.0";
  r.lanGW = "10.0.0.1";
  r.lanDNS1 = "8.8.8.8";
  r.lanDNS2 = "8.8.4.4";
  r.usuario = "pppoe";
  r.senha = "senha-pppoe";
  r.proxy_ip = "10.0.0.9";
  r.proxy_porta = 8080;
  r.proxy_user = "proxy";
  r.proxy_senha = "senha-proxy";
  return r;
}

TEST(TRede, NewSettingsWriteOnlyTheRequiredElements) {
  const std::string xml = TRede().GetXMLString();
  // With its start limited to 0, rfind returns 0 only when the text begins with this declaration,
  // CRLF included.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
  // The wildcard counts all children, so an extra element fails here even when the three below are
  // right.
  EXPECT_EQ(testsupport::XPathCount(xml, "/config/*"), 3);
  EXPECT_EQ(testsupport::XPathText(xml, "/config/tipoInter"), "ETHE");
  EXPECT_EQ(testsupport::XPathText(xml, "/config/tipoLan"), "DHCP");
  EXPECT_EQ(testsupport::XPathText(xml, "/config/proxy"), "0");
}

// Which elements each interface, LAN and proxy kind writes (all fields filled).
TEST(TRede, EachKindWritesItsOwnElements) {
  // An element in presentes must occur exactly once and one in ausentes not at all. An element in
  // neither list is not checked, such as lanMask in the first row.
  struct Caso {
    TTipoInterface inter;
    TSegSemFio seg;
    TTipoLan lan;
    int proxy;
    std::vector<const char*> presentes;
    std::vector<const char*> ausentes;
  };
  // In the third row a wireless network with segNONE still writes SSID and codigo; only the seg
  // element is dropped.
  const Caso casos[] = {
      {TTipoInterface::infETHE, TSegSemFio::segWPA2, TTipoLan::lanDHCP, 0, {},
       {"SSID", "seg", "codigo", "lanIP", "usuario", "senha", "proxy_ip", "proxy_porta", "proxy_user"}},
      {TTipoInterface::infWIFI, TSegSemFio::segWPA2, TTipoLan::lanIPFIX, 0,
       {"SSID", "seg", "codigo", "lanIP", "lanMask", "lanGW", "lanDNS1", "lanDNS2"}, {"usuario", "senha", "proxy_ip"}},
      {TTipoInterface::infWIFI, TSegSemFio::segNONE, TTipoLan::lanPPPoE, 1, {"SSID", "codigo", "usuario", "senha",
       "proxy_ip", "proxy_porta", "proxy_user", "proxy_senha"}, {"seg", "lanIP", "lanDNS2"}},
      {TTipoInterface::infETHE, TSegSemFio::segNONE, TTipoLan::lanIPFIX, 2,
       {"lanIP", "proxy_ip", "proxy_porta", "proxy_senha"}, {"SSID", "codigo", "usuario"}},
  };
  for (const Caso& c : casos) {
    TRede r = Preenchida();
    r.tipoInter = c.inter;
    r.seg = c.seg;
    r.tipoLan = c.lan;
    r.proxy = c.proxy;
    const std::string xml = r.GetXMLString();
    SCOPED_TRACE(xml);
    for (const char* e : c.presentes) EXPECT_EQ(testsupport::XPathCount(xml, std::string("/config/") + e), 1) << e;
    for (const char* e : c.ausentes) EXPECT_EQ(testsupport::XPathCount(xml, std::string("/config/") + e), 0) << e;
  }
  TRede r = Preenchida();
  r.proxy = 2;
  EXPECT_EQ(testsupport::XPathText(r.GetXMLString(), "/config/proxy_porta"), "8080");
}

// Written, saved, loaded and read back: every written field comes back, the file is owner-only.
TEST(TRede, RoundTripThroughAFileKeepsWhatWasWritten) {
  testsupport::TempDir dir;
  for (TTipoInterface inter : {TTipoInterface::infETHE, TTipoInterface::infWIFI}) {
    for (TTipoLan lan : {TTipoLan::lanDHCP, TTipoLan::lanPPPoE, TTipoLan::lanIPFIX}) {
      for (int proxy : {0, 1, 2}) {
        // Two interfaces, three LAN kinds, three proxy values and three security kinds make 54
        // passes, all saving to the same path, so each save has to replace the earlier file
        // completely.
        for (TSegSemFio seg : {TSegSemFio::segNONE, TSegSemFio::segWPA_PERSONAL, TSegSemFio::segWPA_ENTERPRISE}) {
          TRede r = Preenchida();
          r.tipoInter = inter;
          r.tipoLan = lan;
          r.proxy = proxy;
          r.seg = seg;
          const std::string arquivo = (dir / "rede.xml").string();
          ASSERT_TRUE(r.SaveToFile(arquivo, true));
          TRede lida;
          // The stale name must be gone after loading. With Ethernet the file has no SSID element,
          // so only a load that resets absent fields can match the expected object.
          lida.SSID = "velho";
          ASSERT_TRUE(lida.LoadFromFile(arquivo));
          // Built from defaults plus the groups the chosen kinds write, so a filled field of
          // another group, such as lanIP under DHCP, is expected back at its default.
          TRede esperada;
          esperada.tipoInter = inter;
          esperada.tipoLan = lan;
          esperada.proxy = proxy;
          if (inter == TTipoInterface::infWIFI) {
            esperada.SSID = r.SSID;
            esperada.seg = seg;
            esperada.codigo = r.codigo;
          }
          if (lan == TTipoLan::lanPPPoE) {
            esperada.usuario = r.usuario;
            esperada.senha = r.senha;
          }
          if (lan == TTipoLan::lanIPFIX) {
            esperada.lanIP = r.lanIP;
            esperada.lanMask = r.lanMask;
            esperada.lanGW = r.lanGW;
            esperada.lanDNS1 = r.lanDNS1;
            esperada.lanDNS2 = r.lanDNS2;
          }
          if (proxy > 0) {
            esperada.proxy_ip = r.proxy_ip;
            esperada.proxy_porta = r.proxy_porta;
            esperada.proxy_user = r.proxy_user;
            esperada.proxy_senha = r.proxy_senha;
          }
          EXPECT_TRUE(lida == esperada) << r.GetXMLString();
          struct stat st {};
          ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
          // The mask drops the file type bits of st_mode and leaves the permissions.
          EXPECT_EQ(st.st_mode & 0777, 0600u);
          EXPECT_NE(testsupport::ReadFile(arquivo).find("</tipoLan>\r\n"), std::string::npos);
        }
      }
    }
  }
}

TEST(TRede, UnlistedCodesReadAsTheFirstValue) {
  TRede r = Preenchida();
  // Codes are matched without regard to case, so "wifi" is infWIFI. WPA3, ADSL and x match nothing
  // and give segNONE, lanDHCP and 0. SSID is absent and becomes empty although the fixture had set
  // it.
  r.SetXMLString("<config><tipoInter>wifi</tipoInter><seg>WPA3</seg><tipoLan>ADSL</tipoLan><proxy>x</proxy></config>");
  EXPECT_EQ(r.tipoInter, TTipoInterface::infWIFI);
  EXPECT_EQ(r.seg, TSegSemFio::segNONE);
  EXPECT_EQ(r.tipoLan, TTipoLan::lanDHCP);
  EXPECT_EQ(r.proxy, 0);
  EXPECT_EQ(r.SSID, "");
  // A document with another root raises nothing and leaves every field at its default.
  r.SetXMLString("<outro/>");
  EXPECT_TRUE(r == TRede());
}

TEST(TRede, AMissingFileIsAnErrorAndChangesNothing) {
  TRede r = Preenchida();
  // The settings are filled beforehand, so a load that cleared them before opening the file would
  // fail the comparison below.
  EXPECT_THROW(r.LoadFromFile("/nao/existe/rede.xml"), platform::rtl::EInOutError);
  EXPECT_TRUE(r == Preenchida());
}

}  // namespace
