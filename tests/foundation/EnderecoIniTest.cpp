/*
 * Checks how the settings files Endereco.ini and Grambel.ini are read into the program-wide
 * variables of uFuncoes. Each test writes a file into a temporary folder, calls the matching
 * reader on that folder and compares the variables with the expected texts. Because the variables
 * are shared by the whole program, the fixture resets them before and after each test. The cases
 * cover stored values, defaults, oddly formed files and the clearing of texts at the end of a run.
 */
#include <gtest/gtest.h>

#include "foundation/uFuncoes.h"
#include "tests/support/TempDir.h"

namespace foundation::uFuncoes {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

class EnderecoIni : public testing::Test {
 protected:
  // The reset before a test removes what other suites in the same program left behind, and the one
  // in TearDown keeps these values from reaching them.
  void SetUp() override { ResetProgramVariables(); }
  void TearDown() override { ResetProgramVariables(); }
  // The readers are given the folder with its final slash.
  std::string Folder() const { return dir_.Path().string() + "/"; }
  // Writing the same name again replaces the earlier file, which lets one test read several
  // versions in turn.
  void Write(const std::string& name, const std::string& text) const { WriteFile(dir_ / name, text); }

  TempDir dir_;
};

TEST_F(EnderecoIni, EveryKeyIntoItsVariableAsStored) {
  Write("Endereco.ini",
        "[bd]\r\n"
        "conexao1=servidor:c:\\Quenrivosa\\Banco\\LUMIVENDO.FDB\r\n"
        "CONEXAO2=C:\\Quenrivosa\\Lumivendo\\Dados\\DADOS.FDB\r\n"
        "[PSW]\r\n"
        "IDCONEXAO1=AbC123\r\n"
        "IdConexao2=xYz\r\n"
        "ATUALIZAPDV=sim\r\n"
        "[INF]\r\n"
        "PORTA=LPT1\r\n"
        "MODELODAV=2\r\n"
        "FONTEDAV=<c>\r\n"
        "LINHASRODAPEDAV=abc\r\n"
        "MODELO=ignorado\r\n"
        "[TERMINAL]\r\n"
        "NUMERO=\" 2\"\r\n"
        "BIOMETRIA=SIM\r\n"
        "EMISSOR=sat\r\n"
        "POSVPF=S\r\n"
        "POSNSU=S\r\n"
        "INTEGRADORNFCE=S\r\n"
        "TELAPROMOCIONAL=1\r\n"
        "[GA]\r\n"
        "GAVETA=SIM\r\n"
        "MODELO=x\r\nVIA=1\r\nPORTA=COM1\r\n"
        "[LOJA]\r\nFONE=1234\r\n");
  // Section and key names match in any case: [bd] and conexao1 are found as well as CONEXAO2.
  ReadEnderecoIni(Folder());
  EXPECT_EQ(sConexao1, "servidor:c:\\Quenrivosa\\Banco\\LUMIVENDO.FDB");
  EXPECT_EQ(sConexao2, "C:\\Quenrivosa\\Lumivendo\\Dados\\DADOS.FDB");
  EXPECT_EQ(sIdConexao1, "AbC123");
  EXPECT_EQ(sIdConexao2, "xYz");
  EXPECT_EQ(sAtualizaPdv, "sim");  // case kept: not "SIM"
  // The port comes from [INF]. [GA] also has a PORTA, with COM1, and it must not replace this one
  // although it stands later in the file.
  EXPECT_EQ(sPortaImpressoraDav, "LPT1");
  EXPECT_EQ(sModeloDav, "2");
  EXPECT_EQ(sFonteDav, "<c>");
  EXPECT_EQ(sLinhasRodapeDav, "abc");  // not checked here
  EXPECT_EQ(sNumeroTerminal, " 2");    // the blank is kept
  EXPECT_EQ(sBiometria, "SIM");
  EXPECT_EQ(sEmissor, "sat");
  EXPECT_EQ(sPosVpf, "S");
  EXPECT_EQ(sPosNsu, "S");
  EXPECT_EQ(sIntegradorNfce, "S");
  EXPECT_EQ(sUsaGaveta, "SIM");
  EXPECT_EQ(sSenhaConexao1, "");  // turned into clear text elsewhere, at connection time
}

TEST_F(EnderecoIni, EmptyOrMissingFileGivesTheDefaults) {
  // Values of an earlier reading must not survive.
  Write("Endereco.ini", "[BD]\nCONEXAO1=a\n[TERMINAL]\nNUMERO=9\nEMISSOR=MFE\n");
  ReadEnderecoIni(Folder());
  // Proves that the first reading took effect; otherwise the defaults below would show nothing
  // about old values being dropped.
  ASSERT_EQ(sNumeroTerminal, "9");
  // The three texts are an empty file, keys with empty or blank values, and a line that is no
  // setting. All give the same defaults, so POSVPF with two blanks becomes "N", just as if the key
  // were absent.
  for (const std::string text : {"", "[TERMINAL]\nNUMERO=\nBIOMETRIA=\nPOSVPF=  \nEMISSOR=\n", "not an ini file\n"}) {
    SCOPED_TRACE(text);
    Write("Endereco.ini", text);
    ReadEnderecoIni(Folder());
    EXPECT_EQ(sNumeroTerminal, "1");
    EXPECT_EQ(sBiometria, "NAO");
    EXPECT_EQ(sPosVpf, "N");
    EXPECT_EQ(sPosNsu, "N");
    EXPECT_EQ(sIntegradorNfce, "N");
    // An emitter has no default: the earlier "MFE" gives way to an empty text.
    EXPECT_EQ(sEmissor, "");
    EXPECT_EQ(sConexao1, "");
    EXPECT_EQ(sConexao2, "");
    EXPECT_EQ(sAtualizaPdv, "");
  }
  // A folder that does not exist is treated like an empty file and raises no error.
  ReadEnderecoIni(Folder() + "nenhuma/");
  EXPECT_EQ(sNumeroTerminal, "1");
  EXPECT_EQ(sBiometria, "NAO");
}

TEST_F(EnderecoIni, OddFiles) {
  // Windows-1252 bytes, a blank before the value, keys before any section, a repeated section.
  Write("Endereco.ini",
        "NUMERO=7\n"
        "[INF]\nFONTEDAV=Impress\xE3o\n"
        "[TERMINAL]\nNUMERO= 3\n"
        "[terminal]\nEMISSOR=NFCE\n");
  ReadEnderecoIni(Folder());
  // The byte E3 is "ã" in Windows-1252, and the reader turns it into the program's own encoding.
  EXPECT_EQ(sFonteDav, "Impressão");
  // The 7 stands before any section and belongs to none, so it is ignored.
  EXPECT_EQ(sNumeroTerminal, "3");  // unquoted outer blanks are the file's, not the value's
  // The second [terminal] adds to the first instead of replacing it: EMISSOR comes from the later
  // block while NUMERO keeps its value from the earlier one.
  EXPECT_EQ(sEmissor, "NFCE");
}

TEST_F(EnderecoIni, GrambelIniScaleSettings) {
  Write("Grambel.ini",
        "[BAL]\nMODELO=Toledo\nPORTA=COM2\nBAUDRATE=9600\nPARITY=pNone\nHANDSHAKING=hsNenhum\n"
        "DATABITS=8\nSTOPBITS=s1\nFORMULAPRECOETIQUETA=2\n");
  ReadGrambelIni(Folder());
  EXPECT_EQ(sModeloBalanca, "Toledo");
  EXPECT_EQ(sPortaBalanca, "COM2");
  EXPECT_EQ(sBaudRateBalanca, "9600");
  EXPECT_EQ(sParidadeBalanca, "pNone");
  EXPECT_EQ(sHandshakingBalanca, "hsNenhum");
  EXPECT_EQ(sDataBitsBalanca, "8");
  EXPECT_EQ(sStopBitsBalanca, "s1");
  EXPECT_EQ(sFormulaPrecoEtiqueta, "2");
  // The shorter file must also undo the first reading: COM2 gives way to an empty port, and the
  // label price formula returns from "2" to its default "1".
  Write("Grambel.ini", "[BAL]\nMODELO=NENHUMA\n");
  ReadGrambelIni(Folder());
  EXPECT_EQ(sModeloBalanca, "NENHUMA");
  EXPECT_EQ(sPortaBalanca, "");
  EXPECT_EQ(sFormulaPrecoEtiqueta, "1");
}

// The first checks see the values that ResetProgramVariables sets in SetUp. Unlike that reset,
// ClearProgramTexts empties texts, the clear connection password among them, and leaves numbers
// such as iRetorno as they were.
TEST_F(EnderecoIni, InitialValuesAndTheEndOfTheRun) {
  EXPECT_TRUE(lItemLancado);
  EXPECT_FALSE(lModoOffLine);
  EXPECT_EQ(iRetorno, 0);
  EXPECT_EQ(nSaldoRestante, Currency());
  EXPECT_EQ(sDocumentoBaixa, "");
  sMensagemErro = "ERRO: x";
  sSenhaConexao1 = "segredo";
  iRetorno = 5;
  ClearProgramTexts();
  EXPECT_EQ(sMensagemErro, "");
  EXPECT_EQ(sSenhaConexao1, "");
  EXPECT_EQ(iRetorno, 5);  // only the texts are cleared at the end
}

}  // namespace
}  // namespace foundation::uFuncoes
