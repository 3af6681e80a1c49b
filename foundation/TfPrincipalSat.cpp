// The main screen's SAT settings: the pages of the configuration tab for the SAT or MF-e device,
// its network, the receipt printer and the CF-e extract; the SAT settings file they are read from
// and written to; and the device's start from them.
#include <filesystem>

#include "edoc/sat/TVUDaSAT.h"
#include "foundation/CamposIni.h"
#include "foundation/PaginaConfig.h"
#include "foundation/RegimeTributario.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/devices/TVUDaPosPrinter.h"
#include "platform/os/Secrets.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace foundation {

using namespace platform::vcl;
namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
using edoc::sat::TVUDaSATModelo;

namespace {

// Set by btLerParamsClick before it looks at the file, so it remains in force when "CorFundo" is
// blank or cannot be converted.
constexpr TColor kCorFundoPadrao = 0x88952F;
// Chosen anew at each call: TfPrincipal::Segredos when one has been set, otherwise the default
// protection. A replacement assigned to Segredos therefore counts from the next call on, and must
// stay alive while it is set.
platform::os::SecretProtection& Protecao() {
  return TfPrincipal::Segredos != nullptr ? *TfPrincipal::Segredos : *platform::os::SecretProtection::Default();
}

}  // namespace

// An empty value stays empty instead of being protected, so a blank field remains recognisable as
// blank in what is stored.
std::string TfPrincipal::ProtegeSegredo(const std::string& valor) {
  return valor.empty() ? std::string() : Protecao().Protect(valor);
}

// The reverse of ProtegeSegredo. Both use the protection in force at the time of the call, so a
// value has to be read back under the same one that protected it.
std::string TfPrincipal::LeSegredo(const std::string& armazenado) { return Protecao().Unprotect(armazenado); }

// Same rule as the NFC-e file with another ending: "Loja.exe" gives "LojaSAT.ini" beside the
// program. The printer, network and extract pages are kept in this file too.
std::string TfPrincipal::ArquivoConfiguracaoSat() {
  const std::string exe = rtl::ParamStr0();
  return rtl::ExecFolder(exe) + rtl::ChangeFileExt(rtl::ExtractFileName(exe), "SAT.ini");
}

