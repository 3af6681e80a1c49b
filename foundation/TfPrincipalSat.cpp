// The main screen's SAT settings: the pages of the configuration tab for the SAT or MF-e device,
// its network, the receipt printer and the CF-e extract; the SAT settings file they are read from
// and written to; and the device's start from them.
#include <filesystem>

#include "edoc/sat/TVUDaSAT.h"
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

constexpr TColor kCorFundoPadrao = 0x88952F;
constexpr int kColuna = 340;
constexpr int kLinha = 28;

// Places the controls of a page in columns of a label and its field.
class Grade {
 public:
  Grade(TComponent* owner, TWinControl* pagina) : owner_(owner), pagina_(pagina) {}

  template <class T>
  T* Campo(const char* name, const char* caption, int coluna, int linha, int largura = 190) {
    auto* label = new TLabel(owner_, pagina_);
    label->SetCaption(caption);
    label->SetBounds(8 + coluna * kColuna, 10 + linha * kLinha, 135, 20);
    T* campo = new T(owner_, pagina_);
    campo->SetName(name);
    campo->SetBounds(145 + coluna * kColuna, 6 + linha * kLinha, largura, 24);
    return campo;
  }
  // An existing control moved onto this page.
  template <class T>
  T* Move(T* campo, const char* caption, int coluna, int linha, int largura = 190) {
    auto* label = new TLabel(owner_, pagina_);
    label->SetCaption(caption);
    label->SetBounds(8 + coluna * kColuna, 10 + linha * kLinha, 135, 20);
    campo->SetParent(pagina_);
    campo->SetBounds(145 + coluna * kColuna, 6 + linha * kLinha, largura, 24);
    return campo;
  }
  TCheckBox* Caixa(const char* name, const char* caption, int coluna, int linha) {
    auto* caixa = new TCheckBox(owner_, pagina_);
    caixa->SetName(name);
    caixa->SetCaption(caption);
    caixa->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, 320, 24);
    return caixa;
  }
  TButton* Botao(const char* name, const char* caption, int coluna, int linha, int largura = 150) {
    auto* botao = new TButton(owner_, pagina_);
    botao->SetName(name);
    botao->SetCaption(caption);
    botao->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, largura, 26);
    return botao;
  }
  TRadioGroup* Opcoes(const char* name, const char* caption, int coluna, int linha,
                      std::initializer_list<const char*> itens) {
    auto* grupo = new TRadioGroup(owner_, pagina_);
    grupo->SetName(name);
    grupo->SetCaption(caption);
    grupo->SetBounds(8 + coluna * kColuna, 6 + linha * kLinha, 330, 30 + 24 * static_cast<int>(itens.size()));
    for (const char* item : itens) grupo->AddItem(item);
    return grupo;
  }

 private:
  TComponent* owner_;
  TWinControl* pagina_;
};

void Itens(TComboBox* box, std::initializer_list<const char*> itens) {
  box->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* item : itens) box->AddItem(item);
}

// A list's index as stored: an index beyond the list selects nothing.
void Indice(TComboBox* box, int indice) { box->SetItemIndex(indice >= 0 && indice < box->ItemCount() ? indice : -1); }

// Decimals in the file with a point (as shown) or a comma.
double LeDecimal(rtl::TIniFile& ini, const char* secao, const char* chave, double padrao) {
  std::string texto = rtl::ReplaceStr(rtl::Trim(ini.ReadString(secao, chave, "")), ",", ".");
  if (texto.empty()) return padrao;
  rtl::TFormatSettings ponto = rtl::FormatSettings;
  ponto.DecimalSeparator = '.';
  return rtl::StrToFloatDef(texto, padrao, ponto);
}

std::string TextoDecimal(double valor) {
  rtl::TFormatSettings ponto = rtl::FormatSettings;
  ponto.DecimalSeparator = '.';
  ponto.ThousandSeparator = '\0';
  return rtl::FloatToStr(valor, ponto);
}

platform::os::SecretProtection& Protecao() {
  return TfPrincipal::Segredos != nullptr ? *TfPrincipal::Segredos : *platform::os::SecretProtection::Default();
}

}  // namespace

std::string TfPrincipal::ProtegeSegredo(const std::string& valor) {
  return valor.empty() ? std::string() : Protecao().Protect(valor);
}

std::string TfPrincipal::LeSegredo(const std::string& armazenado) { return Protecao().Unprotect(armazenado); }

