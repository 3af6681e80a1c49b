// The main screen (the sale screen): prepared when created, connected to the database when first
// shown, closed only after the operator confirms.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/OperacoesPrincipal.h"
#include "platform/data/Connection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

namespace edoc::nfe_services {
class TDUZaZIv;
}
namespace edoc::print {
class TDUZaZIvDANFEFR;
class TDUZaZIvDANFeESCPOS;
class TDUZaZIvDANFCeFortes;
class TVUDaSATExtratoFortes;
class TVUDaSATExtratoESCPOS;
}
namespace edoc::frame {
class TROReVIz;
}
namespace platform::devices {
class TVUDaTEFD;
class TVUDaPosPrinter;
}
namespace platform::os {
class Clock;
class Network;
class SecretProtection;
class Sounds;
}

namespace foundation {

class TCamposIni;

class TfPrincipal : public platform::vcl::TForm {
 public:
  explicit TfPrincipal(platform::vcl::TComponent* Owner);
  ~TfPrincipal() override;

  // Controls the start and the shell use.
  platform::vcl::TPanel* pnlTopo;
  platform::vcl::TLabel* LbMensagens;
  platform::vcl::TLabel* lblUsuario;
  platform::vcl::TPanel* pnlIndicadores;
  platform::vcl::TImage *imgGavetaVerde, *imgGavetaVermelha, *imgLeitorVerde, *imgLeitorVermelho;
  platform::vcl::TImage *imgBalancaVerde, *imgBalancaVermelha, *imgTEFVerde, *imgTEFVermelho;
  platform::vcl::TImage *imgNFCeVerde, *imgNFCeVermelho, *imgMFEVerde, *imgMFEVermelho;
  platform::vcl::TPageControl* PageControl1;
  platform::vcl::TTabSheet *AbaEmissor, *AbaConfig, *AbaEntregas, *AbaPesquisas;
  platform::vcl::TEdit* edtCodigoPro;
  platform::vcl::TEdit* edtQtde;
  platform::vcl::TDBGrid* dbgItens;
  platform::vcl::TDBGrid* dbgFinanceiro;
  // Above the items: the product and quantity fields and the sale's net total, "TOTAL:" (Label5)
  // with the value in lblTotal, which the sale keeps up to date.
  platform::vcl::TPanel* pnlEntrada;
  platform::vcl::TLabel* Label5;
  platform::vcl::TLabel* lblTotal;
  platform::vcl::TEdit *edtCertificado, *edtCNPJCliente, *edtCNPJSoftwareHouse;
  platform::vcl::TMemo* memCodigoVinculacao;
  platform::vcl::TComboBox *cbFormaEmissao, *cbxAmbiente, *cbxModelo, *cbxModeloPosPrinter, *cbxPagCodigo, *cbxPorta;
  platform::vcl::TComboBox *cbSSLLib, *cbCryptLib, *cbHttpLib, *cbXmlSignLib, *cbSSLType, *cbxXmlSignLib;
  // NFC-e settings read when a document is built and sent: layout and QR-code versions, the
  // environment and the synchronous send; no choice (ItemIndex -1) leaves the NF-e component's own.
  platform::vcl::TRadioGroup *rgVersaoDF, *rgVersaoQrCode, *rgTipoAmb, *rgTipoEnvioWebservice;
  platform::vcl::TStatusBar* sbMensagensRodape;
  // The SAT component's log (on the settings tab) and, in StatusBar1, its last answer's session
  // (panel 0) and return code (panel 1).
  platform::vcl::TMemo* mLog;
  platform::vcl::TStatusBar* StatusBar1;
  // The search page's sub-pages: the sale documents ("Vendas") and the till movements ("Caixas"),
  // whose controls the sale and the till place; the date ranges of each.
  platform::vcl::TPageControl* pgPesquisas;
  platform::vcl::TTabSheet *TabVendas, *TabCaixas;
  platform::vcl::TDateTimePicker *edtDeC, *edtAtec, *edtDe, *edtAte;

