// The main screen's NFC-e settings: the NFC-e page of the configuration tab, the NFC-e settings file
// it is read from and written to, the NF-e component, its DANFE and the Integrador set from it, and
// the certificate choice from the machine's store.
#include <algorithm>
#include <array>

#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/CamposIni.h"
#include "foundation/PaginaConfig.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSelecionarCertificado.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
namespace nfe = edoc::nfe;
namespace dfe = platform::dfe;

namespace {

// The 27 texts offered by cbUF. CamposNFCe stores the chosen one as text, not as a position, so
// the order here can change without altering saved files; its default, "CE", has to stay in the
// list.
const char* const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

// An option's position as an enumeration's ordinal; no choice keeps the first value.
template <class E>
E Opcao(int indice) {
  // ItemIndex is -1 while nothing is chosen, and -1 becomes 0. A position is cast as it is, with
  // no table in between, so the items of a list must stand in the order of the enumeration's
  // values.
  return static_cast<E>(std::max(indice, 0));
}

}  // namespace

// Shared by the reading and the writing, so both work on the same file. The ending takes the place
// of the program's extension: "Loja.exe" gives "LojaNFCe.ini" in the program's folder.
std::string TfPrincipal::ArquivoConfiguracaoNFCe() {
  const std::string exe = rtl::ParamStr0();
  return rtl::ExecFolder(exe) + rtl::ChangeFileExt(rtl::ExtractFileName(exe), "NFCe.ini");
}

