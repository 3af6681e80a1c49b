/*
 * Gives each test process its own Firebird lock and temp folder and builds database files by
 * running isql-fb over generated scripts. CreateDatabase sets up the folder first, since the
 * programs it runs inherit those variables. Its steps share one status, each running only if the
 * one before ended with 0, and their output is gathered for the error it raises.
 */
#include "tests/support/FirebirdDatabase.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

void UsePrivateFirebirdEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::path base = std::filesystem::temp_directory_path() / ("lv-firebird-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "lock");
  std::filesystem::create_directories(base / "tmp");
  ::setenv("FIREBIRD_LOCK", (base / "lock").c_str(), 1);
  ::setenv("FIREBIRD_TMP", (base / "tmp").c_str(), 1);
  // atexit takes a plain function pointer, so the lambda cannot capture base and works the path
  // out again from the pid.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("lv-firebird-" + std::to_string(::getpid())), ec);
  });
}

namespace {

std::string Run(const std::string& cmd, int& rc) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::string output;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
  // pclose gives the wait status, not the bare exit code; the callers only compare it with 0.
  rc = ::pclose(p);
  return output;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

}  // namespace

void CreateDatabase(const std::filesystem::path& path, const std::vector<std::string>& scripts) {
  UsePrivateFirebirdEnvironment();
  std::filesystem::path input = path;
  input += ".create.sql";
  WriteText(input, "create database '" + path.string() + "' user 'SYSDBA' page_size 8192 default character set WIN1252;\n");
  int rc = 0;
  std::string output = Run("isql-fb -q -b -ch UTF8 -i '" + input.string() + "'", rc);
  // Test databases need no forced writes; with them every DDL commit waits for the disk.
  if (rc == 0) output += Run("gfix -write async -user SYSDBA '" + path.string() + "'", rc);
  if (rc == 0) {
    std::string text;
    // The default list gives the one line input '.../db/schema.sql'; and longer lists run in the
    // order given.
    for (const auto& s : scripts) text += "input '" + (std::filesystem::path(LV_SOURCE_DIR) / "db" / s).string() + "';\n";
    WriteText(input, text + "commit;\n");
    output += Run("isql-fb -q -b -ch UTF8 -user SYSDBA -i '" + input.string() + "' '" + path.string() + "'", rc);
  }
  std::filesystem::remove(input);
  if (rc != 0 || !std::filesystem::exists(path)) throw std::runtime_error("creating " + path.string() + " failed:\n" + output);
}

}  // namespace testsupport