  // The e-document component of the certificate and library settings.
  std::unique_ptr<edoc::frame::TROReVIz> FROReVIz;
  // The NF-e component of the screen.
  std::unique_ptr<edoc::nfe_services::TDUZaZIv> DUZaZIv1;
  // The TEF component and the receipt printer of the screen.
  std::unique_ptr<platform::devices::TVUDaTEFD> VUDaTEFD1;
  std::unique_ptr<platform::devices::TVUDaPosPrinter> VUDaPosPrinter1;
  // The DANFE renderers (report template, receipt printer, banded report) and the CF-e extracts
  // (banded report, receipt printer) the configuration tab chooses between.
  std::unique_ptr<edoc::print::TDUZaZIvDANFEFR> DUZaZIvDANFEFR1;
  std::unique_ptr<edoc::print::TDUZaZIvDANFeESCPOS> DUZaZIvDANFeESCPOS;
  std::unique_ptr<edoc::print::TDUZaZIvDANFCeFortes> DUZaZIvDANFCeFortes1;
  std::unique_ptr<edoc::print::TVUDaSATExtratoFortes> VUDaSATExtratoFortes1;
  std::unique_ptr<edoc::print::TVUDaSATExtratoESCPOS> VUDaSATExtratoESCPOS1;

  // Main-screen state.
  bool TeclouEsc = false;
  bool lItemLancado = false;
  double nQtdeDigitada = 0, nPrecoDigitado = 0, nDescontoDigitado = 0;
  // TEF exchange state cleared at creation: wait flag, pending request kind, card sub-kind.
  bool lAguardandoCartao = false;
  std::string sTipoRequisicaoTEF, sSubTipoCartaoTEF;
  // Display masks of the item quantity and price, from the store's decimals, handed to the sale's
  // items (Ganchos.FormatosItens) when they are set.
  std::string sMascaraQtde, sMascaraPreco;
  void DefineFormatosItens();

  void FormCreate();
  void FormShow();
  // Asks "Deseja realmente fechar o Lumivendo-e ?"; anything but Sim cancels the close.
  void FormClose(platform::vcl::TCloseAction& Action);
  void FormDestroy();

  // Sets the fixed format settings and the PC clock to the server's date and time, kept to the
  // millisecond; not when the clock is within a second of it (the server's time having been read
  // after lidoApos; 0: just now). A refusal is ignored.
  void AjustaRelogio(platform::rtl::TDateTime data, platform::rtl::TDateTime hora,
                     platform::rtl::TDateTime lidoApos = 0);
  std::string ObtemEnderecoIP();
  // Widths of the columns by their titles and texts, the rest of the width shared by field size. The
  // width of each cell's text is kept with the text while the grid's fonts stay the same: a cell
  // whose text did not change is not measured again.
  void AjustaColunasGrade(platform::vcl::TDBGrid& grade);
  // Forgets the widths kept: the next fit measures every cell.
  void EsqueceMedidasGrades();
  void MostraDica();
  void TrataMensagem(const platform::vcl::TMsg& Msg, bool& Handled);
  // The application's handler of every error no screen caught: the text on the operator line and the
  // footer, the error's class and text in the SAT component's log.
  void TrataExcecao(const std::exception& E);

  // Operator line: text 1 on the message label, both lines on the pole display.
  void Mensagens(const std::string& Texto1, const std::string& Texto2);
  void Avisos(const std::string& Mensagem);
  void EscreveRodape(const std::string& texto);
  void MostraAbaItens(const std::string& texto = "");
  void AcendeIndicador(const std::string& nome, bool aceso);
  // Product field cleared, quantity "1", focus in the product field.
  void LimpaEntrada();
  // Starts the TEF component through the card payments' IniciadorTEF; without them the TEF light
  // stays off and "TEF não inicializado" is reported.
  void InicializaTEF();
  // Prepares the renderer before a print (mode 0 drawer and TEF vouchers, 1 CF-e extract, 2 NFC-e,
  // 9 test page, receipts and TEF texts). A report renderer chosen for the DANFE: only
  // ConfiguraDANFE. Otherwise the CF-e extract chosen on the tab, bound to the SAT component (the
  // receipt printer's only for mode 1) and, unless the Fortes extract is chosen, the receipt printer
  // set from the tab and activated. Raises the printer's or the renderer's error.
  void ConfiguraImpressora(int modo);