// Needs CriaAbaConfigSat to have run: the new page goes into pgConfig, and a button is placed
// beside edtCertificado, which that method puts on the signature page. The handlers are connected
// at the end, once the controls they use exist.
void TfPrincipal::CriaAbaConfigNFCe() {
  tsNFCe = new TTabSheet(this, pgConfig);
  tsNFCe->SetName("tsNFCe");
  tsNFCe->SetCaption("NFC-e");
  TPaginaConfig p(this, tsNFCe);
  edtCaminho = p.Campo<TEdit>("edtCaminho", "Certificado (PFX)", 0, 0);
  edtSenha = p.Campo<TEdit>("edtSenha", "Senha", 0, 1);
  edtSenha->SetPasswordChar('*');
  // Narrower than the other fields because the "..." button shares row 2; the button is then moved
  // to 300 to stand to the right of it.
  edtNumSerie = p.Campo<TEdit>("edtNumSerie", "Número de série", 0, 2, 150);
  sbtnGetCert = p.Botao("sbtnGetCert", "...", 0, 2, 34);
  sbtnGetCert->SetLeft(300);
  edtNumCredenciamento = p.Campo<TEdit>("edtNumCredenciamento", "Credenciamento", 0, 3);
  // Campo returns a new control, while Move takes one that already exists, so these combos must
  // have been created before this method runs.
  p.Move(cbSSLLib, "SSL", 0, 4);
  p.Move(cbCryptLib, "Criptografia", 0, 5);
  p.Move(cbHttpLib, "HTTP", 0, 6);
  p.Move(cbXmlSignLib, "Assinatura XML", 0, 7);
  p.Move(cbSSLType, "Tipo SSL", 0, 8);
  p.Move(cbFormaEmissao, "Forma de emissão", 0, 9);
  cbUF = p.Campo<TComboBox>("cbUF", "UF", 0, 10, 60);
  // The list starts empty and is filled one by one, since kUFs is an array and not a braced list
  // like those given to Itens elsewhere.
  Itens(cbUF, {});
  for (const char* uf : kUFs) cbUF->AddItem(uf);
  seTimeOut = p.Campo<TSpinEdit>("seTimeOut", "Tempo limite (ms)", 0, 11);
  // Milliseconds: from 0 to ten minutes, one second a step. A settings file without the key gives
  // 5000, which lies inside the range.
  seTimeOut->SetMinValue(0);
  seTimeOut->SetMaxValue(600000);
  seTimeOut->SetIncrement(1000);
  edtIdToken = p.Campo<TEdit>("edtIdToken", "Id do CSC", 0, 12);
  edtToken = p.Campo<TEdit>("edtToken", "CSC", 0, 13);
  edtToken->SetPasswordChar('*');
  edtIdCSRT = p.Campo<TEdit>("edtIdCSRT", "Id do CSRT", 0, 14);
  edtCSRT = p.Campo<TEdit>("edtCSRT", "CSRT", 0, 15);
  edtCSRT->SetPasswordChar('*');
  edtPathLogs = p.Campo<TEdit>("edtPathLogs", "Pasta dos logs", 1, 0);
  edtPathSchemas = p.Campo<TEdit>("edtPathSchemas", "Pasta dos schemas", 1, 1);
  edtPathNFe = p.Campo<TEdit>("edtPathNFe", "Pasta das NFC-e", 1, 2);
  edtPathPDF = p.Campo<TEdit>("edtPathPDF", "Pasta dos PDF", 1, 3);
  cbxSalvarArqs = p.Caixa("cbxSalvarArqs", "Salvar arquivos", 1, 4);
  cbxPastaMensal = p.Caixa("cbxPastaMensal", "Pasta mensal", 1, 5);
  cbxAdicionaLiteral = p.Caixa("cbxAdicionaLiteral", "Adicionar literal", 1, 6);
  cbxSalvaPathEvento = p.Caixa("cbxSalvaPathEvento", "Salvar eventos", 1, 7);
  cbxSepararPorCNPJ = p.Caixa("cbxSepararPorCNPJ", "Separar por CNPJ", 1, 8);
  edtLogoMarca = p.Campo<TEdit>("edtLogoMarca", "Logomarca", 1, 9);
  edtPathImpressaoDanfe = p.Campo<TEdit>("edtPathImpressaoDanfe", "Modelo do DANFE", 1, 10);
  ckSalvar = p.Caixa("ckSalvar", "Salvar arquivos de envio e resposta", 1, 11);
  cbxRetirarAcentos = p.Caixa("cbxRetirarAcentos", "Retirar acentos", 1, 12);
  ckVisualizar = p.Caixa("ckVisualizar", "Visualizar mensagens", 1, 13);
  cbxSalvarSOAP = p.Caixa("cbxSalvarSOAP", "Salvar SOAP", 1, 14);
  btnSalvarConfiguracoesNFCe = p.Botao("btnSalvarConfiguracoesNFCe", "Salvar", 1, 15, 120);

  // The options side by side, so that every group fits the page's height.
  rgVersaoDF = p.Opcoes("rgVersaoDF", "Versão NFCe", 2, 0, {"2.0", "3.0", "3.1", "4.0"}, 4);
  // The position is cast straight to the enumeration when the settings are applied: "2.0" is
  // position 2. A new version has to be inserted where its enumeration value stands, and moving
  // items changes what saved files mean.
  rgVersaoQrCode = p.Opcoes("rgVersaoQrCode", "Versão QR-Code", 2, 2, {"0.0", "1.0", "2.0"}, 3);
  rgTipoAmb = p.Opcoes("rgTipoAmb", "Selecione o Ambiente de Destino", 2, 4, {"Produção", "Homologação"}, 2);
  // "Sim" is position 0, so a stored 0 means yes here, the reverse of a Booleano key. The report
  // preview group further down follows the same order.
  rgTipoEnvioWebservice = p.Opcoes("rgTipoEnvioWebservice", "Selecione o Tipo de Envio Síncrono ao WebService", 2,
                                   6, {"Sim", "Não"}, 2);
  rgTipoDanfce = p.Opcoes("rgTipoDanfce", "DANFCE", 2, 8, {"Retrato", "Paisagem"}, 2);
  rgGeradorRelatorio = p.Opcoes("rgGeradorRelatorio", "Gerador de relatório", 2, 10,
                                {"Fast-Report", "PosPrinter", "Fortes-Report"});
  rgPreviewRelatorio = p.Opcoes("rgPreviewRelatorio", "Visualizar relatório", 2, 14, {"Sim", "Não"}, 2);
  // The third column's groups reach the page's right edge: the longest title needs the room.
  for (TRadioGroup* g : {rgVersaoDF, rgVersaoQrCode, rgTipoAmb, rgTipoEnvioWebservice, rgTipoDanfce,
                         rgGeradorRelatorio, rgPreviewRelatorio})
    g->SetBounds(g->Left() - 8, g->Top(), g->Width() + 8, g->Height());

  // Beside the certificate it fills, on the digital signature's page.
  btnBuscarCertificado = BotaoAoLado(this, edtCertificado, "btnBuscarCertificado");

  // Links a combo to its handler through a member pointer. While preenchendoBibliotecas_ is up the
  // change is ignored: it comes from code filling the lists, and passing it on would set the
  // component from a half-read group and refresh the combos in the middle of the reading.
  auto biblioteca = [this](TComboBox* combo, void (TfPrincipal::*aoMudar)()) {
    combo->OnChange = [this, aoMudar](TComponent*) {
      if (!preenchendoBibliotecas_) (this->*aoMudar)();
    };
  };
  biblioteca(cbSSLLib, &TfPrincipal::cbSSLLibChange);
  biblioteca(cbCryptLib, &TfPrincipal::cbCryptLibChange);
  biblioteca(cbHttpLib, &TfPrincipal::cbHttpLibChange);
  biblioteca(cbXmlSignLib, &TfPrincipal::cbXmlSignLibChange);
  btnSalvarConfiguracoesNFCe->OnClick = [this](TComponent*) { btnSalvarConfiguracoesNFCeClick(); };
  // The text tells SelecionaCertificado which field receives the chosen serial number: "NFCe" is
  // this page's edtNumSerie, and another text, such as the "CHAVE" below, means edtCertificado.
  sbtnGetCert->OnClick = [this](TComponent*) { SelecionaCertificado("NFCe"); };
  btnBuscarCertificado->OnClick = [this](TComponent*) { SelecionaCertificado("CHAVE"); };
}

