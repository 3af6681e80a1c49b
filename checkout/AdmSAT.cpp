/*
 * Puts the device's controls on the main screen and carries each command from the user's input to
 * the shared SAT component, then its answer back to the screen. InstalaSAT must run first: it
 * fills the global ControlesSAT, whose pointers the handlers use, and registers the typed codes. A
 * menu click passes through ComSessaoPropria to its handler, which checks the user's right where
 * one is needed, collects the input, calls the component and, in some cases, reads the return code
 * before showing more. Network settings live in the component's Rede: LeConfiguracaoRede copies
 * the screen into it and MostraConfiguracaoRede copies it back.
 */
#include "checkout/AdmSAT.h"

#include "checkout/EmiteCFe.h"
#include "checkout/MontaCFe.h"
#include "edoc/frame/TROReVIz.h"
#include "edoc/frame/TVUZuDezerarezi.h"
#include "edoc/nfe-services/TDUZaZIv.h"
#include "edoc/sat/TVUDaSAT.h"
#include "foundation/PaginaConfig.h"
#include "foundation/Tdma.h"
#include "foundation/TfPrincipal.h"
#include "foundation/TfSh.h"
#include "foundation/uFuncoes.h"
#include "platform/dfe/TDFeSSL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/satlib/BibliotecaSAT.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "sale/ApoioVenda.h"
#include "sale/Tdmv.h"