// Creates pgConfig, so it must run before CriaAbaConfigNFCe, which adds its page to it. The
// controls are built page by page and the handlers are connected last; setting limits while
// building therefore finds no handler to run.
void TfPrincipal::CriaAbaConfigSat() {
  pgConfig = new TPageControl(this, AbaConfig);
  pgConfig->SetName("pgConfig");
  pgConfig->SetAlign(TAlign::alClient);
  // The pages appear in the order of the calls below, and the form owns each sheet.
  auto pagina = [this](const char* name, const char* caption) {
    auto* sheet = new TTabSheet(this, pgConfig);
    sheet->SetName(name);
    sheet->SetCaption(caption);
    return sheet;
  };
  tsSAT = pagina("tsSAT", "SAT");
  tsRedeSAT = pagina("tsRedeSAT", "Rede SAT");
  tsPosPrinter = pagina("tsPosPrinter", "Impressora");
  tsExtrato = pagina("tsExtrato", "Extrato");
  tsAssinatura = pagina("tsAssinatura", "Assinatura Digital");

  TPaginaConfig sat(this, tsSAT);
  sat.Move(cbxModelo, "Modelo", 0, 0);
  edLog = sat.Campo<TEdit>("edLog", "Arquivo de log", 0, 1);
  edNomeDLL = sat.Campo<TEdit>("edNomeDLL", "Biblioteca do SAT", 0, 2);
  edtCodigoAtivacao = sat.Campo<TEdit>("edtCodigoAtivacao", "Código de ativação", 0, 3);
  edtCodigoAtivacao->SetPasswordChar('*');
  edtCodUF = sat.Campo<TEdit>("edtCodUF", "Código da UF", 0, 4);
  seNumeroCaixa = sat.Campo<TSpinEdit>("seNumeroCaixa", "Número do caixa", 0, 5);
  // Bounds the register number that AplicaConfiguracaoSat copies to ide_numeroCaixa; the settings
  // file's default is 1.
  seNumeroCaixa->SetMinValue(0);
  seNumeroCaixa->SetMaxValue(999);
  sat.Move(cbxAmbiente, "Ambiente", 0, 6);
  edtNumMFESAT = sat.Campo<TEdit>("edtNumMFESAT", "Número do SAT/MFe", 0, 7);
  sePagCod = sat.Campo<TSpinEdit>("sePagCod", "Página de código", 0, 8);
  // The limit is the largest 16-bit unsigned value, because the number is later cast to uint16_t;
  // a higher maximum would wrap around in that cast.
  sePagCod->SetMinValue(0);
  sePagCod->SetMaxValue(65535);
  sfeVersaoEnt = sat.Campo<TFloatSpinEdit>("sfeVersaoEnt", "Versão dos dados", 0, 9);
  // Two decimals and a step of 0.01 suit layout versions such as the default, 0.07; with one
  // decimal that value could not be shown.
  sfeVersaoEnt->SetDecimals(2);
  sfeVersaoEnt->SetIncrement(0.01);
  sfeVersaoEnt->SetMinValue(0);
  sfeVersaoEnt->SetMaxValue(9.99);
  // Has no key in CamposSat: sePagCodChange ticks or clears it from the code page. A tick made by
  // hand lasts until the code page is applied again.
  cbxUTF8SAT = sat.Caixa("cbxUTF8SAT", "UTF-8", 0, 10);
  sat.Move(cbxXmlSignLib, "Assinatura XML", 0, 11);
  edSchemaVendaAPL = sat.Campo<TEdit>("edSchemaVendaAPL", "Schema da venda (APL)", 0, 12);
  edSchemaVendaSAT = sat.Campo<TEdit>("edSchemaVendaSAT", "Schema da venda (SAT)", 0, 13);
  edtSwHAssinatura = sat.Campo<TEdit>("edtSwHAssinatura", "Assinatura SH", 0, 14);
  edtSwHAssinatura->SetPasswordChar('*');
  edtCodigoAtivacaoMFe = sat.Campo<TEdit>("edtCodigoAtivacaoMFe", "Código de ativação do MFe", 0, 15);
  edtCodigoAtivacaoMFe->SetPasswordChar('*');

  cbxFormatXMLSAT = sat.Caixa("cbxFormatXMLSAT", "Formatar XML", 1, 0);
  cbxSalvarCFeSAT = sat.Caixa("cbxSalvarCFeSAT", "Salvar CF-e", 1, 1);
  cbxSalvarCFeCancSAT = sat.Caixa("cbxSalvarCFeCancSAT", "Salvar CF-e de cancelamento", 1, 2);
  cbxSalvarEnvioSAT = sat.Caixa("cbxSalvarEnvioSAT", "Salvar envio", 1, 3);
  cbxSepararPorCNPJSAT = sat.Caixa("cbxSepararPorCNPJSAT", "Separar por CNPJ", 1, 4);
  cbxSepararPorMESSAT = sat.Caixa("cbxSepararPorMESSAT", "Separar por mês", 1, 5);
  cbxRemoverAcentos = sat.Caixa("cbxRemoverAcentos", "Remover acentos", 1, 6);
  edtArquivosXMLEnvioCFE = sat.Campo<TEdit>("edtArquivosXMLEnvioCFE", "Pasta de envios", 1, 7);
  edtArquivosXMLVendasCFE = sat.Campo<TEdit>("edtArquivosXMLVendasCFE", "Pasta de vendas", 1, 8);
  edtArquivosXMLCancelamentosCFE = sat.Campo<TEdit>("edtArquivosXMLCancelamentosCFE", "Pasta de cancelamentos", 1, 9);
  // These three are listed by both settings files, and LeConfiguracoesNFCe reads them as well, so
  // removing them from this page would break the NFC-e side.
  edMFEInput = sat.Campo<TEdit>("edMFEInput", "Integrador: entrada", 1, 10);
  edMFEOutput = sat.Campo<TEdit>("edMFEOutput", "Integrador: saída", 1, 11);
  edMFETimeout = sat.Campo<TEdit>("edMFETimeout", "Integrador: tempo (s)", 1, 12);
  cbxTruncaArredonda = sat.Campo<TComboBox>("cbxTruncaArredonda", "Total do item", 1, 13, 60);
  // The text itself, "T" or "A", goes to uf::sTruncaArredonda, while the file keeps the position.
  // The default position is 1, which is "A".
  Itens(cbxTruncaArredonda, {"T", "A"});
  cbxCopiaRecebimento = sat.Campo<TComboBox>("cbxCopiaRecebimento", "Cópia do recebimento", 1, 14, 60);
  Itens(cbxCopiaRecebimento, {"S", "N"});
  // The last row above the status bar.
  btLerParams = sat.Botao("btLerParams", "Ler", 1, 15, 100);
  btSalvarParams = sat.Botao("btSalvarParams", "Salvar", 1, 15, 100);
  // Three buttons share row 15. With widths of 100, 100 and 110, offsets of 0, 110 and 220 leave
  // 10 pixels between them.
  btSalvarParams->SetLeft(btSalvarParams->Left() + 110);
  bInicializar = sat.Botao("bInicializar", "Inicializar", 1, 15, 110);
  bInicializar->SetLeft(bInicializar->Left() + 220);

  mLog = new TMemo(this, tsSAT);
  mLog->SetName("mLog");
  mLog->SetReadOnly(true);
  // Placed by hand in the third column, to the right of the two columns of fields. It ends at 6 +
  // 440 = 446, just above the status bar at 452, so a change of height has to move the bar too.
  mLog->SetBounds(8 + 2 * kColuna, 6, 300, 440);
  StatusBar1 = new TStatusBar(this, tsSAT);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetBounds(8 + 2 * kColuna, 452, 300, 22);
  StatusBar1->AddPanel(100);
  StatusBar1->AddPanel(0);

  // The software house's link code: the certificate that signs it and the two CNPJs signed.
  TPaginaConfig assinatura(this, tsAssinatura);
  assinatura.Move(edtCertificado, "Certificado", 0, 0);
  edtSenhaCertificado = assinatura.Campo<TEdit>("edtSenhaCertificado", "Senha do certificado", 0, 1);
  edtSenhaCertificado->SetPasswordChar('*');
  assinatura.Move(edtCNPJSoftwareHouse, "CNPJ da Software House:", 0, 2);
  assinatura.Move(edtCNPJCliente, "CNPJ do Estabelecimento:", 0, 3);
  assinatura.Move(memCodigoVinculacao, "Código de Vinculação:", 0, 4, 520);
  // The linking code is long, so its box takes the height of three rows; a field added to this
  // column has to start below row 6.
  memCodigoVinculacao->SetHeight(3 * kLinha);

  TPaginaConfig rede(this, tsRedeSAT);
  // Positions are what the file keeps for both groups, so new choices belong at the end.
  rgRedeTipoInter = rede.Opcoes("rgRedeTipoInter", "Interface", 0, 0, {"ETHE", "WIFI"});
  rgRedeTipoLan = rede.Opcoes("rgRedeTipoLan", "Rede", 0, 3, {"DHCP", "PPPoE", "IPFIX"});
  edRedeSSID = rede.Campo<TEdit>("edRedeSSID", "SSID", 0, 7);
  cbxRedeSeg = rede.Campo<TComboBox>("cbxRedeSeg", "Segurança", 0, 8);
  Itens(cbxRedeSeg, {"NONE", "WEP", "WPA-PERSONAL", "WPA-ENTERPRISE"});
  edRedeCodigo = rede.Campo<TEdit>("edRedeCodigo", "Código", 0, 9);
  edRedeCodigo->SetPasswordChar('*');
  edRedeIP = rede.Campo<TEdit>("edRedeIP", "IP", 0, 10);
  edRedeMask = rede.Campo<TEdit>("edRedeMask", "Máscara", 0, 11);
  edRedeGW = rede.Campo<TEdit>("edRedeGW", "Gateway", 0, 12);
  edRedeDNS1 = rede.Campo<TEdit>("edRedeDNS1", "DNS 1", 0, 13);
  edRedeDNS2 = rede.Campo<TEdit>("edRedeDNS2", "DNS 2", 0, 14);
  edRedeUsuario = rede.Campo<TEdit>("edRedeUsuario", "Usuário", 1, 0);
  edRedeSenha = rede.Campo<TEdit>("edRedeSenha", "Senha", 1, 1);
  edRedeSenha->SetPasswordChar('*');
  cbxRedeProxy = rede.Campo<TComboBox>("cbxRedeProxy", "Proxy", 1, 2);
  // The number at the start of each text equals the item's position, which is the value Indice
  // stores under "proxy". Keep the two in step when adding an item.
  Itens(cbxRedeProxy, {"0= Não usa proxy", "1= Proxy com configuração", "2= Proxy transparente"});
  edRedeProxyIP = rede.Campo<TEdit>("edRedeProxyIP", "IP do proxy", 1, 3);
  edRedeProxyPorta = rede.Campo<TSpinEdit>("edRedeProxyPorta", "Porta do proxy", 1, 4);
  edRedeProxyPorta->SetMinValue(0);
  edRedeProxyPorta->SetMaxValue(65535);
  edRedeProxyUser = rede.Campo<TEdit>("edRedeProxyUser", "Usuário do proxy", 1, 5);
  edRedeProxySenha = rede.Campo<TEdit>("edRedeProxySenha", "Senha do proxy", 1, 6);
  edRedeProxySenha->SetPasswordChar('*');

  TPaginaConfig impressora(this, tsPosPrinter);
  impressora.Move(cbxModeloPosPrinter, "Modelo", 0, 0);
  impressora.Move(cbxPagCodigo, "Página de código", 0, 1);
  impressora.Move(cbxPorta, "Porta", 0, 2);
  seColunas = impressora.Campo<TSpinEdit>("seColunas", "Colunas", 0, 3);
  seEspLinhas = impressora.Campo<TSpinEdit>("seEspLinhas", "Espaço entre linhas", 0, 4);
  seLinhasPular = impressora.Campo<TSpinEdit>("seLinhasPular", "Linhas entre cupons", 0, 5);
  for (TSpinEdit* se : {seColunas, seEspLinhas, seLinhasPular}) {
    se->SetMinValue(0);
    se->SetMaxValue(255);
  }
  edtImpressora = impressora.Campo<TEdit>("edtImpressora", "Impressora do DANFE", 0, 6);
  cbCortarPapel = impressora.Caixa("cbCortarPapel", "Cortar Papel", 1, 0);
  cbControlePorta = impressora.Caixa("cbControlePorta", "Controle Porta", 1, 1);
  cbTraduzirTags = impressora.Caixa("cbTraduzirTags", "Traduzir Tags", 1, 2);
  cbIgnorarTags = impressora.Caixa("cbIgnorarTags", "Ignorar Tags", 1, 3);
  cbImprimir1Linha = impressora.Caixa("cbImprimir1Linha", "Imprimir Item em uma (1)  Linha", 1, 4);
  cbImprimirChaveUmaLinha = impressora.Caixa("cbImprimirChaveUmaLinha", "Imprimir Chave em uma Linha", 1, 5);
  btLerParamsImp = impressora.Botao("btLerParamsImp", "Ler", 1, 8, 100);
  btSalvarParamsImp = impressora.Botao("btSalvarParamsImp", "Salvar", 1, 8, 100);
  btSalvarParamsImp->SetLeft(btSalvarParamsImp->Left() + 110);
  btnTestarImpressora = impressora.Botao("btnTestarImpressora", "Imprimir Teste", 1, 9, 210);
  btSerial = impressora.Botao("btSerial", "Porta Serial", 0, 7, 120);
  btSerial->SetLeft(145);

  TPaginaConfig extrato(this, tsExtrato);
  cbUsarFortes = extrato.Caixa("cbUsarFortes", "Usar Fortes", 0, 0);
  cbUsarEscPos = extrato.Caixa("cbUsarEscPos", "Usar EscPOS", 0, 1);
  cbPreview = extrato.Caixa("cbPreview", "Visualizar", 0, 2);
  cbMostrarSetup = extrato.Caixa("cbMostrarSetup", "Mostrar Setup", 0, 3);
  cbLogoLateral = extrato.Caixa("cbLogoLateral", "Logo Lateral", 0, 4);
  cbQRCodeLateral = extrato.Caixa("cbQRCodeLateral", "QRCode Lateral", 0, 5);
  // A label, so the printer's name can be seen but not typed here; its text still comes from the
  // "Name" key under "Printer" and is written back there.
  lImpressora = extrato.Campo<TLabel>("lImpressora", "Impressora", 0, 6);
  seLargura = extrato.Campo<TSpinEdit>("seLargura", "Largura", 1, 0);
  seMargemTopo = extrato.Campo<TSpinEdit>("seMargemTopo", "Margem topo", 1, 1);
  seMargemFundo = extrato.Campo<TSpinEdit>("seMargemFundo", "Margem fundo", 1, 2);
  seMargemEsquerda = extrato.Campo<TSpinEdit>("seMargemEsquerda", "Margem esquerda", 1, 3);
  seMargemDireita = extrato.Campo<TSpinEdit>("seMargemDireita", "Margem direita", 1, 4);
  for (TSpinEdit* se : {seLargura, seMargemTopo, seMargemFundo, seMargemEsquerda, seMargemDireita}) {
    se->SetMinValue(0);
    se->SetMaxValue(9999);
  }

  // Connected after all the controls exist, since a handler may reach controls of other pages: the
  // reading behind btLerParams fills every page this method builds except for the memo and the
  // bar.
  btLerParams->OnClick = [this](TComponent*) { btLerParamsClick(); };
  btSalvarParams->OnClick = [this](TComponent*) { btSalvarParamsClick(); };
  btLerParamsImp->OnClick = [this](TComponent*) { btLerParamsImpClick(); };
  btSalvarParamsImp->OnClick = [this](TComponent*) { btSalvarParamsImpClick(); };
  bInicializar->OnClick = [this](TComponent*) { bInicializarClick(); };
  sePagCod->OnChange = [this](TComponent*) { sePagCodChange(); };
  cbUsarEscPos->OnClick = [this](TComponent*) { cbUsarEscPosClick(); };
  cbUsarFortes->OnClick = [this](TComponent*) { cbUsarFortesClick(); };
  btnTestarImpressora->OnClick = [this](TComponent*) { btnTestarImpressoraClick(); };
  btSerial->OnClick = [this](TComponent*) { btSerialClick(); };
}