// One list serves both directions: LeConfiguracoesNFCe runs it with Ler and GravaConfiguracoesNFCe
// with Gravar, so a key, its control and its default are stated once. An Outro entry whose second
// function is null has no writing side. The controls must already exist, as their pointers are
// handed over.
void TfPrincipal::CamposNFCe(TCamposIni& c) {
  c.Texto("Certificado", "Caminho", edtCaminho, "");
  c.Segredo("Certificado", "Senha", edtSenha);
  c.Texto("Certificado", "NumSerie", edtNumSerie, "");
  c.Texto("Certificado", "NumCredenciamento", edtNumCredenciamento, "");
  // Indice keeps a position, not a name. Reordering the items of one of these combos would make
  // existing files choose another library.
  c.Indice("Certificado", "SSLLib", cbSSLLib, 0);
  c.Indice("Certificado", "CryptLib", cbCryptLib, 0);
  c.Indice("Certificado", "HttpLib", cbHttpLib, 0);
  c.Indice("Certificado", "XmlSignLib", cbXmlSignLib, 0);

  c.Indice("Geral", "FormaEmissao", cbFormaEmissao, 0);
  // Not the same setting as "Salvar" under "Arquivos" below: this one is ckSalvar and goes to the
  // general settings, the other is cbxSalvarArqs and goes to the file settings.
  c.Booleano("Geral", "Salvar", ckSalvar, true);
  c.Texto("Geral", "PathSalvar", edtPathLogs, "");
  c.Texto("Geral", "PathSchemas", edtPathSchemas, "");
  c.Texto("Geral", "PathPdf", edtPathPDF, "");
  c.Texto("Geral", "IDCSRT", edtIdCSRT, "");
  c.Segredo("Geral", "CSRT", edtCSRT);
  c.Texto("Geral", "IdToken", edtIdToken, "");
  c.Segredo("Geral", "Token", edtToken);
  c.Indice("Geral", "VersaoQRCode", rgVersaoQrCode, 0);
  c.Indice("Geral", "VersaoDF", rgVersaoDF, 0);
  c.Booleano("Geral", "RetirarAcentos", cbxRetirarAcentos, true);
  c.Indice("Geral", "DANFCE", rgTipoDanfce, 0);
  // Without the key the DANFE comes from its report template; 1 chooses the receipt printer.
  c.Indice("Geral", "GeradorRelatorio", rgGeradorRelatorio, 0);
  c.Texto("Geral", "LogoMarca", edtLogoMarca, "");
  c.Texto("Geral", "ArquivoImpressao", edtPathImpressaoDanfe, "");
  c.Indice("Geral", "PreviewRelatorio", rgPreviewRelatorio, 0);

  c.Texto("WebService", "UF", cbUF, "CE");
  // Without the key position 0 is taken, which is "Produção", so a test terminal needs the key in
  // its file.
  c.Indice("WebService", "Ambiente", rgTipoAmb, 0);
  c.Booleano("WebService", "Visualizar", ckVisualizar, false);
  c.Indice("WebService", "Sincrono", rgTipoEnvioWebservice, 0);
  c.Indice("WebService", "SSLType", cbSSLType, 0);
  // Only read: a file without them gives False and 5000.
  c.Outro([this](rtl::TIniFile& ini) { cbxSalvarSOAP->SetChecked(ini.ReadBool("WebService", "SalvarSOAP", false)); },
          nullptr);
  c.Outro([this](rtl::TIniFile& ini) { seTimeOut->SetValue(ini.ReadInteger("WebService", "TimeOut", 5000)); },
          nullptr);

  c.Booleano("Arquivos", "Salvar", cbxSalvarArqs, false);
  c.Booleano("Arquivos", "PastaMensal", cbxPastaMensal, false);
  c.Booleano("Arquivos", "AddLiteral", cbxAdicionaLiteral, false);
  c.Booleano("Arquivos", "SalvarPathEvento", cbxSalvaPathEvento, false);
  c.Booleano("Arquivos", "SepararPorCNPJ", cbxSepararPorCNPJ, false);
  c.Texto("Arquivos", "PathNFCe", edtPathNFe, "");

  // Kept without a control (written by the installation): the authorities the web services'
  // certificates chain to and the list of the web services' addresses; empty: the system's bundle
  // and the built-in list.
  c.Outro(
      [this](rtl::TIniFile& ini) {
        // Runs during Ler and sets the component directly, since there is no control to carry the
        // two values. They are therefore in place before LeConfiguracoesNFCe copies the controls
        // to the component.
        auto& conf = DUZaZIv1->Configuracoes();
        conf.Certificados().SetArquivoCA(ini.ReadString("Certificado", "ArquivoCA", ""));
        conf.Arquivos().SetIniServicos(ini.ReadString("WebService", "IniServicos", ""));
      },
      nullptr);

  // These three controls are on the SAT page and are also listed by CamposSat with the same keys,
  // so they show the values of whichever of the two files was read last.
  c.Texto("MFE", "Input", edMFEInput, "c:\\Integrador\\Input\\");
  c.Texto("MFE", "Output", edMFEOutput, "c:\\Integrador\\Output\\");
  c.Texto("MFE", "Timeout", edMFETimeout, "30");
}