std::string TfPrincipal::ArquivoConfiguracaoSat() {
  const std::string exe = rtl::ParamStr0();
  return rtl::ExecFolder(exe) + rtl::ChangeFileExt(rtl::ExtractFileName(exe), "SAT.ini");
}

void TfPrincipal::CriaAbaConfigSat() {
  pgConfig = new TPageControl(this, AbaConfig);
  pgConfig->SetName("pgConfig");
  pgConfig->SetAlign(TAlign::alClient);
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

  Grade sat(this, tsSAT);
  sat.Move(cbxModelo, "Modelo", 0, 0);
  edLog = sat.Campo<TEdit>("edLog", "Arquivo de log", 0, 1);
  edNomeDLL = sat.Campo<TEdit>("edNomeDLL", "Biblioteca do SAT", 0, 2);
  edtCodigoAtivacao = sat.Campo<TEdit>("edtCodigoAtivacao", "Código de ativação", 0, 3);
  edtCodigoAtivacao->SetPasswordChar('*');
  edtCodUF = sat.Campo<TEdit>("edtCodUF", "Código da UF", 0, 4);
  seNumeroCaixa = sat.Campo<TSpinEdit>("seNumeroCaixa", "Número do caixa", 0, 5);
  seNumeroCaixa->SetMinValue(0);
  seNumeroCaixa->SetMaxValue(999);
  sat.Move(cbxAmbiente, "Ambiente", 0, 6);
  edtNumMFESAT = sat.Campo<TEdit>("edtNumMFESAT", "Número do SAT/MFe", 0, 7);
  sePagCod = sat.Campo<TSpinEdit>("sePagCod", "Página de código", 0, 8);
  sePagCod->SetMinValue(0);
  sePagCod->SetMaxValue(65535);
  sfeVersaoEnt = sat.Campo<TFloatSpinEdit>("sfeVersaoEnt", "Versão dos dados", 0, 9);
  sfeVersaoEnt->SetDecimals(2);
  sfeVersaoEnt->SetIncrement(0.01);
  sfeVersaoEnt->SetMinValue(0);
  sfeVersaoEnt->SetMaxValue(9.99);
  cbxUTF8SAT = sat.Caixa("cbxUTF8SAT", "UTF-8", 0, 10);
  sat.Move(cbxXmlSignLib, "Assinatura XML", 0, 11);
  edSchemaVendaAPL = sat.Campo<TEdit>("edSchemaVendaAPL", "Schema da venda (APL)", 0, 12);
  edSchemaVendaSAT = sat.Campo<TEdit>("edSchemaVendaSAT", "Schema da venda (SAT)", 0, 13);
  sat.Move(edtCertificado, "Certificado", 0, 14);
  sat.Move(edtCNPJSoftwareHouse, "CNPJ software house", 0, 15);
  sat.Move(edtCNPJCliente, "CNPJ do emitente", 0, 16);
  edtSwHAssinatura = sat.Campo<TEdit>("edtSwHAssinatura", "Assinatura SH", 0, 17);
  edtSwHAssinatura->SetPasswordChar('*');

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
  edMFEInput = sat.Campo<TEdit>("edMFEInput", "Integrador: entrada", 1, 10);
  edMFEOutput = sat.Campo<TEdit>("edMFEOutput", "Integrador: saída", 1, 11);
  edMFETimeout = sat.Campo<TEdit>("edMFETimeout", "Integrador: tempo (s)", 1, 12);
  cbxTruncaArredonda = sat.Campo<TComboBox>("cbxTruncaArredonda", "Total do item", 1, 13, 60);
  Itens(cbxTruncaArredonda, {"T", "A"});
  cbxCopiaRecebimento = sat.Campo<TComboBox>("cbxCopiaRecebimento", "Cópia do recebimento", 1, 14, 60);
  Itens(cbxCopiaRecebimento, {"S", "N"});
  sat.Move(memCodigoVinculacao, "Código de vinculação", 1, 15);
  btLerParams = sat.Botao("btLerParams", "Ler", 1, 17, 100);
  btSalvarParams = sat.Botao("btSalvarParams", "Salvar", 1, 17, 100);
  btSalvarParams->SetLeft(btSalvarParams->Left() + 110);
  bInicializar = sat.Botao("bInicializar", "Inicializar", 1, 17, 110);
  bInicializar->SetLeft(bInicializar->Left() + 220);

  mLog = new TMemo(this, tsSAT);
  mLog->SetName("mLog");
  mLog->SetReadOnly(true);
  mLog->SetBounds(8 + 2 * kColuna, 6, 300, 440);
  StatusBar1 = new TStatusBar(this, tsSAT);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetBounds(8 + 2 * kColuna, 452, 300, 22);
  StatusBar1->AddPanel(100);
  StatusBar1->AddPanel(0);

  Grade rede(this, tsRedeSAT);
  rgRedeTipoInter = rede.Opcoes("rgRedeTipoInter", "Interface", 0, 0, {"ETHE", "WIFI"});
  rgRedeTipoLan = rede.Opcoes("rgRedeTipoLan", "Rede", 0, 3, {"DHCP", "PPPoE", "IPFIX"});
  edRedeSSID = rede.Campo<TEdit>("edRedeSSID", "SSID", 0, 7);
  cbxRedeSeg = rede.Campo<TComboBox>("cbxRedeSeg", "Segurança", 0, 8);
  Itens(cbxRedeSeg, {"NONE", "WEP", "WPA-PERSONAL", "WPA-ENTERPRISE"});
  edRedeCodigo = rede.Campo<TEdit>("edRedeCodigo", "Código", 0, 9);
  edRedeIP = rede.Campo<TEdit>("edRedeIP", "IP", 0, 10);
  edRedeMask = rede.Campo<TEdit>("edRedeMask", "Máscara", 0, 11);
  edRedeGW = rede.Campo<TEdit>("edRedeGW", "Gateway", 0, 12);
  edRedeDNS1 = rede.Campo<TEdit>("edRedeDNS1", "DNS 1", 0, 13);
  edRedeDNS2 = rede.Campo<TEdit>("edRedeDNS2", "DNS 2", 0, 14);
  edRedeUsuario = rede.Campo<TEdit>("edRedeUsuario", "Usuário", 1, 0);
  edRedeSenha = rede.Campo<TEdit>("edRedeSenha", "Senha", 1, 1);
  edRedeSenha->SetPasswordChar('*');
  cbxRedeProxy = rede.Campo<TComboBox>("cbxRedeProxy", "Proxy", 1, 2);
  Itens(cbxRedeProxy, {"0= Não usa proxy", "1= Proxy com configuração", "2= Proxy transparente"});
  edRedeProxyIP = rede.Campo<TEdit>("edRedeProxyIP", "IP do proxy", 1, 3);
  edRedeProxyPorta = rede.Campo<TSpinEdit>("edRedeProxyPorta", "Porta do proxy", 1, 4);
  edRedeProxyPorta->SetMinValue(0);
  edRedeProxyPorta->SetMaxValue(65535);
  edRedeProxyUser = rede.Campo<TEdit>("edRedeProxyUser", "Usuário do proxy", 1, 5);
  edRedeProxySenha = rede.Campo<TEdit>("edRedeProxySenha", "Senha do proxy", 1, 6);
  edRedeProxySenha->SetPasswordChar('*');

  Grade impressora(this, tsPosPrinter);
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

  Grade extrato(this, tsExtrato);
  cbUsarFortes = extrato.Caixa("cbUsarFortes", "Usar Fortes", 0, 0);
  cbUsarEscPos = extrato.Caixa("cbUsarEscPos", "Usar EscPOS", 0, 1);
  cbPreview = extrato.Caixa("cbPreview", "Visualizar", 0, 2);
  cbMostrarSetup = extrato.Caixa("cbMostrarSetup", "Mostrar Setup", 0, 3);
  cbLogoLateral = extrato.Caixa("cbLogoLateral", "Logo Lateral", 0, 4);
  cbQRCodeLateral = extrato.Caixa("cbQRCodeLateral", "QRCode Lateral", 0, 5);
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

  btLerParams->OnClick = [this](TComponent*) { btLerParamsClick(); };
  btSalvarParams->OnClick = [this](TComponent*) { btSalvarParamsClick(); };
  btLerParamsImp->OnClick = [this](TComponent*) { btLerParamsImpClick(); };
  btSalvarParamsImp->OnClick = [this](TComponent*) { btSalvarParamsImpClick(); };
  bInicializar->OnClick = [this](TComponent*) { bInicializarClick(); };
  sePagCod->OnChange = [this](TComponent*) { sePagCodChange(); };
  cbUsarEscPos->OnClick = [this](TComponent*) {
    if (cbUsarEscPos->Checked()) cbUsarFortes->SetChecked(false);
  };
  cbUsarFortes->OnClick = [this](TComponent*) {
    if (cbUsarFortes->Checked()) cbUsarEscPos->SetChecked(false);
  };
}

