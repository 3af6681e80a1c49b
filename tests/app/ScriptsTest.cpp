// The two commands a new user runs, each copied into a checkout of its own with stand-ins for
// the build, the demo store, ctest and the program: what they say before building when the root
// cannot be written or the official schemas are not beside the checkout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ReadOnly.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void Executavel(const fs::path& arquivo, const std::string& texto) {
  fs::create_directories(arquivo.parent_path());
  testsupport::WriteFile(arquivo, "#!/bin/sh\n" + texto + "\n");
  fs::permissions(arquivo, fs::perms::owner_all);
}

class Scripts : public ::testing::Test {
 protected:
  // <dir>/<pai>/checkout with the real script and stand-ins that note what ran in <dir>/log.
  fs::path Checkout(const std::string& pai, const std::string& script) {
    const fs::path checkout = dir_ / pai / "checkout";
    fs::create_directories(checkout / "scripts");
    fs::copy_file(fs::path(LV_SOURCE_DIR) / "scripts" / script, checkout / "scripts" / script);
    const std::string anota = "echo \"$(basename \"$0\") $*\" >> '" + Log().string() + "'";
    Executavel(checkout / "scripts" / "build", anota);
    Executavel(checkout / "scripts" / "demo-store", anota);
    Executavel(checkout / "build" / "app" / "lumivendo-e", anota);
    Executavel(dir_ / "bin" / "ctest", anota);
    fs::create_directories(checkout / "db");
    testsupport::WriteFile(checkout / "db" / "demo-store.key", "chave");
    return checkout;
  }
  fs::path Log() const { return dir_ / "log"; }
  std::string Ran() const { return fs::exists(Log()) ? testsupport::ReadFile(Log()) : std::string(); }
  testsupport::ProgramResult Run(const fs::path& script, std::vector<std::string> ambiente) {
    std::vector<std::string> argv{"env", "-u", "LV_SHARED_DIR", "-u", "FIREBIRD_LOCK", "-u", "FIREBIRD_TMP",
                                  "-u", "QUENRIVOSA_BASE", "PATH=" + (dir_ / "bin").string() + ":" + getenv("PATH")};
    argv.insert(argv.end(), ambiente.begin(), ambiente.end());
    argv.push_back(script.string());
    return testsupport::RunProgram(argv);
  }

  testsupport::TempDir dir_;
};