// Works in two stages: the file fills the controls, then the controls are copied to the component,
// its DANFE and the Integrador. Both the Salvar button and bInicializarClick come through here.
// The ini object stays open after the first stage because the time zone is read from it later.
void TfPrincipal::LeConfiguracoesNFCe() {
  rtl::TIniFile ini(ArquivoConfiguracaoNFCe());
  TCamposIni campos;
  CamposNFCe(campos);
  {
    // Raised before Ler, so that filling the four library combos does not run their change
    // handlers.
    preenchendoBibliotecas_ = true;
    // The destructor lowers the flag even when Ler throws; left up, it would silence the combos
    // for good. It sets false instead of restoring the earlier value, so two such guards must not
    // be nested.
    struct Fim {
      bool& flag;
      ~Fim() { flag = false; }
    } fim{preenchendoBibliotecas_};
    campos.Ler(ini);
  }

  edoc::nfe_services::TDUZaZIv& nfce = *DUZaZIv1;
  auto& conf = nfce.Configuracoes();
  conf.Certificados().SetArquivoPFX(edtCaminho->Text());
  conf.Certificados().SetSenha(edtSenha->Text());
  conf.Certificados().SetNumeroSerie(edtNumSerie->Text());

  conf.Arquivos().SetPathSalvar(edtPathLogs->Text());
  // A blank schemas folder is not passed on, and the component keeps the one it has. The log
  // folder above is passed on even when blank.
  if (!rtl::Trim(edtPathSchemas->Text()).empty()) conf.Arquivos().SetPathSchemas(edtPathSchemas->Text());

  // A text that is no state leaves the state as it was.
  conf.WebServices().SetUF(cbUF->Text());
  // Fiscal times are written in the store's zone whatever zone the machine runs in: its state's,
  // or the fixed offset the file gives ("-04:00"); an offset that is no such text keeps the state's.
  {
    auto& zona = conf.WebServices().TimeZoneConf();
    // This key is not in CamposNFCe: it has no control, and saving the page does not write it.
    const std::string fixo = rtl::Trim(ini.ReadString("WebService", "TimeZone", ""));
    zona.SetModoDeteccao(fixo.empty() ? edoc::frame::TTimeZoneModoDeteccao::tzUF
                                      : edoc::frame::TTimeZoneModoDeteccao::tzManual);
    if (!fixo.empty()) {
      try {
        // The text is tried after manual mode has been chosen. A failure is caught here, so that
        // one bad key does not stop the remaining settings from being applied; the mode then goes
        // back to the state's.
        zona.SetTimeZoneStr(fixo);
      } catch (const std::exception&) {
        zona.SetModoDeteccao(edoc::frame::TTimeZoneModoDeteccao::tzUF);
      }
    }
  }
  conf.WebServices().SetAmbiente(Opcao<edoc::frame::TdfTipoAmbiente>(rgTipoAmb->ItemIndex()));
  conf.WebServices().SetVisualizar(ckVisualizar->Checked());
  // The component may have no DANFE attached, hence the test; it is asked again further down for
  // the settings that depend on the folders and the logo.
  if (nfe::TROReVIzDANFeReport* danfe = nfce.DANFE()) {
    danfe->ImprimeTotalLiquido = true;
    danfe->SetMostraStatus(true);
  }
  conf.WebServices().SetTimeOut(seTimeOut->Value());

  // Blank gives the base folder plus "XMLs\NFCe\", so sPastaBase must already end in a separator.
  // A typed folder gets one added: "D:\Notas" becomes "D:\Notas\". The notes, the events and
  // PathInu then share this folder.
  const std::string pastaNFe =
      rtl::Trim(edtPathNFe->Text()).empty() ? uf::sPastaBase + "XMLs\\NFCe\\" : edtPathNFe->Text() + "\\";
  conf.Arquivos().SetPathNFe(pastaNFe);
  conf.Arquivos().SetPathEvento(pastaNFe);
  conf.Arquivos().SetPathInu(pastaNFe);
  // The SSL type goes to the component's SSL object and not to its configuration. It is passed on
  // even when the chosen HTTP library leaves the combo disabled.
  nfce.SSL().SetSSLType(Opcao<platform::dfe::TSSLType>(cbSSLType->ItemIndex()));
  conf.Arquivos().SetSalvar(cbxSalvarArqs->Checked());
  conf.Arquivos().SetSepararPorMes(cbxPastaMensal->Checked());
  conf.Arquivos().SetAdicionarLiteral(cbxAdicionaLiteral->Checked());
  conf.Arquivos().SetSalvarEvento(cbxSalvaPathEvento->Checked());
  conf.Arquivos().SetSepararPorCNPJ(cbxSepararPorCNPJ->Checked());
  conf.Arquivos().SetPathSalvar(edtPathLogs->Text());
  if (!rtl::Trim(edtPathSchemas->Text()).empty()) conf.Arquivos().SetPathSchemas(edtPathSchemas->Text());

  auto& geral = conf.Geral();
  geral.SetFormaEmissao(Opcao<edoc::frame::TdfTipoEmissao>(cbFormaEmissao->ItemIndex()));
  geral.SetVersaoQRCode(Opcao<nfe::TdfVersaoQrCode>(rgVersaoQrCode->ItemIndex()));
  geral.SetVersaoDF(Opcao<nfe::TdfVersaoDF>(rgVersaoDF->ItemIndex()));
  geral.SetIdCSC(edtIdToken->Text());
  geral.SetCSC(edtToken->Text());
  geral.SetSalvar(ckSalvar->Checked());
  geral.SetRetirarAcentos(cbxRetirarAcentos->Checked());
  // The preset first, then the three libraries as stored.
  geral.SetSSLLib(Opcao<dfe::TSSLLib>(cbSSLLib->ItemIndex()));
  // These calls still find the file's choices in the combos, because the refresh comes after all
  // four setters. Refreshing right after the first would replace the stored choices with that
  // library's presets.
  geral.SetSSLCryptLib(Opcao<dfe::TSSLCryptLib>(cbCryptLib->ItemIndex()));
  geral.SetSSLHttpLib(Opcao<dfe::TSSLHttpLib>(cbHttpLib->ItemIndex()));
  geral.SetSSLXmlSignLib(Opcao<dfe::TSSLXmlSignLib>(cbXmlSignLib->ItemIndex()));
  AtualizaSSLLibsCombo();

  // Blank or non-numeric text becomes 0, so a mistyped id does not raise an error in the middle of
  // the load.
  conf.RespTec().SetIdCSRT(rtl::StrToIntDef(rtl::Trim(edtIdCSRT->Text()), 0));
  conf.RespTec().SetCSRT(edtCSRT->Text());
  if (nfe::TROReVIzDANFeReport* danfe = nfce.DANFE()) {
    danfe->SetPathPDF(rtl::Trim(edtPathPDF->Text()).empty() ? uf::sPastaBase + "XMLs\\NFCe" : edtPathPDF->Text());
    // The enumeration has a value ahead of the two offered here, hence the 1: "Retrato" is
    // position 0 and gives 1, "Paisagem" gives 2, and no choice (-1) is raised to 0 and also gives
    // 1.
    danfe->SetTipoDANFE(static_cast<edoc::frame::TdfTipoImpressao>(std::max(rgTipoDanfce->ItemIndex(), 0) + 1));
    danfe->SetLogo(edtLogoMarca->Text());
  }

  // The Integrador serves the NFC-e only on an NFC-e terminal of a state that issues through it.
  const bool modeloIntegrador =
      cbxModelo->ItemIndex() == static_cast<int>(edoc::sat::TVUDaSATModelo::mfe_Integrador_XML);
  // All the conditions must hold; fSh is tested before the block that dereferences it. In the
  // other case the link is removed, so one made by an earlier load does not outlive a change of
  // model or issuer.
  if (modeloIntegrador && uf::sEmissor == "NFCE" && uf::sIntegradorNfce == "S" && fSh != nullptr) {
    edoc::frame::TVUZuDezerarezi& integrador = fSh->VUZuDezerarezi1;
    integrador.SetPastaInput(edMFEInput->Text());
    integrador.SetPastaOutput(edMFEOutput->Text());
    // Blank or non-numeric text gives 30, the same default the settings file uses.
    integrador.SetTimeout(rtl::StrToIntDef(rtl::Trim(edMFETimeout->Text()), 30));
    nfce.SetIntegrador(integrador.Vinculo());
    // The SAT component gives it up; an MF-e model cannot be without it, so the device that is
    // not running is left without a model.
    edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
    // A stopped MF-e device loses its model here, and the next test then unlinks its Integrador. A
    // running one fails this test, is still MF-e at the next, and so keeps both.
    if (sat.Modelo() == edoc::sat::TVUDaSATModelo::mfe_Integrador_XML && !sat.Inicializado())
      sat.SetModelo(edoc::sat::TVUDaSATModelo::satNenhum);
    if (sat.Modelo() != edoc::sat::TVUDaSATModelo::mfe_Integrador_XML) sat.SetIntegrador(nullptr);
    EscreveRodape("Integrador Adicionado ao NFCe.");
    bInicializar->SetCaption("DesInicializar");
  } else {
    nfce.SetIntegrador(nullptr);
  }
}

