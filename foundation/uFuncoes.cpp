// General routines of every screen.
#include "foundation/uFuncoes.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>

#include "foundation/TFCaixaDialogo.h"
#include "foundation/TFCaixaMensagem.h"
#include "platform/os/Session.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Query.h"
#include "platform/rtl/Decimal.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/System.h"

namespace foundation::uFuncoes {

namespace rtl = platform::rtl;
namespace data = platform::data;

// ==== Program-wide variables ====
std::string sPastaBase;
std::string sConexao1, sConexao2, sIdConexao1, sIdConexao2, sAtualizaPdv;
std::string sPortaImpressoraDav, sModeloDav, sFonteDav, sLinhasRodapeDav;
std::string sNumeroTerminal, sUsaGaveta, sBiometria, sEmissor, sPosVpf, sPosNsu, sIntegradorNfce;
std::string sSenhaConexao1, sSenhaConexao2;
bool lModoOffLine = false;
TDateTime dDataServidor = 0;
std::string sModeloBalanca, sPortaBalanca, sBaudRateBalanca, sParidadeBalanca, sHandshakingBalanca,
    sDataBitsBalanca, sStopBitsBalanca, sFormulaPrecoEtiqueta;
std::string sModeloLeitor, sPrefixoRemoverLeitor, sPortaLeitor, sSufixoLeitor, sExcluirSufixoLeitor, sBaudLeitor,
    sDataBitsLeitor, sHandshakeLeitor, sHardFlowLeitor, sSoftFlowLeitor, sParidadeLeitor, sStopBitsLeitor;
std::string sUsaTef, sTefRecebimento, sClientSitef, sViaClienteReduzida, sModeloTef, sCnpjEstabelecimentoTef,
    sCnpjSoftHouseTef, sCodigoLojaTef, sEnderecoIpTef, sNumeroTerminalTef;
std::string sModeloDisplay, sPortaDisplay, sIntervaloDisplay;
std::string sTruncaArredonda, sCopiaRecebimento;
int iCorFundo = 0;
std::string sCodigoAtivacao, sAssinaturaAC;
bool lEmissaoNfce = false;
int iRetorno = 0;
int iNumeroSessao = 0;
std::string sMensagemErro, sEstadoCaixa;
std::string sCodigoProduto, sProdutoLocalizado, sControlaEstoque, sCodigoVendedor;
std::string sCpfCnpjConsumidor, sNomeConsumidor;
bool lConsumidorIdentificado = false;
std::string sClienteBloqueio, sClienteLN, sClienteSpc, sCodigoLoja;
// Starts true, unlike the other flags here; ResetProgramVariables must restore this same value.
bool lItemLancado = true;
Currency nSaldoRestante, nSubTotalTef;
bool lTefAprovado = false, lTefRecebimento = false;
int iFormaPagTef = 0, iClienteRecebimento = 0, iIdPagamento = 0;
bool lExigeFormaTef = false, lPagamentoSemId = false;
Currency nSaldoAnterior;
bool lConfirmado = false;
std::string sValorLinha, sTitulosSelecionados, sDocumentoBaixa, sMd5;
int iUsuarioAutorizador = 0;
Currency nValorDocumentos, nValorJuros, nLimiteCliente, nAuxiliar1, nAuxiliar2;
bool lTelaIniciada = false;

namespace {

// The texts ClearProgramTexts empties. A new text variable has to be added here too, or it keeps
// its old value through a reset.
std::string* const kTextVariables[] = {
    &sPastaBase, &sConexao1, &sConexao2, &sIdConexao1, &sIdConexao2, &sAtualizaPdv, &sPortaImpressoraDav,
    &sModeloDav, &sFonteDav, &sLinhasRodapeDav, &sNumeroTerminal, &sUsaGaveta, &sBiometria, &sEmissor, &sPosVpf,
    &sPosNsu, &sIntegradorNfce, &sSenhaConexao1, &sSenhaConexao2, &sModeloBalanca, &sPortaBalanca,
    &sBaudRateBalanca, &sParidadeBalanca, &sHandshakingBalanca, &sDataBitsBalanca, &sStopBitsBalanca,
    &sFormulaPrecoEtiqueta, &sModeloLeitor, &sPrefixoRemoverLeitor, &sPortaLeitor, &sSufixoLeitor,
    &sExcluirSufixoLeitor, &sBaudLeitor, &sDataBitsLeitor, &sHandshakeLeitor, &sHardFlowLeitor, &sSoftFlowLeitor,
    &sParidadeLeitor, &sStopBitsLeitor, &sUsaTef, &sTefRecebimento, &sClientSitef, &sViaClienteReduzida,
    &sModeloTef, &sCnpjEstabelecimentoTef, &sCnpjSoftHouseTef, &sCodigoLojaTef, &sEnderecoIpTef,
    &sNumeroTerminalTef, &sModeloDisplay, &sPortaDisplay, &sIntervaloDisplay, &sTruncaArredonda,
    &sCopiaRecebimento, &sCodigoAtivacao, &sAssinaturaAC, &sMensagemErro, &sEstadoCaixa, &sCodigoProduto,
    &sProdutoLocalizado, &sControlaEstoque, &sCodigoVendedor, &sCpfCnpjConsumidor, &sNomeConsumidor,
    &sClienteBloqueio, &sClienteLN, &sClienteSpc, &sCodigoLoja, &sValorLinha, &sTitulosSelecionados,
    &sDocumentoBaixa, &sMd5};

// Ties a section and key to the variable that receives the value, so one loop can load any of the
// settings files.
struct IniKey {
  const char* section;
  const char* key;
  std::string* variable;
};

// Every key as text with an empty default, in the file's order of reading.
void ReadKeys(const std::string& fileName, std::initializer_list<IniKey> keys) {
  // A key that is absent still overwrites its variable, with an empty text, so no value from an
  // earlier reading survives a second one.
  rtl::TIniFile ini(fileName);
  for (const IniKey& k : keys) *k.variable = ini.ReadString(k.section, k.key, "");
}

// Makes a key written with no value count the same as an absent one, since ReadKeys leaves both
// empty.
void DefaultWhenEmpty(std::string& value, const char* def) {
  if (value.empty()) value = def;
}

}  // namespace

// execFolder is joined directly to the file name, so it must end with its path separator; the
// other readers below need the same.
void ReadEnderecoIni(const std::string& execFolder) {
  // [INF] MODELO, [GA] MODELO/VIA/PORTA, [LOJA] FONE and [TERMINAL] TELAPROMOCIONAL may be there
  // too; nothing uses them.
  ReadKeys(execFolder + "Endereco.ini", {{"BD", "CONEXAO1", &sConexao1},
                                         {"BD", "CONEXAO2", &sConexao2},
                                         {"PSW", "IDCONEXAO1", &sIdConexao1},
                                         {"PSW", "IDCONEXAO2", &sIdConexao2},
                                         {"PSW", "ATUALIZAPDV", &sAtualizaPdv},
                                         {"INF", "PORTA", &sPortaImpressoraDav},
                                         {"INF", "MODELODAV", &sModeloDav},
                                         {"INF", "FONTEDAV", &sFonteDav},
                                         {"INF", "LINHASRODAPEDAV", &sLinhasRodapeDav},
                                         {"TERMINAL", "NUMERO", &sNumeroTerminal},
                                         {"GA", "GAVETA", &sUsaGaveta},
                                         {"TERMINAL", "BIOMETRIA", &sBiometria},
                                         {"TERMINAL", "EMISSOR", &sEmissor},
                                         {"TERMINAL", "POSVPF", &sPosVpf},
                                         {"TERMINAL", "POSNSU", &sPosNsu},
                                         {"TERMINAL", "INTEGRADORNFCE", &sIntegradorNfce}});
  // The defaults must come after ReadKeys, which would overwrite them. The other keys stay empty
  // when absent, and ProblemaConexaoEndereco counts on that for the two connections.
  DefaultWhenEmpty(sNumeroTerminal, "1");
  DefaultWhenEmpty(sBiometria, "NAO");
  DefaultWhenEmpty(sPosVpf, "N");
  DefaultWhenEmpty(sPosNsu, "N");
  DefaultWhenEmpty(sIntegradorNfce, "N");
}

void ReadGrambelIni(const std::string& execFolder) {
  ReadKeys(execFolder + "Grambel.ini", {{"BAL", "MODELO", &sModeloBalanca},
                                        {"BAL", "PORTA", &sPortaBalanca},
                                        {"BAL", "BAUDRATE", &sBaudRateBalanca},
                                        {"BAL", "PARITY", &sParidadeBalanca},
                                        {"BAL", "HANDSHAKING", &sHandshakingBalanca},
                                        {"BAL", "DATABITS", &sDataBitsBalanca},
                                        {"BAL", "STOPBITS", &sStopBitsBalanca},
                                        {"BAL", "FORMULAPRECOETIQUETA", &sFormulaPrecoEtiqueta}});
  DefaultWhenEmpty(sFormulaPrecoEtiqueta, "1");
}

// Returns an empty text when the file can be used, otherwise a message ready to show. The tests go
// from existence to access to content and stop at the first failure. A missing optional file is no
// problem, but an optional file that exists must still pass every other test.
std::string ProblemaArquivoIni(const std::string& fileName, bool obrigatorio) {
  const std::string nome = "O arquivo de configuração " + fileName;
  std::error_code ec;
  const std::filesystem::file_status estado = std::filesystem::status(fileName, ec);
  // Tested before ec because status() may report a missing file through ec as well, and an absent
  // optional file would then be called unreadable.
  if (estado.type() == std::filesystem::file_type::not_found)
    return obrigatorio ? "Arquivo de configuração não encontrado: " + fileName : std::string();
  if (ec) return nome + " não pode ser lido: " + ec.message();
  if (estado.type() == std::filesystem::file_type::directory) return nome + " é uma pasta, não um arquivo";
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (f == nullptr) return nome + " não pode ser lido: " + rtl::SysErrorMessage(errno);
  std::string bytes;
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool falhou = std::ferror(f) != 0;
  // Saved before fclose, which may change errno, so the message tells of the read failure.
  const int erro = errno;
  std::fclose(f);
  if (falhou) return nome + " não pode ser lido: " + rtl::SysErrorMessage(erro);
  // Drops the UTF-8 byte order mark; otherwise a first line "[BD]" would not begin with '[' and a
  // file holding just the mark would not count as empty.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  if (rtl::Trim(bytes).empty()) return nome + " está vazio";
  // A text file of the profile form has at least one "[section]" line and no NUL bytes.
  bool secao = false;
  // Text saved with two bytes per character contains NULs for plain letters, so it skips the
  // search and is reported as having the wrong format.
  if (bytes.find('\0') == std::string::npos) {
    // Goes line by line until a section is found; a last line without a line feed ends at the end
    // of the text. TrimView takes off the carriage return of Windows line ends.
    for (std::size_t ini = 0; ini < bytes.size() && !secao;) {
      std::size_t fim = bytes.find('\n', ini);
      if (fim == std::string::npos) fim = bytes.size();
      const std::string_view linha = rtl::TrimView(std::string_view(bytes).substr(ini, fim - ini));
      // "[BD]" passes, and so does "[BD] ; note", because the closing bracket may stand anywhere;
      // "[]" is too short and "[BD" has no closing bracket.
      secao = linha.size() > 2 && linha.front() == '[' && linha.find(']') != std::string_view::npos;
      ini = fim + 1;
    }
  }
  if (!secao) return nome + " não está no formato de configuração ([seção] e chave=valor)";
  return {};
}

// Looks at the variables, not at the file, so ReadEnderecoIni must have run before; fileName
// serves just for the message. Connection 1 is the server, and any other number is taken as the
// local database.
std::string ProblemaConexaoEndereco(const std::string& fileName, int conexao) {
  const bool servidor = conexao == 1;
  if (!(servidor ? sConexao1 : sConexao2).empty()) return {};
  return "O arquivo de configuração " + fileName + " não informa o banco de dados " +
         (servidor ? "do servidor ([BD] CONEXAO1)" : "local ([BD] CONEXAO2)");
}

// No defaults are applied here: an absent key leaves its variable empty, and the code that starts
// the reader has to cope with that.
void ReadDrovalexIni(const std::string& execFolder) {
  std::string intervalo;  // read, no effect
  ReadKeys(execFolder + "DROVALEX.INI", {{"LE", "MODELO", &sModeloLeitor},
                                         {"LE", "PREFIXOAREMOVER", &sPrefixoRemoverLeitor},
                                         {"LE", "PORTA", &sPortaLeitor},
                                         {"LE", "EXCLUIRSUFIXO", &sExcluirSufixoLeitor},
                                         {"LE", "SUFIXO", &sSufixoLeitor},
                                         {"LE", "INTERVALO", &intervalo},
                                         {"LE", "BAUD", &sBaudLeitor},
                                         {"LE", "DATA", &sDataBitsLeitor},
                                         {"LE", "HANDSHAKE", &sHandshakeLeitor},
                                         {"LE", "HARDFLOW", &sHardFlowLeitor},
                                         {"LE", "SOFTFLOW", &sSoftFlowLeitor},
                                         {"LE", "PARITY", &sParidadeLeitor},
                                         {"LE", "STOP", &sStopBitsLeitor}});
}

// Derives the TEF model and the in-use flag from one setting. Empty or "0" turns TEF off.
// Otherwise the model is what stands before a dash in second place, or else the first two
// characters: "4-X" gives "4", "12-X" gives "12" and a lone "5" gives "5".
void InterpretaBandeira(const std::string& bandeira, std::string& modeloTef, std::string& usaTef) {
  if (bandeira.empty() || bandeira == "0") {
    modeloTef = "0";
    usaTef = "N";
    return;
  }
  modeloTef = rtl::Copy(bandeira, 2, 1) == "-" ? rtl::Copy(bandeira, 1, 1) : rtl::Copy(bandeira, 1, 2);
  usaTef = "S";
}

// sModeloTef and sUsaTef have no keys of their own in the file; both come from BANDEIRA, so they
// change together.
void ReadSelvintIni(const std::string& execFolder) {
  std::string codigoTef, bandeira;  // CODIGOTEF: read, no effect
  ReadKeys(execFolder + "SELVINT.INI", {{"TEF", "CODIGOTEF", &codigoTef},
                                        {"TEF", "TEFR", &sTefRecebimento},
                                        {"TEF", "BANDEIRA", &bandeira},
                                        {"TEF", "CNPJESTABELECIMENTO", &sCnpjEstabelecimentoTef},
                                        {"TEF", "CNPJSOFTHOUSE", &sCnpjSoftHouseTef},
                                        {"TEF", "VIACLIENTEREDUZIDA", &sViaClienteReduzida},
                                        {"TEF", "CLIENTSITEF", &sClientSitef},
                                        {"TEF", "CODIGOLOJATEF", &sCodigoLojaTef},
                                        {"TEF", "ENDERECOIPTEF", &sEnderecoIpTef},
                                        {"TEF", "NUMEROTERMINALTEF", &sNumeroTerminalTef}});
  DefaultWhenEmpty(sTefRecebimento, "N");
  InterpretaBandeira(bandeira, sModeloTef, sUsaTef);
}

// An absent model stays empty, which the display code takes as no display configured.
void ReadTalvoriIni(const std::string& execFolder) {
  ReadKeys(execFolder + "TALVORI.INI", {{"DIS", "MODELO", &sModeloDisplay},
                                        {"DIS", "PORTA", &sPortaDisplay},
                                        {"DIS", "INTERVALO", &sIntervaloDisplay}});
}

// Empties the texts and leaves numbers, flags and amounts as they are; ResetProgramVariables
// covers those as well.
void ClearProgramTexts() {
  for (std::string* text : kTextVariables) text->clear();
}

// Puts the program variables back to the values they are declared with above, so a change to a
// starting value must be made in both places. The settings go too, sPastaBase included, and the
// files have to be read again afterwards.
void ResetProgramVariables() {
  ClearProgramTexts();
  lModoOffLine = false;
  dDataServidor = 0;
  iCorFundo = 0;
  lEmissaoNfce = false;
  iRetorno = iNumeroSessao = 0;
  lConsumidorIdentificado = false;
  lItemLancado = true;
  nSaldoRestante = nSubTotalTef = nSaldoAnterior = Currency();
  lTefAprovado = lTefRecebimento = lExigeFormaTef = lPagamentoSemId = lConfirmado = lTelaIniciada = false;
  iFormaPagTef = iClienteRecebimento = iIdPagamento = iUsuarioAutorizador = 0;
  nValorDocumentos = nValorJuros = nLimiteCliente = nAuxiliar1 = nAuxiliar2 = Currency();
}
// ==== end of the program-wide variables ====

namespace {

// Made at the first message, without an owner, and kept in the global pointer for later ones. As
// the same box is reused, whatever a call does not set stays as the previous call left it.
TFCaixaMensagem& CaixaMensagem() {
  if (FCaixaMensagem == nullptr) FCaixaMensagem = new TFCaixaMensagem(nullptr);
  return *FCaixaMensagem;
}

TFCaixaDialogo& CaixaDialogo() {
  if (FCaixaDialogo == nullptr) FCaixaDialogo = new TFCaixaDialogo(nullptr);
  return *FCaixaDialogo;
}

// Keeps the characters for which keep() holds, one code point at a time.
template <class Keep>
std::string Filter(const std::string& text, Keep keep) {
  // NextCodePoint moves i past the whole character, so an accented letter of several bytes is kept
  // or dropped in one piece and the result stays valid UTF-8.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp = rtl::NextCodePoint(text, i);
    if (keep(cp)) out.append(text, start, i - start);
  }
  return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// One generator for the whole process, seeded at its first use; NumeroAleatorio and Codifica draw
// from the same sequence.
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Holds the key shared by DefineChaveCodifica, which writes it, and Key, which reads it. Empty
// means not set yet.
std::string& KeySetting() {
  static std::string key;
  return key;
}

// A key given through DefineChaveCodifica wins; otherwise the environment variable is read and
// kept for later calls. With neither, it throws, so Codifica does not run without a key. The
// result refers to the stored key itself, not to a copy.
const std::string& Key() {
  std::string& key = KeySetting();
  if (key.empty()) {
    if (const char* env = std::getenv("LUMIVENDO_CHAVE_CODIFICA")) key = env;
  }
  if (key.empty()) throw rtl::Exception("Chave de codificação não configurada");
  return key;
}

// Accepts both letter cases; -1 marks a character that is not hexadecimal, which Codifica turns
// into an exception.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The 15-digit decimal form of value x 10^decimals.
rtl::Decimal Scaled(double valor, int decimais) {
  // Keeping 15 digits removes the binary error of the product: 0.29 x 100 is 28.999999999999996 as
  // a double but 29 here, so truncating to two decimals gives 0.29 and not 0.28.
  return rtl::DecimalFromDouble(valor * std::pow(10.0, decimais), 15);
}

}  // namespace

// Shows the shared box and waits until it is closed. Type 2 is information and type 1 an error;
// any other value keeps the icon and caption of the message before.
void MostraMensagem(const std::string& texto, int tipo) {
  TFCaixaMensagem& box = CaixaMensagem();
  if (tipo == 2) {
    box.IInfo->Show();
    box.IErro->Hide();
    box.SetCaption("[ Informação ]");
  } else if (tipo == 1) {
    box.IErro->Show();
    box.IInfo->Hide();
    box.SetCaption("[ Erro ] ");
  }
  box.LTexto->SetCaption(texto);
  box.AjustaAoTexto();
  // The box is reused, so the focus is put back on OK each time.
  box.SetActiveControl(box.btnOk);
  box.ShowModal();
}

// botoes is a sum of bits: 1 shows btnSim, 2 btnNao and 8 btnFechar, so 3 offers the first two and
// 11 all three. Type 3 asks for confirmation and 1 shows an error; other types keep the previous
// icon and caption. The answer is the modal result, and the last argument has no effect.
int MostraDialogo(const std::string& texto, int tipo, int botoes, int /*padrao*/) {
  TFCaixaDialogo& box = CaixaDialogo();
  if (tipo == 3) {
    box.IConfirmacao->Show();
    box.IErro->Hide();
    box.SetCaption("[ Confirmação ]");
  } else if (tipo == 1) {
    box.IErro->Show();
    box.IConfirmacao->Hide();
    box.SetCaption("[ Erro ]");
  }
  box.btnSim->SetVisible((botoes & 1) != 0);
  box.btnNao->SetVisible((botoes & 2) != 0);
  box.btnFechar->SetVisible((botoes & 8) != 0);
  box.LTexto->SetCaption(texto);
  box.ArrumaBotoes();
  box.SetTag(2);
  return box.ShowModal();
}

// In these masks a 0 is written even without a digit and a # is not, so 0.5 keeps its leading
// zero. The comma asks for thousands grouping, which FormataValor4 and FormataInteiro do without.
std::string FormataValor(double valor) { return rtl::FormatFloat("###,##0.00", valor); }
std::string FormataValor4(double valor) { return rtl::FormatFloat("0.0000", valor); }
std::string FormataQuantidade(double valor) { return rtl::FormatFloat("###,##0.000", valor); }
std::string FormataInteiro(double valor) { return rtl::FormatFloat("##0", valor); }

// Two decimals is the answer for 2 and also for any count without a case of its own, such as 5 or
// a negative one.
std::string MascaraDecimais(int decimais) {
  switch (decimais) {
    case 0:
      return "###,##0";
    case 1:
      return "###,##0.0";
    case 3:
      return "###,##0.000";
    case 4:
      return "###,##0.0000";
    default:
      return "###,##0.00";
  }
}

// The width counts digits and not the sign, so -5 with width 3 gives "-005"; a number longer than
// the width is written whole.
std::string InteiroComZeros(int64_t valor, int largura) {
  // Negating in unsigned arithmetic also gives the right magnitude for the lowest int64_t, whose
  // positive value does not fit the signed type.
  std::string digits = std::to_string(valor < 0 ? -static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor));
  if (static_cast<int>(digits.size()) < largura) digits.insert(0, largura - digits.size(), '0');
  return valor < 0 ? "-" + digits : digits;
}