void TfPrincipal::btLerParamsClick() {
  rtl::TIniFile ini(ArquivoConfiguracaoSat());
  edoc::sat::TVUDaSAT* sat = fSh != nullptr ? &fSh->VUDaSAT1 : nullptr;
  platform::devices::TVUDaPosPrinter& pos = *VUDaPosPrinter1;

  Indice(cbxModelo, ini.ReadInteger("SAT", "Modelo", 0));
  edLog->SetText(ini.ReadString("SAT", "ArqLog", "VUDaSAT.log"));
  edNomeDLL->SetText(ini.ReadString("SAT", "NomeDLL", "C:\\SAT\\MFE.DLL"));
  // No activation code is built in: the device waits until the operator types one.
  edtCodigoAtivacao->SetText(LeSegredo(ini.ReadString("SAT", "CodigoAtivacao", "")));
  edtCodUF->SetText(ini.ReadString("SAT", "CodigoUF", "23"));
  seNumeroCaixa->SetValue(ini.ReadInteger("SAT", "NumeroCaixa", 1));
  Indice(cbxAmbiente, ini.ReadInteger("SAT", "Ambiente", 1));
  edtNumMFESAT->SetText(ini.ReadString("SAT", "NumeroMFESAT", ""));
  // The code page is applied once the folders are read.
  const int paginaDeCodigo = ini.ReadInteger("SAT", "PaginaDeCodigo", 0);
  sfeVersaoEnt->SetValue(LeDecimal(ini, "SAT", "versaoDadosEnt", 0.07));
  cbxFormatXMLSAT->SetChecked(ini.ReadBool("SAT", "FormatarXML", true));
  cbxSalvarCFeSAT->SetChecked(ini.ReadBool("SAT", "SalvarCFe", true));
  cbxSalvarCFeCancSAT->SetChecked(ini.ReadBool("SAT", "SalvarCFeCanc", true));
  cbxSalvarEnvioSAT->SetChecked(ini.ReadBool("SAT", "SalvarEnvio", true));
  cbxSepararPorCNPJSAT->SetChecked(ini.ReadBool("SAT", "SepararPorCNPJ", true));
  cbxSepararPorMESSAT->SetChecked(ini.ReadBool("SAT", "SepararPorMES", true));
  cbxRemoverAcentos->SetChecked(ini.ReadBool("SAT", "RetirarAcentos", true));
  edSchemaVendaAPL->SetText(ini.ReadString("SAT", "SchemaVendaAPL", ""));
  edSchemaVendaSAT->SetText(ini.ReadString("SAT", "SchemaVendaSAT", ""));
  const int xmlLib = sat != nullptr ? static_cast<int>(sat->Config().XmlSignLib()) : 0;
  Indice(cbxXmlSignLib, ini.ReadInteger("SAT", "XMLLib", xmlLib));

  edMFEInput->SetText(ini.ReadString("MFE", "Input", "c:\\Integrador\\Input\\"));
  edMFEOutput->SetText(ini.ReadString("MFE", "Output", "c:\\Integrador\\Output\\"));
  edMFETimeout->SetText(ini.ReadString("MFE", "Timeout", "30"));

  edtArquivosXMLEnvioCFE->SetText(ini.ReadString("Arquivos", "Envio", ""));
  edtArquivosXMLVendasCFE->SetText(ini.ReadString("Arquivos", "Vendas", ""));
  edtArquivosXMLCancelamentosCFE->SetText(ini.ReadString("Arquivos", "Cancelamentos", ""));
  // The box's change handler applies it; set explicitly too, as an unchanged value runs no handler.
  sePagCod->SetValue(paginaDeCodigo);
  sePagCodChange();

  cbCortarPapel->SetChecked(ini.ReadBool("PosPrinter", "CortarPapel", pos.CortaPapel()));
  cbControlePorta->SetChecked(ini.ReadBool("PosPrinter", "ControlePorta", pos.ControlePorta()));
  cbTraduzirTags->SetChecked(ini.ReadBool("PosPrinter", "TraduzirTags", cbTraduzirTags->Checked()));
  cbIgnorarTags->SetChecked(ini.ReadBool("PosPrinter", "IgnorarTags", pos.IgnorarTags()));
  Indice(cbxModeloPosPrinter, ini.ReadInteger("PosPrinter", "Modelo", static_cast<int>(pos.Modelo())));
  Indice(cbxPagCodigo, ini.ReadInteger("PosPrinter", "PaginaDeCodigo", static_cast<int>(pos.PaginaDeCodigo())));
  cbxPorta->SetText(ini.ReadString("PosPrinter", "Porta", pos.Porta()));
  const std::string params = ini.ReadString("PosPrinter", "ParamsString", "");
  if (!pos.Ativo()) pos.Device().SetParamsString(params);
  seColunas->SetValue(ini.ReadInteger("PosPrinter", "Colunas", pos.ColunasFonteNormal()));
  seEspLinhas->SetValue(ini.ReadInteger("PosPrinter", "EspacoLinhas", pos.EspacoEntreLinhas()));
  seLinhasPular->SetValue(ini.ReadInteger("PosPrinter", "LinhasEntreCupons", pos.LinhasEntreCupons()));
  edtImpressora->SetText(ini.ReadString("PosPrinter", "Impressora", ""));

  cbImprimir1Linha->SetChecked(ini.ReadBool("EscPos", "ImprimirItemUmaLinha", cbImprimir1Linha->Checked()));
  cbImprimirChaveUmaLinha->SetChecked(
      ini.ReadBool("EscPos", "ImprimirChaveUmaLinha", cbImprimirChaveUmaLinha->Checked()));

  rgRedeTipoInter->SetItemIndex(ini.ReadInteger("Rede", "tipoInter", 0));
  rgRedeTipoLan->SetItemIndex(ini.ReadInteger("Rede", "tipoLan", 0));
  Indice(cbxRedeSeg, ini.ReadInteger("Rede", "seg", 0));
  Indice(cbxRedeProxy, ini.ReadInteger("Rede", "proxy", 0));
  edRedeProxyPorta->SetValue(ini.ReadInteger("Rede", "proxy_porta", 0));
  edRedeSSID->SetText(ini.ReadString("Rede", "SSID", ""));
  edRedeCodigo->SetText(ini.ReadString("Rede", "codigo", ""));
  edRedeIP->SetText(ini.ReadString("Rede", "lanIP", ""));
  edRedeMask->SetText(ini.ReadString("Rede", "lanMask", ""));
  edRedeGW->SetText(ini.ReadString("Rede", "lanGW", ""));
  edRedeDNS1->SetText(ini.ReadString("Rede", "lanDNS1", ""));
  edRedeDNS2->SetText(ini.ReadString("Rede", "lanDNS2", ""));
  edRedeUsuario->SetText(ini.ReadString("Rede", "usuario", ""));
  edRedeSenha->SetText(LeSegredo(ini.ReadString("Rede", "senha", "")));
  edRedeProxyIP->SetText(ini.ReadString("Rede", "proxy_ip", ""));
  edRedeProxyUser->SetText(ini.ReadString("Rede", "proxy_user", ""));
  edRedeProxySenha->SetText(LeSegredo(ini.ReadString("Rede", "proxy_senha", "")));

  Indice(cbxTruncaArredonda, ini.ReadInteger("PDV", "Totalitem", 1));
  Indice(cbxCopiaRecebimento, ini.ReadInteger("PDV", "CopiaR", 1));
  const std::string corFundo = ini.ReadString("PDV", "CorFundo", "");

  edtCertificado->SetText(ini.ReadString("Assinatura", "Certificado", ""));
  edtCNPJSoftwareHouse->SetText(ini.ReadString("Assinatura", "CNPJ_SH", ""));
  edtCNPJCliente->SetText(ini.ReadString("Assinatura", "CNPJ_Cliente", ""));
  edtSwHAssinatura->SetText(ini.ReadString("Assinatura", "SH_Assinatura", ""));

  lImpressora->SetCaption(ini.ReadString("Printer", "Name", ""));
  cbLogoLateral->SetChecked(ini.ReadBool("Printer", "LogoLateral", cbLogoLateral->Checked()));
  cbQRCodeLateral->SetChecked(ini.ReadBool("Printer", "QRCodeLateral", cbQRCodeLateral->Checked()));

  cbUsarFortes->SetChecked(ini.ReadBool("Fortes", "UsarFortes", true));
  cbPreview->SetChecked(ini.ReadBool("Fortes", "Preview", true));
  cbMostrarSetup->SetChecked(ini.ReadBool("Fortes", "Setup", true));
  seLargura->SetValue(ini.ReadInteger("Fortes", "Largura", seLargura->Value()));
  seMargemTopo->SetValue(ini.ReadInteger("Fortes", "MargemTopo", seMargemTopo->Value()));
  seMargemFundo->SetValue(ini.ReadInteger("Fortes", "MargemFundo", seMargemFundo->Value()));
  seMargemEsquerda->SetValue(ini.ReadInteger("Fortes", "MargemEsquerda", seMargemEsquerda->Value()));
  seMargemDireita->SetValue(ini.ReadInteger("Fortes", "MargemDireita", seMargemDireita->Value()));

  // The two extract layouts exclude each other: the receipt printer's unless the Fortes layout
  // was saved.
  cbUsarEscPos->SetChecked(!cbUsarFortes->Checked());

  uf::sTruncaArredonda = cbxTruncaArredonda->Text();
  uf::sCopiaRecebimento = cbxCopiaRecebimento->Text();
  uf::iCorFundo = static_cast<int>(kCorFundoPadrao);
  if (!rtl::Trim(corFundo).empty()) {
    try {
      uf::iCorFundo = static_cast<int>(StringToColor(corFundo));
    } catch (const rtl::EConvertError&) {
      // A colour the file does not name well keeps the dialogs' own.
    }
  }

  auto esquemaPadrao = [](TEdit* edit, const char* nome) {
    std::error_code erro;
    if (rtl::Trim(edit->Text()).empty() && std::filesystem::exists(std::filesystem::current_path(erro) / nome, erro))
      edit->SetText(nome);
  };
  esquemaPadrao(edSchemaVendaAPL, "CfeDadosVendaAPL_0007.xsd");
  esquemaPadrao(edSchemaVendaSAT, "CfeDadosVendaSAT_0007.xsd");

  bInicializarClick();
}

