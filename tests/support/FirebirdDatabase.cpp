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
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("lv-firebird-" + std::to_string(::getpid())), ec);
  });
}

void CreateDatabase(const std::filesystem::path& path, const std::vector<std::string>& scripts) {
  UsePrivateFirebirdEnvironment();
  std::filesystem::path input = path;
  input += ".create.sql";
  {
    std::string text = "create database '" + path.string() +
                       "' user 'SYSDBA' page_size 8192 default character set WIN1252;\n";
    for (const auto& s : scripts) text += "input '" + (std::filesystem::path(LV_SOURCE_DIR) / "db" / s).string() + "';\n";
    text += "commit;\n";
    FILE* f = std::fopen(input.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + input.string());
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  std::string cmd = "isql-fb -q -b -ch UTF8 -i '" + input.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run isql-fb");
  std::string output;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
  int rc = ::pclose(p);
  std::filesystem::remove(input);
  if (rc != 0 || !std::filesystem::exists(path)) throw std::runtime_error("isql-fb failed:\n" + output);
}

}  // namespace testsupport