std::string DataParaSQL(TDateTime data) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(data, year, month, day);
  char text[16];
  // Month first and with the quotes included: 5 March 2024 becomes '03/05/2024', so the text goes
  // into a statement without further quoting.
  std::snprintf(text, sizeof text, "'%02d/%02d/%04d'", month, day, year);
  return text;
}

// Makes a field of fixed width: longer text is cut to its first tamanho characters, shorter text
// is filled on the left for "L" and on the right for any other lado. "7" with "L", "0" and 3 gives
// "007".
std::string CompletaTexto(const std::string& texto, const std::string& lado, const std::string& preenche,
                          int tamanho) {
  std::string result = rtl::LeftStr(texto, tamanho);
  int missing = tamanho - rtl::Length(result);
  if (missing <= 0) return result;
  std::string fill;
  // The filler is added once per missing character, so it has to be a single character for the
  // width to come out right.
  for (int i = 0; i < missing; ++i) fill += preenche;
  return lado == "L" ? fill + result : result + fill;
}

// Writes each character followed by a space, the last one too. Those outside the plain ranges,
// such as both quote marks and accented letters, become # and their decimal code point: a and a
// double quote give "a #34 ".
std::string TextoParaCodigos(const std::string& texto) {
  std::string out;
  for (std::size_t i = 0; i < texto.size();) {
    std::size_t start = i;
    char32_t c = rtl::NextCodePoint(texto, i);
    bool plain = c == U' ' || c == U'!' || (c >= U'#' && c <= U'&') || (c >= U'(' && c <= U'_') ||
                 (c >= U'a' && c <= U'~');
    if (plain) {
      out.append(texto, start, i - start);
    } else {
      out += "#" + std::to_string(static_cast<uint32_t>(c));
    }
    out += ' ';
  }
  return out;
}