  // Operation codes and keys of the sale screen, and the till's and the sale's answers, filled by
  // the layers above (see OperacoesPrincipal.h). The main screen registers "111*", "100*", "101*"
  // and, through the till's hooks, "33*" and "44*" itself.
  TOperacoesPrincipal Operacoes;
  TGanchosPrincipal Ganchos;
  // The form sees every key first: the registered key handlers. While an operation of the screen
  // runs, its keys and readings are dropped, except Esc (which wait loops read through TeclouEsc).
  void FormKeyDown(platform::vcl::Word& Key, platform::vcl::TShiftState Shift);
  bool EmOperacao() const { return operacoesEmCurso_ > 0; }
  // Enter with text: sCodigoProduto (only its digits when the reader is "SERIAL") and
  // InterpretaOperacao; Enter on an empty field: the quantity field.
  void edtCodigoProKeyDown(platform::vcl::Word& Key);
  // The product field's text: a registered code, else the item path; empty text resets the input.
  void InterpretaOperacao();
  // A complete reading of the serial bar-code reader: typed into the product field and confirmed,
  // while the main screen is the active one (a dialog on top keeps it as the reader's last reading).
  void LeituraLeitor(const std::string& codigo);
  // Pictures whose click shows or hides the tabs AbaConfig, AbaEntregas and AbaPesquisas.
  platform::vcl::TImage *imgConfig, *imgEntrega, *imgPesquisas;

  // "111*": the local table files regenerated first when stale or missing, the login screen, then the
  // screen set up for the user who logged in (user, store, SAT CNPJs, display formats, TEF, till
  // start, till check); "Terminal sem usuário" when nobody did.
  void EfetuaLogin();
  void AbreTelaLogin();
  // The fiscal device's light and the user's pending sale of the server's date; always true.
  bool InicializaCaixa();
  // "100*" and "101*": the screens of the main and of the auxiliary local table files. After the
  // first the local datasets are closed (nobody is logged in any more), also when it failed.
  void AbreArquivosBinarios();
  void AbreArquivosAuxiliares();
  // False after "PDV configurado somente para venda. verifique o perfil 103" when the store's
  // profile 103 is "S".
  bool ValidaPerfil103();
  // False after "Terminal sem usuário" when nobody is logged in.
  bool VerificaUsuarioLogado();
  void OcultaAbas();
  // AbaConfig is shown only to a logged user holding right 205 (or user 1); hiding needs nothing.
  // A click on "TOTAL:" saves the open sale's NFC-e, unsigned (Ganchos.SalvaNFCeSemAssinatura).
  void Label5Click();
  void imgConfigClick();
  void imgEntregaClick();
  void imgPesquisasClick();

  // The screen's one explicit transaction on dmCon->sqlCon (TransacaoAtual), committed by its callers.
  void IniciaTransacao();
  // After a failed write: an error beep and the current transaction rolled back; "CAIXA" cancels the
  // till movements' edit and changes without a message, "FINA" cancels the payment line's edit, any
  // other kind cancels the sale's edit and changes; both with "Transações não efetivadas no banco"
  // (the datasets come from the DataSetDesfeito hook).
  void DesfazTransacao(const std::string& tipo);

  // Release of a right of USU_PERFIS by a supervisor's password (TfSenha10, opened only for an
  // operator holding right 199) or fingerprint; the answer is Tdma.lResposta.
  void SolicitaSenhaSupervisor(const std::string& campo, int posicao);
  void AutorizaPorDigital(const std::string& mensagem, const std::string& campo, int posicao);
  // Destroys the capture screen, which shuts the fingerprint reader down.
  void LiberaCapturaDigital();