void TfPrincipal::btSalvarParamsClick() {
  rtl::TIniFile ini(ArquivoConfiguracaoSat());
  // The activation code and the network passwords are in it.
  ini.SetPrivate(true);
  ini.BeginUpdate();
  ini.WriteInteger("SAT", "Modelo", cbxModelo->ItemIndex());
  ini.WriteString("SAT", "ArqLog", edLog->Text());
  ini.WriteString("SAT", "NomeDLL", edNomeDLL->Text());
  ini.WriteString("SAT", "CodigoAtivacao", ProtegeSegredo(edtCodigoAtivacao->Text()));
  ini.WriteString("SAT", "CodigoUF", edtCodUF->Text());
  ini.WriteInteger("SAT", "NumeroCaixa", seNumeroCaixa->Value());
  ini.WriteInteger("SAT", "Ambiente", cbxAmbiente->ItemIndex());
  ini.WriteString("SAT", "NumeroMFESAT", edtNumMFESAT->Text());
  ini.WriteInteger("SAT", "PaginaDeCodigo", sePagCod->Value());
  ini.WriteString("SAT", "versaoDadosEnt", TextoDecimal(sfeVersaoEnt->Value()));
  ini.WriteBool("SAT", "FormatarXML", cbxFormatXMLSAT->Checked());
  ini.WriteBool("SAT", "SalvarCFe", cbxSalvarCFeSAT->Checked());
  ini.WriteBool("SAT", "SalvarCFeCanc", cbxSalvarCFeCancSAT->Checked());
  ini.WriteBool("SAT", "SalvarEnvio", cbxSalvarEnvioSAT->Checked());
  ini.WriteBool("SAT", "SepararPorCNPJ", cbxSepararPorCNPJSAT->Checked());
  ini.WriteBool("SAT", "SepararPorMES", cbxSepararPorMESSAT->Checked());
  ini.WriteBool("SAT", "RetirarAcentos", cbxRemoverAcentos->Checked());
  ini.WriteString("SAT", "SchemaVendaAPL", edSchemaVendaAPL->Text());
  ini.WriteString("SAT", "SchemaVendaSAT", edSchemaVendaSAT->Text());
  ini.WriteInteger("SAT", "XMLLib", cbxXmlSignLib->ItemIndex());

  ini.WriteString("MFE", "Input", edMFEInput->Text());
  ini.WriteString("MFE", "Output", edMFEOutput->Text());
  ini.WriteString("MFE", "Timeout", edMFETimeout->Text());

  ini.WriteString("Arquivos", "Envio", edtArquivosXMLEnvioCFE->Text());
  ini.WriteString("Arquivos", "Vendas", edtArquivosXMLVendasCFE->Text());
  ini.WriteString("Arquivos", "Cancelamentos", edtArquivosXMLCancelamentosCFE->Text());

  ini.WriteBool("PosPrinter", "CortarPapel", cbCortarPapel->Checked());
  ini.WriteBool("PosPrinter", "ControlePorta", cbControlePorta->Checked());
  ini.WriteBool("PosPrinter", "TraduzirTags", cbTraduzirTags->Checked());
  ini.WriteBool("PosPrinter", "IgnorarTags", cbIgnorarTags->Checked());
  ini.WriteInteger("PosPrinter", "Modelo", cbxModeloPosPrinter->ItemIndex());
  ini.WriteInteger("PosPrinter", "PaginaDeCodigo", cbxPagCodigo->ItemIndex());
  ini.WriteString("PosPrinter", "Porta", cbxPorta->Text());
  ini.WriteString("PosPrinter", "ParamsString", VUDaPosPrinter1->Device().ParamsString());
  ini.WriteInteger("PosPrinter", "Colunas", seColunas->Value());
  ini.WriteInteger("PosPrinter", "EspacoLinhas", seEspLinhas->Value());
  ini.WriteInteger("PosPrinter", "LinhasEntreCupons", seLinhasPular->Value());
  ini.WriteString("PosPrinter", "Impressora", edtImpressora->Text());

  ini.WriteBool("EscPos", "ImprimirItemUmaLinha", cbImprimir1Linha->Checked());
  ini.WriteBool("EscPos", "ImprimirChaveUmaLinha", cbImprimirChaveUmaLinha->Checked());

  ini.WriteInteger("Rede", "tipoInter", rgRedeTipoInter->ItemIndex());
  ini.WriteInteger("Rede", "tipoLan", rgRedeTipoLan->ItemIndex());
  ini.WriteInteger("Rede", "seg", cbxRedeSeg->ItemIndex());
  ini.WriteInteger("Rede", "proxy", cbxRedeProxy->ItemIndex());
  ini.WriteInteger("Rede", "proxy_porta", edRedeProxyPorta->Value());
  ini.WriteString("Rede", "SSID", edRedeSSID->Text());
  ini.WriteString("Rede", "codigo", edRedeCodigo->Text());
  ini.WriteString("Rede", "lanIP", edRedeIP->Text());
  ini.WriteString("Rede", "lanMask", edRedeMask->Text());
  ini.WriteString("Rede", "lanGW", edRedeGW->Text());
  ini.WriteString("Rede", "lanDNS1", edRedeDNS1->Text());
  ini.WriteString("Rede", "lanDNS2", edRedeDNS2->Text());
  ini.WriteString("Rede", "usuario", edRedeUsuario->Text());
  ini.WriteString("Rede", "senha", ProtegeSegredo(edRedeSenha->Text()));
  ini.WriteString("Rede", "proxy_ip", edRedeProxyIP->Text());
  ini.WriteString("Rede", "proxy_user", edRedeProxyUser->Text());
  ini.WriteString("Rede", "proxy_senha", ProtegeSegredo(edRedeProxySenha->Text()));

  ini.WriteInteger("PDV", "TotalItem", cbxTruncaArredonda->ItemIndex());
  ini.WriteInteger("PDV", "CopiaR", cbxCopiaRecebimento->ItemIndex());

  ini.WriteString("Assinatura", "Certificado", edtCertificado->Text());
  ini.WriteString("Assinatura", "CNPJ_SH", edtCNPJSoftwareHouse->Text());
  ini.WriteString("Assinatura", "CNPJ_Cliente", edtCNPJCliente->Text());
  ini.WriteString("Assinatura", "SH_Assinatura", edtSwHAssinatura->Text());

  ini.WriteString("Printer", "Name", lImpressora->Caption());
  ini.WriteBool("Printer", "LogoLateral", cbLogoLateral->Checked());
  ini.WriteBool("Printer", "QRCodeLateral", cbQRCodeLateral->Checked());

  ini.WriteBool("Fortes", "UsarFortes", cbUsarFortes->Checked());
  ini.WriteBool("Fortes", "Preview", cbPreview->Checked());
  ini.WriteBool("Fortes", "Setup", cbMostrarSetup->Checked());
  ini.WriteInteger("Fortes", "Largura", seLargura->Value());
  ini.WriteInteger("Fortes", "MargemTopo", seMargemTopo->Value());
  ini.WriteInteger("Fortes", "MargemFundo", seMargemFundo->Value());
  ini.WriteInteger("Fortes", "MargemEsquerda", seMargemEsquerda->Value());
  ini.WriteInteger("Fortes", "MargemDireita", seMargemDireita->Value());
  ini.EndUpdate();
}