// Scales so the wanted decimals become the integer part, rounds there and scales back; the
// rounding is done on the decimal form, not on the double.
double ArredondaDecimais(double valor, int decimais) {
  rtl::Decimal y = Scaled(valor, decimais);
  y.RoundAt(0);
  return y.ToDouble() / std::pow(10.0, decimais);
}

double ArredondaValor(double valor, int decimais) { return ArredondaDecimais(valor, decimais); }

// Works like ArredondaDecimais but drops the extra decimals instead of rounding.
double TruncaDecimais(double valor, int decimais) {
  rtl::Decimal t = Scaled(valor, decimais);
  t.TruncateAt(0);
  // A scaled value too large to truncate raises an exception rather than coming back as a wrong
  // amount.
  if (t.point > 18) throw rtl::EConvertError("Valor fora do intervalo para truncar: " + rtl::FloatToStr(valor));
  return t.ToDouble() / std::pow(10.0, decimais);
}

// Takes out the punctuation of masks and nothing else, so letters stay, unlike in SoDigitos:
// "12.345-6" gives "123456" and "AB-1" gives "AB1".
std::string RemoveMascara(const std::string& texto) {
  return Filter(texto, [](char32_t c) {
    return c != U'.' && c != U'-' && c != U'/' && c != U':' && c != U' ' && c != U',';
  });
}
std::string RemovePonto(const std::string& texto) {
  return Filter(texto, [](char32_t c) { return c != U'.'; });
}
std::string PontoParaVirgula(const std::string& texto) { return rtl::ReplaceStr(texto, ".", ","); }
std::string SoDigitos(const std::string& texto) { return Filter(texto, IsDigit); }
// Goes byte by byte. In UTF-8 the bytes of a longer character are all above the digits' range, so
// none of them is mistaken for a digit.
std::string SoDigitosAnsi(const std::string& texto) {
  std::string out;
  for (char c : texto)
    if (c >= '0' && c <= '9') out += c;
  return out;
}
std::string ApenasNumeros(const std::string& texto) { return SoDigitos(texto); }
// An empty text gives false, so a caller that needs a number has to test for empty separately.
bool TemNaoDigito(const std::string& texto) {
  for (std::size_t i = 0; i < texto.size();)
    if (!IsDigit(rtl::NextCodePoint(texto, i))) return true;
  return false;
}
// Compares whole code points, which is why the list is a u32string. Spaces, apostrophes and braces
// are not in it and stay in the text.
std::string RemoveSimbolos(const std::string& texto) {
  static const std::u32string symbols = U"~`!@#$%^&*()_-+=|\\<>,.?/\u00E6[]\";:";
  return Filter(texto, [](char32_t c) { return symbols.find(c) == std::u32string::npos; });
}