  // The till of the logged user ("V" selling, "A" before opening, "F" before closing), its opening
  // ("33*") and its closing ("44*"), answered by the till's hooks.
  bool VerificaCaixa(const std::string& tipo);
  void AbreCaixa();
  void FechaCaixa();

  // ==== Configuration tab: SAT, receipt printer and CF-e extract pages (SAT settings file) ====
  platform::vcl::TPageControl* pgConfig;
  platform::vcl::TTabSheet *tsSAT, *tsRedeSAT, *tsPosPrinter, *tsExtrato, *tsAssinatura;
  platform::vcl::TEdit *edLog, *edNomeDLL, *edtCodigoAtivacao, *edtCodUF, *edtNumMFESAT;
  platform::vcl::TSpinEdit *seNumeroCaixa, *sePagCod;
  platform::vcl::TFloatSpinEdit* sfeVersaoEnt;
  platform::vcl::TCheckBox *cbxFormatXMLSAT, *cbxSalvarCFeSAT, *cbxSalvarCFeCancSAT, *cbxSalvarEnvioSAT,
      *cbxSepararPorCNPJSAT, *cbxSepararPorMESSAT, *cbxRemoverAcentos, *cbxUTF8SAT;
  platform::vcl::TEdit *edSchemaVendaAPL, *edSchemaVendaSAT;
  platform::vcl::TEdit *edMFEInput, *edMFEOutput, *edMFETimeout;
  platform::vcl::TEdit *edtArquivosXMLEnvioCFE, *edtArquivosXMLVendasCFE, *edtArquivosXMLCancelamentosCFE;
  platform::vcl::TCheckBox *cbCortarPapel, *cbControlePorta, *cbTraduzirTags, *cbIgnorarTags;
  platform::vcl::TSpinEdit *seColunas, *seEspLinhas, *seLinhasPular;
  platform::vcl::TEdit* edtImpressora;
  platform::vcl::TCheckBox *cbImprimir1Linha, *cbImprimirChaveUmaLinha;
  platform::vcl::TRadioGroup *rgRedeTipoInter, *rgRedeTipoLan;
  platform::vcl::TComboBox *cbxRedeSeg, *cbxRedeProxy;
  platform::vcl::TSpinEdit* edRedeProxyPorta;
  platform::vcl::TEdit *edRedeSSID, *edRedeCodigo, *edRedeIP, *edRedeMask, *edRedeGW, *edRedeDNS1, *edRedeDNS2,
      *edRedeUsuario, *edRedeSenha, *edRedeProxyIP, *edRedeProxyUser, *edRedeProxySenha;
  platform::vcl::TComboBox *cbxTruncaArredonda, *cbxCopiaRecebimento;
  platform::vcl::TEdit* edtSwHAssinatura;
  // The password of the certificate that signs the software house's link code, and the MF-e's own
  // activation code (8 digits, for 301*): secrets, masked and stored protected.
  platform::vcl::TEdit *edtSenhaCertificado, *edtCodigoAtivacaoMFe;
  // The link signature's CNPJs, when the settings have none: the software house's and the logged
  // store's (after the login and after each reading of the settings).
  void PreencheCNPJsAssinatura();
  platform::vcl::TLabel* lImpressora;
  platform::vcl::TCheckBox *cbLogoLateral, *cbQRCodeLateral, *cbUsarFortes, *cbUsarEscPos, *cbPreview,
      *cbMostrarSetup;
  platform::vcl::TSpinEdit *seLargura, *seMargemTopo, *seMargemFundo, *seMargemEsquerda, *seMargemDireita;
  platform::vcl::TButton *btLerParams, *btSalvarParams, *bInicializar, *btLerParamsImp, *btSalvarParamsImp;