// The one list of keys for reading (btLerParamsClick) and writing (btSalvarParamsClick). corFundo
// is captured by reference, so the caller's string must outlive the TCamposIni. VUDaPosPrinter1
// must exist, as it is dereferenced at once.
void TfPrincipal::CamposSat(TCamposIni& c, std::string& corFundo) {
  platform::devices::TVUDaPosPrinter& pos = *VUDaPosPrinter1;
  // With no fSh there is no SAT component to ask for its current library, and position 0 serves as
  // the default.
  const int xmlLib = fSh != nullptr ? static_cast<int>(fSh->VUDaSAT1.Config().XmlSignLib()) : 0;
  c.Indice("SAT", "Modelo", cbxModelo, 0);
  c.Texto("SAT", "ArqLog", edLog, "VUDaSAT.log");
  c.Texto("SAT", "NomeDLL", edNomeDLL, "C:\\SAT\\MFE.DLL");
  // No activation code is built in: the device waits until the operator types one.
  c.Segredo("SAT", "CodigoAtivacao", edtCodigoAtivacao);
  c.Texto("SAT", "CodigoUF", edtCodUF, "23");
  c.Inteiro("SAT", "NumeroCaixa", seNumeroCaixa, 1);
  // The default here is position 1. AplicaConfiguracaoSat falls back to position 0 when nothing is
  // chosen, so the two cases do not give the same environment.
  c.Indice("SAT", "Ambiente", cbxAmbiente, 1);
  c.Texto("SAT", "NumeroMFESAT", edtNumMFESAT, "");
  c.Inteiro("SAT", "PaginaDeCodigo", sePagCod, 0);
  c.Decimal("SAT", "versaoDadosEnt", sfeVersaoEnt, 0.07);
  c.Booleano("SAT", "FormatarXML", cbxFormatXMLSAT, true);
  c.Booleano("SAT", "SalvarCFe", cbxSalvarCFeSAT, true);
  c.Booleano("SAT", "SalvarCFeCanc", cbxSalvarCFeCancSAT, true);
  c.Booleano("SAT", "SalvarEnvio", cbxSalvarEnvioSAT, true);
  c.Booleano("SAT", "SepararPorCNPJ", cbxSepararPorCNPJSAT, true);
  c.Booleano("SAT", "SepararPorMES", cbxSepararPorMESSAT, true);
  c.Booleano("SAT", "RetirarAcentos", cbxRemoverAcentos, true);
  c.Texto("SAT", "SchemaVendaAPL", edSchemaVendaAPL, "");
  c.Texto("SAT", "SchemaVendaSAT", edSchemaVendaSAT, "");
  // The default is whatever library the component uses now, so a file without the key leaves it as
  // it was.
  c.Indice("SAT", "XMLLib", cbxXmlSignLib, xmlLib);

  c.Texto("MFE", "Input", edMFEInput, "c:\\Integrador\\Input\\");
  c.Texto("MFE", "Output", edMFEOutput, "c:\\Integrador\\Output\\");
  c.Texto("MFE", "Timeout", edMFETimeout, "30");

  c.Texto("Arquivos", "Envio", edtArquivosXMLEnvioCFE, "");
  c.Texto("Arquivos", "Vendas", edtArquivosXMLVendasCFE, "");
  c.Texto("Arquivos", "Cancelamentos", edtArquivosXMLCancelamentosCFE, "");
  // The code page read above goes to the SAT component (a value that did not change runs no
  // change handler).
  c.Outro([this](rtl::TIniFile&) { sePagCodChange(); }, nullptr);

  // The defaults of this section are mostly the printer component's current values, taken each
  // time the list is built. A key absent from the file thus shows what the printer already uses
  // instead of a fixed value.
  c.Booleano("PosPrinter", "CortarPapel", cbCortarPapel, pos.CortaPapel());
  c.Booleano("PosPrinter", "ControlePorta", cbControlePorta, pos.ControlePorta());
  c.Booleano("PosPrinter", "TraduzirTags", cbTraduzirTags, cbTraduzirTags->Checked());
  c.Booleano("PosPrinter", "IgnorarTags", cbIgnorarTags, pos.IgnorarTags());
  c.Indice("PosPrinter", "Modelo", cbxModeloPosPrinter, static_cast<int>(pos.Modelo()));
  c.Indice("PosPrinter", "PaginaDeCodigo", cbxPagCodigo, static_cast<int>(pos.PaginaDeCodigo()));
  c.Texto("PosPrinter", "Porta", cbxPorta, pos.Porta());
  c.Outro(
      [&pos](rtl::TIniFile& ini) {
        // The port's parameters have no control on these pages and pass straight between the file
        // and the device. While the printer is active they are read but not applied, leaving an
        // open port alone; writing takes the device's current ones.
        const std::string params = ini.ReadString("PosPrinter", "ParamsString", "");
        if (!pos.Ativo()) pos.Device().SetParamsString(params);
      },
      [&pos](rtl::TIniFile& ini) { ini.WriteString("PosPrinter", "ParamsString", pos.Device().ParamsString()); });
  c.Inteiro("PosPrinter", "Colunas", seColunas, pos.ColunasFonteNormal());
  c.Inteiro("PosPrinter", "EspacoLinhas", seEspLinhas, pos.EspacoEntreLinhas());
  c.Inteiro("PosPrinter", "LinhasEntreCupons", seLinhasPular, pos.LinhasEntreCupons());
  c.Texto("PosPrinter", "Impressora", edtImpressora, "");

  // Here the default is the box's own state, so a missing key leaves the tick as it stands. The
  // same is done for the side logo, the side QR code and the extract's measures below.
  c.Booleano("EscPos", "ImprimirItemUmaLinha", cbImprimir1Linha, cbImprimir1Linha->Checked());
  c.Booleano("EscPos", "ImprimirChaveUmaLinha", cbImprimirChaveUmaLinha, cbImprimirChaveUmaLinha->Checked());

  c.Indice("Rede", "tipoInter", rgRedeTipoInter, 0);
  c.Indice("Rede", "tipoLan", rgRedeTipoLan, 0);
  c.Indice("Rede", "seg", cbxRedeSeg, 0);
  c.Indice("Rede", "proxy", cbxRedeProxy, 0);
  c.Inteiro("Rede", "proxy_porta", edRedeProxyPorta, 0);
  c.Texto("Rede", "SSID", edRedeSSID, "");
  c.Texto("Rede", "codigo", edRedeCodigo, "");
  c.Texto("Rede", "lanIP", edRedeIP, "");
  c.Texto("Rede", "lanMask", edRedeMask, "");
  c.Texto("Rede", "lanGW", edRedeGW, "");
  c.Texto("Rede", "lanDNS1", edRedeDNS1, "");
  c.Texto("Rede", "lanDNS2", edRedeDNS2, "");
  c.Texto("Rede", "usuario", edRedeUsuario, "");
  c.Segredo("Rede", "senha", edRedeSenha);
  c.Texto("Rede", "proxy_ip", edRedeProxyIP, "");
  c.Texto("Rede", "proxy_user", edRedeProxyUser, "");
  c.Segredo("Rede", "proxy_senha", edRedeProxySenha);

  // Keys are found without regard to case: the item rule's key is read as "Totalitem", written as
  // "TotalItem". The dialogs' colour is not on the tab: it is only read.
  c.Indice("PDV", "TotalItem", cbxTruncaArredonda, 1);
  // Position 1 is "N", so without the key no copy is chosen. btLerParamsClick passes the text, not
  // the position, to uf::sCopiaRecebimento.
  c.Indice("PDV", "CopiaR", cbxCopiaRecebimento, 1);
  c.Outro([&corFundo](rtl::TIniFile& ini) { corFundo = ini.ReadString("PDV", "CorFundo", ""); }, nullptr);

  c.Texto("Assinatura", "Certificado", edtCertificado, "");
  c.Texto("Assinatura", "CNPJ_SH", edtCNPJSoftwareHouse, "");
  c.Texto("Assinatura", "CNPJ_Cliente", edtCNPJCliente, "");
  c.Segredo("Assinatura", "SH_Assinatura", edtSwHAssinatura);
  c.Segredo("Assinatura", "SenhaCertificado", edtSenhaCertificado);
  // Apart from the "CodigoAtivacao" under "SAT": same key name, another section and another field.
  // AplicaConfiguracaoSat takes the one under "SAT".
  c.Segredo("MFE", "CodigoAtivacao", edtCodigoAtivacaoMFe);

  c.Texto("Printer", "Name", lImpressora, "");
  c.Booleano("Printer", "LogoLateral", cbLogoLateral, cbLogoLateral->Checked());
  c.Booleano("Printer", "QRCodeLateral", cbQRCodeLateral, cbQRCodeLateral->Checked());

  // Without the key the report layout is the extract; "UsarFortes=0" chooses the receipt printer's.
  c.Booleano("Fortes", "UsarFortes", cbUsarFortes, true);
  c.Booleano("Fortes", "Preview", cbPreview, true);
  c.Booleano("Fortes", "Setup", cbMostrarSetup, true);
  c.Inteiro("Fortes", "Largura", seLargura, seLargura->Value());
  c.Inteiro("Fortes", "MargemTopo", seMargemTopo, seMargemTopo->Value());
  c.Inteiro("Fortes", "MargemFundo", seMargemFundo, seMargemFundo->Value());
  c.Inteiro("Fortes", "MargemEsquerda", seMargemEsquerda, seMargemEsquerda->Value());
  c.Inteiro("Fortes", "MargemDireita", seMargemDireita, seMargemDireita->Value());
}