namespace {
// Modulus-11 check digit over the digits, weights from 2 upward from the right, restarting
// after maxWeight.
int Modulo11(const std::string& digits, int maxWeight) {
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == maxWeight ? 2 : weight + 1;
  }
  // Remainders 1 and 0 give 10 and 11, which are not single digits; both become 0.
  int d = 11 - sum % 11;
  return d > 9 ? 0 : d;
}
}  // namespace

// Ignores the mask and decides by the count of digits: 11 for a CPF, 14 for a CNPJ, anything else
// is refused. For the CPF base 111444777 the weighted sum is 162, remainder 8, first digit 3; with
// that 3 appended the sum is 204, remainder 6, second digit 5, so the number must end in 35.
bool ValidaCpfCnpj(const std::string& texto) {
  std::string digits = SoDigitos(texto);
  int maxWeight = 0;
  if (digits.size() == 11) {
    // A CPF's weights run up to 11 without restarting, so the limit is set beyond reach; a CNPJ's
    // go back to 2 after 9.
    maxWeight = 100;
  } else if (digits.size() == 14) {
    maxWeight = 9;
  } else {
    return false;
  }
  std::string base = digits.substr(0, digits.size() - 2);
  int first = Modulo11(base, maxWeight);
  // The second digit is worked out over the computed first digit, not the typed one; a wrong first
  // digit already fails the comparison below.
  int second = Modulo11(base + static_cast<char>('0' + first), maxWeight);
  return digits[digits.size() - 2] - '0' == first && digits.back() - '0' == second;
}