  // The SAT settings file: the executable's path with its extension replaced by "SAT.ini".
  static std::string ArquivoConfiguracaoSat();
  // "Ler": the file into the controls (a missing file or key gives the defaults), the code page
  // applied, the variables of the item rule, the receivables copy and the dialogs' colour set,
  // then "Inicializar". A CorFundo that names no colour gives 0x88952F.
  void btLerParamsClick();
  // "Salvar": every control to the file, the activation code and the network passwords protected.
  // Raises the file's error (nothing is half-saved: each write keeps the old file on failure).
  void btSalvarParamsClick();
  void btLerParamsImpClick();
  // "Salvar" then "Ler"; "Salvo com Sucesso" only when both went through.
  void btSalvarParamsImpClick();
  void sePagCodChange();
  // SAT or MF-e terminal: the settings applied, then the device started or stopped; an NFC-e
  // terminal with the Integrador: the NFC-e settings read. Errors go to the footer. A SAT or MF-e
  // device is not started without an activation code.
  void bInicializarClick();
  // The tab into the SAT component (Integrador before the model, CNPJs, regime, files, folders).
  void AplicaConfiguracaoSat();

  // ==== Configuration tab: NFC-e page (NFC-e settings file) ====
  platform::vcl::TTabSheet* tsNFCe;
  platform::vcl::TEdit *edtCaminho, *edtSenha, *edtNumSerie, *edtNumCredenciamento;
  platform::vcl::TEdit *edtPathLogs, *edtPathSchemas, *edtPathPDF, *edtPathNFe, *edtLogoMarca, *edtPathImpressaoDanfe;
  platform::vcl::TEdit *edtIdCSRT, *edtCSRT, *edtIdToken, *edtToken;
  platform::vcl::TCheckBox *ckSalvar, *cbxRetirarAcentos, *ckVisualizar, *cbxSalvarSOAP, *cbxSalvarArqs,
      *cbxPastaMensal, *cbxAdicionaLiteral, *cbxSalvaPathEvento, *cbxSepararPorCNPJ;
  platform::vcl::TRadioGroup *rgTipoDanfce, *rgGeradorRelatorio, *rgPreviewRelatorio;
  platform::vcl::TComboBox* cbUF;
  platform::vcl::TSpinEdit* seTimeOut;
  platform::vcl::TButton *btnSalvarConfiguracoesNFCe, *sbtnGetCert, *btnBuscarCertificado;

  // The NFC-e settings file: the executable's path with its extension replaced by "NFCe.ini".
  static std::string ArquivoConfiguracaoNFCe();
  // The file into the tab (a missing file or key gives the defaults), then the tab into the NF-e
  // component, its DANFE and, on an NFC-e terminal that issues through the Integrador, the
  // Integrador. A protected secret that was altered raises.
  void LeConfiguracoesNFCe();
  // Every key but "SalvarSOAP" and "TimeOut", in one save; the certificate password, the CSC and
  // the CSRT protected. Raises the file's error (the old file kept).
  void GravaConfiguracoesNFCe();
  // Write, read, prepare the DANFE; "Configurações Salvas com sucesso." only when all went through,
  // otherwise the error goes on to the caller.
  void btnSalvarConfiguracoesNFCeClick();
  void cbSSLLibChange();
  void cbCryptLibChange();
  void cbHttpLibChange();
  void cbXmlSignLibChange();
  // The four library lists show the NF-e component's libraries; the SSL type only for the HTTP
  // libraries that use it.
  void AtualizaSSLLibsCombo();
  // The store's certificates that carry a CNPJ; the chosen one's serial into edtNumSerie ("NFCe")
  // or edtCertificado (anything else).
  void SelecionaCertificado(const std::string& alvo);

  // ==== DANFE renderer and receipt-printer set-up ====
  platform::vcl::TButton* btnTestarImpressora;
  // Links the renderer chosen in rgGeradorRelatorio to the NF-e component and gives it the tab's
  // and the store's settings (template, logo, user, decimals and their masks, preview, printer).
  void ConfiguraDANFE();
  // "Imprimir Teste": the fonts and column counts of the receipt printer, rulers cut to them.
  void btnTestarImpressoraClick();
  // Each clears the other box and makes its extract the SAT component's.
  void cbUsarEscPosClick();
  void cbUsarFortesClick();