// Fills the controls from the file, settles what depends on them, then hands over to
// bInicializarClick. The order matters: that last step configures the device from the controls, so
// they must be complete by then.
void TfPrincipal::btLerParamsClick() {
  rtl::TIniFile ini(ArquivoConfiguracaoSat());
  TCamposIni campos;
  std::string corFundo;
  CamposSat(campos, corFundo);
  campos.Ler(ini);

  // The two extract layouts exclude each other: the report layout unless the file says otherwise;
  // the chosen one is the SAT component's extract.
  cbUsarEscPos->SetChecked(!cbUsarFortes->Checked());
  // The click method is called directly, so the chosen layout is applied even when the box already
  // had that state and setting it changed nothing.
  if (cbUsarEscPos->Checked())
    cbUsarEscPosClick();
  else
    cbUsarFortesClick();

  // These values are shared with the rest of the program through uFuncoes, so a change in the
  // lists takes effect there when the file is read again.
  uf::sTruncaArredonda = cbxTruncaArredonda->Text();
  uf::sCopiaRecebimento = cbxCopiaRecebimento->Text();
  // The standard colour goes in first; a valid colour in the file then replaces it, and a failed
  // conversion leaves it standing.
  uf::iCorFundo = static_cast<int>(kCorFundoPadrao);
  if (!rtl::Trim(corFundo).empty()) {
    try {
      uf::iCorFundo = static_cast<int>(StringToColor(corFundo));
    } catch (const rtl::EConvertError&) {
      // A colour the file does not name well keeps the dialogs' own.
    }
  }

  // Fills a blank schema field with the standard name if that file is in the current folder. The
  // error-code forms do not throw on a file system failure, which then counts as not found. What
  // goes into the field is the bare name, without the folder.
  auto esquemaPadrao = [](TEdit* edit, const char* nome) {
    std::error_code erro;
    if (rtl::Trim(edit->Text()).empty() && std::filesystem::exists(std::filesystem::current_path(erro) / nome, erro))
      edit->SetText(nome);
  };
  esquemaPadrao(edSchemaVendaAPL, "CfeDadosVendaAPL_0007.xsd");
  esquemaPadrao(edSchemaVendaSAT, "CfeDadosVendaSAT_0007.xsd");
  // Comes after the file has been read, because it completes just the fields the file left without
  // digits.
  PreencheCNPJsAssinatura();

  bInicializarClick();
}

