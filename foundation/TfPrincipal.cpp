// The main screen's life: creation, first show (settings, connection, clock), close.
#include "foundation/TfPrincipal.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <filesystem>

#include "edoc/frame/TROReVIz.h"
#include "edoc/frame/dfConversao.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/print/DUZaZIvDANFCeFortes.h"
#include "edoc/print/DUZaZIvDANFEFR.h"
#include "edoc/print/DUZaZIvDANFeESCPOS.h"
#include "edoc/print/VUDaSATExtratoESCPOS.h"
#include "edoc/print/VUDaSATExtratoFortes.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/TdmBin.h"
#include "foundation/TdmCon.h"
#include "foundation/Tdma.h"
#include "foundation/Tdmb.h"
#include "foundation/TfCapturaDigital.h"
#include "foundation/TfLogin.h"
#include "foundation/TfM_Arqa01.h"
#include "foundation/TfM_Bina01.h"
#include "foundation/TfSenha10.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/data/DataSource.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/devices/TVUDaTEFD.h"
#include "platform/os/Clock.h"
#include "platform/os/Network.h"
#include "platform/os/Sounds.h"
#include "platform/rtl/FileAge.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;

namespace {

// The password used when the password library is not installed: no database accepts it.
constexpr const char* kSenhaAusente = "\x01senha-indisponivel\x01";

// Creates one light of a pair. The green and red images share the same place and start with red
// showing and green hidden, so a device counts as off until AcendeIndicador swaps them. The owner
// frees the image.
TImage* Indicador(TComponent* owner, TWinControl* parent, const char* name, bool verde, int left) {
  auto* img = new TImage(owner, parent);
  img->SetName(name);
  img->SetBounds(left, 22, 16, 16);
  img->SetStockPicture(verde ? TStockPicture::GreenLight : TStockPicture::RedLight);
  img->SetVisible(!verde);
  return img;
}

// Puts the caption above its light, roughly centred on it: for left 560 the label spans 546 to
// 594, middle 570, while the 16 pixel light has its middle at 568.
TLabel* Legenda(TComponent* owner, TWinControl* parent, const char* text, int left) {
  auto* label = new TLabel(owner, parent);
  label->SetCaption(text);
  label->SetBounds(left - 14, 4, 48, 16);
  label->SetAlignment(TAlignment::taCenter);
  return label;
}

// The support telephone of the caption: an installation setting.
std::string FoneSuporte() {
  // getenv gives null for a variable that is not set, and a std::string must not be built from
  // null, hence the test below.
  const char* fone = std::getenv("LUMIVENDO_FONE_SUPORTE");
  return fone != nullptr ? fone : "";
}

// Brings a setting to one form before it is compared, so " nao " and "NAO" count as the same
// answer.
std::string UpperTrim(const std::string& s) { return rtl::UpperCase(rtl::Trim(s)); }

// The error's class as its unit names it ("EDeviceException"), without namespaces.
std::string NomeClasse(const std::exception& E) {
  // The demangler allocates its result with malloc, so it is copied and then released with free,
  // which accepts null. If demangling fails the raw type name is used. Cutting after the last "::"
  // turns "platform::devices::EDeviceException" into "EDeviceException"; a name without "::" is
  // returned whole.
  int estado = 0;
  char* nome = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &estado);
  std::string r = estado == 0 && nome != nullptr ? nome : typeid(E).name();
  std::free(nome);
  const std::size_t fim = r.rfind("::");
  return fim == std::string::npos ? r : r.substr(fim + 2);
}

// The password library of the database passwords, beside the executable of the base folder.
std::string BibliotecaSenhas() { return rtl::MapWindowsPath(uf::sPastaBase + "exec\\kelvask.DLL"); }

}  // namespace

std::string idSenha(const std::string& valor) { return valor; }