void TfPrincipal::btLerParamsImpClick() { btLerParamsClick(); }

void TfPrincipal::btSalvarParamsImpClick() {
  btSalvarParamsClick();
  btLerParamsClick();
  Mensagens("Salvo com Sucesso", "Digite uma nova operação: ");
}

void TfPrincipal::sePagCodChange() {
  if (fSh == nullptr) return;
  edoc::sat::TVUDaSATConfig& config = fSh->VUDaSAT1.Config();
  config.PaginaDeCodigo = static_cast<uint16_t>(sePagCod->Value());
  cbxUTF8SAT->SetChecked(config.EhUTF8());
}

void TfPrincipal::bInicializarClick() {
  if (fSh == nullptr) return;
  edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
  if (uf::sEmissor == "SAT" || uf::sEmissor == "MFE") {
    try {
      AplicaConfiguracaoSat();
      if (!sat.Inicializado() && uf::sCodigoAtivacao.empty())
        throw edoc::sat::EVUDaSATErro("Código de ativação do SAT não informado");
      sat.SetInicializado(!sat.Inicializado());
      if (sat.Inicializado()) {
        EscreveRodape("MFe Inicializado com sucesso.");
        bInicializar->SetCaption("DesInicializar");
      } else {
        bInicializar->SetCaption("Inicializar");
      }
    } catch (const std::exception& e) {
      EscreveRodape(std::string("Erro: ") + e.what());
    }
  }
}