// Offers the CNPJs from the data module where the tab has none. What the file or the operator gave
// is kept.
void TfPrincipal::PreencheCNPJsAssinatura() {
  if (dma == nullptr) return;
  auto preenche = [](TEdit* campo, const std::string& cnpj) {
    // Compares digits, not text, so a field holding nothing but the mask's dots and dashes counts
    // as blank. A source without digits is not copied either.
    if (uf::SoDigitos(campo->Text()).empty() && !uf::SoDigitos(cnpj).empty()) campo->SetText(cnpj);
  };
  // The tests run from left to right: FieldByName is reached with an open data set that has a row.
  if (dma->cdsSoft.Active() && !dma->cdsSoft.IsEmpty())
    preenche(edtCNPJSoftwareHouse, dma->cdsSoft.FieldByName("SOF_CNPJ").AsString());
  preenche(edtCNPJCliente, dma->Loj_Cnpj);
}

// Writes the controls to the file and stops there; neither the SAT component nor the shared values
// change until the file is read again.
void TfPrincipal::btSalvarParamsClick() {
  rtl::TIniFile ini(ArquivoConfiguracaoSat());
  // The activation code and the network passwords are in it.
  ini.SetPrivate(true);
  TCamposIni campos;
  // CamposSat asks for this string, but here it stays empty and harmless: the colour entry has no
  // writing function, so the file's "CorFundo" is not overwritten with a blank.
  std::string corFundo;
  CamposSat(campos, corFundo);
  campos.Gravar(ini);
}

