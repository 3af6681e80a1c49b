// Program-wide routines of every screen: messages and dialogs, formats, rounding, text filters,
// check digits, dataset checks with their standard messages, the rights-gated screen opener,
// the keyed scrambler of stored passwords.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace platform::data {
class TDataSet;
class TClientDataSet;
class TSQLConnection;
}  // namespace platform::data
namespace platform::vcl {
class TForm;
class TDBGrid;
}

namespace foundation::uFuncoes {

using platform::rtl::Currency;
using platform::rtl::TDateTime;

// ==== Program-wide variables: the terminal's settings and the values screens hand each other ====
// One thread reads and writes them directly. Texts start empty, numbers at 0, Booleans false
// (lItemLancado true); money in 4 decimals.

// Base folder of the installation (the Windows form, ending in a backslash; see
// platform::rtl::BaseFolder), root of exec, Dados, Imagens and XMLs.
extern std::string sPastaBase;

// Endereco.ini
extern std::string sConexao1, sConexao2;          // [BD] CONEXAO1 central, CONEXAO2 local database
extern std::string sIdConexao1, sIdConexao2;      // [PSW] scrambled passwords of the two
extern std::string sAtualizaPdv;                  // [PSW] ATUALIZAPDV: exactly "SIM" allows the fall-back
extern std::string sPortaImpressoraDav, sModeloDav, sFonteDav, sLinhasRodapeDav;  // [INF]
extern std::string sNumeroTerminal;               // [TERMINAL] NUMERO, "1" when empty
extern std::string sUsaGaveta;                    // [GA] GAVETA
extern std::string sBiometria;                    // [TERMINAL] BIOMETRIA, "NAO" when empty
extern std::string sEmissor;                      // [TERMINAL] EMISSOR: "NFCE", "SAT" or "MFE"
extern std::string sPosVpf, sPosNsu, sIntegradorNfce;  // [TERMINAL], "N" when empty
// Connection state set when the main screen is first shown. The passwords are in memory only:
// never log, show or store them.
extern std::string sSenhaConexao1, sSenhaConexao2;
extern bool lModoOffLine;
extern TDateTime dDataServidor;

// Grambel.ini [BAL]
extern std::string sModeloBalanca, sPortaBalanca, sBaudRateBalanca, sParidadeBalanca, sHandshakingBalanca,
    sDataBitsBalanca, sStopBitsBalanca;
extern std::string sFormulaPrecoEtiqueta;         // "1" when empty

// Bar-code reader, TEF and pole display settings (read by the devices data module).
extern std::string sModeloLeitor, sPrefixoRemoverLeitor, sPortaLeitor, sSufixoLeitor, sExcluirSufixoLeitor,
    sBaudLeitor, sDataBitsLeitor, sHandshakeLeitor, sHardFlowLeitor, sSoftFlowLeitor, sParidadeLeitor,
    sStopBitsLeitor;
extern std::string sUsaTef, sTefRecebimento, sClientSitef, sViaClienteReduzida, sModeloTef,
    sCnpjEstabelecimentoTef, sCnpjSoftHouseTef, sCodigoLojaTef, sEnderecoIpTef, sNumeroTerminalTef;
extern std::string sModeloDisplay, sPortaDisplay, sIntervaloDisplay;

// SAT settings.
extern std::string sTruncaArredonda;              // item total rule: "T" or "A"
extern std::string sCopiaRecebimento;             // "S"/"N"
extern int iCorFundo;                             // background colour of payment and discount dialogs
extern std::string sCodigoAtivacao, sAssinaturaAC;  // secrets: never log or show them
extern bool lEmissaoNfce;

// Working values shared between screens.
extern int iRetorno;
extern int iNumeroSessao;
extern std::string sMensagemErro;
extern std::string sEstadoCaixa;
extern std::string sCodigoProduto, sProdutoLocalizado, sControlaEstoque, sCodigoVendedor;
extern std::string sCpfCnpjConsumidor, sNomeConsumidor;
extern bool lConsumidorIdentificado;
extern std::string sClienteBloqueio, sClienteLN, sClienteSpc;
extern std::string sCodigoLoja;
extern bool lItemLancado;
extern Currency nSaldoRestante, nSubTotalTef;
extern bool lTefAprovado, lTefRecebimento;
extern int iFormaPagTef, iClienteRecebimento, iIdPagamento;
extern bool lExigeFormaTef, lPagamentoSemId;
extern Currency nSaldoAnterior;
extern bool lConfirmado;
extern std::string sValorLinha, sTitulosSelecionados;
extern std::string sDocumentoBaixa, sMd5;         // never set: always empty
extern int iUsuarioAutorizador;
extern Currency nValorDocumentos, nValorJuros, nLimiteCliente, nAuxiliar1, nAuxiliar2;
extern bool lTelaIniciada;

// Reads Endereco.ini (ReadEnderecoIni) and Grambel.ini (ReadGrambelIni) from the folder of the
// files beside the executable (platform::rtl::ExecFolder, ending in '/'). Every key is read as
// text with an empty default and kept as read (the settings file's own rules: trimmed unless
// quoted, case kept); then the defaults above fill what is empty. A missing or unreadable file
// reads as all keys empty; nothing is reported, nothing is written.
void ReadEnderecoIni(const std::string& execFolder);
void ReadGrambelIni(const std::string& execFolder);
// What is wrong with a settings file, in words that name it; empty when it can be read as one.
// Missing (only when required), a folder, unreadable, empty, or not in the [section] key=value form.
std::string ProblemaArquivoIni(const std::string& fileName, bool obrigatorio);
// Endereco.ini (fileName, already read) without the database of connection 1 (the server's,
// CONEXAO1) or 2 (the local one, CONEXAO2): what is missing, in words; empty when it is there.
std::string ProblemaConexaoEndereco(const std::string& fileName, int conexao);
// The devices' files, read the same way: DROVALEX.INI [LE] (bar-code reader), SELVINT.INI [TEF]
// (TEFR "N" when empty; BANDEIRA gives sModeloTef and sUsaTef) and TALVORI.INI [DIS] (pole display).
void ReadDrovalexIni(const std::string& execFolder);
void ReadSelvintIni(const std::string& execFolder);
void ReadTalvoriIni(const std::string& execFolder);
// BANDEIRA: empty or "0" is manager "0" without TEF; otherwise the manager is the first character
// when the second is "-" ("4-SITEF"), else the first two, and TEF is used ("S").
void InterpretaBandeira(const std::string& bandeira, std::string& modeloTef, std::string& usaTef);
// Every variable above back to its initial value (program start; tests).
void ResetProgramVariables();
// At program end: the text variables are cleared.
void ClearProgramTexts();
// ==== end of the program-wide variables ====

// Shows the message box modally. Kind 2: information picture, caption "[ Informação ]"; kind 1:
// error picture, caption "[ Erro ] "; any other kind keeps what the previous call set.
void MostraMensagem(const std::string& texto, int tipo);
// Shows the dialog box and returns 6 (Sim or Enter), 7 (Não) or 2 (Esc or Fechar). Kind 3:
// confirmation picture, kind 1: error picture. Mask bit 1 shows "&Sim", 2 "&Não", 8 "&Fechar".
// The preset answer (0 Sim, 1 Não, 3 Fechar) does not change the result.
int MostraDialogo(const std::string& texto, int tipo, int botoes, int padrao);

// Formats with the program's format settings.
std::string FormataValor(double valor);       // "###,##0.00"
std::string FormataValor4(double valor);      // "0.0000"
std::string FormataQuantidade(double valor);  // "###,##0.000"
std::string FormataInteiro(double valor);     // "##0"
std::string MascaraDecimais(int decimais);
std::string InteiroComZeros(int64_t valor, int largura);
// The date as a quoted "mm/dd/yyyy" literal.
std::string DataParaSQL(TDateTime data);
std::string CompletaTexto(const std::string& texto, const std::string& lado, const std::string& preenche,
                          int tamanho);
std::string TextoParaCodigos(const std::string& texto);

// Halves away from zero at N decimals, after writing value x 10^N with 15 significant digits
// (so 2.675 gives 2.68).
double ArredondaDecimais(double valor, int decimais);
double ArredondaValor(double valor, int decimais);
// Cuts to N decimals after the same 15-digit normalisation (0.29 stays 0.29). Raises
// EConvertError when value x 10^N does not fit 64 bits.
double TruncaDecimais(double valor, int decimais);

std::string RemoveMascara(const std::string& texto);
std::string RemovePonto(const std::string& texto);
std::string PontoParaVirgula(const std::string& texto);
std::string SoDigitos(const std::string& texto);
std::string SoDigitosAnsi(const std::string& texto);
std::string ApenasNumeros(const std::string& texto);
bool TemNaoDigito(const std::string& texto);
// A code field's key filter: a typed character that is not a digit is swallowed (emptied); keys
// that type no character (Enter, Backspace, Esc) go on.
void SomenteDigitos(std::string& tecla);
std::string RemoveSimbolos(const std::string& texto);
inline std::string SeTexto(bool condicao, const std::string& a, const std::string& b) {
  return condicao ? a : b;
}
template <class T>
T SeVariante(bool condicao, const T& a, const T& b) {
  return condicao ? a : b;
}

bool ValidaCpfCnpj(const std::string& texto);
// 0 for anything but exactly seven digits.
int DigitoEAN8(const std::string& texto);
// Raise EConvertError on a non-digit or a text shorter than 12 (13) characters.
int DigitoEAN13(const std::string& texto);
std::string DigitoGTIN14(const std::string& texto);
// False after the message "DATA inválida" when the text is not a date.
bool ValidaData(const std::string& texto);
std::string UFParaCodigoIBGE(const std::string& uf);

// Dataset checks: each shows its standard message and answers false.
bool ValidaDocumentoAberto(platform::data::TDataSet& cds);
bool ValidaNaoCancelado(platform::data::TDataSet& cds);
bool ValidaRegistros(platform::data::TDataSet& cds);
// The first required field, in field order, that is null or has an empty text: the standard warning
// dialog "Preencha o campo \" <display label>\"", the focus on the field's control, false; true when none.
bool ValidaObrigatorios(platform::data::TDataSet& cds);
// Reopens the dataset with the named parameter set: kind "I" as an integer (0 when not a number),
// otherwise as text.
void AbreCdsParametro(platform::data::TClientDataSet& cds, const std::string& valor,
                      const std::string& parametro, const std::string& tipo);
// A click on a grid's column title: with the dataset open, every title takes the button-face colour
// and, unless the column's field is a blob, memo or calculated field (or there is none), the dataset
// is ordered by that field and the clicked title turns light blue (0xFFBB77).
void OrdenaGrid(platform::data::TClientDataSet& cds, platform::vcl::TDBGrid& grade, int coluna);
// Reads the dataset afresh and saves it to sPastaBase + "Dados\" + file name.
void SalvaCdsDados(platform::data::TClientDataSet& cds, const std::string& arquivo);
// The field of the first row of table whose key field equals the value (a parameter); "" when none.
// Table and field names that are not plain identifiers raise EDatabaseError before any SQL is run.
std::string BuscaCampo(platform::data::TSQLConnection& conexao, const std::string& tabela,
                       const std::string& campo, const std::string& campoChave, const std::string& valorChave);
bool AutorizaDesconto(platform::data::TDataSet& usuarios, const std::string& campoLimite, int usuario,
                      Currency valor);
bool AutorizaTransacao(platform::data::TDataSet& usuarios, const std::string& campo, int usuario,
                       int posicao);

// The character at position (from 1) of a rights text is "S"; a position beyond the text is not
// granted.
bool TemDireito(const std::string& direitos, int posicao);

// The logged user's row (USUARIOS fields with the rights) while someone is logged in, else nullptr.
// The login data module (Tdma) sets it, so that these routines do not depend on it.
extern std::function<platform::data::TDataSet*()> LoginAtual;

// Creates the screen, shows it modally and frees it, when the logged user holds the right at that
// position of the rights field, or is user 1; otherwise the standard refusal message.
void AbreFormulario(const std::function<std::unique_ptr<platform::vcl::TForm>()>& cria,
                    const std::string& campoDireitos, int posicao);
template <class TFormClass>
void AbreFormulario(TFormClass*& variavel, const std::string& campoDireitos, int posicao) {
  AbreFormulario(
      [&variavel]() -> std::unique_ptr<platform::vcl::TForm> {
        auto form = std::make_unique<TFormClass>(nullptr);
        variavel = form.get();
        return form;
      },
      campoDireitos, posicao);
  variavel = nullptr;
}

// A pseudo-random whole number from 0 to 999998.
int NumeroAleatorio();
// Ends the session: restart, else log off, else shut down; force adds the force option.
void DesligaWindows(bool reiniciar, bool forcar, bool logoff);

// Keyed reversible scrambler of stored passwords: mode "C" scrambles, "D" unscrambles; any other
// mode or an empty text gives "". Never log or show what it returns. Raises when the installation
// has no key (setting LUMIVENDO_CHAVE_CODIFICA).
std::string Codifica(const std::string& modo, const std::string& texto);
// The key for Codifica; empty falls back to the installation setting.
void DefineChaveCodifica(const std::string& chave);
// Compares two secrets in time that does not depend on where they differ.
bool SenhaConfere(const std::string& a, const std::string& b);

}  // namespace foundation::uFuncoes