  // ==== Device settings dialogs, data import and export ====
  // "902*" pole display, "903*" bar-code reader, "904*" TEF, "906*" scale: the dialog, for a user
  // holding right 205. After TEF settings were saved the program ends, so that they take effect.
  void ConfiguraDispositivo(int codigo);
  // "950*" import (exportar false) and "951*" export: with the internet up and the local database
  // connected, the screen for a user holding right 199; the local connection is closed after.
  void AtualizaDados(bool exportar);
  // ==== Pickers of the configuration tab ====
  // The "..." buttons beside the fields they fill with a file or a folder chosen in a dialog (the
  // folder of the field, or the program's, first), "Definir Impressora" and the SAT log's button.
  void CriaEscolhasConfig();
  // The printer of the CF-e extract, among the machine's print queues, into lImpressora.
  void bImpressoraClick();
  // The SAT log (the program's folder + edLog) opened by the machine's viewer.
  void SbArqLogClick();
  platform::vcl::TButton *bImpressora, *SbArqLog;
  // "Porta Serial" for the receipt printer: its port and serial parameters, taken back on OK.
  void btSerialClick();
  platform::vcl::TButton* btSerial;

  // The machine's clock, network and sounds; null: the machine's own (tests pass doubles).
  static inline platform::os::Clock* Relogio = nullptr;
  static inline platform::os::Network* Rede = nullptr;
  static inline platform::os::Sounds* Sons = nullptr;
  // The protection of the secrets of the settings files; null: the machine's.
  static inline platform::os::SecretProtection* Segredos = nullptr;
  // A secret as the settings files store it (protected), and its plain text from what a file
  // holds: a protected value (raising when it was altered) or one an older file kept in clear.
  static std::string ProtegeSegredo(const std::string& valor);
  static std::string LeSegredo(const std::string& armazenado);

  // The TEF start of the card-payment subsystem, when it is present.
  static inline std::function<void()> IniciadorTEF;

 private:
  // Opens the connection; on a failure false, with what a person is told and whether the server
  // was not reached (no message here).
  bool Conecta(const std::string& banco, const std::string& senha, std::string& motivo, bool& semServidor);
  // A start that cannot go on: the message, then the program ends.
  void EncerraInicio(const std::string& mensagem);
  // Before a login: the main local files written through their screen when they are not from today
  // or one is missing, the missing auxiliary ones at once. False, with nobody logged in, when a file
  // still is not there.
  bool PreparaArquivosLocais();
  // A till operation through its hook, or the message that the till is not there yet.
  void OperacaoCaixa(const std::function<void()>& gancho);
  int operacoesEmCurso_ = 0;
  // Builds the pages of the configuration tab.
  void CriaAbaConfigSat();
  // The SAT settings file's keys bound to the tab (the dialogs' colour read into corFundo).
  void CamposSat(TCamposIni& campos, std::string& corFundo);
  void CriaAbaConfigNFCe();
  void CamposNFCe(TCamposIni& campos);
  // The tab's library lists are being set by the screen itself: their change handlers wait.
  bool preenchendoBibliotecas_ = false;
  // What the column fits measured, grid by grid.
  struct TMedidasGrade;
  std::map<const platform::vcl::TDBGrid*, TMedidasGrade> medidasGrades_;
};

inline TfPrincipal* fPrincipal = nullptr;
// The main screen's explicit transaction (IniciaTransacao), or none.
inline std::unique_ptr<platform::data::TTransaction> TransacaoAtual;
// True while the local table files are not from the server's date (the next login regenerates them).
inline bool lArquivosDesatualizados = false;

// The password library's answer for a connection's IDCONEXAO value: its scrambled form as
// Codifica reads it (our library keeps the stored value as it is).
std::string idSenha(const std::string& valor);

}  // namespace foundation