// The printer's settings are in the same file as the SAT's, so this button reads all the pages
// again and not the printer's alone.
void TfPrincipal::btLerParamsImpClick() { btLerParamsClick(); }

// Saves and reads back, so the new settings are taken up at once; the message comes after both.
void TfPrincipal::btSalvarParamsImpClick() {
  btSalvarParamsClick();
  btLerParamsClick();
  Mensagens("Salvo com Sucesso", "Digite uma nova operação: ");
}

// Runs when the operator changes the code page and also from CamposSat during a reading, as a file
// holding the value already shown would not fire the change event.
void TfPrincipal::sePagCodChange() {
  if (fSh == nullptr) return;
  edoc::sat::TVUDaSATConfig& config = fSh->VUDaSAT1.Config();
  // The cast loses nothing because the spin's limits are 0 and 65535.
  config.PaginaDeCodigo = static_cast<uint16_t>(sePagCod->Value());
  // The component decides from the code page whether it means UTF-8, and the box merely follows;
  // the code page has to be assigned first.
  cbxUTF8SAT->SetChecked(config.EhUTF8());
}

// Depends on the issuer. For "SAT" and "MFE" it switches the device: started if stopped, stopped
// if running. For "NFCE" with the Integrador it applies the NFC-e settings instead. Another
// issuer, or no fSh, does nothing. Failures go to the footer and not to the caller.
void TfPrincipal::bInicializarClick() {
  if (fSh == nullptr) return;
  edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
  if (uf::sEmissor == "SAT" || uf::sEmissor == "MFE") {
    try {
      // Runs ahead of the code test below because it is what fills uf::sCodigoAtivacao from the
      // tab; testing first would look at the previous code.
      AplicaConfiguracaoSat();
      // The code is demanded just for starting; a device that is running can be stopped with the
      // field blank.
      if (!sat.Inicializado() && uf::sCodigoAtivacao.empty())
        throw edoc::sat::EVUDaSATErro("Código de ativação do SAT não informado");
      sat.SetInicializado(!sat.Inicializado());
      // The state is asked again instead of assumed, so the caption matches what the component
      // reports. If a call above throws, this part is skipped and the caption stays as it was.
      if (sat.Inicializado()) {
        EscreveRodape("MFe Inicializado com sucesso.");
        bInicializar->SetCaption("DesInicializar");
      } else {
        bInicializar->SetCaption("Inicializar");
      }
    } catch (const std::exception& e) {
      EscreveRodape(std::string("Erro: ") + e.what());
    }
  } else if (uf::sEmissor == "NFCE" && uf::sIntegradorNfce == "S") {
    try {
      // Links the Integrador when its own conditions hold, the MF-e model among them, and applies
      // the other NFC-e settings as well.
      LeConfiguracoesNFCe();
      EscreveRodape("Integrador Adicionado ao NFCe.");
      bInicializar->SetCaption("DesInicializar");
    } catch (const std::exception& e) {
      EscreveRodape(std::string("Erro: ") + e.what());
    }
  }
}