// Weights 3 and 1 alternate from the left: "9638507" sums to 86, so the digit is 4. A text of
// another length or with a non-digit gives 0, which is also a possible check digit, so the caller
// has to check the text beforehand.
int DigitoEAN8(const std::string& texto) {
  if (texto.size() != 7) return 0;
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    if (texto[i] < '0' || texto[i] > '9') return 0;
    sum += (texto[i] - '0') * (i % 2 == 0 ? 3 : 1);
  }
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

namespace {
// Reads the first count characters and ignores the rest, so a code that already carries its check
// digit can be passed whole. Unlike DigitoEAN8, it throws on a short text or a non-digit.
int WeightedSum(const std::string& texto, std::size_t count, int firstWeight, int secondWeight) {
  if (texto.size() < count)
    throw rtl::EConvertError("'" + texto + "' não tem " + std::to_string(count) + " dígitos");
  int sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = texto[i];
    if (c < '0' || c > '9') throw rtl::EConvertError("'" + std::string(1, c) + "' não é um dígito");
    sum += (c - '0') * (i % 2 == 0 ? firstWeight : secondWeight);
  }
  return sum;
}
}  // namespace

// "123456789012" sums to 92 with weights 1 and 3, so the digit is 8.
int DigitoEAN13(const std::string& texto) {
  int last = WeightedSum(texto, 12, 1, 3) % 10;
  return last == 0 ? 0 : 10 - last;
}