// Creates the controls, then registers the operation codes and events, and calls FormCreate last
// because that method fills lists and boxes created here. Nothing here reads the connection
// settings or opens a database; that waits for FormShow.
TfPrincipal::TfPrincipal(TComponent* Owner) : TForm(Owner) {
  SetName("fPrincipal");
  SetCaption("Lumivendo-e");
  SetBounds(0, 0, 1024, 700);
  SetPosition(TPosition::poScreenCenter);

  pnlTopo = new TPanel(this);
  pnlTopo->SetName("pnlTopo");
  pnlTopo->SetHeight(86);
  pnlTopo->SetAlign(TAlign::alTop);
  pnlTopo->SetColor(0x804000);
  LbMensagens = new TLabel(this, pnlTopo);
  LbMensagens->SetName("LbMensagens");
  LbMensagens->SetAlignment(TAlignment::taCenter);
  LbMensagens->SetLayoutCenter(true);
  LbMensagens->SetAlign(TAlign::alClient);
  TFont big;
  big.Size = 26;
  big.Bold = true;
  big.Color = clWhite;
  LbMensagens->SetFont(big);
  // A long message ("Aguardando Resposta do Pinpad. Pressione <ESC> para Cancelar") wraps and, when
  // its lines would pass the panel, takes a smaller size.
  LbMensagens->FitInside(12);

  sbMensagensRodape = new TStatusBar(this);
  sbMensagensRodape->SetName("sbMensagensRodape");
  sbMensagensRodape->AddPanel(260);
  sbMensagensRodape->AddPanel(0);

  pnlIndicadores = new TPanel(this);
  pnlIndicadores->SetName("pnlIndicadores");
  pnlIndicadores->SetHeight(44);
  pnlIndicadores->SetAlign(TAlign::alBottom);
  lblUsuario = new TLabel(this, pnlIndicadores);
  lblUsuario->SetName("lblUsuario");
  lblUsuario->SetBounds(8, 12, 300, 20);
  // Each entry holds the addresses of two image members, so the loop below can create the pair and
  // store the pointers in the right fields. A new device light needs its entry here and its name
  // in AcendeIndicador.
  struct Par {
    const char* legenda;
    TImage** verde;
    const char* nomeVerde;
    TImage** vermelho;
    const char* nomeVermelho;
  } pares[] = {{"Gaveta", &imgGavetaVerde, "imgGavetaVerde", &imgGavetaVermelha, "imgGavetaVermelha"},
               {"Leitor", &imgLeitorVerde, "imgLeitorVerde", &imgLeitorVermelho, "imgLeitorVermelho"},
               {"Balança", &imgBalancaVerde, "imgBalancaVerde", &imgBalancaVermelha, "imgBalancaVermelha"},
               {"TEF", &imgTEFVerde, "imgTEFVerde", &imgTEFVermelho, "imgTEFVermelho"},
               {"NFC-e", &imgNFCeVerde, "imgNFCeVerde", &imgNFCeVermelho, "imgNFCeVermelho"},
               {"SAT/MFe", &imgMFEVerde, "imgMFEVerde", &imgMFEVermelho, "imgMFEVermelho"}};
  // The pairs stand 72 pixels apart: the first at 560, the second at 632, the sixth at 920.
  int left = 560;
  for (const Par& p : pares) {
    Legenda(this, pnlIndicadores, p.legenda, left);
    *p.verde = Indicador(this, pnlIndicadores, p.nomeVerde, true, left);
    *p.vermelho = Indicador(this, pnlIndicadores, p.nomeVermelho, false, left);
    left += 72;
  }

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetAlign(TAlign::alClient);
  auto page = [this](const char* name, const char* caption) {
    auto* sheet = new TTabSheet(this, PageControl1);
    sheet->SetName(name);
    sheet->SetCaption(caption);
    return sheet;
  };
  AbaEmissor = page("AbaEmissor", "Itens");
  AbaConfig = page("AbaConfig", "Config");
  AbaEntregas = page("AbaEntregas", "Entregas");
  AbaPesquisas = page("AbaPesquisas", "Pesquisas");

  TFont campo;
  campo.Size = 16;
  campo.Bold = true;
  // The entry fields and the total on top, the payment lines at the bottom, the items in between:
  // the grids follow the window.
  pnlEntrada = new TPanel(this, AbaEmissor);
  pnlEntrada->SetName("pnlEntrada");
  pnlEntrada->SetHeight(76);
  pnlEntrada->SetAlign(TAlign::alTop);
  auto* lbCodigo = new TLabel(this, pnlEntrada);
  lbCodigo->SetCaption("Código / Operação");
  lbCodigo->SetBounds(12, 8, 300, 20);
  edtCodigoPro = new TEdit(this, pnlEntrada);
  edtCodigoPro->SetName("edtCodigoPro");
  edtCodigoPro->SetBounds(12, 30, 420, 36);
  edtCodigoPro->SetFont(campo);
  auto* lbQtde = new TLabel(this, pnlEntrada);
  lbQtde->SetCaption("Quantidade");
  lbQtde->SetBounds(448, 8, 160, 20);
  edtQtde = new TEdit(this, pnlEntrada);
  edtQtde->SetName("edtQtde");
  edtQtde->SetBounds(448, 30, 160, 36);
  edtQtde->SetFont(campo);
  edtQtde->SetText("1");
  auto* pnlTotal = new TPanel(this, pnlEntrada);
  pnlTotal->SetName("pnlTotal");
  pnlTotal->SetWidth(380);
  pnlTotal->SetAlign(TAlign::alRight);
  TFont total = campo;
  total.Size = 24;
  Label5 = new TLabel(this, pnlTotal);
  Label5->SetName("Label5");
  Label5->SetCaption("TOTAL:");
  Label5->SetBounds(8, 22, 130, 44);
  Label5->SetFont(total);
  Label5->OnClick = [this](TComponent*) { Label5Click(); };
  lblTotal = new TLabel(this, pnlTotal);
  lblTotal->SetName("lblTotal");
  lblTotal->SetAlignment(TAlignment::taRightJustify);
  lblTotal->SetBounds(140, 22, 230, 44);
  lblTotal->SetFont(total);
  lblTotal->SetCaption(uf::FormataValor(0));
  dbgFinanceiro = new TDBGrid(this, AbaEmissor);
  dbgFinanceiro->SetName("dbgFinanceiro");
  dbgFinanceiro->SetHeight(120);
  dbgFinanceiro->SetAlign(TAlign::alBottom);
  for (auto [field, title] : {std::pair{"FPG_CODIGO", "Forma"}, {"FPG_DESCRICAO", "Descrição"}, {"PLP_CODIGO", "Plano"},
                              {"FIN_VALORFPG", "Valor"}, {"FIN_VALORPAGO", "Recebido"}, {"FIN_VALORTROCO", "Troco"},
                              {"FIN_NSU", "NSU"}, {"FIN_STATUS", "Status"}})
    dbgFinanceiro->AddColumn(field, title, 64);
  dbgFinanceiro->Refresh();
  dbgItens = new TDBGrid(this, AbaEmissor);
  dbgItens->SetName("dbgItens");
  dbgItens->SetAlign(TAlign::alClient);
  for (auto [field, title] : {std::pair{"ISA_ITEM", "Item"}, {"PRO_CODIGO", "Código"}, {"PRO_DESCFISCAL", "Descrição"},
                              {"ISA_QTDE", "Qtde"}, {"ISA_PRECO", "Preço"}, {"ISA_TOTAL", "Total"},
                              {"ISA_DESCONTO", "Desconto"}, {"ISA_LIQUIDO", "Líquido"}})
    dbgItens->AddColumn(field, title, 64);
  dbgItens->Refresh();

  // The settings controls the start fills; the configuration tab's pages place them.
  auto configEdit = [this](const char* name) {
    auto* edit = new TEdit(this, AbaConfig);
    edit->SetName(name);
    return edit;
  };
  edtCertificado = configEdit("edtCertificado");
  edtCNPJCliente = configEdit("edtCNPJCliente");
  edtCNPJSoftwareHouse = configEdit("edtCNPJSoftwareHouse");
  memCodigoVinculacao = new TMemo(this, AbaConfig);
  memCodigoVinculacao->SetName("memCodigoVinculacao");
  auto combo = [this](const char* name) {
    auto* box = new TComboBox(this, AbaConfig);
    box->SetName(name);
    box->SetStyle(TComboBoxStyle::csDropDownList);
    return box;
  };
  cbFormaEmissao = combo("cbFormaEmissao");
  cbxAmbiente = combo("cbxAmbiente");
  cbxModelo = combo("cbxModelo");
  cbxModeloPosPrinter = combo("cbxModeloPosPrinter");
  cbxPagCodigo = combo("cbxPagCodigo");
  cbxPorta = combo("cbxPorta");
  cbSSLLib = combo("cbSSLLib");
  cbCryptLib = combo("cbCryptLib");
  cbHttpLib = combo("cbHttpLib");
  cbXmlSignLib = combo("cbXmlSignLib");
  cbSSLType = combo("cbSSLType");
  cbxXmlSignLib = combo("cbxXmlSignLib");
  // The combo helper makes lists that accept listed items alone; the port list is switched to an
  // editable style so that a port not listed can be typed.
  cbxPorta->SetStyle(TComboBoxStyle::csDropDown);
  CriaAbaConfigSat();
  CriaAbaConfigNFCe();
  CriaEscolhasConfig();

  // The last two parameters are references to pointers, so each call stores the new date pickers
  // in the members named by the caller. One helper thus builds the same period for the sales and
  // the till searches.
  auto periodo = [this](TTabSheet* aba, const char* de, const char* ate, TDateTimePicker*& edtInicio,
                        TDateTimePicker*& edtFim) {
    for (auto [texto, left] : {std::pair{"Data Inicial", 12}, {"Data Final", 142}}) {
      auto* label = new TLabel(this, aba);
      label->SetCaption(texto);
      label->SetBounds(left, 4, 120, 18);
    }
    edtInicio = new TDateTimePicker(this, aba);
    edtInicio->SetName(de);
    edtInicio->SetBounds(12, 22, 120, 26);
    edtFim = new TDateTimePicker(this, aba);
    edtFim->SetName(ate);
    edtFim->SetBounds(142, 22, 120, 26);
  };
  pgPesquisas = new TPageControl(this, AbaPesquisas);
  pgPesquisas->SetName("pgPesquisas");
  pgPesquisas->SetAlign(TAlign::alClient);
  TabVendas = new TTabSheet(this, pgPesquisas);
  TabVendas->SetName("TabVendas");
  TabVendas->SetCaption("Vendas");
  TabCaixas = new TTabSheet(this, pgPesquisas);
  TabCaixas->SetName("TabCaixas");
  TabCaixas->SetCaption("Caixas");
  periodo(TabVendas, "edtDe", "edtAte", edtDe, edtAte);
  periodo(TabCaixas, "edtDeC", "edtAtec", edtDeC, edtAtec);

  edtCodigoPro->OnKeyDown = [this](TComponent*, Word& Key, TShiftState) { edtCodigoProKeyDown(Key); };
  // With key preview the form sees a key before the focused box does. FormKeyDown relies on this:
  // while an operation runs it sets the key to zero, and the entry box then never acts on it.
  SetKeyPreview(true);
  OnKeyDown = [this](TComponent*, Word& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  // These codes are what the operator types in the entry box; InterpretaOperacao offers the typed
  // text to Operacoes before it is tried as an item. The handlers capture this screen, so they
  // must not be called after it is gone.
  Operacoes.RegistraCodigo("33*", [this] { AbreCaixa(); });
  Operacoes.RegistraCodigo("44*", [this] { FechaCaixa(); });
  Operacoes.RegistraCodigo("111*", [this] {
    LimpaEntrada();
    EfetuaLogin();
  });
  // The order matters: AbreArquivosBinarios closes the login dataset along with the other local
  // tables, so the operator has to log in again on the newly made files.
  Operacoes.RegistraCodigo("100*", [this] {
    AbreArquivosBinarios();
    EfetuaLogin();
  });
  Operacoes.RegistraCodigo("101*", [this] {
    AbreArquivosAuxiliares();
    EfetuaLogin();
  });
  Operacoes.RegistraCodigo("902*", [this] { ConfiguraDispositivo(902); });
  Operacoes.RegistraCodigo("903*", [this] { ConfiguraDispositivo(903); });
  Operacoes.RegistraCodigo("904*", [this] { ConfiguraDispositivo(904); });
  Operacoes.RegistraCodigo("906*", [this] { ConfiguraDispositivo(906); });
  Operacoes.RegistraCodigo("950*", [this] { AtualizaDados(false); });
  Operacoes.RegistraCodigo("951*", [this] { AtualizaDados(true); });
  // These three are buttons, not lights. Indicador is reused for size and place, but a green light
  // starts hidden, so the loop below replaces the picture and makes each image visible.
  imgConfig = Indicador(this, pnlIndicadores, "imgConfig", true, 330);
  imgEntrega = Indicador(this, pnlIndicadores, "imgEntrega", true, 360);
  imgPesquisas = Indicador(this, pnlIndicadores, "imgPesquisas", true, 390);
  for (auto [img, dica, clique] : {std::tuple{imgConfig, "Configurações", &TfPrincipal::imgConfigClick},
                                   {imgEntrega, "Entregas", &TfPrincipal::imgEntregaClick},
                                   {imgPesquisas, "Pesquisas", &TfPrincipal::imgPesquisasClick}}) {
    img->SetStockPicture(TStockPicture::Question);
    img->SetVisible(true);
    img->SetHint(dica);
    // The method pointer is copied into the lambda because the loop variable is gone by the time
    // the image is clicked.
    img->OnClick = [this, clique = clique](TComponent*) { (this->*clique)(); };
  }

  OnShow = [this](TComponent*) { FormShow(); };
  OnClose = [this](TComponent*, TCloseAction& Action) { FormClose(Action); };
  // Closing is never refused at this stage; the operator is asked in FormClose, which can still
  // keep the window open through its action.
  OnCloseQuery = [](TComponent*, bool& CanClose) { CanClose = true; };
  // The grids fit their columns whenever they get their size (the tab's page is laid out after the
  // window, so the window's own resize comes too early).
  for (TDBGrid* grade : {dbgItens, dbgFinanceiro})
    grade->OnResize = [this, grade](TComponent*) { AjustaColunasGrade(*grade); };
  FormCreate();
}

// Takes back the handlers that captured this object, so that neither the application nor the
// reader's form calls into a destroyed screen.
TfPrincipal::~TfPrincipal() { FormDestroy(); }

// Runs once, from the constructor. It creates the fiscal, printing and TEF components, fills the
// choice lists, reads the device parameters, and then hooks the application's events. The values
// set on the NF-e component here are starting values, ahead of the settings read in FormShow.
void TfPrincipal::FormCreate() {
  FROReVIz = std::make_unique<edoc::frame::TROReVIz>();
  DUZaZIv1 = std::make_unique<edoc::nfe_services::TDUZaZIv>();
  VUDaTEFD1 = std::make_unique<platform::devices::TVUDaTEFD>();
  VUDaPosPrinter1 = std::make_unique<platform::devices::TVUDaPosPrinter>();
  DUZaZIvDANFEFR1 = std::make_unique<edoc::print::TDUZaZIvDANFEFR>();
  DUZaZIvDANFeESCPOS = std::make_unique<edoc::print::TDUZaZIvDANFeESCPOS>();
  DUZaZIvDANFCeFortes1 = std::make_unique<edoc::print::TDUZaZIvDANFCeFortes>();
  VUDaSATExtratoFortes1 = std::make_unique<edoc::print::TVUDaSATExtratoFortes>();
  VUDaSATExtratoESCPOS1 = std::make_unique<edoc::print::TVUDaSATExtratoESCPOS>();
  // Both receipt printing components borrow the same printer object. The unique_ptr member keeps
  // ownership, so the printer must not be replaced without setting these pointers again.
  DUZaZIvDANFeESCPOS->SetPosPrinter(VUDaPosPrinter1.get());
  VUDaSATExtratoESCPOS1->SetPosPrinter(VUDaPosPrinter1.get());
  // The NF-e component issues NFC-e and prints on the receipt printer; its settings file sets the
  // rest when the screen is shown.
  DUZaZIv1->VincularDANFE(DUZaZIvDANFeESCPOS.get());
  auto& geral = DUZaZIv1->Configuracoes().Geral();
  geral.SetModeloDF(edoc::nfe::TdfModeloDF::moNFCe);
  geral.SetVersaoQRCode(edoc::nfe::TdfVersaoQrCode::veqr000);
  geral.SetSSLCryptLib(platform::dfe::TSSLCryptLib::cryNone);
  geral.SetSSLHttpLib(platform::dfe::TSSLHttpLib::httpNone);
  geral.SetSSLXmlSignLib(platform::dfe::TSSLXmlSignLib::xsNone);
  DUZaZIv1->Configuracoes().WebServices().SetAmbiente(edoc::frame::TdfTipoAmbiente::taProducao);

  edtCertificado->Clear();
  edtCNPJCliente->Clear();
  edtCNPJSoftwareHouse->Clear();
  memCodigoVinculacao->Clear();

  using edoc::frame::TdfTipoAmbiente;
  using edoc::frame::TdfTipoEmissao;
  // Items are added in the order of the enumeration, so an item's index equals its value. Keep
  // that correspondence if entries are added; the text of item 0 is then overwritten below without
  // changing its position.
  for (int i = 0; i <= static_cast<int>(TdfTipoEmissao::teOffLine); ++i)
    cbFormaEmissao->AddItem(std::string(edoc::frame::NomeValorEnum(static_cast<TdfTipoEmissao>(i))));
  cbFormaEmissao->SetItem(0, "teNormal");
  cbFormaEmissao->SetItemIndex(0);
  // The signing service's libraries and SSL types, in declaration order, first one selected.
  auto fill = [](TComboBox* box, std::initializer_list<const char*> names) {
    for (const char* name : names) box->AddItem(name);
    box->SetItemIndex(0);
  };
  fill(cbSSLLib, {"libNone", "libOpenSSL", "libCapicom", "libCapicomSoap", "libWinCrypt", "libCustom"});
  fill(cbCryptLib, {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"});
  fill(cbHttpLib, {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"});
  fill(cbXmlSignLib, {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"});
  fill(cbSSLType, {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"});
  for (const std::string& name : edoc::sat::NomesModelosSAT()) cbxModelo->AddItem(name);
  for (int i = 0; i <= static_cast<int>(TdfTipoAmbiente::taHomologacao); ++i)
    cbxAmbiente->AddItem(std::string(edoc::frame::NomeValorEnum(static_cast<TdfTipoAmbiente>(i))));
  for (const std::string& name : platform::devices::NomesModelosPosPrinter()) cbxModeloPosPrinter->AddItem(name);
  for (const std::string& name : platform::devices::NomesPaginasCodigoPosPrinter()) cbxPagCodigo->AddItem(name);
  for (const char* name : {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"}) cbxXmlSignLib->AddItem(name);

  // Serial ports of this machine under the names the settings use (COMn is /dev/ttyS(n-1)).
  for (int n = 1; n <= 64; ++n)
    if (std::filesystem::exists("/dev/ttyS" + std::to_string(n - 1))) cbxPorta->AddItem("COM" + std::to_string(n));
  for (const char* port : {"LPT1", "LPT2", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyUSB1",
                           "\\\\localhost\\Epson", "c:\\temp\\ecf.txt", "/tmp/ecf.txt"})
    cbxPorta->AddItem(port);
  // The kernel's USB printer device and a Bluetooth printer's RFCOMM line.
  cbxPorta->AddItem("USB");
  cbxPorta->AddItem("BTH:");

  // sEmissor is still empty: the reading starts no fiscal device.
  btLerParamsClick();

  // The handlers set on Application and on fSh capture this screen and live in objects that can
  // outlast it. FormDestroy takes them off, so a handler added here needs its counterpart there.
  Application->OnMessage = [this](const TMsg& Msg, bool& Handled) { TrataMensagem(Msg, Handled); };
  Application->OnHint = [this](TComponent*) { MostraDica(); };

  uf::sPastaBase = rtl::BaseFolder(rtl::ParamStr0());
  if (dma != nullptr) dma->AtribuiArquivos(uf::sPastaBase);

  lAguardandoCartao = false;
  Application->OnException = [this](TComponent*, const std::exception& E) { TrataExcecao(E); };
  if (fSh != nullptr) fSh->OnLeituraLeitor = [this](const std::string& codigo) { LeituraLeitor(codigo); };

  for (TDateTimePicker* data : {edtDeC, edtAtec, edtDe, edtAte}) data->SetDate(rtl::Date());

  TeclouEsc = false;
  sTipoRequisicaoTEF.clear();
  sSubTipoCartaoTEF.clear();
}

// Tries one connection and turns an exception into a result. On failure motivo gets a text for the
// operator and semServidor tells whether the server itself was not found, as opposed to a refusal
// by its database. Neither output is touched when no exception is raised, so callers set them
// beforehand.
bool TfPrincipal::Conecta(const std::string& banco, const std::string& senha, std::string& motivo,
                          bool& semServidor) {
  try {
    TdmCon::ConectaBanco(dmCon->sqlCon, banco, senha);
    return dmCon->sqlCon.Connected();
  } catch (const std::exception& e) {
    motivo = TdmCon::MotivoFalhaConexao(banco, e);
    // The marker password means the library was not there at the start, so the message also names
    // the path where it was looked for; the connection error alone would not tell this cause.
    if (senha == kSenhaAusente) motivo += "\nBiblioteca de senhas não encontrada: " + BibliotecaSenhas();
    semServidor = TdmCon::ServidorNaoEncontrado(e);
    return false;
  }
}

// Terminate asks the message loop to end but does not leave the calling method, so FormShow
// returns right after each call.
void TfPrincipal::EncerraInicio(const std::string& mensagem) {
  uf::MostraMensagem(mensagem, 2);
  Application->Terminate();
}

// Start-up runs in a fixed order: settings, passwords, connection, server date and clock, device
// lights, fiscal settings, number formats, TEF, and then pending work. Later steps use what
// earlier ones leave in shared state. A problem with the address settings, or no usable database,
// ends the start early, and the steps after it do not run.
void TfPrincipal::FormShow() {
  TeclouEsc = false;

  // Rede, like Relogio and Sons elsewhere, is used when it is set; otherwise the platform's
  // default object serves. This lets another implementation be put in without changing the
  // callers.
  if ((Rede != nullptr ? Rede : platform::os::Network::Default())->InternetConnected()) {
    LbMensagens->SetCaption("Terminal sem Usuário");
    sbMensagensRodape->SetPanelText(1, "Terminal sem Usuário");
  }

  // A terminal whose settings name no database does not start: it would work on nothing.
  std::string execFolder = rtl::ExecFolder(rtl::ParamStr0());
  const std::string endereco = execFolder + "Endereco.ini";
  std::string problema = uf::ProblemaArquivoIni(endereco, true);
  if (problema.empty()) {
    // The address file is read only after it has passed its check, and then just connection 1 is
    // checked. Connection 2 is checked further down, when it is really needed, so a fault in it
    // does not stop a terminal that reaches its server.
    uf::ReadEnderecoIni(execFolder);
    problema = uf::ProblemaConexaoEndereco(endereco, 1);
  }
  if (!problema.empty()) {
    EncerraInicio(problema);
    return;
  }
  // Without a usable scale file the terminal goes on without a scale.
  if (std::string balanca = uf::ProblemaArquivoIni(execFolder + "Grambel.ini", false); !balanca.empty())
    uf::MostraMensagem(balanca, 2);
  uf::ReadGrambelIni(execFolder);

  if (rtl::FileExists(BibliotecaSenhas())) {
    // Without an identifier the text "0" itself becomes the password; with one, the password is
    // what Codifica returns for it.
    uf::sSenhaConexao1 = !uf::sIdConexao1.empty() ? uf::Codifica("D", idSenha(uf::sIdConexao1)) : idSenha("0");
    uf::sSenhaConexao2 = !uf::sIdConexao2.empty() ? uf::Codifica("D", idSenha(uf::sIdConexao2)) : idSenha("0");
  } else {
    uf::sSenhaConexao1 = kSenhaAusente;
    uf::sSenhaConexao2 = kSenhaAusente;
  }

  // In this method lResposta means that connection 1 was opened. The authorisation methods use the
  // same field for their own answer, so it has to be tested here before anything else can write
  // it.
  dma->lResposta = true;
  uf::lModoOffLine = false;
  std::string motivo;
  bool semServidor = false;
  if (Conecta(uf::sConexao1, uf::sSenhaConexao1, motivo, semServidor)) {
    // When both settings name the same database there is no separate server, so the terminal
    // counts as off-line even though the connection succeeded.
    if (uf::sConexao1 == uf::sConexao2) uf::lModoOffLine = true;
  } else {
    dma->lResposta = false;
  }

  // The server's failure is named: not reached, or the engine's reason for its database.
  const std::string falhaServidor =
      (semServidor ? "Servidor não encontrado" : "Não foi possível abrir o banco de dados do servidor") +
      std::string("\n") + motivo;
  // A failed first connection has two outcomes. If sAtualizaPdv is exactly "SIM" the operator is
  // warned and connection 2 is tried; otherwise the start ends with the server's failure. With a
  // successful first connection both branches are passed over.
  if (uf::sAtualizaPdv == "SIM" && !dma->lResposta) {
    uf::MostraMensagem(semServidor ? "Servidor não encontrado. O sistema em modo off-line\n" + motivo
                                   : falhaServidor + "\nO sistema em modo off-line",
                       2);
    // The shared connection object is closed before it is pointed at the second database.
    dmCon->sqlCon.Close();
    std::string motivoLocal = uf::ProblemaConexaoEndereco(endereco, 2);
    bool semServidorLocal = false;
    // An empty motivoLocal means the settings for connection 2 are usable, and only then is it
    // tried. If either step fails, the same variable holds the reason shown below.
    if (motivoLocal.empty() && Conecta(uf::sConexao2, uf::sSenhaConexao2, motivoLocal, semServidorLocal)) {
      uf::lModoOffLine = true;
      sbMensagensRodape->SetPanelText(0, "Modo off-line");
    } else {
      Mensagens("Conexão modo off não encontrada", "Digite uma nova entrada:");
      EncerraInicio("Conexão modo off não encontrada\n" + motivoLocal);
      return;
    }
  } else if (!dma->lResposta) {
    EncerraInicio(falhaServidor);
    return;
  }

  if (dmCon->sqlCon.Connected()) {
    platform::os::Clock* relogio = Relogio != nullptr ? Relogio : platform::os::Clock::Default();
    // The PC's time is taken before the query and handed to AjustaRelogio, so that a slow answer
    // is not mistaken for a wrong clock.
    const rtl::TDateTime antes = relogio->Now();
    // An open dataset would not run its query again on Open, so it is closed first to get the
    // server's present date and time.
    dmCon->qrData.Close();
    dmCon->qrData.Open();
    rtl::TDateTime data = dmCon->qrData.FieldByName("DATA").AsDateTime();
    rtl::TDateTime hora = dmCon->qrData.FieldByName("HORA").AsDateTime();
    dmCon->qrData.Close();
    uf::dDataServidor = data;
    if (dmb != nullptr) dmb->Data = data;
    AjustaRelogio(data, hora, antes);
  }

  SetCaption("Lumivendo-e | v7.1 | " + ObtemEnderecoIP() + " | Suporte: " + FoneSuporte());

  // The local files count as outdated unless Usuarios.cds carries the server's date. Comparing the
  // formatted dates drops the time of day: a file made at 08:15 is current for a server reading of
  // 14:00 on the same day. With no server date, or no file, the flag stays true and the next login
  // makes the files again.
  lArquivosDesatualizados = true;
  rtl::TDateTime idade = 0;
  if (uf::dDataServidor != 0 &&
      rtl::FileAge(rtl::MapWindowsPath(uf::sPastaBase + "Dados\\Usuarios.cds"), idade) &&
      rtl::DateToStr(idade) == rtl::DateToStr(uf::dDataServidor))
    lArquivosDesatualizados = false;

  std::string display = UpperTrim(uf::sModeloDisplay);
  if (display != "DISNENHUM" && !display.empty()) Mensagens("Seja Bem Vindo(a)", "Digite uma nova operação:");

  nQtdeDigitada = nPrecoDigitado = nDescontoDigitado = 0;

  // These lights show what the settings declare, not whether a device answers. An empty setting or
  // one of the words for none gives red; another text, such as "SERIAL", gives green.
  std::string leitor = UpperTrim(uf::sModeloLeitor);
  AcendeIndicador("LEITOR", !(leitor.empty() || leitor == "NENHUMA" || leitor == "NAO" || leitor == "NENHUM"));
  std::string balanca = UpperTrim(uf::sModeloBalanca);
  AcendeIndicador("BALANCA", !(balanca.empty() || balanca == "NENHUMA" || balanca == "NAO"));
  std::string gaveta = UpperTrim(uf::sUsaGaveta);
  AcendeIndicador("GAVETA", !(gaveta.empty() || gaveta == "NENHUMA" || gaveta == "NAO"));

  MostraAbaItens();
  edtCodigoPro->SetFocus();
  lItemLancado = true;

  LeConfiguracoesNFCe();
  // Comes after LeConfiguracoesNFCe so that a value read there does not have the last word.
  DUZaZIv1->Configuracoes().WebServices().SetSalvar(true);
  ConfiguraDANFE();

  // Zero or negative decimals are replaced by 2 before DefineFormatosItens turns them into the
  // display masks.
  if (dma->Loj_Qtdecimalquant <= 0) dma->Loj_Qtdecimalquant = 2;
  if (dma->Loj_Qtdecimalpreco <= 0) dma->Loj_Qtdecimalpreco = 2;
  DefineFormatosItens();

  InicializaTEF();
  // Pending work is taken up last, when the settings, the formats and the TEF have been dealt
  // with, and only with an open connection.
  if (Ganchos.PendenciasAoIniciar && dmCon->sqlCon.Connected()) Ganchos.PendenciasAoIniciar();
}

// The answer is passed on through Action. On yes the form is hidden, and in the VCL a main form
// closed with any action but caNone ends the application; on any other answer caNone keeps the
// terminal running and the entry fields are reset for the next operation.
void TfPrincipal::FormClose(TCloseAction& Action) {
  (Sons != nullptr ? Sons : platform::os::Sounds::Default())->MessageBeep(MB_ICONERROR);
  Mensagens("Finaliza o Lumivendo-e ?", " ENTER <Sim> Esc <Nao>:");
  if (uf::MostraDialogo("Deseja realmente fechar o Lumivendo-e ?", 3, 3, 1) == mrYes) {
    uf::MostraMensagem(
        "Já fez seu backup hoje? Não esqueça de fazé-lo. O maior patrimônio da empresa é a informação.", 2);
    Action = TCloseAction::caHide;
    return;
  }
  Mensagens("Aguardando uma tecla de função ?", " ENTER <SIM> ESC <NAO>:");
  LimpaEntrada();
  Action = TCloseAction::caNone;
}

// The reader's form is released from this screen unconditionally when it exists. The application's
// handlers are cleared only while this is still the main form, so that those set by another main
// form are left alone.
void TfPrincipal::FormDestroy() {
  if (fSh != nullptr) fSh->OnLeituraLeitor = nullptr;
  if (Application != nullptr && Application->MainForm() == this) {
    Application->OnMessage = nullptr;
    Application->OnHint = nullptr;
    Application->OnException = nullptr;
  }
}

// Sets the date and number formats first, even when the clock is then left as it is, because
// FormShow and the screens format values with them. A lidoApos of zero means no earlier reading is
// known, and the server's time is then compared with the present moment alone.
void TfPrincipal::AjustaRelogio(rtl::TDateTime data, rtl::TDateTime hora, rtl::TDateTime lidoApos) {
  rtl::FormatSettings.DecimalSeparator = ',';
  rtl::FormatSettings.DateSeparator = '/';
  rtl::FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  rtl::FormatSettings.LongTimeFormat = "hh:nn:ss";
  platform::os::Clock* relogio = Relogio != nullptr ? Relogio : platform::os::Clock::Default();
  // The server's time was read between lidoApos and now: within a second of that span the PC's
  // clock is right, and stepping it would only move it back by the time the answer took.
  constexpr rtl::TDateTime kUmSegundo = 1.0 / 86400;
  const rtl::TDateTime servidor = rtl::ReplaceTime(data, hora);
  const rtl::TDateTime agora = relogio->Now();
  // The smaller of the two readings is taken, in case the PC's clock was moved back while the
  // query ran.
  const rtl::TDateTime desde = lidoApos != 0 ? std::min(lidoApos, agora) : agora;
  // With lidoApos 10:00:00 and agora 10:00:03 a server time between 09:59:59 and 10:00:04 leaves
  // the clock alone, so 10:00:01 returns here. A server time of 10:00:10 lies outside and is set.
  if (servidor > desde - kUmSegundo && servidor < agora + kUmSegundo) return;
  std::string error;
  // Without the right to set the clock the PC keeps its own time.
  relogio->SetLocalTime(servidor, error);
}

std::string TfPrincipal::ObtemEnderecoIP() { return (Rede != nullptr ? Rede : platform::os::Network::Default())->IPv4Address(); }

namespace {

// Decides whether texts measured earlier can still be trusted. A format field left out of this
// comparison would let a column keep a width measured for text that now looks different, so a new
// setting that affects display belongs here too.
bool MesmosFormatos(const rtl::TFormatSettings& a, const rtl::TFormatSettings& b) {
  return a.DecimalSeparator == b.DecimalSeparator && a.ThousandSeparator == b.ThousandSeparator &&
         a.DateSeparator == b.DateSeparator && a.TimeSeparator == b.TimeSeparator &&
         a.ShortDateFormat == b.ShortDateFormat && a.LongDateFormat == b.LongDateFormat &&
         a.ShortTimeFormat == b.ShortTimeFormat && a.LongTimeFormat == b.LongTimeFormat &&
         a.TwoDigitYearCenturyWindow == b.TwoDigitYearCenturyWindow &&
         std::equal(std::begin(a.ShortMonthNames), std::end(a.ShortMonthNames), std::begin(b.ShortMonthNames)) &&
         std::equal(std::begin(a.LongMonthNames), std::end(a.LongMonthNames), std::begin(b.LongMonthNames)) &&
         std::equal(std::begin(a.ShortDayNames), std::end(a.ShortDayNames), std::begin(b.ShortDayNames)) &&
         std::equal(std::begin(a.LongDayNames), std::end(a.LongDayNames), std::begin(b.LongDayNames));
}

// Compares the font properties that the grid measurements depend on; a difference in any of them
// makes AjustaColunasGrade start afresh.
bool MesmaFonte(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic && a.Color == b.Color;
}

}  // namespace

// What the fits of a grid measured, cell by cell: the text with its width (margin included), and the
// field's value it was read from. The widths hold for the fonts of the grid and its parents and the
// widths of the titles, measured again at every fit (a font changed in any way that matters changes
// them too). A cell's text is taken again from its value alone while the column shows the same field
// (same type and display format, no text handler) under the same format settings: the display text is
// made of nothing else. Any other cell is read as the grid shows it. A row whose cells all came from
// its values keeps their stamp (TDataSet::DisplayRowStamp): while the row shows the same stamp it is
// not read again, unless a column shows a calculated field (worked out anew at each reading).
struct TfPrincipal::TMedidasGrade {
  // While porValor is true, texto was read from exactly valor and the cell can be skipped. lido
  // concerns the present fit alone and is reset for each row about to be read.
  struct Celula {
    std::string texto;
    platform::data::Variant valor;
    bool porValor = false;  // valor tells texto
    bool lido = false;      // the value read at this fit (valor holds it)
  };
  struct Coluna {
    // Kept for comparison and never dereferenced, since the field may have been destroyed between
    // two fits. Type, format and handler are stored beside it so that a changed field is noticed
    // even at the same address.
    const platform::data::TField* campo = nullptr;
    platform::data::TFieldType tipo = platform::data::TFieldType::ftString;
    std::string formato;
    bool texto = false;  // the field has a text handler
    std::vector<Celula> linhas;
    std::vector<int> larguras;  // of linhas' texts (-1: not measured yet)
    int maior = -1;             // the largest of larguras (-1: to be found again)
  };
  std::vector<TFont> fontes;
  std::vector<int> titulos;
  rtl::TFormatSettings formatos;
  std::vector<Coluna> colunas;
  std::vector<uint64_t> carimbos;  // per row: the stamp its cells were taken from, 0 when to be read
};

// Drops the measurements of all grids, so the next fit of each one reads and measures its rows
// from the beginning.
void TfPrincipal::EsqueceMedidasGrades() { medidasGrades_.clear(); }

// Works in three stages: find out which remembered measurements still hold, read and measure the
// cells that may have changed, then share out the grid's width. It runs on each resize of a grid,
// which is why so much is remembered; without that, each call would read and measure up to 200
// rows again.
void TfPrincipal::AjustaColunasGrade(TDBGrid& grade) {
  namespace data = platform::data;
  std::vector<TColumn>& columns = grade.Columns();
  if (columns.empty()) return;
  // Each column as wide as its title and the widest text it shows (the first rows are enough).
  constexpr int kLinhasMedidas = 200;
  // A grid of 5000 rows is measured on its first 200, and a negative row count is treated as none.
  const int linhas = std::max(0, std::min(grade.RowCount(), kLinhasMedidas));
  const auto nLinhas = static_cast<std::size_t>(linhas);
  const std::size_t n = columns.size();
  std::vector<int> minimo(n, 0);
  // A column without a title shows its field name, so that is measured instead. The added letter
  // serves as margin, and the result is the width below which the column is not shrunk later.
  for (std::size_t i = 0; i < n; ++i)
    minimo[i] = grade.TextWidth((columns[i].Title.empty() ? columns[i].FieldName : columns[i].Title) + "A");
  TMedidasGrade& medidas = medidasGrades_[&grade];
  bool mesmasFontes = true;
  std::size_t k = 0;
  // Walks from the grid up through its parents, since a control may take its font from them. k
  // counts the levels compared; the test that follows also compares it with the stored count,
  // which catches a chain that has become shorter while its fonts still match.
  for (const TControl* c = &grade; c != nullptr && mesmasFontes; c = c->Parent(), ++k)
    mesmasFontes = k < medidas.fontes.size() && MesmaFonte(c->Font(), medidas.fontes[k]);
  if (medidas.titulos != minimo || !mesmasFontes || k != medidas.fontes.size()) {
    std::vector<TFont> fontes;
    for (const TControl* c = &grade; c != nullptr; c = c->Parent()) fontes.push_back(c->Font());
    // Replaces the whole record, leaving no text, width or stamp of the old fonts. The current
    // formats go in at once, so the format comparison just below finds them equal.
    medidas = TMedidasGrade{std::move(fontes), minimo, rtl::FormatSettings, {}, {}};
  }
  // The answer is kept before the stored formats are updated, because the column loop still has to
  // know that they had changed.
  const bool mesmosFormatos = MesmosFormatos(medidas.formatos, rtl::FormatSettings);
  if (!mesmosFormatos) medidas.formatos = rtl::FormatSettings;
  medidas.colunas.resize(n);
  medidas.carimbos.resize(nLinhas, 0);

  // The fields whose values tell their texts, as the grid reads them (an open dataset through an
  // enabled source).
  data::TDataSet* ds = grade.DataSet();
  const bool aberta = ds != nullptr && grade.DataSource() != nullptr &&
                      grade.DataSource()->State() != data::TDataSetState::dsInactive;
  std::vector<const data::TField*> porValor(n, nullptr);
  bool algum = false;
  bool calculado = false;
  for (std::size_t i = 0; i < n; ++i) {
    TMedidasGrade::Coluna& coluna = medidas.colunas[i];
    const data::TField* campo = aberta ? ds->FindField(columns[i].FieldName) : nullptr;
    // Any difference means equal values no longer prove equal texts. The cells lose porValor and
    // the stamps are cleared, so the rows are read again. The widths are kept on purpose: mede
    // measures a text only if it really differs from the stored one.
    if (!mesmosFormatos || campo == nullptr || campo != coluna.campo || campo->DataType() != coluna.tipo ||
        campo->DisplayFormat() != coluna.formato || static_cast<bool>(campo->OnGetText) != coluna.texto) {
      for (TMedidasGrade::Celula& c : coluna.linhas) c.porValor = false;
      std::fill(medidas.carimbos.begin(), medidas.carimbos.end(), 0);
      coluna.campo = campo;
      coluna.tipo = campo != nullptr ? campo->DataType() : data::TFieldType::ftString;
      coluna.formato = campo != nullptr ? campo->DisplayFormat() : std::string();
      coluna.texto = campo != nullptr && campo->OnGetText;
    }
    coluna.linhas.resize(nLinhas);
    // Rows gone may take the largest width with them.
    if (coluna.larguras.size() > nLinhas) coluna.maior = -1;
    coluna.larguras.resize(nLinhas, -1);
    // A text handler may use more than the field's value, so a column that has one stays out of
    // porValor and is read as the grid shows it, row by row, at each fit.
    if (campo != nullptr && !campo->OnGetText) {
      porValor[i] = campo;
      algum = true;
      calculado = calculado || campo->Calculated();
    }
  }
  // The rows to read: those whose values may differ from what their cells were taken from.
  std::vector<int> lidas;
  for (int r = 0; r < linhas; ++r) {
    uint64_t& carimbo = medidas.carimbos[static_cast<std::size_t>(r)];
    // The stamp is zero when no column can be judged by its values. Zero never counts as a match,
    // so such a row goes on the list to be read.
    const uint64_t agora = algum ? ds->DisplayRowStamp(r) : 0;
    if (agora != 0 && agora == carimbo && !calculado) continue;
    // Stored before the row is read, on the expectation that reading succeeds; mede sets it back
    // to zero if a cell cannot be tied to its value.
    carimbo = agora;
    lidas.push_back(r);
  }
  // One reading per row; a row that cannot be read is read cell by cell, as the grid does it.
  for (int r : lidas) {
    const auto linha = static_cast<std::size_t>(r);
    for (TMedidasGrade::Coluna& coluna : medidas.colunas) coluna.linhas[linha].lido = false;
    if (!algum) continue;
    try {
      // One call gives the values of the whole row. A cell whose value equals the stored one keeps
      // porValor and is passed over by mede; the others store the new value and are marked as
      // read, which is what allows mede to trust their text afterwards.
      ds->ReadDisplayRow(r, [&] {
        for (std::size_t i = 0; i < n; ++i) {
          if (porValor[i] == nullptr) continue;
          TMedidasGrade::Celula& c = medidas.colunas[i].linhas[linha];
          const data::Variant& valor = porValor[i]->Value();
          if (c.porValor && c.valor == valor) continue;
          c.porValor = false;
          c.valor = valor;
          c.lido = true;
        }
      });
    } catch (const std::exception&) {
      // The row may have failed halfway, with some cells already marked. The marks are removed
      // from all columns, so mede reads each cell through the grid and clears the stamp, and the
      // row is tried again at the next fit.
      for (TMedidasGrade::Coluna& coluna : medidas.colunas) {
        coluna.linhas[linha].porValor = false;
        coluna.linhas[linha].lido = false;
      }
    }
  }
  // A cell is measured again when its text may have changed: a cell of a column read as the grid
  // shows it, or of a row read now whose value is not the one its text came from.
  const auto mede = [&](std::size_t i, int r) {
    const auto linha = static_cast<std::size_t>(r);
    TMedidasGrade::Celula& celula = medidas.colunas[i].linhas[linha];
    if (celula.porValor) return;
    TMedidasGrade::Coluna& coluna = medidas.colunas[i];
    int& largura = coluna.larguras[linha];
    std::string agora = grade.Cell(r, static_cast<int>(i));
    if (largura < 0 || agora != celula.texto) {
      const int antes = largura;
      largura = grade.TextWidth(agora + "AA");
      celula.texto = std::move(agora);
      // If the cell that was the widest shrinks, the new maximum is unknown and is searched for
      // later. With widths 80 and 50, a fall from 80 to 60 sets maior to -1, while a rise from 50
      // to 90 simply makes it 90.
      if (coluna.maior >= 0 && largura < antes && antes == coluna.maior) coluna.maior = -1;
      else if (coluna.maior >= 0) coluna.maior = std::max(coluna.maior, largura);
    }
    // A text read whole (a cell the grid could not read shows nothing) comes again from the same value.
    celula.porValor = celula.lido && (!celula.texto.empty() || data::IsNull(celula.valor));
    if (!celula.porValor && porValor[i] != nullptr) medidas.carimbos[linha] = 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Columns judged by value need just the rows on the list; the others are visited in all
    // measured rows, because nothing tells whether their text has changed.
    if (porValor[i] != nullptr) {
      for (int r : lidas) mede(i, r);
    } else {
      for (int r = 0; r < linhas; ++r) mede(i, r);
    }
  }
  int total = 0;
  int weights = 0;
  std::vector<int> weight(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    TColumn& c = columns[i];
    TMedidasGrade::Coluna& coluna = medidas.colunas[i];
    if (coluna.maior < 0)
      coluna.maior = coluna.larguras.empty() ? 0 : *std::max_element(coluna.larguras.begin(), coluna.larguras.end());
    c.Width = std::max(minimo[i], coluna.maior);
    total += c.Width;
    platform::data::TField* field =
        grade.DataSet() != nullptr ? grade.DataSet()->FindField(c.FieldName) : nullptr;
    // Text columns take the room left over (or give it back), by their size.
    weight[i] = field != nullptr && field->Size() > 0 ? field->Size() : 0;
    weights += weight[i];
  }
  if (weights == 0) {
    // No text column known (no dataset yet): every column takes its share.
    std::fill(weight.begin(), weight.end(), 1);
    weights = static_cast<int>(weight.size());
  }
  // The lines between columns and the row indicator also use up width, so they are counted before
  // the free space is worked out.
  if (grade.ColLines()) total += static_cast<int>(columns.size());
  if (grade.Indicator()) total += 11;
  int livre = grade.GridClientWidth() - total;
  if (livre >= 0) {
    // Free space is shared by weight: 100 pixels over weights 60 and 40 add 60 and 40. Integer
    // division can leave a few pixels unused, but never exceeds the space.
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].Width += livre * weight[i] / weights;
  } else {
    // Too narrow: the text columns shrink, never below their titles.
    int folga = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (weight[i] > 0) folga += columns[i].Width - minimo[i];
    // The shortage is limited to what the text columns can give up. With 60 pixels short and
    // columns 90 and 30 above their titles, folga is 120 and the cuts are 45 and 15. If the
    // shortage is larger than folga, each text column ends at its title's width and the grid stays
    // wider than its window.
    const int corte = std::min(-livre, folga);
    // The test on folga prevents a division by zero when no text column can shrink, and the
    // product is formed in 64 bits so that it cannot overflow.
    for (std::size_t i = 0; i < columns.size() && folga > 0; ++i)
      if (weight[i] > 0)
        columns[i].Width -= static_cast<int>(static_cast<long long>(corte) * (columns[i].Width - minimo[i]) / folga);
  }
  grade.ApplyColumnWidths();
}

void TfPrincipal::MostraDica() {
  TFont font;
  font.Name = "Tahoma";
  font.Size = 10;
  font.Bold = true;
  Application->SetHintFont(font);
}

// Handled is left untouched, so the message still follows its usual way after the focus has been
// considered.
void TfPrincipal::TrataMensagem(const TMsg& Msg, bool& /*Handled*/) { MoveFocusByKey(Msg); }

// Recognises device errors by how their text begins, so the wording raised by the drivers is part
// of the contract: a changed prefix would show the raw text instead. An unrecognised error appears
// unchanged in both places. The log always gets the original text with the class name, not the
// shortened message.
void TfPrincipal::TrataExcecao(const std::exception& E) {
  std::string texto = E.what();
  std::string mensagem = texto, rodape = texto;
  if (rtl::StartsStr("Timeout: Módulo não respondeu", texto)) {
    mensagem = "Módulo Não Respondeu";
    rodape = "Módulo MFe não Respondeu";
  } else if (rtl::StartsStr("Communication error 2:", texto) || rtl::StartsStr("Communication error 5:", texto)) {
    mensagem = rodape = "Impressora sem Comunicação";
  } else if (rtl::StartsStr("Communication error 9999:", texto) ||
             rtl::StartsStr("Communication error 9997:", texto)) {
    mensagem = "Impressora Desligada";
    rodape = "Impressora sem Comunicação";
  }
  Mensagens(mensagem, "Digite uma nova operação: ");
  EscreveRodape(rodape);
  edtCodigoPro->Clear();
  if (fSh != nullptr) fSh->VUDaSAT1.DoLog(NomeClasse(E) + " - " + texto);
}

// The operator line repaints while an operation runs, but the keys typed meanwhile wait for the
// operation to end: a second F6 must not start a second closing inside the first.
void TfPrincipal::Mensagens(const std::string& Texto1, const std::string& Texto2) {
  if (fSh != nullptr) fSh->MensagemDisplay(Texto1, Texto2);
  Application->ProcessPaintMessages();
  LbMensagens->SetCaption(Texto1);
  Application->ProcessPaintMessages();
}

void TfPrincipal::Avisos(const std::string& Mensagem) { LbMensagens->SetCaption(Mensagem); }

void TfPrincipal::EscreveRodape(const std::string& texto) {
  Application->ProcessPaintMessages();
  sbMensagensRodape->SetPanelText(1, texto);
  Application->ProcessPaintMessages();
}

// Hooks in Ganchos may be unset; here a click then does nothing.
void TfPrincipal::Label5Click() {
  if (Ganchos.SalvaNFCeSemAssinatura) Ganchos.SalvaNFCeSemAssinatura();
}

void TfPrincipal::MostraAbaItens(const std::string& /*texto*/) { PageControl1->SetActivePage(AbaEmissor); }

// Matches exact upper-case names, and an unknown name changes nothing. The two fiscal lights
// exclude each other: lighting "NFC" forces the SAT/MFe pair to red, and lighting "SAT" or "MFE"
// forces the NFC-e pair to red. The last of these calls therefore decides both pairs.
void TfPrincipal::AcendeIndicador(const std::string& nome, bool aceso) {
  auto set = [aceso](TImage* verde, TImage* vermelho) {
    verde->SetVisible(aceso);
    vermelho->SetVisible(!aceso);
  };
  if (nome == "GAVETA") set(imgGavetaVerde, imgGavetaVermelha);
  if (nome == "LEITOR") set(imgLeitorVerde, imgLeitorVermelho);
  if (nome == "BALANCA") set(imgBalancaVerde, imgBalancaVermelha);
  if (nome == "TEF") set(imgTEFVerde, imgTEFVermelho);
  if (nome == "NFC") {
    set(imgNFCeVerde, imgNFCeVermelho);
    set(imgMFEVerde, imgMFEVermelho);
    imgMFEVerde->Hide();
    imgMFEVermelho->Show();
  }
  if (nome == "SAT" || nome == "MFE") {
    set(imgMFEVerde, imgMFEVermelho);
    imgNFCeVerde->Hide();
    imgNFCeVermelho->Show();
  }
}

void TfPrincipal::LimpaEntrada() {
  edtCodigoPro->Clear();
  edtQtde->SetText("1");
  // In the VCL, setting the focus to a control that is hidden or disabled raises an error, and
  // this method also runs while other windows are open.
  if (edtCodigoPro->CanFocus()) edtCodigoPro->SetFocus();
}

// An installed starter takes over completely, including the light and the messages; without one
// the TEF is reported as not started.
void TfPrincipal::InicializaTEF() {
  if (IniciadorTEF) return IniciadorTEF();
  AcendeIndicador("TEF", false);
  Mensagens("TEF não inicializado", "Digite uma nova operação: ");
}

namespace {
// Marks the main screen busy for the life of the guard, also when the operation raises.
class TOperacaoEmCurso {
 public:
  // A count is used instead of a flag because operations nest: a key handled by FormKeyDown may
  // lead to InterpretaOperacao, and the end of the inner one must not free the screen while the
  // outer one still runs.
  explicit TOperacaoEmCurso(int& contador) : contador_(contador) { ++contador_; }
  ~TOperacaoEmCurso() { --contador_; }
  // A copy would count down a second time without having counted up, so copying is forbidden.
  TOperacaoEmCurso(const TOperacaoEmCurso&) = delete;
  TOperacaoEmCurso& operator=(const TOperacaoEmCurso&) = delete;

 private:
  int& contador_;
};
}  // namespace

void TfPrincipal::FormKeyDown(Word& Key, TShiftState Shift) {
  // The test comes before the guard is created, as the guard itself marks the screen busy. Zeroing
  // the key swallows it. Esc is let through so that the running operation can still be told to
  // stop.
  if (EmOperacao() && Key != VK_ESCAPE) {
    Key = 0;
    return;
  }
  TOperacaoEmCurso emCurso(operacoesEmCurso_);
  Operacoes.ExecutaTecla(Key, Shift);
}

void TfPrincipal::edtCodigoProKeyDown(Word& Key) {
  if (Key != VK_RETURN) return;
  std::string texto = edtCodigoPro->Text();
  // Enter on an empty box moves to the quantity, so the operator can set it before the code.
  if (texto.empty()) {
    edtQtde->SetFocus();
    Mensagens("Quantidade", "Digite uma nova operação:  ");
    return;
  }
  // For the reader model "SERIAL" sCodigoProduto keeps just the digits of the converted text.
  // InterpretaOperacao does not use this value; it takes the text from the box again.
  uf::sCodigoProduto = uf::sModeloLeitor == "SERIAL" ? uf::ApenasNumeros(uf::TextoParaCodigos(texto)) : texto;
  InterpretaOperacao();
}

void TfPrincipal::InterpretaOperacao() {
  std::string texto = edtCodigoPro->Text();
  if (texto.empty()) {
    LimpaEntrada();
    return;
  }
  TOperacaoEmCurso emCurso(operacoesEmCurso_);
  // Registered operations come before items, so "33*" opens the till and is never looked up as a
  // product. If neither accepts the text the entry is cleared; when one does, it is left to that
  // operation to deal with the entry fields.
  if (Operacoes.Executa(texto)) return;
  if (Operacoes.ExecutaItem(texto)) return;
  LimpaEntrada();
}

// A reading is dropped while an operation runs, while another window is active, or when the entry
// box cannot take the focus; otherwise it could land in the middle of a payment or a dialog. An
// accepted reading follows the same path as a typed code followed by Enter.
void TfPrincipal::LeituraLeitor(const std::string& codigo) {
  if (EmOperacao() || Screen == nullptr || Screen->ActiveForm() != this || !edtCodigoPro->CanFocus()) return;
  edtCodigoPro->SetText(codigo);
  edtCodigoPro->SetFocus();
  Word key = VK_RETURN;
  edtCodigoProKeyDown(key);
}

namespace {
constexpr const char* kCaixaIndisponivel = "Controle de caixa não disponível";
}

// An unset hook counts as a refusal, so a caller that depends on the till does not go on without
// its control.
bool TfPrincipal::VerificaCaixa(const std::string& tipo) {
  if (!Ganchos.VerificaCaixa) {
    Mensagens(kCaixaIndisponivel, "Digite uma nova operação: ");
    return false;
  }
  return Ganchos.VerificaCaixa(tipo);
}

void TfPrincipal::OperacaoCaixa(const std::function<void()>& gancho) {
  if (gancho) {
    gancho();
    return;
  }
  Mensagens(kCaixaIndisponivel, "Digite uma nova operação: ");
  LimpaEntrada();
}

void TfPrincipal::AbreCaixa() { OperacaoCaixa(Ganchos.AbreCaixa); }

void TfPrincipal::FechaCaixa() { OperacaoCaixa(Ganchos.FechaCaixa); }

void TfPrincipal::AbreTelaLogin() {
  TfLogin tela(this);
  tela.ShowModal();
}

// Prepares the local files, asks for the user, and then loads what depends on that user: store
// name, signature registrations and decimals. The TEF, the till and its check come last because
// they need the user and the store. Failing to prepare the files or to log in ends the sequence
// with the entry cleared.
void TfPrincipal::EfetuaLogin() {
  // Cleared before InicializaCaixa, which would otherwise skip the SAT or MFE device while this
  // flag is set.
  uf::lEmissaoNfce = false;
  if (!PreparaArquivosLocais()) {
    LimpaEntrada();
    return;
  }
  AbreTelaLogin();
  if (!dma->UsuarioLogado()) {
    Mensagens("Terminal sem usuário", "Digite uma nova operação: ");
    LimpaEntrada();
    return;
  }
  lblUsuario->SetCaption(dma->cdsLogin.FieldByName("USU_APELIDO").AsString());
  // The store table must be open before it is searched. If the user's store is not found the
  // footer stays as it was and the login goes on.
  if (dma->cdsLoja.Active() &&
      dma->cdsLoja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()})))
    EscreveRodape("Loja: " + dma->cdsLoja.FieldByName("LOJ_NOMEABR").AsString());
  PreencheCNPJsAssinatura();
  DefineFormatosItens();
  if (!uf::sModeloTef.empty() && uf::sModeloTef != "0") InicializaTEF();
  if (InicializaCaixa()) VerificaCaixa("V");
}

// Called at the start and again after each login, so that the masks and whoever receives them
// through the hook follow the decimals now held in dma.
void TfPrincipal::DefineFormatosItens() {
  sMascaraQtde = uf::MascaraDecimais(dma->Loj_Qtdecimalquant);
  sMascaraPreco = uf::MascaraDecimais(dma->Loj_Qtdecimalpreco);
  if (Ganchos.FormatosItens) Ganchos.FormatosItens(sMascaraQtde, sMascaraPreco);
}

// Makes sure that each local table has its file before anyone logs in. Success is judged by
// looking for the files again at the end, not by whether the generation steps complained.
bool TfPrincipal::PreparaArquivosLocais() {
  const std::string& base = uf::sPastaBase;
  // Main files are made again when they are outdated or when one is absent; auxiliary files
  // further down are made just for those absent.
  if (lArquivosDesatualizados || !TdmBin::Ausentes(dmBin->Principais(), base).empty()) AbreArquivosBinarios();
  std::vector<TdmBin::Tabela*> auxiliares = TdmBin::Ausentes(dmBin->Auxiliares(), base);
  if (!auxiliares.empty()) {
    // The message on the screen is saved and put back after success. After an error it is not
    // restored, so the text shown by the exception handler remains.
    const std::string aviso = LbMensagens->Caption();
    Mensagens("Aguarde. Gerando arquivos auxiliares", "Digite uma nova operação: ");
    try {
      dmBin->GeraArquivos(auxiliares, base);
      Avisos(aviso);
    } catch (const std::exception&) {
      // Hands the error to TrataExcecao and continues, because the check for absent files below
      // gives the final answer.
      Application->HandleException(std::current_exception());
    }
  }
  std::vector<TdmBin::Tabela*> todas = dmBin->Principais();
  for (TdmBin::Tabela* t : dmBin->Auxiliares()) todas.push_back(t);
  std::vector<TdmBin::Tabela*> faltam = TdmBin::Ausentes(todas, base);
  if (faltam.empty()) return true;
  // The failure itself went to the error handler (the footer keeps it).
  dma->cdsLogin.Close();
  Mensagens("Arquivo local não gerado: " + faltam.front()->arquivo, "Digite uma nova operação: ");
  return false;
}

// Sets up the fiscal device for the session, then asks through a hook whether a sale was left
// open. It returns true whenever it reaches the end; a failure shows as an exception. An unset
// hook counts as no sale pending.
bool TfPrincipal::InicializaCaixa() {
  uf::iRetorno = 0;
  Mensagens("Aguarde. Inicializando Caixa", "Digite uma nova operação: ");
  if ((uf::sEmissor == "SAT" || uf::sEmissor == "MFE") && !uf::lEmissaoNfce) {
    // The settings are read again and the device started afresh from them.
    if (fSh != nullptr && fSh->VUDaSAT1.Inicializado()) fSh->VUDaSAT1.DesInicializar();
    btLerParamsClick();
    AcendeIndicador(uf::sEmissor, fSh != nullptr && fSh->VUDaSAT1.Inicializado());
  } else {
    // This order is needed: the SAT call also turns the NFC-e light red, so the NFC call must
    // follow to make it green.
    AcendeIndicador("SAT", false);
    AcendeIndicador("NFC", true);
    LeConfiguracoesNFCe();
    ConfiguraDANFE();
  }
  bool emVenda = Ganchos.ReabreVendaPendente &&
                 Ganchos.ReabreVendaPendente(dma->Loj_CodigoI, dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger(),
                                             dmCon->DataServidor());
  Avisos(emVenda ? "Modo de Venda" : "Caixa Livre");
  Mensagens("Caixa Inicializado com Sucesso", "Digite uma nova operação: ");
  return true;
}

void TfPrincipal::AbreArquivosBinarios() {
  // Closes the tables loaded from the local files, so that their next use opens the newly written
  // ones. Since the login is among them, the user is logged out as well. The outdated flag is
  // cleared even after an error; absent files are still noticed by PreparaArquivosLocais, which
  // looks for them itself.
  auto fecha = [] {
    for (platform::data::TClientDataSet* cds :
         {&dma->cdsJuro, &dma->cdsLoja, &dma->cdsFunc, &dma->cdsPres, &dma->cdsSitu, &dma->cdsForm, &dma->cdsPlan,
          &dma->cdsUsua, &dma->cdsLogin, &dma->cdsTerm, &dma->cdsCplo})
      cds->Close();
    lArquivosDesatualizados = false;
  };
  try {
    TfM_Bina01 tela(this);
    tela.ShowModal();
  } catch (...) {
    // The tables are closed on the way out of an error too, and the original exception is passed
    // on unchanged.
    fecha();
    throw;
  }
  fecha();
}

void TfPrincipal::AbreArquivosAuxiliares() {
  TfM_Arqa01 tela(this);
  tela.ShowModal();
}

// Returns true when the operation may go on. Exactly "S" in the store's setting limits the
// terminal to sales; the refusal is then shown and the entry cleared, so the caller needs only to
// return.
bool TfPrincipal::ValidaPerfil103() {
  if (dma->loj_perfil103 != "S") return true;
  Mensagens("PDV configurado somente para venda. verifique o perfil 103", "Digite uma nova operação: ");
  LimpaEntrada();
  return false;
}

bool TfPrincipal::VerificaUsuarioLogado() {
  if (dma->cdsLogin.Active()) return true;
  Mensagens("Terminal sem usuário", "Digite uma nova operação: ");
  return false;
}

void TfPrincipal::OcultaAbas() {
  for (TTabSheet* aba : {AbaConfig, AbaEntregas, AbaPesquisas})
    if (aba->TabVisible()) aba->SetTabVisible(false);
}

void TfPrincipal::imgConfigClick() {
  // The settings tab holds the certificate, the SAT library and the printer: only a user who may
  // change the terminal's devices opens it.
  if (!AbaConfig->TabVisible()) {
    if (!dma->UsuarioLogado()) {
      uf::MostraMensagem("Nenhum usuário logado!", 2);
      return;
    }
    // User code 1 is let in without looking at the profiles; others need right 205. Hiding the tab
    // again needs no right, as the whole check applies only while it is hidden.
    if (dma->cdsLogin.FieldByName("USU_CODIGO").AsInteger() != 1 &&
        !uf::TemDireito(dma->cdsLogin.FieldByName("USU_PERFIS").AsString(), 205)) {
      uf::MostraMensagem("Usuário sem permissão p/ executar esta ação!", 2);
      return;
    }
  }
  AbaConfig->SetTabVisible(!AbaConfig->TabVisible());
}

void TfPrincipal::imgEntregaClick() { AbaEntregas->SetTabVisible(!AbaEntregas->TabVisible()); }

void TfPrincipal::imgPesquisasClick() { AbaPesquisas->SetTabVisible(!AbaPesquisas->TabVisible()); }

void TfPrincipal::IniciaTransacao() { TransacaoAtual = dmCon->sqlCon.StartTransaction(); }

// Undoes a failed operation in the database and in memory. The hook chooses the dataset for tipo,
// and null means there is none to undo. "CAIXA" ends without a message, "FINA" reports the failure
// but keeps the entry, and other kinds report it and clear the entry.
void TfPrincipal::DesfazTransacao(const std::string& tipo) {
  (Sons != nullptr ? Sons : platform::os::Sounds::Default())->MessageBeep(MB_ICONERROR);
  platform::data::TClientDataSet* cds = Ganchos.DataSetDesfeito ? Ganchos.DataSetDesfeito(tipo) : nullptr;
  // Cancel gives up the row being edited, while CancelUpdates also throws away changes already
  // posted in memory. "FINA" passes false and so keeps its posted rows.
  auto cancela = [cds](bool alteracoes) {
    if (cds == nullptr || !cds->Active()) return;
    cds->Cancel();
    if (alteracoes) cds->CancelUpdates();
  };
  // The rollback precedes the messages, so the database is not left in an open transaction while a
  // dialog waits for the operator. The reset then prevents a later call from undoing the same
  // transaction twice.
  if (TransacaoAtual) TransacaoAtual->Rollback();
  TransacaoAtual.reset();
  if (tipo == "CAIXA") {
    cancela(true);
    return;
  }
  if (tipo == "FINA") {
    cancela(false);
    Mensagens("Transações não efetivadas no banco", "Tecle <Enter> p/ continuar");
    uf::MostraMensagem("Transações não efetivadas no banco!", 2);
    Mensagens("Transações não efetivadas no banco", "Digite uma nova operação: ");
    return;
  }
  cancela(true);
  Mensagens("Transações não efetivadas no banco", "Digite uma nova operação: ");
  uf::MostraMensagem("Transações não efetivadas no banco!", 2);
  LimpaEntrada();
}

// The request travels through fields of dma, and the answer comes back in lResposta. It is set to
// false before the window opens, so leaving without an approval counts as a refusal.
void TfPrincipal::SolicitaSenhaSupervisor(const std::string& campo, int posicao) {
  dma->iPerfil = posicao;
  dma->lResposta = false;
  dma->sCampo = campo;
  TfSenha10* tela = nullptr;
  uf::AbreFormulario(tela, "USU_PERFIS", 199);
}

void TfPrincipal::AutorizaPorDigital(const std::string& mensagem, const std::string& campo, int posicao) {
  // Refusal is the starting point: if the capture window does not open, or the fingerprint is not
  // recognised, the answer stays false. Only AutorizaTransacao, given the identified user, can
  // make it true.
  dma->lResposta = false;
  Mensagens(mensagem, "Informe sua Digital: ");
  // The capture screen goes once the answer is known, whatever happens on the way.
  struct Libera {
    TfPrincipal* principal;
    ~Libera() { principal->LiberaCapturaDigital(); }
  } libera{this};
  if (!TfCapturaDigital::ExibeForm()) return;
  int codigo = 0;
  if (!IdentificaDigital(codigo)) {
    Mensagens("Digital não confere", "Digite uma nova operação: ");
    dma->lResposta = false;
    return;
  }
  dma->lResposta = uf::AutorizaTransacao(dma->cdsUsua, campo, codigo, posicao);
}

void TfPrincipal::LiberaCapturaDigital() {
  // Deleting null does nothing and the pointer is cleared afterwards, so a repeated call, or one
  // made when the window never opened, causes no harm.
  delete fCapturaDigital;
  fCapturaDigital = nullptr;
}

}  // namespace foundation