// Writes what the controls hold now, through the same list the reading uses. The component is not
// touched.
void TfPrincipal::GravaConfiguracoesNFCe() {
  rtl::TIniFile ini(ArquivoConfiguracaoNFCe());
  // The certificate's password, the CSC and the CSRT are in it.
  ini.SetPrivate(true);
  TCamposIni campos;
  CamposNFCe(campos);
  campos.Gravar(ini);
}

// Saving alone changes just the file. Reading it back is what hands the new values to the
// component, so ConfiguraDANFE has to come after the reading.
void TfPrincipal::btnSalvarConfiguracoesNFCeClick() {
  GravaConfiguracoesNFCe();
  LeConfiguracoesNFCe();
  ConfiguraDANFE();
  uf::MostraMensagem("Configurações Salvas com sucesso.", 2);
}

namespace {
// The component's library of a list the operator changed (when it has a choice); the presets of the
// SSL library follow.
template <class E>
void MudaBiblioteca(edoc::frame::TGeralConf& geral, TComboBox* lista, void (edoc::frame::TGeralConf::*define)(E)) {
  // With no item chosen (-1) the component is left as it is, unlike Opcao, which would turn that
  // into the first value. E is deduced from the setter passed in, which ties the cast to the right
  // enumeration.
  if (lista->ItemIndex() >= 0) (geral.*define)(static_cast<E>(lista->ItemIndex()));
}
}  // namespace