TEST_F(Scripts, RunOnARootThatCannotBeWrittenSaysSoBeforeBuilding) {
  const fs::path run = Checkout("x", "run") / "scripts" / "run";
  fs::create_directories(dir_ / "raiz");
  fs::create_directories(dir_ / "fechada");
  struct Case {
    const char* name;
    fs::path raiz;
    fs::path travada;  // made read-only for the run
  } cases[] = {{"read-only root", dir_ / "raiz", dir_ / "raiz"},
               {"root that cannot be made", dir_ / "fechada" / "raiz", dir_ / "fechada"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ReadOnlyPath trava(c.travada);
    const auto r = Run(run, {"QUENRIVOSA_ROOT=" + c.raiz.string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, "Lumivendo-e: a pasta " + c.raiz.string() +
                            " não pode ser gravada (somente leitura?). O programa grava nela o banco de dados e os "
                            "arquivos do terminal; indique uma pasta gravável em QUENRIVOSA_ROOT.\n");
    EXPECT_EQ(Ran(), "");
  }
  // A root that can be written: built, the demo store made, the program started, and the
  // engine's folders below the root.
  const auto r = Run(run, {"QUENRIVOSA_ROOT=" + (dir_ / "raiz").string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Ran(), "build -DLV_BUILD_TESTS=OFF\ndemo-store \nlumivendo-e \n");
  EXPECT_TRUE(fs::is_directory(dir_ / "raiz" / ".firebird" / "lock"));
  EXPECT_TRUE(fs::is_directory(dir_ / "raiz" / "Lumivendo"));
}

// The program and the printer's paper as stand-ins that note the signal they get; scripts/run gets
// the signal once the program is up.
TEST_F(Scripts, RunPassesTermIntAndHupOnToTheProgramAndWaitsForIt) {
  for (const std::string sinal : {"TERM", "INT", "HUP"}) {
    SCOPED_TRACE(sinal);
    fs::remove(Log());
    const fs::path checkout = Checkout("s" + sinal, "run");
    const std::string log = Log().string();
    // Perl sets its handlers even for a signal ignored on entry (SIGINT in a background job), as the
    // program does.
    const std::string abre = "open(my $l, '>>', '" + log + "'); select($l); $| = 1;";
    fs::remove(checkout / "build" / "app" / "lumivendo-e");
    testsupport::WriteFile(checkout / "build" / "app" / "lumivendo-e",
                           "#!/usr/bin/perl\n" + abre +
                               "for my $s (qw(TERM INT HUP)) { $SIG{$s} = sub { print \"lumivendo-e $s\\n\"; "
                               "select(undef, undef, undef, 0.3); print \"lumivendo-e fim\\n\"; exit 0 }; }\n"
                               "print \"pronto $$\\n\"; sleep 1 while 1;\n");
    fs::permissions(checkout / "build" / "app" / "lumivendo-e", fs::perms::owner_all);
    Executavel(checkout / "build" / "tools" / "papel-virtual" / "papel-virtual", "");
    fs::remove(checkout / "build" / "tools" / "papel-virtual" / "papel-virtual");
    testsupport::WriteFile(checkout / "build" / "tools" / "papel-virtual" / "papel-virtual",
                           "#!/usr/bin/perl\n" + abre +
                               "$SIG{TERM} = sub { print \"papel fim\\n\"; exit 0 }; sleep 1 while 1;\n");
    fs::permissions(checkout / "build" / "tools" / "papel-virtual" / "papel-virtual", fs::perms::owner_all);
    // With job control, as from a terminal: a background job that does not ignore SIGINT.
    const std::string driver =
        "set -m; '" + (checkout / "scripts" / "run").string() + "' & p=$!; " +
        "for i in $(seq 200); do grep -q pronto '" + log + "' && break; sleep 0.05; done; " +
        "kill -s " + sinal + " $p; wait $p; echo \"run $?\" >> '" + log + "'; " +
        "programa=$(sed -n 's/^pronto //p' '" + log + "'); " +
        "if kill -0 \"$programa\" 2>/dev/null; then echo 'programa vivo' >> '" + log + "'; fi";
    const auto r = testsupport::RunProgram({"env", "-u", "LV_SHARED_DIR", "-u", "FIREBIRD_LOCK", "-u", "FIREBIRD_TMP",
                                            "-u", "QUENRIVOSA_BASE", "QUENRIVOSA_ROOT=" + (dir_ / ("raiz" + sinal)).string(),
                                            "/bin/bash", "-c", driver});
    EXPECT_EQ(r.status, 0) << r.output;
    std::string ran = Ran();
    const auto pronto = ran.find("pronto ");
    ASSERT_NE(pronto, std::string::npos) << ran;
    ran.erase(pronto + 7, ran.find('\n', pronto) - pronto - 7);
    EXPECT_EQ(ran, "build -DLV_BUILD_TESTS=OFF\ndemo-store \npronto \nlumivendo-e " + sinal +
                       "\nlumivendo-e fim\npapel fim\nrun 0\n");
  }
}

// A root already used whose central database is gone: the demo store is not made again and the
// program does not start; nothing in the root changes.
TEST_F(Scripts, RunOnARootWhoseCentralDatabaseIsGoneStopsAndChangesNothing) {
  const fs::path checkout = Checkout("c", "run");
  fs::remove(checkout / "scripts" / "demo-store");
  fs::copy_file(fs::path(LV_SOURCE_DIR) / "scripts" / "demo-store", checkout / "scripts" / "demo-store");
  const fs::path raiz = dir_ / "usada";
  const fs::path central = raiz / "Lumivendo" / "Banco" / "LUMIVENDO.FDB";
  auto arvore = [&raiz] {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) r.push_back(e.path().string());
    std::sort(r.begin(), r.end());
    return r;
  };
  for (const fs::path& usado : {raiz / "Lumivendo" / "Dados" / "DADOS.FDB", raiz / "Lumivendo" / "exec" / "Endereco.ini",
                                raiz / "Lumivendo" / "Banco" / ".lumivendo-demo"}) {
    SCOPED_TRACE(usado.string());
    fs::remove_all(raiz);
    fs::create_directories(raiz / ".firebird" / "lock");
    fs::create_directories(raiz / ".firebird" / "tmp");
    fs::create_directories(central.parent_path());
    fs::create_directories(usado.parent_path());
    testsupport::WriteFile(usado, "guardado");
    fs::remove(Log());
    const auto antes = arvore();
    const auto r = Run(checkout / "scripts" / "run", {"QUENRIVOSA_ROOT=" + raiz.string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("o banco central " + central.string() + " não existe mais"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nada foi alterado"), std::string::npos) << r.output;
    EXPECT_EQ(Ran(), "build -DLV_BUILD_TESTS=OFF\n");
    EXPECT_EQ(arvore(), antes);
    EXPECT_EQ(testsupport::ReadFile(usado), "guardado");
  }
}

TEST_F(Scripts, TestWithoutTheSharedSchemasStopsAtOnceWithOneMessage) {
  const fs::path test = Checkout("x", "test") / "scripts" / "test";
  const auto r = Run(test, {});
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string onde = (dir_ / "x" / "shared" / "schemas").string();
  EXPECT_EQ(r.output, "scripts/test: os schemas oficiais não estão em " + onde +
                          " (falta nfe/PL_009_V4/nfe_v4.00.xsd). Os testes validam os XML contra eles: ponha lá o "
                          "pacote de schemas da NF-e 4.00 (pasta nfe/PL_009_V4) e os do CF-e SAT (pasta cfe), ou "
                          "indique a pasta que contém schemas/ em LV_SHARED_DIR.\n");
  EXPECT_EQ(Ran(), "");

  // With the schemas beside the checkout, or where LV_SHARED_DIR says, it builds and runs ctest.
  fs::create_directories(dir_ / "y" / "shared" / "schemas" / "nfe" / "PL_009_V4");
  testsupport::WriteFile(dir_ / "y" / "shared" / "schemas" / "nfe" / "PL_009_V4" / "nfe_v4.00.xsd", "");
  const auto r2 = Run(Checkout("y", "test") / "scripts" / "test", {});
  EXPECT_EQ(r2.status, 0) << r2.output;
  const std::string ran = Ran();
  EXPECT_EQ(ran.substr(0, ran.find('\n')), "build -DLV_WERROR=ON -DLV_BUILD_TESTS=ON");
  EXPECT_NE(ran.find("\nctest --test-dir build --output-on-failure"), std::string::npos) << ran;
  fs::remove(Log());
  const auto outro = Run(test, {"LV_SHARED_DIR=" + (dir_ / "y" / "shared").string()});
  EXPECT_EQ(outro.status, 0) << outro.output;
  EXPECT_EQ(Ran().substr(0, Ran().find('\n')),
            "build -DLV_WERROR=ON -DLV_BUILD_TESTS=ON -DLV_SHARED_DIR=" + (dir_ / "y" / "shared").string());
}

}  // namespace