// With 13 digits the weights begin at 3, so that the last digit still weighs 3. "1234567890123"
// sums to 109 and gives "1"; the outer % 10 turns a 10 into 0.
std::string DigitoGTIN14(const std::string& texto) {
  return std::to_string((10 - WeightedSum(texto, 13, 3, 1) % 10) % 10);
}

// Tells the user about a bad date itself, so callers need just the result. An exception from the
// conversion counts as an invalid date too.
bool ValidaData(const std::string& texto) {
  TDateTime date;
  bool ok = false;
  try {
    ok = rtl::TryStrToDate(texto, date);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) MostraMensagem("DATA inválida", 2);
  return ok;
}

// A text that is not one of the 27 upper-case abbreviations comes back unchanged, so an existing
// code passes through: "SP" gives "35", while "35" stays "35".
std::string UFParaCodigoIBGE(const std::string& uf) {
  static const std::array<std::pair<const char*, const char*>, 27> codes{{
      {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
      {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
      {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
      {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"},
  }};
  for (const auto& [letters, code] : codes)
    if (uf == letters) return code;
  return uf;
}

// Lets through just situation 1, the open document. Codes 2 and 3 get messages of their own, and
// any other code is answered as if no record were selected.
bool ValidaDocumentoAberto(data::TDataSet& cds) {
  if (!cds.Active()) {
    MostraMensagem("Nenhum registro selecionado ", 2);
    return false;
  }
  switch (cds.FieldByName("SIT_CODIGO").AsInteger()) {
    case 1:
      return true;
    case 2:
      MostraMensagem("DOCUMENTO está finalizado ", 2);
      return false;
    case 3:
      MostraMensagem("DOCUMENTO está cancelado ", 2);
      return false;
    default:
      MostraMensagem("Nenhum registro selecionado ", 2);
      return false;
  }
}

// Refuses a cancelled document but lets a finished one pass, unlike ValidaDocumentoAberto.
bool ValidaNaoCancelado(data::TDataSet& cds) {
  if (!cds.Active()) {
    MostraMensagem("Nenhum registro selecionado ", 2);
    return false;
  }
  if (cds.FieldByName("SIT_CODIGO").AsInteger() == 3) {
    MostraMensagem("DOCUMENTO está cancelado ", 2);
    return false;
  }
  return true;
}

bool ValidaRegistros(data::TDataSet& cds) {
  if (cds.Active() && cds.RecordCount() > 0) return true;
  MostraMensagem("Nenhum registro aberto ", 2);
  return false;
}

// Stops at the first required field that is null or empty, names it and moves the focus there, so
// the user is led through the missing fields one at a time.
bool ValidaObrigatorios(data::TDataSet& cds) {
  for (int i = 0; i < cds.FieldCount(); ++i) {
    data::TField& campo = cds.Fields(i);
    if (!campo.Required() || (!campo.IsNull() && !campo.AsString().empty())) continue;
    platform::vcl::MessageDlg("Preencha o campo \" " + campo.DisplayLabel() + "\"",
                              platform::vcl::TMsgDlgType::mtWarning, platform::vcl::mbOK);
    campo.FocusControl();
    return false;
  }
  return true;
}

// Closes the dataset first so that the new value takes effect when it is opened again. A parameter
// the dataset lacks is added, and with type "I" a text that is not a number is sent as 0.
void AbreCdsParametro(data::TClientDataSet& cds, const std::string& valor, const std::string& parametro,
                      const std::string& tipo) {
  cds.Close();
  data::TParam* param = cds.Params().FindParam(parametro);
  if (param == nullptr) param = &cds.Params().Add(parametro);
  if (tipo == "I") {
    param->SetAsInteger(rtl::StrToIntDef(valor, 0));
  } else {
    param->SetAsString(valor);
  }
  cds.Open();
}

// Sorts the grid by the chosen column and colours its title. All titles are first set back to the
// plain colour, so one at most stays marked; a column that cannot be sorted leaves none marked,
// while the previous order remains.
void OrdenaGrid(data::TClientDataSet& cds, platform::vcl::TDBGrid& grade, int coluna) {
  if (!cds.Active()) return;
  std::vector<platform::vcl::TColumn>& colunas = grade.Columns();
  int total = colunas.empty() ? cds.FieldCount() : static_cast<int>(colunas.size());
  for (int i = 0; i < total; ++i) grade.SetTitleColor(i, platform::vcl::clBtnFace);
  if (coluna < 0 || coluna >= total) return;
  // A grid without defined columns shows the dataset's fields in order, so the column number is
  // the field number; otherwise the field is found by the column's name.
  data::TField* campo = colunas.empty() ? &cds.Fields(coluna) : cds.FindField(colunas[static_cast<size_t>(coluna)].FieldName);
  if (campo == nullptr || campo->Calculated() || campo->DataType() == data::TFieldType::ftBlob ||
      campo->DataType() == data::TFieldType::ftMemo || campo->DataType() == data::TFieldType::ftDataSet)
    return;
  cds.SetIndexFieldNames(campo->FieldName());
  grade.SetTitleColor(coluna, 0xFFBB77);
}

// Reopens the dataset so the file gets freshly loaded rows. sPastaBase must be set and end with
// its separator, as the folder name is joined straight to it.
void SalvaCdsDados(data::TClientDataSet& cds, const std::string& arquivo) {
  cds.Close();
  cds.Open();
  cds.SaveToFile(rtl::MapWindowsPath(sPastaBase + "Dados\\" + arquivo));
}

// Looks up one field of the row with the given key. A table or column name cannot be a bound
// parameter, so the names are checked and joined into the text, while the key value is bound.
std::string BuscaCampo(data::TSQLConnection& conexao, const std::string& tabela, const std::string& campo,
                       const std::string& campoChave, const std::string& valorChave) {
  // The names go into the SQL text: only identifiers, whoever the caller is.
  if (!data::IsValidIdentifier(tabela) || !data::IsValidIdentifier(campo) || !data::IsValidIdentifier(campoChave))
    throw data::EDatabaseError("Tabela ou campo inválido: " + tabela + "." + campo + " por " + campoChave);
  data::TSQLQuery query;
  query.SetSQLConnection(&conexao);
  query.SetSQL("select " + campo + " from " + tabela + " where " + campoChave + " = :CHAVE");
  query.ParamByName("CHAVE").SetAsString(valorChave);
  query.Open();
  // No row gives an empty text, the same as a row whose field is empty; with several rows the
  // first one counts.
  std::string result = query.IsEmpty() ? std::string() : query.Fields(0).AsString();
  query.Close();
  return result;
}

// Filters a typed key by emptying it, which discards it. Control characters such as Backspace and
// Enter pass, so editing still works; a character of more than one byte does not.
void SomenteDigitos(std::string& tecla) {
  const bool controle = tecla.size() == 1 && static_cast<unsigned char>(tecla[0]) < 0x20;
  const bool digito = tecla.size() == 1 && tecla[0] >= '0' && tecla[0] <= '9';
  if (!controle && !digito) tecla.clear();
}

// Moves the dataset to the given user and compares the limit in campoLimite; a discount equal to
// the limit is allowed. An unknown user is refused without a message, one over the limit with a
// message.
bool AutorizaDesconto(data::TDataSet& usuarios, const std::string& campoLimite, int usuario, Currency valor) {
  if (!usuarios.Locate("USU_CODIGO", data::Variant(int64_t{usuario}))) return false;
  if (usuarios.FieldByName(campoLimite).AsCurrency() < valor) {
    MostraMensagem("Desconto não autorizado!!!", 2);
    return false;
  }
  return true;
}

// Positions count from 1, and one before the start or past the end of the text is a refusal: in
// "SNS" position 3 is granted and position 4 is not. Just the capital S grants.
bool TemDireito(const std::string& direitos, int posicao) {
  return posicao >= 1 && posicao <= static_cast<int>(direitos.size()) && direitos[posicao - 1] == 'S';
}

// Like AutorizaDesconto, leaves the dataset on the user found and shows a message just when the
// right is missing, not when the user is.
bool AutorizaTransacao(data::TDataSet& usuarios, const std::string& campo, int usuario, int posicao) {
  if (!usuarios.Locate("USU_CODIGO", data::Variant(int64_t{usuario}))) return false;
  if (!TemDireito(usuarios.FieldByName(campo).AsString(), posicao)) {
    MostraMensagem("Transação não autorizada!!!", 2);
    return false;
  }
  return true;
}

// Gives the dataset standing on the logged user. It has to be set before AbreFormulario can open
// anything: an unset function or a null result counts as nobody logged in.
std::function<platform::data::TDataSet*()> LoginAtual;

// Takes a function that makes the form, not the form, so nothing of the screen is built until the
// right has been checked. User 1 passes whatever the rights text says. The form is destroyed when
// its modal run ends.
void AbreFormulario(const std::function<std::unique_ptr<platform::vcl::TForm>()>& cria,
                    const std::string& campoDireitos, int posicao) {
  platform::data::TDataSet* login = LoginAtual ? LoginAtual() : nullptr;
  if (login == nullptr) {
    MostraMensagem("Nenhum usuário logado!", 2);
    return;
  }
  bool permitido = login->FieldByName("USU_CODIGO").AsInteger() == 1 ||
                   TemDireito(login->FieldByName(campoDireitos).AsString(), posicao);
  if (!permitido) {
    MostraMensagem("Usuário sem permissão p/ executar esta ação!", 2);
    return;
  }
  std::unique_ptr<platform::vcl::TForm> form = cria();
  form->ShowModal();
}

// A refusal by the session becomes an exception carrying its error text, so returning normally
// means the request was accepted.
void DesligaWindows(bool reiniciar, bool forcar, bool logoff) {
  std::string error;
  if (!platform::os::Session::Default()->EndSession(reiniciar, forcar, logoff, error))
    throw rtl::Exception(error);
}

// Both ends are included, so the number may have fewer than six digits; InteiroComZeros can pad
// it.
int NumeroAleatorio() { return std::uniform_int_distribution<int>(0, 999998)(Generator()); }

// "C" scrambles and "D" restores with the same key; another mode or an empty text gives an empty
// result. The output begins with a random byte in hexadecimal, and each coded byte depends on the
// one before, so the same text comes out differently each time. With start 10, character 65 and
// key byte 1: (10 + 65) % 255 is 75, XOR 1 is 74, written "0A4A".
std::string Codifica(const std::string& modo, const std::string& texto) {
  if ((modo != "C" && modo != "D") || texto.empty()) return "";
  const std::string& key = Key();
  static const char* hex = "0123456789ABCDEF";
  std::size_t k = 0;
  auto nextKey = [&] {
    unsigned char c = static_cast<unsigned char>(key[k]);
    // One key byte is used per character, going back to the first after the last; both directions
    // must step alike or the text does not come back.
    k = (k + 1) % key.size();
    return static_cast<int>(c);
  };
  std::string out;
  if (modo == "C") {
    // The scrambled form is of the single-byte text the store's other programs use.
    std::string plain = rtl::Utf8ToWin1252(texto);
    int s = std::uniform_int_distribution<int>(0, 255)(Generator());
    // The start value is written first because decoding needs it to recover the first character.
    out += hex[s >> 4];
    out += hex[s & 15];
    for (unsigned char c : plain) {
      s = ((s + c) % 255) ^ nextKey();
      out += hex[(s >> 4) & 15];
      out += hex[s & 15];
    }
    return out;
  }
  auto pair = [&](std::size_t i) {
    int hi = HexValue(texto[i]), lo = HexValue(texto[i + 1]);
    if (hi < 0 || lo < 0) throw rtl::EConvertError("Texto codificado inválido");
    return hi * 16 + lo;
  };
  // A lone character cannot hold the start value, so there is nothing to decode.
  if (texto.size() < 2) return "";
  int a = pair(0);
  std::string plain;
  // Skips the start pair; an odd character left at the end is ignored.
  for (std::size_t i = 2; i + 1 < texto.size(); i += 2) {
    int b = pair(i);
    int c = b ^ nextKey();
    // Undoes the sum modulo 255. When it did not wrap, c is above a and the difference is the
    // character; otherwise 255 is added back: with a 200 and character 100 the sum leaves 45, and
    // 45 - 200 + 255 is 100.
    plain += static_cast<char>(a < c ? c - a : c - a + 255);
    // The next step needs the coded byte as read, not the decoded character, because that is what
    // the coding carried forward.
    a = b;
  }
  return rtl::Win1252ToUtf8(plain);
}

// Applies from the next Codifica call on. Texts coded under an earlier key need that key to be
// decoded.
void DefineChaveCodifica(const std::string& chave) { KeySetting() = chave; }

// Goes through the longer length in full and gathers the differences instead of leaving at the
// first one, so the time taken does not show where the texts part.
bool SenhaConfere(const std::string& a, const std::string& b) {
  std::size_t n = std::max(a.size(), b.size());
  // Different lengths count as a difference from the start; the zeros used below for missing
  // characters could otherwise match real NUL bytes.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

}  // namespace foundation::uFuncoes
