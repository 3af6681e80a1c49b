// The two commands a new user runs, each copied into a checkout of its own with stand-ins for
// the build, the demo store, ctest and the program: what they say before building when the root
// cannot be written or the official schemas are not beside the checkout.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