// Copies the controls to the SAT component, its file settings and, for MF-e, the Integrador. It
// dereferences fSh without a test: bInicializarClick, which calls it, has already returned when
// fSh is null.
void TfPrincipal::AplicaConfiguracaoSat() {
  edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
  // Kept in uFuncoes and not in the component; bInicializarClick checks this value right after the
  // call.
  uf::sCodigoAtivacao = edtCodigoAtivacao->Text();
  uf::sAssinaturaAC = edtSwHAssinatura->Text();

  const bool mfe = cbxModelo->ItemIndex() == static_cast<int>(TVUDaSATModelo::mfe_Integrador_XML);
  // The MF-e model is refused without its Integrador, and its Integrador cannot go while it is the
  // model: the Integrador is linked before the MF-e model, and unlinked after another model.
  const auto modelo = static_cast<TVUDaSATModelo>(std::max(cbxModelo->ItemIndex(), 0));
  if (mfe) sat.SetIntegrador(&fSh->VUZuDezerarezi1);
  sat.SetModelo(modelo);
  if (!mfe) sat.SetIntegrador(nullptr);
  sat.ArqLOG = edLog->Text();
  sat.SetNomeDLL(edNomeDLL->Text());
  edoc::sat::TVUDaSATConfig& config = sat.Config();
  config.ide_numeroCaixa = seNumeroCaixa->Value();
  // No choice (-1) becomes 0, the enumeration's first value, because a cast of -1 would give a
  // value outside it.
  config.ide_tpAmb = static_cast<edoc::frame::TdfTipoAmbiente>(std::max(cbxAmbiente->ItemIndex(), 0));

  // The registration in the data module comes before the tab's field, and the field is used when
  // the data set is absent, closed or empty. The mask is removed in both cases.
  config.ide_CNPJ = uf::RemoveMascara(dma != nullptr && dma->cdsSoft.Active() && !dma->cdsSoft.IsEmpty()
                                          ? dma->cdsSoft.FieldByName("SOF_CNPJ").AsString()
                                          : edtCNPJSoftwareHouse->Text());

  // The logged user's store; without it (no store file, nobody logged in, a store not in the file)
  // the tab's CNPJ under Simples Nacional, never another store's data.
  bool loja = false;
  if (dma != nullptr && dma->cdsLoja.Active() && dma->UsuarioLogado()) {
    platform::data::Variant codigo(int64_t{dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()});
    // Locate returns whether the store was found and leaves cdsLoja on its row. The fields below
    // are read from that row, so nothing may move the data set in between.
    loja = dma->cdsLoja.Locate("LOJ_CODIGO", codigo);
  }
  if (loja) {
    platform::data::TClientDataSet& lojas = dma->cdsLoja;
    config.emit_CNPJ = uf::RemoveMascara(lojas.FieldByName("LOJ_CNPJ").AsString());
    config.emit_IE = uf::RemoveMascara(lojas.FieldByName("LOJ_CGF").AsString());
    config.emit_IM = lojas.FieldByName("LOJ_INSC_MUNICIPAL").AsString();
    // The store keeps its regime as text; RegTribDaLoja turns it into the component's enumeration.
    config.emit_cRegTrib = RegTribDaLoja(lojas.FieldByName("LOJ_CRT").AsString());
  } else {
    config.emit_cRegTrib = edoc::frame::TdfRegTrib::RTSimplesNacional;
    config.emit_CNPJ = uf::RemoveMascara(edtCNPJCliente->Text());
  }
  // The two ISSQN settings are fixed and apply whether or not a store was found.
  config.emit_cRegTribISSQN = edoc::frame::TdfRegTribISSQN::RTISSNenhum;
  config.emit_indRatISSQN = edoc::frame::TdfindRatISSQN::irNao;

  config.PaginaDeCodigo = static_cast<uint16_t>(sePagCod->Value());
  // Applied after the code page, so a box the operator changed by hand is still taken into account
  // when the device is configured.
  config.SetEhUTF8(cbxUTF8SAT->Checked());
  config.infCFe_versaoDadosEnt = sfeVersaoEnt->Value();

  edoc::sat::TVUDaSATConfigArquivos& arquivos = sat.ConfigArquivos();
  arquivos.SalvarCFe = cbxSalvarCFeSAT->Checked();
  arquivos.SalvarCFeCanc = cbxSalvarCFeCancSAT->Checked();
  arquivos.SalvarEnvio = cbxSalvarEnvioSAT->Checked();
  arquivos.SepararPorCNPJ = cbxSepararPorCNPJSAT->Checked();
  arquivos.SetSepararPorMes(cbxSepararPorMESSAT->Checked());

  // With another model the Integrador has just been unlinked, so its folders are left alone. A
  // time that is blank or not a number, such as "abc", becomes 30.
  if (mfe) {
    edoc::frame::TVUZuDezerarezi& integrador = fSh->VUZuDezerarezi1;
    integrador.SetPastaInput(edMFEInput->Text());
    integrador.SetPastaOutput(edMFEOutput->Text());
    integrador.SetTimeout(rtl::StrToIntDef(rtl::Trim(edMFETimeout->Text()), 30));
  }

  // The folders are passed as typed, blank included; unlike the NFC-e page, no default folder is
  // put in their place here.
  arquivos.SetPastaEnvio(edtArquivosXMLEnvioCFE->Text());
  arquivos.SetPastaCFeCancelamento(edtArquivosXMLCancelamentosCFE->Text());
  arquivos.SetPastaCFeVenda(edtArquivosXMLVendasCFE->Text());
}

}  // namespace foundation