namespace checkout {

namespace rtl = platform::rtl;
namespace uf = foundation::uFuncoes;
namespace vcl = platform::vcl;
using edoc::sat::TRede;
using edoc::sat::TVUDaSAT;
using foundation::dma;
using vcl::TButton;
using vcl::TMemo;

namespace {

constexpr const char* kPromptLongo = "Digite uma nova operação:  ";
constexpr int kDireitoSAT = 53;

// Tela and Sat look the global objects up at each call and keep no copy, so they follow modules
// that are released and created again. Neither tests for null: the main screen and the devices
// module must exist before a handler runs.
foundation::TfPrincipal& Tela() { return *foundation::fPrincipal; }
TVUDaSAT& Sat() { return foundation::fSh->VUDaSAT1; }
std::string PastaPrograma() { return rtl::ExecFolder(rtl::ParamStr0()); }

void Informa(const std::string& texto) {
  Tela().Mensagens(texto, kPromptLongo);
  Tela().EscreveRodape(texto);
}

// The logged user holds the right of the device's administration. Nobody logged in: "Nenhum
// Usuário Logado" when told to say so (the other commands just do nothing).
bool DireitoSAT(bool avisaSemUsuario = true) {
  if (!sale::UsuarioLogado()) {
    if (avisaSemUsuario) Tela().Mensagens("Nenhum Usuário Logado", kPromptLongo);
    return false;
  }
  if (sale::TemDireitoUsuario(kDireitoSAT)) return true;
  Tela().Mensagens("Usuário sem acesso!", kPromptLongo);
  return false;
}

// The logged user's store in the local stores, or nullptr.
platform::data::TClientDataSet* LojaLogada() {
  platform::data::TClientDataSet& loja = dma->cdsLoja;
  if (!loja.Active()) loja.Open();
  if (!sale::UsuarioLogado()) return nullptr;
  const int codigo = dma->cdsLogin.FieldByName("LOJ_CODIGO").AsInteger();
  // Locate leaves the shared cdsLoja on the user's store, and callers read the fields of that
  // current row. Moving the dataset between this call and those reads would give them another
  // store's data.
  return loja.Locate("LOJ_CODIGO", platform::data::Variant(int64_t{codigo})) ? &loja : nullptr;
}

// The IBGE code of the logged store's state; false (told) when the store is missing. Without a code
// for its state letters: 23 when padrao23 (the SAT's activation), else false (told).
bool CodigoUFDaLoja(platform::data::TClientDataSet*& loja, int& cUF, bool padrao23 = false) {
  loja = LojaLogada();
  if (loja == nullptr) {
    Informa("Loja do usuário não encontrada");
    return false;
  }
  const std::string uf = rtl::Trim(loja->FieldByName("LOJ_UF").AsString());
  // The conversion to a number is itself the test for a known state: text that is not a number
  // means there is no code. AtivarSAT1Click asks for the fallback, while AtivaMFe does not and
  // stops here with the message.
  if (!rtl::TryStrToInt(uf::UFParaCodigoIBGE(uf), cUF)) {
    if (padrao23) {
      cUF = 23;
      return true;
    }
    Informa("UF da loja sem código IBGE: " + uf);
    return false;
  }
  return true;
}

void MostraPagina(vcl::TTabSheet* pagina) {
  // Both pointers start as null and are set by CriaControlesSAT, so a call made before the pages
  // exist does nothing.
  if (pagina != nullptr && ControlesSAT.pgRetornos != nullptr) ControlesSAT.pgRetornos->SetActivePage(pagina);
}

std::string Linha(const char* rotulo, const std::string& valor) { return std::string(rotulo) + valor; }

// Zero stands for a date that was not given. It is shown as blank, since formatting it would print
// the TDateTime base day of 30/12/1899.
std::string DataHora(rtl::TDateTime dt) { return dt == 0 ? "" : rtl::DateTimeToStr(dt); }
std::string Data(rtl::TDateTime dt) { return dt == 0 ? "" : rtl::DateToStr(dt); }

// An administration command takes the session the component draws, never the pending sale's: a
// session the device has answered cannot carry the sale's CF-e afterwards.
void ComSessaoPropria(void (*acao)()) {
  // The member copies the session when the guard is built, which must come before the zero is
  // stored. The destructor puts it back even when acao throws. With a pending sale on session
  // 123456, the command sees 0 and the sale finds 123456 again afterwards.
  struct Restaura {
    int sessao = uf::iNumeroSessao;
    ~Restaura() { uf::iNumeroSessao = sessao; }
  } restaura;
  uf::iNumeroSessao = 0;
  acao();
}

void CriaMenu(foundation::TfPrincipal& tela) {
  auto* menu = new vcl::TPopupMenu(&tela);
  menu->SetName("popSat");
  // Creates one item under pai and returns it so that a group can receive children. The main form
  // is passed as the owner of the menu and of each item, which is why nothing is deleted here.
  auto item = [&tela](vcl::TMenuItem& pai, const char* nome, const char* texto, void (*acao)()) {
    auto* i = new vcl::TMenuItem(&tela);
    i->SetName(nome);
    i->SetCaption(texto);
    // The wrapping in ComSessaoPropria is done here for each item that has an action, so a new
    // command added through this lambda also leaves the pending sale's session alone. Group
    // headings pass nullptr and get no click handler.
    if (acao != nullptr) i->OnClick = [acao](vcl::TComponent*) { ComSessaoPropria(acao); };
    pai.Add(i);
    return i;
  };
  vcl::TMenuItem& raiz = menu->Items();
  vcl::TMenuItem* ativacao = item(raiz, "Ativao1", "Ativação", nullptr);
  item(*ativacao, "AtivarSAT1", "Ativar SAT", AtivarSAT1Click);
  item(*ativacao, "ComunicarCertificado1", "Comunicar Certificado", ComunicarCertificado1Click);
  item(*ativacao, "AssociarAssinatura1", "Associar Assinatura", AssociarAssinatura1Click);
  item(*ativacao, "BloquearSAT1", "Bloquear SAT", BloquearSAT1Click);
  item(*ativacao, "DesbloquearSAT1", "Desbloquear SAT", DesbloquearSAT1Click);
  item(*ativacao, "rocaCdigodeAtivao1", "Troca Código de Ativação", rocaCdigodeAtivao1Click);
  vcl::TMenuItem* consultas = item(raiz, "Consultas1", "Consultas", nullptr);
  item(*consultas, "ConsultarStatusOperacional1", "Consultar Status Operacional", ConsultarStatusOperacional1Click);
  item(*consultas, "ConsultarSAT1", "Consultar SAT", ConsultarSAT1Click);
  item(*consultas, "ConsultarNumeroSesso1", "Consultar Numero Sessão", ConsultarNumeroSesso1Click);
  vcl::TMenuItem* configuracao = item(raiz, "Configurao1", "Configuração", nullptr);
  item(*configuracao, "AtualizarSoftwareSAT1", "Atualizar Software SAT", AtualizarSoftwareSAT1Click);
  item(*configuracao, "LerXMLInterfaceRede1", "Ler XML Interface Rede", LerXMLInterfaceRede1Click);
  item(*configuracao, "GerarXMLInterfaceRede1", "Gerar XML Interface Rede", GerarXMLInterfaceRede1Click);
  item(*configuracao, "ConfigurarInterfaceRede1", "Configurar Interface Rede", ConfigurarInterfaceRede1Click);
  vcl::TMenuItem* diversos = item(raiz, "Diversos1", "Diversos", nullptr);
  item(*diversos, "esteFimaFim1", "Teste Fim a Fim", esteFimaFim1Click);
  item(*diversos, "ExtrairLogs1", "Extrair Logs", ExtrairLogs1Click);
  item(raiz, "Limpar1", "Limpar", Limpar1Click);
  ControlesSAT.popSat = menu;
}

// The network page's fields of each group.
std::vector<vcl::TControl*> GrupoWiFi() {
  foundation::TfPrincipal& t = Tela();
  return {t.edRedeSSID, t.cbxRedeSeg, t.edRedeCodigo};
}
std::vector<vcl::TControl*> GrupoPPPoE() { return {Tela().edRedeUsuario, Tela().edRedeSenha}; }
std::vector<vcl::TControl*> GrupoIPFIX() {
  foundation::TfPrincipal& t = Tela();
  return {t.edRedeIP, t.edRedeMask, t.edRedeGW, t.edRedeDNS1, t.edRedeDNS2};
}
// Only the visibility changes. The texts of a hidden group stay in their fields, and
// LeConfiguracaoRede reads them whether they are shown or not.
void MostraGrupo(const std::vector<vcl::TControl*>& grupo, bool visivel) {
  for (vcl::TControl* c : grupo) c->SetVisible(visivel);
}

// The security list's items as the device's codes: what is sent is what the list shows.
constexpr edoc::sat::TSegSemFio kSeguranca[] = {edoc::sat::TSegSemFio::segNONE, edoc::sat::TSegSemFio::segWEP,
                                                edoc::sat::TSegSemFio::segWPA_PERSONAL,
                                                edoc::sat::TSegSemFio::segWPA_ENTERPRISE};

}  // namespace

void CriaControlesSAT(foundation::TfPrincipal& tela) {
  auto pagina = [&tela](vcl::TPageControl* paginas, const char* nome, const char* titulo) {
    auto* p = new vcl::TTabSheet(&tela, paginas);
    p->SetName(nome);
    p->SetCaption(titulo);
    return p;
  };
  auto memo = [&tela](vcl::TWinControl* pai, const char* nome) {
    auto* m = new TMemo(&tela, pai);
    m->SetName(nome);
    m->SetReadOnly(true);
    m->SetAlign(vcl::TAlign::alClient);
    return m;
  };
  // c is a short name for the global, so each assignment below is visible at once to the handlers.
  // Parents are created before their children: tsMetodos before its buttons and pgRetornos before
  // the pages placed on it.
  TControlesSAT& c = ControlesSAT;
  c.tsMetodos = pagina(tela.pgConfig, "tsMetodos", "Métodos");
  c.tbAtivacoes = new TButton(&tela, c.tsMetodos);
  c.tbAtivacoes->SetName("tbAtivacoes");
  c.tbAtivacoes->SetCaption("Ativações");
  c.tbAtivacoes->SetBounds(8, 8, 120, 28);
  // popSat is still null at this point and is set by CriaMenu further down. That works because the
  // lambda reads the global at the click and does not capture the pointer now.
  c.tbAtivacoes->OnClick = [](vcl::TComponent*) { ControlesSAT.popSat->Popup(*ControlesSAT.tbAtivacoes); };
  c.btnLimpar = new TButton(&tela, c.tsMetodos);
  c.btnLimpar->SetName("btnLimpar");
  c.btnLimpar->SetCaption("Limpar Retornos");
  c.btnLimpar->SetBounds(136, 8, 140, 28);
  c.btnLimpar->OnClick = [](vcl::TComponent*) { btnLimparClick(); };
  c.pgRetornos = new vcl::TPageControl(&tela, c.tsMetodos);
  c.pgRetornos->SetName("pgRetornos");
  c.pgRetornos->SetBounds(8, 44, 760, 420);
  auto retorno = [&](const char* nome, const char* titulo) { return pagina(c.pgRetornos, nome, titulo); };
  // The log of the device's commands and its status bar (session, code) on the first page.
  c.tsLog = retorno("tsLog", "Log de Comandos");
  tela.StatusBar1->SetParent(c.tsLog);
  tela.StatusBar1->SetAlign(vcl::TAlign::alBottom);
  tela.mLog->SetParent(c.tsLog);
  tela.mLog->SetAlign(vcl::TAlign::alClient);
  c.tsXMLGerado = retorno("tsXMLGerado", "XML Gerado");
  c.tsXMLRecebido = retorno("tsXMLRecebido", "XML Recebido");
  c.tsXMLCancelamento = retorno("tsXMLCancelamento", "XML Cancelamento");
  c.tsXMLRede = retorno("tsXMLRede", "XML Rede");
  c.mVendaEnviar = memo(c.tsXMLGerado, "mVendaEnviar");
  c.mRecebido = memo(c.tsXMLRecebido, "mRecebido");
  c.mCancelamentoEnviar = memo(c.tsXMLCancelamento, "mCancelamentoEnviar");
  c.mRede = memo(c.tsXMLRede, "mRede");
  foundation::TPaginaConfig assinatura(&tela, tela.tsAssinatura);
  c.btnCriarAssinatura = assinatura.Botao("btnCriarAssinatura", "Criar Assinatura", 0, 8);
  c.btnCriarAssinatura->OnClick = [](vcl::TComponent*) { btnCriarAssinaturaClick(); };
  c.btnCopiar = assinatura.Botao("btnCopiar", "Copiar", 0, 8, 100);
  // Both buttons are requested on the same row, so this one is moved 160 to the right of the
  // first. Taking the first button's Left keeps the pair together if the page places it elsewhere.
  c.btnCopiar->SetLeft(c.btnCriarAssinatura->Left() + 160);
  c.btnCopiar->OnClick = [](vcl::TComponent*) { btnCopiarClick(); };
  CriaMenu(tela);
  tela.rgRedeTipoInter->OnClick = [](vcl::TComponent*) { rgRedeTipoInterClick(); };
  tela.rgRedeTipoLan->OnClick = [](vcl::TComponent*) { rgRedeTipoLanClick(); };
}

void MostraXML(const std::string& xml, TMemo* viewer) {
  // Each viewer has its own file, for example mRecebido-temp.xml, so showing one document does not
  // overwrite another's. The folder and the name are simply joined, which relies on PastaPrograma
  // ending in a separator.
  const std::string arquivo = PastaPrograma() + viewer->Name() + "-temp.xml";
  rtl::SaveFileAtomic(arquivo, xml);
  std::string conteudo;
  rtl::LoadFileBytes(arquivo, conteudo);
  viewer->SetText(conteudo);
}

// ---- menu items ----

void AtivarSAT1Click() {
  if (!DireitoSAT()) return;
  platform::data::TClientDataSet* loja = nullptr;
  int cUF = 0;
  // The helper has already told the user what is missing, so the return adds no message. On
  // success loja stands on the store's row, from which the CNPJ is read and stripped of its mask:
  // 11.222.333/0001-81 becomes 11222333000181.
  if (!CodigoUFDaLoja(loja, cUF, true)) return;
  Sat().AtivarSAT(1, uf::RemoveMascara(loja->FieldByName("LOJ_CNPJ").AsString()), cUF);
}

void ComunicarCertificado1Click() {
  if (!DireitoSAT()) return;
  vcl::TOpenDialog dialogo(nullptr);
  dialogo.Filter = "Certificado|*.cer|Arquivo Texto|*.txt";
  if (!dialogo.Execute()) return;
  std::string certificado;
  // The chosen file is handed over whole, as read, whichever of the two filters it was picked
  // with. Cancelling the dialog ends the command quietly, but a file that cannot be read raises.
  if (!rtl::LoadFileBytes(dialogo.FileName, certificado))
    throw rtl::EInOutError("Arquivo não encontrado: " + dialogo.FileName);
  Sat().ComunicarCertificadoICPBRASIL(certificado);
}

void AssociarAssinatura1Click() {
  if (!DireitoSAT()) return;
  // The store is only required to exist; its record is not used. Both CNPJs come from the settings
  // fields, joined with the software house first, the same order in which btnCriarAssinaturaClick
  // signs them.
  if (LojaLogada() == nullptr) {
    Informa("Loja do usuário não encontrada");
    return;
  }
  foundation::TfPrincipal& t = Tela();
  Sat().AssociarAssinatura(uf::SoDigitos(t.edtCNPJSoftwareHouse->Text()) + uf::SoDigitos(t.edtCNPJCliente->Text()),
                           t.edtSwHAssinatura->Text());
}

void BloquearSAT1Click() {
  if (DireitoSAT(false)) Sat().BloquearSAT();
}

void DesbloquearSAT1Click() {
  if (DireitoSAT(false)) Sat().DesbloquearSAT();
}

void rocaCdigodeAtivao1Click() {
  if (!DireitoSAT(false)) return;
  const char* titulo = "Trocar Código de Ativação";
  // The question opens with the code from the settings, so the usual case needs only a
  // confirmation. The user can replace it with the emergency code, and must then answer 2 to the
  // next question in place of the suggested 1.
  std::string codigo = Tela().edtCodigoAtivacao->Text();
  if (!vcl::InputQuery(titulo, "Entre com o Código de Ativação ou de Emergência:", codigo, true)) return;
  std::string tipo = "1";
  if (!vcl::InputQuery(titulo,
                       "Qual o Tipo do Código Informado anteriormente ?\r\n1 – Código de Ativação\r\n2 – Código de "
                       "Ativação de Emergência\r\n",
                       tipo))
    return;
  // StrToInt raises on text that is not a number, which ends the command before the new code is
  // asked for and before anything reaches the device.
  const int opcao = rtl::StrToInt(rtl::Trim(tipo));
  std::string novo;
  if (!vcl::InputQuery(titulo, "Entre com o Número do Novo Código de Ativação:", novo, true)) return;
  Sat().TrocarCodigoDeAtivacao(codigo, opcao, novo);
  // 18000: the device took the new code.
  if (Sat().Resposta().codigoDeRetorno() != 18000) return;
  // The device now answers only the new code: the settings and the component's code follow it.
  Tela().edtCodigoAtivacao->SetText(novo);
  uf::sCodigoAtivacao = novo;
  Tela().mLog->AddLine("Código de Ativação trocado com sucesso");
  // Saving comes last, when the field and sCodigoAtivacao both hold the new code. Saved any
  // earlier, the settings would keep a code the device no longer accepts.
  Tela().btSalvarParamsClick();
}

void ConsultarStatusOperacional1Click() {
  Tela().Mensagens("Aguarde Consultando Status Operacional", kPromptLongo);
  // The destructor replaces the waiting message on every way out, including the early return and
  // an exception. "Concluído" therefore means that the query ended, not that it succeeded.
  struct Concluido {
    ~Concluido() { Tela().Mensagens("Concluído", kPromptLongo); }
  } concluido;
  TVUDaSAT& sat = Sat();
  sat.ConsultarStatusOperacional();
  // A refusal or a busy device answers no status: nothing stale is listed as the device's.
  if (sat.Resposta().codigoDeRetorno() != 10000) return;
  const edoc::sat::TVUDaSATStatus& s = sat.Status();
  using Status = edoc::sat::TVUDaSATStatus;
  TMemo& log = *Tela().mLog;
  log.AddLine(Linha("NSERIE.........: ", s.NSERIE));
  log.AddLine(Linha("LAN_MAC........: ", s.LAN_MAC));
  log.AddLine(Linha("STATUS_LAN.....: ", Status::StatusLanToStr(s.STATUS_LAN)));
  log.AddLine(Linha("NIVEL_BATERIA..: ", Status::NivelBateriaToStr(s.NIVEL_BATERIA)));
  log.AddLine(Linha("MT_TOTAL.......: ", s.MT_TOTAL));
  log.AddLine(Linha("MT_USADA.......: ", s.MT_USADA));
  log.AddLine(Linha("DH_ATUAL.......: ", DataHora(s.DH_ATUAL)));
  log.AddLine(Linha("VER_SB.........: ", s.VER_SB));
  log.AddLine(Linha("VER_LAYOUT.....: ", s.VER_LAYOUT));
  log.AddLine(Linha("ULTIMO_CFe.....: ", s.ULTIMO_CFe));
  log.AddLine(Linha("LISTA_INICIAL..: ", s.LISTA_INICIAL));
  log.AddLine(Linha("LISTA_FINAL....: ", s.LISTA_FINAL));
  log.AddLine(Linha("DH_CFe.........: ", DataHora(s.DH_CFe)));
  log.AddLine(Linha("DH_ULTIMA......: ", DataHora(s.DH_ULTIMA)));
  log.AddLine(Linha("CERT_EMISSAO...: ", Data(s.CERT_EMISSAO)));
  log.AddLine(Linha("CERT_VENCIMENTO: ", Data(s.CERT_VENCIMENTO)));
  log.AddLine(Linha("ESTADO_OPERACAO: ", Status::EstadoOperacaoToStr(s.ESTADO_OPERACAO)));
  // The network page is refreshed only after a 10000 answer, so a refused query leaves its fields
  // as they were.
  MostraConfiguracaoRede();
}

void ConsultarSAT1Click() { Sat().ConsultarSAT(); }

void ConsultarNumeroSesso1Click() {
  std::string texto;
  if (!vcl::InputQuery("Consultar Número de Sessão", "Entre com o Número de Sessão a ser consultada:", texto)) return;
  int sessao = 0;
  // Zero and negative numbers are refused along with text that is not a number: "0", "-5" and
  // "12a" raise, while " 4821 " is trimmed and queried as 4821.
  if (!rtl::TryStrToInt(rtl::Trim(texto), sessao) || sessao <= 0)
    throw rtl::Exception("Numero de sessão informado é inválido");
  Sat().ConsultarNumeroSessao(sessao);
}

void AtualizarSoftwareSAT1Click() {
  if (DireitoSAT()) Sat().AtualizarSoftwareSAT();
}

void LerXMLInterfaceRede1Click() {
  if (!DireitoSAT()) return;
  vcl::TOpenDialog dialogo(nullptr);
  dialogo.Filter = "Arquivo XML|*.xml";
  if (!dialogo.Execute()) return;
  // The file replaces the settings held in Rede, and the page shows them before the device is
  // called. If that call fails, the screen still shows what was loaded.
  Sat().Rede().LoadFromFile(dialogo.FileName);
  MostraConfiguracaoRede();
  Sat().ConfigurarInterfaceDeRede("");
}

void GerarXMLInterfaceRede1Click() {
  if (!DireitoSAT()) return;
  // Rede must take the screen's values first, or the XML would hold whatever was last loaded or
  // read. Cancelling the save dialog below writes no Rede.xml, but Rede and the preview keep the
  // new values.
  LeConfiguracaoRede();
  MostraXML(Sat().Rede().AsXMLString(), ControlesSAT.mRede);
  MostraPagina(ControlesSAT.tsXMLRede);
  vcl::TSaveDialog dialogo(nullptr);
  dialogo.Filter = "Arquivo XML|*.xml";
  dialogo.FileName = "Rede.xml";
  if (!dialogo.Execute()) return;
  // Readable by its owner only: it holds the network's secrets.
  Sat().Rede().SaveToFile(dialogo.FileName);
  Informa("Arquivo salvo (contém as senhas da rede, legível só por este usuário): " + dialogo.FileName);
}

void ConfigurarInterfaceRede1Click() {
  if (!DireitoSAT()) return;
  // The fields are copied into Rede before the call so that the settings edited on screen are the
  // ones in force. The memo receives the same XML, though its page is not brought to the front as
  // it is in GerarXMLInterfaceRede1Click.
  LeConfiguracaoRede();
  MostraXML(Sat().Rede().AsXMLString(), ControlesSAT.mRede);
  Sat().ConfigurarInterfaceDeRede("");
}

void esteFimaFim1Click() {
  // The test document is built from the current row of cdsSaia, so a sale in progress is required
  // before its number is read.
  if (!sale::VendaEmMaos()) {
    Tela().Mensagens("Nenhuma venda em andamento para o teste", kPromptLongo);
    return;
  }
  MontaCFe(sale::dmv->cdsSaia.FieldByName("SDA_NUMERO").AsInteger(), "C");
  MostraPagina(ControlesSAT.tsLog);
  TVUDaSAT& sat = Sat();
  // The text sent is taken from the viewer, so MontaCFe has to run before this line.
  sat.TesteFimAFim(ControlesSAT.mVendaEnviar->Text());
  // On any code other than 9000 the log page stays in front and mRecebido keeps its earlier
  // content, which then does not belong to this test.
  if (sat.Resposta().codigoDeRetorno() != 9000) return;
  MostraXML(sat.CFe().AsXMLString(), ControlesSAT.mRecebido);
  MostraPagina(ControlesSAT.tsXMLRecebido);
}

void ExtrairLogs1Click() {
  std::string arquivo = PastaPrograma() + "SAT.LOG";
  if (!vcl::InputQuery("ExtrairLogs", "Informe o nome para criação do Arquivo de Log:", arquivo)) return;
  Sat().ExtrairLogs(arquivo);
}

// Empties the received document too, which btnLimparClick leaves in place, but does not touch the
// log, which btnLimparClick does clear. Neither of them empties mRede.
void Limpar1Click() {
  ControlesSAT.mVendaEnviar->Clear();
  ControlesSAT.mCancelamentoEnviar->Clear();
  ControlesSAT.mRecebido->Clear();
}

void btnLimparClick() {
  Tela().mLog->Clear();
  ControlesSAT.mVendaEnviar->Clear();
  ControlesSAT.mCancelamentoEnviar->Clear();
}

// ---- network page ----

void MostraConfiguracaoRede() {
  foundation::TfPrincipal& t = Tela();
  const TRede& r = Sat().Rede();
  // The enum's value is used directly as the list position, here and for tipoLan, so the order of
  // the items on screen must match the order of the enums.
  t.rgRedeTipoInter->SetItemIndex(static_cast<int>(r.tipoInter));
  t.edRedeSSID->SetText(r.SSID);
  int seguranca = 0;
  // Finds the list position of the device's code: segWPA_PERSONAL, for instance, is met at i = 2.
  // A code that is not in the table leaves the position at 0, which is segNONE. The bound 4 is the
  // table's length and must change with it.
  for (int i = 0; i < 4; ++i)
    if (kSeguranca[i] == r.seg) seguranca = i;
  t.cbxRedeSeg->SetItemIndex(seguranca);
  t.edRedeCodigo->SetText(r.codigo);
  t.rgRedeTipoLan->SetItemIndex(static_cast<int>(r.tipoLan));
  t.edRedeIP->SetText(r.lanIP);
  t.edRedeMask->SetText(r.lanMask);
  t.edRedeGW->SetText(r.lanGW);
  t.edRedeDNS1->SetText(r.lanDNS1);
  t.edRedeDNS2->SetText(r.lanDNS2);
  t.edRedeUsuario->SetText(r.usuario);
  t.edRedeSenha->SetText(r.senha);
  t.cbxRedeProxy->SetItemIndex(r.proxy);
  t.edRedeProxyIP->SetText(r.proxy_ip);
  t.edRedeProxyPorta->SetValue(r.proxy_porta);
  t.edRedeProxyUser->SetText(r.proxy_user);
  t.edRedeProxySenha->SetText(r.proxy_senha);
  // Called directly so that the visible groups match the loaded values without depending on
  // SetItemIndex to fire the click handlers.
  rgRedeTipoInterClick();
  rgRedeTipoLanClick();
}

void LeConfiguracaoRede() {
  foundation::TfPrincipal& t = Tela();
  TRede& r = Sat().Rede();
  // ItemIndex is -1 when nothing is chosen, and max turns that into 0, the first option. The
  // network kind and the proxy below are treated the same way.
  r.tipoInter = static_cast<edoc::sat::TTipoInterface>(std::max(t.rgRedeTipoInter->ItemIndex(), 0));
  r.SSID = t.edRedeSSID->Text();
  const int seguranca = t.cbxRedeSeg->ItemIndex();
  // The reverse of the search in MostraConfiguracaoRede: position 1 gives segWEP. The range test
  // keeps -1, or an item beyond the table, from indexing outside it and stores segNONE.
  r.seg = seguranca >= 0 && seguranca < 4 ? kSeguranca[seguranca] : edoc::sat::TSegSemFio::segNONE;
  r.codigo = t.edRedeCodigo->Text();
  r.tipoLan = static_cast<edoc::sat::TTipoLan>(std::max(t.rgRedeTipoLan->ItemIndex(), 0));
  r.lanIP = t.edRedeIP->Text();
  r.lanMask = t.edRedeMask->Text();
  r.lanGW = t.edRedeGW->Text();
  r.lanDNS1 = t.edRedeDNS1->Text();
  r.lanDNS2 = t.edRedeDNS2->Text();
  r.usuario = t.edRedeUsuario->Text();
  r.senha = t.edRedeSenha->Text();
  r.proxy = std::max(t.cbxRedeProxy->ItemIndex(), 0);
  r.proxy_ip = t.edRedeProxyIP->Text();
  r.proxy_porta = t.edRedeProxyPorta->Value();
  r.proxy_user = t.edRedeProxyUser->Text();
  r.proxy_senha = t.edRedeProxySenha->Text();
}

void rgRedeTipoInterClick() { MostraGrupo(GrupoWiFi(), Tela().rgRedeTipoInter->ItemIndex() == 1); }

// Position 1 shows the user and password, position 2 shows the fixed address fields, and 0 or no
// choice hides both groups. Each group is set on every call, so the one shown before is hidden
// when the choice changes.
void rgRedeTipoLanClick() {
  const int tipo = Tela().rgRedeTipoLan->ItemIndex();
  MostraGrupo(GrupoPPPoE(), tipo == 1);
  MostraGrupo(GrupoIPFIX(), tipo == 2);
}

// ---- link code ----

void AplicaConfiguracaoAssinatura() {
  foundation::TfPrincipal& t = Tela();
  platform::dfe::TDFeSSL& ssl = t.FROReVIz->SSL();
  const int assinatura = t.cbxXmlSignLib->ItemIndex();
  // With nothing selected in the list, the component keeps the signing library it already has; -1
  // is never cast to the enum.
  if (assinatura >= 0) ssl.SetSSLXmlSignLib(static_cast<platform::dfe::TSSLXmlSignLib>(assinatura));
  // The serial number is trimmed of stray spaces, but the password on the next line goes exactly
  // as typed, since a space may be part of it.
  ssl.SetNumeroSerie(rtl::Trim(t.edtCertificado->Text()));
  ssl.SetSenha(t.edtSenhaCertificado->Text());
}

void btnCriarAssinaturaClick() {
  foundation::TfPrincipal& t = Tela();
  // Shared way out of the checks below: the cursor goes to the field at fault and the footer
  // repeats the text. caixa chooses between a message box and the screen's message line.
  auto recusa = [&t](vcl::TEdit* campo, const std::string& texto, bool caixa) {
    sale::Foca(campo);
    if (caixa)
      uf::MostraMensagem(texto, 1);
    else
      t.Mensagens(texto, kPromptLongo);
    t.EscreveRodape(texto);
  };
  if (rtl::Trim(t.edtCertificado->Text()).empty()) return recusa(t.edtCertificado, "Certificado não foi informado!", false);
  const std::string cnpjSH = uf::SoDigitos(t.edtCNPJSoftwareHouse->Text());
  // The length is tested separately so that an 11-digit CPF cannot pass in place of a CNPJ. With
  // this check and the one for the client, the signed text is always 14 + 14 = 28 digits.
  if (cnpjSH.size() != 14 || !uf::ValidaCpfCnpj(cnpjSH))
    return recusa(t.edtCNPJSoftwareHouse, "CNPJ da Software House inválido!", false);
  const std::string cnpjLoja = uf::SoDigitos(t.edtCNPJCliente->Text());
  if (cnpjLoja.size() != 14 || !uf::ValidaCpfCnpj(cnpjLoja))
    return recusa(t.edtCNPJCliente, "CNPJ do Cliente inválido!", true);
  t.btSalvarParamsClick();
  AplicaConfiguracaoAssinatura();
  const std::string codigo = t.FROReVIz->SSL().CalcHash(cnpjSH + cnpjLoja, platform::dfe::TSSLDgst::dgstSHA256,
                                                        platform::dfe::TSSLHashOutput::outBase64, true);
  t.memCodigoVinculacao->SetText(codigo);
  Informa("Código de vinculação gerado com sucesso.");
  // The first save ran before the code existed. This second one comes after the memo is filled, so
  // that the new code is saved as well.
  t.btSalvarParamsClick();
}

void btnCopiarClick() {
  vcl::Clipboard()->SetAsText(Tela().memCodigoVinculacao->Text());
  Tela().Mensagens("Copiado para a área de transferência!", kPromptLongo);
}

// ---- operation codes ----

void AtivaMFe() {
  // The right of "Ativar SAT", before anything is read or loaded.
  if (!DireitoSAT()) return;
  platform::data::TClientDataSet* loja = nullptr;
  int cUF = 0;
  if (!CodigoUFDaLoja(loja, cUF)) return;
  platform::satlib::TBibliotecaSAT biblioteca;
  std::string erro;
  if (!biblioteca.Carregar(PastaPrograma() + "Integrador.dll", erro)) {
    Informa("DLL Integrador.dll não localizada.");
    return;
  }
  using TAtivarMFe = const char* (*)(int, int, const char*, const char*, const char*);
  // The compiler cannot check this cast. TAtivarMFe must match the library's exported function in
  // its parameters, their order and its return type, or the call would corrupt its arguments.
  auto ativar = reinterpret_cast<TAtivarMFe>(biblioteca.Funcao("AtivarMFe", erro));
  std::string resposta;
  if (ativar != nullptr) {
    // The code and the CNPJ are kept in named strings so that the pointers passed to the library
    // stay valid for the whole call. The temporary made by to_string lasts until the end of that
    // same statement, which is long enough.
    const std::string codigo = Tela().edtCodigoAtivacaoMFe->Text();
    const std::string cnpj = uf::RemoveMascara(loja->FieldByName("LOJ_CNPJ").AsString());
    resposta = platform::satlib::CopiarResposta(ativar(1, 1, codigo.c_str(), cnpj.c_str(), std::to_string(cUF).c_str()));
  }
  // The library is released only after the answer has been copied into resposta, because the
  // pointer it returned may lead to memory that goes away with it.
  biblioteca.Liberar();
  Tela().EscreveRodape(resposta);
}

void ConsultaSessaoIntegrador() {
  std::string texto;
  if (!vcl::InputQuery("Consultar Número de Sessão", "Entre com o Número de Sessão a ser consultada:", texto)) return;
  const int sessao = rtl::StrToInt(rtl::Trim(texto));
  // This question goes to the Integrador's component, not to the SAT component that
  // ConsultarNumeroSesso1Click asks, and its answer is written to the footer.
  Tela().EscreveRodape(foundation::fSh->VUZuDezerarezi1.ConsultarNumeroSessaoIntegrador(sessao));
}

void DUZaZIv1GerarLog(const std::string& linha, bool& tratado) {
  Tela().mLog->AddLine(linha);
  tratado = false;
}

void InstalaSAT(foundation::TfPrincipal& principal) {
  // The controls come first because the handlers and hooks installed after them write to the pages
  // created here.
  CriaControlesSAT(principal);
  principal.DUZaZIv1->OnGerarLog = DUZaZIv1GerarLog;
  // The CF-e send and cancellation marks of sales that hold their outcome go at the start.
  principal.Ganchos.PendenciasAoIniciar = DescartaMarcasConcluidas;
  auto& op = principal.Operacoes;
  // The entry is cleared after AtivaMFe returns, including when it stopped early for a missing
  // right or store, so the typed code does not stay in the field. The code 26* below follows the
  // same pattern.
  op.RegistraCodigo("301*", [] {
    AtivaMFe();
    Tela().LimpaEntrada();
  });
  op.RegistraCodigo("26*", [] {
    ConsultaSessaoIntegrador();
    Tela().LimpaEntrada();
  });
}

}  // namespace checkout