// The component is set first and the combos are then read back from it, so the libraries that come
// with the new choice appear in the other three lists.
void TfPrincipal::cbSSLLibChange() {
  MudaBiblioteca(DUZaZIv1->Configuracoes().Geral(), cbSSLLib, &edoc::frame::TGeralConf::SetSSLLib);
  AtualizaSSLLibsCombo();
}

void TfPrincipal::cbCryptLibChange() {
  MudaBiblioteca(DUZaZIv1->Configuracoes().Geral(), cbCryptLib, &edoc::frame::TGeralConf::SetSSLCryptLib);
  AtualizaSSLLibsCombo();
}

// The refresh also matters for cbSSLType here, as the HTTP library decides whether that combo is
// enabled.
void TfPrincipal::cbHttpLibChange() {
  MudaBiblioteca(DUZaZIv1->Configuracoes().Geral(), cbHttpLib, &edoc::frame::TGeralConf::SetSSLHttpLib);
  AtualizaSSLLibsCombo();
}

void TfPrincipal::cbXmlSignLibChange() {
  MudaBiblioteca(DUZaZIv1->Configuracoes().Geral(), cbXmlSignLib, &edoc::frame::TGeralConf::SetSSLXmlSignLib);
  AtualizaSSLLibsCombo();
}

// Copies from the component to the combos, the opposite way to the change handlers. Its own guard
// keeps SetItemIndex from running those handlers, which would call this method again.
void TfPrincipal::AtualizaSSLLibsCombo() {
  preenchendoBibliotecas_ = true;
  struct Fim {
    bool& flag;
    ~Fim() { flag = false; }
  } fim{preenchendoBibliotecas_};
  const auto& geral = DUZaZIv1->Configuracoes().Geral();
  // The enumeration's ordinal is used as the item's position, so the combo must list the libraries
  // in the enumeration's order, as the casts in the other direction also expect.
  cbSSLLib->SetItemIndex(static_cast<int>(geral.SSLLib()));
  cbCryptLib->SetItemIndex(static_cast<int>(geral.SSLCryptLib()));
  cbHttpLib->SetItemIndex(static_cast<int>(geral.SSLHttpLib()));
  cbXmlSignLib->SetItemIndex(static_cast<int>(geral.SSLXmlSignLib()));
  const auto http = geral.SSLHttpLib();
  // The SSL type can be chosen with these two HTTP libraries and no others. Disabling the combo
  // does not clear what it shows.
  cbSSLType->SetEnabled(http == dfe::TSSLHttpLib::httpWinHttp || http == dfe::TSSLHttpLib::httpOpenSSL);
}

void TfPrincipal::SelecionaCertificado(const std::string& alvo) {
  // The store's files are opened with the password typed on the tab.
  dfe::TDFeSSL& ssl = FROReVIz->SSL();
  // Has to come before LerCertificados in the next statement, which needs the password. The text
  // is taken from the field as it stands, saved or not.
  ssl.SetSenha(edtSenha->Text());
  TfSelecionarCertificado tela(this, ssl.LerCertificados());
  // Leaving the dialog any other way keeps the fields unchanged. On OK just the text field is
  // filled; the NFC-e component gets the new number when the page is saved and read back.
  if (tela.ShowModal() != mrOk) return;
  (alvo == "NFCe" ? edtNumSerie : edtCertificado)->SetText(tela.NumeroSerie());
}

}  // namespace foundation
