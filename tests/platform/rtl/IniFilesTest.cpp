/*
 * Runs the settings-file class against real files in temporary folders, then the functions that
 * turn Windows paths into local ones. A typical settings test writes raw bytes, opens an object on
 * them, reads or writes through it, and then checks both the bytes on disk and what a second
 * object reads. The path tests steer the code through environment variables, which belong to the
 * whole process, so they are set before the calls that depend on them.
 */
#include "platform/rtl/IniFiles.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/ParamStr.h"
#include "platform/rtl/Paths.h"
#include "tests/support/Raises.h"
#include "tests/support/TempDir.h"

namespace platform::rtl {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(TIniFile, ProfileSemanticsOnRead) {
  TempDir dir;
  // Blanks around a value are dropped and those inside it stay. One pair of single or double
  // quotes is also taken off, which is how a value keeps blanks at its edges.
  WriteFile(dir / "a.ini",
            "; comment\r\n"
            "[Geral]\r\n"
            "Nome =  Loja  Um  \r\n"
            "Quoted=\" 2\"\r\n"
            "Single=' x '\r\n"
            "Numero=42\r\n"
            "Hex=$1F\r\n"
            "Ruim=12a\r\n"
            "Flag=1\r\n"
            "Off=0\r\n"
            "Texto=SIM\r\n"
            "Valor=1,5\r\n"
            "Ponto=1.5\r\n"
            "Vazio=\r\n"
            "[outra]\r\n"
            "k=v\r\n");
  TIniFile ini((dir / "a.ini").string());
  EXPECT_EQ(ini.ReadString("GERAL", "NOME", "d"), "Loja  Um");
  EXPECT_EQ(ini.ReadString("geral", "quoted", "d"), " 2");
  EXPECT_EQ(ini.ReadString("Geral", "Single", "d"), " x ");
  EXPECT_EQ(ini.ReadString("Geral", "Vazio", "d"), "");  // present but empty is not missing
  EXPECT_EQ(ini.ReadString("Geral", "Falta", "d"), "d");
  EXPECT_EQ(ini.ReadString("Nenhuma", "Nome", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("Geral", "Numero", -1), 42);
  // The dollar sign marks hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("Geral", "Hex", -1), 31);
  // The whole text has to be a number. The leading 12 of "12a" is not used, and an empty value
  // also gives the default.
  EXPECT_EQ(ini.ReadInteger("Geral", "Ruim", -1), -1);
  EXPECT_EQ(ini.ReadInteger("Geral", "Vazio", -1), -1);
  EXPECT_TRUE(ini.ReadBool("Geral", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Geral", "Off", true));
  EXPECT_TRUE(ini.ReadBool("Geral", "Texto", true));   // not a number: the default
  EXPECT_FALSE(ini.ReadBool("Geral", "Texto", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Geral", "Valor", 0), 1.5);
  // Only the comma separates decimals, so "1.5" is no number here and the default comes back.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Geral", "Ponto", -1), -1);
  EXPECT_TRUE(ini.ValueExists("GERAL", "vazio"));
  EXPECT_FALSE(ini.ValueExists("Geral", "Falta"));
  EXPECT_TRUE(ini.SectionExists("OUTRA"));
  std::vector<std::string> names;
  ini.ReadSections(names);
  // Lookups ignore letter case, but listed names keep the file's spelling and order.
  EXPECT_EQ(names, (std::vector<std::string>{"Geral", "outra"}));
  // The list still holds the two section names; the count of 12 shows that the call replaces the
  // contents instead of adding to them.
  ini.ReadSection("geral", names);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names.front(), "Nome");
  EXPECT_EQ(names.back(), "Vazio");
  ini.ReadSectionValues("outra", names);
  EXPECT_EQ(names, (std::vector<std::string>{"k=v"}));
}

TEST(TIniFile, MissingFileReadsAsEmpty) {
  TempDir dir;
  TIniFile ini((dir / "none.ini").string());
  EXPECT_EQ(ini.ReadString("BD", "CONEXAO1", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("BD", "N", 7), 7);
  // Starts with an entry so that the check below proves the list is cleared even when there is no
  // file to read.
  std::vector<std::string> names{"stale"};
  ini.ReadSections(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));  // reading creates nothing
}

TEST(TIniFile, Windows1252FileIsReadAsSuch) {
  TempDir dir;
  // The byte E3 followed by a plain letter is not valid UTF-8, so the file is taken as
  // Windows-1252. Names are converted as well as values, which is why the accented key is found
  // below by its UTF-8 spelling.
  WriteFile(dir / "ansi.ini", "[Loja]\r\nNome=Padaria S\xE3o Jo\xE3o\r\nS\xEDmbolo=\x80\r\n");
  TIniFile ini((dir / "ansi.ini").string());
  EXPECT_EQ(ini.ReadString("Loja", "Nome", ""), "Padaria São João");
  EXPECT_EQ(ini.ReadString("Loja", "Símbolo", ""), "€");
  // A UTF-8 file with a byte-order mark is read as UTF-8.
  WriteFile(dir / "utf8.ini", "\xEF\xBB\xBF[Loja]\nNome=Padaria São João\n");
  TIniFile utf8((dir / "utf8.ini").string());
  EXPECT_EQ(utf8.ReadString("loja", "nome", ""), "Padaria São João");
}

TEST(TIniFile, WritesAreSavedAndSeenByOthers) {
  TempDir dir;
  const std::string path = (dir / "w.ini").string();
  WriteFile(dir / "w.ini", "[A]\nx=1\n[B]\ny=2\n");
  TIniFile writer(path);
  // The section and key keep the spelling they have in the file, [A] and x; no second entry is
  // added under the new spelling.
  writer.WriteString("a", "X", "novo");  // the existing key, whatever its case
  writer.WriteInteger("C", "n", -5);
  writer.WriteBool("C", "b", true);
  writer.WriteFloat("C", "f", 2.25);
  writer.WriteString("C", "blank", " 2 ");
  // Each write is on the disk when its call returns, with no separate save. Sections are rewritten
  // with two empty lines between them, true becomes 1, the float gets a decimal comma, and the
  // value with blanks at its edges is quoted because reading would otherwise trim it.
  EXPECT_EQ(ReadFile(dir / "w.ini"), "[A]\nx=novo\n\n\n[B]\ny=2\n\n\n[C]\nn=-5\nb=1\nf=2,25\nblank=\" 2 \"\n");
  TIniFile reader(path);
  EXPECT_EQ(reader.ReadString("A", "x", ""), "novo");
  EXPECT_EQ(reader.ReadInteger("C", "n", 0), -5);
  EXPECT_TRUE(reader.ReadBool("C", "b", false));
  EXPECT_DOUBLE_EQ(reader.ReadFloat("C", "f", 0), 2.25);
  EXPECT_EQ(reader.ReadString("C", "blank", ""), " 2 ");
  // The reader was opened, and had already read values, before these two removals. It must still
  // notice them, so an object may not answer from old contents once the file has changed.
  writer.EraseSection("b");
  writer.DeleteKey("C", "N");
  EXPECT_FALSE(reader.SectionExists("B"));
  EXPECT_FALSE(reader.ValueExists("C", "n"));
  EXPECT_TRUE(reader.ValueExists("C", "b"));
  // No temporary file is left beside the settings file.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// A write that cannot complete (here: the file size limit is hit half way) leaves the old file
// whole, leaves no temporary file, raises a clear error, and the object keeps the file's values.
TEST(TIniFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = (dir / "w.ini").string();
  const std::string old = "[A]\nx=1\n";
  WriteFile(dir / "w.ini", old);
  TIniFile ini(path);
  // Loads the value before the failure, so the same read at the end can show that the refused text
  // did not stay in memory.
  ASSERT_EQ(ini.ReadString("A", "x", ""), "1");

  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal ends the process when the limit is passed. Ignored, it lets the write
  // fail with an error the code can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The old file of 8 bytes fits in 64, the new value of 500 does not. Only the soft limit is
  // lowered, because a process may raise that one again up to the hard limit.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Without this flag the test would pass silently if nothing were thrown, as the check of the
  // message runs only inside the handler.
  bool raised = false;
  try {
    ini.WriteString("A", "x", std::string(500, 'z'));
  } catch (const EInOutError& e) {
    raised = true;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // system's own reason follows it.
    EXPECT_EQ(std::string(e.what()).rfind("Não foi possível gravar o arquivo " + path + ": ", 0), 0u) << e.what();
  }
  // The limit and the signal handling apply to the whole process, so both are put back before the
  // checks and before other tests write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadFile(dir / "w.ini"), old);
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST(TIniFile, WritesOfAnUpdateReachTheFileTogetherOrNotAtAll) {
  TempDir dir;
  const std::string path = (dir / "u.ini").string();
  WriteFile(dir / "u.ini", "[A]\nx=1\n");
  {
    TIniFile ini(path);
    // From here on writes gather in the object, and EndUpdate saves them in one go.
    ini.BeginUpdate();
    ini.WriteString("A", "x", "2");
    ini.WriteString("B", "y", "3");
    // Nothing is on the disk before the update ends; the object reads its own writes.
    EXPECT_EQ(ReadFile(dir / "u.ini"), "[A]\nx=1\n");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "3");
    ini.EndUpdate();
  }
  // A second object has only the file to go by, so it proves that both writes were saved.
  TIniFile leitor(path);
  EXPECT_EQ(leitor.ReadString("A", "x", ""), "2");
  EXPECT_EQ(leitor.ReadString("B", "y", ""), "3");

  // The save at the end fails (a folder stands where the file goes): the file keeps what it had
  // and the object forgets the writes.
  const std::string pasta = (dir / "pasta.ini").string();
  std::filesystem::create_directory(pasta);
  TIniFile ini(pasta);
  ini.BeginUpdate();
  ini.WriteString("A", "x", "9");
  EXPECT_THROW(ini.EndUpdate(), EInOutError);
  // Before EndUpdate this object would have answered "9". Getting the default shows that the
  // failed save also dropped the pending write.
  EXPECT_EQ(ini.ReadString("A", "x", "nada"), "nada");
}

TEST(TIniFile, WritesThatWouldBreakTheFileAreRefused) {
  TempDir dir;
  // Writing does not create missing folders; the save fails instead.
  TIniFile missingFolder((dir / "no" / "x.ini").string());
  EXPECT_THROW(missingFolder.WriteString("A", "x", "1"), EInOutError);

  const std::string old = "[A]\nx=1\n";
  WriteFile(dir / "w.ini", old);
  TIniFile ini((dir / "w.ini").string());
  // Written as it stands, this value would come back as three lines and add a [BD] section with a
  // key of its own.
  EXPECT_RAISES(ini.WriteString("A", "x", "1\n[BD]\nCONEXAO1=outro"), EInOutError,
                "Valor com quebra de linha não pode ser gravado em arquivo de configuração (chave x)");
  EXPECT_RAISES(ini.WriteString("A", "k=v", "1"), EInOutError,
                "Nome de chave inválido para arquivo de configuração: k=v");
  EXPECT_RAISES(ini.WriteString("A]", "k", "1"), EInOutError,
                "Nome de seção inválido para arquivo de configuração: A]");
  // Keys that would read back as a comment, a section or another key.
  const std::string keys[] = {";Senha", "#Senha", "[BD]", " Senha", "Senha ", "Sen\tha\t", std::string("Se\0nha", 7),
                              "Sen\xE3o"};
  // The message ends at the first NUL of the name, so the expected text is cut there too. Where
  // there is no NUL, find gives npos and substr keeps the whole key.
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_RAISES(ini.WriteString("A", key, "1"), EInOutError,
                  "Nome de chave inválido para arquivo de configuração: " + key.substr(0, key.find('\0')));
  }
  // The length is passed explicitly because a string built from a bare literal would stop at the
  // NUL and the case would test just "A".
  const std::string sections[] = {" A", "A ", std::string("A\0B", 3), "\xC7"};
  for (const std::string& section : sections) {
    SCOPED_TRACE(section);
    EXPECT_RAISES(ini.WriteString(section, "k", "1"), EInOutError,
                  "Nome de seção inválido para arquivo de configuração: " + section.substr(0, section.find('\0')));
  }
  // A NUL would cut the value; a byte outside UTF-8 would make every accented value of the file
  // read as Windows-1252.
  const std::string values[] = {std::string("abc\0def", 7), "Jo\xE3o"};
  for (const std::string& value : values) {
    EXPECT_RAISES(ini.WriteString("A", "x", value), EInOutError,
                  "Valor inválido para arquivo de configuração (chave x)");
  }
  // One check covers all the refusals above: names and values are examined before anything is
  // saved, so the file is unchanged to the byte.
  EXPECT_EQ(ReadFile(dir / "w.ini"), old);
}

// Any value that is not refused reads back exactly as written, by this object and by a fresh one.
TEST(TIniFile, ValuesReadBackAsWritten) {
  TempDir dir;
  const std::string path = (dir / "v.ini").string();
  // Reading trims blanks and removes one pair of quotes, so these are the values that plain
  // writing would damage: a bare "abc" with its quotes would return without them. Lone and
  // mismatched quotes, control characters, an equals sign and comment signs inside a value must
  // survive as well.
  const std::string values[] = {"\"abc\"", "'abc'", "\"", "'", "\"\"", "''", "\" 2 \"", " \"x\" ",
                                "\"a' ", "a\"b\"c", "\t\x01x\x01", "São João", "=;#[x]", ""};
  TIniFile ini(path);
  // Each value gets its own key, k0, k1 and so on, so all of them stand in one file and a badly
  // written one could also spoil its neighbours.
  for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("A", "k" + std::to_string(i), values[i]);
  TIniFile fresh(path);
  for (size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(ini.ReadString("A", "k" + std::to_string(i), "?"), values[i]);
    EXPECT_EQ(fresh.ReadString("A", "k" + std::to_string(i), "?"), values[i]);
  }
}

// A file read as Windows-1252 is written back whole in UTF-8: its accented values keep reading
// right after a write, and the file is valid UTF-8 for every later reader.
TEST(TIniFile, AWindows1252FileIsWrittenBackInUtf8) {
  TempDir dir;
  WriteFile(dir / "ansi.ini", "[Loja]\r\nNome=Padaria S\xE3o Jo\xE3o\r\n");
  TIniFile ini((dir / "ansi.ini").string());
  ini.WriteString("Loja", "Cidade", "Maracanaú");
  // Looks at the raw bytes: the single byte E3 of the old value must now be the pair C3 A3.
  EXPECT_TRUE(IsValidUtf8(ReadFile(dir / "ansi.ini")));
  TIniFile fresh((dir / "ansi.ini").string());
  EXPECT_EQ(fresh.ReadString("Loja", "Nome", ""), "Padaria São João");
  EXPECT_EQ(fresh.ReadString("Loja", "Cidade", ""), "Maracanaú");
}

TEST(Paths, WindowsPathsMapBelowTheRoot) {
  const char* saved = std::getenv("QUENRIVOSA_ROOT");
  // Copied at once, because setenv may invalidate the text that getenv returned. Later the pointer
  // serves only to tell whether the variable was set.
  std::string savedValue = saved ? saved : "";
  setenv("QUENRIVOSA_ROOT", "/srv/qv", 1);
  struct Case { const char* in; const char* out; };
  // The base folder on drive C becomes the root, in any letter case, but only as a whole name: a
  // longer name that merely starts the same goes below a folder for its drive letter, as other
  // drives do. Repeated separators after a drive shrink to one. Paths without a drive only get
  // their slashes turned, and the double slash of a network path stays.
  const Case cases[] = {
      {"c:\\Quenrivosa\\", "/srv/qv/"},
      {"C:\\QUENRIVOSA\\Loja\\exec\\kelvask.DLL", "/srv/qv/Loja/exec/kelvask.DLL"},
      {"c:/Quenrivosa/Loja/XMLs/", "/srv/qv/Loja/XMLs/"},
      {"c:\\Quenrivosa", "/srv/qv/"},
      {"c:\\QuenrivosaX\\a", "/srv/qv/C/QuenrivosaX/a"},
      {"d:\\Backup\\\\x.txt", "/srv/qv/D/Backup/x.txt"},
      {"Dados\\Usuarios.cds", "Dados/Usuarios.cds"},
      {"/var/lib/x", "/var/lib/x"},
      {"\\\\pc\\impressora", "//pc/impressora"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(MapWindowsPath(c.in), c.out);
  }
  EXPECT_EQ(QuenrivosaRoot(), "/srv/qv/");
  // The base folder and the folder of the files beside the executable.
  EXPECT_EQ(BaseFolder("/srv/qv/Loja1/exec/lumivendo-e"), "c:\\Quenrivosa\\Loja1\\");
  EXPECT_EQ(ExecFolder("/srv/qv/Loja1/exec/lumivendo-e"), "/srv/qv/Loja1/exec/");
  // Unset so that a value from outside cannot steer the next cases, where the executable is not
  // below the root and a default folder name is expected.
  unsetenv("QUENRIVOSA_BASE");
  EXPECT_EQ(BaseFolder("/home/dev/build/app/lumivendo-e"), "c:\\Quenrivosa\\Lumivendo\\");
  EXPECT_EQ(ExecFolder("/home/dev/build/app/lumivendo-e"), "/srv/qv/Lumivendo/exec/");
  EXPECT_EQ(BaseFolder("/srv/qv/lumivendo-e"), "c:\\Quenrivosa\\Lumivendo\\");  // no folder below the root
  // For an executable outside the root, this variable replaces the default folder name.
  setenv("QUENRIVOSA_BASE", "Filial", 1);
  EXPECT_EQ(ExecFolder("/home/dev/build/app/lumivendo-e"), "/srv/qv/Filial/exec/");
  unsetenv("QUENRIVOSA_BASE");
  unsetenv("QUENRIVOSA_ROOT");
  const char* home = std::getenv("HOME");
  // With no root variable, the root is a folder in the user's home.
  EXPECT_EQ(QuenrivosaRoot(), std::string(home) + "/Quenrivosa/");
  if (saved) setenv("QUENRIVOSA_ROOT", savedValue.c_str(), 1);
}

TEST(Paths, SchemasBesideTheCheckoutElseBesideTheExecutable) {
  const char* saved = std::getenv("QUENRIVOSA_ROOT");
  std::string savedValue = saved ? saved : "";
  testsupport::TempDir shared;
  const std::string schemas = (shared.Path() / "schemas").string();
  std::filesystem::create_directory(schemas);
  setenv("QUENRIVOSA_ROOT", "/srv/qv", 1);
  unsetenv("QUENRIVOSA_BASE");
  // An executable below the root uses its own installed schemas even when a checkout is given.
  // Otherwise the checkout's folder wins if it exists on the disk, which is why a real one is
  // created above, and the installed folder is the fallback.
  struct Case {
    const char* name;
    std::string executable, checkout, expected;
  } cases[] = {
      {"started from a checkout", "/home/dev/lv/build/app/lumivendo-e", schemas, schemas + "/"},
      {"checkout without its shared folder", "/home/dev/lv/build/app/lumivendo-e", schemas + "/nao-existe",
       "/srv/qv/Lumivendo/exec/Schemas/"},
      {"installed below the root", "/srv/qv/Loja1/exec/lumivendo-e", schemas, "/srv/qv/Loja1/exec/Schemas/"},
      {"no checkout built in", "/home/dev/lv/build/app/lumivendo-e", "", "/srv/qv/Lumivendo/exec/Schemas/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SchemasFolder(c.executable, c.checkout), c.expected);
  }
  // This test runs from the build folder: the build's own shared schemas.
  EXPECT_EQ(DefaultSchemasFolder(), SchemasFolder(ParamStr0(), std::string(LV_SHARED_DIR) + "/schemas"));
  // The line above compares two results of the same code, which would agree even if both fell back
  // to the installed folder. This one names the folder.
  EXPECT_EQ(DefaultSchemasFolder(), std::string(LV_SHARED_DIR) + "/schemas/");
  if (saved) setenv("QUENRIVOSA_ROOT", savedValue.c_str(), 1);
  else unsetenv("QUENRIVOSA_ROOT");
}

TEST(Paths, NamesInAnotherLetterCaseFindTheFileAsWindowsWould) {
  TempDir dir;
  const std::string raiz = dir.Path().string();
  std::filesystem::create_directories(dir.Path() / "Loja" / "Dados");
  // The temporary stream closes at the end of the statement, so the file exists before the first
  // lookup.
  std::ofstream(dir.Path() / "Loja" / "Dados" / "DADOS.FDB") << "x";
  struct Case {
    std::string in, out;
  } cases[] = {
      {raiz + "/Loja/Dados/DADOS.FDB", raiz + "/Loja/Dados/DADOS.FDB"},
      {raiz + "/loja/dados/dados.fdb", raiz + "/Loja/Dados/DADOS.FDB"},
      // Below a name found in no letter case the rest stays as written.
      {raiz + "/LOJA/Outra/dados.fdb", raiz + "/Loja/Outra/dados.fdb"},
      {raiz + "/loja/dados/", raiz + "/Loja/Dados/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExistingPathIgnoringCase(c.in), c.out);
  }
  // Two names that differ only in letter case: the first in name order.
  std::ofstream(dir.Path() / "Loja" / "Dados" / "Dados.fdb") << "y";
  // The request matches neither name exactly. In byte order capital A comes before small a, so
  // DADOS.FDB is first.
  EXPECT_EQ(ExistingPathIgnoringCase(raiz + "/loja/dados/dados.FDB"), raiz + "/Loja/Dados/DADOS.FDB");
}

}  // namespace
}  // namespace platform::rtl