void TfPrincipal::AplicaConfiguracaoSat() {
  edoc::sat::TVUDaSAT& sat = fSh->VUDaSAT1;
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
  config.ide_tpAmb = static_cast<edoc::frame::TdfTipoAmbiente>(std::max(cbxAmbiente->ItemIndex(), 0));

  config.ide_CNPJ = uf::RemoveMascara(dma != nullptr && dma->cdsSoft.Active() && !dma->cdsSoft.IsEmpty()
                                          ? dma->cdsSoft.FieldByName("SOF_CNPJ").AsString()
                                          : edtCNPJSoftwareHouse->Text());

  // The logged user's store; without it (no store file, nobody logged in, a store not in the file)
  // the tab's CNPJ under Simples Nacional, never another store's data.
  bool loja = false;
  if (dma != nullptr && dma->cdsLoja.Active() && dma->UsuarioLogado()) {
    platform::data::Variant codigo(int64_t{dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger()});
    loja = dma->cdsLoja.Locate("LOJ_CODIGO", codigo);
  }
  if (loja) {
    platform::data::TClientDataSet& lojas = dma->cdsLoja;
    config.emit_CNPJ = uf::RemoveMascara(lojas.FieldByName("LOJ_CNPJ").AsString());
    config.emit_IE = uf::RemoveMascara(lojas.FieldByName("LOJ_CGF").AsString());
    config.emit_IM = lojas.FieldByName("LOJ_INSC_MUNICIPAL").AsString();
    config.emit_cRegTrib = RegTribDaLoja(lojas.FieldByName("LOJ_CRT").AsString());
  } else {
    config.emit_cRegTrib = edoc::frame::TdfRegTrib::RTSimplesNacional;
    config.emit_CNPJ = uf::RemoveMascara(edtCNPJCliente->Text());
  }
  config.emit_cRegTribISSQN = edoc::frame::TdfRegTribISSQN::RTISSNenhum;
  config.emit_indRatISSQN = edoc::frame::TdfindRatISSQN::irNao;

  config.PaginaDeCodigo = static_cast<uint16_t>(sePagCod->Value());
  config.SetEhUTF8(cbxUTF8SAT->Checked());
  config.infCFe_versaoDadosEnt = sfeVersaoEnt->Value();

  edoc::sat::TVUDaSATConfigArquivos& arquivos = sat.ConfigArquivos();
  arquivos.SalvarCFe = cbxSalvarCFeSAT->Checked();
  arquivos.SalvarCFeCanc = cbxSalvarCFeCancSAT->Checked();
  arquivos.SalvarEnvio = cbxSalvarEnvioSAT->Checked();
  arquivos.SepararPorCNPJ = cbxSepararPorCNPJSAT->Checked();
  arquivos.SetSepararPorMes(cbxSepararPorMESSAT->Checked());

  if (mfe) {
    edoc::frame::TVUZuDezerarezi& integrador = fSh->VUZuDezerarezi1;
    integrador.SetPastaInput(edMFEInput->Text());
    integrador.SetPastaOutput(edMFEOutput->Text());
    integrador.SetTimeout(rtl::StrToIntDef(rtl::Trim(edMFETimeout->Text()), 30));
  }

  arquivos.SetPastaEnvio(edtArquivosXMLEnvioCFE->Text());
  arquivos.SetPastaCFeCancelamento(edtArquivosXMLCancelamentosCFE->Text());
  arquivos.SetPastaCFeVenda(edtArquivosXMLVendasCFE->Text());
}

}  // namespace foundation
